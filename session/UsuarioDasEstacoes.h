#pragma once

#include <QString>

class DbConnection;

/** The desks connect to the databases as a user of their own, which owns
 *  nothing and may only do what the program does (db/create and db/upgrade
 *  make it and give it its rights, and keep its name in USUARIO_ESTACOES).
 *  A site whose INI still names the databases' owner works all the same,
 *  but whoever reads that INI holds the owner's password: the
 *  administrator is told so once, at his login. */
namespace UsuarioDasEstacoes {

/** What the administrator is told when db is connected as the database's
 *  owner (SYSDBA, the owner, or with the role RDB$ADMIN); empty when it is
 *  not, or when that cannot be read. */
QString aviso(DbConnection &db);

} // namespace UsuarioDasEstacoes
