#pragma once

#include "platform/docs/DadosForm.h"
#include "session/ResultadoLido.h"

#include <QList>
#include <QString>
#include <QStringList>

class DbConnection;
class QWidget;

/** The word-processor documents of the reception for a closed donation:
 *  the exam report with its attachment (one printed page per confirmed
 *  exam) and the letter sent with the donor card. The templates are fetched
 *  for every print from the document address and filled by form-field name. */
namespace LaudoDoador {

inline const QString ModeloLaudo = QStringLiteral("ovd_recepcao_laudo_geral_do_doador.doc");
inline const QString ModeloAnexo = QStringLiteral("ovd_recepcao_laudo_exames.doc");
inline const QString ModeloCarta = QStringLiteral("ovd_recepcao_carta_enviar_carteira_doacao.doc");
/** The report field of the weak D exam: its typed result follows the D
 *  typing in FATOR_RH, and it fills no field of its own. */
inline const QString CampoDFraco = QStringLiteral("D_FRACO");

/** One exam of the report as read for the donation. */
struct ExameLaudo
{
    QString legendaLaudo;
    QString legendaGeral;
    int posicaoLaudo = 0;
    QString campo;
    QString resultado;        ///< trimmed, as ResultadoLido reads it ("NR.": not done)
    QString laudoResultado;   ///< the confirmation text
    QString resultadoDO, resultadoCO, resultadoZC;
    QString repeticaoDO, repeticaoCO, repeticaoZC;
    QString outros;
    ResultadoLido::Juizo juizo = ResultadoLido::SemJuizo;   ///< the database's, of a marked exam
};

/** The donor's and donation's identity fields the documents share. */
struct Identificacao
{
    QString sexo, nome, registro, nascimento, dataDoacao;
    QString endereco, bairro, cep, cidadeEstado;
    QString grupo, fator;
    QString dFraco;   ///< the weak D's typed result; empty when not typed
};

/** Reads the identity and the exams (every exam with a report legend) of a
 *  donation; false after a failed read (reported) or when it is not saved
 *  (vazia then true, nothing said). */
bool Le(int doacao, Identificacao *id, QList<ExameLaudo> *exames, DbConnection *db = nullptr, bool *vazia = nullptr);

/** The general report's fields in the order they are filled, and whether
 *  some result is confirmed (an attachment follows). */
DadosForm CamposLaudo(const Identificacao &id, const QList<ExameLaudo> &exames, bool *confirmado = nullptr);

/** The attachment page of one confirmed exam. */
DadosForm CamposAnexo(const Identificacao &id, const ExameLaudo &exame);

/** The eight fields of the letter sent with the card. */
DadosForm CamposCarta(const Identificacao &id);

/** Why the exam report is not issued for the donation, read now; empty when
 *  it is: a closed donation whose results, typed and checked, block the
 *  donor card (the card is issued otherwise). */
QString MotivoSemLaudo(int doacao);
/** The same for a window that knows whether the donation is closed and
 *  whether its card is released; reads only what is left to know. */
QString MotivoSemLaudo(int doacao, bool encerrada, bool carteiraLiberada);

/** The exams marked as rejecting that the report of the donation would
 *  leave out (no report legend or no report field), each one the donation
 *  has a result of or that is in use, by name; empty when none. */
QStringList ExamesForaDoLaudo(int doacao, DbConnection *db = nullptr);

/** Fetches, fills and prints the exam report and its attachment on the
 *  program's printer (no dialog; with no choice made, it is asked once,
 *  after the donation is read: a donation gone meanwhile is said, not asked
 *  about), every page into the same printer or PDF file; where it went is
 *  told in the status panel, and a report not made says why. History 13
 *  once every attachment page printed. A donation without a report is told
 *  why first, as one whose report would leave out an exam marked as
 *  rejecting: nothing is printed then. A wait shows while the word
 *  processor makes each part. */
void EmitirLaudo(int doacao, QWidget *parent);

/** Fetches, fills and prints the letter sent with the card. */
void EmitirCarEnvCarDoacao(int doacao, QWidget *parent);

} // namespace LaudoDoador
