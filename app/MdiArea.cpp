#include "app/MdiArea.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

#include <utility>

MdiArea::MdiArea(QWidget *parent)
    : QMdiArea(parent)
{
    // Every press is seen: a dialog or window that closed on the first press
    // of a double click (a search's row picked) leaves its second press here
    // as a double click alone, which is not the background's.
    qApp->installEventFilter(this);
}

void MdiArea::setImagem(const QPixmap &imagem)
{
    mImagem = imagem;
    viewport()->update();
}

void MdiArea::paintEvent(QPaintEvent *event)
{
    QMdiArea::paintEvent(event);
    if (mImagem.isNull())
        return;
    QPainter painter(viewport());
    const QRect area = viewport()->rect();
    const QSize size = mImagem.deviceIndependentSize().toSize();
    painter.drawPixmap(QRect(QPoint(area.center().x() - size.width() / 2,
                                    area.center().y() - size.height() / 2), size),
                       mImagem);
}

bool MdiArea::fundoEm(const QPoint &ponto) const
{
    return viewport()->rect().contains(ponto) && !viewport()->childAt(ponto);
}

bool MdiArea::eventFilter(QObject *objeto, QEvent *evento)
{
    // A press is seen at each widget it is offered to, from the one under
    // the cursor up through its parents: the workspace and the frame around
    // the background only pass on its press. One that a window's widget left
    // to its parents reaches the background over that window: not its own.
    if (evento->type() == QEvent::MouseButtonPress && objeto->isWidgetType()) {
        if (objeto == viewport())
            mPressaoNoFundo = fundoEm(static_cast<QMouseEvent *>(evento)->position().toPoint());
        else if (!static_cast<QWidget *>(objeto)->isAncestorOf(viewport()))
            mPressaoNoFundo = false;
    }
    return QMdiArea::eventFilter(objeto, evento);
}

void MdiArea::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && std::exchange(mPressaoNoFundo, false)
        && fundoEm(event->position().toPoint()))
        emit fundoDuploClique();
    QMdiArea::mouseDoubleClickEvent(event);
}
