#pragma once

#include <QString>

class DbConnection;
class Recordset;

/** The value lists (LIST_SOURCE) a window's boxes read one key after
 *  another, served from one read of the whole table per read snapshot: a
 *  window that lists ten of them waits for one trip to the server instead
 *  of ten, and they all show one committed state. */
namespace ListasDeValores {

/** Fills rs in place, as rs.Open(conn, sql) would, with the list of item:
 *  sql is the list's own select (its values for ITEM='item', ordered by
 *  ITEM,VALOR). Inside a transaction, which must see its own writes, or
 *  when the snapshot's whole read cannot serve it, sql is read as it is.
 *  False with conn.lastError() when the read fails. */
bool abre(Recordset &rs, DbConnection &conn, const QString &item, const QString &sql);

} // namespace ListasDeValores
