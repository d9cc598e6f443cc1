/*
 * Converts between a QDate and month-and-year text through fixed Portuguese tables, so neither
 * direction depends on a locale. Reading splits the text with one pattern, looks the month up and
 * builds the date from the two parts.
 */
#include "registers/MesAno.h"

#include <QRegularExpression>

namespace MesAno {

namespace {

const char *const kAbreviaturas[12] = {"jan", "fev", "mar", "abr", "mai", "jun",
                                       "jul", "ago", "set", "out", "nov", "dez"};
const char *const kNomes[12] = {"janeiro", "fevereiro", "março",    "abril",    "maio",     "junho",
                                "julho",   "agosto",    "setembro", "outubro", "novembro", "dezembro"};

// Gives 1 to 12, or 0 for what is no month: "13" is refused here, while "Mar." loses its dot and
// capital and gives 3.
int mesDoTexto(const QString &parte)
{
    bool numero = false;
    const int n = parte.toInt(&numero);
    if (numero)
        return n >= 1 && n <= 12 ? n : 0;
    QString p = parte.toLower();
    if (p.endsWith(QLatin1Char('.')))
        p.chop(1);
    for (int i = 0; i < 12; ++i) {
        if (p == QLatin1String(kAbreviaturas[i]) || p == QString::fromUtf8(kNomes[i]))
            return i + 1;
    }
    // "marco" without the cedilla, as it is often typed.
    if (p == QLatin1String("marco"))
        return 3;
    return 0;
}

} // namespace

QString texto(const QDate &data)
{
    if (!data.isValid())
        return {};
    return QString::fromLatin1(kAbreviaturas[data.month() - 1]) + QLatin1Char('/')
           + QString::number(data.year()).rightJustified(4, QLatin1Char('0'));
}

QDate le(const QString &texto)
{
    // The year needs two or four digits and a separator before it. In "mar.2024" the month's
    // optional dot is given back to serve as that separator.
    static const QRegularExpression forma(
        QStringLiteral("^\\s*([0-9]{1,2}|[^\\s/.\\-0-9]+\\.?)\\s*[/.\\- ]\\s*([0-9]{2}|[0-9]{4})\\s*$"));
    const QRegularExpressionMatch m = forma.match(texto);
    if (!m.hasMatch())
        return {};
    const int mes = mesDoTexto(m.captured(1));
    if (mes == 0)
        return {};
    int ano = m.captured(2).toInt();
    // "24" becomes 2024 and "99" becomes 2099.
    if (m.captured(2).size() == 2)
        ano += 2000;
    return QDate(ano, mes, 1);
}

} // namespace MesAno
