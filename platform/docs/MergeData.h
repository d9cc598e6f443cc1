#pragma once

#include <QList>
#include <QString>
#include <QStringList>

/** The data file of a form-letter merge: a first line with the merge-field
 *  names, then one record per line, values separated by tabs, lines ending
 *  in CR LF, nothing quoted. Written in Windows-1252; read as UTF-8 when the
 *  file is valid UTF-8 (or has its mark), as Windows-1252 otherwise. */
class MergeData
{
public:
    QStringList fields;
    QList<QStringList> records;

    /** The value of a field (letter case ignored when no name matches
     *  exactly) in a record; empty when the record is short or the field
     *  unknown. */
    QString value(int record, const QString &field) const;

    static bool read(const QString &path, MergeData *data, QString *error = nullptr);
    /** Writes fields and records; tabs and line breaks inside values become
     *  blanks, characters Windows-1252 lacks become '?'. */
    bool write(const QString &path, QString *error = nullptr) const;

    static QString decode(const QByteArray &bytes);
    static QByteArray encodeWindows1252(const QString &text);
};
