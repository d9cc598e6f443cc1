#pragma once

#include "platform/db/DbConnection.h"

#include <QString>
#include <QStringList>

namespace TestEnv {

/** Another workstation's save, committed before the test goes on: sqls run
 *  in one transaction of a connection of their own (a window loaded, then
 *  this, then the window's button). False with the database's text in erro. */
bool gravaDeOutraEstacao(const DbConnectParams &params, const QStringList &sqls, QString *erro = nullptr);

} // namespace TestEnv
