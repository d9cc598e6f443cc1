#pragma once

#include <QString>

class Report;

/** The document's name for a file or a print job: its title, letters spaced
 *  out for print joined into their word ("A T E S T A D O" is "Atestado"),
 *  or the layout's name without its prefix; without the characters a file
 *  name cannot hold. */
QString nomeDoDocumento(const Report &report);
