#pragma once

#include "session/Conexao.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace TestEnv {

/** The run command's demo blood bank opened as the program opens it, for the
 *  tests that walk through it: the databases of demoDatabases() in a folder
 *  of its own with the INI beside them, the user's settings (window
 *  placements) kept in that folder too, and gConexao open on "Prod".
 *
 *      TestEnv::DemoAberto mDemo;
 *      const QString falha = mDemo.abre();   // in initTestCase
 *      QVERIFY2(falha.isEmpty(), qPrintable(falha));
 *      …
 *      mDemo.fecha();                        // in cleanupTestCase
 */
class DemoAberto
{
public:
    DemoAberto() = default;
    DemoAberto(const DemoAberto &) = delete;
    DemoAberto &operator=(const DemoAberto &) = delete;
    ~DemoAberto();

    /** Makes the databases (with the demo's administrator when
     *  administrador) and opens them; sistema, when given, is the INI's
     *  System/Name (the units the login offers). Answers "" or what failed. */
    QString abre(bool administrador = true, const QString &sistema = {});
    /** Takes gConexao away and closes the connection. */
    void fecha();

    QString pasta() const { return mDir.path(); }
    QString arquivo(const QString &nome) const { return mDir.filePath(nome); }

private:
    QTemporaryDir mDir;
    std::unique_ptr<Conexao> mCon;
};

} // namespace TestEnv
