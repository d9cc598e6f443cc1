#pragma once

#include "release/SituacaoBolsa.h"

#include <QString>
#include <QVariantList>

class QDate;
class Recordset;

/** The statements that read a component with its donation (or received bag)
 *  and its movements, shared by the component status, the release status and
 *  the stock view so that all three judge the same columns. Every value is
 *  bound; '?' marks them. */
namespace ConsultaBolsa {

/** One row per movement of component ? (or one row with empty movement
 *  columns when it never moved), the newest movement row first; own
 *  components and received bags alike. Binds the code twice. Donations without
 *  a collection row or a blood type yet are found too. */
QString componente();

/** Own components of a bag label (?) or a code (?), each with its latest
 *  movement only (a fraction back from the ward gives way to an earlier one
 *  still given); received bags are not found. */
QString componentesPropriosComUltimoMovimento(bool porEtiqueta);

/** The own components of document ? (a transfusion, reservation or
 *  cession), one row per row of the document, ordered by component; a
 *  received bag has no donation to judge. The movement columns are the
 *  document's row, its destination left empty: for what the donation alone
 *  says (RegraBolsa::recusaDaDoacao). */
QString componentesDoDocumento();

/** The classifier's view of the current row of a statement above. */
LinhaBolsa linha(const Recordset &rs);

/** Condition (on BOLSA_ESTOQUE BE, DOACAO D left-joined, BOLSA_EMPRESTIMO BEM
 *  left-joined) that holds exactly when a component is in stock and usable at
 *  the blood bank: its movements leave it there (it never moved, or came
 *  back) and the classifier calls it 1 there, as ESTOQUE_AVALIA keeps it.
 *  Binds the reference date; the release cut-off is the database's own. */
QString condicaoEmEstoque();
/** The values condicaoEmEstoque() binds, for today. */
QVariantList valoresEmEstoque();

/** One row, one count: the components in stock today but for the mark of
 *  one exam, those that condicaoEmEstoque does not count and would count
 *  were the exam not marked (its results that reject the donation, its
 *  tests not done). Binds valoresRetidosPeloExame. */
QString retidosPeloExame();
QVariantList valoresRetidosPeloExame(int exame);

/** One row, one count: the components in stock today that an exam would
 *  hold, were it active and marked as rejecting from the donations of a
 *  date on: those whose result of it rejects, and those of donations of
 *  that date or later without an accepted result of it. Binds
 *  valoresRetidosPelaExigencia. */
QString retidosPelaExigencia();
QVariantList valoresRetidosPelaExigencia(int exame, const QDate &desde);

/** A result as stored, each character in it that is not printable Latin-1
 *  (a byte order mark, a zero-width space, a full-width or Cyrillic letter,
 *  a combining accent, a tag character) written out as "<U+FEFF>": read as
 *  the rule reads it, never as what it seems (TextoGuardado::escrito). */
QString comoGuardado(const QString &texto);

/** An exam's name as the rule's messages give it (the row of EXAME under
 *  alias exame): its description, or "Exame" and its code when it has
 *  none. Identifiers only, nothing bound. */
QString nomeDoExame(const QString &exame);

} // namespace ConsultaBolsa
