#pragma once

#include <QtGlobal>

#include <functional>

/** A user's action on the program's main thread: what it does from one
 *  event (a key, a click, a timer) until the thread goes back to the event
 *  loop that event came from. A box shown meanwhile runs an event loop of
 *  its own inside the action (Caixa): that is not its end. What one action
 *  did once need not be done again within it: a connection found lost is
 *  attached again at most once per action, and the boxes an action would
 *  cascade for the one cause are shown as one. Outside the main thread, or
 *  without an application, no action ends. */
namespace AcaoDoUsuario {

/** Whether the caller runs on the main thread, where actions are; false
 *  without an application. */
bool naThreadPrincipal();

/** The action under way; it changes once an action that marcaFim() marked
 *  ended. */
quint64 numero();

/** Asks to know when the action under way ends: numero() changes then. */
void marcaFim();

/** marcaFim(), and f runs at the end (on the main thread). */
void aoFim(std::function<void()> f);

/** f runs at the end of every action marked, while numero() is still the
 *  ending one's; then numero() changes and the aoFim() ones run. */
void aCadaFim(std::function<void()> f);

/** While one lives, the main thread's event loops run inside the action
 *  under way (a message box's, a question's). */
class Caixa
{
public:
    Caixa();
    ~Caixa();
    Caixa(const Caixa &) = delete;
    Caixa &operator=(const Caixa &) = delete;
};

} // namespace AcaoDoUsuario
