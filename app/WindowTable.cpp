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
// registers/: components, supplies, rules, questionnaire, exams, employees, blood types
#include "registers/frmComSanguineo.h"
#include "registers/frmExame.h"
#include "registers/frmFuncionario.h"
#include "registers/frmGruQuestao.h"
#include "registers/frmLoteInsumo.h"
#include "registers/frmQuestao.h"
#include "registers/frmRestricao.h"
#include "registers/frmTipSanguineo.h"
#include "sht/frmArqBDDS.h"
#include "sht/frmArqBMTSInutilizado.h"
#include "sht/frmArqBMTSTransfundido.h"
#include "platform/db/DbConnection.h"
#include "release/ConsultaBolsa.h"
#include "release/frmEstoque.h"
#include "reports/frmEstIntDatas.h"
#include "reports/frmLisIntDatas.h"
#include "reports/frmCarRecLaudo.h"
#include "reports/frmLisConDoadores.h"
#include "reports/frmLisReposicoes.h"
#include "reports/frmLisTraAgencia.h"
#include "reports/frmLivro2.h"
#include "reports/Estatisticas.h"

#include <QGroupBox>

#include "admin/frmConGerais.h"
#include "admin/frmModulo.h"
#include "admin/frmSenha.h"
#include "admin/frmSistema.h"
#include "admin/viewAjustes.h"
#include "donation/frmConWSCDI.h"
#include "donation/frmAutExcDoacao.h"
#include "donation/frmDoacao.h"
#include "production/frmColeta.h"
#include "production/frmEtiColeta.h"
#include "production/frmProcessamento.h"
#include "donation/frmTriagem.h"
#include "donation/frmDoador.h"
#include "release/frmBolConferencia.h"
#include "release/frmLibConBolsa.h"
#include "release/frmSorResultado.h"
#include "transfusion/frmBolReacao.h"
#include "transfusion/frmReceptor.h"
#include "transfusion/frmTraBolsa.h"
#include "movements/frmBolInutilizacao.h"
#include "movements/frmEmpBolRecebida.h"
#include "movements/frmEnvBolRadiologia.h"
#include "transfusion/frmBolDevTransfusao.h"
// movements/: cessions and returns, their confirmation.
#include "movements/frmBolConfirmacao.h"
#include "movements/frmEmpBolCedida.h"
#include "transfusion/ImpressaoTransfusao.h"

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
    registerWindow(QStringLiteral("mnuParSorExame"), OpenMode::Shown, [](const QString &) {
        auto *w = new frmExame;
        // The question before the mark is taken off counts by the stock's own rule.
        w->setRetidos([](DbConnection &db, int exame) {
            bool ok = false;
            const QVariant n =
                db.scalar(ConsultaBolsa::retidosPeloExame(), ConsultaBolsa::valoresRetidosPeloExame(exame), &ok);
            return ok ? n.toInt() : -1;
        });
        // So does the question of the date an exam applies from.
        w->setRetidosDesde([](DbConnection &db, int exame, const QDate &desde) {
            bool ok = false;
            const QVariant n = db.scalar(ConsultaBolsa::retidosPelaExigencia(),
                                         ConsultaBolsa::valoresRetidosPelaExigencia(exame, desde), &ok);
            return ok ? n.toInt() : -1;
        });
        return w;
    });
    registerWindow(QStringLiteral("mnuDadCadFuncionario"), OpenMode::Shown, make<frmFuncionario>);
    registerWindow(QStringLiteral("mnuParDoaTipSanguineo"), OpenMode::Shown, make<frmTipSanguineo>);
    // sht/: the state-system batch sending windows (Tools menu), a new one per click.
    registerWindow(QStringLiteral("mnuFerArqBDDS"), OpenMode::Shown, make<frmArqBDDS>);
    registerWindow(QStringLiteral("mnuFerBMTSTransfundidos"), OpenMode::Shown, make<frmArqBMTSTransfundido>);
    registerWindow(QStringLiteral("mnuFerBMTSInutilizado"), OpenMode::Shown, make<frmArqBMTSInutilizado>);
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
    // reports/: statistics between dates, record books, date-interval listings.
    {
        auto estatistica = [](const QString &item) -> QWidget * {
            auto *w = new frmEstIntDatas;
            w->setModulo(item);
            return w;
        };
        // Only the statistics the system makes: Coleta > Tipo de Doador and the
        // two serology ones answer that the function is not available.
        for (const Estatistica *e : Estatisticas::todas())
            registerWindow(e->modulo, OpenMode::Shown, estatistica);
        for (const char *item : {"mnuFerLisReaAdversas", "mnuFerLisCarPendentes", "mnuFerLisFreDoacoes",
                                 "mnuFerLisRanDoadores", "mnuFerLisAutoexclusao"}) {
            registerWindow(QString::fromLatin1(item), OpenMode::Shown, [](const QString &nome) -> QWidget * {
                auto *w = new frmLisIntDatas;
                w->setModulo(nome);
                return w;
            });
        }
        const QList<std::pair<QString, std::pair<QString, QString>>> livros = {
            {QStringLiteral("mnuFerLivColeta"), {QStringLiteral("Livro de Coleta"), QStringLiteral("Coleta")}},
            {QStringLiteral("mnuFerLivProcessamento"),
             {QStringLiteral("Livro de Processamento"), QStringLiteral("Processamento")}},
            {QStringLiteral("mnuFerLivLiberacao"), {QStringLiteral("Livro de Liberação"), QStringLiteral("Liberacao")}},
            {QStringLiteral("mnuFerLivInutilizado"),
             {QStringLiteral("Livro de Inutilização"), QStringLiteral("Inutilizado")}},
            {QStringLiteral("mnuFerLivDesComponente"),
             {QStringLiteral("Livro de Destino de Componente"), QStringLiteral("Destino de Componente")}},
            {QStringLiteral("mnuFerLivTransfusao"), {QStringLiteral("Livro de Transfusão"), QStringLiteral("Transfusão")}},
        };
        for (const auto &[item, livro] : livros) {
            registerWindow(item, OpenMode::Shown, [livro](const QString &nome) -> QWidget * {
                auto *w = new frmLivro2;
                w->setWindowTitle(livro.first);
                w->setChavePermissao(nome);
                w->setLivro(livro.second);
                if (livro.second == QStringLiteral("Transfusão")) {
                    w->resize(5265 / 15, 3645 / 15);   // twips at 96 dots per inch
                    w->fraLivros->show();
                }
                return w;
            });
        }
    }
    // reports/: letters to donors, the call-up listing, replacement and agency listings.
    registerWindow(QStringLiteral("mnuFerCarRecLaudo"), OpenMode::Shown, make<frmCarRecLaudo>);
    registerWindow(QStringLiteral("mnuFerLisConDoadores"), OpenMode::Shown, make<frmLisConDoadores>);
    registerWindow(QStringLiteral("mnuFerLisReposicoes"), OpenMode::Shown, make<frmLisReposicoes>);
    registerWindow(QStringLiteral("mnuFerTraAgencia"), OpenMode::Shown, make<frmLisTraAgencia>);
    // admin/: users and rights, modules, units, unit settings
    registerWindow(QStringLiteral("mnuFerManSenha"), OpenMode::Shown, make<frmSenha>);
    registerWindow(QStringLiteral("mnuFerModSistema"), OpenMode::Shown, make<frmModulo>);
    registerWindow(QStringLiteral("mnuFerSistema"), OpenMode::Shown, make<frmSistema>);
    registerWindow(QStringLiteral("mnuParConGerais"), OpenMode::Shown, make<frmConGerais>);
    // admin/: the data maintenance tool, a new one per click.
    registerWindow(QStringLiteral("mnuFerAjuSistema"), OpenMode::Shown, make<viewAjustes>);
    // donation/: the reception, and the deferred-donor query opened with no
    // window to hand its outcome to.
    registerWindow(QStringLiteral("mnuDadDoacao"), OpenMode::LoadedThenNovo, make<frmDoacao>);
    registerWindow(QStringLiteral("mnuArqCDI"), OpenMode::Modal, make<frmConWSCDI>);
    // donation/: the screening interview (it lists the waiting
    // donations itself when it becomes active) and the self-exclusion register.
    registerWindow(QStringLiteral("mnuDadTriagem"), OpenMode::Shown, make<frmTriagem>);
    registerWindow(QStringLiteral("mnuDadAutExcDoacao"), OpenMode::Shown, make<frmAutExcDoacao>);

    // production/: the collection and the label ranges.
    registerWindow(QStringLiteral("mnuDadColeta"), OpenMode::Shown, make<frmColeta>);
    registerWindow(QStringLiteral("mnuFerEtiColeta"), OpenMode::Shown, make<frmEtiColeta>);
    // production/: the processing of a collected bag, asking for its label at once.
    registerWindow(QStringLiteral("mnuDadProcessamento"), OpenMode::LoadedThenNovo, make<frmProcessamento>);
    // donation/: the donor register.
    registerWindow(QStringLiteral("mnuParDoaDoador"), OpenMode::Shown, make<frmDoador>);

    // release/: the two release checks and the bag query at the counter.
    registerWindow(QStringLiteral("mnuDadLibConfBolsa"), OpenMode::Shown, make<frmBolConferencia>);
    registerWindow(QStringLiteral("mnuDadLibConBolsa"), OpenMode::Shown, make<frmLibConBolsa>);

    // release/: serology results, their conference and the send.
    registerWindow(QStringLiteral("mnuDadSorResultado"), OpenMode::ShownThenNovo, make<frmSorResultado>);
    // transfusion/: the transfusion document.
    registerWindow(QStringLiteral("mnuDadLibTraBolsa"), OpenMode::LoadedThenNovo, make<frmTraBolsa>);

    // transfusion/: recipients and transfusion reactions.
    registerWindow(QStringLiteral("mnuDadCadReceptor"), OpenMode::Shown, make<frmReceptor>);
    registerWindow(QStringLiteral("mnuDadLibReaBolsa"), OpenMode::LoadedThenNovo, make<frmBolReacao>);
    // movements/ and transfusion/: received bags, irradiation, discard, return.
    registerWindow(QStringLiteral("mnuDadEmpBolRecebida"), OpenMode::Shown, make<frmEmpBolRecebida>);
    registerWindow(QStringLiteral("mnuDadTraBolIrradiacao"), OpenMode::Shown, make<frmEnvBolRadiologia>);
    registerWindow(QStringLiteral("mnuDadLibInuBolsa"), OpenMode::LoadedThenNovo, make<frmBolInutilizacao>);
    registerWindow(QStringLiteral("mnuDadLibDevTransfusao"), OpenMode::LoadedThenNovo, make<frmBolDevTransfusao>);
    // movements/: cessions and returns, their confirmation; a new window per click.
    registerWindow(QStringLiteral("mnuDadEmpBolCedida"), OpenMode::Shown, make<frmEmpBolCedida>);
    registerWindow(QStringLiteral("mnuDadEmpConRecebimento"), OpenMode::Shown, make<frmBolConfirmacao>);
    // The transfusion window previews its document as a cession, sending nothing.
    ImpressaoTransfusao::imprimeCedencia = &frmEmpBolCedida::visualizaTransfusao;
}

} // namespace WindowRegistry
