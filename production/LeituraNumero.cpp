#include "production/LeituraNumero.h"

#include <QRegularExpression>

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
    static const QRegularExpression forma(QStringLiteral("^[+-]?(\\d+([.,]\\d*)?|[.,]\\d+)$"));
    QString t = texto.trimmed();
    if (!forma.match(t).hasMatch())
        return false;
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (ok && valor)
        *valor = v;
    return ok;
}

} // namespace LeituraNumero
