// Reading speed of the state system's JSON: one object of many members (the
// shape whose members must be told apart by key) and, for comparison, one
// array of as many values, each a text of about the given size.
//
//   bench_json [--mib N] [--runs R]
//
// Prints the size read, the members, the CPU time and MiB/s of the best run.

#include "platform/json/Json.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <time.h>

namespace {

qint64 cpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Members like the answers' ("codDoacao12345":"A12345"), up to bytes.
QString texto(qint64 bytes, bool objeto, int *membros)
{
    QString t;
    t.reserve(bytes + 64);
    t += objeto ? QLatin1Char('{') : QLatin1Char('[');
    int i = 0;
    while (t.size() < bytes) {
        if (i > 0)
            t += QLatin1Char(',');
        if (objeto)
            t += QStringLiteral("\"codDoacao%1\":").arg(i);
        t += QStringLiteral("\"A%1\"").arg(i);
        ++i;
    }
    t += objeto ? QLatin1Char('}') : QLatin1Char(']');
    *membros = i;
    return t;
}

void mede(const char *nome, qint64 bytes, bool objeto, int runs)
{
    int membros = 0;
    const QString t = texto(bytes, objeto, &membros);
    qint64 melhor = -1;
    for (int r = 0; r < runs; ++r) {
        const qint64 inicio = cpuMs();
        const JsonValue v = Json::parse(t);
        const qint64 ms = cpuMs() - inicio;
        if (v.size() != membros) {
            std::fprintf(stderr, "%s: read %d of %d members\n", nome, v.size(), membros);
            return;
        }
        if (melhor < 0 || ms < melhor)
            melhor = ms;
    }
    const double mb = double(t.size()) / (1024.0 * 1024.0);
    std::printf("%-7s %8.2f MiB %9d members %9lld ms %10.1f MiB/s\n", nome, mb, membros, static_cast<long long>(melhor),
                melhor > 0 ? mb * 1000.0 / double(melhor) : 0.0);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    double mib = 16;
    int runs = 3;
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--mib"))
            mib = args.at(i + 1).toDouble();
        else if (args.at(i) == QLatin1String("--runs"))
            runs = args.at(i + 1).toInt();
    }
    const qint64 bytes = qint64(mib * 1024 * 1024);
    mede("object", bytes, true, runs);
    mede("array", bytes, false, runs);
    return 0;
}
