#pragma once

#include <QString>

#include <functional>

class DbConnection;

/** A save refused by the database because another workstation got there
 *  first: it changed or still holds the same rows (a lock conflict, a
 *  deadlock, an update conflict) or stored the same unique key. The windows
 *  answer such a refusal in their own words instead of the database's text,
 *  and keep their values for the user to load again or correct. */
namespace ConflitoGravacao {

enum class Perda {
    Nenhuma,   ///< any other refusal: the database's text stands
    Alterado,  ///< the rows were changed or held by another transaction
    Duplicado, ///< a primary or unique key already stored
};

/** What the refusal erro (the database's text) lost to. */
Perda perda(const QString &erro);

/** The usual answers (whole sentences, no ":" that a window's rule of
 *  showing the text after it would cut); a window may give its own. */
QString alterado();
QString duplicado();

/** erro itself, or the window's answer when the save lost to another
 *  workstation. */
QString texto(const QString &erro, const QString &seAlterado = alterado(), const QString &seDuplicado = duplicado());

/** Runs grava, a save that answers false with its reason in *erro, in one
 *  transaction of db: committed when grava answers true, rolled back when it
 *  or the commit fails. True once committed; otherwise *aviso is what the
 *  window tells the user: the database's text when no transaction could
 *  start, else texto() of grava's reason (the database's when it gave none). */
bool gravaEmTransacao(DbConnection &db, const std::function<bool(QString *erro)> &grava, QString *aviso,
                      const QString &seAlterado = alterado(), const QString &seDuplicado = duplicado());

} // namespace ConflitoGravacao
