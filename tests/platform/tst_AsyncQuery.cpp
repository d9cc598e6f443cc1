/*
 * Checks AsyncQuery against an embedded Firebird database, with one ordinary connection kept open
 * beside it. That connection supplies the parameters for the queries, sets how long a SELECT on
 * LENTA takes, and looks from outside at whether another attachment exists or is executing. A test
 * starts a query, then either lets events run until finished arrives or blocks in wait, and
 * compares the outcome, the rows and the number of answers.
 */
#include "platform/db/AsyncQuery.h"
#include "platform/db/DbConnection.h"
#include "platform/db/Recordset.h"
#include "tests/support/ConsultaLenta.h"
#include "tests/support/TestEnv.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

Q_DECLARE_METATYPE(AsyncQuery::Outcome)

/** The query run on a worker thread: its rows handed back with their
 *  columns, its failures told apart, and a cancel that stops the statement
 *  in the engine, whether it comes while the statement runs or before. */
class tst_AsyncQuery : public QObject
{
    Q_OBJECT
    QTemporaryDir mDir;
    // Declared after mDir and therefore destroyed before it, so the database is let go before its
    // directory is removed.
    DbConnection mConn;

    // What finished delivered. The count is also the sign that it came at all, and the outcome
    // starts as Failed so that a missing answer cannot pass for Done.
    struct Fim
    {
        AsyncQuery::Outcome outcome = AsyncQuery::Failed;
        RecordsetPtr rows;
        QString error;
        int count = 0;
    };

    // Waits for the query's one finished.
    static bool espera(AsyncQuery &q, Fim *fim)
    {
        // The tests call this after start, relying on finished not being raised until events are
        // processed. The connection lasts as long as the query, so a second call with the same
        // arguments would count each answer twice.
        QObject::connect(&q, &AsyncQuery::finished, &q,
                         [fim](bool, const RecordsetPtr &rows, const QString &error, AsyncQuery::Outcome outcome) {
            fim->outcome = outcome;
            fim->rows = rows;
            fim->error = error;
            ++fim->count;
        });
        return TestEnv::ate([&] { return fim->count > 0; });
    }

private slots:
    void initTestCase()
    {
        const QString path = mDir.path() + QStringLiteral("/q.fdb");
        TestEnv::createDatabase(path, QStringLiteral(
            "CREATE TABLE T (CODIGO INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(30));\n"
            "INSERT INTO T VALUES (1, 'ANA');\nINSERT INTO T VALUES (2, 'BRUNO');\n"
            "INSERT INTO T VALUES (3, 'CARLA');\n"));
        QVERIFY2(mConn.open(TestEnv::embedded(path)), qPrintable(mConn.lastError()));
        {
            QString erro;
            QVERIFY2(ConsultaLenta::cria(mConn, &erro), qPrintable(erro));
        }
    }

    // Zero turns make LENTA quick again after a test that left it practically endless.
    void init() { QVERIFY(ConsultaLenta::voltas(mConn, 0)); }

    void rowsWithBoundValues()
    {
        AsyncQuery q;
        // With 2 bound to the placeholder, ANA is left out and BRUNO and CARLA remain: two rows,
        // BRUNO first.
        q.start(mConn.params(), QStringLiteral("SELECT CODIGO, NOME FROM T WHERE CODIGO >= ? ORDER BY CODIGO"), {2});
        Fim fim;
        QVERIFY(espera(q, &fim));
        QCOMPARE(fim.outcome, AsyncQuery::Done);
        QVERIFY(fim.rows);
        QCOMPARE(fim.rows->RecordCount(), 2);
        QVERIFY(fim.rows->isReadOnly());
        // The size is the column's declared 30, not the length of a value such as BRUNO, which has
        // 5 letters.
        QCOMPARE(fim.rows->Fields(1).DefinedSize(), 30);
        fim.rows->MoveFirst();
        QCOMPARE(fim.rows->value(1).toString(), QStringLiteral("BRUNO"));
        QVERIFY(!q.running());
        // By the time the answer is handled, the worker has already closed its own attachment.
        QCOMPARE(ConsultaLenta::outrosAnexos(mConn), 0);
    }

    // Waited for on the starting thread, the query answers before wait
    // returns, and only then.
    void waitAnswersOnce()
    {
        AsyncQuery q;
        int vezes = 0;
        // Minus one stands for no rows delivered, which a query that found nothing would report as
        // 0.
        int linhas = -1;
        connect(&q, &AsyncQuery::finished, this, [&](bool ok, const RecordsetPtr &rows) {
            ++vezes;
            linhas = ok ? rows->RecordCount() : -1;
        });
        q.start(mConn.params(), QStringLiteral("SELECT CODIGO FROM T"));
        QVERIFY(q.wait(-1));
        QCOMPARE(vezes, 1);
        QCOMPARE(linhas, 3);
        QVERIFY(!q.running());
        // A second answer still sitting in the event queue would be delivered here and raise the
        // count to 2.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();
        QCOMPARE(vezes, 1);

        QVERIFY(ConsultaLenta::voltas(mConn, Q_INT64_C(1000000000000)));
        q.start(mConn.params(), QStringLiteral("SELECT CODIGO, NOME FROM LENTA"));
        // The time runs out with the statement still going: wait returns false and nothing is
        // answered yet. The cancel then brings the second answer, without success, so linhas goes
        // back to -1.
        QVERIFY(!q.wait(50));
        QCOMPARE(vezes, 1);
        q.cancel();
        QVERIFY(q.wait(-1));
        QCOMPARE(vezes, 2);
        QCOMPARE(linhas, -1);
    }

    // T has no column NOTHING, so the engine refuses the statement; with a path to no file, the
    // same statement is never reached.
    void failuresToldApart_data()
    {
        QTest::addColumn<bool>("badPath");
        QTest::addColumn<int>("outcome");
        QTest::newRow("statement refused") << false << int(AsyncQuery::Failed);
        QTest::newRow("database unreachable") << true << int(AsyncQuery::NotConnected);
    }
    void failuresToldApart()
    {
        QFETCH(bool, badPath);
        QFETCH(int, outcome);
        DbConnectParams p = mConn.params();
        if (badPath)
            p.path = mDir.path() + QStringLiteral("/none.fdb");
        AsyncQuery q;
        q.start(p, QStringLiteral("SELECT NOTHING FROM T"));
        Fim fim;
        QVERIFY(espera(q, &fim));
        QCOMPARE(int(fim.outcome), outcome);
        QVERIFY(!fim.rows);
        QVERIFY(!fim.error.isEmpty());
    }

    void cancelStopsTheStatement_data()
    {
        QTest::addColumn<bool>("whileRunning");
        QTest::newRow("while it runs") << true;
        QTest::newRow("before it starts") << false;
    }
    void cancelStopsTheStatement()
    {
        QFETCH(bool, whileRunning);
        // Turns enough for hours: only a stopped statement lets the thread end.
        QVERIFY(ConsultaLenta::voltas(mConn, Q_INT64_C(1000000000000)));
        AsyncQuery q;
        Fim fim;
        q.start(mConn.params(), QStringLiteral("SELECT CODIGO, NOME FROM LENTA"));
        // Waits until the engine is seen executing, so that this cancel surely meets a running
        // statement; in the other case it follows start immediately.
        if (whileRunning)
            QVERIFY(TestEnv::ate([&] { return ConsultaLenta::outroExecutando(mConn); }));
        q.cancel();
        QVERIFY(espera(q, &fim));
        QCOMPARE(fim.outcome, AsyncQuery::Cancelled);
        QVERIFY(!fim.rows);
        QVERIFY(fim.error.isEmpty());
        // The worker's attachment is gone and the database serves the next.
        QCOMPARE(ConsultaLenta::outrosAnexos(mConn), 0);
        // The same SELECT, now with no turns to make, must run to its end and give its single row.
        QVERIFY(ConsultaLenta::voltas(mConn, 0));
        AsyncQuery outra;
        Fim depois;
        outra.start(mConn.params(), QStringLiteral("SELECT CODIGO, NOME FROM LENTA"));
        QVERIFY(espera(outra, &depois));
        QCOMPARE(depois.outcome, AsyncQuery::Done);
        QCOMPARE(depois.rows->RecordCount(), 1);
    }

    // A new start stops the query it replaces; only the new one answers.
    void restartCancelsThePrevious()
    {
        QVERIFY(ConsultaLenta::voltas(mConn, Q_INT64_C(1000000000000)));
        AsyncQuery q;
        Fim fim;
        q.start(mConn.params(), QStringLiteral("SELECT CODIGO, NOME FROM LENTA"));
        // The first query has to be under way, or the restart would have nothing to stop.
        QVERIFY(TestEnv::ate([&] { return ConsultaLenta::outroExecutando(mConn); }));
        q.start(mConn.params(), QStringLiteral("SELECT CODIGO, NOME FROM T ORDER BY CODIGO"));
        QVERIFY(espera(q, &fim));
        QCOMPARE(fim.outcome, AsyncQuery::Done);
        // Three rows identify the answer as that of T, since LENTA gives one.
        QCOMPARE(fim.rows->RecordCount(), 3);
        // The count is checked only after the replaced worker has gone, which gives a late answer
        // from it time to show up.
        QVERIFY(TestEnv::ate([&] { return ConsultaLenta::outrosAnexos(mConn) == 0; }));
        QCOMPARE(fim.count, 1);
    }

    void cleanupTestCase() { mConn.close(); }
};

QTEST_MAIN(tst_AsyncQuery)
#include "tst_AsyncQuery.moc"
