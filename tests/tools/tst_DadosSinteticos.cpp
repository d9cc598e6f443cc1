#include "platform/db/DbConnection.h"
#include "platform/db/Recordset.h"
#include "tests/support/TestEnv.h"

#include <QTemporaryDir>
#include <QTest>

/** The synthetic data of a large blood bank (zelbo-demo --scale S, the
 *  benchmarks' generator) as its smallest set. */
class tst_DadosSinteticos : public QObject
{
    Q_OBJECT

private slots:
    /** The generator hands over a database with nothing left for a read to
     *  collect: its load deletes rows (the stock counts' fill empties the
     *  change rows it wrote) in an attachment that collects no garbage, and
     *  the first read of such a table after it, on a desk, would remove every
     *  deleted row first (seconds at scale 1). Every table is read through;
     *  the engine counts what the reads removed. */
    void nadaParaRecolherDepoisDaCarga()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString banco = TestEnv::copyDatabase(QStringLiteral("Zelbo.fdb"), dir.path());
        QString saida;
        const QString gerador = qEnvironmentVariable("ZELBO_BINARY_DIR") + QStringLiteral("/tools/zelbo-demo");
        const int rc = TestEnv::run(gerador, {QStringLiteral("--scale"), QStringLiteral("0.00001"), banco}, &saida);
        QVERIFY2(rc == 0, qPrintable(saida));

        DbConnection con;
        QVERIFY2(con.open(TestEnv::embedded(banco)), qPrintable(con.lastError()));
        const RecordsetPtr tabelas = con.openRecordset(QStringLiteral(
            "SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
            "AND RDB$VIEW_BLR IS NULL AND RDB$RELATION_TYPE = 0"));
        QVERIFY2(tabelas, qPrintable(con.lastError()));
        int lidas = 0, linhas = 0;
        for (tabelas->MoveFirst(); !tabelas->Eof(); tabelas->MoveNext()) {
            bool ok = false;
            linhas += con.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + tabelas->value(0).toString(), {}, &ok).toInt();
            QVERIFY2(ok, qPrintable(con.lastError()));
            ++lidas;
        }
        QVERIFY(lidas > 50);
        QVERIFY(linhas > 300);
        bool ok = false;
        const QVariant recolhidas = con.scalar(
            QStringLiteral("SELECT R.MON$RECORD_PURGES + R.MON$RECORD_EXPUNGES + R.MON$RECORD_BACKOUTS "
                           "FROM MON$ATTACHMENTS A JOIN MON$RECORD_STATS R ON R.MON$STAT_ID = A.MON$STAT_ID "
                           "WHERE A.MON$ATTACHMENT_ID = CURRENT_CONNECTION"),
            {}, &ok);
        QVERIFY2(ok, qPrintable(con.lastError()));
        QCOMPARE(recolhidas.toLongLong(), 0);
    }
};

QTEST_MAIN(tst_DadosSinteticos)
#include "tst_DadosSinteticos.moc"
