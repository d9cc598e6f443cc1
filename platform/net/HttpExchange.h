#pragma once

#include "platform/docs/Campo.h"

#include <QByteArray>
#include <QList>
#include <QString>

/** One blocking HTTP exchange with libcurl (http or https, TLS verified, no
 *  redirects): a method, an address, request headers in the given order and
 *  a body. Used on the calling thread: the caller waits for the answer or the
 *  time-out (milliseconds, the whole exchange: connection included). */
namespace HttpExchange {

struct Result
{
    bool exchanged = false;  ///< an answer arrived (any status)
    long status = 0;
    QString statusText;      ///< the reason phrase of the status line
    QString body;            ///< the answer, read as UTF-8
    int errorCode = 0;       ///< libcurl's code when nothing was exchanged
    QString errorText;
    bool timedOut = false;   ///< nothing came back within the time-out
};

Result send(const QString &method, const QString &url, const QList<Campo> &headers,
            const QByteArray &body, int timeoutMs);

} // namespace HttpExchange
