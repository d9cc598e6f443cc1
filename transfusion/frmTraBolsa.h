#pragma once

#include "controls/Binder.h"
#include "controls/DocumentWindow.h"
#include "platform/db/Recordset.h"

#include <QString>
#include <QMessageBox>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>

class DataCombo;
class DbConnection;
class GradeBolsas;
class QCheckBox;
class QDate;
class QDialog;
class QLineEdit;
class QPushButton;
class QTabWidget;
class RetiradaBolsa;
class SelectData;
class SelectList;
class clsBolsa;
class axgrid;
class frmTraFiltro;

/** The transfusion (or reservation) document: its recipient, edited in place
 *  or created here, the document's fields, its single bags in the bag grid
 *  and its pools, and the recipient's history of transfusion reactions.
 *
 *  The save is one transaction: recipient, document, bag rows and chart
 *  number commit together or not at all. Inside it every bag newly entered is
 *  claimed (locked and checked again at the transfusion date) and every bag
 *  row, saved ones too, is checked against the recipient's blood type. */
class frmTraBolsa : public DataWindow
{
    Q_OBJECT
public:
    static const QString Chave;
    /** What a document shows: its bag rows in order (LinhasBolsa's columns
     *  and more), its pools, both of one document ('?'), and the reactions
     *  of one recipient ('?'). */
    static const QString SqlBolsas, SqlPools, SqlHistorico;
    /** The recipient search of Novo: (recipient, chart) pairs, at most 100,
     *  in name order (then code and chart), the search's condition at
     *  frmSearchDoadorDoacao::MarcaCondicao; by a name or birth date, and by
     *  a chart number (read from the documents that bear it). */
    static QString SqlPesquisaReceptor();
    static QString SqlPesquisaReceptorPorProntuario();

    explicit frmTraBolsa(QWidget *parent = nullptr);
    ~frmTraBolsa() override;

    void Novo() override;
    void Abrir() override;
    void Salvar() override { salva(); }
    void Excluir() override;
    /** The printouts' chooser; true prints, false previews. */
    void Imprimir(bool loImprime) override;
    /** The document previewed as a cession; nothing is sent. */
    void ImprimirCedencia() override;
    void aoAtivar() override;

    /** The save; true when everything was written (the window then shows
     *  the saved document). */
    bool salva();
    /** Loads document documento (-1: a new one) for recipient receptor (-1: a
     *  new one; ignored for a saved document). */
    void CarregaDados(int documento, int receptor);
    /** The checks before saving; false after the first failure's message. */
    bool ValidaDados();
    /** Whether a bag of component CSDoador and blood type TSDoador may go to a
     *  recipient of blood type TSReceptor; read on conexao (the shared one by
     *  default). False with erro when the read fails, or when the component
     *  is tested and its register holds no rule for the recipient's type
     *  (saying so); false alone when the pair is not among its rules. */
    static bool ValidaCompatibilidade(int CSDoador, int TSDoador, int TSReceptor, DbConnection *conexao = nullptr,
                                      QString *erro = nullptr);
    void AtualizaBotoes();

    int Documento() const { return mDocumento; }
    int Receptor() const { return mReceptor; }
    GradeBolsas *grade() const { return mGrade; }
    bool marcaCompatibilidade() const { return mCompatibilidade; }
    bool marcaReacao() const { return mReacao; }
    bool marcaEnvio() const { return mEnvioPendente; }
    QStringList responsaveis() const { return mResponsaveis; }

    /** Shows a modal dialog of this window (the searches, the processing
     *  dialog); tests replace it to act as the user. */
    static std::function<void(QDialog &)> exibeModal;

    // Document
    QLineEdit *txtDocumento;
    QLineEdit *mskData;             ///< "Data solicitação"
    QLineEdit *mskDataTransfusao;   ///< "Data transfusão"
    QLineEdit *mskDataTermino;      ///< "Data término"
    DataCombo *dcbAgencia;
    DataCombo *dcbConvenio;
    DataCombo *dcbMedico;
    DataCombo *dcbResponsavel;
    DataCombo *dcbFuncionario;
    DataCombo *dcbDestino;
    /** 0 AAC, 1 CD, 2 PAI, 3 and 4 the two antibody identifications. */
    std::array<DataCombo *, 5> dcbResultadosReceptor{};
    QCheckBox *chkReserva;
    QCheckBox *chkAmbulatorial;
    QPushButton *cmdEnviar;
    /** The quick additions beside "Convênio", "Médico" and "Cidade". */
    std::array<QPushButton *, 3> cmdCadastro{};
    // Recipient
    QTabWidget *tabReceptor;
    /** 0 name, 1 notes, 2 chart number, 3 request time, 4 room, 5 bed,
     *  6 transfusion time, 7 postcode, 8 address, 9 district, 10 home phone,
     *  11 mobile, 12 end time, 13 mother's name, 14 CPF, 15 CNS,
     *  16 attendance number. */
    std::array<QLineEdit *, 17> txtCampo{};
    QLineEdit *mskNascimento;
    DataCombo *dcbSexo;
    DataCombo *dcbTipoSanguineo;
    DataCombo *dcbReligiao;
    DataCombo *dcbCidade;
    /** The postcode lookup beside "CEP". */
    QPushButton *cmdCEP;
    // Grids
    QTabWidget *tabBolsas;
    axgrid *axgBolsa;
    axgrid *axgPool;
    axgrid *axgHistorico;

protected:
    void aoFechar() override;

private slots:
    void axgBolsa_AfterEdit(int &Row, int &Col, QString &NewValue);
    void dcbTipoSanguineo_Change();
    void txtCampo_Validate(int index);
    /** Opens the register of the picker indice (0 health plan, 1 physician,
     *  2 city) beside this window; the picker is read again on return. */
    void cmdCadastro_Click(int indice);

private:
    void aviso(const QString &texto, QMessageBox::Icon icone = QMessageBox::Information);
    bool permite(const QString &direito) const;
    void leResponsaveis();
    void carregaBolsas();
    void carregaPools();
    void carregaHistorico();
    void beneficiamento(int linha, const QString &valor);
    /** The writes of the save, inside its transaction; false with erro. */
    bool gravaTudo(QString *erro);
    bool gravaBolsas(int documento, int receptor, QString *erro);
    /** A saved single row's confirmation from the "Reserva" box; confirming
     *  a reservation claims the bag. False with erro, also when the row is
     *  gone. */
    bool gravaConfirmacao(int documento, int bolsa, const QString &etiqueta, int confirmado, const QDate &transfusao,
                          int receptor, RetiradaBolsa &retirada, QString *erro);
    bool confereCompatibilidade(int receptor, QString *erro);
    /** Whether bag may go to a recipient of blood type tipo, read on db: true
     *  when it may; false with falha, the database's refusal naming its label
     *  and why, or with erro when the read failed. */
    static bool bolsaCompativel(DbConnection &db, int bolsa, int tipo, QString *falha, QString *erro);
    /** A bag typed into the grid, for the recipient's blood type chosen in
     *  the window: refused as it is typed, as the save would refuse it. */
    bool aceitaTipo(clsBolsa &bolsa, int codigo);
    /** Deletes the saved single rows of bag in this document, in a
     *  transaction of its own; false with erro when they may not go. */
    bool removeSalva(int bolsa, QString *erro);
    /** The claims of the pooled bags of a reservation being confirmed. */
    bool confirmaPools(int documento, int receptor, QString *erro);
    /** The saved bags of the document not given back, each judged again by
     *  the database's judgement of its row at the transfusion date for
     *  receptor; false with erro naming the first that may not go. */
    bool julgaSalvas(int documento, int receptor, QString *erro);
    /** The pooled rows of the document against recipient blood type tipo;
     *  false with erro, the first refusal (its label and pool) or the read's
     *  failure. */
    bool conferePools(int tipo, QString *erro);
    /** Whether saving carries the typed chart number to other transfusions
     *  of the recipient (those under the chart number it had). */
    bool prontuarioMudaOutrasTransfusoes(const QString &prontuario) const;
    static QVariant hora(const QString &texto);
    static QString textoHora(const QVariant &valor);

    int mDocumento = -1;
    int mReceptor = -1;
    RecordsetPtr mRsMovimento;
    RecordsetPtr mRsReceptor;
    Binder mBMovimento;
    Binder mBReceptor;
    GradeBolsas *mGrade = nullptr;
    QString mProntuarioAntigo;
    // The chart number the user agreed to carry to the recipient's other
    // transfusions: a retry of a refused save does not ask again.
    std::optional<QString> mProntuarioConfirmado;
    QStringList mResponsaveis;
    bool mCompatibilidade = false;
    bool mReacao = false;
    bool mEnvioPendente = false;
    bool mCarregando = false;
    bool mReservaCarregada = false; ///< the reservation as the document was loaded
    int mCadastroPendente = -1;
    QString mUltimaChave;
    int mUltimoCampo = 0;

    SelectData *datAgencia;
    SelectData *datConvenio;
    SelectData *datMedico;
    SelectData *datResponsavel;
    SelectData *datFuncionario;
    SelectData *datDestino;
    SelectData *datAnticorpos;
    SelectData *datTipoSanguineo;
    SelectData *datCidade;
    SelectList *selPAI;
    SelectList *selResultados;
    SelectList *selSexo;
    SelectList *selReligiao;
};
