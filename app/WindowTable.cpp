#include "app/WindowRegistry.h"

#include "app/frmAbout.h"
#include "app/frmAgradecimento.h"
#include "app/frmAnaInformacoes.h"
#include "app/frmMain.h"
#include "controls/frmConCEP.h"
#include "registers/frmAgencia.h"
#include "registers/frmBanSangue.h"
#include "registers/frmCauRejeicao.h"
#include "registers/frmCidade.h"
#include "registers/frmConvenio.h"
#include "registers/frmDestino.h"
#include "registers/frmIndReceptora.h"
#include "registers/frmIntercorrencia.h"
#include "registers/frmMedico.h"
#include "registers/frmMotInutilizacao.h"
#include "registers/frmOcorrencia.h"
#include "registers/frmProfissao.h"
#include "registers/frmReaTransfusional.h"
#include "registers/frmReacaoAdversa.h"

#include "admin/frmConGerais.h"
#include "admin/frmModulo.h"
#include "admin/frmSenha.h"
#include "admin/frmSistema.h"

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

    // registers/
    registerWindow(QStringLiteral("mnuParTraAgencia"), OpenMode::Shown, make<frmAgencia>);
    registerWindow(QStringLiteral("mnuParDoaBanSangue"), OpenMode::Shown, make<frmBanSangue>);
    registerWindow(QStringLiteral("mnuParTraConvenio"), OpenMode::Shown, make<frmConvenio>);
    registerWindow(QStringLiteral("mnuParTraDestino"), OpenMode::Shown, make<frmDestino>);
    registerWindow(QStringLiteral("mnuParLibMotInutilizacao"), OpenMode::Shown, make<frmMotInutilizacao>);
    registerWindow(QStringLiteral("mnuParProOcorrencia"), OpenMode::Shown, make<frmOcorrencia>);
    registerWindow(QStringLiteral("mnuDadCadProfissao"), OpenMode::Shown, make<frmProfissao>);
    registerWindow(QStringLiteral("mnuParTraReaTransfusional"), OpenMode::Shown, make<frmReaTransfusional>);
    registerWindow(QStringLiteral("mnuParDoaCauRejeicao"), OpenMode::Shown, make<frmCauRejeicao>);
    registerWindow(QStringLiteral("mnuParColIntercorrencia"), OpenMode::Shown, make<frmIntercorrencia>);
    registerWindow(QStringLiteral("mnuDadCadCidade"), OpenMode::Shown, make<frmCidade>);
    registerWindow(QStringLiteral("mnuParTraMedico"), OpenMode::Shown, make<frmMedico>);
    registerWindow(QStringLiteral("mnuParColReaAdversa"), OpenMode::Shown, make<frmReacaoAdversa>);
    registerWindow(QStringLiteral("mnuParLibIndReceptora"), OpenMode::Shown, make<frmIndReceptora>);

    // admin/: users and rights, modules, units, unit settings
    registerWindow(QStringLiteral("mnuFerManSenha"), OpenMode::Shown, make<frmSenha>);
    registerWindow(QStringLiteral("mnuFerModSistema"), OpenMode::Shown, make<frmModulo>);
    registerWindow(QStringLiteral("mnuFerSistema"), OpenMode::Shown, make<frmSistema>);
    registerWindow(QStringLiteral("mnuParConGerais"), OpenMode::Shown, make<frmConGerais>);
}

} // namespace WindowRegistry
