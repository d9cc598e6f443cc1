#pragma once

#include "controls/DocumentWindow.h"
#include "platform/db/Recordset.h"
#include "sht/ReservaEnvio.h"

#include <QDate>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariantList>

class DataList;
class DbConnection;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextEdit;
class QTimer;
class Report;
class SelectData;
class TravaSemEspera;

/** The batch windows that send to the state system what the workflow windows
 *  could not: a period, a list of the pending records with their stored
 *  refusals, a list of what was sent on a chosen date, a run that sends the
 *  pending records one per step (a timer spaces the steps, so the window
 *  stays alive), a log with the newest line first (each failure with its
 *  cause), a counter and a print of the list on screen. A run without a
 *  token from the state system ends at its first record.
 *
 *  A variant gives its statements, its lines and the send of one record;
 *  this class runs the commands, the buttons, the run and the print.
 *
 *  Two workstations (or two windows) may run the same period at once: each
 *  record is claimed without waiting and its sent mark read again right
 *  before it is sent, so only one of them sends it. */
class frmArqLote : public DataWindow
{
    Q_OBJECT
public:
    ~frmArqLote() override;

    QLineEdit *mskDataInicial = nullptr;
    QLineEdit *mskDataFinal = nullptr;
    /** Only records with a stored refusal (absent from the discard window). */
    QCheckBox *chkInclusaoTotal = nullptr;
    QPushButton *cmdGravarArquivo = nullptr;
    QLabel *lblNomeArquivo = nullptr;
    QTextEdit *rtbBDDS = nullptr;
    QLabel *lblNrRegistros = nullptr;

    /** The pending-list and sent-list buttons, the send-date list and its
     *  picker (each variant names them). */
    QPushButton *botaoPendentes() const { return mPendentes; }
    QPushButton *botaoEnviados() const { return mEnviados; }
    DataList *listaDatas() const { return mDatas; }
    SelectData *seletorDatas() const { return mSeletor; }

    /** true prints (with the printer dialog), false previews. */
    void Imprimir(bool imprimir) override;
    /** No print while a run goes on. */
    bool oferece(DocCommand comando) const override;
    /** Loads the listing of the list on screen into report; false (after
     *  telling the user) when there is nothing to print. */
    bool montaRelatorio(Report &report);

    /** The record set of the last list or run (null after a failed read). */
    RecordsetPtr recordsetAtual() const { return mAtual; }
    bool emEnvio() const { return mEmEnvio; }

    /** The connection of the window's reads, claims and sends; gConexao's
     *  active one unless set (before the window is shown). */
    void setConexao(DbConnection *conexao);
    DbConnection *conexao() const;

    /** Scales the pauses between sends (1 = as the state system asks). */
    static void setEscalaPausas(double escala);

signals:
    /** A run ended (its last record handled, or stopped by closing). */
    void envioTerminado();

public:
    /** What tells the variants apart on screen. */
    struct Textos
    {
        QString caption;
        QString chave;
        int larguraTwips = 9570;
        int alturaTwips = 6990;
        QString grupoPeriodo;
        QString grupoEnviados;
        QString grupoEnvio;
        QString nomePendentes;   ///< object name of the pending-list button
        QString textoPendentes;
        QString nomeEnviados;
        QString nomeDatas;       ///< dlsXXX
        QString nomeSeletor;     ///< datXXX
        QString textoCheck;      ///< empty: no check box
        bool checkMarcado = false;
        QString textoEnvio;
        bool envioHabilitado = false;
        QString instrucoes;
        QString cabecalhoLista;
        /** Which send dates the picker lists, newest first, then an empty
         *  entry when some record was never sent: DOACAO, INUTILIZACAO or
         *  TRANSFUSAO (of the database's ENVIO_SHT_DATAS). */
        QString datasEnvio;
        QString colunaDatas;
        QString layout;          ///< crpLisXXX
        /** The listing's header over what the lists hold in their third
         *  column (text object Coluna3): the pending list's, and the sent
         *  list's when it holds something else; empty: the layout's own. */
        QString tituloDescricao;
        QString tituloDescricaoEnviados;
        bool comentarioPeriodo = true;
    };

    /** The buttons a command leaves enabled when it ends with an error (the
     *  normal endings are the same in every variant). */
    struct EnvioAposErro
    {
        bool pendentes = false;
        bool enviados = true;
        bool envio = false;
    };

protected:

    frmArqLote(const Textos &textos, const EnvioAposErro &aposErro, QWidget *parent);

    /** The pending list of the period; null after a failed read (already
     *  shown to the user). */
    virtual RecordsetPtr abrePendentes(const QDate &inicio, const QDate &fim) = 0;
    /** The records sent on a date. */
    virtual RecordsetPtr abreEnviados(const QDate &dia) = 0;
    virtual QString linhaPendente(const RecordsetPtr &rs) = 0;
    virtual QString linhaEnviado(const RecordsetPtr &rs) = 0;
    /** The fields of the listing layout; one row of them per line shown. */
    virtual QList<FieldDef> camposListagem() const = 0;
    virtual void linhaListagem(const RecordsetPtr &rs, bool pendentes, const RecordsetPtr &listagem) = 0;

    /** Opens the records a run sends (the period already checked); null with
     *  erro when the run cannot start. */
    virtual RecordsetPtr abreEnvio(const QDate &inicio, const QDate &fim, QString &erro) = 0;
    /** Called before the first record of a run. */
    virtual void iniciaEnvio() {}

    struct Passo
    {
        QString linha;     ///< the log line (without line break)
        int pausaMs = 0;   ///< before the next record
        bool encerra = false; ///< the run ends after this record
    };
    /** Handles the current row of the run's record set. */
    virtual Passo enviaLinha(const RecordsetPtr &rs) = 0;
    /** The counter after the i-th of n records. */
    virtual QString contadorEnvio(int i, int n) const { Q_UNUSED(n); return QString::number(i); }

    using Reserva = ReservaEnvio::Resultado;
    /** ReservaEnvio::reserva on the window's connection. */
    Reserva reserva(TravaSemEspera &trava, const QString &chave, const QString &pendente,
                    const QVariantList &params);
    static QString textoReserva(Reserva r);

    /** Deletes the stored refusals of a record before its send. */
    bool apagaRecusas(const QString &coluna, int codigo);
    /** Stores a failure text of the run under a bag row. */
    void gravaRecusa(int codigoBolsa, const QString &texto);

    /** A new client set as every send of the run wants it. */
    void preparaCliente(class SHTWeb &cliente, const QString &modulo) const;
    /** "Erro de envio: " and why the client's last send failed. */
    static QString textoFalha(const SHTWeb &cliente);

    /** The group of the run, for a variant's own run options. */
    QGroupBox *grupoEnvio() const { return mGrupoEnvio; }

    int pausa(int ms) const;
    void aviso(const QString &texto);

    const Textos mTextos;

private slots:
    void cmdPendentes_Click();
    void cmdEnviados_Click();
    void cmdGravarArquivo_Click();

private:
    void passoEnvio();
    void fimEnvio();
    /** Puts a line on top of the log, leaving the lines below untouched. */
    void registraNoLog(const QString &linha);
    void botoes(bool pendentes, bool enviados, bool envio);
    bool periodo(QDate &inicio, QDate &fim);
    void mostraLista(const RecordsetPtr &rs, bool pendentes);
    RecordsetPtr mostraResultado(RecordsetPtr rs, bool pendentes);
    void aoFechar() override;

    QGroupBox *mGrupoPeriodo = nullptr;
    QGroupBox *mGrupoEnviados = nullptr;
    QGroupBox *mGrupoEnvio = nullptr;
    QPushButton *mPendentes = nullptr;
    QPushButton *mEnviados = nullptr;
    DataList *mDatas = nullptr;
    SelectData *mSeletor = nullptr;
    EnvioAposErro mAposErro;

    QPointer<DbConnection> mConexao;
    RecordsetPtr mAtual;
    RecordsetPtr mListagem;
    bool mListagemPendentes = true; ///< the listing is of the pending list
    QString mPeriodoListagem;       ///< what the listing was read for, as printed
    QTimer *mTimer = nullptr;
    bool mEmEnvio = false;
    int mPasso = 0;
    int mTotal = 0;
    static double sEscala;
};
