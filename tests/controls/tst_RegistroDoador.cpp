/*
 * Runs pairs of number and year through RegistroDoador::texto() and through the expression
 * RegistroDoador::sql() gives the database, and expects one text from both. A change to either
 * side has to be made to the other.
 */
#include "controls/RegistroDoador.h"

#include "platform/db/DbConnection.h"
#include "tests/support/TestEnv.h"

#include <QTemporaryDir>
#include <QTest>

/** The registration's one form, written by the program and by the database
 *  for its lists alike. */
class tst_RegistroDoador : public QObject
{
    Q_OBJECT
    QTemporaryDir mDir;
    // Declared after mDir, so it is destroyed first and the connection is gone before the folder
    // is removed.
    DbConnection mDb;

private slots:
    void initTestCase()
    {
        const QString path = mDir.path() + QStringLiteral("/r.fdb");
        TestEnv::createDatabase(path);
        QVERIFY(mDb.open(TestEnv::embedded(path)));
    }

    void umaForma_data()
    {
        QTest::addColumn<QVariant>("numero");
        QTest::addColumn<QVariant>("ano");
        QTest::addColumn<QString>("texto");
        // A null that still carries the type int, standing for a missing value; zero is a value,
        // as "12.00" shows.
        const QVariant nenhum(QMetaType::fromType<int>());
        QTest::newRow("number and year") << QVariant(301) << QVariant(26) << "301.26";
        QTest::newRow("year of one digit") << QVariant(301) << QVariant(7) << "301.07";
        QTest::newRow("year 0") << QVariant(12) << QVariant(0) << "12.00";
        QTest::newRow("large number, never padded") << QVariant(123456) << QVariant(26) << "123456.26";
        QTest::newRow("no year") << QVariant(301) << nenhum << "301";
        QTest::newRow("no number") << nenhum << QVariant(26) << "";
    }
    void umaForma()
    {
        QFETCH(QVariant, numero);
        QFETCH(QVariant, ano);
        QFETCH(QString, texto);
        QCOMPARE(RegistroDoador::texto(numero, ano), texto);
        bool ok = false;
        // RDB$DATABASE holds exactly one row, so one text comes back. The casts give the bare
        // parameters their types.
        const QVariant lista = mDb.scalar(
            QStringLiteral("SELECT ") + RegistroDoador::sql(QStringLiteral("D"))
                + QStringLiteral(" FROM (SELECT CAST(? AS INTEGER) AS CODIGO_NR, CAST(? AS SMALLINT) AS CODIGO_ANO "
                                 "FROM RDB$DATABASE) D"),
            {numero, ano}, &ok);
        QVERIFY2(ok, qPrintable(mDb.lastError()));
        // A NULL from the database counts as the empty text.
        QCOMPARE(lista.isNull() ? QString() : lista.toString(), texto);
    }
};

QTEST_GUILESS_MAIN(tst_RegistroDoador)
#include "tst_RegistroDoador.moc"
