#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

/** What each menu item of the frame opens: a window (made by a factory, and
 *  how it is opened) or an action of its own. Every window of the system is
 *  registered once here, by the name of the item that opens it; the frame
 *  answers an item without an entry as a function not yet available. */
namespace WindowRegistry {

enum class OpenMode {
    Shown,          ///< a child of the frame, modeless
    LoadedThenNovo, ///< a child of the frame; its Novo is called once it is loaded
    ShownThenNovo,  ///< a child of the frame; its Novo is called once it is shown
    Modal,          ///< a window of its own, modal; the frame waits and discards it
};

/** Makes a new window for the item (the item's name is passed so that one
 *  factory can serve several items). Null when the window could not open;
 *  it has then reported why itself. */
using Factory = std::function<QWidget *(const QString &menuName)>;
using Action = std::function<void()>;

struct Entry
{
    OpenMode mode = OpenMode::Shown;
    Factory factory;
    Action action;
};

/** Registers (or replaces) the window opened by a menu item. */
void registerWindow(const QString &menuName, OpenMode mode, Factory factory);
/** Registers (or replaces) an action of the frame for a menu item. */
void registerAction(const QString &menuName, Action action);
void unregister(const QString &menuName);

/** Every registered item's name, sorted. */
QStringList names();

/** The entry of an item, or null. */
const Entry *find(const QString &menuName);

/** Registers every window of the system; called once by the frame. */
void registerAll();

} // namespace WindowRegistry
