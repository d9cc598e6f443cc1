#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>

/** Blocking fetch of one address (http, https, ftp, ftps) with libcurl, for use on
 *  a worker thread. Backslashes in the address are taken as path separators. */
namespace CurlFetch {

struct Result
{
    bool ok = false;
    long httpStatus = 0;     ///< 0 for ftp
    int errorCode = 0;       ///< libcurl code, or the HTTP status when >= 400
    QString errorText;
    QByteArray contentType;
};

/** Called as data arrives: bytes so far and the announced total (0 when
 *  unknown). */
using Progress = std::function<void(qint64 received, qint64 total)>;

/** Takes each piece of the body as it arrives; false stops the transfer
 *  (the fetch then fails with writeError as its text). */
using Sink = std::function<bool(const char *data, qint64 size)>;

/** Fetches url into sink as it arrives, bypassing caches. Stops early when
 *  cancel becomes true, or with a failure once more than maxBytes arrive or
 *  are announced (0: no cap). A missing address (HTTP status >= 400, ftp file
 *  not found) fails. */
Result fetch(const QString &url, const Sink &sink, const Progress &progress = {},
             const std::atomic<bool> *cancel = nullptr, qint64 maxBytes = 0,
             int connectTimeoutSeconds = 30, QString *writeError = nullptr);

/** The same, collecting the body in memory (cleared on failure). */
Result fetch(const QString &url, QByteArray *body, const Progress &progress = {},
             const std::atomic<bool> *cancel = nullptr, qint64 maxBytes = 0,
             int connectTimeoutSeconds = 30);

/** The failure text of a body larger than maxBytes. */
QString tooLargeText(qint64 maxBytes);

/** The address with backslashes turned into slashes. */
QString normalizeUrl(const QString &url);

} // namespace CurlFetch
