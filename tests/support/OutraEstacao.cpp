/*
 * Commits a list of statements over a second connection, all or none, and recognises the single
 * message a window shows when it refuses to overwrite such a change.
 */
#include "tests/support/OutraEstacao.h"

namespace TestEnv {

bool gravaDeOutraEstacao(const DbConnectParams &params, const QStringList &sqls, QString *erro)
{
    DbConnection outra;
    const auto falha = [&] {
        // The error text is taken before the rollback, which could replace it.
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

bool recusouAlterado(const QStringList &textos, const QString &campo)
{
    return textos.size() == 1 && textos.first().contains(campo)
           && textos.first().contains(QStringLiteral("alterado em outra estação"));
}

} // namespace TestEnv
