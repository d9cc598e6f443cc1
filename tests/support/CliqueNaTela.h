#pragma once

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPoint>
#include <QTest>
#include <QWindow>

/** A left-button press or release as the window system delivers it: to a
 *  top-level window, at a point of the screen, with the window system's
 *  own time stamp (milliseconds), so that Qt judges a double click by it as
 *  it does a user's, whatever the machine's load. The window is the one the
 *  system finds under the mouse, which a test names: after a dialog closes
 *  under a double click, the window that lay beneath it. */
namespace CliqueNaTela {

inline void envia(QWindow *janela, QEvent::Type tipo, QPoint naTela, ulong instante)
{
    const Qt::MouseButtons botoes = tipo == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
    qt_handleMouseEvent(janela, janela->mapFromGlobal(naTela), naTela, botoes, Qt::LeftButton, tipo, {},
                        int(instante));
    QCoreApplication::processEvents();
}

/** A time stamp after every one QTest gave, leaving room for a few clicks. */
inline ulong instante()
{
    const ulong t = QTest::lastMouseTimestamp + 1000;
    QTest::lastMouseTimestamp = t + 1000;
    return t;
}

} // namespace CliqueNaTela
