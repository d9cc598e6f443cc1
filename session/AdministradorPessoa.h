#pragma once

#include <QString>

class DbConnection;

/** The login admin is linked to employee 1, and every rule of two people
 *  (the serology typed and conferred, the two release checks) counts
 *  employees: employee 1 must be the person who uses admin. db/create asks
 *  for that person's name; a site made before has employee 1 as db/create
 *  made him then, "Administrador", who is nobody. Its administrator is told
 *  so once, at his login, and the database remembers it
 *  (AVISO_ADMINISTRADOR). */
namespace AdministradorPessoa {

/** What the administrator is told when the warning is owed; empty when it
 *  is not, or when that cannot be read. */
QString aviso(DbConnection &db);

/** Records the warning as given to usuario, once: false when it could not be
 *  written (it is then owed again at the next login). */
bool dado(DbConnection &db, int usuario);

} // namespace AdministradorPessoa
