#pragma once

#include <QString>
#include <QtGlobal>

/** Label check digits, the identity-card test and the normalisation of
 *  Portuguese names and addresses. Pure functions: no state, no messages. */
namespace CodeBar128Nox {

/** Case conversion applied last by RemoveAcentos. */
enum ConversaoCaixa { vbUpperCase = 1, vbLowerCase = 2 };

/** The decimal text of numero followed by its bag-label check digit. */
QString DigitoEtiqueta(qint64 numero);

/** True when the identity-card number's last digit is its check digit
 *  (a text without digits counts as valid). */
bool ValidaRG(const QString &texto);

/** The text in upper case without the accents and apostrophes that names
 *  carry, then converted by conversao. */
QString RemoveAcentos(const QString &texto, ConversaoCaixa conversao);

/** The trimmed name with each connecting particle (da, de, do, das, dos, e)
 *  and its leading blank replaced by substituto. */
QString RemoveParticulas(const QString &nome, const QString &substituto);

/** The trimmed address with each street-type abbreviation (AV., R., JD. …)
 *  replaced by its full word (expandir) or removed. An abbreviation counts
 *  only at the start of a word, so "DR." keeps its R. */
QString AbreviaLogradouro(const QString &endereco, bool expandir);

} // namespace CodeBar128Nox

using CodeBar128Nox::AbreviaLogradouro;
using CodeBar128Nox::DigitoEtiqueta;
using CodeBar128Nox::RemoveAcentos;
using CodeBar128Nox::RemoveParticulas;
using CodeBar128Nox::ValidaRG;
