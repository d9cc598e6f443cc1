#pragma once

class QWidget;

/** Makes Escape, pressed anywhere inside janela, close it (with its frame's
 *  sub-window, when it is a child of the main window), as the listing
 *  windows do. */
void FechaComEscape(QWidget *janela);
