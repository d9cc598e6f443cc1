/*
 * Reads typed numbers in two ways: a lenient scan that keeps the leading number it finds, and a
 * strict reading of the whole text.
 */
#include "production/LeituraNumero.h"

#include "controls/Funcoes.h"

namespace LeituraNumero {

double Inicial(const QString &texto)
{
    int i = 0;
    const int n = int(texto.size());
    while (i < n && texto.at(i) == QLatin1Char(' '))
        ++i;
    QString numero;
    if (i < n && (texto.at(i) == QLatin1Char('-') || texto.at(i) == QLatin1Char('+')))
        numero += texto.at(i++);
    bool ponto = false;
    bool digito = false;
    for (; i < n; ++i) {
        const QChar c = texto.at(i);
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            numero += c;
            digito = true;
        } else if (c == QLatin1Char('.') && !ponto) {
            numero += c;
            ponto = true;
        } else {
            break;
        }
    }
    if (!digito)
        return 0;
    return numero.toDouble();
}

bool Estrito(const QString &texto, double *valor)
{
    double v = 0;
    if (!Funcoes::NumeroDigitado(texto, &v))
        return false;
    // valor may be null when only the verdict matters; on failure it stays untouched.
    if (valor)
        *valor = v;
    return true;
}

} // namespace LeituraNumero
