/*
 * Filters what the user enters into a grid cell by the mask of the grid's current column.
 * Printable keys go through typeChar, and clipboard text from the paste shortcut, the middle
 * button or the context menu goes through pasteFiltered; both rely on applyMask. The grid is
 * offered each key press first and can consume it. The mask is looked up anew for each entry, so a
 * move to another column changes the filter without the editor being told.
 */
#include "controls/axgridEditor.h"

#include "controls/axgrid.h"
#include "controls/axgridKeys.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

axgridEditor::axgridEditor(axgrid *grid, QWidget *parent) : QLineEdit(parent), mGrid(grid)
{
    setObjectName(QStringLiteral("txtEdit"));
    setFrame(false);
    setAcceptDrops(false); // dropped text would pass no mask
    setDragEnabled(false);
}

int axgridEditor::currentMask() const
{
    return mGrid->ColMask(mGrid->Col());
}

QChar axgridEditor::applyMask(int mask, QChar ch)
{
    switch (mask) {
    case 1:
        return ch.toUpper();
    case 2:
        // isDigit also accepts digits of other scripts; the limit of 128 keeps only 0 to 9.
        if (ch.isDigit() && ch.unicode() < 128)
            return ch;
        // Code 8 passes because typeChar turns it into a deletion. A null QChar means refused.
        return (ch == QLatin1Char('-') || ch == QLatin1Char('.') || ch.unicode() == 8) ? ch : QChar();
    case 3:
        if (ch.isDigit() && ch.unicode() < 128)
            return ch;
        return (ch == QLatin1Char('/') || ch.unicode() == 8) ? ch : QChar();
    default:
        return ch;
    }
}

void axgridEditor::typeChar(QChar ch)
{
    const QChar out = applyMask(currentMask(), ch);
    if (out.isNull())
        return;
    if (out.unicode() == 8)
        backspace();
    else
        insert(QString(out));
}

void axgridEditor::pasteFiltered(const QString &text)
{
    const int mask = currentMask();
    QString out;
    for (QChar ch : text) {
        // Line breaks have no place in a one-line editor, and code 8 would pass the mask and be
        // inserted as text.
        if (ch == QLatin1Char('\n') || ch == QLatin1Char('\r') || ch.unicode() == 8)
            continue;
        const QChar c = applyMask(mask, ch);
        if (!c.isNull())
            out += c;
    }
    insert(out);
}

void axgridEditor::keyPressEvent(QKeyEvent *e)
{
    if (mGrid->onEditKeyDown(axgridKeys::keyCode(e), axgridKeys::shiftMask(e))) {
        e->accept();
        return;
    }
    if (e->matches(QKeySequence::Paste)) {
        if (!isReadOnly())
            pasteFiltered(QApplication::clipboard()->text());
        e->accept();
        return;
    }
    const QString t = e->text();
    // AltGr arrives as Ctrl+Alt and types characters; Ctrl alone is a shortcut.
    const Qt::KeyboardModifiers m = e->modifiers();
    const bool shortcut = (m & Qt::ControlModifier) && !(m & Qt::AltModifier);
    const bool typesChar = t.size() == 1 && t.at(0).isPrint() && !shortcut;
    if (typesChar) {
        typeChar(t.at(0));
        e->accept();
        return;
    }
    QLineEdit::keyPressEvent(e);
}

void axgridEditor::mouseReleaseEvent(QMouseEvent *e)
{
    // The middle button pastes the selection, which must pass the mask too.
    if (e->button() == Qt::MiddleButton && QApplication::clipboard()->supportsSelection()) {
        if (!isReadOnly())
            pasteFiltered(QApplication::clipboard()->text(QClipboard::Selection));
        e->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(e);
}

void axgridEditor::contextMenuEvent(QContextMenuEvent *e)
{
    QMenu *menu = createStandardContextMenu();
    for (QAction *a : menu->actions()) {
        if (a->objectName() == QLatin1String("edit-paste")) {
            // The stock connection must go first, or the action would also paste the unfiltered
            // text.
            disconnect(a, nullptr, nullptr, nullptr);
            connect(a, &QAction::triggered, this,
                    [this] { pasteFiltered(QApplication::clipboard()->text()); });
        }
    }
    // exec returns once the menu has closed, so the menu can be deleted right after it.
    menu->exec(e->globalPos());
    delete menu;
}
