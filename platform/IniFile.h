#pragma once

#include <QString>
#include <QStringList>

/** Reader and writer of private-profile INI files, with the rules the
 *  program's configuration relies on: section and key names match without
 *  regard to case, blanks around names and values are ignored, a missing key
 *  reads as the caller's default, a value is cut at 1,023 characters, the text
 *  is Windows-1252 with CR LF line ends. Files that editors saved as UTF-8
 *  (with or without its mark) or UTF-16, with LF or CR line ends, or with NUL
 *  characters are read too, and rewritten in their own encoding.
 *
 *  Writing edits the file in place: every other line keeps its text and its
 *  place; a changed key keeps its own spelling and padding before the "=". */
class IniFile
{
public:
    static constexpr int MaxValueLength = 1023;

    /** The value of key in section, or defaultValue when the file, the section
     *  or the key is absent. found, when given, tells which. */
    static QString value(const QString &fileName, const QString &section, const QString &key,
                         const QString &defaultValue = {}, bool *found = nullptr);

    /** The section's key names in file order (trimmed), empty when absent. */
    static QStringList keys(const QString &fileName, const QString &section);

    /** Writes key=value, creating the file, the section or the key when absent.
     *  An existing key's line is rewritten in place. False with error when the
     *  file cannot be written, or when the section, key or value holds a line
     *  break (it would add lines of its own). */
    static bool setValue(const QString &fileName, const QString &section, const QString &key,
                         const QString &value, QString *error = nullptr);

    /** Removes the key's line; an absent file, section or key is no error. */
    static bool removeKey(const QString &fileName, const QString &section, const QString &key,
                          QString *error = nullptr);

    /** Replaces the file with lines, Windows-1252, each ending in CR LF. False
     *  with error when the file cannot be written. */
    static bool writeLines(const QString &fileName, const QStringList &lines,
                           QString *error = nullptr);
};
