#include "platform/db/Cancelamento.h"

#include "platform/db/DbConnection.h"
#include "platform/db/DbInternal.h"
#include "platform/db/EsperaNoServidor.h"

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
    // Waits for a request under way: the attachment is closed only after it.
    QMutexLocker trava(&mTrava);
    mAnexo = 0;
}

void Cancelamento::cancela()
{
    mCancelado = true;
    if (!mInsistindo.exchange(true))
        std::thread([eu = shared_from_this()] { eu->insiste(); }).detach();
}

void Cancelamento::abandona()
{
    mAbandonado = true;
    cancela();
}

void Cancelamento::insiste()
{
    // The engine drops a request that finds nothing running, and one that
    // lands between two calls is spent by the next of them, which need not be
    // the statement (the transaction's start, the prepare): asked again until
    // the statement's thread takes the attachment back. The caller's thread
    // never waits here: a request to a server that does not answer may.
    bool cortado = false;
    for (;;) {
        {
            QMutexLocker trava(&mTrava);
            if (!mAnexo) {
                mInsistindo = false;
                return;
            }
            // A link cut once stays cut.
            const bool cortar = mAbandonado;
            // The link is cut by shutting its socket down where it is known
            // (EsperaNoServidor says why not the client library's abort).
            if (!cortado && !(cortar && EsperaNoServidor::corta(mAnexo))) {
                ISC_STATUS_ARRAY status{};
                isc_db_handle anexo = mAnexo;
                fb_cancel_operation(status, &anexo, cortar ? fb_cancel_abort : fb_cancel_raise);
            }
            cortado = cortar;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}
