#include "platform/db/DbConnection.h"
#include "platform/db/Recordset.h"
#include "tests/db/SiteAntigo.h"
#include "tests/support/TestEnv.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kPasso = QStringLiteral("029-valores-de-exemplo.sql");

/** What db/create gave a site before the step: its two placeholder cities
 *  in RN and the serology causes of step 020 with the state code "99";
 *  the step not had. */
const char *const kAntes[] = {
    "UPDATE CIDADE SET ESTADO = 20 WHERE CODIGO IN (1, 2)",
    "UPDATE CAUSA_REJEICAO SET CODIGO_SHT = '99' WHERE GRUPO = 'Sorologia' AND "
    "DESCRICAO STARTING WITH 'Sorologia reagente/inconclusiva: '",
    "DELETE FROM ATUALIZACAO_BANCO WHERE NOME = '029-valores-de-exemplo.sql'",
};

using TestEnv::linhas;

/** The placeholder cities and the serology causes, as the step leaves them. */
QStringList exemplos(DbConnection &db)
{
    return linhas(db, QStringLiteral("SELECT CODIGO, NOME, ESTADO FROM CIDADE WHERE CODIGO IN (1, 2) ORDER BY 1"))
           + linhas(db, QStringLiteral("SELECT DESCRICAO, CODIGO_SHT FROM CAUSA_REJEICAO WHERE GRUPO = 'Sorologia' "
                                       "AND DESCRICAO STARTING WITH 'Sorologia reagente' ORDER BY 1"));
}

/** What the step recorded, without its keys' codes and when. */
QStringList registros(DbConnection &db)
{
    return linhas(db, QStringLiteral("SELECT TABELA, COLUNA, ANTES, DEPOIS FROM ATUALIZACAO_VALOR_ALTERADO WHERE "
                                     "PASSO = '029-valores-de-exemplo.sql' ORDER BY 1, 2, 3, 4"));
}

} // namespace

/** What a new site is given is its own: db/create's placeholder cities lie
 *  in no state, and a serology cause's state code is the site's to set. A
 *  site made earlier gets the same where its rows are still as db/create
 *  made them, each change recorded; a row the site touched stays. */
class tst_ValoresDeExemplo : public QObject
{
    Q_OBJECT

    /** A site made before the step, plus the statements in mais. */
    static bool siteAntigo(const QString &pasta, const QStringList &mais = {})
    {
        return SiteAntigo::banco(pasta, QStringLiteral("Zelbo.fdb"), SiteAntigo::textos(kAntes) + mais);
    }

private slots:
    // A new site's databases: the placeholders carry no state, the causes
    // no code, and nothing of it is the site's to check.
    void siteNovo()
    {
        QTemporaryDir pasta;
        DbConnection db;
        QVERIFY(db.open(TestEnv::dono(TestEnv::copyDatabase(QStringLiteral("Zelbo.fdb"), pasta.path()))));
        const QStringList feitos = exemplos(db);
        QCOMPARE(feitos.mid(0, 2),
                 (QStringList{QStringLiteral("1||<nulo>"), QStringLiteral("2|OUTRAS (ESTRANGEIRO)|<nulo>")}));
        QCOMPARE(feitos.size(), 9);
        for (const QString &causa : feitos.mid(2))
            QVERIFY2(causa.endsWith(QLatin1Char('|')), qPrintable(causa));
        QCOMPARE(registros(db), QStringList());
        // The unit's phone holds a mobile in the stored form.
        QVERIFY2(db.Execute(QStringLiteral("UPDATE CONFIGURACAO SET TELEFONE = '(81)-99123-4567', FAX = "
                                           "'(81)-99123-4568' WHERE SISTEMA = 1")),
                 qPrintable(db.lastError()));
    }

    // A site made earlier, with the placeholders as db/create made them,
    // gets what a new site has; a second run changes nothing.
    void siteAntigoComoUmNovo()
    {
        QTemporaryDir novo, antigo;
        DbConnection db;
        QVERIFY(db.open(TestEnv::dono(TestEnv::copyDatabase(QStringLiteral("Zelbo.fdb"), novo.path()))));
        const QStringList esperado = exemplos(db);
        db.close();
        QVERIFY(siteAntigo(antigo.path()));
        QString saida;
        QCOMPARE(TestEnv::upgradeDatabases(antigo.path(), &saida), 0);
        QVERIFY2(saida.contains(kPasso), qPrintable(saida));
        QVERIFY(db.open(TestEnv::dono(antigo.path() + QStringLiteral("/Zelbo.fdb"))));
        QCOMPARE(exemplos(db), esperado);
        QStringList feitos = registros(db);
        QCOMPARE(feitos.filter(QStringLiteral("CAUSA_REJEICAO|CODIGO_SHT|99|")).size(), 7);
        QCOMPARE(feitos.filter(QStringLiteral("CIDADE|ESTADO|20|<nulo>")).size(), 2);
        QCOMPARE(feitos.size(), 9);
        db.close();

        QCOMPARE(TestEnv::upgradeDatabases(antigo.path(), &saida), 0);
        QVERIFY2(saida.contains(QStringLiteral("já estão atualizados")), qPrintable(saida));
        QVERIFY(db.open(TestEnv::dono(antigo.path() + QStringLiteral("/Zelbo.fdb"))));
        QCOMPARE(exemplos(db), esperado);
        QCOMPARE(registros(db), feitos);
    }

    // What the site chose stays as it is, and is not recorded as changed.
    void escolhasDoSiteFicam_data()
    {
        QTest::addColumn<QStringList>("mais");
        QTest::addColumn<QString>("consulta");
        QTest::addColumn<QString>("esperado");
        QTest::addColumn<int>("registrados");
        QTest::newRow("estrangeiro com município")
            << QStringList{QStringLiteral("UPDATE CIDADE SET MUNICIPIO_SHT = 2408102 WHERE CODIGO = 2")}
            << QStringLiteral("SELECT ESTADO FROM CIDADE WHERE CODIGO = 2") << QStringLiteral("20") << 8;
        QTest::newRow("cidade 2 renomeada")
            << QStringList{QStringLiteral("UPDATE CIDADE SET NOME = 'NATAL' WHERE CODIGO = 2")}
            << QStringLiteral("SELECT ESTADO FROM CIDADE WHERE CODIGO = 2") << QStringLiteral("20") << 8;
        QTest::newRow("cidade em outro estado")
            << QStringList{QStringLiteral("UPDATE CIDADE SET ESTADO = 17 WHERE CODIGO = 1")}
            << QStringLiteral("SELECT ESTADO FROM CIDADE WHERE CODIGO = 1") << QStringLiteral("17") << 8;
        QTest::newRow("código da causa")
            << QStringList{QStringLiteral("UPDATE CAUSA_REJEICAO SET CODIGO_SHT = '31' WHERE DESCRICAO = "
                                          "'Sorologia reagente/inconclusiva: Anti-HCV'")}
            << QStringLiteral("SELECT CODIGO_SHT FROM CAUSA_REJEICAO WHERE DESCRICAO = "
                              "'Sorologia reagente/inconclusiva: Anti-HCV'")
            << QStringLiteral("31") << 8;
        QTest::newRow("causa temporária")
            << QStringList{QStringLiteral("UPDATE CAUSA_REJEICAO SET TEMPO = 'Temporário' WHERE DESCRICAO = "
                                          "'Sorologia reagente/inconclusiva: Sífilis'")}
            << QStringLiteral("SELECT CODIGO_SHT FROM CAUSA_REJEICAO WHERE DESCRICAO = "
                              "'Sorologia reagente/inconclusiva: Sífilis'")
            << QStringLiteral("99") << 8;
        QTest::newRow("causa do site com 99")
            << QStringList{QStringLiteral("INSERT INTO CAUSA_REJEICAO (DESCRICAO, CODIGO_SHT, TEMPO, GRUPO, "
                                          "INDIVIDUALIZA_RELATORIO) VALUES ('Sorologia reagente/inconclusiva: "
                                          "HTLV I', '99', 'Definitivo', 'Sorologia', 1)")}
            << QStringLiteral("SELECT CODIGO_SHT FROM CAUSA_REJEICAO WHERE DESCRICAO = "
                              "'Sorologia reagente/inconclusiva: HTLV I'")
            << QStringLiteral("99") << 9;
    }

    void escolhasDoSiteFicam()
    {
        QFETCH(QStringList, mais);
        QFETCH(QString, consulta);
        QFETCH(QString, esperado);
        QFETCH(int, registrados);
        QTemporaryDir pasta;
        QVERIFY(siteAntigo(pasta.path(), mais));
        QString saida;
        QCOMPARE(TestEnv::upgradeDatabases(pasta.path(), &saida), 0);
        QVERIFY2(saida.contains(kPasso), qPrintable(saida));
        DbConnection db;
        QVERIFY(db.open(TestEnv::dono(pasta.path() + QStringLiteral("/Zelbo.fdb"))));
        QCOMPARE(linhas(db, consulta), QStringList{esperado});
        QCOMPARE(registros(db).size(), registrados);
    }
    // A serology cause the exam register made before it left the code empty
    // ("99", no site's choice) loses it where it is still exactly as the
    // register made it for an exam of that name, the old value kept; any
    // other stays. A second run changes nothing.
    void causaDoCadastroDeExames_data()
    {
        QTest::addColumn<QString>("causa");
        QTest::addColumn<QString>("codigo"); // the cause's code afterwards
        const QString feita = QStringLiteral(
            "INSERT INTO CAUSA_REJEICAO (DESCRICAO, CODIGO_SHT, TEMPO, GRUPO, INDIVIDUALIZA_RELATORIO) VALUES "
            "('Sorologia reagente/inconclusiva: %1', '%2', '%3', 'Sorologia', %4)");
        QTest::newRow("como o cadastro fez") << feita.arg("Zika", "99", "Definitivo").arg(1) << "";
        QTest::newRow("código do site") << feita.arg("Zika", "31", "Definitivo").arg(1) << "31";
        QTest::newRow("temporária") << feita.arg("Zika", "99", "Temporário").arg(1) << "99";
        QTest::newRow("sem relatório") << feita.arg("Zika", "99", "Definitivo").arg(0) << "99";
        QTest::newRow("exame de outro nome") << feita.arg("Dengue", "99", "Definitivo").arg(1) << "99";
    }
    void causaDoCadastroDeExames()
    {
        QFETCH(QString, causa);
        QFETCH(QString, codigo);
        QTemporaryDir pasta;
        QVERIFY(siteAntigo(pasta.path(),
                           {QStringLiteral("INSERT INTO EXAME (DESCRICAO, ORDEM, SITUACAO, BLOQUEIA_CARTEIRA) "
                                           "VALUES ('Zika', 40, 'Ativo', 1)"),
                            causa,
                            QStringLiteral("DELETE FROM ATUALIZACAO_BANCO WHERE NOME STARTING WITH '032-'")}));
        const QString consulta = QStringLiteral("SELECT '[' || CODIGO_SHT || ']' FROM CAUSA_REJEICAO WHERE GRUPO = "
                                                "'Sorologia' AND DESCRICAO IN ('Sorologia reagente/inconclusiva: "
                                                "Zika', 'Sorologia reagente/inconclusiva: Dengue')");
        const QString gravados = QStringLiteral(
            "SELECT TABELA || '|' || COLUNA || '|' || ANTES || '|' || COALESCE(DEPOIS, '<nulo>') FROM "
            "ATUALIZACAO_VALOR_ALTERADO WHERE PASSO STARTING WITH '032-' AND CHAVE = (SELECT CODIGO FROM CAUSA_REJEICAO "
            "WHERE DESCRICAO STARTING WITH 'Sorologia reagente/inconclusiva: Zika')");
        for (int vez = 0; vez < 2; ++vez) {
            QString saida;
            QCOMPARE(TestEnv::upgradeDatabases(pasta.path(), &saida), 0);
            DbConnection db;
            QVERIFY(db.open(TestEnv::dono(pasta.path() + QStringLiteral("/Zelbo.fdb"))));
            QCOMPARE(linhas(db, consulta), QStringList{QLatin1Char('[') + codigo + QLatin1Char(']')});
            QCOMPARE(linhas(db, gravados),
                     codigo.isEmpty() ? QStringList{QStringLiteral("CAUSA_REJEICAO|CODIGO_SHT|99|")} : QStringList());
            // Cut after its work, before it was recorded: run again.
            QVERIFY(db.Execute(QStringLiteral("DELETE FROM ATUALIZACAO_BANCO WHERE NOME STARTING WITH '032-'")));
            db.close();
        }
    }
};

QTEST_MAIN(tst_ValoresDeExemplo)
#include "tst_ValoresDeExemplo.moc"
