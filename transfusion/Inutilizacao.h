#pragma once

#include <QDate>
#include <QTime>
#include <QString>
#include <QStringList>

class DbConnection;
class QWidget;

/** One discard document written inside the caller's open transaction: the
 *  movement of the first discard destination, the chosen bag's row and, for
 *  a whole pool, one row for every other member of the pool's transfusion
 *  document. Every bag is claimed first (locked and judged again there), so
 *  two workstations never discard one bag twice; a member that cannot be
 *  taken (since returned and used elsewhere, or claimed meanwhile) is left
 *  out and named. The discard window and the return of an unfit bag share it.
 *
 *  @code
 *      db.BeginTrans();
 *      Inutilizacao inu(db);
 *      inu.data = ...; inu.motivo = ...; inu.bolsa = ...; inu.pool = ...; inu.todoPool = true;
 *      if (!inu.grava()) { db.RollbackTrans(); show(inu.erro()); return; }
 *      db.CommitTrans();
 *      Inutilizacao::envia(inu.linhaBolsa(), inu.pool > 0, parent);
 *  @endcode */
class Inutilizacao
{
public:
    explicit Inutilizacao(DbConnection &db);

    QDate data;
    /** The time its person gave; none (a return's discard): the time of the
     *  save, when it is recorded. */
    QTime hora;
    int motivo = 0;
    /** The employee recorded as responsible (the user's). */
    int funcionario = 0;
    qint16 sistema = 1;
    /** The chosen stock component. */
    int bolsa = -1;
    /** Pool number written into the chosen bag's row; 0 or less: none. */
    qint64 pool = -1;
    /** Every other member of the pool is discarded too. */
    bool todoPool = false;

    /** Writes the discard; false with erro() (the caller rolls back). */
    bool grava();

    int codigo() const { return mCodigo; }
    /** BOLSA_MOVIMENTO_BOLSA_ESTOQUE.CODIGO of the chosen bag's row. */
    int linhaBolsa() const { return mLinhaBolsa; }
    /** The pool members that were not discarded, one line each. */
    QStringList deixadas() const { return mDeixadas; }
    QString erro() const { return mErro; }

    /** The first destination of kind "03", 0 when there is none. */
    static int destino(DbConnection &db);
    /** The text that names the members left out of a pool discard. */
    static QString textoDeixadas(qint64 pool, const QStringList &deixadas);

    /** Reports the discard of one bag row to the state system (after the
     *  commit: a failure never undoes the discard), unless already sent. */
    static void envia(int linhaBolsa, bool comPool, QWidget *parent);

private:
    /** Label, component and code of a stock component, for messages. */
    QString descreve(int codigo);

    DbConnection &mDb;
    int mCodigo = 0;
    int mLinhaBolsa = 0;
    QStringList mDeixadas;
    QString mErro;
};
