// Drawing of the grid: every paint draws the whole view from the grid's state
// (cells, selection block, focus mark); the same pass without a painter finds
// what the view needs (scroll bars, page sizes, row growth, bound values).

#include "controls/axgrid.h"

#include "controls/RecordsetTableModel.h"
#include "controls/axgridEditor.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QToolButton>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace {
const QColor kFace(0xC0, 0xC0, 0xC0);
const QColor kHighlight(0xFF, 0xFF, 0xFF);
const QColor kLight(0xE3, 0xE3, 0xE3);
const QColor kShadow(0x80, 0x80, 0x80);
const QColor kDarkShadow(0x40, 0x40, 0x40);
}

// Measurements taken once per pass, so that its rows and cells are laid out against the same
// surface size and line width.
struct axgrid::Pass
{
    int sw = 0;
    int sh = 0;
    int glw = 0;
};

QColor axgrid::toQColor(qint32 colour) const
{
    // The top bit marks a system colour, whose index is in the low byte: 0x8000000F gives the
    // button face.
    if (colour < 0) {
        // System colours, as the classic desktop scheme paints them, so that
        // a grid looks the same on every workstation.
        switch (colour & 0xFF) {
        case 0x05: return Qt::white;            // window
        case 0x08: return Qt::black;            // window text
        case 0x0D: return QColor(0, 0, 0x80);   // selection
        case 0x0E: return Qt::white;            // selected text
        case 0x0F: return kFace;                // button face
        case 0x10: return kShadow;              // button shadow
        case 0x12: return Qt::black;            // button text
        case 0x14: return kHighlight;           // 3D highlight
        default: return Qt::black;
        }
    }
    // Red is in the low byte and blue in the third: 0xFF8000 gives red 0, green 128, blue 255.
    return QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

int axgrid::surfaceWidth() const
{
    return viewport()->width();
}

int axgrid::surfaceHeight() const
{
    return viewport()->height();
}

void axgrid::Refresh()
{
    if (!mRedraw)
        return;
    // The measuring pass must come first, because it sets the two flags from which
    // layoutScrollBars places the bars.
    paintPass(nullptr);
    layoutScrollBars();
    CollectSizingEdges();
    viewport()->update();
}

// Does the work of Refresh without touching the scroll bars' place or visibility; the scroll
// handlers use it.
void axgrid::showSurface()
{
    if (!mRedraw)
        return;
    paintPass(nullptr);
    CollectSizingEdges();
    viewport()->update();
}

void axgrid::layoutScrollBars()
{
    const int sw = surfaceWidth();
    const int sh = surfaceHeight();
    if (mVScrollNeeded) {
        // When both bars are needed each stops 18 pixels short, which leaves a corner square that
        // drawGridLines fills.
        mScrV->setGeometry(sw - 18, 0, 18, mHScrollNeeded ? sh - 18 : sh);
        mScrV->show();
    } else {
        mScrV->hide();
    }
    if (mHScrollNeeded) {
        mScrH->setGeometry(0, sh - 18, mVScrollNeeded ? sw - 18 : sw, 18);
        mScrH->show();
    } else {
        mScrH->hide();
    }
}

void axgrid::paintEvent(QPaintEvent *)
{
    QPainter p(viewport());
    // While redrawing is off, the surface shows the frozen picture if there is one, and changes to
    // the cells stay unseen.
    if (!mRedraw) {
        p.fillRect(viewport()->rect(), kFace);
        if (!mFrozen.isNull())
            p.drawPixmap(0, 0, mFrozen);
        return;
    }
    // Row growth found while painting applies to the rows below it, so the
    // view is measured first and then drawn in one consistent layout.
    paintPass(nullptr);
    paintPass(&p);
}

// Walks the visible rows from the top and, given a painter, draws them. Without one it still
// changes state: it fetches bound rows, grows row heights, and sets the painted edges, the scroll
// bar flags and the page sizes.
void axgrid::paintPass(QPainter *p)
{
    Pass pass;
    pass.sw = surfaceWidth();
    pass.sh = surfaceHeight();
    pass.glw = gridLineWidth();
    const int sw = pass.sw;
    const int sh = pass.sh;

    if (p)
        p->fillRect(0, 0, sw, sh, kFace);
    mPaintedRight = 0;

    int y;
    if (mColHeader) {
        passRow(pass, p, 0, 1);
        // Pixel 1 is the first one used. With a header of 20 and a line width of 1, the data
        // starts at 22, the same place that dataStart computes.
        y = RowHeight(0) + pass.glw + 1;
        mPaintedBottom = RowHeight(0) + 1;
    } else {
        y = 1;
        mPaintedBottom = 0;
    }
    for (int r = std::max(1, mTopRow); r <= mRows; ++r) {
        passRow(pass, p, r, y);
        y += RowHeight(r) + pass.glw;
        if (y > sh - 1) {
            // The page is found once, at the first paint of the grid on screen
            // that holds at least one whole row.
            if (mPageRows == 0 && isVisible() && r - mTopRow - 1 >= 1) {
                // Row r is the one that crosses the bottom edge. With top row 1 and r = 12, eleven
                // rows fit before it and the page is 10, so paging keeps one row in view.
                mPageRows = r - mTopRow - 1;
                mScrV->setPageStep(mPageRows);
            }
            mPaintedBottom = y - 1;
            break;
        }
        if (r == mRows)
            mPaintedBottom = y - 1;
    }

    // If the rows end above the last pixel, a bar is needed only when the view is already
    // scrolled, to allow the way back. Otherwise the painted edge is limited to the surface. The
    // columns follow the same rule below.
    if (mPaintedBottom < sh - 1) {
        mVScrollNeeded = mTopRow > 1;
    } else {
        mVScrollNeeded = true;
        mPaintedBottom = sh - 1;
    }
    if (mPaintedRight < sw - 1) {
        mHScrollNeeded = mLeftCol > 1;
    } else {
        mHScrollNeeded = true;
        mPaintedRight = sw - 1;
    }

    if (!p)
        return;
    const QColor bkg = toQColor(mBackColorBkg);
    // The background covers what lies beyond the last row and column. It is filled after the cells
    // and before the lines, selection and focus mark, which would otherwise be painted over.
    p->fillRect(QRect(1, mPaintedBottom + 1, sw - 1, sh - 1), bkg);
    p->fillRect(QRect(mPaintedRight + 1, 1, sw, sh - 1), bkg);

    if (mRows > 0) {
        drawGridLines(*p);
        drawSelection(*p);
        drawFocusRect(*p);
    }
}

void axgrid::passRow(Pass &pass, QPainter *p, int row, int y)
{
    const int h = RowHeight(row);
    int x = 1;
    // The record is read before the cells are visited, so that row growth measures the current
    // text.
    if (mDAOMode && row >= 1)
        fetchBoundRow(row);
    if (mRowHeader) {
        passCell(p, row, 0, 1, y, ColWidth(0), h);
        x += ColWidth(0) + pass.glw;
    }
    for (int c = std::max(1, mLeftCol); c <= mCols; ++c) {
        passCell(p, row, c, x, y, ColWidth(c), h);
        x += ColWidth(c) + pass.glw;
        if (x > pass.sw - 1) {
            if (mPageCols == 0 && isVisible() && c - mLeftCol >= 1) {
                // Column c is the one that crosses the right edge: with left column 1 and c = 5,
                // four whole columns fit and the page is 4.
                mPageCols = c - mLeftCol;
                mScrH->setPageStep(mPageCols);
            }
            break;
        }
    }
    // Each row stores the same value here, since column widths do not depend on the row.
    mPaintedRight = std::min(x - 1, pass.sw - 1);
}

void axgrid::fetchBoundRow(int row)
{
    if (!mRecordset || row > mRecordset->RecordCount())
        return;
    // Reading the fields needs the recordset on this row, and this function leaves it there.
    mRecordset->setAbsolutePosition(row);
    const int fields = std::min(mRecordset->FieldCount(), mCols);
    for (int k = 0; k < fields; ++k) {
        const QString text = RecordsetTableModel::texto(mRecordset->value(k)).trimmed();
        // Field k belongs to column k + 1, as column 0 is the row header. Text is written only if
        // it differs, so repeated paints do not rewrite unchanged cells.
        if (mCells.Text(k + 1, row) != text)
            mCells.setText(k + 1, row, text);
    }
}

// Estimates the lines a text needs from its length instead of wrapping it, and raises the row to
// fit. It never lowers a height, so the tallest cell visited decides.
void axgrid::growRow(int row, int col)
{
    QString text = mCells.Text(col, row);
    // The loop relies on each line ending in a line feed: without the last one, indexOf would
    // return -1, start would go back to 0 and the loop would not end.
    if (!text.endsWith(QLatin1Char('\n')))
        text += QLatin1Char('\n');
    const int width = ColWidth(col);
    const QFontMetrics fm(font());
    int lines = 0;
    qsizetype start = 0;
    while (start < text.size()) {
        const qsizetype lf = text.indexOf(QLatin1Char('\n'), start);
        const int n = int(lf - start + 1);
        start = lf + 1;
        // The key is the number of characters alone, so the cached widths hold only for the font
        // they were measured with.
        auto it = mMWidthCache.constFind(n);
        int m;
        if (it != mMWidthCache.constEnd()) {
            m = it.value();
        } else {
            m = fm.horizontalAdvance(QString(n, QLatin1Char('M')));
            mMWidthCache.insert(n, m);
        }
        // A line counts as half the width of as many letters M. With m = 200 and a column of 40,
        // 100 / 40 + 1 is cut to 3 lines. A width of 0 counts as one line, which also avoids
        // dividing by it.
        if (width <= 0 || width >= m / 2.0)
            lines += 1;
        else
            lines += int(m / 2.0 / width + 1);
    }
    // Allows 15 pixels per line, so 3 lines need 45. The cap is the largest value the qint16
    // height can hold.
    const int need = std::min(15 * lines, 32767);
    if (RowHeight(row) < need)
        mRowHeights[size_t(row)] = qint16(need);
}

void axgrid::passCell(QPainter *p, int row, int col, int x, int y, int w, int h)
{
    const axgridCell cell = mCells.cell(col, row);
    const bool data = row >= 1 && col >= 1;
    const int mask = (col >= 0 && size_t(col) < mColMasks.size()) ? mColMasks[size_t(col)] : 0;

    if (p) {
        if (cell.Style != 1) {
            // A negative cell colour means that the cell has none of its own and takes the grid's.
            const qint32 bc = cell.BackColor < 0 ? mBackColor : cell.BackColor;
            p->fillRect(QRect(x, y, w, h), toQColor(bc));
        } else if (mFixedStyle != 0 || (row != 0 && col != 0)) {
            // The face is one pixel wider and taller than the cell, so it reaches over the grid
            // line. With fixed style 0, cells of the header row and column are filled flat
            // instead.
            drawButtonFace(*p, x, y, w + 1, h + 1, cell.value);
        } else {
            p->fillRect(QRect(x, y, w, h), toQColor(mBackColorFixed));
        }
    }

    // This runs before the return for a missing painter, so the measuring pass grows the rows. The
    // height passed in was read earlier, so growth shows in the cell only on the next pass.
    if (mAutoHeightRow && data)
        growRow(row, col);
    if (!p)
        return;

    const axgridCell &c = cell;
    if (mask == 4 && data) {
        QStyleOptionButton opt;
        // Centres the 15-pixel box: a cell at x = 10 with width 40 puts it at 23.
        const int left = int(std::nearbyint(x + w / 2.0 - 7));
        opt.rect = QRect(left, y + 1, 15, 15);
        opt.state = QStyle::State_Enabled | (c.Text == QLatin1String("1") ? QStyle::State_On : QStyle::State_Off);
        opt.palette = palette();
        style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &opt, p, this);
    }

    // A check cell's text is its state and is not written beside the box.
    if (data && (mask == 4 || c.Text.isEmpty()))
        return;
    if (c.Text.isEmpty())
        return;
    const QColor fg = toQColor(data ? (c.ForeColor < 0 ? mForeColor : c.ForeColor) : mForeColorFixed);
    const QFont f = fonteDaCelula(col, row);

    const int align = (col >= 0 && size_t(col) < mColAligns.size()) ? mColAligns[size_t(col)] : 0;
    int flags = Qt::TextWordWrap | Qt::AlignTop;
    flags |= align == 1 ? Qt::AlignHCenter : align == 2 ? Qt::AlignRight : Qt::AlignLeft;
    // The margin applies on both sides; textoCortado subtracts the same amount, and the two must
    // agree for the tooltip to match what is cut.
    const QRect caixa(x + MargemTexto, y, w - 2 * MargemTexto, h);
    QString texto = c.Text;
    // A value of one word (a number, a code, a date) that its cell cannot
    // hold cannot wrap either: it ends in "…" rather than lose its last
    // characters unseen, as a number missing its last digit reads as another.
    if (data) {
        const QFontMetrics fm(f);
        if (fm.horizontalAdvance(texto) > caixa.width()
            && std::none_of(texto.cbegin(), texto.cend(), [](QChar ch) { return ch.isSpace(); })) {
            texto = fm.elidedText(texto, Qt::ElideRight, caixa.width());
            flags &= ~Qt::TextWordWrap;
        }
    }
    p->setFont(f);
    p->setPen(fg);
    p->drawText(caixa, flags, texto);
}

// State 0 draws a raised face and -1 a pressed one, the value that header cells get on a press.
// Other states leave the face without edges.
void axgrid::drawButtonFace(QPainter &p, int x, int y, int w, int h, int state) const
{
    p.fillRect(QRect(x, y, w, h), kFace);
    if (w <= 0 || h <= 0)
        return;
    QColor topLeft;
    QColor bottomRight;
    if (state == 0) {
        topLeft = kHighlight;
        bottomRight = kDarkShadow;
    } else if (state == -1) {
        topLeft = kDarkShadow;
        bottomRight = kHighlight;
    } else {
        return;
    }
    const int r = x + w - 1;
    const int b = y + h - 1;
    p.setPen(topLeft);
    p.drawLine(x, y, r, y);
    p.drawLine(x, y, x, b);
    // Drawn last, so the two corners shared with the first pair of lines take this colour.
    p.setPen(bottomRight);
    p.drawLine(x, b, r, b);
    p.drawLine(r, y, r, b);
}

void axgrid::drawGridLines(QPainter &p)
{
    const int sw = surfaceWidth();
    const int sh = surfaceHeight();
    const int glw = gridLineWidth();
    if (mShowGrid) {
        QPen pen(toQColor(mGridLineColor));
        pen.setWidth(0);
        if (!mGridSolid)
            pen.setStyle(Qt::DotLine);
        p.setPen(pen);
        // Lines start at the first data cell in view, so they do not cross the headers.
        const QPoint origin = CellOrigin(mTopRow, mLeftCol);
        int x = mRowHeader ? ColWidth(0) + glw : 0;
        for (int c = std::max(1, mLeftCol); c <= mCols; ++c) {
            // The line falls in the gap after the column: with a header of 30, a line width of 1
            // and a column of 50, the cell covers 32 to 81 and the line is at 82.
            x += glw + ColWidth(c);
            if (x > sw)
                break;
            p.drawLine(x, origin.y(), x, mPaintedBottom);
        }
        int y = mColHeader ? RowHeight(0) + glw : 0;
        for (int r = std::max(1, mTopRow); r <= mRows; ++r) {
            y += glw + RowHeight(r);
            if (y > sh)
                break;
            p.drawLine(origin.x(), y, mPaintedRight, y);
        }
    }
    drawFixedEdges(p);
    const bool bothVisible = mScrH->isVisible() && mScrV->isVisible();
    // Filled after the lines, which would otherwise run through the corner between the two bars.
    if ((mHScrollNeeded && mVScrollNeeded) || bothVisible)
        p.fillRect(QRect(sw - 20, sh - 20, 20, 20), kFace);
}

void axgrid::drawFixedEdges(QPainter &p)
{
    const QPoint first = CellOrigin(mTopRow, mLeftCol);
    // For a cell out of view, CellOrigin stops just past the surface edge, so these lines are
    // clipped there when the last row or column is not visible.
    const QPoint last = CellOrigin(mRows, mCols);
    const int x1 = first.x();
    const int y1 = first.y();
    const int bottom = last.y() + RowHeight(mRows);
    const int right = last.x() + ColWidth(mCols);
    p.setPen(Qt::black);
    if (mFixedStyle == 0)
        p.drawLine(x1, y1, right, y1);
    p.drawLine(x1, bottom, right, bottom);
    if (!mRowHeader)
        p.drawLine(x1, y1, x1, bottom);
    p.drawLine(right, y1, right, bottom);
    // Frames the header strip: with a header of 20 and data starting at 22, the top is 22 - 20 - 1
    // = 1.
    if (mFixedStyle == 0)
        p.drawRect(QRect(QPoint(x1, y1 - RowHeight(0) - 1), QPoint(right, y1)));
}

// Gives the pixels of a block whose corners may come in any order, or an empty rectangle when it
// lies wholly before the view. A block that begins before the view is cut at the first visible
// cell, because originAlong returns the data start for such an index.
QRect axgrid::hilightRect(int r1, int c1, int r2, int c2) const
{
    if (mRows <= 0 || mCols <= 0)
        return {};
    if (r1 < mTopRow && r2 < mTopRow)
        return {};
    if (c1 < mLeftCol && c2 < mLeftCol)
        return {};
    const int rmin = std::min(r1, r2);
    const int rmax = std::max(r1, r2);
    const int cmin = std::min(c1, c2);
    const int cmax = std::max(c1, c2);
    const QPoint a = CellOrigin(rmin, cmin);
    const QPoint b = CellOrigin(rmax, cmax);
    int left = a.x();
    int top = a.y();
    int right = b.x() + ColWidth(cmax);
    int bottom = b.y() + RowHeight(rmax);
    // The block reaches two pixels over the preceding line, but not at the first visible column or
    // row, where it would run into the header.
    if (cmin > mLeftCol)
        left -= 2;
    if (rmin > mTopRow)
        top -= 2;
    if (mShowGrid) {
        right += 2;
        bottom += 2;
    }
    if (right <= left || bottom <= top)
        return {};
    return QRect(left, top, right - left, bottom - top);
}

void axgrid::drawSelection(QPainter &p)
{
    // The block is shown inverted except its anchor cell, which keeps the
    // focus mark; a one-cell block therefore shows nothing.
    const QRect block = hilightRect(mRow1, mCol1, mRow2, mCol2);
    const QRect anchor = hilightRect(mRow1, mCol1, mRow1, mCol1);
    if (block.isEmpty() || block == anchor)
        return;
    p.save();
    // This mode inverts what is already drawn and ignores the fill colour. The anchor is inverted
    // twice, which restores it.
    p.setCompositionMode(QPainter::RasterOp_NotDestination);
    p.fillRect(block, Qt::black);
    if (!anchor.isEmpty())
        p.fillRect(anchor, Qt::black);
    p.restore();
}

void axgrid::drawFocusRect(QPainter &p)
{
    if (mRows == 0 || mCols == 0 || mEditing)
        return;
    if (mRow < mTopRow || mCol < mLeftCol || mRow < 1 || mCol < 1 || mRow > mRows || mCol > mCols)
        return;
    bool outside = false;
    const QPoint o = CellOrigin(mRow, mCol, &outside);
    if (outside)
        return;
    QPen pen(Qt::black);
    pen.setWidth(0);
    pen.setDashPattern({1.0, 1.0});
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // A one-pixel outline covers one pixel more than its rectangle in each direction, hence the -1
    // to stay within the cell.
    p.drawRect(QRect(o.x(), o.y(), ColWidth(mCol) - 1, RowHeight(mRow) - 1));
}

// --- geometry

int axgrid::dataStart(const Axis &axis) const
{
    // The first data pixel along an axis. It must agree with the start positions in paintPass and
    // passRow, or clicks and marks would miss the drawn cells.
    return axis.header ? (this->*axis.size)(0) + gridLineWidth() + 1 : 1;
}

// Finds the row or column at a pixel: 0 for the header, -1 before the surface or past the last
// one.
int axgrid::indexAt(const Axis &axis, int pos) const
{
    const int glw = gridLineWidth();
    const int header = dataStart(axis);
    if (pos > 0 && pos <= header)
        return 0;
    if (pos <= 0)
        return -1;
    int start = header;
    for (int i = std::max(1, axis.first); i <= axis.count; ++i) {
        const int size = (this->*axis.size)(i);
        // Both ends count, so the line after a cell belongs to it: a start of 43 and size of 20
        // take 43 to 63, and the next cell starts at 64 with a line width of 1.
        if (pos >= start && pos <= start + size)
            return i;
        start += size + glw;
        if (start > pos)
            break;
    }
    return -1;
}

int axgrid::originAlong(const Axis &axis, int index, int extent, bool *outside) const
{
    const int glw = gridLineWidth();
    int pos = dataStart(axis);
    for (int i = axis.first; i <= std::min(index, axis.count); ++i) {
        // Sets the flag but never clears it, so CellOrigin can pass one flag through both axes.
        // Stopping here also spares the walk over rows far below the view.
        if (pos > extent - 1) {
            *outside = true;
            break;
        }
        // Only the sizes before the index are added, so the result is where the index itself
        // starts.
        if (i < index)
            pos += (this->*axis.size)(i) + glw;
    }
    return pos;
}

// The last index that starts inside the surface, even if it is cut by the edge. An axis without
// entries gives 0.
int axgrid::lastInView(const Axis &axis, int extent) const
{
    const int glw = gridLineWidth();
    int pos = dataStart(axis);
    int last = std::max(1, axis.first);
    for (int i = std::max(1, axis.first); i <= axis.count && pos < extent; ++i) {
        last = i;
        pos += (this->*axis.size)(i) + glw;
    }
    return std::min(last, axis.count);
}

int axgrid::RowFromY(int y) const
{
    return indexAt(rowAxis(), y);
}

int axgrid::ColFromX(int x) const
{
    return indexAt(colAxis(), x);
}

QPoint axgrid::CellOrigin(int row, int col, bool *outside) const
{
    bool out = false;
    const int y = originAlong(rowAxis(), row, surfaceHeight(), &out);
    const int x = originAlong(colAxis(), col, surfaceWidth(), &out);
    if (outside)
        *outside = out;
    return QPoint(x, y);
}

int axgrid::lastRowInView() const
{
    return lastInView(rowAxis(), surfaceHeight());
}

int axgrid::lastColInView() const
{
    return lastInView(colAxis(), surfaceWidth());
}

// --- scrolling

void axgrid::commitBeforeScroll()
{
    if (mEditing && mEdit->isVisible()) {
        // The text is stored and the edit state cleared before raiseAfterEdit, so whatever that
        // call triggers finds the edit finished.
        poeTexto(mCol, mRow, mEdit->text());
        mEditing = false;
        hideEditorBehind();
        raiseAfterEdit();
    }
}

void axgrid::HChange()
{
    // An open edit is stored before the view moves from under the editor.
    commitBeforeScroll();
    mLeftCol = mScrH->value();
    showSurface();
    CollectSizingEdges();
}

void axgrid::VChange()
{
    commitBeforeScroll();
    mTopRow = mScrV->value();
    showSurface();
    CollectSizingEdges();
}

// --- border of the control

int axgrid::alturaInteira() const
{
    // As paintPass lays the rows out: the header and each row with its grid
    // line, from the surface's first pixel, and one pixel left below the
    // last row (else the grid asks for a vertical bar).
    const int glw = gridLineWidth();
    int altura = mColHeader ? RowHeight(0) + glw + 1 : 1;
    for (int r = 1; r <= mRows; ++r)
        altura += RowHeight(r) + glw;
    // The 18 leaves room for a horizontal bar. With a header of 20, three rows of 20 and a line
    // width of 1, the sum is 22 + 63 + 19 = 104 before margins and frame.
    altura += 1 + 18;
    const QMargins m = viewportMargins();
    return altura + m.top() + m.bottom() + 2 * frameWidth();
}

// Returns the whole text of a cell that cannot show it, otherwise an empty string. Check cells are
// left out because they show a box.
QString axgrid::textoCortado(int row, int col) const
{
    if (!mCells.contains(col, row) || (row >= 1 && col >= 1 && ColMask(col) == 4))
        return {};
    const QString texto = mCells.Text(col, row);
    if (texto.isEmpty())
        return {};
    const int largura = ColWidth(col) - 2 * MargemTexto;
    const QFontMetrics fm(fonteDaCelula(col, row));
    // The very tall box lets the text wrap to its full height for comparison with the row. The
    // width check catches a long word that cannot wrap.
    const QRect caixa = fm.boundingRect(QRect(0, 0, std::max(1, largura), 1 << 20), Qt::TextWordWrap | Qt::AlignTop, texto);
    return caixa.width() > largura || caixa.height() > RowHeight(row) ? texto : QString();
}

bool axgrid::viewportEvent(QEvent *e)
{
    if (e->type() == QEvent::ToolTip) {
        const auto *ajuda = static_cast<QHelpEvent *>(e);
        const QString texto = textoCortado(RowFromY(ajuda->pos().y()), ColFromX(ajuda->pos().x()));
        if (!texto.isEmpty()) {
            QToolTip::showText(ajuda->globalPos(), texto, viewport());
            return true;
        }
    }
    return QAbstractScrollArea::viewportEvent(e);
}

bool axgrid::event(QEvent *e)
{
    const bool done = QAbstractScrollArea::event(e);
    // Drawn after the base class has handled the paint, so the border ends up on top of its frame.
    // Qt allows painting on the widget only during its paint event.
    if (e->type() == QEvent::Paint)
        drawBorder();
    return done;
}

void axgrid::drawBorder()
{
    QPainter p(this);
    const QRect r = rect();
    auto ring = [&p](QRect rc, const QColor &tl, const QColor &br) {
        p.setPen(tl);
        p.drawLine(rc.left(), rc.top(), rc.right(), rc.top());
        p.drawLine(rc.left(), rc.top(), rc.left(), rc.bottom());
        p.setPen(br);
        p.drawLine(rc.left(), rc.bottom(), rc.right(), rc.bottom());
        p.drawLine(rc.right(), rc.top(), rc.right(), rc.bottom());
    };
    const QRect inner = r.adjusted(1, 1, -1, -1);
    // Styles 3, 5, 6 and 7 add a second ring one pixel inside the first. Light above and dark
    // below looks raised, as in style 2; the reverse looks sunken, as in style 4.
    switch (mBorderStyle) {
    case 1:
        ring(r, Qt::black, Qt::black);
        break;
    case 2:
        ring(r, kHighlight, kDarkShadow);
        break;
    case 3:
        ring(r, kLight, kDarkShadow);
        ring(inner, kHighlight, kShadow);
        break;
    case 4:
        ring(r, kDarkShadow, kHighlight);
        break;
    case 5:
        ring(r, kShadow, kHighlight);
        ring(inner, kDarkShadow, kLight);
        break;
    case 6:
        ring(r, kShadow, kHighlight);
        ring(inner, kHighlight, kShadow);
        break;
    case 7:
        ring(r, kLight, kDarkShadow);
        ring(inner, kDarkShadow, kLight);
        break;
    default:
        break;
    }
}

void axgrid::resizeEvent(QResizeEvent *e)
{
    QAbstractScrollArea::resizeEvent(e);
    // A new size can change which bars are needed, so the layout is measured again. Refresh only
    // repaints the viewport; the update after it repaints the control itself with its border.
    Refresh();
    update();
}
