#include "app/WindowRegistry.h"

#include "app/frmAbout.h"
#include "app/frmAgradecimento.h"
#include "app/frmAnaInformacoes.h"
#include "app/frmMain.h"
#include "controls/frmConCEP.h"
// registers/: components, supplies, rules, questionnaire, exams, employees, blood types
#include "registers/frmComSanguineo.h"
#include "registers/frmExame.h"
#include "registers/frmFuncionario.h"
#include "registers/frmGruQuestao.h"
#include "registers/frmLoteInsumo.h"
#include "registers/frmQuestao.h"
#include "registers/frmRestricao.h"
#include "registers/frmTipSanguineo.h"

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

    // registers/: components, supplies, rules, questionnaire, exams, employees, blood types
    registerWindow(QStringLiteral("mnuParProComSanguineo"), OpenMode::LoadedThenNovo, make<frmComSanguineo>);
    registerWindow(QStringLiteral("mnuParColAntCoagulante"), OpenMode::Shown, make<frmAntCoagulante>);
    registerWindow(QStringLiteral("mnuParColSolFisiologica"), OpenMode::Shown, make<frmSolFisiologica>);
    registerWindow(QStringLiteral("mnuParColAgulha"), OpenMode::Shown, make<frmAgulha>);
    registerWindow(QStringLiteral("mnuParTraFiltro"), OpenMode::Shown, make<frmFiltro>);
    registerWindow(QStringLiteral("mnuParTriBolsa"), OpenMode::Shown, make<frmBolsa>);
    registerWindow(QStringLiteral("mnuParRestricoes"), OpenMode::Shown, make<frmRestricao>);
    registerWindow(QStringLiteral("mnuParTriGruQuestao"), OpenMode::Shown, make<frmGruQuestao>);
    registerWindow(QStringLiteral("mnuParTriQuestao"), OpenMode::Shown, make<frmQuestao>);
    registerWindow(QStringLiteral("mnuParSorExame"), OpenMode::Shown, make<frmExame>);
    registerWindow(QStringLiteral("mnuDadCadFuncionario"), OpenMode::Shown, make<frmFuncionario>);
    registerWindow(QStringLiteral("mnuParDoaTipSanguineo"), OpenMode::Shown, make<frmTipSanguineo>);
}

} // namespace WindowRegistry
