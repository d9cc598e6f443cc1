#pragma once

class QMdiSubWindow;

/** Where and how large a child window of the frame shows: whole inside the
 *  frame's work area, at least as large as its controls and its layout ask
 *  and wide enough for its caption. */
namespace EncaixeJanela {

/** The width the sub-window needs to show its caption whole. */
int larguraDaLegenda(const QMdiSubWindow *sub);

/** Fits sub to what its window needs, within the area's visible part, and
 *  moves it inside; a window that needs more than the area gets its controls
 *  in a scroll area, maximised too. A minimised sub is left as it is. From
 *  then on sub is fitted again each time it is maximised or restored, while
 *  maximised each time the area resizes it, and each time its window's
 *  needs change. */
void encaixa(QMdiSubWindow *sub);

} // namespace EncaixeJanela
