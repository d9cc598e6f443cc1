/*
 * Decides whether a donation's date may still change by counting its COLETA rows. recusa reads the
 * count and the stored date in one query, and an empty text means the change is allowed.
 */
#include "donation/DataDoacao.h"

#include "platform/db/DbConnection.h"
#include "platform/db/Recordset.h"

#include <QDate>

namespace DataDoacao {

const QString msgFixa = QStringLiteral("A data da doação não pode ser alterada depois da coleta!");

bool coletada(DbConnection &db, int doacao, bool *ok)
{
    bool lido = false;
    const QVariant n = db.scalar(QStringLiteral("SELECT COUNT(*) FROM COLETA WHERE DOACAO=?"), {doacao}, &lido);
    if (ok)
        *ok = lido;
    // A failed read also gives false; only ok tells it from a donation without collection.
    return lido && n.toInt() > 0;
}

QString recusa(DbConnection &db, int doacao, const QVariant &data)
{
    const RecordsetPtr rs = db.openRecordset(
        QStringLiteral("SELECT D.DATA, (SELECT COUNT(*) FROM COLETA C WHERE C.DOACAO=D.CODIGO) FROM DOACAO D "
                       "WHERE D.CODIGO=?"),
        {doacao});
    if (!rs)
        return db.lastError();
    if (rs->Eof())
        return {}; // a new donation has nothing stored yet
    rs->MoveFirst();
    if (rs->value(1).toInt() == 0)
        return {};
    // toDate drops the time, so another hour of the same day passes.
    return data.toDate() == rs->value(0).toDate() ? QString() : msgFixa;
}

} // namespace DataDoacao
