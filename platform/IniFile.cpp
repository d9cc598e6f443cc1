#include "platform/IniFile.h"

#include "platform/Cp1252.h"

#include <QFile>
#include <QSaveFile>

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

/** Reads the file's lines, without their line ends, into lines. An absent
 *  file has no lines; one that exists but cannot be read answers false with
 *  error (a writer must not replace it with its few new lines). */
bool readLines(const QString &fileName, QStringList *lines, QString *error = nullptr)
{
    lines->clear();
    QFile f(fileName);
    if (!f.exists())
        return true;
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    const QString text = Cp1252::decode(f.readAll());
    *lines = text.split(QLatin1Char('\n'));
    if (!lines->isEmpty() && lines->constLast().isEmpty())
        lines->removeLast(); // the file's final line end
    for (QString &line : *lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    return true;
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
    QByteArray bytes;
    for (const QString &line : lines) {
        bytes += Cp1252::encode(line);
        bytes += "\r\n";
    }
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
    QStringList lines;
    if (!readLines(fileName, &lines, error))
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
        return writeLines(fileName, lines, error);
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
    return writeLines(fileName, lines, error);
}

bool IniFile::removeKey(const QString &fileName, const QString &section, const QString &key,
                        QString *error)
{
    QStringList lines;
    if (!readLines(fileName, &lines, error))
        return false;
    const qsizetype at = findKey(lines, section, key);
    if (at < 0)
        return true;
    lines.removeAt(at);
    return writeLines(fileName, lines, error);
}
