#pragma once

#include <QHostAddress>
#include <QList>

#include <sys/socket.h>

/** Asks the Firebird server at one of addresses and port whether it answers
 *  a new connection, without waiting: olha() tells, at each turn, whether it
 *  has. Firebird's protocol has a server say nothing on an attachment while
 *  it works on it, but its listener answers a client's first packet as soon
 *  as it runs, whatever the attachments are doing: a packet offering no
 *  protocol (op_connect for op_attach, CONNECT_VERSION3, arch_generic, an
 *  empty file name, no protocols, an empty user identification; XDR words)
 *  is refused with op_reject, and the server closes that connection. Any of
 *  the protocol's answers to it counts, however late. A hung server or a
 *  network that passes nothing answers none; one whose system still takes
 *  the connection (or a relay) is told apart by this. */
class SondaDoServidor
{
public:
    enum class Estado { Esperando, Respondeu, Falhou };

    SondaDoServidor(const QList<QHostAddress> &enderecos, quint16 porta);
    ~SondaDoServidor();
    SondaDoServidor(const SondaDoServidor &) = delete;
    SondaDoServidor &operator=(const SondaDoServidor &) = delete;

    Estado olha();

    /** address and port as the system's socket address in to; its size, 0
     *  when address is of no family a socket takes. */
    static socklen_t enderecoDeSocket(const QHostAddress &address, quint16 port, sockaddr_storage *to);
    /** How long fd, an established TCP link, has received nothing, in ms;
     *  -1 when it is not one. */
    static qint64 semReceberMs(int fd);
    /** Whether the socket of inode is a probe's (of any wait): not a link of
     *  an attachment being made. */
    static bool eSonda(unsigned long inode);

private:
    // Connects to the next address; Falhou when none is left.
    void proximo();
    void termina(Estado e);
    void larga();

    QList<QHostAddress> mEnderecos;
    unsigned long mInode = 0;
    quint16 mPorta;
    qsizetype mTentados = 0;
    int mFd = -1;
    bool mEnviou = false;
    unsigned char mOp[4] = {};
    size_t mRecebidos = 0;
    Estado mEstado = Estado::Esperando;
};
