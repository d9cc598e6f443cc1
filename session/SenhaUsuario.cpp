#include "session/SenhaUsuario.h"

#include <sodium.h>

#include <QByteArray>

namespace SenhaUsuario {

namespace {

bool iniciaSodium()
{
    return sodium_init() >= 0;
}

} // namespace

QString GeraHashSenha(const QString &senha)
{
    if (!iniciaSodium())
        return {};
    QByteArray texto = senha.trimmed().toUtf8();
    char hash[crypto_pwhash_STRBYTES];
    const int rc = crypto_pwhash_str(hash, texto.constData(), quint64(texto.size()),
                                     crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                     crypto_pwhash_MEMLIMIT_INTERACTIVE);
    sodium_memzero(texto.data(), size_t(texto.size()));
    if (rc != 0)
        return {};
    return QString::fromLatin1(hash);
}

bool ConfereSenha(const QString &digitada, const QString &armazenada)
{
    const QByteArray hash = armazenada.trimmed().toLatin1();
    if (hash.isEmpty() || hash.size() >= crypto_pwhash_STRBYTES || !iniciaSodium())
        return false;
    QByteArray texto = digitada.trimmed().toUtf8();
    const bool confere = crypto_pwhash_str_verify(hash.constData(), texto.constData(),
                                                  quint64(texto.size())) == 0;
    sodium_memzero(texto.data(), size_t(texto.size()));
    return confere;
}

} // namespace SenhaUsuario
