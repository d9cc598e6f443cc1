#pragma once

#include "controls/Binder.h"
#include "controls/DocumentWindow.h"
#include "donation/Triagem.h"
#include "platform/db/Recordset.h"

#include <QMessageBox>
#include <QString>

#include <array>
#include <functional>
#include <memory>

class Conexao;
class DataCombo;
class QCheckBox;
class QDialog;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTimer;
class SelectData;
class SelectList;
class axgrid;

/** The screening interview ("Triagem de Doadores"): pick a donation waiting
 *  for the interview (or open a later one), correct the donor's data,
 *  record the questionnaire, the vital signs and the verdict, and save them
 *  in one transaction. A fit donor moves on to the haematocrit, an unfit one
 *  closes the donation, which is reported to the state system at once. The
 *  window also asks the outside self-exclusion terminal to let the donor
 *  answer in private, and waits for its answer. */
class frmTriagem : public DataWindow
{
    Q_OBJECT
public:
    explicit frmTriagem(QWidget *parent = nullptr);
    ~frmTriagem() override;

    void Novo() override;
    void Abrir() override;
    void Salvar() override;
    void ConsultarCDI() override;
    void ConsultarHistorico() override;
    void aoAtivar() override;

    /** Loads donation Codigo with its donor, answers and earlier interviews. */
    void CarregaDados(int Codigo);

    int Codigo() const { return mCodigo; }
    int CodigoFK() const { return mCodigoFK; }
    /** The donation whose self-exclusion answer the window waits for; 0 when
     *  it waits for none. */
    int codigoAguardado() const { return mCodigoAuto; }
    int contagemAuto() const { return mContaAuto; }

    /** Shows a modal dialog of this window (the pick list, the search, the
     *  query, the history); tests replace it to act as the user. */
    static std::function<void(QDialog &)> exibeModal;

    QTabWidget *sstTriagem;
    // donor
    std::array<QLineEdit *, 21> txtCampo{};
    QPlainTextEdit *txtObservacao;  ///< txtCampo(7), the multi-line notes
    QLabel *Label26;
    QLineEdit *mskDataNascimento;
    std::array<DataCombo *, 9> dcbCampo{};
    QCheckBox *chkCampo;
    QLabel *imgCampo;
    DataCombo *dcbNaturalidade;
    DataCombo *dcbProfissao;
    QLineEdit *txtCodigoNr;
    QLineEdit *txtCodigoAno;
    QPushButton *cmdCEP;
    DataCombo *dcbCidade;
    // donation
    DataCombo *dcbTipoDocumento;
    DataCombo *dcbOrgaoEmissor;
    QLabel *labIdade;
    std::array<QLabel *, 3> labCampo{};
    QLabel *lblCDI;
    QLabel *Label32;
    QLabel *Label31;
    DataCombo *dcbPrimeiraVez;
    QLabel *lblColetaVolume;
    QLabel *lblColetaPeso;
    DataCombo *dcbConclusao;
    DataCombo *dcbCausaRejeicao;
    QLabel *lblDias;                ///< lblCampo(19)
    QPushButton *cmdAutoExclusao;
    QProgressBar *pgbAuto;
    DataCombo *dcbBolsa;
    DataCombo *dbcClassificacao;    ///< dbcCampo(1)
    DataCombo *dcbEnviarCarteira;
    DataCombo *dcbCategoria;
    DataCombo *dcbBeneficiario;
    QLabel *labFase;
    axgrid *axgQuestoes;
    axgrid *axgDoacoes;
    QTimer *timAuto;
    QTimer *timAutoProgress;

    SelectData *datCidade;
    SelectData *datNaturalidade;
    SelectData *datProfissao;
    SelectData *datEntrevistador;
    SelectData *datCausaRejeicao;
    SelectData *datBeneficiario;
    SelectData *datOrgaoEmissor;
    SelectList *selPrimeiraVez;
    SelectList *selBolsa;
    SelectList *selAceito;
    SelectList *selCategoria;
    SelectList *selClassificacao;
    SelectList *selDocumentoTipo;
    SelectList *selEscolaridade;
    SelectList *selEstadoCivil;
    SelectList *selRaca;
    SelectList *selSexo;
    SelectList *selReligiao;
    SelectList *selEnviarCarteira;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void aoFechar() override;

private slots:
    void axgQuestoes_Click();
    void axgQuestoes_KeyUp(int &KeyCode, int &Shift);
    void cmdAutoExclusao_Click();
    void timAuto_Timer();
    void timAutoProgress_Timer();
    void cmdCEP_Click();
    void dcbCausaRejeicao_Change();
    void mskDataNascimento_Change();
    void txtCampo_Change(int index);
    void txtCampo_Validate(int index);

private:
    struct LinhaQuestao
    {
        int grade = 0;     ///< its row in axgQuestoes
        QVariant codigo;   ///< the stored answer's key; null when none
        int questao = 0;
        QString rejeicao;
        int causa = 0;
        QString tempo;
        QString resposta;  ///< as stored (or "Não")
        QString detalhe;
    };

    bool permite(const char *direito, bool avisa = true);
    void mensagem(const QString &texto, QMessageBox::Icon icone = QMessageBox::Information);
    void AtualizaBotoes();
    void carregaQuestoes(DbConnection *db);
    void carregaOutrasDoacoes(DbConnection *db);
    void refazPickers(bool comCausa);
    Triagem::Campos campos() const;
    int VerificaRestricoes();
    bool VerificaQuestionario();
    bool gravaTudo(QString *erro);
    void calculaIdade();
    void calculaVolume();
    void encerraEspera(bool retira);
    QString grupoDaCausa() const;

    int mCodigo = -1;
    int mCodigoFK = -1;
    QString mFaseCarregada;
    QString mGrupoCausa;
    QString mSqlWhereAbrir;
    QVariantList mParamsAbrir;
    bool mListaAoAtivar = true;
    int mLinhaMarcada = 0;
    int mCodigoAuto = 0;
    int mContaAuto = 0;
    QList<LinhaQuestao> mQuestoes;
    RecordsetPtr mRsDoacao;
    RecordsetPtr mRsDoador;
    RecordsetPtr mRsFoto;
    std::unique_ptr<Conexao> mFoto;
    Binder mBDoacao;
    Binder mBDoador;
    Binder mBFoto;
};
