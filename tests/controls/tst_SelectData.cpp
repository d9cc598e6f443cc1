#include "controls/DataCombo.h"
#include "controls/SelectData.h"
#include "app/Mensagens.h"
#include "platform/db/DbConnection.h"
#include "tests/support/TestEnv.h"

#include <QSignalSpy>
#include <QTest>

/** Picker sources: the SQL each one builds, and boxes bound to them over a
 *  real database. */
class tst_SelectData : public QObject
{
    Q_OBJECT
private slots:
    void buildsSql_data()
    {
        QTest::addColumn<QString>("member");
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("hostOrder");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("orderAfter");

        QTest::newRow("table name")
            << "MEDICO" << "" << "" << "SELECT * FROM MEDICO" << "";
        QTest::newRow("table name with where and order")
            << "MEDICO" << "SITUACAO='Ativo'" << "NOME"
            << "SELECT * FROM MEDICO WHERE SITUACAO='Ativo' ORDER BY NOME" << "NOME";
        QTest::newRow("FUNCIONARIO overrides the host's order")
            << "FUNCIONARIO" << "SITUACAO='Ativo'" << "CODIGO"
            << "SELECT CODIGO, NOME FROM FUNCIONARIO  WHERE SITUACAO='Ativo' ORDER BY NOME ASC "
            << "NOME ASC ";
        QTest::newRow("key in lower case")
            << "profissao" << "" << ""
            << "SELECT CODIGO, PROFISSAO.NOME AS PROFISSAO FROM PROFISSAO  ORDER BY PROFISSAO.NOME "
            << "PROFISSAO.NOME ";
        QTest::newRow("RECEPTOR keeps its order")
            << "RECEPTOR" << "" << " RECEPTOR.NOME "
            << "SELECT RECEPTOR.CODIGO AS CODIGO, CASE WHEN CIDADE.CODIGO IS NULL OR CIDADE.CODIGO = 1 "
               "THEN RECEPTOR.NOME ELSE RECEPTOR.NOME || ' - ' || COALESCE(CIDADE.NOME, '') || ' - ' || "
               "COALESCE(ESTADO.DESCRICAO, '') END AS RECEPTOR FROM RECEPTOR LEFT JOIN (CIDADE LEFT JOIN "
               "ESTADO ON ESTADO.CODIGO=CIDADE.ESTADO) ON CIDADE.CODIGO=RECEPTOR.CIDADE  ORDER BY "
               "RECEPTOR.NOME, CIDADE.NOME "
            << "RECEPTOR.NOME, CIDADE.NOME ";
        QTest::newRow("CIDADE with where: one WHERE only")
            << "cidade" << "CIDADE.ESTADO = 26" << ""
            << "SELECT CIDADE.CODIGO AS CODIGO, CASE CIDADE.CODIGO WHEN 1 THEN ' ' ELSE "
               "COALESCE(CIDADE.NOME, '') || ' - ' || COALESCE(ESTADO.SIGLA, '') END AS CIDADE, "
               "CIDADE.MUNICIPIO_SHT FROM CIDADE INNER JOIN ESTADO ON CIDADE.ESTADO=ESTADO.CODIGO "
               "WHERE CIDADE.SITUACAO='Ativo' AND CIDADE.ESTADO = 26 ORDER BY CIDADE.NOME, ESTADO.SIGLA "
            << "CIDADE.NOME, ESTADO.SIGLA ";
        QTest::newRow("SELECT with its own order runs unchanged, literals keep their case")
            << "SELECT CODIGO, NOME FROM FILTRO WHERE SITUACAO='Ativo' ORDER BY NOME" << "" << ""
            << "SELECT CODIGO, NOME FROM FILTRO WHERE SITUACAO='Ativo' ORDER BY NOME" << "";
        QTest::newRow("ORGAO_EMISSOR_SIGLA")
            << "ORGAO_EMISSOR_SIGLA" << "" << ""
            << "SELECT CODIGO, SIGLA FROM ORGAO_EMISSOR ORDER BY SIGLA ASC" << "SIGLA ASC";
    }

    void buildsSql()
    {
        QFETCH(QString, member);
        QFETCH(QString, where);
        QFETCH(QString, hostOrder);
        QFETCH(QString, sql);
        QFETCH(QString, orderAfter);
        SelectData source;
        source.setSqlWhere(where);
        source.setSqlOrderBy(hostOrder);
        QCOMPARE(source.BuildSql(member), sql);
        QCOMPARE(source.sqlOrderBy(), orderAfter);
    }

    void listSql_data()
    {
        QTest::addColumn<QString>("savedWhere");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("whereAfter");
        const QString head = QStringLiteral("SELECT VALOR AS BOUNDVALUE, VALOR AS LISTVALUE FROM LIST_SOURCE  WHERE ");
        QTest::newRow("first request") << "" << QStringList{"sexo"}
            << head + "ITEM='SEXO' ORDER BY ITEM,VALOR" << "ITEM='SEXO'";
        QTest::newRow("saved condition kept") << "ITEM='SEXO'" << QStringList{"SEXO", "SEXO"}
            << head + "ITEM='SEXO' ORDER BY ITEM,VALOR" << "ITEM='SEXO'";
        QTest::newRow("second key is joined") << "" << QStringList{"SEXO", "RACA"}
            << head + "ITEM='SEXO' AND ITEM='RACA' ORDER BY ITEM,VALOR" << "ITEM='SEXO' AND ITEM='RACA'";
        QTest::newRow("trailing blank kept") << "" << QStringList{"SITUACAO "}
            << head + "ITEM='SITUACAO ' ORDER BY ITEM,VALOR" << "ITEM='SITUACAO '";
        QTest::newRow("prefix condition") << "ITEM='DOCUMENTO_TIPO' OR ITEM LIKE 'DOCUMENTO_TIPO%'"
            << QStringList{"DOCUMENTO_TIPO"}
            << head + "ITEM='DOCUMENTO_TIPO' OR ITEM LIKE 'DOCUMENTO_TIPO%' ORDER BY ITEM,VALOR"
            << "ITEM='DOCUMENTO_TIPO' OR ITEM LIKE 'DOCUMENTO_TIPO%'";
    }

    void listSql()
    {
        QFETCH(QString, savedWhere);
        QFETCH(QStringList, keys);
        QFETCH(QString, sql);
        QFETCH(QString, whereAfter);
        SelectList source;
        source.setSqlWhere(savedWhere);
        source.setSqlOrderBy(QStringLiteral("VALOR DESC"));
        QString last;
        for (const QString &k : keys)
            last = source.BuildSql(k);
        QCOMPARE(last, sql);
        QCOMPARE(source.sqlWhere(), whereAfter);
        QCOMPARE(source.sqlOrderBy(), QStringLiteral("ITEM,VALOR"));
    }

    void noConnectionAnswersNothing()
    {
        SelectData source;
        QVERIFY(!source.SolicitaDataMember(QStringLiteral("CIDADE")));
        QCOMPARE(source.DataMember(), QStringLiteral("CIDADE"));
        QSignalSpy spy(&source, &DataSource::dataMemberChanged);
        SelectData never;
        QSignalSpy neverSpy(&never, &DataSource::dataMemberChanged);
        never.Refresh();
        QCOMPARE(neverSpy.count(), 0);
        source.Refresh();
        QCOMPARE(spy.count(), 1);
    }
};

QTEST_MAIN(tst_SelectData)
#include "tst_SelectData.moc"
