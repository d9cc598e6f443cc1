#include "tests/support/ConsultaLenta.h"

#include "tests/support/TestEnv.h"

#include "platform/db/DbConnection.h"

#include <QVariant>

namespace ConsultaLenta {

bool cria(DbConnection &db, QString *erro)
{
    // Made by the owner, for the desks' user as db/create would.
    DbConnection dono;
    DbConnectParams p = db.params();
    p.user = QStringLiteral("SYSDBA");
    const QString estacoes = QString::fromLatin1(TestEnv::usuarioEstacoes);
    // No ":name" in the text: the driver would take it for a placeholder.
    const bool feito =
        dono.open(p) && dono.Execute(QStringLiteral("CREATE TABLE VOLTAS (N BIGINT)"))
        && dono.Execute(QStringLiteral("INSERT INTO VOLTAS (N) VALUES (0)"))
        && dono.Execute(QStringLiteral("CREATE PROCEDURE LENTA RETURNS (CODIGO INTEGER, NOME VARCHAR(20)) AS "
                                       "DECLARE I BIGINT = 0; DECLARE VEZES BIGINT = 0; "
                                       "BEGIN SELECT N FROM VOLTAS INTO VEZES; WHILE (I < VEZES) DO I = I + 1; "
                                       "CODIGO = 1; NOME = 'FIM'; SUSPEND; END"))
        && dono.Execute(QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON VOLTAS TO USER %1").arg(estacoes))
        && dono.Execute(QStringLiteral("GRANT EXECUTE ON PROCEDURE LENTA TO USER %1").arg(estacoes));
    if (!feito && erro)
        *erro = dono.lastError();
    return feito;
}

bool voltas(DbConnection &db, qint64 n)
{
    return db.Execute(QStringLiteral("UPDATE VOLTAS SET N = ?"), {n});
}

bool falha(DbConnection &db, bool falhar)
{
    // LENTA reads its turns into a variable: two rows are an error.
    if (falhar)
        return db.Execute(QStringLiteral("INSERT INTO VOLTAS (N) VALUES (0)"));
    return db.Execute(QStringLiteral("DELETE FROM VOLTAS")) && db.Execute(QStringLiteral("INSERT INTO VOLTAS (N) VALUES (0)"));
}

int outrosAnexos(DbConnection &db)
{
    // Each scalar runs in a transaction of its own: the monitoring tables
    // are read afresh.
    bool ok = false;
    const QVariant n = db.scalar(QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$SYSTEM_FLAG = 0 "
                                                "AND MON$ATTACHMENT_ID <> CURRENT_CONNECTION"),
                                 {}, &ok);
    return ok ? n.toInt() : -1;
}

bool outroExecutando(DbConnection &db)
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM MON$STATEMENTS WHERE MON$STATE = 1 "
                                    "AND MON$ATTACHMENT_ID <> CURRENT_CONNECTION"))
               .toInt()
           > 0;
}

} // namespace ConsultaLenta
