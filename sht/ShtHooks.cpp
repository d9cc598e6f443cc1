/*
 * Keeps the frame's three callbacks in function-local statics, built on first use so setting one
 * works at any point of start-up, and tests each for being set before it is called.
 */
#include "sht/ShtHooks.h"

namespace ShtHooks {
namespace {
Log &hook()
{
    static Log h;
    return h;
}
Check &marca()
{
    static Check c;
    return c;
}
Espera &aviso()
{
    static Espera e;
    return e;
}
} // namespace

void setLog(Log log)
{
    hook() = std::move(log);
}

void log(const QString &entry)
{
    if (hook())
        hook()(entry);
}

void setMensagensAtivas(Check check)
{
    marca() = std::move(check);
}

bool mensagensAtivas()
{
    return marca() && marca()();
}

void setEspera(Espera espera)
{
    aviso() = std::move(espera);
}

void espera(const QString &texto)
{
    if (aviso())
        aviso()(texto);
}

} // namespace ShtHooks
