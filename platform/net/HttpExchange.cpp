/*
 * Sends one HTTP request with libcurl and gathers the whole answer in memory. send builds the
 * header list and options, then blocks while onHeader and onBody fill a Transfer on its stack.
 * After success the status, reason phrase and body are copied into the Result; after a failure
 * only the error fields are filled, and a partly received body is dropped.
 */
#include "platform/net/HttpExchange.h"

#include <curl/curl.h>

#include <mutex>

namespace HttpExchange {
namespace {

struct Transfer
{
    QByteArray body;
    QByteArray statusLine;
};

// No answer of the services we call comes near this; a larger one is refused.
constexpr qsizetype kMaxBody = 16 * 1024 * 1024;

size_t onBody(char *data, size_t size, size_t count, void *user)
{
    auto *t = static_cast<Transfer *>(user);
    // Checked before appending, so memory stays within the limit: a body of exactly 16777216 bytes
    // passes, one byte more makes libcurl end with a write error, and exchanged stays false.
    if (t->body.size() + qsizetype(size * count) > kMaxBody)
        return 0;
    t->body.append(data, qsizetype(size * count));
    return size * count;
}

size_t onHeader(char *data, size_t size, size_t count, void *user)
{
    // libcurl passes one header line per call, without a closing zero, so the length has to be
    // given.
    const QByteArray line(data, qsizetype(size * count));
    // The last status line wins (an interim "100 Continue" comes first).
    if (line.startsWith("HTTP/"))
        static_cast<Transfer *>(user)->statusLine = line.trimmed();
    return size * count;
}

} // namespace

Result send(const QString &method, const QString &url, const QList<Campo> &headers,
            const QByteArray &body, int timeoutMs)
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

    Result r;
    CURL *curl = curl_easy_init();
    if (!curl) {
        r.errorCode = CURLE_FAILED_INIT;
        r.errorText = QStringLiteral("libcurl");
        return r;
    }
    curl_slist *list = nullptr;
    // curl_slist_append copies the text, so the temporary may go away at once; the list itself
    // must last until the transfer has ended.
    for (const Campo &h : headers)
        list = curl_slist_append(list, (h.Nome() + QStringLiteral(": ") + h.Valor()).toUtf8().constData());
    // Sent as one request: no "100-continue" round trip for longer bodies.
    list = curl_slist_append(list, "Expect:");

    Transfer t;
    char errbuf[CURL_ERROR_SIZE] = {0};
    const QByteArray address = url.toUtf8();
    const QByteArray verb = method.toUpper().toUtf8();
    curl_easy_setopt(curl, CURLOPT_URL, address.constData());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // A 3xx answer is returned to the caller as it is, with its own status. As CURLOPT_FAILONERROR
    // is not set, 4xx and 5xx answers also count as exchanged.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
    // The method was upper-cased above, so "get" matches too. The body argument is not used for a
    // GET.
    if (verb == "GET") {
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    } else {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        // libcurl does not copy this data; body is the caller's and outlives the blocking call.
        // The explicit size lets it contain zero bytes.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.constData());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, long(body.size()));
        // A PUT, for instance, is sent the way a POST is, with only the verb on the request line
        // changed.
        if (verb != "POST")
            curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, verb.constData());
    }
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errbuf);
    // With zero or less libcurl's own defaults hold, which set no limit on the whole exchange.
    if (timeoutMs > 0) {
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(timeoutMs));
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, long(timeoutMs));
    }
    const CURLcode rc = curl_easy_perform(curl);
    if (rc == CURLE_OK) {
        r.exchanged = true;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &r.status);
        // "HTTP/1.1 404 Not Found": the reason is what follows the code.
        const QList<QByteArray> parts = t.statusLine.split(' ');
        // In that example the parts before the reason take 8 and 3 characters plus two blanks, so
        // the text from position 13 is kept. "HTTP/2 200" has just two parts and leaves statusText
        // empty.
        if (parts.size() > 2)
            r.statusText = QString::fromUtf8(t.statusLine.mid(parts.at(0).size() + parts.at(1).size() + 2));
        r.body = QString::fromUtf8(t.body);
    } else {
        r.errorCode = int(rc);
        r.timedOut = rc == CURLE_OPERATION_TIMEDOUT;
        r.errorText = QString::fromUtf8(errbuf[0] ? errbuf : curl_easy_strerror(rc));
    }
    curl_slist_free_all(list);
    curl_easy_cleanup(curl);
    return r;
}

} // namespace HttpExchange
