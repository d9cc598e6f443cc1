#include "platform/db/DbConnection.h"
#include "tests/db/SiteAntigo.h"
#include "tests/support/TestEnv.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kPasso = QStringLiteral("054-hematocrito-do-exame.sql");

/** A site made before the step, its register holding exams the step judges:
 *  the hematocrit as sites kept it (no default), under either spelling, on
 *  the card only; and exams it leaves alone: a name with a default, one that
 *  rejects, one only like it, and one with no default that is another exam. */
const char *const kAntes[] = {
    "ALTER TABLE EXAME DROP HEMATOCRITO",
    "DELETE FROM ATUALIZACAO_BANCO WHERE NOME = '054-hematocrito-do-exame.sql'",
    "INSERT INTO EXAME (CODIGO, ORDEM, DESCRICAO, POSICAO_CARTEIRA, LEGENDA_CARTEIRA) "
    "VALUES (20, 20, 'Hematócrito', 9, 'Ht')",
    "INSERT INTO EXAME (CODIGO, ORDEM, DESCRICAO) VALUES (21, 21, ' HEMATOCRITO ')",
    "INSERT INTO EXAME (CODIGO, ORDEM, DESCRICAO, LEGENDA_CARTEIRA) VALUES (22, 22, 'Ht', 'Hematócrito')",
    "INSERT INTO EXAME (CODIGO, ORDEM, DESCRICAO, RESULTADO_PADRAO) VALUES (23, 23, 'Hematócrito', 'NEG')",
    "INSERT INTO EXAME (CODIGO, ORDEM, DESCRICAO, BLOQUEIA_CARTEIRA) VALUES (24, 24, 'Hematócrito', 1)",
    "INSERT INTO EXAME (CODIGO, ORDEM, DESCRICAO) VALUES (25, 25, 'Hematócrito pré-doação')",
    "INSERT INTO EXAME (CODIGO, ORDEM, DESCRICAO, BLOQUEIA_CARTEIRA) VALUES (26, 26, 'NAT HIV/HCV', 1)",
};

QStringList marcas(DbConnection &db)
{
    return TestEnv::linhas(db, QStringLiteral("SELECT CODIGO, HEMATOCRITO FROM EXAME ORDER BY CODIGO"));
}

QStringList registros(DbConnection &db)
{
    return TestEnv::linhas(db, QStringLiteral("SELECT CHAVE, COLUNA, ANTES, DEPOIS FROM ATUALIZACAO_VALOR_ALTERADO "
                                              "WHERE PASSO = '054-hematocrito-do-exame.sql' ORDER BY 1"));
}

} // namespace

/** The exam register marks the hematocrit, whose card line prints the
 *  donation's hematocrit: a new site's register has the mark and no exam
 *  with it; a site made earlier gets it on the exams whose name leaves no
 *  doubt, each recorded, and on no other. */
class tst_HematocritoDoExame : public QObject
{
    Q_OBJECT
private slots:
    void siteNovo()
    {
        QTemporaryDir pasta;
        DbConnection db;
        QVERIFY(db.open(TestEnv::dono(TestEnv::copyDatabase(QStringLiteral("Zelbo.fdb"), pasta.path()))));
        for (const QString &l : marcas(db))
            QVERIFY2(l.endsWith(QLatin1String("|<nulo>")), qPrintable(l));
        QCOMPARE(registros(db), QStringList());
    }

    // Marked by name, recorded; a second run changes nothing.
    void siteAntigo()
    {
        QTemporaryDir antigo;
        QVERIFY(SiteAntigo::banco(antigo.path(), QStringLiteral("Zelbo.fdb"), SiteAntigo::textos(kAntes)));
        QString saida;
        QCOMPARE(TestEnv::upgradeDatabases(antigo.path(), &saida), 0);
        QVERIFY2(saida.contains(kPasso), qPrintable(saida));
        DbConnection db;
        QVERIFY(db.open(TestEnv::dono(antigo.path() + QStringLiteral("/Zelbo.fdb"))));
        const QStringList depois = marcas(db);
        for (const char *l : {"20|1", "21|1", "22|1", "23|<nulo>", "24|<nulo>", "25|<nulo>", "26|<nulo>"})
            QVERIFY2(depois.contains(QLatin1String(l)), qPrintable(QLatin1String(l) + QStringLiteral(" not in ")
                                                                 + depois.join(QLatin1Char(' '))));
        const QStringList feitos = registros(db);
        QCOMPARE(feitos, (QStringList{"20|HEMATOCRITO|<nulo>|1", "21|HEMATOCRITO|<nulo>|1",
                                      "22|HEMATOCRITO|<nulo>|1"}));
        db.close();

        QCOMPARE(TestEnv::upgradeDatabases(antigo.path(), &saida), 0);
        QVERIFY2(saida.contains(QStringLiteral("já estão atualizados")), qPrintable(saida));
        QVERIFY(db.open(TestEnv::dono(antigo.path() + QStringLiteral("/Zelbo.fdb"))));
        QCOMPARE(marcas(db), depois);
        QCOMPARE(registros(db), feitos);
    }
};

QTEST_MAIN(tst_HematocritoDoExame)
#include "tst_HematocritoDoExame.moc"
