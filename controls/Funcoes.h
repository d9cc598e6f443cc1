#pragma once

#include <QString>
#include <QVariant>

#include <utility>

class QWidget;

/** Document-number tests, the digits of a typed number and a date field as
 *  the windows show it. Pure functions:
 *  no state, no messages (the bag lookup PesquisaBolsa lives in
 *  PesquisaBolsa.h). */
namespace Funcoes {

/** The characters 0 to 9 of texto, in their order. */
QString SoNumeros(const QString &texto);

/** True when texto is not empty and holds nothing but the characters 0 to 9
 *  (no blanks, no sign). */
bool SoDigitos(const QString &texto);

/** A document number as it is kept (an identity card's, a chart's): its
 *  letters in upper case (a state's initials, a check letter X), its digits,
 *  points, dashes, slashes and blanks as typed. Never formatted as a name. */
QString FormataDocumento(const QString &texto);

/** The leading number of a typed text: blanks around it skipped, an optional
 *  sign, digits with one decimal point or comma, up to the first other
 *  character; 0 without digits. */
double LeNumero(const QString &texto);

/** The number a user typed, read as it is stored (CabeNaColuna's one
 *  reader): the Brazilian form ("1.234,5") or the plain one ("472.5");
 *  false, and valor untouched, for an empty text or anything else. */
bool NumeroDigitado(const QString &texto, double *valor);

/** A name as two are compared: without accents, in capitals, blanks
 *  around it dropped and repeated blanks within it made one ("José  carlos"
 *  is "JOSE CARLOS"). */
QString NomeComparavel(const QString &nome);

/** True when the driving-licence number's last two digits match its check
 *  digits. */
bool ValidaCNH(const QString &texto);

/** True when texto holds a valid CPF: eleven digits with their check
 *  digits, written with nothing but the usual dots and dash besides
 *  (surrounding blanks ignored). */
bool ValidaCPF(const QString &texto);

/** True when texto (dd/MM/yyyy) is a birth date a person can have: an
 *  existing day from 01/01/1900 up to today. */
bool DataNascimentoValida(const QString &texto);

/** True when texto holds a valid national health card number (15 digits). */
bool ValidaCNS(const QString &texto);

/** A date field as the windows show it (dd/MM/yyyy); empty for NULL. */
QString TextoData(const QVariant &valor);

/** A decimal as the program shows and prints it, in the Brazilian form
 *  whatever the machine's locale: a decimal comma and no thousands
 *  separator, so that the text reads back as typed; casas below 0: the
 *  decimals the value has. */
QString TextoNumero(double valor, int casas = -1);

/** A value read from a record as the windows show it: a date as TextoData
 *  (with its time when it has one), a decimal as TextoNumero, anything else
 *  its own text; empty for NULL. */
QString TextoValor(const QVariant &valor);

} // namespace Funcoes

using Funcoes::LeNumero;
using Funcoes::NomeComparavel;
using Funcoes::NumeroDigitado;
using Funcoes::SoDigitos;
using Funcoes::SoNumeros;
using Funcoes::TextoData;
using Funcoes::TextoNumero;
using Funcoes::TextoValor;
using Funcoes::ValidaCNH;
using Funcoes::ValidaCNS;
using Funcoes::ValidaCPF;
using Funcoes::DataNascimentoValida;

/** A control given its object name (the name tests and the binder find it
 *  by), for building windows in one expression. */
template<class T>
T *nomeia(T *w, const QString &nome)
{
    w->setObjectName(nome);
    return w;
}

/** A new control of type T, child of pai and named nome; the arguments
 *  before the parent (a label's text, a frame's title) follow the name. */
template<class T, class... Antes>
T *novo(QWidget *pai, const QString &nome, Antes &&...antes)
{
    return nomeia(new T(std::forward<Antes>(antes)..., pai), nome);
}
