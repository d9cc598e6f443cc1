// Fetch speed and memory of the record-set layer against a plain
// forward-only QSqlQuery loop over the same query.
//
//   bench_recordset [--db PATH --sql "SELECT ..."] [--rows N] [--runs R]
//
// Without --db (or when that file does not exist yet) it builds an embedded
// database with N rows of a few typed columns (default 1,000,000).

#include "platform/db/DbConnection.h"
#include "platform/db/Recordset.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <malloc.h>
#include <time.h>

namespace {

// CPU time of the process in milliseconds: on a busy machine it varies less
// than the wall clock.
qint64 cpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    // Whole milliseconds, with the remainder cut off: 1 s and 2,999,999 ns give 1002. A very short
    // piece of work can therefore measure 0, which the ratios at the end have to allow for.
    return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Bytes handed out by malloc (small and mapped blocks).
qint64 heapInUse()
{
    // mallinfo2 has size_t fields, so the figures do not wrap past 2 GB as the int fields of
    // mallinfo would with a large record set.
    const struct mallinfo2 mi = mallinfo2();
    return qint64(mi.uordblks) + qint64(mi.hblkhd);
}

// Pipes a script into isql-fb and returns false when the tool cannot start or exits with an error.
// CREATE DATABASE needs a path where no database exists yet, in a directory that does.
bool createScratch(const QString &path, int rows)
{
    // Every value but SIGLA derives from the row number, so each build gives the same data: row 1
    // is born on 1950-01-02, has CRIADO one second past midnight and QTDE 3. SET TERM moves the
    // terminator to ^ so that the semicolons inside the block do not end the statement early.
    const QString script = QStringLiteral(
        "CREATE DATABASE '%1' USER 'SYSDBA' PAGE_SIZE 16384 DEFAULT CHARACTER SET UTF8;\n"
        "CREATE TABLE BENCH (CODIGO INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(60), SIGLA CHAR(2),\n"
        "  NASCIMENTO DATE, PESO NUMERIC(9,2), CRIADO TIMESTAMP, QTDE BIGINT);\n"
        "COMMIT;\n"
        "SET TERM ^ ;\n"
        "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN\n"
        "  WHILE (I <= %2) DO BEGIN\n"
        "    INSERT INTO BENCH VALUES (:I, 'Doador número ' || :I || ' da Silva', 'SP',\n"
        "      DATEADD(MOD(:I, 20000) DAY TO DATE '1950-01-01'), MOD(:I, 9000) / 100.0 + 45,\n"
        "      DATEADD(:I SECOND TO TIMESTAMP '2020-01-01 00:00:00'), :I * 3);\n"
        "    I = I + 1;\n"
        "  END\n"
        "END^\n"
        "SET TERM ; ^\n"
        "COMMIT;\n").arg(path).arg(rows);
    QProcess isql;
    // Merged so that the single readAll() below also returns what isql writes to its error stream.
    isql.setProcessChannelMode(QProcess::MergedChannels);
    // With -bail isql stops at the first failing statement and exits non-zero, which is what the
    // exit code test relies on. The character set has to match the toUtf8() below, as the names
    // contain an accented letter.
    isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-bail"),
                                           QStringLiteral("-ch"), QStringLiteral("UTF8")});
    if (!isql.waitForStarted())
        return false;
    isql.write(script.toUtf8());
    // End of input is what makes isql finish; with the channel left open, the wait without a limit
    // below would not return.
    isql.closeWriteChannel();
    // -1 lifts the default limit of 30 seconds, which a large row count could exceed.
    isql.waitForFinished(-1);
    if (isql.exitCode() != 0) {
        std::fprintf(stderr, "%s\n", isql.readAll().constData());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QString dbPath;
    QString host;
    QString sql = QStringLiteral("SELECT CODIGO, NOME, SIGLA, NASCIMENTO, PESO, CRIADO, QTDE FROM BENCH");
    int rows = 1000000;
    int runs = 3;
    const QStringList args = app.arguments();
    // Options are read in pairs of name and value: a last option without its value is ignored, and
    // an unknown name is skipped together with its value.
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--db"))
            dbPath = args[i + 1];
        else if (args[i] == QLatin1String("--host"))
            host = args[i + 1];
        else if (args[i] == QLatin1String("--sql"))
            sql = args[i + 1];
        else if (args[i] == QLatin1String("--rows"))
            rows = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--runs"))
            runs = std::max(1, args[i + 1].toInt());
    }

    // Declared before the connection, so it is destroyed after it: the directory and a database
    // inside it are removed only once the connection object is gone.
    QTemporaryDir scratch(QDir::tempPath() + QStringLiteral("/zelbo-bench-XXXXXX"));
    // With a host the path belongs to the server, so its existence is not tested on this machine.
    if (dbPath.isEmpty() || (host.isEmpty() && !QFile::exists(dbPath))) {
        if (dbPath.isEmpty())
            dbPath = scratch.path() + QStringLiteral("/bench.fdb");
        std::printf("creating %d rows in %s ...\n", rows, qPrintable(dbPath));
        std::fflush(stdout);
        QElapsedTimer t;
        t.start();
        if (!createScratch(dbPath, rows))
            return 1;
        std::printf("created in %.1f s\n", double(t.elapsed()) / 1000.0);
    }

    DbConnection conn;
    DbConnectParams params;
    params.host = host;
    params.path = dbPath;
    params.password = qEnvironmentVariable("ZELBO_BENCH_PASSWORD");
    if (!conn.open(params)) {
        std::fprintf(stderr, "open failed: %s\n", qPrintable(conn.lastError()));
        return 1;
    }

    // Warm the page cache once so that neither side pays for the first read.
    {
        QSqlQuery q(conn.database());
        q.setForwardOnly(true);
        // The result is not checked here: a statement that fails is reported by the first timed
        // run.
        q.exec(sql);
        while (q.next()) {
        }
    }

    // -1 means no run yet; 0 cannot serve as the mark because it is a possible measurement.
    qint64 bestPlain = -1;
    qint64 bestLayer = -1;
    qint64 bestPlainCpu = -1;
    qint64 bestLayerCpu = -1;
    qint64 fetched = 0;
    qint64 memory = 0;
    int columns = 0;
    double textPerRow = 0;
    // The plain loop goes first in each run because it sets the row count that the record set is
    // checked against. Each side has its own block, so the query is destroyed before the heap
    // baseline is taken.
    for (int run = 0; run < runs; ++run) {
        {
            QElapsedTimer t;
            t.start();
            const qint64 cpu0 = cpuMs();
            QSqlQuery q(conn.database());
            q.setForwardOnly(true);
            if (!q.exec(sql)) {
                std::fprintf(stderr, "query failed\n");
                return 1;
            }
            qint64 n = 0;
            qint64 nonNull = 0;
            const int cols = q.record().count();
            while (q.next()) {
                for (int i = 0; i < cols; ++i) {
                    const QVariant v = q.value(i);
                    nonNull += v.isNull() ? 0 : 1;
                }
                ++n;
            }
            const qint64 ms = t.elapsed();
            const qint64 cpu = cpuMs() - cpu0;
            bestPlain = bestPlain < 0 ? ms : std::min(bestPlain, ms);
            bestPlainCpu = bestPlainCpu < 0 ? cpu : std::min(bestPlainCpu, cpu);
            fetched = n;
            // The counter cannot go below zero, so this never prints; it only gives the values
            // read in the loop a use.
            if (nonNull < 0)
                std::printf("%lld\n", nonNull);
        }
        {
            const qint64 before = heapInUse();
            QElapsedTimer t;
            t.start();
            const qint64 cpu0 = cpuMs();
            // Only the open is timed. The walk over the rows further down comes after both clocks
            // have been read.
            RecordsetPtr rs = conn.openRecordset(sql);
            const qint64 ms = t.elapsed();
            const qint64 cpu = cpuMs() - cpu0;
            bestLayerCpu = bestLayerCpu < 0 ? cpu : std::min(bestLayerCpu, cpu);
            if (!rs) {
                std::fprintf(stderr, "open failed: %s\n", qPrintable(conn.lastError()));
                return 1;
            }
            // Taken before the walk, so its temporary values do not count. The figure printed is
            // that of the last run, not a best or a mean.
            memory = heapInUse() - before;
            qint64 textBytes = 0;
            for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext()) {
                for (int i = 0; i < rs->FieldCount(); ++i) {
                    const QVariant v = rs->value(i);
                    // QString holds UTF-16, two bytes per unit: a text of 24 characters adds 48
                    // bytes.
                    if (v.typeId() == QMetaType::QString)
                        textBytes += v.toString().size() * 2;
                }
            }
            textPerRow = fetched ? double(textBytes) / double(fetched) : 0.0;
            columns = rs->FieldCount();
            bestLayer = bestLayer < 0 ? ms : std::min(bestLayer, ms);
            // Different counts would mean that the two times cover different work, so no ratio is
            // printed.
            if (rs->RecordCount() != fetched) {
                std::fprintf(stderr, "row counts differ: %d vs %lld\n", rs->RecordCount(), fetched);
                return 1;
            }
        }
    }

    if (fetched == 0) {
        std::fprintf(stderr, "the statement read no row: nothing was measured\n");
        return 1;
    }
    std::printf("rows %lld, columns %d, best of %d runs\n", fetched, columns, runs);
    std::printf("plain QSqlQuery loop : %lld ms wall, %lld ms CPU\n", bestPlain, bestPlainCpu);
    std::printf("Recordset open       : %lld ms wall, %lld ms CPU\n", bestLayer, bestLayerCpu);
    // 600 ms against 500 ms prints 1.20. A plain time of 0 ms prints 0.00, which means no ratio
    // rather than a fast layer.
    std::printf("ratio                : %.2f wall, %.2f CPU (target <= 1.20)\n",
                bestPlain > 0 ? double(bestLayer) / double(bestPlain) : 0.0,
                bestPlainCpu > 0 ? double(bestLayerCpu) / double(bestPlainCpu) : 0.0);
    std::printf("memory per row       : %.0f bytes (of which text characters %.0f bytes)\n",
                fetched ? double(memory) / double(fetched) : 0.0, textPerRow);
    return 0;
}
