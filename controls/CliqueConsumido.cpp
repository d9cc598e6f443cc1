#include "controls/CliqueConsumido.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QStyleHints>

CliqueConsumido::CliqueConsumido(quint64 instante, QPointF posicao)
    : QObject(qApp), mInstante(instante), mPosicao(posicao)
{
    qApp->installEventFilter(this);
}

void CliqueConsumido::apos(const QMouseEvent *soltura)
{
    if (soltura)
        apos(soltura->timestamp(), soltura->globalPosition());
}

void CliqueConsumido::apos(quint64 instante, QPointF posicao)
{
    new CliqueConsumido(instante, posicao);
}

bool CliqueConsumido::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type tipo = event->type();
    if (tipo != QEvent::MouseButtonPress && tipo != QEvent::MouseButtonDblClick && tipo != QEvent::MouseButtonRelease)
        return QObject::eventFilter(watched, event);
    const auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->timestamp() == mInstante)
        return QObject::eventFilter(watched, event); // the closing release itself, on its way
    const QStyleHints *dicas = QGuiApplication::styleHints();
    const bool dupla = mouse->timestamp() - mInstante <= quint64(dicas->mouseDoubleClickInterval())
                       && (mouse->globalPosition() - mPosicao).manhattanLength() <= dicas->mouseDoubleClickDistance();
    if (!dupla || tipo == QEvent::MouseButtonRelease) {
        qApp->removeEventFilter(this);
        deleteLater();
    }
    return dupla;
}
