#pragma once

#include "controls/DocumentWindow.h"
#include "platform/db/Recordset.h"

#include <QMessageBox>
#include <QVector>

class DataCombo;
class QLineEdit;
class SelectData;
class SelectList;
class axgrid;

/** A transfusion reaction recorded against a transfused bag (or every bag of
 *  its pool): the reaction type, the employee who recorded it and the
 *  document's P.A.I. and direct Coombs results. Reaction row, document, bag
 *  rows and links are written in one transaction; a recorded reaction can be
 *  changed, never deleted. */
class frmBolReacao : public DataWindow
{
    Q_OBJECT
public:
    explicit frmBolReacao(QWidget *parent = nullptr);
    ~frmBolReacao() override;

    void Novo() override;
    void Abrir() override;
    void Salvar() override;
    void aoAtivar() override;

    /** Loads a reaction: by its link (codLink > 0), else for the bag row
     *  codBMBE with the reaction codReacao (below 1: a new one). */
    void CarregaDados(int codLink, int codBMBE, int codReacao);

    int codigoLink() const { return mLink; }
    int codigoBolsaMovimento() const { return mBMBE; }
    int codigoReacao() const { return mReacao; }
    int codigoMovimento() const { return mMovimento; }
    bool podeSalvar() const;

    QLineEdit *txtData;
    QLineEdit *Text1;
    QVector<QLineEdit *> txtCampo;      ///< 0 pool, 3 label, 4 expiry, 5 component
    QVector<DataCombo *> dcbCampo;      ///< 0 recipient, 1 agency
    DataCombo *dcbMotivo;
    DataCombo *dcbFuncionario;
    QVector<DataCombo *> dcbResultadosReceptor; ///< 1 direct Coombs, 2 P.A.I.
    axgrid *axgReacoes;

    SelectData *datReceptor;
    SelectData *datAgencia;
    SelectData *datFuncionario;
    SelectData *datReacao;
    SelectList *selPAI;
    SelectList *selResultados;

private:
    void AtualizaMenu();
    bool ValidaDados();
    QMessageBox::StandardButton aviso(const QString &texto, QMessageBox::Icon icone = QMessageBox::Information,
                                      QMessageBox::StandardButtons botoes = QMessageBox::Ok,
                                      QMessageBox::StandardButton padrao = QMessageBox::NoButton);
    bool grava(QString *erro);
    void minimiza(bool sim);

    int mLink = -1;
    int mBMBE = -1;
    int mReacao = -1;
    int mMovimento = -1;
    int mEstoque = -1;
    QVariant mPool;
    /** The stored values the save may write, as loaded. */
    struct
    {
        QVariant pai;
        QVariant coombs;
        QVariant reacao;        ///< the reaction's type
        QVariant reacaoDaBolsa; ///< the bag row's reaction and employee
        QVariant funcionario;
    } mLido;
    QString mAAC;
    QString mUltimaChave;
    int mUltimoCampo = 0;
    RecordsetPtr mReacoes;
};
