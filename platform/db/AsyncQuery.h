#pragma once

#include "platform/db/DbConnection.h"

#include <QObject>
#include <QVariantList>

#include <memory>

class QThread;
class Cancelamento;

/** Runs one query on a worker thread with a connection of its own and hands
 *  back a read-only copy of the rows on the thread that started it. A
 *  running query can be cancelled: the engine stops its statement. */
class AsyncQuery : public QObject
{
    Q_OBJECT
public:
    enum Outcome {
        Done,        ///< the rows came
        Failed,      ///< the statement failed (error)
        Cancelled,   ///< cancel() stopped it
        NotConnected ///< the worker's connection could not be opened (error)
    };

    using QObject::QObject;
    /** Cancels a running query and waits for its thread. */
    ~AsyncQuery() override;

    /** Starts sql, with values bound to its placeholders, on a new
     *  connection opened with params; a query still running is cancelled
     *  and its result dropped. */
    void start(const DbConnectParams &params, const QString &sql, const QVariantList &values = {});
    /** Stops the running query; its finished comes with Cancelled. */
    void cancel();
    /** Blocks up to ms for the running query; when it ended, its finished
     *  is emitted before this returns true. */
    bool wait(int ms);
    bool running() const { return mThread != nullptr; }

signals:
    void finished(bool ok, const RecordsetPtr &rows, const QString &error, AsyncQuery::Outcome outcome);

private:
    struct Result;
    /** Emits the finished of the current query, once. */
    void deliver(const std::shared_ptr<Result> &result);

    QThread *mThread = nullptr;
    std::shared_ptr<Cancelamento> mCancel;
    std::shared_ptr<Result> mResult;
    quint64 mGeneration = 0;
};
