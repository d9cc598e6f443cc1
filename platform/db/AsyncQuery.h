#pragma once

#include "platform/db/DbConnection.h"

#include <QObject>
#include <QVariantList>

#include <memory>

class QThread;
class Cancelamento;

/** Runs one query on a worker thread with a connection of its own and hands
 *  back a read-only copy of the rows on the thread that started it. A
 *  running query can be cancelled: the engine stops its statement. A worker
 *  that does not end soon after (a server that does not answer) is left to
 *  end by itself; it touches nothing of its starter. */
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

    /** How long a cancelled worker is waited for before it is left. */
    static constexpr int AbandonoMs = 1000;

    using QObject::QObject;
    /** Cancels a running query and waits up to AbandonoMs for its thread. */
    ~AsyncQuery() override;

    /** Starts sql, with values bound to its placeholders, on a new
     *  connection opened with params; a query still running is cancelled
     *  and its result dropped. */
    void start(const DbConnectParams &params, const QString &sql, const QVariantList &values = {});
    /** Stops the running query; its finished comes with Cancelled when the
     *  worker has ended, or AbandonoMs later when it has not: the worker is
     *  then left, its link to the server cut. */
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
    /** Leaves the running worker to end by itself and answers Cancelled. */
    void abandon();

    QThread *mThread = nullptr;
    std::shared_ptr<Cancelamento> mCancel;
    std::shared_ptr<Result> mResult;
    quint64 mGeneration = 0;
};
