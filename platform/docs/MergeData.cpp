#include "platform/docs/MergeData.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

namespace {

// Windows-1252 differs from Latin-1 only in 0x80..0x9F; the five unassigned
// bytes map to the C1 control of the same number, as Windows itself does.
constexpr char16_t cp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

QString cleanValue(QString v)
{
    v.replace(QLatin1String("\r\n"), QLatin1String(" "));
    for (QChar &c : v) {
        if (c == u'\t' || c == u'\r' || c == u'\n')
            c = u' ';
    }
    return v;
}

} // namespace

QString MergeData::value(int record, const QString &field) const
{
    // Merge fields find their column regardless of letter case, as in a
    // word processor's merge.
    int column = fields.indexOf(field);
    for (int i = 0; column < 0 && i < fields.size(); ++i) {
        if (fields[i].compare(field, Qt::CaseInsensitive) == 0)
            column = i;
    }
    if (record < 0 || record >= records.size() || column < 0)
        return {};
    const QStringList &r = records[record];
    return column < r.size() ? r[column] : QString();
}

QString MergeData::decode(const QByteArray &bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    text.clear();
    text.reserve(bytes.size());
    for (char ch : bytes) {
        const uchar b = uchar(ch);
        text.append(b >= 0x80 && b <= 0x9F ? QChar(cp1252High[b - 0x80]) : QChar(b));
    }
    return text;
}

QByteArray MergeData::encodeWindows1252(const QString &text)
{
    QByteArray out;
    out.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            out.append(char(u));
            continue;
        }
        char mapped = '?';
        for (int i = 0; i < 32; ++i) {
            if (cp1252High[i] == u) {
                mapped = char(0x80 + i);
                break;
            }
        }
        out.append(mapped);
    }
    return out;
}

bool MergeData::read(const QString &path, MergeData *data, QString *error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Não foi possível abrir o arquivo de dados %1: %2")
                         .arg(path, f.errorString());
        return false;
    }
    QString text = decode(f.readAll());
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(u'\r', u'\n');
    QStringList lines = text.split(u'\n');
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    if (lines.isEmpty() || lines.first().trimmed().isEmpty()) {
        if (error)
            *error = QStringLiteral("O arquivo de dados %1 não tem a linha dos nomes dos campos.")
                         .arg(path);
        return false;
    }
    data->fields = lines.takeFirst().split(u'\t');
    data->records.clear();
    for (const QString &line : std::as_const(lines))
        data->records.append(line.split(u'\t'));
    return true;
}

bool MergeData::write(const QString &path, QString *error) const
{
    QStringList cleanFields;
    for (const QString &f : fields)
        cleanFields.append(cleanValue(f));
    QString text = cleanFields.join(u'\t') + QLatin1String("\r\n");
    for (const QStringList &r : records) {
        QStringList values;
        for (const QString &v : r)
            values.append(cleanValue(v));
        text += values.join(u'\t') + QLatin1String("\r\n");
    }
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(encodeWindows1252(text)) < 0 || !f.commit()) {
        if (error)
            *error = QStringLiteral("Não foi possível gravar o arquivo de dados %1: %2")
                         .arg(path, f.errorString());
        return false;
    }
    return true;
}
