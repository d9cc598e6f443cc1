#include "tests/support/LeiturasBanco.h"

#include "platform/db/DbConnection.h"

#include <QVariant>

LeiturasBanco::LeiturasBanco(DbConnection &observada) : mObservada(observada), mMonitor(std::make_unique<DbConnection>())
{
    const QVariant anexo = mObservada.scalar(QStringLiteral("SELECT CURRENT_CONNECTION FROM RDB$DATABASE"));
    if (anexo.isValid() && mMonitor->open(mObservada.params()))
        mAnexo = anexo.toLongLong();
    recomeca();
}

LeiturasBanco::~LeiturasBanco() = default;

qint64 LeiturasBanco::total()
{
    if (mAnexo < 0)
        return -1;
    // Each statement of the monitor runs in a transaction of its own, so
    // the monitoring tables are read afresh every time.
    // The data's tables only: a statement prepared for the first time reads
    // the system tables' metadata, which says nothing of the data's size.
    bool ok = false;
    const QVariant n = mMonitor->scalar(
        QStringLiteral("SELECT COALESCE(SUM(R.MON$RECORD_SEQ_READS + R.MON$RECORD_IDX_READS), 0) "
                       "FROM MON$ATTACHMENTS A JOIN MON$TABLE_STATS T ON T.MON$STAT_ID = A.MON$STAT_ID "
                       "JOIN MON$RECORD_STATS R ON R.MON$STAT_ID = T.MON$RECORD_STAT_ID "
                       "WHERE A.MON$ATTACHMENT_ID = ? AND T.MON$TABLE_NAME NOT STARTING WITH 'RDB$' "
                       "AND T.MON$TABLE_NAME NOT STARTING WITH 'MON$' AND T.MON$TABLE_NAME NOT STARTING WITH 'SEC$'"),
        {mAnexo}, &ok);
    return ok ? n.toLongLong() : -1;
}

void LeiturasBanco::recomeca()
{
    mInicio = total();
}

qint64 LeiturasBanco::lidas()
{
    const qint64 agora = total();
    return agora < 0 || mInicio < 0 ? -1 : agora - mInicio;
}
