/*
 * Reads, writes and looks up the tab-separated data of a form-letter merge. read decodes the
 * bytes, evens out the line ends and splits them into fields and records; write cleans each value
 * first, because the format has no quoting and a stray tab or line break would shift the columns.
 * value joins the two lists by column position.
 */
#include "platform/docs/MergeData.h"

#include "platform/Cp1252.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

namespace {

// Works on its own copy, so the caller's record keeps its tabs and line breaks.
QString cleanValue(QString v)
{
    // Done before the single characters, so that a CR LF pair becomes one blank and not two.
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
    // Runs only when no name matched exactly; the first match without regard to case wins.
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
    // The three bytes of the mark are left out, or they would become part of the first field's
    // name.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    // Accented Windows-1252 text is rarely valid UTF-8: a byte E9 followed by a plain letter is an
    // error, so the file is then read as Windows-1252.
    if (!utf8.hasError())
        return text;
    return Cp1252::decode(bytes);
}

QByteArray MergeData::encodeWindows1252(const QString &text)
{
    return Cp1252::encode(text);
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
    // CR LF pairs are single line feeds by now, so a lone CR counts as one line end.
    text.replace(u'\r', u'\n');
    QStringList lines = text.split(u'\n');
    // Only empty lines at the end are dropped. One in the middle stays as a record with a single
    // empty value.
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    if (lines.isEmpty() || lines.first().trimmed().isEmpty()) {
        if (error)
            *error = QStringLiteral("O arquivo de dados %1 não tem a linha dos nomes dos campos.")
                         .arg(path);
        return false;
    }
    // Empty values are kept: "a", two tabs and "b" give three columns, so later ones stay aligned.
    // data is first changed here, after the checks.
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
    // The file holds personal data: never written through a link planted at
    // its name (the save would write the link's target), readable by its
    // owner only.
    if (QFileInfo(path).isSymLink()) {
        if (error)
            *error = QStringLiteral("Não foi possível gravar o arquivo de dados %1: o caminho é um atalho.").arg(path);
        return false;
    }
    QSaveFile f(path);
    // The permissions are narrowed before any data is written, and the steps stop at the first
    // failure, so commit replaces the file only after a full write.
    if (!f.open(QIODevice::WriteOnly) || !f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        || f.write(encodeWindows1252(text)) < 0 || !f.commit()) {
        if (error)
            *error = QStringLiteral("Não foi possível gravar o arquivo de dados %1: %2")
                         .arg(path, f.errorString());
        return false;
    }
    return true;
}
