/*
 * Sends each message to the shared hook if one is set, otherwise to a modal box over the active
 * window.
 */
#include "app/ConfigMessage.h"

#include <QApplication>

namespace {
ConfigMessage::Hook &currentHook()
{
    // Built on first use, so calls during static initialisation find an empty hook.
    static ConfigMessage::Hook hook;
    return hook;
}
} // namespace

namespace ConfigMessage {

void show(QMessageBox::Icon icon, const QString &title, const QString &text)
{
    if (const Hook &hook = currentHook()) {
        hook(icon, title, text);
        return;
    }
    QMessageBox box(icon, title, text, QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}

Hook setHook(Hook hook)
{
    Hook previous = std::move(currentHook());
    currentHook() = std::move(hook);
    return previous;
}

} // namespace ConfigMessage
