#pragma once

#include "platform/db/Recordset.h"

#include <QHash>
#include <QString>

class DbConnection;

/** The unit's name: the one its own settings give it (Parâmetros >
 *  Configurações Gerais, "Nome Fantasia do Banco de Sangue", the column
 *  NOME_FANTASIA of CONFIGURACAO), which the site types when it is set up.
 *  The login, the title bar, every printout's heading and the transfusion
 *  book name the unit by it: the security database's description of a unit
 *  is edited by no window, and the INI's system name only picks the units
 *  the login lists. */
namespace NomeDaUnidade {

/** Each unit's name by its code, read from the main database; a unit whose
 *  settings name nothing is left out. Empty when it could not be read. */
QHash<int, QString> todas(DbConnection &principal);

/** The heading every printout names the unit with: one row of the unit's
 *  NOME_FANTASIA and RAZAO_SOCIAL (a report's table 2), none for a unit
 *  without settings. Null when it could not be read. */
RecordsetPtr cabecalho(DbConnection &principal, int unidade);

/** SQL of the name of an agency (agencia: the alias of its AGENCIA row): a
 *  unit's own agency (CONFIGURACAO.AGENCIA) is the unit and goes by the
 *  unit's name, any other by the agency register's. */
QString daAgencia(const QString &agencia);

} // namespace NomeDaUnidade
