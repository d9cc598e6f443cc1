#pragma once

#include <QString>

class QWidget;

/** What a window records as done by the logged-in user's employee (the
 *  history of a donation, the interviewer, a check…), and the notice that a
 *  user linked to no employee gets as the window opens, before he types:
 *  the window cannot record who did the work. */
namespace QuemFez {

/** What the user is told to do about a user without an employee. */
QString comoLigar();

/** Marks janela as recording oQue, in words ("o responsável pelo
 *  processamento"). */
void registra(QWidget *janela, const QString &oQue);

/** What janela records as done by the user's employee; empty when nothing. */
QString oQue(const QWidget *janela);

/** The notice for the logged-in user when he has no employee and janela
 *  records who did the work, naming where a user is linked to one; empty
 *  otherwise. */
QString aviso(const QWidget *janela);

} // namespace QuemFez
