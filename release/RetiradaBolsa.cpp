/*
 * Holds a component in the caller's open transaction and then asks whether it may leave the stock.
 * The judgement is asked only after trava has succeeded, and julga reads it as a single value,
 * where null or empty text means permission. The outcome of the last claim stays in mMsgErro and
 * mConflito. Nothing here commits or rolls back, so after a refusal the transaction is still the
 * caller's to end.
 */
#include "release/RetiradaBolsa.h"

#include "release/clsBolsa.h"

#include "session/RunState.h"
#include "platform/db/DbConnection.h"
#include "platform/db/ErroBanco.h"
#include "platform/db/Recordset.h"

RetiradaBolsa::RetiradaBolsa(DbConnection &conexao)
    : mConexao(conexao)
{
}

QString RetiradaBolsa::textoConflito(int codigo)
{
    return QStringLiteral("A bolsa [%1] está sendo utilizada por outra estação de trabalho!\n"
                          "Verifique a situação da bolsa e tente novamente.")
        .arg(codigo);
}

bool RetiradaBolsa::trava(int codigo)
{
    mMsgErro.clear();
    mConflito = false;
    // Outside a transaction the hold would end with the statement.
    if (!mConexao.inTransaction()) {
        mMsgErro = QStringLiteral("A retirada da bolsa [%1] exige uma transação aberta.").arg(codigo);
        return false;
    }
    if (!mConexao.Execute(QStringLiteral("EXECUTE PROCEDURE BOLSA_SAIDA_TRAVA(?)"), {codigo})) {
        // Firebird answers a row that another transaction changed or holds
        // with a conflict; any other failure leaves the component untaken too.
        const QString erro = mConexao.lastError();
        // Only the engine's text tells a conflict apart, so case is ignored and any of the three
        // words is enough. Other errors are passed on as lastError() gave them.
        mConflito = erro.contains(QLatin1String("conflict"), Qt::CaseInsensitive)
                    || erro.contains(QLatin1String("deadlock"), Qt::CaseInsensitive)
                    || erro.contains(QLatin1String("lock"), Qt::CaseInsensitive);
        mMsgErro = mConflito ? textoConflito(codigo) : erro;
        return false;
    }
    // A hold that raised no error is not taken as proof that the row exists, so it is read back;
    // lido separates a failed read from a component that is gone.
    bool lido = false;
    const QVariant existe =
        mConexao.scalar(QStringLiteral("SELECT CODIGO FROM BOLSA_ESTOQUE WHERE CODIGO=?"), {codigo}, &lido);
    if (!lido) {
        mMsgErro = mConexao.lastError();
        return false;
    }
    if (existe.isNull()) {
        mMsgErro = clsBolsa::msgInexistente;
        return false;
    }
    return true;
}

bool RetiradaBolsa::julga(const QString &sql, const QVariantList &valores)
{
    bool lido = false;
    const QVariant recusa = mConexao.scalar(sql, valores, &lido);
    if (!lido) {
        mMsgErro = mConexao.lastError();
        return false;
    }
    mMsgErro = recusa.isNull() ? QString() : recusa.toString();
    return mMsgErro.isEmpty();
}

namespace {

QVariant dia(const QDate &data)
{
    return data.isValid() ? data : RegraBolsa::hoje();
}

QVariant paciente(int receptor)
{
    return receptor > 0 ? QVariant(receptor) : QVariant();
}

// The exit judgement of a component about to leave (no row of it yet: every
// movement of it read), or of the row linha where it stands.
const QString kMotivo =
    QStringLiteral("SELECT BOLSA_SAIDA_MOTIVO(?, CAST(? AS DATE), ?, ?, ?) FROM RDB$DATABASE");

} // namespace

bool RetiradaBolsa::confirmaReserva(int codigo, int movimento, const QDate &data, int receptor)
{
    if (!trava(codigo))
        return false;
    // Passing movimento has the reservation judged as the row it already is; retira() sends null
    // there because its row is not written yet.
    return julga(kMotivo, {codigo, dia(data), paciente(receptor), int(gUnidade), movimento});
}

bool RetiradaBolsa::retira(int codigo, Regra regra, const QDate &data, int receptor)
{
    if (!trava(codigo))
        return false;
    if (regra == Inutilizacao) {
        // Given the same connection, so the discard is judged inside the transaction that holds
        // the component. The refusal is copied because this object ends with the block.
        clsBolsa bolsa(&mConexao);
        if (bolsa.MatchInutilizacao(QString::number(codigo)))
            return true;
        mMsgErro = bolsa.msgErro();
        return false;
    }
    return julga(kMotivo, {codigo, dia(data), regra == Transfusao ? paciente(receptor) : QVariant(), int(gUnidade),
                           QVariant()});
}

bool RetiradaBolsa::julgaLinha(int linha, const QDate &data, int receptor, bool devolucaoExcluida)
{
    // Reset here as well, since a failed read or a row already gone returns before trava() would
    // do it.
    mMsgErro.clear();
    mConflito = false;
    bool lido = false;
    const QVariant bolsa = mConexao.scalar(
        QStringLiteral("SELECT BOLSA_ESTOQUE FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE CODIGO=?"), {linha}, &lido);
    if (!lido) {
        mMsgErro = mConexao.lastError();
        return false;
    }
    // A row gone has nothing left to judge.
    if (bolsa.isNull())
        return true;
    if (!trava(bolsa.toInt()))
        return false;
    // An invalid date goes as null, unlike in dia(), so that the document's own date counts
    // instead of today.
    return julga(QStringLiteral("SELECT BOLSA_SAIDA_LINHA_RECUSA(?, CAST(? AS DATE), ?, ?) FROM RDB$DATABASE"),
                 {linha, data.isValid() ? QVariant(data) : QVariant(), paciente(receptor), devolucaoExcluida ? 2 : 0});
}

QString RetiradaBolsa::incompatibilidade(DbConnection &db, int bolsa, int tipo, const QVariant &pool, QString *erro)
{
    bool lido = false;
    const QVariant recusa =
        db.scalar(QStringLiteral("SELECT BOLSA_COMPATIBILIDADE_RECUSA(?, ?, ?) FROM RDB$DATABASE"),
                  {bolsa, tipo > 0 ? QVariant(tipo) : QVariant(), pool}, &lido);
    // A failed read and a permitted match both return empty text, so the caller has to look at
    // erro, which is written only on failure and must start out empty.
    if (!lido) {
        if (erro)
            *erro = db.lastError();
        return {};
    }
    return recusa.isNull() ? QString() : recusa.toString();
}

// Searches the engine's text for the exception's name, so a lock conflict or a broken constraint
// comes back as an empty string.
QString RetiradaBolsa::recusaDoBanco(const QString &erro)
{
    // The judgement refuses with its own exception, whose message is the
    // refusal itself.
    return erro.contains(QLatin1String("E_BOLSA_SAIDA")) ? ErroBanco::paraUsuario(erro) : QString();
}
