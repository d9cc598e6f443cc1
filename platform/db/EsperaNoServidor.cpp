#include "platform/db/EsperaNoServidor.h"

#include "platform/db/DbConnection.h"
#include "platform/db/SondaDoServidor.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Relogio = std::chrono::steady_clock;
using std::chrono::milliseconds;

// How often a wait the server has been silent to is looked at again: its
// probes' answers, and its silence.
constexpr milliseconds kOlhaSilencio{100};

// The inode of the socket behind descriptor fd, 0 when fd is none.
unsigned long inodeDe(int fd)
{
    char alvo[64];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = readlink(link.c_str(), alvo, sizeof alvo - 1);
    if (n <= 0)
        return 0;
    alvo[n] = '\0';
    unsigned long inode = 0;
    return std::sscanf(alvo, "socket:[%lu]", &inode) == 1 ? inode : 0;
}

struct Espera
{
    quint64 marca = 0;
    Relogio::time_point inicio;
    Relogio::time_point ate; // when its bound ends
};

struct Vigiado
{
    unsigned int anexo = 0;
    quint64 ficha = 0;
    int socket = -1;
    unsigned long inode = 0;
    sockaddr_storage par{};
    socklen_t tamanhoPar = 0;
    milliseconds prazo{0};
    bool cortado = false;
    bool mudo = false;          // cut for the server's silence, not for the bound
    milliseconds esperou{0};    // how long the wait cut had waited
    std::vector<Espera> esperas; // the waits under way
    // While a wait lasts: the server's last word (on the link or to a
    // probe), the probes asked meanwhile and when the last one went.
    Relogio::time_point ouvido;
    std::vector<std::unique_ptr<SondaDoServidor>> sondas;
    std::optional<Relogio::time_point> sondou;

    // The server's address and port, as a probe asks them.
    QList<QHostAddress> enderecos() const { return {QHostAddress(reinterpret_cast<const sockaddr *>(&par))}; }
    quint16 porta() const
    {
        if (par.ss_family == AF_INET)
            return ntohs(reinterpret_cast<const sockaddr_in &>(par).sin_port);
        if (par.ss_family == AF_INET6)
            return ntohs(reinterpret_cast<const sockaddr_in6 &>(par).sin6_port);
        return 0;
    }
};

/** The watched attachments and the thread that cuts them. Never destroyed:
 *  its thread may outlive the program's statics. */
class Vigia
{
public:
    static Vigia &uma()
    {
        static Vigia *vigia = new Vigia;
        return *vigia;
    }

    std::mutex trava;
    std::condition_variable acorda;
    std::vector<Vigiado> vigiados;
    std::atomic<int> quantos{0};
    quint64 fichas = 0;
    quint64 marcas = 0;
    // When the thread wakes next by itself: a wait ending sooner wakes it.
    Relogio::time_point acordaEm = Relogio::time_point::max();
    bool fio = false;

    Vigiado *acha(unsigned int anexo)
    {
        const auto it = std::find_if(vigiados.begin(), vigiados.end(), [&](const Vigiado &v) { return v.anexo == anexo; });
        return it == vigiados.end() ? nullptr : &*it;
    }

    void comecaFio()
    {
        if (fio)
            return;
        fio = true;
        std::thread([this] { vigiaSempre(); }).detach();
    }

private:
    void vigiaSempre()
    {
        std::unique_lock<std::mutex> lock(trava);
        for (;;) {
            const auto agora = Relogio::now();
            auto proximo = Relogio::time_point::max();
            for (Vigiado &v : vigiados) {
                if (v.cortado || v.esperas.empty()) {
                    v.sondas.clear();
                    v.sondou.reset();
                    continue;
                }
                const auto primeira =
                    std::min_element(v.esperas.begin(), v.esperas.end(),
                                     [](const Espera &a, const Espera &b) { return a.inicio < b.inicio; });
                const auto fim = std::min_element(v.esperas.begin(), v.esperas.end(),
                                                  [](const Espera &a, const Espera &b) { return a.ate < b.ate; });
                if (fim->ate <= agora) {
                    corta(v, false, v.prazo);
                    continue;
                }
                // A bound as short as a mute server's wait ends it first:
                // the server is not asked.
                if (v.prazo <= milliseconds(DbConnection::MudoMs)) {
                    proximo = std::min(proximo, fim->ate);
                    continue;
                }
                const auto silencio = ouve(v, primeira->inicio, agora);
                if (silencio >= milliseconds(DbConnection::MudoMs)) {
                    corta(v, true, std::chrono::duration_cast<milliseconds>(agora - primeira->inicio));
                    continue;
                }
                if (silencio >= milliseconds(DbConnection::SilencioMs)
                    && (!v.sondou || agora - *v.sondou >= milliseconds(DbConnection::SilencioMs))) {
                    v.sondas.push_back(std::make_unique<SondaDoServidor>(v.enderecos(), v.porta()));
                    v.sondou = agora;
                }
                // Silent for a while: looked at often, its probes answered
                // or not; else when it would have been silent that long.
                const auto olhaDeNovo = silencio >= milliseconds(DbConnection::SilencioMs)
                                            ? agora + kOlhaSilencio
                                            : agora + milliseconds(DbConnection::SilencioMs) - silencio;
                proximo = std::min({proximo, fim->ate, olhaDeNovo});
            }
            acordaEm = proximo;
            if (proximo == Relogio::time_point::max())
                acorda.wait(lock);
            else
                acorda.wait_until(lock, proximo);
        }
    }

    // How long the server has said nothing to v's waits that began at
    // inicio: on its link (a call's answer, the rows of a fetch) or to a
    // probe. A server that works on a long call still answers a probe; a
    // frozen one, or a network that passes nothing, answers neither.
    static Relogio::duration ouve(Vigiado &v, Relogio::time_point inicio, Relogio::time_point agora)
    {
        v.ouvido = std::max(v.ouvido, inicio);
        if (inodeDe(v.socket) == v.inode) {
            if (const qint64 quieto = SondaDoServidor::semReceberMs(v.socket); quieto >= 0)
                v.ouvido = std::max(v.ouvido, agora - milliseconds(quieto));
        }
        if (std::any_of(v.sondas.begin(), v.sondas.end(),
                        [](const auto &s) { return s->olha() == SondaDoServidor::Estado::Respondeu; })) {
            v.ouvido = agora;
            v.sondas.clear();
        }
        std::erase_if(v.sondas, [](const auto &s) { return s->olha() == SondaDoServidor::Estado::Falhou; });
        return agora - v.ouvido;
    }

    static void corta(Vigiado &v, bool mudo, milliseconds esperou)
    {
        v.cortado = true;
        v.mudo = mudo;
        v.esperou = esperou;
        v.sondas.clear();
        desliga(v);
    }

public:
    // Under the lock, so that the attachment is not closed meanwhile (esquece
    // waits for it) and its descriptor is still the one found at the open.
    // A descriptor closed since may have been given to another socket: only
    // the same socket, still linked to the same server, is shut down.
    static bool desliga(const Vigiado &v)
    {
        sockaddr_storage par{};
        socklen_t tamanho = sizeof par;
        return inodeDe(v.socket) == v.inode
               && getpeername(v.socket, reinterpret_cast<sockaddr *>(&par), &tamanho) == 0
               && tamanho == v.tamanhoPar && std::memcmp(&par, &v.par, tamanho) == 0
               && shutdown(v.socket, SHUT_RDWR) == 0;
    }
};

} // namespace

EsperaNoServidor::EsperaNoServidor(unsigned int anexo)
{
    Vigia &vigia = Vigia::uma();
    // Embedded connections and those without a bound cost nothing here.
    if (!anexo || vigia.quantos.load(std::memory_order_relaxed) == 0)
        return;
    std::lock_guard<std::mutex> lock(vigia.trava);
    Vigiado *v = vigia.acha(anexo);
    if (!v || v->cortado || v->prazo.count() == 0)
        return;
    mAnexo = anexo;
    mEspera = ++vigia.marcas;
    const auto agora = Relogio::now();
    v->esperas.push_back({mEspera, agora, agora + v->prazo});
    // The first look at it: when it would have been silent long enough to
    // ask the server (where its bound is longer than a mute server's
    // wait), or its bound.
    const auto olha =
        agora + (v->prazo > milliseconds(DbConnection::MudoMs) ? milliseconds(DbConnection::SilencioMs) : v->prazo);
    if (olha < vigia.acordaEm)
        vigia.acorda.notify_one();
}

EsperaNoServidor::~EsperaNoServidor()
{
    if (!mEspera)
        return;
    Vigia &vigia = Vigia::uma();
    std::lock_guard<std::mutex> lock(vigia.trava);
    if (Vigiado *v = vigia.acha(mAnexo)) {
        auto &esperas = v->esperas;
        esperas.erase(std::remove_if(esperas.begin(), esperas.end(), [&](const Espera &e) { return e.marca == mEspera; }),
                      esperas.end());
    }
}

quint64 EsperaNoServidor::vigia(unsigned int anexo, int socket, unsigned long inode, int prazoMs)
{
    Vigiado novo;
    novo.anexo = anexo;
    novo.socket = socket;
    novo.inode = inode;
    novo.prazo = milliseconds(prazoMs);
    socklen_t tamanho = sizeof novo.par;
    if (!anexo || prazoMs < 0 || getpeername(socket, reinterpret_cast<sockaddr *>(&novo.par), &tamanho) != 0)
        return 0;
    novo.tamanhoPar = tamanho;
    Vigia &vigia = Vigia::uma();
    std::lock_guard<std::mutex> lock(vigia.trava);
    novo.ficha = ++vigia.fichas;
    // A handle is given again once its attachment is closed: what was kept
    // of the closed one goes.
    vigia.vigiados.erase(std::remove_if(vigia.vigiados.begin(), vigia.vigiados.end(),
                                        [&](const Vigiado &v) { return v.anexo == anexo; }),
                         vigia.vigiados.end());
    const quint64 ficha = novo.ficha;
    vigia.vigiados.push_back(std::move(novo));
    vigia.quantos = int(vigia.vigiados.size());
    vigia.comecaFio();
    return ficha;
}

void EsperaNoServidor::esquece(quint64 ficha)
{
    if (!ficha)
        return;
    Vigia &vigia = Vigia::uma();
    std::lock_guard<std::mutex> lock(vigia.trava);
    vigia.vigiados.erase(std::remove_if(vigia.vigiados.begin(), vigia.vigiados.end(),
                                        [&](const Vigiado &v) { return v.ficha == ficha; }),
                         vigia.vigiados.end());
    vigia.quantos = int(vigia.vigiados.size());
}

bool EsperaNoServidor::cortado(unsigned int anexo, int *esperouMs, bool *mudo)
{
    Vigia &vigia = Vigia::uma();
    if (!anexo || vigia.quantos.load(std::memory_order_relaxed) == 0)
        return false;
    std::lock_guard<std::mutex> lock(vigia.trava);
    const Vigiado *v = vigia.acha(anexo);
    if (!v || !v->cortado)
        return false;
    if (esperouMs)
        *esperouMs = int(v->esperou.count());
    if (mudo)
        *mudo = v->mudo;
    return true;
}

bool EsperaNoServidor::corta(unsigned int anexo)
{
    Vigia &vigia = Vigia::uma();
    if (!anexo || vigia.quantos.load(std::memory_order_relaxed) == 0)
        return false;
    std::lock_guard<std::mutex> lock(vigia.trava);
    const Vigiado *v = vigia.acha(anexo);
    return v && Vigia::desliga(*v);
}
