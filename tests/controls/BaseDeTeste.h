#pragma once

#include "session/ParConfig.h"
#include "tests/support/TestEnv.h"

#include <QFile>
#include <QFileInfo>
#include <QString>

#include <cstddef>
#include <memory>

/** Set-up shared by the tests of the dialogs that read a database of their
 *  own: a database made from one of the project's schema scripts with the
 *  test's rows, and the INI access of a written INI file. */
namespace BaseDeTeste {

/** Creates path from db/<esquema> with the rows of linhas, in the same
 *  script and transaction. False when the schema script cannot be read. */
template <std::size_t N>
bool criar(const QString &path, const QString &esquema, const char *const (&linhas)[N])
{
    QFile schema(TestEnv::sourceDir() + QStringLiteral("/db/") + esquema);
    if (!schema.open(QIODevice::ReadOnly))
        return false;
    QString script = QString::fromUtf8(schema.readAll());
    for (const char *sql : linhas)
        script += QString::fromUtf8(sql) + QStringLiteral(";\n");
    TestEnv::createDatabase(path, script);
    return true;
}

/** The INI access of the file ini (as TestEnv::writeIni writes it). */
inline std::shared_ptr<ParConfig> parDoIni(const QString &ini)
{
    auto par = std::make_shared<ParConfig>();
    par->setPathConf(QFileInfo(ini).path());
    par->setArqConf(QFileInfo(ini).fileName());
    return par;
}

} // namespace BaseDeTeste
