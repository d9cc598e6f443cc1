#pragma once

#include <QString>

class DataWindow;

/** Whether the logged-in user holds every right of letras ("I", "A", "E",
 *  "P", …) on the window's permission key; otherwise says so, titled with
 *  the window's caption, and answers false. The frame switches the document
 *  commands by these rights; a window's own command that writes asks here
 *  as it acts, whatever state left its button enabled. */
bool exigeDireito(DataWindow &janela, const QString &letras);
