/*
 * Reads and settles one pending warning, kept as row 1 of AVISO_ADMINISTRADOR. The warning is owed
 * while that row has no DADO_EM; aviso only reads it, so it stays owed until dado stamps it.
 */
#include "session/AdministradorPessoa.h"

#include "platform/db/DbConnection.h"
#include "platform/db/Recordset.h"

namespace AdministradorPessoa {

// The LEFT JOIN keeps the warning row even if employee 1 does not exist. The name is then empty
// and the text leaves out its "(hoje ...)" part.
QString aviso(DbConnection &db)
{
    const RecordsetPtr rs = db.openRecordset(QStringLiteral(
        "SELECT TRIM(F.NOME) FROM AVISO_ADMINISTRADOR A LEFT JOIN FUNCIONARIO F ON F.CODIGO = 1 "
        "WHERE A.CODIGO = 1 AND A.DADO_EM IS NULL"));
    if (!rs || rs->Eof())
        return {};
    const QString nome = rs->value(0).toString();
    return QStringLiteral("O login admin está ligado ao funcionário 1%1, e as regras de duas pessoas (a conferência "
                          "da sorologia e as duas checagens da liberação) contam funcionários. Este banco foi criado "
                          "com o funcionário 1 chamado \"Administrador\", que não é ninguém: quem usa o admin e tem "
                          "também um usuário próprio conta como duas pessoas, e poderia digitar e conferir sozinho.\n\n"
                          "Dê ao funcionário 1 o nome da pessoa que usa o admin (Dados > Cadastro > Funcionário) e "
                          "não deixe essa pessoa com outro usuário ativo ligado a outro funcionário (Ferramentas > "
                          "Manutenção de Usuários/Senhas). Este aviso não se repete.")
        .arg(nome.isEmpty() ? QString() : QStringLiteral(" (hoje \"%1\")").arg(nome));
}

// The test on DADO_EM keeps the first time and user: a second call finds no row to change.
bool dado(DbConnection &db, int usuario)
{
    return db.Execute(QStringLiteral("UPDATE AVISO_ADMINISTRADOR SET DADO_EM = CURRENT_TIMESTAMP, USUARIO = ? "
                                     "WHERE CODIGO = 1 AND DADO_EM IS NULL"),
                      {usuario});
}

} // namespace AdministradorPessoa
