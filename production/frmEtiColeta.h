#pragma once

#include "registers/RegisterWindow.h"

class DataCombo;
class QLabel;
class QPushButton;
class SelectData;

/** The label-number ranges the state system grants (ETIQUETA): the user
 *  types an authorised request, the window asks the state system for its
 *  range and records it as an active range; it shows the free numbers of
 *  the range on screen and of all active ranges, searches, deletes and lists
 *  the ranges. */
class frmEtiColeta : public RegisterWindow
{
    Q_OBJECT
public:
    static const QString Chave;

    explicit frmEtiColeta(QWidget *parent = nullptr);

    void Salvar() override;
    /** Shows the range of that code (a new one for -1). */
    void AtualizaDados(int Codigo) { CarregaDados(Codigo); }
    /** Recomputes both balance captions. */
    void AtualizaSaldos();

    QPushButton *cmdFaixaSUS;
    QLabel *lblSaldo;
    QLabel *lblSaldoTotal;
    DataCombo *dcbFuncionario;
    SelectData *datFuncionario;

protected:
    void novoRegistro() override;
    void registroMostrado() override;
    bool ValidaDados() override;
    bool gravaOutrasLinhas(DbConnection &db, QString *erro) override;
    QString erroDeGravacao(const QString &erro) const override;
    void preparaRelatorio(Report &relatorio, bool imprimir) override;

private slots:
    void cmdFaixaSUS_Click();

private:
    bool mGravou = false;
};
