#include "sht/ReservaEnvio.h"

#include "platform/db/DbConnection.h"
#include "platform/db/TravaSemEspera.h"
#include "sht/SHTWeb.h"

namespace ReservaEnvio {

Resultado reserva(TravaSemEspera &trava, DbConnection &db, const QString &chave, const QString &pendente,
                  const QVariantList &params)
{
    switch (trava.obtem(db, chave)) {
    case TravaSemEspera::Ocupada:
        return Resultado::Ocupada;
    case TravaSemEspera::Falhou:
        return Resultado::Falhou;
    case TravaSemEspera::Obtida:
        break;
    }
    // Read after the claim: a workstation that sent it first has committed
    // its mark before letting the claim go.
    RecordsetPtr rs = db.openRecordset(pendente, params);
    if (!rs) {
        trava.libera();
        return Resultado::Falhou;
    }
    if (rs->RecordCount() == 0) {
        trava.libera();
        return Resultado::JaEnviada;
    }
    return Resultado::Livre;
}

QString texto(Resultado r)
{
    switch (r) {
    case Resultado::Ocupada:
        return QStringLiteral("Em envio por outra estação");
    case Resultado::JaEnviada:
        return QStringLiteral("Já enviado");
    case Resultado::Falhou:
        return QStringLiteral("Erro de bloqueio de dados");
    case Resultado::Livre:
        break;
    }
    return QString();
}

QString aviso(Resultado r)
{
    if (r == Resultado::Ocupada || r == Resultado::Falhou)
        return QStringLiteral("Doação não enviada ao SHT: ") + texto(r) + QLatin1Char('.');
    return QString();
}

QString chaveDoacao(int codigo)
{
    return QStringLiteral("DOACAO:") + QString::number(codigo);
}

Resultado enviaDoacao(SHTWeb &sht, DbConnection &db, int codigo, bool producao, bool *aceito)
{
    *aceito = false;
    TravaSemEspera trava;
    const Resultado r = reserva(
        trava, db, chaveDoacao(codigo),
        QStringLiteral("SELECT DATA_BDDS FROM DOACAO WHERE CODIGO = ? AND ")
            + (producao ? QStringLiteral("(DATA_BDDS IS NULL OR WS_CODPRODUCAO IS NULL)") : QStringLiteral("DATA_BDDS IS NULL")),
        {codigo});
    if (r != Resultado::Livre) {
        *aceito = r == Resultado::JaEnviada;
        return r;
    }
    const bool enviada = !db.scalar(QStringLiteral("SELECT DATA_BDDS FROM DOACAO WHERE CODIGO = ?"), {codigo}).isNull();
    // The donation's mark and its production's are written in one
    // transaction, committed once both answers came: each commit is a write
    // to disk the desk waits for. The claim keeps other senders away
    // meanwhile.
    const bool juntas = producao && !enviada && !db.inTransaction() && db.BeginTrans();
    if (!enviada) {
        *aceito = sht.enviarDoacao(codigo);
        if (*aceito && producao) {
            sht.enviarProducao(codigo);
            *aceito = sht.Retorno();
        }
    } else {
        sht.enviarProducao(codigo);
        *aceito = sht.Retorno();
    }
    if (juntas && !db.CommitTrans()) {
        db.RollbackTrans();
        *aceito = false;
        return Resultado::Falhou;
    }
    return r;
}

} // namespace ReservaEnvio
