#pragma once

#include <QString>
#include <QVariant>

#include <memory>

class QLineEdit;
class Recordset;

/** The donor's registration number is written one way wherever it is shown
 *  or printed: the number as stored, a point and the year's two digits
 *  ("301.26", "12.07"). The windows that show it in two boxes (number and
 *  year, a point between them) show the same parts. */
namespace RegistroDoador {

/** "301.26"; the number alone when the donor has no year; empty without a
 *  number. */
QString texto(const QVariant &numero, const QVariant &ano);
/** The number's part: as stored, never padded; empty for none. */
QString numero(const QVariant &numero);
/** The year's part: at least two digits ("07"); empty for none. */
QString ano(const QVariant &ano);

/** The year's part as typed in its box, as it is stored: its two digits (a
 *  year of this century typed whole, "2026", is "26"); null for an empty
 *  box. Any other text is no year of a registration: erro says so and the
 *  answer is null. */
QVariant anoDigitado(const QString &texto, QString *erro);

/** texto() as a select's column over the columns CODIGO_NR and CODIGO_ANO
 *  of tabela (the table or its alias), for the lists the database builds;
 *  NULL without a number. */
QString sql(const QString &tabela = QStringLiteral("DOADOR"));

/** texto() of the donor at the current row of doador (its columns
 *  CODIGO_NR and CODIGO_ANO); empty without one. */
QString texto(const std::shared_ptr<Recordset> &doador);

/** Shows the registration in its two boxes. */
void mostra(QLineEdit *caixaNumero, QLineEdit *caixaAno, const QVariant &numero, const QVariant &ano);
/** Shows the registration of the donor at the current row of doador; empty
 *  boxes without one. */
void mostra(QLineEdit *caixaNumero, QLineEdit *caixaAno, const std::shared_ptr<Recordset> &doador);
/** The two boxes of a window where the registration is only shown: nothing
 *  typed enters them, and they look it (the window's colour behind the
 *  text, as a label's). */
void soLeitura(QLineEdit *caixaNumero, QLineEdit *caixaAno);

} // namespace RegistroDoador
