#include "app/WindowRegistry.h"

#include "app/frmAbout.h"
#include "app/frmAgradecimento.h"
#include "app/frmAnaInformacoes.h"
#include "app/frmMain.h"
#include "controls/frmConCEP.h"
#include "release/frmBolConferencia.h"
#include "release/frmEstoque.h"
#include "release/frmLibConBolsa.h"

// One line per window, by the name of the menu item that opens it, e.g.
//   registerWindow("mnuParTraAgencia", OpenMode::Shown, make<frmAgencia>);
//   registerWindow("mnuDadDoacao", OpenMode::LoadedThenNovo, make<frmDoacao>);
//   registerWindow("mnuArqEstoque", OpenMode::Modal, [](const QString &) { ... });
// Windows that are not opened by a menu item but by the frame itself are
// registered under their class name: "frmAgradecimento" (after the first
// login and on a double click on the background).

namespace WindowRegistry {

namespace {
template <typename W>
QWidget *make(const QString &)
{
    return new W;
}
} // namespace

void registerAll()
{
    registerAction(QStringLiteral("mnuFerTroUsuario"), [] { frmMain::instance()->TrocaUsuario(); });
    registerAction(QStringLiteral("mnuVieModProducao"), [] { frmMain::instance()->TrocaModo(QStringLiteral("Prod")); });
    registerAction(QStringLiteral("mnuVieModTeste"), [] { frmMain::instance()->TrocaModo(QStringLiteral("Test")); });
    registerAction(QStringLiteral("mnuVieModMenAtivas"), [] { frmMain::instance()->MensagensAtivas(); });
    registerWindow(QStringLiteral("mnuHelpAbout"), OpenMode::Modal, make<frmAbout>);
    // A free lookup whose result nobody reads.
    registerWindow(QStringLiteral("mnuArqCEP"), OpenMode::Modal, make<frmConCEP>);
    registerWindow(QStringLiteral("mnuFerAnaInformacoes"), OpenMode::Modal, make<frmAnaInformacoes>);
    registerWindow(QStringLiteral("frmAgradecimento"), OpenMode::Modal, make<frmAgradecimento>);

    // release/: the stock view, visual (with the toolbar's botEstoque) or as a table.
    const auto estoque = [](bool visual) {
        return [visual](const QString &) -> QWidget * {
            auto *w = new frmEstoque;
            w->TipoVisual = visual;
            w->AtualizaEstoque();
            return w;
        };
    };
    registerWindow(QStringLiteral("mnuArqEstoque"), OpenMode::Modal, estoque(true));
    registerWindow(QStringLiteral("mnuFerEstHemocomponentes"), OpenMode::Modal, estoque(false));

    // release/: the two release checks and the bag query at the counter.
    registerWindow(QStringLiteral("mnuDadLibConfBolsa"), OpenMode::Shown, make<frmBolConferencia>);
    registerWindow(QStringLiteral("mnuDadLibConBolsa"), OpenMode::Shown, make<frmLibConBolsa>);
}

} // namespace WindowRegistry
