#include "tests/db/AtualizacaoTeste.h"
#include "tests/support/ContagemEstoque.h"

#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

/** db/upgrade through a Firebird server, cut in the middle of a step: the
 *  run killed, a second run beside it, the server's process ended. What
 *  the cut run began never commits after it, and the next run finishes with
 *  the counts of an uncut upgrade. */
class tst_AtualizacaoCorte : public QObject, private AtualizacaoTeste
{
    Q_OBJECT

private slots:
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
        ZELBO_SERVIDOR_DO_PROGRAMA();
        QTemporaryDir dir;
        const QString arquivo = dir.filePath(QStringLiteral("Zelbo.fdb"));
        TestEnv::createDatabase(arquivo, esquemaAntigo());
        // With a server db/upgrade takes both main databases.
        QVERIFY(QFile::copy(arquivo, dir.filePath(QStringLiteral("ZelboTeste.fdb"))));

        const DbConnectParams params = mServidor->conexao(arquivo);
        auto ddl = conecta(params);
        QVERIFY2(ddl->isOpen(), qPrintable(ddl->lastError()));
        const int bolsas = conta(*ddl, QStringLiteral("SELECT COUNT(*) FROM BOLSA_ESTOQUE"));
        ddl.reset();
        auto trava = std::make_unique<DbConnection>();
        const QString armada = armaTrava(params, *trava, tabela);
        QVERIFY2(armada.isEmpty(), qPrintable(armada));

        QProcess upgrade;
        // A failed check must not leave the upgrade waiting on the lock.
        const auto sempreCorta = qScopeGuard([&upgrade] { corta(upgrade); });
        const QString parada = iniciaAteATrava(upgrade, argumentosServidor(dir.path()), params);
        QVERIFY2(parada.isEmpty(), qPrintable(parada));
        const QString feito = QString::fromUtf8(upgrade.readAll()).trimmed();
        QVERIFY2(feito.endsWith(passo), qPrintable(QStringLiteral("held in another step: ") + feito));
        corta(upgrade);
        QCOMPARE(upgrade.exitStatus(), QProcess::CrashExit);
        ddl = conecta(params);
        QVERIFY(semIsql(*ddl));
        trava->RollbackTrans();
        QVERIFY(ddl->Execute(QStringLiteral("DROP TRIGGER TRAVA_ATUALIZACAO_TRG")));
        QCOMPARE(conta(*ddl, QStringLiteral("SELECT COUNT(*) FROM ATUALIZACAO_BANCO WHERE NOME = '%1'").arg(passo)), 0);
        ddl.reset();
        trava.reset();

        QString saida;
        QVERIFY2(TestEnv::run(QStringLiteral("bash"), argumentosServidor(dir.path()), &saida) == 0, qPrintable(saida));
        auto db = conecta(params);
        QCOMPARE(conta(*db, QStringLiteral("SELECT COUNT(*) FROM ATUALIZACAO_BANCO")), passos().size());
        QCOMPARE(conta(*db, QStringLiteral("SELECT COUNT(*) FROM BOLSA_ESTOQUE")), bolsas);
        QVERIFY(conta(*db, QStringLiteral("SELECT COUNT(*) FROM %1").arg(tabela)) > 0);
        QString diferenca = ContagemEstoque::diferenca(*db);
        QVERIFY2(diferenca.isEmpty(), qPrintable(diferenca));
        db.reset();

        QVERIFY2(TestEnv::run(QStringLiteral("bash"), argumentosServidor(dir.path()), &saida) == 0, qPrintable(saida));
        QVERIFY2(saida.contains(QStringLiteral("já estão atualizados")), qPrintable(saida));
        db = conecta(params);
        diferenca = ContagemEstoque::diferenca(*db);
        QVERIFY2(diferenca.isEmpty(), qPrintable(diferenca));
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
        ZELBO_SERVIDOR_DO_PROGRAMA();
        QTemporaryDir dir;
        const QString arquivo = bancoAntigo(dir.path());
        const DbConnectParams params = mServidor->conexao(arquivo);
        auto trava = std::make_unique<DbConnection>();
        const QString armada = armaTrava(params, *trava, QStringLiteral("ESTOQUE_CONTAGEM_MES"));
        QVERIFY2(armada.isEmpty(), qPrintable(armada));

        QProcess primeira;
        const auto sempreCorta = qScopeGuard([&primeira] { corta(primeira); });
        const QString parada = iniciaAteATrava(primeira, argumentosServidor(dir.path()), params);
        QVERIFY2(parada.isEmpty(), qPrintable(parada));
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
        auto ddl = conecta(params);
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
        auto db = conecta(params);
        QCOMPARE(conta(*db, QStringLiteral("SELECT COUNT(*) FROM ATUALIZACAO_BANCO")), passos().size());
        QCOMPARE(conta(*db, QStringLiteral("SELECT COUNT(*) FROM ATUALIZACAO_PARADA")), 0);
        const QString diferenca = ContagemEstoque::diferenca(*db);
        QVERIFY2(diferenca.isEmpty(), qPrintable(diferenca));
    }

    // A run killed between linking admin to the administrator's employee in
    // the security database and recording that link leaves what the next
    // run needs to finish the record: admin linked once, the link recorded
    // as a run never cut records it.
    void corteNaLigacaoDoAdmin()
    {
        ZELBO_SERVIDOR_DO_PROGRAMA();
        QTemporaryDir dir;
        // A site made before the registers a new one starts with: no
        // employee, admin without one.
        const QString arquivo = TestEnv::copyDatabase(QStringLiteral("Zelbo.fdb"), dir.path());
        TestEnv::copyDatabase(QStringLiteral("ZelboTeste.fdb"), dir.path());
        const QString seguranca = TestEnv::copyDatabase(QStringLiteral("Kq.fdb"), dir.path());
        const DbConnectParams params = mServidor->conexao(arquivo);
        {
            auto ddl = conecta(params);
            QVERIFY2(ddl->isOpen(), qPrintable(ddl->lastError()));
            for (const char *sql : {"DELETE FROM FUNCIONARIO WHERE CODIGO <> 0",
                                    "ALTER SEQUENCE FUNCIONARIO_GEN RESTART WITH 0",
                                    "DELETE FROM ATUALIZACAO_BANCO WHERE NOME >= '019-cadastros-iniciais.sql'"})
                QVERIFY2(ddl->Execute(QString::fromLatin1(sql)), qPrintable(ddl->lastError()));
            // A security database of a version that did not keep a
            // user's employee, as the upgrade finds it.
            auto kq = conecta(mServidor->conexao(seguranca));
            QVERIFY2(kq->Execute(QStringLiteral("DROP TRIGGER USUARIO_FUNCIONARIO_FIXO"))
                         && kq->Execute(QStringLiteral("UPDATE USUARIO SET FUNCIONARIO = NULL WHERE CODIGO = 1")),
                     qPrintable(kq->lastError()));
        }
        auto trava = std::make_unique<DbConnection>();
        QVERIFY2(seguraNaLinha(params, *trava, QStringLiteral("ATUALIZACAO_VALOR_ALTERADO"),
                               QStringLiteral("NEW.TABELA = 'USUARIO' AND NEW.DEPOIS = '1'")),
                 qPrintable(trava->lastError()));

        QProcess upgrade;
        const auto sempreCorta = qScopeGuard([&upgrade] { corta(upgrade); });
        const QString parada = iniciaAteATrava(upgrade, argumentosServidor(dir.path()), params);
        QVERIFY2(parada.isEmpty(), qPrintable(parada));
        corta(upgrade);
        QCOMPARE(upgrade.exitStatus(), QProcess::CrashExit);
        auto ddl = conecta(params);
        QVERIFY(semIsql(*ddl));
        trava->RollbackTrans();
        QVERIFY(ddl->Execute(QStringLiteral("DROP TRIGGER TRAVA_REGISTRO_TRG")));
        ddl.reset();
        trava.reset();
        const QString ligacao = QStringLiteral("SELECT COALESCE(FUNCIONARIO, 0) FROM USUARIO WHERE CODIGO = 1");
        {
            auto kq = conecta(mServidor->conexao(seguranca));
            QCOMPARE(conta(*kq, ligacao), 1);
        }

        QString saida;
        QVERIFY2(TestEnv::run(QStringLiteral("bash"), argumentosServidor(dir.path()), &saida) == 0, qPrintable(saida));
        auto db = conecta(params);
        const QString registro = QStringLiteral(
            "SELECT LIST(COALESCE(ANTES, '<nulo>') || '>' || COALESCE(DEPOIS, '<nulo>')) FROM ATUALIZACAO_VALOR_ALTERADO "
            "WHERE PASSO = '019-cadastros-iniciais.sql' AND TABELA = 'USUARIO' AND COLUNA = 'FUNCIONARIO' AND CHAVE = 1");
        QCOMPARE(db->scalar(registro).toString(), QStringLiteral("<nulo>>1"));
        auto kq = conecta(mServidor->conexao(seguranca));
        QCOMPARE(conta(*kq, ligacao), 1);
    }

    // The server's process ends while a step runs: the run says that the
    // connection fell, that where it stopped could not be recorded, and what
    // to do. Run again once the server is back, the step runs from its
    // start and the upgrade finishes.
    void servidorCaiNoPasso()
    {
        TestEnv::ServidorFirebird servidor;
        ZELBO_INICIA_SERVIDOR(servidor);
        QTemporaryDir dir;
        const QString arquivo = bancoAntigo(
            dir.path(), QStringLiteral("CREATE TABLE ATUALIZACAO_BANCO (NOME VARCHAR(100) NOT NULL PRIMARY KEY, "
                                       "DATA TIMESTAMP);\n"));
        DbConnection trava;
        QVERIFY2(seguraNoRegistro(servidor.conexao(arquivo), trava), qPrintable(trava.lastError()));
        const auto argumentos = [&servidor, &dir] { return argumentosServidor(servidor.host(), dir.path()); };

        QProcess upgrade;
        const auto sempreCorta = qScopeGuard([&upgrade] { corta(upgrade); });
        const QString parada = iniciaAteATrava(upgrade, argumentos(), servidor.conexao(arquivo));
        QVERIFY2(parada.isEmpty(), qPrintable(parada));
        ::kill(pid_t(servidor.pid()), SIGKILL);
        QVERIFY(upgrade.waitForFinished(300000));
        const QString saida = QString::fromUtf8(upgrade.readAll());
        QVERIFY2(upgrade.exitStatus() == QProcess::NormalExit && upgrade.exitCode() == 1, qPrintable(saida));
        const QString passo = passos().constFirst();
        for (const QString &texto :
             {QStringLiteral("parou no passo ") + passo, QStringLiteral("A conexão com o servidor Firebird caiu"),
              QStringLiteral("não foi possível registrar em Zelbo.fdb onde a atualização parou"),
              QStringLiteral("o passo %1 roda de novo desde o início").arg(passo)})
            QVERIFY2(saida.contains(texto), qPrintable(texto + QStringLiteral("\n") + saida));
        QVERIFY2(!saida.contains(QStringLiteral("Corrija o que foi indicado")), qPrintable(saida));

        // What the run said is what the database holds.
        trava.close();
        servidor.parar();
        ZELBO_INICIA_SERVIDOR(servidor);
        {
            DbConnection db;
            QVERIFY2(db.open(servidor.conexao(arquivo)), qPrintable(db.lastError()));
            QCOMPARE(conta(db, QStringLiteral("SELECT COUNT(*) FROM ATUALIZACAO_PARADA")), 0);
            QCOMPARE(conta(db, QStringLiteral("SELECT COUNT(*) FROM ATUALIZACAO_BANCO")), 0);
        }
        QString depois;
        QVERIFY2(TestEnv::run(QStringLiteral("bash"), argumentos(), &depois) == 0, qPrintable(depois));
        QVERIFY2(depois.contains(QStringLiteral("Zelbo.fdb: ") + passo), qPrintable(depois));
        DbConnection db;
        QVERIFY2(db.open(servidor.conexao(arquivo)), qPrintable(db.lastError()));
        QCOMPARE(conta(db, QStringLiteral("SELECT COUNT(*) FROM ATUALIZACAO_BANCO")), passos().size());
        const QString diferenca = ContagemEstoque::diferenca(db);
        QVERIFY2(diferenca.isEmpty(), qPrintable(diferenca));
    }
};

QTEST_GUILESS_MAIN(tst_AtualizacaoCorte)
#include "tst_AtualizacaoCorte.moc"
