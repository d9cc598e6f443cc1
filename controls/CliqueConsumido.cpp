#include "controls/CliqueConsumido.h"

#include <QDialog>
#include <QGuiApplication>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPointer>
#include <QStyleHints>

#include <utility>

namespace {

/** Watches the mouse events on their way and the dialogs that close: a
 *  dialog hidden while a press or release is delivered was closed by that
 *  click. The event in delivery is forgotten once the event loop is back,
 *  so a dialog closed later (by a key, by a timer) is none of it. */
class VigiaDeDialogos : public QObject
{
public:
    explicit VigiaDeDialogos(QObject *dono) : QObject(dono) { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type tipo = event->type();
        if (tipo == QEvent::MouseButtonPress || tipo == QEvent::MouseButtonRelease
            || tipo == QEvent::MouseButtonDblClick) {
            const auto *mouse = static_cast<const QMouseEvent *>(event);
            mClique = {mouse->timestamp(), mouse->globalPosition(), tipo == QEvent::MouseButtonRelease, true};
            if (!mEsquecimento) {
                mEsquecimento = true;
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        mClique.emEntrega = false;
                        mEsquecimento = false;
                    },
                    Qt::QueuedConnection);
            }
        } else if (tipo == QEvent::Hide && mClique.emEntrega && qobject_cast<QDialog *>(watched)
                   && static_cast<QWidget *>(watched)->isWindow()) {
            mClique.emEntrega = false;
            if (mClique.soltura)
                CliqueConsumido::apos(mClique.instante, mClique.posicao);
            else
                CliqueConsumido::aposPressao(mClique.instante, mClique.posicao);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    struct
    {
        quint64 instante = 0;
        QPointF posicao;
        bool soltura = false;
        bool emEntrega = false;
    } mClique;
    bool mEsquecimento = false;
};

} // namespace

CliqueConsumido::CliqueConsumido(quint64 instante, QPointF posicao, bool esperaSoltura)
    : QObject(qApp), mInstante(instante), mPosicao(posicao), mEsperaSoltura(esperaSoltura)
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
    new CliqueConsumido(instante, posicao, false);
}

void CliqueConsumido::aposPressao(quint64 instante, QPointF posicao)
{
    new CliqueConsumido(instante, posicao, true);
}

void CliqueConsumido::vigiaDialogos()
{
    static QPointer<VigiaDeDialogos> vigia;
    if (!vigia)
        vigia = new VigiaDeDialogos(qApp);
}

bool CliqueConsumido::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type tipo = event->type();
    if (tipo != QEvent::MouseButtonPress && tipo != QEvent::MouseButtonDblClick && tipo != QEvent::MouseButtonRelease)
        return QObject::eventFilter(watched, event);
    const auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->timestamp() == mInstante)
        return QObject::eventFilter(watched, event); // the closing event itself, on its way
    if (std::exchange(mEsperaSoltura, false) && tipo == QEvent::MouseButtonRelease) {
        // The closing press's own release: the double click is judged from it.
        mInstante = mouse->timestamp();
        mPosicao = mouse->globalPosition();
        return true;
    }
    const QStyleHints *dicas = QGuiApplication::styleHints();
    const bool dupla = mouse->timestamp() - mInstante <= quint64(dicas->mouseDoubleClickInterval())
                       && (mouse->globalPosition() - mPosicao).manhattanLength() <= dicas->mouseDoubleClickDistance();
    if (!dupla || tipo == QEvent::MouseButtonRelease) {
        qApp->removeEventFilter(this);
        deleteLater();
    }
    return dupla;
}
