#pragma once

#include <QString>

/** A stored text as the rules read it. A result is judged as it is written,
 *  character by character: a full-width "ＮＥＧ", a Cyrillic "Е", a combining
 *  accent, a direction mark or a tag character may make it look like what
 *  the rule does not take it for. Every reader that shows one (a grid, a
 *  refusal, a print) writes each such character out. */
namespace TextoGuardado {

/** Whether the character reads as itself on screen and paper: printable
 *  Latin-1 (a blank, the letters and signs of U+0020 to U+007E and U+00A0
 *  to U+00FF) but the soft hyphen, which shows nothing. */
bool legivel(char32_t c);

/** The text with every character that is not legivel written out as
 *  "<U+XXXX>" (four hexadecimal digits or more, beyond the first 65 536
 *  characters too): read as the rule reads it, never as what it seems. */
QString escrito(const QString &texto);

/** The text without the blanks around it, as the database's TRIM leaves
 *  it: any other space-like character (U+3000, U+2028) is part of it. */
QString aparado(const QString &texto);

} // namespace TextoGuardado
