#include "controls/OrigemConexao.h"

#include "app/Conexao.h"
#include "app/RunState.h"

DbConnection *OrigemConexao::con() const
{
    if (mAtiva)
        return mAtiva;
    if (mConexao)
        return mConexao->Ativa();
    return gConexao ? gConexao->Ativa() : nullptr;
}
