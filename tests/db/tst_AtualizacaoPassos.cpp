#include "tests/db/AtualizacaoTeste.h"
#include "tests/support/ContagemEstoque.h"

#include <QTemporaryDir>
#include <QTest>

/** db/upgrade run again from each step on: a run cut anywhere is finished
 *  by the next. */
class tst_AtualizacaoPassos : public QObject, private AtualizacaoTeste
{
    Q_OBJECT

private slots:
    // A step cut after its work but before it was recorded, with the steps
    // after it, runs again: each looks first and makes only what is
    // missing, and a fill starts over. The counts kept then equal the direct
    // statements', and a further run changes nothing.
    void passoRepetido_data()
    {
        QTest::addColumn<QString>("passo");
        // ZELBO_PARTE=i/n keeps every n-th step from the i-th, so CTest can
        // run the rows, which grow with every step, on several cores.
        const QStringList parte = qEnvironmentVariable("ZELBO_PARTE").split(QLatin1Char('/'));
        const int n = parte.size() == 2 ? parte.at(1).toInt() : 1;
        const int i = parte.size() == 2 ? parte.at(0).toInt() : 0;
        QVERIFY(n >= 1 && i >= 0 && i < n);
        const QStringList todos = passos();
        for (int k = i; k < todos.size(); k += n)
            QTest::newRow(qPrintable(todos.at(k))) << todos.at(k);
    }

    void passoRepetido()
    {
        QFETCH(QString, passo);
        QTemporaryDir dir;
        const QString arquivo = TestEnv::copyDatabase(QStringLiteral("Zelbo.fdb"), dir.path());
        {
            DbConnection db;
            QVERIFY(db.open(TestEnv::dono(arquivo)));
            QVERIFY2(semeia(db), qPrintable(db.lastError()));
            QVERIFY(db.Execute(QStringLiteral("DELETE FROM ATUALIZACAO_BANCO WHERE NOME >= ?"), {passo}));
        }
        QString saida;
        QVERIFY2(TestEnv::upgradeDatabases(dir.path(), &saida) == 0, qPrintable(saida));
        QVERIFY2(saida.contains(passo), qPrintable(saida));
        DbConnection db;
        QVERIFY(db.open(TestEnv::dono(arquivo)));
        QCOMPARE(conta(db, QStringLiteral("SELECT COUNT(*) FROM ATUALIZACAO_BANCO")), passos().size());
        QString diferenca = ContagemEstoque::diferenca(db);
        QVERIFY2(diferenca.isEmpty(), qPrintable(diferenca));
        db.close();
        QVERIFY2(TestEnv::upgradeDatabases(dir.path(), &saida) == 0, qPrintable(saida));
        QVERIFY2(saida.contains(QStringLiteral("já estão atualizados")), qPrintable(saida));
    }
};

QTEST_GUILESS_MAIN(tst_AtualizacaoPassos)
#include "tst_AtualizacaoPassos.moc"
