/*
 * Reads unit names from CONFIGURACAO, either all at once or one unit's heading, and builds the SQL
 * expression that lets other queries name an agency the same way.
 */
#include "session/NomeDaUnidade.h"

#include "platform/db/DbConnection.h"
#include "platform/db/Recordset.h"

namespace NomeDaUnidade {

QHash<int, QString> todas(DbConnection &principal)
{
    QHash<int, QString> nomes;
    // A null name fails the <> comparison too, so it is left out like a blank one.
    const RecordsetPtr rs = principal.openRecordset(
        QStringLiteral("SELECT SISTEMA, TRIM(NOME_FANTASIA) FROM CONFIGURACAO WHERE TRIM(NOME_FANTASIA)<>''"));
    if (!rs)
        return nomes;
    for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext())
        nomes.insert(rs->value(0).toInt(), rs->value(1).toString());
    return nomes;
}

RecordsetPtr cabecalho(DbConnection &principal, int unidade)
{
    return principal.openRecordset(
        QStringLiteral("SELECT NOME_FANTASIA, RAZAO_SOCIAL FROM CONFIGURACAO WHERE SISTEMA=?"), {unidade});
}

// The alias goes into the text as it stands: "A" gives UNIDADE.AGENCIA=A.CODIGO, and COALESCE
// falls back to A.NOME when no named unit matches.
QString daAgencia(const QString &agencia)
{
    // Two units may share an agency: the first one names it.
    return QStringLiteral("COALESCE((SELECT FIRST 1 TRIM(UNIDADE.NOME_FANTASIA) FROM CONFIGURACAO UNIDADE WHERE "
                          "UNIDADE.AGENCIA=%1.CODIGO AND TRIM(UNIDADE.NOME_FANTASIA)<>'' ORDER BY UNIDADE.SISTEMA), "
                          "%1.NOME)")
        .arg(agencia);
}

} // namespace NomeDaUnidade
