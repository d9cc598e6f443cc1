/*
 * Compares the step names built into the program with those recorded in the database and puts the
 * first problem found into words. pendencia does the comparison and shows nothing, so Conexao can
 * also use it when a connection is restored; confere adds the message box. Unknown steps are
 * reported before missing ones, and a recorded stop before a plain gap.
 */
#include "session/AtualizacaoBanco.h"

#include "session/Mensagens.h"

#include "platform/db/DbConnection.h"
#include "platform/db/Recordset.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace AtualizacaoBanco {

namespace {

/** The database's file name, whichever separator its path uses. */
QString nomeBanco(const DbConnection &db)
{
    // Both separators count, so C:\dados\a.fdb and /dados/a.fdb both give a.fdb.
    return db.params().path.section(QRegularExpression(QStringLiteral("[/\\\\]")), -1);
}

// The name is compared as stored, and Firebird stores unquoted names in capitals, so tabela must
// be in capitals.
bool temTabela(DbConnection &db, const QString &tabela)
{
    return db.scalar(QStringLiteral("SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = ?"), {tabela}).isValid();
}

} // namespace

QStringList passosEsperados()
{
    // Written by the build from the folder's file list.
    QStringList passos = QStringLiteral(ZELBO_PASSOS_ATUALIZACAO).split(QLatin1Char(','), Qt::SkipEmptyParts);
    // pendencia names the first missing step in this order. The sort is by character, not by
    // number: "10" would come before "9".
    std::sort(passos.begin(), passos.end());
    return passos;
}

// Without the ATUALIZACAO_BANCO table no step counts as done, so the first expected one is
// reported missing.
QString pendencia(DbConnection &db)
{
    const QString banco = nomeBanco(db);
    const QStringList esperados = passosEsperados();
    QSet<QString> feitos;
    if (temTabela(db, QStringLiteral("ATUALIZACAO_BANCO"))) {
        // Read as db/upgrade reads it: each name without surrounding blanks,
        // compared as written; a name no step has is one this version does
        // not know, whatever its case.
        const RecordsetPtr rs =
            db.openRecordset(QStringLiteral("SELECT TRIM(NOME) FROM ATUALIZACAO_BANCO WHERE TRIM(NOME) <> ''"));
        // A failed read must stop here: going on with an empty set would report the first step as
        // missing when it may have been done.
        if (!rs)
            return QStringLiteral("Não foi possível ler as atualizações do banco %1: %2").arg(banco, db.lastError());
        for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext())
            feitos.insert(rs->value(0).toString());
    }
    QStringList novos;
    for (const QString &feito : std::as_const(feitos))
        if (!esperados.contains(feito))
            novos << feito;
    // With steps A and B expected and A and C recorded, the answer is about C, although B is
    // missing too: running this version's upgrade would not be the remedy.
    if (!novos.isEmpty()) {
        std::sort(novos.begin(), novos.end());
        return QStringLiteral("O banco %1 foi atualizado por uma versão mais nova do programa: tem o passo %2, que "
                              "esta versão não conhece.\n\nInstale nesta estação a versão do programa que "
                              "atualizou o banco. Se a linha foi escrita à mão em ATUALIZACAO_BANCO, apague-a e "
                              "rode db/upgrade.")
            .arg(banco, novos.join(QStringLiteral(", ")));
    }
    const auto falta = std::find_if(esperados.cbegin(), esperados.cend(),
                                    [&feitos](const QString &passo) { return !feitos.contains(passo); });
    if (falta == esperados.cend())
        return {};
    // Only the latest stop counts, and only if its step is still not done; a stop since overcome,
    // or one that can't be read, falls through to the general text below.
    if (temTabela(db, QStringLiteral("ATUALIZACAO_PARADA"))) {
        const RecordsetPtr rs =
            db.openRecordset(QStringLiteral("SELECT TRIM(NOME), MOTIVO FROM ATUALIZACAO_PARADA ORDER BY DATA DESC"));
        if (rs && !rs->Eof() && !feitos.contains(rs->value(0).toString()))
            return QStringLiteral("A atualização do banco %1 parou no passo %2:\n\n%3\n\nCorrija o que está "
                                  "indicado e rode db/upgrade de novo, com as estações fechadas. O programa só abre "
                                  "com este banco depois que a atualização terminar.")
                .arg(banco, rs->value(0).toString(), rs->value(1).toString());
    }
    return QStringLiteral("A atualização do banco %1 não terminou: falta o passo %2 (a atualização foi "
                          "interrompida ou ainda não foi feita).\n\nRode db/upgrade com as estações fechadas. O "
                          "programa só abre com este banco depois que a atualização terminar.")
        .arg(banco, *falta);
}

bool confere(DbConnection &db)
{
    const QString texto = pendencia(db);
    if (texto.isEmpty())
        return true;
    Mensagens::show(nullptr, QMessageBox::Critical, QStringLiteral("Atualização do banco"), texto);
    return false;
}

} // namespace AtualizacaoBanco
