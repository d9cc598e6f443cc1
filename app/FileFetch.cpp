/*
 * Reads the whole content behind an address into memory, from disk when the address names a local
 * file and through libcurl otherwise; a failure gives false and a text in error. The second half
 * keeps one temporary folder for the process: folder() makes it on first use and hands out the
 * same path afterwards, cleanUp() deletes its files and removeIfEmpty() drops it. These three
 * share the path held by made(), where an empty string means that no folder is held.
 */
#include "app/FileFetch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

#include <curl/curl.h>

#include <memory>

namespace {

// libcurl hands over the body in pieces, hence the append. Returning another number than size *
// count would abort the transfer.
size_t appendBody(char *data, size_t size, size_t count, void *target)
{
    static_cast<QByteArray *>(target)->append(data, qsizetype(size * count));
    return size * count;
}

// On Windows "c:/docs/a.txt" parses as a URL with the scheme "c", so the test for an absolute path
// is what keeps it local; "docs/a.txt" has no scheme and is local too.
bool isLocal(const QString &address, QString *path)
{
    const QUrl url(address);
    if (url.isLocalFile()) {
        *path = url.toLocalFile();
        return true;
    }
    // A plain folder path, as a report path beside the program may be.
    if (url.scheme().isEmpty() || QDir::isAbsolutePath(address)) {
        *path = address;
        return true;
    }
    return false;
}

struct CurlGlobal
{
    CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
    ~CurlGlobal() { curl_global_cleanup(); }
};

} // namespace

namespace FileFetch {

bool fetch(const QString &address, QByteArray *body, QString *error)
{
    body->clear();
    QString localPath;
    if (isLocal(address, &localPath)) {
        QFile file(localPath);
        if (!file.open(QIODevice::ReadOnly)) {
            *error = file.errorString();
            return false;
        }
        *body = file.readAll();
        return true;
    }

    // Set up at the first remote fetch and torn down at program exit; local reads never need it.
    static CurlGlobal global;
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
    if (!curl) {
        *error = QStringLiteral("libcurl");
        return false;
    }
    const QByteArray url = address.toUtf8();
    char curlError[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.constData());
    curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "http,https,ftp,ftps");
    curl_easy_setopt(curl.get(), CURLOPT_REDIR_PROTOCOLS_STR, "http,https,ftp,ftps");
    curl_easy_setopt(curl.get(), CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
    // A server that stops answering must not hold the program for ever.
    curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT, 30L);
    // With the next line: a transfer below 1 byte per second for 60 seconds is given up, while a
    // slow one that keeps moving has no total limit.
    curl_easy_setopt(curl.get(), CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_LOW_SPEED_TIME, 60L);
    curl_easy_setopt(curl.get(), CURLOPT_ERRORBUFFER, curlError);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, body);

    const CURLcode rc = curl_easy_perform(curl.get());
    if (rc != CURLE_OK) {
        *error = QString::fromUtf8(curlError[0] ? curlError : curl_easy_strerror(rc));
        return false;
    }
    long status = 0;
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
    // To libcurl a 404 page is a successful transfer, so the status is checked here. The prefix
    // matches https too; FTP reply codes are left out.
    const bool http = address.startsWith(QLatin1String("http"), Qt::CaseInsensitive);
    if (http && status >= 400) {
        *error = QStringLiteral("HTTP %1").arg(status);
        return false;
    }
    return true;
}

} // namespace FileFetch

namespace AppTemp {

namespace {
QString &made()
{
    static QString path;
    return path;
}
} // namespace

QString folder()
{
    if (made().isEmpty() || !QFileInfo(made()).isDir()) {
        QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/Zelbo-XXXXXX"));
        if (!dir.isValid())
            return {};
        // dir goes out of scope at the end of this block and would take the folder with it.
        dir.setAutoRemove(false);
        made() = dir.path();
    }
    return made();
}

void cleanUp()
{
    if (made().isEmpty())
        return;
    QDir dir(made());
    const QStringList files = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : files)
        dir.remove(name);
    removeIfEmpty();
}

void removeIfEmpty()
{
    if (made().isEmpty())
        return;
    // rmdir fails on a folder that still holds something; the path is then kept, so a later call
    // can try again.
    if (QDir().rmdir(made()))
        made().clear();
}

} // namespace AppTemp
