// Form letters: a letter of 200 paragraphs (a merge field in each) merged
// with 50, 500 and 5 000 records; records per second of the merge and of
// merge plus save (wall time, then the CPU time of both), and the peak memory
// of each run. Arguments: paragraphs, then record counts. Each count runs in
// a process of its own, so the peak is its own.
#include "platform/docs/MergeData.h"
#include "platform/docs/OdtDocument.h"
#include "platform/docs/ZipArchive.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cstdio>
#include <time.h>

namespace {

// Builds the content.xml of the template as one string. The merge field cycles by i % 3, so
// paragraphs 0, 1 and 2 ask for Nome, Endereço and Cidade, and paragraph 3 for Nome again. These
// names must stay equal to data.fields in runOne.
QByteArray letter(int paragraphs)
{
    QByteArray body;
    for (int i = 0; i < paragraphs; ++i) {
        const char *column = i % 3 == 0 ? "Nome" : i % 3 == 1 ? "Endereço" : "Cidade";
        body += "<text:p text:style-name=\"Standard\">Parágrafo " + QByteArray::number(i)
                + " da carta para <text:database-display text:table-name=\"\" text:table-type=\"table\" "
                  "text:column-name=\""
                + column + "\">«" + column + "»</text:database-display>, com algum texto.</text:p>";
    }
    // The office:text tag is written without attributes because main searches for exactly that
    // text to insert its wide body after it.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content "
           "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
           "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
           "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
           "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" office:version=\"1.3\">"
           "<office:automatic-styles/><office:body><office:text>"
           + body + "</office:text></office:body></office:document-content>";
}

// CPU time of all threads of this process, without its children. 2 s and 345678901 ns give 2345.
qint64 cpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

/** The process's peak resident memory so far, MB. */
double peakMb()
{
    // Linux gives ru_maxrss in KiB, hence the single division. It is a high-water mark that does
    // not fall when memory is freed.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// The 1 becomes the child's exit code, which makes main stop.
int fail(const QString &error)
{
    std::fprintf(stderr, "%s\n", qPrintable(error));
    return 1;
}

/** Merges and saves count records, printing one line. */
int runOne(int paragraphs, int count)
{
    QTemporaryDir dir;
    const QString templ = dir.filePath(QStringLiteral("carta.odt"));
    ZipArchive zip;
    zip.setFile(QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.text");
    zip.setFile(QStringLiteral("content.xml"), letter(paragraphs));
    QString error;
    if (!zip.save(templ, &error))
        return fail(error);

    // Values match the fields by position, so each record needs its three in this order. Record
    // 100 gets "Rua 100, nº 3", as 100 % 97 is 3.
    MergeData data;
    data.fields = {QStringLiteral("Nome"), QStringLiteral("Endereço"), QStringLiteral("Cidade")};
    for (int r = 0; r < count; ++r)
        data.records.append({QStringLiteral("Doador %1").arg(r), QStringLiteral("Rua %1, nº %2").arg(r).arg(r % 97),
                             QStringLiteral("Recife")});
    OdtDocument doc;
    if (!doc.load(templ, &error))
        return fail(error);
    // Started after the load, so reading the template is in neither time.
    QElapsedTimer t;
    t.start();
    const qint64 cpuStart = cpuMs();
    if (!doc.merge(data, &error))
        return fail(error);
    // At least 1 ms, since the rate divides by it: 50 records merged in under a millisecond print
    // as 50000 per second.
    const qint64 mergeMs = qMax<qint64>(1, t.elapsed());
    if (!doc.save(dir.filePath(QStringLiteral("cartas.odt")), &error))
        return fail(error);
    // The timer was not restarted, so this covers merge plus save.
    const qint64 totalMs = qMax<qint64>(1, t.elapsed());
    const qint64 totalCpu = cpuMs() - cpuStart;
    std::printf("%8d %10lld %12.0f %10lld %12.0f %10lld %9.1f\n", count, static_cast<long long>(mergeMs),
                count * 1000.0 / double(mergeMs), static_cast<long long>(totalMs), count * 1000.0 / double(totalMs),
                static_cast<long long>(totalCpu), peakMb());
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    // The child's form of the command line, "--um paragraphs count". value() gives an empty string
    // past the end, so a run without arguments passes this test.
    if (args.value(0) == QLatin1String("--um"))
        return runOne(args.value(1).toInt(), args.value(2).toInt());
    const int paragraphs = args.isEmpty() ? 200 : args.first().toInt();
    QList<int> counts;
    for (const QString &a : args.mid(1))
        counts << a.toInt();
    if (counts.isEmpty())
        counts = {50, 500, 5000};

    std::printf("letter of %d paragraphs\n%8s %10s %12s %10s %12s %10s %9s\n", paragraphs, "records", "merge ms",
                "merge rec/s", "+save ms", "+save rec/s", "cpu ms", "peak MB");
    // The child writes to the same output. Without the flush, a redirected header would stay in
    // this process's buffer and come out after the rows.
    std::fflush(stdout);
    for (int count : counts) {
        QProcess one;
        one.setProcessChannelMode(QProcess::ForwardedChannels);
        one.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--um"), QString::number(paragraphs), QString::number(count)});
        // -1 lifts the default limit of 30 seconds, which a large count could exceed. Waiting here
        // also keeps the runs from competing for the processor.
        if (!one.waitForFinished(-1) || one.exitStatus() != QProcess::NormalExit || one.exitCode() != 0)
            return 1;
    }

    QTemporaryDir dir;
    QString error;
    // A small file with a very wide body: 300 000 empty paragraphs. Listing
    // its form fields walks every node once.
    QByteArray largo;
    // Each empty paragraph takes 9 bytes, so 16 apiece leaves room and the appends never
    // reallocate.
    largo.reserve(300000 * 16);
    for (int i = 0; i < 300000; ++i)
        largo += "<text:p/>";
    ZipArchive zipLargo;
    zipLargo.setFile(QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.text");
    // The letter's one paragraph ends up after the 300000 empty ones, so its field is the last
    // thing in the body.
    QByteArray conteudo = letter(1);
    conteudo.replace("<office:text>", "<office:text>" + largo);
    zipLargo.setFile(QStringLiteral("content.xml"), conteudo);
    const QString modeloLargo = dir.filePath(QStringLiteral("largo.odt"));
    if (!zipLargo.save(modeloLargo, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    OdtDocument largoDoc;
    if (!largoDoc.load(modeloLargo, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    QElapsedTimer t;
    t.start();
    const QStringList campos = largoDoc.formFieldNames();
    std::printf("wide template: %lld KB, 300000 paragraphs, %lld form field(s) listed in %lld ms\n",
                static_cast<long long>(QFileInfo(modeloLargo).size() / 1024), static_cast<long long>(campos.size()),
                static_cast<long long>(t.elapsed()));
    return 0;
}
