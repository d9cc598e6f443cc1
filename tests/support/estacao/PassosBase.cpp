// Steps every test of a second workstation may use.

#include "tests/support/estacao/Passos.h"

#include "platform/db/DbConnection.h"
#include "platform/db/Recordset.h"
#include "session/Conexao.h"
#include "session/RunState.h"

namespace {

// "fase DOACAO": the donation's phase as this workstation reads it.
const Estacao::Registro fase("fase", [](const QStringList &args) {
    const RecordsetPtr rs = gConexao->Ativa()->openRecordset(QStringLiteral("SELECT FASE FROM DOACAO WHERE CODIGO=?"),
                                                             {args.value(0).toInt()});
    if (!rs || rs->Eof())
        return 1;
    Estacao::relata(QStringLiteral("FASE"), rs->value(0).toString());
    return 0;
});

} // namespace
