#pragma once

#include "session/Mensagens.h"

#include <QList>
#include <QString>

namespace TestEnv {

/** One message box the program showed. */
struct Message
{
    QMessageBox::Icon icon;
    QString title;
    QString text;
};

/** The message boxes shown while it captures, each answered OK at once (a
 *  modal box would wait offscreen for nobody). A test's init() calls
 *  capture(), its cleanup() release(). */
class MessageLog : public QList<Message>
{
public:
    MessageLog() = default;
    MessageLog(const MessageLog &) = delete;
    MessageLog &operator=(const MessageLog &) = delete;
    ~MessageLog();

    /** Forgets the boxes seen so far and catches the next ones. */
    void capture();
    /** Stops catching: a box is answered again as before capture() (in a
     *  test, one nobody expects fails it). */
    void release();

private:
    bool mCapturing = false;
};

} // namespace TestEnv
