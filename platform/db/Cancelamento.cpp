#include "platform/db/Cancelamento.h"

#include "platform/db/DbConnection.h"
#include "platform/db/DbInternal.h"

#include <ibase.h>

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

void Cancelamento::cancela()
{
    QMutexLocker trava(&mTrava);
    mCancelado = true;
    if (!mAnexo)
        return;
    ISC_STATUS_ARRAY status{};
    isc_db_handle anexo = mAnexo;
    // Refused only when nothing runs there or cancelling is disabled for the
    // moment; the statement's thread then finds cancelado() set.
    fb_cancel_operation(status, &anexo, fb_cancel_raise);
}

bool Cancelamento::cancelado() const
{
    QMutexLocker trava(&mTrava);
    return mCancelado;
}
