#pragma once

#include "platform/db/DbConnection.h"
#include "tests/support/TestEnv.h"

#include <QStringList>

#include <cstddef>

/** A site's databases as an earlier version left them, for the programs
 *  that test one step of db/upgrade: db/create's, copied, with statements
 *  run as the owner that take back what the step gives. */
namespace SiteAntigo {

/** A fixture's table of statements as texts. */
template <std::size_t N>
QStringList textos(const char *const (&sqls)[N])
{
    QStringList todas;
    for (const char *sql : sqls)
        todas << QString::fromUtf8(sql);
    return todas;
}

/** Runs sqls in turn on db; false at the first that fails, warned with it
 *  and the database's text. */
inline bool executa(DbConnection &db, const QStringList &sqls)
{
    for (const QString &sql : sqls)
        if (!db.Execute(sql)) {
            qWarning("%s: %s", qPrintable(sql), qPrintable(db.lastError()));
            return false;
        }
    return true;
}

/** db/create's database arquivo copied into pasta, with sqls run in it as
 *  its owner. */
inline bool banco(const QString &pasta, const QString &arquivo, const QStringList &sqls)
{
    DbConnection db;
    return db.open(TestEnv::dono(TestEnv::copyDatabase(arquivo, pasta))) && executa(db, sqls);
}

} // namespace SiteAntigo
