#include "session/Conexao.h"
#include "session/Mensagens.h"
#include "tests/support/Piloto.h"
#include "tests/support/TestEnv.h"

#include <QApplication>
#include <QDialog>
#include <QProcess>
#include <QProgressDialog>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>

/** The harness itself: an embedded database made by the test support opens
 *  through Qt's Firebird driver and keeps accented text; a message box that
 *  no test answers fails its test at once; the modal windows a Piloto
 *  answers never leave a test waiting. */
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
        // A box shown for real is closed here, so that this ends whatever
        // happens (a call queued to the application, run by the box's loop).
        QMetaObject::invokeMethod(qApp, [] {
            if (auto *caixa = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
                caixa->done(QMessageBox::Yes);
        }, Qt::QueuedConnection);
        const QMessageBox::StandardButton resposta =
            Mensagens::show(nullptr, QMessageBox::Question, QStringLiteral("Exclusão"),
                            QStringLiteral("Deseja realmente excluir a informação?"), QMessageBox::Yes | QMessageBox::No);
        qInfo("answered %s", resposta == QMessageBox::No ? "No" : "Yes");
    }

    /** A Piloto gives its steps the windows a user answers, not a
     *  connection's wait; a step that fails closes its window; a window
     *  past its steps is closed and fails the test, naming it. Each case is
     *  this program's pilotoEmCena run as a process of its own, which ends
     *  either way (a fail-safe watchdog far past its time stops one left
     *  waiting). */
    void pilotoNaoPrende_data()
    {
        QTest::addColumn<QString>("cena");
        QTest::addColumn<int>("saida");
        QTest::addColumn<QStringList>("ditos");
        QTest::newRow("the connection's wait before the login") << QStringLiteral("espera") << 0
            << QStringList{QStringLiteral("Login answered 1"), QStringLiteral("PASS   : tst_TestEnv::pilotoEmCena()")};
        QTest::newRow("a step that fails") << QStringLiteral("passoFalha") << 1
            << QStringList{QStringLiteral("FAIL!  : tst_TestEnv::pilotoEmCena() 'false' returned FALSE. (the step failed)"),
                           QStringLiteral("Login answered 0")};
        QTest::newRow("a window past the steps") << QStringLiteral("semPasso") << 1
            << QStringList{QStringLiteral("Login answered 1"),
                           QStringLiteral("FAIL!  : tst_TestEnv::pilotoEmCena() a modal window no step expected: "
                                          "QDialog \"Impressão\""),
                           QStringLiteral("Impressão answered 0")};
    }
    void pilotoNaoPrende()
    {
        QFETCH(QString, cena);
        QFETCH(int, saida);
        QFETCH(QStringList, ditos);
        QProcess filho;
        filho.setProcessChannelMode(QProcess::MergedChannels);
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.insert(QStringLiteral("ZELBO_PILOTO"), cena);
        ambiente.insert(QStringLiteral("QTEST_FUNCTION_TIMEOUT"), QStringLiteral("120000"));
        filho.setProcessEnvironment(ambiente);
        filho.start(QCoreApplication::applicationFilePath(), {QStringLiteral("pilotoEmCena")});
        QVERIFY(filho.waitForFinished(-1));
        const QString texto = QString::fromUtf8(filho.readAll());
        QVERIFY2(filho.exitStatus() == QProcess::NormalExit && filho.exitCode() == saida, qPrintable(texto));
        for (const QString &dito : std::as_const(ditos))
            QVERIFY2(texto.contains(dito), qPrintable(dito + QStringLiteral("\n") + texto));
    }
    /** Run by pilotoNaoPrende only. */
    void pilotoEmCena()
    {
        const QString cena = qEnvironmentVariable("ZELBO_PILOTO");
        if (cena.isEmpty())
            QSKIP("run as a process of its own by pilotoNaoPrende");
        const auto dialogo = [](const QString &titulo) {
            QDialog d;
            d.setWindowTitle(titulo);
            const int resposta = d.exec();
            qInfo("%s answered %d", qPrintable(titulo), resposta);
        };
        const Piloto::Passo login = [](QWidget *modal) {
            QCOMPARE(modal->windowTitle(), QStringLiteral("Login"));
            qobject_cast<QDialog *>(modal)->accept();
        };
        if (cena == QLatin1String("espera")) {
            Piloto piloto({login});
            {
                QProgressDialog espera(QStringLiteral("Aguardando o servidor..."), QStringLiteral("Cancelar"), 0, 0);
                espera.setObjectName(Conexao::NomeEspera);
                espera.setWindowModality(Qt::ApplicationModal);
                espera.show();
                // Up until a timer of the Piloto's interval, started after
                // it, has fired twice: the Piloto has looked at the wait.
                int voltas = 0;
                QTimer conta;
                conta.setInterval(5);
                connect(&conta, &QTimer::timeout, [&voltas] { ++voltas; });
                conta.start();
                while (voltas < 2)
                    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            }
            dialogo(QStringLiteral("Login"));
            QCOMPARE(piloto.restantes(), 0);
        } else if (cena == QLatin1String("passoFalha")) {
            Piloto piloto({[](QWidget *) { QVERIFY2(false, "the step failed"); }});
            dialogo(QStringLiteral("Login"));
        } else if (cena == QLatin1String("semPasso")) {
            Piloto piloto({login});
            dialogo(QStringLiteral("Login"));
            dialogo(QStringLiteral("Impressão"));
        }
    }
};

QTEST_MAIN(tst_TestEnv)
#include "tst_TestEnv.moc"
