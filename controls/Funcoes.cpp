/*
 * Checks Brazilian document numbers and converts numbers, names and dates between typed text and
 * the form shown or compared. The validators first reduce the text to its digits and then
 * recompute the check digits by weighted sums modulo 11. On the display side TextoValor picks the
 * format by the value's type and hands dates and decimals to TextoData and TextoNumero. The
 * functions report failure by their result alone.
 */
#include "controls/Funcoes.h"

#include "platform/db/CabeNaColuna.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QTime>

namespace Funcoes {

namespace {

// position counts from 1, which keeps the weights below simple differences such as 11 - p. The
// caller ensures that the position exists and holds a character 0 to 9.
int digit(const QString &digitos, int position)
{
    return digitos.at(position - 1).unicode() - u'0';
}

// digitos must not be empty, as its first character is read; ValidaCPF tests the length first.
bool todosIguais(const QString &digitos)
{
    return digitos.count(digitos.at(0)) == digitos.size();
}

} // namespace

QString SoNumeros(const QString &texto)
{
    QString r;
    for (const QChar c : texto) {
        // QChar::isDigit() would also accept digits of other scripts, which digit() cannot
        // convert.
        if (c >= u'0' && c <= u'9')
            r += c;
    }
    return r;
}

bool SoDigitos(const QString &texto)
{
    if (texto.isEmpty())
        return false;
    for (const QChar c : texto)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

QString FormataDocumento(const QString &texto)
{
    return texto.toUpper();
}

// "12,5 kg" gives 12.5: the comma becomes a point and the blank ends the reading. A lone sign
// fails the conversion and gives 0.
double LeNumero(const QString &texto)
{
    const QString t = texto.trimmed();
    QString lido;
    qsizetype i = 0;
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+'))
        lido += t[i++];
    bool ponto = false;
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c >= u'0' && c <= u'9') {
            lido += c;
        } else if (!ponto && (c == u'.' || c == u',')) {
            // The windows show decimals with a comma: it reads as the point.
            lido += u'.';
            ponto = true;
        } else {
            break;
        }
    }
    bool ok = false;
    const double d = lido.toDouble(&ok);
    return ok ? d : 0.0;
}

bool NumeroDigitado(const QString &texto, double *valor)
{
    QString numero;
    if (!CabeNaColuna::numeroEscrito(texto, &numero))
        return false;
    bool ok = false;
    // Converted into a local first, so that a failure leaves *valor as it was.
    const double d = QLocale::c().toDouble(numero, &ok);
    if (ok)
        *valor = d;
    return ok;
}

QString NomeComparavel(const QString &nome)
{
    QString r;
    // Decomposition splits "é" into "e" and a combining accent; dropping the nonspacing marks then
    // leaves the bare letter.
    for (const QChar ch : nome.normalized(QString::NormalizationForm_D))
        if (ch.category() != QChar::Mark_NonSpacing)
            r += ch;
    return r.simplified().toUpper();
}

bool ValidaCNH(const QString &texto)
{
    QString d = SoNumeros(texto);
    // Leading zeros lost in a shorter number are put back, so that positions 1 to 9 exist and line
    // up with their weights.
    if (d.size() < 11)
        d = QString(11 - d.size(), u'0') + d;

    int soma1 = 0;
    for (int p = 1; p <= 9; ++p)
        soma1 += digit(d, p) * (11 - p);
    const int d1 = 11 - soma1 % 11; // 10 and 11 are kept as they are

    // The first check digit enters the second sum with weight 2, so it has to be computed before.
    int soma2 = 2 * d1;
    for (int p = 1; p <= 9; ++p)
        soma2 += digit(d, p) * (12 - p);
    const int r2 = soma2 % 11;
    const int d2 = r2 <= 1 ? 0 : 11 - r2;

    const int ultimos = d.right(2).toInt();
    return ultimos == d1 + 10 * d2;
}

bool ValidaCPF(const QString &texto)
{
    const QString t = texto.trimmed();
    if (t.isEmpty())
        return false;
    // Any other character would be stored and sent as typed.
    for (const QChar c : t)
        if (!(c >= u'0' && c <= u'9') && c != u'.' && c != u'-')
            return false;
    const QString d = SoNumeros(t);
    // Eleven equal digits satisfy the check-digit arithmetic (111.111.111-11 does), so they are
    // refused explicitly.
    if (d.size() != 11 || todosIguais(d))
        return false;

    int soma = 0;
    for (int i = 1; i <= 9; ++i)
        soma += digit(d, i) * (11 - i);
    // For 111.444.777-35 the first sum is 162, remainder 8, digit 3; the second, which includes
    // that 3, is 204, remainder 6, digit 5. A result of 10 or 11 counts as 0.
    int dv = 11 - soma % 11;
    if (dv >= 10)
        dv = 0;
    if (dv != digit(d, 10))
        return false;

    soma = 0;
    for (int i = 1; i <= 10; ++i)
        soma += digit(d, i) * (12 - i);
    dv = 11 - soma % 11;
    if (dv >= 10)
        dv = 0;
    return dv == digit(d, 11);
}

bool ValidaCNS(const QString &texto)
{
    if (texto.trimmed().isEmpty())
        return false;
    const QString d = SoNumeros(texto);
    if (d.size() != 15 || d == QString(15, u'0'))
        return false;

    const int primeiro = digit(d, 1);
    // Numbers starting with 7, 8 or 9 have no separate check digit: all fifteen digits, weighted
    // 15 down to 1, must add up to a multiple of 11.
    if (primeiro >= 7) {
        int soma = 0;
        for (int i = 1; i <= 15; ++i)
            soma += digit(d, i) * (16 - i);
        return soma % 11 == 0;
    }

    if (d.mid(11, 2) != QLatin1String("00"))
        return false;
    int soma = 0;
    for (int i = 1; i <= 11; ++i)
        soma += digit(d, i) * (16 - i);
    int dv = 11 - soma % 11;
    // A single digit cannot hold 10. The 1 in position 14 weighs 2, so remainder 1 plus 2 plus a
    // final 8 makes 11, hence the ending 18.
    if (dv == 10)
        return d.right(2) == QLatin1String("18");
    if (dv == 11)
        dv = 0;
    return d.right(2) == QLatin1Char('0') + QString::number(dv);
}

bool DataNascimentoValida(const QString &texto)
{
    // An impossible day such as 31/02/2000 parses to an invalid date and is refused; both limits
    // are inclusive.
    const QDate data = QDate::fromString(texto.trimmed(), QStringLiteral("dd/MM/yyyy"));
    return data.isValid() && data >= QDate(1900, 1, 1) && data <= QDate::currentDate();
}

QString TextoData(const QVariant &valor)
{
    if (valor.isNull())
        return QString();
    const QDate data = valor.toDate();
    int ano = 0, mes = 0, dia = 0;
    data.getDate(&ano, &mes, &dia);
    // An invalid date leaves the year at 0 and comes out here as an empty text; the array below
    // has room for exactly four year digits.
    if (ano < 1 || ano > 9999)
        return data.toString(QStringLiteral("dd/MM/yyyy"));
    // Written digit by digit: every date cell of a grid passes here, and the
    // format string is otherwise parsed again for each.
    const char16_t texto[10] = {
        char16_t(u'0' + dia / 10),         char16_t(u'0' + dia % 10),       u'/',
        char16_t(u'0' + mes / 10),         char16_t(u'0' + mes % 10),       u'/',
        char16_t(u'0' + ano / 1000),       char16_t(u'0' + ano / 100 % 10), char16_t(u'0' + ano / 10 % 10),
        char16_t(u'0' + ano % 10),
    };
    return QString(reinterpret_cast<const QChar *>(texto), 10);
}

QString TextoNumero(double valor, int casas)
{
    // Made once: every decimal cell of a grid or list passes here.
    static const QLocale brasil = [] {
        // The locale is fixed and grouping is off: 1234.5 gives "1234,5", which LeNumero reads
        // back whole, while a grouping point would be taken for the decimal one.
        QLocale l(QLocale::Portuguese, QLocale::Brazil);
        l.setNumberOptions(QLocale::OmitGroupSeparator);
        return l;
    }();
    return casas < 0 ? brasil.toString(valor, 'g', QLocale::FloatingPointShortest)
                     : brasil.toString(valor, 'f', casas);
}

QString TextoValor(const QVariant &valor)
{
    if (valor.isNull() || !valor.isValid())
        return QString();
    switch (valor.typeId()) {
    case QMetaType::QDate:
        return TextoData(valor);
    case QMetaType::QTime:
        return valor.toTime().toString(QStringLiteral("HH:mm:ss"));
    case QMetaType::QDateTime: {
        const QDateTime momento = valor.toDateTime();
        // Midnight is taken as a date without a time, so a moment at exactly 00:00:00 shows its
        // date alone.
        if (momento.time() == QTime(0, 0))
            return TextoData(momento.date());
        return momento.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    }
    case QMetaType::Double:
    case QMetaType::Float:
        return TextoNumero(valor.toDouble());
    default:
        return valor.toString();
    }
}

} // namespace Funcoes
