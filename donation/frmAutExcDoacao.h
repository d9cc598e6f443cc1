#pragma once

#include "controls/DocumentWindow.h"

#include <QString>

class QLabel;
class axgrid;

/** The confidential self-exclusion register ("Autoexclusão de Doação"):
 *  staff type the bag label numbers of donations whose donor asked, in
 *  private, that the blood not be used; one save marks every listed
 *  donation self-excluded and all its stock components unusable, in one
 *  transaction. The list lives only in the window until it is saved. */
class frmAutExcDoacao : public DataWindow
{
    Q_OBJECT
public:
    static const QString Chave;

    explicit frmAutExcDoacao(QWidget *parent = nullptr);

    void Novo() override;
    void Salvar() override;
    void aoAtivar() override;

    axgrid *axgAutoExclusao;
    QLabel *lblObservacao;

protected:
    void aoFechar() override;

private slots:
    void axgAutoExclusao_AfterEdit(int &Row, int &Col, QString &NewValue);
    void axgAutoExclusao_KeyDown(int &KeyCode, int &Shift);

private:
    void mensagem(const QString &texto);
    void limpaLinha(int linha);
    void editaEtiqueta(int linha);

    bool mListaIniciada = false;
};
