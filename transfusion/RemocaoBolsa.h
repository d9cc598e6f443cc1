#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>

class DbConnection;

/** The removal of a bag already saved in a transfusion document, as its bag
 *  grid or the grid of one of its pools asks it: under a lock on the bag's
 *  rows, so that a reaction or an accepted send recorded meanwhile on
 *  another workstation waits for it or stops it; refused, with the reason,
 *  when the row has a recorded reaction (the recipient's clinical history)
 *  or when the state system accepted its send (it is known there). A
 *  refused removal leaves the row, and what points to it, as it was. */
namespace RemocaoBolsa {

/** Removes bolsa from documento: from its pool pool, or, with pool 0, from
 *  the document's single bags. One transaction of its own on db; depois,
 *  when given, runs in it after the deletion (an error text it answers
 *  undoes everything). Empty when done, else why nothing was removed. */
QString remove(DbConnection &db, int documento, int bolsa, qlonglong pool = 0,
               const std::function<QString(DbConnection &)> &depois = {});

/** The date ("dd/MM/yyyy") the state system accepted pool pool of documento,
 *  empty when it did not (or when the read failed, with ok false). Inside a
 *  transaction, comTrava locks the pool's rows first. */
QString envioDoPool(DbConnection &db, int documento, qlonglong pool, bool comTrava = false, bool *ok = nullptr);

/** The refusal of a change to a pool the state system accepted on data. */
QString poolEnviado(const QString &data);

} // namespace RemocaoBolsa
