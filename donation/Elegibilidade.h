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

/** Age in whole years on hoje of someone born on nascimento; on the
 *  birthday itself the new year already counts. */
int Idade(const QDate &nascimento, const QDate &hoje = QDate::currentDate());

/** Days since the donor's latest valid collection of the kind, or the
 *  number of them in the period: tipo is INTERVALO, INTERVALO_AFERESE
 *  (days, 999 when none), INTERVALO_ANO, INTERVALO_ANO_AFERESE or
 *  INTERVALO_MES_AFERESE (counts); any other tipo gives 999. -1 when the
 *  read failed (after the data layer's message): callers must stop. */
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

/** What the age and interval rules leave a donor today, nothing asked. */
struct Restricoes
{
    bool lidas = true;       ///< false: a rule or a measurement could not be read (after its message)
    bool soAutologa = false; ///< only an autologous donation (the age, or both kinds restricted)
    bool semNormal = false;  ///< a normal donation restricted: autologous or apheresis only
    bool semAferese = false; ///< apheresis restricted: a normal donation only

    /** Whether the rules chose the category (the reception's box stays locked). */
    bool impoem() const { return soAutologa || semNormal; }
};

/** The age rules and, for a known donor (doador 1 or more), the interval
 *  rules of the sex, evaluated without a question. */
Restricoes RestricoesDoDoador(int doador, const QString &sexo, const QString &nascimento,
                              const QDate &hoje = QDate::currentDate());

/** Whether a category names an apheresis donation ("AFERESE" in capitals,
 *  as the interval measurements count it). */
bool ehAferese(const QString &categoria);
/** Whether a category names an autologous donation. */
bool ehAutologa(const QString &categoria);

/** Why a donation of categoria may not be saved under r ("" when it may);
 *  rules that could not be read refuse. */
QString CategoriaRecusada(const Restricoes &r, const QString &categoria);
/** The same for the donor's rules evaluated now: every save of a donation
 *  not yet collected asks it, so a category the rules imposed stays. */
QString CategoriaRecusada(int doador, const QString &sexo, const QString &nascimento, const QString &categoria,
                          const QDate &hoje = QDate::currentDate());

/** Whether donation doacao has a collection with a bag label: 1 yes, 0 no,
 *  -1 when the read failed. */
int Coletada(int doacao);

/** The check every save of donation doacao (below 1: a new one) runs inside
 *  its transaction: before the collection the category must be one the
 *  donor's rules allow today; after it nothing is checked. "" when the save
 *  may go on, else why not. */
QString ConfereCategoria(int doacao, int doador, const QString &sexo, const QString &nascimento,
                         const QString &categoria);

/** The under-age reminder for a birth date: under 18 asks whether the
 *  donor came with the person responsible, again while the answer is No. */
void AvisoMenorIdade(const QDate &nascimento, const QDate &hoje = QDate::currentDate());

} // namespace Elegibilidade
