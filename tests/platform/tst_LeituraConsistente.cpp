#include "platform/db/DbConnection.h"
#include "platform/db/Recordset.h"
#include "tests/support/TestEnv.h"

#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <thread>

/** A read outside a transaction of the program's own sees one committed
 *  state, whatever another desk commits while the read's scan runs: a sum
 *  that a commit keeps whole is read whole, never half before and half after
 *  that commit. */
class tst_LeituraConsistente : public QObject
{
    Q_OBJECT
    QTemporaryDir mDir;
    QString mPath;

    /** Runs sql through a connection of its own on another thread, again and
     *  again (each run its own commit), until parar; the runs made. */
    class Outra
    {
    public:
        Outra(const QString &caminho, QStringList sql)
        {
            mFio = std::thread([this, caminho, sql = std::move(sql)] {
                DbConnection c;
                if (!c.open(TestEnv::embedded(caminho))) {
                    mErro = c.lastError();
                    return;
                }
                for (int i = 0; !mParar; ++i) {
                    const QString &s = sql.at(i % sql.size());
                    if (!c.Execute(s)) {
                        mErro = c.lastError();
                        return;
                    }
                    ++mFeitas;
                }
            });
        }
        ~Outra() { para(); }
        void para()
        {
            mParar = true;
            if (mFio.joinable())
                mFio.join();
        }
        int feitas() const { return mFeitas; }
        QString erro() const { return mErro; }

    private:
        std::thread mFio;
        std::atomic<bool> mParar{false};
        std::atomic<int> mFeitas{0};
        QString mErro;
    };

    /** Reads sql over and over while the other connection's runs go on, by
     *  the connection's scalar and its record sets in turn, until the other
     *  made runs commits; the values read that were not esperado. */
    QStringList le(const QString &sql, const QVariant &esperado, Outra &outra, int runs)
    {
        DbConnection a;
        QStringList errados;
        if (!a.open(TestEnv::embedded(mPath)))
            return {QStringLiteral("open: ") + a.lastError()};
        for (int i = 0; outra.feitas() < runs && outra.erro().isEmpty(); ++i) {
            QVariant v;
            if (i % 2) {
                const RecordsetPtr rs = a.openRecordset(sql);
                if (!rs)
                    return {a.lastError()};
                v = rs->Fields(0).Value();
            } else {
                bool ok = false;
                v = a.scalar(sql, {}, &ok);
                if (!ok)
                    return {a.lastError()};
            }
            if (v.toLongLong() != esperado.toLongLong())
                errados << v.toString();
        }
        outra.para();
        if (!outra.erro().isEmpty())
            errados << QStringLiteral("other connection: ") + outra.erro();
        return errados;
    }

private slots:
    void initTestCase()
    {
        mPath = mDir.path() + QStringLiteral("/c.fdb");
        TestEnv::createDatabase(mPath, QStringLiteral(
            "CREATE TABLE CONTA (K INTEGER NOT NULL PRIMARY KEY, N INTEGER NOT NULL);\n"
            "CREATE TABLE CONTAGEM (N INTEGER NOT NULL);\n"
            "CREATE TABLE MUDANCA (N INTEGER NOT NULL);\n"
            "SET TERM ^ ;\n"
            "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN "
            "WHILE (I <= 5000) DO BEGIN INSERT INTO CONTA VALUES (:I, 0); I = I + 1; END END^\n"
            // A day's changes, one row each, and the count they go against.
            "CREATE PROCEDURE MUDA AS DECLARE I INTEGER = 0; BEGIN "
            "INSERT INTO CONTAGEM VALUES (-20000); "
            "WHILE (I < 20000) DO BEGIN INSERT INTO MUDANCA VALUES (1); I = I + 1; END END^\n"
            // The fold: the changes deleted, their sum inserted as a count.
            "CREATE PROCEDURE CONSOLIDA AS BEGIN "
            "INSERT INTO CONTAGEM SELECT SUM(N) FROM MUDANCA HAVING COUNT(*) > 0; DELETE FROM MUDANCA; END^\n"
            "SET TERM ; ^\n"
            "UPDATE CONTA SET N = 1000 WHERE K = 1;\n"
            "INSERT INTO CONTAGEM VALUES (20032);\n"));
    }

    // Another connection moves the units from the first row to the last and
    // back, each move one commit, while this one sums them.
    void somaDeUmaMudanca()
    {
        Outra outra(mPath, {QStringLiteral("UPDATE CONTA SET N = 1000 - N WHERE K IN (1, 5000)")});
        const QStringList errados = le(QStringLiteral("SELECT SUM(N) FROM CONTA"), 1000, outra, 60);
        QVERIFY2(errados.isEmpty(), qPrintable(QString::number(errados.size()) + QStringLiteral(" wrong: ")
                                               + errados.mid(0, 10).join(QLatin1Char(' '))));
    }

    // The stock count's shape: counts plus a day's change rows, which
    // another desk folds into one count row (and which come back, so that
    // the fold can run again).
    void somaDuranteAConsolidacao()
    {
        Outra outra(mPath, {QStringLiteral("EXECUTE PROCEDURE MUDA"), QStringLiteral("EXECUTE PROCEDURE CONSOLIDA")});
        const QStringList errados = le(
            QStringLiteral("SELECT SUM(N) FROM (SELECT N FROM CONTAGEM UNION ALL SELECT N FROM MUDANCA)"), 20032,
            outra, 4);
        QVERIFY2(errados.isEmpty(), qPrintable(QString::number(errados.size()) + QStringLiteral(" wrong: ")
                                               + errados.mid(0, 10).join(QLatin1Char(' '))));
    }
};

QTEST_GUILESS_MAIN(tst_LeituraConsistente)
#include "tst_LeituraConsistente.moc"
