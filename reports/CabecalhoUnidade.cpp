/*
 * Reads one CONFIGURACAO row, picked by SISTEMA, and resolves its city through outer joins, so a
 * unit without a city still gets its header.
 */
#include "reports/CabecalhoUnidade.h"

#include "platform/db/DbConnection.h"

namespace CabecalhoUnidade {

RecordsetPtr le(DbConnection &db, int unidade, bool comEstado)
{
    // COALESCE turns a missing state into an empty suffix: a null operand would make the whole
    // concatenation null and lose the city's name with it.
    const QString cidade = comEstado ? QStringLiteral("CIDCONF.NOME || COALESCE(' - ' || ESTCONF.SIGLA, '')")
                                     : QStringLiteral("CIDCONF.NOME");
    return db.openRecordset(
        QStringLiteral("SELECT CONFIGURACAO.NOME_FANTASIA, CONFIGURACAO.RAZAO_SOCIAL, CONFIGURACAO.ENDERECO, %1 AS "
                       "CID_CONF, CONFIGURACAO.CEP AS CEP_C, CONFIGURACAO.TELEFONE, CONFIGURACAO.SLOGAN "
                       "FROM CONFIGURACAO LEFT JOIN (CIDADE CIDCONF LEFT JOIN ESTADO ESTCONF ON "
                       "ESTCONF.CODIGO=CIDCONF.ESTADO) ON CIDCONF.CODIGO=CONFIGURACAO.CIDADE "
                       "WHERE CONFIGURACAO.SISTEMA=?")
            .arg(cidade),
        {unidade});
}

} // namespace CabecalhoUnidade
