#pragma once

#include <QDate>
#include <QString>

class DbConnection;

/** The claim that every save taking a stock component out of the stock (a
 *  transfusion, a pool, a cession, a discard, an irradiation dispatch) runs in
 *  its own transaction, before it writes the component's movement row.
 *
 *  It locks the component's BOLSA_ESTOQUE row (SELECT ... WITH LOCK) in the
 *  caller's open transaction and asks clsBolsa again, through that
 *  transaction, whether the component may still be taken: what another
 *  workstation committed since the component was entered counts. Of two
 *  workstations racing for one component, the second waits for the first and
 *  is then refused (a lock conflict is a refusal), so only one movement row
 *  is written.
 *
 *  Usage, inside the save:
 *  @code
 *      conexao.BeginTrans();
 *      RetiradaBolsa retirada(conexao);
 *      if (!retirada.retira(codigo, RetiradaBolsa::Transfusao, dataTransfusao, receptor)) {
 *          conexao.RollbackTrans();
 *          Mensagens::show(this, QMessageBox::Information, windowTitle(), retirada.msgErro());
 *          return false;
 *      }
 *      ... INSERT INTO BOLSA_MOVIMENTO_BOLSA_ESTOQUE ...
 *      conexao.CommitTrans();
 *  @endcode
 *  Several components: one RetiradaBolsa may claim them one after the other.
 *  The lock lasts until the caller's transaction ends. */
class RetiradaBolsa
{
public:
    /** The check of clsBolsa the component must pass. */
    enum Regra {
        Transfusao,   ///< MatchTransfusao at data, for receptor (transfusion, pool)
        Cedencia,     ///< MatchCedencia at data (cession, return, irradiation)
        Inutilizacao, ///< MatchInutilizacao (discard; the date is not read)
    };

    explicit RetiradaBolsa(DbConnection &conexao);

    /** Locks component codigo and checks it by regra at data (for a
     *  transfusion, for receptor; 0 or less: none). False, with msgErro(),
     *  when the component is gone, taken by another workstation meanwhile,
     *  no longer passes the check (the status text of clsBolsa) or when no
     *  transaction is open. The caller then rolls back. */
    bool retira(int codigo, Regra regra, const QDate &data = {}, int receptor = -1);

    /** The claim of a reservation being confirmed: locks component codigo
     *  and checks that movimento, the reservation's row, is still its latest
     *  movement and that the component passes at data, for receptor, what a
     *  new transfusion row must pass (expiry, rejection, release). False,
     *  with msgErro(), otherwise; the caller then rolls back. */
    bool confirmaReserva(int codigo, int movimento, const QDate &data, int receptor);

    QString msgErro() const { return mMsgErro; }
    /** Whether the last refusal was another workstation holding the row. */
    bool conflito() const { return mConflito; }

    /** The refusal shown when another workstation holds the component. */
    static QString textoConflito(int codigo);

private:
    /** The lock of component codigo in the open transaction; false with
     *  msgErro() when it is gone, held elsewhere or no transaction is open. */
    bool trava(int codigo);

    DbConnection &mConexao;
    QString mMsgErro;
    bool mConflito = false;
};
