#pragma once

#include <QString>
#include <QStringList>

/** The command-line tools the documents pass through (the spooler's
 *  commands, the PDF tools), each run to its end and its words kept. */
namespace Ferramenta {

enum class Fim {
    Feita,       ///< it ended by itself, answering 0
    NaoIniciou,  ///< it could not be started
    NaoTerminou, ///< still running after its time: killed
    Falhou,      ///< it ended otherwise
};

/** Runs programa with args, started as Lancador starts every program, and
 *  waits at most limiteMs for its end. saida receives what it wrote (its
 *  output, then its errors), trimmed, or why it could not start; nothing
 *  when it did not end. */
Fim executa(const QString &programa, const QStringList &args, int limiteMs, QString *saida = nullptr);

} // namespace Ferramenta
