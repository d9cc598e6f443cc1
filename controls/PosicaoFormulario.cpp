#include "controls/PosicaoFormulario.h"

#include <QMdiSubWindow>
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
    if (lerTwips(s, kLeft, dpiX, &v))
        w->move(v, w->y());
    if (lerTwips(s, kTop, dpiY, &v))
        w->move(w->x(), v);
    if (lerTwips(s, kWidth, dpiX, &v))
        w->resize(v, w->height());
    if (lerTwips(s, kHeight, dpiY, &v))
        w->resize(w->width(), v);

    if (!s.contains(kWindowState))
        return;
    switch (s.value(kWindowState).toString().trimmed().toInt()) {
    case Minimizada:
        w->setWindowState(Qt::WindowMinimized);
        break;
    case Maximizada:
        w->setWindowState(Qt::WindowMaximized);
        break;
    default:
        break;
    }
}

} // namespace CodeBar128Nox
