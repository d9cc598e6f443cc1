#pragma once

#include <QString>

class DbConnection;

/** The stock view's counts read the rows the database keeps; the direct
 *  statements count the same from every component and movement. */
namespace ContagemEstoque {

/** Empty when both views' kept counts equal the direct statements' on the
 *  rule's day and cut-off, read on con; otherwise what differs. */
QString diferenca(DbConnection &con);

} // namespace ContagemEstoque
