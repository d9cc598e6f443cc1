#include "tests/support/OutraEstacao.h"

namespace TestEnv {

bool gravaDeOutraEstacao(const DbConnectParams &params, const QStringList &sqls, QString *erro)
{
    DbConnection outra;
    const auto falha = [&] {
        if (erro)
            *erro = outra.lastError();
        if (outra.inTransaction())
            outra.RollbackTrans();
        return false;
    };
    if (!outra.open(params) || !outra.BeginTrans())
        return falha();
    for (const QString &sql : sqls)
        if (!outra.Execute(sql))
            return falha();
    return outra.CommitTrans() || falha();
}

} // namespace TestEnv
