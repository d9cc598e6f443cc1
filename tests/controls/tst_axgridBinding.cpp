/*
 * Binds grids to record sets, some built in memory and some opened from a database made for the
 * test, and checks what passes each way. Inwards, setRecordset followed by setDAO(true) turns
 * fields into titled columns, and painting then brings the text of the rows in view into the
 * cells. Outwards, a finished edit goes into the bound field, or is refused with a message.
 * Messages are caught by a hook on Mensagens, shared by the whole program, so a test that sets it
 * also clears it.
 */
#include "session/Mensagens.h"
#include "controls/axgrid.h"
#include "axgridRecorder.h"
#include "platform/db/DbConnection.h"
#include "platform/db/Recordset.h"
#include "tests/support/TestEnv.h"

#include <QFontMetricsF>
#include <QLineEdit>
#include <QScrollBar>
#include <QtTest>

/** The grid bound to a record set: columns from the fields, the rows fetched
 *  as they are painted, the commit of an edit into the bound field. */
class tst_axgridBinding : public QObject
{
    Q_OBJECT

private:
    // The blanks around each name tell a field's raw value from the trimmed text of its cell. A
    // count of 0 gives a set with both fields and no records. The position is not put back to the
    // first record, so callers set it before they touch a field.
    static RecordsetPtr makeRecords(int count)
    {
        RecordsetPtr rs = Recordset::create({{QStringLiteral("Codigo"), FieldTypes::adInteger, 0},
                                             {QStringLiteral("Nome"), FieldTypes::adVarChar, 30}});
        for (int i = 1; i <= count; ++i) {
            rs->AddNew();
            rs->setValue(0, i);
            rs->setValue(1, QStringLiteral("  nome %1  ").arg(i));
            rs->Update();
        }
        return rs;
    }
    // Measures with the grid's own font, so the expected widths follow the fonts of the machine
    // instead of being constants.
    static int width(const axgrid &g, const QString &s)
    {
        return qRound(QFontMetricsF(g.font()).horizontalAdvance(s));
    }

private slots:
    void columnsFromFieldTypes_data();
    void columnsFromFieldTypes();
    void emptyAndRepeatedBinding();
    void rowsFetchedWhenPainted();
    void unbindKeepsCache();
    void refusedEditOfAnOpenedSetIsTold();
    void commitWritesWholeText();
    void selectAliases();
};

// The sample is the text whose width the column must get. For text fields it is half the size in
// M's, a half going to the even number: 7 / 2 = 3.5 gives 4, but 5 / 2 = 2.5 gives 2. Size 200
// gives 40 and not 100, so long fields are capped.
void tst_axgridBinding::columnsFromFieldTypes_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("sample");

    QTest::newRow("small integer") << int(FieldTypes::adSmallInt) << 0 << "000 .000 .000";
    QTest::newRow("integer") << int(FieldTypes::adInteger) << 0 << "000 .000 .000";
    QTest::newRow("varchar 200") << int(FieldTypes::adVarChar) << 200 << QString(40, 'M');
    QTest::newRow("varchar 7") << int(FieldTypes::adVarChar) << 7 << QString(4, 'M');
    QTest::newRow("varchar 5") << int(FieldTypes::adVarChar) << 5 << QString(2, 'M');
    QTest::newRow("char 10") << int(FieldTypes::adChar) << 10 << QString(5, 'M');
    QTest::newRow("date") << int(FieldTypes::adDBDate) << 0 << "00 / 00 / 0000";
    QTest::newRow("time") << int(FieldTypes::adDBTime) << 0 << "00 : 00 : 00";
    QTest::newRow("timestamp") << int(FieldTypes::adDBTimeStamp) << 0 << "00 / 00 /00  00 : 00 : 00";
    QTest::newRow("double") << int(FieldTypes::adDouble) << 0 << QString(64, 'M');
}

void tst_axgridBinding::columnsFromFieldTypes()
{
    QFETCH(int, type);
    QFETCH(int, size);
    QFETCH(QString, sample);
    axgrid g;
    g.setColAlign(1, 2);
    // Column 0 is the row header, so field 0 lands in column 1 and the field under test in column
    // 2.
    g.setRecordset(Recordset::create({{QStringLiteral("Primeiro"), FieldTypes::adInteger, 0},
                                      {QStringLiteral("Campo"), type, size}}));
    g.setDAO(true);
    QCOMPARE(g.Cols(), 2);
    QCOMPARE(g.TextMatrix(0, 2), QStringLiteral("Campo"));
    QCOMPARE(g.ColWidth(2), width(g, sample));
    // Bound columns start read-only; the edit tests call setColAllowEdit once the binding is done.
    QVERIFY(!g.ColAllowEdit(1));
    QVERIFY(!g.ColAllowEdit(2));
    QCOMPARE(g.ColAlign(1), 2); // alignment stays as it was
    QVERIFY(g.AutoHeightRow());
}

void tst_axgridBinding::emptyAndRepeatedBinding()
{
    axgrid g;
    axgridRecorder rec;
    rec.attach(&g);
    g.setRecordset(Recordset::create({{QStringLiteral("Data"), FieldTypes::adDBDate, 0},
                                      {QStringLiteral("Operação"), FieldTypes::adVarChar, 40},
                                      {QStringLiteral("Responsável"), FieldTypes::adVarChar, 60}}));
    g.setDAO(true);
    QCOMPARE(g.rows(), 0);
    QCOMPARE(g.Cols(), 3);
    QCOMPARE(g.TextMatrix(0, 1), QStringLiteral("Data"));
    QCOMPARE(g.TextMatrix(0, 2), QStringLiteral("Operação"));
    QCOMPARE(g.TextMatrix(0, 3), QStringLiteral("Responsável"));
    // A binding must leave drawing on, or the grid would go on showing its old picture.
    QVERIFY(g.Redraw());
    QCOMPARE(rec.log, QStringList{"DAOComplete"});

    // Bound again without setDAO(false) in between: the three old columns must give way to two,
    // and DAOComplete must come once for each binding.
    g.setRecordset(makeRecords(3));
    g.setDAO(true);
    QCOMPARE(g.Cols(), 2);
    QCOMPARE(g.rows(), 3);
    QCOMPARE(g.TextMatrix(0, 1), QStringLiteral("Codigo"));
    QCOMPARE(rec.log, (QStringList{"DAOComplete", "DAOComplete"}));
}

void tst_axgridBinding::rowsFetchedWhenPainted()
{
    axgrid g;
    g.resize(400, 200);
    g.show();
    QVERIFY(QTest::qWaitForWindowExposed(&g));
    g.setRecordset(makeRecords(5000));
    g.setDAO(true);
    QCOMPARE(g.rows(), 5000);
    g.setColWidth(2, 150);
    // The row count is known from the binding, but the texts arrive with this first painting, and
    // just for the rows in view.
    g.Refresh();
    QCOMPARE(g.TextMatrix(1, 2), QStringLiteral("nome 1")); // trimmed
    QCOMPARE(g.TextMatrix(2, 1), QStringLiteral("2"));
    QCOMPARE(g.TextMatrix(4000, 2), QString()); // never shown yet
    // The limit leaves room for different row heights, yet fetching the whole set of 5000 would
    // break it.
    QVERIFY(g.Cells().allocatedRows() < 30); // only the rows in view are kept

    QVERIFY(g.scrVertical()->isVisible());
    // The bar's value is the number of the top row. No Refresh follows, so the scroll itself has
    // to fetch row 4000.
    g.scrVertical()->setValue(4000);
    QCOMPARE(g.TopRow(), 4000);
    QCOMPARE(g.TextMatrix(4000, 2), QStringLiteral("nome 4000"));
    // Two views' worth at most: the rows near the top and those from 4000 on. The rows jumped over
    // take no room.
    QVERIFY(g.Cells().allocatedRows() < 60);
}

void tst_axgridBinding::unbindKeepsCache()
{
    axgrid g;
    g.resize(400, 200);
    g.setRecordset(makeRecords(3));
    g.setDAO(true);
    // Painting while still bound is what puts the three names into the cells; the last check
    // relies on it.
    g.Refresh();
    QCOMPARE(g.TextMatrix(3, 2), QStringLiteral("nome 3"));
    g.setDAO(false);
    QVERIFY(!g.DAOMode());
    QCOMPARE(g.rows(), 3);
    QCOMPARE(g.Cols(), 2);
    g.Recordset()->setAbsolutePosition(3);
    g.Recordset()->setValue(1, QStringLiteral("mudado"));
    g.Refresh();
    QCOMPARE(g.TextMatrix(3, 2), QStringLiteral("nome 3")); // painted from the cache now
}

void tst_axgridBinding::commitWritesWholeText()
{
    QWidget window;
    axgrid *g = new axgrid(&window);
    g->resize(400, 200);
    window.resize(420, 220);
    window.show();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    RecordsetPtr rs = makeRecords(3);
    // A short text without blanks, so that the typed letters give exactly "abcdef", longer than
    // the value the cell was painted from.
    rs->setAbsolutePosition(1);
    rs->setValue(1, QStringLiteral("ab"));
    g->setRecordset(rs);
    g->setDAO(true);
    g->setColAllowEdit(2, true);
    g->Refresh();
    axgridRecorder rec;
    rec.attach(g);

    // The middle of a cell in the coordinates of picGrid, the widget that receives the clicks.
    const auto cellPos = [g](int row, int col) {
        return g->CellOrigin(row, col) + QPoint(g->ColWidth(col) / 2, g->RowHeight(row) / 2);
    };
    QTest::mouseClick(g->picGrid(), Qt::LeftButton, {}, cellPos(1, 2));
    QTest::keyClick(g, 'c');
    QVERIFY(g->Editing());
    // The first letter opened the editor and moved the focus to it, so the rest goes to the focus
    // widget and not to the grid.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("def"));
    // A click on another cell commits into the record set, longer than before.
    QTest::mouseClick(g->picGrid(), Qt::LeftButton, {}, cellPos(2, 2));
    // Painting and committing use this same record set, so the position is set again before the
    // field is read.
    rs->setAbsolutePosition(1);
    QCOMPARE(rs->value(1).toString(), QStringLiteral("abcdef"));
    QVERIFY(rec.log.contains(QStringLiteral("AfterEdit(1,2,abcdef)")));

    // A text the field cannot hold is refused, not cut, and the user is told.
    QStringList mensagens;
    Mensagens::setHook([&](QMessageBox::Icon, const QString &, const QString &text, QMessageBox::StandardButtons) {
        mensagens << text;
        return QMessageBox::Ok;
    });
    // The click that ended the first edit made (2,2) current. Its text "nome 2" with x and 40 y's
    // comes to 47 characters, over the 30 of the field.
    QTest::keyClick(g, 'x');
    QTest::keyClicks(QApplication::focusWidget(), QString(40, QLatin1Char('y')));
    QTest::mouseClick(g->picGrid(), Qt::LeftButton, {}, cellPos(3, 2));
    // Cleared before the checks, because a failed check returns at once and the hook refers to a
    // local list.
    Mensagens::setHook({});
    rs->setAbsolutePosition(2);
    QCOMPARE(rs->value(1).toString(), QStringLiteral("  nome 2  "));
    QCOMPARE(mensagens.size(), 1);
    QVERIFY2(mensagens.first().contains(QStringLiteral("Nome")) && mensagens.first().contains(QStringLiteral("30")),
             qPrintable(mensagens.first()));
    // Leaving by a click drops the refused text. After Enter the editor stays open instead, as
    // refusedEditOfAnOpenedSetIsTold shows.
    QCOMPARE(g->TextMatrix(2, 2), QStringLiteral("nome 2"));
}

void tst_axgridBinding::refusedEditOfAnOpenedSetIsTold()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("grid.fdb"));
    TestEnv::createDatabase(path, QStringLiteral(
        "CREATE TABLE MOV (CODIGO INTEGER NOT NULL PRIMARY KEY, RESP VARCHAR(7));\n"
        "INSERT INTO MOV VALUES (1, 'Ana');\n"));
    DbConnection conn;
    QVERIFY2(conn.open(TestEnv::embedded(path)), qPrintable(conn.lastError()));
    RecordsetPtr rs = conn.openRecordset(QStringLiteral("SELECT CODIGO, RESP FROM MOV"));
    QVERIFY2(rs, qPrintable(conn.lastError()));
    QWidget window;
    window.setWindowTitle(QStringLiteral("Movimentos"));
    axgrid *g = new axgrid(&window);
    g->resize(400, 200);
    window.resize(420, 220);
    window.show();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    g->setRecordset(rs);
    g->setDAO(true);
    g->setColAllowEdit(2, true);
    g->Refresh();
    QStringList mensagens;
    Mensagens::setHook([&](QMessageBox::Icon, const QString &title, const QString &text,
                           QMessageBox::StandardButtons) {
        mensagens << title + QLatin1Char('|') + text;
        return QMessageBox::Ok;
    });

    // Opened by code, as the bag grids open their label cell.
    g->EditCell(1, 2);
    QVERIFY(g->Editing());
    QCOMPARE(static_cast<QLineEdit *>(g->txtEdit())->text(), QStringLiteral("Ana"));
    // Eight characters for a field of seven. QLineEdit::setText obeys a maximum length, so finding
    // the text whole later also shows that the editor did not cut it.
    static_cast<QLineEdit *>(g->txtEdit())->setText(QStringLiteral("Anabela!"));
    QTest::keyClick(g->txtEdit(), Qt::Key_Return);
    QCOMPARE(mensagens.size(), 1);
    QVERIFY2(mensagens.first().startsWith(QStringLiteral("Movimentos|")) && mensagens.first().contains(QStringLiteral("RESP")),
             qPrintable(mensagens.first()));
    // Enter refused: the editor stays with the text, to be mended or dropped.
    QVERIFY(g->Editing());
    QCOMPARE(static_cast<QLineEdit *>(g->txtEdit())->text(), QStringLiteral("Anabela!"));
    QTest::keyClick(g->txtEdit(), Qt::Key_Escape);
    Mensagens::setHook({});
    QVERIFY(!g->Editing());
    // A refused text must not stay pending, or the UpdateBatch below would send it too.
    QVERIFY(!rs->hasPendingChanges());
    QCOMPARE(g->TextMatrix(1, 2), QStringLiteral("Ana"));

    // What fits is taken and written.
    g->EditCell(1, 2);
    // Exactly seven characters, the longest text RESP holds.
    static_cast<QLineEdit *>(g->txtEdit())->setText(QStringLiteral("Anabela"));
    QTest::keyClick(g->txtEdit(), Qt::Key_Return);
    QVERIFY(rs->UpdateBatch());
    // Read back with a new query, which shows that the text reached the table and not just the
    // record set.
    QCOMPARE(conn.scalar(QStringLiteral("SELECT RESP FROM MOV WHERE CODIGO = 1")).toString(), QStringLiteral("Anabela"));
}

void tst_axgridBinding::selectAliases()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("grid.fdb"));
    TestEnv::createDatabase(path, QStringLiteral(
        "CREATE TABLE MOV (CODIGO INTEGER NOT NULL PRIMARY KEY, DATA DATE, OPERACAO VARCHAR(30), RESP VARCHAR(7));\n"
        "INSERT INTO MOV VALUES (1, '2024-03-05', 'Coleta', 'Ana');\n"
        "INSERT INTO MOV VALUES (2, '2024-03-06', 'Processamento   ', NULL);\n"));
    DbConnection conn;
    QVERIFY2(conn.open(TestEnv::embedded(path)), qPrintable(conn.lastError()));
    // The quotes keep the small letters and accents of the aliases, which become the titles. ORDER
    // BY settles which record is row 1.
    RecordsetPtr rs = conn.openRecordset(QStringLiteral(
        "SELECT DATA AS \"Data\", OPERACAO AS \"Operação\", RESP AS \"Responsável\" FROM MOV ORDER BY CODIGO"));
    QVERIFY2(rs, qPrintable(conn.lastError()));
    axgrid g;
    g.resize(500, 200);
    g.setRecordset(rs);
    g.setDAO(true);
    QCOMPARE(g.TextMatrix(0, 1), QStringLiteral("Data"));
    QCOMPARE(g.TextMatrix(0, 2), QStringLiteral("Operação"));
    QCOMPARE(g.TextMatrix(0, 3), QStringLiteral("Responsável"));
    // The alias changes the title but not the size: VARCHAR(7) still gives four M's.
    QCOMPARE(g.ColWidth(3), width(g, QString(4, 'M')));
    QCOMPARE(g.rows(), 2);
    g.Refresh();
    // Day 5 and month 3 differ, so a swapped order would show. Row 2 then covers trailing blanks,
    // which are cut, and NULL, which shows as empty text.
    QCOMPARE(g.TextMatrix(1, 1), QStringLiteral("05/03/2024"));
    QCOMPARE(g.TextMatrix(2, 2), QStringLiteral("Processamento"));
    QCOMPARE(g.TextMatrix(2, 3), QString());
}

QTEST_MAIN(tst_axgridBinding)
#include "tst_axgridBinding.moc"
