/*
 * Hashes passwords with libsodium and checks typed ones against the stored value, whichever form
 * it has. ConfereSenhaArmazenada() first separates numeric digests from hashes, then tries the
 * normalised password and finally the text as typed. ConfereSenha() reduces that answer to yes or
 * no, so a caller that must renew older forms needs the detailed one.
 */
#include "session/SenhaUsuario.h"

#include "session/Funcoes.h"

#include <sodium.h>

#include <QByteArray>

namespace SenhaUsuario {

namespace {

bool iniciaSodium()
{
    // sodium_init() returns 1 when the library is already initialised, so repeated calls succeed;
    // only a negative value is a failure.
    return sodium_init() >= 0;
}

bool confereHash(const QByteArray &hash, const QString &senha)
{
    QByteArray texto = senha.toUtf8();
    const bool confere = crypto_pwhash_str_verify(hash.constData(), texto.constData(),
                                                  quint64(texto.size())) == 0;
    // Wipes this UTF-8 copy of the password; the caller's QString is not touched.
    sodium_memzero(texto.data(), size_t(texto.size()));
    return confere;
}

/** A SENHA written before passwords were hashed: the digest's digits. */
bool ehDigestoNumerico(const QString &armazenada)
{
    // Eighteen digits always fit in the 64-bit number this is later converted to. A libsodium hash
    // starts with "$", so it cannot pass for a digest.
    if (armazenada.isEmpty() || armazenada.size() > 18)
        return false;
    for (const QChar c : armazenada)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

} // namespace

QString NormalizaSenha(const QString &senha)
{
    return senha.trimmed().toUpper();
}

QString GeraHashSenha(const QString &senha)
{
    if (!iniciaSodium())
        return {};
    QByteArray texto = NormalizaSenha(senha).toUtf8();
    char hash[crypto_pwhash_STRBYTES];
    // A random salt is drawn on each call, so the same password gives different strings: they must
    // be verified, not compared.
    const int rc = crypto_pwhash_str(hash, texto.constData(), quint64(texto.size()),
                                     crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                     crypto_pwhash_MEMLIMIT_INTERACTIVE);
    sodium_memzero(texto.data(), size_t(texto.size()));
    if (rc != 0)
        return {};
    return QString::fromLatin1(hash);
}

Conferencia ConfereSenhaArmazenada(const QString &digitada, const QString &armazenada)
{
    const QString guardada = armazenada.trimmed();
    if (ehDigestoNumerico(guardada)) {
        // Compared as numbers, so a SENHA without its leading zeros matches too.
        bool ok = false;
        const qulonglong esperado = guardada.toULongLong(&ok);
        const QString calculado = Funcoes::Calcula(digitada, QStringLiteral("C"), QStringLiteral("00000#"));
        // The check for an empty password refuses blank input even if its computed digest equals
        // the stored number.
        return ok && !NormalizaSenha(digitada).isEmpty() && calculado.toULongLong() == esperado
            ? Conferencia::AceitaRefazer
            : Conferencia::Recusada;
    }
    const QByteArray hash = guardada.toLatin1();
    // crypto_pwhash_STRBYTES counts the terminating NUL, so a stored text of that length or more
    // cannot be a hash.
    if (hash.isEmpty() || hash.size() >= crypto_pwhash_STRBYTES || !iniciaSodium())
        return Conferencia::Recusada;
    const QString normalizada = NormalizaSenha(digitada);
    if (confereHash(hash, normalizada))
        return Conferencia::Aceita;
    // Hashes made before the normalisation kept the letter case as typed.
    const QString comoDigitada = digitada.trimmed();
    // With "Abc1" typed, "ABC1" was tried first and "Abc1" is tried now. When both are equal, the
    // costly second verification is skipped.
    if (comoDigitada != normalizada && confereHash(hash, comoDigitada))
        return Conferencia::AceitaRefazer;
    return Conferencia::Recusada;
}

bool ConfereSenha(const QString &digitada, const QString &armazenada)
{
    return ConfereSenhaArmazenada(digitada, armazenada) != Conferencia::Recusada;
}

} // namespace SenhaUsuario
