#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

/** Status of a stock component, derived (never stored) from its donation, its
 *  expiry, the unit's own agency and its latest movement. */
enum FaseBolsa : quint8 {
    DESTINADA = 0,
    LIBERADA = 1,
    INDISPONIVEL_AGENCIA = 2,
    TRANSFUNDIDA = 3,
    CEDENCIA_NAO_CONFIRMADA = 4,
    RESERVADA = 5,
    VENCIDA = 6,
    AGUARDANDO_SOROLOGIA = 7,
    AUTOLOGA = 8,
    REJEITADA = 9,
    INDISPONIVEL = 10,
    /** Closed and signed off, but the two release checks are not both made:
     *  it may be discarded, never transfused, ceded or labelled. */
    AGUARDANDO_LIBERACAO = 11,
    /** Back from the ward, the receipt of its transfusion row not
     *  confirmed: here, so it may be discarded, never transfused, ceded or
     *  labelled. */
    DEVOLUCAO_NAO_CONFIRMADA = 12,
    /** Closed, but a test of an exam that rejects was not done: held until
     *  its result is typed. It may be discarded, never released,
     *  transfused, ceded or labelled. */
    EXAME_NAO_REALIZADO = 13,
};

/** What the classifier reads of one component: its row with its donation (or
 *  received bag) and its latest movement. Empty columns stay invalid/null. */
struct LinhaBolsa
{
    // the component and where it came from
    bool propria = true;          ///< made from one of our donations (false: a received bag)
    QString descricao;            ///< COMPONENTE_SANGUINEO.DESCRICAO
    QDate vencimento;             ///< invalid when not set
    QString situacao;             ///< BOLSA_ESTOQUE.SITUACAO
    int conferencia1 = 0;
    int conferencia2 = 0;
    // the donation (a received bag reads as a closed volunteer donation)
    QString fase;
    QString categoria;
    int causaRejeicao = 0;
    int receptor = 0;
    QDate dataDoacao;
    /** The day the system last recorded the donation's collection (a
     *  history row it stamps itself); invalid when it recorded none. */
    QDate registroColeta;
    bool autoExclusao = false;    ///< the donor asked that the donation not be used
    int digitador = 0;            ///< who typed the serology; 0 when nobody
    int conferenteSorologia = 0;  ///< who checked it; 0 when nobody
    /** The database's finding on the donation's serology, taken as it is:
     *  the first exam (in the register's order) whose result rejects the
     *  donation, with that result as stored (both empty when none), and the
     *  first exam that rejects whose test was not done (empty when none). */
    QString exameReagente;
    QString resultadoReagente;
    QString examePendente;
    /** The first exam that rejects whose test was not done and that spares
     *  the donation, dated before the exam applies (EXAME.EXIGIDO_DESDE,
     *  the date in exigidoDesde); empty when none. */
    QString examePoupado;
    QDate exigidoDesde;
    /** Every result that rejects the donation ("HBsAg: POS") and every exam
     *  not done that holds it, in the register's order, as the database
     *  found them: what a refusal names. */
    QStringList reagentes;
    QStringList pendentes;
    /** The site's release cut-off as the database holds it, read with the
     *  row (invalid when none: nothing is spared). */
    QDate corte;
    // the latest movement row
    bool temMovimento = false;
    QVariant destinoSht;          ///< null when the destination has no kind
    QString destino;              ///< its description as stored
    QVariant confirmado;
    QVariant agencia;             ///< null when the movement names no agency
    bool devolvido = false;       ///< a return date is recorded
    QVariant reserva;
    QString beneficiamento;       ///< in capitals
};

/** The rules every judgement of a component shares: component status, release
 *  status and the stock view's SQL say the same thing with these. */
namespace RegraBolsa {

/** The reference "today" of every judgement: the system date unless a test
 *  fixed another one (an invalid date goes back to the system date). */
QDate hoje();
void setHoje(const QDate &data);

/** A component code as users type or scan it: digits only (blanks around
 *  them ignored), fitting a 32-bit key. Anything else finds nothing. */
bool codigoValido(const QString &texto, int *codigo = nullptr);

/** A code read off a bag as it is compared with a stored one: without the
 *  symbology identifier a barcode reader may send before it ("]" and two
 *  characters, as "]C1"), blanks around it ignored, in capitals. */
QString codigoLido(const QString &texto);
/** Whether a code read off a bag is the stored one, whole (codigoLido on
 *  both sides: a register may hold one read with its identifier). */
bool mesmoCodigo(const QString &guardado, const QString &lido);

bool encerrada(const QString &fase);        ///< "Encerrada" or "Aguardando Envio SHT", exactly
bool emSorologia(const QString &fase);      ///< "Aguardando Sorologia" or "Aguardando conferência", exactly
bool autologa(const QString &categoria);    ///< contains "AU -" or "Autóloga"
bool inutilizada(const QString &situacao);  ///< self-excluded: "Inutilizado"
bool autoExcluida(const QVariant &autoExclusao); ///< DOACAO.AUTO_EXCLUSAO says "Sim"
bool vencida(const QDate &vencimento, const QDate &data); ///< expires before data
/** The database found a result of the donation that rejects it (reactive,
 *  inconclusive or any text but the accepted ones): none of its components
 *  is ever usable, whatever else it says. */
bool reagente(const LinhaBolsa &linha);
/** The database found an exam that rejects whose test was not done, and
 *  the donation is not one the cut-off spares (exigeConferencias): its
 *  components are held as if the serology were not signed off. */
bool pendente(const LinhaBolsa &linha, const QDate &corte);
/** The line that names an exam not done: "Exame Anti-HCV não realizado". */
QString textoPendente(const QString &exame);
bool sorologiaConferida(int digitador, int conferente);   ///< both recorded, by different people
bool liberadaConferencia(int conferencia1, int conferencia2); ///< both checks, by different people
/** Whether the sign-off and release checks are needed for this component:
 *  always for an own component, unless its donation is dated up to corte
 *  (the site's release cut-off, LinhaBolsa::corte) and no collection of it
 *  was recorded after corte (a date typed later does not spare a bag
 *  collected since): such donations were released before the program was
 *  in use. */
bool exigeConferencias(const LinhaBolsa &linha, const QDate &corte);

/** The result of step 1 alone: the donation and the component. */
FaseBolsa etapaDoacao(const LinhaBolsa &linha, qint16 agenciaPropria, const QDate &data, int receptor,
                      const QDate &corte);

/** The status of the component at data for receptor (0 or less: none). A
 *  component still held here (reserved, or a return or cession not
 *  confirmed) of a rejected or held donation reads as the donation says. */
FaseBolsa classifica(const LinhaBolsa &linha, qint16 agenciaPropria, const QDate &data, int receptor,
                     const QDate &corte);

/** The status the latest movement gives, the donation judged only where the
 *  movement leaves the component to it (what classifica gives but for a
 *  rejected or held donation's component held here). */
FaseBolsa classificaPeloMovimento(const LinhaBolsa &linha, qint16 agenciaPropria, const QDate &data, int receptor,
                                  const QDate &corte);

/** What the donation alone says of every component of it, whatever the
 *  component's expiry, checks and movements: REJEITADA (self-excluded,
 *  marked unusable, a result that rejects, a cause of rejection of a closed
 *  donation not autologous), EXAME_NAO_REALIZADO (pendente), or nothing. A
 *  received bag: nothing but its own unusable mark. */
std::optional<FaseBolsa> recusaDaDoacao(const LinhaBolsa &linha, const QDate &corte);

/** What the release conference reads first in the latest movement: the
 *  destination that took the component away, "Devolução não confirmada"
 *  for a receipt not confirmed, or nothing when the movement leaves it to
 *  the donation's judgement. */
std::optional<QString> destinoLiberacao(const LinhaBolsa &linha, qint16 agenciaPropria);

/** The status word of a code: "(LIBERADA)", "(AUTÓLOGA/LIBERADA)" …; a
 *  component held by an exam not done is "(AGUARDANDO SOROLOGIA)". */
QString palavra(FaseBolsa fase, const LinhaBolsa &linha);
/** Why a component of that status is held or rejected, one line each:
 *  rejected by its results, each result that rejects ("HBsAg: POS");
 *  waiting for its serology, each exam not done ("Exame Anti-HCV não realizado")
 *  and the typing or the conference missing; waiting for its release, the
 *  check missing. Nothing for any other status. */
QStringList motivos(FaseBolsa fase, const LinhaBolsa &linha);
/** description trimmed, " [", codigo, "]", line feed, the status word, and a
 *  line for each of motivos(). */
QString texto(FaseBolsa fase, const LinhaBolsa &linha, const QString &codigo);

/** Colours of the bag query (0x00BBGGRR). */
inline constexpr quint32 azul = 16711680;
inline constexpr quint32 preto = 0;
inline constexpr quint32 vermelho = 255;

} // namespace RegraBolsa
