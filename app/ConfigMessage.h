#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>

/** The message boxes of the configuration and connection layer (INI access,
 *  connections, the SQL helper). They go through one replaceable function so
 *  that tests, which run offscreen, can read the text instead of blocking on
 *  a modal box. */
namespace ConfigMessage {

using Hook = std::function<void(QMessageBox::Icon icon, const QString &title, const QString &text)>;

/** Shows a modal box with an OK button, or hands it to the hook when one is set. */
void show(QMessageBox::Icon icon, const QString &title, const QString &text);

/** Replaces the box; an empty hook restores it. Answers the previous hook. */
Hook setHook(Hook hook);

} // namespace ConfigMessage
