#pragma once

// The steps a second workstation can run. The program zelbo_estacao is a
// workstation of its own for the tests that race two of them or kill one in
// the middle of a save:
//
//   zelbo_estacao [--usuario N] [--funcionario N] [--espera] PASTA PASSO [ARG…]
//
// It opens the databases of PASTA/Zelbo.ini as the run state does (mode
// "Prod", unit 1), offscreen, and runs the step through the windows. On
// standard output, one line each, flushed at once: "MENSAGEM\t<text>" for
// every message box (questions are answered Yes unless a step says
// otherwise), whatever a step reports with relata(), and "FIM\t<code>" at the
// end. A step calls sincroniza() (or --espera does, before the step) to print
// "PRONTO" and wait for a line on standard input, so a test can start two
// saves at one instant.
// Exit code: what the step answered (0 done, 1 refused by the window), 3 when
// the workstation could not start. tests/support/Estacao.h drives it.

#include <QList>
#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <functional>

class FakeFrame;

namespace Estacao {

/** A step: receives the arguments after its name, answers the exit code. */
using Passo = std::function<int(const QStringList &args)>;

/** Registers a step by name; one static object per step:
 *      static const Estacao::Registro r("coleta", [](const QStringList &a) { … });  */
struct Registro
{
    Registro(const char *nome, Passo passo);
};

/** Prints "PRONTO" and waits for the test's line on standard input: a step
 *  calls it once its window is loaded, right before the save that races. */
void sincroniza();
/** Prints "chave\tvalor" on standard output, flushed at once. */
void relata(const QString &chave, const QString &valor = {});
/** The answers to the next questions, in order (Yes once they run out). */
void responde(const QList<QMessageBox::StandardButton> &respostas);
/** Grants every right on a module key (e.g. "mnuDadColeta"). */
void direito(const QString &chave);
/** The frame the windows see; its printer writes PASTA/estacao-<pid>.pdf. */
FakeFrame &frame();
/** The folder of the INI and the databases. */
QString pasta();

} // namespace Estacao
