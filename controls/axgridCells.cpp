/*
 * Stores cells in a vector of row pointers, where a null pointer stands for a row still at its
 * defaults. The setters go through cellForWrite, which checks the indexes and has materialise fill
 * the row; reads copy a cell or build a default, or take a pointer that may be null. Resizing must
 * keep mData at mRows + 1 slots and each filled row at mCols + 1 cells, because contains checks
 * only those two counts.
 */
#include "controls/axgridCells.h"

clsCellArray::clsCellArray()
{
    mData.resize(1);
}

axgridCell clsCellArray::defaultCell(int col, int row)
{
    axgridCell c;
    const bool header = (row == 0 || col == 0);
    c.FontBold = header;
    c.Style = header ? 1 : 2;
    c.TextAlignVertical = header ? 1 : 0;
    return c;
}

void clsCellArray::setRows(int n)
{
    if (n < 0 || n == mRows)
        return;
    // New slots are null and slots cut off free their cells, so shrinking from 5 rows to 3 and
    // growing back gives rows 4 and 5 their defaults.
    mData.resize(size_t(n) + 1);
    mRows = n;
}

void clsCellArray::setCols(int n)
{
    if (n < 0 || n == mCols)
        return;
    for (size_t r = 0; r < mData.size(); ++r) {
        CellRow *row = mData[r].get();
        if (!row)
            continue;
        const int old = int(row->size()) - 1;
        row->resize(size_t(n) + 1);
        // resize leaves Style at 0 in new cells, so they get the defaults of their position: going
        // from 2 to 4 columns fills 3 and 4.
        for (int c = old + 1; c <= n; ++c)
            (*row)[size_t(c)] = defaultCell(c, int(r));
    }
    mCols = n;
}

void clsCellArray::Remove(int iRow)
{
    if (iRow < 0 || mRows < 1 || iRow >= mRows)
        return;
    // Works downwards so that each row is read before it is overwritten: with 5 rows, Remove(3)
    // copies 4 to 3, then 5 to 4.
    for (int r = iRow + 1; r <= mRows; ++r) {
        CellRow *from = mData[size_t(r)].get();
        CellRow *to = mData[size_t(r - 1)].get();
        if (!from && !to)
            continue;
        if (!to)
            to = materialise(r - 1);
        for (int c = 1; c <= mCols; ++c)
            (*to)[size_t(c)] = from ? (*from)[size_t(c)] : defaultCell(c, r);
    }
}

axgridCell clsCellArray::cell(int col, int row) const
{
    if (contains(col, row)) {
        if (const CellRow *r = mData[size_t(row)].get())
            return (*r)[size_t(col)];
    }
    return defaultCell(col, row);
}

const axgridCell *clsCellArray::guardada(int col, int row) const
{
    if (!contains(col, row))
        return nullptr;
    const CellRow *r = mData[size_t(row)].get();
    return r ? &(*r)[size_t(col)] : nullptr;
}

clsCellArray::CellRow *clsCellArray::materialise(int row)
{
    auto &slot = mData[size_t(row)];
    if (!slot) {
        slot = std::make_unique<CellRow>(size_t(mCols) + 1);
        for (int c = 0; c <= mCols; ++c)
            (*slot)[size_t(c)] = defaultCell(c, row);
    }
    return slot.get();
}

axgridCell *clsCellArray::cellForWrite(int col, int row)
{
    if (!contains(col, row))
        return nullptr;
    return &(*materialise(row))[size_t(col)];
}

void clsCellArray::applyKind(int col, int row)
{
    if (!contains(col, row) || !mData[size_t(row)])
        return;
    axgridCell &c = (*mData[size_t(row)])[size_t(col)];
    // Row 0 is tested first, so the corner cell counts as part of the header row.
    if (row == 0) {
        c.TextAlignVertical = 1;
        c.Style = 1;
    } else if (col == 0) {
        c.TextAlignVertical = 1;
        c.Style = 1;
        c.value = 0;
    } else {
        c.Style = 2;
    }
}

int clsCellArray::allocatedRows() const
{
    int n = 0;
    for (const auto &r : mData)
        n += r ? 1 : 0;
    return n;
}

// An empty Conv leaves plain parentheses round v; the others cast to the narrower type of the
// field.
#define AXG_CELL_SETTER(Name, Type, Field, Conv)            \
    void clsCellArray::Name(int col, int row, Type v)       \
    {                                                       \
        if (axgridCell *c = cellForWrite(col, row))         \
            c->Field = Conv(v);                             \
    }

AXG_CELL_SETTER(setText, const QString &, Text, )
AXG_CELL_SETTER(setFontName, const QString &, FontName, )
AXG_CELL_SETTER(setFontSize, int, FontSize, qint16)
AXG_CELL_SETTER(setFontBold, bool, FontBold, )
AXG_CELL_SETTER(setFontItalic, bool, FontItalic, )
AXG_CELL_SETTER(setFontUnderline, bool, FontUnderline, )
AXG_CELL_SETTER(setFontStrikethru, bool, FontStrikethru, )
AXG_CELL_SETTER(setTextAlign, int, TextAlign, quint8)
AXG_CELL_SETTER(setTextAlignVertical, int, TextAlignVertical, quint8)
AXG_CELL_SETTER(setBackColor, qint32, BackColor, )
AXG_CELL_SETTER(setForeColor, qint32, ForeColor, )
AXG_CELL_SETTER(setStyle, int, Style, quint8)
AXG_CELL_SETTER(setValue, int, value, qint16)

#undef AXG_CELL_SETTER
