#pragma once

#include <QString>

class QLineEdit;

/** Phones and CPFs are stored in one form, whatever the user typed or
 *  pasted: the listings, the letters and the state system read them as
 *  stored. A phone is "(41)-3333-4444", a mobile "(41)-99999-8888", one
 *  without its area code "()-3333-4444" or "()-99999-8888"; a CPF is its
 *  eleven digits, as the state system takes it. A text that is not one of
 *  them beyond doubt (letters, too few or too many digits) stays as it is.
 *  db/upgrade.d/011 applies the same rules to the numbers stored before. */
namespace FoneCpf {

/** The stored form of a phone: its digits (the leading zeros of a trunk
 *  prefix and a "+55" dropped), eight to eleven of them, laid out. */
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
