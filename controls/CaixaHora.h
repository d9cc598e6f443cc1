#pragma once

#include <QString>
#include <QTime>

class QLineEdit;

/** A box of a time of day: it shows the form ("hh:mm", which no one takes
 *  for a time typed) while empty, reads four digits as hours and minutes
 *  ("0810" is 08:10) and, as it is left, shows such digits in that form. */
namespace CaixaHora {

inline constexpr const char *Forma = "hh:mm";

void prepara(QLineEdit *caixa);

/** The time in texto ("hh:mm", "h:mm", "hh:mm:ss", "hhmm" or "hmm"); an
 *  invalid time when it is none of them. */
QTime le(const QString &texto);

} // namespace CaixaHora
