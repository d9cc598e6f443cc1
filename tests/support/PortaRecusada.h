#pragma once

#include <QtGlobal>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace TestEnv {

/** A port of 127.0.0.1 that refuses every connection while this object
 *  lives: bound and not listening, so no other program (another copy of
 *  the tests, a connection's own end) is given it meanwhile, as one found
 *  free and let go could be.
 *
 *      const TestEnv::PortaRecusada recusa;
 *      const QString url = QStringLiteral("http://127.0.0.1:%1/x").arg(recusa.porta());
 */
class PortaRecusada
{
public:
    PortaRecusada() : mFd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_in endereco{};
        endereco.sin_family = AF_INET;
        endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t tamanho = sizeof endereco;
        if (mFd >= 0 && ::bind(mFd, reinterpret_cast<sockaddr *>(&endereco), sizeof endereco) == 0
            && ::getsockname(mFd, reinterpret_cast<sockaddr *>(&endereco), &tamanho) == 0)
            mPorta = ntohs(endereco.sin_port);
    }
    ~PortaRecusada()
    {
        if (mFd >= 0)
            ::close(mFd);
    }
    PortaRecusada(const PortaRecusada &) = delete;
    PortaRecusada &operator=(const PortaRecusada &) = delete;

    /** 0 when none could be bound. */
    quint16 porta() const { return mPorta; }

private:
    int mFd;
    quint16 mPorta = 0;
};

} // namespace TestEnv
