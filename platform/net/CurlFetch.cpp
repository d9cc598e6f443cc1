/*
 * Downloads one address with libcurl, handing the body to a sink piece by piece or collecting it
 * in memory. Both fetch forms end in the sink form, which sets up a handle, blocks in
 * curl_easy_perform and then turns libcurl's outcome into a Result. While it blocks, writeBody and
 * onProgress are called back with a shared Transfer, where the size cap, the cancel flag and the
 * sink's refusal are handled.
 */
#include "CurlFetch.h"

#include <curl/curl.h>

#include <mutex>

namespace CurlFetch {

namespace {

// Lives on the stack of fetch and only borrows the sink, progress and cancel pointers, which
// therefore have to last until curl_easy_perform returns. The two flags tell apart refusals that
// libcurl would report alike, as a write error.
struct Transfer
{
    const Sink *sink;
    const Progress *progress;
    const std::atomic<bool> *cancel;
    qint64 maxBytes;
    qint64 received = 0;
    bool tooLarge = false;
    bool sinkRefused = false;
};

size_t writeBody(char *data, size_t size, size_t count, void *user)
{
    auto *t = static_cast<Transfer *>(user);
    const qint64 n = qint64(size * count);
    // Counted before the sink is called, so the piece that passes the cap is never delivered. With
    // maxBytes 10, pieces of 6 and 4 bytes go through and one further byte stops the transfer.
    t->received += n;
    // A server may send more than it announced, or announce nothing.
    if (t->maxBytes > 0 && t->received > t->maxBytes) {
        t->tooLarge = true;
        return 0;
    }
    if (!(*t->sink)(data, n)) {
        t->sinkRefused = true;
        return 0;
    }
    // libcurl takes a return value other than the size it offered as a failure, so a success has
    // to report the whole piece.
    return size * count;
}

int onProgress(void *user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t, curl_off_t)
{
    auto *t = static_cast<Transfer *>(user);
    // The flag is atomic because another thread may set it while this one is blocked in the
    // transfer. It is seen only when libcurl calls back, so the stop may come slightly later.
    if (t->cancel && t->cancel->load())
        return 1; // aborts the transfer
    if (t->progress && *t->progress)
        (*t->progress)(qint64(dlnow), qint64(dltotal));
    return 0;
}

void globalInit()
{
    static std::once_flag once;
    // curl_global_init runs once here even when several threads start their first fetch together.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

} // namespace

QString normalizeUrl(const QString &url)
{
    QString u = url;
    u.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return u;
}

QString tooLargeText(qint64 maxBytes)
{
    return QStringLiteral("O arquivo excede o tamanho máximo de %1 bytes.").arg(maxBytes);
}

Result fetch(const QString &url, QByteArray *body, const Progress &progress,
             const std::atomic<bool> *cancel, qint64 maxBytes, int connectTimeoutSeconds)
{
    body->clear();
    // This sink never refuses, so here a failure comes from libcurl, the cap or a cancel. A partly
    // filled body is cleared below, so callers never see half a download.
    const Sink sink = [body](const char *data, qint64 size) {
        body->append(data, qsizetype(size));
        return true;
    };
    const Result r = fetch(url, sink, progress, cancel, maxBytes, connectTimeoutSeconds);
    if (!r.ok)
        body->clear();
    return r;
}

Result fetch(const QString &url, const Sink &sink, const Progress &progress,
             const std::atomic<bool> *cancel, qint64 maxBytes, int connectTimeoutSeconds,
             QString *writeError)
{
    globalInit();
    Result r;
    CURL *curl = curl_easy_init();
    if (!curl) {
        r.errorCode = CURLE_FAILED_INIT;
        r.errorText = QStringLiteral("libcurl");
        return r;
    }
    Transfer t{&sink, &progress, cancel, maxBytes};
    const QByteArray address = normalizeUrl(url).toUtf8();
    char errbuf[CURL_ERROR_SIZE] = {0};
    curl_slist *headers = curl_slist_append(nullptr, "Cache-Control: no-cache");
    headers = curl_slist_append(headers, "Pragma: no-cache");
    curl_easy_setopt(curl, CURLOPT_URL, address.constData());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    // Limits the schemes for the first address and, with the next option, for redirect targets, so
    // a redirect cannot lead to a local file.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https,ftp,ftps");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https,ftp,ftps");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    // Without this an HTTP 404 page would be delivered to the sink and count as success.
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    // Keeps libcurl from using signals for its time-outs, which matters when the fetch runs on a
    // worker thread.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, writeBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
    // libcurl leaves the progress callback off by default; without this line neither progress nor
    // cancel would work.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errbuf);
    // Refuses by the announced length, before the body arrives; writeBody covers lengths that are
    // missing or wrong.
    if (maxBytes > 0)
        curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(maxBytes));
    if (connectTimeoutSeconds > 0)
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, long(connectTimeoutSeconds));
    // A server that stops sending must not hold the program for ever.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // Less than 1 byte a second for 60 seconds ends the transfer. There is no limit on the total
    // time, so a slow download that keeps moving goes on.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 60L);
    const CURLcode rc = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &r.httpStatus);
    char *ctype = nullptr;
    // The text belongs to the handle, so it is copied before the cleanup below.
    if (curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &ctype) == CURLE_OK && ctype)
        r.contentType = QByteArray(ctype);
    if (rc == CURLE_OK) {
        r.ok = true;
    } else {
        // A 404 gives errorCode 404 and "HTTP 404"; other failures keep libcurl's own code and its
        // detailed message, or the general one when errbuf stayed empty.
        const bool httpError = rc == CURLE_HTTP_RETURNED_ERROR && r.httpStatus;
        r.errorCode = httpError ? int(r.httpStatus) : int(rc);
        r.errorText = httpError ? QStringLiteral("HTTP %1").arg(r.httpStatus)
                                : QString::fromUtf8(errbuf[0] ? errbuf : curl_easy_strerror(rc));
        // Only the text is replaced; errorCode keeps libcurl's value. writeError is read after the
        // transfer, so the sink can fill it just before returning false.
        if (t.tooLarge || rc == CURLE_FILESIZE_EXCEEDED)
            r.errorText = tooLargeText(maxBytes);
        else if (t.sinkRefused && writeError && !writeError->isEmpty())
            r.errorText = *writeError;
    }
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return r;
}

} // namespace CurlFetch
