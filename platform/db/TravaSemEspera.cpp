/*
 * Holds a key by writing its row in a no-wait transaction left open until libera rolls it back.
 */
#include "platform/db/TravaSemEspera.h"

TravaSemEspera::~TravaSemEspera()
{
    libera();
}

TravaSemEspera::Resultado TravaSemEspera::obtem(DbConnection &conn, const QString &chave)
{
    libera();
    mErro.clear();
    if (!mTransacao.inicia(conn)) {
        mErro = mTransacao.erro();
        return Falhou;
    }
    const auto r = mTransacao.executa(
        QStringLiteral("UPDATE OR INSERT INTO SHT_ENVIO_TRAVA (CHAVE) VALUES (?) MATCHING (CHAVE)"), {chave});
    if (r == TransacaoSemEspera::Feito)
        return Obtida;
    // The text is copied before the rollback, and a refused claim leaves no transaction open, so
    // obtida answers false.
    mErro = mTransacao.erro();
    mTransacao.desfaz();
    return r == TransacaoSemEspera::Ocupada ? Ocupada : Falhou;
}

void TravaSemEspera::libera()
{
    mTransacao.desfaz();
}
