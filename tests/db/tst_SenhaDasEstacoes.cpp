#include "platform/db/DbConnection.h"
#include "tests/support/ServidorFirebird.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QTest>

#include <memory>

/** Every database user may change its own password, the desks' user too:
 *  one desk that does so leaves every other refused at its next connection.
 *  The administrator gives the password back with db/upgrade
 *  --estacoes-password, which changes only the server's users, so it does
 *  so whatever desks are attached, and says so. */
class tst_SenhaDasEstacoes : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestEnv::ServidorFirebird> mServidor;
    const QString mSenha = QStringLiteral("Dono;da#senha");

    DbConnectParams comoEstacao(const QString &arquivo, const QString &senha) const
    {
        DbConnectParams p = TestEnv::ServidorFirebird::conexao(mServidor->host(), arquivo);
        p.user = QString::fromLatin1(TestEnv::usuarioEstacoes);
        p.password = senha;
        return p;
    }

private slots:
    void initTestCase()
    {
        if (!TestEnv::ServidorFirebird::disponivel())
            QSKIP("no Firebird server installed (firebird3.0-server)");
        mServidor = std::make_unique<TestEnv::ServidorFirebird>();
        QString erro;
        // A site's server: only SYSDBA, with a password of the site's own.
        QVERIFY2(mServidor->iniciar(&erro, QStringLiteral("SYSDBA"), mSenha), qPrintable(erro));
    }

    // A desk changes the password while another stays attached; the way
    // back restores it for every desk, the attached one going on.
    void deVoltaComUmaEstacaoAberta()
    {
        const QString dir = mServidor->pasta() + QStringLiteral("/sitio");
        QVERIFY(QDir().mkpath(dir));
        TestEnv::copyAllDatabases(dir);
        const QString zelbo = dir + QStringLiteral("/Zelbo.fdb");
        const QString senha = QStringLiteral("Balc;ao=3#z");
        {
            DbConnectParams dono = TestEnv::ServidorFirebird::conexao(mServidor->host(), zelbo);
            dono.password = mSenha;
            DbConnection db;
            QVERIFY2(db.open(dono), qPrintable(db.lastError()));
            QVERIFY2(db.Execute(QStringLiteral("CREATE OR ALTER USER %1 PASSWORD 'Balc;ao=3#z'")
                                    .arg(QString::fromLatin1(TestEnv::usuarioEstacoes))),
                     qPrintable(db.lastError()));
        }
        DbConnection aberta;
        QVERIFY2(aberta.open(comoEstacao(zelbo, senha)), qPrintable(aberta.lastError()));
        {
            DbConnection trocou;
            QVERIFY2(trocou.open(comoEstacao(zelbo, senha)), qPrintable(trocou.lastError()));
            QVERIFY2(trocou.Execute(QStringLiteral("ALTER USER %1 SET PASSWORD 'de-uma-mesa'")
                                        .arg(QString::fromLatin1(TestEnv::usuarioEstacoes))),
                     qPrintable(trocou.lastError()));
        }
        {
            DbConnection recusada;
            QVERIFY(!recusada.open(comoEstacao(zelbo, senha)));
        }

        QString saida;
        const int rc = TestEnv::run(
            QStringLiteral("bash"),
            {TestEnv::sourceDir() + QStringLiteral("/db/upgrade"), QStringLiteral("--host"), mServidor->host(),
             QStringLiteral("--user"), QStringLiteral("SYSDBA"), QStringLiteral("--password"), mSenha,
             QStringLiteral("--estacoes-password"), senha, dir},
            &saida);
        // The rest of the run waits for the database to itself.
        QVERIFY2(rc == 1 && saida.contains(QStringLiteral("Zelbo.fdb está aberto em outros programas")),
                 qPrintable(saida));
        QVERIFY2(saida.contains(QStringLiteral("db/upgrade: o usuário das estações ZELBO_ESTACAO tem no servidor %1 a "
                                               "senha de --estacoes-password")
                                    .arg(mServidor->host())),
                 qPrintable(saida));
        QVERIFY2(saida.contains(QStringLiteral("a senha do usuário das estações já foi reposta")), qPrintable(saida));
        bool ok = false;
        aberta.scalar(QStringLiteral("SELECT COUNT(*) FROM DOACAO"), {}, &ok);
        QVERIFY2(ok, qPrintable(aberta.lastError()));
        DbConnection outra;
        QVERIFY2(outra.open(comoEstacao(zelbo, senha)), qPrintable(outra.lastError() + QLatin1Char('\n') + saida));
        outra.scalar(QStringLiteral("SELECT COUNT(*) FROM DOACAO"), {}, &ok);
        QVERIFY2(ok, qPrintable(outra.lastError()));
    }
};

QTEST_GUILESS_MAIN(tst_SenhaDasEstacoes)
#include "tst_SenhaDasEstacoes.moc"
