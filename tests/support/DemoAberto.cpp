/*
 * abre() builds the databases and the INI in the temporary folder, opens a Conexao on them and
 * publishes it as gConexao; a step that fails returns its text before gConexao is touched.
 * fecha(), also run by the destructor, withdraws and destroys the connection.
 */
#include "tests/support/DemoAberto.h"

#include "platform/IniFile.h"
#include "session/RunState.h"
#include "tests/controls/BaseDeTeste.h"
#include "tests/support/TestEnv.h"

#include <QSettings>
#include <QStandardPaths>

namespace TestEnv {

DemoAberto::~DemoAberto()
{
    fecha();
}

QString DemoAberto::abre(bool administrador, const QString &sistema)
{
    if (!mDir.isValid())
        return QStringLiteral("pasta temporária: ") + mDir.errorString();
    QStandardPaths::setTestModeEnabled(true);
    // Set before the demo opens, as a QSettings object that already exists keeps its old path.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, mDir.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, mDir.path());
    if (const QString falha = demoDatabases(mDir.path(), administrador); !falha.isEmpty())
        return falha;
    const QString ini = writeIni(mDir.path(), mDir.path());
    if (!sistema.isEmpty() && !IniFile::setValue(ini, QStringLiteral("System"), QStringLiteral("Name"), sistema))
        return QStringLiteral("System/Name não gravado em ") + ini;
    mCon = std::make_unique<Conexao>();
    mCon->setParSist(BaseDeTeste::parDoIni(ini));
    if (!mCon->Abrir(QStringLiteral("Prod")))
        return QStringLiteral("a base principal da demonstração não abriu");
    gConexao = mCon.get();
    gModo = QStringLiteral("Prod");
    return {};
}

void DemoAberto::fecha()
{
    // Cleared before the object dies, and only if the global still points to it: after a failed
    // Abrir() mCon is set but was not published.
    if (mCon && gConexao == mCon.get())
        gConexao = nullptr;
    mCon.reset();
}

} // namespace TestEnv
