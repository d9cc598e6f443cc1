#pragma once

#include <QString>
#include <QStringList>

class QProcess;
class QUrl;

/** Starts the programs the program runs (the office suite, the spooler's
 *  commands, the PDF tools, the desktop's opener, a new version of itself)
 *  so that none inherits its open files. The embedded engine holds the
 *  databases and its lock files open, locked for as long as any process
 *  keeps them: a word processor left running would keep the databases
 *  closed to the program's next run. */
namespace Lancador {

/** Makes p's child close on exec every descriptor but the standard three. */
void prepara(QProcess &p);

/** Marks every descriptor the process holds now, but the standard three,
 *  to close on exec: for a child that code not ours starts. */
void fechaNaExecucao();

/** Starts programa with args on its own (it outlives the program); pid
 *  receives its process id. False with why when it cannot start. */
bool iniciaSeparado(const QString &programa, const QStringList &args, qint64 *pid = nullptr,
                    QString *erro = nullptr);

/** Opens url with the desktop's handler. */
bool abreNoDesktop(const QUrl &url);

} // namespace Lancador
