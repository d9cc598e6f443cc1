#pragma once

#include <QMutex>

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
 *  Made with std::make_shared: cancela keeps asking, from a thread of its
 *  own, until the attachment is taken back. */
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
    bool cancelado() const;

private:
    /** Asks the engine once; mTrava held. */
    void pede();

    mutable QMutex mTrava;
    unsigned int mAnexo = 0;
    bool mCancelado = false;
    bool mInsistindo = false;
};
