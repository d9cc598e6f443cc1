#pragma once

#include <QByteArray>
#include <QString>

/** Windows-1252 text, the single-byte code page of the INI file and of the
 *  other files the program exchanges with Windows tools. Qt 6 has no codec
 *  for it without ICU, so the table lives here. */
namespace Cp1252 {

/** Decodes bytes; the five bytes the code page leaves undefined map to the
 *  control characters of the same value, so every byte round-trips. */
QString decode(const QByteArray &bytes);

/** Encodes text; a character outside the code page becomes '?'. */
QByteArray encode(const QString &text);

/** The byte of one character, or -1 when the code page has no such character. */
int code(QChar c);

} // namespace Cp1252
