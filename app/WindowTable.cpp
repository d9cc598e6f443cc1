#include "app/WindowRegistry.h"

#include "app/frmAbout.h"
#include "app/frmAgradecimento.h"
#include "app/frmAnaInformacoes.h"
#include "app/frmMain.h"
#include "controls/frmConCEP.h"
#include "reports/frmEstIntDatas.h"
#include "reports/frmLisIntDatas.h"
#include "reports/frmLivro2.h"
#include "reports/Estatisticas.h"

#include <QGroupBox>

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

    // reports/: statistics between dates, record books, date-interval listings.
    {
        auto estatistica = [](const QString &item) -> QWidget * {
            auto *w = new frmEstIntDatas;
            w->setModulo(item);
            return w;
        };
        for (const Estatistica *e : Estatisticas::todas())
            registerWindow(e->modulo, OpenMode::Shown, estatistica);
        registerWindow(QStringLiteral("mnuFerEstColTipDoador"), OpenMode::Shown, estatistica);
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
             {QStringLiteral("Livro de Inutilizado"), QStringLiteral("Inutilizado")}},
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
}

} // namespace WindowRegistry
