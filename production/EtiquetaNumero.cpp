#include "production/EtiquetaNumero.h"

#include "controls/CodeBar128Nox.h"
#include "platform/db/DbConnection.h"
#include "platform/db/Recordset.h"

#include <algorithm>

namespace EtiquetaNumero {

namespace {

// A draw that keeps losing its claim to other workstations gives up after
// this many reads of the ranges rather than spin.
constexpr int MaxTentativas = 50;

bool soDigitos(const QString &texto)
{
    return !texto.isEmpty() && std::all_of(texto.begin(), texto.end(), [](QChar c) { return c.isDigit(); });
}

// The greatest label stored on a collection inside some range (labels
// outside every range, the stem-cell ones, do not count). Labels are eleven
// digits, so text order is number order and each range is a text interval:
// the descending label index gives each range's greatest label at once,
// however many labels the range already holds.
const QString kMaiorUsada = QStringLiteral(
    "SELECT MAX((SELECT FIRST 1 C.ETIQUETA_BOLSA FROM COLETA C WHERE C.ETIQUETA_BOLSA "
    "BETWEEN CAST(E.NUMERO_INICIAL AS VARCHAR(10)) || '0' AND "
    "CAST(E.NUMERO_FINAL AS VARCHAR(10)) || '9' AND CHAR_LENGTH(C.ETIQUETA_BOLSA) = 11 "
    "ORDER BY C.ETIQUETA_BOLSA DESC)) AS USADA FROM ETIQUETA E");

/** The active ranges in order (CODIGO, NUMERO_INICIAL, NUMERO_FINAL) and,
 *  on each row, the last number of the range that is gone (TOMADO): used
 *  on a collection, claimed, given by a draw, or passed by the sequence
 *  (given, or being given, to some workstation), 0 when none. %1 is the
 *  sequence's value, %2 the order. */
const QString kFaixasAtivas = QStringLiteral(
    "SELECT F.CODIGO, F.NUMERO_INICIAL, F.NUMERO_FINAL, MAXVALUE(COALESCE(F.ULTIMO_NUMERO, 0), "
    "COALESCE((SELECT FIRST 1 S.NUMERO FROM ETIQUETA_SORTEADA S WHERE S.NUMERO BETWEEN "
    "F.NUMERO_INICIAL AND F.NUMERO_FINAL ORDER BY S.NUMERO DESC), 0), "
    "IIF(LEFT(U.USADA, 10) SIMILAR TO '[0-9]{10}', CAST(LEFT(U.USADA, 10) AS BIGINT), 0), "
    "IIF(%1 BETWEEN F.NUMERO_INICIAL AND F.NUMERO_FINAL, %1, 0)) AS TOMADO "
    "FROM ETIQUETA F CROSS JOIN (")
    + kMaiorUsada + QStringLiteral(") U WHERE F.SITUACAO='Ativo' ORDER BY F.%2");

// What a draw's statement answers.
enum Resultado { Sorteada = 0, SemFaixa = 1, Disputada = 2 };

/** The whole draw in one statement, so that it costs one round trip to the
 *  server: the active ranges read in order of their end, a range used up
 *  set inactive (AVISOS counts those that could not be), and the claim of
 *  the next number of the first range that has one.
 *
 *  The claim takes its number from the sequence: the next one (the sequence
 *  stands just before the range's next free number), a jump of the sequence
 *  to the range's next free number (the range's row held, so that two
 *  workstations jumping at once do not both add the jump), or, for a range
 *  below the sequence (made active again), that number itself, which only
 *  the key of ETIQUETA_SORTEADA keeps from being given twice. The number is
 *  kept in ETIQUETA_SORTEADA when it lies in the range, even when some
 *  collection already holds it (typed by hand: it stays taken and the draw
 *  goes on). No row is held past the claim but in a jump: the workstations
 *  drawing at once each take a number of their own, none waiting for
 *  another's commit. A claim refused (another workstation's draw holds the
 *  number or the range's row and committed first) or a number outside the
 *  range (the sequence passed its end) reads the ranges again, up to %2
 *  times. Each read takes the sequence's value once, so that the way a
 *  number is taken agrees with the last number gone it was judged on. %1 is empty for a draw in its own transaction, whose commit makes
 *  the claim last, and makes the claim commit by itself in the server inside
 *  a caller's transaction, so that a number taken is never given again. */
const QString kSorteio = QStringLiteral(
    "EXECUTE BLOCK RETURNS (NUMERO BIGINT, RESULTADO SMALLINT, AVISOS INTEGER) AS "
    "DECLARE TENTATIVAS INTEGER = 0; DECLARE SEQUENCIA BIGINT; DECLARE FAIXA INTEGER; "
    "DECLARE INICIAL BIGINT; DECLARE FINAL BIGINT; DECLARE TOMADO BIGINT; DECLARE N BIGINT; "
    "DECLARE NA_COLETA SMALLINT; DECLARE TEXTO VARCHAR(20); "
    "BEGIN "
    "  AVISOS = 0; RESULTADO = 2; "
    "  WHILE (RESULTADO = 2 AND TENTATIVAS < %2) DO BEGIN "
    "    TENTATIVAS = TENTATIVAS + 1; RESULTADO = 1; "
    "    SEQUENCIA = GEN_ID(ETIQUETA_NUMERO_GEN, 0); "
    "    FOR ")
    + kFaixasAtivas.arg(QStringLiteral(":SEQUENCIA"), QStringLiteral("NUMERO_FINAL"))
    + QStringLiteral(
        "    INTO :FAIXA, :INICIAL, :FINAL, :TOMADO DO BEGIN "
        "      N = MAXVALUE(TOMADO + 1, INICIAL); "
        "      IF (FINAL < N) THEN BEGIN "
        "        UPDATE ETIQUETA SET SITUACAO = 'Inativo' WHERE CODIGO = :FAIXA AND SITUACAO = 'Ativo'; "
        "        WHEN ANY DO AVISOS = AVISOS + 1; "
        "      END ELSE BEGIN "
        "        NUMERO = NULL; NA_COLETA = 0; "
        "        BEGIN "
        "          %1 BEGIN "
        "            IF (SEQUENCIA > N - 1) THEN NUMERO = N; "
        "            ELSE IF (SEQUENCIA < N - 1) THEN BEGIN "
        "              UPDATE ETIQUETA SET ULTIMO_NUMERO = ULTIMO_NUMERO WHERE CODIGO = :FAIXA "
        "                AND SITUACAO = 'Ativo'; "
        "              IF (ROW_COUNT = 1) THEN "
        "                NUMERO = GEN_ID(ETIQUETA_NUMERO_GEN, MAXVALUE(1, :N - GEN_ID(ETIQUETA_NUMERO_GEN, 0))); "
        "            END "
        "            ELSE NUMERO = GEN_ID(ETIQUETA_NUMERO_GEN, 1); "
        "            IF (NUMERO BETWEEN :INICIAL AND :FINAL) THEN BEGIN "
        "              TEXTO = CAST(NUMERO AS VARCHAR(20)); "
        "              IF (EXISTS (SELECT 1 FROM COLETA WHERE ETIQUETA_BOLSA STARTING WITH :TEXTO "
        "                  AND CHAR_LENGTH(ETIQUETA_BOLSA) = CHAR_LENGTH(:TEXTO) + 1)) THEN NA_COLETA = 1; "
        "              INSERT INTO ETIQUETA_SORTEADA (NUMERO) VALUES (:NUMERO); "
        "            END "
        "          END "
        "          WHEN ANY DO NUMERO = NULL; "
        "        END "
        "        RESULTADO = IIF(NA_COLETA = 0 AND NUMERO BETWEEN INICIAL AND FINAL, 0, 2); "
        "        LEAVE; "
        "      END "
        "    END "
        "  END "
        "  IF (RESULTADO <> 0) THEN NUMERO = NULL; "
        "  SUSPEND; "
        "END");

} // namespace

Sorteio GeraNumeroEtiqueta(DbConnection &db, const QString &caixa)
{
    Sorteio s;
    if (caixa.size() > 10) {
        s.mensagem = MsgJaGerado;
        return s;
    }
    if (!caixa.isEmpty()) {
        // A typed number is only completed with its check digit.
        const QString digitos = caixa.trimmed();
        if (!soDigitos(digitos) || digitos.toLongLong() <= 0) {
            s.mensagem = MsgNaoNumero;
            return s;
        }
        s.etiqueta = DigitoEtiqueta(digitos.toLongLong());
        return s;
    }

    // The draw runs in one transaction of its own (on a shared server every
    // transaction's start is a write to disk), committed whatever it found:
    // a range used up stays inactive and a number found on a collection
    // stays taken. It reads the latest commits: a claim refused for another
    // workstation's is tried again at once on the number after, where a
    // snapshot would have to end and start over.
    // Within a caller's transaction the draw runs in it (the claim itself
    // commits at once all the same).
    const bool propria = !db.inTransaction();
    if (propria && !db.BeginTrans(DbConnection::Isolamento::Confirmada)) {
        s.mensagem = QStringLiteral("Falha de leitura de registros!\n") + db.lastError();
        return s;
    }
    const QString autonoma = propria ? QString() : QStringLiteral("IN AUTONOMOUS TRANSACTION DO");
    const RecordsetPtr sorteio = db.openRecordset(kSorteio.arg(autonoma, QString::number(MaxTentativas)));
    Resultado r = Disputada;
    if (!sorteio || sorteio->Eof()) {
        s.mensagem = QStringLiteral("Falha de leitura de registros!\n") + db.lastError();
    } else {
        for (int i = sorteio->value(2).toInt(); i > 0; --i)
            s.avisos << MsgInativar;
        r = Resultado(sorteio->value(1).toInt());
        if (r == Sorteada)
            s.etiqueta = DigitoEtiqueta(sorteio->value(0).toLongLong());
        else
            s.mensagem = r == SemFaixa ? MsgSemFaixa : MsgReserva;
    }
    if (propria && !db.CommitTrans() && r == Sorteada) {
        s.etiqueta.clear();
        s.mensagem = MsgReserva + QLatin1Char('\n') + db.lastError();
    }
    return s;
}

qint64 SaldoFaixa(qint64 inicial, qint64 final, qint64 ultimo)
{
    return std::max<qint64>(0, final - std::max(ultimo, inicial - 1));
}

bool LeSaldos(DbConnection &db, int faixa, Saldos *saldos, QString *erro)
{
    *saldos = Saldos{};
    const RecordsetPtr rs = db.openRecordset(
        kFaixasAtivas.arg(QStringLiteral("GEN_ID(ETIQUETA_NUMERO_GEN, 0)"), QStringLiteral("NUMERO_INICIAL")));
    if (!rs) {
        if (erro)
            *erro = db.lastError();
        return false;
    }
    for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext()) {
        // Numbers given by a draw whose collection was never saved are gone too.
        const qint64 livre = SaldoFaixa(rs->value(1).toLongLong(), rs->value(2).toLongLong(), rs->value(3).toLongLong());
        saldos->total += livre;
        if (faixa > 0 && rs->value(0).toInt() == faixa && livre > 0)
            saldos->faixa = livre;
    }
    return true;
}

QString TextoSaldo(const QString &legenda, qint64 saldo)
{
    return legenda + (saldo > 0 ? QString::number(saldo) : QStringLiteral("Nenhuma"));
}

QString EtiquetaCelulaTronco(qint64 numeroTriagem)
{
    return DigitoEtiqueta(numeroTriagem * 10);
}

bool EtiquetaValida(const QString &etiqueta, const QDate &hoje)
{
    if (etiqueta.size() != 11 || !soDigitos(etiqueta) || etiqueta.at(0) == QLatin1Char('0'))
        return false;
    if (etiqueta.left(4).toInt() > hoje.year())
        return false;
    return DigitoEtiqueta(etiqueta.left(10).toLongLong()) == etiqueta;
}

} // namespace EtiquetaNumero
