#pragma once

#include <QString>

class QLineEdit;

/** Phones and CPFs are stored in one form, whatever the user typed or
 *  pasted: the listings, the letters and the state system read them as
 *  stored. A phone is "(41)-3333-4444", a mobile "(41)-99999-8888", one
 *  without its area code "()-3333-4444" or "()-99999-8888"; a CPF is its
 *  eleven digits, as the state system takes it. A text that is not one of
 *  them beyond doubt stays as it is: letters, an extension, a 0800 number,
 *  an old seven-digit number, an area code Brazil does not have.
 *  db/upgrade.d/011 applies the same rules to the numbers stored before. */
namespace FoneCpf {

/** The stored form of a phone, when its digits leave no doubt: "+55" or a
 *  trunk 0 (or neither), an area code Brazil assigns, then a landline's
 *  eight digits (not starting with 0 or 1) or a mobile's nine starting with
 *  9. Without "+55" or the 0 the area code may be missing: eight or nine
 *  such digits alone. A first group of two digits written apart ("84 …",
 *  "(84) …") is the area code; otherwise ten or eleven digits hold one.
 *  Anything else is returned as typed. */
QString fone(const QString &texto);
/** The stored form of a CPF: its eleven digits when the text holds them
 *  with points, a dash or blanks only. */
QString cpf(const QString &texto);

/** Makes caixa a phone box: a letter is refused as it is typed or pasted;
 *  the text takes the stored form when the box is left, on Enter, and when
 *  a Binder writes it (the box still focused at Ctrl+S). */
void caixaFone(QLineEdit *caixa);
/** The same for a CPF box. */
void caixaCpf(QLineEdit *caixa);

} // namespace FoneCpf
