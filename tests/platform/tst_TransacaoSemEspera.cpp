/*
 * Opens two connections, a and b, on one temporary database, so that what a transaction started on
 * a does can be judged from b. The database and its table T are made once, and T is emptied before
 * each test, so the tests share the file but no rows. In each test a TransacaoSemEspera is started
 * with inicia, runs its statements through executa, whose result is compared with the expected
 * outcome, and ends by confirma, by desfaz or by leaving scope.
 */
#include "platform/db/DbConnection.h"
#include "platform/db/Recordset.h"
#include "platform/db/TransacaoSemEspera.h"
#include "tests/support/TestEnv.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

/** The transaction that never waits: bound values of each type, rows
 *  counted, a held row refused at once, rollback unless committed. */
class tst_TransacaoSemEspera : public QObject
{
    Q_OBJECT
    QTemporaryDir mDir;
    QString mPath;
    DbConnection a;
    DbConnection b;

private slots:
    void initTestCase()
    {
        mPath = mDir.path() + QStringLiteral("/t.fdb");
        TestEnv::createDatabase(mPath, QStringLiteral(
            "CREATE TABLE T (CODIGO BIGINT NOT NULL PRIMARY KEY, NOME VARCHAR(40), DIA DATE, "
            "MOMENTO TIMESTAMP, VALOR DOUBLE PRECISION, FLAG SMALLINT);\n"));
        QVERIFY(a.open(TestEnv::embedded(mPath)));
        QVERIFY(b.open(TestEnv::embedded(mPath)));
    }

    // Runs before each test function, so fixed keys such as 1, 2 and 7 can be inserted without
    // meeting rows left by an earlier test.
    void init() { QVERIFY(a.Execute(QStringLiteral("DELETE FROM T"))); }

    void valoresLigados()
    {
        TransacaoSemEspera t;
        QVERIFY(t.inicia(a));
        const QString sql = QStringLiteral("INSERT INTO T VALUES (?, ?, ?, ?, ?, ?)");
        int linhas = 0;
        // 5000000000 does not fit in 32 bits, so a key narrowed on binding would not be found by
        // the SELECT further down. The apostrophe would end a literal if the text were pasted into
        // the SQL.
        QCOMPARE(t.executa(sql, {qint64(5000000000), QStringLiteral("D'Ávila"), QDate(2024, 2, 29),
                                 QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5)), 472.5, true}, &linhas),
                 TransacaoSemEspera::Feito);
        QCOMPARE(linhas, 1);
        QCOMPARE(t.executa(sql, {2, QVariant(), QVariant(), QVariant(), QVariant(), QVariant()}),
                 TransacaoSemEspera::Feito);
        // Not visible to others before the commit.
        QCOMPARE(b.scalar(QStringLiteral("SELECT COUNT(*) FROM T")).toInt(), 0);
        // Both keys, 5000000000 and 2, are above 0, so linhas goes from 1 to 2.
        QCOMPARE(t.executa(QStringLiteral("UPDATE T SET FLAG=0 WHERE CODIGO>?"), {0}, &linhas),
                 TransacaoSemEspera::Feito);
        QCOMPARE(linhas, 2);
        QVERIFY(t.confirma());
        QVERIFY(!t.aberta());

        const RecordsetPtr rs = b.openRecordset(QStringLiteral("SELECT * FROM T WHERE CODIGO=5000000000"));
        QCOMPARE(rs->RecordCount(), 1);
        rs->MoveFirst();
        QCOMPARE(rs->value(QStringLiteral("NOME")).toString(), QStringLiteral("D'Ávila"));
        QCOMPARE(rs->value(QStringLiteral("DIA")).toDate(), QDate(2024, 2, 29));
        QCOMPARE(rs->value(QStringLiteral("MOMENTO")).toDateTime(), QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5)));
        QCOMPARE(rs->value(QStringLiteral("VALOR")).toDouble(), 472.5);
        QVERIFY(b.scalar(QStringLiteral("SELECT NOME FROM T WHERE CODIGO=2")).isNull());
    }

    void linhaPresaRecusadaSemEsperar()
    {
        QVERIFY(a.Execute(QStringLiteral("INSERT INTO T (CODIGO, NOME) VALUES (1, 'um')")));
        QVERIFY(b.BeginTrans());
        // b's open transaction now holds row 1 with an uncommitted change, until the RollbackTrans
        // below.
        QVERIFY(b.Execute(QStringLiteral("UPDATE T SET NOME='dois' WHERE CODIGO=1")));
        TransacaoSemEspera t;
        QVERIFY(t.inicia(a));
        QCOMPARE(t.executa(QStringLiteral("DELETE FROM T WHERE CODIGO=?"), {1}), TransacaoSemEspera::Ocupada);
        QVERIFY(!t.erro().isEmpty());
        QVERIFY(b.RollbackTrans());
        t.desfaz();
        QVERIFY(t.inicia(a));
        QCOMPARE(t.executa(QStringLiteral("DELETE FROM T WHERE CODIGO=?"), {1}), TransacaoSemEspera::Feito);
    }

    void desfeitaAoSair()
    {
        {
            TransacaoSemEspera t;
            QVERIFY(t.inicia(a));
            QCOMPARE(t.executa(QStringLiteral("INSERT INTO T (CODIGO) VALUES (?)"), {7}), TransacaoSemEspera::Feito);
            // The key repeats one inserted by this same transaction, yet the result is Ocupada, as
            // for a held row; the missing table below gives Falhou.
            QCOMPARE(t.executa(QStringLiteral("INSERT INTO T (CODIGO) VALUES (?)"), {7}), TransacaoSemEspera::Ocupada);
            QCOMPARE(t.executa(QStringLiteral("INSERT INTO NADA VALUES (1)")), TransacaoSemEspera::Falhou);
        }
        // Counted after the block, once t is destroyed without confirma: the 7 it had inserted is
        // gone.
        QCOMPARE(a.scalar(QStringLiteral("SELECT COUNT(*) FROM T")).toInt(), 0);
    }
};

QTEST_MAIN(tst_TransacaoSemEspera)
#include "tst_TransacaoSemEspera.moc"
