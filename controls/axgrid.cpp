/*
 * Keeps the state of a cell grid shown on the viewport of a scroll area: counts, sizes, fonts,
 * texts and lookups, with row 0 and column 0 as headers and data from 1 on. Texts and cell formats
 * live in mCells, widths, heights and bookmarks in arrays that have a slot for the header too.
 * Texts set by the program go through poeTexto(), which stores them and widens the column when a
 * value must show whole. A format string sets captions, alignments and widths, and QSettings
 * carries the set-up between runs. Arrays are resized before the counts change, because the
 * resizing reads the old count.
 */
#include "controls/axgrid.h"

#include "controls/axgridCheck.h"
#include "controls/axgridEditor.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QListWidget>
#include <QPainter>
#include <QScrollBar>
#include <QSettings>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Widths and heights are stored in 16 bits: a value beyond the range is held at its end (40000
// becomes 32767) instead of wrapping to a negative size.
qint16 to16(int v)
{
    return qint16(std::clamp(v, -32768, 32767));
}

// Drops blanks at the end only; leading blanks, tabs and line breaks stay, so "  AB  " becomes "
// AB".
QString rightTrimmed(const QString &s)
{
    int n = int(s.size());
    while (n > 0 && s.at(n - 1) == QLatin1Char(' '))
        --n;
    return s.left(n);
}

}

axgrid::axgrid(QWidget *parent) : QAbstractScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setViewportMargins(2, 2, 3, 3);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setObjectName(QStringLiteral("picGrid"));
    viewport()->setMouseTracking(true);
    // Qt does not clear the viewport before a paint event with this attribute, so the painting has
    // to cover the whole surface itself.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);

    mEdit = new axgridEditor(this, viewport());
    mEdit->hide();

    mScrH = new QScrollBar(Qt::Horizontal, viewport());
    mScrH->setObjectName(QStringLiteral("scrHorizontal"));
    mScrV = new QScrollBar(Qt::Vertical, viewport());
    mScrV->setObjectName(QStringLiteral("scrVertical"));
    for (QScrollBar *bar : {mScrH, mScrV}) {
        // The bars count columns and rows from 1, as the data cells do; setCols() and setRows()
        // raise the maximum later.
        bar->setRange(1, 1);
        bar->setValue(1);
        bar->setFocusPolicy(Qt::NoFocus); // the scroll bars never keep the focus
        bar->hide();
    }

    mSizer = new QWidget(viewport());
    mSizer->setObjectName(QStringLiteral("picSizer"));
    mSizer->setAutoFillBackground(true);
    QPalette sizerPalette = mSizer->palette();
    sizerPalette.setColor(QPalette::Window, Qt::black);
    mSizer->setPalette(sizerPalette);
    mSizer->hide();

    // A drop-down of its own, so that it opens whole below a cell at the
    // grid's (or the window's) bottom edge.
    mList = new QListWidget(this);
    mList->setWindowFlags(Qt::Popup);
    mList->setObjectName(QStringLiteral("List1"));
    mList->setSelectionMode(QAbstractItemView::SingleSelection);
    mList->setFrameShape(QFrame::NoFrame);
    mList->setUniformItemSizes(true);
    mList->hide();
    // Both are filtered because keys arrive at the list itself and mouse events at its viewport.
    mList->installEventFilter(this);
    mList->viewport()->installEventFilter(this);

    mCmdLookup = new QToolButton(viewport());
    mCmdLookup->setObjectName(QStringLiteral("cmdLookup"));
    mCmdLookup->setArrowType(Qt::DownArrow);
    mCmdButton = new QToolButton(viewport());
    mCmdButton->setObjectName(QStringLiteral("cmdButton"));
    mCmdButton->setText(QStringLiteral("..."));
    for (QToolButton *b : {mCmdLookup, mCmdButton}) {
        b->setFocusPolicy(Qt::NoFocus);
        b->resize(19, 15);
        b->hide();
    }

    mDragTimer = new QTimer(this);
    mDragTimer->setInterval(60);

    mRecordset = Recordset::create({});
    mFont = font();
    mFontFixed = font();
    mFontFixed.setBold(true);

    // Scrolling moves the cells under the editor, the drop-down and the cell buttons, so the
    // editor gets its closing step, the list and lookup button are hidden, and the cell buttons
    // are placed anew.
    connect(mScrH, &QScrollBar::valueChanged, this, [this] {
        HChange();
        editorClosingStep();
        mList->hide();
        mCmdLookup->hide();
        PlaceCellButtons();
    });
    connect(mScrV, &QScrollBar::valueChanged, this, [this] {
        VChange();
        editorClosingStep();
        mList->hide();
        mCmdLookup->hide();
        PlaceCellButtons();
    });
    // The slots get a copy of the current column, so nothing they do to the argument reaches mCol.
    connect(mCmdButton, &QToolButton::clicked, this, [this] {
        int col = mCol;
        emit BtnClick(col);
    });
    connect(mCmdLookup, &QToolButton::clicked, this, [this] { BeginEdit(32); });
    connect(mList, &QListWidget::itemDoubleClicked, this, [this] { listTake(); });
    connect(mDragTimer, &QTimer::timeout, this, &axgrid::dragStep);
    connect(qApp, &QApplication::focusChanged, this, &axgrid::onFocusChanged);

    // These come last because they already use the scroll bars and the cell store. Starting from
    // no columns, setCols(5) makes six slots: column 0 gets width 32 and columns 1 to 5 get 64.
    setCols(5);
    setRows(1);
}

axgrid::~axgrid()
{
    // Cut here, while the object is still a whole grid: a focus change during the destruction of
    // the base classes must not call a slot of the part already gone.
    disconnect(qApp, &QApplication::focusChanged, this, &axgrid::onFocusChanged);
}

QWidget *axgrid::picGrid() const
{
    return viewport();
}

QWidget *axgrid::txtEdit() const
{
    return mEdit;
}

// Tests the array as well as the count, since the two can differ: with no columns the arrays may
// still hold two slots, and then only column 0 passes.
bool axgrid::validCol(int col) const
{
    return col >= 0 && col <= mCols && size_t(col) < mColWidths.size();
}

bool axgrid::validRow(int row) const
{
    return row >= 0 && row <= mRows && size_t(row) < mRowHeights.size();
}

// --- rows and columns

void axgrid::ResizeColArrays(int n)
{
    // mCols must still hold the old count here; callers store the new one afterwards. It tells
    // which slots are new and need their starting values.
    const int old = mCols;
    const size_t size = size_t(n) + 1;
    mColWidths.resize(size, 0);
    mColAligns.resize(size, 0);
    mColEditable.resize(size, false);
    mColMasks.resize(size, 0);
    mColInteira.resize(size, false);
    // With no rows yet, the loop below still writes row 0, so the row arrays get their slots
    // first.
    if (mRows == 0) {
        mRowHeights.resize(2, 0);
        mRowBookmarks.resize(2);
    }
    // The cell store keeps at least one column, even when the grid has none.
    mCells.setCols(n == 0 ? 1 : n);
    // Only new columns are initialised: going from 5 to 7 sets columns 6 and 7, while going from 0
    // also sets the header column 0. When the count shrinks, the loop does not run and the columns
    // that remain keep their settings.
    for (int c = (old == 0 ? 0 : old + 1); c <= n; ++c) {
        mColWidths[size_t(c)] = c == 0 ? 32 : 64;
        mColAligns[size_t(c)] = 0;
        mColEditable[size_t(c)] = true;
        mColMasks[size_t(c)] = 0;
        mColInteira[size_t(c)] = false;
        for (int r = 0; r <= mRows; ++r) {
            mRowHeights[size_t(r)] = 15;
            applyKind(c, r);
        }
    }
}

// The counterpart of ResizeColArrays() for rows: mRows must still be the old count, and slots
// above it get height 15 and their cell kind. From 0 to 3 rows it fills rows 0 to 3; from 3 to 4
// just row 4.
void axgrid::ResizeRowArrays(int n)
{
    const int old = mRows;
    if (mCols == 0) {
        mColWidths.resize(2, 0);
        mColAligns.resize(2, 0);
        mColEditable.resize(2, false);
        mColMasks.resize(2, 0);
        mColInteira.resize(2, false);
    }
    mRowHeights.resize(size_t(n) + 1, 0);
    mRowBookmarks.resize(size_t(n) + 1);
    mCells.setRows(n);
    for (int r = (old == 0 ? 0 : old + 1); r <= n; ++r) {
        mRowHeights[size_t(r)] = 15;
        for (int c = 0; c <= mCols; ++c)
            applyKind(c, r);
    }
}

void axgrid::applyKind(int col, int row)
{
    mCells.applyKind(col, row);
}

void axgrid::setRows(int n)
{
    AXG_CHECK(n >= 0);
    ResizeRowArrays(n);
    // Stored after the arrays have their new size and before the bar's maximum falls, because a
    // lower maximum can change the bar's value and call VChange() at once.
    mRows = n;
    // Never below 1, the bar's minimum, so an empty grid still has a valid range.
    mScrV->setMaximum(std::max(1, n));
    Refresh();
}

void axgrid::setCols(int n)
{
    AXG_CHECK(n >= 0);
    ResizeColArrays(n);
    mCols = n;
    // As with the rows, the count is stored by now, since HChange() may run from inside this call.
    mScrH->setMaximum(std::max(1, n));
    Refresh();
}

void axgrid::setColHeader(bool on)
{
    mColHeader = on;
    Refresh();
}

void axgrid::setRowHeader(bool on)
{
    mRowHeader = on;
    Refresh();
}

// --- cell formats (column first)

qint32 axgrid::CellBackColor(int col, int row) const
{
    // Reading a cell outside the store gives -1 as its colour.
    AXG_CHECK_RET(mCells.contains(col, row), -1);
    return mCells.BackColor(col, row);
}

void axgrid::setCellBackColor(int col, int row, qint32 colour)
{
    AXG_CHECK(mCells.contains(col, row));
    mCells.setBackColor(col, row, colour);
    Refresh();
}

qint32 axgrid::CellForeColor(int col, int row) const
{
    AXG_CHECK_RET(mCells.contains(col, row), -1);
    return mCells.ForeColor(col, row);
}

void axgrid::setCellForeColor(int col, int row, qint32 colour)
{
    AXG_CHECK(mCells.contains(col, row));
    mCells.setForeColor(col, row, colour);
    Refresh();
}

QString axgrid::CellFontName(int col, int row) const
{
    AXG_CHECK_RET(mCells.contains(col, row), QString());
    return mCells.FontName(col, row);
}

void axgrid::setCellFontName(int col, int row, const QString &name)
{
    AXG_CHECK(mCells.contains(col, row));
    mCells.setFontName(col, row, name);
    Refresh();
}

bool axgrid::CellFontBold(int col, int row) const
{
    AXG_CHECK_RET(mCells.contains(col, row), false);
    return mCells.FontBold(col, row);
}

void axgrid::setCellFontBold(int col, int row, bool on)
{
    AXG_CHECK(mCells.contains(col, row));
    mCells.setFontBold(col, row, on);
    Refresh();
}

bool axgrid::CellFontItalic(int col, int row) const
{
    AXG_CHECK_RET(mCells.contains(col, row), false);
    return mCells.FontItalic(col, row);
}

void axgrid::setCellFontItalic(int col, int row, bool on)
{
    AXG_CHECK(mCells.contains(col, row));
    mCells.setFontItalic(col, row, on);
    Refresh();
}

bool axgrid::CellFontUnderline(int col, int row) const
{
    AXG_CHECK_RET(mCells.contains(col, row), false);
    return mCells.FontUnderline(col, row);
}

void axgrid::setCellFontUnderline(int col, int row, bool on)
{
    AXG_CHECK(mCells.contains(col, row));
    mCells.setFontUnderline(col, row, on);
    Refresh();
}

bool axgrid::CellFontStrikeThru(int col, int row) const
{
    AXG_CHECK_RET(mCells.contains(col, row), false);
    return mCells.FontStrikethru(col, row);
}

void axgrid::setCellFontStrikeThru(int col, int row, bool on)
{
    AXG_CHECK(mCells.contains(col, row));
    mCells.setFontStrikethru(col, row, on);
    Refresh();
}

int axgrid::CellFontSize(int col, int row) const
{
    AXG_CHECK_RET(mCells.contains(col, row), 0);
    return mCells.FontSize(col, row);
}

void axgrid::setCellFontSize(int col, int row, int size)
{
    AXG_CHECK(mCells.contains(col, row));
    mCells.setFontSize(col, row, size);
    Refresh();
}

// --- current cell and texts

void axgrid::setRow(int r)
{
    // Toggled on both sides of the change: the first call acts on the old current cell, the second
    // on the new one. Assigning mRow without the pair would leave the mark on the wrong cell.
    ToggleFocusRect();
    mRow = r;
    ToggleFocusRect();
}

void axgrid::setCol(int c)
{
    ToggleFocusRect();
    mCol = c;
    ToggleFocusRect();
}

QString axgrid::Text() const
{
    return mCells.Text(mCol, mRow);
}

void axgrid::setText(const QString &text)
{
    AXG_CHECK(mCells.contains(mCol, mRow));
    poeTexto(mCol, mRow, text);
}

// Row comes first here, while the cell formats take the column first. With mUseItemData a lookup
// column gives back the item's number in place of the text shown: if a lookup pairs "Azul" with 7,
// a cell holding "Azul" reads as "7". A text that matches no lookup of the column reads as empty.
QString axgrid::TextMatrix(int row, int col) const
{
    AXG_CHECK_RET(mCells.contains(col, row), QString());
    const QString t = mCells.Text(col, row);
    // The header row holds the column's caption, never one of its values.
    if (t.isEmpty() || row < 1 || !mUseItemData || !ColHasLookup(col))
        return t;
    for (const clsLookup &l : mLookups) {
        if (l.Column() == col && l.value() == t)
            return QString::number(l.ItemData());
    }
    return QString();
}

void axgrid::setTextMatrix(int row, int col, const QString &text)
{
    AXG_CHECK(mCells.contains(col, row));
    if (text.isEmpty() || !ColHasLookup(col) || !mUseItemData) {
        poeTexto(col, row, text);
        return;
    }
    // The way back from TextMatrix(): "7" is looked up and "Azul" is stored. A number with no
    // lookup in this column leaves the cell as it was.
    for (const clsLookup &l : mLookups) {
        if (l.Column() == col && QString::number(l.ItemData()) == text) {
            poeTexto(col, row, l.value());
            return;
        }
    }
}

void axgrid::setRedraw(bool on)
{
    // The picture is taken on the change from on to off alone, so a second setRedraw(false) keeps
    // the first picture. It is also taken before mRedraw changes, and not at all for a surface of
    // no size.
    if (mRedraw && !on && viewport()->width() > 0 && viewport()->height() > 0) {
        // While painting is off the surface keeps showing its last picture.
        mFrozen = QPixmap(viewport()->size());
        QPainter p(&mFrozen);
        paintPass(&p);
    }
    mRedraw = on;
    if (on)
        mFrozen = QPixmap();
    Refresh();
}

void axgrid::setGridLineColor(qint32 colour)
{
    mGridLineColor = colour;
    Refresh();
}

void axgrid::setShowGrid(bool on)
{
    mShowGrid = on;
    Refresh();
}

void axgrid::setGridSolid(bool on)
{
    mGridSolid = on;
    Refresh();
}

void axgrid::setLeftCol(int c)
{
    mLeftCol = c;
    // While painting is off only the field changes; setRedraw(true) refreshes the grid later.
    if (mRedraw)
        showSurface();
}

// --- geometry and appearance

void axgrid::SetColWidth(int col, int width)
{
    // Stores the width as given, without the widening that setColWidth() does, so whole values may
    // end up cut.
    AXG_CHECK(validCol(col));
    mColWidths[size_t(col)] = to16(width);
    showSurface();
}

int axgrid::RowHeight(int row) const
{
    // A row outside the array counts as height 0 instead of failing the check, as ColWidth() does
    // for columns.
    if (row < 0 || size_t(row) >= mRowHeights.size())
        return 0;
    return mRowHeights[size_t(row)];
}

void axgrid::setRowHeight(int row, int height)
{
    AXG_CHECK(validRow(row));
    mRowHeights[size_t(row)] = to16(height);
    Refresh();
}

QVariant axgrid::RowBookmark(int row) const
{
    // Checked against the array and not against mRows, so a slot that exists beyond the count can
    // still be read.
    AXG_CHECK_RET(row >= 0 && size_t(row) < mRowBookmarks.size(), QVariant());
    return mRowBookmarks[size_t(row)];
}

void axgrid::setRowBookmark(int row, const QVariant &mark)
{
    AXG_CHECK(row >= 0 && size_t(row) < mRowBookmarks.size());
    mRowBookmarks[size_t(row)] = mark;
}

int axgrid::ColWidth(int col) const
{
    if (col < 0 || size_t(col) >= mColWidths.size())
        return 0;
    return mColWidths[size_t(col)];
}

void axgrid::setColWidth(int col, int width)
{
    AXG_CHECK(validCol(col));
    // Stored first and then widened if needed: asked for 40 in a column whose widest whole value
    // needs 72, the column ends at 72. Asked for 100, it stays at 100.
    mColWidths[size_t(col)] = to16(width);
    // A width set by the program never cuts a whole column's header or values.
    alargaAColuna(col);
    Refresh();
}

// Takes the width as it is, even one that cuts a whole value, which setColWidth() would widen
// again.
void axgrid::larguraPelaMao(int col, int width)
{
    AXG_CHECK(validCol(col));
    mColWidths[size_t(col)] = to16(width);
    Refresh();
}

int axgrid::ColAlign(int col) const
{
    AXG_CHECK_RET(validCol(col), 0);
    return mColAligns[size_t(col)];
}

void axgrid::setColAlign(int col, int align)
{
    AXG_CHECK(validCol(col));
    // 0 is left, 1 centred and 2 right, as the marks in the format string set them; another value
    // is ignored and the old alignment stays.
    if (align < 0 || align > 2)
        return;
    mColAligns[size_t(col)] = qint16(align);
    Refresh();
}

void axgrid::setBorderStyle(int style)
{
    if (style == mBorderStyle)
        return;
    mBorderStyle = style;
    update();
}

void axgrid::setMousePointer(int pointer)
{
    // Kept as given even when it has no cursor below, so the number read or saved is the one that
    // was set.
    mMousePointer = pointer;
    switch (pointer) {
    case 9:
        viewport()->setCursor(Qt::SizeHorCursor);
        break;
    case 7:
        viewport()->setCursor(Qt::SizeVerCursor);
        break;
    case 11:
        viewport()->setCursor(Qt::WaitCursor);
        break;
    default:
        viewport()->unsetCursor();
        break;
    }
}

void axgrid::setBackColor(qint32 colour)
{
    mBackColor = colour;
    ResizeRowArrays(mRows);
    Refresh();
}

void axgrid::setBackColorFixed(qint32 colour)
{
    mBackColorFixed = colour;
    Refresh();
}

void axgrid::setForeColorFixed(qint32 colour)
{
    mForeColorFixed = colour;
    Refresh();
}

void axgrid::setFixedStyle(int style)
{
    if (style == mFixedStyle)
        return;
    mFixedStyle = style;
    Refresh();
}

void axgrid::setFontFixed(const QFont &font)
{
    mFontFixed = font;
    // From now on a change of the grid's font no longer replaces the header font: changeEvent()
    // derives the bold one only while this is false.
    mFontFixedSet = true;
    esqueceMedidas();
    Refresh();
}

void axgrid::setBackColorBkg(qint32 colour)
{
    mBackColorBkg = colour;
    Refresh();
}

void axgrid::changeEvent(QEvent *e)
{
    if (e->type() == QEvent::FontChange) {
        mFont = font();
        if (!mFontFixedSet) {
            mFontFixed = font();
            mFontFixed.setBold(true);
        }
        // Cached widths belong to the old fonts, so they go before the repaint that would use
        // them.
        mMWidthCache.clear();
        esqueceMedidas();
        Refresh();
    }
    QAbstractScrollArea::changeEvent(e);
}

// --- columns of whole values

bool axgrid::ColInteira(int col) const
{
    // Checks its own array too, because validCol() looks only at the size of the width array.
    return validCol(col) && size_t(col) < mColInteira.size() && mColInteira[size_t(col)];
}

void axgrid::setColInteira(int col, bool on)
{
    AXG_CHECK(validCol(col));
    mColInteira[size_t(col)] = on;
    // Turning the option off does not narrow the column; turning it on measures the texts already
    // there and repaints only if one of them needed more room.
    if (!on)
        return;
    if (alargaAColuna(col))
        Refresh();
}

void axgrid::poeTexto(int col, int row, const QString &text)
{
    // Stored before measuring, since the measuring looks the cell up again, for its own font and
    // for the column's header text. A refresh follows only when the column grew.
    mCells.setText(col, row, text);
    if (alargaAoTexto(col, row, text))
        Refresh();
}

namespace {

// Where the digits starting at i end, with at most maximo of them; i when
// there is none.
qsizetype aposDigitos(QStringView t, qsizetype i, qsizetype maximo = -1)
{
    qsizetype fim = i;
    // Only the digits 0 to 9 count. With maximo 2, "2024" read from 0 stops at 2; a negative
    // maximo sets no limit.
    while (fim < t.size() && t[fim] >= u'0' && t[fim] <= u'9' && (maximo < 0 || fim - i < maximo))
        ++fim;
    return fim;
}

// A date "d/m/yy" to "dd/mm/yyyy" with a time "h:mm" or "hh:mm:ss".
bool dataEHora(QStringView t)
{
    qsizetype i = 0;
    // Reads minimo to maximo digits and then the character depois, where a null one asks for none.
    // On success i moves past both; on failure it stays where it was.
    const auto parte = [&](qsizetype minimo, qsizetype maximo, QChar depois) {
        const qsizetype fim = aposDigitos(t, i, maximo);
        if (fim - i < minimo || (!depois.isNull() && (fim >= t.size() || t[fim] != depois)))
            return false;
        i = depois.isNull() ? fim : fim + 1;
        return true;
    };
    // Only the shape is tested, not whether the date exists. In "5/3/24 8:15" i goes to 2, 4, 7, 9
    // and 11, the text's length, so it is accepted without seconds.
    if (!parte(1, 2, u'/') || !parte(1, 2, u'/') || !parte(2, 4, u' ') || !parte(1, 2, u':') || !parte(2, 2, QChar()))
        return false;
    if (i == t.size())
        return true;
    // Something follows the minutes: it must be a colon with exactly two digits up to the end, as
    // in "8:15:30".
    ++i;
    return t[i - 1] == u':' && parte(2, 2, QChar()) && i == t.size();
}

} // namespace

/** How wide a text of digits and the signs between them ("-+.,/: ") is in
 *  one font, from the widths of its characters, without laying it out:
 *  exact where the font kerns no pair of them (the usual case: digits of
 *  one width), else at most that much wider. Made once per font, for every
 *  grid: a grid filled with dates and numbers asks it of every value. */
class axgrid::LarguraDeValores
{
public:
    explicit LarguraDeValores(const QFontMetricsF &fm)
    {
        // -1 marks a character that was not measured, which makes cota() give up on the text.
        mLargura.fill(-1);
        const QString letras = QStringLiteral("0123456789-+.,/: ");
        for (const QChar c : letras)
            mLargura[c.unicode()] = fm.horizontalAdvance(QString(c));
        // Measures the 17 characters in their 289 ordered pairs and keeps the largest excess over
        // the two single widths. It starts at 0, so pairs that kern closer never lower the limit.
        for (const QChar a : letras)
            for (const QChar b : letras)
                mAlemDoPar = std::max(mAlemDoPar, fm.horizontalAdvance(QString(a) + b) - mLargura[a.unicode()]
                                                      - mLargura[b.unicode()]);
    }
    /** The most text is wide laid out in the font; -1 when it holds
     *  another character. */
    qreal cota(QStringView text) const
    {
        qreal soma = 0;
        for (const QChar c : text) {
            // The size test comes first: a character beyond the 128 entries must not be used as an
            // index.
            if (c.unicode() >= mLargura.size() || mLargura[c.unicode()] < 0)
                return -1;
            soma += mLargura[c.unicode()];
        }
        // One excess for each pair of neighbours: characters 7, 3 and 7 wide with an excess of 0.5
        // give 17 + 2 × 0.5 = 18. The max keeps an empty text at 0 instead of subtracting one
        // excess.
        return soma + mAlemDoPar * qreal(std::max<qsizetype>(text.size() - 1, 0));
    }

    static std::shared_ptr<const LarguraDeValores> daFonte(const QFont &fonte)
    {
        static QHash<QString, std::shared_ptr<const LarguraDeValores>> feitas;
        // The lookup inserts an empty entry for a new font, filled just below. The reference stays
        // good meanwhile, as nothing else is added to the hash while the widths are measured.
        std::shared_ptr<const LarguraDeValores> &feita = feitas[fonte.key()];
        if (!feita)
            feita = std::make_shared<const LarguraDeValores>(QFontMetricsF(fonte));
        return feita;
    }

private:
    std::array<qreal, 128> mLargura{};
    qreal mAlemDoPar = 0; // the most a pair is laid out wider than its two characters
};

bool axgrid::valorInteiro(QStringView text)
{
    // A date (and time), a registration "NR.AA", a code, a number, a
    // document number: read in part, each reads as another. Read on every
    // cell a grid is filled with: no copy, no pattern.
    const QStringView t = text.trimmed();
    // In "-1.234,56" the sign is skipped, the groups end at 2, 6 and 9, and 9 is the length: a
    // whole value.
    qsizetype i = t.startsWith(u'-') || t.startsWith(u'+') ? 1 : 0;
    // Digits, groups of them after a point, comma, slash or dash.
    for (;;) {
        const qsizetype fim = aposDigitos(t, i);
        // A group without digits ends the number form: an empty text, or "12-" with nothing after
        // the dash, gets here and is refused by the date test too.
        if (fim == i)
            break;
        if (fim == t.size())
            return true;
        const QChar sinal = t[fim];
        if (sinal != u'.' && sinal != u',' && sinal != u'/' && sinal != u'-')
            break;
        i = fim + 1;
    }
    // Starts again from the beginning of t, because a date with a time stops the loop above at its
    // blank.
    return dataEHora(t);
}

// Built on first use and kept; the reference returned is good until esqueceMedidas() drops the
// object.
const QFontMetricsF &axgrid::medidas(bool titulo) const
{
    std::unique_ptr<QFontMetricsF> &m = titulo ? mMedidasTitulo : mMedidasDados;
    if (!m)
        m = std::make_unique<QFontMetricsF>(titulo ? mFontFixed : mFont);
    return *m;
}

// Has to run after each change of mFont or mFontFixed. Otherwise columns would go on being sized
// with the old font's widths, as none of these caches checks the font again.
void axgrid::esqueceMedidas()
{
    mMedidasDados.reset();
    mMedidasTitulo.reset();
    mTitulosMedidos.clear();
    mLarguraDeValores.reset();
}

// True means the text surely fits; false means only that it has to be measured. It assumes a data
// cell, as the widths used are those of mFont, and a column the caller has already checked.
bool axgrid::cabeSemMedir(int col, int row, const QString &text) const
{
    // Laid out only when it might not fit: the same column filled with
    // values of one width is measured once. A cell of its own font is
    // measured in it.
    const axgridCell *celula = mCells.guardada(col, row);
    if (celula && !celula->FontName.isEmpty())
        return false;
    if (!mLarguraDeValores)
        mLarguraDeValores = LarguraDeValores::daFonte(mFont);
    const qreal cota = mLarguraDeValores->cota(text);
    const int largura = mColWidths[size_t(col)];
    // A limit of 41.2 needs 42 plus the margin on both sides. The header is compared last, so it
    // is not measured when the value alone already fails the test.
    return cota >= 0 && largura >= int(std::ceil(cota)) + 2 * MargemTexto && largura >= larguraDoTitulo(col);
}

int axgrid::larguraDoTexto(int col, int row, const QString &text) const
{
    // A cell of its own font is rare: measured in it each time.
    const axgridCell *celula = mCells.guardada(col, row);
    std::unique_ptr<QFontMetricsF> propria;
    if (celula && !celula->FontName.isEmpty())
        propria = std::make_unique<QFontMetricsF>(fonteDaCelula(col, row));
    // Header cells are measured in the header font, the others in the grid's; a font of the cell's
    // own goes before both.
    const QFontMetricsF &fm = propria ? *propria : medidas(row < 1 || col < 1);
    qreal maior = 0;
    if (!text.contains(QLatin1Char('\n'))) {
        maior = fm.horizontalAdvance(text);
    } else {
        // Line breaks in the text make separate lines, and the widest one decides.
        for (const QString &linha : text.split(QLatin1Char('\n')))
            maior = std::max(maior, fm.horizontalAdvance(linha));
    }
    // Rounded up, so that a fraction of a pixel does not cut the last character: 50.3 counts as
    // 51, plus the margins.
    return int(std::ceil(maior)) + 2 * MargemTexto;
}

int axgrid::larguraDoTitulo(int col) const
{
    const axgridCell *celula = mCells.guardada(col, 0);
    const QString texto = celula ? celula->Text : QString();
    // A header with its own font skips the cache, which compares the text but would not notice a
    // change of that font.
    if (celula && !celula->FontName.isEmpty())
        return larguraDoTexto(col, 0, texto);
    if (size_t(col) >= mTitulosMedidos.size())
        mTitulosMedidos.resize(size_t(col) + 1);
    TituloMedido &medido = mTitulosMedidos[size_t(col)];
    // Measured again when the entry has no width yet or the caption differs from the one measured,
    // so setting a header text needs no call to clear the cache.
    if (medido.largura < 0 || medido.texto != texto) {
        medido.texto = texto;
        medido.largura = larguraDoTexto(col, 0, texto);
    }
    return medido.largura;
}

int axgrid::larguraInteira(int col, int row, const QString &text) const
{
    // A column of whole values, or a value of that kind in any column, shows
    // whole and under its whole header; other text may wrap, and a word too
    // long for its cell ends in "…".
    if (row < 1 || col < 1 || text.isEmpty() || !(ColInteira(col) || valorInteiro(text)))
        return 0;
    return std::max(larguraDoTexto(col, row, text), larguraDoTitulo(col));
}

// Only ever widens, and tells whether it did; repainting is left to the caller, so that a whole
// column can be gone through with one refresh.
bool axgrid::alargaAoTexto(int col, int row, const QString &text)
{
    if (!validCol(col))
        return false;
    // The quick way out for a grid being filled: a value that surely fits is not laid out at all.
    if (row >= 1 && col >= 1 && !text.isEmpty() && cabeSemMedir(col, row, text))
        return false;
    int precisa = larguraInteira(col, row, text);
    // A header put over a column of whole values shows whole too.
    if (row == 0 && !text.isEmpty() && ColInteira(col))
        precisa = larguraDoTexto(col, 0, text);
    // With a width of 64, a value that needs 70 and a header that needs 80, the column goes to 80.
    if (mColWidths[size_t(col)] >= precisa)
        return false;
    mColWidths[size_t(col)] = to16(precisa);
    return true;
}

bool axgrid::alargaAColuna(int col)
{
    // A row never written has no text: nothing to widen to.
    bool cresceu = false;
    for (int r = 0; r <= mRows; ++r)
        if (const axgridCell *celula = mCells.guardada(col, r))
            cresceu = alargaAoTexto(col, r, celula->Text) || cresceu;
    return cresceu;
}

QFont axgrid::fonteDaCelula(int col, int row) const
{
    const axgridCell c = mCells.cell(col, row);
    // Without a font name the cell's size and style flags are not looked at, and the grid's or the
    // header's font is returned.
    if (c.FontName.isEmpty())
        return row >= 1 && col >= 1 ? mFont : mFontFixed;
    QFont f(c.FontName);
    // Qt refuses a point size of zero or less, so a cell without a usable size gets 1.
    f.setPointSize(std::max<int>(1, c.FontSize));
    f.setBold(c.FontBold);
    f.setItalic(c.FontItalic);
    f.setUnderline(c.FontUnderline);
    f.setStrikeOut(c.FontStrikethru);
    return f;
}

// --- format string and set-up

int axgrid::baseTextWidth(const QString &text) const
{
    return qRound(QFontMetricsF(font()).horizontalAdvance(text));
}

void axgrid::setFormatString(const QString &text)
{
    mFormatString = text;
    // The lookups go with the old format, so a caller adds its lookups after setting the format
    // string, as ReadProperties() does.
    ClearLookups();
    ApplyFormatString();
    Refresh();
}

// Reads captions separated by "|"; the first ";" switches from column captions to row captions for
// the rest of the string. "<Nome|>Valor;A|B" names column 1 "Nome" on the left and column 2
// "Valor" on the right, then puts "A" and "B" in column 0 of rows 1 and 2. Missing columns and
// rows are added on the way.
void axgrid::ApplyFormatString()
{
    const QString &s = mFormatString;
    int c = 1;
    int r = 1;
    bool rowMode = false;

    auto resetColumn = [this](int col) {
        if (!validCol(col))
            return; // an empty item past the last column has nothing to reset
        // Written straight to the store, not through poeTexto(), so that clearing or setting a
        // caption here does not widen the column.
        mCells.setText(col, 0, QString());
        mColWidths[size_t(col)] = 64;
    };
    auto handle = [&](const QString &item) {
        if (item.isEmpty()) {
            resetColumn(c);
            ++c;
            return;
        }
        if (!rowMode) {
            if (mCols < c)
                setCols(c);
            QString rest = item;
            int align = 0;
            const QChar first = item.at(0);
            if (first == QLatin1Char('<') || first == QLatin1Char('^') || first == QLatin1Char('>')) {
                align = first == QLatin1Char('<') ? 0 : first == QLatin1Char('^') ? 1 : 2;
                rest = item.mid(1);
            }
            mColAligns[size_t(c)] = qint16(align);
            // Measured before the blanks at the end are trimmed: blanks after a caption in the
            // format string serve to make its column wider, though they are not stored.
            mColWidths[size_t(c)] = to16(baseTextWidth(rest) + 5);
            mCells.setText(c, 0, rightTrimmed(rest));
            ++c;
        } else {
            if (mRows < r)
                setRows(r);
            const int w = baseTextWidth(item) + 5;
            // Column 0 only grows here, so it ends wide enough for the longest row caption read so
            // far.
            if (w > mColWidths[0])
                mColWidths[0] = to16(w);
            mCells.setText(0, r, rightTrimmed(item));
            ++r;
            c = 0;
        }
    };

    QString item;
    bool endsWithSeparator = false;
    for (QChar ch : s) {
        if (ch == QLatin1Char('|') || ch == QLatin1Char(';')) {
            handle(item);
            item.clear();
            if (ch == QLatin1Char(';'))
                rowMode = true;
            endsWithSeparator = true;
        } else {
            item += ch;
            endsWithSeparator = false;
        }
    }
    // An empty string, or one that ends in a separator, has no open item left and leaves the
    // remaining columns and rows alone.
    if (s.isEmpty() || endsWithSeparator)
        return;
    handle(item);
    if (!rowMode) {
        // Columns past the last one named lose their caption and go back to width 64: "A|B" on
        // five columns ends with c at 3 and resets 3 to 5. Their alignment is kept.
        for (int col = c; col <= mCols; ++col)
            resetColumn(col);
    } else {
        for (int row = r; row <= mRows; ++row)
            mCells.setText(0, row, QString());
        if (r <= mRows)
            resetColumn(0);
    }
}

void axgrid::AutoSetup(int NRows, int NCols, bool vRowHeader, bool vColHeader,
                       const QString &vFormatString)
{
    // Set directly and not through setRedraw(), so no frozen picture is made; the grid is painted
    // once at the end. Painting is on afterwards, even if it was off before the call.
    mRedraw = false;
    // Negative counts are taken as 0, which setRows() and setCols() would otherwise reject. Both
    // counts come before the format string, which adds to them if it names more.
    setRows(std::max(0, NRows));
    setCols(std::max(0, NCols));
    mRowHeader = vRowHeader;
    mColHeader = vColHeader;
    mFormatString = vFormatString;
    ClearLookups();
    ApplyFormatString();
    mRedraw = true;
    Refresh();
}

void axgrid::CollectSizingEdges()
{
    if (!mAllowUserResizing)
        return;
    mColEdges.clear();
    mRowEdges.clear();
    const int limit = surfaceWidth();
    int pos = 0;
    if (mRowHeader) {
        pos = ColWidth(0);
        mColEdges.append(pos);
    }
    for (int c = std::max(1, mLeftCol); c <= mCols; ++c) {
        // Each column is followed by one pixel of its own: with a row header of 32 and two columns
        // of 64, the edges are 32, 97 and 162.
        pos += ColWidth(c) + 1;
        // Edges beyond the surface cannot be reached with the mouse, and those further on lie even
        // more to the right.
        if (pos > limit)
            break;
        mColEdges.append(pos);
    }
}

bool axgrid::RowEmpty(int row) const
{
    for (int c = 1; c <= mCols; ++c) {
        // Goes through TextMatrix(), so with item data in use a lookup text without a match counts
        // as empty. Column 0 is not looked at.
        if (!TextMatrix(row, c).trimmed().isEmpty())
            return false;
    }
    return true;
}

// --- rows added and removed

void axgrid::AddItem(const QString &RowData)
{
    bool cancel = false;
    emit BeforeAddRow(cancel);
    if (cancel)
        return;
    int target;
    // With mAutoNewRow the last row is the blank one kept for the next entry: with 3 rows the data
    // goes into row 3 and a blank row 4 is added below. In a grid without rows, row 1 is created
    // first.
    if (mRows > 0 && mAutoNewRow) {
        target = mRows;
    } else {
        setRows(mRows + 1);
        target = mRows;
    }
    const QStringList fields = RowData.split(QLatin1Char('\t'));
    for (int i = 0; i < fields.size(); ++i) {
        const bool last = i == fields.size() - 1;
        // An empty last field, as a closing tab leaves, ends the row without touching its column;
        // an empty field in the middle is written and clears its cell.
        if (last && fields.at(i).isEmpty())
            break;
        if (i + 1 > mCols)
            break; // more fields than columns: the rest has nowhere to go
        setTextMatrix(target, i + 1, fields.at(i));
    }
    if (mAutoNewRow)
        setRows(mRows + 1);
    Refresh();
    mCmdLookup->hide();
    mCmdButton->hide();
    int row = mRows;
    emit AfterAddRow(row);
}

void axgrid::removeRowCells(int row)
{
    mCells.Remove(row);
    // Called with the smaller count while mRows still holds the old one, as ResizeRowArrays()
    // expects.
    ResizeRowArrays(mRows - 1);
    --mRows;
    mScrV->setMaximum(std::max(1, mRows));
    // When the last row goes, the current row and the two others kept here step back to the new
    // last one: 5 becomes 4 in a grid left with 4 rows.
    mRow = std::min(mRow, mRows);
    mRow1 = std::min(mRow1, mRows);
    mRow2 = std::min(mRow2, mRows);
}

void axgrid::RemoveItem(int iRow)
{
    removeItem(iRow, false);
}

bool axgrid::RemoveItemWithBookmark(int iRow)
{
    return removeItem(iRow, true);
}

bool axgrid::removeItem(int iRow, bool moveBookmarks)
{
    if (mRows == 0)
        return false;
    int row = iRow;
    bool cancel = false;
    emit BeforeDeleteRow(row, cancel);
    if (cancel)
        return false;
    // Tested after the signal, so a cancelled request never gets here, and on row as the signal
    // left it. The header row 0 is refused.
    AXG_CHECK_RET(row >= 1 && row <= mRows, false);
    if (moveBookmarks) {
        // The last slot goes when the row arrays shrink.
        mRowBookmarks.erase(mRowBookmarks.begin() + row);
        mRowBookmarks.emplace_back();
    }
    removeRowCells(row);
    Refresh();
    mCmdLookup->hide();
    mCmdButton->hide();
    emit AfterDeleteRow(row);
    return true;
}

// Removes the data rows without the signals of a row removal; columns, widths and the header row
// stay.
void axgrid::Clear()
{
    if (mRows > 0) {
        // Removing the first row until none is left ends with only the header
        // row: the same as cutting the arrays at once.
        mCells.setRows(0);
        mRowHeights.resize(1);
        mRowBookmarks.resize(1);
        mRows = 0;
        mRow = std::min(mRow, 0);
        mRow1 = std::min(mRow1, 0);
        mRow2 = std::min(mRow2, 0);
        mScrV->setMaximum(1);
    }
    Refresh();
}

void axgrid::SetFocus()
{
    setFocus(Qt::OtherFocusReason);
}

// --- saved settings

void axgrid::ReadProperties(QSettings &s)
{
    auto num = [&s](const char *key, qint64 absent) {
        return s.value(QLatin1String(key), absent).toLongLong();
    };
    auto flag = [&s](const char *key, bool absent) {
        return s.value(QLatin1String(key), absent).toBool();
    };
    QWidget *container = parentWidget();
    const QFont containerFont = container ? container->font() : QApplication::font();

    // The counts come before the current cell, which refers to them. The value given for an absent
    // key has to equal the one WriteProperties() leaves out: it does not save 10 rows, and 10 is
    // what is read here.
    setRows(int(num("Rows", 10)));
    setCols(int(num("Cols", 10)));
    setRow(int(num("Row", 1)));
    setCol(int(num("Col", 1)));
    setShowGrid(flag("ShowGrid", true));
    setGridSolid(flag("GridSolid", true));
    setGridLineColor(qint32(num("GridLineColor", qint32(0x8000000F))));
    setRedraw(flag("Redraw", true));
    setBorderStyle(int(num("BorderStyle", 1)));
    setMousePointer(int(num("MousePointer", 0)));
    mDAOMode = flag("DAO", false);
    setAllowSelection(flag("AllowSelection", true));
    setBackColor(qint32(num("BackColor", 0xFFFFFF)));
    setBackColorFixed(qint32(num("BackColorFixed", qint32(0x8000000F))));
    setForeColor(qint32(num("ForeColor", qint32(0x80000012))));
    setForeColorFixed(qint32(num("ForeColorFixed", qint32(0x80000012))));
    setFixedStyle(int(num("FixedStyle", 1)));
    setColHeader(flag("ColHeader", true));
    setRowHeader(flag("RowHeader", true));
    setSelectionMode(int(num("SelectionMode", 0)));
    setEnabled(flag("Enabled", true));
    QFont f = containerFont;
    if (s.contains(QStringLiteral("Font")))
        f.fromString(s.value(QStringLiteral("Font")).toString());
    // Set before the header font: the change of the grid's font may derive a bold header font,
    // which setFontFixed() then replaces.
    setFont(f);
    QFont ff = containerFont;
    if (s.contains(QStringLiteral("FontFixed")))
        ff.fromString(s.value(QStringLiteral("FontFixed")).toString());
    setFontFixed(ff);
    setBackColorBkg(qint32(num("BackColorBkg", 0x808080)));
    setAllowUserResizing(flag("AllowUserResizing", true));
    setFormatString(s.value(QStringLiteral("FormatString"), QString()).toString());
    setAutoNewRow(flag("AutoNewRow", false));
    setAutoHeightRow(flag("AutoHeightRow", true));
    setListBoxRows(int(num("ListBoxRows", 6)));
    setUseItemData(flag("UseItemData", false));
    const int count = int(num("Count", 0));
    // Read after the format string, since setFormatString() clears the lookups. The saved entries
    // count from 1 and carry no item number, so they come back with 0.
    for (int i = 1; i <= count; ++i) {
        const int col = s.value(QStringLiteral("Column%1").arg(i)).toInt();
        const QString value = s.value(QStringLiteral("Value%1").arg(i)).toString();
        AddLookup(col, value, 0);
    }
    ApplyFormatString();
    Refresh();
}

void axgrid::WriteProperties(QSettings &s, bool designMode) const
{
    auto put = [&s](const char *key, const QVariant &v, const QVariant &omitted, bool always) {
        // A value equal to the default is removed and not just skipped, or an older one would stay
        // in the store and be read next time. With always set, the value is written even then.
        if (!always && v == omitted)
            s.remove(QLatin1String(key));
        else
            s.setValue(QLatin1String(key), v);
    };
    QWidget *container = parentWidget();
    const QFont containerFont = container ? container->font() : QApplication::font();

    put("Rows", mRows, 10, false);
    put("Cols", mCols, 10, false);
    put("Row", mRow, 1, false);
    put("Col", mCol, 1, false);
    put("ShowGrid", mShowGrid, true, true);
    put("GridSolid", mGridSolid, true, true);
    put("GridLineColor", mGridLineColor, 0, true);
    put("Redraw", mRedraw, true, true);
    put("BorderStyle", mBorderStyle, 1, false);
    put("MousePointer", mMousePointer, 0, false);
    put("DAO", mDAOMode, false, false);
    put("AllowSelection", mAllowSelection, true, false);
    put("BackColor", mBackColor, 0xFFFFFF, false);
    put("BackColorFixed", mBackColorFixed, qint32(0x8000000F), false);
    put("ForeColor", mForeColor, qint32(0x80000012), false);
    put("ForeColorFixed", mForeColorFixed, qint32(0x80000012), false);
    put("FixedStyle", mFixedStyle, 1, false);
    put("ColHeader", mColHeader, true, false);
    put("RowHeader", mRowHeader, true, false);
    put("SelectionMode", mSelectionMode, 0, false);
    put("Enabled", isEnabled(), true, false);
    // Compared with the container's font: a grid that shares it saves nothing, and on reading
    // takes whatever font its container has then.
    put("Font", mFont.toString(), containerFont.toString(), false);
    put("FontFixed", mFontFixed.toString(), containerFont.toString(), false);
    put("BackColorBkg", mBackColorBkg, 0x808080, false);
    put("AllowUserResizing", mAllowUserResizing, true, false);
    put("FormatString", mFormatString, QString(), false);
    put("AutoNewRow", mAutoNewRow, false, false);
    put("AutoHeightRow", mAutoHeightRow, true, false);
    put("ListBoxRows", mListBoxRows, 6, false);
    put("UseItemData", mUseItemData, false, false);
    // Lookups are written in design mode alone; otherwise those already in the store are left as
    // they are.
    if (designMode) {
        put("Count", int(mLookups.size()), 0, false);
        for (int i = 0; i < mLookups.size(); ++i) {
            s.setValue(QStringLiteral("Column%1").arg(i + 1), mLookups.at(i).Column());
            s.setValue(QStringLiteral("Value%1").arg(i + 1), mLookups.at(i).value());
        }
    }
}

void axgrid::loadSettings(const QString &key)
{
    QSettings s(QStringLiteral("Zelbo"), QStringLiteral("Zelbo"));
    // The group keeps the entries of one key apart from the others, so loading has to use the key
    // that saveSettings() was given.
    s.beginGroup(key);
    ReadProperties(s);
    s.endGroup();
}

void axgrid::saveSettings(const QString &key) const
{
    QSettings s(QStringLiteral("Zelbo"), QStringLiteral("Zelbo"));
    s.beginGroup(key);
    // Passes false, so the lookups are not part of what is saved here.
    WriteProperties(s, false);
    s.endGroup();
}
