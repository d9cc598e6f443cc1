#pragma once

#include <QDate>
#include <QString>
#include <QVariant>
#include <QVariantList>

class DbConnection;

/** The claim that every save taking a stock component out of the stock (a
 *  transfusion, a pool, a cession, a discard, an irradiation dispatch) runs in
 *  its own transaction, before it writes the component's movement row.
 *
 *  It holds the component's donation (or received bag) and then the
 *  component (BOLSA_SAIDA_TRAVA, in the order a result's or a sign-off's
 *  write holds them) in the caller's open transaction, and asks the
 *  database's exit judgement, through that transaction, whether the
 *  component may still leave: what another workstation committed since the
 *  component was entered counts, and the refusal is the one the database
 *  gives the row itself, in the same words (a discard, which the database
 *  does not judge, is asked of clsBolsa). Of two workstations racing for one
 *  component, the second waits for the first and is then refused (a lock
 *  conflict is a refusal), so only one movement row is written.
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
 *  The locks last until the caller's transaction ends. */
class RetiradaBolsa
{
public:
    /** What the component leaves for. */
    enum Regra {
        Transfusao,   ///< a transfusion or pool at data, for receptor
        Cedencia,     ///< a cession, return or irradiation at data
        Inutilizacao, ///< a discard (clsBolsa::MatchInutilizacao; the date is not read)
    };

    explicit RetiradaBolsa(DbConnection &conexao);

    /** Holds component codigo and judges it leaving by regra at data (for a
     *  transfusion, for receptor; 0 or less: none), written by this unit.
     *  False, with msgErro(), when the component is gone, taken by another
     *  workstation meanwhile, may not leave (the judgement's text, naming
     *  it and why) or when no transaction is open. The caller then rolls
     *  back. */
    bool retira(int codigo, Regra regra, const QDate &data = {}, int receptor = -1);

    /** The claim of a reservation being confirmed: holds component codigo
     *  and judges movimento, the reservation's row, where it stands at data
     *  for receptor, as the database judges a reservation becoming a
     *  transfusion. False, with msgErro(), otherwise; the caller then rolls
     *  back. */
    bool confirmaReserva(int codigo, int movimento, const QDate &data, int receptor);

    /** Movement row linha as stored, judged again as the database judges it
     *  when its document moves to data (invalid: the document's own) or to
     *  patient receptor (0 or less: the document's), or, devolucaoExcluida,
     *  when its return is deleted (nothing written after it may then stand
     *  but the discard an unfit return made). Holds its component first.
     *  False with msgErro() naming the component and why. */
    bool julgaLinha(int linha, const QDate &data = {}, int receptor = -1, bool devolucaoExcluida = false);

    QString msgErro() const { return mMsgErro; }
    /** Whether the last refusal was another workstation holding the row. */
    bool conflito() const { return mConflito; }

    /** The refusal shown when another workstation holds the component. */
    static QString textoConflito(int codigo);

    /** The exit judgement's refusal the database answered a write with
     *  (erro, the engine's text), as the user reads it; empty when erro is
     *  no such refusal. What a window shows in place of its own words when
     *  the row it wrote was refused. */
    static QString recusaDoBanco(const QString &erro);

    /** Why component bolsa may not go to a patient of blood type tipo
     *  (pool: its pool, null when single), in the database's words, read on
     *  db: empty when it may. A failed read leaves erro set. */
    static QString incompatibilidade(DbConnection &db, int bolsa, int tipo, const QVariant &pool, QString *erro);

private:
    /** The hold of component codigo in the open transaction; false with
     *  msgErro() when it is gone, held elsewhere or no transaction is open. */
    bool trava(int codigo);
    /** A refusal the database's judgement answered (read on statement sql
     *  with valores): false with it in msgErro(), or true when it has none. */
    bool julga(const QString &sql, const QVariantList &valores);

    DbConnection &mConexao;
    QString mMsgErro;
    bool mConflito = false;
};
