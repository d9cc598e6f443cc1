#include "production/EtiquetaNumero.h"

#include "controls/CodeBar128Nox.h"
#include "platform/db/DbConnection.h"
#include "platform/db/Recordset.h"

#include <algorithm>

namespace EtiquetaNumero {

namespace {

// A draw that keeps losing its claim to other workstations gives up after
// this many rounds rather than spin.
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

// How a draw takes its number from the sequence: the next one (the sequence
// stands just before the range's next free number), a jump of the sequence
// to the range's next free number (the range's row held, so that two
// workstations jumping at once do not both add the jump), or, for a range
// below the sequence (made active again), that number itself, which only
// the key of ETIQUETA_SORTEADA keeps from being given twice.
enum Modo { Seguinte = 0, Salto = 1, Direto = 2 };

// The claim: the number taken, kept in ETIQUETA_SORTEADA when it lies in
// the range, and whether some collection already holds it (typed by hand:
// then the number stays taken and the next round goes on). No row is held
// past the claim but in a jump: the workstations drawing at once each take
// a number of their own, none waiting for another's commit. %1 is empty for
// a draw in its own transaction, whose commit makes the claim last, and
// makes the claim commit by itself in the server inside a caller's
// transaction, so that a number taken is never given again.
const QString kReserva = QStringLiteral(
    "EXECUTE BLOCK (FAIXA INTEGER = ?, N BIGINT = ?, MODO SMALLINT = ?, INICIAL BIGINT = ?, FINAL BIGINT = ?) "
    "RETURNS (NUMERO BIGINT, NA_COLETA SMALLINT) AS "
    "DECLARE TEXTO VARCHAR(20); "
    "BEGIN %1 BEGIN "
    "  NA_COLETA = 0; "
    "  IF (MODO = 2) THEN NUMERO = N; "
    "  ELSE IF (MODO = 1) THEN BEGIN "
    "    UPDATE ETIQUETA SET ULTIMO_NUMERO = ULTIMO_NUMERO WHERE CODIGO = :FAIXA AND SITUACAO = 'Ativo'; "
    "    IF (ROW_COUNT = 1) THEN "
    "      NUMERO = GEN_ID(ETIQUETA_NUMERO_GEN, MAXVALUE(1, :N - GEN_ID(ETIQUETA_NUMERO_GEN, 0))); "
    "  END "
    "  ELSE NUMERO = GEN_ID(ETIQUETA_NUMERO_GEN, 1); "
    "  IF (NUMERO BETWEEN :INICIAL AND :FINAL) THEN BEGIN "
    "    TEXTO = CAST(NUMERO AS VARCHAR(20)); "
    "    IF (EXISTS (SELECT 1 FROM COLETA WHERE ETIQUETA_BOLSA STARTING WITH :TEXTO "
    "        AND CHAR_LENGTH(ETIQUETA_BOLSA) = CHAR_LENGTH(:TEXTO) + 1)) THEN NA_COLETA = 1; "
    "    INSERT INTO ETIQUETA_SORTEADA (NUMERO) VALUES (:NUMERO); "
    "  END "
    "END SUSPEND; END");

qint64 numeroDaEtiqueta(const QVariant &etiqueta)
{
    const QString texto = etiqueta.toString().left(10);
    return soDigitos(texto) ? texto.toLongLong() : 0;
}

/** The active ranges in order (CODIGO, NUMERO_INICIAL, NUMERO_FINAL,
 *  ULTIMO_NUMERO) and, on each row, the greatest label used (USADA), the
 *  greatest number a draw gave inside the range (SORTEADA) and the value of
 *  the draws' sequence (SEQUENCIA): one read. Null with erro filled when the
 *  read failed. */
RecordsetPtr faixasAtivas(DbConnection &db, const QString &ordem, QString *erro)
{
    RecordsetPtr rs = db.openRecordset(
        QStringLiteral("SELECT F.CODIGO, F.NUMERO_INICIAL, F.NUMERO_FINAL, F.ULTIMO_NUMERO, U.USADA, "
                       "(SELECT FIRST 1 S.NUMERO FROM ETIQUETA_SORTEADA S WHERE S.NUMERO BETWEEN "
                       "F.NUMERO_INICIAL AND F.NUMERO_FINAL ORDER BY S.NUMERO DESC) AS SORTEADA, "
                       "GEN_ID(ETIQUETA_NUMERO_GEN, 0) AS SEQUENCIA FROM ETIQUETA F CROSS JOIN (")
        + kMaiorUsada + QStringLiteral(") U WHERE F.SITUACAO='Ativo' ORDER BY F.") + ordem);
    if (!rs && erro)
        *erro = db.lastError();
    return rs;
}

/** The last number of the range on the current row of faixasAtivas that is
 *  gone: used on a collection, claimed, given by a draw, or passed by the
 *  sequence (given, or being given, to some workstation). */
qint64 ultimoTomado(const Recordset &faixa)
{
    const qint64 inicial = faixa.value(1).toLongLong();
    const qint64 final = faixa.value(2).toLongLong();
    const qint64 sequencia = faixa.value(6).toLongLong();
    return std::max({numeroDaEtiqueta(faixa.value(4)), faixa.value(3).toLongLong(), faixa.value(5).toLongLong(),
                     inicial <= sequencia && sequencia <= final ? sequencia : 0});
}

enum class Rodada { Sorteada, Disputada, Falhou };

/** One round of the draw: the active ranges with the greatest number used,
 *  and the claim of the next number of the first range that has one. */
Rodada rodada(DbConnection &db, bool propria, Sorteio *s)
{
    QString erro;
    const RecordsetPtr faixas = faixasAtivas(db, QStringLiteral("NUMERO_FINAL"), &erro);
    if (!faixas) {
        s->mensagem = QStringLiteral("Falha de leitura de registros!\n") + erro;
        return Rodada::Falhou;
    }
    for (faixas->MoveFirst(); !faixas->Eof(); faixas->MoveNext()) {
        const int codigo = faixas->value(0).toInt();
        const qint64 inicial = faixas->value(1).toLongLong();
        const qint64 final = faixas->value(2).toLongLong();
        const qint64 sequencia = faixas->value(6).toLongLong();
        const qint64 n = std::max(ultimoTomado(*faixas) + 1, inicial);
        if (final < n) {
            if (!db.Execute(QStringLiteral("UPDATE ETIQUETA SET SITUACAO='Inativo' WHERE CODIGO=? AND "
                                           "SITUACAO='Ativo'"),
                            {codigo}))
                s->avisos << MsgInativar;
            continue;
        }
        const Modo modo = sequencia == n - 1 ? Seguinte : sequencia < n - 1 ? Salto : Direto;
        const QString autonoma = propria ? QString() : QStringLiteral("IN AUTONOMOUS TRANSACTION DO");
        const RecordsetPtr tomado = db.openRecordset(kReserva.arg(autonoma), {codigo, n, int(modo), inicial, final});
        // Refused (another workstation's draw holds the number or the
        // range's row and committed first), or a number outside the range
        // (the sequence passed its end): the next round reads again.
        if (!tomado || tomado->Eof() || tomado->value(0).isNull())
            return Rodada::Disputada;
        const qint64 numero = tomado->value(0).toLongLong();
        if (numero < inicial || final < numero)
            return Rodada::Disputada;
        // Typed by hand on some collection: this number stays taken and the
        // next round takes one after it.
        if (tomado->value(1).toInt() != 0)
            return Rodada::Disputada;
        s->etiqueta = DigitoEtiqueta(numero);
        return Rodada::Sorteada;
    }
    s->mensagem = MsgSemFaixa;
    return Rodada::Falhou;
}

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

    // The rounds run in one transaction of their own (on a shared server
    // every transaction's start is a write to disk), committed whatever they
    // found: a range used up stays inactive and a number found on a
    // collection stays taken. It reads the latest commits: a claim refused
    // for another workstation's is tried again at once on the number after,
    // where a snapshot would have to end and start over.
    // Within a caller's transaction the rounds run in it (the claim itself
    // commits at once all the same).
    const bool propria = !db.inTransaction();
    if (propria && !db.BeginTrans(DbConnection::Isolamento::Confirmada)) {
        s.mensagem = QStringLiteral("Falha de leitura de registros!\n") + db.lastError();
        return s;
    }
    Rodada r = Rodada::Disputada;
    for (int tentativa = 0; tentativa < MaxTentativas && r == Rodada::Disputada; ++tentativa)
        r = rodada(db, propria, &s);
    if (r == Rodada::Disputada)
        s.mensagem = MsgReserva;
    if (propria && !db.CommitTrans() && r == Rodada::Sorteada) {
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
    const RecordsetPtr rs = faixasAtivas(db, QStringLiteral("NUMERO_INICIAL"), erro);
    if (!rs)
        return false;
    for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext()) {
        // Numbers given by a draw whose collection was never saved are gone too.
        const qint64 livre = SaldoFaixa(rs->value(1).toLongLong(), rs->value(2).toLongLong(), ultimoTomado(*rs));
        saldos->total += livre;
        if (faixa > 0 && rs->value(0).toInt() == faixa && livre > 0)
            saldos->faixa = livre;
    }
    return true;
}

QString TextoSaldo(const QString &legenda, qint64 saldo)
{
    return legenda + (saldo > 0 ? QStringLiteral(" ") + QString::number(saldo) : QStringLiteral("Nenhuma"));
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
