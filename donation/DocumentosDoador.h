#pragma once

#include "platform/db/Recordset.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

class DbConnection;
class QWidget;

/** The printouts the reception makes for a donation: the donor card, the
 *  attendance certificate and the donor label. Each builds its record (the
 *  columns fill the layout's fields by position) from the saved rows, so
 *  they print what is stored, and never changes the window's records. */
namespace DocumentosDoador {

/** Whether the donation is closed ("Encerrada" or "Aguardando Envio SHT"),
 *  read now: the documents that speak of its results need it. */
bool DoacaoEncerrada(int doacao, DbConnection *db = nullptr);

/** Whether the donor of a closed donation may have the card, read now; when
 *  not, the reason is told. */
bool CarteiraLiberada(int doacao, QWidget *parent);

/** Why the donor card is not issued for the donation, read now; empty when
 *  it is: a closed donation whose results, typed and checked by two people,
 *  release it. encerrada: whether the donation is closed. */
QString MotivoSemCarteira(int doacao, bool encerrada);

/** The same for the letter sent with the card, which goes only with it. */
QString MotivoSemCarta(int doacao, bool encerrada);

/** Tells, under the calling window's caption, that a document has no data
 *  to print. */
void SemDados(QWidget *parent);

/** Records in the donation's history that the document of that history code
 *  was printed, by the logged-in employee; when the row cannot be written
 *  says so under tituloFalha and answers false. */
bool GravaHistorico(int codigo, int doacao, QWidget *parent, const QString &tituloFalha);

// --- donor card

/** Shortens a long name for the card: the first word, the connectors (DA,
 *  DE, DO, DAS, DOS, E) and the last word stay whole, every other word
 *  becomes its initial and a dot. */
QString AbreviaNome(const QString &nome);

/** One exam row of the card as read: its default result, the text it
 *  offers (what the donation holds for it, "NR" for a test not done, never
 *  the default in its place), its legend and its card position. */
struct LinhaExame
{
    QString padrao;
    QString texto;
    QString legenda;
    int posicao = 0;
};

/** The twelve printed exam lines ("legend result", a blank for a position
 *  nothing filled) from the rows in the order read: of exams sharing a
 *  position the first one's text stays unless it is a later one's default;
 *  exams above position 12 are never printed. */
QStringList LinhasExames(const QList<LinhaExame> &linhas);

/** The card record of donation doacao: one row, or none when the donation
 *  lacks its donor, city, state or blood type; the unit that issues it
 *  named by its name and phone (HEMOCENTRO), its address and its
 *  responsible physician with the CRM. Null after a failed read (already
 *  reported). */
RecordsetPtr RegistroCarteira(int doacao, DbConnection *db = nullptr);

/** Builds and prints (loImprime) or previews the card, and records history
 *  12 once it was printed, from the preview too (a card only looked at is
 *  no card handed over). False when nothing was printed or shown. */
bool ImprimeCarteira(int doacao, bool loImprime, QWidget *parent);

/** The card command: the card's record read (none: the reason told, no
 *  printer asked), then the card printed on the program's printer (the
 *  choice of Arquivo > Configurar Impressora, no dialog), or previewed when
 *  the administrator asks or loImprime is false; the preview's Imprimir
 *  prints there too. */
void EmitirCarteira(int doacao, QWidget *parent, bool loImprime = true);

// --- certificate and donor label

/** The certificate record: the unit's letterhead (its settings row by unit,
 *  as every printout reads it), the sentence and the long date of the
 *  donation; the sentence says "hoje" only when printed that day, and
 *  names the day otherwise. Empty when
 *  the donation is not saved; null after a failed read. numero receives
 *  the screening number. */
RecordsetPtr RegistroAtestado(int doacao, DbConnection *db = nullptr, QString *numero = nullptr);

/** The certificate: the administrator's is printed directly, everyone
 *  else's previewed; no printer dialog. False when nothing was put out. */
bool EmitirAtestado(int doacao, QWidget *parent);

/** The donor label record: the unit's name and slogan (empty for a unit
 *  without settings), screening number, name, birth date, sex letter. */
RecordsetPtr RegistroEtiqueta(int doacao, DbConnection *db = nullptr);

/** The donor label, printed (loImprime) on the program's printer with no
 *  dialog, or previewed. False when nothing was put out. */
bool ImprimirEtiquetaDoador(int doacao, bool loImprime, QWidget *parent);

} // namespace DocumentosDoador
