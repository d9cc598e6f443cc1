#pragma once

#include "sht/frmArqLote.h"

/** Sends to the state system, in one run, the discarded bags of a period
 *  that were not reported when the discard was saved (one bag row each). */
class frmArqBMTSInutilizado : public frmArqLote
{
    Q_OBJECT
public:
    explicit frmArqBMTSInutilizado(QWidget *parent = nullptr);

    QPushButton *cmdGerar = nullptr;
    QPushButton *cmdBMTS = nullptr;
    DataList *dlsBMTS = nullptr;
    SelectData *datBMTS = nullptr;

protected:
    RecordsetPtr abrePendentes(const QDate &inicio, const QDate &fim) override;
    RecordsetPtr abreEnviados(const QDate &dia) override;
    QString linhaPendente(const RecordsetPtr &rs) override;
    QString linhaEnviado(const RecordsetPtr &rs) override;
    QList<FieldDef> camposListagem() const override;
    void linhaListagem(const RecordsetPtr &rs, bool pendentes, const RecordsetPtr &listagem) override;
    RecordsetPtr abreEnvio(const QDate &inicio, const QDate &fim, QString &erro) override;
    Passo enviaLinha(const RecordsetPtr &rs) override;
};
