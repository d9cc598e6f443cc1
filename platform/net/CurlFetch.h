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

/** Fetches url into body, bypassing caches. Stops early when cancel becomes
 *  true. A missing address (HTTP status >= 400, ftp file not found) fails. */
Result fetch(const QString &url, QByteArray *body, const Progress &progress = {},
             const std::atomic<bool> *cancel = nullptr, int connectTimeoutSeconds = 30);

/** The address with backslashes turned into slashes. */
QString normalizeUrl(const QString &url);

} // namespace CurlFetch
