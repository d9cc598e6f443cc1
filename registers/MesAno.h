#pragma once

#include <QDate>
#include <QString>

/** The month-and-year boxes of the supply batches: they show the month's
 *  Portuguese abbreviation and the year ("jan/2024") and take a month typed
 *  as its number, abbreviation or name, whatever the workstation's language. */
namespace MesAno {

/** "jan/2024" for any day of January 2024; empty for an invalid date. */
QString texto(const QDate &data);

/** The first day of the month typed: "03/2024", "3/2024", "mar/2024",
 *  "Mar./2024", "março/2024", "mar/24" (20yy), also with "-", "." or a blank
 *  between them. An invalid date when the text is none of these. */
QDate le(const QString &texto);

} // namespace MesAno
