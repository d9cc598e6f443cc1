#include "platform/Lancador.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include <vector>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

/** The first descriptor past the ones a process may hold. */
int alemDoUltimo()
{
    rlimit limite{};
    return getrlimit(RLIMIT_NOFILE, &limite) == 0 && limite.rlim_cur != RLIM_INFINITY
               ? int(qMin<rlim_t>(limite.rlim_cur, 1 << 20))
               : 1 << 16;
}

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
    const int ultimo = alemDoUltimo();
    for (int fd = 3; fd < ultimo; ++fd)
        marca(fd);
}

/** Closes the descriptors from primeiro to ultimo (ultimo < 0: to the
 *  last, below alem); async-signal-safe. */
void fechaDe(int primeiro, int ultimo, int alem)
{
    if (ultimo >= 0 && primeiro > ultimo)
        return;
    if (close_range(unsigned(primeiro), ultimo < 0 ? ~0U : unsigned(ultimo), 0) == 0)
        return;
    for (int fd = primeiro; fd < (ultimo < 0 ? alem : ultimo + 1); ++fd)
        close(fd);
}

bool escreveTudo(int fd, const void *dados, size_t tamanho)
{
    const char *p = static_cast<const char *>(dados);
    while (tamanho > 0) {
        const ssize_t n = write(fd, p, tamanho);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        tamanho -= size_t(n);
    }
    return true;
}

/** Reads up to tamanho bytes until the pipe's end; answers how many. */
size_t leTudo(int fd, void *dados, size_t tamanho)
{
    char *p = static_cast<char *>(dados);
    size_t lidos = 0;
    while (lidos < tamanho) {
        const ssize_t n = read(fd, p + lidos, tamanho - lidos);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        lidos += size_t(n);
    }
    return lidos;
}

/** Starts the program at caminho on its own: its parent is not this
 *  process, and it leads a session of its own. Whatever another thread
 *  opens meanwhile, the program inherits only the standard three: its
 *  process closes every other descriptor itself, after the fork, where no
 *  other thread of ours runs. */
bool iniciaSemHeranca(const QString &caminho, const QStringList &args, qint64 *pid, QString *erro)
{
    // Everything the child needs is made here: between fork and exec only
    // async-signal-safe calls.
    const QByteArray programa = QFile::encodeName(caminho);
    QList<QByteArray> textos{programa};
    for (const QString &a : args)
        textos << QFile::encodeName(a);
    std::vector<char *> argv;
    for (QByteArray &t : textos)
        argv.push_back(t.data());
    argv.push_back(nullptr);

    // The grandchild's pid, then the errno of a failed exec; the pipe's end
    // closes when the exec succeeds.
    int relato[2];
    if (pipe2(relato, O_CLOEXEC) != 0) {
        if (erro)
            *erro = QString::fromLocal8Bit(strerror(errno));
        return false;
    }
    const int alem = alemDoUltimo();
    const pid_t filho = fork();
    if (filho == 0) {
        close(relato[0]);
        setsid();
        const pid_t neto = fork();
        if (neto == 0) {
            fechaDe(3, relato[1] - 1, alem);
            fechaDe(relato[1] + 1, -1, alem);
            // A handler of ours means nothing to the program; what it
            // inherits blocked it would never get.
            struct sigaction padrao{};
            padrao.sa_handler = SIG_DFL;
            for (int sinal : {SIGPIPE, SIGTERM, SIGHUP, SIGINT, SIGCHLD})
                sigaction(sinal, &padrao, nullptr);
            sigset_t nenhum;
            sigemptyset(&nenhum);
            sigprocmask(SIG_SETMASK, &nenhum, nullptr);
            execve(argv[0], argv.data(), environ);
            const int e = errno;
            escreveTudo(relato[1], &e, sizeof e);
            _exit(127);
        }
        const int e = neto < 0 ? errno : 0;
        escreveTudo(relato[1], &neto, sizeof neto);
        if (neto < 0)
            escreveTudo(relato[1], &e, sizeof e);
        _exit(neto < 0 ? 1 : 0);
    }
    const int falhaDoFork = errno;
    close(relato[1]);
    if (filho < 0) {
        close(relato[0]);
        if (erro)
            *erro = QString::fromLocal8Bit(strerror(falhaDoFork));
        return false;
    }
    pid_t neto = -1;
    int falha = 0;
    const bool temPid = leTudo(relato[0], &neto, sizeof neto) == sizeof neto;
    const bool falhou = leTudo(relato[0], &falha, sizeof falha) == sizeof falha;
    close(relato[0]);
    while (waitpid(filho, nullptr, 0) < 0 && errno == EINTR) {
    }
    if (!temPid || neto < 0 || falhou) {
        if (erro)
            *erro = QString::fromLocal8Bit(strerror(falhou ? falha : EAGAIN));
        return false;
    }
    if (pid)
        *pid = neto;
    return true;
}

/** The program as a path: one named without a folder is looked for in PATH. */
QString caminhoDoPrograma(const QString &programa)
{
    if (programa.contains(QLatin1Char('/')))
        return programa;
    return QStandardPaths::findExecutable(programa);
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
    const QString caminho = caminhoDoPrograma(programa);
    if (caminho.isEmpty()) {
        if (erro)
            *erro = QStringLiteral("%1 não foi encontrado.").arg(programa);
        return false;
    }
    return iniciaSemHeranca(caminho, args, pid, erro);
}

bool abreNoDesktop(const QUrl &url)
{
    // The desktop's opener started as every program is; where the desktop
    // has none, Qt's way (its child inherits what is open now).
    if (!QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty())
        return iniciaSeparado(QStringLiteral("xdg-open"),
                              {url.isLocalFile() ? url.toLocalFile() : url.toString(QUrl::FullyEncoded)});
    fechaNaExecucao();
    return QDesktopServices::openUrl(url);
}

} // namespace Lancador
