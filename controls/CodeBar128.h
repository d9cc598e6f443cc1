#pragma once

#include <QString>

/** Code 128 barcode text for the labels' barcode font: start character, data,
 *  check character and stop character, each at the character code where the
 *  font draws its symbol (value 0 at U+20AC, 1–94 as ASCII 33–126, 95–102 at
 *  U+2018…U+02DC, Start B U+0161, Start C U+203A, Stop U+0153). */
namespace CodeBar128Nox {

/** The character that the barcode font draws as symbol value 0–106. */
QChar symbolChar(int value);

/** Barcode text of text in code set B (printable ASCII written as itself). */
QString Code128B(const QString &text);

/** Barcode text of a text of decimal digits in code set C (digit pairs; an
 *  odd count gets a leading "0"). */
QString Code128C(const QString &digits);

} // namespace CodeBar128Nox

using CodeBar128Nox::Code128B;
using CodeBar128Nox::Code128C;
