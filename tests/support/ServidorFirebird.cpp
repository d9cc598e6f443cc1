#include "tests/support/ServidorFirebird.h"

#include "platform/db/DbConnection.h"
#include "platform/db/ErroBanco.h"
#include "session/Funcoes.h"
#include "tests/support/TestEnv.h"

#include <QFileInfo>
#include <QTcpSocket>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace TestEnv {

namespace {

bool escuta(quint16 porta)
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), porta);
    return socket.waitForConnected(500);
}

// The INI's password is stored digested; the server knows the digest.
QString senhaPadrao()
{
    return Funcoes::Calcula(QStringLiteral("Kumbarelodi"), QStringLiteral("C"), QStringLiteral("#"));
}

/** A port of 127.0.0.1 the system gives, kept bound (not listening) by
 *  the descriptor in *reserva: no other program is given it meanwhile (not
 *  another copy of the tests' server, nor a connection's own end), while
 *  the server, which binds its port as reusable, takes it. 0 when none. */
quint16 reservaPorta(int *reserva)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return 0;
    const int sim = 1;
    sockaddr_in endereco{};
    endereco.sin_family = AF_INET;
    endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t tamanho = sizeof endereco;
    if (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &sim, sizeof sim) != 0
        || ::bind(fd, reinterpret_cast<sockaddr *>(&endereco), sizeof endereco) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr *>(&endereco), &tamanho) != 0) {
        ::close(fd);
        return 0;
    }
    *reserva = fd;
    return ntohs(endereco.sin_port);
}

} // namespace

ServidorFirebird::~ServidorFirebird()
{
    parar();
    if (mReserva >= 0)
        ::close(mReserva);
}

bool ServidorFirebird::disponivel()
{
    return QFileInfo(QStringLiteral("/usr/sbin/firebird")).isExecutable();
}

bool ServidorFirebird::iniciar(QString *erro, const QString &usuario, const QString &senha)
{
    if (mReserva >= 0)
        ::close(mReserva);
    mReserva = -1;
    mPorta = reservaPorta(&mReserva);
    if (mPorta == 0) {
        if (erro)
            *erro = QStringLiteral("no port of 127.0.0.1 to reserve for the server");
        return false;
    }
    mUsuario = usuario.isEmpty() ? QStringLiteral("SYSDBA") : usuario;
    mSenha = senha.isEmpty() ? senhaPadrao() : senha;
    return sobe(erro);
}

bool ServidorFirebird::reiniciar(QString *erro)
{
    parar();
    return sobe(erro);
}

bool ServidorFirebird::sobe(QString *erro)
{
    auto falha = [&](const QString &texto) {
        if (erro)
            *erro = texto;
        parar();
        return false;
    };
    if (!mDir.isValid())
        return falha(QStringLiteral("no folder for the server instance"));
    mProcesso.setProcessChannelMode(QProcess::MergedChannels);
    mProcesso.start(QStringLiteral("bash"), {sourceDir() + QStringLiteral("/scripts/start-fbserver.sh"),
                                             mDir.filePath(QStringLiteral("instance")), QString::number(mPorta),
                                             mUsuario, mSenha});
    if (!mProcesso.waitForStarted())
        return falha(QStringLiteral("the server script did not start"));
    // Its port taking connections is not enough: something else may hold
    // it for a moment, and a server just started (on a busy machine) may
    // be slow to make its first attachment. Ready once one is made, as
    // the program's will be; waited for while the server runs, and a
    // refusal of the server's own (its user) ends the start.
    QString ultimo;
    for (;;) {
        if (mProcesso.state() == QProcess::NotRunning)
            return falha(QStringLiteral("the server did not start (%1): %2")
                             .arg(ultimo, QString::fromLocal8Bit(mProcesso.readAll())));
        if (escuta(mPorta)) {
            DbConnectParams p = conexao(host(), mDir.filePath(QStringLiteral("instance/security3.fdb")));
            p.user = mUsuario;
            p.password = mSenha;
            DbConnection anexo;
            if (anexo.open(p)) {
                // The desks connect as a user of their own, with the
                // password the test INI stands for, as a site's server has it.
                const QString senha = senhaPadrao().replace(QLatin1Char('\''), QStringLiteral("''"));
                if (mUsuario == QLatin1String("SYSDBA") && mSenha == senhaPadrao()
                    && !anexo.Execute(QStringLiteral("CREATE OR ALTER USER %1 PASSWORD '%2'")
                                          .arg(QString::fromLatin1(usuarioEstacoes), senha)))
                    return falha(QStringLiteral("the desks' user was not made: ") + anexo.lastError());
                return true;
            }
            ultimo = anexo.lastError();
            if (ErroBanco::motivo(ultimo) != ErroBanco::Motivo::ConexaoPerdida)
                return falha(QStringLiteral("the server refused its first attachment: ") + ultimo);
        }
        QThread::msleep(100);
    }
}

void ServidorFirebird::parar()
{
    if (mProcesso.state() == QProcess::NotRunning)
        return;
    mProcesso.terminate();
    if (!mProcesso.waitForFinished(15000)) {
        mProcesso.kill();
        mProcesso.waitForFinished(5000);
    }
}

QString ServidorFirebird::host() const
{
    return QStringLiteral("127.0.0.1/%1").arg(mPorta);
}

DbConnectParams ServidorFirebird::conexao(const QString &host, const QString &path)
{
    DbConnectParams p;
    p.host = host;
    p.path = path;
    p.user = QStringLiteral("SYSDBA");
    p.password = senhaPadrao();
    return p;
}

} // namespace TestEnv
