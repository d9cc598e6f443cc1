#pragma once

#include "sht/frmArqLote.h"

class QRadioButton;

/** Sends to the state system, in one run, the destinations of a period that
 *  were not reported when their documents were saved: transfusions, cessions
 *  to agencies, returns and loans, one bag row or one pool at a time. At the
 *  main unit a bag transfused at another agency goes first as the cession to
 *  that agency, then as the transfusion. */
class frmArqBMTSTransfundido : public frmArqLote
{
    Q_OBJECT
public:
    explicit frmArqBMTSTransfundido(QWidget *parent = nullptr);

    QPushButton *cmdGerarBMTS = nullptr;
    QPushButton *cmdGerarEnviados = nullptr;
    DataList *dlsBMTS = nullptr;
    SelectData *datBMTS = nullptr;
    /** "Todos", "Cedência", "Transfundidos": what the run sends. */
    QList<QRadioButton *> optFiltro;

protected:
    RecordsetPtr abrePendentes(const QDate &inicio, const QDate &fim) override;
    RecordsetPtr abreEnviados(const QDate &dia) override;
    QString linhaPendente(const RecordsetPtr &rs) override;
    QString linhaEnviado(const RecordsetPtr &rs) override;
    QList<FieldDef> camposListagem() const override;
    void linhaListagem(const RecordsetPtr &rs, bool pendentes, const RecordsetPtr &listagem) override;
    RecordsetPtr abreEnvio(const QDate &inicio, const QDate &fim, QString &erro) override;
    void iniciaEnvio() override;
    Passo enviaLinha(const RecordsetPtr &rs) override;

private:
    // What the run remembers of the last record it sent.
    QString mAgencia;
    QString mUltimoPool;
    int mUltimoCodigo = 0;
    QString mUltimoResultado;
};
