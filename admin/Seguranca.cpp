/*
 * Opens a window's own connection to the security database and reads the editor's rights from it
 * when they are needed. Direitos starts with every right false; direitosDoEditor turns on what the
 * stored row grants, and tem then answers for a set of letters. A failed or empty read therefore
 * denies. alvoTemDireitoAlem compares two users inside one query and treats a failed read as "has
 * more". The administrator is settled before a query runs in both functions.
 */
#include "admin/Seguranca.h"

#include "platform/db/Recordset.h"
#include "session/RunState.h"
#include "session/SituacaoUsuario.h"

namespace Seguranca {

std::unique_ptr<Conexao> abreConexao()
{
    auto conexao = std::make_unique<Conexao>();
    // The paths must be set before AbrirDaJanela, which does the opening; without gConexao the new
    // connection keeps its own settings.
    if (gConexao) {
        conexao->parSist().setPathConf(gConexao->parSist().PathConf());
        conexao->parSist().setArqConf(gConexao->parSist().ArqConf());
    }
    conexao->AbrirDaJanela(QStringLiteral("Security"));
    return conexao;
}

bool Direitos::tem(const QString &letras) const
{
    for (const QChar c : letras) {
        const bool ok = c == QLatin1Char('C') ? consultar
                      : c == QLatin1Char('I') ? incluir
                      : c == QLatin1Char('A') ? alterar
                      : c == QLatin1Char('E') ? excluir
                      : c == QLatin1Char('P') ? imprimir
                                              : false;
        // One missing right refuses the whole set: with only consultar held, "C" passes and "CA"
        // fails at the second letter. An unknown letter also refuses, while an empty string asks
        // for nothing and passes.
        if (!ok)
            return false;
    }
    return true;
}

bool concedido(const QVariant &valor)
{
    return valor.isValid() && !valor.isNull() && valor.toInt() != 0;
}

Direitos direitosDoEditor(DbConnection &db, const QString &modulo)
{
    Direitos d;
    if (gUsuario == Administrador) {
        d.consultar = d.incluir = d.alterar = d.excluir = d.imprimir = true;
        return d;
    }
    // Only a module that the unit still offers, held by a user still active.
    const RecordsetPtr rs = db.openRecordset(
        QStringLiteral("SELECT PERMISSAO.CONSULTAR, PERMISSAO.INCLUIR, PERMISSAO.ALTERAR, PERMISSAO.EXCLUIR, "
                       "PERMISSAO.IMPRIMIR FROM PERMISSAO "
                       "INNER JOIN MODULO ON MODULO.CODIGO=PERMISSAO.MODULO AND MODULO.NOME=? "
                       "INNER JOIN MODULO_SISTEMA ON MODULO_SISTEMA.MODULO=MODULO.CODIGO AND MODULO_SISTEMA.SISTEMA=? "
                       "INNER JOIN USUARIO ON USUARIO.CODIGO=PERMISSAO.USUARIO AND %1 "
                       "WHERE PERMISSAO.USUARIO=?")
            .arg(SituacaoUsuario::condicao(QStringLiteral("USUARIO.SITUACAO"))),
        {modulo, int(gUnidade), gUsuario});
    if (!rs || rs->RecordCount() == 0)
        return d;
    rs->MoveFirst();
    // Values are taken by position, so these indexes must follow the order of the SELECT list.
    d.consultar = concedido(rs->value(0));
    d.incluir = concedido(rs->value(1));
    d.alterar = concedido(rs->value(2));
    d.excluir = concedido(rs->value(3));
    d.imprimir = concedido(rs->value(4));
    return d;
}

bool alvoTemDireitoAlem(DbConnection &db, int alvo)
{
    if (gUsuario == Administrador || alvo == gUsuario)
        return false;
    // An inactive editor holds nothing; unreadable rights count as more.
    bool ok = false;
    // The LEFT JOIN keeps the target's modules for which the editor has no row; COALESCE then
    // reads the editor's flag as 0. A target with ALTERAR 1 on such a module is counted, so the
    // result is true.
    const int alem = db.scalar(
        QStringLiteral("SELECT COUNT(*) FROM PERMISSAO A "
                       "LEFT JOIN PERMISSAO E ON E.MODULO=A.MODULO AND E.USUARIO=? AND EXISTS "
                       "(SELECT 1 FROM USUARIO WHERE USUARIO.CODIGO=E.USUARIO AND %1) "
                       "WHERE A.USUARIO=? AND ("
                       "(A.CONSULTAR<>0 AND COALESCE(E.CONSULTAR,0)=0) OR (A.INCLUIR<>0 AND COALESCE(E.INCLUIR,0)=0) "
                       "OR (A.ALTERAR<>0 AND COALESCE(E.ALTERAR,0)=0) OR (A.EXCLUIR<>0 AND COALESCE(E.EXCLUIR,0)=0) "
                       "OR (A.IMPRIMIR<>0 AND COALESCE(E.IMPRIMIR,0)=0))")
            .arg(SituacaoUsuario::condicao(QStringLiteral("USUARIO.SITUACAO"))),
        {gUsuario, alvo}, &ok).toInt();
    return !ok || alem > 0;
}

} // namespace Seguranca
