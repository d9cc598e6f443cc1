#include "platform/IniFile.h"

#include "platform/Cp1252.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>

namespace {

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

QString trimBlanks(QStringView s)
{
    qsizetype b = 0;
    qsizetype e = s.size();
    while (b < e && isBlank(s[b]))
        ++b;
    while (e > b && isBlank(s[e - 1]))
        --e;
    return s.mid(b, e - b).toString();
}

/** How a file's text is stored, so that a rewrite keeps it. */
enum class Encoding { Cp1252, Utf8, Utf8Bom, Utf16Le, Utf16Be };

/** The file's text. Besides Windows-1252, editors save these files as
 *  UTF-8 (with or without the mark) and UTF-16; a file whose settings were
 *  read as garbage would look versionless and be replaced by the template.
 *  NUL characters (a file padded after a crash) are dropped. */
QString decodeText(const QByteArray &bytes, Encoding *encoding)
{
    // UTF-16 without its mark shows as text with every other byte zero.
    const bool zeroOdd = bytes.size() >= 4 && bytes[0] != 0 && bytes[1] == 0 && bytes[2] != 0 && bytes[3] == 0;
    const bool zeroEven = bytes.size() >= 4 && bytes[0] == 0 && bytes[1] != 0 && bytes[2] == 0 && bytes[3] != 0;
    QString text;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        *encoding = Encoding::Utf8Bom;
        text = QString::fromUtf8(bytes.mid(3));
    } else if (bytes.startsWith("\xFF\xFE") || zeroOdd) {
        *encoding = Encoding::Utf16Le;
        QStringDecoder decoder(QStringDecoder::Utf16LE, QStringDecoder::Flag::Stateless);
        text = decoder.decode(bytes.startsWith("\xFF\xFE") ? bytes.mid(2) : bytes);
    } else if (bytes.startsWith("\xFE\xFF") || zeroEven) {
        *encoding = Encoding::Utf16Be;
        QStringDecoder decoder(QStringDecoder::Utf16BE, QStringDecoder::Flag::Stateless);
        text = decoder.decode(bytes.startsWith("\xFE\xFF") ? bytes.mid(2) : bytes);
    } else {
        // Windows-1252 text with accents is almost never valid UTF-8.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString asUtf8 = utf8.decode(bytes);
        const bool ascii = std::all_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) < 0x80; });
        if (!ascii && !utf8.hasError()) {
            *encoding = Encoding::Utf8;
            text = asUtf8;
        } else {
            *encoding = Encoding::Cp1252;
            text = Cp1252::decode(bytes);
        }
    }
    text.remove(QChar(0));
    return text;
}

QByteArray encodeText(const QString &text, Encoding encoding)
{
    switch (encoding) {
    case Encoding::Utf8:
        return text.toUtf8();
    case Encoding::Utf8Bom:
        return "\xEF\xBB\xBF" + text.toUtf8();
    case Encoding::Utf16Le:
        return "\xFF\xFE" + QByteArray(QStringEncoder(QStringEncoder::Utf16LE).encode(text));
    case Encoding::Utf16Be:
        return "\xFE\xFF" + QByteArray(QStringEncoder(QStringEncoder::Utf16BE).encode(text));
    case Encoding::Cp1252:
        break;
    }
    return Cp1252::encode(text);
}

/** Reads the file's lines, without their line ends (CR LF, LF or CR alone),
 *  into lines. An absent file has no lines; one that exists but cannot be
 *  read answers false with error (a writer must not replace it with its few
 *  new lines). */
bool readLines(const QString &fileName, QStringList *lines, QString *error = nullptr,
               Encoding *encoding = nullptr)
{
    lines->clear();
    Encoding found = Encoding::Cp1252;
    if (encoding)
        *encoding = found;
    QFile f(fileName);
    if (!f.exists())
        return true;
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    const QString text = decodeText(f.readAll(), &found);
    if (encoding)
        *encoding = found;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\r' && text[i] != u'\n')
            continue;
        lines->append(text.mid(start, i - start));
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines->append(text.mid(start)); // a last line without its line end
    return true;
}

bool writeText(const QString &fileName, const QStringList &lines, Encoding encoding, QString *error)
{
    QString text;
    for (const QString &line : lines)
        text += line + QLatin1String("\r\n");
    const QByteArray bytes = encodeText(text, encoding);
    QSaveFile f(fileName);
    // a locked or read-only folder still lets us rewrite the file itself
    f.setDirectWriteFallback(true);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        if (error)
            *error = f.errorString();
        return false;
    }
    return true;
}

/** A line break in a name or value would start a line of its own: another
 *  key, or another section, written by whoever chose the value. */
bool breaksLine(const QString &text)
{
    return text.contains(u'\r') || text.contains(u'\n') || text.contains(QChar(0));
}

/** The section name of a "[name]" line, or a null string for any other line. */
QString sectionOf(const QString &line)
{
    const QString t = trimBlanks(line);
    if (!t.startsWith(QLatin1Char('[')))
        return {};
    const qsizetype close = t.indexOf(QLatin1Char(']'));
    if (close < 0)
        return {};
    QString name = trimBlanks(QStringView(t).mid(1, close - 1));
    if (name.isNull())
        name = QLatin1String("");
    return name;
}

/** The trimmed key of a "key=value" or "key" line; empty for a blank line. */
QString keyOf(const QString &line)
{
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return trimBlanks(eq < 0 ? QStringView(line) : QStringView(line).left(eq));
}

QString valueOf(const QString &line)
{
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : trimBlanks(QStringView(line).mid(eq + 1));
}

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

/** Where a section's lines lie: its header line and one past its last line. */
struct SectionSpan
{
    qsizetype header = -1;
    qsizetype end = -1;
};

SectionSpan findSection(const QStringList &lines, const QString &section)
{
    const QString wanted = trimBlanks(section);
    SectionSpan span;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString name = sectionOf(lines.at(i));
        if (name.isNull())
            continue;
        if (span.header >= 0) {
            span.end = i;
            return span;
        }
        if (sameName(name, wanted))
            span.header = i;
    }
    if (span.header >= 0)
        span.end = lines.size();
    return span;
}

qsizetype findKey(const QStringList &lines, const SectionSpan &span, const QString &key)
{
    const QString wanted = trimBlanks(key);
    for (qsizetype i = span.header + 1; i < span.end; ++i) {
        const QString k = keyOf(lines.at(i));
        if (!k.isEmpty() && sameName(k, wanted))
            return i;
    }
    return -1;
}

/** The line of key in section, or -1 when the section or the key is absent. */
qsizetype findKey(const QStringList &lines, const QString &section, const QString &key)
{
    const SectionSpan span = findSection(lines, section);
    return span.header < 0 ? -1 : findKey(lines, span, key);
}

} // namespace

bool IniFile::writeLines(const QString &fileName, const QStringList &lines, QString *error)
{
    return writeText(fileName, lines, Encoding::Cp1252, error);
}

QString IniFile::value(const QString &fileName, const QString &section, const QString &key,
                       const QString &defaultValue, bool *found)
{
    if (found)
        *found = false;
    QStringList lines;
    readLines(fileName, &lines);
    const qsizetype at = findKey(lines, section, key);
    if (at < 0)
        return defaultValue;
    if (found)
        *found = true;
    return valueOf(lines.at(at)).left(MaxValueLength);
}

QStringList IniFile::keys(const QString &fileName, const QString &section)
{
    QStringList lines;
    readLines(fileName, &lines);
    const SectionSpan span = findSection(lines, section);
    QStringList out;
    for (qsizetype i = span.header + 1; span.header >= 0 && i < span.end; ++i) {
        const QString k = keyOf(lines.at(i));
        if (!k.isEmpty())
            out << k;
    }
    return out;
}

bool IniFile::setValue(const QString &fileName, const QString &section, const QString &key,
                       const QString &value, QString *error)
{
    if (breaksLine(section) || breaksLine(key) || breaksLine(value)) {
        if (error)
            *error = QStringLiteral("Seção, chave ou valor com quebra de linha não pode ser gravado em %1")
                         .arg(fileName);
        return false;
    }
    QStringList lines;
    Encoding encoding;
    if (!readLines(fileName, &lines, error, &encoding))
        return false;
    const QString sectionName = trimBlanks(section);
    const QString keyName = trimBlanks(key);
    const QString newValue = trimBlanks(value);
    const SectionSpan span = findSection(lines, sectionName);
    if (span.header < 0) {
        if (!lines.isEmpty() && !trimBlanks(lines.constLast()).isEmpty())
            lines << QString();
        lines << QLatin1Char('[') + sectionName + QLatin1Char(']');
        lines << keyName + QLatin1Char('=') + newValue;
        return writeText(fileName, lines, encoding, error);
    }
    const qsizetype at = findKey(lines, span, keyName);
    if (at >= 0) {
        const QString &old = lines.at(at);
        const qsizetype eq = old.indexOf(QLatin1Char('='));
        const QString keyPart = eq < 0 ? old : old.left(eq);
        lines[at] = keyPart + QLatin1Char('=') + newValue;
    } else {
        // after the section's last non-blank line, so the blank separator stays last
        qsizetype insertAt = span.end;
        while (insertAt > span.header + 1 && trimBlanks(lines.at(insertAt - 1)).isEmpty())
            --insertAt;
        lines.insert(insertAt, keyName + QLatin1Char('=') + newValue);
    }
    return writeText(fileName, lines, encoding, error);
}

bool IniFile::removeKey(const QString &fileName, const QString &section, const QString &key,
                        QString *error)
{
    QStringList lines;
    Encoding encoding;
    if (!readLines(fileName, &lines, error, &encoding))
        return false;
    const qsizetype at = findKey(lines, section, key);
    if (at < 0)
        return true;
    lines.removeAt(at);
    return writeText(fileName, lines, encoding, error);
}
