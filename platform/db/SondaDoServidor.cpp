/*
 * Probes a server over a non-blocking TCP connection, advanced a step at a time by whoever calls
 * olha(). The constructor starts a connection to the first address that accepts the attempt;
 * olha() then sends a fixed packet once the link is writable and gathers the four-byte code of the
 * answer. A failure to connect or send moves on to the next address, while a final state closes
 * the socket. The open probes' inodes sit in a set shared under a mutex, which eSonda() consults.
 */
#include "SondaDoServidor.h"

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <mutex>
#include <unordered_set>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr unsigned char kOla[] = {0, 0, 0, 1, 0, 0, 0, 19, 0, 0, 0, 3, 0, 0, 0, 1,
                                  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// The inodes of the probes' sockets while they are open.
std::mutex gSondasGuarda;
std::unordered_set<unsigned long> gSondas;

unsigned long inodeDoSocket(int fd)
{
    struct stat st{};
    return fd >= 0 && fstat(fd, &st) == 0 ? static_cast<unsigned long>(st.st_ino) : 0;
}

} // namespace

SondaDoServidor::SondaDoServidor(const QList<QHostAddress> &enderecos, quint16 porta)
    : mEnderecos(enderecos), mPorta(porta)
{
    proximo();
}

SondaDoServidor::~SondaDoServidor()
{
    larga();
}

bool SondaDoServidor::eSonda(unsigned long inode)
{
    std::lock_guard<std::mutex> lock(gSondasGuarda);
    return gSondas.count(inode) > 0;
}

SondaDoServidor::Estado SondaDoServidor::olha()
{
    while (mEstado == Estado::Esperando && mFd >= 0) {
        pollfd p{mFd, short(mEnviou ? POLLIN : POLLOUT), 0};
        // The zero timeout makes poll return at once; with nothing ready, the state stays
        // Esperando and a later call resumes here.
        if (poll(&p, 1, 0) <= 0)
            break;
        if (!mEnviou) {
            int erro = 0;
            socklen_t tamanho = sizeof erro;
            // A writable socket may also mean a failed connect, so SO_ERROR is read before
            // sending.
            if (getsockopt(mFd, SOL_SOCKET, SO_ERROR, &erro, &tamanho) != 0 || erro
                || send(mFd, kOla, sizeof kOla, MSG_NOSIGNAL) != ssize_t(sizeof kOla)) {
                // This resets mEnviou, so the loop waits for writability on the new socket, or
                // ends if no address is left.
                proximo();
                continue;
            }
            mEnviou = true;
            continue;
        }
        // The code may arrive in pieces: after 2 bytes, the next read asks for the other 2 at mOp
        // + 2.
        const ssize_t n = recv(mFd, mOp + mRecebidos, sizeof mOp - mRecebidos, 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            break;
        if (n <= 0) {
            termina(Estado::Falhou);
            break;
        }
        mRecebidos += size_t(n);
        if (mRecebidos == sizeof mOp) {
            constexpr quint32 opAccept = 3, opReject = 4, opAcceptData = 94, opCondAccept = 98;
            // Big-endian: bytes 0, 0, 0, 4 give 4, opReject, which still counts as Respondeu.
            const quint32 codigo = quint32(mOp[0]) << 24 | quint32(mOp[1]) << 16 | quint32(mOp[2]) << 8 | mOp[3];
            termina(codigo == opAccept || codigo == opReject || codigo == opAcceptData || codigo == opCondAccept
                        ? Estado::Respondeu
                        : Estado::Falhou);
        }
    }
    return mEstado;
}

socklen_t SondaDoServidor::enderecoDeSocket(const QHostAddress &address, quint16 port, sockaddr_storage *to)
{
    if (address.protocol() == QAbstractSocket::IPv4Protocol) {
        auto &in = reinterpret_cast<sockaddr_in &>(*to);
        in.sin_family = AF_INET;
        in.sin_port = htons(port);
        // toIPv4Address() gives host byte order, hence htonl; the IPv6 bytes below are already in
        // network order.
        in.sin_addr.s_addr = htonl(address.toIPv4Address());
        return sizeof in;
    }
    if (address.protocol() == QAbstractSocket::IPv6Protocol) {
        auto &in6 = reinterpret_cast<sockaddr_in6 &>(*to);
        in6.sin6_family = AF_INET6;
        in6.sin6_port = htons(port);
        const Q_IPV6ADDR a = address.toIPv6Address();
        std::copy(std::begin(a.c), std::end(a.c), in6.sin6_addr.s6_addr);
        in6.sin6_scope_id = address.scopeId().toUInt();
        return sizeof in6;
    }
    return 0;
}

qint64 SondaDoServidor::semReceberMs(int fd)
{
    tcp_info info{};
    socklen_t tamanho = sizeof info;
    if (getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &tamanho) != 0 || info.tcpi_state != TCP_ESTABLISHED)
        return -1;
    return info.tcpi_last_data_recv;
}

void SondaDoServidor::proximo()
{
    larga();
    while (mTentados < mEnderecos.size()) {
        sockaddr_storage para{};
        // mTentados advances before the attempt, so a failing address is not tried again.
        const socklen_t tamanho = enderecoDeSocket(mEnderecos.at(mTentados++), mPorta, &para);
        mFd = tamanho ? socket(para.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0) : -1;
        if (mFd < 0)
            continue;
        // Known as a probe's before it is linked to the server.
        mInode = inodeDoSocket(mFd);
        {
            std::lock_guard<std::mutex> lock(gSondasGuarda);
            gSondas.insert(mInode);
        }
        // EINPROGRESS is the usual result on a non-blocking socket; olha() learns the outcome
        // later.
        if (::connect(mFd, reinterpret_cast<const sockaddr *>(&para), tamanho) == 0 || errno == EINPROGRESS)
            return;
        larga();
    }
    mEstado = Estado::Falhou;
}

void SondaDoServidor::termina(Estado e)
{
    mEstado = e;
    larga();
}

void SondaDoServidor::larga()
{
    // Setting mFd to -1 below makes repeated calls harmless, as when the destructor runs after
    // termina().
    if (mFd >= 0) {
        ::close(mFd);
        std::lock_guard<std::mutex> lock(gSondasGuarda);
        gSondas.erase(mInode);
    }
    mFd = -1;
    mEnviou = false;
    mRecebidos = 0;
}
