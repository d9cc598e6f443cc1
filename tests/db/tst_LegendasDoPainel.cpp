#include "platform/db/DbConnection.h"
#include "platform/db/Recordset.h"
#include "tests/db/SiteAntigo.h"
#include "tests/support/TestEnv.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kPasso = QStringLiteral("037-legendas-do-painel.sql");

/** What db/create gave a site before the step: the panel and the antibody
 *  screen without a legend, a card position or a report field; the step not
 *  had. */
const char *const kAntes[] = {
    "UPDATE EXAME SET LEGENDA_CARTEIRA = NULL, POSICAO_CARTEIRA = NULL, LEGENDA_LAUDO = NULL, POSICAO_LAUDO = NULL, "
    "CAMPO_LAUDO = NULL, LEGENDA_LAUDO_GERAL = NULL WHERE CODIGO IN (1, 2, 3, 4, 5, 6, 7, 8, 13)",
    "DELETE FROM ATUALIZACAO_BANCO WHERE NOME = '037-legendas-do-painel.sql'",
};

using TestEnv::linhas;

/** Each exam's legends, card position and report field. */
QStringList painel(DbConnection &db)
{
    return linhas(db, QStringLiteral("SELECT CODIGO, LEGENDA_CARTEIRA, POSICAO_CARTEIRA, LEGENDA_LAUDO, CAMPO_LAUDO, "
                                     "LEGENDA_LAUDO_GERAL FROM EXAME ORDER BY CODIGO"));
}

/** What the step recorded, without when. */
QStringList registros(DbConnection &db)
{
    return linhas(db, QStringLiteral("SELECT CHAVE, COLUNA, ANTES, DEPOIS FROM ATUALIZACAO_VALOR_ALTERADO WHERE "
                                     "PASSO = '037-legendas-do-painel.sql' ORDER BY 1, 2"));
}

} // namespace

/** The panel a new site starts with prints: its exams carry the legends,
 *  card positions and report fields the card, the donor's report, the bag
 *  label and the transfusion printouts look for. A site made earlier gets
 *  them where its exams are still as db/create made them, each value
 *  recorded; an exam the site touched stays as it is. */
class tst_LegendasDoPainel : public QObject
{
    Q_OBJECT

    /** A site made before the step, plus the statements in mais. */
    static bool siteAntigo(const QString &pasta, const QStringList &mais = {})
    {
        return SiteAntigo::banco(pasta, QStringLiteral("Zelbo.fdb"), SiteAntigo::textos(kAntes) + mais);
    }

private slots:
    // A new site's panel, and nothing of it recorded as the site's.
    void siteNovo()
    {
        QTemporaryDir pasta;
        DbConnection db;
        QVERIFY(db.open(TestEnv::dono(TestEnv::copyDatabase(QStringLiteral("Zelbo.fdb"), pasta.path()))));
        QCOMPARE(painel(db),
                 (QStringList{"1|HIV|1|Anti-HIV 1/2|HIV|Anti-HIV 1/2", "2|HBsAg|2|HBsAg|HBSAG|HBsAg",
                              "3|Anti-HBc|3|Anti-HBc|ANTIHBC|Anti-HBc", "4|Anti-HCV|4|Anti-HCV|HCV|Anti-HCV",
                              "5|Chagas|5|Doença de Chagas|CHAGAS|Doença de Chagas", "6|Sífilis|6|Sífilis|SIFILIS|Sífilis",
                              "7|HTLV|7|HTLV I/II|HTLV|HTLV I/II", "8|Hb S|8|Hemoglobina S|HBS|<nulo>",
                              "13|<nulo>|<nulo>|PAI|PAI|<nulo>"}));
        QCOMPARE(registros(db), QStringList());
    }

    // A site made earlier, its panel as db/create made it, gets what a new
    // site has, every value recorded with what it was; a second run changes
    // nothing.
    void siteAntigoComoUmNovo()
    {
        QTemporaryDir novo, antigo;
        DbConnection db;
        QVERIFY(db.open(TestEnv::dono(TestEnv::copyDatabase(QStringLiteral("Zelbo.fdb"), novo.path()))));
        const QStringList esperado = painel(db);
        db.close();
        QVERIFY(siteAntigo(antigo.path()));
        QString saida;
        QCOMPARE(TestEnv::upgradeDatabases(antigo.path(), &saida), 0);
        QVERIFY2(saida.contains(kPasso), qPrintable(saida));
        QVERIFY(db.open(TestEnv::dono(antigo.path() + QStringLiteral("/Zelbo.fdb"))));
        QCOMPARE(painel(db), esperado);
        const QStringList feitos = registros(db);
        // Five values of each general exam, four of hemoglobin S, two of the
        // antibody screen, each from nothing.
        QCOMPARE(feitos.size(), 7 * 5 + 4 + 2);
        QVERIFY(feitos.contains(QStringLiteral("13|CAMPO_LAUDO|<nulo>|PAI")));
        QVERIFY(feitos.contains(QStringLiteral("4|POSICAO_CARTEIRA|<nulo>|4")));
        QCOMPARE(feitos.filter(QStringLiteral("|<nulo>|")).size(), feitos.size());
        db.close();

        QCOMPARE(TestEnv::upgradeDatabases(antigo.path(), &saida), 0);
        QVERIFY2(saida.contains(QStringLiteral("já estão atualizados")), qPrintable(saida));
        QVERIFY(db.open(TestEnv::dono(antigo.path() + QStringLiteral("/Zelbo.fdb"))));
        QCOMPARE(painel(db), esperado);
        QCOMPARE(registros(db), feitos);
    }

    // A panel whose card legends and positions are already those given (the
    // demo's, made before the step) gets the report's, and only those are
    // recorded.
    void cartaoJaDado()
    {
        QTemporaryDir novo, antigo;
        DbConnection db;
        QVERIFY(db.open(TestEnv::dono(TestEnv::copyDatabase(QStringLiteral("Zelbo.fdb"), novo.path()))));
        const QStringList esperado = painel(db);
        db.close();
        QVERIFY(siteAntigo(antigo.path(), {QStringLiteral(
            "UPDATE EXAME SET UNIAO_TIPO_AND = 1, POSICAO_CARTEIRA = CODIGO, LEGENDA_CARTEIRA = DECODE(CODIGO, 1, "
            "'HIV', 2, 'HBsAg', 3, 'Anti-HBc', 4, 'Anti-HCV', 5, 'Chagas', 6, 'Sífilis', 7, 'HTLV', 8, 'Hb S') "
            "WHERE CODIGO <= 8")}));
        QString saida;
        QCOMPARE(TestEnv::upgradeDatabases(antigo.path(), &saida), 0);
        QVERIFY(db.open(TestEnv::dono(antigo.path() + QStringLiteral("/Zelbo.fdb"))));
        QCOMPARE(painel(db), esperado);
        const QStringList feitos = registros(db);
        QCOMPARE(feitos.size(), 7 * 3 + 2 + 2);
        QCOMPARE(feitos.filter(QStringLiteral("_CARTEIRA|")).size(), 0);
    }

    // An exam the site chose anything of stays as it is, unrecorded; the
    // others get theirs.
    void escolhasDoSiteFicam_data()
    {
        QTest::addColumn<QString>("mudanca");
        QTest::addColumn<int>("exame");
        QTest::addColumn<QString>("fica");
        QTest::addColumn<int>("registrados");
        QTest::newRow("nome do exame") << "UPDATE EXAME SET DESCRICAO = 'HCV' WHERE CODIGO = 4" << 4
                                       << "4|<nulo>|<nulo>|<nulo>|<nulo>|<nulo>" << 36;
        QTest::newRow("legenda da carteira")
            << "UPDATE EXAME SET LEGENDA_CARTEIRA = 'AgHBs', POSICAO_CARTEIRA = 3 WHERE CODIGO = 2" << 2
            << "2|AgHBs|3|<nulo>|<nulo>|<nulo>" << 36;
        QTest::newRow("triagem sem padrão") << "UPDATE EXAME SET RESULTADO_PADRAO = NULL WHERE CODIGO = 13" << 13
                                            << "13|<nulo>|<nulo>|<nulo>|<nulo>|<nulo>" << 39;
    }
    void escolhasDoSiteFicam()
    {
        QFETCH(QString, mudanca);
        QFETCH(int, exame);
        QFETCH(QString, fica);
        QFETCH(int, registrados);
        QTemporaryDir antigo;
        QVERIFY(siteAntigo(antigo.path(), {mudanca}));
        QString saida;
        QCOMPARE(TestEnv::upgradeDatabases(antigo.path(), &saida), 0);
        DbConnection db;
        QVERIFY(db.open(TestEnv::dono(antigo.path() + QStringLiteral("/Zelbo.fdb"))));
        QVERIFY(painel(db).contains(fica));
        const QStringList feitos = registros(db);
        QCOMPARE(feitos.size(), registrados);
        QCOMPARE(feitos.filter(QRegularExpression(QStringLiteral("^%1\\|").arg(exame))).size(), 0);
    }
};

QTEST_MAIN(tst_LegendasDoPainel)
#include "tst_LegendasDoPainel.moc"
