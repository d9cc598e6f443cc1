#pragma once

#include <QMutex>

#include <atomic>
#include <memory>

class DbConnection;

/** Stops, from another thread, the statement a connection is running.
 *
 *  The thread that owns the connection hands its attachment to vigia before
 *  running the statement and takes it back with solta before closing the
 *  connection; cancela, from any thread, asks the engine to stop whatever
 *  that attachment is running (the statement fails as cancelled). cancela
 *  never reaches an attachment already taken back, and one that comes first
 *  is kept: vigia then answers false and the statement must not start.
 *  Made with std::make_shared: the engine is asked from a thread of its own,
 *  again and again until the attachment is taken back, so that cancela
 *  returns at once even when the server does not answer. */
class Cancelamento : public std::enable_shared_from_this<Cancelamento>
{
public:
    Cancelamento() = default;
    Cancelamento(const Cancelamento &) = delete;
    Cancelamento &operator=(const Cancelamento &) = delete;

    /** Watches conn's attachment; false when cancelled already. */
    bool vigia(DbConnection &conn);
    /** Stops watching; afterwards cancela leaves the attachment alone. */
    void solta();
    /** From any thread: stops the watched attachment's statement, or the
     *  next one vigia would allow. */
    void cancela();
    /** As cancela, and the watched attachment's link to the server is cut:
     *  a statement waiting on a server that does not answer fails at once,
     *  and the connection is good for nothing but closing. */
    void abandona();
    bool cancelado() const { return mCancelado; }

private:
    /** Asks the engine until the attachment is taken back. */
    void insiste();

    QMutex mTrava; ///< held while the engine is asked: solta waits for it
    unsigned int mAnexo = 0;
    std::atomic<bool> mCancelado{false};
    std::atomic<bool> mAbandonado{false};
    std::atomic<bool> mInsistindo{false};
};
