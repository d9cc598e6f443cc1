#pragma once

#include <QString>

/** The text of a database error as the user reads it. The connections and
 *  record sets keep the engine's own text (the windows look in it for the
 *  key or the conflict that refused a save); what a message shows goes
 *  through here first. */
namespace ErroBanco {

/** Why the engine could not reach or read a database, as far as a user
 *  can act on it. */
enum class Motivo {
    Outro,
    ConexaoPerdida,   // the server or the network is gone: the attachment
                      // was cut, or no server answers at the address
    BancoFechado,     // shut down for an upgrade while opening
    EstruturaMudou,   // a column read is no longer there
    UsuarioRecusado,  // the server refused the database's user or password
    BancoInexistente, // no such database file on the server
};

/** The motive texto tells, Outro when none. */
Motivo motivo(const QString &texto);

/** texto in the user's words: a refusal raised by one of the schema's own
 *  exceptions becomes that exception's message alone (its number and name
 *  go); any other error of the engine keeps what failed but loses the trace
 *  of the procedures and triggers it passed through. The rest of texto (the
 *  window's own words around the error) stays as it is; a text holding
 *  neither is answered unchanged. A connection the engine lost (the
 *  database shut down for an upgrade, a network that dropped it) and each
 *  other Motivo is said so, with what to do, in place of the engine's
 *  words (their line). A value the check of a column's declared range
 *  refused is told as the program's own check tells it: the field and its
 *  range. A statement the text holds (a line "SQL=…", or one that starts
 *  with SELECT, INSERT and the like, with the lines of its clauses) goes. */
QString paraUsuario(const QString &texto);

/** What a lost connection is told in place of the engine's words: in full,
 *  with what the user can do, or, once that was said, briefly (what the
 *  user asked was not done). */
QString conexaoPerdidaParaUsuario(bool breve);

/** The user's words for the motive texto tells, alone; texto in the
 *  user's words (paraUsuario) when it tells none. */
QString motivoParaUsuario(const QString &texto);

/** texto without the statement it holds (as paraUsuario leaves it). */
QString semComando(const QString &texto);

/** The table whose rows use the record a statement tried to delete or
 *  change, when the engine refused it for them (a foreign key); empty
 *  otherwise. */
QString tabelaQueUsa(const QString &texto);

/** The connection's own words for a server or a network gone, which
 *  motivo() reads as ConexaoPerdida: no connection could be made to
 *  servidor (porque: the system's words), or an attachment being made to it
 *  heard nothing from it for segundos and it answered no new connection. */
QString servidorInacessivel(const QString &servidor, const QString &porque);
QString servidorMudo(const QString &servidor, int segundos);

/** What a commit is told when its wait for servidor passed the bound
 *  (segundos) and the link was cut: the server may have received it and
 *  commit once it answers again, so whether the save was made is not
 *  known. Not read as ConexaoPerdida (whose words say the action was not
 *  done). */
QString gravacaoIncerta(const QString &servidor, int segundos);

/** Whether texto holds the words of a server or a network gone: the
 *  engine's for an attachment it lost or could not make, or the
 *  connection's own for a server that refused or did not answer. */
bool conexaoPerdida(const QString &texto);

} // namespace ErroBanco
