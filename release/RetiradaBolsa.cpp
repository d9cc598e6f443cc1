#include "release/RetiradaBolsa.h"

#include "release/clsBolsa.h"

#include "platform/db/DbConnection.h"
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
    // Outside a transaction the lock would end with the statement.
    if (!mConexao.inTransaction()) {
        mMsgErro = QStringLiteral("A retirada da bolsa [%1] exige uma transação aberta.").arg(codigo);
        return false;
    }
    RecordsetPtr linha = mConexao.openRecordset(
        QStringLiteral("SELECT CODIGO FROM BOLSA_ESTOQUE WHERE CODIGO=? WITH LOCK"), {codigo});
    if (!linha) {
        // Firebird answers a row that another transaction changed or holds
        // with a conflict; any other failure leaves the component untaken too.
        const QString erro = mConexao.lastError();
        mConflito = erro.contains(QLatin1String("conflict"), Qt::CaseInsensitive)
                    || erro.contains(QLatin1String("deadlock"), Qt::CaseInsensitive)
                    || erro.contains(QLatin1String("lock"), Qt::CaseInsensitive);
        mMsgErro = mConflito ? textoConflito(codigo) : erro;
        return false;
    }
    if (linha->RecordCount() == 0) {
        mMsgErro = clsBolsa::msgInexistente;
        return false;
    }
    return true;
}

namespace {

QString textoDia(const QDate &data)
{
    return (data.isValid() ? data : RegraBolsa::hoje()).toString(QStringLiteral("dd/MM/yyyy"));
}

} // namespace

bool RetiradaBolsa::confirmaReserva(int codigo, int movimento, const QDate &data, int receptor)
{
    if (!trava(codigo))
        return false;
    clsBolsa bolsa(&mConexao);
    if (bolsa.MatchConfirmacaoReserva(textoDia(data), QString::number(codigo), receptor, movimento))
        return true;
    mMsgErro = bolsa.msgErro();
    return false;
}

bool RetiradaBolsa::retira(int codigo, Regra regra, const QDate &data, int receptor)
{
    if (!trava(codigo))
        return false;
    clsBolsa bolsa(&mConexao);
    const QString texto = QString::number(codigo);
    const QString dia = textoDia(data);
    bool aceita = false;
    switch (regra) {
    case Transfusao:
        aceita = bolsa.MatchTransfusao(dia, texto, receptor);
        break;
    case Cedencia:
        aceita = bolsa.MatchCedencia(dia, texto);
        break;
    case Inutilizacao:
        aceita = bolsa.MatchInutilizacao(texto);
        break;
    }
    if (!aceita)
        mMsgErro = bolsa.msgErro();
    return aceita;
}
