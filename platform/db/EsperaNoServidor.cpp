#include "platform/db/EsperaNoServidor.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <sys/socket.h>
#include <unistd.h>

namespace {

using Relogio = std::chrono::steady_clock;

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

struct Vigiado
{
    unsigned int anexo = 0;
    quint64 ficha = 0;
    int socket = -1;
    unsigned long inode = 0;
    sockaddr_storage par{};
    socklen_t tamanhoPar = 0;
    std::chrono::milliseconds prazo{0};
    bool cortado = false;
    // The waits under way: each one's mark and when its bound ends.
    std::vector<std::pair<quint64, Relogio::time_point>> esperas;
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
                for (const auto &espera : v.esperas) {
                    if (v.cortado)
                        break;
                    if (espera.second <= agora)
                        corta(v);
                    else
                        proximo = std::min(proximo, espera.second);
                }
            }
            acordaEm = proximo;
            if (proximo == Relogio::time_point::max())
                acorda.wait(lock);
            else
                acorda.wait_until(lock, proximo);
        }
    }

    static void corta(Vigiado &v)
    {
        v.cortado = true;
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
    const auto ate = Relogio::now() + v->prazo;
    v->esperas.emplace_back(mEspera, ate);
    if (ate < vigia.acordaEm)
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
        esperas.erase(std::remove_if(esperas.begin(), esperas.end(), [&](const auto &e) { return e.first == mEspera; }),
                      esperas.end());
    }
}

quint64 EsperaNoServidor::vigia(unsigned int anexo, int socket, unsigned long inode, int prazoMs)
{
    Vigiado novo;
    novo.anexo = anexo;
    novo.socket = socket;
    novo.inode = inode;
    novo.prazo = std::chrono::milliseconds(prazoMs);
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
    vigia.vigiados.push_back(novo);
    vigia.quantos = int(vigia.vigiados.size());
    vigia.comecaFio();
    return novo.ficha;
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

bool EsperaNoServidor::cortado(unsigned int anexo, int *prazoMs)
{
    Vigia &vigia = Vigia::uma();
    if (!anexo || vigia.quantos.load(std::memory_order_relaxed) == 0)
        return false;
    std::lock_guard<std::mutex> lock(vigia.trava);
    const Vigiado *v = vigia.acha(anexo);
    if (v && prazoMs)
        *prazoMs = int(v->prazo.count());
    return v && v->cortado;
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
