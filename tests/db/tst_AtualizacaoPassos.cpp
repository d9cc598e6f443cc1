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
        for (const QString &passo : passos())
            QTest::newRow(qPrintable(passo)) << passo;
    }

    void passoRepetido()
    {
        QFETCH(QString, passo);
        QTemporaryDir dir;
        const QString arquivo = TestEnv::copyDatabase(QStringLiteral("Zelbo.fdb"), dir.path());
        {
            DbConnection db;
            QVERIFY(db.open(TestEnv::embedded(arquivo)));
            QVERIFY2(semeia(db), qPrintable(db.lastError()));
            QVERIFY(db.Execute(QStringLiteral("DELETE FROM ATUALIZACAO_BANCO WHERE NOME >= ?"), {passo}));
        }
        QString saida;
        QVERIFY2(TestEnv::upgradeDatabases(dir.path(), &saida) == 0, qPrintable(saida));
        QVERIFY2(saida.contains(passo), qPrintable(saida));
        DbConnection db;
        QVERIFY(db.open(TestEnv::embedded(arquivo)));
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
