#pragma once

// What the benchmarks that compare an empty database with a large one share:
// the process's CPU time, medians, a fresh empty set of databases and the INI
// file that points the run state at a folder of them.

#include <QFile>
#include <QList>
#include <QProcess>
#include <QString>

#include <algorithm>
#include <time.h>

namespace BancosDeBench {

/** The process's CPU time (the embedded engine runs inside it), µs. */
inline qint64 cpuUs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

inline qint64 mediana(QList<qint64> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v.at(v.size() / 2);
}

/** Makes a fresh set of databases in pasta with db/create, as the tests do. */
inline bool criaVazios(const QString &pasta)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!env.contains(QStringLiteral("ZELBO_ADMIN_PASSWORD")))
        env.insert(QStringLiteral("ZELBO_ADMIN_PASSWORD"), QStringLiteral("Adm1n-bench"));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QStringLiteral(ZELBO_SOURCE_DIR "/db/create"), {pasta});
    return p.waitForFinished(300000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

/** Writes ini, the configuration of a workstation whose databases are the
 *  embedded ones in pasta, in production mode. */
inline bool escreveIni(const QString &ini, const QString &pasta)
{
    QFile f(ini);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    f.write(QStringLiteral("[File]\r\nVersion=1.0.2\r\n\r\n"
                           "[System]\r\nOptionsName =No\r\nName        =%\r\nModo        =Prod\r\n\r\n"
                           "[MainServer]\r\nDirectory      =%1\r\nUserName       =SYSDBA\r\nServer         =\r\n"
                           "UserPassword   =\r\nConnect        =ODBCFirebird\r\nConnectTimeout =30\r\n\r\n"
                           "[Security]\r\nName        =Kq.fdb\r\n\r\n[Prod]\r\nName        =Zelbo.fdb\r\n\r\n"
                           "[Foto]\r\nName        =ZelboFoto.fdb\r\n\r\n[CEP]\r\nName        =KqCep.fdb\r\n\r\n"
                           "[Test]\r\nName        =ZelboTeste.fdb\r\n\r\n[Others]\r\nDelTemp        =Sim\r\n")
                .arg(pasta)
                .toLatin1());
    return true;
}

} // namespace BancosDeBench
