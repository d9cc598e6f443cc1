#pragma once

#include "controls/Binder.h"
#include "controls/DocumentWindow.h"
#include "controls/frmSearch.h"
#include "platform/db/Recordset.h"

#include <QMessageBox>
#include <QHash>
#include <QString>

#include <functional>

#include <array>

class DataCombo;
class DbConnection;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class SelectData;
class SelectList;
class axgrid;

/** The processing of a collected bag: the collection data checked again, the
 *  weights of the components (or, for a stem-cell collection, its aliquots),
 *  the save that moves the donation's phase on and brings its stock
 *  components into line, the close of the processing and its labels. */
class frmProcessamento : public DataWindow
{
    Q_OBJECT
public:
    explicit frmProcessamento(QWidget *parent = nullptr, DbConnection *conexao = nullptr);
    ~frmProcessamento() override;

    static const QString caption;
    static const QString chave;       ///< mnuDadProcessamento
    static const QString itemLibera;  ///< the hidden item of the release right

    void Novo() override;
    void Abrir() override;
    void Salvar() override { Grava(); }
    void Imprimir(bool loImprime) override;
    void ConsultarHistorico() override;
    void aoAtivar() override;

    /** Loads a donation; false after the read's message. */
    bool CarregaDados(int codigo);
    /** The save; true when it committed and the window was reloaded. */
    bool Grava();
    /** The checks before a save; false after the first failure's message. */
    bool ValidaDados();
    /** The rejection cause of the chosen intercurrence, set in the cause
     *  picker when above 0; a cause that the loaded intercurrence had set is
     *  cleared when the intercurrence no longer implies one; any other cause
     *  of the donation is kept. */
    int CausaIntercorrencia();
    void AtualizaBotoes();
    void HabilitaQuadros();
    void CarregaAliquotas();

    int CodigoDoacao() const { return mCodigoDoacao; }
    int CodigoProcessamento() const { return mCodigoProcessamento; }
    int CodigoAliquota() const { return mCodigoAliquota; }
    bool Encerrando() const { return mEncerrando; }
    bool GravacaoLiberada() const { return mGravacaoLiberada; }
    QString DivisaoBolsa() const { return mDivisaoBolsa; }
    int TipoColeta() const { return mTipoColeta; }

    /** A test or a caller shows the history its own way. */
    static std::function<void(QWidget *, int)> mostraHistorico;

    // Collection
    QGroupBox *fraColeta;
    QLabel *labCampo[2];
    QLabel *lblFase;
    DataCombo *dcbCausaRejeicao;
    QLineEdit *txtSegmentoBolsa;
    DataCombo *dcbBolsaColeta;
    QLineEdit *txtHoraInicio;
    QLineEdit *txtHoraTermino;
    QLineEdit *txtHomogeneizador;
    DataCombo *dcbIntercorrencia;
    DataCombo *dcbFunResColeta[2];
    DataCombo *dcbResponsavelColeta;
    QGroupBox *fraPerdaHemacias;
    QCheckBox *chkPerdaHemacias;
    QLineEdit *txtHemaciasPesoPos;
    QLabel *labHemaciasTaraKit;
    QLabel *labHemaciasVolumeresidual;
    QGroupBox *fraColPlaquetas;
    QLineEdit *txtVolProduzido;
    QLineEdit *txtPlaEstimado;
    DataCombo *dcbTipBolAferese;
    QGroupBox *fraCD34;

    // Processing
    QGroupBox *fraProcessamento;
    QLineEdit *txtDataProcessamento;
    QLineEdit *txtHoraProcessamento;
    QLineEdit *txtHoraFinal;
    QLabel *lblSangueTotalUDS;
    DataCombo *dcbCampo[1];
    DataCombo *dcbResponsavelProcessamento;
    QTabWidget *sstCategorias;
    QGroupBox *fraSangueTotal;
    QGroupBox *fraComponentes;
    QGroupBox *fraHemacias;
    QGroupBox *fraPlasma;
    QGroupBox *fraPlaquetas;
    QGroupBox *fraCrioprecipitado;
    QCheckBox *chkValidadePlaqueta;
    DataCombo *dcbPlasmaTipo;
    QGroupBox *fraSCAferese;
    QLabel *labVolumeAferese;
    QLabel *labContagemAferese;
    DataCombo *dcbAfeDivisao;
    QGroupBox *fraStCell;
    axgrid *axgBolsa;
    QLabel *labTotais[4];
    QLineEdit *txtSTValor[4];
    QPushButton *cmdOk;
    QPushButton *cmdCancelar;
    QPushButton *cmdExcluir;
    std::array<QLineEdit *, 13> txtCampo;
    QPushButton *cmdConferir;
    QCheckBox *chkBolsaTripla;
    QPushButton *cmdLiberaGravacao;

private slots:
    void cmdConferir_Click();
    void cmdLiberaGravacao_Click();
    void cmdExcluir_Click();
    void cmdOk_Click();
    void cmdCancelar_Click();
    void axgBolsa_Click();
    void dcbAfeDivisao_Change();
    void chkPerdaHemacias_Click();
    void txtHemaciasPesoPos_Change();
    void txtCampo_Change(int index);
    void txtCampo_KeyPress(int index);
    void txtCampo_Validate(int index);
    void txtSTValor_KeyPress(int index);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void aoFechar() override;

private:
    void montaTela();
    DbConnection *con() const { return mConexao; }
    void informa(const QString &texto, QMessageBox::Icon icone = QMessageBox::Information);
    bool falhaValidacao(const QString &texto);
    bool gravaNaTransacao(const QString &fase, int causa, QString *erro);
    void atualizaUnidades();
    void mostraAferese(bool volume, bool contagem);
    QString fase() const;
    /** Narrows the two responsible pickers to the recorded people while the
     *  donation is processed; lists every employee otherwise. */
    void restringeResponsaveis();
    double unidades() const;
    bool direito(const char *letra) const;
    bool direitoLibera() const;
    void habilita(const QString &nome, bool on, bool botao = true);

    DbConnection *mConexao;
    Binder mBDoacao;
    Binder mBColeta;
    Binder mBProcessamento;
    RecordsetPtr mRsDoacao;
    RecordsetPtr mRsColeta;
    RecordsetPtr mRsProcessamento;
    RecordsetPtr mRsComponente;

    SelectData *datBolsa;
    SelectData *datFuncionarioProcessamento;
    SelectData *datFuncionarioColeta[2];
    SelectData *datFuncionarioResponsavel;
    SelectData *datOcorrencia;
    SelectData *datIntercorrencia;
    SelectData *datCausaRejeicao;
    SelectList *selTipoComponente;
    SelectList *selTipBolAferese;
    SelectList *selDivAferese;

    int mCodigoDoacao = -1;
    int mCodigoProcessamento = -1;
    int mCodigoAliquota = -1;
    QHash<int, QVariantList> mAliquotasLidas; ///< each aliquot's four values as loaded
    bool mEncerrando = false;
    bool mGravacaoLiberada = false;
    QString mTextoPesquisa = frmSearch::Placeholder;
    int mCampoPesquisa = 0;
    QString mDivisaoBolsa;
    int mTipoColeta = 0;
    QString mFaseCarregada;
    /** The loaded cause when this window's own save confirmed it through
     *  the loaded intercurrence (0 otherwise): the only cause it withdraws. */
    int mCausaIntercorrenciaCarregada = 0;
    int mCausaCarregada = 0;
    /** The cause an intercurrence chosen in this load put in the picker. */
    int mCausaDaIntercorrencia = 0;
    /** The donation and cause this window's last save confirmed. */
    int mDoacaoCausaConfirmada = -1;
    int mCausaConfirmada = 0;
};
