#include "session/Mensagens.h"
#include "tests/support/TestEnv.h"

#include <QApplication>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>

/** The harness itself: an embedded database made by the test support opens
 *  through Qt's Firebird driver and keeps accented text; a message box that
 *  no test answers fails its test at once. */
class tst_TestEnv : public QObject
{
    Q_OBJECT
private slots:
    void createdDatabaseOpensEmbedded()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/t.fdb");
        TestEnv::createDatabase(path, QStringLiteral(
            "CREATE TABLE T (CODIGO INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(40));\n"
            "INSERT INTO T VALUES (1, 'São João d''Água');\n"));
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), QStringLiteral("t"));
            db.setDatabaseName(path);
            db.setUserName(QStringLiteral("SYSDBA"));
            db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
            QVERIFY2(db.open(), qPrintable(db.lastError().text()));
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("SELECT NOME FROM T WHERE CODIGO = 1")));
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toString(), QStringLiteral("São João d'Água"));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("t"));
    }

    /** A message box no test answers fails its test at once, with its
     *  text, and goes no further: offscreen a real one would wait for
     *  nobody. Shown by a test function of this program run as a process of
     *  its own. */
    void caixaNaoRespondidaFalha()
    {
        QProcess filho;
        filho.setProcessChannelMode(QProcess::MergedChannels);
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.insert(QStringLiteral("ZELBO_CAIXA_SEM_RESPOSTA"), QStringLiteral("1"));
        filho.setProcessEnvironment(ambiente);
        filho.start(QCoreApplication::applicationFilePath(), {QStringLiteral("caixaSemResposta")});
        QVERIFY(filho.waitForFinished(-1));
        const QString saida = QString::fromUtf8(filho.readAll());
        QVERIFY2(saida.contains(QStringLiteral("FAIL!  : tst_TestEnv::caixaSemResposta() a message box no test "
                                               "expected: [Exclusão] Deseja realmente excluir a informação?")),
                 qPrintable(saida));
        QVERIFY2(saida.contains(QStringLiteral("answered No")), qPrintable(saida));
        QCOMPARE(filho.exitCode(), 1);
    }
    /** Run by caixaNaoRespondidaFalha only. */
    void caixaSemResposta()
    {
        if (!qEnvironmentVariableIsSet("ZELBO_CAIXA_SEM_RESPOSTA"))
            QSKIP("run as a process of its own by caixaNaoRespondidaFalha");
        // A box shown for real is closed here, so that this ends whatever happens.
        QTimer::singleShot(0, [] {
            if (auto *caixa = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
                caixa->done(QMessageBox::Yes);
        });
        const QMessageBox::StandardButton resposta =
            Mensagens::show(nullptr, QMessageBox::Question, QStringLiteral("Exclusão"),
                            QStringLiteral("Deseja realmente excluir a informação?"), QMessageBox::Yes | QMessageBox::No);
        qInfo("answered %s", resposta == QMessageBox::No ? "No" : "Yes");
    }
};

QTEST_MAIN(tst_TestEnv)
#include "tst_TestEnv.moc"
