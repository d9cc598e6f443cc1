#pragma once

#include "controls/Binder.h"
#include "controls/DocumentWindow.h"
#include "platform/db/Recordset.h"
#include "release/Sorologia.h"

#include <QList>
#include <QString>

#include <array>
#include <functional>

class DataCombo;
class QCheckBox;
class QDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class SelectData;
class SelectList;
class axgrid;

/** The serology of one donation: its results typed in a grid of exams, then
 *  checked by a second person and sent with the donation's production to the
 *  state system, which closes the donation. Each step records the logged-in
 *  employee; the save judges who may do what inside its transaction. */
class frmSorResultado : public DataWindow
{
    Q_OBJECT
public:
    static const QString Chave;
    static const QString Caption;
    static const QString FaseVazia;

    explicit frmSorResultado(QWidget *parent = nullptr);
    ~frmSorResultado() override;

    void Novo() override;
    void Abrir() override;
    void Salvar() override;
    void ConsultarHistorico() override;
    void aoAtivar() override;

    /** Loads the donation, its donor and the grid, presets the people and
     *  sets the commands. */
    void CarregaDoacao(int codigo);

    int doacao() const { return mDoacao; }
    /** The grid rows as the save reads them. */
    QList<Sorologia::LinhaExame> linhasExame() const;

    /** Shows a modal dialog of this window (search, history); tests replace it. */
    static std::function<void(QDialog &)> exibeModal;

    QLabel *lblNumero;
    QLineEdit *mskDataDoacao;
    std::array<QLineEdit *, 7> txtCampo{};
    QLabel *Label16;
    QLineEdit *txtCodigoNr;
    QLineEdit *txtCodigoAno;
    QLabel *labEtiquetaBolsa;
    QLabel *lblFase;
    QGroupBox *fraSorologia;
    DataCombo *dcbGrupoSanguineo;
    QLabel *lblMotivoTipagem;
    DataCombo *dcbMotivoTipagem;
    axgrid *axgResultados;
    DataCombo *dcbCausaRejeicao;
    /** Beside the cause: the stored results that reject the donation. */
    QLabel *lblReagente;
    QLabel *lblCampo19;
    DataCombo *dbcCampo1;
    std::array<QCheckBox *, 2> chkCampo{};
    DataCombo *dcbDigitador;
    DataCombo *dcbSorologiaConferente;
    DataCombo *dcbSorologiaConferente2;
    QLabel *Label14;
    QLabel *Label13;
    QPushButton *cmdConferir;
    QPushButton *cmdReConferir;
    QPushButton *cmdLiberaGravacao;

    SelectData *datTipoSanguineo;
    SelectList *selTipagemNR;
    SelectData *datCausaRejeicao;
    SelectList *selClassificacao;
    SelectData *datDigitador;
    SelectData *datSorologiaConferente;
    SelectData *datSorologiaConferente2;

protected:
    void aoFechar() override;

private slots:
    void cmdConferir_Click();
    void cmdReConferir_Click();
    void cmdLiberaGravacao_Click();
    void axgResultados_GotFocus();
    void axgResultados_LostFocus();
    void axgResultados_AfterEdit(int &Row, int &Col, QString &NewValue);
    void dcbCausaRejeicao_Change();
    void dcbGrupoSanguineo_Change();
    void txtCampo2_Change();

private:
    struct Exame
    {
        int codigo = 0;
        QString nome;
        QString padrao;
        int reagente = 0;
        bool armazenado = false;
        QString carregado; ///< the result the grid holds from the load or the preset
        bool digitado = false;
        bool espelho = false; ///< shows a value of the donation (the hematocrit)
        bool semResultado = false; ///< typed without a row of it: shown as not done
        QString naoRealizadoLido; ///< the stored or default text shown as a test not done
    };

    /** How a save ended: written (the window loaded again), refused with
     *  the window as it was, or refused with the window loaded again. */
    enum class Desfecho { Gravado, Recusado, Recarregado };

    void AtualizaMenu();
    /** The checks before a save; naoConfirmou: the user did not confirm a
     *  blood group unlike the donor's last one. */
    bool ValidaDados(bool *naoConfirmou = nullptr);
    /** The save of one request: the frame's save types (or retypes after
     *  the reopening), the buttons confer and send. */
    Desfecho grava(Sorologia::Pedido pedido);
    /** A conference whose checker did not confirm oque: told, unsigned, and
     *  the window loaded again. */
    Desfecho naoConfirmada(const QString &oque);
    /** Whether the send can reach the state system, or needs not (sent
     *  whole before); if not, the user is told and nothing is written. */
    bool shtConfigurado();
    bool permite(const char *direito, bool avisa);
    bool processamentoFechado();
    void Envia();
    /** After a save refused for a rejecting result without a cause: the
     *  cause list opened on the serology's causes. */
    void ofereceCausasSorologia();
    /** Grava, and once more with the cause confirmed when the save asks
     *  about it and the user says yes; desistiu: he said no. */
    bool gravaConfirmandoCausa(Sorologia::Gravacao &g, QString *erro, QString *fase, bool *pedeCausa,
                               bool *desistiu, QStringList *alteradas);
    /** The results, the typed boxes, the segment and the hematocrit shown
     *  only (so) or taken. */
    void soLeitura(bool so);
    /** Shows beside the cause the donation's stored results that reject it. */
    void mostraReagentes();
    void montaGrade(const RecordsetPtr &exames);
    void mostraFuncionario(DataCombo *combo, const QVariant &codigo);
    Sorologia::Estado estadoCarregado() const;
    static bool direitoReabrir();

    int mDoacao = -1;
    int mDoador = -1;
    QString mFiltroPesquisa;
    QVariantList mParamsPesquisa;
    RecordsetPtr mRsDoacao;
    RecordsetPtr mRsDoador;
    QList<Exame> mExames;
    Binder mBDoacao;
    Binder mBDoador;
    QString mFase;
    int mPassos = -1; ///< the serology's steps as loaded (Sorologia::passos)
    /** What the load read of what a save must not write over. */
    Sorologia::Carga mCarga;
    /** The typist and checker the donation holds (0: nobody), not the
     *  pickers, which show the user for the step he may make. */
    int mDigitador = 0;
    int mConferente = 0;
    bool mLiberar = false;
};
