// Mouse and keyboard of the grid. Mouse events are raised after the grid
// acted on them; key events before, and the grid then acts on the key code
// that the host's handler left.

#include "controls/axgrid.h"

#include "controls/axgridEditor.h"
#include "controls/axgridKeys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cmath>

using namespace axgridKeys;

// --- Qt events of the drawing surface

void axgrid::mouseAct(QMouseEvent *e, void (axgrid::*act)(int, int, int, int),
                      void (axgrid::*raise)(int &, int &, float &, float &))
{
    int button = buttonMask(e);
    int shift = shiftMask(e);
    const QPointF pos = e->position();
    (this->*act)(button, shift, int(std::floor(pos.x())), int(std::floor(pos.y())));
    float x = float(pos.x());
    float y = float(pos.y());
    emit (this->*raise)(button, shift, x, y);
}

void axgrid::mousePressEvent(QMouseEvent *e)
{
    if (!hasFocus())
        setFocus(Qt::MouseFocusReason);
    mouseAct(e, &axgrid::onMouseDown, &axgrid::MouseDown);
}

void axgrid::mouseMoveEvent(QMouseEvent *e)
{
    mouseAct(e, &axgrid::onMouseMove, &axgrid::MouseMove);
}

void axgrid::mouseReleaseEvent(QMouseEvent *e)
{
    mouseAct(e, &axgrid::onMouseUp, &axgrid::MouseUp);
    const bool afterDouble = mDoubleClickRelease;
    mDoubleClickRelease = false;
    if (e->button() == Qt::LeftButton && !afterDouble)
        emit Click();
}

void axgrid::mouseDoubleClickEvent(QMouseEvent *e)
{
    // Qt delivers the second press of a double click as this event alone:
    // act on it as a press first (a check box toggles once per click), then
    // as the double click.
    if (!hasFocus())
        setFocus(Qt::MouseFocusReason);
    mouseAct(e, &axgrid::onMouseDown, &axgrid::MouseDown);
    if (e->button() != Qt::LeftButton)
        return;
    mDoubleClickRelease = true;
    emit DblClick();
    onDblClick();
}

void axgrid::keyPressEvent(QKeyEvent *e)
{
    int code = keyCode(e);
    int shift = shiftMask(e);
    if (code != 0) {
        emit KeyDown(code, shift);
        if (code != 0)
            onKeyDown(code, shift);
    }
    int ascii = keyAscii(e);
    if (ascii != 0) {
        emit KeyPress(ascii);
        if (ascii != 0)
            onKeyAscii(ascii);
    }
    e->accept();
}

void axgrid::keyReleaseEvent(QKeyEvent *e)
{
    if (e->isAutoRepeat()) { // a held key repeats its KeyDown only
        e->accept();
        return;
    }
    int code = keyCode(e);
    int shift = shiftMask(e);
    if (code != 0)
        emit KeyUp(code, shift);
    e->accept();
}

// --- press, move, release

void axgrid::releasePressedHeaders()
{
    if (mCells.value(0, 0) == -1)
        mCells.setValue(0, 0, 0);
    for (int c = mCol1; c <= mCol2; ++c) {
        if (mCells.value(c, 0) == -1)
            mCells.setValue(c, 0, 0);
    }
    for (int r = mRow1; r <= mRow2; ++r) {
        if (mCells.value(0, r) == -1)
            mCells.setValue(0, r, 0);
    }
}

void axgrid::scrollStep(QScrollBar *bar, int delta)
{
    if (delta > 0 && bar->value() < bar->maximum())
        bar->setValue(bar->value() + 1);
    else if (delta < 0 && bar->value() > 1)
        bar->setValue(bar->value() - 1);
}

void axgrid::onMouseDown(int button, int shift, int X, int Y)
{
    mMouseIsDown = true;
    bool pressedDataCell = false;
    if (mMousePointer == 9) {
        mSizer->setGeometry(X, 0, 2, surfaceHeight());
        mSizer->show();
        mSizer->raise();
        mSizingCol = true;
    } else if (mMousePointer == 7) {
        mSizer->setGeometry(0, Y, surfaceWidth(), 2);
        mSizer->show();
        mSizer->raise();
        mSizingRow = true;
    } else {
        releasePressedHeaders();
        if (mScrH->isVisible() && mScrV->isVisible() && X > mScrV->x() && Y > mScrH->y()) {
            viewport()->update();
            return;
        }
        const int r = RowFromY(Y);
        const int c = ColFromX(X);
        const bool shiftClick = (button & shift & 1) != 0;
        if (r >= 1 && c >= 1) {
            pressedDataCell = true;
            const QPoint o = CellOrigin(r, c);
            if (mScrV->isVisible() && o.x() + ColWidth(c) > mScrV->x())
                scrollStep(mScrH, 1);
            if (mScrH->isVisible() && o.y() + RowHeight(r) > mScrH->y())
                scrollStep(mScrV, 1);
            if (shiftClick) {
                mRow2 = r;
                mCol2 = c;
            } else {
                mRow1 = mRow2 = r;
                mCol1 = mCol2 = c;
                if (r != mRow || c != mCol) {
                    if (mEditing)
                        CommitEdit();
                    else
                        ToggleFocusRect();
                    mRow = r;
                    mCol = c;
                    ToggleFocusRect();
                }
            }
        } else if (r >= 0 && c >= 0) {
            if (shiftClick) {
                if (mRow != mRow1 || mCol != mCol1) {
                    ToggleFocusRect();
                    mRow = mRow1;
                    mCol = mCol1;
                    ToggleFocusRect();
                }
            } else {
                ToggleFocusRect();
                if (mAllowSelection && mSelectionMode > 0)
                    mCells.setValue(c, r, -1);
                if (c >= 1) {
                    if (mSelectionMode == 2 && mAllowSelection) {
                        mRow1 = 1;
                        mCol1 = mCol2 = c;
                        mRow2 = mRows;
                        mColSelecting = true;
                    }
                } else if (r >= 1) {
                    if (mSelectionMode == 1 && mAllowSelection) {
                        mRow1 = mRow2 = r;
                        mCol1 = 1;
                        mCol2 = mCols;
                        mRowSelecting = true;
                    }
                } else if (mSelectionMode == 0 && mAllowSelection) {
                    for (int cc = 1; cc <= mCols; ++cc)
                        mCells.setValue(cc, 0, -1);
                    // A bound grid of more rows than a grid can hold by hand
                    // presses only the row headers in view, so that a click
                    // does not give every record a cell store of its own.
                    const int lastPressed = mRows <= 32767 ? mRows : lastRowInView();
                    for (int rr = 1; rr <= lastPressed; ++rr)
                        mCells.setValue(0, rr, -1);
                    mRow1 = 1;
                    mCol1 = 1;
                    mRow2 = mRows;
                    mCol2 = mCols;
                    mRowSelecting = true;
                    mColSelecting = true;
                }
                mRow = mRow1;
                mCol = mCol1;
                ToggleFocusRect();
            }
        }
    }

    editorClosingStep();
    mList->hide();
    mCmdLookup->hide();
    PlaceCellButtons();

    // A check box flips only when the press lands on it, not on a header
    // or a column edge that happens to leave the current cell in its column.
    if (pressedDataCell && mRows >= 1 && mCols >= 1 && ColMask(mCol) == 4
        && RowFromY(Y) == mRow && ColFromX(X) == mCol)
        toggleCheckCell();
    viewport()->update();
}

void axgrid::onMouseMove(int button, int shift, int X, int Y)
{
    const int w = surfaceWidth();
    const int h = surfaceHeight();
    if (mSizingCol) {
        const int limit = mScrV->isVisible() ? mScrV->x() - 1 : w;
        if (X <= limit)
            mSizer->move(X, 0);
    } else if (mSizingRow) {
        const int limit = mScrH->isVisible() ? mScrH->y() - 1 : h;
        if (Y <= limit)
            mSizer->move(0, Y);
    } else if (mMouseIsDown && mAllowSelection && mSelectionMode == 0) {
        if (mRowSelecting || mColSelecting)
            return;
        mDragPos = QPoint(X, Y);
        dragStep();
    } else if (!mColHeader || RowFromY(Y) != 0) {
        if (mMousePointer != 0)
            setMousePointer(0);
    } else {
        mSizingEdge = -1;
        for (int k = 0; k < mColEdges.size(); ++k) {
            if (std::abs(X - mColEdges.at(k)) < 2) {
                mSizingEdge = k + 1;
                break;
            }
        }
        const int pointer = mSizingEdge >= 1 ? 9 : 0;
        if (pointer != mMousePointer)
            setMousePointer(pointer);
    }
}

void axgrid::dragStep()
{
    if (!mMouseIsDown || mRows < 1 || mCols < 1) {
        mDragTimer->stop();
        return;
    }
    const int X = mDragPos.x();
    const int Y = mDragPos.y();
    const int w = surfaceWidth();
    const int h = surfaceHeight();
    int r = RowFromY(Y);
    int c = ColFromX(X);
    bool outside = false;
    if (Y < 0 || r == 0) {
        outside = true;
        scrollStep(mScrV, -1);
        r = mTopRow;
    }
    if (X < 0 || c == 0) {
        outside = true;
        scrollStep(mScrH, -1);
        c = mLeftCol;
    }
    if (X > w) {
        outside = true;
        scrollStep(mScrH, 1);
    }
    if (Y > h) {
        outside = true;
        scrollStep(mScrV, 1);
    }
    // Past the last row or column the far corner stops at the last one in view.
    if (r < 1)
        r = lastRowInView();
    if (c < 1)
        c = lastColInView();
    r = std::clamp(r, 1, mRows);
    c = std::clamp(c, 1, mCols);
    if (r != mRow2 || c != mCol2) {
        mRow2 = r;
        mCol2 = c;
        viewport()->update();
    }
    // While the pointer stands outside the data area with the button held,
    // the timer keeps scrolling.
    if (outside) {
        if (!mDragTimer->isActive())
            mDragTimer->start();
    } else {
        mDragTimer->stop();
    }
}

void axgrid::onMouseUp(int button, int shift, int X, int Y)
{
    mMouseIsDown = false;
    mRowSelecting = false;
    mColSelecting = false;
    mDragTimer->stop();
    mSizer->hide();
    if (mSizingCol && mSizingEdge >= 1 && mSizingEdge <= mColEdges.size()) {
        const int left = mSizer->x();
        int width = mSizingEdge == 1 ? left : left - mColEdges.at(mSizingEdge - 2);
        if (width < 0)
            width = 10;
        int col;
        if (mRowHeader)
            col = mSizingEdge == 1 ? 0 : mLeftCol + mSizingEdge - 2;
        else
            col = mLeftCol + mSizingEdge - 1;
        if (validCol(col))
            larguraPelaMao(col, width);
        PlaceCellButtons();
    }
    mSizingCol = false;
    mSizingRow = false;
}

void axgrid::onDblClick()
{
    if (mRows >= 1 && mCols >= 1 && mRow >= 0 && mCol >= 0 && ColMask(mCol) != 4)
        BeginEdit(32);
}

// --- keys

void axgrid::onKeyDown(int keyCode, int shift)
{
    const int sw = surfaceWidth();
    const int sh = surfaceHeight();
    switch (keyCode) {
    case vbKeyDelete:
        esvaziaLista();
        break;
    case vbKeyLeft:
        if (mCol > 1) {
            ToggleFocusRect();
            --mCol;
            if (mCol < mLeftCol && mScrH->value() > 1)
                mScrH->setValue(mScrH->value() - 1);
            else
                ToggleFocusRect();
        }
        break;
    case vbKeyUp:
        if (mRow > 1) {
            ToggleFocusRect();
            --mRow;
            if (mRow < mTopRow && mScrV->value() > 1)
                mScrV->setValue(mScrV->value() - 1);
            else
                ToggleFocusRect();
        }
        break;
    case vbKeyRight:
        if (mCol < mCols) {
            ToggleFocusRect();
            ++mCol;
            ToggleFocusRect();
            const int barWidth = mScrV->isVisible() ? mScrV->width() : 0;
            const QPoint o = CellOrigin(mRow, mCol);
            if (o.x() + ColWidth(mCol) > sw - barWidth && mScrH->value() < mScrH->maximum())
                mScrH->setValue(mScrH->value() + 1);
        }
        break;
    case vbKeyDown:
        if (mRow < mRows) {
            ToggleFocusRect();
            ++mRow;
            ToggleFocusRect();
            const int barHeight = mScrH->isVisible() ? mScrH->height() : 0;
            const QPoint o = CellOrigin(mRow, mCol);
            if (o.y() + RowHeight(mRow) > sh - barHeight && mScrV->value() < mScrV->maximum())
                mScrV->setValue(mScrV->value() + 1);
        }
        break;
    default:
        break;
    }
    if (keyCode >= vbKeyLeft && keyCode <= vbKeyDown) {
        editorClosingStep();
        mList->hide();
        mCmdLookup->hide();
        PlaceCellButtons();
    }
    if (mRedraw)
        viewport()->update();
}

void axgrid::onKeyAscii(int keyAscii)
{
    if (mRows < 1 || mCols < 1)
        return;
    // Delete's own character is no text: the key acts in onKeyDown.
    if (keyAscii == 127 || (keyAscii == vbKeyBack && esvaziaLista()))
        return;
    if (ColMask(mCol) == 4)
        toggleCheckCell();
    else if (keyAscii != vbKeyTab)
        BeginEdit(keyAscii);
}

bool axgrid::esvaziaLista()
{
    if (mEditing || mRow < 1 || mCol < 1 || !ColHasLookup(mCol))
        return false;
    int r = mRow;
    int c = mCol;
    bool cancel = false;
    emit BeforeEdit(r, c, cancel);
    if (cancel || !ColAllowEdit(mCol))
        return true;
    if (celulaLigada()) {
        if (!guardaNoRegistro(QString()))
            return true;
    } else {
        poeTexto(mCol, mRow, QString());
    }
    redrawCell();
    raiseAfterEdit();
    return true;
}

// --- focus of the control as a whole

bool axgrid::ownsWidget(QWidget *w) const
{
    // The drop-down list is a window of its own, but part of the grid.
    return w && (w == this || isAncestorOf(w) || w == mList || mList->isAncestorOf(w));
}

void axgrid::onFocusChanged(QWidget *old, QWidget *now)
{
    const bool wasIn = ownsWidget(old);
    const bool isIn = ownsWidget(now);
    if (wasIn && !isIn && now && now->window() == window() && mFocusInside) {
        mFocusInside = false;
        // The focus went to another control of the same window (a message
        // box over it is not an exit). The list's hiding takes the entry
        // chosen in it, as the editor's text is kept.
        if (mList->isVisible()) {
            mList->hide();
            mEditing = false;
            viewport()->update();
        }
        if (mEditing && !mInCommit) {
            CommitEdit();
            ToggleFocusRect();
        }
        emit LostFocus();
    } else if (!wasIn && isIn && !mFocusInside) {
        // Coming back from another application or a message box is no new
        // entry: the grid never lost the focus within its window.
        mFocusInside = true;
        emit GotFocus();
    }
}
