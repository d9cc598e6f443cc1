#pragma once

#include "controls/Binder.h"
#include "controls/DocumentWindow.h"
#include "platform/db/Recordset.h"
#include "production/Coleta.h"

#include <QMessageBox>
#include <QString>

#include <array>
#include <functional>
#include <memory>

class Conexao;
class DataCombo;
class QDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class Report;
class SelectData;
class SelectList;

/** The collection of one donation: the hematocrit step, the bag with its
 *  batch and label number, the supplies of an apheresis, and the conclusion
 *  (intercurrence, adverse reaction, rejection cause). The save writes the
 *  donation, the collection and the history in one transaction, re-reading
 *  the phase there, and reports a donation closed here to the state system
 *  after the commit. Prints the collection sample labels. */
class frmColeta : public DataWindow
{
    Q_OBJECT
public:
    static const QString Chave;

    explicit frmColeta(QWidget *parent = nullptr);
    ~frmColeta() override;

    void Novo() override;
    void Abrir() override;
    void Salvar() override;
    void Excluir() override;
    void Imprimir(bool loImprime) override;
    void ConsultarHistorico() override;
    void aoAtivar() override;

    /** Loads donation Codigo, or empties the window with -1. */
    void CarregaDados(int Codigo);
    /** The field check before a save; false after its message. */
    bool ValidaDados();
    /** The hematocrit, haemoglobin and platelet rules of the donor's sex;
     *  false when the user refused the cause proposed. */
    bool VerificaRestricoes();
    /** The cause of the chosen intercurrence, -1 when the days asked were
     *  not given. */
    int CausaIntercorrencia();
    /** Fills the sample labels; false (after its message) when there is
     *  nothing to print or the user cancelled. */
    bool montaEtiquetas(Report &report);

    int Codigo() const { return mCodigo; }
    int Marcador() const { return mMarcador; }
    QString EtiquetaGravada() const { return mEtiquetaGravada; }
    bool ListaEspera() const { return mListaEspera; }

    /** Shows a modal dialog of this window (the lists, the search, the
     *  history); tests replace it to act as the user. */
    static std::function<void(QDialog &)> exibeModal;
    /** The input box: false when cancelled. */
    static std::function<bool(QWidget *, const QString &titulo, const QString &prompt, QString *texto)> pedeTexto;

    QLabel *lblFase;
    QLabel *nrTriagem;
    QLabel *lblCategoria;
    QLabel *lblColetaVolume;
    QLabel *lblColetaPeso;
    QLabel *Label17;
    QLabel *Label18;
    std::array<QLabel *, 11> labDoacao{};
    std::array<QLabel *, 7> labDoador{};
    QLineEdit *txtCodigoNr;
    QLineEdit *txtCodigoAno;
    QLabel *imgFoto;
    QLineEdit *txtHematocrito;
    QLineEdit *txtPosicao;
    std::array<QLineEdit *, 7> txtCampo{};
    std::array<DataCombo *, 6> dcbCampo{};
    std::array<QLineEdit *, 2> txtHemoglobina{};
    std::array<QLineEdit *, 2> txtPlaqueta{};
    std::array<QLineEdit *, 2> txtLeucocitos{};
    QLineEdit *txtFabricanteCodigo;
    QLineEdit *txtFabricanteLote;
    std::array<QLineEdit *, 3> txtComFabricante{};
    std::array<QLineEdit *, 3> txtComLote{};
    std::array<QLabel *, 3> labComTexto{};
    QPushButton *cmdGerarEtiqueta;
    DataCombo *dcbIntercorrencia;
    DataCombo *dcbReacaoAdversa;
    DataCombo *dcbCausaRejeicao;
    DataCombo *dcbEnviarCarteira;

    QGroupBox *fraDoador;
    QGroupBox *fraEntrevista;
    QGroupBox *fraColeta;
    QGroupBox *fraHematocrito;
    QTabWidget *sstAferese;
    QWidget *fraPreAferese;
    QWidget *fraPosAferese;
    std::array<QGroupBox *, 2> fraSC{};
    QGroupBox *fraBolsaColeta;
    QGroupBox *fraAntCoagulante;
    QGroupBox *fraSolFisiologica;
    QGroupBox *fraAgulha;
    QGroupBox *fraConclusao;

    SelectData *datBolsa;
    std::array<SelectData *, 3> datComplemento{};
    SelectList *selBraco;
    SelectData *datIntercorrencia;
    SelectData *datReacaoAdversa;
    SelectData *datCausaRejeicao;
    SelectList *selEnviarCarteira;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void aoFechar() override;

private slots:
    void cmdGerarEtiqueta_Click();
    void dcbIntercorrencia_Change();
    void txtCampo_Validate(int index);
    void txtFabricante_KeyPress();
    void txtCom_KeyPress(int index);

private:
    bool permite(const char *direito);
    void mensagem(const QString &texto, QMessageBox::Icon icone = QMessageBox::Information,
                  const QString &titulo = {});
    void AtualizaBotoes();
    void HabilitaQuadros();
    QString grupoCausa() const;
    QString tipoBolsa() const;
    bool carregada() const { return mCodigo > 0 && mRsDoacao && !mRsDoacao->Eof(); }
    void mostraFabricante(DataCombo *combo, QLineEdit *codigo, QLineEdit *lote);
    bool gravaTudo(const QString &faseAntes, const QString &novaFase, int historico, QString *erro);

    int mCodigo = -1;
    int mDoador = -1;
    int mMarcador = -1;
    int mTipoBolsa = 0;
    bool mListaEspera = true;
    bool mCarregando = false;
    QString mEtiquetaGravada;
    QString mSqlWhereAbrir;
    QVariantList mParamsAbrir;
    RecordsetPtr mRsDoacao;
    RecordsetPtr mRsDoador;
    RecordsetPtr mRsFoto;
    RecordsetPtr mRsColeta;
    std::unique_ptr<Conexao> mFoto;
    Binder mBDoacao;
    Binder mBColeta;
    Binder mBFoto;
};
