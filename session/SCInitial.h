#pragma once

#include <QString>

/** The two private-profile routines under the INI access. Each remembers the
 *  last section and file it used (reading and writing separately), so that a
 *  caller may leave them out on the next call. */
namespace SCInitial {

/** The value of key; a missing key reads as empty. An empty section or file
 *  takes the remembered one. With an empty key, the section's key names
 *  separated by NUL characters. */
QString LeIni(const QString &key, const QString &section = {}, const QString &file = {});

/** Writes value under key; an empty value removes the key. An empty section
 *  or file takes the remembered one. True when the file was written. */
bool GravaIni(const QString &value, const QString &key, const QString &section = {},
              const QString &file = {});

} // namespace SCInitial
