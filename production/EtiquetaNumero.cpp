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

// The claim of number N on range FAIXA: the number stored, or nothing when
// the range has already passed it. In the draw's own transaction, whose
// commit makes it last: a transaction more would be two more writes to disk
// (its start and its commit) on every desk's draw.
const QString kReserva = QStringLiteral(
    "UPDATE ETIQUETA SET ULTIMO_NUMERO=? WHERE CODIGO=? AND SITUACAO='Ativo' "
    "AND COALESCE(ULTIMO_NUMERO, 0) < ? RETURNING ULTIMO_NUMERO");

// The same claim inside a caller's transaction, committed by itself in the
// server: the range's row is held for the claim alone, not until the
// caller's save ends, and a number claimed is never given again.
const QString kReservaAutonoma = QStringLiteral(
    "EXECUTE BLOCK (N BIGINT = ?, FAIXA INTEGER = ?) RETURNS (GUARDADO BIGINT) AS BEGIN "
    "IN AUTONOMOUS TRANSACTION DO UPDATE ETIQUETA SET ULTIMO_NUMERO = :N WHERE CODIGO = :FAIXA "
    "AND SITUACAO = 'Ativo' AND COALESCE(ULTIMO_NUMERO, 0) < :N RETURNING ULTIMO_NUMERO INTO :GUARDADO; "
    "SUSPEND; END");

qint64 numeroDaEtiqueta(const QVariant &etiqueta)
{
    const QString texto = etiqueta.toString().left(10);
    return soDigitos(texto) ? texto.toLongLong() : 0;
}

/** The active ranges in order (CODIGO, NUMERO_INICIAL, NUMERO_FINAL,
 *  ULTIMO_NUMERO) and, on each row, the greatest label used (USADA): one
 *  read. Null with erro filled when the read failed. */
RecordsetPtr faixasAtivas(DbConnection &db, const QString &ordem, QString *erro)
{
    RecordsetPtr rs = db.openRecordset(
        QStringLiteral("SELECT F.CODIGO, F.NUMERO_INICIAL, F.NUMERO_FINAL, F.ULTIMO_NUMERO, U.USADA FROM ETIQUETA F "
                       "CROSS JOIN (") + kMaiorUsada + QStringLiteral(") U WHERE F.SITUACAO='Ativo' ORDER BY F.") + ordem);
    if (!rs && erro)
        *erro = db.lastError();
    return rs;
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
        const qint64 reservado = faixas->value(3).toLongLong();
        const qint64 usado = numeroDaEtiqueta(faixas->value(4));
        const qint64 n = std::max({usado + 1, reservado + 1, inicial});
        if (final < n) {
            if (!db.Execute(QStringLiteral("UPDATE ETIQUETA SET SITUACAO='Inativo' WHERE CODIGO=? AND "
                                           "SITUACAO='Ativo'"),
                            {codigo}))
                s->avisos << MsgInativar;
            continue;
        }
        // Looked for before the claim, so that the row stays locked only
        // from the claim to the commit, while other workstations wait on it.
        const QString etiqueta = DigitoEtiqueta(n);
        bool ok = false;
        const QVariant existe = db.scalar(
            QStringLiteral("SELECT COUNT(*) FROM COLETA WHERE ETIQUETA_BOLSA=?"), {etiqueta}, &ok);
        // The claim only moves forward: of two workstations that read the
        // same number, the second matches no row (or conflicts) and reads
        // again. The number it gives back tells that it changed the row,
        // with no further trip to ask.
        bool reservou = false;
        const QVariant guardado = propria ? db.scalar(kReserva, {n, codigo, n}, &reservou)
                                          : db.scalar(kReservaAutonoma, {n, codigo}, &reservou);
        if (!reservou || guardado.isNull() || guardado.toLongLong() != n)
            return Rodada::Disputada;
        if (!ok || existe.toInt() > 0) {
            // Typed by hand on some collection: this number stays claimed
            // and the next round takes the one after it.
            return Rodada::Disputada;
        }
        s->etiqueta = etiqueta;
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
    // collection stays claimed. It reads the latest commits: a claim that
    // waited on another workstation's and lost to it is tried again at once
    // on the number after, where a snapshot would have to end and start over.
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
        // Numbers claimed by a draw whose collection was never saved are gone too.
        const qint64 livre = SaldoFaixa(rs->value(1).toLongLong(), rs->value(2).toLongLong(),
                                        std::max(numeroDaEtiqueta(rs->value(4)), rs->value(3).toLongLong()));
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
