/*
 * One attachment, mTrava, does all the work: prende() sets up the table and trigger if need be,
 * then leaves an uncommitted update on the row, and solta(), also run by the destructor, rolls it
 * back.
 */
#include "tests/support/AnexoPreso.h"

namespace TestEnv {

AnexoPreso::AnexoPreso(const DbConnectParams &params)
{
    mTrava.open(params);
}

AnexoPreso::~AnexoPreso()
{
    solta();
}

bool AnexoPreso::prende(QString *erro)
{
    auto falha = [&] {
        if (erro)
            *erro = mTrava.lastError();
        return false;
    };
    if (!mTrava.isOpen())
        return falha();
    // A key found means the table is already there, so a later prende() goes straight to taking
    // the row.
    if (mTrava.primaryKey(QStringLiteral("ANEXO_PRESO")).isEmpty()) {
        if (!mTrava.Execute(QStringLiteral("RECREATE TABLE ANEXO_PRESO (N INTEGER NOT NULL PRIMARY KEY)"))
            || !mTrava.Execute(QStringLiteral("INSERT INTO ANEXO_PRESO (N) VALUES (0)"))
            || !mTrava.Execute(QStringLiteral("CREATE OR ALTER TRIGGER ANEXO_PRESO_TRG ACTIVE ON CONNECT POSITION 0 AS "
                                              "BEGIN UPDATE ANEXO_PRESO SET N = N + 1; END")))
            return falha();
    }
    // Undone by solta(): a waiting attachment's update then goes through
    // (a commit here would refuse it as a conflict).
    if (!mTrava.BeginTrans() || !mTrava.Execute(QStringLiteral("UPDATE ANEXO_PRESO SET N = N + 1")))
        return falha();
    return true;
}

void AnexoPreso::solta()
{
    // Without an open transaction nothing happens, so solta() may be called twice.
    if (mTrava.inTransaction())
        mTrava.RollbackTrans();
}

} // namespace TestEnv
