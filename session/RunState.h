#pragma once

#include <QString>

#include <memory>

class Conexao;
class DbConnection;
class Permissao;

// The process-wide run state: set at start-up, at login, at a change of user
// and at a change of mode; read by every subsystem. One GUI thread, so no
// locking. Tests set these directly.

/** The open connection to the main database of the current mode. */
extern Conexao *gConexao;
/** INI group of the main database: "Prod" or "Test". */
extern QString gModo;
/** USUARIO.CODIGO of the administrator, who holds every right of the
 *  unit's modules without any stored. */
inline constexpr int UsuarioAdministrador = 1;
/** USUARIO.CODIGO of the logged-in user; 0 before the first login. */
extern int gUsuario;
/** USUARIO.NOME of the logged-in user. */
extern QString gUsuarioNome;
/** SISTEMA.CODIGO of the unit chosen at login; 1 is the main unit. */
extern qint16 gUnidade;
/** USUARIO.FUNCIONARIO of the logged-in user; 0 when none. */
extern int gFuncionario;
/** The logged-in user's modules and rights in the chosen unit; null before the first login. */
extern std::unique_ptr<Permissao> gPermissao;
/** Base address from which word-processor templates are fetched; may be empty. */
extern QString gDocumentReport;
/** Base location of the report layout files fetched at run time. */
extern QString gReportPath;
/** The acknowledgements window is still to be shown after the first login. */
extern bool gAgradecimento;
/** A newer executable was installed by the update at start. */
extern bool gAtualizado;

/** The main database connection of the run (gConexao's); null before one is set. */
DbConnection *ConexaoPrincipal();
