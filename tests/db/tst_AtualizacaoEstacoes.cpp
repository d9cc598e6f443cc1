#include "tests/db/AtualizacaoTeste.h"

#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <thread>
#include <vector>

/** Workstations that keep trying to work on databases through a server while
 *  an upgrade runs, as staff opening the program meanwhile: each attaches as
 *  SYSDBA (as the INI of scripts/run.sh has them), reads every 50 ms while its
 *  connection lasts, and attaches again 50 ms after it was refused or lost. */
class Estacoes
{
public:
    explicit Estacoes(const QList<DbConnectParams> &bancos)
    {
        for (DbConnectParams banco : bancos) {
            // Each waits on the server as the program does, with the INI's
            // default bound: a call the run's closing cut may be left
            // unanswered by the server, and a desk then loses its connection
            // after the bound instead of waiting for ever.
            banco.statementTimeout = 60;
            for (int i = 0; i < 2; ++i)
                mFios.emplace_back([this, banco] { trabalha(banco); });
        }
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

/** db/upgrade --fechar-conexoes through a Firebird server while
 *  workstations keep trying to get in, however the run ends. */
class tst_AtualizacaoEstacoes : public QObject, private AtualizacaoTeste
{
    Q_OBJECT

private slots:
    // Through a server --fechar-conexoes keeps every workstation out while
    // the run holds the database, though staff keep opening the program
    // (desks as SYSDBA attaching every 50 ms through the whole run): the run
    // ends as a quiet run of the same command does and leaves the same data.
    // Whatever ends it (a step that stops, SIGTERM, Ctrl+C, a terminal that
    // hangs up, a closing the server refuses), the database is open to the
    // workstations afterwards.
    void estacoesTentandoEntrar_data()
    {
        QTest::addColumn<QString>("fim");
        QTest::newRow("run finishes") << QStringLiteral("termina");
        QTest::newRow("a step stops") << QStringLiteral("passo");
        QTest::newRow("SIGTERM") << QStringLiteral("SIGTERM");
        QTest::newRow("Ctrl+C") << QStringLiteral("SIGINT");
        QTest::newRow("hang-up") << QStringLiteral("SIGHUP");
        QTest::newRow("closing refused") << QStringLiteral("recusa");
    }

    void estacoesTentandoEntrar()
    {
        QFETCH(QString, fim);
        ZELBO_SERVIDOR_DO_PROGRAMA();
        const bool sinal = fim.startsWith(QLatin1String("SIG"));
        // Where the run holds the database closed: held at its first step
        // until the desks were refused, then let go (a run of a few steps
        // may end before a desk tries again).
        const bool segura = sinal || fim == QLatin1String("termina") || fim == QLatin1String("passo");
        QString mais;
        if (segura) {
            // Made by a version that recorded steps: the run is held at its first.
            mais = QStringLiteral("CREATE TABLE ATUALIZACAO_BANCO (NOME VARCHAR(100) NOT NULL PRIMARY KEY, "
                                  "DATA TIMESTAMP);\n");
        }
        if (fim == QLatin1String("passo")) {
            // A label request stored twice: step 007 stops.
            mais += QStringLiteral("INSERT INTO ETIQUETA (CODIGO, SOLICITACAO, DATA, NUMERO_INICIAL, NUMERO_FINAL) "
                                   "VALUES (1, '77', CURRENT_DATE, 2025000001, 2025000100);\n"
                                   "INSERT INTO ETIQUETA (CODIGO, SOLICITACAO, DATA, NUMERO_INICIAL, NUMERO_FINAL) "
                                   "VALUES (2, '77', CURRENT_DATE, 2025000101, 2025000200);\n");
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
        if (segura)
            QVERIFY2(seguraNoRegistro(params, trava), qPrintable(trava.lastError()));

        Estacoes estacoes({params, teste});
        QProcess upgrade;
        const auto sempreCorta = qScopeGuard([&upgrade, &trava] {
            trava.RollbackTrans();
            corta(upgrade);
        });
        inicia(upgrade, argumentos);
        QVERIFY(upgrade.waitForStarted());
        if (segura) {
            if (!esperaChegar(upgrade, params))
                QFAIL(upgrade.readAll().constData());
        }
        if (segura && !sinal) {
            // The desks try again and are refused while it holds it.
            QVERIFY2(TestEnv::ate([&estacoes] { return estacoes.recusadas() > 0; },
                                  [&upgrade] { return upgrade.state() == QProcess::Running; }),
                     upgrade.readAll().constData());
            trava.RollbackTrans();
        }
        if (sinal) {
            // SIGTERM as `kill PID` sends it; Ctrl+C and a hang-up reach
            // every process of the terminal's group.
            if (fim == QLatin1String("SIGTERM"))
                ::kill(pid_t(upgrade.processId()), SIGTERM);
            else
                ::kill(-pid_t(upgrade.processId()), fim == QLatin1String("SIGINT") ? SIGINT : SIGHUP);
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
};

QTEST_GUILESS_MAIN(tst_AtualizacaoEstacoes)
#include "tst_AtualizacaoEstacoes.moc"
