/*
 * Prints a file by running command-line tools and reading their text output. Submitting yields a
 * job id taken from the reply of lp, and the pending check, the cancel and the wait all work on
 * that id. The wait repeats the pending check from a timer inside a nested event loop.
 */
#include "platform/docs/PrintSpooler.h"

#include "platform/docs/Ferramenta.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimer>

namespace {

// True only for a run that ended as Feita. After NaoTerminou the output is left untouched, so the
// caller's initial value stands.
bool runTool(const QString &program, const QStringList &args, QString *output)
{
    QString saida;
    const Ferramenta::Fim fim = Ferramenta::executa(program, args, 30000, &saida);
    if (output && fim == Ferramenta::Fim::NaoIniciou)
        *output = QStringLiteral("Não foi possível executar %1: %2").arg(program, saida);
    else if (output && fim != Ferramenta::Fim::NaoTerminou)
        *output = saida;
    return fim == Ferramenta::Fim::Feita;
}

qint64 minuteOf(const QDateTime &t)
{
    // Division truncates toward zero, so a negative remainder takes one off to round down: 90
    // seconds give minute 1, -30 give -1.
    return t.toSecsSinceEpoch() / 60 - (t.toSecsSinceEpoch() % 60 < 0 ? 1 : 0);
}

} // namespace

bool PrintSpooler::submit(const QString &file, const Options &options, QString *jobId,
                          QString *error)
{
    QStringList args;
    if (!options.printer.isEmpty())
        args << QStringLiteral("-d") << options.printer;
    args << QStringLiteral("-n") << QString::number(qMax(options.copies, 1));
    if (options.collate)
        args << QStringLiteral("-o") << QStringLiteral("collate=true");
    if (options.page > 0)
        args << QStringLiteral("-P") << QString::number(options.page);
    args << QFileInfo(file).absoluteFilePath();

    QString out;
    if (!runTool(QStringLiteral("lp"), args, &out)) {
        if (error) {
            const QString impressora = options.printer.isEmpty() ? QStringLiteral("padrão") : options.printer;
            *error = QStringLiteral("A impressora %1 não aceitou o documento. Confira se ela está instalada, "
                                    "ligada e conectada.")
                         .arg(impressora);
            if (!out.isEmpty())
                *error += QStringLiteral("\nResposta do comando lp: ") + out;
        }
        return false;
    }
    static const QRegularExpression requestId(QStringLiteral("request id is (\\S+)"));
    const QRegularExpressionMatch m = requestId.match(out);
    *jobId = m.hasMatch() ? m.captured(1) : QString();
    return true;
}

bool PrintSpooler::isPending(const QString &jobId)
{
    // A job without an id cannot be looked up, so a wait on it ends as printed at the first check.
    if (jobId.isEmpty())
        return false;
    QString out;
    // When the spooler cannot be asked the job was at least accepted; waiting
    // on without an answer would never end.
    if (!runTool(QStringLiteral("lpstat"), {QStringLiteral("-o")}, &out))
        return false;
    for (const QString &line : out.split(u'\n')) {
        // The id is the line's first word; comparing it whole keeps "hp-1" from matching "hp-12".
        if (line.section(u' ', 0, 0, QString::SectionSkipEmpty) == jobId)
            return true;
    }
    return false;
}

bool PrintSpooler::cancel(const QString &jobId)
{
    return !jobId.isEmpty() && runTool(QStringLiteral("cancel"), {jobId}, nullptr);
}

bool PrintSpooler::waitFor(const QString &jobId, const Wait &wait)
{
    const qint64 startMinute = minuteOf(wait.clock());
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    bool printed = false;
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        if (!isPending(jobId)) {
            printed = true;
            loop.quit();
            return;
        }
        // Clock minutes are compared, not elapsed time: from 10:00:50 the question can come at
        // 10:02:00, after 70 seconds. Without giveUp the wait simply goes on.
        if (minuteOf(wait.clock()) - startMinute > 1 && wait.giveUp && wait.giveUp()) {
            loop.quit();
            return;
        }
        // Rearmed only after the check is done, so a slow lpstat or answer cannot make checks
        // overlap.
        timer.start(wait.intervalMs);
    });
    timer.start(wait.intervalMs);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    return printed;
}
