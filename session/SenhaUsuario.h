#pragma once

#include <QString>

/** Users' passwords as USUARIO.SENHA keeps them: an Argon2id hash in
 *  libsodium's crypto_pwhash_str format, never the password itself. Blanks
 *  around a typed password and its letter case are ignored: the password is
 *  normalised before hashing, here, at login and in db/create alike. */
namespace SenhaUsuario {

/** The password as it is hashed: without surrounding blanks, in capitals. */
QString NormalizaSenha(const QString &senha);

/** The hash to store for a new password; empty when hashing failed (out of
 *  memory). */
QString GeraHashSenha(const QString &senha);

enum class Conferencia {
    Recusada,
    Aceita,
    /** Accepted against an older stored form (the numeric digest of
     *  Funcoes::Calcula, or a hash of the password as typed): the caller
     *  stores GeraHashSenha of it in its place. */
    AceitaRefazer,
};

/** Checks the typed password against the stored value. */
Conferencia ConfereSenhaArmazenada(const QString &digitada, const QString &armazenada);

/** True when the typed password matches the stored value in any form
 *  ConfereSenhaArmazenada accepts. */
bool ConfereSenha(const QString &digitada, const QString &armazenada);

} // namespace SenhaUsuario

using SenhaUsuario::ConfereSenha;
using SenhaUsuario::GeraHashSenha;
