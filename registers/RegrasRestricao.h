#pragma once

#include <QString>
#include <QStringList>

/** The eligibility rules the program asks for by name, and the limits their
 *  rows may hold. The evaluator finds a rule by its exact upper-case name and
 *  reads a numeric limit with a decimal point, so the register offers only
 *  these names and stores numeric limits in that form. */
namespace RegrasRestricao {

/** Every rule name the program evaluates, the ones kept per sex in both
 *  their HOMEM_ and MULHER_ forms. */
QStringList nomes();

/** Whether nome (any case, blanks around ignored) is one of nomes(). */
bool conhecida(const QString &nome);

/** Whether the rule compares a number (all but CDI, which compares the
 *  deferred-donor query's text). */
bool limiteNumerico(const QString &nome);

/** The limit as it is stored for rule nome: for a numeric rule the number
 *  typed with a decimal comma or point, written with a point ("37,5" gives
 *  "37.5"); any text for CDI. False with erro when the text is no number. */
bool normalizaLimite(const QString &nome, const QString &texto, QString *valor, QString *erro);

/** The numeric value of a stored limit as the evaluator reads it: the number
 *  at the start of the text, with a point as the decimal separator (0 when
 *  the text does not start with one). */
double leLimite(const QString &valor);

} // namespace RegrasRestricao
