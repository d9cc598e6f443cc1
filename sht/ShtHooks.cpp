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

} // namespace ShtHooks
