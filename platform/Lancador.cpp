#include "platform/Lancador.h"

#include <QDesktopServices>
#include <QDir>
#include <QProcess>
#include <QUrl>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

/** Marks fd to close on exec; async-signal-safe. */
void marca(int fd)
{
    const int flags = fcntl(fd, F_GETFD);
    if (flags >= 0 && !(flags & FD_CLOEXEC))
        fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
}

/** In the child, between fork and exec: only async-signal-safe calls. The
 *  descriptors are marked rather than closed, as Qt's own pipe that reports
 *  a failed exec must live until the exec. */
void marcaDescritores()
{
#ifdef CLOSE_RANGE_CLOEXEC
    if (close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) == 0)
        return;
#endif
    rlimit limite{};
    const int ultimo = getrlimit(RLIMIT_NOFILE, &limite) == 0 && limite.rlim_cur != RLIM_INFINITY
                           ? int(qMin<rlim_t>(limite.rlim_cur, 1 << 20))
                           : 1 << 16;
    for (int fd = 3; fd < ultimo; ++fd)
        marca(fd);
}

} // namespace

namespace Lancador {

void prepara(QProcess &p)
{
    p.setChildProcessModifier(marcaDescritores);
}

void fechaNaExecucao()
{
    const QStringList abertos = QDir(QStringLiteral("/proc/self/fd"))
                                    .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    if (abertos.isEmpty()) {
        marcaDescritores();
        return;
    }
    for (const QString &nome : abertos) {
        bool ok = false;
        const int fd = nome.toInt(&ok);
        if (ok && fd > 2)
            marca(fd);
    }
}

bool iniciaSeparado(const QString &programa, const QStringList &args, qint64 *pid, QString *erro)
{
    QProcess p;
    p.setProgram(programa);
    p.setArguments(args);
    prepara(p);
    // Whether Qt runs the child's preparation for a detached start or not.
    fechaNaExecucao();
    if (p.startDetached(pid))
        return true;
    if (erro)
        *erro = p.errorString();
    return false;
}

bool abreNoDesktop(const QUrl &url)
{
    // The desktop's opener is started by Qt: it inherits what is open now.
    fechaNaExecucao();
    return QDesktopServices::openUrl(url);
}

} // namespace Lancador
