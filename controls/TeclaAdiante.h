#pragma once

class QDialog;
class QKeyEvent;
class QWidget;

/** For a pick dialog that has just closed: once the caller's code has run,
 *  sends key (a Qt key) to the widget that then has the focus, or to the
 *  focus widget of dono, so that the window below acts on it (Enter after a
 *  pick, F12 passed on). */
void TeclaAdiante(QWidget *dono, int key);

/** The closing keys of the pick dialogs: Escape closes dialogo without a
 *  pick, F12 closes it and passes F12 to the window below. True when the key
 *  was one of them. */
bool FechaPorTecla(QDialog *dialogo, QKeyEvent *event);
