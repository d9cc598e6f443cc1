#pragma once

#include <QString>

/** Free helpers of the application frame. */
namespace Funcoes {

/** The numeric digest of a text, used to derive the database password from
 *  the INI value ("#"); users' passwords are hashed by SenhaUsuario instead
 *  (which reads it only to accept an older SENHA once).
 *  The text is trimmed and upper-cased first, so case and surrounding blanks
 *  do not change the result. Tipo "N" takes each character's digit value (0
 *  for a non-digit); any other Tipo its Windows-1252 code. Formato "00000#"
 *  writes at least six digits with leading zeros, "#" the digits alone (the
 *  empty text for zero). */
QString Calcula(const QString &str, const QString &Tipo, const QString &Formato);

} // namespace Funcoes
