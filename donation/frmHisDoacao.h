#pragma once

#include <QDialog>
#include <QString>

class axgrid;
class QPushButton;

/** The event log of one donation (oldest first), or every movement of the
 *  components of one bag label; a small modal list closed with "&Voltar". */
class frmHisDoacao : public QDialog
{
    Q_OBJECT
public:
    explicit frmHisDoacao(QWidget *parent = nullptr);

    /** The donation's history; a donation without one gives an empty list. */
    void Atualiza(int Codigo);
    /** The movements of the components that carry bag label Codigo. */
    void AtualizaMovimentacao(const QString &Codigo);

    axgrid *axgHistorico;
    QPushButton *cmdVoltar;

private slots:
    void cmdVoltar_Click();

private:
    void mostra(const QString &sql, const QVariantList &params, const int (&larguras)[3]);
};
