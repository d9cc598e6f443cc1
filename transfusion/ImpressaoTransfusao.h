#pragma once

#include "platform/db/Recordset.h"

#include <QDialog>
#include <QString>

#include <array>
#include <functional>

class DbConnection;
class QPushButton;
class QRadioButton;
class Report;

/** The chooser of the transfusion document's printouts: the request, the
 *  transfusion labels, the pool labels and the processed-bag labels.
 *  Escolha: 0 cancelled, 1 to 4 the printout. */
class frmImpTransfusao : public QDialog
{
    Q_OBJECT
public:
    explicit frmImpTransfusao(QWidget *parent = nullptr);
    int Escolha() const { return mEscolha; }
    /** Cancelar and the title bar's close print nothing. */
    void reject() override;

    std::array<QRadioButton *, 4> optImprimir{};
    QPushButton *cmdImprimir;
    QPushButton *cmdCancelar;

private slots:
    void cmdImprimir_Click();
    void cmdCancelar_Click();

private:
    int mEscolha = 1;
};

/** The record sets and layouts of the transfusion printouts. Every read is
 *  bound to the document's code and the unit; nothing is written. */
class ImpressaoTransfusao
{
public:
    enum Escolha { Pedido = 1, EtiquetaTransfusao = 2, EtiquetaPool = 3, EtiquetaBeneficiada = 4 };

    ImpressaoTransfusao(DbConnection &conexao, int documento, QWidget *janela);

    /** Builds printout escolha into report; false with msgErro() (the
     *  no-data message when table 1 is empty). */
    bool monta(int escolha, Report &report);
    QString msgErro() const { return mMsgErro; }

    /** The serology text of an autologous donation's label, edited by the
     *  user (frmConBolDoaAutologa by default); tests answer for the user. */
    static std::function<QString(QWidget *janela, const QString &texto)> editaSorologia;

    /** Previews the document as a cession, sending nothing. The cession
     *  window lives in a later folder: the frame sets this at start. */
    static std::function<void(int documento)> imprimeCedencia;

    /** The text the pool labels print as the bags' blood type when the pool's
     *  bags differ. */
    static const QString GrupoMisto;
    static const QString FatorMisto;

private:
    RecordsetPtr abre(const QString &sql, const QVariantList &params);
    bool pedido(Report &report);
    bool etiquetas(Report &report);
    bool pools(Report &report);
    bool beneficiadas(Report &report);

    DbConnection &mConexao;
    int mDocumento;
    QWidget *mJanela;
    QString mMsgErro;
};
