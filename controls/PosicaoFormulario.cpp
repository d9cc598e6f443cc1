#include "controls/PosicaoFormulario.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QSettings>
#include <QWidget>

namespace CodeBar128Nox {

namespace {

const QString kWindowState = QStringLiteral("WindowState");
const QString kLeft = QStringLiteral("Left");
const QString kTop = QStringLiteral("Top");
const QString kWidth = QStringLiteral("Width");
const QString kHeight = QStringLiteral("Height");

constexpr double twipsPerInch = 1440.0;

enum Estado { Normal = 0, Minimizada = 1, Maximizada = 2 };

// The widget that is placed: an MDI child moves with its subwindow.
QWidget *janelaPosicionada(QWidget *janela)
{
    if (auto *sub = qobject_cast<QMdiSubWindow *>(janela->parentWidget()))
        return sub;
    return janela;
}

// The part of the screen (or of the frame's work area) a window can show in.
QRect visivel(const QWidget *w)
{
    if (auto *sub = qobject_cast<const QMdiSubWindow *>(w); sub && sub->mdiArea())
        return sub->mdiArea()->viewport()->rect();
    const QScreen *tela = w->screen();
    return tela ? tela->availableGeometry() : QRect();
}

QString secao(QWidget *janela)
{
    if (auto *sub = qobject_cast<QMdiSubWindow *>(janela); sub && sub->widget())
        janela = sub->widget();
    return QString::fromLatin1(janela->metaObject()->className());
}

int estadoDe(const QWidget *w)
{
    const Qt::WindowStates s = w->windowState();
    if (s & Qt::WindowMinimized)
        return Minimizada;
    if (s & (Qt::WindowMaximized | Qt::WindowFullScreen))
        return Maximizada;
    return Normal;
}

QString paraTwips(int pixels, int dpi)
{
    return QString::number(double(float(pixels * twipsPerInch / dpi)), 'g', 7);
}

// Entries are written by us as numbers; whatever else is found keeps the
// current value.
bool lerTwips(const QSettings &s, const QString &chave, int dpi, int *pixels)
{
    if (!s.contains(chave))
        return false;
    QString texto = s.value(chave).toString().trimmed();
    texto.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double twips = texto.toDouble(&ok);
    if (!ok)
        return false;
    *pixels = qRound(twips * dpi / twipsPerInch);
    return true;
}

} // namespace

void PosicaoFormulario(QWidget *janela, bool salvar)
{
    if (!janela)
        return;
    QWidget *w = janelaPosicionada(janela);
    const int dpiX = w->logicalDpiX();
    const int dpiY = w->logicalDpiY();

    QSettings s(QStringLiteral("Zelbo"), QStringLiteral("Zelbo"));
    s.beginGroup(secao(janela));

    if (salvar) {
        const int estado = estadoDe(w);
        s.setValue(kWindowState, QString::number(estado));
        if (estado != Normal)
            return;
        s.setValue(kLeft, paraTwips(w->x(), dpiX));
        s.setValue(kTop, paraTwips(w->y(), dpiY));
        s.setValue(kWidth, paraTwips(w->width(), dpiX));
        s.setValue(kHeight, paraTwips(w->height(), dpiY));
        return;
    }

    if (estadoDe(w) != Normal)
        return;
    int v = 0;
    // An empty size is no size: the window keeps its own.
    if (lerTwips(s, kWidth, dpiX, &v) && v > 0)
        w->resize(v, w->height());
    if (lerTwips(s, kHeight, dpiY, &v) && v > 0)
        w->resize(w->width(), v);
    QPoint lugar = w->pos();
    if (lerTwips(s, kLeft, dpiX, &v))
        lugar.setX(v);
    if (lerTwips(s, kTop, dpiY, &v))
        lugar.setY(v);
    // A place off the screen (another monitor, a smaller screen) is not kept.
    if (QRect(lugar, w->size()).intersects(visivel(w)))
        w->move(lugar);

    // A window is never brought back minimised: the user would not find it.
    if (s.contains(kWindowState) && s.value(kWindowState).toString().trimmed().toInt() == Maximizada)
        w->setWindowState(Qt::WindowMaximized);
}

} // namespace CodeBar128Nox
