#include "platform/db/DbConnection.h"
#include "tests/support/ServidorFirebird.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>

#include <memory>

#include <signal.h>
#include <unistd.h>

namespace {

const QStringList kBancos{QStringLiteral("Zelbo.fdb"), QStringLiteral("ZelboTeste.fdb"), QStringLiteral("Kq.fdb"),
                          QStringLiteral("ZelboFoto.fdb"), QStringLiteral("KqCep.fdb")};

} // namespace

/** db/create through a Firebird server makes each database under its own
 *  name, so a run cut short (killed outright, as a power cut or a closed
 *  terminal) leaves it there half made. Each database it makes there
 *  carries a mark written last (in Kq.fdb with the administrator): a run
 *  again makes what has none, and db/upgrade refuses to work on a folder
 *  that holds one, saying to run db/create. The databases a case does not
 *  cut are db/create's, copied in beforehand, so that each run makes only
 *  the one the case is about. */
class tst_CriacaoInterrompida : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestEnv::ServidorFirebird> mServidor;
    const QString mSenha = QStringLiteral("Dono;da#criacao");
    int mPastas = 0;

    /** A new folder of the server's. */
    QString pasta()
    {
        const QString dir = mServidor->pasta() + QStringLiteral("/caso") + QString::number(++mPastas);
        QDir().mkpath(dir);
        return dir;
    }

    DbConnectParams conexao(const QString &arquivo) const
    {
        DbConnectParams p = TestEnv::ServidorFirebird::conexao(mServidor->host(), arquivo);
        p.user = QStringLiteral("SYSDBA");
        p.password = mSenha;
        return p;
    }

    /** A number the database at arquivo answers, -1 when it cannot. */
    int conta(const QString &arquivo, const QString &sql) const
    {
        DbConnection db;
        if (!db.open(conexao(arquivo)))
            return -1;
        const QVariant n = db.scalar(sql);
        return n.isValid() ? n.toInt() : -1;
    }

    /** Arguments of db/create or db/upgrade (script) on dir through the
     *  server, with opcoes before the folder. */
    QStringList argumentos(const QString &script, const QString &dir, const QStringList &opcoes = {}) const
    {
        return QStringList{TestEnv::sourceDir() + QStringLiteral("/db/") + script, QStringLiteral("--host"),
                           mServidor->host(), QStringLiteral("--user"), QStringLiteral("SYSDBA"),
                           QStringLiteral("--password"), mSenha}
               + opcoes + QStringList{dir};
    }

    /** Runs db/create or db/upgrade to its end: its exit code, what it said in saida. */
    int roda(const QString &script, const QString &dir, QString *saida, const QStringList &opcoes = {}) const
    {
        return TestEnv::run(QStringLiteral("env"),
                            QStringList{QStringLiteral("ZELBO_ADMIN_PASSWORD=") + QLatin1String(TestEnv::adminPassword),
                                        QStringLiteral("bash")}
                                + argumentos(script, dir, opcoes),
                            saida);
    }

    /** Until the server let go every attachment to the databases of dir
     *  but the test's own (a killed run's, which it ends once it sees the
     *  client gone). */
    bool semConexoes(const QString &dir) const
    {
        return TestEnv::ate([&] {
            for (const QString &banco : kBancos) {
                const QString arquivo = dir + QLatin1Char('/') + banco;
                if (QFileInfo::exists(arquivo)
                    && conta(arquivo, QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$SYSTEM_FLAG = 0 "
                                                     "AND MON$ATTACHMENT_ID <> CURRENT_CONNECTION"))
                           > 0)
                    return false;
            }
            return true;
        });
    }

    /** Whether db/create finished the database at arquivo it made through
     *  the server: its mark and, in Kq.fdb, the administrator. */
    QString marcado(const QString &arquivo) const
    {
        if (conta(arquivo, QStringLiteral("SELECT COUNT(*) FROM CRIACAO_CONCLUIDA")) != 1)
            return arquivo + QStringLiteral(" has no mark");
        if (arquivo.endsWith(QStringLiteral("/Kq.fdb"))
            && conta(arquivo, QStringLiteral("SELECT COUNT(*) FROM USUARIO WHERE LOGIN = 'admin'")) != 1)
            return arquivo + QStringLiteral(" has no administrator");
        return {};
    }

private slots:
    void initTestCase()
    {
        if (!TestEnv::ServidorFirebird::disponivel())
            QSKIP("no Firebird server installed (firebird3.0-server)");
        mServidor = std::make_unique<TestEnv::ServidorFirebird>();
        QString erro;
        QVERIFY2(mServidor->iniciar(&erro, QStringLiteral("SYSDBA"), mSenha), qPrintable(erro));
    }

    // Killed in the middle of the main schema's steps, as the security
    // database appears, once it has its tables and no administrator, and as
    // the last one appears: db/upgrade then does no step and names the
    // database, saying to run db/create; db/create run again says it is
    // making it again and finishes, each database it made carrying its mark
    // (Kq.fdb its administrator), and db/upgrade takes the folder.
    void corte_data()
    {
        QTest::addColumn<QString>("banco");
        QTest::addColumn<int>("passos");
        QTest::addColumn<QString>("tabela");
        // A run of db/upgrade on the finished folder costs a few seconds:
        // one case has it.
        QTest::addColumn<bool>("atualiza");
        QTest::newRow("Zelbo.fdb, 15 steps") << QStringLiteral("Zelbo.fdb") << 15 << QString() << false;
        QTest::newRow("Kq.fdb appears") << QStringLiteral("Kq.fdb") << 0 << QString() << false;
        QTest::newRow("Kq.fdb, tables and no administrator") << QStringLiteral("Kq.fdb") << 0
                                                              << QStringLiteral("USUARIO") << true;
        QTest::newRow("KqCep.fdb appears") << QStringLiteral("KqCep.fdb") << 0 << QString() << false;
    }

    void corte()
    {
        QFETCH(QString, banco);
        QFETCH(int, passos);
        QFETCH(QString, tabela);
        QFETCH(bool, atualiza);
        const QString dir = pasta();
        // The others are there already: the run makes the one cut.
        for (const QString &outro : kBancos)
            if (outro != banco)
                TestEnv::copyDatabase(outro, dir);
        const QString arquivo = dir + QLatin1Char('/') + banco;

        QProcess create;
        create.setProcessChannelMode(QProcess::MergedChannels);
        create.setChildProcessModifier([] { ::setpgid(0, 0); });
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.insert(QStringLiteral("ZELBO_ADMIN_PASSWORD"), QLatin1String(TestEnv::adminPassword));
        create.setProcessEnvironment(ambiente);
        const auto sempreCorta = qScopeGuard([&create] {
            if (create.state() != QProcess::NotRunning) {
                ::kill(-pid_t(create.processId()), SIGKILL);
                create.waitForFinished(30000);
            }
        });
        create.start(QStringLiteral("bash"), argumentos(QStringLiteral("create"), dir));
        QVERIFY(create.waitForStarted());
        const auto rodando = [&create] { return create.state() != QProcess::NotRunning; };
        QVERIFY2(TestEnv::ate([&] { return QFileInfo::exists(arquivo); }, rodando),
                 qPrintable(QString::fromUtf8(create.readAll())));
        if (passos > 0) {
            QVERIFY2(TestEnv::ate([&] {
                         return conta(arquivo, QStringLiteral("SELECT COUNT(*) FROM ATUALIZACAO_BANCO")) >= passos;
                     }, rodando),
                     qPrintable(QString::fromUtf8(create.readAll())));
        }
        if (!tabela.isEmpty()) {
            QVERIFY2(TestEnv::ate([&] {
                         return conta(arquivo, QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS "
                                                              "WHERE RDB$RELATION_NAME = '%1'").arg(tabela)) == 1;
                     }, rodando),
                     qPrintable(QString::fromUtf8(create.readAll())));
        }
        QVERIFY2(create.state() == QProcess::Running, qPrintable(QString::fromUtf8(create.readAll())));
        ::kill(-pid_t(create.processId()), SIGKILL);
        QVERIFY(create.waitForFinished(30000));
        QVERIFY(semConexoes(dir));
        if (!tabela.isEmpty())
            QCOMPARE(conta(arquivo, QStringLiteral("SELECT COUNT(*) FROM USUARIO")), 0);

        QString saida;
        QCOMPARE(roda(QStringLiteral("upgrade"), dir, &saida), 1);
        QVERIFY2(saida.contains(banco + QStringLiteral(" em ") + dir)
                     && saida.contains(QStringLiteral("Rode db/create --host %1 %2 de novo").arg(mServidor->host(), dir)),
                 qPrintable(saida));
        QVERIFY2(!saida.contains(QStringLiteral(": 001-")), qPrintable(saida));

        const int fim = roda(QStringLiteral("create"), dir, &saida);
        QVERIFY2(fim == 0, qPrintable(saida));
        QVERIFY2(saida.contains(banco + QStringLiteral(" em ") + dir
                                + QStringLiteral(" não terminou de ser criado (uma execução do db/create foi "
                                                 "interrompida): ele é criado de novo.")),
                 qPrintable(saida));
        const QString falta = marcado(arquivo);
        QVERIFY2(falta.isEmpty(), qPrintable(falta + QLatin1Char('\n') + saida));
        if (banco == QStringLiteral("Zelbo.fdb"))
            QCOMPARE(conta(arquivo, QStringLiteral("SELECT COUNT(*) FROM ATUALIZACAO_BANCO")),
                     int(QDir(TestEnv::sourceDir() + QStringLiteral("/db/upgrade.d"))
                             .entryList({QStringLiteral("*.sql")}, QDir::Files)
                             .size()));
        if (atualiza)
            QCOMPARE(roda(QStringLiteral("upgrade"), dir, &saida), 0);
    }

    // Killed once every database is finished, as it makes the desks' user
    // on the server (an isql-fb before the real one holds that step until
    // the kill): run again, it finds nothing to make and makes the user, with
    // whom a desk then connects.
    void cortadoAntesDoUsuarioDasEstacoes()
    {
        const QString dir = pasta();
        for (const QString &banco : kBancos)
            if (banco != QStringLiteral("KqCep.fdb"))
                TestEnv::copyDatabase(banco, dir);
        const QString isql = QStandardPaths::findExecutable(QStringLiteral("isql-fb"));
        QVERIFY(!isql.isEmpty());
        QTemporaryDir embrulho;
        const QString marca = embrulho.filePath(QStringLiteral("no-usuario"));
        const QString falso = embrulho.filePath(QStringLiteral("isql-fb"));
        TestEnv::writeFile(falso, QStringLiteral("#!/bin/bash\n"
                                                 "entrada=\"$(cat)\"\n"
                                                 "if [[ \"$entrada\" == *'CREATE OR ALTER USER'* ]]; then\n"
                                                 "    : >'%1'\n"
                                                 "    exec sleep infinity\n"
                                                 "fi\n"
                                                 "exec '%2' \"$@\" <<<\"$entrada\"\n")
                                      .arg(marca, isql)
                                      .toUtf8());
        QVERIFY(QFile::setPermissions(falso, QFile::permissions(falso) | QFileDevice::ExeOwner));
        const QString senha = QStringLiteral("Balc;ao=2#y");
        const QStringList comSenha{QStringLiteral("--estacoes-password"), senha};

        QProcess create;
        create.setProcessChannelMode(QProcess::MergedChannels);
        create.setChildProcessModifier([] { ::setpgid(0, 0); });
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.insert(QStringLiteral("ZELBO_ADMIN_PASSWORD"), QLatin1String(TestEnv::adminPassword));
        ambiente.insert(QStringLiteral("PATH"), embrulho.path() + QLatin1Char(':') + ambiente.value(QStringLiteral("PATH")));
        create.setProcessEnvironment(ambiente);
        const auto sempreCorta = qScopeGuard([&create] {
            if (create.state() != QProcess::NotRunning) {
                ::kill(-pid_t(create.processId()), SIGKILL);
                create.waitForFinished(-1);
            }
        });
        create.start(QStringLiteral("bash"), argumentos(QStringLiteral("create"), dir, comSenha));
        QVERIFY(create.waitForStarted());
        create.closeWriteChannel();
        QVERIFY2(TestEnv::ate([&] { return QFileInfo::exists(marca); },
                              [&create] { return create.state() != QProcess::NotRunning; }),
                 qPrintable(QString::fromUtf8(create.readAll())));
        ::kill(-pid_t(create.processId()), SIGKILL);
        QVERIFY(create.waitForFinished(-1));
        QVERIFY(semConexoes(dir));
        const QString falta = marcado(dir + QStringLiteral("/KqCep.fdb"));
        QVERIFY2(falta.isEmpty(), qPrintable(falta));

        QString saida;
        QVERIFY2(roda(QStringLiteral("create"), dir, &saida, comSenha) == 0, qPrintable(saida));
        QVERIFY2(saida.contains(QStringLiteral("o usuário das estações ZELBO_ESTACAO tem no servidor %1 a senha de "
                                               "--estacoes-password")
                                    .arg(mServidor->host())),
                 qPrintable(saida));
        DbConnectParams p = conexao(dir + QStringLiteral("/Zelbo.fdb"));
        p.user = QString::fromLatin1(TestEnv::usuarioEstacoes);
        p.password = senha;
        DbConnection mesa;
        QVERIFY2(mesa.open(p), qPrintable(mesa.lastError() + QLatin1Char('\n') + saida));
        QVERIFY2(mesa.Execute(QStringLiteral("SELECT COUNT(*) FROM DOACAO")), qPrintable(mesa.lastError()));
    }

    // A database left unfinished that someone wrote to meanwhile is not
    // made again over what it holds: db/create names it, what it holds and
    // what to do, and makes nothing.
    void incompletoComDados()
    {
        const QString dir = pasta();
        for (const QString &banco : kBancos)
            if (banco != QStringLiteral("Kq.fdb"))
                TestEnv::copyDatabase(banco, dir);
        const QString kq = dir + QStringLiteral("/Kq.fdb");
        QString saida;
        QVERIFY2(TestEnv::run(QStringLiteral("isql-fb"),
                              {QStringLiteral("-q"), QStringLiteral("-bail"), QStringLiteral("-user"),
                               QStringLiteral("SYSDBA"), QStringLiteral("-password"), mSenha},
                              &saida,
                              QStringLiteral("CREATE DATABASE '%1:%2';\n"
                                             "CREATE TABLE CRIACAO_CONCLUIDA (DATA TIMESTAMP NOT NULL);\n"
                                             "CREATE TABLE USUARIO (CODIGO INTEGER);\nCOMMIT;\n"
                                             "INSERT INTO USUARIO (CODIGO) VALUES (7);\nCOMMIT;\n")
                                  .arg(mServidor->host(), kq)
                                  .toUtf8())
                     == 0,
                 qPrintable(saida));

        QCOMPARE(roda(QStringLiteral("create"), dir, &saida), 1);
        QVERIFY2(saida.contains(QStringLiteral("Kq.fdb em %1 não terminou de ser criado (uma execução do db/create foi "
                                               "interrompida), mas já tem dados (USUARIO): nada foi criado.")
                                    .arg(dir)),
                 qPrintable(saida));
        QCOMPARE(conta(kq, QStringLiteral("SELECT COUNT(*) FROM USUARIO")), 1);
        QCOMPARE(roda(QStringLiteral("upgrade"), dir, &saida), 1);
        QVERIFY2(saida.contains(QStringLiteral("Kq.fdb em %1 não terminou de ser criado").arg(dir)), qPrintable(saida));
    }
};

QTEST_GUILESS_MAIN(tst_CriacaoInterrompida)
#include "tst_CriacaoInterrompida.moc"
