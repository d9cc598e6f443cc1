/*
 * Reads a whole file by its address, from disk when isLocal recognises a path and through
 * CurlFetch otherwise, and separately manages the program's temporary folder. The folder's path
 * lives in made(), which folder fills and removeIfEmpty clears once the folder is gone.
 */
#include "session/FileFetch.h"

#include "platform/net/CurlFetch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>


namespace {

// A Windows path such as C:\docs\a.txt can parse as a URL with scheme "c", so an absolute path
// counts as local whatever its scheme.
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

    const CurlFetch::Result r = CurlFetch::fetch(address, body);
    if (!r.ok)
        *error = r.errorText;
    return r.ok;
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
    // Made again if the remembered folder has vanished meanwhile.
    if (made().isEmpty() || !QFileInfo(made()).isDir()) {
        QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/Zelbo-XXXXXX"));
        if (!dir.isValid())
            return {};
        // Otherwise the destructor of dir would delete the folder on leaving this block.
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
    // rmdir refuses a folder that still holds something; the path then stays remembered and folder
    // goes on using it.
    if (QDir().rmdir(made()))
        made().clear();
}

} // namespace AppTemp
