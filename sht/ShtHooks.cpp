#include "sht/ShtHooks.h"

namespace ShtHooks {
namespace {
Log &hook()
{
    static Log h;
    return h;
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

} // namespace ShtHooks
