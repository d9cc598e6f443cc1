#pragma once

#include "sht/frmArqLote.h"

/** Sends to the state system, in one run, the closed donations of a period
 *  that the workflow windows did not manage to report (the donation, and the
 *  component production of a processed one). */
class frmArqBDDS : public frmArqLote
{
    Q_OBJECT
public:
    explicit frmArqBDDS(QWidget *parent = nullptr);

    QPushButton *cmdGerar = nullptr;
    QPushButton *cmdBDDS = nullptr;
    DataList *dlsBDDS = nullptr;
    SelectData *datBDDS = nullptr;

protected:
    RecordsetPtr abrePendentes(const QDate &inicio, const QDate &fim) override;
    RecordsetPtr abreEnviados(const QDate &dia) override;
    QString linhaPendente(const RecordsetPtr &rs) override;
    QString linhaEnviado(const RecordsetPtr &rs) override;
    QList<FieldDef> camposListagem() const override;
    void linhaListagem(const RecordsetPtr &rs, bool pendentes, const RecordsetPtr &listagem) override;
    RecordsetPtr abreEnvio(const QDate &inicio, const QDate &fim, QString &erro) override;
    Passo enviaLinha(const RecordsetPtr &rs) override;
    QString contadorEnvio(int i, int n) const override;
};
