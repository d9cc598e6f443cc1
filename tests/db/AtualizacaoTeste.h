#pragma once

#include "platform/db/DbConnection.h"
#include "platform/db/Recordset.h"
#include "release/SituacaoBolsa.h"
#include "session/Funcoes.h"
#include "session/RunState.h"
#include "tests/release/FixtureBolsas.h"
#include "tests/support/ServidorFirebird.h"
#include "tests/support/TestEnv.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <memory>

#include <signal.h>
#include <unistd.h>

/** What the test programs of db/upgrade share (each a QObject that derives
 *  from this too): the step files, a main database as an earlier version
 *  made it, ways to hold a run where a test wants it and to kill it, what a
 *  database stores, and a Firebird server of the program's own, started at
 *  its first use. The upgrade's cases are split into programs of their own
 *  so that each ends well within its time limit on a busy machine. */
class AtualizacaoTeste
{
protected:
    std::unique_ptr<TestEnv::ServidorFirebird> mServidor;

    /** The unit and the day the stock fixture was made for. */
    AtualizacaoTeste()
    {
        gUnidade = 1;
        RegraBolsa::setHoje(FixtureBolsas::hoje);
    }

    /** The step files of db/upgrade.d, in the order db/upgrade runs them. */
    static QStringList passos()
    {
        return QDir(TestEnv::sourceDir() + QStringLiteral("/db/upgrade.d"))
            .entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
    }

    static int conta(DbConnection &db, const QString &sql)
    {
        return db.scalar(sql).toInt();
    }

    /** Seeds the stock fixture's components into an open main database. */
    static bool semeia(DbConnection &db)
    {
        // Component 104 stands for a row recorded before two checks by one
        // employee were refused.
        if (!db.Execute(QStringLiteral("ALTER TABLE BOLSA_ESTOQUE DROP CONSTRAINT CK_BOLSA_ESTOQUE_CONFERENCIAS")))
            return false;
        // One transaction: a signed donation is recorded whole with its
        // results.
        if (!db.BeginTrans())
            return false;
        for (const char *sql : FixtureBolsas::linhas)
            if (!db.Execute(QString::fromUtf8(sql))) {
                db.RollbackTrans();
                return false;
            }
        return db.CommitTrans();
    }

    /** db/upgrade's arguments for the databases of dir through the test's server. */
    QStringList argumentosServidor(const QString &dir) const { return argumentosServidor(mServidor->host(), dir); }

    /** The same through the server at host. */
    static QStringList argumentosServidor(const QString &host, const QString &dir)
    {
        return {TestEnv::sourceDir() + QStringLiteral("/db/upgrade"), QStringLiteral("--host"), host,
                QStringLiteral("--user"), QStringLiteral("SYSDBA"), QStringLiteral("--password"), senhaServidor(), dir};
    }

    static QString senhaServidor()
    {
        return Funcoes::Calcula(QStringLiteral("Kumbarelodi"), QStringLiteral("C"), QStringLiteral("#"));
    }

    /** Holds the transaction that commits rows of tabela, the first time
     *  one does: a trigger on every commit marks (in an autonomous
     *  transaction, seen at once) that the fill got there, and then waits
     *  on a row trava keeps locked. The mark and the row are in a database
     *  of their own beside it (travaDe(), reached by the trigger through
     *  EXECUTE STATEMENT … ON EXTERNAL): db/upgrade runs only with its
     *  database to itself, so the test holds no connection to it while the
     *  run starts (the trigger is made through a connection closed again).
     *  The table is made by the upgrade, so the trigger reads it through
     *  EXECUTE STATEMENT, and a commit it cannot read it in (the one making
     *  it) goes on. No ':' in the text: the driver would take it for a
     *  placeholder. Empty when armed, else why not. */
    static QString armaTrava(const DbConnectParams &banco, DbConnection &trava, const QString &tabela)
    {
        const QString travas = travaDe(banco.path);
        TestEnv::createDatabase(travas, QStringLiteral("CREATE TABLE TRAVA_ATUALIZACAO (N INTEGER);\n"
                                                       "CREATE TABLE SINAL_ATUALIZACAO (N INTEGER);\n"
                                                       "INSERT INTO TRAVA_ATUALIZACAO (N) VALUES (0);\n"));
        DbConnectParams params = banco;
        params.path = travas;
        DbConnection ddl;
        // The table's name and the path are the test's own.
        const bool armada = ddl.open(banco) && ddl.Execute(QStringLiteral(
                   "CREATE TRIGGER TRAVA_ATUALIZACAO_TRG ACTIVE ON TRANSACTION COMMIT POSITION 0 AS "
                   "DECLARE VARIABLE N INTEGER = 0; "
                   "BEGIN "
                   "  BEGIN "
                   "    EXECUTE STATEMENT 'SELECT COUNT(*) FROM %1' INTO N; "
                   "    WHEN ANY DO N = 0; "
                   "  END "
                   "  IF (N = 0) THEN EXIT; "
                   "  EXECUTE STATEMENT 'SELECT COUNT(*) FROM SINAL_ATUALIZACAO' ON EXTERNAL '%2' "
                   "    WITH AUTONOMOUS TRANSACTION INTO N; "
                   "  IF (N > 0) THEN EXIT; "
                   "  EXECUTE STATEMENT 'INSERT INTO SINAL_ATUALIZACAO (N) VALUES (1)' ON EXTERNAL '%2' "
                   "    WITH AUTONOMOUS TRANSACTION; "
                   "  EXECUTE STATEMENT 'UPDATE TRAVA_ATUALIZACAO SET N = N + 1' ON EXTERNAL '%2' "
                   "    WITH AUTONOMOUS TRANSACTION; "
                   "END")
                                 .arg(tabela, travas))
                            && trava.open(params) && trava.BeginTrans()
                            && trava.Execute(QStringLiteral("UPDATE TRAVA_ATUALIZACAO SET N = N + 1"));
        return armada ? QString() : ddl.lastError() + trava.lastError();
    }

    /** The database of armaTrava's mark and row, beside arquivo. */
    static QString travaDe(const QString &arquivo)
    {
        return QFileInfo(arquivo).absolutePath() + QStringLiteral("/Trava.fdb");
    }

    /** Whether the fill armaTrava holds got there, read in its database. */
    static bool chegou(const DbConnectParams &banco)
    {
        DbConnectParams params = banco;
        params.path = travaDe(banco.path);
        DbConnection sinal;
        return sinal.open(params) && conta(sinal, QStringLiteral("SELECT COUNT(*) FROM SINAL_ATUALIZACAO")) > 0;
    }

    /** Starts db/upgrade with these arguments in a process group of its
     *  own, so that corta takes isql with the script. */
    static void inicia(QProcess &upgrade, const QStringList &argumentos)
    {
        upgrade.setProcessChannelMode(QProcess::MergedChannels);
        upgrade.setChildProcessModifier([] { ::setpgid(0, 0); });
        upgrade.start(QStringLiteral("bash"), argumentos);
    }

    /** Starts db/upgrade as inicia does and waits until the run got to the
     *  hold armaTrava or seguraNoRegistro made: empty then, else why not,
     *  with what the run said. */
    static QString iniciaAteATrava(QProcess &upgrade, const QStringList &argumentos, const DbConnectParams &banco)
    {
        inicia(upgrade, argumentos);
        if (!upgrade.waitForStarted())
            return QStringLiteral("db/upgrade did not start: ") + upgrade.errorString();
        if (!esperaChegar(upgrade, banco))
            return QStringLiteral("db/upgrade did not get to the hold: ") + QString::fromUtf8(upgrade.readAll());
        return {};
    }

    /** Kills a run inicia started outright (SIGKILL), with what it started. */
    static void corta(QProcess &upgrade)
    {
        if (upgrade.state() != QProcess::NotRunning) {
            ::kill(-pid_t(upgrade.processId()), SIGKILL);
            upgrade.waitForFinished(30000);
        }
    }

    /** Waits until the run got to the fill armaTrava holds; false when it
     *  ended, or took two minutes, first. */
    static bool esperaChegar(QProcess &upgrade, const DbConnectParams &banco)
    {
        const QDeadlineTimer prazo(120000);
        while (!chegou(banco)) {
            if (upgrade.state() != QProcess::Running || prazo.hasExpired())
                return false;
            upgrade.waitForFinished(200);
        }
        return true;
    }

    /** Ends the killed isql's attachment and waits until the server has none
     *  left: its transaction is then rolled back. The server would find the
     *  dead client by itself, but only once its request stops waiting on the
     *  lock, which this test holds; ending it here keeps the order sure. */
    static bool semIsql(DbConnection &db)
    {
        db.Execute(QStringLiteral("DELETE FROM MON$ATTACHMENTS WHERE MON$REMOTE_PROCESS CONTAINING 'isql'"));
        return esperaSemIsql(db, 30000);
    }

    /** Starts the test's server, once (ZELBO_SERVIDOR_DO_PROGRAMA in a test
     *  function). */
    bool servidor(QString *erro)
    {
        if (!mServidor) {
            mServidor = std::make_unique<TestEnv::ServidorFirebird>();
            if (!mServidor->iniciar(erro))
                return false;
        }
        return true;
    }

    /** Zelbo.fdb of dir as an earlier version made it: the main schema
     *  without any step, holding the stock fixture. Through a server
     *  db/upgrade takes both main databases; ZelboTeste.fdb is up to date. */
    static QString bancoAntigo(const QString &dir, const QString &mais = {})
    {
        const QString arquivo = dir + QStringLiteral("/Zelbo.fdb");
        QFile::rename(TestEnv::copyDatabase(QStringLiteral("Zelbo.fdb"), dir), dir + QStringLiteral("/ZelboTeste.fdb"));
        TestEnv::createDatabase(arquivo, esquemaAntigo() + mais);
        return arquivo;
    }

    /** The script of a main database as an earlier version made it: the
     *  main schema without any step, holding the stock fixture. */
    static QString esquemaAntigo()
    {
        QString script = TestEnv::mainSchema();
        script += QStringLiteral("ALTER TABLE BOLSA_ESTOQUE DROP CONSTRAINT CK_BOLSA_ESTOQUE_CONFERENCIAS;\nCOMMIT;\n");
        for (const char *sql : FixtureBolsas::linhas)
            script += QString::fromUtf8(sql) + QStringLiteral(";\n");
        return script;
    }

    /** nome copied into dir as it is but for the last step, its row taken
     *  from the record: the next run has that step to do. Whether it was. */
    static bool semUltimoPasso(const QString &dir, const QString &nome = QStringLiteral("Zelbo.fdb"))
    {
        DbConnection db;
        return db.open(TestEnv::dono(TestEnv::copyDatabase(nome, dir)))
               && db.Execute(QStringLiteral("DELETE FROM ATUALIZACAO_BANCO WHERE NOME = ?"), {passos().constLast()});
    }

    /** A connection to banco (open unless it failed: its lastError says why),
     *  to be closed while a run needs the database to itself. */
    static std::unique_ptr<DbConnection> conecta(const DbConnectParams &banco)
    {
        auto db = std::make_unique<DbConnection>();
        db->open(banco);
        return db;
    }

    /** Waits until the server has no isql attachment left, each ended by
     *  the server itself once its client is gone. */
    static bool semIsqlPorSi(DbConnection &db) { return esperaSemIsql(db, 120000); }

    /** Waits up to ms milliseconds until the server has no isql attachment. */
    static bool esperaSemIsql(DbConnection &db, int ms)
    {
        const QDeadlineTimer prazo(ms);
        while (conta(db, QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$REMOTE_PROCESS "
                                        "CONTAINING 'isql'"))
               > 0) {
            if (prazo.hasExpired())
                return false;
            QThread::msleep(50);
        }
        return true;
    }

    /** The source of the stock procedures, to compare two databases by. */
    static QString fontes(DbConnection &db)
    {
        return db.scalar(QStringLiteral("SELECT LIST(TRIM(RDB$PROCEDURE_NAME) || ':' || RDB$PROCEDURE_SOURCE, '|') "
                                        "FROM (SELECT RDB$PROCEDURE_NAME, RDB$PROCEDURE_SOURCE FROM RDB$PROCEDURES "
                                        "WHERE RDB$PROCEDURE_NAME STARTING WITH 'ESTOQUE_' ORDER BY 1)"))
            .toString();
    }

    /** Holds the run at the first step it records, until trava rolls back:
     *  a trigger on ATUALIZACAO_BANCO (a table's, which the run's attachments
     *  fire too) marks in travaDe() that it got there and waits on a row
     *  trava keeps locked there. The database beside it is not the one the
     *  run closes, so trava's attachment outlives the closing. */
    static bool seguraNoRegistro(const DbConnectParams &banco, DbConnection &trava)
    {
        return seguraNaLinha(banco, trava, QStringLiteral("ATUALIZACAO_BANCO"), QStringLiteral("TRUE"));
    }

    /** Holds the run, as seguraNoRegistro does, at the first row of tabela
     *  it writes for which condicao (over NEW) holds. */
    static bool seguraNaLinha(const DbConnectParams &banco, DbConnection &trava, const QString &tabela,
                              const QString &condicao)
    {
        const QString travas = travaDe(banco.path);
        TestEnv::createDatabase(travas, QStringLiteral("CREATE TABLE TRAVA_ATUALIZACAO (N INTEGER);\n"
                                                       "CREATE TABLE SINAL_ATUALIZACAO (N INTEGER);\n"
                                                       "INSERT INTO TRAVA_ATUALIZACAO (N) VALUES (0);\n"));
        DbConnection ddl;
        // The table, the condition and the path are the test's own.
        if (!ddl.open(banco)
            || !ddl.Execute(QStringLiteral(
                   "CREATE TRIGGER TRAVA_REGISTRO_TRG FOR %2 ACTIVE AFTER INSERT OR UPDATE POSITION 0 AS "
                   "DECLARE VARIABLE N INTEGER = 0; "
                   "BEGIN "
                   "  IF ((%3) IS NOT TRUE) THEN EXIT; "
                   "  EXECUTE STATEMENT 'SELECT COUNT(*) FROM SINAL_ATUALIZACAO' ON EXTERNAL '%1' "
                   "    WITH AUTONOMOUS TRANSACTION INTO N; "
                   "  IF (N > 0) THEN EXIT; "
                   "  EXECUTE STATEMENT 'INSERT INTO SINAL_ATUALIZACAO (N) VALUES (1)' ON EXTERNAL '%1' "
                   "    WITH AUTONOMOUS TRANSACTION; "
                   "  EXECUTE STATEMENT 'UPDATE TRAVA_ATUALIZACAO SET N = N + 1' ON EXTERNAL '%1' "
                   "    WITH AUTONOMOUS TRANSACTION; "
                   "END")
                                  .arg(travas, tabela, condicao)))
            return false;
        DbConnectParams params = banco;
        params.path = travas;
        return trava.open(params) && trava.BeginTrans()
               && trava.Execute(QStringLiteral("UPDATE TRAVA_ATUALIZACAO SET N = N + 1"));
    }

    /** What db stores, one line a table: its name, its rows and a digest of
     *  them in any order, leaving out the times a run writes (when each step
     *  was had) and BLOBs. Two runs that did the same work give the same. */
    static QStringList conteudo(DbConnection &db)
    {
        QStringList linhas;
        const RecordsetPtr tabelas = db.openRecordset(
            QStringLiteral("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG = 0 "
                           "AND RDB$VIEW_BLR IS NULL AND RDB$RELATION_TYPE = 0 ORDER BY 1"));
        if (!tabelas)
            return {db.lastError()};
        for (tabelas->MoveFirst(); !tabelas->Eof(); tabelas->MoveNext()) {
            const QString tabela = tabelas->value(0).toString();
            const RecordsetPtr colunas = db.openRecordset(
                QStringLiteral("SELECT TRIM(C.RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS C INNER JOIN RDB$FIELDS F "
                               "ON F.RDB$FIELD_NAME = C.RDB$FIELD_SOURCE WHERE C.RDB$RELATION_NAME = ? "
                               "AND F.RDB$FIELD_TYPE NOT IN (35, 261) AND F.RDB$COMPUTED_BLR IS NULL "
                               "ORDER BY C.RDB$FIELD_POSITION"),
                {tabela});
            QStringList nomes;
            for (colunas->MoveFirst(); !colunas->Eof(); colunas->MoveNext())
                nomes << QLatin1Char('"') + colunas->value(0).toString() + QLatin1Char('"');
            const RecordsetPtr linhasDaTabela = db.openRecordset(
                QStringLiteral("SELECT %1 FROM \"%2\"").arg(nomes.isEmpty() ? QStringLiteral("1") : nomes.join(u','), tabela));
            if (!linhasDaTabela)
                return {tabela + QStringLiteral(": ") + db.lastError()};
            QStringList valores;
            for (linhasDaTabela->MoveFirst(); !linhasDaTabela->Eof(); linhasDaTabela->MoveNext()) {
                QStringList linha;
                for (int i = 0; i < linhasDaTabela->FieldCount(); ++i) {
                    const QVariant valor = linhasDaTabela->value(i);
                    linha << (valor.isNull() ? QStringLiteral("<nulo>") : valor.toString());
                }
                valores << linha.join(QChar(0x1f));
            }
            valores.sort();
            linhas << QStringLiteral("%1: %2 linhas, %3")
                          .arg(tabela)
                          .arg(valores.size())
                          .arg(QString::fromLatin1(
                              QCryptographicHash::hash(valores.join(QChar(0x1e)).toUtf8(), QCryptographicHash::Sha1)
                                  .toHex()));
        }
        return linhas;
    }

    /** Whether the database is open to the workstations: two of them
     *  attach at once, through the server, and it is in no shutdown. */
    static QString aberto(const DbConnectParams &banco)
    {
        DbConnection uma;
        DbConnection outra;
        if (!uma.open(banco) || !outra.open(banco))
            return uma.lastError() + outra.lastError();
        const int modo = conta(uma, QStringLiteral("SELECT MON$SHUTDOWN_MODE FROM MON$DATABASE"));
        return modo == 0 ? QString() : QStringLiteral("shutdown mode %1").arg(modo);
    }
};

/** In a test function of an AtualizacaoTeste: skips it when no Firebird
 *  server is installed, else starts the program's server at its first use,
 *  failing when it cannot. */
#define ZELBO_SERVIDOR_DO_PROGRAMA()                                                             \
    do {                                                                                         \
        if (!TestEnv::ServidorFirebird::disponivel())                                            \
            QSKIP("no Firebird server installed (firebird3.0-server)");                          \
        QString erroDoServidor;                                                                  \
        QVERIFY2(servidor(&erroDoServidor), qPrintable(erroDoServidor));                         \
    } while (false)
