/*
 * Checks the print layer against fake commands that write their arguments to files in one
 * temporary directory. initTestCase installs them once, and the tests compare the recorded
 * arguments line by line, so a wrong option, order or split shows up. The fakes also take the
 * number of status polls that still report the job, so a test sets that number before it prints or
 * asks. The waiting test swaps the clock and the give-up question for lambdas, so minutes pass
 * without real waiting.
 */
#include "platform/docs/PrintSpooler.h"
#include "tests/support/OdtTemplates.h"

#include <QTemporaryDir>
#include <QTest>

/** Printing through the spooler's commands (stand-ins that record what they
 *  are given) and the wait for a job, with a clock the test moves. */
class tst_PrintSpooler : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir mDir;

private slots:
    void initTestCase()
    {
        OdtTemplates::installFakeSpooler(mDir.path());
    }

    // An empty printer gives no -d, and page 0 or -1 gives no -P. Copies behaves differently: 0
    // still sends the option, as -n 1.
    void submit_data()
    {
        QTest::addColumn<QString>("printer");
        QTest::addColumn<int>("copies");
        QTest::addColumn<bool>("collate");
        QTest::addColumn<int>("page");
        QTest::addColumn<QStringList>("args");

        QTest::newRow("default printer, whole document") << QString() << 2 << true << 0
                                                         << QStringList{"-n", "2", "-o", "collate=true"};
        QTest::newRow("one page of a named printer")
            << "Recepcao" << 3 << true << 2
            << QStringList{"-d", "Recepcao", "-n", "3", "-o", "collate=true", "-P", "2"};
        QTest::newRow("uncollated, no copies asked") << QString() << 0 << false << -1
                                                     << QStringList{"-n", "1"};
    }

    void submit()
    {
        QFETCH(QString, printer);
        QFETCH(int, copies);
        QFETCH(bool, collate);
        QFETCH(int, page);
        QFETCH(QStringList, args);

        OdtTemplates::setPendingPolls(mDir.path(), 0);
        // The space and the accented letter show that the path reaches the command whole, as a
        // single argument.
        const QString file = mDir.filePath(QStringLiteral("doc com espaço.pdf"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("%PDF-1.4");
        f.close();

        PrintSpooler::Options options;
        options.printer = printer;
        options.copies = copies;
        options.collate = collate;
        options.page = page;
        QString job;
        QString error;
        QVERIFY2(PrintSpooler::submit(file, options, &job, &error), qPrintable(error));
        QCOMPARE(job, QStringLiteral("Fila-42"));
        // The directory changes from run to run, so the path cannot stand in the data table. It is
        // added here, as the last argument expected.
        QCOMPARE(OdtTemplates::lines(mDir.filePath(QStringLiteral("lp.args"))), args << file);
    }

    void pending()
    {
        // Two polls still list the job. Asking for Fila-4 uses up the first, and the "no" shows
        // that an id is not matched as the beginning of Fila-42. The second lists Fila-42, and by
        // the third the job is gone.
        OdtTemplates::setPendingPolls(mDir.path(), 2);
        QVERIFY(!PrintSpooler::isPending(QStringLiteral("Fila-4")));
        QVERIFY(PrintSpooler::isPending(QStringLiteral("Fila-42")));
        QVERIFY(!PrintSpooler::isPending(QStringLiteral("Fila-42")));
        QVERIFY(!PrintSpooler::isPending(QString()));
        QVERIFY(PrintSpooler::cancel(QStringLiteral("Fila-42")));
        QCOMPARE(OdtTemplates::lines(mDir.filePath(QStringLiteral("cancel.args"))),
                 QStringList{"Fila-42"});
    }

    // The question falls due when the minute has changed twice between readings, not after a fixed
    // span. From 10:00:30 that is 10:02:00, 90 s later. From 10:00:59 the readings are 10:01:14,
    // :29, :44, :59 and 10:02:14, so it comes after 75 s.
    void waitFor_data()
    {
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<int>("pendingPolls");
        QTest::addColumn<QList<bool>>("answers");
        QTest::addColumn<bool>("printed");
        QTest::addColumn<QList<QDateTime>>("asked");

        const QDate day(2026, 12, 13);
        auto at = [](QDate d, int h, int m, int s) { return QDateTime(d, QTime(h, m, s)); };
        QTest::newRow("ends just before the second minute change")
            << at(day, 10, 0, 30) << 5 << QList<bool>{} << true << QList<QDateTime>{};
        QTest::newRow("asked at the second minute change")
            << at(day, 10, 0, 30) << 1000 << QList<bool>{true} << false
            << QList<QDateTime>{at(day, 10, 2, 0)};
        QTest::newRow("started at the minute's end")
            << at(day, 10, 0, 59) << 1000 << QList<bool>{true} << false
            << QList<QDateTime>{at(day, 10, 2, 14)};
        // The minute number falls from 59 to 0 here, so a change has to be noticed as a
        // difference, not as a larger number.
        QTest::newRow("across the full hour")
            << at(day, 10, 59, 50) << 1000 << QList<bool>{true} << false
            << QList<QDateTime>{at(day, 11, 1, 5)};
        QTest::newRow("across midnight")
            << at(day, 23, 59, 50) << 1000 << QList<bool>{true} << false
            << QList<QDateTime>{at(day.addDays(1), 0, 1, 5)};
        QTest::newRow("asked again at each check until it ends")
            << at(day, 10, 0, 30) << 8 << QList<bool>{false, false, false} << true
            << QList<QDateTime>{at(day, 10, 2, 0), at(day, 10, 2, 15), at(day, 10, 2, 30)};
        QTest::newRow("no, then yes")
            << at(day, 10, 0, 30) << 1000 << QList<bool>{false, true} << false
            << QList<QDateTime>{at(day, 10, 2, 0), at(day, 10, 2, 15)};
    }

    void waitFor()
    {
        QFETCH(QDateTime, start);
        QFETCH(int, pendingPolls);
        QFETCH(QList<bool>, answers);
        QFETCH(bool, printed);
        QFETCH(QList<QDateTime>, asked);

        OdtTemplates::setPendingPolls(mDir.path(), pendingPolls);
        // The clock moves 15 s at each check of the job.
        QDateTime now = start.addSecs(-15);
        QList<QDateTime> questions;
        PrintSpooler::Wait wait;
        wait.intervalMs = 1;
        // Because now begins 15 s before start, the first reading returns exactly start.
        wait.clock = [&] {
            now = now.addSecs(15);
            return now;
        };
        // Notes the time of the last reading without moving the clock. Once the listed answers run
        // out it says no, so an unexpected extra question shows up in the comparison of times
        // instead of reading past the list.
        wait.giveUp = [&] {
            questions.append(now);
            return questions.size() <= answers.size() && answers[questions.size() - 1];
        };
        // True means the job left the queue, false that a question was answered with yes.
        QCOMPARE(PrintSpooler::waitFor(QStringLiteral("Fila-42"), wait), printed);
        QCOMPARE(questions, asked);
    }
};

QTEST_GUILESS_MAIN(tst_PrintSpooler)
#include "tst_PrintSpooler.moc"
