#pragma once

#include <QString>

/** How wide a window must be for the window manager to show titulo whole
 *  beside its icon and buttons (a bold title font, as the desktops draw it). */
int LarguraDoTitulo(const QString &titulo);
