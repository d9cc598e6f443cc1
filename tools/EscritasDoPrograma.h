#pragma once

#include <QMap>
#include <QSet>
#include <QString>

/** What the program's own statements write, read from its sources: the
 *  desks' user may update those columns and delete from those tables, and
 *  nothing else (db/estacoes.sql holds the list this makes).
 *
 *  Read, in every folder of the program (tests, benchmarks and tools are no
 *  desk's):
 *  - each statement of its text: UPDATE's SET columns, UPDATE OR INSERT's
 *    column list, DELETE's table;
 *  - a row written through GuardaDoLido::Escrita: its table and each column
 *    it puts;
 *  - a statement whose table or columns the code fills in (%1): the pairs
 *    of names, or the lists of columns, the same file gives it; the tables
 *    a register window deletes from (its Definicao's tabela);
 *  - a table the program only locks (SELECT … WITH LOCK, which the engine
 *    allows only to who may change some column of it): the columns its
 *    lock reads;
 *  - what a folder's record sets write (UpdateBatch, register windows): the
 *    columns its windows bind or set by name, in the tables its record sets
 *    read alone. Their statement is made by the record set, so the list
 *    keeps them by folder and the database crosses them with its columns.
 *  A statement written otherwise, whose table or columns the reading cannot
 *  tell, is an error naming it: the list is never silently short. */
namespace EscritasDoPrograma {

struct Escritas
{
    QMap<QString, QSet<QString>> colunas; ///< table -> columns updated
    QSet<QString> apagadas;               ///< tables deleted from
    QMap<QString, QSet<QString>> tabelasDoGrupo; ///< folder -> tables its record sets write
    QMap<QString, QSet<QString>> nomesDoGrupo;   ///< folder -> columns its record sets write
};

/** Reads the program's sources under pasta; erro names what cannot be told. */
Escritas le(const QString &pasta, QString *erro);

/** The list as db/estacoes.sql keeps it, between its marks included. */
QString sql(const Escritas &escritas);

/** Puts lista in place of what texto holds between the marks; false when
 *  texto lacks them. */
bool poeNoTexto(QString *texto, const QString &lista);

/** What texto holds between the marks, marks included (empty when none). */
QString daTexto(const QString &texto);

} // namespace EscritasDoPrograma
