// Release signing: zelbo-sign keygen <secret-key-file> <public-key-file>
//                  zelbo-sign sign <secret-key-file> <file> <version>   (writes <file>.sig)
//                  zelbo-sign verify <public-key-file> <file> <version> (reads <file>.sig)
// The signature covers the version together with the file's SHA-256, so an
// older build cannot be offered again under a newer version.
#include "platform/Assinatura.h"
#include "platform/Versao.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace {
// An unreadable file and an empty one both come back as an empty array; only ok tells them apart.
QByteArray readFile(const QString &path, bool *ok)
{
    QFile f(path);
    *ok = f.open(QIODevice::ReadOnly);
    return *ok ? f.readAll() : QByteArray();
}

// The file gets data plus a newline, and readFile hands that newline back untrimmed, so keys and
// signatures read from disk reach Assinatura's functions with it.
bool writeFile(const QString &path, const QByteArray &data, bool secret)
{
    QFile f(path);
    if (secret) {
        // Made new, owner-only from its first byte: a file or link already
        // there (perhaps planted) is refused rather than followed or reused.
        const int fd = ::open(QFile::encodeName(path).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        // Once this open succeeds the QFile owns the descriptor and closes it; until then it is
        // closed by hand below.
        if (fd < 0 || !f.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
            if (fd >= 0)
                ::close(fd);
            return false;
        }
    } else if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return false;
    }
    // A short write counts as a failure, and the flush brings out a write error (a full disk)
    // here, where it can still be answered, rather than when f is destroyed.
    return f.write(data + '\n') == data.size() + 1 && f.flush();
}

int usage()
{
    std::fprintf(stderr, "usage: zelbo-sign keygen <secret-key-file> <public-key-file>\n"
                         "       zelbo-sign sign <secret-key-file> <file> <version>\n"
                         "       zelbo-sign verify <public-key-file> <file> <version>\n");
    return 2;
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 3)
        return usage();
    const QString cmd = args.at(0);
    bool ok = false;
    if (cmd == QLatin1String("keygen")) {
        if (args.size() != 3)
            return usage();
        // exists() follows links and answers false for a dangling one, hence the separate link
        // test.
        if (QFileInfo(args.at(1)).exists() || QFileInfo(args.at(1)).isSymLink()) {
            std::fprintf(stderr, "refusing to overwrite %s\n", qPrintable(args.at(1)));
            return 1;
        }
        const Assinatura::KeyPair k = Assinatura::generate();
        // The secret key goes first: if it cannot be stored, an existing public key file is left
        // as it was instead of being replaced by one without its secret.
        if (k.secretKey.isEmpty() || !writeFile(args.at(1), k.secretKey, true)
            || !writeFile(args.at(2), k.publicKey, false)) {
            std::fprintf(stderr, "cannot write the keys\n");
            return 1;
        }
        std::printf("public key (UpdatePublicKey): %s\n", k.publicKey.constData());
        return 0;
    }
    // Checked before any file is touched; the size test comes first so that at(3) is in range.
    if ((cmd == QLatin1String("sign") || cmd == QLatin1String("verify"))
        && (args.size() != 4 || !Versao::valida(args.at(3)))) {
        std::fprintf(stderr, "the version must be numbers separated by dots (2.4.008)\n");
        return usage();
    }
    if (cmd == QLatin1String("sign")) {
        const QByteArray sk = readFile(args.at(1), &ok);
        // Each failure passes on as an empty array: no key gives no hash, no hash gives no
        // signature, so the one test of sig below covers them all.
        const QByteArray hash = ok ? Assinatura::sha256Arquivo(args.at(2)) : QByteArray();
        const QByteArray sig = hash.isEmpty() ? QByteArray()
                                              : Assinatura::sign(Assinatura::conteudoVersao(args.at(3), hash), sk);
        if (sig.isEmpty() || !writeFile(args.at(2) + QStringLiteral(".sig"), sig, false)) {
            std::fprintf(stderr, "cannot sign %s\n", qPrintable(args.at(2)));
            return 1;
        }
        return 0;
    }
    if (cmd == QLatin1String("verify")) {
        const QByteArray pk = readFile(args.at(1), &ok);
        const QByteArray hash = ok ? Assinatura::sha256Arquivo(args.at(2)) : QByteArray();
        // The second read reuses ok but runs only if the first succeeded, so ok ends up true only
        // when both key and signature were read.
        const QByteArray sig = ok ? readFile(args.at(2) + QStringLiteral(".sig"), &ok) : QByteArray();
        const bool good = ok && !hash.isEmpty()
                          && Assinatura::verify(Assinatura::conteudoVersao(args.at(3), hash), sig, pk);
        std::printf("%s\n", good ? "ok" : "BAD signature");
        return good ? 0 : 1;
    }
    return usage();
}
