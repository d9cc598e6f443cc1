/*
 * Runs ConflitoGravacao::gravaEmTransacao against a small embedded database and checks its answer,
 * its message and the rows that remain. Two connections share one database file: mDb carries the
 * save, mOutra counts what was committed. The data rows feed a lambda that plays the window's
 * save, and init brings the table back to its single row before each test. The last test opens a
 * transaction beforehand, to see that the save is then refused.
 */
#include "platform/db/DbConnection.h"
#include "session/ConflitoGravacao.h"
#include "tests/support/TestEnv.h"

#include <QTemporaryDir>
#include <QTest>

/** A window's save in one transaction: kept only when it answers true and
 *  the commit holds; otherwise undone, and the user told the save's reason,
 *  the database's text, or the window's words for a lost race. */
class tst_ConflitoGravacao : public QObject
{
    Q_OBJECT
    QTemporaryDir mDir;
    DbConnection mDb;
    // Reads from outside the transaction of mDb, so an insert that was never committed does not
    // show in its count.
    DbConnection mOutra;

private slots:
    void initTestCase()
    {
        const QString path = mDir.path() + QStringLiteral("/t.fdb");
        TestEnv::createDatabase(path, QStringLiteral("CREATE TABLE T (CODIGO INTEGER NOT NULL PRIMARY KEY);\n"
                                                     "INSERT INTO T VALUES (1);\n"));
        QVERIFY(mDb.open(TestEnv::embedded(path)));
        QVERIFY(mOutra.open(TestEnv::embedded(path)));
    }

    // Row 1 must stay: the repeated key cases insert it again, and the expected counts are 1 when
    // undone, 2 when row 2 was kept.
    void init() { QVERIFY(mDb.Execute(QStringLiteral("DELETE FROM T WHERE CODIGO<>1"))); }

    void gravaEmTransacao_data()
    {
        QTest::addColumn<QString>("instrucao"); // run by the save; "" for none
        QTest::addColumn<QString>("razao");     // the save's reason; "" for none
        QTest::addColumn<bool>("responde");
        QTest::addColumn<QString>("seDuplicado"); // the window's words; "" for the usual
        QTest::addColumn<bool>("gravou");
        QTest::addColumn<QString>("aviso"); // "*" for the database's text
        QTest::addColumn<int>("linhas");

        const QString insere2 = QStringLiteral("INSERT INTO T VALUES (2)");
        const QString insere1 = QStringLiteral("INSERT INTO T VALUES (1)");
        QTest::newRow("gravado") << insere2 << QString() << true << QString() << true << QString() << 2;
        QTest::newRow("razão da janela desfaz")
            << insere2 << QStringLiteral("Bolsa já utilizada!") << false << QString() << false
            << QStringLiteral("Bolsa já utilizada!") << 1;
        QTest::newRow("texto do banco") << QStringLiteral("INSERT INTO SEM_TABELA VALUES (2)") << QString() << false
                                        << QString() << false << QStringLiteral("*") << 1;
        QTest::newRow("chave repetida") << insere1 << QString() << false << QString() << false
                                        << ConflitoGravacao::duplicado() << 1;
        QTest::newRow("chave repetida nas palavras da janela")
            << insere1 << QString() << false << QStringLiteral("Outra estação gravou antes.") << false
            << QStringLiteral("Outra estação gravou antes.") << 1;
    }

    void gravaEmTransacao()
    {
        QFETCH(QString, instrucao);
        QFETCH(QString, razao);
        QFETCH(bool, responde);
        QFETCH(QString, seDuplicado);
        QFETCH(bool, gravou);
        QFETCH(QString, aviso);
        QFETCH(int, linhas);

        // Starting from inTransaction() makes a save called outside a transaction answer false,
        // which fails the first case. Execute stands before "&& ok" so that the statement is tried
        // either way.
        const auto grava = [&](QString *erro) {
            bool ok = mDb.inTransaction();
            if (!instrucao.isEmpty())
                ok = mDb.Execute(instrucao) && ok;
            if (!razao.isEmpty())
                *erro = razao;
            return ok && responde;
        };
        QString dito;
        // The window's words are the fifth argument, so alterado() has to be passed as well to
        // reach it; the short call tests the defaults.
        const bool feito = seDuplicado.isEmpty()
                               ? ConflitoGravacao::gravaEmTransacao(mDb, grava, &dito)
                               : ConflitoGravacao::gravaEmTransacao(mDb, grava, &dito, ConflitoGravacao::alterado(),
                                                                    seDuplicado);
        QCOMPARE(feito, gravou);
        QVERIFY(!mDb.inTransaction());
        // The database's wording is not fixed here; only the name of the missing table must appear
        // in it.
        if (aviso == QLatin1String("*")) {
            QVERIFY(!dito.isEmpty());
            QVERIFY2(dito.contains(QLatin1String("SEM_TABELA")), qPrintable(dito));
        } else {
            QCOMPARE(dito, aviso);
        }
        QCOMPARE(mOutra.scalar(QStringLiteral("SELECT COUNT(*) FROM T")).toInt(), linhas);
    }

    void semTransacaoNadaGrava()
    {
        // The connection already holds a transaction: the save never runs.
        QVERIFY(mDb.BeginTrans());
        bool chamada = false;
        QString dito;
        QVERIFY(!ConflitoGravacao::gravaEmTransacao(mDb, [&](QString *) {
            chamada = true;
            return true;
        }, &dito));
        QVERIFY(!chamada);
        QCOMPARE(dito, mDb.lastError());
        QVERIFY(!dito.isEmpty());
        // Also proves that the refused call left the caller's transaction open: there is still
        // something to roll back.
        QVERIFY(mDb.RollbackTrans());
    }
};

QTEST_GUILESS_MAIN(tst_ConflitoGravacao)
#include "tst_ConflitoGravacao.moc"
