#pragma once

#include <QString>
#include <QVariant>

class DbConnection;

/** A donation's date is fixed once it has a collection: the expiry of what
 *  is made from it and the release rules count from it, so no window after
 *  the collection may change it. */
namespace DataDoacao {

/** The refusal of a save that changes the date of a collected donation. */
extern const QString msgFixa;

/** Whether the donation has a collection row; false with *ok false when the
 *  read failed. Reads in the caller's transaction. */
bool coletada(DbConnection &db, int doacao, bool *ok = nullptr);

/** Why data may not be written as the date of doacao, or empty when it may:
 *  a donation with a collection keeps its stored date (compared by day).
 *  Reads in the caller's transaction; a failed read refuses with its text. */
QString recusa(DbConnection &db, int doacao, const QVariant &data);

} // namespace DataDoacao
