/*
 * Tests the axgrid control through its public calls, comparing what it reports with worked-out
 * values. The test functions build their own grids, so none depends on what another left behind.
 * Row 0 and column 0 hold the headers, and data cells are numbered from 1. Index order matters
 * throughout: TextMatrix takes the row first, while Cells() and the cell format calls take the
 * column first. Where events matter, an axgridRecorder is attached to the grid: its log gives
 * their order, and its handlers cancel a change or redirect it to another row.
 */
#include "controls/axgrid.h"
#include "axgridRecorder.h"

#include <QFontMetricsF>
#include <QSettings>
#include <QTemporaryDir>
#include <QToolTip>
#include <QtTest>

/** The grid's model: rows and columns, the format string, rows added and
 *  removed with their bookmarks, lookups, hit testing and saved settings. */
class tst_axgrid : public QObject
{
    Q_OBJECT

private:
    // Measures with the widget's own font and rounds to whole pixels. The tests add 5 to this
    // result to get the width a format string gives a column.
    static int textWidth(const axgrid &g, const QString &s)
    {
        return qRound(QFontMetricsF(g.font()).horizontalAdvance(s));
    }
    // Collects the column headers from row 0. It starts at column 1 because column 0 is the row
    // header column, so entry i of the list belongs to column i + 1.
    static QStringList headers(const axgrid &g)
    {
        QStringList h;
        for (int c = 1; c <= g.Cols(); ++c)
            h << g.TextMatrix(0, c);
        return h;
    }

private slots:
    // Qt Test runs the private slots in the order declared here. A slot whose name ends in _data
    // is not a test: it fills the table for the slot with the same name without the ending, which
    // then runs once per table row.
    void newGrid();
    void formatString_data();
    void formatString();
    void formatStringWidthsAndAligns();
    void formatStringRows();
    void autoSetup();
    void addItem_data();
    void addItem();
    void autoNewRowAddItem();
    void removeItemKeepsBookmarksInPlace();
    void removeItemCancelAndEmpty();
    void removeItemWithBookmark();
    void clearRemovesRowsOnly();
    void textMatrixLookup();
    void cellFormatsTakeColumnFirst();
    void resizeArrays();
    void outOfRangeIsIgnored();
    void backColorBelongsToItsGrid();
    void hitTesting_data();
    void hitTesting();
    void autoHeightRows();
    void wholeColumnsAndCutText();
    void savedSettings();
    void lookupsAndButtons();
};

void tst_axgrid::newGrid()
{
    axgrid g;
    // Only data rows are counted, so a grid with rows() at 1 still has heights for both row 0 and
    // row 1.
    QCOMPARE(g.rows(), 1);
    QCOMPARE(g.Cols(), 5);
    QCOMPARE(g.ColWidth(0), 32);
    for (int c = 1; c <= 5; ++c) {
        QCOMPARE(g.ColWidth(c), 64);
        QVERIFY(g.ColAllowEdit(c));
        QCOMPARE(g.ColMask(c), 0);
    }
    QCOMPARE(g.RowHeight(0), 15);
    QCOMPARE(g.RowHeight(1), 15);
    QVERIFY(g.colHeader());
    QVERIFY(g.RowHeader());
    QVERIFY(g.ShowGrid());
    QVERIFY(g.GridSolid());
    QCOMPARE(g.GridLineColor(), 0xC0C0C0);
    QCOMPARE(g.Row(), 1);
    QCOMPARE(g.Col(), 1);
    // The column comes first here. Body cells have style 2, and cells in header row 0 or header
    // column 0 have style 1, so (3, 0) is the header of column 3 and (0, 1) the header of row 1.
    QCOMPARE(g.Cells().Style(1, 1), 2);
    QCOMPARE(g.Cells().Style(3, 0), 1);
    QCOMPARE(g.Cells().Style(0, 1), 1);
    QCOMPARE(g.Cells().TextAlignVertical(0, 1), 1);
    QVERIFY(g.Cells().FontBold(0, 1));
    QVERIFY(!g.Cells().FontBold(1, 1));
}

void tst_axgrid::formatString_data()
{
    QTest::addColumn<int>("cols");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QStringList>("expected"); // headers after, "*" = untouched "old"
    QTest::addColumn<QList<int>>("widths");    // -1 = text width, 64, or 77 untouched

    // With no separator at the end, the columns after the last item are cleared and go back to
    // width 64. One separator more, as in the next case, leaves them alone.
    QTest::newRow("two items reset the rest") << 4 << "A|B" << QStringList{"A", "B", "", ""}
                                              << QList<int>{-1, -1, 64, 64};
    QTest::newRow("trailing separator leaves the rest") << 4 << "A|B|"
                                                        << QStringList{"A", "B", "old", "old"}
                                                        << QList<int>{-1, -1, 77, 77};
    // An empty item gets the default width 64, not the 5 that an empty text plus its margin would
    // give.
    QTest::newRow("empty item resets its column") << 3 << "A||C" << QStringList{"A", "", "C"}
                                                   << QList<int>{-1, 64, -1};
    QTest::newRow("more items grow the columns") << 2 << "A|B|C|D"
                                                 << QStringList{"A", "B", "C", "D"}
                                                 << QList<int>{-1, -1, -1, -1};
    QTest::newRow("empty text changes nothing") << 3 << "" << QStringList{"old", "old", "old"}
                                                << QList<int>{77, 77, 77};
    // Column 1 is empty and so falls back to 64, "B" lands in column 2, and column 3 is reset
    // because the text does not end in a separator.
    QTest::newRow("leading separator resets column 1") << 3 << "|B"
                                                       << QStringList{"", "B", ""}
                                                       << QList<int>{64, -1, 64};
}

void tst_axgrid::formatString()
{
    QFETCH(int, cols);
    QFETCH(QString, format);
    QFETCH(QStringList, expected);
    QFETCH(QList<int>, widths);

    axgrid g;
    // The headers and widths get marker values before the format string is set, so a column it
    // leaves alone can be told from one it resets. The lookup is added beforehand for the same
    // reason.
    g.setCols(cols);
    for (int c = 1; c <= cols; ++c) {
        g.setTextMatrix(0, c, QStringLiteral("old"));
        g.setColWidth(c, 77);
    }
    g.AddLookup(1, QStringLiteral("Sim"), 1);
    g.setFormatString(format);

    QCOMPARE(g.FormatString(), format);
    QCOMPARE(headers(g), expected);
    // The expected list counts from 0 and columns from 1, hence c - 1. A -1 is replaced by the
    // measured header width plus 5, since the pixels depend on the font of the machine.
    for (int c = 1; c <= widths.size(); ++c) {
        const int want = widths.at(c - 1) == -1 ? textWidth(g, expected.at(c - 1)) + 5
                                                 : widths.at(c - 1);
        QCOMPARE(g.ColWidth(c), want);
    }
    // This holds for the empty format string too, even though that one changes no header or width.
    QVERIFY(!g.ColHasLookup(1)); // the format string removes every lookup item
}

void tst_axgrid::formatStringWidthsAndAligns()
{
    axgrid g;
    g.setFormatString(QStringLiteral("^Centro|>Direita|Esquerda|<Marcado|Data    "));
    QCOMPARE(headers(g), (QStringList{"Centro", "Direita", "Esquerda", "Marcado", "Data"}));
    // A leading ^ gives alignment 1, > gives 2, and < or no mark gives 0. The mark itself is
    // stripped from the header text.
    QCOMPARE(g.ColAlign(1), 1);
    QCOMPARE(g.ColAlign(2), 2);
    QCOMPARE(g.ColAlign(3), 0);
    QCOMPARE(g.ColAlign(4), 0);
    QCOMPARE(g.ColWidth(1), textWidth(g, "Centro") + 5); // the mark does not count
    // Trailing blanks widen the column without showing.
    QCOMPARE(g.ColWidth(5), textWidth(g, "Data    ") + 5);
    QVERIFY(g.ColWidth(5) > textWidth(g, "Data") + 5);
}

void tst_axgrid::formatStringRows()
{
    axgrid g;
    // Starting from one row shows that the list after the semicolon also sets the row count: its
    // two labels make rows() 2.
    g.setRows(1);
    g.setFormatString(QStringLiteral("A|B;Primeira linha larga|Segunda"));
    QCOMPARE(g.TextMatrix(0, 1), QStringLiteral("A"));
    QCOMPARE(g.TextMatrix(0, 2), QStringLiteral("B"));
    QCOMPARE(g.rows(), 2);
    // Items after the semicolon go down column 0 from row 1, while those before it go along row 0.
    QCOMPARE(g.TextMatrix(1, 0), QStringLiteral("Primeira linha larga"));
    QCOMPARE(g.TextMatrix(2, 0), QStringLiteral("Segunda"));
    // The first label is the longer one, so this fails if column 0 were sized from the last label
    // instead of the widest.
    QCOMPARE(g.ColWidth(0), textWidth(g, "Primeira linha larga") + 5);
    QCOMPARE(g.ColAlign(1), 0);
}

void tst_axgrid::autoSetup()
{
    axgrid g;
    // The lookup, the button and the switched-off redraw are set up first so that the checks below
    // show which of them AutoSetup resets. It drops the lookup, keeps the button and turns Redraw
    // back on.
    g.AddLookup(2, QStringLiteral("x"));
    g.AddButton(3);
    g.setRedraw(false);
    // The arguments are rows, columns, row header, column header and format string. The format
    // string wins over the column count: its six items turn the requested 4 columns into 6.
    g.AutoSetup(0, 4, false, true, QStringLiteral("Um|Dois|Três|Quatro|Cinco|Seis"));
    QCOMPARE(g.Cols(), 6);
    QCOMPARE(g.rows(), 0);
    QVERIFY(g.Redraw());
    QVERIFY(!g.RowHeader());
    QVERIFY(g.colHeader());
    QCOMPARE(g.TextMatrix(0, 6), QStringLiteral("Seis"));
    QVERIFY(!g.ColHasLookup(2));
    QVERIFY(g.ColHasButton(3)); // cell buttons stay
}

void tst_axgrid::addItem_data()
{
    QTest::addColumn<QString>("rowData");
    QTest::addColumn<QStringList>("expected"); // columns 1..3 after, starting from "x"

    QTest::newRow("three fields, middle empty") << "a\t\tc" << QStringList{"a", "", "c"};
    // A field is written if it has text or if a tab follows it. "a\t" therefore leaves column 2 at
    // "x", while "a\t\t" empties column 2 and leaves only column 3 at "x".
    QTest::newRow("one field and a tab") << "a\t" << QStringList{"a", "x", "x"};
    QTest::newRow("one field") << "a" << QStringList{"a", "x", "x"};
    QTest::newRow("empty last field kept when followed by tab") << "a\t\t" << QStringList{"a", "", "x"};
    // The grid has five columns, so fields 6 and 7 have no column to go to. The comparison covers
    // the first three.
    QTest::newRow("more fields than columns") << "1\t2\t3\t4\t5\t6\t7" << QStringList{"1", "2", "3"};
}

void tst_axgrid::addItem()
{
    QFETCH(QString, rowData);
    QFETCH(QStringList, expected);
    axgrid g;
    axgridRecorder rec;
    rec.attach(&g);
    g.AutoSetup(0, 5, true, true, QStringLiteral("A|B|C|D|E"));
    // Pre-fill the row AddItem will use, to see which fields it writes.
    g.setAutoNewRow(true);
    // With AutoNewRow on, the last row is the blank one waiting for input. AddItem fills this row
    // 1 and then appends row 2 as the new blank row.
    g.setRows(1);
    for (int c = 1; c <= 5; ++c)
        g.setTextMatrix(1, c, QStringLiteral("x"));
    g.AddItem(rowData);
    QCOMPARE(g.rows(), 2);
    QStringList got;
    for (int c = 1; c <= 3; ++c)
        got << g.TextMatrix(1, c);
    QCOMPARE(got, expected);
    // The recorder was attached before AutoSetup and setRows, so the exact match also shows that
    // neither of them logs an event. AfterAddRow gives the number of the appended row, 2, not of
    // the filled row 1.
    QCOMPARE(rec.log, (QStringList{"BeforeAddRow", "AfterAddRow(2)"}));
}

void tst_axgrid::autoNewRowAddItem()
{
    axgrid g;
    axgridRecorder rec;
    rec.attach(&g);
    g.AutoSetup(0, 3, false, true, QStringLiteral("A|B|C"));
    g.setAutoNewRow(true);
    g.AddItem(QStringLiteral("um\tdois"));
    // From zero rows, a single AddItem ends with two: row 1 holds the data and row 2 is blank.
    // Only one pair of events is logged, and it names row 2.
    QCOMPARE(g.rows(), 2);
    QCOMPARE(g.TextMatrix(1, 1), QStringLiteral("um"));
    QCOMPARE(g.TextMatrix(2, 1), QString());
    g.AddItem(QStringLiteral("tres"));
    QCOMPARE(g.rows(), 3);
    QCOMPARE(g.TextMatrix(2, 1), QStringLiteral("tres"));
    QCOMPARE(rec.log, (QStringList{"BeforeAddRow", "AfterAddRow(2)", "BeforeAddRow", "AfterAddRow(3)"}));

    // A cancelled append adds nothing.
    rec.log.clear();
    rec.onBeforeAddRow = [](bool &cancel) { cancel = true; };
    g.AddItem(QStringLiteral("quatro"));
    // The count stays at 3, and the log stops at BeforeAddRow because a cancelled append raises no
    // AfterAddRow.
    QCOMPARE(g.rows(), 3);
    QCOMPARE(rec.log, QStringList{"BeforeAddRow"});

    // Without AutoNewRow a row is appended each time.
    axgrid h;
    h.AutoSetup(0, 2, false, true, QStringLiteral("A|B"));
    h.AddItem(QStringLiteral("1\t2"));
    h.AddItem(QStringLiteral("3\t4"));
    // Two calls give exactly two rows here, as no blank row is kept at the end.
    QCOMPARE(h.rows(), 2);
    QCOMPARE(h.TextMatrix(2, 2), QStringLiteral("4"));
}

// RemoveItem shifts only the text of the data columns. Header texts, bookmarks and row heights
// stay at their row number, so after row 2 goes, the new row 2 shows "r3" beside header "h2",
// bookmark 12 and height 17. Code that identifies a record by its bookmark needs
// RemoveItemWithBookmark instead.
void tst_axgrid::removeItemKeepsBookmarksInPlace()
{
    axgrid g;
    axgridRecorder rec;
    g.AutoSetup(0, 2, true, true, QStringLiteral("Coluna A|Coluna B"));
    for (int i = 1; i <= 3; ++i) {
        g.AddItem(QStringLiteral("r%1\tv%1").arg(i));
        g.setRowBookmark(g.rows(), 10 + i);
        g.setTextMatrix(i, 0, QStringLiteral("h%1").arg(i));
        g.setRowHeight(i, 15 + i);
    }
    g.setRow(3);
    // Attached only after the rows are filled, so the log begins with the deletion and holds no
    // add events.
    rec.attach(&g);
    g.RemoveItem(2);
    QCOMPARE(rec.log, (QStringList{"BeforeDeleteRow(2)", "AfterDeleteRow(2)"}));
    QCOMPARE(g.rows(), 2);
    // The current row was 3, which no longer exists in a grid of two rows.
    QCOMPARE(g.Row(), 2);
    QCOMPARE(g.TextMatrix(1, 1), QStringLiteral("r1"));
    QCOMPARE(g.TextMatrix(2, 1), QStringLiteral("r3")); // data moved up
    QCOMPARE(g.TextMatrix(2, 2), QStringLiteral("v3"));
    QCOMPARE(g.TextMatrix(2, 0), QStringLiteral("h2"));  // header column stays
    QCOMPARE(g.RowBookmark(1).toInt(), 11);
    QCOMPARE(g.RowBookmark(2).toInt(), 12);             // bookmarks do not move
    QCOMPARE(g.RowHeight(2), 17);

    // The row number a handler leaves is the one removed.
    rec.onBeforeDeleteRow = [](int &row, bool &) { row = 1; };
    g.RemoveItem(2);
    QCOMPARE(g.rows(), 1);
    // The call asked for row 2, which would have left "r1". Finding "r3" shows that the handler's
    // row 1 was taken instead.
    QCOMPARE(g.TextMatrix(1, 1), QStringLiteral("r3"));
}

// The windows' grids name a saved record by the row bookmark: a row taken out
// leaves each row below with its own record.
void tst_axgrid::removeItemWithBookmark()
{
    axgrid g;
    axgridRecorder rec;
    g.AutoSetup(0, 1, true, true, QStringLiteral("A"));
    for (int i = 1; i <= 4; ++i) {
        g.AddItem(QStringLiteral("r%1").arg(i));
        g.setRowBookmark(i, 10 + i);
    }
    rec.attach(&g);
    // The result tells whether a row was really removed. It is false when a handler cancels or
    // when there is no such row.
    QVERIFY(g.RemoveItemWithBookmark(2));
    QCOMPARE(rec.log, (QStringList{"BeforeDeleteRow(2)", "AfterDeleteRow(2)"}));
    QCOMPARE(g.rows(), 3);
    // Each text carries its original number, so the matching bookmark can be worked out from it:
    // "r3" gives 3, and 10 + 3 is 13. After row 2 goes, the rows should read r1/11, r3/13 and
    // r4/14.
    for (int r = 1; r <= 3; ++r)
        QCOMPARE(g.RowBookmark(r).toInt(), 10 + QStringView(g.TextMatrix(r, 1)).mid(1).toInt());

    // Refused: nothing moves.
    rec.onBeforeDeleteRow = [](int &, bool &cancel) { cancel = true; };
    QVERIFY(!g.RemoveItemWithBookmark(1));
    QCOMPARE(g.rows(), 3);
    QCOMPARE(g.RowBookmark(1).toInt(), 11);
    QCOMPARE(g.RowBookmark(2).toInt(), 13);

    // The row a handler names is the one that goes, with its bookmark.
    rec.onBeforeDeleteRow = [](int &row, bool &) { row = 1; };
    QVERIFY(g.RemoveItemWithBookmark(3));
    // The call named row 3, but the handler changed that to 1, so r1/11 goes and r3/13 and r4/14
    // move up one row.
    QCOMPARE(g.rows(), 2);
    QCOMPARE(g.TextMatrix(1, 1), QStringLiteral("r3"));
    QCOMPARE(g.RowBookmark(1).toInt(), 13);
    QCOMPARE(g.RowBookmark(2).toInt(), 14);

    // The last row leaves the others as they were.
    rec.onBeforeDeleteRow = nullptr;
    // The handler is cleared first, as it would otherwise turn this request for row 2 into one for
    // row 1 and leave r4/14 instead of r3/13.
    QVERIFY(g.RemoveItemWithBookmark(2));
    QCOMPARE(g.rows(), 1);
    QCOMPARE(g.RowBookmark(1).toInt(), 13);
    QVERIFY(g.RemoveItemWithBookmark(1));
    // The call before this one removed the last row, so nothing is left to take out.
    QVERIFY(!g.RemoveItemWithBookmark(1));
}

void tst_axgrid::removeItemCancelAndEmpty()
{
    axgrid g;
    axgridRecorder rec;
    rec.attach(&g);
    g.AutoSetup(0, 2, true, true, QStringLiteral("A|B"));
    // The recorder has been attached since before AutoSetup, so the log is emptied to make sure
    // that anything found in it comes from RemoveItem.
    rec.log.clear();
    g.RemoveItem(1); // no rows: no event
    QVERIFY(rec.log.isEmpty());

    g.AddItem(QStringLiteral("a"));
    g.AddItem(QStringLiteral("b"));
    g.setRowBookmark(1, 5);
    g.setRowBookmark(2, 6);
    g.setRow(2);
    // The two AddItem calls logged their own events, which must go before the exact comparison
    // below.
    rec.log.clear();
    rec.onBeforeDeleteRow = [](int &, bool &cancel) { cancel = true; };
    g.RemoveItem(1);
    QCOMPARE(rec.log, QStringList{"BeforeDeleteRow(1)"});
    QCOMPARE(g.rows(), 2);
    // A cancelled removal must leave the current row, the bookmarks and the texts as they were,
    // not just the row count.
    QCOMPARE(g.Row(), 2);
    QCOMPARE(g.RowBookmark(2).toInt(), 6);
    QCOMPARE(g.TextMatrix(1, 1), QStringLiteral("a"));
}

void tst_axgrid::clearRemovesRowsOnly()
{
    axgrid g;
    axgridRecorder rec;
    g.AutoSetup(0, 3, true, true, QStringLiteral("A|^B|C"));
    g.AddLookup(2, QStringLiteral("Sim"), 1);
    g.AddButton(3);
    g.setColWidth(1, 120);
    // Many rows are used, with Row, Row1 and Row2 all set well inside them, so that Clear has to
    // bring back to 0 three positions whose rows are gone.
    for (int i = 0; i < 500; ++i) {
        g.AddItem(QStringLiteral("%1\tx").arg(i));
        g.setRowBookmark(g.rows(), i);
    }
    g.setRow(400);
    g.setRow1(300);
    g.setRow2(450);
    rec.attach(&g);
    g.Clear();
    // The recorder was attached just before Clear, so the empty log means that Clear removes 500
    // rows without raising delete events.
    QVERIFY(rec.log.isEmpty());
    QCOMPARE(g.rows(), 0);
    QCOMPARE(g.Row(), 0);
    QCOMPARE(g.Row1(), 0);
    QCOMPARE(g.Row2(), 0);
    QCOMPARE(g.TextMatrix(0, 2), QStringLiteral("B"));
    QCOMPARE(g.ColAlign(2), 1);
    QCOMPARE(g.ColWidth(1), 120);
    QVERIFY(g.ColHasLookup(2));
    QVERIFY(g.ColHasButton(3));
    QCOMPARE(g.RowHeight(1), 0); // per-row arrays cut to the header row

    // A cleared grid fills again from row 1.
    g.AddItem(QStringLiteral("novo"));
    QCOMPARE(g.rows(), 1);
    QCOMPARE(g.TextMatrix(1, 1), QStringLiteral("novo"));
    // Row 1 had bookmark 0 before Clear. isNull() tells a new row without a bookmark from that old
    // value, which toInt() could not, as both give 0.
    QVERIFY(g.RowBookmark(1).isNull());
}

void tst_axgrid::textMatrixLookup()
{
    axgrid g;
    g.AutoSetup(2, 2, false, true, QStringLiteral("Pergunta|Resposta"));
    g.AddLookup(2, QStringLiteral("Sim"), 1);
    g.AddLookup(2, QStringLiteral("Não"), 0);
    // With UseItemData on, a column that has lookups takes and returns codes but stores the item's
    // text. Writing "1" finds the item with code 1 and stores "Sim", and reading looks up "Sim"
    // and gives "1" back.
    g.setUseItemData(true);

    g.setTextMatrix(1, 2, QStringLiteral("1"));
    QCOMPARE(g.Cells().Text(2, 1), QStringLiteral("Sim"));
    QCOMPARE(g.TextMatrix(1, 2), QStringLiteral("1"));
    g.setTextMatrix(1, 2, QStringLiteral("0"));
    QCOMPARE(g.Cells().Text(2, 1), QStringLiteral("Não"));
    g.setTextMatrix(1, 2, QStringLiteral("7")); // unknown code: unchanged
    QCOMPARE(g.Cells().Text(2, 1), QStringLiteral("Não"));
    // Codes are matched as text, so "01" does not find the item with code 1, and the cell keeps
    // its earlier value as it does for an unknown code.
    g.setTextMatrix(1, 2, QStringLiteral("01")); // not the number's text
    QCOMPARE(g.Cells().Text(2, 1), QStringLiteral("Não"));
    g.setTextMatrix(1, 2, QString());
    QCOMPARE(g.Cells().Text(2, 1), QString());
    QCOMPARE(g.TextMatrix(1, 2), QString());

    // A column without items, or UseItemData off, keeps the text as given.
    g.setTextMatrix(1, 1, QStringLiteral("1"));
    QCOMPARE(g.TextMatrix(1, 1), QStringLiteral("1"));
    g.setUseItemData(false);
    // Written while UseItemData is off, so the cell holds the plain text "1" and not "Sim".
    // Switching it back on changes how the same cell is read.
    g.setTextMatrix(2, 2, QStringLiteral("1"));
    QCOMPARE(g.TextMatrix(2, 2), QStringLiteral("1"));
    g.setUseItemData(true);
    QCOMPARE(g.TextMatrix(2, 2), QString()); // a text no item has reads empty
}

void tst_axgrid::cellFormatsTakeColumnFirst()
{
    axgrid g;
    g.setRows(6);
    g.setCols(6);
    // The same pair of numbers means different cells in these two calls: here column 2, row 5, but
    // row 2, column 5 in setTextMatrix. The value -1 read below from column 5, row 2 means that
    // the cell has no background colour of its own.
    g.setCellBackColor(2, 5, 0x00FFFF);
    g.setTextMatrix(2, 5, QStringLiteral("linha 2 coluna 5"));
    QCOMPARE(g.Cells().BackColor(2, 5), 0x00FFFF);
    QCOMPARE(g.Cells().Text(5, 2), QStringLiteral("linha 2 coluna 5"));
    QCOMPARE(g.CellBackColor(5, 2), -1);
    g.setCellForeColor(1, 1, 0xFF);
    g.setCellFontName(1, 1, QStringLiteral("Serif"));
    g.setCellFontBold(1, 1, true);
    g.setCellFontSize(1, 1, 12);
    QCOMPARE(g.CellForeColor(1, 1), 0xFF);
    QCOMPARE(g.CellFontName(1, 1), QStringLiteral("Serif"));
    QVERIFY(g.CellFontBold(1, 1));
    QCOMPARE(g.CellFontSize(1, 1), 12);
}

void tst_axgrid::resizeArrays()
{
    axgrid g;
    g.setCols(3);
    g.setRows(4);
    g.setColWidth(2, 99);
    g.setRowHeight(2, 40);
    g.setCols(5);
    QCOMPARE(g.ColWidth(2), 99);
    QCOMPARE(g.ColWidth(4), 64);
    QCOMPARE(g.ColWidth(5), 64);
    QCOMPARE(g.RowHeight(2), 15); // adding columns resets every row height
    // Set again because the change of columns put it back to 15. Without this, the next check
    // could not tell a kept height from a default one.
    g.setRowHeight(2, 40);
    g.setRows(6);
    QCOMPARE(g.RowHeight(2), 40); // adding rows leaves rows alone
    // Shrinking and growing again creates rows 3 and 4 anew, and they must get the default height
    // and body style.
    g.setRows(2);
    g.setRows(4);
    QCOMPARE(g.RowHeight(3), 15);
    QCOMPARE(g.Cells().Style(1, 4), 2);
    QCOMPARE(g.RowHeight(99), 0);
    g.setColAlign(1, 5); // ignored
    QCOMPARE(g.ColAlign(1), 0);
    g.setColMask(1, 7); // ignored
    QCOMPARE(g.ColMask(1), 0);
}

void tst_axgrid::outOfRangeIsIgnored()
{
#ifndef QT_NO_DEBUG
    // In a debug build the whole test is reported as skipped, so the checks below run only where
    // QT_NO_DEBUG is defined.
    QSKIP("out-of-range indexes stop a debug build by design");
#else
    axgrid g;
    g.AutoSetup(2, 2, true, true, QStringLiteral("A|B"));
    g.setTextMatrix(9, 9, QStringLiteral("x"));
    // Reads outside the grid give a neutral value: an empty text, -1 for a colour, 0 for a width
    // and an invalid bookmark. Writes outside it are dropped, and a negative row count leaves the
    // two rows in place.
    QCOMPARE(g.TextMatrix(9, 9), QString());
    QCOMPARE(g.TextMatrix(-1, 1), QString());
    g.setCellBackColor(-1, 3, 5);
    QCOMPARE(g.CellBackColor(7, 1), -1);
    g.setColWidth(50, 10);
    QCOMPARE(g.ColWidth(50), 0);
    g.setRowHeight(-3, 10);
    g.setRowBookmark(30, 1);
    QVERIFY(!g.RowBookmark(30).isValid());
    g.RemoveItem(99);
    QCOMPARE(g.rows(), 2);
    g.setColAllowEdit(44, false);
    g.setColMask(-1, 2);
    g.setRows(-5);
    QCOMPARE(g.rows(), 2);
    g.setRow(40);
    g.setCol(40);
    g.resize(300, 200);
    QVERIFY(!g.grab().isNull()); // paints with a current cell outside the grid
#endif
}

void tst_axgrid::backColorBelongsToItsGrid()
{
    // Two grids exist at once, so a colour kept in state common to all grids would show up in the
    // second one.
    axgrid a;
    axgrid b;
    a.setBackColor(0x0000FF);
    a.setForeColor(0x00FF00);
    QCOMPARE(a.BackColor(), 0x0000FF);
    QCOMPARE(b.BackColor(), 0xFFFFFF);
    // The literal is too large for a signed 32-bit integer and would be unsigned, so it is cast to
    // match the signed colour value.
    QCOMPARE(b.ForeColor(), qint32(0x80000012));
    axgrid c; // a grid created later starts from the defaults, not the last set
    QCOMPARE(c.BackColor(), 0xFFFFFF);
}

void tst_axgrid::hitTesting_data()
{
    QTest::addColumn<bool>("headers");
    QTest::addColumn<bool>("showGrid");
    QTest::addColumn<int>("pos");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("col");

    // Row heights 15, header column 32, data columns 64, one grid-line pixel:
    // header row y 1..17 (its height + line + 1), row 1 17..32, row 2 33..48;
    // header column x 1..34, column 1 34..98, column 2 99..163.
    QTest::newRow("negative") << true << true << -5 << -1 << -1;
    QTest::newRow("zero") << true << true << 0 << -1 << -1;
    QTest::newRow("inside header") << true << true << 5 << 0 << 0;
    // Position 17 is the last one of the header row: row 1 takes over at 18. As a column it is
    // still 0, since the header column runs to 34.
    QTest::newRow("header edge") << true << true << 17 << 0 << 0;
    QTest::newRow("first data") << true << true << 18 << 1 << 0;
    QTest::newRow("row 1 last px") << true << true << 32 << 1 << 0;
    QTest::newRow("row 2 first px") << true << true << 33 << 2 << 0;
    QTest::newRow("col 1") << true << true << 40 << 2 << 1;
    // The same number is tested as y and as x. At 98 it is below row 2, which ends at 48, so the
    // row is -1, yet it is the last pixel of column 1.
    QTest::newRow("col 1 end") << true << true << 98 << -1 << 1;
    QTest::newRow("col 2") << true << true << 99 << -1 << 2;
    QTest::newRow("past everything") << true << true << 2000 << -1 << -1;
    QTest::newRow("no headers: 1 is header") << false << true << 1 << 0 << 0;
    QTest::newRow("no headers: first data") << false << true << 2 << 1 << 1;
    // Hiding the headers takes their height and line away, 15 + 1 = 16 pixels, so row 2 starts at
    // 33 - 16 = 17. The single pixel at 1 still counts as header.
    QTest::newRow("no headers: row 2") << false << true << 17 << 2 << 1;
    QTest::newRow("no grid: row 1 end") << true << false << 31 << 1 << 0;
    // Without grid lines the header ends at 15 + 0 + 1 = 16, row 1 at 31, and row 2 begins at 32,
    // one pixel earlier than with lines.
    QTest::newRow("no grid: row 2") << true << false << 32 << 2 << 0;
}

void tst_axgrid::hitTesting()
{
    QFETCH(bool, headers);
    QFETCH(bool, showGrid);
    QFETCH(int, pos);
    QFETCH(int, row);
    QFETCH(int, col);
    axgrid g;
    g.resize(600, 400);
    g.setRows(2);
    g.setCols(3);
    g.setColHeader(headers);
    g.setRowHeader(headers);
    g.setShowGrid(showGrid);
    QCOMPARE(g.RowFromY(pos), row);
    QCOMPARE(g.ColFromX(pos), col);
}

void tst_axgrid::autoHeightRows()
{
    axgrid g;
    g.resize(600, 400);
    g.AutoSetup(2, 2, true, true, QStringLiteral("A|B"));
    // Wide enough for the short texts to stay unwrapped, so only the line breaks count: two lines
    // of 15 give 30 and three give 45.
    g.setColWidth(1, 300);
    g.setTextMatrix(1, 1, QStringLiteral("abc\ndef"));
    // The heights are checked only after Refresh, which is called again after each change of text.
    g.Refresh();
    QCOMPARE(g.RowHeight(1), 30);
    g.setTextMatrix(1, 1, QStringLiteral("abc\ndef\nghi"));
    g.Refresh();
    QCOMPARE(g.RowHeight(1), 45);
    g.setTextMatrix(1, 1, QStringLiteral("abc"));
    g.Refresh();
    QCOMPARE(g.RowHeight(1), 45); // rows only grow
    // A long line in a narrow column counts as several lines.
    g.setColWidth(2, 20);
    g.setTextMatrix(2, 2, QString(20, QLatin1Char('x')));
    g.Refresh();
    QVERIFY(g.RowHeight(2) > 15);
    // Without AutoHeightRow rows keep their height.
    axgrid h;
    h.resize(600, 400);
    // Has to be switched off here, as the first grid grew its rows without ever switching it on.
    h.setAutoHeightRow(false);
    h.setTextMatrix(1, 1, QStringLiteral("a\nb\nc"));
    h.Refresh();
    QCOMPARE(h.RowHeight(1), 15);
}

/** A column of dates or codes fits its header and values whatever width the
 *  program gives it; a free text its cell cannot show whole shows whole in
 *  the cell's tooltip. */
void tst_axgrid::wholeColumnsAndCutText()
{
    axgrid g;
    g.resize(600, 200);
    // Row heights stay fixed so that the long text in the narrow column is really cut, instead of
    // the row growing to show it.
    g.setAutoHeightRow(false);
    g.AutoSetup(2, 3, false, true, QStringLiteral("Vencimento|Observação|Registro"));
    // Marked before the widths are set, so the 40 asked for below is raised for column 1 but taken
    // as given for column 2.
    g.setColInteira(1, true);
    for (int c = 1; c <= 3; ++c)
        g.setColWidth(c, 40);
    // Headers are measured with the fixed font and values with the normal one, so a column has to
    // satisfy both, with the text margin on each side.
    const QFontMetrics cabecalho(g.FontFixed());
    QVERIFY(g.ColWidth(1) >= cabecalho.horizontalAdvance(QStringLiteral("Vencimento")) + 2 * axgrid::MargemTexto);
    QCOMPARE(g.ColWidth(2), 40);
    // A registration widens any column, to it and its header.
    g.setTextMatrix(1, 3, QStringLiteral("30112.2025"));
    QVERIFY(g.ColWidth(3) >= QFontMetrics(g.Font()).horizontalAdvance(QStringLiteral("30112.2025")) + 2 * axgrid::MargemTexto);
    QVERIFY(g.ColWidth(3) >= cabecalho.horizontalAdvance(QStringLiteral("Registro")) + 2 * axgrid::MargemTexto);
    // Column 3 was never marked with setColInteira, but the registration number in it keeps a
    // later, smaller width from cutting it. With nothing cut, textoCortado returns an empty text.
    g.setColWidth(3, 10);
    QVERIFY(g.ColWidth(3) > 10);
    QVERIFY(g.textoCortado(1, 3).isEmpty());

    const QString longo = QStringLiteral("bolsa devolvida com hemólise visível");
    g.setTextMatrix(1, 2, longo);
    g.setTextMatrix(2, 2, QStringLiteral("ok"));
    QCOMPARE(g.ColWidth(2), 40);
    QCOMPARE(g.textoCortado(1, 2), longo);
    QVERIFY(g.textoCortado(2, 2).isEmpty());
    g.show();
    QVERIFY(QTest::qWaitForWindowExposed(&g));
    // The middle of the cell, in coordinates of the inner picGrid widget. The help event goes
    // straight to that widget and carries the same point in screen coordinates.
    const QPoint celula = g.CellOrigin(1, 2) + QPoint(g.ColWidth(2) / 2, g.RowHeight(1) / 2);
    QHelpEvent ajuda(QEvent::ToolTip, celula, g.picGrid()->mapToGlobal(celula));
    QApplication::sendEvent(g.picGrid(), &ajuda);
    // Polls for a while instead of checking once, as the tooltip text may not be there as soon as
    // the event returns.
    QTRY_COMPARE(QToolTip::text(), longo);
    QToolTip::hideText();
}

void tst_axgrid::savedSettings()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("grid.ini"));
    {
        QSettings s(path, QSettings::IniFormat);
        s.beginGroup(QStringLiteral("frmX/axgLista"));
        axgrid g;
        g.setRows(10);
        g.setCols(3);
        g.setSelectionMode(1);
        g.setAllowUserResizing(false);
        g.setFormatString(QStringLiteral("A|B|C"));
        // Added after the format string, because setting that removes every lookup and Count would
        // then not be 2.
        g.AddLookup(2, QStringLiteral("Sim"), 1);
        g.AddLookup(2, QStringLiteral("Não"), 2);
        g.WriteProperties(s, false);
        QVERIFY(!s.contains(QStringLiteral("Rows"))); // 10 rows is the omission value
        QCOMPARE(s.value(QStringLiteral("Cols")).toInt(), 3);
        QVERIFY(s.contains(QStringLiteral("ShowGrid")));  // always saved
        QVERIFY(!s.contains(QStringLiteral("BorderStyle")));
        QVERIFY(!s.contains(QStringLiteral("Count")));    // no lookups at run time
        s.endGroup();
        s.beginGroup(QStringLiteral("design"));
        // The second argument selects the design-time form, which also saves the lookups. Their
        // keys count from 1, so "Value2" is the entry found at index 1 after reading.
        g.WriteProperties(s, true);
        QCOMPARE(s.value(QStringLiteral("Count")).toInt(), 2);
        QCOMPARE(s.value(QStringLiteral("Value2")).toString(), QStringLiteral("Não"));
        s.endGroup();
    }
    QSettings s(path, QSettings::IniFormat);
    s.beginGroup(QStringLiteral("frmX/axgLista"));
    axgrid g;
    g.ReadProperties(s);
    QCOMPARE(g.rows(), 10);
    QCOMPARE(g.Cols(), 3);
    QCOMPARE(g.SelectionMode(), 1);
    QVERIFY(!g.AllowUserResizing());
    QCOMPARE(g.TextMatrix(0, 2), QStringLiteral("B"));
    // The value used when this key is absent is 0x8000000F, as the last group shows, so getting
    // 0xC0C0C0 back proves that it was saved.
    QCOMPARE(g.GridLineColor(), 0xC0C0C0);
    s.endGroup();

    s.beginGroup(QStringLiteral("design"));
    axgrid d;
    d.ReadProperties(s);
    QCOMPARE(d.Lookups().size(), 2);
    QCOMPARE(d.Lookups().at(1).value(), QStringLiteral("Não"));
    QCOMPARE(d.Lookups().at(1).ItemData(), 0); // item data is not saved
    s.endGroup();

    s.beginGroup(QStringLiteral("absent"));
    axgrid e;
    e.ReadProperties(s);
    // A group without any keys gives the omission values, 10 rows and 10 columns, not the 1 and 5
    // of a newly built grid. WriteProperties may leave out Rows at 10 only because ReadProperties
    // fills in the same number.
    QCOMPARE(e.rows(), 10);
    QCOMPARE(e.Cols(), 10);
    QCOMPARE(e.GridLineColor(), qint32(0x8000000F));
    QCOMPARE(e.BackColorFixed(), qint32(0x8000000F));
    QCOMPARE(e.toQColor(e.GridLineColor()), QColor(0xC0, 0xC0, 0xC0));
}

void tst_axgrid::lookupsAndButtons()
{
    axgrid g;
    g.AddLookup(1, QStringLiteral("a"));
    g.AddLookup(1, QStringLiteral("b"));
    g.AddLookup(2, QStringLiteral("A"));
    g.AddLookup(1, QStringLiteral("c"));
    // Column 2 holds "A", so this removes nothing. Of the four items, "b" goes next, leaving
    // three, and RemoveLookup(1) then takes "a" and "c" together, leaving only "A".
    g.RemoveLookupValue(2, QStringLiteral("a")); // case counts
    QVERIFY(g.ColHasLookup(2));
    g.RemoveLookupValue(1, QStringLiteral("b"));
    QCOMPARE(g.Lookups().size(), 3);
    g.RemoveLookup(1);
    QCOMPARE(g.Lookups().size(), 1);
    QVERIFY(!g.ColHasLookup(1));
    QCOMPARE(g.Lookups().at(0).ItemData(), 0);

    g.AddButton(3);
    // Adding the button twice must not leave one behind: a single RemoveButton clears the column.
    g.AddButton(3);
    QVERIFY(g.ColHasButton(3));
    g.RemoveButton(3);
    QVERIFY(!g.ColHasButton(3));

    g.setRows(2);
    g.setTextMatrix(1, 1, QStringLiteral("   "));
    // A row counts as empty when its cells hold only blanks. A single visible character, even
    // between blanks, makes it non-empty.
    QVERIFY(g.RowEmpty(1));
    g.setTextMatrix(1, 3, QStringLiteral(" x "));
    QVERIFY(!g.RowEmpty(1));
}

// Supplies main() with the QApplication that widgets need. The .moc file has to be included after
// it because a class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(tst_axgrid)
#include "tst_axgrid.moc"
