/*
 * Runs a program to its end within a time limit and sorts the outcome into one of the Fim values.
 */
#include "platform/docs/Ferramenta.h"

#include "platform/Lancador.h"

#include <QProcess>

namespace Ferramenta {

Fim executa(const QString &programa, const QStringList &args, int limiteMs, QString *saida)
{
    QProcess p;
    Lancador::prepara(p);
    p.start(programa, args);
    if (!p.waitForStarted()) {
        if (saida)
            *saida = p.errorString();
        return Fim::NaoIniciou;
    }
    // A tool that reads its standard input meets its end instead of waiting for more.
    p.closeWriteChannel();
    if (!p.waitForFinished(limiteMs)) {
        p.kill();
        // Waits for the killed process to be gone before p is destroyed.
        p.waitForFinished();
        return Fim::NaoTerminou;
    }
    if (saida)
        *saida = QString::fromLocal8Bit(p.readAllStandardOutput() + p.readAllStandardError()).trimmed();
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0 ? Fim::Feita : Fim::Falhou;
}

} // namespace Ferramenta
