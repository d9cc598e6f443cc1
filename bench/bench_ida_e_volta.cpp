// What one request to the Firebird server costs as more workstations use it
// at once, apart from any window: the floor under bench_estacoes' ratios.
//
//   bench_ida_e_volta [--n N] [--conexoes 1,2,4,8] [--pasta DIR]
//
// A server instance of the bench's own (scripts/start-fbserver.sh, on a free
// port of 127.0.0.1) opens a fresh main database (db/create's), in DIR when
// given (the disk the databases live on; default the instance's own folder),
// holding a row for each connection and a label range. For each count, that
// many processes, each with a connection of its own, run N times at once
// (default 2000):
//   leitura   a select of its own row outside a transaction, with a value of
//             its own each time (a statement kept prepared, so one round
//             trip to the server, as a window's reads are)
//   gravação  its own row updated in a transaction of its own and committed
//             (with forced writes the commit writes the row's page and the
//             transaction's state to disk before it answers)
//   sorteio   a bag label drawn as the collection draws it (EtiquetaNumero:
//             the ranges read, the number claimed, one commit)
// Printed: each row's median time per operation over the processes, in µs,
// and its ratio to one connection; then, per count, the draw's time over the
// bare commit's (goal: at most 1.2, a draw being one durable commit). Stops
// with an error when a process did not do its work (a value not read back,
// a row not updated, a label not drawn, or not kept once).

#include "bench/BancosDeBench.h"
#include "bench/EstradaDeBench.h"
#include "production/EtiquetaNumero.h"
#include "tests/support/ServidorFirebird.h"
#include "tests/support/TestEnv.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <map>
#include <memory>
#include <vector>

namespace {

using BancosDeBench::linha;
using BancosDeBench::mediana;

const char *const kUso = "usage: bench_ida_e_volta [--n N] [--conexoes 1,2,4,8] [--pasta DIR]\n"
                         "  DIR: where the database is made (the disk the databases live on)\n";

const QStringList kLinhas{QStringLiteral("leitura"), QStringLiteral("gravação"), QStringLiteral("sorteio")};

/** The label range the draws take their numbers from: room for every draw
 *  of every count. */
constexpr qint64 kPrimeiraEtiqueta = 2026000001;
constexpr qint64 kUltimaEtiqueta = 2026999999;

/** One process: "PRONTO", then for each row a line awaited on standard
 *  input, the row run n times and "TEMPO\trow\tµs per operation", or
 *  "ERRO\ttext". */
int processo(const BancosDeBench::Argumentos &args)
{
    const int k = args.inteiro(QStringLiteral("--processo"), 0, 0);
    const int n = args.inteiro(QStringLiteral("--n"), 2000);
    DbConnection c;
    if (!c.open(TestEnv::ServidorFirebird::conexao(args.texto(QStringLiteral("--servidor")), args.posicional()))) {
        linha(QStringLiteral("ERRO\t") + c.lastError());
        return 1;
    }
    const QString le = QStringLiteral("SELECT N + CAST(? AS INTEGER) FROM IDA WHERE K = ?");
    bool leu = false;
    if (c.scalar(le, {0, k}, &leu).toInt() != 0 || !leu) {
        linha(QStringLiteral("ERRO\tlinha %1 não lida: %2").arg(k).arg(c.lastError()));
        return 1;
    }
    linha(QStringLiteral("PRONTO"));
    QFile entrada;
    if (!entrada.open(stdin, QIODevice::ReadOnly))
        return 1;
    for (const QString &nome : kLinhas) {
        entrada.readLine();
        QElapsedTimer relogio;
        relogio.start();
        for (int i = 1; i <= n; ++i) {
            if (nome == kLinhas.first()) {
                if (c.scalar(le, {i, k}).toInt() != i) {
                    linha(QStringLiteral("ERRO\tleitura %1 da linha %2: %3").arg(i).arg(k).arg(c.lastError()));
                    return 1;
                }
            } else if (nome == kLinhas.last()) {
                const EtiquetaNumero::Sorteio s = EtiquetaNumero::GeraNumeroEtiqueta(c, QString());
                if (s.etiqueta.size() != 11 || !s.avisos.isEmpty()) {
                    linha(QStringLiteral("ERRO\tsorteio %1 do processo %2: %3").arg(i).arg(k).arg(s.mensagem));
                    return 1;
                }
            } else {
                int linhas = 0;
                if (!c.BeginTrans() || !c.Execute(QStringLiteral("UPDATE IDA SET N = ? WHERE K = ?"), {i, k}, &linhas)
                    || linhas != 1 || !c.CommitTrans()) {
                    linha(QStringLiteral("ERRO\tgravação %1 da linha %2: %3").arg(i).arg(k).arg(c.lastError()));
                    return 1;
                }
            }
        }
        linha(QStringLiteral("TEMPO\t%1\t%2").arg(nome).arg(double(relogio.nsecsElapsed()) / 1000.0 / n));
    }
    return 0;
}

struct Posto
{
    std::unique_ptr<QProcess> p = std::make_unique<QProcess>();
    QByteArray saida;
};

/** Runs c processes at once; each row's µs per operation, one per process,
 *  or the errors. */
bool roda(int c, int n, const QString &servidor, const QString &banco, std::map<QString, QList<double>> *tempos,
          QStringList *erros)
{
    std::vector<Posto> ps(static_cast<size_t>(c));
    for (int k = 0; k < c; ++k) {
        QProcess &p = *ps[size_t(k)].p;
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--processo"), QString::number(k + 1), QStringLiteral("--servidor"), servidor,
                 QStringLiteral("--n"), QString::number(n), banco});
        if (!p.waitForStarted())
            return false;
    }
    const QDeadlineTimer prazo(30 * 60 * 1000);
    // Until each has printed what many lines hold (or ended).
    auto espera = [&](int linhas) {
        for (Posto &e : ps) {
            while (e.saida.count('\n') < linhas && e.p->state() != QProcess::NotRunning && !prazo.hasExpired()) {
                e.p->waitForReadyRead(50);
                e.saida += e.p->readAllStandardOutput();
            }
            e.saida += e.p->readAllStandardOutput();
        }
    };
    espera(1);
    for (qsizetype r = 0; r < kLinhas.size(); ++r) {
        for (Posto &e : ps)
            e.p->write("\n");
        espera(int(r) + 2);
    }
    for (Posto &e : ps) {
        if (e.p->state() != QProcess::NotRunning && !e.p->waitForFinished(prazo.remainingTime())) {
            e.p->kill();
            e.p->waitForFinished();
            *erros << QStringLiteral("um processo não terminou");
        }
        e.saida += e.p->readAllStandardOutput();
        int medidas = 0;
        for (const QByteArray &l : e.saida.split('\n')) {
            const QStringList campos = QString::fromUtf8(l).split(QLatin1Char('\t'));
            if (campos.first() == QLatin1String("TEMPO") && campos.size() == 3) {
                (*tempos)[campos[1]] << campos[2].toDouble();
                ++medidas;
            } else if (campos.first() == QLatin1String("ERRO")) {
                *erros << campos.mid(1).join(QLatin1Char(' '));
            }
        }
        if (medidas != kLinhas.size() && erros->isEmpty())
            *erros << QStringLiteral("um processo não mediu todas as linhas");
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const BancosDeBench::Argumentos args(app.arguments());
    if (!args.texto(QStringLiteral("--processo")).isEmpty())
        return processo(args);

    const int n = args.inteiro(QStringLiteral("--n"), 2000);
    const QList<int> contagens = BancosDeBench::contagens(args, QStringLiteral("--conexoes"), QStringLiteral("1,2,4,8"), 64);
    if (contagens.isEmpty())
        return BancosDeBench::uso(kUso);
    TestEnv::ServidorFirebird servidor;
    if (!EstradaDeBench::iniciaServidor(servidor))
        return 1;
    const QString pasta = args.texto(QStringLiteral("--pasta"), servidor.pasta());
    if (!QFileInfo(pasta).isDir())
        return BancosDeBench::uso(kUso);
    const QString banco = QDir(pasta).absoluteFilePath(QStringLiteral("ida_e_volta-%1.fdb").arg(servidor.porta()));
    int maior = 0;
    int sorteios = 0;
    for (const int c : std::as_const(contagens)) {
        maior = qMax(maior, c);
        sorteios += c * n;
    }
    if (sorteios > kUltimaEtiqueta - kPrimeiraEtiqueta + 1)
        return BancosDeBench::uso(kUso);
    // A main database as db/create makes it, for the draws; the rows apart.
    {
        QTemporaryDir modelo;
        QFile::remove(banco);
        if (!modelo.isValid()
            || !QFile::rename(TestEnv::copyDatabase(QStringLiteral("Zelbo.fdb"), modelo.path()), banco)) {
            std::fprintf(stderr, "the database was not made in %s\n", qPrintable(pasta));
            return 1;
        }
        DbConnection cria;
        if (!cria.open(servidor.conexao(banco))
            || !cria.Execute(QStringLiteral("CREATE TABLE IDA (K INTEGER NOT NULL PRIMARY KEY, N INTEGER)"))
            || !cria.Execute(QStringLiteral("EXECUTE BLOCK (N INTEGER = ?) AS DECLARE K INTEGER = 1; BEGIN "
                                            "WHILE (K <= N) DO BEGIN INSERT INTO IDA VALUES (:K, 0); K = K + 1; END "
                                            "END"),
                             {maior})
            || !cria.Execute(QStringLiteral("INSERT INTO ETIQUETA (SOLICITACAO, DATA, NUMERO_INICIAL, NUMERO_FINAL, "
                                            "SITUACAO) VALUES ('2026/001', CURRENT_DATE, ?, ?, 'Ativo')"),
                             {kPrimeiraEtiqueta, kUltimaEtiqueta})) {
            std::fprintf(stderr, "the database was not made: %s\n", qPrintable(cria.lastError()));
            QFile::remove(banco);
            return 1;
        }
    }
    std::printf("server: %s\ndatabase: %s\n%d operations per connection\n\n%-10s", qPrintable(servidor.host()),
                qPrintable(banco), n, "µs");
    for (const int c : std::as_const(contagens))
        std::printf(" %7d %6s", c, "ratio");
    std::printf("\n");

    std::map<int, std::map<QString, QList<double>>> medidas;
    QStringList erros;
    for (const int c : std::as_const(contagens)) {
        // Each count starts from rows holding 0, as its processes' reads expect,
        // not the last value the previous count wrote.
        DbConnection zera;
        if (!zera.open(servidor.conexao(banco)) || !zera.Execute(QStringLiteral("UPDATE IDA SET N = 0"))) {
            std::fprintf(stderr, "as linhas não voltaram a 0: %s\n", qPrintable(zera.lastError()));
            QFile::remove(banco);
            return 1;
        }
        zera.close();
        if (!roda(c, n, servidor.host(), banco, &medidas[c], &erros)) {
            std::fprintf(stderr, "the processes did not start\n");
            QFile::remove(banco);
            return 1;
        }
    }
    // Every row ends holding the last value its process wrote, and every
    // label drawn is kept once.
    DbConnection verifica;
    if (!verifica.open(servidor.conexao(banco))
        || verifica.scalar(QStringLiteral("SELECT COUNT(*) FROM IDA WHERE N = ?"), {n}).toInt() != maior)
        erros << QStringLiteral("as linhas não guardam a última gravação");
    if (verifica.scalar(QStringLiteral("SELECT COUNT(*) FROM ETIQUETA_SORTEADA WHERE NUMERO BETWEEN ? AND ?"),
                        {kPrimeiraEtiqueta, kUltimaEtiqueta})
            .toInt()
        != sorteios)
        erros << QStringLiteral("as etiquetas sorteadas não estão guardadas uma vez cada");
    verifica.close();
    QFile::remove(banco);
    for (const QString &nome : kLinhas) {
        const double base = mediana(medidas[contagens.first()][nome]);
        std::printf("%-10s", qPrintable(nome));
        for (const int c : std::as_const(contagens)) {
            const double m = mediana(medidas[c][nome]);
            std::printf(" %7.1f %6.2f", m, base > 0 ? m / base : 0.0);
        }
        std::printf("\n");
    }
    // A draw is one durable commit: beside the bare one at the same count.
    std::printf("\nsorteio / gravação (goal 1.2 at most), by connections:");
    for (const int c : std::as_const(contagens)) {
        const double gravacao = mediana(medidas[c][kLinhas[1]]);
        std::printf("  %d: %.2f", c, gravacao > 0 ? mediana(medidas[c][kLinhas[2]]) / gravacao : 0.0);
    }
    std::printf("\n");
    if (!erros.isEmpty()) {
        for (const QString &e : std::as_const(erros))
            std::fprintf(stderr, "%s\n", qPrintable(e));
        return 1;
    }
    return 0;
}
