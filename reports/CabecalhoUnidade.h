#pragma once

#include "platform/db/Recordset.h"

class DbConnection;

/** The unit's header of the listings that print the full header: trade and
 *  company name, address, city, postcode, phone and logo, in the order the
 *  layouts take them (NOME_FANTASIA, RAZAO_SOCIAL, ENDERECO, CID_CONF, CEP_C,
 *  TELEFONE, SLOGAN). */
namespace CabecalhoUnidade {

/** The settings row of unidade; comEstado adds " - " and the state's
 *  abbreviation to the city. Null when it cannot be read. */
RecordsetPtr le(DbConnection &db, int unidade, bool comEstado);

} // namespace CabecalhoUnidade
