#include "tests/support/TravaDeSalvamento.h"

#include "tests/support/TestEnv.h"

#include <QThread>

namespace TestEnv {

TravaDeSalvamento::TravaDeSalvamento(const DbConnectParams &params)
{
    // The test's own trigger and tables are the owner's to make; the
    // trigger gets its rights over them as db/upgrade would give them.
    DbConnectParams dono = params;
    dono.user = QStringLiteral("SYSDBA");
    mDdl.open(dono);
    mTrava.open(dono);
}

TravaDeSalvamento::~TravaDeSalvamento()
{
    solta();
}

bool TravaDeSalvamento::arma(const QString &tabela, QString *erro)
{
    auto falha = [&](DbConnection &db) {
        if (erro)
            *erro = db.lastError();
        return false;
    };
    if (!mDdl.isOpen() || !mTrava.isOpen()) {
        if (erro)
            *erro = mDdl.isOpen() ? mTrava.lastError() : mDdl.lastError();
        return false;
    }
    if (mDdl.primaryKey(QStringLiteral("TRAVA_TESTE")).isEmpty()) {
        if (!mDdl.Execute(QStringLiteral("RECREATE TABLE TRAVA_TESTE (N INTEGER NOT NULL PRIMARY KEY)"))
            || !mDdl.Execute(QStringLiteral("RECREATE TABLE TRAVA_SINAL (N INTEGER)"))
            || !mDdl.Execute(QStringLiteral("INSERT INTO TRAVA_TESTE (N) VALUES (0)")))
            return falha(mDdl);
    }
    // The table's name is the test's own constant, never outside input.
    if (!mDdl.Execute(QStringLiteral("CREATE OR ALTER TRIGGER TRAVA_TESTE_TRG FOR %1 ACTIVE AFTER INSERT OR UPDATE "
                                     "POSITION 32000 AS BEGIN "
                                     "IN AUTONOMOUS TRANSACTION DO INSERT INTO TRAVA_SINAL (N) VALUES (1); "
                                     "UPDATE TRAVA_TESTE SET N = N + 1; END")
                          .arg(tabela))
        || !daDireitosAsEstacoes(mDdl) || !mDdl.Execute(QStringLiteral("DELETE FROM TRAVA_SINAL")))
        return falha(mDdl);
    if (!mTrava.BeginTrans() || !mTrava.Execute(QStringLiteral("UPDATE TRAVA_TESTE SET N = N + 1")))
        return falha(mTrava);
    mArmada = true;
    return true;
}

bool TravaDeSalvamento::chegou(const std::function<bool()> &podeChegar)
{
    auto chegada = [this] { return mDdl.scalar(QStringLiteral("SELECT COUNT(*) FROM TRAVA_SINAL")).toInt() > 0; };
    while (!chegada()) {
        // Read once more after the end: it may have got there just before.
        if (!podeChegar())
            return chegada();
        QThread::msleep(50);
    }
    return true;
}

void TravaDeSalvamento::solta()
{
    if (!mArmada)
        return;
    mArmada = false;
    mTrava.RollbackTrans();
    mDdl.Execute(QStringLiteral("DROP TRIGGER TRAVA_TESTE_TRG"));
    mDdl.Execute(QStringLiteral("DELETE FROM TRAVA_SINAL"));
}

} // namespace TestEnv
