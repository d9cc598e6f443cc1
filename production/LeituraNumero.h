#pragma once

#include <QString>

/** How the processing reads the numbers typed in its boxes. */
namespace LeituraNumero {

/** The leading number of a text: blanks skipped, an optional sign, digits
 *  with at most one "." as decimal point; the first other character ends it
 *  and a text without digits reads 0 ("250,75" reads 250). Used only to
 *  judge whether a value is given or which count a label shows. */
double Inicial(const QString &texto);

/** The whole text as a number, read as a bound box stores it
 *  (Funcoes::NumeroDigitado): "0,50" is 0.5, "12.5" is 12.5, "1.250,5" is
 *  1250.5 and "1.000" a thousand; blanks around it are ignored. False for
 *  anything else ("12x", ",5", an empty text). Used for every value that is
 *  checked and then written, so both read the same number. */
bool Estrito(const QString &texto, double *valor);

} // namespace LeituraNumero
