/*
 * Checks with one query whether the connection has owner-level rights and, if so, composes the
 * warning for the administrator. A failed or empty query and an ordinary user both give an empty
 * text, so the caller cannot tell them apart.
 */
#include "session/UsuarioDasEstacoes.h"

#include "platform/db/DbConnection.h"
#include "platform/db/Recordset.h"

namespace UsuarioDasEstacoes {

QString aviso(DbConnection &db)
{
    // MON$DATABASE has a single row, so one record carries the user, the owner, the role and the
    // station user's name.
    const RecordsetPtr rs = db.openRecordset(QStringLiteral(
        "SELECT TRIM(CURRENT_USER), TRIM(M.MON$OWNER), TRIM(CURRENT_ROLE), "
        "(SELECT TRIM(U.NOME) FROM USUARIO_ESTACOES U WHERE U.CODIGO = 1) FROM MON$DATABASE M"));
    if (!rs || rs->Eof())
        return {};
    const QString usuario = rs->value(0).toString();
    // Any one of the three is enough: the SYSDBA name, being the database's owner, or the
    // RDB$ADMIN role.
    const bool dono = usuario.compare(QLatin1String("SYSDBA"), Qt::CaseInsensitive) == 0
                      || usuario.compare(rs->value(1).toString(), Qt::CaseInsensitive) == 0
                      || rs->value(2).toString().compare(QLatin1String("RDB$ADMIN"), Qt::CaseInsensitive) == 0;
    if (!dono)
        return {};
    const QString estacoes = rs->value(3).toString();
    return QStringLiteral("O programa se conecta aos bancos de dados como %1, o dono deles: quem lê a senha do "
                          "Zelbo.ini desta estação pode, com qualquer programa de banco de dados, desligar as "
                          "regras do banco e alterar ou apagar qualquer registro.\n\nAs estações devem se conectar "
                          "com o usuário das estações%2, que só lê e grava o que o programa lê e grava: ponha-o "
                          "em UserName no Zelbo.ini de cada estação, com a senha dele em DefaultPassword (num "
                          "servidor, o db/upgrade o cria com --estacoes-password). A senha do dono fica só com "
                          "quem roda db/create e db/upgrade.")
        .arg(usuario, estacoes.isEmpty() ? QString() : QStringLiteral(", %1").arg(estacoes));
}

} // namespace UsuarioDasEstacoes
