/*
 * Runs a competing transaction on its own thread, which talks to the test only through two
 * atomics: mEstado going out and mSalvou coming in. The test calls pronta() first, since
 * terminou() waits only while the state is 1 and would answer false at 0. Either a matching active
 * statement or mSalvou ends the hold, and both lead to the commit.
 */
#include "tests/support/TransacaoRival.h"

#include <QThread>
#include <QVariant>

namespace TestEnv {

TransacaoRival::TransacaoRival(const DbConnectParams &params, const QString &sql, const QVariantList &valores,
                               const QString &espera, DbConnection::Isolamento isolamento)
    : mThread(&TransacaoRival::corre, this, params, sql, valores, espera, isolamento)
{
}

TransacaoRival::~TransacaoRival()
{
    // Set before the join, or the thread could go on polling for a statement that never comes.
    mSalvou = true;
    if (mThread.joinable())
        mThread.join();
}

void TransacaoRival::corre(DbConnectParams params, QString sql, QVariantList valores, QString espera,
                           DbConnection::Isolamento isolamento)
{
    DbConnection rival;
    DbConnection monitor;
    if (!rival.open(params) || !monitor.open(params) || !rival.BeginTrans(isolamento)) {
        mErro = rival.lastError() + monitor.lastError();
        mEstado = -1;
        return;
    }
    // Excluded from the count below, as the rival's own SQL may also contain espera.
    const QVariant propria = rival.scalar(QStringLiteral("SELECT CURRENT_CONNECTION FROM RDB$DATABASE"));
    if (!rival.Execute(sql, valores)) {
        mErro = rival.lastError();
        rival.RollbackTrans();
        mEstado = -1;
        return;
    }
    mEstado = 1;
    // Each read is a transaction of its own: a fresh view of the monitoring tables.
    while (!mSalvou) {
        const int esperando = monitor
                                  .scalar(QStringLiteral("SELECT COUNT(*) FROM MON$STATEMENTS WHERE MON$STATE=1 "
                                                         "AND MON$ATTACHMENT_ID<>CURRENT_CONNECTION "
                                                         "AND MON$ATTACHMENT_ID<>? AND MON$SQL_TEXT CONTAINING ?"),
                                          {propria, espera})
                                  .toInt();
        if (esperando > 0)
            break;
        QThread::msleep(20);
    }
    // The commit frees the row, so the blocked statement can proceed.
    if (!rival.CommitTrans()) {
        mErro = rival.lastError();
        mEstado = -1;
        return;
    }
    mEstado = 2;
}

bool TransacaoRival::pronta()
{
    while (mEstado == 0)
        QThread::msleep(10);
    return mEstado >= 1;
}

bool TransacaoRival::terminou()
{
    mSalvou = true;
    while (mEstado == 1)
        QThread::msleep(10);
    return mEstado == 2;
}

QString TransacaoRival::erro() const
{
    // mErro is written before mEstado becomes -1, so it is read only once complete.
    return mEstado == -1 ? mErro : QString();
}

} // namespace TestEnv
