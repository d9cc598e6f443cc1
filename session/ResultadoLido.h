#pragma once

#include <QString>
#include <QVariant>

/** What a donation holds for an exam, read one way by every document that
 *  prints it (the donor's card and report, the bag label, the transfusion
 *  printouts, the books): the stored result, an empty one a test not done;
 *  without a row, in a serology already typed, a test not done (an exam's
 *  default only fills the typist's grid, whose save stores it as a row);
 *  nothing before the serology is typed. Of an exam marked as rejecting,
 *  the database's judgement of that text comes with it. */
namespace ResultadoLido {

/** How a document and a window name a test not done. */
inline const QString TextoNaoRealizado = QStringLiteral("NÃO REALIZADO");

/** The judgement of the database (SOROLOGIA_JUIZO) of a marked exam's text. */
enum Juizo { SemJuizo = -1, Aceito = 0, NaoRealizado = 1, Rejeita = 2 };

/** The FROM clause a document reads one donation's exams through: every
 *  exam (EXAME), the donation's SOROLOGIA_REAGENTE row of it (left joined)
 *  and its DOACAO row, under the tables' own names; the donation's code is
 *  bound twice. */
QString tabelas();

/** SQL of the result: exame, sorologia and doacao are the aliases of the
 *  exam's EXAME row, the donation's SOROLOGIA_REAGENTE row of it (left
 *  joined) and its DOACAO row (by default the names tabelas() gives them).
 *  "NR." for a test not done; NULL before the serology is typed. */
QString sql(const QString &exame = QStringLiteral("EXAME"),
            const QString &sorologia = QStringLiteral("SOROLOGIA_REAGENTE"),
            const QString &doacao = QStringLiteral("DOACAO"));

/** SQL of the result as a document prints it: sql()'s, a test not done
 *  named TextoNaoRealizado. */
QString sqlImpresso(const QString &exame = QStringLiteral("EXAME"),
                    const QString &sorologia = QStringLiteral("SOROLOGIA_REAGENTE"),
                    const QString &doacao = QStringLiteral("DOACAO"));

/** SQL of the judgement of that result: NULL for an exam not marked. */
QString sqlJuizo(const QString &exame = QStringLiteral("EXAME"),
                 const QString &sorologia = QStringLiteral("SOROLOGIA_REAGENTE"),
                 const QString &doacao = QStringLiteral("DOACAO"));

/** The judgement read from the column sqlJuizo() gave. */
Juizo juizo(const QVariant &coluna);

/** Whether the text is a test not done ("NR." in any case, or nothing). */
bool naoRealizado(const QString &resultado);

/** How a window shows a result: a stored or default "NR." (in any case)
 *  in the words of TextoNaoRealizado, anything else as it is. */
QString mostrado(const QString &resultado);

/** The donation's hematocrit as the card and the serology window show it
 *  on the exam the register marks as the hematocrit: the number rounded,
 *  with "%"; empty without one. */
QString textoHematocrito(const QVariant &hematocrito);

/** SQL of the irregular antibody screen as the bag label reads it, in a
 *  document's words (sqlImpresso()): the exam whose report legend is "PAI";
 *  of two such exams, the one the donation holds a result of, else the one
 *  in use; NULL where there is no such exam. doacao is the alias of the
 *  donation's DOACAO row in the enclosing statement. */
QString sqlPai(const QString &doacao = QStringLiteral("DOACAO"));

} // namespace ResultadoLido
