#include "platform/db/Cancelamento.h"

#include "platform/db/DbConnection.h"
#include "platform/db/DbInternal.h"

#include <ibase.h>

#include <chrono>
#include <thread>

bool Cancelamento::vigia(DbConnection &conn)
{
    const unsigned int anexo = conn.isOpen() ? DbInternal::attachment(conn.database()) : 0;
    QMutexLocker trava(&mTrava);
    if (mCancelado)
        return false;
    mAnexo = anexo;
    return true;
}

void Cancelamento::solta()
{
    // Waits for a cancela under way: the attachment is closed only after it.
    QMutexLocker trava(&mTrava);
    mAnexo = 0;
}

void Cancelamento::pede()
{
    ISC_STATUS_ARRAY status{};
    isc_db_handle anexo = mAnexo;
    fb_cancel_operation(status, &anexo, fb_cancel_raise);
}

void Cancelamento::cancela()
{
    {
        QMutexLocker trava(&mTrava);
        mCancelado = true;
        if (!mAnexo)
            return;
        pede();
        if (mInsistindo)
            return;
        mInsistindo = true;
    }
    // The engine drops a request that finds nothing running, and one that
    // lands between two calls is spent by the next of them, which need not be
    // the statement (the transaction's start, the prepare): asked again until
    // the statement's thread takes the attachment back.
    std::thread([eu = shared_from_this()] {
        for (;;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            QMutexLocker trava(&eu->mTrava);
            if (!eu->mAnexo) {
                eu->mInsistindo = false;
                return;
            }
            eu->pede();
        }
    }).detach();
}

bool Cancelamento::cancelado() const
{
    QMutexLocker trava(&mTrava);
    return mCancelado;
}
