// Several workstations at once on one Firebird server: each a process of its
// own walking the donation road through the windows, as bench_estrada does,
// with donors of its own and a recipient made new for each walk (so that
// every count's transfusion steps read a history of the same length, however
// often the folder was walked before):
//
//   bench_estacoes [--n N] [--estacoes 1,4,8] [--rodadas R] GRANDE_DIR
//
// GRANDE_DIR is a folder made by db/create whose Zelbo.fdb zelbo_gendata
// filled (--scale 1: 1 M donors, 3 M donations, 10 M components). A server
// instance of the bench's own (scripts/start-fbserver.sh, on a free port of
// 127.0.0.1) opens it. For each count of workstations (default 1, then 4,
// then 8), that many processes start, each walks a warm-up donor, they wait
// for one another, then walk N donors each (default 5) at once. With R
// rounds (default 1) the counts run R times in turn and their times are
// pooled, so that a change in the machine's load between counts weighs on
// all of them alike. Printed: each
// step's median, 95th and 99th percentile and slowest wall time at every
// count (a tail cannot hide behind a median) and the ratio of the median to
// one workstation's (the goal is at most 1.5 at 4), with the
// median CPU time of the workstation process itself; the
// saves refused because another workstation got there first, each saved
// again by the bench and counted; the transfusions kept against the donors
// walked (a broken road is a save lost); and the workstations that did not
// finish (a wait that never ended). For each count, what the server did per
// donor walked: its CPU time (from /proc), transactions started, pages read
// from disk, fetched from its cache and written, records read in natural order, waits on a record another
// transaction held and update conflicts (from its MON$ tables): where the
// time that is not the workstation's goes.
//
// With --apartadas DIR each workstation has a server instance and a copy of
// GRANDE_DIR's databases of its own (the copies made in DIR, which needs room
// for the largest count's copies, and removed at the end): nothing the
// program could contend on is shared, only the machine. A step whose ratio
// is the same apart as shared waits for the machine, not for the other
// workstations. The server lines then add up the count's servers.
//
// The road writes donors, donations and bags into the database.

#include "bench/EstradaDeBench.h"
#include "platform/db/LeituraDireta.h"
#include "platform/db/Recordset.h"
#include "tests/support/FakeShtServer.h"
#include "tests/support/ServidorFirebird.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>
#include <unistd.h>

using namespace EstradaDeBench;

namespace {

using BancosDeBench::linha;
using BancosDeBench::percentil;

const char *const kUso = "usage: bench_estacoes [--n N] [--estacoes 1,4,8] [--rodadas R] [--leitura rajada|leitura] "
                         "[--sql MS] [--apartadas DIR] GRANDE_DIR\n"
                         "  GRANDE_DIR: a db/create folder whose Zelbo.fdb zelbo_gendata filled\n"
                         "  --leitura: a read snapshot per burst of reads (default) or per read\n"
                         "  --sql MS: the workstations' statements that took MS or more (0: all), as they ran\n"
                         "  --apartadas DIR: each workstation its own server and copy of the databases, made in DIR\n";

/** How long a count of workstations may take before the ones still running
 *  are counted as stuck and stopped. */
constexpr int kPrazoMs = 40 * 60 * 1000;

/** One workstation, the process bench_estacoes --estacao K starts: a warm-up
 *  donor, "PRONTO", a line awaited on standard input, then n donors; on
 *  standard output "TEMPO\tstep\tµs" for every step of every donor,
 *  "RECUSA\tstep\tcount" for the saves tried again, "ERRO\ttext" when the
 *  road broke. */
int estacao(const BancosDeBench::Argumentos &args)
{
    const int k = args.inteiro(QStringLiteral("--estacao"), 0, 0);
    const int n = args.inteiro(QStringLiteral("--n"), 5);
    QTemporaryDir temporario;
    Processo processo(temporario.path() + QStringLiteral("/etiquetas.pdf"));
    Estrada estrada(args.posicional(), processo.sht(), args.texto(QStringLiteral("--servidor")), k,
                    args.inteiro(QStringLiteral("--receptor"), 0, 1));
    QString erro;
    if (!estrada.abre(&erro, false)) {
        linha(QStringLiteral("ERRO\t") + erro);
        return 1;
    }
    InstantaneosDeLeitura::define(args.texto(QStringLiteral("--leitura")) == QLatin1String("leitura")
                                      ? InstantaneosDeLeitura::PorLeitura
                                      : InstantaneosDeLeitura::PorRajada);
    const int lentas = args.inteiro(QStringLiteral("--sql"), -1, 0);
    if (lentas >= 0)
        estrada.listaSql(lentas);
    const bool andou = BancosDeBench::alterna({&estrada.estacao()}, n, [&](int, int rodada) {
        if (rodada == 1) {
            linha(QStringLiteral("PRONTO"));
            QFile entrada;
            if (entrada.open(stdin, QIODevice::ReadOnly))
                entrada.readLine();
            // The other workstations walked their warm-up donors meanwhile.
            InstantaneosDeLeitura::notaCommit();
        }
        estrada.ativa();
        Tempos tempos;
        if (!estrada.donor(rodada, &tempos, &erro)) {
            linha(QStringLiteral("ERRO\t") + erro.simplified());
            return false;
        }
        if (rodada == 0)
            return true;
        for (const auto &[passo, t] : tempos.parede)
            linha(QStringLiteral("TEMPO\t%1\t%2\t%3").arg(passo).arg(t).arg(tempos.cpu[passo]));
        for (const auto &[passo, vezes] : tempos.recusas)
            linha(QStringLiteral("RECUSA\t%1\t%2").arg(passo).arg(vezes));
        return true;
    });
    return andou ? 0 : 1;
}

/** The server's counters since it opened the database. */
struct Servidor
{
    qint64 cpuMs = 0, sistemaMs = 0, transacoes = 0, lidas = 0, buscadas = 0, gravadas = 0, sequenciais = 0,
           esperas = 0, conflitos = 0;

    Servidor operator-(const Servidor &o) const
    {
        return {cpuMs - o.cpuMs,         sistemaMs - o.sistemaMs,     transacoes - o.transacoes,
                lidas - o.lidas,         buscadas - o.buscadas,       gravadas - o.gravadas,
                sequenciais - o.sequenciais, esperas - o.esperas,     conflitos - o.conflitos};
    }
    Servidor operator+(const Servidor &o) const
    {
        return {cpuMs + o.cpuMs,         sistemaMs + o.sistemaMs,     transacoes + o.transacoes,
                lidas + o.lidas,         buscadas + o.buscadas,       gravadas + o.gravadas,
                sequenciais + o.sequenciais, esperas + o.esperas,     conflitos + o.conflitos};
    }
};

/** The server process's CPU time (user and system, /proc/PID/stat) and the
 *  database's counters, read through monitor (an attachment held over the
 *  whole bench, so the counters are not reset between counts). */
Servidor leServidor(qint64 pid, DbConnection &monitor)
{
    Servidor s;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (stat.open(QIODevice::ReadOnly)) {
        // Fields 14 and 15, after the command name in parentheses.
        const QStringList f =
            QString::fromLatin1(stat.readAll()).section(QLatin1Char(')'), -1).split(QLatin1Char(' '));
        if (f.size() > 13) {
            s.sistemaMs = f.at(13).toLongLong() * 1000 / sysconf(_SC_CLK_TCK);
            s.cpuMs = f.at(12).toLongLong() * 1000 / sysconf(_SC_CLK_TCK) + s.sistemaMs;
        }
    }
    const RecordsetPtr rs = monitor.openRecordset(QStringLiteral(
        "SELECT D.MON$NEXT_TRANSACTION, I.MON$PAGE_READS, I.MON$PAGE_FETCHES, I.MON$PAGE_WRITES, "
        "R.MON$RECORD_SEQ_READS, R.MON$RECORD_WAITS, R.MON$RECORD_CONFLICTS FROM MON$DATABASE D "
        "JOIN MON$IO_STATS I ON I.MON$STAT_ID = D.MON$STAT_ID "
        "JOIN MON$RECORD_STATS R ON R.MON$STAT_ID = D.MON$STAT_ID"));
    if (rs && !rs->Eof()) {
        s.transacoes = rs->value(0).toLongLong();
        s.lidas = rs->value(1).toLongLong();
        s.buscadas = rs->value(2).toLongLong();
        s.gravadas = rs->value(3).toLongLong();
        s.sequenciais = rs->value(4).toLongLong();
        s.esperas = rs->value(5).toLongLong();
        s.conflitos = rs->value(6).toLongLong();
    }
    return s;
}

/** What the workstations of one count reported. */
struct Contagem
{
    std::map<QString, QList<qint64>> parede, cpu;
    std::map<QString, int> recusas;
    QString carga;
    Servidor servidor;
    qint64 paredeMs = 0;
    QStringList erros;
    QStringList lentas; ///< statements slower than --sql MS, as the workstations printed them
    int presas = 0;
    qint64 transfusoes = 0;

    /** Adds what another round of the same count reported. */
    void junta(const Contagem &o)
    {
        for (const auto &[passo, v] : o.parede)
            parede[passo] << v;
        for (const auto &[passo, v] : o.cpu)
            cpu[passo] << v;
        for (const auto &[passo, vezes] : o.recusas)
            recusas[passo] += vezes;
        erros << o.erros;
        presas += o.presas;
        transfusoes += o.transfusoes;
    }
};

/** A workstation process and what it printed so far. */
struct Posto
{
    std::unique_ptr<QProcess> p = std::make_unique<QProcess>();
    QByteArray saida;
    bool pronto = false;

    void le()
    {
        saida += p->readAllStandardOutput();
        pronto = pronto || saida.contains("PRONTO\n");
    }
};

/** Where one workstation walks: its folder of databases, the server that
 *  opens them and the recipient its transfusions go to. */
struct Alvo
{
    QString pasta, servidor;
    int receptor = 0;
};

/** Runs a workstation for each of alvos at once; false when they could not
 *  start. extra goes to every workstation's command line. */
bool roda(const std::vector<Alvo> &alvos, int n, const QStringList &extra, Contagem *r)
{
    const int c = int(alvos.size());
    std::vector<Posto> ps(static_cast<size_t>(c));
    for (int k = 0; k < c; ++k) {
        QProcess &p = *ps[size_t(k)].p;
        const Alvo &a = alvos[size_t(k)];
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(QCoreApplication::applicationFilePath(),
                QStringList{QStringLiteral("--estacao"), QString::number(k), QStringLiteral("--servidor"), a.servidor,
                            QStringLiteral("--n"), QString::number(n), QStringLiteral("--receptor"),
                            QString::number(a.receptor)}
                    + extra + QStringList{a.pasta});
        if (!p.waitForStarted())
            return false;
    }
    const QDeadlineTimer prazo(kPrazoMs);
    QFile carga(QStringLiteral("/proc/loadavg"));
    if (carga.open(QIODevice::ReadOnly))
        r->carga = QString::fromLatin1(carga.readAll()).section(QLatin1Char(' '), 0, 2);
    auto todos = [&](auto &&condicao) {
        for (;;) {
            bool sim = true;
            for (Posto &e : ps) {
                e.p->waitForReadyRead(20);
                e.le();
                sim = sim && condicao(e);
            }
            if (sim || prazo.hasExpired())
                return sim;
        }
    };
    // Every workstation past its warm-up, then all at once.
    todos([](const Posto &e) { return e.pronto || e.p->state() == QProcess::NotRunning; });
    for (Posto &e : ps)
        e.p->write("\n");
    todos([](const Posto &e) { return e.p->state() == QProcess::NotRunning; });
    for (Posto &e : ps) {
        if (e.p->state() != QProcess::NotRunning) {
            ++r->presas;
            e.p->kill();
            e.p->waitForFinished(10000);
        }
        e.le();
        for (const QByteArray &l : e.saida.split('\n')) {
            const QStringList c = QString::fromUtf8(l).split(QLatin1Char('\t'));
            if (c.first() == QLatin1String("TEMPO") && c.size() == 4) {
                r->parede[c[1]] << c[2].toLongLong();
                r->cpu[c[1]] << c[3].toLongLong();
            }
            else if (c.first() == QLatin1String("RECUSA") && c.size() == 3)
                r->recusas[c[1]] += c[2].toInt();
            else if (c.first() == QLatin1String("ERRO"))
                r->erros << c.mid(1).join(QLatin1Char(' '));
            else if (l.startsWith("  ") && (l.contains(" ms ") || l.startsWith("  -- ")))
                r->lentas << QStringLiteral("%1:%2").arg(&e - ps.data()).arg(QString::fromUtf8(l));
        }
    }
    return true;
}

/** c new recipients, one for each workstation of a walk, so that every
 *  count's transfusion steps read as short a history as the others'; the
 *  first one's code, 0 after printing why not. */
int receptores(int c, DbConnection &db)
{
    int primeiro = 0;
    QString erro;
    if (novosReceptores(db, c, &primeiro, &erro))
        return primeiro;
    std::fprintf(stderr, "%s\n", qPrintable(erro));
    return 0;
}

/** The transfusions recorded to recipients receptor to receptor + c - 1. */
qint64 transfusoes(int receptor, int c, DbConnection &db)
{
    const QVariant v = db.scalar(QStringLiteral("SELECT COUNT(*) FROM BOLSA_MOVIMENTO WHERE RECEPTOR BETWEEN ? AND ?"),
                                 {receptor, receptor + c - 1});
    return v.isValid() ? v.toLongLong() : -1;
}

QString preenche(const QString &texto, int largura)
{
    // Padded by characters, not bytes: the names carry accents.
    return texto + QString(qMax(0, largura - int(texto.size())), QLatin1Char(' '));
}

} // namespace

int main(int argc, char **argv)
{
    BancosDeBench::Aplicacao app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    const BancosDeBench::Argumentos args(app.arguments());
    const QString grande = QFileInfo(args.posicional()).absoluteFilePath();
    if (args.posicional().isEmpty() || !QFile::exists(grande + QStringLiteral("/Zelbo.fdb")))
        return BancosDeBench::uso(kUso);
    if (!args.texto(QStringLiteral("--estacao")).isEmpty())
        return estacao(args);

    const int n = args.inteiro(QStringLiteral("--n"), 5);
    const QList<int> contagens = BancosDeBench::contagens(args, QStringLiteral("--estacoes"), QStringLiteral("1,4,8"), 8);
    const QString apartadas = args.texto(QStringLiteral("--apartadas"));
    if (contagens.isEmpty() || (!apartadas.isEmpty() && !QFileInfo(apartadas).isDir()))
        return BancosDeBench::uso(kUso);

    // One server and folder shared by every workstation, or, apart, one of
    // each for every workstation of the largest count.
    struct Banco
    {
        TestEnv::ServidorFirebird servidor;
        QString pasta;
        // Held open over the whole bench: the database's counters live as
        // long as some attachment does. It also makes each walk's recipients
        // and counts their transfusions.
        std::unique_ptr<BancosDeBench::Estacao> monitor;
    };
    std::unique_ptr<QTemporaryDir> copias;
    if (!apartadas.isEmpty()) {
        copias = std::make_unique<QTemporaryDir>(apartadas + QStringLiteral("/bench_estacoes-XXXXXX"));
        if (!copias->isValid()) {
            std::fprintf(stderr, "the copies' folder was not made in %s\n", qPrintable(apartadas));
            return 1;
        }
    }
    const int quantos = apartadas.isEmpty() ? 1 : *std::max_element(contagens.cbegin(), contagens.cend());
    std::vector<std::unique_ptr<Banco>> bancos;
    QString erro;
    for (int b = 0; b < quantos; ++b) {
        auto banco = std::make_unique<Banco>();
        banco->pasta = grande;
        if (copias) {
            banco->pasta = QStringLiteral("%1/%2").arg(copias->path()).arg(b);
            if (!QDir().mkpath(banco->pasta)) {
                std::fprintf(stderr, "%s was not made\n", qPrintable(banco->pasta));
                return 1;
            }
            const QStringList fdbs = QDir(grande).entryList({QStringLiteral("*.fdb")}, QDir::Files);
            for (const QString &f : fdbs) {
                if (!QFile::copy(grande + QLatin1Char('/') + f, banco->pasta + QLatin1Char('/') + f)) {
                    std::fprintf(stderr, "%s was not copied to %s (room on its disk?)\n", qPrintable(f),
                                 qPrintable(banco->pasta));
                    return 1;
                }
            }
        }
        if (!EstradaDeBench::iniciaServidor(banco->servidor))
            return 1;
        {
            // The registers and people once, before the workstations open.
            QTemporaryDir temporario;
            Processo processo(temporario.path() + QStringLiteral("/etiquetas.pdf"));
            Estrada preparo(banco->pasta, processo.sht(), banco->servidor.host());
            if (!preparo.abre(&erro)) {
                std::fprintf(stderr, "%s\n", qPrintable(erro));
                return 1;
            }
        }
        banco->monitor = std::make_unique<BancosDeBench::Estacao>(banco->pasta, banco->servidor.host());
        if (!banco->monitor->abre()) {
            std::fprintf(stderr, "the monitoring attachment did not open\n");
            return 1;
        }
        bancos.push_back(std::move(banco));
    }
    if (copias)
        std::printf("large: %s, a copy and a server for each workstation (in %s)\n", qPrintable(grande),
                    qPrintable(copias->path()));
    else
        std::printf("large: %s\nserver: %s\n", qPrintable(grande), qPrintable(bancos.front()->servidor.host()));
    std::printf("%d donors per workstation\n", n);
    std::fflush(stdout);

    const int rodadas = args.inteiro(QStringLiteral("--rodadas"), 1);
    QStringList extra;
    const QString leitura = args.texto(QStringLiteral("--leitura"), QStringLiteral("rajada"));
    if (leitura != QLatin1String("rajada") && leitura != QLatin1String("leitura"))
        return BancosDeBench::uso(kUso);
    extra << QStringLiteral("--leitura") << leitura;
    if (const int ms = args.inteiro(QStringLiteral("--sql"), -1, 0); ms >= 0)
        extra << QStringLiteral("--sql") << QString::number(ms);
    std::printf("a read snapshot per %s\n", leitura == QLatin1String("leitura") ? "read" : "burst of reads");
    std::map<int, Contagem> medidas;
    for (int rodada = 0; rodada < rodadas; ++rodada) {
        for (const int c : std::as_const(contagens)) {
            Contagem r;
            // The servers this count uses, each serving porServidor of its
            // workstations, and where each workstation walks.
            const int usados = copias ? c : 1;
            const int porServidor = c / usados;
            std::vector<Alvo> alvos;
            for (int k = 0; k < c; ++k) {
                Banco &b = *bancos[size_t(copias ? k : 0)];
                alvos.push_back({b.pasta, b.servidor.host(), 0});
            }
            for (int b = 0; b < usados; ++b) {
                const int primeiro = receptores(porServidor, bancos[size_t(b)]->monitor->db());
                if (primeiro == 0)
                    return 1;
                for (int k = 0; k < porServidor; ++k)
                    alvos[size_t(b + k)].receptor = primeiro + k;
            }
            auto servidores = [&] {
                Servidor s;
                for (int b = 0; b < usados; ++b)
                    s = s + leServidor(bancos[size_t(b)]->servidor.pid(), bancos[size_t(b)]->monitor->db());
                return s;
            };
            const Servidor inicio = servidores();
            QElapsedTimer relogio;
            relogio.start();
            if (!roda(alvos, n, extra, &r)) {
                std::fprintf(stderr, "the workstations did not start\n");
                return 1;
            }
            r.paredeMs = relogio.elapsed();
            r.servidor = servidores() - inicio;
            for (int b = 0; b < usados; ++b) {
                const qint64 t =
                    transfusoes(alvos[size_t(b)].receptor, porServidor, bancos[size_t(b)]->monitor->db());
                r.transfusoes = t < 0 || r.transfusoes < 0 ? -1 : r.transfusoes + t;
            }
            int recusas = 0;
            for (const auto &[passo, vezes] : r.recusas)
                recusas += vezes;
            std::printf("%d workstation(s): %lld transfusion(s) kept of %d donors walked, %lld road(s) broken, %d "
                        "workstation(s) stuck, %d save(s) refused to a race and saved again; machine load before: %s\n",
                        c, static_cast<long long>(r.transfusoes), c * (n + 1), static_cast<long long>(r.erros.size()),
                        r.presas, recusas, qPrintable(r.carga));
            for (const QString &e : std::as_const(r.erros))
                std::printf("  %s\n", qPrintable(e));
            for (const QString &e : std::as_const(r.lentas))
                std::printf("  workstation %s\n", qPrintable(e));
            // Every donor walked, the warm-ups too: the counters cannot tell them apart.
            const double d = c * (n + 1);
            const Servidor &s = r.servidor;
            std::printf("  %s: %.1f s CPU (%.1f s in the system) in %.1f s (%.2f processors busy); per donor "
                        "%.0f ms CPU, %.0f transactions, %.0f pages read from disk, %.0f fetched, %.0f written, %.0f "
                        "records read in natural order, %.1f waits on a record, %.1f update conflicts\n",
                        usados > 1 ? "servers" : "server", s.cpuMs / 1000.0, s.sistemaMs / 1000.0, r.paredeMs / 1000.0,
                        r.paredeMs > 0 ? double(s.cpuMs) / r.paredeMs : 0.0,
                        s.cpuMs / d, s.transacoes / d, s.lidas / d, s.buscadas / d, s.gravadas / d, s.sequenciais / d,
                        s.esperas / d, s.conflitos / d);
            std::fflush(stdout);
            medidas[c].junta(r);
        }
    }

    // Wall time: what the user at each desk waits; the workstation's own CPU
    // time beside it tells a wait for the server or a lock (wall grows, CPU
    // does not) from a machine short of processors.
    const int um = contagens.contains(1) ? 1 : contagens.first();
    QString cabecalho = preenche(QStringLiteral("step"), 28);
    for (const int c : std::as_const(contagens))
        cabecalho += QStringLiteral(" %1 %2 %3 %4 %5 %6")
                         .arg(QStringLiteral("%1 med ms").arg(c), 11)
                         .arg(QStringLiteral("p95 ms"), 8)
                         .arg(QStringLiteral("p99 ms"), 8)
                         .arg(QStringLiteral("max ms"), 8)
                         .arg(QStringLiteral("ratio"), 6)
                         .arg(QStringLiteral("cpu ms"), 7);
    std::printf("\n%s %8s\n", qPrintable(cabecalho), "retried");
    bool bom = true;
    for (const QString &passo : passos) {
        QString l = preenche(passo, 28);
        const double base = BancosDeBench::mediana(medidas[um].parede[passo]) / 1000.0;
        int recusas = 0;
        for (const int c : std::as_const(contagens)) {
            const QList<qint64> &v = medidas[c].parede[passo];
            const double med = BancosDeBench::mediana(v) / 1000.0;
            const double razao = base > 0 ? med / base : 0.0;
            if (c == 4)
                bom = bom && razao <= 1.5;
            l += QStringLiteral(" %1 %2 %3 %4 %5 %6")
                     .arg(med, 11, 'f', 1)
                     .arg(percentil(v, 95) / 1000.0, 8, 'f', 1)
                     .arg(percentil(v, 99) / 1000.0, 8, 'f', 1)
                     .arg(percentil(v, 100) / 1000.0, 8, 'f', 1)
                     .arg(razao, 6, 'f', 2)
                     .arg(BancosDeBench::mediana(medidas[c].cpu[passo]) / 1000.0, 7, 'f', 1);
            recusas += medidas[c].recusas[passo];
        }
        std::printf("%s %8d\n", qPrintable(l), recusas);
    }
    bool inteiro = true;
    for (const auto &[c, r] : medidas)
        inteiro = inteiro && r.erros.isEmpty() && r.presas == 0 && r.transfusoes == qint64(c) * (n + 1) * rodadas;
    if (contagens.contains(4) && contagens.contains(1))
        std::printf("\n%s", bom ? "every step within 1.5 at 4 workstations" : "some step above 1.5 at 4 workstations");
    std::printf("\n%s\n", inteiro ? "no save lost, no workstation stuck" : "a save lost or a workstation stuck");
    return inteiro ? 0 : 1;
}
