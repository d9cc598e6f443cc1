#include "controls/LarguraDoTitulo.h"

#include <QApplication>
#include <QFont>
#include <QFontMetrics>

int LarguraDoTitulo(const QString &titulo)
{
    QFont fonte = QApplication::font();
    fonte.setBold(true);
    fonte.setPointSizeF(qMax(11.0, fonte.pointSizeF() * 1.2));
    // The window manager's icon, its three buttons and the margins.
    constexpr int decoracao = 24 + 3 * 32 + 2 * 16;
    return QFontMetrics(fonte).horizontalAdvance(titulo) + decoracao;
}
