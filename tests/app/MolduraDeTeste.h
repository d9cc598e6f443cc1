#pragma once

#include "app/WindowRegistry.h"
#include "app/frmMain.h"
#include "session/Mensagens.h"
#include "session/Permissao.h"
#include "session/RunState.h"

#include <QCoreApplication>
#include <QMdiSubWindow>
#include <QPointer>
#include <QStringList>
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

/** Every box the program shows is kept in caixas and given up as a user
 *  who declines would: No, else Cancelar, else OK. */
inline void caixasDesistidas(QStringList &caixas)
{
    Mensagens::setHook([&caixas](QMessageBox::Icon, const QString &, const QString &texto,
                                 QMessageBox::StandardButtons botoes) {
        caixas << texto;
        return botoes.testFlag(QMessageBox::No) ? QMessageBox::No
               : botoes.testFlag(QMessageBox::Cancel) ? QMessageBox::Cancel
                                                       : QMessageBox::Ok;
    });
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

/** Opens a window of the table by its item's name as the menu does; a modal
 *  one is shown on its own, so that the test can look at it before it
 *  closes. Null for a name the table lacks. */
inline QWidget *abreJanela(frmMain &moldura, const QString &nome)
{
    const WindowRegistry::Entry *e = WindowRegistry::find(nome);
    if (!e)
        return nullptr;
    if (e->mode == WindowRegistry::OpenMode::Modal) {
        QWidget *w = e->factory(nome);
        if (w)
            w->show();
        return w;
    }
    QWidget *w = moldura.abreJanela(nome);
    QCoreApplication::processEvents();
    return w;
}

/** Closes a window abreJanela opened, its frame too; one that asks to be
 *  kept is destroyed. */
inline void fechaJanela(QWidget *janela)
{
    if (!janela)
        return;
    if (auto *sub = qobject_cast<QMdiSubWindow *>(janela->parentWidget())) {
        QPointer<QMdiSubWindow> s(sub);
        sub->close();
        if (s && s->isVisible())
            delete s.data();
    } else {
        delete janela;
    }
    QCoreApplication::processEvents();
}

} // namespace TestEnv
