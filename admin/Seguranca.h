#pragma once

#include "session/Conexao.h"
#include "session/RunState.h"

#include <QString>

#include <memory>

class DbConnection;

/** What the users, modules and units windows share: their own connection to
 *  the security database, and the editor's rights read again from it when a
 *  change runs (the rights loaded at login may have been taken away since). */
namespace Seguranca {

/** The administrator's user code. */
inline constexpr int Administrador = UsuarioAdministrador;

/** A new connection to the security database of the INI file that gConexao
 *  reads; Aberta() is false (after the connection's own message) when the
 *  database cannot be opened. */
std::unique_ptr<Conexao> abreConexao();

/** The logged-in user's rights on a module of the logged-in unit, as stored
 *  now: the administrator holds every right, an inactive user none. */
struct Direitos
{
    bool consultar = false;
    bool incluir = false;
    bool alterar = false;
    bool excluir = false;
    bool imprimir = false;
    /** Whether every letter of letras ("C", "I", "A", "E", "P") is held. */
    bool tem(const QString &letras) const;
};
Direitos direitosDoEditor(DbConnection &db, const QString &modulo);

/** Whether user alvo holds, on any module, a right that the logged-in user
 *  does not hold as stored now: such a user's login, situation and password
 *  are not his to change (he could then log in as him). */
bool alvoTemDireitoAlem(DbConnection &db, int alvo);

/** A stored flag as a right: anything but NULL and 0 grants. */
bool concedido(const QVariant &valor);

} // namespace Seguranca
