#pragma once

#include <QString>

#include <functional>

/** What the state-system client needs from the frame, set by the frame at
 *  start (the client must not know the frame's windows): the log of the
 *  exchanges shown while "Mensagens ativas" is on. Unset, entries go
 *  nowhere. */
namespace ShtHooks {

/** Appends an entry to the log exactly as given (no line break added). */
using Log = std::function<void(const QString &entry)>;

void setLog(Log log);
void log(const QString &entry);

} // namespace ShtHooks
