#pragma once

class QWidget;

namespace CodeBar128Nox {

/** Saves (salvar true) or restores a window's state, position and size in the
 *  user's settings store, under the window's class name: called with true
 *  when the window closes and with false when it opens. Position and size are
 *  kept in twips; for a child of the main window's MDI area they are those of
 *  its subwindow, relative to the area. */
void PosicaoFormulario(QWidget *janela, bool salvar);

} // namespace CodeBar128Nox

using CodeBar128Nox::PosicaoFormulario;
