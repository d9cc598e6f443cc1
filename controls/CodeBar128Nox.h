#pragma once

#include <QString>
#include <QtGlobal>

/** Code 128 barcode text for the labels' barcode font, label check digits,
 *  the identity-card test and the normalisation of Portuguese names and
 *  addresses. Pure functions: no state, no messages.
 *
 *  The barcode text has the start character, data, check character and stop
 *  character, each at the character code where the font draws its symbol
 *  (value 0 at U+20AC, 1–94 as ASCII 33–126, 95–102 at U+2018…U+02DC, Start B
 *  U+0161, Start C U+203A, Stop U+0153). */
namespace CodeBar128Nox {

/** Case conversion applied last by RemoveAcentos. */
enum ConversaoCaixa { vbUpperCase = 1, vbLowerCase = 2 };

/** The decimal text of numero followed by its bag-label check digit. */
QString DigitoEtiqueta(qint64 numero);

/** True when the identity-card number's last digit is its check digit
 *  (a text without digits counts as valid). */
bool ValidaRG(const QString &texto);

/** The text in upper case without the accents and apostrophes that names
 *  carry, then converted by conversao. */
QString RemoveAcentos(const QString &texto, ConversaoCaixa conversao);

/** The trimmed name with each connecting particle (da, de, do, das, dos, e)
 *  and its leading blank replaced by substituto. */
QString RemoveParticulas(const QString &nome, const QString &substituto);

/** The trimmed address with each street-type abbreviation (AV., R., JD. …)
 *  replaced by its full word (expandir) or removed. An abbreviation counts
 *  only at the start of a word, so "DR." keeps its R. */
QString AbreviaLogradouro(const QString &endereco, bool expandir);

/** The character that the barcode font draws as symbol value 0–106. */
QChar symbolChar(int value);

/** Barcode text of text in code set B (printable ASCII written as itself). */
QString Code128B(const QString &text);

/** Barcode text of a text of decimal digits in code set C (digit pairs; an
 *  odd count gets a leading "0"). */
QString Code128C(const QString &digits);

} // namespace CodeBar128Nox

using CodeBar128Nox::AbreviaLogradouro;
using CodeBar128Nox::Code128B;
using CodeBar128Nox::Code128C;
using CodeBar128Nox::DigitoEtiqueta;
using CodeBar128Nox::RemoveAcentos;
using CodeBar128Nox::RemoveParticulas;
using CodeBar128Nox::ValidaRG;
