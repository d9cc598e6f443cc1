#pragma once

#include "controls/frmSearch.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPoint>
#include <QTableView>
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

/** The first click of a double click on the search's first row, the row
 *  moved under naTela first: its press at instante and, while the search
 *  is still open, its release 50 ms later. Answers how many of the two the
 *  search took (it closes at the one that picks); 0 without a row. */
inline int primeiroCliqueNaPesquisa(frmSearch &pesquisa, QPoint naTela, ulong instante)
{
    QTableView *grade = pesquisa.grdResultado;
    if (!QTest::qWaitForWindowExposed(&pesquisa) || grade->model()->rowCount() < 1)
        return 0;
    const QPoint celula = grade->visualRect(grade->model()->index(0, 1)).center();
    pesquisa.move(pesquisa.pos() + naTela - grade->viewport()->mapToGlobal(celula));
    QCoreApplication::processEvents();
    int tomados = 0;
    for (const auto &[tipo, quando] : {std::pair{QEvent::MouseButtonPress, instante},
                                       std::pair{QEvent::MouseButtonRelease, instante + 50}}) {
        if (!pesquisa.isVisible())
            break;
        ++tomados;
        envia(pesquisa.windowHandle(), tipo, naTela, quando);
    }
    return tomados;
}

} // namespace CliqueNaTela
