#pragma once

#include <QDate>
#include <QString>
#include <QVariant>

/** Whether a person may give blood today: the site's rules of RESTRICAO
 *  (variable, operator, limit, rejection cause), the age and the interval
 *  rules of the reception, and the measurements the interval rules test.
 *  Everything reads the main database on gConexao; questions and messages
 *  go through Mensagens. */
namespace Elegibilidade {

/** Category imposed by a check: autologous only. */
inline const QString Autologa = QStringLiteral("AU - Autóloga");
/** Category imposed by a check: apheresis. */
inline const QString Aferese = QStringLiteral("AF - Aferese");
/** Caption of the reception window, the title of the checks' questions. */
inline const QString TituloRecepcao = QStringLiteral("Recepção de Doadores");

/** Evaluates the rule named variavel (any case) against valor (a number, a
 *  text that reads as one, or a text). Answers the rule's rejection cause
 *  when "valor CONDICAO VALOR" holds, 0 when it does not or the operator is
 *  none of = > >= < <= <>, and -1 (after a message) when the rule is missing
 *  or unreadable. A limit written with a decimal comma reads as a decimal. */
int VerificaRestricao(const QString &variavel, const QVariant &valor);

/** The limit text read as a number: optional sign, digits, a decimal point
 *  or comma, stopping at the first other character; 0 without digits. */
double leNumero(const QString &texto);

/** Age in whole years on hoje of someone born on nascimento; on the
 *  birthday itself the new year already counts. */
int Idade(const QDate &nascimento, const QDate &hoje = QDate::currentDate());

/** Days since the donor's latest valid collection of the kind, or the
 *  number of them in the period: tipo is INTERVALO, INTERVALO_AFERESE
 *  (days, 999 when none), INTERVALO_ANO, INTERVALO_ANO_AFERESE or
 *  INTERVALO_MES_AFERESE (counts); any other tipo gives 999. */
int FrequenciaDoacoes(const QString &tipo, int doador);

/** The age rules for a birth date "dd/MM/yyyy": outside them only an
 *  autologous donation may go on (asked). Answers whether the donation may
 *  go on and sets categoria to the imposed category ("" for none). A rule
 *  that cannot be read refuses (after its message). */
bool VerificaIdade(const QString &nascimento, QString *categoria,
                   const QDate &hoje = QDate::currentDate());

/** The age rules, then the interval and frequency rules of the donor's sex
 *  for normal and apheresis donations; asks what the donation is to be when
 *  a kind is restricted. Answers whether the donation may go on and sets
 *  categoria. A rule that cannot be read refuses (after its message). */
bool VerificaIntervalo(int doador, const QString &sexo, QString *categoria, const QString &nascimento,
                       const QDate &hoje = QDate::currentDate());

/** The under-age reminder for a birth date: under 18 asks whether the
 *  donor came with the person responsible, again while the answer is No. */
void AvisoMenorIdade(const QDate &nascimento, const QDate &hoje = QDate::currentDate());

} // namespace Elegibilidade
