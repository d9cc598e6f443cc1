/*
 * Feeds members (table names, fixed keys, whole SELECT statements) to SelectData and SelectList
 * and checks the SQL they build, then binds DataCombo and DataList to them over a copy of a
 * database. A source needs its connection before a box is bound, for setRowSource() is what makes
 * it read; the box then lists the source's record set and turns bound values into texts and back.
 * The tests share that one database, so rows added by one are seen by the next unless it deletes
 * them, and the messages caught by the hook, which init() empties.
 */
#include "controls/DataCombo.h"
#include <QAbstractItemView>
#include <QScopeGuard>
#include "controls/SelectData.h"
#include "session/Mensagens.h"
#include "platform/db/DbConnection.h"
#include "tests/support/TestEnv.h"

#include <QSignalSpy>
#include <QHelpEvent>
#include <QTest>
#include <QToolTip>

/** Picker sources: the SQL each one builds, and boxes bound to them over a
 *  real database. */
class tst_SelectData : public QObject
{
    Q_OBJECT
    QTemporaryDir mDir;
    // Comes after mDir so that it is destroyed first, while the folder with the database file
    // still exists.
    DbConnection mDb;
    // Filled by the hook set in initTestCase(), one "title|text" entry for each message box the
    // code under test would have shown.
    QStringList mMessages;

private slots:
    // The last column is what sqlOrderBy() holds after the statement is built, for building can
    // change the source. The texts are compared whole, so double and trailing blanks in them
    // count.
    void buildsSql_data()
    {
        QTest::addColumn<QString>("member");
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("hostOrder");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("orderAfter");

        QTest::newRow("table name")
            << "MEDICO" << "" << "" << "SELECT * FROM MEDICO" << "";
        // For a plain table name the host's condition and order are appended as they are, and the
        // order stays in the source.
        QTest::newRow("table name with where and order")
            << "MEDICO" << "SITUACAO='Ativo'" << "NOME"
            << "SELECT * FROM MEDICO WHERE SITUACAO='Ativo' ORDER BY NOME" << "NOME";
        // A fixed key brings its own order: the host's CODIGO is dropped from the statement and
        // replaced in the source too, so a later sqlOrderBy() gives "NOME ASC ".
        QTest::newRow("FUNCIONARIO overrides the host's order")
            << "FUNCIONARIO" << "SITUACAO='Ativo'" << "CODIGO"
            << "SELECT CODIGO, NOME FROM FUNCIONARIO  WHERE SITUACAO='Ativo' ORDER BY NOME ASC "
            << "NOME ASC ";
        QTest::newRow("key in lower case")
            << "profissao" << "" << ""
            << "SELECT CODIGO, PROFISSAO.NOME AS PROFISSAO FROM PROFISSAO  ORDER BY PROFISSAO.NOME "
            << "PROFISSAO.NOME ";
        // In Firebird a NULL operand makes the whole concatenation NULL, so COALESCE(' - ' ||
        // ESTADO.DESCRICAO, '') drops the separator along with a missing state. City 1, or no city
        // at all, leaves the name alone.
        QTest::newRow("RECEPTOR keeps its order")
            << "RECEPTOR" << "" << " RECEPTOR.NOME "
            << "SELECT RECEPTOR.CODIGO AS CODIGO, CASE WHEN CIDADE.CODIGO IS NULL OR CIDADE.CODIGO = 1 "
               "THEN RECEPTOR.NOME ELSE RECEPTOR.NOME || ' - ' || COALESCE(CIDADE.NOME, '') || "
               "COALESCE(' - ' || ESTADO.DESCRICAO, '') END AS RECEPTOR FROM RECEPTOR LEFT JOIN (CIDADE LEFT JOIN "
               "ESTADO ON ESTADO.CODIGO=CIDADE.ESTADO) ON CIDADE.CODIGO=RECEPTOR.CIDADE  ORDER BY "
               "RECEPTOR.NOME, CIDADE.NOME "
            << "RECEPTOR.NOME, CIDADE.NOME ";
        // This key already filters on SITUACAO, so the host's condition has to be joined to it
        // with AND.
        QTest::newRow("CIDADE with where: one WHERE only")
            << "cidade" << "CIDADE.ESTADO = 26" << ""
            << "SELECT CIDADE.CODIGO AS CODIGO, CASE CIDADE.CODIGO WHEN 1 THEN ' ' ELSE "
               "COALESCE(CIDADE.NOME, '') || COALESCE(' - ' || ESTADO.SIGLA, '') END AS CIDADE, "
               "CIDADE.MUNICIPIO_SHT FROM CIDADE LEFT JOIN ESTADO ON CIDADE.ESTADO=ESTADO.CODIGO "
               "WHERE CIDADE.SITUACAO='Ativo' AND CIDADE.ESTADO = 26 ORDER BY CIDADE.NOME COLLATE UNICODE, "
               "ESTADO.SIGLA "
            << "CIDADE.NOME COLLATE UNICODE, ESTADO.SIGLA ";
        // A member that is itself a SELECT has its order inside the text; the source's own order
        // stays empty and is not picked out of the statement.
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
        // A new source for each row, since BuildSql() writes the order back into it and would
        // carry it over to the next row.
        SelectData source;
        source.setSqlWhere(where);
        source.setSqlOrderBy(hostOrder);
        QCOMPARE(source.BuildSql(member), sql);
        QCOMPARE(source.sqlOrderBy(), orderAfter);
    }

    // SelectList keeps the condition it builds, so the result depends on what was saved and on the
    // keys asked for before. The last column is that condition after the last request.
    void listSql_data()
    {
        QTest::addColumn<QString>("savedWhere");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("whereAfter");
        const QString head = QStringLiteral("SELECT VALOR AS BOUNDVALUE, VALOR AS LISTVALUE FROM LIST_SOURCE  WHERE ");
        QTest::newRow("first request") << "" << QStringList{"sexo"}
            << head + "ITEM='SEXO' ORDER BY ITEM,VALOR" << "ITEM='SEXO'";
        // Two requests for a key that is already in the saved condition add nothing: ITEM='SEXO'
        // is still there once.
        QTest::newRow("saved condition kept") << "ITEM='SEXO'" << QStringList{"SEXO", "SEXO"}
            << head + "ITEM='SEXO' ORDER BY ITEM,VALOR" << "ITEM='SEXO'";
        QTest::newRow("second key is joined") << "" << QStringList{"SEXO", "RACA"}
            << head + "ITEM='SEXO' AND ITEM='RACA' ORDER BY ITEM,VALOR" << "ITEM='SEXO' AND ITEM='RACA'";
        QTest::newRow("trailing blank kept") << "" << QStringList{"SITUACAO "}
            << head + "ITEM='SITUACAO ' ORDER BY ITEM,VALOR" << "ITEM='SITUACAO '";
        // The saved text already contains ITEM='DOCUMENTO_TIPO', so nothing is joined to it and
        // its OR is left as it was.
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
        // Set to something else on purpose: SelectList must put ITEM,VALOR in its place, as the
        // last check shows.
        source.setSqlOrderBy(QStringLiteral("VALOR DESC"));
        QString last;
        // All keys go to the same source, for the joining of conditions takes place between one
        // call and the next.
        for (const QString &k : keys)
            last = source.BuildSql(k);
        QCOMPARE(last, sql);
        QCOMPARE(source.sqlWhere(), whereAfter);
        QCOMPARE(source.sqlOrderBy(), QStringLiteral("ITEM,VALOR"));
    }

    void initTestCase()
    {
        // Message boxes would wait for a user and block the run. The hook answers Ok at once and
        // keeps the text for the tests to look at.
        Mensagens::setHook([this](QMessageBox::Icon, const QString &title, const QString &text,
                                  QMessageBox::StandardButtons) {
            mMessages << title + QLatin1Char('|') + text;
            return QMessageBox::Ok;
        });
        // The tests insert, update and delete rows, so they work on a copy in the temporary
        // folder.
        TestEnv::copyDatabase(QStringLiteral("Zelbo.fdb"), mDir.path());
        QVERIFY2(mDb.open(TestEnv::embedded(mDir.filePath(QStringLiteral("Zelbo.fdb")))),
                 qPrintable(mDb.lastError()));
        // The codes are used as numbers by the tests below. City 12 is inactive, 13 has accents
        // and an apostrophe, 15 to 17 share one name in three states, and 19 has no state. A city
        // goes in ahead of the RECEPTOR row that points to it, as 19 does before 900.
        const char *rows[] = {
            "INSERT INTO CIDADE (CODIGO, NOME, ESTADO, MUNICIPIO_SHT, SITUACAO) VALUES (10, 'Recife', 17, 2611606, 'Ativo')",
            "INSERT INTO CIDADE (CODIGO, NOME, ESTADO, MUNICIPIO_SHT, SITUACAO) VALUES (11, 'Olinda', 17, 2609600, 'Ativo')",
            "INSERT INTO CIDADE (CODIGO, NOME, ESTADO, MUNICIPIO_SHT, SITUACAO) VALUES (12, 'Abreu e Lima', 17, 2600054, 'Inativo')",
            "INSERT INTO CIDADE (CODIGO, NOME, ESTADO, MUNICIPIO_SHT, SITUACAO) VALUES (13, 'São João d''Água', 17, 1, 'Ativo')",
            "INSERT INTO CIDADE (CODIGO, NOME, ESTADO, SITUACAO) VALUES (15, 'Bom Jesus', 16, 'Ativo')",
            "INSERT INTO CIDADE (CODIGO, NOME, ESTADO, SITUACAO) VALUES (16, 'Bom Jesus', 15, 'Ativo')",
            "INSERT INTO CIDADE (CODIGO, NOME, ESTADO, SITUACAO) VALUES (17, 'Bom Jesus', 14, 'Ativo')",
            "INSERT INTO CIDADE (CODIGO, NOME, ESTADO, SITUACAO) VALUES (18, 'Ávila', 25, 'Ativo')",
            "INSERT INTO RECEPTOR (CODIGO, NOME, CIDADE) VALUES (901, 'Zuleica', 1)",
            "INSERT INTO RECEPTOR (CODIGO, NOME, CIDADE) VALUES (902, 'Ana', 10)",
            "INSERT INTO CIDADE (CODIGO, NOME, ESTADO, SITUACAO) VALUES (19, 'Vila Sem Estado', NULL, 'Ativo')",
            "INSERT INTO RECEPTOR (CODIGO, NOME, CIDADE) VALUES (900, 'Bia', 19)",
            "INSERT INTO PROFISSAO (CODIGO, NOME) VALUES (901, 'Pedreiro')",
            "INSERT INTO PROFISSAO (CODIGO, NOME) VALUES (902, 'Motorista')",
        };
        for (const char *sql : rows)
            QVERIFY2(mDb.Execute(QString::fromUtf8(sql)), qPrintable(mDb.lastError()));
    }

    // Tests ask for no message at all or for exactly one, so what an earlier test or data row left
    // must not be counted.
    void init() { mMessages.clear(); }

    void comboListsFixedKeys_data()
    {
        QTest::addColumn<QString>("member");
        QTest::addColumn<QStringList>("firstTexts");
        QTest::newRow("CIDADE: blank city 1 first, inactive left out")
            << "CIDADE" << QStringList{" ", "Olinda - PE", "Recife - PE", "São João d'Água - PE"};
        // Portuguese order, not the bytes': "PARÁ" is not after "PARANÁ", nor
        // "SÃO PAULO" after "SERGIPE", nor "Ávila" after "Recife".
        QTest::newRow("ESTADO")
            << "ESTADO" << QStringList{"PARÁ", "PARAÍBA", "PARANÁ", "PERNAMBUCO", "SANTA CATARINA", "SÃO PAULO",
                                       "SERGIPE", "TOCANTINS"};
        // Three cities are called Bom Jesus, so their order can come from the state alone. Ávila
        // sorts as if written with a plain A, ahead of them.
        QTest::newRow("CIDADE_ESTADO")
            << "CIDADE_ESTADO" << QStringList{"Ávila - SÃO PAULO", "Bom Jesus - PARÁ", "Bom Jesus - PARAÍBA",
                                              "Bom Jesus - PARANÁ", "Recife - PERNAMBUCO"};
        QTest::newRow("TIPO_SANGUINEO") << "tipo_sanguineo"
            << QStringList{"A - Negativo", "A - Positivo", "AB - Negativo", "AB - Positivo"};
        // Zuleica is in city 1, so no city follows the name; Ana is in city 10 and gets both city
        // and state.
        QTest::newRow("RECEPTOR: city 1 shows the name alone")
            << "RECEPTOR" << QStringList{"Ana - Recife - PERNAMBUCO", "Zuleica"};
    }

    void comboListsFixedKeys()
    {
        QFETCH(QString, member);
        QFETCH(QStringList, firstTexts);
        SelectData source;
        source.setConexao(&mDb);
        DataCombo combo;
        combo.setRowSource(&source, member);
        QVERIFY2(mMessages.isEmpty(), qPrintable(mMessages.join(QLatin1Char('\n'))));
        // Seeded rows sort among ours: compare the order of the ones we know.
        QStringList texts;
        // Collects the known texts in the order the box has them. A text that is absent, listed
        // twice or out of place makes the two lists differ.
        for (int i = 0; i < combo.count(); ++i)
            if (firstTexts.contains(combo.itemText(i)))
                texts << combo.itemText(i);
        // The filter above would let seeded rows stand ahead of the blank entry, so its place at
        // the very top is checked apart.
        if (member == QLatin1String("CIDADE"))
            QCOMPARE(combo.itemText(0), QStringLiteral(" "));
        QCOMPARE(texts, firstTexts);
        // Box and source must hold the same record set object, not two with equal rows; windows
        // search the source's set for what the box shows.
        QVERIFY(combo.Recordset() == source.Recordset());
    }

    // What db/create gives a new site names no state of its own: the
    // foreign birthplace is in none, a city the site left without one is
    // listed by its name, and a serology cause whose state code the site has
    // not set says so.
    void newSiteEntries_data()
    {
        QTest::addColumn<QString>("member");
        QTest::addColumn<int>("codigo");
        QTest::addColumn<QString>("texto");
        QTest::newRow("CIDADE: foreign") << "CIDADE" << 2 << "OUTRAS (ESTRANGEIRO)";
        QTest::newRow("NATURALIDADE: foreign") << "NATURALIDADE" << 2 << "OUTRAS (ESTRANGEIRO)";
        QTest::newRow("CIDADE_ESTADO: foreign") << "CIDADE_ESTADO" << 2 << "OUTRAS (ESTRANGEIRO)";
        QTest::newRow("CIDADE: a city without a state") << "CIDADE" << 19 << "Vila Sem Estado";
        QTest::newRow("RECEPTOR: a city without a state") << "RECEPTOR" << 900 << "Bia - Vila Sem Estado";
        // The code is looked up by its description instead of being written here. That works in a
        // data function because Qt Test calls it after initTestCase() has opened the database.
        // With no such row toInt() gives 0, which the test's check for codigo > 0 turns into a
        // failure.
        const int causa = mDb.scalar(QStringLiteral("SELECT CODIGO FROM CAUSA_REJEICAO WHERE DESCRICAO = "
                                                    "'Sorologia reagente/inconclusiva: Anti-HCV'"))
                              .toInt();
        QTest::newRow("CAUSA_REJEICAO: serology code not set")
            << "CAUSA_REJEICAO" << causa
            << "Sorologia reagente/inconclusiva: Anti-HCV - Código SHT: não informado - Definitivo";
    }

    void newSiteEntries()
    {
        QFETCH(QString, member);
        QFETCH(int, codigo);
        QFETCH(QString, texto);
        QVERIFY(codigo > 0);
        SelectData source;
        source.setConexao(&mDb);
        DataCombo combo;
        combo.setRowSource(&source, member);
        combo.completaLista();
        QVERIFY2(mMessages.isEmpty(), qPrintable(mMessages.join(QLatin1Char('\n'))));
        // Works from code to text: the box gets the key alone and has to find the row whose text
        // is then shown.
        combo.setBoundText(codigo);
        QCOMPARE(combo.currentText(), texto);
    }

    void choosingSetsTheBoundValueAndFindReachesTheRow()
    {
        SelectData source;
        source.setConexao(&mDb);
        DataCombo combo;
        combo.setRowSource(&source, QStringLiteral("CIDADE"));
        const int row = combo.findText(QStringLiteral("Recife - PE"));
        QVERIFY(row >= 0);
        // The signal a user's pick raises, emitted by hand. It carries the row, and the bound
        // value has to follow from it: "Recife - PE" gives 10.
        emit combo.activated(row);
        QCOMPARE(combo.BoundText().toInt(), 10);
        RecordsetPtr rs = source.Recordset();
        // The record set is shared with the box, so it is put on a known row before the search.
        rs->MoveFirst();
        QVERIFY(rs->Find(QStringLiteral("CODIGO=") + combo.BoundText().toString()));
        // A column the box does not show can still be reached through the row found by the bound
        // value.
        QCOMPARE(rs->value(QStringLiteral("MUNICIPIO_SHT")).toInt(), 2611606);

        combo.setBoundText(11);
        QCOMPARE(combo.currentText(), QStringLiteral("Olinda - PE"));
        // Refresh keeps the choice while the rows are read again.
        QVERIFY(mDb.Execute(QStringLiteral("INSERT INTO CIDADE (CODIGO, NOME, ESTADO, SITUACAO) VALUES (14, 'Aaa', 17, 'Ativo')")));
        // Counted after the insert but before the refresh, so the box still has the old rows. The
        // new 'Aaa' sorts ahead of Olinda and moves it down by one: the choice has to be kept by
        // its value, for the old index would now point to another city.
        const int before = combo.count();
        source.Refresh();
        QCOMPARE(combo.count(), before + 1);
        QCOMPARE(combo.currentText(), QStringLiteral("Olinda - PE"));
        QCOMPARE(combo.BoundText().toInt(), 11);
    }

    void aLongEntryDoesNotWidenTheClosedBox()
    {
        // A site's register of long descriptions (a health plan's full name)
        // must not push its window past the screen; the open list still
        // shows the entry whole.
        const QString longo = QStringLiteral("PLANO DE SAÚDE DOS SERVIDORES PÚBLICOS DO ESTADO");
        QVERIFY(mDb.Execute(QStringLiteral("INSERT INTO PROFISSAO (CODIGO, NOME) VALUES (990, '%1')").arg(longo)));
        // A failing check returns from the test early. The guard removes the row on that way out
        // too, so the long entry does not stay in the list for later tests.
        const auto apaga = qScopeGuard([this] { mDb.Execute(QStringLiteral("DELETE FROM PROFISSAO WHERE CODIGO = 990")); });
        SelectData source;
        source.setConexao(&mDb);
        DataCombo combo;
        combo.setRowSource(&source, QStringLiteral("PROFISSAO"));
        QVERIFY(combo.findText(longo) >= 0);
        QComboBox vinteQuatro;
        // A plain box whose entry is one character longer than the limit serves as the measure.
        // Both boxes take their font and style from the same application, so no width in pixels
        // has to be written here.
        vinteQuatro.addItem(QString(DataCombo::LarguraMaxima + 1, QLatin1Char('x')));
        QVERIFY2(combo.sizeHint().width() < vinteQuatro.sizeHint().width(),
                 qPrintable(QStringLiteral("%1 px").arg(combo.sizeHint().width())));
        // A layout may shrink a box to its minimum but not below, so a wide minimum would push the
        // window out just as a wide hint would.
        QVERIFY(combo.minimumSizeHint().width() < vinteQuatro.sizeHint().width());
        combo.resize(combo.sizeHint());
        combo.show();
        combo.showPopup();
        // The open list is in a window of its own, which is why it can be wider than the box it
        // belongs to.
        QWidget *lista = combo.view()->window();
        QVERIFY(lista->isVisible());
        QVERIFY2(lista->width() > combo.fontMetrics().horizontalAdvance(longo),
                 qPrintable(QStringLiteral("list %1 px").arg(lista->width())));
        combo.hidePopup();

        // Closed, the box cuts the entry chosen: its tooltip shows it whole.
        combo.setCurrentIndex(combo.findText(longo));
        // Sent straight to the box, so the test needs neither a real mouse pointer nor the hover
        // delay.
        QHelpEvent dica(QEvent::ToolTip, QPoint(5, 5), combo.mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(&combo, &dica);
        QTRY_COMPARE(QToolTip::text(), longo);
        // The tooltip belongs to the whole application and would otherwise still be there for the
        // next test.
        QToolTip::hideText();
    }

    void whereWithBoundValues()
    {
        SelectData source;
        source.setConexao(&mDb);
        // Pasted into the statement, the apostrophe in d'Água would end the literal; as a bound
        // value it needs no escaping. The condition is joined to the key's own, which leaves city
        // 13 alone.
        source.setSqlWhere(QStringLiteral("CIDADE.NOME = ?"), {QStringLiteral("São João d'Água")});
        DataList list;
        list.setRowSource(&source, QStringLiteral("CIDADE"));
        QCOMPARE(list.model()->rowCount(), 1);
        QCOMPARE(list.listModel()->boundAt(0).toInt(), 13);
    }

    void onDemandListsTheBoundRowUntilTheUserReachesTheBox_data()
    {
        QTest::addColumn<QString>("reach");
        QTest::newRow("popup") << "popup";
        QTest::newRow("key") << "key";
    }

    void onDemandListsTheBoundRowUntilTheUserReachesTheBox()
    {
        QFETCH(QString, reach);
        SelectData source;
        source.setConexao(&mDb);
        // A condition of the host's own stays around the key's.
        source.setSqlWhere(QStringLiteral("RECEPTOR.CODIGO > ? OR RECEPTOR.CODIGO = 901"), {901});
        DataCombo combo;
        // Given before the row source, so that binding the source reads no rows: the count is
        // still 0 afterwards. The column named here is the one a bound value is looked up by.
        combo.setCargaSobDemanda(QStringLiteral("RECEPTOR.CODIGO"));
        combo.setRowSource(&source, QStringLiteral("RECEPTOR"));
        QCOMPARE(combo.count(), 0);
        QVERIFY(combo.BoundText().isNull());
        // A value loaded by the window is read alone, a second one too.
        combo.setBoundText(902);
        QCOMPARE(combo.count(), 1);
        QCOMPARE(combo.currentText(), QStringLiteral("Ana - Recife - PERNAMBUCO"));
        // This value shows that the host's condition is kept in parentheses. With a bare CODIGO >
        // 901 OR CODIGO = 901 AND the key's condition, AND would bind first, row 902 would pass
        // through the left side, and the box would list two rows instead of one.
        combo.setBoundText(901);
        QCOMPARE(combo.count(), 1);
        QCOMPARE(combo.currentText(), QStringLiteral("Zuleica"));
        QCOMPARE(combo.BoundText().toInt(), 901);
        // A refresh of the source keeps the one row and the choice.
        source.Refresh();
        QCOMPARE(combo.count(), 1);
        QCOMPARE(combo.BoundText().toInt(), 901);
        QVERIFY(!combo.listaCompleta());
        QVERIFY2(mMessages.isEmpty(), qPrintable(mMessages.join(QLatin1Char('\n'))));
        // Reaching the box lists the whole member, the choice kept.
        if (reach == QLatin1String("popup")) {
            combo.showPopup();
            combo.hidePopup();
        } else {
            // Shift types no character and moves no selection, so the full list comes from the key
            // press itself and the choice is not disturbed.
            QTest::keyClick(&combo, Qt::Key_Shift);
        }
        QVERIFY(combo.listaCompleta());
        // The whole member still obeys the host's condition: 901 and 902 are in, 900 is not.
        QCOMPARE(combo.count(), 2);
        QCOMPARE(combo.currentText(), QStringLiteral("Zuleica"));
        QCOMPARE(combo.BoundText().toInt(), 901);
        // Once the list is complete, another value just moves the choice; the box does not go back
        // to listing one row.
        combo.setBoundText(902);
        QCOMPARE(combo.count(), 2);
        QCOMPARE(combo.BoundText().toInt(), 902);
    }

    void firstPartThenTheRest_data()
    {
        QTest::addColumn<bool>("mudou");
        QTest::newRow("the first rows as listed") << false;
        QTest::newRow("the first rows changed meanwhile") << true;
    }

    // A list given a first part lists it until the view asks for more, then
    // the whole member: after the rows listed when they start it, laid anew
    // when they changed; the choice is kept either way.
    void firstPartThenTheRest()
    {
        QFETCH(bool, mudou);
        // Gives 13, 12, 11, 10, and the statement below the first two of them. Both need the same
        // condition and order, since the rest can be added after the rows listed only if the full
        // result starts with them.
        const QString todas = QStringLiteral("SELECT CODIGO, NOME FROM CIDADE WHERE CODIGO BETWEEN 10 AND 13 ORDER BY CODIGO DESC");
        const QString primeiras = QStringLiteral("SELECT FIRST 2 CODIGO, NOME FROM CIDADE WHERE CODIGO BETWEEN 10 AND 13 "
                                                 "ORDER BY CODIGO DESC");
        SelectData source;
        source.setConexao(&mDb);
        DataList list;
        // Has to be known before the source is bound, because binding is what reads the first
        // rows.
        list.setPrimeiraParte(primeiras);
        list.setRowSource(&source, todas);
        list.setListField(QStringLiteral("NOME"));
        list.setBoundColumn(QStringLiteral("CODIGO"));
        QCOMPARE(list.model()->rowCount(), 2);
        QVERIFY(!list.listaCompleta());
        QVERIFY(list.model()->canFetchMore({}));
        list.setCurrentIndex(list.model()->index(1, 0));
        QCOMPARE(list.BoundText().toInt(), 12);

        // Kept so the row can be given its name back. City 13 is the first row listed, so renaming
        // it makes the start of the full result differ from what the list already holds.
        const QString nome = mDb.scalar(QStringLiteral("SELECT NOME FROM CIDADE WHERE CODIGO = 13")).toString();
        if (mudou)
            QVERIFY(mDb.Execute(QStringLiteral("UPDATE CIDADE SET NOME = 'Outra' WHERE CODIGO = 13")));
        // The spies are set up after the first part is listed, so they count the signals of
        // fetchMore() and no others.
        QSignalSpy inseridas(list.model(), &QAbstractItemModel::rowsInserted);
        QSignalSpy refeita(list.model(), &QAbstractItemModel::modelReset);
        list.model()->fetchMore({});
        // Put back ahead of the checks, because a failing one leaves the test and would leave the
        // changed name in the shared database.
        if (mudou)
            QVERIFY(mDb.Execute(QStringLiteral("UPDATE CIDADE SET NOME = ? WHERE CODIGO = 13"), {nome}));
        QVERIFY(list.listaCompleta());
        QVERIFY(!list.model()->canFetchMore({}));
        QCOMPARE(list.model()->rowCount(), 4);
        QCOMPARE(list.listModel()->boundAt(3).toInt(), 10);
        // With the first rows unchanged, the other two arrive in one insertion and a view can stay
        // where it is. With them changed, the model is reset and no insertion is announced.
        QCOMPARE(inseridas.size(), mudou ? 0 : 1);
        QCOMPARE(refeita.size(), mudou ? 1 : 0);
        // City 12 was chosen at row 1 and must be there still, even after a reset, which by itself
        // clears a view's current index.
        QCOMPARE(list.currentIndex().row(), 1);
        QCOMPARE(list.BoundText().toInt(), 12);

        // A value beyond the first part brings the rest too.
        DataList outra;
        outra.setPrimeiraParte(primeiras);
        outra.setRowSource(&source, todas);
        outra.setListField(QStringLiteral("NOME"));
        outra.setBoundColumn(QStringLiteral("CODIGO"));
        // City 10 is the fourth row and is not among the first two, so the list has to complete
        // itself to find it, with no view asking for more.
        outra.setBoundText(10);
        QVERIFY(outra.listaCompleta());
        QCOMPARE(outra.currentIndex().row(), 3);
        QVERIFY2(mMessages.isEmpty(), qPrintable(mMessages.join(QLatin1Char('\n'))));
    }

    void valueListStoresTheText()
    {
        SelectList source;
        source.setConexao(&mDb);
        DataCombo combo;
        combo.setRowSource(&source, QStringLiteral("sexo"));
        // The field names are given in lower case here, while the statement built by SelectList
        // names them in capitals.
        combo.setListField(QStringLiteral("listvalue"));
        combo.setBoundColumn(QStringLiteral("boundvalue"));
        QVERIFY(combo.count() >= 2);
        QVERIFY2(mMessages.isEmpty(), qPrintable(mMessages.join(QLatin1Char('\n'))));
        emit combo.activated(1);
        // In a value list both columns come from VALOR, so the value to be stored is the very text
        // shown, not a code.
        QCOMPARE(combo.BoundText().toString(), combo.itemText(1));
    }

    // Back from a quick addition the reception windows read the list again
    // and keep the entry shown, found by its text among the new rows.
    void reReadKeepsTheTextShown()
    {
        SelectData source;
        source.setConexao(&mDb);
        DataCombo combo;
        combo.setRowSource(&source, QStringLiteral("PROFISSAO"));
        combo.setBoundText(901);
        QCOMPARE(combo.currentText(), QStringLiteral("Pedreiro"));
        const int antes = combo.count();
        // 'Aaa Pintor' sorts ahead of 'Pedreiro' and shifts it by one row, so keeping the old
        // index would show the wrong entry.
        QVERIFY(mDb.Execute(QStringLiteral("INSERT INTO PROFISSAO (CODIGO, NOME) VALUES (903, 'Aaa Pintor')")));
        combo.releMantendoTexto();
        QCOMPARE(combo.count(), antes + 1);
        QCOMPARE(combo.currentText(), QStringLiteral("Pedreiro"));
        // Takes the added row out again, so the tests that follow find the table as it was.
        QVERIFY(mDb.Execute(QStringLiteral("DELETE FROM PROFISSAO WHERE CODIGO=903")));
        QVERIFY2(mMessages.isEmpty(), qPrintable(mMessages.join(QLatin1Char('\n'))));
    }

    // The registers' value-list boxes, combo and list, in one call.
    void valueListInOneCall()
    {
        // Combo and list share this source. The second request finds ITEM='SEXO' already in its
        // condition and adds nothing, so both list the same rows.
        SelectList source;
        source.setConexao(&mDb);
        DataCombo combo;
        combo.setListaDeValores(&source, QStringLiteral("SEXO"));
        DataList list;
        list.setListaDeValores(&source, QStringLiteral("SEXO"));
        QVERIFY2(mMessages.isEmpty(), qPrintable(mMessages.join(QLatin1Char('\n'))));
        QVERIFY(combo.count() >= 2);
        QCOMPARE(list.model()->rowCount(), combo.count());
        QCOMPARE(combo.ListField(), QStringLiteral("LISTVALUE"));
        QCOMPARE(combo.BoundColumn(), QStringLiteral("BOUNDVALUE"));
        // The text shown is the value stored, both ways.
        combo.setBoundText(combo.itemText(1));
        QCOMPARE(combo.currentIndex(), 1);
        QCOMPARE(combo.BoundText().toString(), combo.itemText(1));
        // setCurrentIndex() does not raise activated, so the signal is emitted as well to stand
        // for a choice made by the user.
        combo.setCurrentIndex(0);
        emit combo.activated(0);
        QCOMPARE(combo.BoundText().toString(), combo.itemText(0));
        QCOMPARE(list.listModel()->boundAt(1).toString(), combo.itemText(1));
    }

    void failingQueryShowsMemberAndSqlThenRecovers()
    {
        QWidget host;
        // The source is a child of this window, and the message about a failing query has to carry
        // its title, as is checked further down.
        host.setWindowTitle(QStringLiteral("Cadastro de Teste"));
        auto *source = new SelectData(&host);
        source->setConexao(&mDb);
        // Held through the failure and the recovery to show that one object is emptied and filled
        // again. Code that keeps this pointer therefore never has to fetch a new one.
        const RecordsetPtr unico = source->Recordset();
        QVERIFY(unico);
        // A first, good request fills the one record set…
        DataCombo combo(&host);
        combo.setRowSource(source, QStringLiteral("PROFISSAO"));
        const int todas = mDb.scalar(QStringLiteral("SELECT COUNT(*) FROM PROFISSAO")).toInt();
        QVERIFY(todas > 0);
        QCOMPARE(combo.count(), todas);
        // …a failing one leaves it empty, not stale and not null…
        source->setSqlWhere(QStringLiteral("NAO_EXISTE = 1"));
        // The column does not exist, so the statement fails when it is run. One message must come
        // of it, even with a box bound to the source.
        source->Refresh();
        QCOMPARE(combo.count(), 0);
        QCOMPARE(source->Recordset(), unico);
        QCOMPARE(unico->RecordCount(), 0);
        QCOMPARE(mMessages.size(), 1);
        QVERIFY(mMessages.first().startsWith(QStringLiteral("Cadastro de Teste|")));
        QVERIFY(mMessages.first().contains(QStringLiteral("Não foi possível estabelecer uma conexão com DataMember:PROFISSAO")));
        // The statement does not reach the user.
        QVERIFY(!mMessages.first().contains(QStringLiteral("SELECT")));
        // …and once the condition is mended the rows are back, in the same object.
        source->setSqlWhere(QStringLiteral("CODIGO > ?"), {0});
        source->Refresh();
        QCOMPARE(combo.count(), mDb.scalar(QStringLiteral("SELECT COUNT(*) FROM PROFISSAO WHERE CODIGO > 0")).toInt());
        QVERIFY(combo.count() > 0);
        QCOMPARE(source->Recordset(), unico);
        QCOMPARE(unico->RecordCount(), combo.count());
        // Still the message of the failure: the good request after it adds none.
        QCOMPARE(mMessages.size(), 1);

        // Another picker takes the condition with its bound values.
        SelectData outro;
        // Text and values have to be copied together, for "CODIGO > ?" without its 0 would leave
        // the placeholder with nothing bound to it.
        outro.copiaCondicao(*source);
        QCOMPARE(outro.sqlWhere(), QStringLiteral("CODIGO > ?"));
        QCOMPARE(outro.sqlWhereParams(), QVariantList{0});
    }

    void noConnectionAnswersNothing()
    {
        SelectData source;
        // The request fails for want of a connection, yet the member is remembered, and that is
        // what lets the Refresh() below announce a change.
        QVERIFY(!source.SolicitaDataMember(QStringLiteral("CIDADE")));
        QCOMPARE(source.DataMember(), QStringLiteral("CIDADE"));
        QSignalSpy spy(&source, &DataSource::dataMemberChanged);
        SelectData never;
        QSignalSpy neverSpy(&never, &DataSource::dataMemberChanged);
        // No member was ever requested from this source, so there is nothing to announce. The
        // other source has one and emits the signal once, connection or not.
        never.Refresh();
        QCOMPARE(neverSpy.count(), 0);
        source.Refresh();
        QCOMPARE(spy.count(), 1);
    }
};

// The combos, lists and tooltips need a full widget application, which this macro creates before
// the tests run.
QTEST_MAIN(tst_SelectData)
#include "tst_SelectData.moc"
