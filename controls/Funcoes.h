#pragma once

#include <QString>
#include <QVariant>

/** Document-number tests, the digits of a typed number and a date field as
 *  the windows show it. Pure functions:
 *  no state, no messages (the bag lookup PesquisaBolsa lives in
 *  PesquisaBolsa.h). */
namespace Funcoes {

/** The characters 0 to 9 of texto, in their order. */
QString SoNumeros(const QString &texto);

/** True when the driving-licence number's last two digits match its check
 *  digits. */
bool ValidaCNH(const QString &texto);

/** True when texto holds a valid CPF (eleven digits, dots and dashes allowed). */
bool ValidaCPF(const QString &texto);

/** True when texto holds a valid national health card number (15 digits). */
bool ValidaCNS(const QString &texto);

/** A date field as the windows show it (dd/MM/yyyy); empty for NULL. */
QString TextoData(const QVariant &valor);

} // namespace Funcoes

using Funcoes::SoNumeros;
using Funcoes::TextoData;
using Funcoes::ValidaCNH;
using Funcoes::ValidaCNS;
using Funcoes::ValidaCPF;

/** A control given its object name (the name tests and the binder find it
 *  by), for building windows in one expression. */
template<class T>
T *nomeia(T *w, const QString &nome)
{
    w->setObjectName(nome);
    return w;
}
