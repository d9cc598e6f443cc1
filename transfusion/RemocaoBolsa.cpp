/*
 * Deletes a bag's rows from a transfusion document and tells whether a pool's send was accepted.
 * remove() owns the transaction, while naTransacao() locks, checks and deletes inside it. An empty
 * text means success all the way through, and any other text, including one from depois, leads to
 * the rollback. envioDoPool() and poolEnviado() serve changes to a pool and open no transaction
 * themselves.
 */
#include "transfusion/RemocaoBolsa.h"

#include "platform/db/DbConnection.h"
#include "platform/db/Recordset.h"
#include "release/RetiradaBolsa.h"

#include <QDate>
#include <QVariant>

namespace RemocaoBolsa {

namespace {

const QString Falha = QStringLiteral("Não foi possível excluir a bolsa! Verifique se a mesma foi utilizada em "
                                     "transfusão ou inutilizada!");

// A null date must give an empty text, because envioDoPool() uses that for a pool not accepted.
QString textoData(const QVariant &v)
{
    return v.isNull() ? QString() : v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
}

QString naTransacao(DbConnection &db, int documento, int bolsa, qlonglong pool)
{
    // The lock, the checks and the deletion share this condition, so the rows judged are the rows
    // deleted. Pool 12 gives "M.POOL=?" with a third key; pool 0 gives "M.POOL IS NULL" with two
    // keys, since an equality never matches null in SQL.
    const QString linhas = QStringLiteral("M.BOLSA_ESTOQUE=? AND M.BOLSA_MOVIMENTO=? AND ")
                           + (pool > 0 ? QStringLiteral("M.POOL=?") : QStringLiteral("M.POOL IS NULL"));
    // The keys must follow the order of the question marks in the condition.
    QVariantList chaves{bolsa, documento};
    if (pool > 0)
        chaves << pool;
    // Held until the end, so that a reaction or an accepted send recorded
    // meanwhile on another workstation waits for this removal or stops it.
    if (!db.openRecordset(QStringLiteral("SELECT M.CODIGO FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE M WHERE ") + linhas
                              + QStringLiteral(" WITH LOCK"),
                          chaves))
        return RetiradaBolsa::textoConflito(bolsa);
    // A recorded reaction is part of the recipient's clinical history, and a
    // row the state system accepted is known there: neither may go quietly.
    const RecordsetPtr reacao = db.openRecordset(
        QStringLiteral("SELECT FIRST 1 COALESCE(R.DESCRICAO, RL.DESCRICAO) FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE M LEFT JOIN "
                       "REACAO_TRANSFUSIONAL R ON R.CODIGO=M.REACAO_TRANSFUSIONAL AND M.REACAO_TRANSFUSIONAL>0 LEFT JOIN "
                       "B_MOV_R_TRA_B_MOV_B_EST L ON L.BOLSA_MOVIMENTO_BOLSA_ESTOQUE=M.CODIGO LEFT JOIN "
                       "BOLSA_MOV_REACAO_TRA BR ON BR.CODIGO=L.BOLSA_MOV_REACAO_TRA LEFT JOIN REACAO_TRANSFUSIONAL RL ON "
                       "RL.CODIGO=BR.REACAO_TRANSFUSIONAL WHERE ")
            + linhas + QStringLiteral(" AND (M.REACAO_TRANSFUSIONAL>0 OR L.CODIGO IS NOT NULL)"),
        chaves);
    // The reaction may stand in the row itself or in the linked reaction records, so the query
    // looks at both. A failed read refuses the removal and is not taken as "no reaction".
    if (!reacao)
        return Falha;
    if (reacao->RecordCount() > 0) {
        reacao->MoveFirst();
        return QStringLiteral("Não é possível remover a bolsa: ela tem a reação transfusional ")
               + reacao->value(0).toString().trimmed()
               + QStringLiteral(" registrada. Exclua a reação antes de remover a bolsa.");
    }
    // Adding 0 turns the column into an expression, which keeps Firebird from using an index on it
    // and leaves the test for null unchanged.
    const RecordsetPtr envio = db.openRecordset(
        QStringLiteral("SELECT FIRST 1 M.DATA_BMTS FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE M WHERE ") + linhas
            + QStringLiteral(" AND M.DATA_BMTS + 0 IS NOT NULL"),
        chaves);
    if (!envio)
        return Falha;
    if (envio->RecordCount() > 0) {
        envio->MoveFirst();
        return QStringLiteral("Não é possível remover a bolsa: o SHT Web aceitou o envio desta transfusão em ")
               + textoData(envio->value(0)) + QLatin1Char('.');
    }
    int apagadas = 0;
    if (!db.Execute(QStringLiteral("DELETE FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE M WHERE ") + linhas, chaves, &apagadas))
        return Falha;
    // Deleting no row is not an error in SQL, and locking none is not either. Without this count,
    // a bag already removed elsewhere would be reported as removed now, and depois would run for
    // it.
    if (apagadas < 1)
        return QStringLiteral("A bolsa não foi encontrada no documento: outra estação pode tê-la removido. Nada foi "
                              "excluído.");
    return {};
}

} // namespace

QString remove(DbConnection &db, int documento, int bolsa, qlonglong pool,
               const std::function<QString(DbConnection &)> &depois)
{
    if (!db.BeginTrans())
        return Falha;
    QString erro = naTransacao(db, documento, bolsa, pool);
    // Runs only after a successful deletion, so depois sees the document without the bag.
    if (erro.isEmpty() && depois)
        erro = depois(db);
    // The commit is tried only when there is no error text; a failed commit falls through to the
    // rollback below.
    if (erro.isEmpty() && db.CommitTrans())
        return {};
    // An empty text here means that the commit failed. Its message is fetched before the rollback,
    // which could replace it.
    if (erro.isEmpty())
        erro = db.lastError();
    db.RollbackTrans();
    return erro;
}

QString envioDoPool(DbConnection &db, int documento, qlonglong pool, bool comTrava, bool *ok)
{
    // By the pool's index alone, the document and the date tested as
    // expressions: the indexes of either hold the other documents' rows.
    const QVariantList chaves{documento, pool};
    // Without comTrava this starts as true. When the lock fails, the date is not read at all and
    // ok becomes false.
    bool lido = !comTrava
                || db.openRecordset(QStringLiteral("SELECT CODIGO FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE "
                                                   "BOLSA_MOVIMENTO + 0=? AND POOL=? WITH LOCK"),
                                    chaves);
    QVariant data;
    // One accepted row is enough to count the whole pool as accepted, so the first one found is
    // taken in no set order.
    if (lido)
        data = db.scalar(QStringLiteral("SELECT FIRST 1 DATA_BMTS FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE "
                                        "BOLSA_MOVIMENTO + 0=? AND POOL=? AND DATA_BMTS + 0 IS NOT NULL"),
                         chaves, &lido);
    if (ok)
        *ok = lido;
    return lido ? textoData(data) : QString();
}

QString poolEnviado(const QString &data)
{
    return QStringLiteral("Não é possível alterar o pool: o SHT Web aceitou o envio deste pool em ") + data
           + QLatin1Char('.');
}

} // namespace RemocaoBolsa
