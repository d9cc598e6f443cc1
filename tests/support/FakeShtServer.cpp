/*
 * Answers HTTP requests on a local port with responses a test has scripted, and keeps the requests
 * for it to inspect. The constructor starts a thread whose run() creates the worker and its
 * listening socket, and waits until the port is known. The worker gathers bytes until a request is
 * complete, records it, takes the next response for its path and writes it. Test and server
 * threads share the scripts and the recorded requests, which are reached under mMutex.
 */
#include "tests/support/FakeShtServer.h"

#include <QHostAddress>
#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

namespace TestEnv {

/** Runs on the server's thread: accepts connections, reads one request from
 *  each and answers it as scripted. */
class FakeShtServerWorker : public QObject
{
public:
    explicit FakeShtServerWorker(FakeShtServer *owner) : mOwner(owner)
    {
        connect(&mServer, &QTcpServer::newConnection, this, &FakeShtServerWorker::accept);
    }
    // Port 0 lets the system pick a free one, so several servers can run side by side. A result of
    // 0 means listening failed.
    quint16 listen()
    {
        return mServer.listen(QHostAddress::LocalHost, 0) ? mServer.serverPort() : 0;
    }

private:
    void accept()
    {
        while (QTcpSocket *socket = mServer.nextPendingConnection())
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
    }

    // Runs on each arrival of data, since a request may come in pieces, and returns until the
    // whole of it is in the buffer.
    void read(QTcpSocket *socket)
    {
        QByteArray &buffer = mBuffers[socket];
        buffer += socket->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        FakeShtServer::Request request;
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.target = first.value(1);
        // Stays 0 without a Content-Length header, and the request is then taken to have no body.
        qsizetype length = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines.at(i).trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon < 0)
                continue;
            const QByteArray name = line.left(colon).trimmed();
            const QByteArray value = line.mid(colon + 1).trimmed();
            request.headers.append({name, value});
            if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
                length = value.toLongLong();
        }
        // The 4 is the blank line's "\r\n\r\n". With the headers ending at byte 100 and a length
        // of 20, the request is complete at 124 bytes.
        if (buffer.size() < end + 4 + length)
            return;
        request.body = buffer.mid(end + 4, length);
        // Ends the life of the entry that buffer refers to, so buffer must not be used below this
        // line.
        mBuffers.remove(socket);
        // Recorded before it is answered, so a client that has its response already finds the
        // request in requests().
        mOwner->record(request);
        answer(socket, mOwner->next(request.path()));
    }

    // Stall leaves the connection open and silent, so the client runs into its own timeout. Close
    // drops it without a byte of response.
    void answer(QTcpSocket *socket, const FakeShtServer::Response &r)
    {
        switch (r.kind) {
        case FakeShtServer::Response::Stall:
            return;
        case FakeShtServer::Response::Close:
            socket->abort();
            return;
        case FakeShtServer::Response::Garbage:
            socket->write("\x01\x02 not http at all\r\n\r\n");
            break;
        case FakeShtServer::Response::Http: {
            QByteArray out = "HTTP/1.1 " + QByteArray::number(r.status) + ' ' + r.reason + "\r\n";
            if (!r.body.isEmpty())
                out += "Content-Type: " + r.contentType + "\r\n";
            out += "Content-Length: " + QByteArray::number(r.body.size()) + "\r\nConnection: close\r\n\r\n";
            out += r.body;
            socket->write(out);
            break;
        }
        }
        // Unlike abort(), this lets the data already written go out before the connection closes.
        socket->disconnectFromHost();
    }

    FakeShtServer *mOwner;
    QTcpServer mServer;
    QHash<QTcpSocket *, QByteArray> mBuffers;
};

namespace {

class ServerThread : public QThread
{
public:
    ServerThread(FakeShtServer *owner, quint16 *port, QSemaphore *ready)
        : mOwner(owner), mPort(port), mReady(ready) {}

protected:
    // The worker is created here and not in the constructor, so that its sockets belong to this
    // thread and its event loop. It is destroyed when exec() returns.
    void run() override
    {
        FakeShtServerWorker worker(mOwner);
        *mPort = worker.listen();
        // The port is written before this release, so the constructor waiting on the semaphore
        // reads the final value.
        mReady->release();
        exec();
    }

private:
    FakeShtServer *mOwner;
    quint16 *mPort;
    QSemaphore *mReady;
};

} // namespace

FakeShtServer::Response FakeShtServer::json(const QByteArray &body)
{
    Response r;
    r.body = body;
    return r;
}

FakeShtServer::Response FakeShtServer::status(int code, const QByteArray &reason, const QByteArray &body)
{
    Response r;
    r.status = code;
    r.reason = reason;
    r.body = body;
    return r;
}

FakeShtServer::Response FakeShtServer::garbage()
{
    Response r;
    r.kind = Response::Garbage;
    return r;
}

FakeShtServer::Response FakeShtServer::stall()
{
    Response r;
    r.kind = Response::Stall;
    return r;
}

FakeShtServer::Response FakeShtServer::closed()
{
    Response r;
    r.kind = Response::Close;
    return r;
}

// The target up to the query, so "/a/b?x=1" gives "/a/b". Scripts are looked up by this part
// alone.
QByteArray FakeShtServer::Request::path() const
{
    const qsizetype q = target.indexOf('?');
    return q < 0 ? target : target.left(q);
}

// Ignores case and returns the first match. A missing header and an empty one both give an empty
// result.
QByteArray FakeShtServer::Request::header(const QByteArray &name) const
{
    for (const auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return {};
}

QList<QByteArray> FakeShtServer::Request::headerNames() const
{
    QList<QByteArray> names;
    for (const auto &h : headers)
        names.append(h.first);
    return names;
}

// The thread holds a pointer to the local semaphore, so the constructor may not return before
// acquire() does.
FakeShtServer::FakeShtServer()
{
    QSemaphore ready;
    mThread = std::make_unique<ServerThread>(this, &mPort, &ready);
    mThread->start();
    ready.acquire();
}

// Waits for the thread to finish because the worker uses this object's lists and mutex until then.
FakeShtServer::~FakeShtServer()
{
    mThread->quit();
    mThread->wait();
}

QString FakeShtServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(mPort);
}

void FakeShtServer::script(const QByteArray &path, const Response &response)
{
    QMutexLocker lock(&mMutex);
    mScripts[path].append(response);
}

void FakeShtServer::reset()
{
    QMutexLocker lock(&mMutex);
    mScripts.clear();
    mRequests.clear();
}

QList<FakeShtServer::Request> FakeShtServer::requests() const
{
    QMutexLocker lock(&mMutex);
    return mRequests;
}

// The last response of a path is kept and repeated. With 500 and then 200 scripted, the first
// request gets 500 and all later ones 200. A path without a script gets 404.
FakeShtServer::Response FakeShtServer::next(const QByteArray &path)
{
    QMutexLocker lock(&mMutex);
    auto it = mScripts.find(path);
    if (it == mScripts.end() || it->isEmpty())
        return status(404, "Not Found");
    return it->size() > 1 ? it->takeFirst() : it->constFirst();
}

void FakeShtServer::record(const Request &request)
{
    QMutexLocker lock(&mMutex);
    mRequests.append(request);
}

} // namespace TestEnv
