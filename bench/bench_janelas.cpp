// Every window of the frame, opened offscreen on an empty database and on a
// large one, and the ratio of the two:
//
//   bench_janelas [--n N] [--vazio DIR] [--so NOME,...] GRANDE_DIR
//
// GRANDE_DIR is a folder made by db/create whose Zelbo.fdb zelbo_gendata
// filled (--scale 1: 1 M donors, 3 M donations, 10 M components). The empty
// side is a fresh db/create folder (made in a temporary folder unless --vazio
// names one). Each window registered in the frame's window table is made,
// shown and its events run, as opening it from the menu does; a window with a
// list command of its own ("Gerar lista", the call-up file) runs it too. Each
// is opened N times (default 3) on each side, alternating; the median CPU time
// (engine included) of each and the ratio large/empty are printed, the windows
// above 1.5 marked. Message boxes are answered at once and counted; a modal
// dialog a window opens by itself is closed.
//
// Then the searches a user runs with a typical key: a window's Abrir with its
// search dialog given an entry and a key read from each database, the CPU time
// of the dialog's search alone, on both sides.

#include "app/WindowRegistry.h"
#include "controls/DocumentWindow.h"
#include "controls/frmSearch.h"
#include "bench/BancosDeBench.h"
#include "platform/db/DbConnection.h"
#include "session/Conexao.h"
#include "session/Mensagens.h"
#include "session/Permissao.h"
#include "session/RunState.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <time.h>

namespace {

using BancosDeBench::cpuUs;
using BancosDeBench::mediana;

using BancosDeBench::Estacao;

int gCaixas = 0;

/** A window's list command, when it has one: its button, after the boxes it
 *  reads are given a typical value. */
void listaDaJanela(QWidget *w, const QString &pastaTemporaria)
{
    if (auto *arquivo = w->findChild<QLabel *>(QStringLiteral("labArquivo")))
        arquivo->setText(pastaTemporaria + QStringLiteral("/lista.csv"));
    for (const char *nome : {"cmdGerarLista", "cmdGravarCSV"})
        if (auto *b = w->findChild<QAbstractButton *>(QLatin1String(nome)); b && b->isEnabled())
            b->click();
}

/** Opens the window of one item as the frame does, runs its list command and
 *  closes it; the CPU time it took. */
qint64 abreJanela(const QString &item, const WindowRegistry::Entry &e, const QString &pastaTemporaria)
{
    const qint64 antes = cpuUs();
    QWidget *w = e.factory(item);
    if (w) {
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        w->show();
        QCoreApplication::processEvents();
        listaDaJanela(w, pastaTemporaria);
        QCoreApplication::processEvents();
    }
    const qint64 gasto = cpuUs() - antes;
    if (w) {
        w->close();
        delete w;
        QCoreApplication::processEvents();
    }
    return gasto;
}

/** A search a user runs: the window-table item whose Abrir opens the search
 *  dialog, the dialog's entry, and the statement that reads a typical key
 *  from the database searched. */
struct Busca
{
    const char *rotulo;
    const char *item;
    const char *entrada;
    const char *sqlChave;
};

// The first transfusion document with a recipient, by the key's index.
const char *const kDocumento = "SELECT FIRST 1 CODIGO FROM BOLSA_MOVIMENTO WHERE RECEPTOR IS NOT NULL ORDER BY CODIGO";

const Busca kBuscas[] = {
    {"transfusion document by number", "mnuDadLibTraBolsa", "Documento", kDocumento},
    {"transfusion document, all fields", "mnuDadLibTraBolsa", "Todos os campos", kDocumento},
};

/** What the dialog hook does when a search dialog is the active modal one. */
std::function<void(frmSearch &)> gNaPesquisa;

/** Opens the item's window, runs its Abrir with the search given entrada and
 *  chave, and answers the CPU time of the dialog's search alone (-1 when no
 *  search dialog came up); linhas gets the rows found. */
qint64 buscaNaJanela(const QString &item, const WindowRegistry::Entry &e, const QString &entrada,
                     const QString &chave, int *linhas)
{
    QWidget *w = e.factory(item);
    auto *doc = dynamic_cast<DocumentWindow *>(w);
    qint64 gasto = -1;
    *linhas = -1;
    if (doc) {
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        w->show();
        QCoreApplication::processEvents();
        gNaPesquisa = [&](frmSearch &dlg) {
            dlg.cboCampo->setCurrentIndex(dlg.cboCampo->findText(entrada));
            dlg.txtChave->setText(chave);
            const qint64 antes = cpuUs();
            dlg.Procurar();
            gasto = cpuUs() - antes;
            *linhas = dlg.CountRows();
            dlg.reject();
        };
        doc->executa(DocCommand::Abrir);
        gNaPesquisa = nullptr;
    }
    if (w) {
        w->close();
        delete w;
        QCoreApplication::processEvents();
    }
    return gasto;
}

} // namespace

int main(int argc, char **argv)
{
    BancosDeBench::Aplicacao app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    const BancosDeBench::Argumentos args(app.arguments());
    const int n = args.inteiro(QStringLiteral("--n"), 3);
    const QStringList so = args.texto(QStringLiteral("--so")).split(QLatin1Char(','), Qt::SkipEmptyParts);
    const QString grande = args.posicional();
    if (grande.isEmpty() || !QFile::exists(grande + QStringLiteral("/Zelbo.fdb")))
        return BancosDeBench::uso("usage: bench_janelas [--n N] [--vazio DIR] [--so NOME,...] GRANDE_DIR\n"
                                  "  GRANDE_DIR: a db/create folder whose Zelbo.fdb zelbo_gendata filled\n"
                                  "  DIR: a db/create folder (default: made fresh)\n");
    QTemporaryDir temporario;
    const QString vazio = BancosDeBench::vazioOuNovo(args.texto(QStringLiteral("--vazio")), temporario);
    if (vazio.isEmpty())
        return 1;

    WindowRegistry::registerAll();
    QStringList itens;
    for (const QString &item : WindowRegistry::names()) {
        const WindowRegistry::Entry *e = WindowRegistry::find(item);
        if (e && e->factory && (so.isEmpty() || so.contains(item)))
            itens << item;
    }
    gUnidade = 1;
    gUsuario = 1;
    gFuncionario = 0;
    gPermissao = std::make_unique<Permissao>();
    for (const QString &item : std::as_const(itens))
        gPermissao->Add(item, true, true, true, true, true, item);
    Mensagens::setHook([](QMessageBox::Icon, const QString &, const QString &, QMessageBox::StandardButtons botoes) {
        ++gCaixas;
        return (botoes & QMessageBox::No) ? QMessageBox::No : QMessageBox::Ok;
    });
    // A dialog a window runs by itself (a search, a file chooser) is closed.
    QTimer fechaModais;
    QObject::connect(&fechaModais, &QTimer::timeout, [] {
        auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!d)
            return;
        if (auto *pesquisa = qobject_cast<frmSearch *>(d); pesquisa && gNaPesquisa) {
            auto acao = std::move(gNaPesquisa);
            gNaPesquisa = nullptr;
            acao(*pesquisa);
            return;
        }
        d->reject();
    });
    fechaModais.start(50);

    Estacao ladoVazio(vazio), ladoGrande(grande);
    const QList<Estacao *> lados{&ladoVazio, &ladoGrande};
    if (!ladoVazio.abre() || !ladoGrande.abre()) {
        std::fprintf(stderr, "a main database did not open\n");
        return 1;
    }
    std::printf("empty: %s\nlarge: %s\n%lld windows\n", qPrintable(vazio), qPrintable(grande),
                static_cast<long long>(itens.size()));
    std::fflush(stdout);

    QMap<QString, QList<qint64>> tVazio, tGrande;
    QMap<QString, int> caixas;
    for (const QString &item : std::as_const(itens)) {
        const WindowRegistry::Entry *e = WindowRegistry::find(item);
        BancosDeBench::alterna(lados, n, [&](int lado, int rodada) {
            if (rodada == 1 && lado == 0)
                gCaixas = 0;
            const qint64 gasto = abreJanela(item, *e, lados.at(lado)->temporaria());
            if (rodada > 0)
                (lado == 0 ? tVazio : tGrande)[item] << gasto;
            return true;
        });
        caixas[item] = gCaixas;
        // Each window's line as soon as it is measured: a sweep cut short
        // still tells what it saw.
        const double a = mediana(tVazio[item]) / 1000.0, b = mediana(tGrande[item]) / 1000.0;
        std::fprintf(stderr, "%-32s %10.1f %10.1f %7.2f %6d\n", qPrintable(item), a, b, a > 0 ? b / a : 0.0,
                     caixas[item]);
    }

    std::printf("\n%-32s %10s %10s %7s %6s\n", "window", "empty cpu", "large cpu", "ratio", "boxes");
    int acima = 0;
    for (const QString &item : std::as_const(itens)) {
        const double a = mediana(tVazio[item]) / 1000.0, b = mediana(tGrande[item]) / 1000.0;
        const double r = a > 0 ? b / a : 0.0;
        const bool alto = r > 1.5;
        acima += alto ? 1 : 0;
        std::printf("%-32s %10.1f %10.1f %7.2f %6d%s\n", qPrintable(item), a, b, r, caixas[item],
                    alto ? "  above 1.5" : "");
    }
    std::printf("\n%d window(s) above 1.5\n", acima);

    // The searches, each with a key read from its own side.
    std::printf("\n%-36s %10s %10s %7s %11s\n", "search", "empty cpu", "large cpu", "ratio", "rows e/l");
    for (const Busca &b : kBuscas) {
        const QString item = QLatin1String(b.item);
        const WindowRegistry::Entry *e = WindowRegistry::find(item);
        if (!e || !e->factory || (!so.isEmpty() && !so.contains(item)))
            continue;
        QList<qint64> t[2];
        int linhas[2] = {-1, -1};
        BancosDeBench::alterna(lados, n, [&](int l, int rodada) {
            const QString chave = gConexao->Ativa()->scalar(QLatin1String(b.sqlChave)).toString();
            const qint64 gasto = buscaNaJanela(item, *e, QLatin1String(b.entrada),
                                               chave.isEmpty() ? QStringLiteral("1") : chave, &linhas[l]);
            if (rodada > 0 && gasto >= 0)
                t[l] << gasto;
            return true;
        });
        const double a = mediana(t[0]) / 1000.0, c = mediana(t[1]) / 1000.0;
        std::printf("%-36s %10.1f %10.1f %7.2f %5d/%-5d\n", b.rotulo, a, c, a > 0 ? c / a : 0.0, linhas[0], linhas[1]);
        std::fflush(stdout);
    }
    Mensagens::setHook({});
    ladoVazio.fecha();
    ladoGrande.fecha();
    gPermissao.reset();
    return 0;
}
