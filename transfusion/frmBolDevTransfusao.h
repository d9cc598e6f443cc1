#pragma once

#include "controls/DocumentWindow.h"
#include "controls/frmSearch.h"

#include <QMessageBox>
#include <QString>

class DataCombo;
class DbConnection;
class QLineEdit;
class QRadioButton;
class SelectData;

/** The return of a transfused component: back to stock, or unfit for use and
 *  then discarded. The return (of the whole pool for a pool member) and its
 *  discard are written in one transaction after every question is answered,
 *  so an unfit bag never stays returned without its discard; the discard is
 *  reported to the state system after the commit. */
class frmBolDevTransfusao : public DataWindow
{
    Q_OBJECT
public:
    explicit frmBolDevTransfusao(QWidget *parent = nullptr);

    static const QString caption;

    void Novo() override;
    void Abrir() override;
    void Salvar() override;
    void Excluir() override;
    void aoAtivar() override { AtualizaMenu(); }

    /** Loads bag row codigo (BOLSA_MOVIMENTO_BOLSA_ESTOQUE.CODIGO), or an
     *  empty window for 0 or less. */
    void CarregaDados(int codigo);
    bool ValidaDados();

    int linha() const { return mLinha; }
    bool pendente() const { return mPendente; }

    QLineEdit *txtData;
    QLineEdit *Text1;
    QLineEdit *txtCampo[6] = {};
    DataCombo *dcbCampo[2] = {};
    QRadioButton *optTipo[2] = {};
    QLineEdit *txtDataDevolucao;
    DataCombo *dcbMotivoInutilizacao;
    DataCombo *dcbFuncionario;
    SelectData *datReceptor;
    SelectData *datAgencia;
    SelectData *datMotivo;
    SelectData *datFuncionario;

private slots:
    void optTipo_Click();

private:
    void AtualizaMenu();
    /** Clears the loaded return inside db's open transaction; the refusal
     *  or failure text, empty when done. */
    QString excluiDevolucao(DbConnection &db);
    QMessageBox::StandardButton aviso(const QString &texto, QMessageBox::Icon icone = QMessageBox::Information,
                                      QMessageBox::StandardButtons botoes = QMessageBox::Ok);

    int mLinha = -1;
    int mBolsa = -1;
    int mMovimento = -1;
    qint64 mPool = -1;
    bool mPendente = true;
    QString mChavePesquisa = frmSearch::Placeholder;
    int mCampoPesquisa = 0;
};
