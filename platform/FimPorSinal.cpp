/*
 * Turns SIGTERM and SIGHUP into one callback on the application's event loop. The handler writes a
 * byte to a pipe, a socket notifier sees it, and lido() empties the pipe and runs the callback the
 * first time only.
 */
#include "platform/FimPorSinal.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <ibase.h>
#include <unistd.h>

namespace {

int gTubo[2] = {-1, -1};
std::function<void()> gAoSinal;
QPointer<QSocketNotifier> gAviso;
bool gRecebido = false;

void tratador(int sinal)
{
    // write may change errno, which the interrupted code may be about to read.
    const int antes = errno;
    const char c = char(sinal);
    [[maybe_unused]] const ssize_t escrito = write(gTubo[1], &c, 1);
    errno = antes;
}

/** The client library asks before it shuts everything on a signal: it is
 *  the program's to end, with its windows and transactions. */
int recusaFimDaBiblioteca(const int motivo, const int, void *)
{
    return motivo == fb_shutrsn_signal ? 1 : 0;
}

void assegura(int sinal)
{
    struct sigaction atual{};
    if (sigaction(sinal, nullptr, &atual) == 0 && atual.sa_handler == tratador)
        return;
    struct sigaction nova{};
    nova.sa_handler = tratador;
    sigemptyset(&nova.sa_mask);
    nova.sa_flags = SA_RESTART;
    sigaction(sinal, &nova, nullptr);
}

void lido()
{
    char c[16];
    // The pipe does not block, so this ends once it is empty; bytes left behind would fire the
    // notifier again.
    while (read(gTubo[0], c, sizeof c) > 0) {
    }
    if (gRecebido)
        return;
    // Set before the call, as an event loop run inside the callback can come back here.
    gRecebido = true;
    if (gAoSinal)
        gAoSinal();
}

} // namespace

namespace FimPorSinal {

void instala(std::function<void()> aoSinal)
{
    gAoSinal = std::move(aoSinal);
    // The pipe must exist before the handlers that write to it, so a failure here leaves them
    // uninstalled.
    if (gTubo[0] < 0) {
        if (pipe2(gTubo, O_CLOEXEC | O_NONBLOCK) != 0) {
            gTubo[0] = gTubo[1] = -1;
            return;
        }
        ISC_STATUS_ARRAY status{};
        fb_shutdown_callback(status, recusaFimDaBiblioteca, fb_shut_confirmation, nullptr);
    }
    if (!gAviso) {
        gAviso = new QSocketNotifier(gTubo[0], QSocketNotifier::Read, QCoreApplication::instance());
        QObject::connect(gAviso, &QSocketNotifier::activated, gAviso, [] { lido(); });
    }
    assegura(SIGTERM);
    assegura(SIGHUP);
}

bool recebido()
{
    return gRecebido;
}

} // namespace FimPorSinal
