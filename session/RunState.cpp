/*
 * Defines the session's shared variables with their values before login, and looks up the active
 * connection through gConexao, tolerating its absence.
 */
#include "session/RunState.h"

#include "session/Conexao.h"
#include "session/Permissao.h"

Conexao *gConexao = nullptr;
QString gModo;
int gUsuario = 0;
QString gUsuarioNome;
qint16 gUnidade = 0;
int gFuncionario = 0;
std::unique_ptr<Permissao> gPermissao;
QString gDocumentReport;
QString gReportPath;
bool gAgradecimento = false;
bool gAtualizado = false;

DbConnection *ConexaoPrincipal()
{
    return gConexao ? gConexao->Ativa() : nullptr;
}
