#include "platform/db/DbConnection.h"
#include "platform/db/ErroBanco.h"
#include "platform/db/Recordset.h"
#include "release/SituacaoBolsa.h"
#include "session/AtualizacaoBanco.h"
#include "session/FBDataProvider.h"
#include "session/Funcoes.h"
#include "session/Mensagens.h"
#include "tests/release/FixtureBolsas.h"
#include "tests/support/ContagemEstoque.h"
#include "tests/support/ServidorFirebird.h"
#include "tests/support/TestEnv.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>
#include <QThread>

#include <QCryptographicHash>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include <signal.h>
#include <unistd.h>

/** Workstations that keep trying to work on databases through a server while
 *  an upgrade runs, as staff opening the program meanwhile: each attaches as
 *  SYSDBA (as the INI of scripts/run.sh has them), reads every 50 ms while its
 *  connection lasts, and attaches again 50 ms after it was refused or lost. */
class Estacoes
{
public:
    explicit Estacoes(const QList<DbConnectParams> &bancos)
    {
        for (const DbConnectParams &banco : bancos)
            for (int i = 0; i < 2; ++i)
                mFios.emplace_back([this, banco] { trabalha(banco); });
    }
    ~Estacoes() { para(); }
    Estacoes(const Estacoes &) = delete;
    Estacoes &operator=(const Estacoes &) = delete;

    void para()
    {
        mPara = true;
        for (std::thread &fio : mFios)
            if (fio.joinable())
                fio.join();
    }
    /** How many times one was refused at its attachment. */
    int recusadas() const { return mRecusadas; }

private:
    void trabalha(const DbConnectParams &banco)
    {
        while (!mPara) {
            DbConnection db;
            if (db.open(banco)) {
                bool ok = true;
                while (!mPara && ok) {
                    db.scalar(QStringLiteral("SELECT COUNT(*) FROM RDB$DATABASE"), {}, &ok);
                    if (ok)
                        QThread::msleep(50);
                }
            } else {
                ++mRecusadas;
            }
            QThread::msleep(50);
        }
    }

    std::atomic<bool> mPara{false};
    std::atomic<int> mRecusadas{0};
    std::vector<std::thread> mFios;
};

/** db/upgrade on a main database an earlier version made: a run cut
 *  anywhere is finished by the next, a step that stops names what to fix and
 *  is recorded, and a database a newer version upgraded is left alone. */
class tst_Atualizacao : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestEnv::ServidorFirebird> mServidor;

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
        for (const char *sql : FixtureBolsas::linhas)
            if (!db.Execute(QString::fromUtf8(sql)))
                return false;
        return true;
    }

    /** db/upgrade's arguments for the databases of dir through the test's server. */
    QStringList argumentosServidor(const QString &dir) const
    {
        return {TestEnv::sourceDir() + QStringLiteral("/db/upgrade"), QStringLiteral("--host"), mServidor->host(),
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
     *  run starts (ddl is closed before). The table is made by the upgrade,
     *  so the trigger reads it through EXECUTE STATEMENT, and a commit it
     *  cannot read it in (the one making it) goes on. No ':' in the text:
     *  the driver would take it for a placeholder. */
    static bool armaTrava(DbConnection &ddl, DbConnection &trava, const QString &tabela)
    {
        const QString travas = travaDe(ddl.params().path);
        TestEnv::createDatabase(travas, QStringLiteral("CREATE TABLE TRAVA_ATUALIZACAO (N INTEGER);\n"
                                                       "CREATE TABLE SINAL_ATUALIZACAO (N INTEGER);\n"
                                                       "INSERT INTO TRAVA_ATUALIZACAO (N) VALUES (0);\n"));
        DbConnectParams params = ddl.params();
        params.path = travas;
        // The table's name and the path are the test's own.
        return ddl.Execute(QStringLiteral(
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
        const QDeadlineTimer prazo(30000);
        while (conta(db, QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$REMOTE_PROCESS "
                                        "CONTAINING 'isql'"))
               > 0) {
            if (prazo.hasExpired())
                return false;
            QThread::msleep(50);
        }
        return true;
    }

    /** Starts the test's server, once. */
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
        QString script = TestEnv::mainSchema();
        script += QStringLiteral("ALTER TABLE BOLSA_ESTOQUE DROP CONSTRAINT CK_BOLSA_ESTOQUE_CONFERENCIAS;\nCOMMIT;\n");
        for (const char *sql : FixtureBolsas::linhas)
            script += QString::fromUtf8(sql) + QStringLiteral(";\n");
        TestEnv::createDatabase(arquivo, script + mais);
        return arquivo;
    }

    /** Waits until the server has no isql attachment left, each ended by
     *  the server itself once its client is gone. */
    static bool semIsqlPorSi(DbConnection &db)
    {
        const QDeadlineTimer prazo(120000);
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
        const QString travas = travaDe(banco.path);
        TestEnv::createDatabase(travas, QStringLiteral("CREATE TABLE TRAVA_ATUALIZACAO (N INTEGER);\n"
                                                       "CREATE TABLE SINAL_ATUALIZACAO (N INTEGER);\n"
                                                       "INSERT INTO TRAVA_ATUALIZACAO (N) VALUES (0);\n"));
        DbConnection ddl;
        if (!ddl.open(banco)
            || !ddl.Execute(QStringLiteral(
                   "CREATE TRIGGER TRAVA_REGISTRO_TRG FOR ATUALIZACAO_BANCO ACTIVE AFTER INSERT OR UPDATE POSITION 0 AS "
                   "DECLARE VARIABLE N INTEGER = 0; "
                   "BEGIN "
                   "  EXECUTE STATEMENT 'SELECT COUNT(*) FROM SINAL_ATUALIZACAO' ON EXTERNAL '%1' "
                   "    WITH AUTONOMOUS TRANSACTION INTO N; "
                   "  IF (N > 0) THEN EXIT; "
                   "  EXECUTE STATEMENT 'INSERT INTO SINAL_ATUALIZACAO (N) VALUES (1)' ON EXTERNAL '%1' "
                   "    WITH AUTONOMOUS TRANSACTION; "
                   "  EXECUTE STATEMENT 'UPDATE TRAVA_ATUALIZACAO SET N = N + 1' ON EXTERNAL '%1' "
                   "    WITH AUTONOMOUS TRANSACTION; "
                   "END")
                                  .arg(travas)))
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

private slots:
    void initTestCase()
    {
        gUnidade = 1;
        RegraBolsa::setHoje(FixtureBolsas::hoje);
    }

    // A step cut after its work but before it was recorded, with the steps
    // after it, runs again: each looks first and makes only what is
    // missing, and a fill starts over. The counts kept then equal the direct
    // statements', and a further run changes nothing.
    void passoRepetido_data()
    {
        QTest::addColumn<QString>("passo");
        for (const QString &passo : passos())
            QTest::newRow(qPrintable(passo)) << passo;
    }

    void passoRepetido()
    {
        QFETCH(QString, passo);
        QTemporaryDir dir;
        const QString arquivo = TestEnv::copyDatabase(QStringLiteral("Zelbo.fdb"), dir.path());
        {
            DbConnection db;
            QVERIFY(db.open(TestEnv::embedded(arquivo)));
            QVERIFY2(semeia(db), qPrintable(db.lastError()));
            QVERIFY(db.Execute(QStringLiteral("DELETE FROM ATUALIZACAO_BANCO WHERE NOME >= ?"), {passo}));
        }
        QString saida;
        QVERIFY2(TestEnv::upgradeDatabases(dir.path(), &saida) == 0, qPrintable(saida));
        QVERIFY2(saida.contains(passo), qPrintable(saida));
        DbConnection db;
        QVERIFY(db.open(TestEnv::embedded(arquivo)));
        QCOMPARE(conta(db, QStringLiteral("SELECT COUNT(*) FROM ATUALIZACAO_BANCO")), passos().size());
        QString diferenca = ContagemEstoque::diferenca(db);
        QVERIFY2(diferenca.isEmpty(), qPrintable(diferenca));
        db.close();
        QVERIFY2(TestEnv::upgradeDatabases(dir.path(), &saida) == 0, qPrintable(saida));
        QVERIFY2(saida.contains(QStringLiteral("já estão atualizados")), qPrintable(saida));
    }

    // The municipalities' step adds the rows of the IBGE list a site's table
    // lacks and leaves every row it holds as it is, a code of its own and a
    // name it typed included.
    void municipiosDoSiteFicam()
    {
        QTemporaryDir dir;
        const QString arquivo = TestEnv::copyDatabase(QStringLiteral("Zelbo.fdb"), dir.path());
        {
            DbConnection db;
            QVERIFY(db.open(TestEnv::embedded(arquivo)));
            for (const char *sql : {"DELETE FROM MUNICIPIO_SHT WHERE ESTADO = 13",
                                    "INSERT INTO MUNICIPIO_SHT (CODIGO, NOME, ESTADO) VALUES (3106200, 'BH DO SITE', 13)",
                                    "INSERT INTO MUNICIPIO_SHT (CODIGO, NOME, ESTADO) VALUES (77, 'CODIGO PROPRIO', 20)",
                                    "UPDATE MUNICIPIO_SHT SET NOME = 'NATAL' WHERE CODIGO = 2408102",
                                    "DELETE FROM ATUALIZACAO_BANCO WHERE NOME >= '016-municipios-sht.sql'"})
                QVERIFY2(db.Execute(QString::fromUtf8(sql)), qPrintable(db.lastError()));
        }
        QString saida;
        QVERIFY2(TestEnv::upgradeDatabases(dir.path(), &saida) == 0, qPrintable(saida));
        QVERIFY2(saida.contains(QStringLiteral("016-municipios-sht.sql")), qPrintable(saida));
        DbConnection db;
        QVERIFY(db.open(TestEnv::embedded(arquivo)));
        QCOMPARE(conta(db, QStringLiteral("SELECT COUNT(*) FROM MUNICIPIO_SHT")), 5572);
        QCOMPARE(conta(db, QStringLiteral("SELECT COUNT(*) FROM MUNICIPIO_SHT WHERE ESTADO = 13")), 853);
        QCOMPARE(db.scalar(QStringLiteral("SELECT LIST(NOME, '|') FROM (SELECT NOME FROM MUNICIPIO_SHT "
                                          "WHERE CODIGO IN (77, 2408102, 3106200) ORDER BY CODIGO)"))
                     .toString(),
                 QStringLiteral("CODIGO PROPRIO|NATAL|BH DO SITE"));
    }

    // The upgrade of a database made before the kept stock, killed
    // (SIGKILL, as a power cut) while a long fill is uncommitted, is
    // finished by the next run: no step stops at what the cut run made, the
    // counts kept equal the direct statements', no component is lost, and a
    // further run changes nothing. Through a Firebird server: the upgrade
    // is another process.
    void corteNoPreenchimento_data()
    {
        QTest::addColumn<QString>("passo");
        QTest::addColumn<QString>("tabela");
        QTest::newRow("001") << QStringLiteral("001-estoque-mantido.sql") << QStringLiteral("ESTOQUE_BOLSA");
        QTest::newRow("003") << QStringLiteral("003-estoque-por-mes.sql") << QStringLiteral("ESTOQUE_CONTAGEM_MES");
    }

    void corteNoPreenchimento()
    {
        QFETCH(QString, passo);
        QFETCH(QString, tabela);
        if (!TestEnv::ServidorFirebird::disponivel())
            QSKIP("no Firebird server installed (firebird3.0-server)");
        QString erro;
        QVERIFY2(servidor(&erro), qPrintable(erro));
        QTemporaryDir dir;
        const QString arquivo = dir.filePath(QStringLiteral("Zelbo.fdb"));
        QString script = TestEnv::mainSchema();
        script += QStringLiteral("ALTER TABLE BOLSA_ESTOQUE DROP CONSTRAINT CK_BOLSA_ESTOQUE_CONFERENCIAS;\nCOMMIT;\n");
        for (const char *sql : FixtureBolsas::linhas)
            script += QString::fromUtf8(sql) + QStringLiteral(";\n");
        TestEnv::createDatabase(arquivo, script);
        // With a server db/upgrade takes both main databases.
        QVERIFY(QFile::copy(arquivo, dir.filePath(QStringLiteral("ZelboTeste.fdb"))));

        DbConnectParams params;
        params.host = mServidor->host();
        params.path = arquivo;
        params.password = senhaServidor();
        const auto conecta = [&params]() {
            auto db = std::make_unique<DbConnection>();
            db->open(params);
            return db;
        };
        auto ddl = conecta();
        auto trava = std::make_unique<DbConnection>();
        QVERIFY2(ddl->isOpen(), qPrintable(ddl->lastError()));
        const int bolsas = conta(*ddl, QStringLiteral("SELECT COUNT(*) FROM BOLSA_ESTOQUE"));
        QVERIFY2(armaTrava(*ddl, *trava, tabela), qPrintable(ddl->lastError() + trava->lastError()));
        ddl.reset();

        QProcess upgrade;
        // A failed check must not leave the upgrade waiting on the lock.
        const auto sempreCorta = qScopeGuard([&upgrade] { corta(upgrade); });
        inicia(upgrade, argumentosServidor(dir.path()));
        QVERIFY(upgrade.waitForStarted());
        if (!esperaChegar(upgrade, params))
            QFAIL(upgrade.readAll().constData());
        const QString feito = QString::fromUtf8(upgrade.readAll()).trimmed();
        QVERIFY2(feito.endsWith(passo), qPrintable(QStringLiteral("held in another step: ") + feito));
        corta(upgrade);
        QCOMPARE(upgrade.exitStatus(), QProcess::CrashExit);
        ddl = conecta();
        QVERIFY(semIsql(*ddl));
        trava->RollbackTrans();
        QVERIFY(ddl->Execute(QStringLiteral("DROP TRIGGER TRAVA_ATUALIZACAO_TRG")));
        QCOMPARE(conta(*ddl, QStringLiteral("SELECT COUNT(*) FROM ATUALIZACAO_BANCO WHERE NOME = '%1'").arg(passo)), 0);
        ddl.reset();
        trava.reset();

        QString saida;
        QVERIFY2(TestEnv::run(QStringLiteral("bash"), argumentosServidor(dir.path()), &saida) == 0, qPrintable(saida));
        auto db = conecta();
        QCOMPARE(conta(*db, QStringLiteral("SELECT COUNT(*) FROM ATUALIZACAO_BANCO")), passos().size());
        QCOMPARE(conta(*db, QStringLiteral("SELECT COUNT(*) FROM BOLSA_ESTOQUE")), bolsas);
        QVERIFY(conta(*db, QStringLiteral("SELECT COUNT(*) FROM %1").arg(tabela)) > 0);
        QString diferenca = ContagemEstoque::diferenca(*db);
        QVERIFY2(diferenca.isEmpty(), qPrintable(diferenca));
        db.reset();

        QVERIFY2(TestEnv::run(QStringLiteral("bash"), argumentosServidor(dir.path()), &saida) == 0, qPrintable(saida));
        QVERIFY2(saida.contains(QStringLiteral("já estão atualizados")), qPrintable(saida));
        db = conecta();
        diferenca = ContagemEstoque::diferenca(*db);
        QVERIFY2(diferenca.isEmpty(), qPrintable(diferenca));
    }

    // Step 004 finds many movement codes missing from both registers: it
    // names the first of each list, the first movements by document and bag,
    // and how many more there are, says once what to do, records where it
    // stopped and why (the program says it at its start); once db/upgrade
    // --limpar-codigos took the codes out, the run finishes and clears the
    // record.
    void codigosQueFaltamDemais()
    {
        QTemporaryDir dir;
        const QString arquivo = TestEnv::copyDatabase(QStringLiteral("Zelbo.fdb"), dir.path());
        const QString passo = QStringLiteral("004-chaves-filtro-reacao.sql");
        {
            DbConnection db;
            QVERIFY(db.open(TestEnv::embedded(arquivo)));
            // As an earlier version made it: no keys on the filter and the reaction.
            const RecordsetPtr chaves = db.openRecordset(QStringLiteral(
                "SELECT TRIM(C.RDB$CONSTRAINT_NAME) FROM RDB$RELATION_CONSTRAINTS C INNER JOIN RDB$INDEX_SEGMENTS S "
                "ON S.RDB$INDEX_NAME = C.RDB$INDEX_NAME WHERE C.RDB$RELATION_NAME = 'BOLSA_MOVIMENTO_BOLSA_ESTOQUE' "
                "AND C.RDB$CONSTRAINT_TYPE = 'FOREIGN KEY' AND S.RDB$FIELD_NAME IN ('FILTRO', 'REACAO_TRANSFUSIONAL')"));
            QVERIFY(chaves);
            QStringList nomes;
            for (chaves->MoveFirst(); !chaves->Eof(); chaves->MoveNext())
                nomes << chaves->value(0).toString();
            QCOMPARE(nomes.size(), 2);
            for (const QString &nome : nomes)
                QVERIFY(db.Execute(QStringLiteral("ALTER TABLE BOLSA_MOVIMENTO_BOLSA_ESTOQUE DROP CONSTRAINT ") + nome));
            for (const char *sql :
                 {"DELETE FROM ATUALIZACAO_BANCO WHERE NOME >= '004-'", "INSERT INTO DOADOR (CODIGO, NOME) VALUES (1, 'JOAO')",
                  "INSERT INTO DOACAO (CODIGO, DOADOR, DATA, FASE, RECEPTOR) VALUES (1, 1, CURRENT_DATE, 'Encerrada', 1)",
                  "INSERT INTO BOLSA_ESTOQUE (CODIGO, DOACAO, COMPONENTE_SANGUINEO) VALUES (1, 1, 2)",
                  "INSERT INTO BOLSA_MOVIMENTO (CODIGO, DESTINO, SISTEMA) VALUES (2012001, 1, 1)",
                  // 150 filters 1001… and 150 reactions 2001… that no register row names.
                  "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 150) DO BEGIN "
                  "INSERT INTO BOLSA_MOVIMENTO_BOLSA_ESTOQUE (BOLSA_MOVIMENTO, BOLSA_ESTOQUE, FILTRO, "
                  "REACAO_TRANSFUSIONAL) VALUES (2012001, 1, 1000 + :I, 2000 + :I); I = I + 1; END END"})
                QVERIFY2(db.Execute(QString::fromUtf8(sql)), qPrintable(db.lastError()));
        }
        QString saida;
        QVERIFY2(TestEnv::upgradeDatabases(dir.path(), &saida) != 0, qPrintable(saida));
        for (const char *texto :
             {"parou no passo 004-chaves-filtro-reacao.sql", "filtros que não existem: 1001, 1002, 1003,",
              " 1009, 1010 e mais 140 (documento 2012001, bolsa ", ", filtro 1001; documento 2012001, bolsa ",
              ", filtro 1003 e mais 147 bolsas movimentadas).", "reações transfusionais que não existem: 2001, 2002,",
              " 2009, 2010 e mais 140 (documento 2012001, bolsa ", ", reação 2003 e mais 147 bolsas movimentadas).",
              "Cadastre cada código que falta", "db/upgrade --limpar-codigos"})
            QVERIFY2(saida.contains(QString::fromUtf8(texto)), qPrintable(saida));
        QVERIFY2(!saida.contains(QStringLiteral("1011")) && !saida.contains(QStringLiteral("truncation")),
                 qPrintable(saida));
        // What to do is said once.
        QVERIFY2(saida.count(QStringLiteral("db/upgrade de novo")) == 1, qPrintable(saida));
        DbConnection db;
        QVERIFY(db.open(TestEnv::embedded(arquivo)));
        QCOMPARE(db.scalar(QStringLiteral("SELECT LIST(TRIM(NOME)) FROM ATUALIZACAO_PARADA")).toString(), passo);
        const QString motivo = db.scalar(QStringLiteral("SELECT MOTIVO FROM ATUALIZACAO_PARADA")).toString();
        QVERIFY2(motivo.contains(QStringLiteral("2010 e mais 140 (")) && motivo.endsWith(QStringLiteral("de novo.")),
                 qPrintable(motivo));
        db.close();

        // The fix db/upgrade offers: the codes that name nothing are taken out.
        QVERIFY2(TestEnv::run(QStringLiteral("bash"),
                              {TestEnv::sourceDir() + QStringLiteral("/db/upgrade"), QStringLiteral("--limpar-codigos"),
                               dir.path()},
                              &saida)
                     == 0,
                 qPrintable(saida));
        QVERIFY2(saida.contains(QStringLiteral("tirados dos movimentos de bolsa 150 códigos de filtro e 150 de reação")),
                 qPrintable(saida));
        QVERIFY(db.open(TestEnv::embedded(arquivo)));
        QCOMPARE(conta(db, QStringLiteral("SELECT COUNT(*) FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE BOLSA_MOVIMENTO = "
                                          "2012001 AND FILTRO IS NULL AND REACAO_TRANSFUSIONAL IS NULL")),
                 150);
        QCOMPARE(conta(db, QStringLiteral("SELECT COUNT(*) FROM ATUALIZACAO_PARADA")), 0);
        QCOMPARE(conta(db, QStringLiteral("SELECT COUNT(*) FROM ATUALIZACAO_BANCO")), passos().size());
    }

    // A database that has a step this version does not know was upgraded
    // by a newer one: db/upgrade says so and runs nothing on it.
    void bancoMaisNovoFicaComoEsta()
    {
        QTemporaryDir dir;
        const QString arquivo = TestEnv::copyDatabase(QStringLiteral("Zelbo.fdb"), dir.path());
        const QString ultimo = passos().constLast();
        {
            DbConnection db;
            QVERIFY(db.open(TestEnv::embedded(arquivo)));
            QVERIFY(db.Execute(QStringLiteral("DELETE FROM ATUALIZACAO_BANCO WHERE NOME = ?"), {ultimo}));
            QVERIFY(db.Execute(QStringLiteral("INSERT INTO ATUALIZACAO_BANCO (NOME, DATA) "
                                              "VALUES ('999-passo-futuro.sql', CURRENT_TIMESTAMP)")));
        }
        QString saida;
        QVERIFY2(TestEnv::upgradeDatabases(dir.path(), &saida) != 0, qPrintable(saida));
        QVERIFY2(saida.contains(QStringLiteral("999-passo-futuro.sql")) && saida.contains(QStringLiteral("versão mais nova")),
                 qPrintable(saida));
        QVERIFY2(!saida.contains(ultimo), qPrintable(saida));
        DbConnection db;
        QVERIFY(db.open(TestEnv::embedded(arquivo)));
        QCOMPARE(conta(db, QStringLiteral("SELECT COUNT(*) FROM ATUALIZACAO_BANCO")), passos().size());
    }

    // One run at a time works on a database. A second run started while a
    // first is held in the fill of 003 is refused and records nothing; a
    // run started at once after the first was killed there (SIGTERM to the
    // script alone, as `kill PID` does) is refused or goes on, but the
    // killed run's isql never commits its fill after it. Once the first is
    // over, the next run finishes with the counts of an uncut upgrade.
    // Through a Firebird server, where the runs are separate clients.
    void umaExecucaoPorVez_data()
    {
        QTest::addColumn<bool>("mata");
        QTest::newRow("second run") << false;
        QTest::newRow("killed run") << true;
    }

    void umaExecucaoPorVez()
    {
        QFETCH(bool, mata);
        if (!TestEnv::ServidorFirebird::disponivel())
            QSKIP("no Firebird server installed (firebird3.0-server)");
        QString erro;
        QVERIFY2(servidor(&erro), qPrintable(erro));
        QTemporaryDir dir;
        const QString arquivo = bancoAntigo(dir.path());
        const DbConnectParams params = mServidor->conexao(arquivo);
        const auto conecta = [&params]() {
            auto db = std::make_unique<DbConnection>();
            db->open(params);
            return db;
        };
        auto ddl = conecta();
        auto trava = std::make_unique<DbConnection>();
        QVERIFY2(ddl->isOpen(), qPrintable(ddl->lastError()));
        QVERIFY2(armaTrava(*ddl, *trava, QStringLiteral("ESTOQUE_CONTAGEM_MES")),
                 qPrintable(ddl->lastError() + trava->lastError()));
        ddl.reset();

        QProcess primeira;
        const auto sempreCorta = qScopeGuard([&primeira] { corta(primeira); });
        inicia(primeira, argumentosServidor(dir.path()));
        QVERIFY(primeira.waitForStarted());
        if (!esperaChegar(primeira, params))
            QFAIL(primeira.readAll().constData());
        if (mata) {
            ::kill(pid_t(primeira.processId()), SIGTERM);
            QVERIFY(primeira.waitForFinished(30000));
        }

        // Refused while the first is at work. Once the first was killed, the
        // new run may also find its step already undone by the server and
        // go on: either way the first must not commit its fill afterwards.
        QString saida;
        if (TestEnv::run(QStringLiteral("bash"), argumentosServidor(dir.path()), &saida) != 0) {
            QVERIFY2(saida.contains(QStringLiteral("outra execução do db/upgrade")), qPrintable(saida));
            QVERIFY2(!saida.contains(QStringLiteral("004-")), qPrintable(saida));
        } else {
            QVERIFY2(mata, qPrintable(QStringLiteral("went on beside the first run: ") + saida));
        }
        trava->RollbackTrans();
        ddl = conecta();
        if (!mata) {
            QVERIFY(primeira.waitForFinished(120000));
            QVERIFY2(primeira.exitCode() == 0, primeira.readAll().constData());
        }
        QVERIFY(semIsqlPorSi(*ddl));
        QCOMPARE(conta(*ddl, QStringLiteral("SELECT COUNT(*) FROM ATUALIZACAO_PARADA")), 0);
        QVERIFY(ddl->Execute(QStringLiteral("DROP TRIGGER TRAVA_ATUALIZACAO_TRG")));
        ddl.reset();
        trava.reset();

        QVERIFY2(TestEnv::run(QStringLiteral("bash"), argumentosServidor(dir.path()), &saida) == 0, qPrintable(saida));
        auto db = conecta();
        QCOMPARE(conta(*db, QStringLiteral("SELECT COUNT(*) FROM ATUALIZACAO_BANCO")), passos().size());
        QCOMPARE(conta(*db, QStringLiteral("SELECT COUNT(*) FROM ATUALIZACAO_PARADA")), 0);
        const QString diferenca = ContagemEstoque::diferenca(*db);
        QVERIFY2(diferenca.isEmpty(), qPrintable(diferenca));
    }

    // Through a server db/upgrade runs only with the database to itself: a
    // workstation attached stops it before any step, named by its computer,
    // program and since when, with what to do. --fechar-conexoes closes it
    // to the workstations and runs the steps; the database is in
    // use again afterwards, also when a step stopped, and the workstation's
    // next read attaches again.
    void conexoesAbertas_data()
    {
        QTest::addColumn<bool>("paraNumPasso");
        QTest::newRow("run finishes") << false;
        QTest::newRow("a step stops") << true;
    }

    void conexoesAbertas()
    {
        QFETCH(bool, paraNumPasso);
        if (!TestEnv::ServidorFirebird::disponivel())
            QSKIP("no Firebird server installed (firebird3.0-server)");
        QString erro;
        QVERIFY2(servidor(&erro), qPrintable(erro));
        QTemporaryDir dir;
        const QString arquivo = dir.filePath(QStringLiteral("Zelbo.fdb"));
        if (paraNumPasso) {
            // A label request stored twice: step 007 stops.
            TestEnv::createDatabase(arquivo, TestEnv::mainSchema() + QStringLiteral(
                "INSERT INTO ETIQUETA (CODIGO, SOLICITACAO, DATA, NUMERO_INICIAL, NUMERO_FINAL) "
                "VALUES (1, '77', CURRENT_DATE, 2025000001, 2025000100);\n"
                "INSERT INTO ETIQUETA (CODIGO, SOLICITACAO, DATA, NUMERO_INICIAL, NUMERO_FINAL) "
                "VALUES (2, '77', CURRENT_DATE, 2025000101, 2025000200);\n"));
        } else {
            TestEnv::copyDatabase(QStringLiteral("Zelbo.fdb"), dir.path());
            DbConnection db;
            QVERIFY(db.open(TestEnv::embedded(arquivo)));
            QVERIFY(db.Execute(QStringLiteral("DELETE FROM ATUALIZACAO_BANCO WHERE NOME = ?"), {passos().constLast()}));
        }
        TestEnv::copyDatabase(QStringLiteral("ZelboTeste.fdb"), dir.path());
        const DbConnectParams params = mServidor->conexao(arquivo);
        const auto registrados = [&params] {
            DbConnection db;
            return db.open(params) ? conta(db, QStringLiteral("SELECT COUNT(*) FROM ATUALIZACAO_BANCO")) : -1;
        };
        DbConnection estacao;
        QVERIFY2(estacao.open(params), qPrintable(estacao.lastError()));
        const int antes = conta(estacao, QStringLiteral("SELECT COUNT(*) FROM ATUALIZACAO_BANCO"));

        QString saida;
        QVERIFY2(TestEnv::run(QStringLiteral("bash"), argumentosServidor(dir.path()), &saida) != 0, qPrintable(saida));
        const QString programa = QCoreApplication::applicationFilePath();
        QVERIFY2(saida.contains(QStringLiteral("Zelbo.fdb está aberto em outros programas"))
                     && saida.contains(QStringLiteral("estação %1 (127.0.0.1), programa %2, usuário SYSDBA, desde %3")
                                           .arg(QHostInfo::localHostName(), programa,
                                                QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"))))
                     && saida.contains(QStringLiteral("db/upgrade --fechar-conexoes"))
                     && !saida.contains(QStringLiteral("Zelbo.fdb: 0")),
                 qPrintable(saida));
        QCOMPARE(registrados(), antes);

        QStringList argumentos = argumentosServidor(dir.path());
        argumentos.insert(argumentos.size() - 1, QStringLiteral("--fechar-conexoes"));
        const int rc = TestEnv::run(QStringLiteral("bash"), argumentos, &saida);
        QVERIFY2(paraNumPasso ? rc != 0 : rc == 0, qPrintable(saida));
        QVERIFY2(saida.contains(QStringLiteral("Zelbo.fdb: fechando as conexões")) && saida.contains(programa)
                     && saida.contains(paraNumPasso ? QStringLiteral("parou no passo 007")
                                                    : QStringLiteral("Zelbo.fdb: ") + passos().constLast())
                     && saida.contains(QStringLiteral("está aberto às estações de novo")),
                 qPrintable(saida));
        // In use again: two connections at once, in no shutdown.
        DbConnection uma;
        DbConnection outra;
        QVERIFY2(uma.open(params) && outra.open(params), qPrintable(uma.lastError() + outra.lastError()));
        QCOMPARE(conta(uma, QStringLiteral("SELECT MON$SHUTDOWN_MODE FROM MON$DATABASE")), 0);
        QCOMPARE(conta(outra, QStringLiteral("SELECT COUNT(*) FROM ATUALIZACAO_PARADA")), paraNumPasso ? 1 : 0);
        if (!paraNumPasso)
            QCOMPARE(conta(outra, QStringLiteral("SELECT COUNT(*) FROM ATUALIZACAO_BANCO")), passos().size());

        QStringList caixas;
        Mensagens::setHook([&](QMessageBox::Icon, const QString &, const QString &texto, QMessageBox::StandardButtons) {
            caixas << texto;
            return QMessageBox::Ok;
        });
        const auto semGancho = qScopeGuard([] { Mensagens::setHook({}); });
        // The desk's next read attaches again: the database is open to it,
        // and nothing it asked failed.
        FBDataProvider leitura;
        leitura.setFBConexao(&estacao);
        const RecordsetPtr lidos = leitura.rsOpen(QStringLiteral("SELECT COUNT(*) FROM ATUALIZACAO_BANCO"));
        QVERIFY2(lidos && caixas.isEmpty(), qPrintable(caixas.join(QLatin1Char('|'))));
        QCOMPARE(lidos->value(0).toInt(), conta(outra, QStringLiteral("SELECT COUNT(*) FROM ATUALIZACAO_BANCO")));
    }

    // Through a server --fechar-conexoes keeps every workstation out while
    // the run holds the database, though staff keep opening the program
    // (desks as SYSDBA attaching every 50 ms through the whole run): the run
    // ends as a quiet run of the same command does and leaves the same data.
    // Whatever ends it (a step that stops, SIGTERM, Ctrl+C, a closing the
    // server refuses), the database is open to the workstations afterwards.
    void estacoesTentandoEntrar_data()
    {
        QTest::addColumn<QString>("fim");
        QTest::newRow("run finishes") << QStringLiteral("termina");
        QTest::newRow("a step stops") << QStringLiteral("passo");
        QTest::newRow("SIGTERM") << QStringLiteral("SIGTERM");
        QTest::newRow("Ctrl+C") << QStringLiteral("SIGINT");
        QTest::newRow("closing refused") << QStringLiteral("recusa");
    }

    void estacoesTentandoEntrar()
    {
        QFETCH(QString, fim);
        if (!TestEnv::ServidorFirebird::disponivel())
            QSKIP("no Firebird server installed (firebird3.0-server)");
        QString erro;
        QVERIFY2(servidor(&erro), qPrintable(erro));
        const bool sinal = fim.startsWith(QLatin1String("SIG"));
        QString mais;
        if (fim == QLatin1String("passo")) {
            // A label request stored twice: step 007 stops.
            mais = QStringLiteral("INSERT INTO ETIQUETA (CODIGO, SOLICITACAO, DATA, NUMERO_INICIAL, NUMERO_FINAL) "
                                  "VALUES (1, '77', CURRENT_DATE, 2025000001, 2025000100);\n"
                                  "INSERT INTO ETIQUETA (CODIGO, SOLICITACAO, DATA, NUMERO_INICIAL, NUMERO_FINAL) "
                                  "VALUES (2, '77', CURRENT_DATE, 2025000101, 2025000200);\n");
        } else if (sinal) {
            // Made by a version that recorded steps: the run is held at its first.
            mais = QStringLiteral("CREATE TABLE ATUALIZACAO_BANCO (NOME VARCHAR(100) NOT NULL PRIMARY KEY, "
                                  "DATA TIMESTAMP);\n");
        }
        QTemporaryDir dir;
        QTemporaryDir quieta;
        const QString arquivo = bancoAntigo(dir.path(), mais);
        for (const QString &nome : {QStringLiteral("Zelbo.fdb"), QStringLiteral("ZelboTeste.fdb")})
            QVERIFY(QFile::copy(dir.filePath(nome), quieta.filePath(nome)));
        const DbConnectParams params = mServidor->conexao(arquivo);
        const DbConnectParams teste = mServidor->conexao(dir.filePath(QStringLiteral("ZelboTeste.fdb")));

        QStringList argumentos = argumentosServidor(dir.path());
        argumentos.insert(argumentos.size() - 1, QStringLiteral("--fechar-conexoes"));
        if (fim == QLatin1String("recusa")) {
            // A user who may work on the data but not close the database.
            DbConnection admin;
            QVERIFY2(admin.open(params), qPrintable(admin.lastError()));
            QVERIFY2(admin.Execute(QStringLiteral("CREATE OR ALTER USER ZELBO_BALCAO PASSWORD 'balcao'")),
                     qPrintable(admin.lastError()));
            argumentos[argumentos.indexOf(QStringLiteral("SYSDBA"))] = QStringLiteral("ZELBO_BALCAO");
            argumentos[argumentos.indexOf(senhaServidor())] = QStringLiteral("balcao");
        }
        DbConnection trava;
        if (sinal)
            QVERIFY2(seguraNoRegistro(params, trava), qPrintable(trava.lastError()));

        Estacoes estacoes({params, teste});
        QProcess upgrade;
        const auto sempreCorta = qScopeGuard([&upgrade, &trava] {
            trava.RollbackTrans();
            corta(upgrade);
        });
        inicia(upgrade, argumentos);
        QVERIFY(upgrade.waitForStarted());
        if (sinal) {
            if (!esperaChegar(upgrade, params))
                QFAIL(upgrade.readAll().constData());
            // SIGTERM as `kill PID` sends it; Ctrl+C reaches every process
            // of the terminal's group.
            if (fim == QLatin1String("SIGTERM"))
                ::kill(pid_t(upgrade.processId()), SIGTERM);
            else
                ::kill(-pid_t(upgrade.processId()), SIGINT);
        }
        QVERIFY(upgrade.waitForFinished(300000));
        const QString saida = QString::fromUtf8(upgrade.readAll());
        trava.RollbackTrans();
        estacoes.para();
        const int rc = upgrade.exitStatus() == QProcess::NormalExit ? upgrade.exitCode() : -1;

        QString motivo = aberto(params);
        QVERIFY2(motivo.isEmpty(), qPrintable(motivo + QStringLiteral("\n") + saida));
        motivo = aberto(teste);
        QVERIFY2(motivo.isEmpty(), qPrintable(motivo + QStringLiteral("\n") + saida));
        if (sinal) {
            QVERIFY2(rc != 0 && saida.contains(QStringLiteral("interrompido"))
                         && saida.contains(QStringLiteral("está aberto às estações de novo")),
                     qPrintable(saida));
            return;
        }
        if (fim == QLatin1String("recusa")) {
            QVERIFY2(rc != 0 && saida.contains(QStringLiteral("não foi possível fechar Zelbo.fdb às estações"))
                         && !saida.contains(QStringLiteral("Zelbo.fdb: 0")),
                     qPrintable(saida));
        } else {
            // The desks kept trying while it was closed to them.
            QVERIFY2(estacoes.recusadas() > 0, qPrintable(saida));
            QVERIFY2(fim == QLatin1String("passo") ? rc != 0 && saida.contains(QStringLiteral("parou no passo 007"))
                                                   : rc == 0,
                     qPrintable(saida));
            QVERIFY2(saida.contains(QStringLiteral("está aberto às estações de novo")), qPrintable(saida));
        }

        // The same command with nobody trying to get in.
        argumentos.last() = quieta.path();
        QString saidaQuieta;
        QCOMPARE(TestEnv::run(QStringLiteral("bash"), argumentos, &saidaQuieta) == 0, rc == 0);
        DbConnection depois;
        QVERIFY2(depois.open(params), qPrintable(depois.lastError()));
        DbConnection semEstacoes;
        QVERIFY2(semEstacoes.open(mServidor->conexao(quieta.filePath(QStringLiteral("Zelbo.fdb")))),
                 qPrintable(semEstacoes.lastError()));
        QCOMPARE(conteudo(depois), conteudo(semEstacoes));
    }

    // A run killed outright (SIGKILL) while it holds the database leaves it
    // closed: a workstation is told so in Portuguese, a run without
    // --fechar-conexoes says what opens it, and db/upgrade --fechar-conexoes
    // finishes the upgrade and opens it.
    void fechadoPorExecucaoMorta()
    {
        if (!TestEnv::ServidorFirebird::disponivel())
            QSKIP("no Firebird server installed (firebird3.0-server)");
        QString erro;
        QVERIFY2(servidor(&erro), qPrintable(erro));
        QTemporaryDir dir;
        const QString arquivo = bancoAntigo(
            dir.path(), QStringLiteral("CREATE TABLE ATUALIZACAO_BANCO (NOME VARCHAR(100) NOT NULL PRIMARY KEY, "
                                       "DATA TIMESTAMP);\n"));
        const DbConnectParams params = mServidor->conexao(arquivo);
        DbConnection trava;
        QVERIFY2(seguraNoRegistro(params, trava), qPrintable(trava.lastError()));
        QStringList argumentos = argumentosServidor(dir.path());
        argumentos.insert(argumentos.size() - 1, QStringLiteral("--fechar-conexoes"));

        QProcess upgrade;
        const auto sempreCorta = qScopeGuard([&upgrade] { corta(upgrade); });
        inicia(upgrade, argumentos);
        QVERIFY(upgrade.waitForStarted());
        if (!esperaChegar(upgrade, params))
            QFAIL(upgrade.readAll().constData());
        corta(upgrade);
        trava.RollbackTrans();

        DbConnection estacao;
        QVERIFY(!estacao.open(params));
        QVERIFY2(ErroBanco::paraUsuario(estacao.lastError())
                     .contains(QStringLiteral("O banco de dados está fechado às estações durante a atualização")),
                 qPrintable(estacao.lastError()));
        QString saida;
        QVERIFY2(TestEnv::run(QStringLiteral("bash"), argumentosServidor(dir.path()), &saida) != 0, qPrintable(saida));
        QVERIFY2(saida.contains(QStringLiteral("Zelbo.fdb está fechado às estações por uma execução do db/upgrade "
                                               "--fechar-conexoes"))
                     && saida.contains(QStringLiteral("rode db/upgrade --fechar-conexoes")),
                 qPrintable(saida));

        // Refused while what the killed run started still ends on the server.
        const QDeadlineTimer fim(120000);
        int rc = TestEnv::run(QStringLiteral("bash"), argumentos, &saida);
        while (rc != 0 && saida.contains(QStringLiteral("outra execução do db/upgrade")) && !fim.hasExpired()) {
            QThread::msleep(200);
            rc = TestEnv::run(QStringLiteral("bash"), argumentos, &saida);
        }
        QVERIFY2(rc == 0 && saida.contains(QStringLiteral("Zelbo.fdb está aberto às estações de novo")),
                 qPrintable(saida));
        const QString motivo = aberto(params);
        QVERIFY2(motivo.isEmpty(), qPrintable(motivo));
        DbConnection db;
        QVERIFY2(db.open(params), qPrintable(db.lastError()));
        QCOMPARE(conta(db, QStringLiteral("SELECT COUNT(*) FROM ATUALIZACAO_BANCO")), passos().size());
        QCOMPARE(conta(db, QStringLiteral("SELECT COUNT(*) FROM RDB$TRIGGERS WHERE RDB$TRIGGER_TYPE >= 8192 "
                                          "AND RDB$TRIGGER_TYPE < 8197")),
                 0);
        const QString diferenca = ContagemEstoque::diferenca(db);
        QVERIFY2(diferenca.isEmpty(), qPrintable(diferenca));
    }

    // Through a server db/upgrade works on the main databases the server
    // has: one it does not have is named as absent and left out, one that is
    // there but cannot be opened stops the run, and a folder with neither
    // is no folder of databases.
    void bancosQueExistem_data()
    {
        QTest::addColumn<QString>("teste");
        QTest::newRow("absent") << QStringLiteral("ausente");
        QTest::newRow("unreadable") << QStringLiteral("ilegivel");
        QTest::newRow("neither") << QStringLiteral("nenhum");
    }

    void bancosQueExistem()
    {
        QFETCH(QString, teste);
        if (!TestEnv::ServidorFirebird::disponivel())
            QSKIP("no Firebird server installed (firebird3.0-server)");
        QString erro;
        QVERIFY2(servidor(&erro), qPrintable(erro));
        QTemporaryDir dir;
        const QString arquivo = dir.filePath(QStringLiteral("Zelbo.fdb"));
        if (teste != QLatin1String("nenhum")) {
            TestEnv::copyDatabase(QStringLiteral("Zelbo.fdb"), dir.path());
            DbConnection db;
            QVERIFY(db.open(TestEnv::embedded(arquivo)));
            QVERIFY(db.Execute(QStringLiteral("DELETE FROM ATUALIZACAO_BANCO WHERE NOME = ?"), {passos().constLast()}));
        }
        if (teste == QLatin1String("ilegivel")) {
            QFile vazio(dir.filePath(QStringLiteral("ZelboTeste.fdb")));
            QVERIFY(vazio.open(QIODevice::WriteOnly));
        }
        QString saida;
        const int rc = TestEnv::run(QStringLiteral("bash"), argumentosServidor(dir.path()), &saida);
        if (teste == QLatin1String("nenhum")) {
            QVERIFY2(rc != 0 && saida.contains(QStringLiteral("ZelboTeste.fdb não existe"))
                         && saida.contains(QStringLiteral("nenhum banco")),
                     qPrintable(saida));
            return;
        }
        if (teste == QLatin1String("ausente")) {
            QVERIFY2(rc == 0 && saida.contains(QStringLiteral("ZelboTeste.fdb não existe em %1 no servidor").arg(dir.path()))
                         && !saida.contains(QStringLiteral("I/O error")),
                     qPrintable(saida));
        } else {
            QVERIFY2(rc != 0 && saida.contains(QStringLiteral("não foi possível abrir"))
                         && saida.contains(QStringLiteral("ZelboTeste.fdb")) && !saida.contains(QStringLiteral("não existe")),
                     qPrintable(saida));
        }
        // The one there is upgraded all the same.
        QVERIFY2(saida.contains(QStringLiteral("Zelbo.fdb: ") + passos().constLast()), qPrintable(saida));
        DbConnection db;
        QVERIFY2(db.open(mServidor->conexao(arquivo)), qPrintable(db.lastError()));
        QCOMPARE(conta(db, QStringLiteral("SELECT COUNT(*) FROM ATUALIZACAO_BANCO")), passos().size());
    }

    // A step missing from the record before steps that are recorded (its
    // row deleted by hand) runs again with every step after it, in order:
    // the procedures end as the last step left them, not as the missing
    // one makes them, and the counts kept equal the direct statements'.
    void lacunaNoRegistro()
    {
        QTemporaryDir dir;
        const QString arquivo = TestEnv::copyDatabase(QStringLiteral("Zelbo.fdb"), dir.path());
        QString antes;
        {
            DbConnection db;
            QVERIFY(db.open(TestEnv::embedded(arquivo)));
            QVERIFY2(semeia(db), qPrintable(db.lastError()));
            antes = fontes(db);
            QVERIFY(db.Execute(QStringLiteral("DELETE FROM ATUALIZACAO_BANCO WHERE NOME = ?"), {passos().constFirst()}));
        }
        QString saida;
        QVERIFY2(TestEnv::upgradeDatabases(dir.path(), &saida) == 0, qPrintable(saida));
        for (const QString &passo : passos())
            QVERIFY2(saida.contains(QStringLiteral("Zelbo.fdb: ") + passo), qPrintable(saida));
        DbConnection db;
        QVERIFY(db.open(TestEnv::embedded(arquivo)));
        QCOMPARE(fontes(db), antes);
        QCOMPARE(conta(db, QStringLiteral("SELECT COUNT(*) FROM ATUALIZACAO_BANCO")), passos().size());
        QCOMPARE(AtualizacaoBanco::pendencia(db), QString());
        const QString diferenca = ContagemEstoque::diferenca(db);
        QVERIFY2(diferenca.isEmpty(), qPrintable(diferenca));
    }

    // A row of the record that names no step as written (typed by hand in
    // capitals, or without the extension) is read alike by db/upgrade and
    // by the program: both name it as a step this version does not know,
    // and db/upgrade runs nothing.
    void registroEscritoAMao_data()
    {
        QTest::addColumn<QString>("passo");
        QTest::addColumn<QString>("escrito");
        QTest::newRow("capitals") << passos().constFirst() << passos().constFirst().toUpper();
        QTest::newRow("no extension") << passos().constLast() << passos().constLast().chopped(4);
    }

    void registroEscritoAMao()
    {
        QFETCH(QString, passo);
        QFETCH(QString, escrito);
        QTemporaryDir dir;
        const QString arquivo = TestEnv::copyDatabase(QStringLiteral("Zelbo.fdb"), dir.path());
        {
            DbConnection db;
            QVERIFY(db.open(TestEnv::embedded(arquivo)));
            QVERIFY(db.Execute(QStringLiteral("UPDATE ATUALIZACAO_BANCO SET NOME = ? WHERE NOME = ?"), {escrito, passo}));
        }
        QString saida;
        QVERIFY2(TestEnv::upgradeDatabases(dir.path(), &saida) != 0, qPrintable(saida));
        QVERIFY2(saida.contains(QStringLiteral("passo %1, que esta versão não conhece").arg(escrito)), qPrintable(saida));
        QVERIFY2(!saida.contains(QStringLiteral("Zelbo.fdb: ") + passo), qPrintable(saida));
        DbConnection db;
        QVERIFY(db.open(TestEnv::embedded(arquivo)));
        const QString programa = AtualizacaoBanco::pendencia(db);
        QVERIFY2(programa.contains(QStringLiteral("passo %1, que esta versão não conhece").arg(escrito)),
                 qPrintable(programa));
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM ATUALIZACAO_BANCO WHERE NOME = ?"), {passo}).toInt(), 0);
    }

    // A local database another program holds (here this test's own engine)
    // is named as held, in Portuguese, with what to do, not with the
    // engine's words; and nothing is recorded.
    void bancoAbertoPorOutroPrograma()
    {
        QTemporaryDir dir;
        const QString arquivo = TestEnv::copyDatabase(QStringLiteral("Zelbo.fdb"), dir.path());
        DbConnection db;
        QVERIFY(db.open(TestEnv::embedded(arquivo)));
        QVERIFY(db.Execute(QStringLiteral("DELETE FROM ATUALIZACAO_BANCO WHERE NOME = ?"), {passos().constLast()}));
        QString saida;
        QVERIFY2(TestEnv::upgradeDatabases(dir.path(), &saida) != 0, qPrintable(saida));
        QVERIFY2(saida.contains(QStringLiteral("Zelbo.fdb está aberto por outro programa"))
                     && saida.contains(QStringLiteral("Feche o programa ou espere")),
                 qPrintable(saida));
        QVERIFY2(!saida.contains(QStringLiteral("I/O error")) && !saida.contains(QStringLiteral("engine instance")),
                 qPrintable(saida));
        QCOMPARE(conta(db, QStringLiteral("SELECT COUNT(*) FROM ATUALIZACAO_PARADA")), 0);
    }

    // Steps 007 and 008 find many label requests stored more than once (as
    // written, or as "077" and "77"): each names as many requests as fit,
    // each with its ranges and how far labels were drawn from them, and how
    // many more requests there are; what to do is said once.
    void solicitacoesRepetidasDemais_data()
    {
        QTest::addColumn<QString>("passo");
        QTest::addColumn<QString>("outraForma");
        QTest::newRow("007") << QStringLiteral("007-solicitacao-de-etiqueta-unica.sql") << QStringLiteral("%1");
        QTest::newRow("008") << QStringLiteral("008-solicitacao-de-etiqueta-numero.sql") << QStringLiteral("0%1");
    }

    void solicitacoesRepetidasDemais()
    {
        QFETCH(QString, passo);
        QFETCH(QString, outraForma);
        QTemporaryDir dir;
        QString script = TestEnv::mainSchema();
        // 60 requests, each stored twice: the first range drawn from up to
        // its 42nd label, the second never drawn from.
        script += QStringLiteral(
                      "SET TERM ^ ;\nEXECUTE BLOCK AS DECLARE I INTEGER = 100; BEGIN WHILE (I < 160) DO BEGIN "
                      "INSERT INTO ETIQUETA (CODIGO, SOLICITACAO, DATA, NUMERO_INICIAL, NUMERO_FINAL, ULTIMO_NUMERO) "
                      "VALUES (:I * 2, :I, CURRENT_DATE, 2024000001 + :I * 100, 2024000100 + :I * 100, "
                      "2024000042 + :I * 100); "
                      "INSERT INTO ETIQUETA (CODIGO, SOLICITACAO, DATA, NUMERO_INICIAL, NUMERO_FINAL) "
                      "VALUES (:I * 2 + 1, '%1', CURRENT_DATE, 2025000001 + :I * 100, 2025000100 + :I * 100); "
                      "I = I + 1; END END^\nSET TERM ; ^\nCOMMIT;\n")
                      .arg(outraForma.arg(QStringLiteral("' || :I || '")));
        TestEnv::createDatabase(dir.filePath(QStringLiteral("Zelbo.fdb")), script);
        QString saida;
        QVERIFY2(TestEnv::upgradeDatabases(dir.path(), &saida) != 0, qPrintable(saida));
        QVERIFY2(saida.contains(QStringLiteral("parou no passo ") + passo), qPrintable(saida));
        const int nomeadas = int(saida.count(QStringLiteral("solicitação 1")));
        QVERIFY2(nomeadas >= 3, qPrintable(saida));
        QVERIFY2(saida.contains(QStringLiteral(" e mais %1 solicitações. Em cada solicitação").arg(60 - nomeadas)),
                 qPrintable(saida));
        // 008 shows each range's request as it was typed.
        const bool comoDigitada = outraForma != QStringLiteral("%1");
        QVERIFY2(saida.contains(QStringLiteral("solicitação 100: faixa 200%1 (2024010001 a 2024010100, tirados até "
                                               "2024010042), faixa 201%2 (2025010001 a 2025010100, nada tirado)")
                                    .arg(comoDigitada ? QStringLiteral(" \"100\"") : QString(),
                                         comoDigitada ? QStringLiteral(" \"0100\"") : QString())),
                 qPrintable(saida));
        QVERIFY2(saida.count(QStringLiteral("db/upgrade de novo")) == 1 && !saida.contains(QStringLiteral("truncation")),
                 qPrintable(saida));
    }
};

QTEST_GUILESS_MAIN(tst_Atualizacao)
#include "tst_Atualizacao.moc"
