/*
 * Signs and verifies byte strings with libsodium, and builds the text and the file digest a
 * release signature covers. Generating, signing and verifying first pass through ready(), and give
 * an empty or false result when the library did not start. For a release, the digest from
 * sha256Arquivo goes into conteudoVersao, whose bytes are the data to sign or verify.
 */
#include "Assinatura.h"

#include <QCryptographicHash>
#include <QFile>

#include <sodium.h>

namespace Assinatura {

namespace {
bool ready()
{
    // sodium_init answers 1 when the library was already started, so only a negative value is a
    // failure; the static keeps the first answer for the whole run.
    static const bool ok = sodium_init() >= 0;
    return ok;
}
} // namespace

KeyPair generate()
{
    KeyPair k;
    if (!ready())
        return k;
    unsigned char pk[crypto_sign_PUBLICKEYBYTES];
    unsigned char sk[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(pk, sk);
    k.publicKey = QByteArray(reinterpret_cast<char *>(pk), sizeof pk).toBase64();
    k.secretKey = QByteArray(reinterpret_cast<char *>(sk), sizeof sk).toBase64();
    sodium_memzero(sk, sizeof sk);
    return k;
}

QByteArray sign(const QByteArray &data, const QByteArray &secretKeyBase64)
{
    if (!ready())
        return {};
    QByteArray sk = QByteArray::fromBase64(secretKeyBase64.trimmed());
    // fromBase64 skips characters it does not know and libsodium is given no key length, so
    // without this check a short key would be read past its end.
    if (sk.size() != crypto_sign_SECRETKEYBYTES)
        return {};
    unsigned char sig[crypto_sign_BYTES];
    crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char *>(data.constData()),
                         size_t(data.size()), reinterpret_cast<const unsigned char *>(sk.constData()));
    sodium_memzero(sk.data(), size_t(sk.size()));
    return QByteArray(reinterpret_cast<char *>(sig), sizeof sig).toBase64();
}

bool verify(const QByteArray &data, const QByteArray &signatureBase64, const QByteArray &publicKeyBase64)
{
    if (!ready())
        return false;
    const QByteArray sig = QByteArray::fromBase64(signatureBase64.trimmed());
    const QByteArray pk = QByteArray::fromBase64(publicKeyBase64.trimmed());
    if (sig.size() != crypto_sign_BYTES || pk.size() != crypto_sign_PUBLICKEYBYTES)
        return false;
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char *>(sig.constData()),
                                       reinterpret_cast<const unsigned char *>(data.constData()),
                                       size_t(data.size()),
                                       reinterpret_cast<const unsigned char *>(pk.constData())) == 0;
}

QByteArray conteudoVersao(const QString &version, const QByteArray &sha256)
{
    // Signer and verifier must build identical bytes: " 1.2 " gives the line "version 1.2", then
    // 64 hex digits; a changed layout voids earlier signatures.
    return "Zelbo release\nversion " + version.trimmed().toUtf8() + "\nsha256 " + sha256.toHex() + '\n';
}

QByteArray sha256Arquivo(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&f))
        return {};
    return hash.result();
}

} // namespace Assinatura
