#pragma once

#include <QString>
#include <QtGlobal>

#include <memory>
#include <vector>

/** The format of one grid cell: its text, its own font and colours, and the
 *  kind the grid gave it (header or data cell). */
struct axgridCell
{
    QString Text;
    QString FontName;            ///< "" = the grid's font
    qint16 FontSize = 9;
    bool FontBold = false;
    bool FontItalic = false;
    bool FontUnderline = false;
    bool FontStrikethru = false;
    quint8 TextAlign = 0;        ///< kept, never used by the grid
    quint8 TextAlignVertical = 0; ///< 0 top, 1 centre, 2 bottom
    qint32 BackColor = -1;       ///< negative = the grid's colour
    qint32 ForeColor = -1;
    quint8 Style = 0;            ///< 1 header cell, 2 data cell
    qint16 value = 0;            ///< header cell: 0 raised, -1 pressed
};

/** Cell store of the grid: rows 0..rows(), each with cells 0..Cols().
 *  Every accessor takes the column first and the row second.
 *
 *  Rows are allocated on first write: a row never written reads as cells with
 *  the defaults of their position (header cells in row 0 and column 0, data
 *  cells elsewhere), so a grid bound to a large record set keeps only the rows
 *  it has shown. Out-of-range indexes read defaults and write nothing. */
class clsCellArray
{
public:
    clsCellArray();

    int rows() const { return mRows; }
    void setRows(int n);
    int Cols() const { return mCols; }
    void setCols(int n);

    /** Moves the data cells (columns 1..Cols) of the rows below iRow up by one;
     *  column 0 and the last row stay, and the store keeps its size. */
    void Remove(int iRow);

    bool contains(int col, int row) const
    {
        return col >= 0 && row >= 0 && col <= mCols && row <= mRows;
    }
    /** The cell (a default one for unwritten rows and bad indexes). */
    axgridCell cell(int col, int row) const;
    /** The cell for writing; null for a bad index. */
    axgridCell *cellForWrite(int col, int row);
    /** The cell as stored, without a copy; null for a cell of a row never
     *  written (it has its defaults) and for a bad index. Valid until the
     *  store changes. */
    const axgridCell *guardada(int col, int row) const;

    QString Text(int col, int row) const { return cell(col, row).Text; }
    void setText(int col, int row, const QString &text);
    QString FontName(int col, int row) const { return cell(col, row).FontName; }
    void setFontName(int col, int row, const QString &name);
    int FontSize(int col, int row) const { return cell(col, row).FontSize; }
    void setFontSize(int col, int row, int size);
    bool FontBold(int col, int row) const { return cell(col, row).FontBold; }
    void setFontBold(int col, int row, bool on);
    bool FontItalic(int col, int row) const { return cell(col, row).FontItalic; }
    void setFontItalic(int col, int row, bool on);
    bool FontUnderline(int col, int row) const { return cell(col, row).FontUnderline; }
    void setFontUnderline(int col, int row, bool on);
    bool FontStrikethru(int col, int row) const { return cell(col, row).FontStrikethru; }
    void setFontStrikethru(int col, int row, bool on);
    int TextAlign(int col, int row) const { return cell(col, row).TextAlign; }
    void setTextAlign(int col, int row, int align);
    int TextAlignVertical(int col, int row) const { return cell(col, row).TextAlignVertical; }
    void setTextAlignVertical(int col, int row, int align);
    qint32 BackColor(int col, int row) const { return cell(col, row).BackColor; }
    void setBackColor(int col, int row, qint32 colour);
    qint32 ForeColor(int col, int row) const { return cell(col, row).ForeColor; }
    void setForeColor(int col, int row, qint32 colour);
    int Style(int col, int row) const { return cell(col, row).Style; }
    void setStyle(int col, int row, int style);
    int value(int col, int row) const { return cell(col, row).value; }
    void setValue(int col, int row, int value);

    /** Gives a cell the kind of its position (style, vertical alignment,
     *  raised header); a row never written already has it. */
    void applyKind(int col, int row);

    /** Number of rows holding cells of their own (for tests and memory checks). */
    int allocatedRows() const;

private:
    using CellRow = std::vector<axgridCell>;
    static axgridCell defaultCell(int col, int row);
    CellRow *materialise(int row);

    int mRows = 0;
    int mCols = 0;
    std::vector<std::unique_ptr<CellRow>> mData; // index = row; null = defaults
};

/** One entry of a column's drop-down list. */
class clsLookup
{
public:
    qint32 ItemData() const { return mItemData; }
    void setItemData(qint32 v) { mItemData = v; }
    QString value() const { return mValue; }
    void setValue(const QString &v) { mValue = v; }
    int Column() const { return mColumn; }
    void setColumn(int c) { mColumn = c; }

private:
    qint32 mItemData = 0;
    QString mValue;
    int mColumn = 0;
};

/** A column that shows the cell button. */
class clsButton
{
public:
    int Column() const { return mColumn; }
    void setColumn(int c) { mColumn = c; }

private:
    int mColumn = 0;
};
