#pragma once

#include "app/frmMain.h"
#include "session/Permissao.h"
#include "session/RunState.h"

#include <QTest>

#include <memory>

namespace TestEnv {

/** Loads the real main window as a user with every right on every item
 *  meets it, the INI read as empty, in a 1366x700 work area (a screen's
 *  under a panel); true once it is shown and active. */
inline bool carregaMoldura(frmMain &moldura)
{
    moldura.setLeitorIni([](const QString &, const QString &) { return QString(); });
    gUsuarioNome = QStringLiteral("Maria Teste");
    for (const QString &nome : moldura.nomesItens())
        gPermissao->Add(nome, true, true, true, true, true, nome);
    moldura.Load();
    moldura.setGeometry(0, 0, 1366, 700);
    moldura.show();
    return QTest::qWaitForWindowActive(&moldura);
}

/** Closes the main window without asking, as the test's end. */
inline void fechaMoldura(std::unique_ptr<frmMain> &moldura)
{
    if (!moldura)
        return;
    moldura->setSemConfirmacao(true);
    moldura->close();
    moldura.reset();
}

} // namespace TestEnv
