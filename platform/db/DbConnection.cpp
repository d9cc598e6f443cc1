#include "DbConnection.h"

#include "ClienteIsc.h"
#include "DbInternal.h"
#include "ErroBanco.h"
#include "EsperaNoServidor.h"
#include "LeituraDireta.h"
#include "Recordset.h"
#include "SondaDoServidor.h"

#include "platform/AcaoDoUsuario.h"

#include <QAtomicInteger>
#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QHostInfo>
#include <QLoggingCategory>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>
#include <poll.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// How long a read snapshot lives: the rows it can still see are kept from
// being collected, so a busy desk renews it.
constexpr int kReadLifeMs = 1000;
// How long close() waits for a server that does not answer before it cuts
// the link (everything waiting on it then fails at once).
constexpr int kCloseWaitMs = 1000;
// How long the statements the reads prepared are kept once the desk stops
// reading: the server holds memory for each, and each goes on reading the
// structure it was prepared on (PreparadosDaConexao).
constexpr int kPreparedIdleMs = 30 * 1000;
// How long a new attachment through a server may go without a word from it
// (DbConnection::SilencioMs) before the server is asked whether it still
// answers: a hung server still takes the connection (its system does) and
// then says nothing, and the client library would wait as long as the
// network's own time-out. About as soon as the check of a connection kept
// open gives up.
constexpr int kAttachSilenceMs = DbConnection::SilencioMs;
// How long a server silent to a new attachment and to every probe is
// waited for, whatever the INI's ConnectTimeout says.
constexpr int kAttachMuteMs = DbConnection::MudoMs;

// Commits made through any connection of the program. A read snapshot taken
// before the last of them is renewed at the next read: the program reads at
// once what it wrote itself, on whichever connection.
std::atomic<quint64> gCommits{0};
std::atomic<int> gReadSnapshots{int(InstantaneosDeLeitura::PorRajada)};

Q_LOGGING_CATEGORY(lcConexao, "zelbo.conexao")

// The last waits for a server worth telling (esperasRecentes), oldest first.
constexpr int kEsperasGuardadas = 16;
std::mutex gEsperasGuarda;
QStringList gEsperas;

void guardaEspera(const QString &relato)
{
    qCInfo(lcConexao).noquote() << relato;
    std::lock_guard<std::mutex> lock(gEsperasGuarda);
    gEsperas << relato;
    while (gEsperas.size() > kEsperasGuardadas)
        gEsperas.removeFirst();
}

// How the main thread shows a wait for the server (defineEsperaVisivel):
// set by another library's static, so made at its first use.
DbConnection::EsperaVisivel &esperaVisivel()
{
    static DbConnection::EsperaVisivel espera;
    return espera;
}
// Whether this thread runs a call the main thread's action waits for
// (aguardaComEspera): what it finds is the action's.
thread_local bool tPelaAcao = false;

// Actions of the main thread that failed for a lost connection, lost
// connections attached again, and the engine's words for the last failure.
std::atomic<quint64> gPerdas{0};
std::atomic<quint64> gReconexoes{0};
std::mutex gMotivoGuarda;
QString gMotivo;

// A cut made by a thread of its own unless disarmed in time.
class Cutter
{
public:
    /** Waits for a cut under way; afterwards the link is left alone. */
    void disarm()
    {
        stopping = true;
        {
            std::lock_guard<std::mutex> lock(mutex);
            disarmed = true;
        }
        done.notify_all();
    }
    bool wasCut()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return cut;
    }

protected:
    std::mutex mutex;
    std::condition_variable done;
    bool disarmed = false;
    bool cut = false;
    // Set before disarm waits: what the thread does under the mutex ends soon.
    std::atomic<bool> stopping{false};
};

// Cuts an attachment's link to the server unless disarmed within ms: a call
// waiting on a server that does not answer then fails at once.
class LinkCutter : public Cutter
{
public:
    static std::shared_ptr<LinkCutter> arm(unsigned int attachment, int ms)
    {
        auto c = std::make_shared<LinkCutter>();
        std::thread([c, attachment, ms] {
            std::unique_lock<std::mutex> lock(c->mutex);
            if (c->done.wait_for(lock, std::chrono::milliseconds(ms), [&] { return c->disarmed; }))
                return;
            // Its socket shut down, not closed (EsperaNoServidor); the client
            // library's abort only where the socket is not known.
            if (!EsperaNoServidor::corta(attachment)) {
                ISC_STATUS_ARRAY status{};
                isc_db_handle db = attachment;
                fb_cancel_operation(status, &db, fb_cancel_abort);
            }
            c->cut = true;
        }).detach();
        return c;
    }
};

// The sockets this process has open: descriptor and inode.
std::vector<std::pair<int, unsigned long>> openSockets()
{
    std::vector<std::pair<int, unsigned long>> sockets;
    DIR *dir = opendir("/proc/self/fd");
    if (!dir)
        return sockets;
    while (const dirent *entry = readdir(dir)) {
        char *end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end)
            continue;
        char target[64];
        const std::string link = std::string("/proc/self/fd/") + entry->d_name;
        const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
        if (n <= 0)
            continue;
        target[n] = '\0';
        unsigned long inode = 0;
        if (std::sscanf(target, "socket:[%lu]", &inode) == 1)
            sockets.emplace_back(int(fd), inode);
    }
    closedir(dir);
    return sockets;
}

// Whether fd is a TCP link to one of addresses (any, when none is known) on
// port.
bool linkTo(int fd, const QList<QHostAddress> &addresses, quint16 port)
{
    sockaddr_storage peer{};
    socklen_t size = sizeof peer;
    if (getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &size) != 0)
        return false;
    quint16 peerPort = 0;
    if (peer.ss_family == AF_INET)
        peerPort = ntohs(reinterpret_cast<const sockaddr_in &>(peer).sin_port);
    else if (peer.ss_family == AF_INET6)
        peerPort = ntohs(reinterpret_cast<const sockaddr_in6 &>(peer).sin6_port);
    else
        return false;
    if (peerPort != port)
        return false;
    const QHostAddress peerAddress(reinterpret_cast<const sockaddr *>(&peer));
    return addresses.isEmpty()
           || std::any_of(addresses.cbegin(), addresses.cend(), [&](const QHostAddress &a) {
                  return a.isEqual(peerAddress, QHostAddress::TolerantConversion);
              });
}

// Waits until fd is ready for events, in short slices so that stop() is
// heard; false when it is not ready by until or stop() said so.
bool readyBy(int fd, short events, std::chrono::steady_clock::time_point until, const std::function<bool()> &stop)
{
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0 || stop())
            return false;
        pollfd p{fd, events, 0};
        const int n = poll(&p, 1, int(std::min<qint64>(left.count(), 100)));
        if (n > 0)
            return true;
        if (n < 0 && errno != EINTR)
            return false;
    }
}

// Connects the non-blocking socket fd to to by until: 0 once connected, else
// the system's error (ETIMEDOUT when until passed or stop() said so).
int connectedBy(int fd, const sockaddr_storage &to, socklen_t size, std::chrono::steady_clock::time_point until,
                const std::function<bool()> &stop)
{
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&to), size) == 0)
        return 0;
    if (errno != EINPROGRESS)
        return errno;
    if (!readyBy(fd, POLLOUT, until, stop))
        return ETIMEDOUT;
    int error = 0;
    socklen_t errorSize = sizeof error;
    return getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &errorSize) == 0 ? error : errno;
}

// Connects to port on each of addresses in turn, by until, and asks talk of
// each link made (none: the link is enough) whether it will do; true at the
// first that does. why, when given, receives the system's words for the
// last connection that failed.
bool linkThatDoes(const QList<QHostAddress> &addresses, quint16 port, std::chrono::steady_clock::time_point until,
                  const std::function<bool()> &stop, const std::function<bool(int fd)> &talk, QString *why = nullptr)
{
    for (const QHostAddress &address : addresses) {
        sockaddr_storage to{};
        const socklen_t size = SondaDoServidor::enderecoDeSocket(address, port, &to);
        const int fd = size ? socket(to.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0) : -1;
        if (fd < 0)
            continue;
        const int error = connectedBy(fd, to, size, until, stop);
        const bool does = error == 0 && (!talk || talk(fd));
        ::close(fd);
        if (does)
            return true;
        if (error && why)
            *why = QString::fromLocal8Bit(std::strerror(error));
        if (std::chrono::steady_clock::now() >= until || stop())
            break;
    }
    return false;
}

// One attachment through a server is made at a time, so that the sockets
// opened meanwhile to it are its own (AttachCutter); attachments to other
// servers go on meanwhile, their sockets told apart by address and port.
std::shared_ptr<std::timed_mutex> attachingTo(const QString &server)
{
    static std::mutex guard;
    static QHash<QString, std::shared_ptr<std::timed_mutex>> locks;
    std::lock_guard<std::mutex> lock(guard);
    auto &m = locks[server];
    if (!m)
        m = std::make_shared<std::timed_mutex>();
    return m;
}

// Cuts the link of an attachment being made when the server stops
// answering, when it has taken longer than allowed, or when the user gives
// up. The client library has no bound on it (the driver passes it no
// time-out, and an attachment not yet made has no handle to cancel), so the
// sockets this process opened to the server's address and port after arm()
// are shut down: the attach then fails at once. A server is heard when the
// attachment receives a word from it or it answers a probe (SondaDoServidor); after
// silenceMs without a word it is probed, again after each further
// silenceMs, every probe waited for until one answers. It has stopped
// answering once it has been silent for muteMs, whatever the deadline.
class AttachCutter : public Cutter
{
public:
    using Why = DbConnection::Desistencia;

    static std::shared_ptr<AttachCutter> arm(const QList<QHostAddress> &addresses, quint16 port, int silenceMs,
                                             int muteMs, std::optional<std::chrono::steady_clock::time_point> deadline,
                                             const std::atomic<bool> *giveUp)
    {
        using Clock = std::chrono::steady_clock;
        auto c = std::make_shared<AttachCutter>();
        for (const auto &s : openSockets())
            c->before.push_back(s.second);
        // giveUp is read only under the mutex, which disarm() waits for: it
        // outlives every read.
        std::thread([c, addresses, port, silenceMs, muteMs, deadline, giveUp] {
            std::unique_lock<std::mutex> lock(c->mutex);
            auto heard = Clock::now();      // the server's last word
            bool answered = false;          // whether a probe was answered at all
            std::vector<std::unique_ptr<SondaDoServidor>> probes;
            std::optional<Clock::time_point> probed; // when the last probe went
            while (!c->done.wait_for(lock, std::chrono::milliseconds(100), [&] { return c->disarmed; })) {
                const auto now = Clock::now();
                // Those still waited on stay open, out of the links below.
                if (std::any_of(probes.begin(), probes.end(),
                                [](const auto &p) { return p->olha() == SondaDoServidor::Estado::Respondeu; })) {
                    heard = now;
                    answered = true;
                    ++c->probesAnswered;
                    probes.clear();
                }
                std::erase_if(probes, [](const auto &p) { return p->olha() == SondaDoServidor::Estado::Falhou; });
                std::vector<int> links;
                for (const auto &[fd, inode] : c->newLinks(addresses, port)) {
                    links.push_back(fd);
                    if (const qint64 quiet = SondaDoServidor::semReceberMs(fd); quiet >= 0)
                        heard = std::max(heard, now - std::chrono::milliseconds(quiet));
                }
                const auto silent = now - heard;
                c->silentMs = std::chrono::duration_cast<std::chrono::milliseconds>(silent).count();
                if (c->why == Why::Nenhuma) {
                    if (giveUp && giveUp->load())
                        c->why = Why::Usuario;
                    else if (deadline && now >= *deadline) {
                        c->why = Why::Prazo;
                        c->answered = answered;
                    }
                    else if (silent >= std::chrono::milliseconds(muteMs))
                        c->why = Why::ServidorMudo;
                    else if (silent >= std::chrono::milliseconds(silenceMs)
                             && (!probed || now - *probed >= std::chrono::milliseconds(silenceMs))) {
                        probes.push_back(std::make_unique<SondaDoServidor>(addresses, port));
                        ++c->probesSent;
                        probed = now;
                    }
                }
                if (c->why == Why::Nenhuma)
                    continue;
                for (const int fd : links)
                    shutdown(fd, SHUT_RDWR);
                c->cut = c->cut || !links.empty();
            }
        }).detach();
        return c;
    }
    /** The links to the server at addresses and port opened since arm()
     *  and still open: once the attachment is made and the cutter
     *  disarmed, the attachment's own. */
    std::vector<std::pair<int, unsigned long>> madeLinks(const QList<QHostAddress> &addresses, quint16 port)
    {
        std::lock_guard<std::mutex> lock(mutex);
        return newLinks(addresses, port);
    }
    /** Why it cut, Nenhuma when it did not. */
    Why reason()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return cut ? why : Why::Nenhuma;
    }
    /** Whether the server had answered a probe when the deadline came. */
    bool answeredBy()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return answered;
    }
    /** What the wait heard of the server: probes sent and answered, and
     *  how long it had been silent at the last look. */
    QString heard()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return QStringLiteral("sondas %1 (respondidas %2), silêncio de %3 ms ao fim")
            .arg(probesSent)
            .arg(probesAnswered)
            .arg(silentMs);
    }

private:
    // Under the mutex: the sockets to the server opened since arm(), but
    // for probes (this wait's, and those of the waits of open connections).
    std::vector<std::pair<int, unsigned long>> newLinks(const QList<QHostAddress> &addresses, quint16 port) const
    {
        std::vector<std::pair<int, unsigned long>> links;
        for (const auto &s : openSockets()) {
            if (std::find(before.begin(), before.end(), s.second) == before.end() && !SondaDoServidor::eSonda(s.second)
                && linkTo(s.first, addresses, port))
                links.push_back(s);
        }
        return links;
    }

    std::vector<unsigned long> before; // inodes of the sockets open before
    Why why = Why::Nenhuma;
    bool answered = false;
    int probesSent = 0;
    int probesAnswered = 0;
    qint64 silentMs = 0;
};

QString nextConnectionName()
{
    static QAtomicInteger<quint64> counter;
    return QStringLiteral("zelbo-db-%1").arg(counter.fetchAndAddRelaxed(1) + 1);
}

// Firebird's remote syntax is "host", "host/port" or "[ipv6]/port".
bool splitHost(const QString &host, QString *name, quint16 *port)
{
    QString h = host.trimmed();
    *port = 3050;
    const qsizetype slash = h.lastIndexOf(QLatin1Char('/'));
    if (slash > 0) {
        bool ok = false;
        const uint p = h.mid(slash + 1).toUInt(&ok);
        if (!ok || p == 0 || p > 65535)
            return false;
        *port = quint16(p);
        h.truncate(slash);
    }
    if (h.startsWith(QLatin1Char('[')) && h.endsWith(QLatin1Char(']')))
        h = h.mid(1, h.size() - 2);
    *name = h;
    return !h.isEmpty();
}

// The server of a connection's host, as attachments to it are told apart;
// empty for the embedded engine or a host not understood.
QString serverOf(const QString &host)
{
    QString name;
    quint16 port = 0;
    if (host.trimmed().isEmpty() || !splitHost(host, &name, &port))
        return {};
    return name.toLower() + QLatin1Char('/') + QString::number(port);
}

// The servers an action lost a connection to, with that action: within it
// a new attachment to one waits for it no longer than a mute server is
// waited for (an action waits on a lost server once, and says so in one box).
std::mutex gPerdidosGuarda;
QHash<QString, quint64> gPerdidosNaAcao;

void perdidoNestaAcao(const QString &server)
{
    if (server.isEmpty())
        return;
    std::lock_guard<std::mutex> lock(gPerdidosGuarda);
    gPerdidosNaAcao.insert(server, AcaoDoUsuario::numero());
}

bool perdidoNestaAcao(const QString &server, quint64 acao)
{
    std::lock_guard<std::mutex> lock(gPerdidosGuarda);
    return !server.isEmpty() && gPerdidosNaAcao.value(server) == acao;
}

// The servers the main thread's action under way found mute (silent to a
// call or an attachment and to new connections for MudoMs), with when: the
// action has waited on one once, and waits on it no more, on any connection
// (those its waits open on threads of their own included); after as long
// again (an action that never ends, outside an event loop) it asks again.
struct Mudo
{
    quint64 acao = 0;
    std::chrono::steady_clock::time_point quando;
};
QHash<QString, Mudo> gMudosNaAcao;
// How many times one was found: the main thread ends the action of one
// found on a thread it waited for.
std::atomic<quint64> gMudosAchados{0};

void mudoNestaAcao(const QString &server)
{
    if (server.isEmpty() || !(AcaoDoUsuario::naThreadPrincipal() || tPelaAcao))
        return;
    {
        std::lock_guard<std::mutex> lock(gPerdidosGuarda);
        gMudosNaAcao.insert(server, {AcaoDoUsuario::numero(), std::chrono::steady_clock::now()});
    }
    ++gMudosAchados;
    // The action ends as any other: the next one asks the server again.
    AcaoDoUsuario::marcaFim();
}

bool mudoNaAcao(const QString &server)
{
    std::lock_guard<std::mutex> lock(gPerdidosGuarda);
    const auto it = gMudosNaAcao.constFind(server);
    return !server.isEmpty() && it != gMudosNaAcao.constEnd() && it->acao == AcaoDoUsuario::numero()
           && std::chrono::steady_clock::now() - it->quando < std::chrono::milliseconds(DbConnection::MudoMs);
}

} // namespace

struct DbConnection::Private
{
    DbConnectParams params;
    QString name; // Qt connection name, empty while closed
    unsigned int writeTrans = 0;  // the transaction BeginTrans started, 0 when none
    std::vector<std::function<void(bool)>> hooks;
    QString lastError;
    int lastErrorCode = 0;
    DbConnection::Desistencia desistencia = DbConnection::Desistencia::Nenhuma;
    QHash<QString, QStringList> primaryKeys;
    QHash<QString, DbConnection::KeyedSelect> keyedSelects;
    unsigned int readTrans = 0;   // the read snapshot, 0 until a read needs it
    unsigned int readAttachment = 0; // the attachment it is on
    std::shared_ptr<LidasNoInstantaneo> readRows; // what its reads gave
    std::shared_ptr<PreparadosDaConexao> prepared; // the reads' statements, kept
    QElapsedTimer readSince;
    quint64 readCommits = 0;      // gCommits when the snapshot began
    /** Whether the read snapshot is too old for the next read: a second,
     *  or a transaction of the program ended since it began. */
    bool readVencida() const { return readSince.hasExpired(kReadLifeMs) || readCommits != gCommits.load(); }
    /** The database by its server and path, for what is learned of it once
     *  for every connection to it. */
    QString chaveDoBanco() const { return params.host.trimmed() + QLatin1Char('|') + params.path; }
    QTimer *readIdle = nullptr;
    QTimer *preparedIdle = nullptr;
    // Read snapshots being ended on helper threads, which close() awaits.
    std::shared_ptr<std::atomic<int>> readsEnding = std::make_shared<std::atomic<int>>(0);
    bool abrindo = false;       // open() at work: its failure is its caller's to judge
    QString relato;             // what the last open() waited for, and how it ended
    bool reatando = false;      // open() called in place of a lost connection
    bool esperandoVisivel = false; // a call of it waited for while the wait shows
    quint64 vigia = 0;          // its link watched, with the bound on its waits for the server (EsperaNoServidor)
    bool gravacaoIncerta = false; // a commit was cut unanswered: it may have been made
    bool perdida = false;       // the attachment is gone: attached again before the next use
    quint64 tentouNaAcao = 0;   // the action that last tried to attach again
    QString motivoPerdida;      // why the last try failed
    std::function<QString(DbConnection &)> confereAoReatar;

    // A failure the caller gets because the connection is lost.
    void notaPerda(const QString &texto)
    {
        perdida = true;
        perdidoNestaAcao(serverOf(params.host));
        DbConnection::notaPerdaNaAcao(texto);
    }

    // The link cut for a wait past the bound, or for the server's
    // silence: the connection is lost. An action whose call was cut
    // (nestaAcao), having waited that long already, does not wait on the
    // server again: the next one attaches again.
    void notaCorte(DbConnection *conn, bool nestaAcao)
    {
        int esperouMs = 0;
        bool mudo = false;
        EsperaNoServidor::cortado(DbInternal::attachment(conn->database()), &esperouMs, &mudo);
        perdida = true;
        // A save whose commit went unanswered keeps saying so: it may have
        // been made.
        if (!gravacaoIncerta)
            motivoPerdida = ErroBanco::servidorMudo(params.host.trimmed(), std::max(1, (esperouMs + 500) / 1000));
        if (nestaAcao) {
            tentouNaAcao = AcaoDoUsuario::numero();
            if (mudo)
                mudoNestaAcao(serverOf(params.host));
            notaPerda(motivoPerdida);
        }
    }

    // A new attachment in place of the lost one, tried once per action.
    bool reata(DbConnection *conn)
    {
        tentouNaAcao = AcaoDoUsuario::numero();
        const DbConnectParams p = params;
        const QString porque = motivoPerdida;
        bool aberta = false;
        if (mostraEspera(conn)) {
            // Made on a thread of its own, beside this one until it is
            // there: the window's thread shows the wait meanwhile.
            DbConnection nova;
            nova.d->reatando = true;
            std::atomic<bool> desiste{false};
            aberta = chamaComEspera(
                conn, QStringLiteral("Aguardando o servidor %1 completar a conexão...").arg(p.host.trimmed()),
                [&] { return nova.open(p, &desiste); }, [&] { desiste = true; });
            relato = nova.d->relato;
            if (aberta) {
                adota(conn, nova);
            } else {
                lastError = nova.lastError();
                lastErrorCode = nova.lastErrorCode();
                desistencia = nova.desistencia();
            }
        } else {
            reatando = true;
            aberta = conn->open(p);
            reatando = false;
        }
        // Why it was made and how long it waited, whatever the outcome.
        guardaEspera(QStringLiteral("reconexão (ação %1; perdida: %2): %3")
                         .arg(tentouNaAcao)
                         .arg(porque.isEmpty() ? QStringLiteral("?") : porque, relato));
        if (aberta) {
            const QString recusa = confereAoReatar ? confereAoReatar(*conn) : QString();
            if (recusa.isEmpty()) {
                ++gReconexoes;
                return true;
            }
            conn->setLastError(recusa);
        }
        motivoPerdida = conn->lastError();
        notaPerda(motivoPerdida);
        return false;
    }

    // Whether the connection may be used now: a lost one is attached again
    // first, unless its transaction went with it or this action tried.
    bool garante(DbConnection *conn)
    {
        // Cut while a helper thread waited: found at the next use.
        if (!perdida && vigia && EsperaNoServidor::cortado(DbInternal::attachment(conn->database())))
            notaCorte(conn, false);
        // Its server found mute by another connection in this action: this
        // one is not waited on either (its link cut, where it is known, so
        // that nothing late from it is read as an answer).
        if (!perdida && mudoNaAcao(serverOf(params.host))) {
            EsperaNoServidor::corta(DbInternal::attachment(conn->database()));
            perdida = true;
            tentouNaAcao = AcaoDoUsuario::numero();
            if (!gravacaoIncerta)
                motivoPerdida = ErroBanco::servidorMudo(params.host.trimmed(), DbConnection::MudoMs / 1000);
            notaPerda(motivoPerdida);
        }
        if (!perdida)
            return true;
        if (writeTrans || tentouNaAcao == AcaoDoUsuario::numero()) {
            if (!motivoPerdida.isEmpty())
                conn->setLastError(motivoPerdida);
            return false;
        }
        return reata(conn);
    }

    // Whether a call of conn may be waited for on a thread of its own while
    // this one shows the wait: on the main thread, through a server, where
    // a layer above shows it, and not inside another such wait (a timer's
    // call then waits here, as any call).
    bool mostraEspera(const DbConnection *conn) const
    {
        return esperaVisivel() && !esperandoVisivel && AcaoDoUsuario::naThreadPrincipal()
               && QThread::currentThread() == conn->thread() && !params.host.trimmed().isEmpty();
    }

    // Runs chamada where mostraEspera() allows as aguardaComEspera does;
    // elsewhere here. Its answer; cancelada says whether the user gave up.
    bool chamaComEspera(DbConnection *conn, const QString &texto, const std::function<bool()> &chamada,
                        const std::function<void()> &desiste, bool *cancelada = nullptr)
    {
        if (cancelada)
            *cancelada = false;
        if (!mostraEspera(conn))
            return chamada();
        esperandoVisivel = true;
        const bool ok = DbConnection::aguardaComEspera(texto, EsperaVisivelMs, chamada, desiste, cancelada);
        esperandoVisivel = false;
        return ok;
    }

    // The start of a transaction (inicia, on attachment anexo), the first
    // call of a burst of reads or of a save: waited for as chamaComEspera
    // does, the link cut if the user gives up. False when it did not
    // start; the connection is then lost if the user gave up.
    bool iniciaComEspera(DbConnection *conn, unsigned int anexo, const std::function<bool()> &inicia,
                         bool *cancelada)
    {
        const bool iniciou =
            chamaComEspera(conn, QStringLiteral("Aguardando a resposta do servidor %1...").arg(params.host.trimmed()),
                           inicia, [anexo] { EsperaNoServidor::corta(anexo); }, cancelada);
        *cancelada = *cancelada && !iniciou;
        if (*cancelada) {
            perdida = true;
            tentouNaAcao = AcaoDoUsuario::numero();
            motivoPerdida = QStringLiteral("A espera pelo servidor %1 foi cancelada: isto não foi feito.")
                                .arg(params.host.trimmed());
            notaPerda(motivoPerdida);
        }
        return iniciou;
    }

    // Takes the attachment nova made in place of conn's: conn's is closed.
    void adota(DbConnection *conn, DbConnection &nova)
    {
        const QString nome = std::exchange(nova.d->name, QString());
        const quint64 vigiaNova = std::exchange(nova.d->vigia, 0);
        const DbConnectParams novos = nova.d->params;
        conn->close();
        params = novos;
        name = nome;
        vigia = vigiaNova;
        desistencia = DbConnection::Desistencia::Nenhuma;
    }

    // Whether a transaction that could not start (status) may start on a
    // new attachment: the old one is gone and this action has not tried.
    // When it may not, perdida says the attachment is gone, and
    // motivoPerdida why.
    bool reataParaIniciar(DbConnection *conn, const ISC_STATUS *status)
    {
        const QString erro = textoDoStatusIsc(status);
        if (!DbInternal::attachment(conn->database()) || !ErroBanco::conexaoPerdida(erro))
            return false;
        // This action has waited the bound already: the next one attaches
        // again.
        if (vigia && EsperaNoServidor::cortado(DbInternal::attachment(conn->database()))) {
            notaCorte(conn, true);
            return false;
        }
        perdida = true;
        motivoPerdida = erro;
        return tentouNaAcao != AcaoDoUsuario::numero() && reata(conn);
    }

    // Ends the read snapshot on a helper thread: the window's thread is not to
    // wait on the network for a transaction that has nothing to keep (an idle
    // desk would freeze while the network is down).
    void endReadLater()
    {
        if (!readTrans)
            return;
        const unsigned int tr = readTrans;
        readTrans = 0;
        readRows.reset();
        ++*readsEnding;
        std::thread([attachment = readAttachment, tr, ending = readsEnding] {
            endTransaction(attachment, tr);
            --*ending;
        }).detach();
    }

    // Through a server, cuts the attachment's link unless disarmed within
    // kCloseWaitMs; none for the embedded engine, which has no network.
    std::shared_ptr<LinkCutter> cutPastWait(unsigned int attachment) const
    {
        if (!attachment || params.host.trimmed().isEmpty())
            return nullptr;
        return LinkCutter::arm(attachment, kCloseWaitMs);
    }

    static void endTransaction(unsigned int attachment, unsigned int handle)
    {
        const EsperaNoServidor espera(attachment);
        ISC_STATUS_ARRAY status{};
        isc_tr_handle tr = handle;
        // Rolled back when the commit fails (a lost link), so that the
        // client frees the handle.
        if (isc_commit_transaction(status, &tr))
            isc_rollback_transaction(status, &tr);
    }

    // Waits up to ms (-1: no limit) for the helper threads; false when some
    // still wait.
    bool awaitReadsEnding(int ms) const
    {
        QElapsedTimer since;
        since.start();
        while (readsEnding->load() > 0) {
            if (ms >= 0 && since.hasExpired(ms))
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    QString scrub(QString text) const
    {
        if (params.password.size() >= 3)
            text.replace(params.password, QStringLiteral("****"));
        return text;
    }

    // A driver error as the connection's last error.
    void setError(DbConnection *conn, const QSqlError &error) const
    {
        conn->setLastError(scrub(DbInternal::errorText(error)), DbInternal::errorCode(error));
    }

    // Commits or rolls back the open transaction and tells the hooks.
    bool endTransaction(DbConnection *conn, bool commit)
    {
        if (!writeTrans) {
            conn->setLastError(QStringLiteral("Não há transação aberta nesta conexão."));
            return false;
        }
        ISC_STATUS_ARRAY status{};
        isc_tr_handle tr = writeTrans;
        bool ok = false;
        bool incerto = false;
        {
            const EsperaNoServidor espera(DbInternal::attachment(conn->database()));
            ok = commit ? !isc_commit_transaction(status, &tr) : !isc_rollback_transaction(status, &tr);
            incerto = !ok && commit && espera.cortou();
        }
        // Reads after a transaction see at least what it saw: a save that
        // found another workstation's change and gave up says the state it
        // found, not the burst's older one.
        InstantaneosDeLeitura::notaCommit();
        if (incerto) {
            // The server may have taken the commit before it went mute, and
            // commit once it answers: the save is not told as not done.
            int prazoMs = 0;
            EsperaNoServidor::cortado(DbInternal::attachment(conn->database()), &prazoMs);
            perdida = gravacaoIncerta = true;
            tentouNaAcao = AcaoDoUsuario::numero();
            motivoPerdida = ErroBanco::gravacaoIncerta(params.host.trimmed(), prazoMs / 1000);
            lastError = motivoPerdida;
            lastErrorCode = 0;
            notaPerda(motivoPerdida);
        } else if (!ok) {
            conn->setLastError(textoDoStatusIsc(status), int(isc_sqlcode(status)));
        }
        if (!ok) {
            // A commit that failed leaves the transaction open: it is rolled
            // back, so the hooks hear that nothing was written.
            ISC_STATUS_ARRAY s2{};
            if (tr)
                isc_rollback_transaction(s2, &tr);
        }
        writeTrans = 0;
        auto ended = std::move(hooks);
        hooks.clear();
        for (auto &hook : ended)
            hook(commit && ok);
        return ok;
    }

    // Whether sql may run on conn with params (the last error set when not);
    // a change of the structure frees the statements kept for it first.
    static bool podeRodar(DbConnection *conn, const QString &sql, const QVariantList &params)
    {
        if (!conn->isOpen()) {
            conn->setLastError(DbInternal::notOpenText());
            return false;
        }
        if (!conn->d->garante(conn))
            return false;
        if (const QString bad = DbInternal::checkParams(sql, params.size()); !bad.isEmpty()) {
            conn->setLastError(bad);
            return false;
        }
        PreparadosDaConexao::mudaEstrutura(sql);
        return true;
    }

    // The executed query, or none with the last error set when the connection
    // is closed, params do not fit sql, or Firebird refuses it.
    std::optional<QSqlQuery> run(DbConnection *conn, const QString &sql, const QVariantList &params) const
    {
        if (!podeRodar(conn, sql, params))
            return std::nullopt;
        QSqlQuery q(conn->database());
        QString recusa;
        const EsperaNoServidor espera(DbInternal::attachment(conn->database()));
        const bool ok = DbInternal::exec(q, sql, params, &recusa);
        // Without a transaction of the program's own the driver committed
        // whatever the statement wrote.
        if (!writeTrans)
            InstantaneosDeLeitura::notaCommit();
        if (!ok) {
            if (recusa.isEmpty())
                setError(conn, q.lastError());
            else
                conn->setLastError(recusa);
            return std::nullopt;
        }
        return q;
    }

    // The statement run in the open transaction, or none with the last
    // error set, as run() for the driver.
    std::unique_ptr<LeituraDireta> naTransacao(DbConnection *conn, const QString &sql, const QVariantList &params) const
    {
        if (!podeRodar(conn, sql, params))
            return nullptr;
        auto c = conn->comandoNaTransacao();
        if (!c) {
            conn->setLastError(DbInternal::notOpenText());
            return nullptr;
        }
        QList<DbInternal::ColumnInfo> colunas;
        if (!c->prepara(sql, &colunas) || !c->executa(params)) {
            conn->setLastError(c->erro(), c->codigo());
            return nullptr;
        }
        return c;
    }
};

DbConnection::DbConnection(QObject *parent) : QObject(parent), d(std::make_unique<Private>()) {}

DbConnection::~DbConnection()
{
    close();
}

bool DbConnection::open(const DbConnectParams &params, const std::atomic<bool> *desiste)
{
    QElapsedTimer desde;
    desde.start();
    clearError();
    d->desistencia = Desistencia::Nenhuma;
    const DbConnectParams old = d->params;
    d->params = params; // for scrub() while opening
    const bool remote = !params.host.trimmed().isEmpty();
    // What it waited for, stage by stage (relatoDaAbertura).
    QStringList etapas;
    const auto etapa = [&](const QString &texto) { etapas << QStringLiteral("%1 em %2 ms").arg(texto).arg(desde.elapsed()); };
    const auto relata = [&](const QString &fim) {
        d->relato = QStringLiteral("%1 %2: %3 após %4 ms (%5)")
                        .arg(params.host.trimmed(), params.path, fim)
                        .arg(desde.elapsed())
                        .arg(etapas.join(QStringLiteral("; ")));
        // A reconnection tells its own, with why it was made.
        if (remote && !d->reatando && (fim != QLatin1String("conectou") || desde.elapsed() > SilencioMs))
            guardaEspera(d->relato);
    };
    auto fail = [&](const QString &text, int code) {
        d->abrindo = true;
        setLastError(d->scrub(text), code);
        d->abrindo = false;
        d->params = old;
        relata(QStringLiteral("falhou, ") + lastError());
        return false;
    };
    const QString servidor = serverOf(params.host);
    // Only a server's attachment is waited for: the embedded engine's is made
    // at once. Within an action that lost a connection to the server, no
    // longer than a mute server is waited for: the action has waited on it
    // once already.
    int prazo = remote ? params.connectTimeout : 0;
    const bool encurtado = perdidoNestaAcao(servidor, AcaoDoUsuario::numero())
                           && (prazo == 0 || prazo * 1000 > kAttachMuteMs);
    if (encurtado)
        prazo = kAttachMuteMs / 1000;
    const std::optional<std::chrono::steady_clock::time_point> deadline =
        prazo > 0 ? std::optional(std::chrono::steady_clock::now() + std::chrono::seconds(prazo)) : std::nullopt;
    bool respondeu = true; // whether the server answered a probe, when the deadline ended the wait
    auto giveUp = [&](Desistencia why) {
        // The action's own bound is the mute server's, not the INI's.
        d->desistencia = why == Desistencia::Prazo && encurtado ? Desistencia::ServidorMudo : why;
        const QString host = params.host.trimmed();
        switch (why) {
        case Desistencia::Prazo:
            if (respondeu)
                return fail(QStringLiteral("O servidor %1 respondeu, mas não completou a conexão em %2 s.")
                                .arg(host)
                                .arg(prazo),
                            0);
            [[fallthrough]];
        case Desistencia::ServidorMudo:
            // The action waits on a mute server once.
            perdidoNestaAcao(servidor);
            if (why == Desistencia::ServidorMudo || encurtado)
                mudoNestaAcao(servidor);
            // The time waited, whatever ended the wait.
            return fail(ErroBanco::servidorMudo(host, std::max(1, int((desde.elapsed() + 500) / 1000))), 0);
        case Desistencia::Usuario:
        case Desistencia::Nenhuma:
            break;
        }
        return fail(QStringLiteral("A conexão com o servidor %1 foi cancelada.").arg(host), 0);
    };
    auto givenUp = [&] { return desiste && desiste->load(); };

    if (params.path.trimmed().isEmpty())
        return fail(QStringLiteral("Caminho do banco de dados não informado."), 0);
    // This action has waited on the server until it was found mute: no
    // connection waits on it again before the next one.
    if (remote && mudoNaAcao(servidor)) {
        d->desistencia = Desistencia::ServidorMudo;
        return fail(ErroBanco::servidorMudo(params.host.trimmed(), MudoMs / 1000), 0);
    }

    QString hostName;
    quint16 port = 0;
    const bool hostKnown = remote && splitHost(params.host, &hostName, &port);
    // The name as the client library will look it up.
    const QList<QHostAddress> addresses = hostKnown ? QHostInfo::fromName(hostName).addresses() : QList<QHostAddress>();
    // The driver offers no connect time-out: probe the server first so that a
    // host that does not answer fails within the time asked for.
    if (deadline) {
        if (!hostKnown)
            return fail(QStringLiteral("Servidor inválido: %1").arg(params.host), 0);
        QString why = QStringLiteral("Host not found");
        const bool reached = linkThatDoes(addresses, port, *deadline, givenUp, {}, &why);
        etapa(reached ? QStringLiteral("porta alcançada") : QStringLiteral("porta não alcançada"));
        if (givenUp())
            return giveUp(Desistencia::Usuario);
        if (!reached)
            return fail(ErroBanco::servidorInacessivel(params.host, why), 0);
    }

    const QString name = nextConnectionName();
    bool ok = false;
    QString error;
    int code = 0;
    Desistencia why = Desistencia::Nenhuma;
    std::pair<int, unsigned long> link{-1, 0}; // the attachment's socket, when watched
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), name);
        if (!db.isValid()) {
            error = QStringLiteral("Driver QIBASE indisponível.");
        } else {
            db.setHostName(params.host.trimmed());
            db.setDatabaseName(params.path);
            db.setUserName(params.user);
            db.setPassword(params.password);
            db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
            // (A port named by its service is not watched: other sockets of
            // the process could not be told from the attachment's.)
            std::shared_ptr<std::timed_mutex> server;
            std::unique_lock<std::timed_mutex> attaching;
            if (hostKnown) {
                server = attachingTo(serverOf(params.host));
                // Another attachment to the server is waited for as this one
                // would be.
                attaching = std::unique_lock<std::timed_mutex>(*server, std::defer_lock);
                while (!attaching.try_lock_for(std::chrono::milliseconds(100))) {
                    if (givenUp())
                        why = Desistencia::Usuario;
                    else if (deadline && std::chrono::steady_clock::now() >= *deadline)
                        why = Desistencia::Prazo;
                    if (why != Desistencia::Nenhuma)
                        break;
                }
                etapa(QStringLiteral("vez de anexar"));
            }
            if (why == Desistencia::Nenhuma) {
                const std::shared_ptr<AttachCutter> cutter =
                    hostKnown ? AttachCutter::arm(addresses, port, kAttachSilenceMs, kAttachMuteMs, deadline, desiste)
                             : nullptr;
                ok = db.open();
                if (cutter)
                    cutter->disarm();
                etapa((ok ? QStringLiteral("anexo feito") : QStringLiteral("anexo recusado"))
                      + (cutter ? QStringLiteral(", ") + cutter->heard() : QString()));
                // Found while no other attachment to the server is made:
                // watched for the bound on statements, and known so that a
                // cut shuts it down rather than have the client close it.
                if (ok && cutter) {
                    const auto links = cutter->madeLinks(addresses, port);
                    if (links.size() == 1)
                        link = links.front();
                }
                if (attaching.owns_lock())
                    attaching.unlock();
                if (!ok && cutter) {
                    why = cutter->reason();
                    respondeu = cutter->answeredBy();
                }
                if (!ok && why == Desistencia::Nenhuma) {
                    error = DbInternal::errorText(db.lastError());
                    code = DbInternal::errorCode(db.lastError());
                }
            }
            // Not kept in Qt's connection once the attachment exists.
            db.setPassword(QString());
        }
    }
    if (!ok) {
        QSqlDatabase::removeDatabase(name);
        return why != Desistencia::Nenhuma ? giveUp(why) : fail(error, code);
    }

    unsigned int attachment = 0;
    {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        attachment = DbInternal::attachment(db);
        // Opened for another thread: the driver is that thread's from now on.
        if (QThread::currentThread() != thread())
            db.driver()->moveToThread(thread());
    }

    // A successful open replaces the previous connection; a failed one keeps it.
    const DbConnectParams newParams = params;
    d->params = old;
    close();
    d->params = newParams;
    d->name = name;
    if (link.first >= 0)
        d->vigia =
            EsperaNoServidor::vigia(attachment, link.first, link.second, std::max(0, newParams.statementTimeout) * 1000);
    relata(QStringLiteral("conectou"));
    return true;
}

void DbConnection::setConfereAoReatar(std::function<QString(DbConnection &)> confere)
{
    d->confereAoReatar = std::move(confere);
}

bool DbConnection::perdida() const
{
    return d->perdida;
}

void DbConnection::notaPerdaNaAcao(const QString &motivo)
{
    // Only the main thread's actions are told: a search's worker answers
    // its window, which says what it makes of it.
    if (!AcaoDoUsuario::naThreadPrincipal())
        return;
    {
        std::lock_guard<std::mutex> lock(gMotivoGuarda);
        gMotivo = motivo;
    }
    ++gPerdas;
    AcaoDoUsuario::marcaFim();
}

quint64 DbConnection::perdas()
{
    return gPerdas.load();
}

quint64 DbConnection::reconexoes()
{
    return gReconexoes.load();
}

QString DbConnection::motivoDaPerda()
{
    std::lock_guard<std::mutex> lock(gMotivoGuarda);
    return gMotivo;
}

DbConnection::Desistencia DbConnection::desistencia() const
{
    return d->desistencia;
}

void DbConnection::defineEsperaVisivel(EsperaVisivel espera)
{
    esperaVisivel() = std::move(espera);
}

bool DbConnection::aguardaComEspera(const QString &texto, int atrasoMs, const std::function<bool()> &chamada,
                                    const std::function<void()> &desiste, bool *cancelada)
{
    if (cancelada)
        *cancelada = false;
    if (!esperaVisivel() || !AcaoDoUsuario::naThreadPrincipal())
        return chamada();
    const quint64 mudos = gMudosAchados;
    std::mutex trava;
    std::condition_variable fim;
    bool acabou = false;
    bool ok = false;
    std::thread fio([&] {
        tPelaAcao = true;
        const bool resposta = chamada();
        std::lock_guard<std::mutex> lock(trava);
        ok = resposta;
        acabou = true;
        fim.notify_all();
    });
    bool rapida = false;
    {
        std::unique_lock<std::mutex> lock(trava);
        rapida = fim.wait_for(lock, std::chrono::milliseconds(atrasoMs), [&] { return acabou; });
    }
    if (!rapida) {
        bool desistiu = false;
        esperaVisivel()(
            texto,
            [&] {
                std::lock_guard<std::mutex> lock(trava);
                return acabou;
            },
            [&] {
                if (!std::exchange(desistiu, true))
                    desiste();
            });
        if (cancelada)
            *cancelada = desistiu;
    }
    fio.join();
    if (gMudosAchados != mudos)
        AcaoDoUsuario::marcaFim();
    return ok;
}

QString DbConnection::relatoDaAbertura() const
{
    return d->relato;
}

QStringList DbConnection::esperasRecentes()
{
    std::lock_guard<std::mutex> lock(gEsperasGuarda);
    return gEsperas;
}

void DbConnection::close()
{
    if (d->name.isEmpty())
        return;
    // Through a network that has gone silent nothing here would come back:
    // past the limit the link is cut, as a search abandons its worker, and
    // what waits on it fails at once; at once on a server this action found
    // mute.
    const unsigned int anexo = DbInternal::attachment(database());
    if (mudoNaAcao(serverOf(d->params.host)))
        EsperaNoServidor::corta(anexo);
    const std::shared_ptr<LinkCutter> cutter = d->cutPastWait(anexo);
    if (d->writeTrans)
        RollbackTrans();
    // The attachment cannot end while a transaction of its own is open.
    d->endReadLater();
    // Once the link is cut they fail at once; without a network they end.
    d->awaitReadsEnding(cutter ? 2 * kCloseWaitMs : -1);
    if (d->prepared) {
        d->prepared->esvazia();
        d->prepared.reset();
    }
    {
        QSqlDatabase db = QSqlDatabase::database(d->name, false);
        const EsperaNoServidor espera(DbInternal::attachment(db));
        db.close();
    }
    if (cutter)
        cutter->disarm();
    EsperaNoServidor::esquece(d->vigia);
    d->vigia = 0;
    QSqlDatabase::removeDatabase(d->name);
    d->name.clear();
    d->primaryKeys.clear();
    d->keyedSelects.clear();
    d->perdida = false;
    d->motivoPerdida.clear();
    d->gravacaoIncerta = false;
}

bool DbConnection::isOpen() const
{
    return !d->name.isEmpty() && QSqlDatabase::database(d->name, false).isOpen();
}

bool DbConnection::responde()
{
    const unsigned int attachment = isOpen() ? DbInternal::attachment(database()) : 0;
    if (!attachment || mudoNaAcao(serverOf(d->params.host)))
        return false;
    // A read snapshot still ending on its helper thread holds the
    // attachment (two calls at once on one would break the client): one
    // that takes longer than the check's limit waits on a silent network.
    if (!d->awaitReadsEnding(kCloseWaitMs))
        return false;
    // Through a network gone silent the check would wait as long as the
    // system's own time-out: past the limit the link is cut, and the caller
    // opens a new connection (or says it cannot) instead.
    const std::shared_ptr<LinkCutter> cutter = d->cutPastWait(attachment);
    ISC_STATUS_ARRAY status{};
    isc_db_handle db = attachment;
    const EsperaNoServidor espera(attachment);
    const bool ok = !fb_ping(status, &db);
    if (cutter)
        cutter->disarm();
    return ok && !(cutter && cutter->wasCut());
}

const DbConnectParams &DbConnection::params() const
{
    return d->params;
}

QSqlDatabase DbConnection::database() const
{
    if (d->name.isEmpty())
        return QSqlDatabase();
    return QSqlDatabase::database(d->name, false);
}

bool DbConnection::BeginTrans(Isolamento isolamento)
{
    if (!isOpen()) {
        setLastError(DbInternal::notOpenText());
        return false;
    }
    if (d->writeTrans) {
        setLastError(QStringLiteral("Já existe uma transação aberta nesta conexão."));
        return false;
    }
    if (!d->garante(this))
        return false;
    // The reads of the transaction go through it, and those after it take a
    // new snapshot: the old one would only hold back, while the save runs,
    // the versions its rows leave behind.
    endReadTransaction();
    // Started here rather than by the driver, which would keep its handle to
    // itself: the transaction's statements run through the client library
    // (comandoNaTransacao). By default the same parameters as the driver's: a
    // snapshot that writes and waits for a row another transaction holds.
    static char confirmada[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed, isc_tpb_rec_version,
                                isc_tpb_wait};
    const bool instantaneo = isolamento == Isolamento::Instantaneo;
    ISC_STATUS_ARRAY status{};
    isc_tr_handle tr = 0;
    unsigned int anexo = DbInternal::attachment(database());
    const auto inicia = [&] {
        isc_db_handle db = anexo;
        const EsperaNoServidor espera(db);
        return db && !isc_start_transaction(status, &tr, 1, &db, instantaneo ? 0 : short(sizeof confirmada),
                                            instantaneo ? nullptr : confirmada);
    };
    // Nothing ran in a transaction that did not start: on an attachment the
    // server or the network dropped meanwhile, it starts on a new one (whose
    // check may have read).
    bool cancelada = false;
    bool iniciou = d->iniciaComEspera(this, anexo, inicia, &cancelada);
    if (!iniciou && !cancelada && d->reataParaIniciar(this, status)) {
        endReadTransaction();
        anexo = DbInternal::attachment(database());
        iniciou = inicia();
    }
    // A call of a timer's, run while the wait showed, may have begun one.
    if (iniciou && d->writeTrans) {
        ISC_STATUS_ARRAY s2{};
        isc_rollback_transaction(s2, &tr);
        setLastError(QStringLiteral("Já existe uma transação aberta nesta conexão."));
        return false;
    }
    if (!iniciou) {
        if (d->perdida)
            setLastError(d->motivoPerdida);
        else if (DbInternal::attachment(database()))
            setLastError(textoDoStatusIsc(status), int(isc_sqlcode(status)));
        else
            setLastError(DbInternal::notOpenText());
        return false;
    }
    d->writeTrans = tr;
    return true;
}

bool DbConnection::iniciaAParte(const std::function<bool(unsigned int anexo)> &inicia)
{
    if (!isOpen()) {
        setLastError(DbInternal::notOpenText());
        return false;
    }
    if (!d->garante(this))
        return false;
    const unsigned int anexo = DbInternal::attachment(database());
    bool cancelada = false;
    if (anexo && d->iniciaComEspera(this, anexo, [&] { return inicia(anexo); }, &cancelada))
        return true;
    // Cut for the server's silence or past the bound: this action has
    // waited on it.
    if (!cancelada && !d->perdida && d->vigia && EsperaNoServidor::cortado(anexo))
        d->notaCorte(this, true);
    if (d->perdida)
        setLastError(d->motivoPerdida);
    return false;
}

std::unique_ptr<LeituraDireta> DbConnection::comandoNaTransacao()
{
    if (!d->writeTrans)
        return nullptr;
    const unsigned int attachment = DbInternal::attachment(database());
    if (!attachment)
        return nullptr;
    std::unique_ptr<LeituraDireta> c;
    if (QThread::currentThread() != thread() || !thread()->eventDispatcher())
        c = std::make_unique<LeituraDireta>(attachment, d->writeTrans, nullptr, nullptr, true);
    else
        c = std::make_unique<LeituraDireta>(attachment, d->writeTrans, nullptr, keptStatements(attachment), true);
    c->conheceBanco(d->chaveDoBanco());
    return c;
}

bool DbConnection::CommitTrans()
{
    return d->endTransaction(this, true);
}

bool DbConnection::RollbackTrans()
{
    return d->endTransaction(this, false);
}

bool DbConnection::inTransaction() const
{
    return d->writeTrans != 0;
}

void DbConnection::onTransactionEnd(std::function<void(bool)> hook)
{
    if (!hook)
        return;
    if (!d->writeTrans) {
        hook(true);
        return;
    }
    d->hooks.push_back(std::move(hook));
}

bool DbConnection::Execute(const QString &sql, const QVariantList &params, int *rowsAffected)
{
    if (rowsAffected)
        *rowsAffected = -1;
    bool ok = false;
    if (d->writeTrans) {
        if (const auto c = d->naTransacao(this, sql, params)) {
            ok = true;
            clearError();
            if (rowsAffected)
                *rowsAffected = c->linhasAfetadas();
        }
    } else if ((LeituraDireta::mudaLinhas(sql) || !params.isEmpty()) && isOpen()) {
        // Values go through the client library, fitted to where they go
        // (EntradaIsc): the driver would bind a NUMERIC through a double.
        ok = executaSozinho(sql, params, rowsAffected);
    } else if (const auto q = d->run(this, sql, params)) {
        ok = true;
        clearError();
        if (rowsAffected)
            *rowsAffected = q->numRowsAffected();
    }
    emit ExecuteComplete(ok, sql);
    return ok;
}

bool DbConnection::executaSozinho(const QString &sql, const QVariantList &params, int *rowsAffected)
{
    // In a transaction of its own, as the driver would run it, but started
    // here: the statement is then the one kept from its last run (a claim
    // of a number runs again and again), and the driver's own start of the
    // transaction is one trip more.
    if (!BeginTrans())
        return false;
    int linhas = -1;
    bool ok = false;
    if (const auto c = d->naTransacao(this, sql, params)) {
        ok = true;
        if (rowsAffected)
            linhas = c->linhasAfetadas();
    }
    if (!ok) {
        const QString erro = lastError();
        const int codigo = lastErrorCode();
        RollbackTrans();
        setLastError(erro, codigo);
        return false;
    }
    if (!CommitTrans())
        return false;
    clearError();
    if (rowsAffected)
        *rowsAffected = linhas;
    return true;
}

QVariant DbConnection::scalar(const QString &sql, const QVariantList &params, bool *ok)
{
    QVariant result;
    bool success = false;
    bool viaDriver = true;
    // The first row's first column of a statement run through the client
    // library; false with the last error set when it failed.
    auto primeira = [&](LeituraDireta &c) {
        const bool row = c.proxima();
        if (c.falhou()) {
            setLastError(c.erro(), c.codigo());
            return false;
        }
        success = true;
        clearError();
        if (row)
            result = c.valor(0);
        return true;
    };
    if (DbInternal::checkParams(sql, params.size()).isEmpty()) {
        if (const auto direct = directRead(sql)) {
            QList<DbInternal::ColumnInfo> columns;
            direct->soAPrimeira();
            const bool executou = direct->prepara(sql, &columns) && direct->executa(params);
            if (!(executou && primeira(*direct))) {
                viaDriver = direct->naoCabe();
                if (!viaDriver) {
                    setLastError(direct->erro(), direct->codigo());
                    endReadTransaction();
                }
            } else {
                viaDriver = false;
            }
        }
    }
    if (viaDriver && d->writeTrans) {
        if (const auto c = d->naTransacao(this, sql, params))
            primeira(*c);
    } else if (viaDriver) {
        // One that writes or draws a number (or that a read snapshot does
        // not take): in a transaction of its own that writes, as the driver
        // would run it, its values bound as a save's are.
        success = numaTransacaoPropria([&] {
            const auto c = d->naTransacao(this, sql, params);
            return c && primeira(*c);
        });
    }
    if (ok)
        *ok = success;
    emit ExecuteComplete(success, sql);
    return success ? result : QVariant();
}

bool DbConnection::numaTransacaoPropria(const std::function<bool()> &trabalho)
{
    if (!BeginTrans())
        return false;
    if (trabalho())
        return CommitTrans();
    const QString erro = lastError();
    const int codigo = lastErrorCode();
    RollbackTrans();
    if (!erro.isEmpty())
        setLastError(erro, codigo);
    return false;
}

std::unique_ptr<LeituraDireta> DbConnection::directRead(const QString &sql)
{
    if (d->writeTrans || !LeituraDireta::serve(sql) || !isOpen() || !d->garante(this))
        return nullptr;
    unsigned int attachment = DbInternal::attachment(database());
    if (!attachment)
        return nullptr;
    if (d->readTrans && (InstantaneosDeLeitura::escopo() == InstantaneosDeLeitura::PorLeitura || d->readVencida())) {
        // Ended here rather than on a helper thread: this thread is about to
        // wait on the server anyway, and two threads on one attachment take
        // turns.
        endReadTransaction();
    }
    const quint64 commits = gCommits.load();
    if (!d->readTrans) {
        // A snapshot: a select sees one committed state, whatever commits
        // while its scan runs (read committed would see some rows before a
        // commit and the rest after it).
        static char tpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_concurrency, isc_tpb_wait};
        ISC_STATUS_ARRAY status{};
        isc_tr_handle tr = 0;
        const auto inicia = [&] {
            isc_db_handle db = attachment;
            const EsperaNoServidor espera(db);
            return !isc_start_transaction(status, &tr, 1, &db, short(sizeof tpb), tpb);
        };
        // Nothing was read yet: on an attachment the server or the network
        // dropped meanwhile, the read starts on a new one (whose check may
        // have begun the snapshot already).
        bool cancelada = false;
        if (!d->iniciaComEspera(this, attachment, inicia, &cancelada)) {
            if (cancelada || !d->reataParaIniciar(this, status))
                return nullptr; // the transaction of its own will say what is wrong
            attachment = DbInternal::attachment(database());
            if (!attachment || (!d->readTrans && !inicia()))
                return nullptr;
        } else if (d->readTrans) {
            // A call of a timer's, run while the wait showed, began one.
            Private::endTransaction(attachment, tr);
            tr = 0;
        }
        if (!d->readTrans) {
            d->readTrans = tr;
            d->readAttachment = attachment;
            d->readSince.start();
            d->readCommits = commits;
            // A select read again in a burst's snapshot gives the same rows.
            if (InstantaneosDeLeitura::escopo() == InstantaneosDeLeitura::PorRajada)
                d->readRows = std::make_shared<LidasNoInstantaneo>();
        }
    }
    // A select that draws a number or writes runs each time where it can
    // write (in a transaction of its own), never read again from the
    // snapshot's rows nor refused its write there; one that reads the clock
    // through the database's own objects is read again each time.
    const LeiturasQueMudam::Efeito efeito =
        LeiturasQueMudam::efeito(d->chaveDoBanco(), attachment, d->readTrans, sql);
    if (efeito == LeiturasQueMudam::Muda)
        return nullptr;
    auto lidas = efeito == LeiturasQueMudam::Varia ? nullptr : d->readRows;
    std::unique_ptr<LeituraDireta> leitura;
    if (QThread::currentThread() != thread() || !thread()->eventDispatcher()) {
        leitura = std::make_unique<LeituraDireta>(attachment, d->readTrans, std::move(lidas));
    } else {
        auto kept = keptStatements(attachment);
        d->readIdle->start();
        leitura = std::make_unique<LeituraDireta>(attachment, d->readTrans, std::move(lidas), std::move(kept));
    }
    leitura->conheceBanco(d->chaveDoBanco());
    return leitura;
}

std::shared_ptr<PreparadosDaConexao> DbConnection::keptStatements(unsigned int attachment)
{
    if (!d->readIdle) {
        // The snapshot ends when the thread goes back to its event loop:
        // it keeps nothing from being collected or altered while the desk
        // is idle.
        d->readIdle = new QTimer(this);
        d->readIdle->setSingleShot(true);
        d->readIdle->setInterval(0);
        connect(d->readIdle, &QTimer::timeout, this, [this] { d->endReadLater(); });
        // Nor do the statements kept, once the desk stops reading and saving.
        d->preparedIdle = new QTimer(this);
        d->preparedIdle->setSingleShot(true);
        d->preparedIdle->setInterval(kPreparedIdleMs);
        connect(d->preparedIdle, &QTimer::timeout, this, [this] { d->prepared.reset(); });
    }
    d->preparedIdle->start();
    if (!d->prepared || d->prepared->banco() != attachment || !d->prepared->atual())
        d->prepared = std::make_shared<PreparadosDaConexao>(attachment);
    return d->prepared;
}

std::shared_ptr<const void> DbConnection::instantaneoDeLeitura()
{
    if (d->writeTrans || !d->readTrans || InstantaneosDeLeitura::escopo() != InstantaneosDeLeitura::PorRajada)
        return nullptr;
    if (d->readVencida()) {
        // What the next read would do: a later state starts with it.
        endReadTransaction();
        return nullptr;
    }
    return d->readRows;
}

void DbConnection::endReadTransaction()
{
    if (!d->readTrans)
        return;
    Private::endTransaction(d->readAttachment, d->readTrans);
    d->readTrans = 0;
    d->readRows.reset();
}

void InstantaneosDeLeitura::define(Escopo escopo)
{
    gReadSnapshots = int(escopo);
}

InstantaneosDeLeitura::Escopo InstantaneosDeLeitura::escopo()
{
    return Escopo(gReadSnapshots.load());
}

void InstantaneosDeLeitura::notaCommit()
{
    ++gCommits;
}

RecordsetPtr DbConnection::openRecordset(const QString &sql, const QVariantList &params)
{
    return Recordset::open(*this, sql, params);
}

QStringList DbConnection::primaryKey(const QString &table)
{
    const auto it = d->primaryKeys.constFind(table);
    if (it != d->primaryKeys.constEnd())
        return *it;
    QStringList keys;
    if (!isOpen())
        return keys;
    QSqlQuery q(database());
    q.setForwardOnly(true);
    q.prepare(QStringLiteral(
        "SELECT TRIM(S.RDB$FIELD_NAME) FROM RDB$RELATION_CONSTRAINTS C "
        "JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = C.RDB$INDEX_NAME "
        "WHERE C.RDB$RELATION_NAME = ? AND C.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' "
        "ORDER BY S.RDB$FIELD_POSITION"));
    q.addBindValue(table);
    const EsperaNoServidor espera(DbInternal::attachment(database()));
    if (!q.exec())
        return keys;
    while (q.next())
        keys << q.value(0).toString();
    d->primaryKeys.insert(table, keys);
    return keys;
}

const DbConnection::KeyedSelect *DbConnection::keyedSelect(const QString &key) const
{
    const auto it = d->keyedSelects.constFind(key);
    return it == d->keyedSelects.constEnd() ? nullptr : &*it;
}

void DbConnection::setKeyedSelect(const QString &key, const KeyedSelect &keyed)
{
    // Texts that hold their values grow the list without end: start over.
    if (d->keyedSelects.size() >= 1000)
        d->keyedSelects.clear();
    d->keyedSelects.insert(key, keyed);
}

void DbConnection::forgetKeyedSelect(const QString &key)
{
    d->keyedSelects.remove(key);
}

QString DbConnection::lastError() const
{
    return d->lastError;
}

int DbConnection::lastErrorCode() const
{
    return d->lastErrorCode;
}

void DbConnection::clearError()
{
    d->lastError.clear();
    d->lastErrorCode = 0;
}

void DbConnection::setLastError(const QString &text, int code)
{
    d->lastError = d->scrub(text);
    d->lastErrorCode = code;
    if (d->abrindo || d->name.isEmpty() || !ErroBanco::conexaoPerdida(text))
        return;
    // A link cut for a wait past the bound says so, rather than the
    // client's words for the socket it found shut.
    if (d->vigia && EsperaNoServidor::cortado(DbInternal::attachment(database()))) {
        d->notaCorte(this, true);
        d->lastError = d->motivoPerdida;
        d->lastErrorCode = 0;
        return;
    }
    d->notaPerda(d->lastError);
}
