#pragma once

#include <QString>

#include <functional>

/** What the state-system client and its callers need from the frame, set by
 *  the frame at start (they must not know the frame's windows): the log of
 *  the exchanges, the "Mensagens ativas" check that callers copy into
 *  SHTWeb::setMensagem and where a wait for the state system shows. Unset,
 *  entries go nowhere, the check reads false and a wait shows nowhere. */
namespace ShtHooks {

/** Appends an entry to the log exactly as given (no line break added). */
using Log = std::function<void(const QString &entry)>;

void setLog(Log log);
void log(const QString &entry);

using Check = std::function<bool()>;
void setMensagensAtivas(Check check);
/** Whether the frame's "Mensagens ativas" item is checked. */
bool mensagensAtivas();

/** Told before each exchange with the state system what the user waits for,
 *  and an empty text when the answer (or the time-out) came. The exchange
 *  blocks the caller: whatever shows it must show at once. */
using Espera = std::function<void(const QString &texto)>;
void setEspera(Espera espera);
void espera(const QString &texto);

} // namespace ShtHooks
