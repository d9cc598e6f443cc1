/*
 * Runs statements in a no-wait Firebird transaction beside the connection's own one. inicia
 * borrows the attachment handle from DbConnection and opens the transaction, executa runs
 * statements in it, and confirma or desfaz ends it. A non-zero mTransacao is the one sign that a
 * transaction is open, and the other methods test it first. Both ways of ending call
 * InstantaneosDeLeitura::notaCommit.
 */
#include "platform/db/TransacaoSemEspera.h"

#include "platform/db/DbConnection.h"
#include "platform/db/ClienteIsc.h"
#include "platform/db/DbInternal.h"
#include "platform/db/EsperaNoServidor.h"
#include "platform/db/LeituraDireta.h"

#include <QDate>
#include <QDateTime>
#include <QVariant>


#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

// The array has no terminating zero, so sizeof gives the exact length the server is told. With
// nowait a lock held elsewhere comes back as an error at once, which conflito then recognises.
char kTpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed, isc_tpb_rec_version, isc_tpb_nowait};

// The header holds both handles as plain unsigned int, without the client's types, so a handle of
// another size must stop the build.
static_assert(sizeof(isc_tr_handle) == sizeof(unsigned int), "handles kept as unsigned int");

QString textoDoStatus(const ISC_STATUS *status)
{
    return textoDoStatusIsc(status, QStringLiteral("\n"));
}

// A repeated key counts as a conflict just like a locked row, so executa answers Ocupada for both.
bool conflito(const ISC_STATUS *status)
{
    for (const ISC_STATUS codigo : {isc_lock_conflict, isc_deadlock, isc_update_conflict, isc_unique_key_violation, isc_no_dup}) {
        if (statusTemIsc(status, codigo))
            return true;
    }
    return false;
}

} // namespace

TransacaoSemEspera::~TransacaoSemEspera()
{
    desfaz();
}

bool TransacaoSemEspera::inicia(DbConnection &conn)
{
    desfaz();
    mErro.clear();
    ISC_STATUS_ARRAY status{};
    isc_tr_handle tr = 0;
    isc_db_handle banco = 0;
    // banco stays 0 when the callback is not run, which tells a missing attachment from a start
    // the server refused.
    const bool iniciou = conn.iniciaAParte([&](unsigned int anexo) {
        banco = anexo;
        const EsperaNoServidor espera(banco);
        return !isc_start_transaction(status, &tr, 1, &banco, short(sizeof kTpb), kTpb);
    });
    if (!iniciou) {
        // Without an attachment status holds nothing to report, so the connection's own error is
        // used, or a fixed text when that is empty.
        if (conn.perdida() || !banco)
            mErro = conn.lastError().isEmpty() ? QStringLiteral("Conexão sem acesso ao banco de dados.") : conn.lastError();
        else
            mErro = textoDoStatus(status);
        return false;
    }
    mBanco = banco;
    mTransacao = tr;
    return true;
}

TransacaoSemEspera::Resultado TransacaoSemEspera::executa(const QString &sql, const QVariantList &valores,
                                                          int *linhas)
{
    if (linhas)
        *linhas = -1;
    if (!mTransacao) {
        mErro = QStringLiteral("Nenhuma transação aberta.");
        return Falhou;
    }
    isc_db_handle banco = mBanco;
    isc_tr_handle tr = mTransacao;
    const EsperaNoServidor espera(banco);
    ISC_STATUS_ARRAY status{};
    isc_stmt_handle stmt = 0;
    const QByteArray texto = sql.toUtf8();
    EntradaIsc entrada(valores);
    Resultado r = Feito;
    // The chain stops at the first step that fails, so status still describes that step. The
    // parameters are adjusted only after the prepare.
    if (isc_dsql_allocate_statement(status, &banco, &stmt)
        || isc_dsql_prepare(status, &tr, &stmt, 0, texto.constData(), SQL_DIALECT_V6, nullptr)
        || !entrada.ajustaA(stmt, status, EntradaIsc::SoLogicos)
        || isc_dsql_execute(status, &tr, &stmt, SQL_DIALECT_V6, entrada.da())) {
        r = conflito(status) ? Ocupada : Falhou;
        mErro = textoDoStatus(status);
    } else if (linhas) {
        *linhas = linhasAfetadasIsc(status, &stmt);
    }
    // An allocated statement is dropped even when the prepare or the execution failed.
    if (stmt) {
        ISC_STATUS_ARRAY s2{};
        isc_dsql_free_statement(s2, &stmt, DSQL_drop);
    }
    return r;
}

bool TransacaoSemEspera::confirma()
{
    if (!mTransacao)
        return false;
    ISC_STATUS_ARRAY status{};
    isc_tr_handle tr = mTransacao;
    const EsperaNoServidor espera(mBanco);
    const bool falhou = isc_commit_transaction(status, &tr);
    // Even a failed commit may have reached the server.
    InstantaneosDeLeitura::notaCommit();
    if (falhou) {
        mErro = textoDoStatus(status);
        // mTransacao is still set here, since only the copy was passed to the commit, so desfaz
        // does roll back.
        desfaz();
        return false;
    }
    mTransacao = 0;
    return true;
}

void TransacaoSemEspera::desfaz()
{
    if (!mTransacao)
        return;
    ISC_STATUS_ARRAY status{};
    isc_tr_handle tr = mTransacao;
    const EsperaNoServidor espera(mBanco);
    isc_rollback_transaction(status, &tr);
    // Cleared whatever the rollback answered, so the object can start again.
    mTransacao = 0;
    // What it read was newer than the burst's snapshot.
    InstantaneosDeLeitura::notaCommit();
}
