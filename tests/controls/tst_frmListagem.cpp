/*
 * Shows the list dialog over a private copy of a database and checks what its grids hold, how wide
 * and tall they are, and which code a click, Enter or Escape leaves in xCodigo. Seven cities are
 * inserted once and shared by the tests, which select them by code range: 21 to 25 for the first
 * list, 31 and 32 for the second. A test sets the connection, the SQL and the options on a dialog
 * and then shows it; the grid is examined after that. Messages go through a hook into mMessages,
 * which is emptied before each test.
 */
#include "session/Mensagens.h"
#include "controls/axgrid.h"
#include "controls/frmListagem.h"
#include "platform/db/DbConnection.h"
#include "tests/support/TestEnv.h"

#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

namespace {
// The two markers take the lowest and highest city code through arg(). CODIGO comes first because
// it is the value a pick returns, not a visible column. The constant date gives every row the same
// known value for checking how dates are shown.
const QString Lista = QStringLiteral(
    "SELECT CIDADE.CODIGO, CIDADE.NOME AS \"Etiqueta\", ESTADO.SIGLA AS \"UF\", CIDADE.MUNICIPIO_SHT AS \"SHT\", "
    "CAST('2024-03-05' AS DATE) AS \"Desde\" "
    "FROM CIDADE INNER JOIN ESTADO ON ESTADO.CODIGO=CIDADE.ESTADO WHERE CIDADE.CODIGO BETWEEN %1 AND %2 "
    "ORDER BY CIDADE.CODIGO");
} // namespace

/** The list dialog against a copy of the main database: what its lists show,
 *  and how a click, Enter and type-ahead pick a row in one list or two. */
class tst_frmListagem : public QObject
{
    Q_OBJECT
private slots:
    // Names are chosen for the type-ahead cases: "23" occurs inside 10230, 20231 and 40239, but
    // "231" in 20231 alone. State 13 is given first to city 23, so it is the first row whose UF
    // begins with M.
    void initTestCase()
    {
        QVERIFY(mDir.isValid());
        const QString path = TestEnv::copyDatabase(QStringLiteral("Zelbo.fdb"), mDir.path());
        QVERIFY2(mConn.open(TestEnv::embedded(path)), qPrintable(mConn.lastError()));
        const QList<std::tuple<int, QString, int>> linhas = {
            {21, QStringLiteral("10001"), 25}, {22, QStringLiteral("10230"), 25}, {23, QStringLiteral("20231"), 13},
            {24, QStringLiteral("30001"), 13}, {25, QStringLiteral("40239"), 5},
            {31, QStringLiteral("AFERESE UM"), 25}, {32, QStringLiteral("AFERESE DOIS"), 25},
        };
        for (const auto &[codigo, nome, estado] : linhas) {
            // City 21 alone gets a MUNICIPIO_SHT; the others get null, so that one list shows both
            // a number and an empty cell.
            QVERIFY2(mConn.Execute(QStringLiteral("INSERT INTO CIDADE (CODIGO, NOME, ESTADO, MUNICIPIO_SHT) "
                                                  "VALUES (?, ?, ?, ?)"),
                                   {codigo, nome, estado, codigo == 21 ? QVariant(3550308) : QVariant()}),
                     qPrintable(mConn.lastError()));
        }
    }

    // Answering Ok from the hook keeps a message from waiting for a user, and its text stays in
    // mMessages for the test to count.
    void init()
    {
        mMessages.clear();
        Mensagens::setHook([this](QMessageBox::Icon, const QString &, const QString &text,
                                  QMessageBox::StandardButtons) {
            mMessages.append(text);
            return QMessageBox::Ok;
        });
    }
    // The hook captures this, so it is removed before the test object can go away.
    void cleanup() { Mensagens::setHook({}); }
    void cleanupTestCase() { mConn.close(); }

    // Compares two dialogs over the same rows: plain has no extra widths and serves as the measure
    // for dlg, which asks for 40 more in column 1 and 15 more in column 3.
    void listShowsRows()
    {
        frmListagem plain;
        plain.setCon(&mConn);
        plain.sql = Lista.arg(21).arg(25);
        show(plain);

        frmListagem dlg;
        dlg.setCon(&mConn);
        dlg.sql = Lista.arg(21).arg(25);
        dlg.ColWidht(1, 40);
        dlg.ColWidht(3, 15);
        dlg.setWindowTitle(QStringLiteral("Lista de Bolsas aguardando Recebimento"));
        show(dlg);

        axgrid *grid = dlg.grdLista1;
        QVERIFY(grid->isEnabled());
        QVERIFY(!dlg.grdLista2->isVisible());
        QVERIFY(!dlg.lblLista2->isVisible());
        QCOMPARE(grid->rows(), 5);
        // The SELECT has five columns but the grid counts four: the code is kept as the row's
        // bookmark, and columns 1 to 4 hold the rest.
        QCOMPARE(grid->Cols(), 4);
        QCOMPARE(grid->TextMatrix(0, 1), QStringLiteral("Etiqueta"));
        QCOMPARE(grid->TextMatrix(0, 2), QStringLiteral("UF"));
        QCOMPARE(grid->TextMatrix(0, 3), QStringLiteral("SHT"));
        QCOMPARE(grid->TextMatrix(1, 1), QStringLiteral("10001"));
        QCOMPARE(grid->TextMatrix(1, 3), QStringLiteral("3550308"));
        QCOMPARE(grid->TextMatrix(2, 3), QString());
        QCOMPARE(grid->TextMatrix(2, 4), QStringLiteral("05/03/2024"));
        QCOMPARE(grid->TextMatrix(3, 2), QStringLiteral("MG"));
        // Codes start at 21, so row 1 carries 21 and row 5 carries 25.
        for (int r = 1; r <= 5; ++r)
            QCOMPARE(grid->RowBookmark(r).toInt(), 20 + r);
        // The extra widths are added to the headers' widths; a code or a
        // date then still widens its column to show whole.
        axgrid cabecalhos;
        // A grid set up from the headings alone gives their bare widths. It needs the same font,
        // since text widths depend on it.
        cabecalhos.setFont(grid->font());
        QStringList titulos;
        for (int c = 1; c <= grid->Cols(); ++c)
            titulos << grid->TextMatrix(0, c);
        cabecalhos.AutoSetup(0, grid->Cols(), false, true, titulos.join(QLatin1Char('|')));
        // The wider of two demands wins. If the heading took 60 and the plain column 90, 60 + 40 =
        // 100 would be expected; with a plain column of 120, 120 would be.
        QCOMPARE(grid->ColWidth(1), qMax(cabecalhos.ColWidth(1) + 40, plain.grdLista1->ColWidth(1)));
        QCOMPARE(grid->ColWidth(2), plain.grdLista1->ColWidth(2));
        QCOMPARE(grid->ColWidth(3), qMax(cabecalhos.ColWidth(3) + 15, plain.grdLista1->ColWidth(3)));
        QVERIFY(grid->ColWidth(1) > cabecalhos.ColWidth(1));
        QVERIFY(!grid->ColAllowEdit(1));
        QVERIFY(!grid->AllowUserResizing());
        QVERIFY(mMessages.isEmpty());

        // One list follows the window; two keep their heights.
        dlg.resize(900, 500);
        // The single grid leaves 20 of the window's width and 10 of its height free: 900 by 500
        // gives 880 by 490.
        QCOMPARE(grid->geometry().width(), 900 - 20);
        QCOMPARE(grid->geometry().height(), 500 - 10);
        dlg.setListagem2(true);
        QCOMPARE(grid->geometry().height(), 256);
        QCOMPARE(dlg.grdLista2->geometry().width(), 900 - 20);
    }

    // An empty result and a failed read both leave a disabled grid with no rows, but only the
    // failed one, in the second list, gives a message. The empty list still has its headings.
    void emptyAndFailedLists()
    {
        frmListagem dlg;
        dlg.setCon(&mConn);
        dlg.sql = Lista.arg(900).arg(901);
        dlg.setListagem2(true);
        dlg.sql2 = QStringLiteral("SELECT CODIGO, NADA FROM CIDADE");
        show(dlg);
        QCOMPARE(dlg.grdLista1->rows(), 0);
        QCOMPARE(dlg.grdLista1->TextMatrix(0, 1), QStringLiteral("Etiqueta"));
        QVERIFY(!dlg.grdLista1->isEnabled());
        QCOMPARE(dlg.grdLista2->rows(), 0);
        QVERIFY(!dlg.grdLista2->isEnabled());
        QCOMPARE(mMessages.size(), 1);
        QVERIFY(mMessages.at(0).startsWith(QLatin1String("Falha de leitura de registros!")));

        // Back from the message the dialog does not read again.
        QWidget other;
        // Another window takes the activation and hands it back. If the dialog read again on each
        // activation, the failing second list would bring the message count to 2.
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        dlg.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        QCOMPARE(mMessages.size(), 1);

        QTest::keyClick(&dlg, Qt::Key_Escape);
        QVERIFY(!dlg.isVisible());
        QCOMPARE(dlg.xCodigo, 0);
    }

    void pickByClick_data()
    {
        QTest::addColumn<bool>("second");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("code");
        QTest::newRow("list 1") << false << 3 << 23;
        QTest::newRow("list 2") << true << 2 << 32;
    }
    void pickByClick()
    {
        QFETCH(bool, second);
        QFETCH(int, row);
        QFETCH(int, code);
        frmListagem dlg;
        showTwo(dlg);
        axgrid *grid = second ? dlg.grdLista2 : dlg.grdLista1;
        // The click goes to the grid's inner picGrid widget; 4 pixels past the cell's origin lies
        // inside the cell, clear of its border.
        QTest::mouseClick(grid->picGrid(), Qt::LeftButton, {}, grid->CellOrigin(row, 1) + QPoint(4, 4));
        QVERIFY(!dlg.isVisible());
        QCOMPARE(dlg.xCodigo, code);
    }

    // Giving the second SELECT the alias "Coleta" shows that each grid takes its headings from its
    // own query.
    void twoListsOwnHeaders()
    {
        frmListagem dlg;
        showTwo(dlg);
        QVERIFY(dlg.grdLista2->isVisible());
        QVERIFY(dlg.lblLista2->isVisible());
        QCOMPARE(dlg.lblLista2->text(), QStringLiteral("Coleta de doações de plasmaférese, plaquetaférese e células-tronco"));
        QCOMPARE(dlg.grdLista1->rows(), 5);
        QCOMPARE(dlg.grdLista2->rows(), 2);
        QCOMPARE(dlg.grdLista1->TextMatrix(0, 1), QStringLiteral("Etiqueta"));
        QCOMPARE(dlg.grdLista2->TextMatrix(0, 1), QStringLiteral("Coleta"));
        QCOMPARE(dlg.grdLista2->RowBookmark(1).toInt(), 31);
        QVERIFY(dlg.grdLista2->geometry().top() > dlg.grdLista1->geometry().bottom());
    }

    // Column 0 turns type-ahead off, and Enter then takes the current row. With a column set,
    // Enter picks after a match, and gives -1 when nothing was typed, even if the arrows moved the
    // row.
    void enterAndTypeAhead_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("downs");
        QTest::addColumn<int>("code");

        QTest::newRow("no type-ahead column: current row") << 0 << "" << 1 << 22;
        QTest::newRow("no type-ahead column: typing finds nothing") << 0 << "4023" << 0 << 21;
        QTest::newRow("nothing typed: no pick") << 1 << "" << 0 << -1;
        QTest::newRow("nothing typed, arrows: no pick") << 1 << "" << 2 << -1;
        // The match is made inside the text, not at its start: the first name holding "23" is
        // 10230, city 22.
        QTest::newRow("23") << 1 << "23" << 0 << 22;
        QTest::newRow("231") << 1 << "231" << 0 << 23;
        QTest::newRow("unmatched keeps the row") << 1 << "2319" << 0 << 23;
        // "2" already stops at 10230; no name holds "29", so the row stays at city 22.
        QTest::newRow("never matches again") << 1 << "29" << 0 << 22;
        QTest::newRow("other column") << 2 << "M" << 0 << 23;
        // "231" lands on city 23, and one Down from there moves to 24, which Enter takes.
        QTest::newRow("arrows after type-ahead win") << 1 << "231" << 1 << 24;
    }
    void enterAndTypeAhead()
    {
        QFETCH(int, column);
        QFETCH(QString, typed);
        QFETCH(int, downs);
        QFETCH(int, code);

        frmListagem dlg;
        dlg.setCon(&mConn);
        dlg.sql = Lista.arg(21).arg(25);
        dlg.colPosiciona = qint16(column);
        show(dlg);
        axgrid *grid = dlg.grdLista1;
        grid->setFocus();
        QVERIFY(grid->hasFocus());
        // The starting row is 1, so the case with one Down and no type-ahead ends on row 2, city
        // 22.
        QCOMPARE(grid->Row(), 1);
        for (const QChar ch : typed)
            QTest::keyClick(grid, ch.toLatin1());
        for (int i = 0; i < downs; ++i)
            QTest::keyClick(grid, Qt::Key_Down);
        // Typing and arrows only move the row; the dialog closes on Enter.
        QVERIFY(dlg.isVisible());
        QTest::keyClick(grid, Qt::Key_Return);
        QVERIFY(!dlg.isVisible());
        QCOMPARE(dlg.xCodigo, code);
    }

    // A click picks at once even with a type-ahead column set and nothing typed, where Enter would
    // give -1. The click falls in column 2, not the type-ahead column.
    void clickWithTypeAheadColumn()
    {
        frmListagem dlg;
        dlg.setCon(&mConn);
        dlg.sql = Lista.arg(21).arg(25);
        dlg.colPosiciona = 1;
        show(dlg);
        QTest::mouseClick(dlg.grdLista1->picGrid(), Qt::LeftButton, {},
                          dlg.grdLista1->CellOrigin(5, 2) + QPoint(4, 4));
        QVERIFY(!dlg.isVisible());
        QCOMPARE(dlg.xCodigo, 25);
    }

private:
    // Waits for activation, not just exposure, because a widget has keyboard focus only in the
    // active window.
    void show(frmListagem &dlg)
    {
        dlg.show();
        dlg.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
    }

    void showTwo(frmListagem &dlg)
    {
        dlg.setCon(&mConn);
        dlg.setListagem2(true);
        dlg.sql = Lista.arg(21).arg(25);
        // Works on a copy of the shared SELECT and changes the alias before the codes are filled
        // in.
        dlg.sql2 = QString(Lista).replace(QLatin1String("\"Etiqueta\""), QLatin1String("\"Coleta\"")).arg(31).arg(32);
        show(dlg);
    }

    // Declared before the connection so that it is destroyed after it: the directory is removed
    // once the database is closed.
    QTemporaryDir mDir;
    DbConnection mConn;
    QStringList mMessages;
};

QTEST_MAIN(tst_frmListagem)
#include "tst_frmListagem.moc"
