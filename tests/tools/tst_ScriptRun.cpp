#include "platform/db/DbConnection.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

/** The run command (scripts/run.sh) on databases it finds in run/data: a
 *  copy of the command in a folder of its own, with the install and build
 *  steps and the program replaced by stand-ins, so only what the command
 *  does with the databases is run. A program already open on this computer
 *  (here: this test's attachment, embedded like the program's) is told as
 *  such, never as an upgrade that did not finish. */
class tst_ScriptRun : public QObject
{
    Q_OBJECT

private:
    static constexpr const char *marcaPrograma = "ZELBO-PROGRAMA-INICIADO";

    static void escreveExecutavel(const QString &path, const QByteArray &texto)
    {
        QDir().mkpath(QFileInfo(path).path());
        TestEnv::writeFile(path, texto);
        QFile(path).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    /** A checkout holding only the run command, db/ and stand-ins; answers
     *  its run/data folder, filled with copies of the template databases. */
    static QString checkout(const QString &raiz)
    {
        QDir().mkpath(raiz + QStringLiteral("/scripts"));
        const QString fonte = TestEnv::sourceDir();
        escreveExecutavel(raiz + QStringLiteral("/scripts/run.sh"),
                          TestEnv::readFile(fonte + QStringLiteral("/scripts/run.sh")));
        escreveExecutavel(raiz + QStringLiteral("/scripts/setup.sh"), "#!/usr/bin/env bash\nexit 0\n");
        escreveExecutavel(raiz + QStringLiteral("/scripts/build.sh"), "#!/usr/bin/env bash\nexit 0\n");
        escreveExecutavel(raiz + QStringLiteral("/build/Zelbo"),
                          QByteArray("#!/usr/bin/env bash\necho ") + marcaPrograma + "\n");
        if (!QFile::link(fonte + QStringLiteral("/db"), raiz + QStringLiteral("/db")))
            qFatal("cannot link db/ into %s", qPrintable(raiz));
        const QString dados = raiz + QStringLiteral("/run/data");
        QDir().mkpath(dados);
        TestEnv::copyAllDatabases(dados);
        return dados;
    }

    struct Saida
    {
        int codigo = -1;
        QString out;
        QString err;
    };

    static Saida roda(const QString &raiz)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("ZELBO_BUILD_DIR"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("bash"), {raiz + QStringLiteral("/scripts/run.sh")});
        p.closeWriteChannel();
        Saida s;
        if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit)
            return s;
        s.codigo = p.exitCode();
        s.out = QString::fromUtf8(p.readAllStandardOutput());
        s.err = QString::fromUtf8(p.readAllStandardError());
        return s;
    }

private slots:
    void programaJaAberto_data()
    {
        QTest::addColumn<QString>("banco");
        QTest::newRow("produção") << QStringLiteral("Zelbo.fdb");
        QTest::newRow("teste") << QStringLiteral("ZelboTeste.fdb");
    }

    /** The user is told to use the window already open; neither the
     *  upgrade's failure nor Firebird's lock error is shown, and the program
     *  is not started. */
    void programaJaAberto()
    {
        QFETCH(QString, banco);
        QTemporaryDir raiz;
        const QString dados = checkout(raiz.path());

        DbConnection aberto;
        QVERIFY2(aberto.open(TestEnv::embedded(dados + QLatin1Char('/') + banco)), qPrintable(aberto.lastError()));
        const Saida s = roda(raiz.path());
        aberto.close();

        const QString tudo = s.out + s.err;
        QVERIFY2(s.codigo != 0, qPrintable(tudo));
        QVERIFY2(s.err.contains(QStringLiteral("O programa já está aberto neste computador")), qPrintable(tudo));
        QVERIFY2(s.err.contains(dados + QLatin1Char('/') + banco), qPrintable(tudo));
        QVERIFY2(!tudo.contains(QStringLiteral("não terminou")), qPrintable(tudo));
        QVERIFY2(!tudo.contains(QStringLiteral("Corrija")), qPrintable(tudo));
        QVERIFY2(!tudo.contains(QStringLiteral("incompatible with current")), qPrintable(tudo));
        QVERIFY2(!tudo.contains(QLatin1String(marcaPrograma)), qPrintable(tudo));
    }

    /** Nothing holds the databases: the program starts. */
    void bancosLivres()
    {
        QTemporaryDir raiz;
        checkout(raiz.path());
        const Saida s = roda(raiz.path());
        const QString tudo = s.out + s.err;
        QVERIFY2(s.codigo == 0, qPrintable(tudo));
        QVERIFY2(s.out.contains(QLatin1String(marcaPrograma)), qPrintable(tudo));
        QVERIFY2(!tudo.contains(QStringLiteral("já está aberto")), qPrintable(tudo));
    }

    void iniNomeiaOsModelos_data()
    {
        QTest::addColumn<QByteArray>("antes"); // the INI's [Others] before the run; empty: no INI
        QTest::addColumn<QString>("depois");   // the key after it; "%1" is the checkout
        QTest::newRow("first run") << QByteArray() << QStringLiteral("DocumentReport =%1/templates");
        QTest::newRow("earlier run, key empty")
            << QByteArray("[File]\r\nVersion=1.0.2\r\n[Others]\r\nDocumentReport =\r\n")
            << QStringLiteral("DocumentReport =%1/templates");
        QTest::newRow("the site's own address")
            << QByteArray("[File]\r\nVersion=1.0.2\r\n[Others]\r\nDocumentReport =http://modelos/zelbodocs\r\n")
            << QStringLiteral("DocumentReport =http://modelos/zelbodocs");
    }

    /** The demo's letters find the project's templates: the INI the command
     *  writes, or one an earlier run wrote with the key empty, names their
     *  folder in DocumentReport; an address the site set stays. */
    void iniNomeiaOsModelos()
    {
        QFETCH(QByteArray, antes);
        QFETCH(QString, depois);
        QTemporaryDir raiz;
        checkout(raiz.path());
        const QString ini = raiz.path() + QStringLiteral("/build/Zelbo.ini");
        if (!antes.isEmpty())
            TestEnv::writeFile(ini, antes);
        const Saida s = roda(raiz.path());
        QVERIFY2(s.codigo == 0, qPrintable(s.out + s.err));
        const QString texto = QString::fromLatin1(TestEnv::readFile(ini));
        const QString raizReal = QDir(raiz.path()).canonicalPath();
        QVERIFY2(texto.contains(depois.arg(raizReal) + QStringLiteral("\r\n")), qPrintable(texto));
    }

    /** An upgrade that did stop (a step of a newer version) is still told as
     *  one, with what db/upgrade said to fix. */
    void atualizacaoParada()
    {
        QTemporaryDir raiz;
        const QString dados = checkout(raiz.path());
        {
            DbConnection db;
            QVERIFY2(db.open(TestEnv::dono(dados + QStringLiteral("/Zelbo.fdb"))), qPrintable(db.lastError()));
            QVERIFY2(db.Execute(QStringLiteral("INSERT INTO ATUALIZACAO_BANCO (NOME, DATA) VALUES (?, CURRENT_TIMESTAMP)"),
                                {QStringLiteral("999-de-uma-versao-nova.sql")}),
                     qPrintable(db.lastError()));
            db.close();
        }
        const Saida s = roda(raiz.path());
        const QString tudo = s.out + s.err;
        QVERIFY2(s.codigo != 0, qPrintable(tudo));
        QVERIFY2(s.err.contains(QStringLiteral("999-de-uma-versao-nova.sql")), qPrintable(tudo));
        QVERIFY2(s.err.contains(QStringLiteral("não terminou")), qPrintable(tudo));
        QVERIFY2(!tudo.contains(QStringLiteral("já está aberto")), qPrintable(tudo));
        QVERIFY2(!tudo.contains(QLatin1String(marcaPrograma)), qPrintable(tudo));
    }
};

QTEST_GUILESS_MAIN(tst_ScriptRun)
#include "tst_ScriptRun.moc"
