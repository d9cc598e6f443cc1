#pragma once

#include <QtGlobal>

/** A bound on each wait for a server's answer, on the attachments made
 *  through one with a bound (DbConnectParams::statementTimeout). A call into
 *  the client library waits on the network with no limit of its own: a
 *  server that stops answering (frozen, its machine hung, a network that
 *  drops packets) would hold the calling thread, a window's included, until
 *  it came back. So each call that may wait is marked by an
 *  EsperaNoServidor on the stack, on whichever thread makes it, and a watch
 *  thread cuts the attachment's link once one of them has waited the
 *  attachment's bound, or sooner once the server is mute: while a wait
 *  hears nothing on the link for DbConnection::SilencioMs the server is
 *  asked on a new connection (SondaDoServidor), again after each such
 *  silence, and a server that has said nothing, on the link or to those,
 *  for DbConnection::MudoMs is not waited for any longer (one that works on
 *  a long call still answers them, and is waited for up to the bound). Its
 *  socket is shut down, which wakes the waiting call. The call then fails as on a lost connection, and so does every
 *  later call on that attachment, at once: nothing more goes to the server
 *  on it, so a late answer can never be read as another call's. The
 *  connection is then lost, as after a server's stop (DbConnection).
 *
 *  The socket is only shut down, never closed: the client library closes
 *  it when it lets the attachment go. (Its own cancel with abort closes the
 *  descriptor at once, and a thread of the attachment between its request
 *  and its wait for the answer would then wait on whatever socket is given
 *  that number next, for ever, or read another connection's answer.) */
class EsperaNoServidor
{
public:
    /** Marks a wait on anexo's server until destroyed; nothing when anexo
     *  is not watched (embedded, no bound) or its link is cut already. */
    explicit EsperaNoServidor(unsigned int anexo);
    ~EsperaNoServidor();
    EsperaNoServidor(const EsperaNoServidor &) = delete;
    EsperaNoServidor &operator=(const EsperaNoServidor &) = delete;

    /** Whether the link was cut while this wait was marked (for it or for
     *  another call of the attachment): what the call sent may have reached
     *  the server. */
    bool cortou() const { return mEspera && cortado(mAnexo); }

    /** Watches anexo, linked to its server by the socket descriptor socket
     *  (inode its inode), cutting it once a wait passes prazoMs (never, when
     *  0: the link is only known, for corta). The answer is for esquece. */
    static quint64 vigia(unsigned int anexo, int socket, unsigned long inode, int prazoMs);
    /** Cuts anexo's link now (shuts its socket down); false when its link
     *  is not known (the embedded engine, or a socket not told apart). */
    static bool corta(unsigned int anexo);
    /** Stops watching what vigia answered ficha for; a cut under way ends
     *  first. */
    static void esquece(quint64 ficha);
    /** Whether anexo's link was cut for a wait past its bound or for the
     *  server's silence (mudo), and how long the wait cut had waited (ms). */
    static bool cortado(unsigned int anexo, int *esperouMs = nullptr, bool *mudo = nullptr);

private:
    unsigned int mAnexo = 0;
    quint64 mEspera = 0;
};
