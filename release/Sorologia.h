#pragma once

#include "platform/db/Recordset.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class DbConnection;

/** The rules of a donation's serology sign-off: which statement each exam row
 *  of the result grid needs, the phase and history code each request leads
 *  to, who may make which request in which phase, and the save itself (one
 *  transaction that re-reads the donation under a lock and judges there). */
namespace Sorologia {

inline const QString AguardandoSorologia = QStringLiteral("Aguardando Sorologia");
inline const QString AguardandoConferencia = QStringLiteral("Aguardando conferência");
inline const QString AguardandoEnvio = QStringLiteral("Aguardando Envio SHT");
inline const QString AguardandoColeta = QStringLiteral("Aguardando Coleta");
inline const QString AguardandoHematocrito = QStringLiteral("Aguardando Hematócrito");
inline const QString Encerrada = QStringLiteral("Encerrada");

/** What a save was asked for: the typist's save, the conference, the send
 *  to the state system or the reopening of a checked serology. */
enum class Pedido { Digitacao, Conferencia, Envio, Reabertura };

/** One row of the result grid: the exam and the texts of grid columns 2 to
 *  11 (celulas[0] is the result, celulas[1] "DO" … celulas[9] "Laudo"). */
struct LinhaExame
{
    int exame = 0;
    QString nome;
    QString padrao;   ///< the exam's default result; empty when it has none
    int reagente = 0; ///< code of the stored result row; 0 when none was loaded
    /** The row shows a value of the donation (the hematocrit), not a result:
     *  it is kept in the donation, never in a result row. */
    bool espelho = false;
    /** The row shows a test not done of a typed donation that holds no
     *  result of the exam, as loaded: nothing is stored of it. */
    bool semResultado = false;
    QStringList celulas;

    QString celula(int coluna) const { return celulas.value(coluna - 2); }
};

enum class Acao { Nenhuma, Insere, Atualiza, Exclui };

/** A row differs from its exam's default: a result other than the default,
 *  or anything in columns 3 to 11. */
bool mudou(const LinhaExame &linha);
/** The statement a row needs: a row is kept while it differs from its exam's
 *  default (an exam without one: while anything is typed in it), never for
 *  a value of the donation shown in the grid. guardaComoMostrado stores the
 *  row as shown, its default included, and never deletes it (emptied, it
 *  stores an empty result): the save asks it for every exam in use, so
 *  that what was shown is what is stored, judged and printed (of an exam
 *  that rejects, a missing row is a test not done). */
Acao acao(const LinhaExame &linha, bool guardaComoMostrado = false);

/** Stem-cell collections: their serology precedes the collection and they
 *  never go to the state system from here. */
bool cph(const QString &categoria);

/** The phase a request leaves the donation in. */
QString novaFase(Pedido pedido, bool categoriaCph);
/** The history code of a request made in phase faseAnterior: 7 ("Sorologia
 *  digitada") for the first typing, 10 ("Sorologia alterada") for a later
 *  typist's save. */
int historico(Pedido pedido, const QString &faseAnterior);

/** The state of the donation a request is judged on (read again inside the
 *  save). Employee codes: 0 when nobody. */
struct Estado
{
    QString fase;
    int digitador = 0;
    int conferente = 0;
    bool categoriaCph = false;
    bool processamentoFechado = false;
};

/** Why the request may not be made, or empty when it may. */
QString recusa(Pedido pedido, const Estado &estado, int funcionario, bool direitoReabrir);

/** Whether the conference is offered to the employee in that state, as the
 *  window shows it. */
bool ofereceConferencia(const Estado &estado, int funcionario);
/** Whether the send is offered in that state. */
bool ofereceEnvio(const Estado &estado);

/** What a window loaded of what its save must not write over: the save
 *  compares it with what is stored, read in its transaction. */
struct Carga
{
    bool lida = false;   ///< false: nothing loaded to compare (a save built by a program)
    QVariantMap doacao;  ///< the donation's row as read, by column name (upper case)
    int bloqueado = 0;   ///< the donor's block flag (0 or 1)
    QString segmento;
    /** The stored result rows of the exams the grid shows, by exam: the
     *  texts of grid columns 2 to 11. An exam without a row is absent. */
    QHash<int, QStringList> resultados;
};

/** Everything a save writes besides the donation row's own fields. */
struct Gravacao
{
    int doacao = 0;
    int doador = 0;
    Pedido pedido = Pedido::Digitacao;
    QString faseCarregada;  ///< the phase the window loaded
    int funcionario = 0;    ///< the logged-in user's employee (0: none)
    bool direitoReabrir = false;
    int bloqueado = 0;      ///< the donor's block flag (0 or 1) as the window shows it
    QString segmento;       ///< as the window shows it
    QList<LinhaExame> exames;
    RecordsetPtr rsDoacao;  ///< the window's DOACAO row, its controls written into it
    /** The serology's steps on the donation when the window loaded it
     *  (passos()); -1: not compared. */
    int passosCarregados = -1;
    /** The user said yes to julgaCausa's question on the cause saved. */
    bool causaConfirmada = false;
    /** What the window loaded. */
    Carga carga;
};

/** How many serology steps (typing, conference, send, reopening) the
 *  donation's history holds; -1 when it cannot be read. A step saved by
 *  another workstation since a load shows here even when it left the
 *  phase as it was (a conference registered again). */
int passos(DbConnection *db, int doacao);

/** The save, in one transaction on db: re-reads the donation with a lock
 *  (another workstation's step since the load, or one still holding the
 *  row, refuses the save: load it again), judges the request there (a
 *  changed date of a collected donation is refused) and writes what the
 *  request is for.
 *
 *  Whatever the request, what the window loaded (Gravacao::carga) is
 *  compared with what is stored: the donation's fields the typist saves,
 *  the donor's block, the bag segment and the results of the exams the
 *  grid shows. A conference and a send, which write none of it yet sign
 *  or send it, compare what the window shows as well. Anything that
 *  differs refuses the save, writing nothing; alteradas names each
 *  difference ("HIV (NEG → POS)", "Grupo Sanguíneo") and erro says so.
 *
 *  A typing (or the reopening's) writes the donation row with its new
 *  phase and people, the donor's block and the bag segment only when the
 *  window changed them from what it loaded, every result the grid shows
 *  of an exam in use as shown (its default included), the history row
 *  and the exam-report letter flag. A conference writes the sign-off
 *  alone: the checker, the phase, its history row; it is refused while an
 *  exam that rejects was not done (naoRealizados). A send writes the
 *  sender and the phase (its history waits for the state system:
 *  registraEnvio), and the letter flag a closed donation asks.
 *
 *  A result that rejects the donation (primeiroReagente), typed or left as
 *  the default shows it, saved without a cause of rejection refuses the
 *  save, whatever was asked, and sets pedeCausa; so does a cause that
 *  julgaCausa refuses. A cause it asks about, not confirmed
 *  (Gravacao::causaConfirmada), refuses the save with its question in erro
 *  and in perguntaCausa.
 *
 *  False, rolled back, with the message in erro; novaFase receives the
 *  phase written. db is the shared connection (gConexao's), on which the
 *  card rule reads. */
bool Grava(DbConnection *db, const Gravacao &g, QString *erro, QString *novaFase = nullptr,
           bool *pedeCausa = nullptr, QString *perguntaCausa = nullptr, QStringList *alteradas = nullptr);

/** A result of the donation that rejects it: the exam's name and the result
 *  as stored, a format or control character in it written out
 *  (ConsultaBolsa::comoGuardado). Empty exam: the donation holds none. */
struct Reagente
{
    QString exame;
    QString resultado;
};

/** The donation's first result (in the register's order) outside the
 *  accepted ones of an exam that rejects, read on db (inside a save, what
 *  its transaction sees); false, with the database's text in erro, when it
 *  cannot be read. */
bool primeiroReagente(DbConnection *db, int doacao, Reagente *reagente, QString *erro);

/** The refusal of a save that leaves such a result without a cause of
 *  rejection. */
QString msgReagenteSemCausa(const Reagente &reagente);

/** Every result of the donation that rejects it, in the register's order
 *  (the first is primeiroReagente's), read on db; false, with the
 *  database's text in erro, when they cannot be read. */
bool reagentes(DbConnection *db, int doacao, QList<Reagente> *lista, QString *erro);

/** The results as "exam (result)", comma separated. */
QString listaReagentes(const QList<Reagente> &lista);

/** How a cause of rejection stands to the donation's results that reject it. */
struct CausaDoReagente
{
    enum class Juizo { Aceita, Recusada, Pergunta };
    Juizo juizo = Juizo::Aceita;
    QString texto; ///< the refusal (Recusada) or the question to confirm (Pergunta)
};

/** Judges causa (a code of CAUSA_REJEICAO) against the donation's results
 *  that reject it, as db reads them (inside a save, as its transaction
 *  wrote them): the self-exclusion is refused as the cause of such a
 *  result; a cause of the group "Sorologia" whose description names an
 *  exam of the register and none of those results is a question naming
 *  both. False, with the database's text in erro, when they cannot be read. */
bool julgaCausa(DbConnection *db, int doacao, int causa, CausaDoReagente *juizo, QString *erro);

/** The refusal of the self-exclusion as the cause of such a result. */
QString msgAutoExclusao(const Reagente &reagente);

/** Whether causa is the self-exclusion while a result the grid shows
 *  (exames) rejects the donation, as the database judges the text: the
 *  refusal in recusa (empty when none), asked before the cause's days or
 *  its question. False, with the database's text in erro, when it cannot
 *  be read. */
bool autoExclusaoDoMostrado(DbConnection *db, int causa, const QList<LinhaExame> &exames, QString *recusa,
                            QString *erro);

/** The donation's active exams that reject whose test was not done (a row
 *  "NR." or empty, or no row, whatever the exam's default), but those that
 *  spare it (the donation dated before the exam applies), in the register's
 *  order, as the database judges them on db; false, with the database's
 *  text in erro, when they cannot be read. */
bool naoRealizados(DbConnection *db, int doacao, QStringList *exames, QString *erro);

/** The refusal of a conference while such exams are not done, naming each
 *  ("Exame Anti-HCV não realizado"). */
QString msgConferenciaNaoRealizado(const QStringList &exames);

/** The history row of a send (by funcionario; none without an employee),
 *  written once the state system has taken the donation: Grava writes none
 *  for a send, as the call comes after its commit and may fail. False with
 *  the message in erro. */
bool registraEnvio(DbConnection *db, int doacao, int funcionario, QString *erro);

} // namespace Sorologia
