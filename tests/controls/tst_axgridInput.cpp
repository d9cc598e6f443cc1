/*
 * Drives a grid in an active window with mouse and key events, then compares its cells, selection,
 * editor and list, and the recorder's log, with what is expected. init builds a new window for
 * each test, fills 6 rows by 4 columns with texts such as "2.1" for row 2, column 1, and empties
 * the log last. Mouse helpers aim at picGrid in its own coordinates; key helpers go to the widget
 * that has the focus, which moves between grid, editor and list. The steps of a test depend on
 * each other: a click chooses the cell that the next key edits.
 */
#include "controls/axgrid.h"
#include "axgridRecorder.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

/** The grid driven offscreen with the mouse and the keyboard, with a host
 *  that records the events in the order the grid raises them. */
class tst_axgridInput : public QObject
{
    Q_OBJECT

private:
    // Owns the grid and the line edit as its children, so those two pointers are good just between
    // init and cleanup.
    QWidget *mWindow = nullptr;
    axgrid *mGrid = nullptr;
    QLineEdit *mOther = nullptr;
    // Has no parent and is deleted by hand, after the grid that reports to it.
    axgridRecorder *mRec = nullptr;

    // Gives the middle of a cell on the surface. For a header the coordinate across it comes from
    // the surface's edge: a header column 30 wide gives x = 1 + 15 = 16. Worked out anew at each
    // call, so it follows changed widths and heights.
    QPoint cellPos(int row, int col) const
    {
        // Header cells sit at the surface's edge; CellOrigin gives data cells.
        const QPoint o = mGrid->CellOrigin(row, col);
        const int x = col == 0 ? 1 + mGrid->ColWidth(0) / 2 : o.x() + mGrid->ColWidth(col) / 2;
        const int y = row == 0 ? 1 + mGrid->RowHeight(0) / 2 : o.y() + mGrid->RowHeight(row) / 2;
        return QPoint(x, y);
    }
    QWidget *surface() const { return mGrid->picGrid(); }
    void click(int row, int col, Qt::KeyboardModifiers mods = {}, Qt::MouseButton b = Qt::LeftButton)
    {
        QTest::mouseClick(surface(), b, mods, cellPos(row, col));
    }
    // The caller says which buttons are held, which is what makes a move a drag. The event goes
    // straight to the surface, so the position may lie outside it, as the auto scroll test needs.
    void sendMove(const QPoint &pos, Qt::MouseButtons buttons)
    {
        QMouseEvent ev(QEvent::MouseMove, pos, surface()->mapToGlobal(pos), Qt::NoButton, buttons,
                       Qt::NoModifier);
        QApplication::sendEvent(surface(), &ev);
    }
    // As Qt delivers it: press, release, double click (in place of the
    // second press), release.
    void dclick(int row, int col)
    {
        const QPoint pos = cellPos(row, col);
        const QPoint global = surface()->mapToGlobal(pos);
        for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                               QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
            // Qt reports the button as held during a press or double click, but no longer during
            // its release.
            const Qt::MouseButtons held = t == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
            QMouseEvent ev(t, pos, global, Qt::LeftButton, held, Qt::NoModifier);
            QApplication::sendEvent(surface(), &ev);
        }
    }
    // The target is looked up again for each character, since the first one may open the editor
    // and move the focus there. toLatin1 gives 0 for a character outside Latin-1, so the text must
    // keep to that set.
    void typeOnGrid(const QString &text)
    {
        for (QChar ch : text) {
            QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : mGrid;
            QTest::keyClick(target, ch.toLatin1());
        }
    }
    // Goes to the open editor or list if that has the focus, and to the grid when no widget has
    // it.
    void key(Qt::Key k, Qt::KeyboardModifiers mods = {})
    {
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : mGrid;
        QTest::keyClick(target, k, mods);
    }

private slots:
    void init();
    void cleanup();

    void clickAndShiftClick();
    void headerSelection_data();
    void headerSelection();
    void dragSelectionAndAutoScroll();
    void columnResize_data();
    void columnResize();
    void arrowKeysAndHostKeyCode();
    void masks_data();
    void masks();
    void pasteGoesThroughMask_data();
    void pasteGoesThroughMask();
    void enterEscUpDown();
    void lookupList();
    void lookupListByMouse();
    void escolhaDaListaAoSair_data();
    void escolhaDaListaAoSair();
    void cellButton();
    void checkBoxColumn();
    void autoNewRowOnTyping();
    void editRefused();
    void editEndsOnScrollClickAndFocus();
};

void tst_axgridInput::init()
{
    mWindow = new QWidget;
    auto *layout = new QVBoxLayout(mWindow);
    mGrid = new axgrid(mWindow);
    mGrid->setObjectName(QStringLiteral("axgLista"));
    mOther = new QLineEdit(mWindow);
    layout->addWidget(mGrid);
    layout->addWidget(mOther);
    mWindow->resize(420, 330);
    mGrid->AutoSetup(6, 4, true, true, QStringLiteral("Um          |Dois          |Três          |Quatro          "));
    for (int r = 1; r <= 6; ++r)
        for (int c = 1; c <= 4; ++c)
            mGrid->setTextMatrix(r, c, QStringLiteral("%1.%2").arg(r).arg(c));
    // Attached before the window is shown; what showing and focusing raise is wiped at the end of
    // init.
    mRec = new axgridRecorder;
    mRec->attach(mGrid);
    mWindow->show();
    QApplication::setActiveWindow(mWindow);
    // The key helpers rely on QApplication::focusWidget, which needs an active window.
    QVERIFY(QTest::qWaitForWindowActive(mWindow));
    mGrid->SetFocus();
    // The focus may arrive through the event loop, so the check is repeated until it holds.
    QTRY_VERIFY(mGrid->hasFocus());
    mRec->log.clear();
}

void tst_axgridInput::cleanup()
{
    // Takes the grid and the line edit with it. The recorder must still exist here, because a grid
    // being destroyed can still raise events such as a lost focus.
    delete mWindow;
    delete mRec;
    mWindow = nullptr;
    mRec = nullptr;
}

void tst_axgridInput::clickAndShiftClick()
{
    click(2, 2);
    QCOMPARE(mGrid->Row(), 2);
    QCOMPARE(mGrid->Col(), 2);
    QCOMPARE(mRec->log, (QStringList{"MouseDown(1)", "MouseUp(1)", "Click"}));

    // Row1 and Col1 are the anchor and stay at (2,2), as does the current cell; Row2 and Col2 move
    // to the cell clicked.
    click(4, 3, Qt::ShiftModifier);
    QCOMPARE(mGrid->Row(), 2);
    QCOMPARE(mGrid->Col(), 2);
    QCOMPARE(mGrid->Row1(), 2);
    QCOMPARE(mGrid->Col1(), 2);
    QCOMPARE(mGrid->Row2(), 4);
    QCOMPARE(mGrid->Col2(), 3);
    QVERIFY(mGrid->BlockSelected());

    // Shift with the right button is a plain click.
    click(3, 1, Qt::ShiftModifier, Qt::RightButton);
    QCOMPARE(mGrid->Row(), 3);
    QCOMPARE(mGrid->Col(), 1);
    QVERIFY(!mGrid->BlockSelected());
}

void tst_axgridInput::headerSelection_data()
{
    // 0 selects cells, 1 whole rows and 2 whole columns.
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("row"); // header cell clicked
    QTest::addColumn<int>("col");
    // Built from two corner points, a QRect counts both as inside: right() of (1,5)-(4,5) is 4, so
    // the corners compare directly with Col2 and Row2.
    QTest::addColumn<QRect>("block"); // x = Col1, y = Row1, right = Col2, bottom = Row2
    QTest::addColumn<QPoint>("current"); // x = Col, y = Row
    QTest::addColumn<bool>("pressed");

    QTest::newRow("rows: row header") << 1 << 5 << 0 << QRect(QPoint(1, 5), QPoint(4, 5))
                                      << QPoint(1, 5) << true;
    QTest::newRow("columns: column header") << 2 << 0 << 2 << QRect(QPoint(2, 1), QPoint(2, 6))
                                            << QPoint(2, 1) << true;
    QTest::newRow("cells: corner") << 0 << 0 << 0 << QRect(QPoint(1, 1), QPoint(4, 6))
                                   << QPoint(1, 1) << false;
    QTest::newRow("cells: row header selects nothing") << 0 << 5 << 0
                                                       << QRect(QPoint(3, 2), QPoint(3, 2))
                                                       << QPoint(3, 2) << false;
    // Here the header goes down although the block stays where it was; a row header in cell mode
    // does not even go down.
    QTest::newRow("rows: column header selects nothing") << 1 << 0 << 2
                                                         << QRect(QPoint(3, 2), QPoint(3, 2))
                                                         << QPoint(3, 2) << true;
}

void tst_axgridInput::headerSelection()
{
    QFETCH(int, mode);
    QFETCH(int, row);
    QFETCH(int, col);
    QFETCH(QRect, block);
    QFETCH(QPoint, current);
    QFETCH(bool, pressed);

    mGrid->setSelectionMode(mode);
    // Puts the block and the current cell at row 2, column 3, so that a header click which selects
    // nothing can be told from one that does.
    click(2, 3);
    click(row, col);
    QCOMPARE(mGrid->Col1(), block.left());
    QCOMPARE(mGrid->Row1(), block.top());
    QCOMPARE(mGrid->Col2(), block.right());
    QCOMPARE(mGrid->Row2(), block.bottom());
    QCOMPARE(mGrid->Col(), current.x());
    QCOMPARE(mGrid->Row(), current.y());
    // Cells() takes the column first and the row second, the other way round from TextMatrix. A
    // header cell holds -1 while it is pressed and 0 when released.
    QCOMPARE(mGrid->Cells().value(col, row) == -1, pressed);
    // The corner presses the headers of the whole block, four columns and six rows, while its own
    // cell stays up.
    if (mode == 0 && row == 0 && col == 0) {
        for (int c = 1; c <= 4; ++c)
            QCOMPARE(mGrid->Cells().value(c, 0), -1);
        for (int r = 1; r <= 6; ++r)
            QCOMPARE(mGrid->Cells().value(0, r), -1);
    }

    // Dragging after a header press does not change the block.
    QTest::mousePress(surface(), Qt::LeftButton, {}, cellPos(row, col));
    sendMove(cellPos(3, 3), Qt::LeftButton);
    QTest::mouseRelease(surface(), Qt::LeftButton, {}, cellPos(3, 3));

    // The next press releases every pressed header of the block.
    click(1, 1);
    // The headers looked at are those beside the expected block: after the corner, columns 1 to 4
    // here and rows 1 to 6 below.
    for (int c = block.left(); c <= block.right(); ++c)
        QCOMPARE(mGrid->Cells().value(c, 0), 0);
    for (int r = block.top(); r <= block.bottom(); ++r)
        QCOMPARE(mGrid->Cells().value(0, r), 0);
}

void tst_axgridInput::dragSelectionAndAutoScroll()
{
    // The press sets the anchor at (2,1) and the held move carries the other corner to (4,3).
    QTest::mousePress(surface(), Qt::LeftButton, {}, cellPos(2, 1));
    sendMove(cellPos(4, 3), Qt::LeftButton);
    QCOMPARE(mGrid->Row1(), 2);
    QCOMPARE(mGrid->Col1(), 1);
    QCOMPARE(mGrid->Row2(), 4);
    QCOMPARE(mGrid->Col2(), 3);
    QCOMPARE(mGrid->Row(), 2); // the current cell stays at the anchor
    QTest::mouseRelease(surface(), Qt::LeftButton, {}, cellPos(4, 3));

    // Holding the button below the surface keeps scrolling without moves.
    mGrid->setRows(200);
    mGrid->Refresh();
    QVERIFY(mGrid->scrVertical()->isVisible());
    // The page is what one view holds, found when the rows first reach the bottom.
    QVERIFY(mGrid->PageRows() >= 10);
    QCOMPARE(mGrid->scrVertical()->pageStep(), mGrid->PageRows());
    QTest::mousePress(surface(), Qt::LeftButton, {}, cellPos(2, 1));
    // One move to 20 px below the surface and no more: whatever scrolls after this comes from the
    // grid itself, while the check waits in the event loop.
    sendMove(QPoint(cellPos(2, 1).x(), surface()->height() + 20), Qt::LeftButton);
    QTRY_VERIFY(mGrid->TopRow() > 5);
    // The free corner of the block has to follow the scrolling, not stay at the row where the
    // pointer left the surface.
    QVERIFY(mGrid->Row2() > 10);
    QTest::mouseRelease(surface(), Qt::LeftButton, {}, cellPos(2, 1));
    const int top = mGrid->TopRow();
    QTest::qWait(200);
    QCOMPARE(mGrid->TopRow(), top); // the release stops it
}

// Edge i is the right edge of column i, so edge 0 ends the header column. With edges at 30 and
// 110, dragging edge 1 by 30 releases at 140 and makes column 1 140 - 30 = 110 wide. Dragged past
// its left edge, a column keeps 10 px.
void tst_axgridInput::columnResize_data()
{
    QTest::addColumn<int>("edge");  // index into ColEdges
    QTest::addColumn<int>("dx");
    QTest::addColumn<int>("col");
    QTest::addColumn<int>("expected"); // -1: release x minus the previous edge

    QTest::newRow("widen column 1") << 1 << 30 << 1 << -1;
    QTest::newRow("narrow column 2") << 2 << -20 << 2 << -1;
    QTest::newRow("past its left edge") << 1 << -200 << 1 << 10;
    QTest::newRow("header column") << 0 << 18 << 0 << -1;
}

void tst_axgridInput::columnResize()
{
    QFETCH(int, edge);
    QFETCH(int, dx);
    QFETCH(int, col);
    QFETCH(int, expected);

    // Read before the drag, because the resize moves the edges and the expected width is counted
    // from the old ones.
    const QList<int> edges = mGrid->ColEdges();
    QVERIFY(edges.size() > edge);
    const int y = mGrid->RowHeight(0) / 2 + 1;
    // One pixel off the edge still counts as on it, and the pointer becomes 9; five pixels off
    // gives the default, 0.
    sendMove(QPoint(edges.at(edge) + 1, y), Qt::NoButton);
    QCOMPARE(mGrid->MousePointer(), 9);
    sendMove(QPoint(edges.at(edge) + 5, y), Qt::NoButton);
    QCOMPARE(mGrid->MousePointer(), 0); // only within a pixel of the edge
    sendMove(QPoint(edges.at(edge), y), Qt::NoButton);
    QCOMPARE(mGrid->MousePointer(), 9);

    const QPoint start(edges.at(edge), y);
    // A drag of -200 would end left of the surface, so the release point is held at 0.
    const QPoint end(std::max(0, start.x() + dx), y);
    QTest::mousePress(surface(), Qt::LeftButton, {}, start);
    sendMove(end, Qt::LeftButton);
    QTest::mouseRelease(surface(), Qt::LeftButton, {}, end);
    // The column's left edge is the edge before it; the header column has none and is measured
    // from 0.
    const int want = expected >= 0 ? expected : end.x() - (edge == 0 ? 0 : edges.at(edge - 1));
    QCOMPARE(mGrid->ColWidth(col), want);
    // The widget that takes part in the drag must be hidden again once the button is up.
    QVERIFY(!mGrid->findChild<QWidget *>(QStringLiteral("picSizer"))->isVisible());

    // Not over the header row: the default pointer.
    sendMove(cellPos(2, 1), Qt::NoButton);
    QCOMPARE(mGrid->MousePointer(), 0);
}

void tst_axgridInput::arrowKeysAndHostKeyCode()
{
    click(1, 1);
    mRec->log.clear();
    // The host hears of the key although the cell cannot move: 38 is up, 37 left, 39 right and 40
    // down.
    key(Qt::Key_Up);   // row 1: stays
    key(Qt::Key_Left); // column 1: stays
    QCOMPARE(mGrid->Row(), 1);
    QCOMPARE(mGrid->Col(), 1);
    QCOMPARE(mRec->log, (QStringList{"KeyDown(38)", "KeyUp(38)", "KeyDown(37)", "KeyUp(37)"}));
    key(Qt::Key_Down);
    key(Qt::Key_Right);
    QCOMPARE(mGrid->Row(), 2);
    QCOMPARE(mGrid->Col(), 2);
    QCOMPARE(mGrid->Row1(), 1); // arrows move only the current cell

    // A host that zeroes the key code stops the move; one that changes it
    // gets the key it asked for.
    mRec->onKeyDown = [](int &code, int &) { code = code == 40 ? 0 : code == 39 ? 37 : code; };
    key(Qt::Key_Down);
    QCOMPARE(mGrid->Row(), 2);
    key(Qt::Key_Right);
    QCOMPARE(mGrid->Col(), 1);

    // Tab on the surface opens no editor.
    mRec->log.clear();
    // A Tab carries a character, "\t", and a typed character is what opens the editor, so this key
    // has to be left out by the grid. The cell current by now is (2,1).
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
    QApplication::sendEvent(mGrid, &tab);
    QVERIFY(!mGrid->Editing());
    QVERIFY(!mRec->log.contains(QStringLiteral("BeforeEdit(2,1)")));
}

// A mask drops the characters it does not take and keeps the rest in order. It does not judge the
// whole text: "12-." passes as a number and "12/3" as a date.
void tst_axgridInput::masks_data()
{
    QTest::addColumn<int>("mask");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");

    QTest::newRow("none") << 0 << "aB1-/" << "aB1-/";
    QTest::newRow("upper case") << 1 << "ab1ç" << "AB1Ç";
    QTest::newRow("number") << 2 << "1a2-./x" << "12-.";
    QTest::newRow("date") << 3 << "1-2/3.x" << "12/3";
}

void tst_axgridInput::masks()
{
    QFETCH(int, mask);
    QFETCH(QString, typed);
    QFETCH(QString, expected);

    mGrid->setColMask(2, mask);
    // Emptied first, because typing adds to the old text of the cell.
    mGrid->setTextMatrix(3, 2, QString());
    click(3, 2);
    mRec->log.clear();
    for (QChar ch : typed) {
        QWidget *target = QApplication::focusWidget();
        // Sent with key code 0 and the character as its text, so ç travels the same way as the
        // ASCII letters. The first character goes to the grid and the next ones to the editor it
        // opened.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(target, &press);
    }
    QVERIFY(mGrid->Editing());
    key(Qt::Key_Return);
    QCOMPARE(mGrid->TextMatrix(3, 2), expected);
    QVERIFY(mRec->log.contains(QStringLiteral("AfterEdit(3,2,%1)").arg(expected)));

    // Backspace always passes.
    mGrid->setTextMatrix(3, 2, QStringLiteral("12"));
    // The double click opens the editor on "12" under the mask being tested, and Backspace takes
    // the 2 away.
    dclick(3, 2);
    QVERIFY(mGrid->Editing());
    key(Qt::Key_Backspace);
    key(Qt::Key_Return);
    QCOMPARE(mGrid->TextMatrix(3, 2), QStringLiteral("1"));
}

// The pasted text is "ab12-/.c". Upper case changes its letters, number keeps the digits, the
// minus and the point, date the digits and the slash.
void tst_axgridInput::pasteGoesThroughMask_data()
{
    QTest::addColumn<int>("mask");
    QTest::addColumn<QString>("expected");
    QTest::newRow("upper case") << 1 << "AB12-/.C";
    QTest::newRow("number") << 2 << "12-.";
    QTest::newRow("date") << 3 << "12/";
}

void tst_axgridInput::pasteGoesThroughMask()
{
    QFETCH(int, mask);
    QFETCH(QString, expected);
    mGrid->setColMask(1, mask);
    mGrid->setTextMatrix(1, 1, QString());
    click(1, 1);
    // Opens an empty editor without typing, so that what ends up in the cell comes from the
    // clipboard alone.
    dclick(1, 1);
    QVERIFY(mGrid->Editing());
    QApplication::clipboard()->setText(QStringLiteral("ab12-/.c"));
    // The paste brings the text in one piece, not as a key press for each character, so filtering
    // keys would not be enough to hold the mask.
    key(Qt::Key_V, Qt::ControlModifier);
    key(Qt::Key_Return);
    QCOMPARE(mGrid->TextMatrix(1, 1), expected);
}

void tst_axgridInput::enterEscUpDown()
{
    click(2, 1);
    mRec->log.clear();
    typeOnGrid(QStringLiteral("x"));
    QVERIFY(mGrid->Editing());
    QVERIFY(mGrid->txtEdit()->isVisible());
    // The key that opens the editor is not lost: it is added to the old text, "2.1" and x.
    QCOMPARE(static_cast<QLineEdit *>(mGrid->txtEdit())->text(), QStringLiteral("2.1x"));
    key(Qt::Key_Return);
    QVERIFY(!mGrid->Editing());
    QVERIFY(!mGrid->txtEdit()->isVisible());
    QCOMPARE(mGrid->TextMatrix(2, 1), QStringLiteral("2.1x"));
    // 88 is the code of the key and 120 the character x. BeforeEdit comes inside the key press,
    // ahead of KeyUp. The Return that ends the edit goes to the editor, and the host hears
    // AfterEdit but no key event.
    QCOMPARE(mRec->log, (QStringList{"KeyDown(88)", "KeyPress(120)", "BeforeEdit(2,1)", "KeyUp(88)",
                                     "AfterEdit(2,1,2.1x)"}));

    // Escape drops the typed text and raises nothing.
    mRec->log.clear();
    typeOnGrid(QStringLiteral("y"));
    key(Qt::Key_Escape);
    QCOMPARE(mGrid->TextMatrix(2, 1), QStringLiteral("2.1x"));
    QVERIFY(!mGrid->Editing());
    QCOMPARE(mRec->log.filter(QStringLiteral("AfterEdit")), QStringList());

    // Down stores, raises AfterEdit, then moves as a Down key on the surface.
    mRec->log.clear();
    typeOnGrid(QStringLiteral("z"));
    key(Qt::Key_Down);
    QCOMPARE(mGrid->TextMatrix(2, 1), QStringLiteral("2.1xz"));
    // The move may come through the event loop after the editor has closed, hence the repeated
    // check.
    QTRY_COMPARE(mGrid->Row(), 3);
    // The log from AfterEdit on: the host has the new text before it hears of the Down key, now as
    // a key on the surface.
    const QStringList tail = mRec->log.mid(mRec->log.indexOf(QStringLiteral("AfterEdit(2,1,2.1xz)")));
    QCOMPARE(tail, (QStringList{"AfterEdit(2,1,2.1xz)", "KeyDown(40)", "KeyUp(40)"}));

    // Up the same way.
    typeOnGrid(QStringLiteral("w"));
    key(Qt::Key_Up);
    QTRY_COMPARE(mGrid->Row(), 2);
    QCOMPARE(mGrid->TextMatrix(3, 1), QStringLiteral("3.1w"));

    // A double click opens the editor with the old text only.
    mRec->log.clear();
    dclick(4, 2);
    // The second press is reported as MouseDown followed by DblClick, and its release brings no
    // second Click.
    QCOMPARE(mRec->log, (QStringList{"MouseDown(1)", "MouseUp(1)", "Click", "MouseDown(1)", "DblClick",
                                     "BeforeEdit(4,2)", "MouseUp(1)"}));
    QCOMPARE(static_cast<QLineEdit *>(mGrid->txtEdit())->text(), QStringLiteral("4.2"));
    key(Qt::Key_Escape);
}

void tst_axgridInput::lookupList()
{
    // The last number is the entry's item data, which TextMatrix gives in place of the text once
    // UseItemData is on.
    mGrid->AddLookup(2, QStringLiteral("Sim"), 1);
    mGrid->AddLookup(2, QStringLiteral("Não"), 2);
    mGrid->setTextMatrix(1, 2, QString());
    click(1, 2);
    QVERIFY(mGrid->cmdLookup()->isVisible());
    mRec->log.clear();

    // In a column with a lookup a letter opens the list instead of the text editor, at the entry
    // that starts with it, whatever its case.
    typeOnGrid(QStringLiteral("n"));
    QListWidget *list = mGrid->List1();
    QVERIFY(list->isVisible());
    QVERIFY(mGrid->Editing());
    QVERIFY(!mGrid->txtEdit()->isVisible());
    QCOMPARE(list->currentItem()->text(), QStringLiteral("Não"));
    QVERIFY(list->currentItem()->isSelected());
    QTest::keyClick(list, Qt::Key_Return);
    QVERIFY(!list->isVisible());
    QVERIFY(!mGrid->Editing());
    QCOMPARE(mGrid->TextMatrix(1, 2), QStringLiteral("Não"));
    QVERIFY(mRec->log.contains(QStringLiteral("AfterEdit(1,2,Não)")));
    // Changes what TextMatrix answers, not what is stored: Cells().Text, checked further down,
    // still gives "Não".
    mGrid->setUseItemData(true);
    QCOMPARE(mGrid->TextMatrix(1, 2), QStringLiteral("2"));

    // A double click opens it with nothing selected; Enter keeps the text and
    // still raises AfterEdit.
    mRec->log.clear();
    dclick(1, 2);
    QVERIFY(list->isVisible());
    QVERIFY(list->selectedItems().isEmpty());
    // With nothing selected, Enter has no entry to store, so the cell keeps its text.
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(mGrid->Cells().Text(2, 1), QStringLiteral("Não"));
    QCOMPARE(mRec->log.filter(QStringLiteral("AfterEdit")), QStringList{"AfterEdit(1,2,Não)"});

    // Escape closes it without an event; the lookup button opens it.
    mRec->log.clear();
    QTest::mouseClick(mGrid->cmdLookup(), Qt::LeftButton);
    QVERIFY(list->isVisible());
    QTest::keyClick(list, Qt::Key_Escape);
    QVERIFY(!list->isVisible());
    QVERIFY(!mGrid->Editing());
    QCOMPARE(mRec->log.filter(QStringLiteral("AfterEdit")), QStringList());

    // ListBoxRows limits the entries shown.
    for (int i = 0; i < 6; ++i)
        mGrid->AddLookup(2, QStringLiteral("Item %1").arg(i), 10 + i);
    mGrid->setListBoxRows(3);
    QTest::mouseClick(mGrid->cmdLookup(), Qt::LeftButton);
    // Eight entries by now, two from the start and six added, yet the list is as high as three
    // rows.
    QCOMPARE(list->height(), 3 * mGrid->RowHeight(1));
    QTest::keyClick(list, Qt::Key_Escape);
}

void tst_axgridInput::lookupListByMouse()
{
    // A cell on the last row a short grid shows: the list still opens with
    // every item in view, on the screen, and one click chooses.
    const QStringList itens{QStringLiteral("Sim"), QStringLiteral("Não"), QStringLiteral("Talvez"),
                            QStringLiteral("Nunca")};
    for (int i = 0; i < itens.size(); ++i)
        mGrid->AddLookup(2, itens.at(i), i + 1);
    // Room for the header, two data rows and 4 px, so row 2 is the last one in view and the list
    // has to reach beyond the grid.
    mGrid->setFixedHeight(mGrid->RowHeight(0) + 2 * mGrid->RowHeight(1) + 4);
    // The layout gives the new height later, through the event loop; clicking before that would
    // aim at the old one.
    QTRY_VERIFY(surface()->height() < mGrid->RowHeight(0) + 3 * mGrid->RowHeight(1));
    click(2, 2);
    QTest::mouseClick(mGrid->cmdLookup(), Qt::LeftButton);
    QListWidget *list = mGrid->List1();
    QVERIFY(list->isVisible());
    // An entry outside the viewport would need scrolling, so each entry's rectangle must lie
    // within it.
    for (int i = 0; i < list->count(); ++i)
        QVERIFY2(list->viewport()->rect().contains(list->visualItemRect(list->item(i))), qPrintable(itens.at(i)));
    const QRect naTela(list->mapToGlobal(QPoint(0, 0)), list->size());
    QVERIFY(list->screen()->availableGeometry().contains(naTela));

    mRec->log.clear();
    // A list's entries receive the mouse through its viewport. Entry 2, counted from 0, is
    // "Talvez".
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(2)).center());
    QVERIFY(!list->isVisible());
    QVERIFY(!mGrid->Editing());
    QCOMPARE(mGrid->TextMatrix(2, 2), QStringLiteral("Talvez"));
    QCOMPARE(mRec->log.filter(QStringLiteral("AfterEdit")), QStringList{"AfterEdit(2,2,Talvez)"});
    // Choosing hides the list, and the focus has to come back to the grid so that keys work again.
    QTRY_VERIFY(mGrid->hasFocus());
}

void tst_axgridInput::cellButton()
{
    mGrid->AddButton(3);
    click(2, 3);
    QToolButton *button = mGrid->cmdButton();
    QVERIFY(button->isVisible());
    const QPoint o = mGrid->CellOrigin(2, 3);
    // QRect::right() is the last pixel inside, so 1 is added to get the edge. For a cell at x =
    // 100, 80 wide, that edge must be 181, one pixel past the cell.
    QCOMPARE(button->geometry().right() + 1, o.x() + mGrid->ColWidth(3) + 1);
    mRec->log.clear();
    QTest::mouseClick(button, Qt::LeftButton);
    // The button takes the click for itself: the host gets the column, with no MouseDown or Click
    // from the surface beneath.
    QCOMPARE(mRec->log, QStringList{"BtnClick(3)"});
    click(2, 1);
    QVERIFY(!button->isVisible());
    // Two steps from column 1 to column 3: the button follows the current cell, however it gets
    // there.
    key(Qt::Key_Right);
    key(Qt::Key_Right);
    QVERIFY(button->isVisible());
    mGrid->AddItem(QStringLiteral("novo"));
    QVERIFY(!button->isVisible());
}

void tst_axgridInput::checkBoxColumn()
{
    // Mask 4 makes a box of the cell: "1" is ticked, and both "0" and empty text are unticked, so
    // the first click on an empty cell ticks it.
    mGrid->setColMask(2, 4);
    mGrid->setTextMatrix(1, 2, QString());
    click(1, 2);
    QCOMPARE(mGrid->TextMatrix(1, 2), QStringLiteral("1"));
    QVERIFY(mRec->log.contains(QStringLiteral("AfterEdit(1,2,1)")));
    key(Qt::Key_Space);
    QCOMPARE(mGrid->TextMatrix(1, 2), QStringLiteral("0"));
    QVERIFY(!mGrid->Editing());
    // The first press ticks the box and the double click unticks it, so the text is "0" again and
    // no editor opens.
    dclick(1, 2);
    QCOMPARE(mGrid->TextMatrix(1, 2), QStringLiteral("0")); // toggled twice
    QVERIFY(!mGrid->Editing());
    QVERIFY(!mGrid->txtEdit()->isVisible());
    // A press on the column header leaves the box alone.
    click(0, 2);
    QCOMPARE(mGrid->TextMatrix(1, 2), QStringLiteral("0"));
}

void tst_axgridInput::autoNewRowOnTyping()
{
    mGrid->AutoSetup(0, 2, false, true, QStringLiteral("Bolsa|Componente"));
    mGrid->setAutoNewRow(true);
    mGrid->AddItem(QStringLiteral("A\tB"));
    // One row for the item and an empty one after it, which is the row the user types in.
    QCOMPARE(mGrid->rows(), 2);
    click(2, 1);
    mRec->log.clear();
    mRec->onAfterEdit = nullptr;
    QStringList seenAtAdd;
    typeOnGrid(QStringLiteral("7"));
    QCOMPARE(mGrid->rows(), 3);
    // The new row comes as soon as typing starts, between BeforeEdit and KeyUp, not when the edit
    // is stored. For a digit the key code and the character are the same, 55.
    QCOMPARE(mRec->log, (QStringList{"KeyDown(55)", "KeyPress(55)", "BeforeEdit(2,1)", "BeforeAddRow",
                                     "AfterAddRow(3)", "KeyUp(55)"}));
    key(Qt::Key_Return);
    // Typing in a last row that holds text adds nothing.
    mRec->log.clear();
    mGrid->setRow(3);
    // The text is in column 2 while the typing is in column 1: the whole row has to be empty for a
    // new one to be added, not just the cell.
    mGrid->setTextMatrix(3, 2, QStringLiteral("x"));
    typeOnGrid(QStringLiteral("8"));
    QCOMPARE(mGrid->rows(), 3);
    QVERIFY(!mRec->log.contains(QStringLiteral("BeforeAddRow")));
    key(Qt::Key_Escape);
}

void tst_axgridInput::editRefused()
{
    click(1, 1);
    mRec->onBeforeEdit = [](int &row, int &col, bool &cancel) {
        row = 5; // a copy: changing it changes nothing
        // The cancel flag, unlike the row, does reach the grid, and no editor appears.
        cancel = true;
    };
    typeOnGrid(QStringLiteral("a"));
    QVERIFY(!mGrid->Editing());
    QVERIFY(!mGrid->txtEdit()->isVisible());
    QCOMPARE(mGrid->Row(), 1);

    mRec->onBeforeEdit = nullptr;
    mGrid->setColAllowEdit(1, false);
    mRec->log.clear();
    typeOnGrid(QStringLiteral("a"));
    dclick(1, 1);
    QVERIFY(!mGrid->Editing());
    // One for the typed letter and one for the double click: the host is asked even though the
    // column takes no edits.
    QCOMPARE(mRec->log.filter(QStringLiteral("BeforeEdit")).size(), 2); // still raised
}

// The entry the user chose in the list stays in the cell however he leaves
// it, as the text typed in the editor does: Tab, a click on another cell or
// on another control; only Esc gives it up.
void tst_axgridInput::escolhaDaListaAoSair_data()
{
    QTest::addColumn<int>("saida"); // 0 Tab, 1 a click on another cell, 2 on another control, 3 Esc
    QTest::addColumn<bool>("fica");
    QTest::newRow("Tab") << 0 << true;
    QTest::newRow("clique noutra célula") << 1 << true;
    QTest::newRow("clique noutro controle") << 2 << true;
    QTest::newRow("Esc") << 3 << false;
}

void tst_axgridInput::escolhaDaListaAoSair()
{
    QFETCH(int, saida);
    QFETCH(bool, fica);
    mGrid->AddLookup(2, QStringLiteral("Sim"), 1);
    mGrid->AddLookup(2, QStringLiteral("Não"), 2);
    // Starts as "Sim", so that keeping the choice and giving it up leave different texts.
    mGrid->setTextMatrix(1, 2, QStringLiteral("Sim"));
    click(1, 2);
    // The letter moves the list to "Não" but does not store it; the way of leaving, chosen below,
    // decides that.
    typeOnGrid(QStringLiteral("n"));
    QListWidget *list = mGrid->List1();
    QVERIFY(list->isVisible());
    QCOMPARE(list->currentItem()->text(), QStringLiteral("Não"));
    mRec->log.clear();
    if (saida == 0)
        key(Qt::Key_Tab);
    else if (saida == 1)
        click(3, 1);
    else if (saida == 2)
        QTest::mouseClick(mOther, Qt::LeftButton);
    else
        key(Qt::Key_Escape);
    QVERIFY(!list->isVisible());
    QVERIFY(!mGrid->Editing());
    QCOMPARE(mGrid->TextMatrix(1, 2), fica ? QStringLiteral("Não") : QStringLiteral("Sim"));
    // The whole filtered list is compared, so a choice stored twice, once on leaving and again on
    // losing the focus, would fail.
    QCOMPARE(mRec->log.filter(QStringLiteral("AfterEdit")),
             fica ? QStringList{QStringLiteral("AfterEdit(1,2,Não)")} : QStringList());
    // The cell the list belonged to took it, not the one clicked.
    QCOMPARE(mGrid->TextMatrix(3, 1), QStringLiteral("3.1"));
}

void tst_axgridInput::editEndsOnScrollClickAndFocus()
{
    // init filled rows 1 to 6 only; the loop gives the new rows their text in column 1, in the
    // same form.
    mGrid->setRows(60);
    for (int r = 7; r <= 60; ++r)
        mGrid->setTextMatrix(r, 1, QStringLiteral("%1.1").arg(r));
    mGrid->Refresh();

    // A scroll keeps the typed text and raises AfterEdit with it.
    click(1, 1);
    typeOnGrid(QStringLiteral("abc"));
    mRec->log.clear();
    // Row 1 goes out of view with the editor open on it, and must still receive its text.
    mGrid->scrVertical()->setValue(2);
    QCOMPARE(mGrid->TopRow(), 2);
    QVERIFY(!mGrid->Editing());
    QCOMPARE(mGrid->TextMatrix(1, 1), QStringLiteral("1.1abc"));
    QCOMPARE(mRec->log, QStringList{"AfterEdit(1,1,1.1abc)"});
    mGrid->scrVertical()->setValue(1);

    // A click on another cell stores the edit before the current cell moves.
    click(2, 1);
    typeOnGrid(QStringLiteral("q"));
    int rowAtEvent = -1;
    // Notes the current row at the moment of the event. It must still be 2, the row edited, so
    // that a host which reads Row() there finds the right one.
    mRec->onAfterEdit = [&](int &, int &, QString &) { rowAtEvent = mGrid->Row(); };
    click(3, 2);
    QCOMPARE(rowAtEvent, 2);
    QCOMPARE(mGrid->TextMatrix(2, 1), QStringLiteral("2.1q"));
    QCOMPARE(mGrid->Row(), 3);
    mRec->onAfterEdit = nullptr;

    // A click on a header while editing keeps the old text.
    mRec->log.clear();
    typeOnGrid(QStringLiteral("zz"));
    // The cell being edited is (3,2), current since the last click.
    click(0, 3);
    QVERIFY(!mGrid->Editing());
    QVERIFY(!mGrid->txtEdit()->isVisible());
    QCOMPARE(mGrid->TextMatrix(3, 2), QStringLiteral("3.2"));
    // Unlike Escape, a header click raises AfterEdit once even though the typed text is dropped.
    QCOMPARE(mRec->log.filter(QStringLiteral("AfterEdit")).size(), 1);

    // Leaving the control for another one of the window commits the edit.
    click(4, 4);
    typeOnGrid(QStringLiteral("k"));
    mRec->log.clear();
    mOther->setFocus();
    QTRY_VERIFY(mOther->hasFocus());
    QVERIFY(!mGrid->Editing());
    QCOMPARE(mGrid->TextMatrix(4, 4), QStringLiteral("4.4k"));
    // The order matters to a host that reads the cell on LostFocus: by then the edit is stored.
    QCOMPARE(mRec->log, (QStringList{"AfterEdit(4,4,4.4k)", "LostFocus"}));
    mRec->log.clear();
    mGrid->SetFocus();
    QTRY_VERIFY(mGrid->hasFocus());
    // Coming back raises GotFocus alone; no editor is opened again.
    QCOMPARE(mRec->log, QStringList{"GotFocus"});
}

QTEST_MAIN(tst_axgridInput)
#include "tst_axgridInput.moc"
