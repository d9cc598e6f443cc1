#include "app/MdiArea.h"

#include <QMouseEvent>
#include <QPainter>

MdiArea::MdiArea(QWidget *parent)
    : QMdiArea(parent)
{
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

void MdiArea::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        emit fundoDuploClique();
    QMdiArea::mouseDoubleClickEvent(event);
}
