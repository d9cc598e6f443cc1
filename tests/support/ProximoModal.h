#pragma once

#include "tests/support/Piloto.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <utility>

/** Runs a step once, on the next modal window that shows up after it was
 *  made (a box that shows a wait aside, as for Piloto): a dialog the call
 *  made next opens is answered once it is up, however many turns of the
 *  event loop the call takes first (a connection's wait, a query), instead
 *  of on the loop's first turn, where a busy machine may not have shown it
 *  yet. The watch ends with the step or with the object; viu() says
 *  whether the step ran. */
class ProximoModal : public QObject
{
public:
    explicit ProximoModal(std::function<void()> passo) : mPasso(std::move(passo))
    {
        mAntes = QApplication::activeModalWidget();
        mTimer.setInterval(5);
        QObject::connect(&mTimer, &QTimer::timeout, this, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || modal == mAntes || !Piloto::ePasso(modal))
                return;
            mTimer.stop();
            mViu = true;
            const QPointer<QWidget> dialogo = modal;
            mPasso();
            if (QTest::currentTestFailed() && dialogo && dialogo->isVisible())
                Piloto::fecha(dialogo);
        });
        mTimer.start();
    }
    bool viu() const { return mViu; }

private:
    std::function<void()> mPasso;
    QPointer<QWidget> mAntes;
    QTimer mTimer;
    bool mViu = false;
};
