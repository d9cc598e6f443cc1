/*
 * Drives the search dialog against a private copy of a database and checks the prepared SELECT,
 * the statements sent, the rows found, the messages and the code left in xCodigo. initTestCase
 * adds the cities and needles that the expected codes refer to. A typical test gives the dialog a
 * connection and a SELECT, sets the field and key, calls Procurar, and then reads the rows through
 * codesOf or linhasDe. Later tests also measure which connection does the reading and steer a
 * deliberately slow or failing query. Each test starts with fresh message capture and the slow
 * query set back to zero.
 */
#include "session/Conexao.h"
#include "session/Mensagens.h"
#include "session/RunState.h"
#include "controls/ConsultaEmEspera.h"
#include "controls/frmSearch.h"
#include "platform/db/DbConnection.h"
#include "tests/support/ConsultaLenta.h"
#include "tests/support/LeiturasBanco.h"
#include "tests/support/MessageLog.h"
#include "tests/support/TestEnv.h"

#include <QComboBox>
#include <QFrame>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {
// Tests append their own WHERE or ORDER BY to this SELECT. The LEFT JOIN keeps cities whose state
// is missing, and the aliases Nome and UF become the entries of the field chooser.
const QString Cidades = QStringLiteral(
    "SELECT CIDADE.CODIGO, CIDADE.NOME AS Nome, ESTADO.SIGLA AS UF FROM CIDADE LEFT JOIN ESTADO ON "
    "CIDADE.ESTADO=ESTADO.CODIGO");
// The columns as a key is compared with them: accents and case aside.
#define NOME_AI " CAST(CIDADE.NOME AS VARCHAR(60) CHARACTER SET UTF8) COLLATE UNICODE_CI_AI"
// These are macros rather than QString constants so that the compiler joins them with the
// neighbouring string literals in the expected statements. Both begin with the blank that the
// dialog's text has there.
#define SIGLA_AI " CAST(ESTADO.SIGLA AS VARCHAR(2) CHARACTER SET UTF8) COLLATE UNICODE_CI_AI"
const QString NaoEncontrada = QStringLiteral("Não foi encontrada nenhuma informação para a chave selecionada!");
} // namespace

/** Counts the F12 presses a widget receives. */
class KeyRecorder : public QObject
{
public:
    int f12 = 0;
    // Returning false lets the event go on to the widget, so counting does not change what it
    // does. Key releases are not counted, so one click of the key counts once.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_F12)
            ++f12;
        return false;
    }
};

/** The search dialog against a copy of the main database: how it prepares
 *  the caller's SELECT, the query a search sends, the keys it finds, the row
 *  limit, and how the user picks a row. */
class tst_frmSearch : public QObject
{
    Q_OBJECT
private slots:
    // Lays down the rows that the expected codes rely on: cities 11 to 17 for key matching, 1001
    // to 1150 for the row limit, and two needles with different dates. Changing a name or state
    // here changes the expected results of several tests.
    void initTestCase()
    {
        QVERIFY(mDir.isValid());
        const QString path = TestEnv::copyDatabase(QStringLiteral("Zelbo.fdb"), mDir.path());
        QVERIFY2(mConn.open(TestEnv::embedded(path)), qPrintable(mConn.lastError()));
        // The inserts form one transaction that must be committed before the tests run: a search
        // may read on another attachment, which sees committed rows only.
        QVERIFY(mConn.BeginTrans());
        const QList<std::pair<int, QString>> cidades = {
            {11, QStringLiteral("SAO PAULO")},    {12, QStringLiteral("SAO JOAO D AGUA")},
            {13, QStringLiteral("OLHOS-D'AGUA")}, {14, QStringLiteral("CAMPINAS")},
            {15, QStringLiteral("SANTOS")},       {16, QStringLiteral("PINDAMONHANGABA")},
            {17, QStringLiteral("Ribeirão Preto")},
        };
        // City 13 alone gets state 13, so a search for its UF finds that one row; the other six
        // share state 25.
        for (const auto &[codigo, nome] : cidades)
            insereCidade(codigo, nome, codigo == 13 ? 13 : 25);
        // The placeholders name no state on a new site: here two cities share
        // one, a reference more than one row holds.
        QVERIFY2(mConn.Execute(QStringLiteral("UPDATE CIDADE SET ESTADO = 20 WHERE CODIGO IN (1, 2)")),
                 qPrintable(mConn.lastError()));
        // 150 rows exceed both the dialog's limit of 100 and the caller's limit of 120, so that
        // either cut can be seen. Numbers are padded to three digits, as in VILA TESTE 001.
        for (int i = 1; i <= 150; ++i)
            insereCidade(1000 + i, QStringLiteral("VILA TESTE %1").arg(i, 3, 10, QLatin1Char('0')), 5);

        // The dates differ in day, month and year, so a key read in the wrong order or century
        // would not find its row.
        const QList<std::tuple<int, QString, QString>> agulhas = {
            {1, QStringLiteral("LOTE-A"), QStringLiteral("2024-03-05")},
            {2, QStringLiteral("LOTE-B"), QStringLiteral("2023-11-20")},
        };
        for (const auto &[codigo, lote, data] : agulhas) {
            QVERIFY2(mConn.Execute(QStringLiteral("INSERT INTO AGULHA (CODIGO, FABRICANTE_CODIGO, FABRICANTE_NOME, "
                                                  "FABRICANTE_LOTE, FABRICANTE_DATA, VENCIMENTO) "
                                                  "VALUES (?, 'X', 'FABRICANTE', ?, ?, ?)"),
                                   {codigo, lote, QDate::fromString(data, Qt::ISODate),
                                    QDate::fromString(data, Qt::ISODate).addYears(2)}),
                     qPrintable(mConn.lastError()));
        }
        QVERIFY2(mConn.CommitTrans(), qPrintable(mConn.lastError()));
        {
            QString erro;
            QVERIFY2(ConsultaLenta::cria(mConn, &erro), qPrintable(erro));
        }
    }

    // Putting the slow query back to zero here protects a test from a predecessor that stopped
    // halfway while it was slow.
    void init()
    {
        mMessages.capture();
        QVERIFY(ConsultaLenta::voltas(mConn, 0));
    }
    void cleanup() { mMessages.release(); }
    void cleanupTestCase() { mConn.close(); }

    // Each row gives the caller's SELECT and what must come of it: the chooser entries, without
    // the first column, and the base statement, with a limit of 100 put in after SELECT.
    void setSQLPreparesChooserAndBase_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("fieldsAdd");
        QTest::addColumn<bool>("keysAll");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("base");

        QTest::newRow("cities")
            << Cidades << QString() << true << QStringList{"Todos os campos", "Nome", "UF"}
            << "SELECT FIRST 100 SKIP 0  CIDADE.CODIGO, CIDADE.NOME AS Nome, ESTADO.SIGLA AS UF FROM CIDADE LEFT "
               "JOIN ESTADO ON CIDADE.ESTADO=ESTADO.CODIGO";
        // An alias loses its quotes in the chooser, while a column without an alias is listed by
        // its own text. With keysAll false, the entry for all fields is absent.
        QTest::newRow("quoted alias, no all-fields entry")
            << "SELECT CIDADE.CODIGO, CIDADE.MUNICIPIO_SHT AS \"Código\", NOME FROM CIDADE" << QString() << false
            << QStringList{"Código", "NOME"}
            << "SELECT FIRST 100 SKIP 0  CIDADE.CODIGO, CIDADE.MUNICIPIO_SHT AS \"Código\", NOME FROM CIDADE";
        // A SELECT that brings its own FIRST is left as it is; a second limit is not added.
        QTest::newRow("own FIRST kept")
            << "SELECT FIRST 120 CODIGO, NOME AS Nome FROM CIDADE" << QString() << true
            << QStringList{"Todos os campos", "Nome"} << "SELECT FIRST 120 CODIGO, NOME AS Nome FROM CIDADE";
        // A field's own commas and " AS " do not split it.
        QTest::newRow("function of two columns")
            << "SELECT CIDADE.CODIGO, COALESCE(CIDADE.NOME, ESTADO.SIGLA) AS \"Nome ou UF\", CAST(CIDADE.CODIGO AS "
               "VARCHAR(9)) AS Texto, SUBSTRING(CIDADE.NOME FROM 1 FOR 3) FROM CIDADE LEFT JOIN ESTADO ON "
               "CIDADE.ESTADO=ESTADO.CODIGO"
            << QString() << true
            << QStringList{"Todos os campos", "Nome ou UF", "Texto", "SUBSTRING(CIDADE.NOME FROM 1 FOR 3)"}
            << "SELECT FIRST 100 SKIP 0  CIDADE.CODIGO, COALESCE(CIDADE.NOME, ESTADO.SIGLA) AS \"Nome ou UF\", "
               "CAST(CIDADE.CODIGO AS VARCHAR(9)) AS Texto, SUBSTRING(CIDADE.NOME FROM 1 FOR 3) FROM CIDADE LEFT JOIN "
               "ESTADO ON CIDADE.ESTADO=ESTADO.CODIGO";
        // The added field goes in before FROM, after the caller's own fields, but the chooser does
        // not list it.
        QTest::newRow("added fields shown, not searched")
            << "SELECT CODIGO, NOME AS Nome FROM CIDADE" << "NOME AS \"Outro nome\"" << true
            << QStringList{"Todos os campos", "Nome"}
            << "SELECT FIRST 100 SKIP 0  CODIGO, NOME AS Nome,NOME AS \"Outro nome\"  FROM CIDADE";
    }
    // bKeysALL is set before setSQL, which fills the chooser.
    void setSQLPreparesChooserAndBase()
    {
        QFETCH(QString, sql);
        QFETCH(QString, fieldsAdd);
        QFETCH(bool, keysAll);
        QFETCH(QStringList, entries);
        QFETCH(QString, base);

        frmSearch dlg;
        dlg.bKeysALL = keysAll;
        QVERIFY(dlg.setSQL(sql, fieldsAdd));
        QStringList shown;
        for (int i = 0; i < dlg.cboCampo->count(); ++i)
            shown << dlg.cboCampo->itemText(i);
        QCOMPARE(shown, entries);
        QCOMPARE(dlg.cboCampo->currentIndex(), 0);
        QCOMPARE(dlg.sqlBase(), base);
        QVERIFY(mMessages.isEmpty());
    }

    // A refused SELECT must leave the earlier preparation in force: the three entries and the base
    // statement of the first call are still there after each failure. Neither an empty text nor
    // "SELECT 1" has a field list that ends in FROM.
    void setSQLWithoutFieldList()
    {
        frmSearch dlg;
        QVERIFY(dlg.setSQL(Cidades));
        for (const QString &sql : {QString(), QStringLiteral("SELECT 1")}) {
            mMessages.clear();
            QVERIFY(!dlg.setSQL(sql));
            QCOMPARE(mMessages.size(), 1);
            QCOMPARE(mMessages.at(0).text, QStringLiteral("Não foi possível definir a pesquisa!"));
            QCOMPARE(mMessages.at(0).title, QStringLiteral("Pesquisa de informações"));
            QCOMPARE(dlg.cboCampo->count(), 3);
            QVERIFY(dlg.sqlBase().contains(QLatin1String("CIDADE.NOME")));
        }
    }

    // The tail is how the sent statement must end, and the codes are the rows in the order
    // expected. The VARCHAR length in the tail is the key's length plus 2, for the wildcard at
    // each end: "sã" gives 4 and "são" gives 5.
    void searchSendsQuery_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("keysAll");
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("tail");
        QTest::addColumn<QList<int>>("codes");

        QTest::newRow("all fields, worked example")
            << Cidades << true << 0 << "sã"
            << "CIDADE.ESTADO=ESTADO.CODIGO WHERE " NOME_AI " LIKE CAST(? AS VARCHAR(4)) ESCAPE '\\' OR " SIGLA_AI " LIKE CAST(? AS VARCHAR(4)) ESCAPE '\\'"
            << QList<int>{11, 12, 15};
        // A key longer than a column cannot be in it: that column is not asked.
        QTest::newRow("all fields, key longer than UF")
            << Cidades << true << 0 << "são"
            << "CIDADE.ESTADO=ESTADO.CODIGO WHERE " NOME_AI " LIKE CAST(? AS VARCHAR(5)) ESCAPE '\\' OR  1=0"
            << QList<int>{11, 12};
        // With the all-fields entry at 0, entry 2 is UF, so NOME is left out of the condition.
        // City 13 is the one added with that state.
        QTest::newRow("one field")
            << Cidades << true << 2 << "mg" << "CIDADE.ESTADO=ESTADO.CODIGO WHERE " SIGLA_AI " LIKE CAST(? AS VARCHAR(4)) ESCAPE '\\'"
            << QList<int>{13};
        // The new condition is bracketed behind the caller's WHERE. Without the brackets the OR
        // would also let in rows outside the code range. Cities 16 and 17 have no "s" in their
        // names and are found through UF.
        QTest::newRow("WHERE and ORDER BY")
            << Cidades + " WHERE CIDADE.CODIGO BETWEEN 11 AND 999 ORDER BY CIDADE.NOME" << true << 0 << "s"
            << "WHERE CIDADE.CODIGO BETWEEN 11 AND 999  AND (" NOME_AI " LIKE CAST(? AS VARCHAR(3)) ESCAPE '\\' OR " SIGLA_AI " LIKE CAST(? AS VARCHAR(3)) ESCAPE '\\')ORDER BY "
               "CIDADE.NOME"
            << QList<int>{14, 13, 16, 17, 15, 12, 11};
        // With no WHERE of the caller's, one is put in before ORDER BY. "pin" is inside CAMPINAS
        // as well as at the start of PINDAMONHANGABA, and descending codes give 16, then 14.
        QTest::newRow("ORDER BY without WHERE")
            << Cidades + " ORDER BY CIDADE.CODIGO DESC" << true << 1 << "pin"
            << "CIDADE.ESTADO=ESTADO.CODIGO  WHERE " NOME_AI " LIKE CAST(? AS VARCHAR(5)) ESCAPE '\\'ORDER BY CIDADE.CODIGO DESC"
            << QList<int>{16, 14};
        // Without the all-fields entry, index 0 already means Nome. No city name holds "sp", so
        // nothing may be found.
        QTest::newRow("no all-fields entry: entry 0 is the first column")
            << Cidades << false << 0 << "sp" << "CIDADE.ESTADO=ESTADO.CODIGO WHERE " NOME_AI " LIKE CAST(? AS VARCHAR(4)) ESCAPE '\\'"
            << QList<int>{};
    }
    // Sends one search and checks the reported statement at both ends, then the rows. Procurar's
    // result must agree with whether rows are expected.
    void searchSendsQuery()
    {
        QFETCH(QString, sql);
        QFETCH(bool, keysAll);
        QFETCH(int, field);
        QFETCH(QString, key);
        QFETCH(QString, tail);
        QFETCH(QList<int>, codes);

        frmSearch dlg;
        dlg.setCon(&mConn);
        dlg.bKeysALL = keysAll;
        QVERIFY(dlg.setSQL(sql));
        dlg.cboCampo->setCurrentIndex(field);
        dlg.txtChave->setText(key);
        QSignalSpy sent(&mConn, &DbConnection::ExecuteComplete);
        QCOMPARE(dlg.Procurar(), !codes.isEmpty());
        // Exactly one statement may go out; its signal carries the success flag first and the SQL
        // text second.
        QCOMPARE(sent.size(), 1);
        QVERIFY(sent.at(0).at(0).toBool());
        const QString text = sent.at(0).at(1).toString();
        QVERIFY2(text.startsWith(QLatin1String("SELECT FIRST 100 SKIP 0  CIDADE.CODIGO")), qPrintable(text));
        QVERIFY2(text.endsWith(tail), qPrintable(text));
        QCOMPARE(codesOf(dlg), codes);
        QCOMPARE(dlg.CountRows(), qint16(codes.size()));
    }

    // Typed keys are bound values: quotes neither break the statement nor
    // widen it; accents and apostrophes find the names however stored.
    void searchKeys_data()
    {
        // The codes expected here assume the restriction to 11 to 999 that searchKeys adds; other
        // rows of the database do not count.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QList<int>>("codes");

        // The key must match beyond "São": SAO PAULO, city 11, shares that beginning and has to
        // stay out.
        QTest::newRow("accents, stored without") << "São João" << QList<int>{12};
        // Stored with accents and in mixed case: found without either.
        QTest::newRow("stored with accents, typed without") << "ribeirao" << QList<int>{17};
        QTest::newRow("stored with accents, typed in capitals") << "RIBEIRÃO PRETO" << QList<int>{17};
        QTest::newRow("stored with accents, typed with others") << "Rîbeiráo" << QList<int>{17};
        // A typed apostrophe matches a stored blank as well as a stored apostrophe: "D AGUA" in
        // city 12 here, "D'AGUA" in city 13 below.
        QTest::newRow("apostrophe, stored as a blank") << "São João d'Água" << QList<int>{12};
        QTest::newRow("apostrophe, stored as typed") << "Olhos-d'Água" << QList<int>{13};
        QTest::newRow("apostrophe only") << "d'Ag" << QList<int>{12, 13};
        // Bound as a value, the whole text is looked for literally, and no name holds it. Spliced
        // into the statement, its OR would be true for every row.
        QTest::newRow("quote injection") << "x' OR '1'='1" << QList<int>{};
        QTest::newRow("comment injection") << "SANTOS%') --" << QList<int>{};
        QTest::newRow("empty key finds every row") << "" << QList<int>{11, 12, 13, 14, 15, 16, 17};
        // "%" and "_" typed are themselves, not wildcards.
        QTest::newRow("percent alone") << "%" << QList<int>{};
        // As a wildcard, "%" would match the blank in SAO PAULO and find city 11.
        QTest::newRow("percent inside") << "SAO%PAULO" << QList<int>{};
        // "_" stands for any one character in LIKE, so taken as a wildcard this key too would find
        // city 11.
        QTest::newRow("underscore") << "SAO_PAULO" << QList<int>{};
        // The backslash is the ESCAPE character of the LIKE condition, so a typed one has to count
        // as an ordinary character as well.
        QTest::newRow("backslash") << "SAO\\ PAULO" << QList<int>{};
    }
    // The WHERE keeps the row-limit cities, from 1001 up, out of the results, and the ORDER BY
    // makes the order of the codes fixed.
    void searchKeys()
    {
        QFETCH(QString, key);
        QFETCH(QList<int>, codes);

        frmSearch dlg;
        dlg.setCon(&mConn);
        QVERIFY(dlg.setSQL(Cidades + " WHERE CIDADE.CODIGO BETWEEN 11 AND 999 ORDER BY CIDADE.CODIGO"));
        dlg.txtChave->setText(key);
        const bool found = dlg.Procurar();
        QCOMPARE(found, !codes.isEmpty());
        QCOMPARE(codesOf(dlg), codes);
        // Finding nothing is told to the user exactly once; finding something is not reported at
        // all.
        if (codes.isEmpty()) {
            QCOMPARE(mMessages.size(), 1);
            QCOMPARE(mMessages.at(0).text, NaoEncontrada);
        } else {
            QVERIFY(mMessages.isEmpty());
        }
    }

    // Every field searched, one of them a function of two columns.
    void allFieldsWithFunction()
    {
        // The comma inside COALESCE must not split the field in two, or the condition would be
        // built from half an expression. City 14 has a name, so the function yields it and
        // "campinas" matches.
        frmSearch dlg;
        dlg.setCon(&mConn);
        QVERIFY(dlg.setSQL(QStringLiteral("SELECT CIDADE.CODIGO, COALESCE(CIDADE.NOME, ESTADO.SIGLA) AS \"Nome ou UF\", "
                                          "ESTADO.SIGLA AS UF FROM CIDADE LEFT JOIN ESTADO ON CIDADE.ESTADO=ESTADO.CODIGO "
                                          "WHERE CIDADE.CODIGO BETWEEN 11 AND 999 ORDER BY CIDADE.CODIGO")));
        dlg.txtChave->setText(QStringLiteral("campinas"));
        QVERIFY(dlg.Procurar());
        QCOMPARE(codesOf(dlg), QList<int>{14});
        QVERIFY(mMessages.isEmpty());
    }

    // A key longer than its column finds nothing, without a database error.
    void longKeyIsCapped_data()
    {
        QTest::addColumn<int>("field");
        QTest::newRow("all fields") << 0;
        QTest::newRow("one field") << 1;
    }
    // Tests the two barriers in turn: first the box cuts the text, then, with the box opened
    // wider, Procurar itself has to cope. Both must end in the plain "nothing found" message, not
    // in a read failure.
    void longKeyIsCapped()
    {
        QFETCH(int, field);
        frmSearch dlg;
        dlg.setCon(&mConn);
        QVERIFY(dlg.setSQL(Cidades));
        dlg.cboCampo->setCurrentIndex(field);
        dlg.txtChave->setText(QString(8000, QLatin1Char('A')));
        // The box's own length limit cuts the 8000 characters when they are set.
        QVERIFY(dlg.txtChave->text().size() < 8000);
        QVERIFY(!dlg.Procurar());
        QCOMPARE(mMessages.size(), 1);
        QCOMPARE(mMessages.at(0).text, NaoEncontrada);
        // Set past the box (as a caller may), the key still reaches no statement.
        mMessages.clear();
        dlg.txtChave->setMaxLength(32767);
        dlg.txtChave->setText(QString(8000, QLatin1Char('A')));
        QVERIFY(!dlg.Procurar());
        QCOMPARE(mMessages.size(), 1);
        QCOMPARE(mMessages.at(0).text, NaoEncontrada);
    }

    // The searched column is narrow, yet the box must hold the hint uncut: a shortened hint would
    // no longer equal Placeholder, and would be searched as a key.
    void placeholderFitsNarrowColumns()
    {
        frmSearch dlg;
        dlg.setCon(&mConn);
        QVERIFY(dlg.setSQL(QStringLiteral("SELECT CODIGO, SIGLA AS UF FROM ESTADO")));
        dlg.txtChave->setText(frmSearch::Placeholder);
        QCOMPARE(dlg.txtChave->text(), frmSearch::Placeholder);
        QVERIFY(!dlg.Procurar());
        QVERIFY(mMessages.isEmpty());
    }

    // A key that reads as a date is converted before the search; one that does not is looked for
    // as typed.
    void dateSearch_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QList<int>>("codes");

        QTest::newRow("day first") << "05/03/2024" << QList<int>{1};
        // The two-digit year is read as 2023, which gives 2023-11-20, the date of needle 2.
        QTest::newRow("short year") << "20/11/23" << QList<int>{2};
        // A year and month alone are no full date, but the text occurs inside 2023-11-20.
        QTest::newRow("not a date: as typed") << "2023-11" << QList<int>{2};
        QTest::newRow("not a date, with a quote") << "2024' OR '1'='1" << QList<int>{};
    }
    // Marks the date column through ColType and searches it alone.
    void dateSearch()
    {
        QFETCH(QString, key);
        QFETCH(QList<int>, codes);

        frmSearch dlg;
        dlg.setCon(&mConn);
        dlg.bKeysALL = false;
        // Index 1 here is the same as the chooser's entry 1, set below. In the result grid that
        // column stands at 2, because the code column comes first there.
        dlg.ColType(1, QStringLiteral("Date"));
        QVERIFY(dlg.setSQL(QStringLiteral("SELECT CODIGO, FABRICANTE_LOTE AS Lote, FABRICANTE_DATA AS \"Data\" FROM "
                                          "AGULHA ORDER BY CODIGO")));
        dlg.cboCampo->setCurrentIndex(1);
        dlg.txtChave->setText(key);
        QCOMPARE(dlg.Procurar(), !codes.isEmpty());
        QCOMPARE(codesOf(dlg), codes);
        QCOMPARE(mMessages.size(), codes.isEmpty() ? 1 : 0);
        // The value is shown day first, whatever form the key had.
        if (codes == QList<int>{1})
            QCOMPARE(dlg.grdResultado->model()->index(0, 2).data().toString(), QStringLiteral("05/03/2024"));
    }

    // All 150 test cities match the key, so the number of rows shows which limit applied.
    void rowLimit_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<int>("rows");
        QTest::newRow("limited to 100") << Cidades << 100;
        QTest::newRow("caller's own limit")
            << "SELECT FIRST 120 CIDADE.CODIGO, CIDADE.NOME AS Nome FROM CIDADE" << 120;
    }
    void rowLimit()
    {
        QFETCH(QString, sql);
        QFETCH(int, rows);
        frmSearch dlg;
        dlg.setCon(&mConn);
        QVERIFY(dlg.setSQL(sql));
        dlg.txtChave->setText(QStringLiteral("vila teste"));
        QVERIFY(dlg.Procurar());
        QCOMPARE(int(dlg.CountRows()), rows);
    }

    // A dialog given no connection uses the one gConexao holds active, and setCon replaces it. The
    // global connection opens the same file as mConn, so the same rows are expected.
    void globalConnectionByDefault()
    {
        Conexao global;
        QVERIFY2(global.Ativa()->open(TestEnv::embedded(mConn.params().path)), qPrintable(global.Ativa()->lastError()));
        gConexao = &global;
        frmSearch dlg;
        QCOMPARE(dlg.con(), global.Ativa());
        QVERIFY(dlg.setSQL(Cidades));
        dlg.txtChave->setText(QStringLiteral("campinas"));
        // The result is kept and checked after gConexao is cleared: a failed QVERIFY returns at
        // once, and the pointer would outlive the local object.
        const bool found = dlg.Procurar();
        gConexao = nullptr;
        QVERIFY(found);
        QCOMPARE(codesOf(dlg), QList<int>{14});
        dlg.setCon(&mConn);
        QCOMPARE(dlg.con(), &mConn);
    }

    // A search that finds nothing must also clear what the previous one showed: the grid is
    // disabled and the count goes back to 0. The message takes its title from the dialog's window.
    void nothingFoundAndPlaceholder()
    {
        frmSearch dlg;
        dlg.setCon(&mConn);
        dlg.setWindowTitle(QStringLiteral("Pesquisa de Cidades"));
        QVERIFY(dlg.setSQL(Cidades));
        dlg.txtChave->setText(QStringLiteral("SAO"));
        QVERIFY(dlg.Procurar());
        QVERIFY(dlg.grdResultado->isEnabled());

        dlg.txtChave->setText(QStringLiteral("ATLANTIDA"));
        QVERIFY(!dlg.Procurar());
        QVERIFY(!dlg.grdResultado->isEnabled());
        QCOMPARE(dlg.CountRows(), qint16(0));
        QCOMPARE(mMessages.size(), 1);
        QCOMPARE(mMessages.at(0).icon, QMessageBox::Information);
        QCOMPARE(mMessages.at(0).title, QStringLiteral("Pesquisa de Cidades"));
        QCOMPARE(mMessages.at(0).text, NaoEncontrada);

        mMessages.clear();
        // Called with the hint as its key, Procurar gives false without sending a statement or
        // showing a message.
        dlg.txtChave->setText(frmSearch::Placeholder);
        QSignalSpy sent(&mConn, &DbConnection::ExecuteComplete);
        QVERIFY(!dlg.Procurar());
        QCOMPARE(sent.size(), 0);
        QVERIFY(mMessages.isEmpty());
    }

    // The number given to ColWidth is a percentage added to the normal width: 49.6 gives a factor
    // of about 1.5 and -30 gives 0.7. Three dialogs run the same search so that just this setting
    // differs.
    void widthPercentages()
    {
        frmSearch plain;
        frmSearch wider;
        frmSearch narrower;
        wider.ColWidth(1, 49.6);
        narrower.ColWidth(1, -30);
        for (frmSearch *dlg : {&plain, &wider, &narrower}) {
            dlg->setCon(&mConn);
            QVERIFY(dlg->setSQL(Cidades));
            dlg->txtChave->setText(QStringLiteral("SAO"));
            QVERIFY(dlg->Procurar());
        }
        // Column 0, the code, is hidden, so the first visible column is 1.
        QVERIFY(plain.grdResultado->isColumnHidden(0));
        const auto ratio = [&](frmSearch &dlg) {
            return double(dlg.grdResultado->columnWidth(1)) / plain.grdResultado->columnWidth(1);
        };
        // The tolerance of 0.02 takes in 1.496 as well as 1.5, and the rounding of widths to whole
        // pixels.
        QVERIFY2(qAbs(ratio(wider) - 1.5) < 0.02, qPrintable(QString::number(ratio(wider))));
        QVERIFY2(qAbs(ratio(narrower) - 0.7) < 0.02, qPrintable(QString::number(ratio(narrower))));
        // A text column's width follows its defined size: 60 characters against 2.
        QVERIFY(plain.grdResultado->columnWidth(1) > 5 * plain.grdResultado->columnWidth(2));
    }

    // Moving with the arrows picks nothing: after Down the dialog is still open and xCodigo still
    // 0. Enter then takes the current row, the second of the two SAO cities, code 12.
    void pickByEnter()
    {
        frmSearch dlg;
        showAndSearch(dlg, QStringLiteral("SAO"));
        dlg.grdResultado->setFocus();
        dlg.grdResultado->setCurrentIndex(dlg.grdResultado->model()->index(0, 1));
        QTest::keyClick(dlg.grdResultado, Qt::Key_Down);
        QVERIFY(dlg.isVisible());
        QCOMPARE(dlg.xCodigo, 0);
        QTest::keyClick(dlg.grdResultado, Qt::Key_Return);
        QVERIFY(!dlg.isVisible());
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(dlg.xCodigo, 12);
    }

    // Clicking the row that is already current changes no selection, so a pick that hung on such a
    // change would miss that case.
    void pickByClick_data()
    {
        QTest::addColumn<int>("row");
        QTest::newRow("current row") << 0;
        QTest::newRow("another row") << 1;
    }
    // One click is enough to pick. Rows are ordered by code from 11, so row 0 gives 11 and row 1
    // gives 12.
    void pickByClick()
    {
        QFETCH(int, row);
        frmSearch dlg;
        showAndSearch(dlg, QStringLiteral("SAO"));
        dlg.grdResultado->setCurrentIndex(dlg.grdResultado->model()->index(0, 1));
        QTest::mouseClick(dlg.grdResultado->viewport(), Qt::LeftButton, {}, cellCentre(dlg, row));
        QVERIFY(!dlg.isVisible());
        QCOMPARE(dlg.xCodigo, row + 11);
    }

    // After a click on the empty area below the rows, the next arrow key picks the row it moves to
    // and closes the dialog, unlike in pickByEnter, where Down just moves. From row 0 that gives
    // row 1, code 12.
    void clickOutsideRowsArmsArrows()
    {
        frmSearch dlg;
        showAndSearch(dlg, QStringLiteral("SAO"));
        dlg.grdResultado->setFocus();
        dlg.grdResultado->setCurrentIndex(dlg.grdResultado->model()->index(0, 1));
        // A point 3 pixels above the viewport's bottom edge; the check after it makes sure that no
        // row reaches that far down.
        const QPoint below(5, dlg.grdResultado->viewport()->height() - 3);
        QVERIFY(!dlg.grdResultado->indexAt(below).isValid());
        QTest::mouseClick(dlg.grdResultado->viewport(), Qt::LeftButton, {}, below);
        QVERIFY(dlg.isVisible());
        QTest::keyClick(dlg.grdResultado, Qt::Key_Down);
        QVERIFY(!dlg.isVisible());
        QCOMPARE(dlg.xCodigo, 12);
    }

    // With bEscapeUnique set, a search by the button that finds a single row picks it and closes
    // the dialog. The field that had the focus in the owner window then receives an Enter, as if
    // the user had gone on there.
    void singleRowByButton()
    {
        QWidget owner;
        auto *below = new QLineEdit(&owner);
        owner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&owner));
        below->setFocus();
        QSignalSpy returned(below, &QLineEdit::returnPressed);

        frmSearch dlg(&owner);
        dlg.bEscapeUnique = true;
        showAndSearch(dlg, QStringLiteral("PINDA"), false);
        QVERIFY(dlg.isVisible());
        QCOMPARE(dlg.xCodigo, 0);
        QTest::mouseClick(dlg.cmdPesquisar, Qt::LeftButton);
        QVERIFY(!dlg.isVisible());
        QCOMPARE(dlg.xCodigo, 16);
        // The Enter arrives through the event loop after the dialog has closed, so the test waits
        // for it.
        QTRY_COMPARE(returned.size(), 1);
    }

    // With two rows found the user has to choose, so the dialog stays open, puts the cursor on the
    // first row and moves the focus to the grid. The column is 1 because column 0 is hidden.
    void buttonPositionsWithoutPicking()
    {
        frmSearch dlg;
        showAndSearch(dlg, QStringLiteral("SAO"), false);
        QTest::mouseClick(dlg.cmdPesquisar, Qt::LeftButton);
        QVERIFY(dlg.isVisible());
        QCOMPARE(dlg.grdResultado->currentIndex().row(), 0);
        QCOMPARE(dlg.grdResultado->currentIndex().column(), 1);
        QVERIFY(dlg.grdResultado->hasFocus());
        QCOMPARE(dlg.xCodigo, 0);
    }

    // "how" is a key code, or 0 for the Cancelar button; "passedOn" is how many F12 presses must
    // reach the owner's field.
    void cancelEscapeF12_data()
    {
        QTest::addColumn<int>("how");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("passedOn");
        QTest::newRow("Cancelar") << 0 << 0 << 0;
        QTest::newRow("Escape") << int(Qt::Key_Escape) << 7 << 0;
        QTest::newRow("F12") << int(Qt::Key_F12) << 7 << 1;
    }
    // Three ways to leave without a pick, all ending in Rejected. Cancelar sets xCodigo to 0,
    // while Escape and F12 leave it alone; F12 is also handed on to the field below.
    void cancelEscapeF12()
    {
        QFETCH(int, how);
        QFETCH(int, code);
        QFETCH(int, passedOn);
        QWidget owner;
        auto *below = new QLineEdit(&owner);
        KeyRecorder recorder;
        below->installEventFilter(&recorder);
        owner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&owner));
        below->setFocus();

        frmSearch dlg(&owner);
        showAndSearch(dlg, QStringLiteral("SAO"));
        // A value no search here yields tells an untouched xCodigo from one set to 0.
        dlg.xCodigo = 7;
        if (how == 0)
            QTest::mouseClick(dlg.cmdCancelar, Qt::LeftButton);
        else
            QTest::keyClick(dlg.txtChave, Qt::Key(how));
        QVERIFY(!dlg.isVisible());
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        QCOMPARE(dlg.xCodigo, code);
        // Lets a key posted to the owner arrive before it is counted; without this, a late F12
        // would be missed.
        QCoreApplication::processEvents();
        QCOMPARE(recorder.f12, passedOn);
    }

    // Enter in the empty key box closes nothing; it moves the focus away, and the box then shows
    // its hint. Giving the focus back clears the hint, so the user types into an empty box.
    void keyBoxPlaceholderAndEnter()
    {
        frmSearch dlg;
        showAndSearch(dlg, QString(), false);
        dlg.txtChave->setFocus();
        QVERIFY(dlg.txtChave->hasFocus());
        QTest::keyClick(dlg.txtChave, Qt::Key_Return);
        QVERIFY(dlg.isVisible());
        QVERIFY(!dlg.txtChave->hasFocus());
        QCOMPARE(dlg.txtChave->text(), QStringLiteral("Clique aqui e digite o texto para pesquisa!"));
        dlg.txtChave->setFocus();
        QCOMPARE(dlg.txtChave->text(), QString());
    }

    /** The key box's hint is never what is looked for: Pesquisar with the
     *  hint shown looks for an empty key (every row), and keys typed while
     *  the hint shows replace it. */
    void placeholderNeverSearched()
    {
        frmSearch dlg;
        showAndSearch(dlg, frmSearch::Placeholder, false);
        QCOMPARE(dlg.CountRows(), qint16(0));
        // The focus goes to another control so that the key box keeps showing its hint while the
        // button is pressed.
        dlg.cboCampo->setFocus();
        dlg.cmdPesquisar->click();
        QVERIFY2(mMessages.isEmpty(), qPrintable(mMessages.at(0).text));
        // Every row, as many as the dialog lists.
        QVERIFY(dlg.CountRows() > 1);
        QVERIFY(!dlg.txtChave->text().contains(frmSearch::Placeholder));

        // The hint back in a box that has the focus: typing replaces it.
        dlg.txtChave->setFocus();
        QVERIFY(dlg.txtChave->hasFocus());
        dlg.txtChave->setText(frmSearch::Placeholder);
        // With the cursor at the end and nothing selected, keys would be appended to the hint if
        // the box did not replace it.
        dlg.txtChave->end(false);
        QTest::keyClicks(dlg.txtChave, QStringLiteral("CAMPINAS"));
        QCOMPARE(dlg.txtChave->text(), QStringLiteral("CAMPINAS"));
        dlg.cmdPesquisar->click();
        QVERIFY(mMessages.isEmpty());
        QCOMPARE(dlg.CountRows(), qint16(1));
    }

    // Searches before the dialog is shown, with the filter part hidden. Although bEscapeUnique is
    // set and one row is found, a direct call of Procurar picks nothing; singleRowByButton shows
    // the button doing so.
    void hideFilter()
    {
        frmSearch dlg;
        dlg.setCon(&mConn);
        dlg.bKeysALL = false;
        dlg.bEscapeUnique = true;
        QVERIFY(dlg.setSQL(Cidades));
        dlg.txtChave->setText(QStringLiteral("CAMPINAS"));
        dlg.HideFilter();
        QVERIFY(dlg.Procurar());
        QCOMPARE(dlg.CountRows(), qint16(1));
        QCOMPARE(dlg.xCodigo, 0);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QVERIFY(!dlg.fraFiltro->isVisible());
        QVERIFY(dlg.grdResultado->isVisible());
        QCOMPARE(dlg.rsResultado()->value(0).toInt(), 14);
    }

    // A key looked for inside the columns is read on an attachment of the
    // dialog's own: the window's connection reads nothing, and the rows are
    // those the window's connection finds itself (inside a transaction the
    // search reads there, where its uncommitted rows are seen), in order.
    void containingSearchOnItsOwnAttachment_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("key");
        // "a" occurs in most of the added names, and the order by name gives both readings a
        // sequence to agree on.
        QTest::newRow("all fields") << Cidades + " ORDER BY CIDADE.NOME DESC" << 0 << "a";
        QTest::newRow("one field, WHERE and ORDER BY")
            << Cidades + " WHERE CIDADE.CODIGO > 12 ORDER BY ESTADO.SIGLA, CIDADE.NOME" << 1 << "s";
        QTest::newRow("a number where no index serves") << Cidades + " ORDER BY CIDADE.CODIGO" << 0 << "1";
        // 150 cities match but 100 are listed, so both ways of reading must cut at the same place.
        QTest::newRow("past the row limit") << Cidades + " ORDER BY CIDADE.NOME" << 0 << "vila";
        QTest::newRow("nothing found") << Cidades << 0 << "atlantida";
    }
    // Runs the same search twice, in fora outside a transaction and in aqui inside one, and
    // compares results and reads. Outside, the window's connection must read nothing; inside, it
    // must do the reading itself.
    void containingSearchOnItsOwnAttachment()
    {
        QFETCH(QString, sql);
        QFETCH(int, field);
        QFETCH(QString, key);
        frmSearch fora;
        fora.setCon(&mConn);
        QVERIFY(fora.setSQL(sql));
        fora.cboCampo->setCurrentIndex(field);
        fora.txtChave->setText(key);
        LeiturasBanco leituras(mConn);
        QSignalSpy sent(&mConn, &DbConnection::ExecuteComplete);
        const bool achou = fora.Procurar();
        QCOMPARE(leituras.lidas(), 0);
        // Reported as the window connection's statement all the same.
        QCOMPARE(sent.size(), 1);
        QVERIFY(sent.at(0).at(1).toString().contains(QLatin1String(" LIKE ")));
        QCOMPARE(ConsultaLenta::outrosAnexos(mConn), 1); // the reads' monitor

        frmSearch aqui;
        aqui.setCon(&mConn);
        QVERIFY(aqui.setSQL(sql));
        aqui.cboCampo->setCurrentIndex(field);
        aqui.txtChave->setText(key);
        QVERIFY(mConn.BeginTrans());
        // Starts the count afresh, so that what follows belongs to the second search.
        leituras.recomeca();
        const bool achouAqui = aqui.Procurar();
        const qint64 lidasAqui = leituras.lidas();
        // Ends the transaction before anything is checked; a failed check returns at once and
        // would leave it open for the next test.
        QVERIFY(mConn.RollbackTrans());
        QVERIFY2(lidasAqui > 0, qPrintable(QString::number(lidasAqui)));

        QCOMPARE(achou, achouAqui);
        QCOMPARE(linhasDe(fora), linhasDe(aqui));
        QCOMPARE(fora.CountRows(), aqui.CountRows());
        // When nothing is found, each of the two dialogs has given its message.
        QCOMPARE(mMessages.size(), achou ? 0 : 2);
    }

    // A whole number with all fields is first looked for, by their indexes,
    // in the whole-number columns the main table indexes; a column of a
    // joined table, or one no index leads, is left to the search inside.
    void numberInAllFieldsByIndex_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QList<int>>("codes");
        // 1 when the index search finds rows; 2 when it finds none and the search inside the
        // columns follows.
        QTest::addColumn<int>("statements");
        const QString plain = QStringLiteral(
            "SELECT CIDADE.CODIGO, CIDADE.NOME AS Nome, CIDADE.CODIGO AS Codigo, CIDADE.ESTADO AS Estado, "
            "CIDADE.MUNICIPIO_SHT AS Municipio, ESTADO.CODIGO AS \"Cód. UF\" FROM CIDADE LEFT JOIN ESTADO ON "
            "CIDADE.ESTADO=ESTADO.CODIGO ORDER BY CIDADE.CODIGO");
        const QString aliased = QStringLiteral(
            "SELECT C.CODIGO, C.NOME AS Nome, C.CODIGO AS Codigo, C.ESTADO AS Estado, C.MUNICIPIO_SHT AS Municipio, "
            "E.CODIGO AS \"Cód. UF\" FROM CIDADE C LEFT JOIN ESTADO E ON C.ESTADO=E.CODIGO WHERE C.SITUACAO = 'Ativo' "
            "ORDER BY C.CODIGO");
        QTest::newRow("the code") << plain << "13" << QList<int>{13} << 1;
        // No listed city has code 25, but six cities have state 25, found through the reference
        // column.
        QTest::newRow("an indexed reference") << plain << "25" << QList<int>{11, 12, 14, 15, 16, 17} << 1;
        // Blanks around the number do not stop it from being taken as one; 20 is the state given
        // to cities 1 and 2.
        QTest::newRow("blanks around") << plain << " 20 " << QList<int>{1, 2} << 1;
        // The conditions must use the name the table goes by in the SELECT, C, not the table's own
        // name.
        QTest::newRow("table under another name") << aliased << "13" << QList<int>{13} << 1;
        QTest::newRow("found nowhere: looked for inside") << plain << "987654" << QList<int>{} << 2;
    }
    // Checks the first statement's conditions, the number of statements and how much was read to
    // answer.
    void numberInAllFieldsByIndex()
    {
        QFETCH(QString, sql);
        QFETCH(QString, key);
        QFETCH(QList<int>, codes);
        QFETCH(int, statements);
        frmSearch dlg;
        dlg.setCon(&mConn);
        QVERIFY(dlg.setSQL(sql));
        dlg.txtChave->setText(key);
        LeiturasBanco leituras(mConn);
        QSignalSpy sent(&mConn, &DbConnection::ExecuteComplete);
        QCOMPARE(dlg.Procurar(), !codes.isEmpty());
        const qint64 lidas = leituras.lidas();
        QCOMPARE(codesOf(dlg), codes);
        QCOMPARE(sent.size(), statements);
        const QString exata = sent.at(0).at(1).toString();
        // The prefix expected before the column names: the alias where the SELECT uses one, the
        // table name otherwise.
        const QString dona = sql.contains(QLatin1String(" C.")) ? QStringLiteral("C.") : QStringLiteral("CIDADE.");
        QVERIFY2(exata.contains(dona + "CODIGO = CAST(? AS BIGINT) OR " + dona + "ESTADO = CAST(? AS BIGINT)"),
                 qPrintable(exata));
        // MUNICIPIO_SHT holds whole numbers too, but no index leads with it, so the first
        // statement must leave it out.
        QVERIFY2(!exata.contains(QLatin1String("MUNICIPIO_SHT =")) && !exata.contains(QLatin1String(" LIKE ")),
                 qPrintable(exata));
        if (!codes.isEmpty()) {
            QVERIFY(lidas >= 0);
            // Reading the whole table would take at least the 157 cities added here, so fewer than
            // 30 reads shows that the indexes were used.
            QVERIFY2(lidas < 30, qPrintable(QString::number(lidas)));
        } else {
            QVERIFY(sent.at(1).at(1).toString().contains(QLatin1String(" LIKE ")));
        }
    }

    // A whole number in a chosen column is looked for by equality: on the
    // window's connection when an index of the main table leads with the
    // column, off it (where a slow read can be given up) when none does.
    void chosenNumberColumn_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QList<int>>("codes");
        // True where the window's own connection must do the reading, false where that connection
        // must read nothing.
        QTest::addColumn<bool>("onTheWindowsConnection");
        QTest::newRow("the main table's key") << "Codigo" << "13" << QList<int>{13} << true;
        QTest::newRow("an indexed reference") << "Estado" << "20" << QList<int>{1, 2} << true;
        QTest::newRow("no index leads") << "Municipio" << "987654" << QList<int>{} << false;
        // Equality finds the rows here too, but the column belongs to ESTADO, not to the main
        // table, so the reading happens off the window's connection.
        QTest::newRow("a joined table's column") << "Cód. UF" << "20" << QList<int>{1, 2} << false;
    }
    // Searches one chosen column for a number and checks the condition sent and which connection
    // read the rows.
    void chosenNumberColumn()
    {
        QFETCH(QString, entry);
        QFETCH(QString, key);
        QFETCH(QList<int>, codes);
        QFETCH(bool, onTheWindowsConnection);
        frmSearch dlg;
        dlg.setCon(&mConn);
        QVERIFY(dlg.setSQL(QStringLiteral(
            "SELECT CIDADE.CODIGO, CIDADE.NOME AS Nome, CIDADE.CODIGO AS Codigo, CIDADE.ESTADO AS Estado, "
            "CIDADE.MUNICIPIO_SHT AS Municipio, ESTADO.CODIGO AS \"Cód. UF\" FROM CIDADE LEFT JOIN ESTADO ON "
            "CIDADE.ESTADO=ESTADO.CODIGO WHERE (CIDADE.CODIGO < 3 OR CIDADE.CODIGO = 13) ORDER BY CIDADE.CODIGO")));
        dlg.cboCampo->setCurrentIndex(dlg.cboCampo->findText(entry));
        // findText gives -1 for a missing entry, and 0 would be the entry for all fields; either
        // would test something else.
        QVERIFY(dlg.cboCampo->currentIndex() > 0);
        dlg.txtChave->setText(key);
        LeiturasBanco leituras(mConn);
        QSignalSpy sent(&mConn, &DbConnection::ExecuteComplete);
        QCOMPARE(dlg.Procurar(), !codes.isEmpty());
        const qint64 lidas = leituras.lidas();
        QCOMPARE(codesOf(dlg), codes);
        QVERIFY(!sent.isEmpty());
        QVERIFY2(sent.at(0).at(1).toString().contains(QLatin1String(" = CAST(? AS BIGINT)")),
                 qPrintable(sent.at(0).at(1).toString()));
        if (onTheWindowsConnection)
            QVERIFY2(lidas > 0, qPrintable(QString::number(lidas)));
        else
            QCOMPARE(lidas, 0);
        mMessages.clear();
    }

    // A search the user gives up (the progress box's Cancelar, or the dialog
    // closed) is stopped in the database: Procurar returns with no rows and
    // no message, nothing of it is left running and the connection serves
    // the next search. Meanwhile the GUI thread keeps running its timers and
    // a second search is refused. Given up during the equality read of a
    // whole number (a column no index leads), it is over: no containing read
    // follows it, one box was shown.
    void slowSearchGivenUp_data()
    {
        QTest::addColumn<bool>("closeDialog");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("key");
        QTest::newRow("Cancelar") << false << "Nome" << "fim";
        QTest::newRow("dialog closed") << true << "Nome" << "fim";
        // A whole number in Numero starts with the equality read, so giving up happens before any
        // search inside the column.
        QTest::newRow("Cancelar during the equality read") << false << "Numero" << "1";
        QTest::newRow("dialog closed during the equality read") << true << "Numero" << "1";
    }
    // Starts a search that would not end by itself and gives it up from a timer while Procurar is
    // still running. The timer's turns also show that the GUI thread stays alive and that a second
    // call is refused.
    void slowSearchGivenUp()
    {
        QFETCH(bool, closeDialog);
        QFETCH(QString, entry);
        QFETCH(QString, key);
        frmSearch dlg;
        dlg.setCon(&mConn);
        QVERIFY(dlg.setSQL(QStringLiteral("SELECT CODIGO, NOME AS Nome, CODIGO AS Numero FROM LENTA")));
        dlg.cboCampo->setCurrentIndex(dlg.cboCampo->findText(entry));
        QVERIFY(dlg.cboCampo->currentIndex() > 0);
        dlg.txtChave->setText(key);
        // The dialog must be on screen for closing it to mean anything; the Cancelar cases search
        // without showing it.
        if (closeDialog) {
            dlg.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        }
        QVERIFY(ConsultaLenta::voltas(mConn, Q_INT64_C(1000000000000)));

        int batidas = 0;
        int caixas = 0;
        // A QPointer becomes null when the box is deleted, so a later box at the same address is
        // not taken for the one already handled.
        QPointer<QProgressDialog> tratado;
        // Starts as true so that the check below fails if the second call never ran.
        bool segunda = true;
        QTimer relogio;
        relogio.setInterval(50);
        connect(&relogio, &QTimer::timeout, this, [&] {
            // The first turn comes while the outer Procurar is waiting, which makes this the
            // second, nested call.
            if (++batidas == 1)
                segunda = dlg.Procurar();
            auto *progresso = dlg.findChild<QProgressDialog *>(ConsultaEmEspera::NomeProgresso);
            // A few turns first: the timer keeps firing while the search runs.
            if (batidas < 3 || !progresso || !progresso->isVisible() || !ConsultaLenta::outroExecutando(mConn))
                return;
            // Given up already: on a busy machine the box may take more than
            // a turn of the timer to go.
            if (progresso == tratado)
                return;
            tratado = progresso;
            // A box after the first is a read that should not have started:
            // given up too, so that the test ends.
            if (++caixas == 1 && closeDialog)
                dlg.close();
            else
                QTest::mouseClick(progresso->findChild<QPushButton *>(), Qt::LeftButton);
        });
        relogio.start();
        QStringList buscas;
        // Keeps the statements that name LENTA, so that other statements on this connection do not
        // disturb the count.
        connect(&mConn, &DbConnection::ExecuteComplete, &dlg, [&buscas](bool, const QString &sql) {
            if (sql.contains(QLatin1String("LENTA")))
                buscas << sql;
        });
        // Returns only after the timer has given the search up, so everything the lambda counts is
        // settled once the timer stops.
        const bool achou = dlg.Procurar();
        relogio.stop();

        QVERIFY(!achou);
        QCOMPARE(caixas, 1);
        QVERIFY(batidas >= 3);
        QVERIFY(!segunda);
        QCOMPARE(buscas.size(), 1);
        QCOMPARE(dlg.CountRows(), qint16(0));
        QVERIFY(!dlg.grdResultado->isEnabled());
        QVERIFY(mMessages.isEmpty());
        if (closeDialog)
            QVERIFY(!dlg.isVisible());
        QVERIFY(!dlg.findChild<QProgressDialog *>(ConsultaEmEspera::NomeProgresso));
        // No monitor of reads is open in this test, so any other attachment left would be the
        // stopped search's.
        QCOMPARE(ConsultaLenta::outrosAnexos(mConn), 0);

        // With the query fast again, the same dialog and key must find their row, even after the
        // dialog was closed.
        QVERIFY(ConsultaLenta::voltas(mConn, 0));
        QVERIFY(dlg.Procurar());
        QCOMPARE(codesOf(dlg), QList<int>{1});
    }

    // A first read that fails says so once: the read inside the columns
    // that would follow a number found nowhere does not start.
    void failedEqualityReadOneMessage()
    {
        frmSearch dlg;
        dlg.setCon(&mConn);
        QVERIFY(dlg.setSQL(QStringLiteral("SELECT CODIGO, NOME AS Nome, CODIGO AS Numero FROM LENTA")));
        dlg.cboCampo->setCurrentIndex(dlg.cboCampo->findText(QStringLiteral("Numero")));
        dlg.txtChave->setText(QStringLiteral("1"));
        // From here the read of LENTA fails until the flag is taken back below.
        QVERIFY(ConsultaLenta::falha(mConn, true));
        QStringList buscas;
        connect(&mConn, &DbConnection::ExecuteComplete, &dlg,
                [&buscas](bool, const QString &sql) { buscas << sql; });
        const bool achou = dlg.Procurar();
        // Copied before the failure is switched off, because that call may send a statement of its
        // own and buscas would record it.
        const QStringList enviadas = buscas;
        // Switched off before the checks, so that a failed one does not leave the failure on for
        // later tests.
        QVERIFY(ConsultaLenta::falha(mConn, false));
        QVERIFY(!achou);
        QCOMPARE(enviadas.size(), 1);
        QVERIFY2(enviadas.constFirst().contains(QLatin1String(" = CAST(? AS BIGINT)")),
                 qPrintable(enviadas.constFirst()));
        QCOMPARE(mMessages.size(), 1);
        QVERIFY(mMessages.constFirst().text.startsWith(QLatin1String("Falha de leitura de registros!")));
        QCOMPARE(dlg.CountRows(), qint16(0));
        QVERIFY(!dlg.grdResultado->isEnabled());
    }

private:
    // Every value of every row of the last search, in order.
    static QStringList linhasDe(frmSearch &dlg)
    {
        // Each row becomes its name=value pairs joined by "|", so two results are equal only if
        // columns, values and row order agree. Without a recordset the list is empty.
        QStringList linhas;
        const RecordsetPtr rs = dlg.rsResultado();
        if (!rs)
            return linhas;
        for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext()) {
            QStringList valores;
            for (int c = 0; c < rs->FieldCount(); ++c)
                valores << rs->Fields(c).Name() + QLatin1Char('=') + rs->value(c).toString();
            linhas << valores.join(QLatin1Char('|'));
        }
        return linhas;
    }

    // Fills the three columns the tests use. The state comes last and decides the UF that searches
    // find.
    void insereCidade(int codigo, const QString &nome, int estado)
    {
        QVERIFY2(mConn.Execute(QStringLiteral("INSERT INTO CIDADE (CODIGO, NOME, ESTADO) VALUES (?, ?, ?)"),
                               {codigo, nome, estado}),
                 qPrintable(mConn.lastError()));
    }

    // Shows the dialog as the common caller does: key preset, searched, then shown.
    void showAndSearch(frmSearch &dlg, const QString &key, bool search = true)
    {
        // Orders by code so that tests can tell the code from the row. With search false, the key
        // is set but nothing is looked for, which leaves the first search to the button.
        dlg.setCon(&mConn);
        QVERIFY(dlg.setSQL(Cidades + " ORDER BY CIDADE.CODIGO"));
        dlg.txtChave->setText(key);
        if (search)
            QVERIFY(dlg.Procurar());
        dlg.show();
        dlg.activateWindow();
        // The tests go on to check focus and send keys, which needs an active window.
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
    }

    // Uses column 1 because the hidden column 0 has no visible area to click. The point is in the
    // viewport's coordinates, so clicks go to the viewport.
    static QPoint cellCentre(frmSearch &dlg, int row)
    {
        return dlg.grdResultado->visualRect(dlg.grdResultado->model()->index(row, 1)).center();
    }

    // Collects the first column, the code, in row order. It walks the dialog's own recordset and
    // leaves it past the last row.
    static QList<int> codesOf(frmSearch &dlg)
    {
        QList<int> codes;
        const RecordsetPtr rs = dlg.rsResultado();
        if (!rs)
            return codes;
        for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext())
            codes << rs->value(0).toInt();
        return codes;
    }

    // Outlives mConn, which is declared after it and so destroyed first; the files go once the
    // connection is closed.
    QTemporaryDir mDir;
    DbConnection mConn;
    TestEnv::MessageLog mMessages;
};

// Provides main(). The .moc file has to be included after the classes because the one with
// Q_OBJECT is defined in a source file, not a header.
QTEST_MAIN(tst_frmSearch)
#include "tst_frmSearch.moc"
