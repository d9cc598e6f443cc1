#pragma once

#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <atomic>
#include <functional>
#include <memory>

class LeituraDireta;
class PreparadosDaConexao;
class Recordset;
using RecordsetPtr = std::shared_ptr<Recordset>;

/** Where and how to reach one Firebird database. An empty host opens the file
 *  with the embedded engine; otherwise host is a Firebird server. */
struct DbConnectParams
{
    QString host;
    QString path;
    QString user = QStringLiteral("SYSDBA");
    QString password;
    int connectTimeout = 0; ///< seconds a connection may take, 0 waits without limit (see open)
    /** Through a server, seconds a call on the open connection may wait for
     *  the server's answer before its link is cut and the connection is lost
     *  (EsperaNoServidor); 0 waits without limit. */
    int statementTimeout = 0;
};

/** One open Firebird connection (dialect 3, UTF8) with at most one
 *  transaction at a time. Everything the program does on a database goes
 *  through one of these: statements, record sets, transactions.
 *
 *  Without an open transaction every statement commits on its own, and
 *  selects read in a read snapshot of the connection's (see directRead); between
 *  BeginTrans and CommitTrans/RollbackTrans every statement and every read
 *  runs in that transaction, so reads see its uncommitted writes.
 *
 *  Errors are returned (false / null) with lastError(); nothing here shows a
 *  message or logs a password. */
class DbConnection : public QObject
{
    Q_OBJECT
public:
    explicit DbConnection(QObject *parent = nullptr);
    ~DbConnection() override;

    /** How long an attachment being made through a server may go without
     *  a word from it before the server is asked (again after each such
     *  silence), on a connection of its own, whether it still answers. */
    static constexpr int SilencioMs = 2000;
    /** How long a server that has said nothing, to a connection's call or
     *  attachment nor to a new connection, is waited for: it is then mute
     *  (frozen, its machine hung, a network that passes nothing), whatever
     *  the bounds of the INI. A server starved of its machine still answers
     *  well within it. */
    static constexpr int MudoMs = 8000;

    /** How long the main thread waits for the first call of a burst of
     *  reads or of a save through a server (a transaction's start), or for
     *  an attachment in place of a lost connection, before it shows the
     *  wait (defineEsperaVisivel). */
    static constexpr int EsperaVisivelMs = 500;
    /** How the main thread shows a wait for the server: called on it with
     *  the wait's text once the call (on a thread of its own) has taken
     *  EsperaVisivelMs, it returns once acabou() is true, running the
     *  thread's events meanwhile, and calls desiste() when the user gives
     *  up (the call then ends at once, as not done). */
    using EsperaVisivel = std::function<void(const QString &texto, const std::function<bool()> &acabou,
                                             const std::function<void()> &desiste)>;
    /** Set once by the layer that shows windows; without it every call
     *  waits on the calling thread. */
    static void defineEsperaVisivel(EsperaVisivel espera);
    /** On the main thread, where a wait can be shown: runs chamada (a call
     *  to a server, such as an open()) on a thread of its own, as part of
     *  the action under way, and shows the wait with texto once it has
     *  taken atrasoMs; desiste must make it end at once. Elsewhere chamada
     *  runs here. Its answer; cancelada says whether the user gave up. */
    static bool aguardaComEspera(const QString &texto, int atrasoMs, const std::function<bool()> &chamada,
                                 const std::function<void()> &desiste, bool *cancelada = nullptr);

    /** Why the last open() gave up waiting on the server, if it did. */
    enum class Desistencia {
        Nenhuma,
        /** Silent to it and to new connections for 8 s (in all, in an action that lost it). */
        ServidorMudo,
        /** Not attached within params.connectTimeout. */
        Prazo,
        /** desiste became true. */
        Usuario,
    };

    /** Opens the database; on failure keeps nothing open and fills
     *  lastError() / lastErrorCode() (the text never holds the password).
     *
     *  Through a server, an attachment is waited for while the server
     *  answers, however late (a busy machine). Firebird sends nothing on an
     *  attachment while the server works on it (an ON CONNECT trigger, a
     *  lock), so after SilencioMs without a word on it the server is asked
     *  on a new connection, as a client's first packet asks, which its
     *  listener answers as soon as it runs, and again after each SilencioMs
     *  of silence. The attachment is given up once the server has said
     *  nothing, on it or to those, for 8 s, whatever params.connectTimeout
     *  says (a hung server or network; in an action that lost a connection
     *  to the server, after 8 s in all); once params.connectTimeout (when
     *  not 0) has passed; or as soon as desiste, read from another thread,
     *  becomes true. desistencia() says which. Attachments to other servers
     *  do not wait for it meanwhile. It may run on another thread than this
     *  object's (so that it can show the wait and let the user give up) when
     *  no connection is open: the attachment is then handed to its thread. */
    bool open(const DbConnectParams &params, const std::atomic<bool> *desiste = nullptr);
    Desistencia desistencia() const;
    /** What the last open() waited for, stage by stage (the server's port,
     *  its turn among the attachments to the server, the attachment with
     *  the probes it sent and how long the server had been silent), and how
     *  it ended. */
    QString relatoDaAbertura() const;
    /** The last waits for a server worth telling, oldest first: every
     *  attachment made in place of a lost connection (why it was lost, and
     *  relatoDaAbertura()), and every other one through a server that failed
     *  or took longer than SilencioMs. Each also goes to the log, in the
     *  category "zelbo.conexao". */
    static QStringList esperasRecentes();
    void close();
    bool isOpen() const;
    /** Whether the attachment was found gone (its server or network, or the
     *  database shut down): the connection attaches again before its next
     *  use, once per user's action (AcaoDoUsuario), never under a
     *  transaction of the program's, whose work went with the attachment;
     *  and a transaction that cannot start because the attachment is gone
     *  (nothing of it ran) starts again on a new one. */
    bool perdida() const;
    /** How many times an action on the main thread failed because a
     *  connection was lost (its server or network gone, its database shut
     *  down), and how many times a lost one was attached again: a layer
     *  above tells each such action once, and knows a window read meanwhile. */
    static quint64 perdas();
    static quint64 reconexoes();
    /** Counts the main thread's action under way among perdas(), motivo
     *  its engine's words: it failed because a connection to a server it
     *  was using could not be made (a window's own, to a server gone). */
    static void notaPerdaNaAcao(const QString &motivo);
    /** The engine's words for the last of those failures. */
    static QString motivoDaPerda();
    /** Checks each new attachment made in place of a lost one: a text (why
     *  the database may not be used, such as a structure this program does
     *  not know) refuses it, and every use until an action attaches again. */
    void setConfereAoReatar(std::function<QString(DbConnection &)> confere);

    /** Whether the server still answers on this open connection: one round
     *  trip, a check cheaper than a new connection (an attachment left open
     *  a while may have been cut by the server or the network). */
    bool responde();
    const DbConnectParams &params() const;

    /** The underlying Qt connection (one per DbConnection). The program's
     *  transactions (BeginTrans) are not the driver's: a query run on it
     *  directly runs in one of the driver's, apart from them. */
    QSqlDatabase database() const;

    /** What a transaction's statements see of other transactions' commits. */
    enum class Isolamento {
        /** One state, the one committed when it began: rows another
         *  transaction changed since then cannot be changed in it. */
        Instantaneo,
        /** The latest committed state at each statement: a row whose holder
         *  committed can be changed by the next statement. */
        Confirmada,
    };
    /** Both wait for a row another transaction holds. */
    bool BeginTrans(Isolamento isolamento = Isolamento::Instantaneo);
    /** Starts a transaction of a caller's own on this connection's
     *  attachment (TransacaoSemEspera): inicia starts it on anexo and
     *  answers whether it did. Waited for as BeginTrans's start is, a lost
     *  connection attached again first; false when it did not start, with
     *  lastError() set when the connection is lost (the caller reads the
     *  engine's status otherwise). */
    bool iniciaAParte(const std::function<bool(unsigned int anexo)> &inicia);
    bool CommitTrans();
    bool RollbackTrans();
    bool inTransaction() const;
    /** Runs trabalho in a transaction of its own that writes: committed
     *  when trabalho answers true, rolled back (keeping lastError()) when
     *  false. False too when the transaction cannot begin or commit. */
    bool numaTransacaoPropria(const std::function<bool()> &trabalho);

    /** Called once with true after the current transaction commits, or with
     *  false after it rolls back. Record sets use it so that their row states
     *  change only when the data really reached the database. Without an
     *  open transaction the hook runs at once with true. */
    void onTransactionEnd(std::function<void(bool committed)> hook);

    /** Executes a statement with values bound to its '?' placeholders.
     *  Answers false on error (lastError() holds Firebird's own message). */
    bool Execute(const QString &sql, const QVariantList &params = {}, int *rowsAffected = nullptr);

    /** First column of the first row, or an invalid QVariant on error / no row. */
    QVariant scalar(const QString &sql, const QVariantList &params = {}, bool *ok = nullptr);

    /** Opens a static, client-side record set over the whole result. Null on
     *  error (lastError()). */
    RecordsetPtr openRecordset(const QString &sql, const QVariantList &params = {});

    /** A read of sql through the client library in a read snapshot (a
     *  read-only snapshot transaction: the read sees one committed state),
     *  or null when sql must run in a transaction that writes: inside the
     *  program's own, whose writes the read must see, or in one of its own
     *  (scalar, openRecordset) for a statement the direct read does not
     *  serve, such as a select that draws a number or writes
     *  (LeiturasQueMudam). A burst of reads shares the snapshot (InstantaneosDeLeitura):
     *  it ends when the thread goes back to its event loop, a second after it
     *  began, and at the next read after any transaction of the program
     *  ended, so a read sees everything committed before its burst began,
     *  all the program itself wrote and at least what its transactions saw.
     *  The snapshot's small results are given again to the same select with
     *  the same values (LidasNoInstantaneo). A read that fails for another reason
     *  than naoCabe() ends it (endReadTransaction). */
    std::unique_ptr<LeituraDireta> directRead(const QString &sql);
    void endReadTransaction();

    /** The burst's read snapshot the next read would use, if one is live
     *  (null outside one: none begun, ended, inside a transaction, or a
     *  snapshot per read): a token a layer above compares to know whether
     *  what it derived from an earlier read is still of the same committed
     *  state. Never begins one. */
    std::shared_ptr<const void> instantaneoDeLeitura();

    /** A statement of the open transaction (BeginTrans), which runs through
     *  the client library: the statements it prepared are kept as the
     *  reads' are, so a save's statement run again is one round trip
     *  instead of two. Null without a transaction. Everything a
     *  transaction runs goes here: the driver does not know of it. */
    std::unique_ptr<LeituraDireta> comandoNaTransacao();

    /** Key columns of a table's primary key as Firebird stores them, read
     *  once per connection; empty when the table declares none. */
    QStringList primaryKey(const QString &table);

    /** What the record sets learned of a select on this connection: its text
     *  with the key columns it leaves out, which it reads as hidden columns,
     *  and how many they are. Kept so that the next load of the same select
     *  prepares that text at once (a second prepare is a round trip). */
    struct KeyedSelect
    {
        QString text;
        int hidden = 0;
    };
    const KeyedSelect *keyedSelect(const QString &key) const;
    void setKeyedSelect(const QString &key, const KeyedSelect &keyed);
    void forgetKeyedSelect(const QString &key);

    /** Firebird's message of the last failure, without the driver's prefix. */
    QString lastError() const;
    int lastErrorCode() const;
    void clearError();

    /** Sets the last error; used by the record-set layer. */
    void setLastError(const QString &text, int code = 0);

signals:
    /** Raised once for every execution (statement or record-set open), success
     *  or failure, before the call that ran it returns. */
    void ExecuteComplete(bool ok, const QString &sql);

private:
    /** Execute of a statement that changes rows, or takes values, outside
     *  BeginTrans. */
    bool executaSozinho(const QString &sql, const QVariantList &params, int *rowsAffected);
    /** The statements kept on this connection's thread, for reads and
     *  saves alike; freed after a while without either. */
    std::shared_ptr<PreparadosDaConexao> keptStatements(unsigned int attachment);

    struct Private;
    std::unique_ptr<Private> d;
};
