#include "ErroBanco.h"

#include <QRegularExpression>

namespace ErroBanco {

namespace {

// The engine's items are joined by " - " (the SQL driver, the client
// library's texts) or by line feeds, which isql starts with "-".
#define SEPARADOR R"((?:\s+-\s+|\s*\n-?))"

// Where each procedure, trigger or block stopped ("At procedure 'X' line: 21,
// col: 7"; a table's check is a trigger without lines), with what joins it
// to the text before.
const QRegularExpression kRastro(QStringLiteral(
    R"((?:)" SEPARADOR R"(|^)\s*At (?:procedure|trigger|block|function|package|sub-procedure|sub-function)\b)"
    R"((?: '[^'\n]*')?(?: line: \d+, col: \d+)?)"));

// "exception 3 - E_NOME - " before the exception's own message; the name
// captured.
const QRegularExpression kExcecao(QStringLiteral(
    R"(\bexception \d+)" SEPARADOR R"(("[^"]+"|[A-Za-z][A-Za-z0-9_$]*))" R"((?:)" SEPARADOR R"(|\s*$))"));

// isql's own line before the engine's text.
const QRegularExpression kFalhaDoIsql(QStringLiteral(R"(Statement failed, SQLSTATE = \w+\s*\n)"));

#undef SEPARADOR

// The engine's words for an attachment that is gone: closed by the
// database's shutdown (an upgrade) or by a network that dropped it.
const QRegularExpression kConexaoPerdida(
    QStringLiteral(R"(connection shutdown|connection lost to database|Error (?:writing|reading) data (?:to|from) the connection)"),
    QRegularExpression::CaseInsensitiveOption);

// A statement a window put in its text ("SQL=" before it, as the SQL helper
// writes a failed read, or a line of its own) with the lines that go on
// with it: a user has no use for it.
const QRegularExpression kComando(QStringLiteral(
    R"((?:^|\n)[ \t]*(?:SQL=.*|(?:SELECT|INSERT|UPDATE|DELETE|EXECUTE|WITH|MERGE)[ \t].*))"
    R"((?:\n[ \t]*(?:FROM|WHERE|INNER|LEFT|RIGHT|JOIN|ON|AND|OR|ORDER|GROUP|HAVING|UNION|VALUES|SET|RETURNING|ROWS)\b.*)*)"));

const QString kConexaoPerdidaTexto = QStringLiteral(
    "A conexão com o banco de dados foi perdida: o banco foi fechado para manutenção ou o servidor "
    "deixou de responder. Feche o programa e abra-o de novo.");

} // namespace

bool conexaoPerdida(const QString &texto)
{
    return kConexaoPerdida.match(texto).hasMatch();
}

QString semComando(const QString &texto)
{
    QString t = texto;
    t.remove(kComando);
    return t == texto ? texto : t.trimmed();
}

QString paraUsuario(const QString &texto)
{
    QString t = semComando(texto);
    // Nothing the engine adds after the loss tells the user more than that.
    if (const QRegularExpressionMatch perdida = kConexaoPerdida.match(t); perdida.hasMatch()) {
        const qsizetype linha = t.lastIndexOf(QLatin1Char('\n'), perdida.capturedStart()) + 1;
        return t.left(linha) + kConexaoPerdidaTexto;
    }
    t.remove(kRastro);
    if (kExcecao.match(t).hasMatch()) {
        t.remove(kFalhaDoIsql);
        const QRegularExpressionMatch m = kExcecao.match(t);
        QString mensagem = t.mid(m.capturedEnd()).trimmed();
        // An exception declared without words says at least its name.
        if (mensagem.isEmpty())
            mensagem = m.captured(1);
        t = t.left(m.capturedStart()) + mensagem;
    }
    return t == texto ? texto : t.trimmed();
}

} // namespace ErroBanco
