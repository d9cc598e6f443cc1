/*
 * Marks the components of a self-excluded donation with one UPDATE that tests the flag itself,
 * ignoring case and outer blanks; other donations match no row.
 */
#include "donation/AutoExclusao.h"

#include "platform/db/DbConnection.h"

namespace AutoExclusao {

bool marcaComponentes(DbConnection &db, int doacao)
{
    return db.Execute(QStringLiteral("UPDATE BOLSA_ESTOQUE SET SITUACAO='Inutilizado' WHERE DOACAO=? AND EXISTS "
                                     "(SELECT 1 FROM DOACAO WHERE DOACAO.CODIGO=? AND "
                                     "UPPER(TRIM(DOACAO.AUTO_EXCLUSAO))='SIM')"),
                      {doacao, doacao});
}

} // namespace AutoExclusao
