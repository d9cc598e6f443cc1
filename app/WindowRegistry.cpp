/*
 * Keeps a single table from menu item name to entry, built at first use and shared by the
 * functions here.
 */
#include "app/WindowRegistry.h"

#include <QHash>

namespace {
QHash<QString, WindowRegistry::Entry> &entries()
{
    static QHash<QString, WindowRegistry::Entry> table;
    return table;
}
} // namespace

namespace WindowRegistry {

void registerWindow(const QString &menuName, OpenMode mode, Factory factory)
{
    entries().insert(menuName, Entry{mode, std::move(factory), {}});
}

void registerAction(const QString &menuName, Action action)
{
    entries().insert(menuName, Entry{OpenMode::Shown, {}, std::move(action)});
}

void unregister(const QString &menuName)
{
    entries().remove(menuName);
}

QStringList names()
{
    QStringList todos = entries().keys();
    todos.sort();
    return todos;
}

// The pointer leads into the table itself, so use it before the next registration or removal,
// which may move or destroy the entry.
const Entry *find(const QString &menuName)
{
    auto it = entries().constFind(menuName);
    return it == entries().constEnd() ? nullptr : &it.value();
}

} // namespace WindowRegistry
