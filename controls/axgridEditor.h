#pragma once

#include <QLineEdit>

class axgrid;

/** The grid's in-place cell editor: a borderless line edit whose typed and
 *  pasted characters pass the column's key mask, and whose Enter, Esc, Up and
 *  Down keys end the edit through the grid. */
class axgridEditor : public QLineEdit
{
    Q_OBJECT

public:
    explicit axgridEditor(axgrid *grid, QWidget *parent);

    /** The character after the current mask: upper case for mask 1, dropped
     *  (null) when masks 2 or 3 refuse it. */
    static QChar applyMask(int mask, QChar ch);
    /** Types a character as a key press would: through the mask, at the caret. */
    void typeChar(QChar ch);
    /** Inserts text at the caret, each character through the mask. */
    void pasteFiltered(const QString &text);

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    int currentMask() const;
    axgrid *mGrid;
};
