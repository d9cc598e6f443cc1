/*
 * Resolves the dialog's connection afresh on each call, so no result is cached here.
 */
#include "controls/OrigemConexao.h"

#include "session/Conexao.h"
#include "session/RunState.h"

DbConnection *OrigemConexao::con() const
{
    if (mAtiva)
        return mAtiva;
    if (mConexao)
        return mConexao->Ativa();
    return ConexaoPrincipal();
}
