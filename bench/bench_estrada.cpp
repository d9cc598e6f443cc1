// Growth of the donation road: each step through the windows themselves,
// offscreen, on an empty database and on a large one, and the ratio of the two:
//
//   bench_estrada [--n N] [--vazio DIR] [--sql MS] GRANDE_DIR
//
// GRANDE_DIR is a folder made by db/create whose Zelbo.fdb zelbo_gendata filled
// (--scale 1: 1 M donors, 3 M donations, 10 M components). The empty side is a
// fresh db/create folder (made in a temporary folder unless --vazio names one).
// Both get the same registers and people; everything on the road is made by the
// windows: a new donor at reception, screening, hematocrit, a label drawn from
// the year's range, collection, processing into red cells and plasma, serology
// typed, conferred and sent (to a local stand-in of the state system), both
// release checks, the red cells transfused, the plasma discarded, plus the
// bag lookup and the stock view. One warm-up donor, then N donors (default 5)
// on each database, a donor on one then on the other; prints the median wall
// and CPU time of every step and the ratios large/empty (the goal is at most
// 1.5 for every step). --sql MS lists the statements of the large side that
// took MS milliseconds or more, counted from the end of the one before.
//
// The road writes donors, donations and bags into both databases.

#include "bench/EstradaDeBench.h"
#include "tests/support/FakeShtServer.h"

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <cstdio>
#include <map>

using namespace EstradaDeBench;

namespace {

using BancosDeBench::mediana;

/** Runs the road on both databases, a donor on one then a donor on the other
 *  (so both see the same load of the machine): a warm-up donor each, then n;
 *  the median wall and CPU time of every step. False when the road broke. */
bool mede(const QString &vazio, const QString &grande, int n, int sqlMs, TestEnv::FakeShtServer &sht, Tempos *mVazio,
          Tempos *mGrande)
{
    Estrada e1(vazio, sht), e2(grande, sht);
    QString erro;
    if (!e1.abre(&erro) || !e2.abre(&erro)) {
        std::fprintf(stderr, "%s\n", qPrintable(erro));
        return false;
    }
    struct Lado
    {
        Estrada *estrada;
        Tempos *medianas;
        std::map<QString, QList<qint64>> parede, cpu;
    };
    Lado lados[] = {{&e1, mVazio, {}, {}}, {&e2, mGrande, {}, {}}};
    const bool andou = BancosDeBench::alterna({&e1.estacao(), &e2.estacao()}, n, [&](int i, int rodada) {
        Lado &l = lados[i];
        l.estrada->ativa();
        if (rodada == 1 && sqlMs >= 0 && l.estrada == &e2)
            e2.listaSql(sqlMs);
        Tempos tempos;
        if (!l.estrada->donor(rodada, &tempos, &erro)) {
            std::fprintf(stderr, "%s, donor %d: %s\n", qPrintable(l.estrada == &e1 ? vazio : grande), rodada,
                         qPrintable(erro));
            return false;
        }
        if (rodada == 0)
            return true;
        for (const auto &[passo, t] : tempos.parede)
            l.parede[passo] << t;
        for (const auto &[passo, t] : tempos.cpu)
            l.cpu[passo] << t;
        return true;
    });
    if (!andou)
        return false;
    for (Lado &l : lados) {
        for (const auto &[passo, v] : l.parede)
            l.medianas->parede[passo] = mediana(v);
        for (const auto &[passo, v] : l.cpu)
            l.medianas->cpu[passo] = mediana(v);
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    BancosDeBench::Aplicacao app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    const BancosDeBench::Argumentos args(app.arguments());
    const int n = args.inteiro(QStringLiteral("--n"), 5);
    const int sqlMs = args.inteiro(QStringLiteral("--sql"), -1, 0);
    const QString grande = args.posicional();
    if (grande.isEmpty() || !QFile::exists(grande + QStringLiteral("/Zelbo.fdb")))
        return BancosDeBench::uso("usage: bench_estrada [--n N] [--vazio DIR] [--sql MS] GRANDE_DIR\n"
                                  "  GRANDE_DIR: a db/create folder whose Zelbo.fdb zelbo_gendata filled\n"
                                  "  DIR: a db/create folder (default: made fresh)\n");
    QTemporaryDir temporario;
    const QString vazio = BancosDeBench::vazioOuNovo(args.texto(QStringLiteral("--vazio")), temporario);
    if (vazio.isEmpty())
        return 1;

    Processo processo(temporario.path() + QStringLiteral("/etiquetas.pdf"));
    Tempos mVazio, mGrande;
    std::printf("empty: %s\nlarge: %s\n", qPrintable(vazio), qPrintable(grande));
    std::fflush(stdout);
    if (!mede(vazio, grande, n, sqlMs, processo.sht(), &mVazio, &mGrande))
        return 1;

    // Wall time is what the user waits; CPU time (engine included) leaves
    // out the disk's flushes and a busy machine's waits.
    std::printf("\n%-28s %10s %10s %7s %10s %10s %7s\n", "step", "empty ms", "large ms", "ratio", "empty cpu",
                "large cpu", "ratio");
    bool bom = true;
    auto razao = [](double a, double b) { return a > 0 ? b / a : 0.0; };
    for (const QString &passo : passos) {
        const double a = mVazio.parede[passo] / 1000.0, b = mGrande.parede[passo] / 1000.0;
        const double c = mVazio.cpu[passo] / 1000.0, d = mGrande.cpu[passo] / 1000.0;
        bom = bom && razao(a, b) <= 1.5;
        // Padded by characters, not bytes: the names carry accents.
        std::printf("%s%s %10.1f %10.1f %7.2f %10.1f %10.1f %7.2f\n", qPrintable(passo),
                    qPrintable(QString(qMax(0, 28 - int(passo.size())), QLatin1Char(' '))), a, b, razao(a, b), c, d,
                    razao(c, d));
    }
    std::printf("\n%s\n", bom ? "every step within 1.5" : "some step above 1.5");
    return 0;
}
