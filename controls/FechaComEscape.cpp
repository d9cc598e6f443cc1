/*
 * Binds Escape to closing a window, through a shortcut that the window owns.
 */
#include "controls/FechaComEscape.h"

#include <QMdiSubWindow>
#include <QShortcut>
#include <QWidget>

void FechaComEscape(QWidget *janela)
{
    auto *atalho = new QShortcut(QKeySequence(Qt::Key_Escape), janela);
    // Focus must be in janela or a child, so Escape pressed in another window leaves this one
    // open.
    atalho->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(atalho, &QShortcut::activated, janela, [janela] {
        if (auto *moldura = qobject_cast<QMdiSubWindow *>(janela->parentWidget()))
            moldura->close();
        else
            janela->close();
    });
}
