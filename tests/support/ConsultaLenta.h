#pragma once

#include <QString>
#include <QtGlobal>

class DbConnection;

/** A statement as slow as a test needs: the selectable procedure
 *  LENTA (CODIGO, NOME) gives its one row ('FIM') after as many turns of a
 *  loop as the table VOLTAS holds, so it is quick while a test prepares a
 *  search over it and as long as the test wants afterwards. */
namespace ConsultaLenta {

/** Creates VOLTAS (0 turns) and LENTA in db's database, as its owner, for
 *  the desks' user too; false with the reason in erro. */
bool cria(DbConnection &db, QString *erro);
/** Sets the turns the next LENTA makes. */
bool voltas(DbConnection &db, qint64 n);
/** Makes LENTA fail at once, a second row in VOLTAS (true), or run again
 *  with 0 turns (false). */
bool falha(DbConnection &db, bool falhar);
/** Users' attachments to db's database other than db's own (-1 unread). */
int outrosAnexos(DbConnection &db);
/** Whether another attachment is running a statement right now. */
bool outroExecutando(DbConnection &db);

} // namespace ConsultaLenta
