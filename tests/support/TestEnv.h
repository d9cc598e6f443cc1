#pragma once

#include "platform/db/DbConnection.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>

/** What every test program needs: fresh databases made from db/, INI files
 *  pointing at them, and a place for temporary files. */
namespace TestEnv {

/** Waits, the thread's events running, until feito() holds: true. When
 *  what would bring it ends first (podeVir() false: a process or thread
 *  gone), false after a last look. Bounded by what it waits for, never by
 *  a guessed time, so that a busy machine does not fail it: a wait that
 *  never ends is the test framework's to report (its function time-out). */
bool ate(const std::function<bool()> &feito, const std::function<bool()> &podeVir = {});

/** The administrator password of the test databases. */
inline constexpr const char *adminPassword = "Adm1n-test";

/** The database user the desks connect as (db/create's default): it owns
 *  nothing and holds only the rights db/estacoes.sql gives it. The INI the
 *  tests write names it, and embedded() opens as it. */
inline constexpr const char *usuarioEstacoes = "ZELBO_ESTACAO";

/** For donations a fixture seeds as typed (past "Aguardando Sorologia",
 *  with a typist, a checker or a closed phase): the "NEG" row of each
 *  active exam that rejects the donation they lack, as the serology's
 *  save stores it. A missing row is a test not done. */
inline constexpr const char *resultadosDigitados =
    "INSERT INTO SOROLOGIA_REAGENTE (DOACAO, EXAME, RESULTADO) SELECT D.CODIGO, E.CODIGO, 'NEG' FROM DOACAO D "
    "CROSS JOIN EXAME E WHERE D.FASE <> 'Aguardando Sorologia' AND (D.DIGITADOR > 0 OR D.SOROLOGIA_CONFERENTE > 0 "
    "OR D.FASE IN ('Aguardando conferência', 'Aguardando Envio SHT', 'Encerrada')) AND E.SITUACAO = 'Ativo' "
    "AND COALESCE(E.BLOQUEIA_CARTEIRA, 0) <> 0 AND NOT EXISTS (SELECT 1 FROM SOROLOGIA_REAGENTE S "
    "WHERE S.DOACAO = D.CODIGO AND S.EXAME = E.CODIGO)";

/** The project's source folder (db/, layouts/ …). */
QString sourceDir();

/** A folder holding the databases db/create makes, named as the INI
 *  template names them: Zelbo.fdb, ZelboTeste.fdb, Kq.fdb, ZelboFoto.fdb and
 *  KqCep.fdb. Made once per test run (under ZELBO_DB_CACHE, for every
 *  program of the run, again whenever db/ changes), or once per program run
 *  by hand. Read-only, shared: copy before opening. Like every database the
 *  test support makes, they have no forced writes (a commit does not wait
 *  for the disk); db/create's own have them. */
QString templateDatabases();

/** Copies one of templateDatabases() into destDir and answers the copy's path. */
QString copyDatabase(const QString &fileName, const QString &destDir);

/** Copies every template database into destDir. */
void copyAllDatabases(const QString &destDir);

/** The run command's demo blood bank in destDir: every template database
 *  copied, Zelbo.fdb filled by tools/zelbo-demo --demo and, with
 *  administrador, the demo's administrator written into Kq.fdb by
 *  tools/demo-security.sql. Answers "" or what failed (the tool's output). */
QString demoDatabases(const QString &destDir, bool administrador = true);

/** Creates an empty UTF8 database at path (embedded engine) and runs the
 *  statements of sql in it (isql script text, ';' terminated), as the
 *  owner, then gives the desks' user its rights over what it made
 *  (db/estacoes.sql, as db/create does). Fails the program on error. A
 *  script is run once per test run (under ZELBO_DB_CACHE; once per program
 *  run by hand): every later call with the same text, in any program,
 *  copies what it made. */
void createDatabase(const QString &path, const QString &sql = {});

/** db/main.sql as it is, without the steps of db/upgrade.d: the schema a
 *  database made by an earlier version starts from (for createDatabase). */
QString mainSchema();

/** Runs db/upgrade on the databases of dir; answers its exit code and,
 *  when given, what it printed. */
int upgradeDatabases(const QString &dir, QString *output = nullptr);

/** Parameters that open the file with the embedded engine as a desk does
 *  (usuarioEstacoes): what the program may do, and no more. */
DbConnectParams embedded(const QString &path);

/** The same as the databases' owner (SYSDBA), for what only setting a
 *  database up may do: a change of its structure, a row only its triggers
 *  or the upgrade write, a history dated back. */
DbConnectParams dono(const QString &path);

/** The databases' owner's attachment to the database a connection is open
 *  on (made at its first use, kept until close() or the object goes), for
 *  a fixture's statements only the owner may run: a change of the
 *  structure, a sequence set, a row only the triggers or the upgrade
 *  write, a history deleted. Each statement is committed apart (what it
 *  makes given to the desks' user, daDireitosAsEstacoes), and the
 *  connection's next read sees it. */
class Dono
{
public:
    bool executa(DbConnection &conexao, const QString &sql, const QVariantList &params = {},
                 QString *erro = nullptr);
    /** A fixture's statement run on conexao itself, in its transaction if
     *  it holds one, as before the desks had a user of their own; one the
     *  desks' user may not run (refused for its rights, or, outside a
     *  transaction, a write the database refuses to the desks:
     *  recusadaAsEstacoes) is run by the owner instead (executa). */
    bool executaNaConexao(DbConnection &conexao, const QString &sql, const QVariantList &params = {},
                          QString *erro = nullptr);
    void close() { mDono.close(); }

private:
    DbConnection mDono;
    QString mBanco;
};

/** While it lives, the dates a fixture writes into the donations' history
 *  and the release checks through conexao are kept as written, as an
 *  import by the databases' owner keeps them: the triggers that date a
 *  desk's writes by the server are off (set back on as it goes). For a
 *  fixture that stands for a site's past, never for what a desk does. */
class DatasImportadas
{
public:
    explicit DatasImportadas(DbConnection &conexao);
    ~DatasImportadas();
    DatasImportadas(const DatasImportadas &) = delete;
    DatasImportadas &operator=(const DatasImportadas &) = delete;
    bool ok() const { return mOk; }
    /** Whether sql writes such a date. */
    static bool data(const QString &sql);

private:
    DbConnection &mConexao;
    Dono mDono;
    bool mOk = false;
};

/** Gives the desks' user, through dono (the owner's attachment), its rights
 *  over what the database holds now, as db/create and db/upgrade do
 *  (db/estacoes.sql); Dono does it after each statement that makes
 *  something. False with dono's error. */
bool daDireitosAsEstacoes(DbConnection &dono);

/** One such statement, in an attachment of its own. */
bool comoDono(DbConnection &conexao, const QString &sql, const QVariantList &params = {}, QString *erro = nullptr);

/** Writes destDir/Zelbo.ini as the template does, but pointing at the
 *  databases in dbDir: with the embedded engine when server is empty, else
 *  through that server ("host/port", see ServidorFirebird). Answers its path. */
QString writeIni(const QString &destDir, const QString &dbDir, const QString &server = {});

/** The file's bytes; empty when it cannot be read. */
QByteArray readFile(const QString &path);

/** Replaces the file's content with bytes; fails the test when it cannot. */
void writeFile(const QString &path, const QByteArray &bytes);

/** Runs an external command until it ends (a busy machine makes it slower,
 *  not failed: a command that never ends is the test function's time-out to
 *  report); answers its exit code (-1 when it cannot start or was killed)
 *  and, when given, its standard output and error together. */
int run(const QString &program, const QStringList &args, QString *output = nullptr,
        const QByteArray &input = {});

/** Runs the isql script comandos on the database at caminho as SYSDBA (in
 *  UTF-8, stopping at the first failure): "" when it ran, else what isql
 *  said. */
QString isql(const QString &caminho, const QByteArray &comandos);

/** The barcodes of every page of a PDF, page by page, as pdftoppm renders
 *  them at 300 dpi and zbarimg reads them. */
QStringList codigosDeBarras(const QString &pdf);

/** Runs a fixture's statements in turn: each run of writes of data in one
 *  transaction (a signed donation is recorded whole with its results: a
 *  later change of them would take its sign-off away), each change of the
 *  schema committed on its own. In the open transaction when there is one.
 *  A run the database refuses to the desks (E_GRAVACAO_RECUSADA: a donation
 *  recorded already signed, dated up to the release cut-off …) is a site's
 *  past: outside an open transaction it is recorded as the owner's import
 *  records it (importa). False at the first that fails, with the database's
 *  text and the statement in erro; what the failing run wrote is undone. */
bool semeia(DbConnection &db, const QStringList &sqls, QString *erro = nullptr);

/** A site's past recorded as its import does: sqls in one transaction of
 *  the databases' owner (the desks record no donation already signed, no
 *  component already checked …), which conexao's next read sees. The
 *  owner's writes keep the dates they give. False with the database's text
 *  and the statement in erro; nothing of it is kept. */
bool importa(DbConnection &conexao, const QStringList &sqls, QString *erro = nullptr);

/** The same, statement by statement: a transaction of the databases'
 *  owner on conexao's database, begun at once; what it wrote is seen by
 *  conexao's next read once confirma() committed it, and undone if it goes
 *  uncommitted. */
class Importacao
{
public:
    explicit Importacao(DbConnection &conexao);
    ~Importacao();
    Importacao(const Importacao &) = delete;
    Importacao &operator=(const Importacao &) = delete;
    bool executa(const QString &sql, const QVariantList &params = {});
    bool confirma();
    /** The database's text and the statement that failed. */
    QString erro() const { return mErro; }

private:
    DbConnection &mConexao;
    DbConnection mDono;
    QString mErro;
};

/** Whether a database's refusal is one of the writes the desks may not
 *  make (E_GRAVACAO_RECUSADA), which the owner may. */
bool recusadaAsEstacoes(const QString &erro);

/** Records donation doacao as typed by digitador and signed off by
 *  conferente, in fase, as the serology's typing and conference do: each in
 *  a transaction of its own (a sign-off is never recorded in the
 *  transaction that writes what it signs). For a test that changed a signed
 *  donation's results, which took its sign-off away. False with the
 *  database's text in erro. */
bool assinaSorologia(DbConnection &db, int doacao, int digitador, int conferente, const QString &fase,
                     QString *erro = nullptr);

/** Runs escrita, a change of donation doacao's results or typed data, and
 *  records it signed again as it was (the same typist and checker, in the
 *  same phase) when the change took its sign-off away: what another
 *  workstation's reopening, typing and conference would leave. False with
 *  what failed in erro. */
bool gravaAssinada(DbConnection &db, int doacao, const std::function<bool()> &escrita, QString *erro = nullptr);

/** Runs escrita, a change of component bolsa's kind, volume or expiry, and
 *  gives the component back its release checks as they were (the same two
 *  people) when the change took them away: what checking it again in the
 *  release window would leave. False with what failed in erro. */
bool gravaConferida(DbConnection &db, int bolsa, const std::function<bool()> &escrita, QString *erro = nullptr);

/** Each row of a statement's result as one text, its values joined by '|'
 *  (a null one "<nulo>"); the database's error alone when it fails. */
QStringList linhas(DbConnection &db, const QString &sql);

} // namespace TestEnv
