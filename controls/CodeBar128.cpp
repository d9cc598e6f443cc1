/*
 * Builds the string that a Code 128 barcode font prints; both encoders follow one pattern, a
 * weighted sum that begins with the start symbol's value and grows with the data, then that sum
 * modulo 103 as check symbol, then stop.
 */
#include "controls/CodeBar128.h"

namespace CodeBar128Nox {

namespace {
constexpr int startB = 104;
constexpr int startC = 105;
constexpr int stop = 106;

// Values 95 to 102 sit at cp1252 codes 145 to 152; these are their Unicode forms.
constexpr char16_t highValues[] = {0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC};
} // namespace

QChar symbolChar(int value)
{
    if (value == 0)
        return QChar(char16_t(0x20AC));
    if (value >= 1 && value <= 94)
        return QChar(char16_t(value + 32));
    if (value >= 95 && value <= 102)
        return QChar(highValues[value - 95]);
    if (value == startB)
        return QChar(char16_t(0x0161));
    if (value == startC)
        return QChar(char16_t(0x203A));
    if (value == stop)
        return QChar(char16_t(0x0153));
    return QChar();
}

QString Code128B(const QString &text)
{
    int sum = startB;
    for (qsizetype i = 0; i < text.size(); ++i)
        sum += int(i + 1) * (text.at(i).unicode() - 32);
    QString out;
    out.reserve(text.size() + 3);
    out += symbolChar(startB);
    out += text;
    // For "A" the sum is 104 + 1 * 33 = 137, and 137 % 103 = 34 prints as "B". The second modulo
    // brings a negative sum, possible with characters below the blank, into 0 to 102.
    out += symbolChar(((sum % 103) + 103) % 103);
    out += symbolChar(stop);
    return out;
}

QString Code128C(const QString &digits)
{
    const QString text = digits.size() % 2 ? QStringLiteral("0") + digits : digits;
    int sum = startC;
    QString out;
    out.reserve(text.size() / 2 + 3);
    out += symbolChar(startC);
    for (qsizetype k = 0; k + 1 < text.size(); k += 2) {
        // "123" was padded to "0123", so the pairs are 1 and 23: 105 + 1 * 1 + 2 * 23 = 152, and
        // 152 % 103 = 49 prints as "Q".
        const int value = text.at(k).digitValue() * 10 + text.at(k + 1).digitValue();
        out += symbolChar(value);
        sum += int(k / 2 + 1) * value;
    }
    out += symbolChar(sum % 103);
    out += symbolChar(stop);
    return out;
}

} // namespace CodeBar128Nox
