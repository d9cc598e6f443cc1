#pragma once

#include <QString>

/** Users' passwords as USUARIO.SENHA keeps them: an Argon2id hash in
 *  libsodium's crypto_pwhash_str format, never the password itself. Blanks
 *  around a typed password are ignored; letter case counts. */
namespace SenhaUsuario {

/** The hash to store for a new password; empty when hashing failed (out of
 *  memory). */
QString GeraHashSenha(const QString &senha);

/** True when the typed password matches the stored hash; a stored value that
 *  is not such a hash (empty, an older digest) never matches. */
bool ConfereSenha(const QString &digitada, const QString &armazenada);

} // namespace SenhaUsuario

using SenhaUsuario::ConfereSenha;
using SenhaUsuario::GeraHashSenha;
