// Every window of the frame, opened offscreen on an empty database and on a
// large one, and the ratio of the two:
//
//   bench_janelas [--n N] [--vazio DIR] [--so NOME,...] GRANDE_DIR
//
// GRANDE_DIR is a folder made by db/create whose Zelbo.fdb zelbo_gendata
// filled (--scale 1: 1 M donors, 3 M donations, 10 M components). The empty
// side is a fresh db/create folder (made in a temporary folder unless --vazio
// names one) given the smallest data set zelbo_gendata makes (10 donors, 30
// donations, 10 recipients) when it has no donor, so that what a window lists
// on the large side it lists on this one too. Each window registered in the
// frame's window table is made, shown and its events run, as opening it from
// the menu does; a window with a list command of its own ("Gerar lista", the
// call-up file) runs it too, for the same number of rows on both sides (ten
// donors; ten donations marked to receive a letter, marked on a side that has
// fewer). Each is opened N times (default 3) on each side, alternating; the
// median CPU time (engine included) of each and the ratio large/empty are
// printed, the windows above 1.5 marked. A modal dialog a window opens by
// itself is closed.
//
// Then the lists a user filters: the donor call-up with a donations filter
// ("3 doação(ões) no(s) último(s) 1 ano(s)") on the large side, its wall and
// CPU time against its goal (under 0.5 s), for ten donors asked.
//
// Then the searches a user runs with a typical key: a window's Abrir with its
// search dialog given an entry and a key read from each database, the CPU time
// of the dialog's search alone, on both sides.
//
// A message box on either side, a list command that lists nothing or a search
// that finds nothing stops the run with an error: that side would have timed
// the refusal, not the work the row names.

#include "app/WindowRegistry.h"
#include "controls/DocumentWindow.h"
#include "controls/axgrid.h"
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
QString gUltimaCaixa;

/** The rows a list command lists on each side. */
constexpr int kLinhasDaLista = 10;

/** A window's list command, when it has one: its button, after the boxes it
 *  reads are given a typical value. Answers the rows it listed, -1 when the
 *  window has none. */
int listaDaJanela(QWidget *w, const QString &pastaTemporaria)
{
    const QString csv = pastaTemporaria + QStringLiteral("/lista.csv");
    QFile::remove(csv);
    if (auto *arquivo = w->findChild<QLabel *>(QStringLiteral("labArquivo")))
        arquivo->setText(csv);
    for (const char *nome : {"nrLinhas", "txtQtde"})
        if (auto *caixa = w->findChild<QLineEdit *>(QLatin1String(nome)))
            caixa->setText(QString::number(kLinhasDaLista));
    QAbstractButton *botao = nullptr;
    for (const char *nome : {"cmdGerarLista", "cmdGravarCSV"})
        if (auto *b = w->findChild<QAbstractButton *>(QLatin1String(nome)); b && b->isEnabled())
            botao = b;
    if (!botao)
        return -1;
    botao->click();
    if (botao->objectName() == QLatin1String("cmdGravarCSV")) {
        QFile f(csv);
        // The file's heading, then a line a donor.
        return f.open(QIODevice::ReadOnly) ? int(f.readAll().count('\n')) - 1 : 0;
    }
    auto *grade = w->findChild<axgrid *>(QStringLiteral("axgLista"));
    return grade ? grade->rows() : 0;
}

/** Opens the window of one item as the frame does, runs its list command and
 *  closes it; the CPU time it took. linhas gets the rows it listed (-1: it
 *  has no list command). */
qint64 abreJanela(const QString &item, const WindowRegistry::Entry &e, const QString &pastaTemporaria, int *linhas,
                  const std::function<void(QWidget *)> &filtros = {})
{
    const qint64 antes = cpuUs();
    QWidget *w = e.factory(item);
    *linhas = -1;
    if (w) {
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        w->show();
        QCoreApplication::processEvents();
        if (filtros)
            filtros(w);
        *linhas = listaDaJanela(w, pastaTemporaria);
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

// The first transfusion document with a recipient and one bag, by the key's
// index.
const char *const kDocumento =
    "SELECT FIRST 1 BM.CODIGO FROM BOLSA_MOVIMENTO BM WHERE BM.RECEPTOR IS NOT NULL AND (SELECT COUNT(*) FROM "
    "BOLSA_MOVIMENTO_BOLSA_ESTOQUE X WHERE X.BOLSA_MOVIMENTO=BM.CODIGO)=1 ORDER BY BM.CODIGO";

/** Gives an empty side the smallest data set zelbo_gendata makes (beside
 *  this program); false after printing why. */
bool semeia(const QString &pasta)
{
    Conexao c;
    if (!BancosDeBench::abreGlobal(c, pasta + QStringLiteral("/Zelbo.fdb")))
        return false;
    const int doadores = c.Ativa()->scalar(QStringLiteral("SELECT COUNT(*) FROM DOADOR")).toInt();
    c.Ativa()->close();
    gConexao = nullptr;
    if (doadores > 0)
        return true;
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/zelbo_gendata"),
            {QStringLiteral("--scale"), QStringLiteral("0.00001"), pasta + QStringLiteral("/Zelbo.fdb")});
    if (p.waitForFinished(600000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
        return true;
    std::fprintf(stderr, "zelbo_gendata failed on %s\n", qPrintable(pasta));
    return false;
}

/** Marks the latest donations to receive a letter up to the rows a list
 *  lists, on a side that has fewer marked. */
bool marcaCartas(DbConnection &db)
{
    const int marcadas = db.scalar(QStringLiteral("SELECT COUNT(*) FROM DOACAO WHERE ENVIAR_CARTA='Sim'")).toInt();
    if (marcadas >= kLinhasDaLista)
        return true;
    const RecordsetPtr rs = db.openRecordset(QStringLiteral(
        "SELECT FIRST (?) CODIGO FROM DOACAO WHERE ENVIAR_CARTA IS DISTINCT FROM 'Sim' ORDER BY CODIGO DESC"),
                                             {kLinhasDaLista - marcadas});
    if (!rs)
        return false;
    for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext())
        if (!db.Execute(QStringLiteral("UPDATE DOACAO SET ENVIAR_CARTA='Sim' WHERE CODIGO=?"), {rs->value(0)}))
            return false;
    return true;
}

/** A list filtered as a user filters it: the window-table item and the
 *  boxes given a value before its list command. */
struct ListaFiltrada
{
    const char *rotulo;
    const char *item;
    QList<std::pair<const char *, const char *>> caixas;
};

const ListaFiltrada kFiltradas[] = {
    {"call-up, 3 donations in 1 year", "mnuFerLisConDoadores", {{"txtDoacoes0", "3"}, {"txtDoacoes1", "1"}}},
};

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
    if (vazio.isEmpty() || !semeia(vazio))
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
    Mensagens::setHook([](QMessageBox::Icon, const QString &, const QString &texto, QMessageBox::StandardButtons botoes) {
        ++gCaixas;
        gUltimaCaixa = texto;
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
        std::fprintf(stderr, "a main database did not open: %s\n", qPrintable(gUltimaCaixa.simplified()));
        return 1;
    }
    for (Estacao *lado : lados)
        if (!marcaCartas(lado->db())) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(lado->pasta()), qPrintable(lado->db().lastError()));
            return 1;
        }
    std::printf("empty: %s\nlarge: %s\n%lld windows\n", qPrintable(vazio), qPrintable(grande),
                static_cast<long long>(itens.size()));
    std::fflush(stdout);

    QMap<QString, QList<qint64>> tVazio, tGrande;
    QMap<QString, int> listadas;
    QString falha;
    for (const QString &item : std::as_const(itens)) {
        const WindowRegistry::Entry *e = WindowRegistry::find(item);
        gCaixas = 0;
        const bool mediu = BancosDeBench::alterna(lados, n, [&](int lado, int rodada) {
            int linhas = -1;
            const qint64 gasto = abreJanela(item, *e, lados.at(lado)->temporaria(), &linhas);
            if (gCaixas > 0)
                falha = QStringLiteral("a message box: ") + gUltimaCaixa.simplified();
            else if (linhas == 0)
                falha = QStringLiteral("its list command listed nothing");
            if (!falha.isEmpty()) {
                falha = QStringLiteral("%1 on the %2 side: %3").arg(item, QLatin1String(lado == 0 ? "empty" : "large"), falha);
                return false;
            }
            if (rodada > 0)
                (lado == 0 ? tVazio : tGrande)[item] << gasto;
            listadas[item] = linhas;
            return true;
        });
        if (!mediu) {
            std::fprintf(stderr, "%s\n", qPrintable(falha));
            return 1;
        }
        // Each window's line as soon as it is measured: a sweep cut short
        // still tells what it saw.
        const double a = mediana(tVazio[item]) / 1000.0, b = mediana(tGrande[item]) / 1000.0;
        std::fprintf(stderr, "%-32s %10.1f %10.1f %7.2f %6d\n", qPrintable(item), a, b, a > 0 ? b / a : 0.0,
                     listadas[item]);
    }

    std::printf("\n%-32s %10s %10s %7s %6s\n", "window", "empty cpu", "large cpu", "ratio", "listed");
    int acima = 0;
    for (const QString &item : std::as_const(itens)) {
        const double a = mediana(tVazio[item]) / 1000.0, b = mediana(tGrande[item]) / 1000.0;
        const double r = a > 0 ? b / a : 0.0;
        const bool alto = r > 1.5;
        acima += alto ? 1 : 0;
        std::printf("%-32s %10.1f %10.1f %7.2f %6d%s\n", qPrintable(item), a, b, r, listadas[item],
                    alto ? "  above 1.5" : "");
    }
    std::printf("\n%d window(s) above 1.5\n", acima);

    // The filtered lists, on the large side: the goal is a time, not a ratio.
    std::printf("\n%-36s %10s %10s %6s\n", "filtered list (large)", "wall ms", "cpu ms", "listed");
    for (const ListaFiltrada &f : kFiltradas) {
        const QString item = QLatin1String(f.item);
        const WindowRegistry::Entry *e = WindowRegistry::find(item);
        if (!e || !e->factory || !itens.contains(item))
            continue;
        QList<qint64> parede, cpu;
        int linhas = -1;
        gCaixas = 0;
        const bool mediu = BancosDeBench::alterna({&ladoGrande}, n, [&](int, int rodada) {
            const BancosDeBench::Tempo t = BancosDeBench::cronometra([&] {
                abreJanela(item, *e, ladoGrande.temporaria(), &linhas, [&](QWidget *w) {
                    for (const auto &[nome, valor] : f.caixas)
                        if (auto *caixa = w->findChild<QLineEdit *>(QLatin1String(nome)))
                            caixa->setText(QLatin1String(valor));
                });
            });
            if (gCaixas > 0 || linhas <= 0) {
                std::fprintf(stderr, "%s: %s\n", f.rotulo,
                             gCaixas > 0 ? qPrintable(QStringLiteral("a message box: ") + gUltimaCaixa.simplified())
                                         : "its list command listed nothing");
                return false;
            }
            if (rodada > 0) {
                parede << t.parede;
                cpu << t.cpu;
            }
            return true;
        });
        if (!mediu)
            return 1;
        const double w = mediana(parede) / 1000.0;
        std::printf("%-36s %10.1f %10.1f %6d%s\n", f.rotulo, w, mediana(cpu) / 1000.0, linhas,
                    w >= 500 ? "  above 0.5 s" : "");
        std::fflush(stdout);
    }

    // The searches, each with a key read from its own side.
    std::printf("\n%-36s %10s %10s %7s %11s\n", "search", "empty cpu", "large cpu", "ratio", "rows e/l");
    for (const Busca &b : kBuscas) {
        const QString item = QLatin1String(b.item);
        const WindowRegistry::Entry *e = WindowRegistry::find(item);
        if (!e || !e->factory || (!so.isEmpty() && !so.contains(item)))
            continue;
        QList<qint64> t[2];
        int linhas[2] = {-1, -1};
        gCaixas = 0;
        const bool buscou = BancosDeBench::alterna(lados, n, [&](int l, int rodada) {
            const QString chave = gConexao->Ativa()->scalar(QLatin1String(b.sqlChave)).toString();
            const qint64 gasto = chave.isEmpty() ? -1 : buscaNaJanela(item, *e, QLatin1String(b.entrada), chave, &linhas[l]);
            if (chave.isEmpty() || gasto < 0 || linhas[l] <= 0 || gCaixas > 0) {
                std::fprintf(stderr, "%s on the %s side: %s\n", b.rotulo, l == 0 ? "empty" : "large",
                             chave.isEmpty()  ? "no document to look for"
                             : gasto < 0      ? "no search dialog"
                             : gCaixas > 0    ? qPrintable(QStringLiteral("a message box: ") + gUltimaCaixa.simplified())
                                              : "nothing found");
                return false;
            }
            if (rodada > 0)
                t[l] << gasto;
            return true;
        });
        if (!buscou)
            return 1;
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
