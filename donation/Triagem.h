#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <functional>

/** The screening interview's rules over plain values: the checks before a
 *  save, the verdict of the eligibility rules and of the questionnaire, the
 *  deferral days, the volume to collect and the formatting of typed
 *  fields. The window reads its controls into these values and shows what
 *  they answer. */
namespace Triagem {

inline const QString Titulo = QStringLiteral("Triagem de Doadores");
inline const QString Chave = QStringLiteral("mnuDadTriagem");
inline const QString AguardandoEntrevista = QStringLiteral("Aguardando Entrevista");
inline const QString AguardandoHematocrito = QStringLiteral("Aguardando Hematócrito");
inline const QString Encerrada = QStringLiteral("Encerrada");
inline const QString NaoRealizada = QStringLiteral("9 - Doação não realizada");

/** Systolic and diastolic pressure of a text written "120/80"; both 0
 *  without a "/". */
struct Pressao
{
    int sistolica = 0;
    int diastolica = 0;
};
Pressao LePressao(const QString &texto);

/** A measure typed in its box as it is stored: 0 when the box is empty or
 *  holds no number (NumeroDigitado), never a number read in part. */
double Medida(const QString &texto);

/** What the checks before a save read: codes are the pickers' bound values
 *  (0 when none is chosen), texts what the boxes hold. */
struct Campos
{
    QString tipoDocumento;
    QString documento;
    QString nascimento;      ///< dd/MM/yyyy
    int profissao = 0;
    int cidade = 0;
    QString categoria;
    QString conclusao;       ///< "Sim", "Não" or ""
    QString bolsa;
    QString peso;
    QString altura;
    QString temperatura;
    QString pulso;
    QString pressao;
    int causa = 0;
    bool pedeDias = false;   ///< the days box is shown
    QString dias;
    QString primeiraVez;
};

/** The message of the first check that fails, "" when all pass. A save
 *  without a verdict is refused: it would close the donation. */
QString ValidaDados(const Campos &c);

/** The recorded values the eligibility rules are given. */
struct Sinais
{
    QString cdi;             ///< the deferred-donor outcome
    double peso = 0;
    int pulso = 0;
    Pressao pressao;
    double temperatura = 0;
};

/** Evaluates a rule by name with a value: its cause when the value meets
 *  it, 0 when not, -1 (after its own message) when it cannot be read. */
using Regra = std::function<int(const QString &, const QVariant &)>;

/** The cause of the eligibility rules: a cause chosen by hand wins without
 *  any rule; the deferred-donor rule runs while the donation waits for the
 *  interview or the haematocrit; the weight, pulse, pressure and
 *  temperature rules run on every acceptance ("Sim") and while it waits
 *  for the haematocrit. Answers the first rejecting cause, 0 when none,
 *  and -1 when a rule could not be read: the save must stop then. */
int VerificaRestricoes(const QString &fase, const QString &conclusao, int causaEscolhida,
                       const Sinais &s, const Regra &regra);

/** One question of the interview as the grid shows it. */
struct Questao
{
    QString resposta;        ///< the grid's answer
    QString rejeicao;        ///< the answer that rejects
    int causa = 0;           ///< 0 = the question rejects nobody
    QString tempo;           ///< the cause's TEMPO
};

/** The cause of the questionnaire: the first rejecting answer, unless a
 *  later one has a definitive cause; 0 when nothing rejects. */
int VerificaQuestionario(const QList<Questao> &questoes);

/** Whether a cause asks for the days of deferral: a temporary cause whose
 *  state code is not one of 2, 3, 4, 5, 6, 9, 98, 102. */
bool PedeDias(const QString &tempo, const QVariant &codigoSht);

/** Whole millilitres to collect for a weight in kg: 0 below 50 kg, else 9
 *  (men) or 8 (women) per kg, at most 450. */
int VolumeColeta(double peso, bool masculino);

/** The text of a box bound to coluna once the user leaves it. */
QString FormataCampo(const QString &coluna, const QString &texto);

/** Whether a closed donation whose cause is of grupo may be saved again. */
bool PodeSalvarEncerrada(const QString &grupo);

} // namespace Triagem
