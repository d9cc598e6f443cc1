#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QtGlobal>

class DbConnection;

/** Bag label numbers: ten digits (the first four the year of the range they
 *  come from) and a check digit. The ranges the state system grants are the
 *  rows of ETIQUETA; a draw takes the next free number of the active ranges
 *  from a sequence and keeps it in ETIQUETA_SORTEADA, whose key refuses a
 *  number given twice, so two workstations never get the same number and
 *  neither waits for the other's commit.
 *  Nothing here shows a message: the window shows what is answered. */
namespace EtiquetaNumero {

inline const QString MsgJaGerado = QStringLiteral("Etiqueta já possui número gerado!");
inline const QString MsgSemFaixa =
    QStringLiteral("Não existe faixa de etiquetas disponível para gerar novo número!");
inline const QString MsgInativar = QStringLiteral(
    "Não foi possível inativar a faixa de etiqueta vencida, verifique com o administrador do sistema!");
inline const QString MsgNaoNumero = QStringLiteral("Tipo incompatível: o texto digitado não é um número!");
inline const QString MsgReserva =
    QStringLiteral("Não foi possível reservar um número de etiqueta, tente novamente!");

/** What a draw answers: the new label, or the message that stopped it, and
 *  the messages shown on the way without stopping it. */
struct Sorteio
{
    QString etiqueta;   ///< empty when the draw stopped
    QString mensagem;   ///< why it stopped
    QStringList avisos; ///< a used-up range that could not be set inactive
};

/** Draws the next label for the text of the label box: more than ten
 *  characters stop; one to ten digits get their check digit without looking
 *  at the ranges; an empty box takes the number after the greatest label
 *  inside the ranges (the first active number when there is none), sets the
 *  used-up ranges inactive, claims the number and skips one already stored. */
Sorteio GeraNumeroEtiqueta(DbConnection &db, const QString &caixa);

/** Free numbers of a range when the numbers up to ultimo are used. */
qint64 SaldoFaixa(qint64 inicial, qint64 final, qint64 ultimo);

/** The balances of the active ranges: the total and that of range faixa
 *  (-1 when faixa is not a saved active range or has nothing free). */
struct Saldos
{
    qint64 total = 0;
    qint64 faixa = -1;
};
bool LeSaldos(DbConnection &db, int faixa, Saldos *saldos, QString *erro = nullptr);

/** "legenda" followed by two blanks and the number, or " Nenhuma" when it is
 *  not above 0. */
QString TextoSaldo(const QString &legenda, qint64 saldo);

/** The stem-cell label: the screening number, a 0 and the check digit. */
QString EtiquetaCelulaTronco(qint64 numeroTriagem);

/** Whether a typed label is acceptable: eleven digits, not beginning with 0,
 *  a year not after hoje's, and the right check digit. */
bool EtiquetaValida(const QString &etiqueta, const QDate &hoje = QDate::currentDate());

} // namespace EtiquetaNumero
