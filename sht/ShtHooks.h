#pragma once

#include <QString>

#include <functional>

/** What the state-system client and its callers need from the frame, set by
 *  the frame at start (they must not know the frame's windows): the log of
 *  the exchanges and the "Mensagens ativas" check that callers copy into
 *  SHTWeb::setMensagem. Unset, entries go nowhere and the check reads false. */
namespace ShtHooks {

/** Appends an entry to the log exactly as given (no line break added). */
using Log = std::function<void(const QString &entry)>;

void setLog(Log log);
void log(const QString &entry);

using Check = std::function<bool()>;
void setMensagensAtivas(Check check);
/** Whether the frame's "Mensagens ativas" item is checked. */
bool mensagensAtivas();

} // namespace ShtHooks
