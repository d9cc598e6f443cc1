#pragma once

#include "platform/db/DbInternal.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <vector>

/** What the reads of one read snapshot gave: a select run again in the
 *  same snapshot with the same values gives the same rows, so they are kept
 *  (small results of selects whose rows depend on nothing but the snapshot)
 *  and given again without the server. Lives as long as the snapshot. */
class LidasNoInstantaneo
{
public:
    struct Lida
    {
        QList<QVariantList> linhas;
        bool completa = false; // every row, or only the first (a scalar's read)
    };
    QHash<QString, QList<DbInternal::ColumnInfo>> colunas; // by select text
    QHash<QByteArray, Lida> lidas;                          // by text and values
    qsizetype tamanho = 0;                                   // cells and blob bytes kept
};

/** The statements a connection's reads prepared, kept for its next read of
 *  the same text: a read is then one round trip to the server instead of
 *  two, and the server does not compile the select again. Each statement
 *  serves one read at a time; beyond a limit the least recently used is
 *  freed.
 *
 *  A statement kept prepared does not hold back another program's change of
 *  what it reads: the engine lets an ALTER of its table, view or procedure,
 *  even a DROP of its table, through at once, and the statement goes on reading
 *  the structure it was prepared on (a dropped column gives its old value, a
 *  renamed one answers by its old name, a column dropped and added again reads
 *  NULL, a view or procedure runs its old definition, a SELECT * misses a
 *  column added). So db/upgrade runs only with the database to itself, the
 *  connection frees them all when idle for a while (DbConnection), one taken
 *  more than a minute after it was prepared is prepared again instead, and the
 *  program's own change of the structure frees them at once (mudaEstrutura()).
 *  A statement that fails before its first row is prepared again
 *  (LeituraDireta). Used on its connection's thread only. */
class PreparadosDaConexao
{
public:
    explicit PreparadosDaConexao(unsigned int banco);
    ~PreparadosDaConexao();
    PreparadosDaConexao(const PreparadosDaConexao &) = delete;
    PreparadosDaConexao &operator=(const PreparadosDaConexao &) = delete;

    unsigned int banco() const { return mBanco; }
    /** Whether no change of the structure was run since it began. */
    bool atual() const;
    /** Frees every statement kept; those still reading are freed when done. */
    void esvazia();

    /** Told of a statement about to run (through the driver, or in a save's
     *  transaction): when it changes
     *  the database's structure, the statements kept on this thread are
     *  freed now (they would go on reading the old structure) and those of
     *  other threads at their next read. */
    static void mudaEstrutura(const QString &sql);
    /** How many changes of the structure the program ran: what was learned
     *  of the structure before one is learned again. */
    static quint64 mudancasDeEstrutura();

    /** Moves the statements' clock ms forward, as if that long had passed
     *  (a test's minute, without waiting it). */
    static void adiantaRelogio(qint64 ms);

private:
    friend class LeituraDireta;
    struct Preparado;
    std::shared_ptr<Preparado> toma(const QString &sql);
    void devolve(const QString &sql, std::shared_ptr<Preparado> preparado);

    unsigned int mBanco = 0;
    quint64 mGeracao = 0; // of the structure, when it began
    bool mFechada = false;
    quint64 mUsos = 0; // a clock of uses, for the least recently used
    QHash<QString, std::shared_ptr<Preparado>> mPreparados;
};

/** One select read through the Firebird client library in a connection's
 *  read snapshot (a read-only snapshot transaction: the select sees one
 *  committed state, whatever commits while its scan runs). Through the
 *  driver, each read outside a transaction of the program's own started and
 *  committed a read-write transaction of its own.
 *
 *  Only plain selects run here as reads: one that names a view, procedure
 *  or function that draws a number or writes is not given one
 *  (LeiturasQueMudam), and one that would write all the same fails with
 *  naoCabe(), having changed nothing, and the caller runs it through the
 *  driver. The statements of a save's transaction run here too
 *  (naTransacao). Values come out as the driver gives them, so that callers
 *  see no difference; a value bound that does not fit where it goes is
 *  refused, saying so (EntradaIsc::AoTipoEsperado), never cut or wrapped
 *  round, and a null is NULL. */
class LeituraDireta
{
public:
    /** naTransacao: the statement runs in a transaction of the program's
     *  own that writes (DbConnection::comandoNaTransacao): any statement
     *  but one that ends or starts a transaction; a statement that gives
     *  one row without a cursor (RETURNING, EXECUTE PROCEDURE) gives it to
     *  proxima(), and a value for a BLOB is written first, as the driver
     *  writes it. */
    LeituraDireta(unsigned int banco, unsigned int transacao,
                  std::shared_ptr<LidasNoInstantaneo> lidas = nullptr,
                  std::shared_ptr<PreparadosDaConexao> preparados = nullptr, bool naTransacao = false);
    ~LeituraDireta();
    LeituraDireta(const LeituraDireta &) = delete;
    LeituraDireta &operator=(const LeituraDireta &) = delete;

    /** Whether sql may be tried here at all: a select (or a common table
     *  expression) that locks no row, steps no generator and reads no
     *  monitoring table, its words read as the engine reads them (a
     *  comment between them hides none). A text whose comment or literal
     *  is left open is not. */
    static bool serve(const QString &sql);
    /** Whether sql changes rows and nothing else: an INSERT, UPDATE, DELETE
     *  or MERGE (UPDATE OR INSERT included). */
    static bool mudaLinhas(const QString &sql);

    /** Prepares sql and describes its columns. False on failure, or with
     *  naoCabe() when it is not a select. */
    bool prepara(const QString &sql, QList<DbInternal::ColumnInfo> *colunas);
    /** Runs the prepared select with values bound to its '?' placeholders. */
    bool executa(const QVariantList &valores);
    /** Told before executa() that only the first row will be read. */
    void soAPrimeira() { mSoAPrimeira = true; }
    /** Moves to the next row; false at the end or on failure (falhou()). */
    bool proxima();
    /** Rows the statement just run inserted, changed or deleted; -1 when
     *  the server does not say. */
    int linhasAfetadas();
    /** A column of the current row. */
    QVariant valor(int i) const;

    bool falhou() const { return mFalhou; }
    bool naoCabe() const { return mNaoCabe; }
    /** Firebird's text and SQL code of the failure, as the driver gives them. */
    QString erro() const { return mErro; }
    int codigo() const { return mCodigo; }

    /** Whether the rows of sql depend on nothing but the snapshot (no
     *  clock, no random value, no procedure), so that they may be kept. */
    static bool guardavel(const QString &sql);

    /** The database read, by its server and path: a value a statement of
     *  a save's transaction stores in a NUMERIC/DECIMAL is then held to the
     *  digits it declares (PrecisaoDeclarada), as digitosDeclarados tells
     *  them. Without it, to what its storage holds. */
    void conheceBanco(const QString &chave) { mChaveDoBanco = chave; }
    /** The digits the column declares (0: none, or the database not known). */
    int digitosDeclarados(const QString &tabela, const QString &coluna) const;

private:
    friend class PreparadosDaConexao;
    bool falha(const intptr_t *status);
    bool executaNoServidor();
    bool temCursor() const;
    bool preparaDeNovo();
    void soltaComando();
    bool leBlob(int i);
    bool preparaNoServidor(const QString &sql, QList<DbInternal::ColumnInfo> *colunas, bool guardado = true);
    QVariant converte(int i) const;
    void guarda(bool completa);

    struct Saida;
    unsigned int mBanco = 0;
    unsigned int mTransacao = 0;
    unsigned int mComando = 0;
    std::unique_ptr<Saida> mSaida;
    std::shared_ptr<LidasNoInstantaneo> mLidas;
    std::shared_ptr<PreparadosDaConexao> mPreparados;
    QString mSql;
    QString mChaveDoBanco;        // conheceBanco()
    QList<DbInternal::ColumnInfo> mColunas; // as told to the caller
    QVariantList mValores;        // bound by executa(), for a retry
    qint64 mPreparadoEm = 0;      // when mComando was prepared (steady clock, ms)
    bool mDoPreparado = false;    // mComando came prepared from mPreparados
    bool mPronto = false;         // mComando holds mSql prepared as a select
    bool mCursorAberto = false;
    bool mLeuDoServidor = false;  // a row fetched since executa()
    bool mRecusado = false;       // a value did not fit: not run
    bool mNaTransacao = false;
    int mTipo = 0;                // isc_info_sql_stmt_*
    bool mLinhaUnica = false;     // the one row of a statement with no cursor, not yet given
    bool mGuardavel = false;      // its rows may be kept in mLidas
    bool mPreparoAdiado = false;  // columns known from the snapshot's reads
    bool mSoAPrimeira = false;
    QByteArray mChave;            // text and values, when the rows may be kept
    LidasNoInstantaneo::Lida mMemoria; // the rows given again, when mUsaMemoria
    bool mUsaMemoria = false;
    QList<QVariantList> mGuardando;
    qsizetype mTamanho = 0;
    QVariantList mLinha;          // the current row
    int mIndice = -1;             // in mMemoria
    bool mFalhou = false;
    bool mNaoCabe = false;
    QString mErro;
    int mCodigo = 0;
};

/** The views, procedures, functions, packages and tables (through their
 *  computed columns) of a database whose read draws a number (steps a
 *  generator) or writes, those whose read reads the clock or a random value,
 *  and every one that reads one of them: learned from the database itself
 *  (what depends on a generator, the sources that write, draw or read the
 *  clock, and what depends on those), not from their names. A select that
 *  names one that draws or writes is not read in a read snapshot nor given
 *  its rows again: it runs where it can write, each time; one that names one
 *  that reads the clock is read in the snapshot, its rows never given again
 *  (DbConnection::directRead). Known once per database, again after the
 *  program changed a structure and a minute later; shared by the program's
 *  connections, on any thread. */
namespace LeiturasQueMudam {
enum Efeito {
    Nada,  ///< its rows depend on the snapshot alone (as far as the database says)
    Varia, ///< names one that reads the clock or a random value
    Muda,  ///< names one that draws a number or writes
};
/** What reading sql does in the database named chave (its server and
 *  path), learned when not known through the attachment banco in its open
 *  transaction transacao. Nada when it cannot be learned. */
Efeito efeito(const QString &chave, unsigned int banco, unsigned int transacao, const QString &sql);
} // namespace LeiturasQueMudam

/** How the reads outside a transaction of the program's own take their
 *  snapshots (DbConnection::directRead): a burst of reads shares one (the
 *  default: it ends when the thread goes back to its event loop, is renewed
 *  when a second old and at the next read after any transaction of the
 *  program ended), or each read takes one of its own (a benchmark's
 *  comparison: it sees everything committed before the read itself began, at
 *  eight times the transactions). */
namespace InstantaneosDeLeitura {
enum Escopo { PorRajada, PorLeitura };
void define(Escopo escopo);
Escopo escopo();
/** Told of a transaction of the program's own that ended, committed or
 *  not, other than through a DbConnection's own statements and
 *  transactions (TransacaoSemEspera), or of another workstation's commit:
 *  the snapshots are renewed at their next read, so that a read sees at
 *  least what that transaction saw. */
void notaCommit();
} // namespace InstantaneosDeLeitura
