#include "platform/db/ErroBanco.h"
#include "session/FBDataProvider.h"
#include "session/Mensagens.h"
#include "tests/db/AtualizacaoTeste.h"
#include "tests/support/ContagemEstoque.h"

#include <QCoreApplication>
#include <QDate>
#include <QHostInfo>
#include <QMessageBox>
#include <QProcessEnvironment>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

/** db/upgrade through a Firebird server: it runs only with the database to
 *  itself, closes it to the workstations when told to and opens it again,
 *  works on the main databases the server has, and says at every end what
 *  it did to each. */
class tst_AtualizacaoServidor : public QObject, private AtualizacaoTeste
{
    Q_OBJECT

private slots:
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
        ZELBO_SERVIDOR_DO_PROGRAMA();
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
            QVERIFY(semUltimoPasso(dir.path()));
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

    // A run killed outright (SIGKILL) while it holds the database leaves it
    // closed: a workstation is told so in Portuguese, a run without
    // --fechar-conexoes says what opens it, and db/upgrade --fechar-conexoes
    // finishes the upgrade and opens it, through the server or on the
    // server's machine once the server let the file go.
    void fechadoPorExecucaoMorta_data()
    {
        QTest::addColumn<bool>("local");
        QTest::newRow("through the server") << false;
        QTest::newRow("locally") << true;
    }

    void fechadoPorExecucaoMorta()
    {
        QFETCH(bool, local);
        ZELBO_SERVIDOR_DO_PROGRAMA();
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
        const QString parada = iniciaAteATrava(upgrade, argumentos, params);
        QVERIFY2(parada.isEmpty(), qPrintable(parada));
        corta(upgrade);
        trava.RollbackTrans();
        // The server lets the file of the lock go too: the step's trigger
        // reaches it from this machine's engine.
        if (local)
            trava.close();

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

        // Refused while what the killed run started still ends on the server
        // (and, locally, while the server holds the file).
        if (local)
            argumentos = QStringList{TestEnv::sourceDir() + QStringLiteral("/db/upgrade"),
                                     QStringLiteral("--fechar-conexoes"), dir.path()};
        const auto ocupado = [local](const QString &texto) {
            return texto.contains(QStringLiteral("outra execução do db/upgrade"))
                   || (local && texto.contains(QStringLiteral("está aberto por outro programa")));
        };
        const QDeadlineTimer fim(120000);
        int rc = TestEnv::run(QStringLiteral("bash"), argumentos, &saida);
        while (rc != 0 && ocupado(saida) && !fim.hasExpired()) {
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

    // The attachment that holds a database for the run ends (its isql
    // killed) just as the run writes to it: the run does not die with it,
    // says why that database was not upgraded, and ends saying what was
    // done to each database. The next run upgrades what is left.
    void seguradorMorto_data()
    {
        QTest::addColumn<QString>("banco");
        QTest::newRow("first database") << QStringLiteral("Zelbo.fdb");
        QTest::newRow("second database") << QStringLiteral("ZelboTeste.fdb");
    }

    void seguradorMorto()
    {
        QFETCH(QString, banco);
        ZELBO_SERVIDOR_DO_PROGRAMA();
        QTemporaryDir dir;
        const QString ultimo = passos().constLast();
        for (const QString &nome : {QStringLiteral("Zelbo.fdb"), QStringLiteral("ZelboTeste.fdb")})
            QVERIFY(semUltimoPasso(dir.path(), nome));
        // An isql-fb before the real one: the run's holder of banco (the
        // isql that reads its statements from its input) is killed as the
        // first of them arrives.
        QTemporaryDir falso;
        const QString real = QStandardPaths::findExecutable(QStringLiteral("isql-fb"));
        QVERIFY(!real.isEmpty());
        QFile isql(falso.filePath(QStringLiteral("isql-fb")));
        QVERIFY(isql.open(QIODevice::WriteOnly));
        isql.write(QStringLiteral("#!/bin/bash\n"
                                  "for a in \"$@\"; do [[ \"$a\" == -i ]] && exec '%1' \"$@\"; done\n"
                                  "[[ \"${!#}\" == */%2 ]] || exec '%1' \"$@\"\n"
                                  "IFS= read -r _\n"
                                  "kill -KILL $$\n")
                       .arg(real, banco)
                       .toUtf8());
        isql.close();
        QVERIFY(isql.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));

        QProcess upgrade;
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.insert(QStringLiteral("PATH"), falso.path() + QLatin1Char(':') + ambiente.value(QStringLiteral("PATH")));
        upgrade.setProcessEnvironment(ambiente);
        const auto sempreCorta = qScopeGuard([&upgrade] { corta(upgrade); });
        inicia(upgrade, argumentosServidor(dir.path()));
        QVERIFY(upgrade.waitForFinished(300000));
        const QString saida = QString::fromUtf8(upgrade.readAll());
        QVERIFY2(upgrade.exitStatus() == QProcess::NormalExit && upgrade.exitCode() == 1, qPrintable(saida));
        QVERIFY2(saida.contains(QStringLiteral("não foi possível abrir %1:%2/%3").arg(mServidor->host(), dir.path(), banco)),
                 qPrintable(saida));
        const bool primeiro = banco == QLatin1String("Zelbo.fdb");
        QVERIFY2(saida.contains(primeiro ? QStringLiteral("Zelbo.fdb não foi atualizado (nenhum passo feito)")
                                         : QStringLiteral("Zelbo.fdb está atualizado (1 passo feito agora)"))
                     && saida.contains(primeiro ? QStringLiteral("ZelboTeste.fdb não foi atualizado (a execução "
                                                                 "terminou antes de chegar a ele)")
                                                : QStringLiteral("ZelboTeste.fdb não foi atualizado (nenhum passo feito)")),
                 qPrintable(saida));

        QString depois;
        QVERIFY2(TestEnv::run(QStringLiteral("bash"), argumentosServidor(dir.path()), &depois) == 0, qPrintable(depois));
        QVERIFY2(depois.contains(QStringLiteral("ZelboTeste.fdb: ") + ultimo)
                     && depois.contains(QStringLiteral("Zelbo.fdb: ") + ultimo) == primeiro,
                 qPrintable(depois));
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
        ZELBO_SERVIDOR_DO_PROGRAMA();
        QTemporaryDir dir;
        const QString arquivo = dir.filePath(QStringLiteral("Zelbo.fdb"));
        if (teste != QLatin1String("nenhum"))
            QVERIFY(semUltimoPasso(dir.path()));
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
};

QTEST_GUILESS_MAIN(tst_AtualizacaoServidor)
#include "tst_AtualizacaoServidor.moc"
