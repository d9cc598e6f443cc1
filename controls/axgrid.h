#pragma once

#include "controls/axgridCells.h"
#include "platform/db/Recordset.h"

#include <QAbstractScrollArea>
#include <QFont>
#include <QHash>
#include <QPixmap>
#include <QList>
#include <QVariant>

#include <memory>
#include <vector>

class QFontMetricsF;
class QListWidget;
class QPainter;
class QScrollBar;
class QSettings;
class QTimer;
class QToolButton;
class axgridEditor;

/** The system's owner-drawn grid: text cells with an optional header row and
 *  header column, in-place editing with key masks, check-box columns, a cell
 *  button, drop-down lookup lists, block selection, column resizing with the
 *  mouse, and a mode that shows the rows of a record set directly (DAO).
 *
 *  Rows 1..rows() and columns 1..Cols() are data; row 0 is the header row and
 *  column 0 the header column. Cell formats take the column first
 *  (CellBackColor(col, row)); TextMatrix takes the row first.
 *
 *  Events are signals whose arguments are references: a handler may change
 *  them (Cancel, the key code) and the grid goes on with what it leaves. Mouse
 *  events are raised after the grid acted; key events before, and the grid
 *  then acts on the key code the handler left (0 = nothing). Colours are
 *  32-bit &HBBGGRR values; a value with the top bit set names a system colour. */
class axgrid : public QAbstractScrollArea
{
    Q_OBJECT

public:
    /** Room left between a cell's edges and its text, on either side. */
    static constexpr int MargemTexto = 2;

    explicit axgrid(QWidget *parent = nullptr);
    ~axgrid() override;

    // --- model (rows, columns, current cell, texts)
    RecordsetPtr Recordset() const { return mRecordset; }
    void setRecordset(const RecordsetPtr &rs) { mRecordset = rs; }
    int rows() const { return mRows; }
    void setRows(int n);
    int Cols() const { return mCols; }
    void setCols(int n);
    void Refresh();
    bool colHeader() const { return mColHeader; }
    void setColHeader(bool on);
    bool RowHeader() const { return mRowHeader; }
    void setRowHeader(bool on);

    qint32 CellBackColor(int col, int row) const;
    void setCellBackColor(int col, int row, qint32 colour);
    qint32 CellForeColor(int col, int row) const;
    void setCellForeColor(int col, int row, qint32 colour);
    QString CellFontName(int col, int row) const;
    void setCellFontName(int col, int row, const QString &name);
    bool CellFontBold(int col, int row) const;
    void setCellFontBold(int col, int row, bool on);
    bool CellFontItalic(int col, int row) const;
    void setCellFontItalic(int col, int row, bool on);
    bool CellFontUnderline(int col, int row) const;
    void setCellFontUnderline(int col, int row, bool on);
    bool CellFontStrikeThru(int col, int row) const;
    void setCellFontStrikeThru(int col, int row, bool on);
    int CellFontSize(int col, int row) const;
    void setCellFontSize(int col, int row, int size);

    int TopRow() const { return mTopRow; }
    void setTopRow(int r) { mTopRow = r; }
    int LeftCol() const { return mLeftCol; }
    void setLeftCol(int c);
    bool ShowGrid() const { return mShowGrid; }
    void setShowGrid(bool on);
    bool GridSolid() const { return mGridSolid; }
    void setGridSolid(bool on);
    void HChange();
    void VChange();

    int Row() const { return mRow; }
    void setRow(int r);
    int Col() const { return mCol; }
    void setCol(int c);
    /** Makes (row, col) the current cell and opens its editor, as a double
     *  click would (BeforeEdit may still cancel). A cell whose column does not
     *  allow editing opens nothing. */
    void EditCell(int row, int col);
    QString Text() const;
    void setText(const QString &text);
    QString TextMatrix(int row, int col) const;
    void setTextMatrix(int row, int col, const QString &text);
    bool Redraw() const { return mRedraw; }
    void setRedraw(bool on);
    qint32 GridLineColor() const { return mGridLineColor; }
    void setGridLineColor(qint32 colour);

    // --- selection
    int GetColWidth(int col) const { return ColWidth(col); }
    void SetColWidth(int col, int width);
    bool BlockSelected() const { return mRow1 != mRow2 || mCol1 != mCol2; }
    int Row1() const { return mRow1; }
    void setRow1(int v) { mRow1 = v; }
    int Col1() const { return mCol1; }
    void setCol1(int v) { mCol1 = v; }
    int Row2() const { return mRow2; }
    void setRow2(int v) { mRow2 = v; }
    int Col2() const { return mCol2; }
    void setCol2(int v) { mCol2 = v; }

    // --- layout and appearance
    int RowHeight(int row) const;
    void setRowHeight(int row, int height);
    QVariant RowBookmark(int row) const;
    void setRowBookmark(int row, const QVariant &mark);
    int ColWidth(int col) const;
    void setColWidth(int col, int width);
    int ColAlign(int col) const;
    void setColAlign(int col, int align);
    int BorderStyle() const { return mBorderStyle; }
    void setBorderStyle(int style);
    int MousePointer() const { return mMousePointer; }
    void setMousePointer(int pointer);
    void setDAO(bool on);
    bool AllowSelection() const { return mAllowSelection; }
    void setAllowSelection(bool on) { mAllowSelection = on; }
    qint32 BackColor() const { return mBackColor; }
    void setBackColor(qint32 colour);
    qint32 BackColorFixed() const { return mBackColorFixed; }
    void setBackColorFixed(qint32 colour);
    qint32 ForeColor() const { return mForeColor; }
    void setForeColor(qint32 colour) { mForeColor = colour; }
    qint32 ForeColorFixed() const { return mForeColorFixed; }
    void setForeColorFixed(qint32 colour);
    int FixedStyle() const { return mFixedStyle; }
    void setFixedStyle(int style);
    int SelectionMode() const { return mSelectionMode; }
    void setSelectionMode(int mode) { mSelectionMode = mode; }
    bool Enabled() const { return isEnabled(); }
    /** Data-cell font. It follows the widget's font (QWidget::setFont). */
    QFont Font() const { return mFont; }
    /** Header font: the widget's font in bold until set here. */
    QFont FontFixed() const { return mFontFixed; }
    void setFontFixed(const QFont &font);
    qint32 BackColorBkg() const { return mBackColorBkg; }
    void setBackColorBkg(qint32 colour);
    bool AllowUserResizing() const { return mAllowUserResizing; }
    void setAllowUserResizing(bool on) { mAllowUserResizing = on; }
    QString FormatString() const { return mFormatString; }
    void setFormatString(const QString &text);
    void AutoSetup(int NRows, int NCols, bool vRowHeader, bool vColHeader,
                   const QString &vFormatString);
    bool AutoNewRow() const { return mAutoNewRow; }
    void setAutoNewRow(bool on) { mAutoNewRow = on; }
    bool AutoHeightRow() const { return mAutoHeightRow; }
    void setAutoHeightRow(bool on) { mAutoHeightRow = on; }
    bool RowEmpty(int row) const;

    // --- editing
    void AddButton(int col);
    void RemoveButton(int col);
    bool ColHasButton(int col) const;
    void AddLookup(int col, const QString &value, const QVariant &ItemData = QVariant());
    void RemoveLookupValue(int col, const QString &value);
    void RemoveLookup(int col);
    bool ColHasLookup(int col) const;
    bool UseItemData() const { return mUseItemData; }
    void setUseItemData(bool on) { mUseItemData = on; }
    int ListBoxRows() const { return mListBoxRows; }
    void setListBoxRows(int n) { mListBoxRows = n; }
    bool ColAllowEdit(int col) const;
    void setColAllowEdit(int col, bool on);
    int ColMask(int col) const;
    void setColMask(int col, int mask);
    /** Whether the column's values always show whole: a bag label, a code or
     *  a number that is read against a paper or a bag. A text put into such a
     *  column widens it to the text, and the column is never narrower than
     *  its header or its widest value, whatever width the program gives it.
     *  A date, a registration, a code, a number or a document number widens
     *  any column so, to it and its header. (Any data cell too narrow for a
     *  value of one word, such as a column narrowed by hand, shows it ending
     *  in "…".) */
    bool ColInteira(int col) const;
    void setColInteira(int col, bool on);
    /** A cell's text when its cell does not show it whole (wrapped past its
     *  row, or ending in "…"); empty when it shows whole. */
    QString textoCortado(int row, int col) const;
    /** The grid's height that shows every row at once, with no vertical
     *  scroll bar: the header, the grid lines, and the room of the horizontal
     *  bar, which lies over the last row once the columns are wider than the
     *  grid (at any later width too). */
    int alturaInteira() const;

    // --- rows
    void AddItem(const QString &RowData);
    /** Removes the row (BeforeDeleteRow may cancel it or name another); the
     *  cells below move up, the row bookmarks stay where they are. */
    void RemoveItem(int row);
    /** RemoveItem, with the bookmarks of the rows below moving up with their
     *  cells (a row keeps the record it names). Answers whether a row went. */
    bool RemoveItemWithBookmark(int row);
    void Clear();

    // --- host conveniences
    QVariant Tag() const { return mTag; }
    void setTag(const QVariant &tag) { mTag = tag; }
    void SetFocus();

    // --- saved settings
    /** Reads the grid's settings from the current group of settings, with the
     *  defaults of a key that is absent, then applies them. */
    void ReadProperties(QSettings &settings);
    /** Writes the grid's settings into the current group; a key whose value
     *  is its omission default is removed. Lookup items only in design mode. */
    void WriteProperties(QSettings &settings, bool designMode = false) const;
    /** Same through the user's settings of application "Zelbo", group key. */
    void loadSettings(const QString &key);
    void saveSettings(const QString &key) const;

    // --- state read by hosts and tests
    clsCellArray &Cells() { return mCells; }
    const clsCellArray &Cells() const { return mCells; }
    const QList<clsLookup> &Lookups() const { return mLookups; }
    bool Editing() const { return mEditing; }
    bool DAOMode() const { return mDAOMode; }
    bool HScrollNeeded() const { return mHScrollNeeded; }
    bool VScrollNeeded() const { return mVScrollNeeded; }
    int PageRows() const { return mPageRows; }
    int PageCols() const { return mPageCols; }
    int PaintedBottom() const { return mPaintedBottom; }
    int PaintedRight() const { return mPaintedRight; }
    const QList<int> &ColEdges() const { return mColEdges; }
    /** Row under a y of the drawing surface: 0 header row, -1 none. */
    int RowFromY(int y) const;
    /** Column under an x of the drawing surface: 0 header column, -1 none. */
    int ColFromX(int x) const;
    /** Origin of a cell on the drawing surface; outside when past its edge. */
    QPoint CellOrigin(int row, int col, bool *outside = nullptr) const;
    QWidget *picGrid() const;
    QScrollBar *scrHorizontal() const { return mScrH; }
    QScrollBar *scrVertical() const { return mScrV; }
    QWidget *txtEdit() const;
    QListWidget *List1() const { return mList; }
    QToolButton *cmdLookup() const { return mCmdLookup; }
    QToolButton *cmdButton() const { return mCmdButton; }

    /** A 32-bit colour (&HBBGGRR or a system colour code) as a QColor. */
    QColor toQColor(qint32 colour) const;

signals:
    void AfterAddRow(int &Row);
    void AfterDeleteRow(int &Row);
    void AfterEdit(int &Row, int &Col, QString &NewValue);
    void BeforeAddRow(bool &Cancel);
    void BeforeDeleteRow(int &Row, bool &Cancel);
    void BeforeEdit(int &Row, int &Col, bool &Cancel);
    void BtnClick(int &Col);
    void Click();
    void DblClick();
    void KeyDown(int &KeyCode, int &Shift);
    void KeyPress(int &KeyAscii);
    void KeyUp(int &KeyCode, int &Shift);
    void MouseDown(int &Button, int &Shift, float &X, float &Y);
    void MouseMove(int &Button, int &Shift, float &X, float &Y);
    void MouseUp(int &Button, int &Shift, float &X, float &Y);
    void Scroll();      ///< declared, never raised
    void EnterCell();   ///< declared, never raised
    void LeaveCell();   ///< declared, never raised
    void DAOComplete();
    void GotFocus();
    void LostFocus();

protected:
    bool event(QEvent *e) override;
    /** Over a cell that does not show its text whole, the tooltip shows it. */
    bool viewportEvent(QEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void changeEvent(QEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void keyReleaseEvent(QKeyEvent *e) override;
    void scrollContentsBy(int, int) override {}

private:
    friend class axgridEditor;

    // model and layout
    void ResizeColArrays(int n);
    void ResizeRowArrays(int n);
    bool removeItem(int row, bool moveBookmarks);
    void applyKind(int col, int row);
    void ApplyFormatString();
    void CollectSizingEdges();
    int baseTextWidth(const QString &text) const;
    /** The font a cell's text is drawn in. */
    QFont fonteDaCelula(int col, int row) const;
    /** Sets a cell's text, widening its column to it where it must show whole. */
    void poeTexto(int col, int row, const QString &text);
    /** Whether a data text is of the kind that shows whole wherever it is:
     *  a date, a registration, a code, a number, a document number. */
    static bool valorInteiro(QStringView text);
    /** The room a cell's text takes on one line, margins included. */
    int larguraDoTexto(int col, int row, const QString &text) const;
    /** The metrics of the grid's data font (or of its header font), made
     *  once per font: a fill measures every value of the whole kind. */
    const QFontMetricsF &medidas(bool titulo) const;
    /** larguraDoTexto of a column's header, measured again only when its
     *  text or the fonts changed. */
    int larguraDoTitulo(int col) const;
    /** Forgets the metrics and the headers measured: the fonts changed. */
    void esqueceMedidas();
    class LarguraDeValores;
    /** Whether a data cell's text surely fits its column and the column its
     *  header, known without laying the text out. */
    bool cabeSemMedir(int col, int row, const QString &text) const;
    /** The width a data cell's text needs to show whole, with its column's
     *  header: a value of a column of whole values, or of the whole kind; 0
     *  for other text, which may wrap. */
    int larguraInteira(int col, int row, const QString &text) const;
    /** Widens the column to one cell's text where it must show whole; true
     *  when it grew. */
    bool alargaAoTexto(int col, int row, const QString &text);
    /** Widens the column to its header and every value that must show whole. */
    bool alargaAColuna(int col);
    /** A width the user dragged: it may cut, and values then end in "…". */
    void larguraPelaMao(int col, int width);
    bool validCol(int col) const;
    bool validRow(int row) const;
    void removeRowCells(int row);

    // drawing
    struct Pass;
    void paintPass(QPainter *p);
    void passRow(Pass &pass, QPainter *p, int row, int y);
    void passCell(QPainter *p, int row, int col, int x, int y, int w, int h);
    void fetchBoundRow(int row);
    void growRow(int row, int col);
    void drawButtonFace(QPainter &p, int x, int y, int w, int h, int state) const;
    void drawGridLines(QPainter &p);
    void drawFixedEdges(QPainter &p);
    void drawSelection(QPainter &p);
    void drawFocusRect(QPainter &p);
    QRect hilightRect(int r1, int c1, int r2, int c2) const;
    void layoutScrollBars();
    void drawBorder();
    int surfaceWidth() const;
    int surfaceHeight() const;
    int gridLineWidth() const { return mShowGrid ? 1 : 0; }
    int lastRowInView() const;
    int lastColInView() const;

    // One direction of the grid, so that rows and columns are measured by
    // the same code: its sizes, whether it has a header, the first index in
    // view and the last index.
    struct Axis
    {
        int (axgrid::*size)(int) const;
        bool header;
        int first;
        int count;
    };
    Axis rowAxis() const { return {&axgrid::RowHeight, mColHeader, mTopRow, mRows}; }
    Axis colAxis() const { return {&axgrid::ColWidth, mRowHeader, mLeftCol, mCols}; }
    int dataStart(const Axis &axis) const;
    int indexAt(const Axis &axis, int pos) const;
    int originAlong(const Axis &axis, int index, int extent, bool *outside) const;
    int lastInView(const Axis &axis, int extent) const;
    void showSurface();

    // focus mark and editor placement (the state is painted, this places and closes)
    void ToggleFocusRect();
    void redrawCell();

    // input
    /** Acts on a mouse event (grid first), then raises its signal. */
    void mouseAct(QMouseEvent *e, void (axgrid::*act)(int, int, int, int),
                  void (axgrid::*raise)(int &, int &, float &, float &));
    void onMouseDown(int button, int shift, int x, int y);
    void onMouseMove(int button, int shift, int x, int y);
    void onMouseUp(int button, int shift, int x, int y);
    void onDblClick();
    void onKeyDown(int keyCode, int shift);
    void onKeyAscii(int keyAscii);
    /** Empties the current cell of a pick list column (Delete or
     *  Backspace): no entry of the list stands for nothing. Answers whether
     *  the cell was one. */
    bool esvaziaLista();
    void dragStep();
    void releasePressedHeaders();
    void editorClosingStep();
    void toggleCheckCell();
    void scrollStep(QScrollBar *bar, int delta);
    void onFocusChanged(QWidget *old, QWidget *now);
    bool ownsWidget(QWidget *w) const;

    // editing
    bool onEditKeyDown(int keyCode, int shift);
    void BeginEdit(int keyAscii);
    void CommitEdit();
    /** Whether the current cell shows a field of the bound record set. */
    bool celulaLigada() const;
    /** Writes typed into the current cell's field; false, after telling the
     *  user why, when the field refuses it. */
    bool guardaNoRegistro(const QString &typed);
    void PlaceCellButtons();
    void FillLookupList(int col);
    void ClearLookups();
    /** Ends the list's edit, the entry chosen in it put in the cell;
     *  answers whether one was chosen. */
    bool listEnd();
    void listTake();
    /** The list left without Enter or Esc (closed by a click elsewhere, the
     *  focus gone): the entry chosen in it is kept, as Enter keeps it. */
    void listLeft();
    void listClose();
    void hideEditorBehind();
    /** AfterEdit for the current cell with its text. */
    void raiseAfterEdit();
    /** An edit open when the view scrolls keeps what was typed. */
    void commitBeforeScroll();
    void bindRecordset();

    // state (defaults of a grid placed new on a form)
    int mRows = 0;
    int mCols = 0;
    bool mColHeader = true;
    bool mRowHeader = true;
    bool mShowGrid = true;
    bool mGridSolid = true;
    qint32 mGridLineColor = 0xC0C0C0;
    int mRow = 1, mCol = 1;
    int mRow1 = 1, mCol1 = 1, mRow2 = 1, mCol2 = 1;
    int mTopRow = 1, mLeftCol = 1;
    bool mRedraw = true;
    bool mHScrollNeeded = false;
    bool mVScrollNeeded = false;
    int mPaintedBottom = 0;
    int mPaintedRight = 0;
    int mPageRows = 0;
    int mPageCols = 0;
    bool mAutoNewRow = false;
    bool mAutoHeightRow = true;
    bool mAllowSelection = true;
    int mSelectionMode = 0;
    bool mAllowUserResizing = true;
    int mFixedStyle = 1;
    int mBorderStyle = 1;
    int mListBoxRows = 6;
    bool mUseItemData = false;
    QString mFormatString;
    qint32 mBackColor = 0xFFFFFF;
    qint32 mForeColor = qint32(0x80000012);
    qint32 mBackColorFixed = 0xC0C0C0;
    qint32 mForeColorFixed = qint32(0x80000012);
    qint32 mBackColorBkg = 0x808080;
    QFont mFont;
    QFont mFontFixed;
    bool mFontFixedSet = false;
    int mMousePointer = 0;
    QVariant mTag;

    clsCellArray mCells;
    std::vector<qint16> mRowHeights;
    std::vector<QVariant> mRowBookmarks;
    std::vector<qint16> mColWidths;
    std::vector<qint16> mColAligns;
    std::vector<bool> mColEditable;
    std::vector<qint16> mColMasks;
    std::vector<bool> mColInteira;
    QList<clsLookup> mLookups;
    QList<clsButton> mButtons;
    QList<int> mColEdges;
    QList<int> mRowEdges;
    RecordsetPtr mRecordset;
    bool mDAOMode = false;
    bool mDAOSwitchedOff = false;

    bool mEditing = false;
    bool mMouseIsDown = false;
    bool mSizingCol = false;
    bool mSizingRow = false;
    bool mColSelecting = false;
    bool mRowSelecting = false;
    int mSizingEdge = -1;

    // input bookkeeping of this implementation
    bool mDoubleClickRelease = false;
    QPoint mDragPos;
    bool mInCommit = false;
    bool mFocusInside = false; // GotFocus raised, LostFocus not yet

    // parts
    axgridEditor *mEdit = nullptr;
    QScrollBar *mScrH = nullptr;
    QScrollBar *mScrV = nullptr;
    QWidget *mSizer = nullptr;
    QListWidget *mList = nullptr;
    QToolButton *mCmdLookup = nullptr;
    QToolButton *mCmdButton = nullptr;
    QTimer *mDragTimer = nullptr;
    mutable QHash<int, int> mMWidthCache;
    mutable std::unique_ptr<QFontMetricsF> mMedidasDados;
    mutable std::unique_ptr<QFontMetricsF> mMedidasTitulo;
    struct TituloMedido
    {
        QString texto;
        int largura = -1; // -1: not measured
    };
    mutable std::vector<TituloMedido> mTitulosMedidos; // by column
    mutable std::shared_ptr<const LarguraDeValores> mLarguraDeValores; // of mFont
    QPixmap mFrozen; // the picture shown while Redraw is off
};
