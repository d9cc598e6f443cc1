#pragma once

#include "controls/DocumentWindow.h"
#include "controls/frmSearch.h"
#include "platform/db/Recordset.h"

#include <QMessageBox>
#include <QString>
#include <QVariant>

class DataCombo;
class DbConnection;
class QLineEdit;
class QPlainTextEdit;
class SelectData;

/** The discard of a stock component, or of every bag of its pool: one
 *  movement of the discard destination with its bag rows, reported to the
 *  state system after the save. */
class frmBolInutilizacao : public DataWindow
{
    Q_OBJECT
public:
    explicit frmBolInutilizacao(QWidget *parent = nullptr);

    static const QString caption;

    void Novo() override;
    void Abrir() override;
    void Salvar() override { Salvar(-1); }
    /** A positive BolsaEstoque names the bag a new discard writes. */
    void Salvar(int BolsaEstoque);
    void Excluir() override;
    void aoAtivar() override { AtualizaMenu(); }

    /** Loads discard BolsaMovimento (-1: a new one) of bag BolsaEstoque; a
     *  Pool above 0 is the pool number of a new bag row. Asks nothing. */
    void AtualizaDados(int BolsaMovimento, int BolsaEstoque, qint64 Pool);
    bool ValidaDados();

    int movimento() const { return mMovimento; }
    int bolsa() const { return mBolsa; }
    qint64 pool() const { return mPool; }

    QLineEdit *txtEtiqueta;
    QPlainTextEdit *txtComponente;
    QLineEdit *txtVencimento;
    QLineEdit *txtPool;
    QLineEdit *txtDataDoacao;
    QLineEdit *txtIniciais;
    QLineEdit *txtRegistro;
    QLineEdit *txtBolsa;
    QLineEdit *txtIntercorrencia;
    QLineEdit *txtOcorrencia;
    QLineEdit *txtCausaRejeicao;
    QLineEdit *txtData;
    QLineEdit *txtHora;
    SelectData *datMotivo;
    SelectData *datFuncionario;
    SelectData *datDestino;
    DataCombo *dcbMotivo;
    DataCombo *dcbFuncionario;
    DataCombo *dcbDestino;

private:
    void AtualizaMenu();
    QMessageBox::StandardButton aviso(const QString &texto, QMessageBox::Icon icone = QMessageBox::Information,
                                      QMessageBox::StandardButtons botoes = QMessageBox::Ok);

    int mMovimento = -1;
    int mBolsa = -1;
    qint64 mPool = -1;
    QVariant mDataLida;   ///< the saved discard's date and reason, as loaded
    QVariant mMotivoLido;
    QVariant mHoraLida;
    QString mChavePesquisa = frmSearch::Placeholder;
    int mCampoPesquisa = 0;
};
