#include "session/Funcoes.h"

#include "platform/Cp1252.h"

#include <cmath>

namespace {
// The database passwords set up on the servers, and SENHA values carried
// over from before users' passwords were hashed, follow from this pair:
// changing either invalidates them all.
constexpr double kExpoente = 1.35;
constexpr double kParcela = 2.718;
} // namespace

namespace Funcoes {

QString Calcula(const QString &str, const QString &Tipo, const QString &Formato)
{
    const QString text = str.trimmed().toUpper();
    const bool digits = Tipo == QLatin1String("N");
    double sum = 0.0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        double value;
        if (digits) {
            value = (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ? c.unicode() - '0' : 0;
        } else {
            const int code = Cp1252::code(c);
            value = code < 0 ? '?' : code;
        }
        sum += (value + kParcela) * std::pow(double(i + 1), kExpoente);
    }
    const long long rounded = std::llround(sum);
    // "00000#" writes at least six digits; "#" alone writes none for zero
    const int minDigits = Formato.contains(QLatin1Char('0'))
        ? int(Formato.count(QLatin1Char('0')) + Formato.count(QLatin1Char('#')))
        : 0;
    if (rounded == 0 && minDigits == 0)
        return QString();
    return QString::number(rounded).rightJustified(minDigits, QLatin1Char('0'));
}

} // namespace Funcoes
