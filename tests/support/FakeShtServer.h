#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QPair>
#include <QString>

#include <memory>

class QThread;

namespace TestEnv {

/** A stand-in for the state blood system's web services: a real HTTP/1.1
 *  server on 127.0.0.1 (a free port), on a thread of its own so that the
 *  program's blocking requests from the test's thread get their answers.
 *
 *  Usage:
 *      TestEnv::FakeShtServer server;                 // listening at once
 *      server.script("/centralautenticacao/api/v1/token/jwt",
 *                    FakeShtServer::json(R"({"access_token":"T1"})"));
 *      server.script("/sesa/shtnovo/doacao/v2/dados",
 *                    FakeShtServer::status(400, "Bad Request", R"({"mensagem":["x"]})"));
 *      ... point the program at server.baseUrl() and let it send ...
 *      server.requests()   // every request received, in order
 *
 *  Answers are scripted per path (the request target without its query). A
 *  path holds a queue: each request takes the next answer, and the last one
 *  keeps answering. An unscripted path answers 404 "Not Found" without body.
 *  Besides status and body, an answer can be garbage (bytes that are no
 *  HTTP), a stall (the connection stays open and silent, so the client's
 *  time-out ends it) or a closed connection (closed at once, no answer). */
class FakeShtServer
{
public:
    struct Response
    {
        enum Kind { Http, Garbage, Stall, Close };
        Kind kind = Http;
        int status = 200;
        QByteArray reason = "OK";
        QByteArray body;
        QByteArray contentType = "application/json";
    };

    /** A 200 answer carrying a JSON text. */
    static Response json(const QByteArray &body);
    /** Any status, with or without a body. */
    static Response status(int code, const QByteArray &reason, const QByteArray &body = {});
    static Response garbage();
    static Response stall();
    static Response closed();

    /** One request as received. target is the raw request target (path and
     *  query, exactly as sent); headers keep their order and spelling. */
    struct Request
    {
        QByteArray method;
        QByteArray target;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;

        QByteArray path() const;
        /** The first header of that name (case-insensitive), or empty. */
        QByteArray header(const QByteArray &name) const;
        /** The names of the headers, in order. */
        QList<QByteArray> headerNames() const;
    };

    FakeShtServer();
    ~FakeShtServer();
    FakeShtServer(const FakeShtServer &) = delete;
    FakeShtServer &operator=(const FakeShtServer &) = delete;

    /** "http://127.0.0.1:<port>". */
    QString baseUrl() const;
    quint16 port() const { return mPort; }

    /** Appends an answer to the queue of a path. */
    void script(const QByteArray &path, const Response &response);
    /** Forgets the scripts and the recorded requests. */
    void reset();
    QList<Request> requests() const;

private:
    friend class FakeShtServerWorker;
    Response next(const QByteArray &path);
    void record(const Request &request);

    mutable QMutex mMutex;
    QHash<QByteArray, QList<Response>> mScripts;
    QList<Request> mRequests;
    quint16 mPort = 0;
    std::unique_ptr<QThread> mThread;
};

} // namespace TestEnv
