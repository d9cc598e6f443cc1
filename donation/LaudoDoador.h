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

/** The report's field that lists, one a line, each exam without a field of
 *  its own in the template: an exam added to the panel after the template
 *  was made is on the report without the template being edited. */
inline const QString CampoExames = QStringLiteral("EXAMES");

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
    QString descricao{};      ///< the register's name, for an exam without a report legend
    bool rejeita = false;     ///< marked as blocking the card
};

/** The unit that issues the documents, from its register (Parâmetros >
 *  Configurações Gerais): what a paper names of its service. */
struct Unidade
{
    QString nome, endereco, telefone, cnpj;
    QString responsavel;   ///< the responsible physician, with the CRM
    QString medico, crm;   ///< the physician's name and CRM as registered
};

/** The unit of the program (gUnidade) from its register; false after a
 *  failed read (reported). A unit without a register is all empty. */
bool LeUnidade(Unidade *u, DbConnection *db = nullptr);

/** Why no exam report can be signed for the unit: its responsible physician
 *  (with the CRM), phone or CNPJ is missing, each named where it is filled;
 *  empty when all are there. */
QString SemResponsavel(const Unidade &u);

/** The donor's and donation's identity fields the documents share. */
struct Identificacao
{
    QString sexo, nome, registro, nascimento, dataDoacao;
    QString endereco, bairro, cep, cidadeEstado;
    QString grupo, fator;
    QString dFraco;   ///< the weak D's typed result; empty when not typed
    Unidade unidade;
};

/** Reads the identity, the unit and the exams (every exam with a report
 *  legend, and every exam marked as rejecting that the donation has a result
 *  of or that is in use) of a donation; false after a failed read (reported)
 *  or when it is not saved (vazia then true, nothing said). */
bool Le(int doacao, Identificacao *id, QList<ExameLaudo> *exames, DbConnection *db = nullptr, bool *vazia = nullptr);

/** The general report's fields in the order they are filled, each exam in
 *  its own field, and whether some result is confirmed (an attachment
 *  follows). */
DadosForm CamposLaudo(const Identificacao &id, const QList<ExameLaudo> &exames, bool *confirmado = nullptr);
/** The same for a template holding the fields named in modelo, and only
 *  those: an exam whose field the template lacks goes to the list of
 *  CampoExames, and the unit's fields (UNIDADE, UNIDADE_ENDERECO,
 *  UNIDADE_TELEFONE, UNIDADE_CNPJ, RESPONSAVEL) are filled where held. */
DadosForm CamposLaudo(const Identificacao &id, const QList<ExameLaudo> &exames, const QStringList &modelo,
                      bool *confirmado = nullptr);

/** The attachment page of one confirmed exam. */
DadosForm CamposAnexo(const Identificacao &id, const ExameLaudo &exame);

/** The fields of the letter sent with the card: the donor's address, the
 *  salutation by the donor's sex ("Saudacao") and the unit that signs it;
 *  with modelo, only the fields the template holds. */
DadosForm CamposCarta(const Identificacao &id, const QStringList &modelo = {});
/** "Prezado doador", "Prezada doadora", or "Prezado(a) doador(a)" when the
 *  sex is not recorded. */
QString Saudacao(const QString &sexo);

/** Why the exam report is not issued for the donation, read now; empty when
 *  it is: a closed donation whose results, typed and checked, block the
 *  donor card (the card is issued otherwise), of a unit that names who
 *  stands behind the report (SemResponsavel). */
QString MotivoSemLaudo(int doacao);
/** The same for a window that knows whether the donation is closed and
 *  whether its card is released; reads only what is left to know. */
QString MotivoSemLaudo(int doacao, bool encerrada, bool carteiraLiberada);

/** The exams marked as rejecting that a template holding the fields named
 *  in modelo would leave out (no field of their own in it, and no list
 *  CampoExames), by name; empty when none. */
QStringList ExamesForaDoModelo(const QList<ExameLaudo> &exames, const QStringList &modelo);

/** Fetches, fills and prints the exam report and its attachment on the
 *  program's printer (no dialog; with no choice made, it is asked once,
 *  after the donation is read: a donation gone meanwhile is said, not asked
 *  about), every page into the same printer or PDF file; where it went is
 *  told in the status panel, and a report not made says why. History 13
 *  once the report printed whole, with every attachment page it points
 *  to. A donation without a report is told
 *  why first, as one whose template would leave out an exam marked as
 *  rejecting: nothing is printed then. A wait shows while the word
 *  processor makes each part. */
void EmitirLaudo(int doacao, QWidget *parent);

/** Fetches, fills and prints the letter sent with the card. */
void EmitirCarEnvCarDoacao(int doacao, QWidget *parent);

} // namespace LaudoDoador
