#pragma once

#include "platform/db/DbConnection.h"

#include <QString>
#include <QStringList>

namespace TestEnv {

/** Another workstation's save, committed before the test goes on: sqls run
 *  in one transaction of a connection of their own (a window loaded, then
 *  this, then the window's button). False with the database's text in erro. */
bool gravaDeOutraEstacao(const DbConnectParams &params, const QStringList &sqls, QString *erro = nullptr);

/** Whether textos, the boxes a window's save showed after such a save, are
 *  its one refusal of a value the person changed too, naming its box campo. */
bool recusouAlterado(const QStringList &textos, const QString &campo);

} // namespace TestEnv
