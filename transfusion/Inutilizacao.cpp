/*
 * Writes one discard movement with the rows of its bags, and can then report a bag row to the
 * state system. grava() finds the destination, claims the chosen bag through RetiradaBolsa, looks
 * up the pool's transfusion document, inserts the movement and the bag's row, and only then goes
 * through the other members. It neither opens nor ends a transaction, so a false answer can leave
 * claims and rows behind for the caller to roll back. envia() takes the row number that grava()
 * read back.
 */
#include "transfusion/Inutilizacao.h"

#include "release/RetiradaBolsa.h"
#include "sht/SHTWeb.h"
#include "sht/ShtHooks.h"
#include "session/Conexao.h"
#include "session/RunState.h"
#include "platform/db/DbConnection.h"
#include "platform/db/Recordset.h"

#include <QTime>

Inutilizacao::Inutilizacao(DbConnection &db)
    : mDb(db)
{
}

// The order by code makes the choice repeatable: with destinations 4 and 9 both of kind '03', the
// answer is 4. Without such a row the conversion gives 0, which grava() refuses.
int Inutilizacao::destino(DbConnection &db)
{
    return db.scalar(QStringLiteral("SELECT FIRST 1 CODIGO FROM DESTINO WHERE CODIGO_SHT='03' ORDER BY CODIGO")).toInt();
}

// The left joins let the label come from the donation's collection or, for a borrowed bag, from
// the loan record. If the read fails or finds nothing, the code alone is answered, such as "[57]",
// so that a bag left out is still named.
QString Inutilizacao::descreve(int codigo)
{
    RecordsetPtr rs = mDb.openRecordset(
        QStringLiteral("SELECT COALESCE(COLETA.ETIQUETA_BOLSA, BEM.ETIQUETA_BOLSA), CS.DESCRICAO FROM BOLSA_ESTOQUE BE "
                       "INNER JOIN COMPONENTE_SANGUINEO CS ON CS.CODIGO=BE.COMPONENTE_SANGUINEO "
                       "LEFT JOIN COLETA ON COLETA.DOACAO=BE.DOACAO "
                       "LEFT JOIN BOLSA_EMPRESTIMO BEM ON BEM.CODIGO=BE.BOLSA_EMPRESTIMO WHERE BE.CODIGO=?"),
        {codigo});
    if (!rs || rs->RecordCount() == 0)
        return QStringLiteral("[%1]").arg(codigo);
    rs->MoveFirst();
    return rs->value(0).toString().trimmed() + QStringLiteral(" - ") + rs->value(1).toString().trimmed()
           + QStringLiteral(" [%1]").arg(codigo);
}

// The heading is built even for an empty list, so test deixadas() before showing this text.
QString Inutilizacao::textoDeixadas(qint64 pool, const QStringList &deixadas)
{
    return QStringLiteral("As bolsas abaixo do Pool nº %1 não foram inutilizadas (devolvidas e utilizadas em outro "
                          "documento, ou em uso por outra estação):\n")
               .arg(pool)
           + deixadas.join(QLatin1Char('\n'));
}

bool Inutilizacao::grava()
{
    // Cleared so that a second call does not repeat the messages of the first. The two codes are
    // not reset here: read codigo() and linhaBolsa() only after a true answer.
    mErro.clear();
    mDeixadas.clear();
    const int dest = destino(mDb);
    // Tested before the first claim, so a missing destination fails with no bag touched.
    if (dest <= 0) {
        mErro = QStringLiteral("O destino da bolsa está incorreto. Verifique no cadastro de Destino se existe a opção de "
                               "Código SHT '03' ");
        return false;
    }
    RetiradaBolsa retirada(mDb);
    // A refusal of the chosen bag ends the whole discard, whereas a refused pool member is merely
    // left out further down.
    if (!retirada.retira(bolsa, RetiradaBolsa::Inutilizacao)) {
        mErro = retirada.msgErro();
        return false;
    }
    // The pool's transfusion document: the chosen bag's latest row of that
    // pool there. Discards copy the pool number, so only that document's
    // rows are the pool.
    int documentoPool = 0;
    // documentoPool stays 0 when a single bag is discarded or no row of kind '01' holds this bag
    // in this pool; then only the chosen bag is written.
    if (pool > 0 && todoPool)
        documentoPool = mDb.scalar(QStringLiteral(
                                       "SELECT FIRST 1 M.BOLSA_MOVIMENTO FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE M "
                                       "INNER JOIN BOLSA_MOVIMENTO BM ON BM.CODIGO=M.BOLSA_MOVIMENTO "
                                       "INNER JOIN DESTINO D ON D.CODIGO=BM.DESTINO "
                                       "WHERE M.BOLSA_ESTOQUE=? AND M.POOL=? AND D.CODIGO_SHT='01' ORDER BY M.CODIGO DESC"),
                                   {bolsa, pool})
                            .toInt();

    bool ok = false;
    // The code is drawn before the insert because the movement and each of its bag rows must carry
    // the same number.
    mCodigo = mDb.scalar(QStringLiteral("SELECT GEN_ID(BOLSA_MOVIMENTO_CODIGO_GEN,1) AS CODIGO FROM RDB$DATABASE "), {},
                         &ok)
                  .toInt();
    if (!ok) {
        mErro = mDb.lastError();
        return false;
    }
    // With no valid hora the current time is used, passed through "HH:mm" text to drop its
    // seconds: 14:37:52 is stored as 14:37:00. An employee of 0 or less is stored as null.
    if (!mDb.Execute(QStringLiteral("INSERT INTO BOLSA_MOVIMENTO (CODIGO, DATA, DESTINO, FUNCIONARIO, "
                                    "MOTIVO_INUTILIZACAO, SISTEMA, HORA_TERMINO) VALUES (?,?,?,?,?,?,?)"),
                     {mCodigo, data, dest, funcionario > 0 ? QVariant(funcionario) : QVariant(), motivo, int(sistema),
                      hora.isValid() ? hora
                                     : QTime::fromString(QTime::currentTime().toString(QStringLiteral("HH:mm")),
                                                         QStringLiteral("HH:mm"))})) {
        mErro = mDb.lastError();
        return false;
    }
    // A bag outside a pool gets null, not 0 or -1; RemocaoBolsa likewise finds single bags by POOL
    // IS NULL.
    const QVariant numeroPool = pool > 0 ? QVariant(pool) : QVariant();
    if (!mDb.Execute(QStringLiteral("INSERT INTO BOLSA_MOVIMENTO_BOLSA_ESTOQUE (BOLSA_ESTOQUE,BOLSA_MOVIMENTO,POOL) "
                                    "VALUES(?,?,?)"),
                     {bolsa, mCodigo, numeroPool})) {
        mErro = mDb.lastError();
        return false;
    }
    // The insert does not hand back the row's own code, so it is read by movement and bag. The
    // pair is enough, since the movement is new and holds this bag once.
    mLinhaBolsa = mDb.scalar(QStringLiteral("SELECT CODIGO FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE BOLSA_MOVIMENTO=? "
                                            "AND BOLSA_ESTOQUE=?"),
                             {mCodigo, bolsa})
                      .toInt();
    if (documentoPool <= 0)
        return true;

    // The chosen bag is excluded because its row is already written, and DISTINCT keeps a member
    // from being claimed twice.
    RecordsetPtr membros = mDb.openRecordset(
        QStringLiteral("SELECT DISTINCT BOLSA_ESTOQUE FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE POOL=? AND "
                       "BOLSA_MOVIMENTO=? AND BOLSA_ESTOQUE<>? ORDER BY BOLSA_ESTOQUE"),
        {pool, documentoPool, bolsa});
    if (!membros) {
        mErro = mDb.lastError();
        return false;
    }
    for (membros->MoveFirst(); !membros->Eof(); membros->MoveNext()) {
        const int membro = membros->value(0).toInt();
        // Still in the pool: its latest row is its row there. A member since
        // returned and used elsewhere belongs to that other movement now.
        RecordsetPtr ultimo = mDb.openRecordset(
            QStringLiteral("SELECT FIRST 1 BOLSA_MOVIMENTO, POOL FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE BOLSA_ESTOQUE=? "
                           "AND BOLSA_MOVIMENTO<>? ORDER BY CODIGO DESC"),
            {membro, mCodigo});
        // Both the document and the pool must match. For pool 12 of document 340, a latest row of
        // 340 and 12 passes, while one of document 355 does not. It stays false when the read
        // fails, so a doubtful member is left out.
        bool noPool = false;
        if (ultimo && ultimo->RecordCount() > 0) {
            ultimo->MoveFirst();
            noPool = ultimo->value(0).toInt() == documentoPool && ultimo->value(1).toLongLong() == pool;
        }
        // The order matters: retira() is called only for a member still in the pool, so a bag now
        // used elsewhere is not claimed.
        if (!noPool || !retirada.retira(membro, RetiradaBolsa::Inutilizacao)) {
            mDeixadas << descreve(membro);
            continue;
        }
        // Unlike a refused claim, a failed insert ends the discard, because this member has
        // already been claimed.
        if (!mDb.Execute(QStringLiteral("INSERT INTO BOLSA_MOVIMENTO_BOLSA_ESTOQUE (BOLSA_ESTOQUE,BOLSA_MOVIMENTO,POOL) "
                                        "VALUES(?,?,?)"),
                         {membro, mCodigo, pool})) {
            mErro = mDb.lastError();
            return false;
        }
    }
    return true;
}

void Inutilizacao::envia(int linhaBolsa, bool comPool, QWidget *parent)
{
    DbConnection *db = ConexaoPrincipal();
    if (!db || linhaBolsa <= 0)
        return;
    bool ok = false;
    const QVariant enviado = db->scalar(
        QStringLiteral("SELECT DATA_BMTS FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE CODIGO=?"), {linhaBolsa}, &ok);
    // A filled DATA_BMTS marks a row already sent. A failed read stops here too, so a doubtful
    // state does not cause a second send.
    if (!ok || !enviado.isNull())
        return;
    SHTWeb sht;
    sht.setAvisar(SHTWeb::mostrarEm(parent));
    sht.setMensagem(ShtHooks::mensagensAtivas());
    sht.setPool(comPool ? QStringLiteral("True") : QStringLiteral("False"));
    sht.setModulo(QStringLiteral("Inutilizacao"));
    sht.enviarDestino(linhaBolsa);
}
