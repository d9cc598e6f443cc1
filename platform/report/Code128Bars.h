#pragma once

#include <QList>
#include <QString>

/** Reads the text of the labels' Code 128 barcode font (start, data, check
 *  and stop characters) back into symbol values, bar widths and the data it
 *  carries, so that the report engine paints the bars itself. */
namespace Code128Bars {

/** Symbol values (0–106) of font text; empty when a character is not a
 *  barcode character. The cp1252 codes (128, 145–152, 154–156 as Latin-1
 *  code points) and their Unicode forms are both accepted. */
QList<int> decode(const QString &fontText);

/** Widths of the bars and spaces (bar first), in modules, of the whole symbol
 *  including the final bar of the stop; empty when values is not a valid
 *  symbol (start, data, correct check value, stop). */
QList<int> modules(const QList<int> &values);

/** The data carried by a valid symbol: set-B characters or set-C digits. */
QString data(const QList<int> &values);

} // namespace Code128Bars
