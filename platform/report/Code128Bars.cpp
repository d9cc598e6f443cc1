/*
 * Reads text written for a Code 128 barcode font back into symbol values, and from those gives
 * either bar widths for drawing or the encoded data. decode comes first; its list goes to modules
 * or data, which both check it with valid and return nothing when it is not a complete symbol. A
 * list runs start, data, check value, stop.
 */
#include "platform/report/Code128Bars.h"

namespace Code128Bars {

namespace {
// These values also index patterns, where stop is the one entry with seven widths instead of six.
constexpr int startA = 103, startB = 104, startC = 105, stop = 106;

// Bar and space widths of every symbol value, in modules (ISO/IEC 15417).
const char *const patterns[107] = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212", "221213",
    "221312", "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211", "221132",
    "221231", "213212", "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211",
    "212123", "212321", "232121", "111323", "131123", "131321", "112313", "132113", "132311", "211313",
    "231113", "231311", "112133", "112331", "132131", "113123", "113321", "133121", "313121", "211331",
    "231131", "213113", "213311", "213131", "311123", "311321", "331121", "312113", "312311", "332111",
    "314111", "221411", "431111", "111224", "111422", "121124", "121421", "141122", "141221", "112214",
    "112412", "122114", "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111",
    "111242", "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211", "212141",
    "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311", "113141",
    "114131", "311141", "411131", "211412", "211214", "211232", "2331112"};

// The special characters are accepted both as Windows-1252 codes and as the Unicode characters
// those codes stand for: 150 and U+2013 both give 100. Anything unknown gives -1.
int valueOf(char16_t c)
{
    if (c == 32)
        return 0; // a set-B blank written as itself
    if (c >= 33 && c <= 126)
        return c - 32;
    switch (c) {
    case 128: case 0x20AC: return 0;
    case 145: case 0x2018: return 95;
    case 146: case 0x2019: return 96;
    case 147: case 0x201C: return 97;
    case 148: case 0x201D: return 98;
    case 149: case 0x2022: return 99;
    case 150: case 0x2013: return 100;
    case 151: case 0x2014: return 101;
    case 152: case 0x02DC: return 102;
    case 154: case 0x0161: return startB;
    case 155: case 0x203A: return startC;
    case 156: case 0x0153: return stop;
    default: return -1;
    }
}

bool valid(const QList<int> &v)
{
    if (v.size() < 3 || v.last() != stop || v.first() < startA || v.first() > startC)
        return false;
    // The check value is the start value plus each data value times its position, modulo 103. For
    // 105, 12, 34 that is 105 + 12 + 68 = 185, so 82 must come before the stop.
    int sum = v.first();
    for (qsizetype i = 1; i + 2 < v.size(); ++i) {
        // A start or stop value among the data is refused.
        if (v[i] > 102)
            return false;
        sum += int(i) * v[i];
    }
    return v[v.size() - 2] == sum % 103;
}
} // namespace

QList<int> decode(const QString &fontText)
{
    QList<int> values;
    for (QChar c : fontText) {
        const int v = valueOf(c.unicode());
        // One unknown character rejects the whole text, since a symbol with a gap would be
        // misread.
        if (v < 0)
            return {};
        values << v;
    }
    return values;
}

QList<int> modules(const QList<int> &values)
{
    // Checked before the values are used as indexes into patterns.
    if (!valid(values))
        return {};
    QList<int> widths;
    // Six widths per value and one more for the stop: the five values 105, 12, 34, 82, 106 give
    // 31.
    widths.reserve(values.size() * 6 + 1);
    // Widths alternate bar and space, beginning with a bar.
    for (int v : values)
        for (const char *p = patterns[v]; *p; ++p)
            widths << (*p - '0');
    return widths;
}

QString data(const QList<int> &values)
{
    if (!valid(values))
        return {};
    QString out;
    const bool setC = values.first() == startC;
    for (qsizetype i = 1; i + 2 < values.size(); ++i) {
        // In set C a value holds two digits, so 5 has to become "05"; otherwise 33 becomes "A",
        // code 65.
        if (setC)
            out += QStringLiteral("%1").arg(values[i], 2, 10, QLatin1Char('0'));
        else
            out += QChar(char16_t(values[i] + 32));
    }
    return out;
}

} // namespace Code128Bars
