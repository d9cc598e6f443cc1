#pragma once

#include <QByteArray>
#include <QString>

/** Ed25519 detached signatures of published files (libsodium). Keys and
 *  signatures travel as base64 text. */
namespace Assinatura {

struct KeyPair
{
    QByteArray publicKey;  ///< base64
    QByteArray secretKey;  ///< base64
};

KeyPair generate();

/** Base64 signature of data, or empty when the secret key is malformed. */
QByteArray sign(const QByteArray &data, const QByteArray &secretKeyBase64);

/** True when signatureBase64 is a valid signature of data by the key. */
bool verify(const QByteArray &data, const QByteArray &signatureBase64,
            const QByteArray &publicKeyBase64);

/** What a release signature covers: the version it is published as and the
 *  SHA-256 of its executable, so a signed older build cannot be offered
 *  again as a newer one. */
QByteArray conteudoVersao(const QString &version, const QByteArray &sha256);

/** SHA-256 of a file, read piece by piece; empty when it cannot be read. */
QByteArray sha256Arquivo(const QString &path);

} // namespace Assinatura
