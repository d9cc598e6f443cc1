#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>

class QWidget;

/** The program's modal message boxes, in one place so that tests can answer
 *  them without a person (offscreen a modal box would block). */
namespace Mensagens {

using Hook = std::function<QMessageBox::StandardButton(QMessageBox::Icon icon, const QString &title,
                                                       const QString &text,
                                                       QMessageBox::StandardButtons buttons)>;

/** The title of the boxes about the connection to the database. */
extern const QString TituloConexao;

/** Replaces the boxes with hook (tests); an empty hook gives them back to
 *  what answers them otherwise (setHookPadrao). */
void setHook(Hook hook);

/** What answers a box while no hook is set; empty (as the program has it)
 *  shows the box. A program no person watches (the tests) sets one, so
 *  that no box waits for anybody. Answers the one it replaces. */
Hook setHookPadrao(Hook hook);

/** The answer of a box nobody sees: the first of Cancel, No, Abort and OK
 *  that it offers, the one that goes no further. */
QMessageBox::StandardButton respostaSemCaixa(QMessageBox::StandardButtons buttons);

/** Shows a box and answers the button chosen. A database error in text is
 *  told in the user's words (ErroBanco::paraUsuario), and a box that would
 *  only inform of it warns: a refusal of the database is never news to
 *  acknowledge. An action (AcaoDoUsuario) that failed because the database
 *  cannot be used (its connection lost, or shut down) shows one box, which
 *  says only that, whatever box it shows first: the boxes after it in the
 *  same action are not shown (answered Cancel, No or OK, whichever they
 *  offer first), nor a question. A lost connection is told in full, with
 *  what to do, once until a connection comes back; each later action
 *  briefly. An action that failed so and showed no box says it as it ends.
 *  No statement reaches the box. */
QMessageBox::StandardButton show(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                                 const QString &text,
                                 QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                 QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

/** A connection opened: the server answers, and a later loss is told anew,
 *  in full. */
void conexaoRestabelecida();

} // namespace Mensagens
