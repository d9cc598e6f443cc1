#pragma once

#include "controls/Binder.h"
#include "controls/DocumentWindow.h"
#include "donation/CamposDoador.h"
#include "donation/Recepcao.h"
#include "platform/db/Recordset.h"

#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>

class Conexao;
class DataCombo;
class QDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class Report;
class SelectData;
class SelectList;

/** The reception of donors: find the donor (or start a new one), check that
 *  the donor may give today, complete the donor's data and identity
 *  document, choose the donation type and beneficiary, and save donor and
 *  donation in one transaction (the photo right after it). Also opens an
 *  earlier donation, deletes one, prints the donation record sheet and hosts
 *  the donor's documents, the photo capture, the deferred-donor query and the
 *  history. Every command checks its own
 *  right on mnuDadDoacao, whatever the frame enabled. */
class frmDoacao : public DataWindow
{
    Q_OBJECT
public:
    static const QString Chave;

    explicit frmDoacao(QWidget *parent = nullptr);
    ~frmDoacao() override;

    void Novo() override;
    void Abrir() override;
    void Salvar() override;
    void Excluir() override;
    void Imprimir(bool loImprime) override;
    void ConsultarCDI() override;
    void ConsultarHistorico() override;
    void EmitirCarteira() override;
    void EmitirCarEnvCarDoacao() override;
    void EmitirLaudo() override;
    void EmitirAtestado() override;
    void ImprimirEtiquetaDoador(bool loImprime) override;
    void aoAtivar() override;

    /** Loads donation Codigo (-1: a new one) with its donor (CodigoFK below
     *  1 with Codigo -1: a new donor); a non-empty Categoria is imposed and
     *  locks the donation type. */
    void AtualizaDados(int Codigo, int CodigoFK, const QString &Categoria);
    /** The interval measurements of the eligibility rules. */
    static int FrequenciaDoacoes(const QString &Tipo, int Doador);
    /** The donor search of Novo and the donation search of Abrir: the
     *  statement and the search dialog's further columns. */
    static QString SqlDaPesquisaDoador();
    static QString ExtrasDaPesquisaDoador();
    static QString SqlDaPesquisaDoacao();
    static QString ExtrasDaPesquisaDoacao();

    /** Fills report with the donation record sheet of the donation on
     *  screen; false (after its message) when there is nothing to print. */
    bool montaFicha(Report &report);

    int Codigo() const { return mCodigo; }
    int CodigoFK() const { return mCodigoFK; }
    /** The values the save's check reads, from the controls. */
    Recepcao::CamposRecepcao campos() const;

    /** Shows a modal dialog of this window (the searches, the query, the
     *  history); tests replace it to act as the user. */
    static std::function<void(QDialog &)> exibeModal;

    QLineEdit *txtNumero;
    QLineEdit *mskDataDoacao;
    DataCombo *dcbCategoria;
    DataCombo *dcbEnviarCarteira;
    DataCombo *dcbBeneficiario;
    QLineEdit *lblCDI; ///< the query's outcome, shown only: Arquivo > SHTWeb fills it
    QLabel *lblFase;
    QLabel *labUltimaDoacao;
    DataCombo *dcbTipoDocumento;
    DataCombo *dcbDocumentoUF;
    DataCombo *dcbOrgaoEmissor;
    std::array<QLineEdit *, 13> txtCampo{};
    QLineEdit *txtCodigoNr;
    QLineEdit *txtCodigoAno;
    QLineEdit *mskDataNascimento;
    QLabel *lblIniciais;
    std::array<DataCombo *, 6> dcbCampo{};
    QLabel *imgCampo;
    DataCombo *dcbNaturalidade;
    DataCombo *dcbPais;
    DataCombo *dcbProfissao;
    DataCombo *dcbCidade;
    std::array<QPushButton *, 6> cmdRefresh{};
    QPushButton *cmdCEP;

    SelectData *datBeneficiario;
    SelectData *datDocumentoUF;
    SelectData *datOrgaoEmissor;
    SelectList *selEnviarCarteira;
    SelectList *selCategoria;
    SelectList *selDocumentoTipo;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void aoFechar() override;

private slots:
    void txtCampo_LostFocus(int index);
    void mskDataNascimento_Change();
    void mskDataNascimento_LostFocus();
    void dcbTipoDocumento_LostFocus();
    void cmdRefresh_Click(int index);
    void cmdCEP_Click();
    void imgCampo_Click();

private:
    /** Deletes the donation on screen only while nothing after the reception
     *  has touched it; false when the statement failed, *linhas 0 when the
     *  donation was kept. */
    bool excluiAntesDaTriagem(int *linhas);
    /** Why the donation on screen was kept by the delete, one line each. */
    QStringList motivosParaManter();
    bool permite(const char *direito);
    void AtualizaBotoes();
    void mensagem(const QString &texto);
    bool gravaTudo(QString *erro);
    /** Whether the saved donation codigo has a collection, so its date is
     *  no longer typed (also when that cannot be read). */
    static bool dataFixa(int codigo);
    /** Whether the age or interval rules still choose the category of the
     *  loaded donation (saved, not yet collected): its box stays locked. */
    bool categoriaImposta() const;

    CamposDoador::Fontes mFontes;
    int mCodigo = -1;
    int mCodigoFK = -1;
    RecordsetPtr mRsDoacao;
    RecordsetPtr mRsDoador;
    RecordsetPtr mRsFoto;
    std::unique_ptr<Conexao> mFoto;
    Binder mBDoacao;
    Binder mBDoador;
    Binder mBFoto;
    QString mSqlWhereAbrir;
    QVariantList mParamsAbrir;
    QString mNascimentoPesquisa;
    QString mAtualizaCombo;
    bool mNascimentoMudou = false;
};
