/*
 * Closes a pick dialog on its closing keys and replays a key in the window below through a
 * zero-delay timer, which runs once control is back in the event loop.
 */
#include "controls/TeclaAdiante.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

void TeclaAdiante(QWidget *dono, int key)
{
    // Guarded, because dono may be destroyed before the timer fires; the lambda then sees null.
    QPointer<QWidget> janela = dono;
    QTimer::singleShot(0, qApp, [janela, key] {
        QWidget *alvo = QApplication::focusWidget();
        if (!alvo && janela)
            alvo = janela->focusWidget() ? janela->focusWidget() : janela.data();
        if (!alvo)
            return;
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(alvo, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QCoreApplication::sendEvent(alvo, &release);
    });
}

bool FechaPorTecla(QDialog *dialogo, QKeyEvent *event)
{
    // Other keys return false, left to the caller.
    if (event->key() != Qt::Key_Escape && event->key() != Qt::Key_F12)
        return false;
    dialogo->reject();
    if (event->key() == Qt::Key_F12)
        TeclaAdiante(dialogo->parentWidget(), Qt::Key_F12);
    return true;
}
