// Cell editing: the text editor with its masks, check-box columns, the cell
// button, the drop-down lookup lists, the commit of an edit and the binding
// to a record set.

#include "controls/axgrid.h"

#include "session/Mensagens.h"
#include "controls/Binder.h"
#include "controls/CliqueConsumido.h"
#include "controls/RecordsetTableModel.h"
#include "controls/axgridCheck.h"
#include "controls/axgridEditor.h"
#include "controls/axgridKeys.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QListWidget>
#include <QScreen>
#include <QScrollBar>
#include <QToolButton>

#include <algorithm>
#include <cmath>

using namespace axgridKeys;

// --- per-column permission and mask

bool axgrid::ColAllowEdit(int col) const
{
    // In a release build a bad column reads as not editable, so BeginEdit refuses it.
    AXG_CHECK_RET(validCol(col), false);
    return mColEditable[size_t(col)];
}

void axgrid::setColAllowEdit(int col, bool on)
{
    AXG_CHECK(validCol(col));
    mColEditable[size_t(col)] = on;
}

int axgrid::ColMask(int col) const
{
    if (!validCol(col))
        return 0;
    return mColMasks[size_t(col)];
}

void axgrid::setColMask(int col, int mask)
{
    AXG_CHECK(validCol(col));
    // Only masks 0 to 4 are taken; another number keeps the old mask and causes no refresh.
    if (mask < 0 || mask > 4)
        return;
    mColMasks[size_t(col)] = qint16(mask);
    Refresh();
}

// --- buttons and lookup items

void axgrid::AddButton(int col)
{
    clsButton b;
    b.setColumn(col);
    mButtons.append(b);
}

void axgrid::RemoveButton(int col)
{
    // Takes out every entry of the column, as AddButton accepts the same column twice.
    mButtons.removeIf([col](const clsButton &b) { return b.Column() == col; });
}

bool axgrid::ColHasButton(int col) const
{
    return std::any_of(mButtons.cbegin(), mButtons.cend(),
                       [col](const clsButton &b) { return b.Column() == col; });
}

void axgrid::AddLookup(int col, const QString &value, const QVariant &ItemData)
{
    clsLookup l;
    l.setColumn(col);
    l.setValue(value);
    l.setItemData(ItemData.isValid() ? ItemData.toInt() : 0);
    mLookups.append(l);
}

// Removes only the first match; the comparison respects case, and a second identical entry stays.
void axgrid::RemoveLookupValue(int col, const QString &value)
{
    for (int i = 0; i < mLookups.size(); ++i) {
        if (mLookups.at(i).Column() == col && mLookups.at(i).value() == value) {
            mLookups.removeAt(i);
            return;
        }
    }
}

void axgrid::RemoveLookup(int col)
{
    mLookups.removeIf([col](const clsLookup &l) { return l.Column() == col; });
}

bool axgrid::ColHasLookup(int col) const
{
    return std::any_of(mLookups.cbegin(), mLookups.cend(),
                       [col](const clsLookup &l) { return l.Column() == col; });
}

void axgrid::ClearLookups()
{
    mLookups.clear();
}

// --- focus mark, editor placement and closing

void axgrid::ToggleFocusRect()
{
    if (mRows == 0 || mCols == 0)
        return;
    bool outside = false;
    const QPoint o = CellOrigin(mRow, mCol, &outside);
    // Moves the editor over the current cell while that cell is in view. An editor still visible
    // with mEditing false is closed here and AfterEdit is raised, so code that has ended an edit
    // itself must hide the editor first.
    if (mRow >= mTopRow && mCol >= mLeftCol && !outside) {
        mEdit->setGeometry(o.x() + 3, o.y() + 2, ColWidth(mCol) - 3, RowHeight(mRow));
        if (mEditing) {
            mEdit->show();
        } else if (mEdit->isVisible()) {
            hideEditorBehind();
            raiseAfterEdit();
        }
    }
    if (mRedraw)
        viewport()->update();
}

// The grid takes the focus before the editor disappears, because Qt passes the focus of a hidden
// widget on to another one, which could lie outside the grid.
void axgrid::hideEditorBehind()
{
    if (mEdit->hasFocus())
        setFocus(Qt::OtherFocusReason);
    mEdit->hide();
}

void axgrid::raiseAfterEdit()
{
    int r = mRow;
    int c = mCol;
    QString t = Text();
    emit AfterEdit(r, c, t);
}

void axgrid::redrawCell()
{
    if (mRedraw)
        viewport()->update();
}

// Closes a visible editor and raises AfterEdit, without itself copying the typed text into the
// cell.
void axgrid::editorClosingStep()
{
    if (!mEdit->isVisible())
        return;
    hideEditorBehind();
    mEditing = false;
    raiseAfterEdit();
}

void axgrid::toggleCheckCell()
{
    if (!mCells.contains(mCol, mRow))
        return;
    // Only an exact "1" counts as checked, so an empty cell or any other text becomes "1".
    const QString t = mCells.Text(mCol, mRow) == QLatin1String("1") ? QStringLiteral("0")
                                                                     : QStringLiteral("1");
    mCells.setText(mCol, mRow, t);
    redrawCell();
    // A toggle is an edit of the cell: hosts learn of it as of any other.
    int r = mRow;
    int c = mCol;
    QString text = t;
    emit AfterEdit(r, c, text);
}

// --- starting an edit

void axgrid::EditCell(int row, int col)
{
    // CommitEdit writes to mRow and mCol, so the open edit has to end before they change. It ends
    // even when the new position is then refused.
    if (mEditing)
        CommitEdit();
    if (row < 0 || row > mRows || col < 0 || col > mCols)
        return;
    setRow(row);
    setCol(col);
    PlaceCellButtons();
    onDblClick();
}

// Opens the text editor on the current cell or, in a column with lookups, the drop-down list.
// BeforeEdit is raised even for a read-only column or during an open edit, since those are tested
// after the host has answered.
void axgrid::BeginEdit(int keyAscii)
{
    int r = mRow;
    int c = mCol;
    bool cancel = false;
    emit BeforeEdit(r, c, cancel);
    if (cancel || !ColAllowEdit(mCol) || mEditing)
        return;

    ToggleFocusRect();

    // Editing the last row while it is empty adds one below it, unless the host cancels: on row 5
    // of 5, the grid is asked for 6 rows.
    if (mAutoNewRow && mRow == mRows && RowEmpty(mRow)) {
        bool cancelAdd = false;
        emit BeforeAddRow(cancelAdd);
        if (!cancelAdd) {
            setRows(mRows + 1);
            int row = mRows;
            emit AfterAddRow(row);
        }
    }

    mEditing = true;

    if (!ColHasLookup(mCol)) {
        if (!mDAOSwitchedOff) {
            QString text;
            if (mDAOMode && mRow >= 1 && mCol >= 1 && mRecordset) {
                // Records count from 1 like the rows, but fields count from 0, so column 1 shows
                // field 0.
                mRecordset->setAbsolutePosition(mRow);
                text = RecordsetTableModel::texto(mRecordset->value(mCol - 1));
            } else {
                text = mCells.Text(mCol, mRow);
            }
            mEdit->setText(text);
        }
        mEdit->deselect();
        mEdit->setCursorPosition(int(mEdit->text().size()));
        QFont f = font();
        f.setBold(true);
        mEdit->setFont(f);
        QPalette pal = mEdit->palette();
        pal.setColor(QPalette::Base, Qt::white);
        pal.setColor(QPalette::Text, Qt::black);
        mEdit->setPalette(pal);
        bool outside = false;
        const QPoint o = CellOrigin(mRow, mCol, &outside);
        mEdit->setGeometry(o.x() + 3, o.y() + 2, ColWidth(mCol) - 3, RowHeight(mRow));
        mEdit->show();
        mEdit->raise();
        mEdit->setFocus(Qt::OtherFocusReason);
        // Codes up to 32, space included, only open the editor; a code such as 65 is also typed
        // into it, as A.
        if (keyAscii > 32)
            mEdit->typeChar(QChar(keyAscii));
        viewport()->update();
        return;
    }

    if (mList->isVisible()) {
        mList->hide();
        mEditing = false;
        setFocus(Qt::OtherFocusReason);
        return;
    }
    FillLookupList(mCol);
    QFont lf = mList->font();
    lf.setFamily(font().family());
    lf.setPointSizeF(font().pointSizeF());
    mList->setFont(lf);
    const QPoint o = CellOrigin(mRow, mCol);
    const int rowH = std::max(1, RowHeight(mRow));
    // As many entries as it holds, up to ListBoxRows and to what the screen
    // holds; below the cell, or above it when the screen ends first.
    const QPoint abaixo = viewport()->mapToGlobal(QPoint(o.x() + 2, o.y() + rowH + 2));
    const QPoint acima = viewport()->mapToGlobal(QPoint(o.x() + 2, o.y()));
    const QRect tela = screen() ? screen()->availableGeometry() : QRect(abaixo, QSize(ColWidth(mCol), rowH * mListBoxRows));
    const int livreAbaixo = tela.bottom() + 1 - abaixo.y();
    const int livreAcima = acima.y() - tela.top();
    // The inner max keeps the bounds in the order std::clamp needs, and an empty list still gets
    // the height of one row.
    int n = std::clamp(int(mList->count()), 1, std::max(1, mListBoxRows));
    // Below wins if all n rows fit there or if it has at least as much room as above. With
    // 20-pixel rows and n = 8 the list needs 160 pixels: 100 below and 300 above put it above with
    // 8 rows, while 100 below and 60 above put it below with 5.
    const bool cabeAbaixo = livreAbaixo >= n * rowH || livreAbaixo >= livreAcima;
    n = std::max(1, std::min(n, (cabeAbaixo ? livreAbaixo : livreAcima) / rowH));
    for (int i = 0; i < mList->count(); ++i)
        mList->item(i)->setSizeHint(QSize(ColWidth(mCol), rowH));
    // Keeps the right edge on the screen; a column wider than the screen makes the list start at
    // the screen's left edge.
    const int x = std::clamp(abaixo.x(), tela.left(), std::max(tela.left(), tela.right() + 1 - ColWidth(mCol)));
    mList->setGeometry(x, cabeAbaixo ? abaixo.y() : acima.y() - n * rowH, ColWidth(mCol), n * rowH);
    mList->show();
    mList->setFocus(Qt::OtherFocusReason);
    mList->clearSelection();
    // No entry is chosen at first, so leaving the list without a choice writes nothing to the
    // cell.
    mList->setCurrentRow(-1);
    const QString key = QString(QChar(keyAscii));
    for (int i = 0; i < mList->count(); ++i) {
        if (mList->item(i)->text().startsWith(key, Qt::CaseInsensitive)) {
            mList->setCurrentRow(i);
            break;
        }
    }
}

void axgrid::FillLookupList(int col)
{
    mList->clear();
    for (const clsLookup &l : std::as_const(mLookups)) {
        if (l.Column() != col)
            continue;
        // Building the item with mList as its parent appends it and makes the list its owner;
        // clear deletes the earlier ones.
        auto *item = new QListWidgetItem(l.value(), mList);
        item->setData(Qt::UserRole, l.ItemData());
    }
}

// --- the list

bool axgrid::listEnd()
{
    // Must be false before the list is hidden: the Hide event reaches eventFilter, which would
    // otherwise end the edit a second time.
    mEditing = false;
    QListWidgetItem *item = mList->currentItem();
    // The current item need not be selected, so both are required before the cell is overwritten.
    const bool escolhido = item && item->isSelected();
    if (escolhido)
        poeTexto(mCol, mRow, item->text());
    return escolhido;
}

// Ends the list on a deliberate choice; unlike listLeft, it raises AfterEdit even when no entry
// was selected.
void axgrid::listTake()
{
    listEnd();
    mList->hide();
    setFocus(Qt::OtherFocusReason);
    redrawCell();
    raiseAfterEdit();
}

void axgrid::listLeft()
{
    // Only Esc (listClose) gives the entry up, as leaving the editor keeps
    // what was typed.
    if (!mEditing)
        return;
    const bool escolhido = listEnd();
    redrawCell();
    if (escolhido)
        raiseAfterEdit();
}

void axgrid::listClose()
{
    // With mEditing already false, the Hide event does not lead to listLeft, which would store the
    // highlighted entry.
    mEditing = false;
    mList->hide();
    setFocus(Qt::OtherFocusReason);
    redrawCell();
}

// Watches the list for its keys, focus and closing, and its viewport for clicks. Returning true
// consumes the event; the rest goes on to the base class.
bool axgrid::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == mList->viewport() && e->type() == QEvent::MouseButtonRelease) {
        // A click on an entry chooses it; the rest of a double click stays out
        // of the cell the list covered.
        auto *me = static_cast<QMouseEvent *>(e);
        QListWidgetItem *item = mList->itemAt(me->position().toPoint());
        if (me->button() == Qt::LeftButton && item && mList->isVisible()) {
            mList->setCurrentItem(item);
            item->setSelected(true);
            listTake();
            CliqueConsumido::apos(me);
            return true;
        }
    }
    // A visible editor means that mEditing belongs to a text edit, which the list must not end.
    if (watched == mList && e->type() == QEvent::Hide && mEditing && !mEdit->isVisible()) {
        // Closed by a click elsewhere (a popup closes itself, before the click
        // reaches its cell) or a scroll: the edit ends as on losing the focus.
        listLeft();
    }
    if (watched == mList) {
        if (e->type() == QEvent::KeyPress) {
            auto *ke = static_cast<QKeyEvent *>(e);
            const int code = keyCode(ke);
            if (code == vbKeyReturn) {
                listTake();
                return true;
            }
            if (ke->key() == Qt::Key_Tab || ke->key() == Qt::Key_Backtab) {
                // The entry is taken and the focus moves on, as Tab does from
                // the grid.
                listTake();
                focusNextPrevChild(ke->key() == Qt::Key_Tab);
                return true;
            }
            if (code == vbKeyEscape) {
                listClose();
                return true;
            }
        } else if (e->type() == QEvent::FocusOut && mList->isVisible()) {
            // Focus moving inside the grid closes the list here; focus leaving
            // the grid is handled with the control's own exit.
            QWidget *now = QApplication::focusWidget();
            if (!now || ownsWidget(now)) {
                // Ends the edit first, so that the hide below finds mEditing false and does not
                // end it again.
                listLeft();
                mList->hide();
                redrawCell();
            }
        }
    }
    return QAbstractScrollArea::eventFilter(watched, e);
}

// --- keys in the editor

bool axgrid::onEditKeyDown(int keyCode, int shift)
{
    // True means the key was used up here; false leaves it to the caller, as for any key while no
    // edit is open.
    if (!mEditing)
        return false;
    switch (keyCode) {
    case vbKeyReturn:
    case vbKeyUp:
    case vbKeyDown: {
        if (celulaLigada()) {
            // Refused: the editor stays open with what was typed, to be mended.
            if (!guardaNoRegistro(mEdit->text()))
                return true;
        } else {
            poeTexto(mCol, mRow, mEdit->text());
        }
        mEditing = false;
        // The editor must be hidden before ToggleFocusRect, which raises AfterEdit for one still
        // visible; the host would then hear of this edit twice.
        hideEditorBehind();
        redrawCell();
        ToggleFocusRect();
        if (keyCode != vbKeyReturn) {
            // The move reaches the surface after the host has handled AfterEdit.
            const int key = qtKey(keyCode);
            // postEvent takes ownership of the events, so they are made with new and not deleted
            // here.
            QCoreApplication::postEvent(this, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier));
            QCoreApplication::postEvent(this, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier));
        }
        raiseAfterEdit();
        return true;
    }
    // Esc writes nothing to the cell or the record and raises no AfterEdit, which again depends on
    // hiding the editor before ToggleFocusRect.
    case vbKeyEscape:
        mEditing = false;
        hideEditorBehind();
        redrawCell();
        ToggleFocusRect();
        return true;
    default:
        return false;
    }
}

// --- commit

bool axgrid::celulaLigada() const
{
    // Row 0 and column 0 are headers with no record or field behind them. guardaNoRegistro relies
    // on this test, as it uses mRecordset without checking it.
    return mDAOMode && mRow >= 1 && mCol >= 1 && mRecordset;
}

bool axgrid::guardaNoRegistro(const QString &typed)
{
    // The whole typed text goes to the field, or none of it: what the field
    // cannot hold is refused with a message, never cut.
    mRecordset->setAbsolutePosition(mRow);
    Field field = mRecordset->Fields(mCol - 1);
    QString error;
    if (Binder::cabeNoCampo(field, typed, field.Name(), &error)) {
        if (field.setValue(typed)) {
            mRecordset->Update();
            // The field is given the text as typed, while the cell shows it trimmed.
            poeTexto(mCol, mRow, typed.trimmed());
            return true;
        }
        error = mRecordset->lastError();
    }
    // The box takes the focus from the editor: that is no commit.
    const bool emCommit = mInCommit;
    mInCommit = true;
    Mensagens::show(this, QMessageBox::Warning, window()->windowTitle(), error);
    // The earlier value is put back rather than false, because CommitEdit calls this with the flag
    // set and still needs it afterwards.
    mInCommit = emCommit;
    return false;
}

void axgrid::CommitEdit()
{
    // The flag is held to the end of the method, so an AfterEdit handler that leads back here
    // returns at once.
    if (mInCommit)
        return;
    mInCommit = true;
    const QString typed = mEdit->text();
    if (mDAOMode) {
        if (!celulaLigada()) {
            poeTexto(mCol, mRow, typed);
        } else if (!guardaNoRegistro(typed)) {
            // Leaving the cell ends the edit: the cell shows the record's value again.
            mRecordset->setAbsolutePosition(mRow);
            poeTexto(mCol, mRow, RecordsetTableModel::texto(mRecordset->value(mCol - 1)).trimmed());
        }
    } else if (mDAOSwitchedOff || !ColHasLookup(mCol)) {
        // Unless DAO was switched off, a lookup column is not written here: its text comes from
        // the list, through listEnd.
        poeTexto(mCol, mRow, typed);
    }
    // AfterEdit is raised only if the editor was on screen, so a commit with no editor open tells
    // the host nothing.
    if (mEdit->isVisible()) {
        hideEditorBehind();
        raiseAfterEdit();
    }
    mEdit->hide();
    mEditing = false;
    redrawCell();
    mInCommit = false;
}

// --- cell buttons

void axgrid::PlaceCellButtons()
{
    bool outside = false;
    const QPoint o = CellOrigin(mRow, mCol, &outside);
    // A visible horizontal scroll bar ends the usable surface at its top; a cell reaching below
    // that gets no button.
    const int limit = mScrH->isVisible() ? mScrH->y() : surfaceHeight();
    const bool inView = !outside && mCol >= mLeftCol && mRow >= mTopRow && mCol > 0 && mRow > 0
                        && mRow <= mRows && mCol <= mCols && o.y() + RowHeight(mRow) <= limit;
    // Sits at the right end of the cell: a cell at x 100 and 80 wide gives a 19-pixel button from
    // 162 to 180. Both buttons use this place, so in a column with both, the cell button, raised
    // last, covers the lookup one.
    const QRect place(o.x() + ColWidth(mCol) - 19 + 1, o.y() + 3, 19, RowHeight(mRow) - 2);
    if (inView && ColHasLookup(mCol)) {
        mCmdLookup->setGeometry(place);
        mCmdLookup->show();
        mCmdLookup->raise();
    } else {
        mCmdLookup->hide();
    }
    if (inView && ColHasButton(mCol)) {
        mCmdButton->setGeometry(place);
        mCmdButton->show();
        mCmdButton->raise();
    } else {
        mCmdButton->hide();
    }
}

// --- record-set binding

void axgrid::setDAO(bool on)
{
    // Switching off leaves columns, rows and record set as they are. It differs from never having
    // been bound, as BeginEdit and CommitEdit test mDAOSwitchedOff apart from mDAOMode.
    if (!on) {
        mDAOMode = false;
        mDAOSwitchedOff = true;
        return;
    }
    mDAOMode = true;
    mDAOSwitchedOff = false;
    mRedraw = false;
    mAutoHeightRow = true;
    bindRecordset();
    mRedraw = true;
    // A missing record set or a negative count gives 0 rows.
    const int count = mRecordset ? std::max(0, mRecordset->RecordCount()) : 0;
    setRows(count);
    emit DAOComplete();
}

// Gives the grid one column per field, with the name in row 0 and a width measured from a sample
// text for the field's type. Field k sits in column k + 1, as column 0 is the row header.
void axgrid::bindRecordset()
{
    const int fields = mRecordset ? mRecordset->FieldCount() : 0;
    setCols(fields);
    const QFontMetricsF fm(font());
    for (int k = 0; k < fields; ++k) {
        Field f = mRecordset->Fields(k);
        mCells.setText(k + 1, 0, f.Name());
        QString sample;
        switch (f.Type()) {
        case FieldTypes::adSmallInt:
        case FieldTypes::adInteger:
            sample = QStringLiteral("000 .000 .000");
            break;
        case FieldTypes::adChar:
        case FieldTypes::adVarChar: {
            // Text columns get about half their defined size in widths of M: size 30 gives 15,
            // while size 200 is first cut to 80 and gives 40.
            const int size = std::clamp(f.DefinedSize(), 0, 80);
            sample = QString(int(std::nearbyint(size / 2.0)), QLatin1Char('M'));
            break;
        }
        case FieldTypes::adDBDate:
            sample = QStringLiteral("00 / 00 / 0000");
            break;
        case FieldTypes::adDBTime:
            sample = QStringLiteral("00 : 00 : 00");
            break;
        case FieldTypes::adDBTimeStamp:
            sample = QStringLiteral("00 / 00 /00  00 : 00 : 00");
            break;
        default:
            sample = QString(64, QLatin1Char('M'));
            break;
        }
        // Widths are stored as qint16, so a very wide sample stops at 32767 instead of
        // overflowing.
        mColWidths[size_t(k + 1)] = qint16(std::min(32767, int(qRound(fm.horizontalAdvance(sample)))));
        // Each binding locks its columns again, so a host that wants editing must call
        // setColAllowEdit after setDAO(true).
        mColEditable[size_t(k + 1)] = false;
    }
}
