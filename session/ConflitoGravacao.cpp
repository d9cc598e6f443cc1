/*
 * Tells a save lost to another workstation from any other database failure and picks the text the
 * user sees. perda classifies the error text, texto swaps a recognised loss for a message, and
 * gravaEmTransacao runs the save in a transaction and passes the reason for a failure through
 * texto.
 */
#include "session/ConflitoGravacao.h"

#include "platform/db/DbConnection.h"

namespace ConflitoGravacao {

Perda perda(const QString &erro)
{
    // Firebird's own texts (its numeric codes do not survive every layer).
    static const char *const alteracao[] = {"deadlock", "update conflicts with concurrent update",
                                            "lock conflict", "lock time-out", "concurrent transaction"};
    static const char *const chave[] = {"violation of PRIMARY or UNIQUE KEY constraint",
                                        "attempt to store duplicate value"};
    // Keys are tested first, so a text matching both lists, say "lock conflict" beside "attempt to
    // store duplicate value", counts as Duplicado.
    for (const char *t : chave)
        if (erro.contains(QLatin1String(t), Qt::CaseInsensitive))
            return Perda::Duplicado;
    for (const char *t : alteracao)
        if (erro.contains(QLatin1String(t), Qt::CaseInsensitive))
            return Perda::Alterado;
    return Perda::Nenhuma;
}

QString alterado()
{
    return QStringLiteral("O registro foi alterado em outra estação de trabalho enquanto era gravado, e nada foi "
                          "gravado.\nCarregue-o novamente antes de gravar.");
}

QString duplicado()
{
    return QStringLiteral("Já existe um registro gravado com estes dados, talvez por outra estação de trabalho, e "
                          "nada foi gravado.\nConfira os dados antes de gravar novamente.");
}

QString texto(const QString &erro, const QString &seAlterado, const QString &seDuplicado)
{
    switch (perda(erro)) {
    case Perda::Alterado: return seAlterado;
    case Perda::Duplicado: return seDuplicado;
    case Perda::Nenhuma: break;
    }
    return erro;
}

bool gravaEmTransacao(DbConnection &db, const std::function<bool(QString *erro)> &grava, QString *aviso,
                      const QString &seAlterado, const QString &seDuplicado)
{
    if (!db.BeginTrans()) {
        *aviso = db.lastError();
        return false;
    }
    QString erro;
    // CommitTrans runs only after grava answered true; a refused commit takes the same path as a
    // refused save.
    if (grava(&erro) && db.CommitTrans())
        return true;
    // Read before RollbackTrans, so the rollback cannot replace the reason.
    if (erro.isEmpty())
        erro = db.lastError();
    db.RollbackTrans();
    *aviso = texto(erro, seAlterado, seDuplicado);
    return false;
}

} // namespace ConflitoGravacao
