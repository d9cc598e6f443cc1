/*
 * Saves a donor's photo row along one of two paths. A loaded row goes through the record set's own
 * batch update; a new one is written in a transaction that first ensures the row exists and then
 * stores the photo under a guard, so both steps stand or fall together. Failures return false with
 * erro filled, so erro must point to a string.
 */
#include "donation/FotoDoador.h"

#include "platform/db/DbConnection.h"
#include "platform/db/ErroBanco.h"
#include "platform/db/GuardaDoLido.h"
#include "platform/db/Recordset.h"

namespace FotoDoador {

bool grava(Recordset &rs, QString *erro)
{
    if (rs.Eof() || rs.Bof())
        return true;
    if (!rs.isNewRow()) {
        if (!rs.hasPendingChanges() || rs.UpdateBatch())
            return true;
        *erro = rs.alteradosDesdeALeitura().isEmpty() ? ErroBanco::paraUsuario(rs.lastError())
                                                      : GuardaDoLido::recusa({QStringLiteral("Foto")});
        return false;
    }
    DbConnection *db = rs.connection();
    if (!db)
        return true;
    const QVariant doador = rs.value(QStringLiteral("CODIGO"));
    const QVariant foto = rs.value(QStringLiteral("FOTO"));
    if (!db->BeginTrans()) {
        *erro = ErroBanco::paraUsuario(db->lastError());
        return false;
    }
    // Only the key is named, so a row that already exists keeps its photo.
    bool ok = db->Execute(QStringLiteral("UPDATE OR INSERT INTO DOADOR (CODIGO) VALUES (?) MATCHING (CODIGO)"),
                          {doador});
    QString falha = ok ? QString() : db->lastError();
    if (ok && !foto.isNull()) {
        GuardaDoLido::Escrita e(QStringLiteral("DOADOR"), QStringLiteral("CODIGO"), doador);
        // The null QVariant is the value expected in the database: a photo stored meanwhile ends
        // in Alterada.
        e.poe(QStringLiteral("FOTO"), QVariant(), foto, QStringLiteral("Foto"));
        QString recusa;
        switch (e.grava(*db, &recusa)) {
        case GuardaDoLido::Escrita::Gravada:
            break;
        case GuardaDoLido::Escrita::Alterada:
            // This also undoes the row made above.
            db->RollbackTrans();
            *erro = recusa;
            return false;
        case GuardaDoLido::Escrita::Inexistente:
        case GuardaDoLido::Escrita::Falhou:
            ok = false;
            falha = recusa.isEmpty() ? db->lastError() : recusa;
            break;
        }
    }
    if (ok && db->CommitTrans())
        return true;
    // After a failed commit falha is still empty; the error is read before the rollback uses the
    // connection again.
    if (falha.isEmpty())
        falha = db->lastError();
    if (db->inTransaction())
        db->RollbackTrans();
    *erro = ErroBanco::paraUsuario(falha);
    return false;
}

} // namespace FotoDoador
