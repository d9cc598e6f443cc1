#include "platform/db/DbConnection.h"
#include "platform/db/Recordset.h"
#include "tests/support/Revezamento.h"
#include "tests/support/ServidorFirebird.h"
#include "tests/support/TestEnv.h"

#include <QTest>

#include <memory>

/** The trips to the server a save takes, counted by a relay between the
 *  program and a server: on a network each one is a wait, and at several
 *  workstations the server answers each one later. What is counted here is
 *  what the save cannot do without. */
class tst_IdasAoServidor : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        ZELBO_INICIA_SERVIDOR(mServidor);
        const QString caminho = mServidor.pasta() + QStringLiteral("/Idas.fdb");
        TestEnv::createDatabase(caminho, QStringLiteral(
            "CREATE TABLE T (CODIGO INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(20));\n"
            "INSERT INTO T VALUES (1, 'um');\nINSERT INTO T VALUES (2, 'dois');\n"));
        mRele = std::make_unique<TestEnv::Revezamento>(mServidor.porta());
        QVERIFY(mRele->escuta());
        QVERIFY2(mConn.open(mRele->conexao(mServidor.conexao(caminho))), qPrintable(mConn.lastError()));
    }

    /** A record set's save of one row inside the caller's transaction: the
     *  statement's prepare, its execution and, for a change of a row that
     *  must still be there, the count of rows it changed. No savepoint
     *  around it: one statement is undone whole by the server. */
    void umaLinhaNaTransacao_data()
    {
        QTest::addColumn<QString>("mudanca");
        QTest::addColumn<quint64>("maximo");
        QTest::newRow("changed") << QStringLiteral("altera") << quint64(3);
        QTest::newRow("new") << QStringLiteral("nova") << quint64(2);
        QTest::newRow("deleted") << QStringLiteral("exclui") << quint64(3);
    }
    void umaLinhaNaTransacao()
    {
        QFETCH(QString, mudanca);
        QFETCH(quint64, maximo);
        const RecordsetPtr rs = mConn.openRecordset(QStringLiteral("SELECT CODIGO, NOME FROM T WHERE CODIGO=?"), {1});
        QVERIFY(rs && !rs->Eof());
        if (mudanca == QLatin1String("altera")) {
            QVERIFY(rs->setValue(1, QStringLiteral("outro")));
        } else if (mudanca == QLatin1String("nova")) {
            rs->AddNew();
            QVERIFY(rs->setValue(0, 3));
            QVERIFY(rs->setValue(1, QStringLiteral("três")));
        } else {
            QVERIFY(rs->Delete());
        }
        QVERIFY(mConn.BeginTrans());
        bool ok = false;
        const quint64 n = mRele->respostasEm([&] { ok = rs->UpdateBatch(); });
        QVERIFY2(ok, qPrintable(rs->lastError()));
        QVERIFY(mConn.RollbackTrans());
        QVERIFY2(n <= maximo, qPrintable(QStringLiteral("%1 trips for one row").arg(n)));
    }

    /** A save's statement run again in a later save: the statement its
     *  first run prepared is kept, as the reads' are, so it is its execution
     *  alone (and the count of rows it changed, when asked). */
    void gravacaoDeNovo()
    {
        const QString sql = QStringLiteral("UPDATE T SET NOME = ? WHERE CODIGO = ?");
        auto grava = [&](const QString &nome, int *linhas) {
            QVERIFY(mConn.BeginTrans());
            QVERIFY2(mConn.Execute(sql, {nome, 2}, linhas), qPrintable(mConn.lastError()));
            QVERIFY(mConn.CommitTrans());
        };
        int linhas = 0;
        grava(QStringLiteral("duas"), &linhas);
        QCOMPARE(linhas, 1);
        QVERIFY(mConn.BeginTrans());
        const quint64 n = mRele->respostasEm([&] { QVERIFY(mConn.Execute(sql, {QStringLiteral("dois"), 2}, &linhas)); });
        QVERIFY(mConn.CommitTrans());
        QCOMPARE(linhas, 1);
        QVERIFY2(n <= 2, qPrintable(QStringLiteral("%1 trips").arg(n)));
        QCOMPARE(mConn.scalar(QStringLiteral("SELECT NOME FROM T WHERE CODIGO = 2")).toString(), QStringLiteral("dois"));
    }

    /** A statement that writes outside a save's transaction (a claim of the
     *  next label number), run again: its own transaction's start, the kept
     *  statement's execution, the count of rows it changed and the commit.
     *  What it wrote is there for every connection, and a refusal leaves
     *  nothing behind. */
    void gravacaoSozinhaDeNovo()
    {
        const QString sql = QStringLiteral("UPDATE T SET NOME = ? WHERE CODIGO = ?");
        int linhas = 0;
        QVERIFY2(mConn.Execute(sql, {QStringLiteral("duas"), 2}, &linhas), qPrintable(mConn.lastError()));
        QCOMPARE(linhas, 1);
        const quint64 n = mRele->respostasEm([&] { QVERIFY(mConn.Execute(sql, {QStringLiteral("dois"), 2}, &linhas)); });
        QCOMPARE(linhas, 1);
        QVERIFY2(n <= 4, qPrintable(QStringLiteral("%1 trips").arg(n)));
        QVERIFY(!mConn.inTransaction());
        DbConnection outra;
        QVERIFY(outra.open(mServidor.conexao(mServidor.pasta() + QStringLiteral("/Idas.fdb"))));
        QCOMPARE(outra.scalar(QStringLiteral("SELECT NOME FROM T WHERE CODIGO = 2")).toString(), QStringLiteral("dois"));

        QVERIFY(!mConn.Execute(QStringLiteral("INSERT INTO T (CODIGO, NOME) VALUES (?, ?)"), {1, QStringLiteral("repetido")}));
        QVERIFY(mConn.lastError().contains(QLatin1String("PRIMARY")) || mConn.lastError().contains(QLatin1String("unique")));
        QVERIFY(!mConn.inTransaction());
        QVERIFY(mConn.Execute(sql, {QStringLiteral("dois"), 2}, &linhas));
        QCOMPARE(outra.scalar(QStringLiteral("SELECT NOME FROM T WHERE CODIGO = 1")).toString(), QStringLiteral("um"));
    }

    /** The selects of a desk that goes through many windows, read again
     *  with other values: each one is the kept statement's execution alone,
     *  one trip, not a prepare and an execution. */
    void leiturasDeMuitasJanelas()
    {
        constexpr int kSelects = 300;
        auto passa = [&](int vez) {
            for (int i = 0; i < kSelects; ++i) {
                bool ok = false;
                const QVariant v = mConn.scalar(
                    QStringLiteral("SELECT CODIGO + %1 + CAST(? AS INTEGER) FROM T WHERE CODIGO = 1").arg(i), {vez}, &ok);
                QVERIFY2(ok, qPrintable(mConn.lastError()));
                QCOMPARE(v.toInt(), 1 + i + vez);
            }
        };
        passa(1);
        const quint64 n = mRele->respostasEm([&] { passa(2); });
        // A few more for the read snapshot, renewed each second.
        QVERIFY2(n <= kSelects + 10, qPrintable(QStringLiteral("%1 trips for %2 reads").arg(n).arg(kSelects)));
    }

private:
    TestEnv::ServidorFirebird mServidor;
    std::unique_ptr<TestEnv::Revezamento> mRele;
    DbConnection mConn;
};

QTEST_GUILESS_MAIN(tst_IdasAoServidor)
#include "tst_IdasAoServidor.moc"
