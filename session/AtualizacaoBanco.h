#pragma once

#include <QString>
#include <QStringList>

class DbConnection;

/** Whether a main database had every step of db/upgrade.d this version was
 *  built with, and none newer: the program works only on such a database,
 *  since a half-upgraded one lacks rules its windows rely on. */
namespace AtualizacaoBanco {

/** The step file names of db/upgrade.d when the program was built, in order. */
QStringList passosEsperados();

/** Empty when the database is up to date; otherwise, in Portuguese, which
 *  step stopped or is missing (or which newer one it has) and what to do. */
QString pendencia(DbConnection &db);

/** Shows pendencia's text, when there is one, and answers whether the
 *  database may be used. */
bool confere(DbConnection &db);

} // namespace AtualizacaoBanco
