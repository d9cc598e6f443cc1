/*
 * Converts a document by running LibreOffice as a child process and judging the outcome by the
 * file it leaves behind. A conversion finds the program, builds a throwaway profile from the
 * settings below, then waits in a nested event loop that the process or a timer ends. Only then
 * are timeout, failed start and exit result checked, in that order. The wait limit is shared by
 * all conversions.
 */
#include "platform/docs/OfficeSuite.h"

#include "platform/Lancador.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

// Milliseconds, so two minutes; read when each conversion starts its timer.
int OfficeSuite::timeoutMs = 120000;

namespace {

// Macro security "very high" with macros switched off, and Basic code of
// imported Word files neither loaded nor made executable.
const char *profileSettings = R"(<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry" xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
<item oor:path="/org.openoffice.Office.Common/Security/Scripting"><prop oor:name="MacroSecurityLevel" oor:op="fuse"><value>3</value></prop></item>
<item oor:path="/org.openoffice.Office.Common/Security/Scripting"><prop oor:name="DisableMacrosExecution" oor:op="fuse"><value>true</value></prop></item>
<item oor:path="/org.openoffice.Office.Writer/Filter/Import/VBA"><prop oor:name="Load" oor:op="fuse"><value>false</value></prop></item>
<item oor:path="/org.openoffice.Office.Writer/Filter/Import/VBA"><prop oor:name="Executable" oor:op="fuse"><value>false</value></prop></item>
</oor:items>
)";

} // namespace

QString OfficeSuite::program()
{
    for (const char *name : {"soffice", "libreoffice"}) {
        const QString found = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!found.isEmpty())
            return found;
    }
    return {};
}

// The output pointer must not be null: it is written on success without a check, and left
// untouched on failure. The format doubles as the file suffix, so it has to be a plain one such as
// "odt".
bool OfficeSuite::convert(const QString &input, const QString &format, const QString &outDir,
                          QString *output, QString *error)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    const QString exe = program();
    if (exe.isEmpty())
        return fail(QStringLiteral("O LibreOffice (soffice) não está instalado."));
    if (!QFileInfo::exists(input))
        return fail(QStringLiteral("O arquivo %1 não existe.").arg(input));

    // Deleted with its contents when the call returns. Declared before the process, it is
    // destroyed after it.
    QTemporaryDir profile(QDir::tempPath() + QStringLiteral("/zelbo-office-XXXXXX"));
    if (!profile.isValid() || !QDir().mkpath(profile.filePath(QStringLiteral("user"))))
        return fail(QStringLiteral("Não foi possível criar a pasta temporária do LibreOffice."));
    QFile settings(profile.filePath(QStringLiteral("user/registrymodifications.xcu")));
    if (!settings.open(QIODevice::WriteOnly) || settings.write(profileSettings) < 0)
        return fail(QStringLiteral("Não foi possível preparar o perfil do LibreOffice."));
    settings.close();

    // Rebuilds the name LibreOffice gives its result: only the last suffix is swapped, so
    // "carta.v2.docx" to "pdf" gives "carta.v2.pdf".
    const QString target = QDir(outDir).filePath(QFileInfo(input).completeBaseName()
                                                 + u'.' + format);
    // A result left by an earlier run would otherwise pass the existence check at the end.
    QFile::remove(target);

    QProcess proc;
    Lancador::prepara(proc);
    proc.setProgram(exe);
    proc.setArguments({QStringLiteral("-env:UserInstallation=")
                           + QUrl::fromLocalFile(profile.path()).toString(QUrl::FullyEncoded),
                       QStringLiteral("--headless"), QStringLiteral("--invisible"),
                       QStringLiteral("--norestore"), QStringLiteral("--nolockcheck"),
                       QStringLiteral("--convert-to"), format, QStringLiteral("--outdir"), outDir,
                       input});
    proc.setProcessChannelMode(QProcess::MergedChannels);

    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    bool timedOut = false;
    QObject::connect(&proc, &QProcess::finished, &loop, &QEventLoop::quit);
    // A crash is also followed by the finished signal; a failed start is not, so it has to end the
    // loop itself.
    QObject::connect(&proc, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart)
            loop.quit();
    });
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        loop.quit();
    });
    proc.start();
    timer.start(timeoutMs);
    // A start can fail at once, and a quit sent before exec is lost; entering the loop then would
    // last the whole timeout.
    if (proc.state() != QProcess::NotRunning || proc.error() != QProcess::FailedToStart)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (timedOut) {
        proc.kill();
        // Gives the killed process up to five seconds to end before its profile folder is removed.
        proc.waitForFinished(5000);
        return fail(QStringLiteral("O LibreOffice não terminou a conversão de %1 a tempo.").arg(input));
    }
    if (proc.error() == QProcess::FailedToStart)
        return fail(QStringLiteral("Não foi possível iniciar o LibreOffice: %1").arg(proc.errorString()));
    const QString log = QString::fromLocal8Bit(proc.readAll()).trimmed();
    if (proc.exitStatus() != QProcess::NormalExit || proc.exitCode() != 0 || !QFileInfo::exists(target))
        return fail(QStringLiteral("O LibreOffice não converteu %1: %2")
                        .arg(input, log.isEmpty() ? QStringLiteral("sem mensagem") : log));
    *output = target;
    return true;
}
