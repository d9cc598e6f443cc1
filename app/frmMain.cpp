/*
 * Runs the main window: menus, toolbar and status bar built from constant tables around an MDI
 * area of child windows. A click travels by name: names in comandosFilho go to the active child as
 * a DocCommand, some are handled here, and other menu items open a window through WindowRegistry.
 * Enabled states follow gPermissao: Load sets them for the user, and activating a child sets the
 * document commands again before the child adjusts them. The maps filled by montaMenus serve these
 * steps, so the menus must exist before Load runs.
 */
#include "app/frmMain.h"
#include "controls/CaixaSoLeitura.h"
#include "controls/CliqueConsumido.h"
#include "controls/QuemFez.h"

#include "session/Conexao.h"
#include "app/MainMod.h"
#include "session/FileFetch.h"
#include "app/EncaixeJanela.h"
#include "app/MdiArea.h"
#include "session/Mensagens.h"
#include "session/Permissao.h"
#include "session/RunState.h"
#include "app/WindowRegistry.h"
#include "platform/db/DbConnection.h"
#include "sht/ShtHooks.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDate>
#include <QDialog>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPrinter>
#include <QStatusBar>
#include <QStyle>
#include <QTime>
#include <QTimer>
#include <QToolBar>

#include <utility>

namespace {

// The frame that instance() hands out. The constructor sets it, and the destructor clears it only
// while it still points to the frame being destroyed, so one built later keeps its place.
frmMain *gFrame = nullptr;

// Bits combined in Linha::flags: Marcavel | Marcado is 4 + 8 = 12, a checkable item that starts
// ticked. Marcado has no effect without Marcavel, because montaMenus reads it only for checkable
// items.
enum Flag : unsigned {
    Desabilitado = 1,
    Oculto = 2,
    Marcavel = 4,
    Marcado = 8,
};

// One row of kMenus, whose order gives the tree: mnuDadCadCidade (level 2) falls under
// mnuDadCadastro (level 1), which falls under mnuDados (level 0). Going down, the level may rise
// by only one at a time, and a separator needs level 1 or more, since montaMenus takes the parent
// from nivel - 1. A shortcut counts only on a visible row without children.
struct Linha
{
    int nivel;          // 0 = a menu of the menu bar
    const char *nome;   // null: a separator
    const char *legenda;
    const char *atalho;
    unsigned flags;
};

// The menu bar, in order, with each item's state when the frame loads.
const Linha kMenus[] = {
    {0, "mnuArquivo", "&Arquivo", "", 0},
    {1, "mnuArqNovo", "&Novo", "Ctrl+N", Desabilitado},
    {1, "mnuArqAbrir", "&Abrir...", "Ctrl+O", Desabilitado},
    {1, "mnuArqFechar", "&Fechar", "Ctrl+F", Desabilitado},
    {1, "mnuArqExcluir", "&Excluir", "Ctrl+D", Desabilitado},
    {1, nullptr, "", "", 0},
    {1, "mnuArqSalvar", "&Salvar", "Ctrl+S", Desabilitado},
    {1, nullptr, "", "", 0},
    {1, "mnuArqAtestado", "Atestado", "", Desabilitado},
    {1, "mnuArqCarDoacao", "Carteira de Doador", "", Desabilitado},
    {1, "mnuArqCarEnvCarDoacao", "Carta de Envio da Carteira de Doador", "", Desabilitado},
    {1, "mnuArqLaudo", "Laudo", "", Desabilitado},
    {1, "mnuArqEstoque", "Esto&que de Bolsa", "", 0},
    {1, nullptr, "", "", 0},
    {1, "mnuArqCDI", "SHTWeb", "Ctrl+F6", Desabilitado},
    {1, "mnuArqHistorico", "Histórico", "Ctrl+F9", Desabilitado},
    {1, nullptr, "", "", 0},
    {1, "mnuArqCEP", "C.E.P.", "Ctrl+F11", Desabilitado},
    {1, nullptr, "", "", 0},
    {1, "mnuArqConImpressora", "Configurar Impre&ssora...", "", 0},
    {1, "mnuArqVisImpressao", "Visuali&zar impressão...", "Ctrl+A", Desabilitado},
    {1, "mnuArqImprimir", "Im&primir...", "Ctrl+P", Desabilitado},
    {1, nullptr, "", "", 0},
    {1, "mnuArqSair", "S&air", "", 0},
    {0, "mnuView", "&Exibir", "", 0},
    {1, "mnuViewToolbar", "Barra de &ferramentas", "", Marcavel | Marcado},
    {1, "mnuViewStatusBar", "Barra de &situação", "", Marcavel | Marcado},
    {1, nullptr, "", "", 0},
    {1, "mnuVieModProducao", "Modo &Produção", "", Marcavel},
    {1, "mnuVieModTeste", "Modo &Teste", "", Marcavel},
    {1, nullptr, "", "", 0},
    {1, "mnuVieModMenAtivas", "Mensagens ativas", "", Marcavel},
    {0, "mnuDados", "&Dados", "", Desabilitado},
    {1, "mnuDadCadastro", "Ca&dastro", "", Desabilitado},
    {2, "mnuDadCadCidade", "Ci&dade", "", Desabilitado},
    {2, "mnuDadCadFuncionario", "Funcionári&o", "", Desabilitado},
    {2, "mnuDadCadProfissao", "Pro&fissão", "", Desabilitado},
    {2, "mnuDadCadReceptor", "&Beneficiário", "", Desabilitado},
    {1, "mnuDadDoacao", "Doação", "F2", Desabilitado},
    {1, "mnuDadTriagem", "Tria&gem", "F3", Desabilitado},
    {1, "mnuDadColeta", "Co&leta", "F4", Desabilitado},
    {1, "mnuDadProcessamento", "P&rocessamento", "F5", Desabilitado},
    {1, "mnuDadSorResultado", "&Sorologia", "F6", Desabilitado},
    {1, "mnuDadProLibGraResultado", "Liberar Gravação de Resultados do Processamento", "", Desabilitado | Oculto},
    {1, "mnuDadLiberacao", "&Liberação", "", Desabilitado},
    {2, "mnuDadSorLibGraResultado", "Liberar Gravação de Resultados da Sorologia", "", Desabilitado | Oculto},
    {2, "mnuDadLibConfBolsa", "&Liberação", "Ctrl+F7", 0},
    {2, "mnuDadLibLibPriConferencia", "Liberação para 1ª conferência", "", Desabilitado | Oculto},
    {2, "mnuDadLibConBolsa", "&Consulta de Bolsa", "F7", Desabilitado},
    {2, "mnuDadLibInuBolsa", "&Inutilização de Bolsa", "F8", Desabilitado},
    {2, "mnuDadLibTraBolsa", "&Transfusão de Bolsa", "F9", Desabilitado},
    {2, "mnuDadLibReaBolsa", "&Reação de Bolsa", "F11", Desabilitado},
    {2, "mnuDadLibDevTransfusao", "&Devolução da Transfusão", "Shift+F11", Desabilitado},
    {1, "mnuDadEmprestimo", "&Transferências de Bolsa", "", Desabilitado},
    {2, "mnuDadEmpBolCedida", "Bolsas &Cedidas", "", Desabilitado},
    {2, "mnuDadEmpBolRecebida", "Bolsas &Recebidas", "", Desabilitado},
    {2, "mnuDadEmpConRecebimento", "&Confirmação de Recebimento", "", Desabilitado},
    {2, "mnuDadTraBolIrradiacao", "Bolsas para Irradiação", "", 0},
    {1, "mnuDadAutExcDoacao", "Autoexclusão de Doação", "", Desabilitado},
    {0, "mnuParametros", "Parâme&tros", "", Desabilitado},
    {1, "mnuParConGerais", "Configurações &Gerais", "", Desabilitado},
    {1, "mnuParRestricoes", "&Restrições", "", Desabilitado},
    {1, "mnuParDoacao", "&Doação", "", Desabilitado},
    {2, "mnuParDoaDoador", "Doado&r", "", Desabilitado},
    {2, "mnuParDoaBanSangue", "Ba&nco de Sangue", "", Desabilitado},
    {2, "mnuParDoaCauRejeicao", "Causa de Re&jeição", "", Desabilitado},
    {2, "mnuParDoaTipSanguineo", "Ti&po Sanguíneo", "", Desabilitado},
    {1, "mnuParColeta", "&Coleta", "", Desabilitado},
    {2, "mnuParColAgulha", "&Agulha", "", Desabilitado},
    {2, "mnuParColAntCoagulante", "Anti&coagulante", "", Desabilitado},
    {2, "mnuParTriBolsa", "&Bolsa", "", Desabilitado},
    {2, "mnuParColIntercorrencia", "&Intercorrência", "", Desabilitado},
    {2, "mnuParColReaAdversa", "&Reação adversa", "", Desabilitado},
    {2, "mnuParColSolFisiologica", "&Solução Fisiológica", "", Desabilitado},
    {1, "mnuParTriagem", "&Triagem", "", Desabilitado},
    {2, "mnuParTriGruQuestao", "G&rupo da Questão", "", Desabilitado},
    {2, "mnuParTriQuestao", "&Questão", "", Desabilitado},
    {1, "mnuParSorologia", "&Sorologia", "", Desabilitado},
    {2, "mnuParSorExame", "Exame", "", Desabilitado},
    {1, "mnuParLiberacao", "&Liberação", "", Desabilitado},
    {2, "mnuParLibIndReceptora", "&Indústria Receptora", "", Desabilitado},
    {2, "mnuParLibMotInutilizacao", "Moti&vo de Inutilização", "", Desabilitado},
    {1, "mnuParTransfusao", "&Transfusão", "", Desabilitado},
    {2, "mnuParTraAgencia", "Agê&ncia", "", Desabilitado},
    {2, "mnuParTraConvenio", "Con&vênio", "", Desabilitado},
    {2, "mnuParTraDestino", "&Destino", "", Desabilitado},
    {2, "mnuParTraFiltro", "&Filtro", "", Desabilitado},
    {2, "mnuParTraMedico", "&Médico", "", Desabilitado},
    {2, "mnuParTraReaTransfusional", "Reação &Transfusional", "", Desabilitado},
    {1, "mnuParProcessamento", "&Processamento", "", Desabilitado},
    {2, "mnuParProComSanguineo", "Compone&nte Sanguíneo", "", Desabilitado},
    {2, "mnuParProOcorrencia", "Ocorrência", "", Desabilitado},
    {0, "mnuFerramentas", "&Ferramentas", "", Desabilitado},
    {1, "mnuFerAnaInformacoes", "&Análise de informações", "", Desabilitado},
    {1, "mnuFerCartas", "&Cartas", "", Desabilitado},
    {2, "mnuFerCarRecLaudo", "&Receber laudo", "", Desabilitado},
    {1, "mnuFerListagem", "Lista&gem", "", Desabilitado},
    {2, "mnuFerLisAutoexclusao", "Autoe&xclusão", "", Desabilitado},
    {2, "mnuFerLisCarPendentes", "&Carteiras a enviar", "", Desabilitado},
    {2, "mnuFerLisConDoadores", "Convocação de &Doadores", "", Desabilitado},
    {2, "mnuFerLisFreDoacoes", "&Frequência de Doações", "", Desabilitado},
    {2, "mnuFerLisPerTriagem", "&Perguntas da Triagem", "", Desabilitado},
    {2, "mnuFerLisRanDoadores", "C&lassificação de Doadores", "", Desabilitado},
    {2, "mnuFerLisReaAdversas", "Reações &adversas", "", Desabilitado},
    {2, "mnuFerLisReposicoes", "&Reposições", "", Desabilitado},
    {1, "mnuFerEstatisticas", "Estatística&s", "", Desabilitado},
    {2, "mnuFerEstTriagem", "&Triagem", "", Desabilitado},
    {3, "mnuFerEstTriReiEnfermeira", "Rejeição por entrevistador", "", Desabilitado},
    {2, "mnuFerEstColeta", "&Coleta", "", Desabilitado},
    {3, "mnuFerEstColFluIntFlebotomista", "&Fluxo interrompido por flebotomista", "", Desabilitado},
    {3, "mnuFerEstColGenDoadores", "&Gênero dos Doadores", "", Desabilitado},
    {3, "mnuFerEstColIdaDoador", "Idade do &Doador", "", Desabilitado},
    {3, "mnuFerEstColInaDoacao", "Ina&ptidões para Doação", "", Desabilitado},
    {3, "mnuFerEstColIntercorrencias", "I&ntercorrências", "", Desabilitado},
    {3, "mnuFerEstColReaAdversas", "&Reações adversas", "", Desabilitado},
    {3, "mnuFerEstColTipBolsa", "Tipo de &Bolsa", "", Desabilitado},
    {3, "mnuFerEstColTipDoacao", "&Tipo de Doação", "", Desabilitado},
    {3, "mnuFerEstColTipDoador", "Tipo de &Doador", "", Desabilitado},
    {3, "mnuFerEstColVolHomogeneizador", "&Volume por Homogeneizador", "", Desabilitado},
    {2, "mnuFerEstProcessamento", "&Processamento", "", Desabilitado},
    {3, "mnuFerEstProHemProduzidos", "&Hemocomponentes Produzidos", "", Desabilitado},
    {3, "mnuFerEstProProFuncionario", "&Produção por funcionário", "", Desabilitado},
    {3, "mnuFerEstProHemInutilizados", "&Hemocomponentes inutilizados", "", Desabilitado},
    {3, "mnuFerEstProUniPlasmas", "&Unidades de Plasmas Produzidos", "", Desabilitado},
    {2, "mnuFerEstImunohematologia", "&Imuno-hematologia", "", Desabilitado},
    {3, "mnuFerEstImuTipSanguinea", "&Tipagem sanguínea de doadores", "", Desabilitado},
    {2, "mnuFerEstSorologia", "&Sorologia", "", Desabilitado},
    {3, "mnuFerEstSorSorPosBDDPositivo", "Sorologia Positiva/&BDDS Positivo", "", Desabilitado},
    {4, "mnuFerEstSorSorPosExame", "E&xames realizados", "", Desabilitado},
    {4, "mnuFerEstSorSorPosComponente", "&Componentes rejeitados", "", 0},
    {1, "mnuFerLivros", "&Livros", "", Desabilitado},
    {2, "mnuFerLivColeta", "&Coleta de Sangue", "", Desabilitado},
    {2, "mnuFerLivProcessamento", "&Processamento", "", Desabilitado},
    {2, "mnuFerLivLiberacao", "&Liberação", "", 0},
    {2, "mnuFerLivInutilizado", "&Inutilização", "", Desabilitado},
    {2, "mnuFerLivTransfusao", "&Transfusão", "", Desabilitado},
    {2, "mnuFerLivDesComponente", "&Destino de Componente", "", Desabilitado},
    {1, nullptr, "", "", 0},
    {1, "mnuFerTraAgencia", "&Transfusões por Agência", "", 0},
    {1, "mnuFerArqBDDS", "Envio de Doações para SHTWeb", "", Desabilitado},
    {1, "mnuFerArqBMTS", "Arquivo para SHTWeb", "", Desabilitado},
    {2, "mnuFerBMTSTransfundidos", "&Transfundidos", "", Desabilitado},
    {2, "mnuFerBMTSInutilizado", "&Inutilizados", "", Desabilitado},
    {1, "mnuFerEstHemocomponentes", "Estoque de &Hemocomponentes", "Ctrl+H", 0},
    {1, nullptr, "", "", 0},
    {1, "mnuFerEtiColeta", "&Etiquetas de coleta", "", Desabilitado},
    {1, nullptr, "", "", 0},
    {1, "mnuFerSistema", "&Sistemas", "", Desabilitado},
    {1, "mnuFerModSistema", "Módulos do Sis&tema", "", Desabilitado},
    {1, "mnuFerAjuSistema", "&Ajustes do Sistema", "", Desabilitado},
    {1, nullptr, "", "", 0},
    {1, "mnuFerTroUsuario", "Trocar de &Usuário", "F12", Desabilitado},
    {1, "mnuFerManSenha", "&Manutenção de Usuários/Senhas", "", Desabilitado},
    {0, "mnuWindow", "&Janela", "", 0},
    {1, "mnuWindowCascade", "&Cascata", "", 0},
    {1, "mnuWindowTileHorizontal", "Organizar &Horizontal", "", 0},
    {1, "mnuWindowTileVertical", "Organizar &Vertical", "", 0},
    {0, "mnuHelp", "&Ajuda", "", 0},
    {1, "mnuAjuOperacao", "&Operação", "F1", 0},
    {1, "mnuAjuPerFrequentes", "&Perguntas frequentes", "Ctrl+F1", 0},
    {1, nullptr, "", "", 0},
    {1, "mnuAjuInstalacao", "Instalação", "", 0},
    {1, "mnuAjuManutencao", "Manutenção", "", 0},
    {1, nullptr, "", "", 0},
    {1, "mnuHelpAbout", "&Sobre", "", 0},
};

// Menus whose items exist to be granted: every item below them follows its
// own module's right "C".
const char *const kMenusDeDireito[] = {"mnuDados", "mnuParametros", "mnuFerramentas"};

// A toolbar button. Its chave is the object name, the key in mBotoes and the name
// tbBarra_ButtonClick receives. PermissaoMenuBotoes uses the buttons it looks up without a null
// test, so a key named there or in kComandosDireito must stay in kBotoes.
struct BotaoDef
{
    const char *legenda;
    const char *chave;
    const char *dica; // null: no tooltip
    QStyle::StandardPixmap figura;
};

const BotaoDef kBotoes[] = {
    {"Novo", "botNovo", "Novo registro", QStyle::SP_FileIcon},
    {"Abrir", "botAbrir", "Abrir registro", QStyle::SP_DialogOpenButton},
    {"Salvar", "botSalvar", "Salvar registro", QStyle::SP_DialogSaveButton},
    {"Excluir", "botExcluir", "Excluir registro", QStyle::SP_TrashIcon},
    {"Visualizar", "botVisualizar", "Visualizar impressão", QStyle::SP_FileDialogContentsView},
    {"Imprimir", "botImprimir", "Imprimir informações", QStyle::SP_DriveFDIcon},
    {"Atestado", "botAtestado", "Atestado", QStyle::SP_FileDialogDetailedView},
    {"Etiqueta", "botEtiquetaDoador", nullptr, QStyle::SP_FileDialogListView},
    {"Carteira", "botCarDoacao", "Carteira de Doador", QStyle::SP_FileDialogInfoView},
    {"Carta de Envio", "botCarEnvCarDoacao", "Carta de Envio da Carteira de Doador", QStyle::SP_ArrowForward},
    {"Cedência", "botTraCedencia", "Imprime cedência para a transfusão", QStyle::SP_ArrowRight},
    {"SHTWeb", "botCDI", "Impedidos SHTWeb", QStyle::SP_DriveNetIcon},
    {"Laudo", "botLaudo", "Laudo", QStyle::SP_FileDialogStart},
    {"Histórico", "botHistorico", "Histórico", QStyle::SP_BrowserReload},
    {"C.E.P.", "botCEP", nullptr, QStyle::SP_DirHomeIcon},
    {"LFB Rel.", "botLFBRelatorio", "Gera relatório LFB", QStyle::SP_FileDialogNewFolder},
    {"LFB Arq.", "botLFBArquivo", "Gera arquivo LFB", QStyle::SP_DirIcon},
    {"Estoque", "botEstoque", "Estoque de bolsas", QStyle::SP_ComputerIcon},
    {"Doação", "botDoacao", nullptr, QStyle::SP_DialogApplyButton},
};

/** A command the active child carries out, and whether it prints (or previews). */
struct ComandoFilho
{
    DocCommand comando;
    // Stays true where an entry gives only the command. The preview entries set it to false, so
    // printing and previewing share DocCommand::Imprimir and differ in this flag alone.
    bool imprimir = true;
};

// File items and toolbar buttons that go to the active child.
const QHash<QString, ComandoFilho> &comandosFilho()
{
    // Menu item names and button keys share one map; their prefixes, mnu and bot, keep them apart.
    // It is built at the first call and then reused.
    static const QHash<QString, ComandoFilho> t = {
        {QStringLiteral("mnuArqNovo"), {DocCommand::Novo}},
        {QStringLiteral("mnuArqAbrir"), {DocCommand::Abrir}},
        {QStringLiteral("mnuArqExcluir"), {DocCommand::Excluir}},
        {QStringLiteral("mnuArqSalvar"), {DocCommand::Salvar}},
        {QStringLiteral("mnuArqAtestado"), {DocCommand::EmitirAtestado}},
        {QStringLiteral("mnuArqCarDoacao"), {DocCommand::EmitirCarteira}},
        {QStringLiteral("mnuArqCarEnvCarDoacao"), {DocCommand::EmitirCarEnvCarDoacao}},
        {QStringLiteral("mnuArqLaudo"), {DocCommand::EmitirLaudo}},
        {QStringLiteral("mnuArqHistorico"), {DocCommand::ConsultarHistorico}},
        {QStringLiteral("mnuArqVisImpressao"), {DocCommand::Imprimir, false}},
        {QStringLiteral("mnuArqImprimir"), {DocCommand::Imprimir}},
        {QStringLiteral("botAbrir"), {DocCommand::Abrir}},
        {QStringLiteral("botLaudo"), {DocCommand::EmitirLaudo}},
        {QStringLiteral("botAtestado"), {DocCommand::EmitirAtestado}},
        {QStringLiteral("botCarDoacao"), {DocCommand::EmitirCarteira}},
        {QStringLiteral("botCarEnvCarDoacao"), {DocCommand::EmitirCarEnvCarDoacao}},
        {QStringLiteral("botHistorico"), {DocCommand::ConsultarHistorico}},
        {QStringLiteral("botTraCedencia"), {DocCommand::ImprimirCedencia}},
        {QStringLiteral("botVisualizar"), {DocCommand::Imprimir, false}},
        {QStringLiteral("botImprimir"), {DocCommand::Imprimir}},
    };
    return t;
}

const QString kNaoDisponivel = QStringLiteral("Função ainda não disponível nesta versão.");

/** The document commands every register offers, each with its button where
 *  the bar has one, and the right on the window's module that enables it. */
struct ComandoDireito
{
    const char *item;
    const char *botao;
    // The letter handed to Permissao::Verifica. 'P' carries a further condition in
    // PermissaoMenuBotoes: the active window must have a printout.
    char letra;
};
constexpr ComandoDireito kComandosDireito[] = {
    {"mnuArqNovo", "botNovo", 'I'},          {"mnuArqSalvar", "botSalvar", 'A'},
    {"mnuArqExcluir", "botExcluir", 'E'},    {"mnuArqAbrir", "botAbrir", 'C'},
    {"mnuArqFechar", nullptr, 'C'},          {"mnuArqImprimir", "botImprimir", 'P'},
    {"mnuArqVisImpressao", "botVisualizar", 'P'},
};

// The word for a right in the message of direitoQueFalta. Letters other than I, A, E and P read as
// Consultar, so a new letter in kComandosDireito needs a case here or the user is told the wrong
// right.
QString nomeDoDireito(char letra)
{
    switch (letra) {
    case 'I': return QStringLiteral("Incluir");
    case 'A': return QStringLiteral("Alterar");
    case 'E': return QStringLiteral("Excluir");
    case 'P': return QStringLiteral("Imprimir");
    default: return QStringLiteral("Consultar");
    }
}

/** A caption as shown, without its access-key mark. */
QString semAtalho(QString legenda)
{
    return legenda.remove(QLatin1Char('&'));
}

} // namespace

frmMain::frmMain(QWidget *parent)
    : QMainWindow(parent)
    , mImpressora(std::make_unique<QPrinter>())
{
    // The window registry belongs to the process, not to the frame, so a second frame must not
    // fill it again.
    static bool registrado = false;
    if (!registrado) {
        registrado = true;
        WindowRegistry::registerAll();
    }
    gFrame = this;
    FrameServices::setInstance(this);
    // Installed on the application rather than on the frame, because eventFilter must see keys on
    // their way to widgets inside the child windows.
    qApp->installEventFilter(this);
    // A dialog closed by a click leaves the rest of a double click to no
    // window beneath it.
    CliqueConsumido::vigiaDialogos();
    CaixaSoLeitura::vigia();
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(legendaProjeto());

    mdiArea = new MdiArea(this);
    mdiArea->setObjectName(QStringLiteral("mdiArea"));
    mdiArea->setBackground(palette().brush(QPalette::Dark));
    setCentralWidget(mdiArea);

    montaMenus();
    montaBarra();
    montaStatus();

    connect(mdiArea, &MdiArea::fundoDuploClique, this, &frmMain::mdiArea_DblClick);
    // The last child gone: no window offers commands.
    connect(mdiArea, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow *sub) {
        if (!sub) {
            // An empty module holds no rights, so the document commands go off along with the last
            // window.
            PermissaoMenuBotoes(QString());
            return;
        }
        // A window whose boxes are all off (nothing loaded yet) keeps the
        // focus itself: else the frame, active again after a box, gives it
        // to the next box of its chain, in another window, which comes forward.
        QWidget *foco = QApplication::focusWidget();
        // Focus already inside the child is left where it is; taking it would move the user out of
        // the box being typed in.
        if (sub->widget() && !(foco && sub->isAncestorOf(foco)))
            sub->widget()->setFocus(Qt::ActiveWindowFocusReason);
    });
    connect(timRelogio, &QTimer::timeout, this, &frmMain::timRelogio_Timer);
    connect(mMenus.value(QStringLiteral("mnuWindow")), &QMenu::aboutToShow, this,
            &frmMain::mnuWindow_AboutToShow);
    // These three hooks capture this frame and are global, so they must not outlive it: the
    // destructor replaces them with empty ones.
    ShtHooks::setLog([this](const QString &entrada) { registraLogSHT(entrada); });
    ShtHooks::setMensagensAtivas([this] { return Item(QStringLiteral("mnuVieModMenAtivas"))->isChecked(); });
    ShtHooks::setEspera([this](const QString &texto) { mostraEsperaSHT(texto); });
}

frmMain::~frmMain()
{
    // A frame created later has put its own pointer and hooks in place; those are left alone when
    // this one goes.
    if (gFrame == this) {
        gFrame = nullptr;
        ShtHooks::setLog({});
        ShtHooks::setMensagensAtivas({});
        ShtHooks::setEspera({});
    }
    // The children go after this object's members: their last activations
    // must not reach it.
    mdiArea->disconnect(this);
    for (QMdiSubWindow *sub : mdiArea->subWindowList())
        sub->disconnect(this);
}

frmMain *frmMain::instance()
{
    return gFrame;
}

QString frmMain::legendaProjeto()
{
    // The version as the splash and the INI write it ("1.0.2", not "1.0.002").
    return MainMod::NomeProduto() + QStringLiteral(" versão ") + MainMod::VersaoSemZeros();
}

QString frmMain::legendaInicial(const QString &unidade)
{
    return legendaProjeto() + QStringLiteral(" - ") + unidade;
}

void frmMain::montaMenus()
{
    // Holds the latest menu made at each level, so the parent of a row is pilha[nivel - 1]. The
    // deepest row of kMenus is at level 4, within the eight slots.
    QMenu *pilha[8] = {};
    for (const Linha &l : kMenus) {
        // A row is a submenu when the row after it is deeper: mnuDadCadastro at 1 is followed by
        // mnuDadCadCidade at 2. The comparison with the end of the table comes first, because the
        // last row has no successor to read.
        const bool temFilhos = [&] {
            const Linha *proxima = &l + 1;
            return proxima < std::end(kMenus) && proxima->nivel > l.nivel && l.nome;
        }();
        if (!l.nome) {
            pilha[l.nivel - 1]->addSeparator();
            continue;
        }
        const QString nome = QString::fromLatin1(l.nome);
        QAction *acao = nullptr;
        if (l.nivel == 0 || temFilhos) {
            QMenu *menu = l.nivel == 0 ? menuBar()->addMenu(QString::fromUtf8(l.legenda))
                                       : pilha[l.nivel - 1]->addMenu(QString::fromUtf8(l.legenda));
            menu->setObjectName(nome);
            pilha[l.nivel] = menu;
            mMenus.insert(nome, menu);
            // A submenu is indexed by the action that opens it, so the rights code enables or
            // disables menus and plain items in the same way.
            acao = menu->menuAction();
        } else if (l.flags & Oculto) {
            // Never shown and never chosen: kept out of the menu so that its
            // enabled state can still be read (Qt disables hidden actions).
            acao = new QAction(QString::fromUtf8(l.legenda), this);
        } else {
            acao = pilha[l.nivel - 1]->addAction(QString::fromUtf8(l.legenda));
            if (*l.atalho)
                acao->setShortcut(QKeySequence(QString::fromLatin1(l.atalho)));
            // Only rows without children that are shown get a click handler. The name is captured
            // by value, as it is a local of this loop.
            connect(acao, &QAction::triggered, this, [this, nome] { mnu_Click(nome); });
        }
        acao->setObjectName(nome);
        if (l.flags & Marcavel) {
            acao->setCheckable(true);
            acao->setChecked(l.flags & Marcado);
        }
        if (l.flags & Oculto)
            mOcultos << nome;
        // Records the parent's name, which Load, aplicaAlcance, caminhoItem and menuFechado follow
        // upwards. Level 0 gets no entry, so the lookup returns an empty string and their loops
        // end there.
        if (l.nivel > 0)
            mPai.insert(nome, pilha[l.nivel - 1]->objectName());
        mItens.insert(nome, acao);
        mOrdemItens << nome;
        // The state from the table is kept apart from the action, since rights and windows change
        // the action later and restauraEstadoInicial needs the first value back.
        mInicialHabilitado.insert(nome, !(l.flags & Desabilitado));
        acao->setEnabled(!(l.flags & Desabilitado));
    }
}

void frmMain::montaBarra()
{
    tbBarra = addToolBar(QStringLiteral("tbBarra"));
    tbBarra->setObjectName(QStringLiteral("tbBarra"));
    tbBarra->setMovable(false);
    tbBarra->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    tbBarra->setIconSize(QSize(24, 24));
    for (const BotaoDef &b : kBotoes) {
        const QString chave = QString::fromLatin1(b.chave);
        QAction *acao = tbBarra->addAction(style()->standardIcon(b.figura), QString::fromUtf8(b.legenda));
        acao->setObjectName(chave);
        acao->setToolTip(b.dica ? QString::fromUtf8(b.dica) : QString());
        connect(acao, &QAction::triggered, this, [this, chave] { tbBarra_ButtonClick(chave); });
        mBotoes.insert(chave, acao);
        mOrdemBotoes << chave;
    }
}

void frmMain::montaStatus()
{
    sbStatusBar = new QStatusBar(this);
    sbStatusBar->setObjectName(QStringLiteral("sbStatusBar"));
    setStatusBar(sbStatusBar);
    // The order is relied on elsewhere: mPaineis[0] carries messages, 1 the user, 2 the server, 3
    // the mode, 4 the date and 5 the time. A panel inserted in the middle would shift those
    // indexes.
    const char *const nomes[] = {"pnlStatus", "pnlUsuario", "pnlServidor", "pnlModo", "pnlData", "pnlHora"};
    // Stretch factors: user, server and mode share the spare width as 2 to 2 to 3, while the
    // panels with 0 keep the width of their text.
    const int esticar[] = {0, 2, 2, 3, 0, 0};
    for (int i = 0; i < 6; ++i) {
        auto *painel = new QLabel(sbStatusBar);
        painel->setObjectName(QString::fromLatin1(nomes[i]));
        painel->setFrameShape(QFrame::StyledPanel);
        painel->setFrameShadow(QFrame::Sunken);
        painel->setContentsMargins(4, 0, 4, 0);
        sbStatusBar->addPermanentWidget(painel, esticar[i]);
        mPaineis << painel;
    }
    mPaineis[0]->setText(QStringLiteral("Situação"));
    timRelogio = new QTimer(this);
    timRelogio->setObjectName(QStringLiteral("timRelogio"));
    // Ticks each second although the clock shows minutes, so a new minute appears about a second
    // late at worst. The direct call below fills the panels without waiting for the first tick.
    timRelogio->start(1000);
    timRelogio_Timer();
}

QLabel *frmMain::painel(int posicao) const
{
    // Positions count from 1 here and from 0 in mPaineis: painel(1) is mPaineis[0]. A position out
    // of range gives null.
    return mPaineis.value(posicao - 1);
}

QAction *frmMain::Item(const QString &nome) const
{
    // Null for a name that is not in kMenus; hidden items are found too.
    return mItens.value(nome);
}

QMenu *frmMain::Menu(const QString &nome) const
{
    return mMenus.value(nome);
}

QAction *frmMain::Botao(const QString &chave) const
{
    return mBotoes.value(chave);
}

void frmMain::setLeitorIni(LeitorIni leitor)
{
    mLeitorIni = std::move(leitor);
}

// Takes the section first and the key second, while Ler takes them the other way round. A reader
// set through setLeitorIni wins over the connection's settings. With neither, the result is empty,
// which looks the same to callers as a key that is not set.
QString frmMain::lerIni(const QString &secao, const QString &chave) const
{
    if (mLeitorIni)
        return mLeitorIni(secao, chave);
    if (gConexao && gConexao->ParSist())
        return gConexao->ParSist()->Ler(chave, secao);
    return QString();
}

void frmMain::setImagemFundo(const QPixmap &imagem)
{
    mdiArea->setImagem(imagem);
}

// Puts the enabled states back to those of kMenus. Without it a second Load would start from what
// the previous user's rights and windows had left behind.
void frmMain::restauraEstadoInicial()
{
    for (const QString &nome : std::as_const(mOrdemItens))
        mItens.value(nome)->setEnabled(mInicialHabilitado.value(nome));
}

void frmMain::defineItem(const QString &nome, bool habilitado)
{
    // An unknown name is passed over, so callers need not check that the item exists.
    if (QAction *a = mItens.value(nome))
        a->setEnabled(habilitado);
}

// Sets the menus for the user in gPermissao. The order matters: first the table's states, then the
// rights, then aplicaAlcance, which reads the menu states the rights have just decided, and last
// the document commands, which start off because no module is given.
void frmMain::Load()
{
    restauraEstadoInicial();

    Permissao *permissao = gPermissao.get();
    // A user code below 2 gets the tools menu and full user maintenance whatever the stored rights
    // say. This changes the loaded Permissao itself, so it must come before the checks below. A
    // module missing from the list is not added.
    if (permissao && gUsuario < 2) {
        if (Modulo *m = permissao->item(QStringLiteral("mnuFerramentas")))
            m->setConsultar(true);
        if (Modulo *m = permissao->item(QStringLiteral("mnuFerManSenha"))) {
            m->setConsultar(true);
            m->setIncluir(true);
            m->setAlterar(true);
            m->setExcluir(true);
        }
    }

    const QStringList consultar{QStringLiteral("C")};
    // Items under the rights menus are granted one by one: an item the user
    // does not hold is disabled even where the menu designer left it enabled.
    QStringList deDireito;
    for (const char *menu : kMenusDeDireito)
        deDireito << QString::fromLatin1(menu);
    // The climb starts at the item itself, so the three rights menus are checked as well as what
    // lies under them. For example, mnuDadLibConfBolsa starts enabled, but it leads up to mnuDados
    // and goes off when its own right "C" is missing. With no Permissao at all, these items go
    // off.
    for (const QString &nome : std::as_const(mOrdemItens)) {
        for (QString p = nome; !p.isEmpty(); p = mPai.value(p)) {
            if (deDireito.contains(p)) {
                defineItem(nome, permissao && permissao->Verifica(nome, consultar));
                break;
            }
        }
    }
    if (permissao) {
        // Module names match item names whatever their letter case.
        QHash<QString, QString> porNome;
        // Maps lower-case names to the real ones, so that a module stored as MNUDADCOLETA finds
        // the item mnuDadColeta.
        for (const QString &nome : std::as_const(mOrdemItens))
            porNome.insert(nome.toLower(), nome);
        // This pass goes by module instead of by item: it also reaches items outside the rights
        // menus, and it corrects those whose stored name differs in letter case. Permissao counts
        // its modules from 1.
        for (int i = 1; i <= permissao->Count(); ++i) {
            const QString modulo = permissao->item(i)->Nome();
            const QString nome = porNome.value(modulo.toLower());
            if (!nome.isEmpty())
                defineItem(nome, permissao->Verifica(modulo, consultar));
        }
    }
    // Must follow both passes, since either of them may enable an item whose menu is closed.
    aplicaAlcance();

    PermissaoMenuBotoes(QString());
    marcaModo(gModo);
    mSemConfirmacao = false;
}

void frmMain::aplicaAlcance()
{
    // Qt fires the shortcut of an enabled action inside a disabled menu, so an
    // item that cannot be reached is disabled itself. The hidden items only
    // stand for rights and keep their own state.
    for (const QString &nome : std::as_const(mOrdemItens)) {
        if (mOcultos.contains(nome))
            continue;
        // Climbs the whole chain of parents, so one disabled menu at any height is enough and the
        // result does not depend on the order of the items. If mnuDados is off, mnuDadCadCidade
        // goes off even when mnuDadCadastro is on.
        for (QString p = mPai.value(nome); !p.isEmpty(); p = mPai.value(p)) {
            if (!mItens.value(p)->isEnabled()) {
                mItens.value(nome)->setEnabled(false);
                break;
            }
        }
    }
}

// Sets the document commands for the rights on one module; an empty name turns them off. It also
// reads the active window for printing, so it should run once the window that modulo belongs to is
// the active one. It overwrites what a window set for itself, which is why filhoAtivado lets the
// window adjust its commands afterwards.
void frmMain::PermissaoMenuBotoes(const QString &modulo)
{
    const Permissao *permissao = gPermissao.get();
    auto tem = [permissao](const QString &mod, const char *letra) {
        // Without loaded rights or without a module the answer is no, and Verifica is not asked.
        return permissao && !mod.isEmpty()
               && permissao->Verifica(mod, {QString::fromLatin1(letra)});
    };
    // Print and preview are offered only by a window that has a printout.
    const auto *doc = dynamic_cast<const DocumentWindow *>(janelaAtiva());
    const bool temImpressao = doc && doc->oferece(DocCommand::Imprimir);
    for (const ComandoDireito &c : kComandosDireito) {
        const char letra[] = {c.letra, '\0'};
        // The right alone does not enable printing: with 'P' granted, a window that does not offer
        // DocCommand::Imprimir still leaves both the print and the preview item off.
        const bool permitido = tem(modulo, letra) && (c.letra != 'P' || temImpressao);
        defineItem(QString::fromLatin1(c.item), permitido);
        if (c.botao)
            mBotoes.value(QString::fromLatin1(c.botao))->setEnabled(permitido);
    }

    // These commands depend on the window and its record, so they start off here; what a window
    // offers of them has to be turned on after this call.
    for (const char *nome : {"mnuArqAtestado", "mnuArqCarDoacao", "mnuArqCarEnvCarDoacao",
                             "mnuArqLaudo", "mnuArqHistorico"})
        defineItem(QString::fromLatin1(nome), false);
    for (const char *chave : {"botAtestado", "botCarDoacao", "botCarEnvCarDoacao", "botLaudo",
                              "botHistorico", "botLFBRelatorio", "botLFBArquivo", "botTraCedencia",
                              "botDoacao", "botEtiquetaDoador"})
        mBotoes.value(QString::fromLatin1(chave))->setVisible(false);

    // Checked against the item's own module, not the window's, so the result is the same whichever
    // child is active.
    const bool cdi = tem(QStringLiteral("mnuArqCDI"), "C");
    defineItem(QStringLiteral("mnuArqCDI"), cdi);
    mBotoes.value(QStringLiteral("botCDI"))->setVisible(cdi);
    // The stock view shows data like any register: it needs its own right.
    const bool estoque = tem(QStringLiteral("mnuArqEstoque"), "C");
    defineItem(QStringLiteral("mnuArqEstoque"), estoque);
    mBotoes.value(QStringLiteral("botEstoque"))->setEnabled(estoque);
    const bool cep = tem(QStringLiteral("mnuArqCEP"), "C");
    defineItem(QStringLiteral("mnuArqCEP"), cep);
    mBotoes.value(QStringLiteral("botCEP"))->setVisible(cep);
}

// Ticks follow the mode name, "Prod" or "Test"; with another name neither item is ticked.
// setChecked does not emit triggered, so this does not start a change of mode.
void frmMain::marcaModo(const QString &modo)
{
    mItens.value(QStringLiteral("mnuVieModProducao"))->setChecked(modo == QLatin1String("Prod"));
    mItens.value(QStringLiteral("mnuVieModTeste"))->setChecked(modo == QLatin1String("Test"));
}

void frmMain::mostraServidor(const QString &modo)
{
    // The mode's name is also the name of its INI section. A section without a Server falls back
    // to the one in MainServer; the mode's own Name has no such fallback.
    QString servidor = lerIni(modo, QStringLiteral("Server"));
    if (servidor.isEmpty())
        servidor = lerIni(QStringLiteral("MainServer"), QStringLiteral("Server"));
    mPaineis[2]->setText(QStringLiteral("Srv: ") + servidor);
    mPaineis[3]->setText(modo + QStringLiteral(": ") + lerIni(modo, QStringLiteral("Name")));
}

QWidget *frmMain::janelaAtiva() const
{
    // The current sub-window, unlike the active one, is still known while the application is not
    // active. One that is hidden does not count as a window to command.
    QMdiSubWindow *sub = mdiArea->currentSubWindow();
    if (!sub || !sub->isVisible())
        return nullptr;
    return sub->widget();
}

void frmMain::comandoDocumento(DocCommand comando, bool imprimir)
{
    // A child that is not a DocumentWindow, or no child at all, makes the command do nothing.
    if (auto *doc = dynamic_cast<DocumentWindow *>(janelaAtiva()))
        doc->executa(comando, imprimir);
}

QMdiSubWindow *frmMain::adicionaFilho(QWidget *janela)
{
    // A window keeps the size it gave itself; the frame only adds its border.
    const bool temTamanho = janela->testAttribute(Qt::WA_Resized);
    // Read before the widget is put into its sub-window, because from then on the sub-window
    // governs its size.
    const QSize tamanho = janela->size();
    QMdiSubWindow *sub = mdiArea->addSubWindow(janela);
    // Closing the sub-window deletes it together with the widget in it, so pointers kept across a
    // possible close must be QPointer.
    sub->setAttribute(Qt::WA_DeleteOnClose);
    // Each time the child becomes active (again), its commands are set anew
    // and then the window re-applies what depends on its record.
    connect(sub, &QMdiSubWindow::windowStateChanged, this,
            [this, sub](Qt::WindowStates antes, Qt::WindowStates depois) {
        // Reacts only to the change from inactive to active, not to other state changes such as
        // maximizing. The window being opened is left out here and handled once at the end of
        // adicionaFilho.
        if (!(antes & Qt::WindowActive) && (depois & Qt::WindowActive) && sub != mAbrindo)
            filhoAtivado(sub);
    });
    if (temTamanho) {
        // The design size goes on before the window shows, so that a data
        // window's saved placement, restored when it shows, wins.
        // (The sub-window's margins hold its border and title bar.)
        const QMargins borda = sub->contentsMargins();
        // With margins of 4 left, right and below and 24 above, a 600 by 400 window gets a
        // sub-window of 608 by 428, so its content keeps the full design size.
        sub->resize(tamanho + QSize(borda.left() + borda.right(), borda.top() + borda.bottom()));
    }
    // Qt shows the window, and activates it, before its frame: what its
    // activation shows (a list, a question) waits until the frame is shown
    // and placed.
    mAbrindo = sub;
    janela->show();
    mAbrindo = nullptr;
    // The saved placement is back now; it must still show the whole window.
    EncaixeJanela::encaixa(sub);
    // Makes up for the activation held back during show(). It is skipped if the window hid itself
    // or another one took its place meanwhile.
    if (sub->isVisible() && mdiArea->activeSubWindow() == sub)
        filhoAtivado(sub);
    return sub;
}

// The order is the contract with the children: comandosDoFilho resets the commands from the
// rights, then aoAtivar may turn some on or off for the record shown. The other way round, the
// reset would wipe out what the window chose.
void frmMain::filhoAtivado(QMdiSubWindow *sub)
{
    comandosDoFilho(sub);
    if (auto *doc = sub ? dynamic_cast<DocumentWindow *>(sub->widget()) : nullptr)
        doc->aoAtivar();
}

void frmMain::comandosDoFilho(QMdiSubWindow *sub)
{
    auto *doc = sub ? dynamic_cast<DocumentWindow *>(sub->widget()) : nullptr;
    // Also clears a reason that explicaComandoDesativado left in this panel for the previous
    // window.
    mPaineis[0]->setText(QStringLiteral("Situação"));
    PermissaoMenuBotoes(doc ? doc->chavePermissao() : QString());
    // A tool without a permission key of its own still closes from the menu.
    if (sub && (!doc || doc->chavePermissao().isEmpty()))
        defineItem(QStringLiteral("mnuArqFechar"), true);
}

// Shows a window and returns only after it has closed. It takes ownership: on return the window is
// deleted, so the caller must not use the pointer again.
void frmMain::mostraModal(QWidget *janela)
{
    if (auto *dialogo = qobject_cast<QDialog *>(janela)) {
        // setParent with one argument would reset the window flags and embed the dialog in the
        // frame; handing over its own flags with Qt::Dialog keeps it a window.
        dialogo->setParent(this, dialogo->windowFlags() | Qt::Dialog);
        dialogo->exec();
        delete dialogo;
        return;
    }
    QPointer<QWidget> guarda(janela);
    janela->setParent(this, Qt::Window);
    janela->setAttribute(Qt::WA_DeleteOnClose);
    janela->setWindowModality(Qt::ApplicationModal);
    // A plain widget has no exec(), so a local event loop does the waiting. It ends when the
    // widget is destroyed, which is why WA_DeleteOnClose is needed: with a mere hide on closing,
    // the loop would go on.
    QEventLoop laco;
    connect(janela, &QObject::destroyed, &laco, &QEventLoop::quit);
    janela->show();
    laco.exec();
}

// Opens what the registry holds under this name: an action is run, a modal window is shown to its
// end, and other windows become MDI children. False means that nothing was opened or that it was
// closed again. A true result does not prove that a window is still there, since actions and modal
// windows leave none.
bool frmMain::abre(const QString &nomeItem)
{
    const WindowRegistry::Entry *entrada = WindowRegistry::find(nomeItem);
    if (!entrada) {
        Mensagens::show(this, QMessageBox::Information, windowTitle(), kNaoDisponivel);
        return false;
    }
    // Such an entry has no window of its own: the function is the whole command, and it counts as
    // done whatever it did.
    if (entrada->action) {
        const WindowRegistry::Action acao = entrada->action;
        acao();
        return true;
    }
    const WindowRegistry::OpenMode modo = entrada->mode;
    // A window whose reads failed because the database could not be used
    // would show blanks as if they were the records: it does not open, and
    // the action's one box says that it was not done.
    const quint64 perdas = DbConnection::perdas();
    QWidget *janela = entrada->factory(nomeItem);
    if (!janela)
        return false;
    // The counter is compared with its value from before the factory ran; a difference means that
    // a database loss happened while the window was loading. The window has not been shown yet, so
    // it can be deleted directly.
    if (DbConnection::perdas() != perdas) {
        delete janela;
        // It may have set the commands for itself as it loaded.
        comandosDoFilho(mdiArea->currentSubWindow());
        return false;
    }
    auto *doc = dynamic_cast<DocumentWindow *>(janela);
    // A window without a key takes the item's name, so its commands follow the rights on the menu
    // item that opened it. This has to happen before adicionaFilho, whose activation step already
    // reads the key. A modal window does not become the active child, so it needs none.
    if (doc && doc->chavePermissao().isEmpty() && modo != WindowRegistry::OpenMode::Modal)
        doc->setChavePermissao(nomeItem);
    if (modo == WindowRegistry::OpenMode::Modal) {
        mostraModal(janela);
        return true;
    }
    // Said before the window is there to type in: what this user does in it
    // cannot be recorded as done by anyone.
    if (const QString aviso = QuemFez::aviso(janela); !aviso.isEmpty())
        Mensagens::show(this, QMessageBox::Warning, janela->windowTitle(), aviso);
    // Showing the window runs its own code, which may close and delete it. The guards tell whether
    // window and sub-window still exist; doc points to the same object, so it may be used only
    // while guarda is set.
    QPointer<QWidget> guarda(janela);
    mUltimaAberta = janela;
    QPointer<QMdiSubWindow> sub = adicionaFilho(janela);
    // The window asked for comes to the front.
    trazAFrente(sub);
    // Both of these modes start a new record, and only after the window is shown, placed and in
    // front, so that a question from Novo appears over it.
    if (guarda && doc
        && (modo == WindowRegistry::OpenMode::LoadedThenNovo
            || modo == WindowRegistry::OpenMode::ShownThenNovo))
        doc->Novo();
    // Checked a second time because showing, activating and Novo may also read the database. The
    // window is in the MDI area by now, so it is closed rather than deleted.
    if (DbConnection::perdas() != perdas) {
        if (sub)
            sub->close();
        return false;
    }
    // After a box it showed while opening, the window manager gives the
    // frame back later, and Qt then puts the focus back where it was before
    // the box: in the window behind, which would come forward.
    if (isActiveWindow())
        trazAFrente(sub);
    else
        mAFrente = sub;
    return true;
}

// Does nothing for a null or hidden sub-window, so callers may pass a guard whose window has gone.
void frmMain::trazAFrente(QMdiSubWindow *sub)
{
    if (sub && sub->isVisible()) {
        mdiArea->setActiveSubWindow(sub);
        sub->raise();
    }
}

QString frmMain::caminhoItem(const QString &nome) const
{
    // Module names match item names whatever their letter case.
    QString proprio;
    for (const QString &n : mOrdemItens)
        if (n.compare(nome, Qt::CaseInsensitive) == 0)
            proprio = n;
    if (proprio.isEmpty())
        return {};
    // Builds the path from the item up to its menu, putting each caption in front of the last:
    // mnuDadCadCidade gives "Dados > Cadastro > Cidade". An unknown name gives an empty string.
    QStringList partes;
    for (QString n = proprio; !n.isEmpty(); n = mPai.value(n))
        partes.prepend(semAtalho(mItens.value(n)->text()));
    return partes.join(QStringLiteral(" > "));
}

QString frmMain::direitoQueFalta(const QString &nome, const QString &modulo, char letra) const
{
    QString onde = caminhoItem(modulo);
    if (onde.isEmpty())
        onde = modulo;
    // Pressing Ctrl+N in the city register without the right 'I' reads "Novo: falta o direito
    // Incluir em Dados > Cadastro > Cidade". The three texts go in through one arg() call, so a %
    // sign in one of them is not taken for a place marker.
    return QStringLiteral("%1: falta o direito %2 em %3")
        .arg(semAtalho(mItens.value(nome)->text()), nomeDoDireito(letra), onde);
}

QString frmMain::menuFechado(const QString &nome) const
{
    // The outermost menu the user may not open: the first one he must get.
    QString fechado;
    // Keeps overwriting the result on the way up, so the last closed menu found is the outermost.
    // With both mnuDadCadastro and mnuDados closed it names mnuDados. An empty result means that
    // the menus above the item are open.
    for (QString m = mPai.value(nome); !m.isEmpty(); m = mPai.value(m))
        if (!mItens.value(m)->isEnabled())
            fechado = m;
    return fechado.isEmpty() ? QString() : direitoQueFalta(nome, fechado, 'C');
}

// Tells in the first status panel why a shortcut did nothing. Only the commands of
// kComandosDireito are explained, and a closed menu is named before a missing right on the
// window's module. When neither applies, the panel is left as it was.
void frmMain::explicaComandoDesativado(const QKeyEvent &tecla)
{
    const QKeySequence sequencia(tecla.keyCombination());
    for (const ComandoDireito &c : kComandosDireito) {
        const QString nome = QString::fromLatin1(c.item);
        const QAction *item = mItens.value(nome);
        if (!item || item->shortcut() != sequencia)
            continue;
        // Qt gives no key to an item inside a menu the user may not open,
        // whatever the item's own state.
        QString motivo = menuFechado(nome);
        auto *doc = dynamic_cast<DocumentWindow *>(janelaAtiva());
        const QString modulo = doc ? doc->chavePermissao() : QString();
        // Off for the record shown rather than for a right: nothing to tell.
        if (motivo.isEmpty() && !item->isEnabled() && !modulo.isEmpty() && gPermissao
            && !gPermissao->Verifica(modulo, {QString(QLatin1Char(c.letra))}))
            motivo = direitoQueFalta(nome, modulo, c.letra);
        if (!motivo.isEmpty())
            mPaineis[0]->setText(motivo);
        // Leaves after the first item with this shortcut, whether or not there was a reason to
        // show.
        return;
    }
}

// Gives the child window that abre made. The result is null when opening failed, and also for
// actions and modal windows, which abre finishes before it records mUltimaAberta. The record is
// cleared first so that an earlier window is not returned.
QWidget *frmMain::abreJanela(const QString &nomeItem)
{
    mUltimaAberta.clear();
    if (!abre(nomeItem))
        return nullptr;
    return mUltimaAberta.data();
}

// Handles a chosen menu item by name. The table of child commands comes first, then the items with
// a branch of their own; a name without one goes to abre, so a new window needs only a menu row
// and a registry entry.
void frmMain::mnu_Click(const QString &nome)
{
    const auto filho = comandosFilho().constFind(nome);
    if (filho != comandosFilho().constEnd()) {
        comandoDocumento(filho->comando, filho->imprimir);
        return;
    }
    QAction *acao = mItens.value(nome);
    if (nome == QLatin1String("mnuArqFechar")) {
        // janelaAtiva() also vouches for the current sub-window, which is used right after without
        // a test.
        if (janelaAtiva())
            mdiArea->currentSubWindow()->close();
    } else if (nome == QLatin1String("mnuArqCDI")) {
        // With a child open this is a command for that child; the item's own window opens only
        // when there is none.
        if (janelaAtiva())
            comandoDocumento(DocCommand::ConsultarCDI);
        else
            abre(nome);
    } else if (nome == QLatin1String("mnuArqConImpressora")) {
        // No document: the dialog shows the choice as it stands.
        impressora()->setDocName(QString());
        defineImpressora(1, true, 0, true);
    } else if (nome == QLatin1String("mnuArqSair")) {
        close();
    } else if (nome == QLatin1String("mnuViewToolbar")) {
        // Qt has already flipped the check mark when triggered arrives, so the item's state is the
        // wish itself.
        tbBarra->setVisible(acao->isChecked());
    } else if (nome == QLatin1String("mnuViewStatusBar")) {
        sbStatusBar->setVisible(acao->isChecked());
    } else if (nome == QLatin1String("mnuVieModProducao") || nome == QLatin1String("mnuVieModTeste")) {
        // The check mark moves only when the other database opens.
        const bool estavaMarcado = !acao->isChecked();
        // Undoes the flip Qt has just made. Clicking the unticked test mode arrives here ticked,
        // so estavaMarcado is false, the tick is taken off again and the change is attempted.
        // Clicking the mode already in use only gets its tick back.
        acao->setChecked(estavaMarcado);
        if (!estavaMarcado)
            abre(nome);
    } else if (nome == QLatin1String("mnuVieModMenAtivas")) {
        // Looked up first so that an unregistered entry passes without the box abre would show.
        // The new tick stays either way, and the hook set in the constructor reads it.
        if (WindowRegistry::find(nome))
            abre(nome);
    } else if (nome == QLatin1String("mnuFerLisPerTriagem")) {
        ImprimePerguntasTriagem(ConexaoPrincipal());
    } else if (nome == QLatin1String("mnuWindowCascade")) {
        mdiArea->cascadeSubWindows();
    } else if (nome == QLatin1String("mnuWindowTileHorizontal")) {
        organiza(Qt::Horizontal);
    } else if (nome == QLatin1String("mnuWindowTileVertical")) {
        organiza(Qt::Vertical);
    } else if (nome == QLatin1String("mnuAjuOperacao")) {
        QWidget *ativa = janelaAtiva();
        if (!ativa) {
            // The frame's own help topic is used only with no window open. An active window
            // without a help context opens nothing.
            Help(QString::number(contextoAjudaFrame));
        } else if (auto *doc = dynamic_cast<DocumentWindow *>(ativa); doc && doc->contextoAjuda() > 0) {
            Help(QString::number(doc->contextoAjuda()));
        }
    } else if (nome == QLatin1String("mnuAjuPerFrequentes")) {
        Help(QStringLiteral("15"));
    } else if (nome == QLatin1String("mnuAjuInstalacao")) {
        Help(QStringLiteral("11"));
    } else if (nome == QLatin1String("mnuAjuManutencao")) {
        Help(QStringLiteral("21"));
    } else {
        abre(nome);
    }
}

void frmMain::tbBarra_ButtonClick(const QString &chave)
{
    const auto filho = comandosFilho().constFind(chave);
    if (filho != comandosFilho().constEnd()) {
        comandoDocumento(filho->comando, filho->imprimir);
    } else if (chave == QLatin1String("botCDI")) {
        mnu_Click(QStringLiteral("mnuArqCDI"));
    } else if (chave == QLatin1String("botEstoque")) {
        abre(QStringLiteral("mnuArqEstoque"));
    } else if (chave == QLatin1String("botEtiquetaDoador")) {
        const bool teste = mItens.value(QStringLiteral("mnuVieModTeste"))->isChecked();
        // The flag that means print or preview elsewhere is false here while the test mode is
        // ticked, and true otherwise.
        comandoDocumento(DocCommand::ImprimirEtiquetaDoador, !teste);
    } else {
        Mensagens::show(this, QMessageBox::Information, windowTitle(), QStringLiteral("Função desativada!"));
    }
}

// Horizontal stacks the windows as full-width rows, vertical sets them side by side. Hidden and
// minimized ones are left out. Three windows in an area 900 high get 300 each, at 0, 300 and 600;
// with 1000 they get 333 and the last pixel stays free.
void frmMain::organiza(Qt::Orientation direcao)
{
    QList<QMdiSubWindow *> janelas;
    for (QMdiSubWindow *sub : mdiArea->subWindowList())
        if (sub->isVisible() && !sub->isMinimized())
            janelas << sub;
    if (janelas.isEmpty())
        return;
    const QRect area = mdiArea->viewport()->rect();
    const int n = int(janelas.size());
    for (int i = 0; i < n; ++i) {
        // A maximized window has to be restored first, or the geometry would not take effect on
        // screen.
        janelas[i]->showNormal();
        if (direcao == Qt::Horizontal) {
            const int altura = area.height() / n;
            janelas[i]->setGeometry(0, i * altura, area.width(), altura);
        } else {
            const int largura = area.width() / n;
            janelas[i]->setGeometry(i * largura, 0, largura, area.height());
        }
    }
}

void frmMain::mnuWindow_AboutToShow()
{
    QMenu *menu = mMenus.value(QStringLiteral("mnuWindow"));
    // The window list is rebuilt each time the menu opens, so the entries of the last time,
    // separator included, go first. They are deleted later, not at once, as one of them may still
    // be handling its click.
    for (QAction *a : std::as_const(mAcoesJanelas)) {
        menu->removeAction(a);
        a->deleteLater();
    }
    mAcoesJanelas.clear();
    const QList<QMdiSubWindow *> janelas = mdiArea->subWindowList();
    int n = 0;
    for (QMdiSubWindow *sub : janelas) {
        // Minimized windows stay in the list, so the user can get back to them; hidden ones do
        // not.
        if (!sub->isVisible() && !sub->isMinimized())
            continue;
        // The separator comes with the first window listed, so an empty list leaves no stray line
        // at the end of the menu.
        if (n == 0)
            mAcoesJanelas << menu->addSeparator();
        ++n;
        QAction *a = menu->addAction(QStringLiteral("&%1 %2").arg(n).arg(sub->windowTitle()));
        a->setCheckable(true);
        a->setChecked(sub == mdiArea->currentSubWindow());
        // A window can be destroyed while its entry still exists; the guard then turns the click
        // into nothing.
        QPointer<QMdiSubWindow> alvo(sub);
        connect(a, &QAction::triggered, this, [this, alvo] {
            if (alvo)
                mdiArea->setActiveSubWindow(alvo);
        });
        mAcoesJanelas << a;
    }
}

void frmMain::mostraAgradecimento()
{
    // Without this test an unregistered window would make abre tell the user that the function is
    // not available, in answer to a mere double click.
    if (WindowRegistry::find(QStringLiteral("frmAgradecimento")))
        abre(QStringLiteral("frmAgradecimento"));
}

void frmMain::mdiArea_DblClick()
{
    mostraAgradecimento();
}

void frmMain::timRelogio_Timer()
{
    mPaineis[4]->setText(QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
    mPaineis[5]->setText(QTime::currentTime().toString(QStringLiteral("HH:mm")));
}

bool frmMain::event(QEvent *e)
{
    // Activation is when the user, server and mode panels are brought up to date, so a change of
    // user or mode shows once the frame is active again.
    if (e->type() == QEvent::WindowActivate) {
        // After the focus has gone back in.
        if (mAFrente)
            QTimer::singleShot(0, this, [this] { trazAFrente(std::exchange(mAFrente, nullptr)); });
        mPaineis[1]->setText(gUsuarioNome);
        mostraServidor(gModo);
        if (gAgradecimento)
            QTimer::singleShot(0, this, [this] {
                // Tested again because the call is delayed: several activations may queue it, and
                // the first window shown may already have cleared the flag.
                if (gAgradecimento)
                    mostraAgradecimento();
            });
    }
    return QMainWindow::event(e);
}

bool frmMain::eventFilter(QObject *watched, QEvent *e)
{
    // Qt sends this event before it looks for a shortcut, and a text box accepts Ctrl+A there to
    // select its text. Stopping the event keeps the box from claiming the key, but only while
    // preview is enabled and the target lies in the MDI area; otherwise Ctrl+A still selects.
    if (e->type() == QEvent::ShortcutOverride) {
        auto *tecla = static_cast<QKeyEvent *>(e);
        const QAction *visualizar = mItens.value(QStringLiteral("mnuArqVisImpressao"));
        auto *alvo = qobject_cast<QWidget *>(watched);
        if (tecla->keyCombination() == QKeyCombination(Qt::ControlModifier, Qt::Key_A) && visualizar
            && visualizar->isEnabled() && alvo && mdiArea->isAncestorOf(alvo)) {
            // Not overridden: the shortcut map then gives the key to the menu item.
            tecla->ignore();
            return true;
        }
    } else if (e->type() == QEvent::KeyPress && watched == QApplication::focusWidget()
               && mdiArea->isAncestorOf(static_cast<QWidget *>(watched))) {
        // An enabled item takes its key before any widget sees it: a key
        // press that arrives here found its item off.
        explicaComandoDesativado(*static_cast<QKeyEvent *>(e));
    }
    return QMainWindow::eventFilter(watched, e);
}

// Closes without the question and without letting an open child hold the frame back. The flag
// stays set, so it is meant for a closing that is final.
void frmMain::encerraSemPerguntar()
{
    mSemPerguntar = true;
    close();
}

void frmMain::closeEvent(QCloseEvent *e)
{
    // The children go first, as each may ask about unsaved changes and refuse. One still visible
    // afterwards cancels the closing of the frame, unless encerraSemPerguntar asked for it.
    mdiArea->closeAllSubWindows();
    for (QMdiSubWindow *sub : mdiArea->subWindowList()) {
        if (sub->isVisible() && !mSemPerguntar) {
            // A child kept itself open (unsaved changes the user chose to keep).
            e->ignore();
            return;
        }
    }
    if (mSemConfirmacao) {
        e->accept();
        return;
    }
    // The default button is No, so a stray Enter keeps the program open; closing the box by other
    // means is not a Yes either.
    if (!mSemPerguntar
        && Mensagens::show(this, QMessageBox::Question, windowTitle(),
                           QStringLiteral("Deseja realmente sair do sistema?"),
                           QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
               != QMessageBox::Yes) {
        e->ignore();
        return;
    }
    // Reached only once the closing is settled, so a cancelled exit leaves the temporary files in
    // place. Only the value SIM, in either letter case, calls for the full clean-up; an unset key
    // takes the other branch.
    if (lerIni(QStringLiteral("Others"), QStringLiteral("DelTemp")).toUpper() == QLatin1String("SIM"))
        AppTemp::cleanUp();
    else
        AppTemp::removeIfEmpty();
    e->accept();
}
