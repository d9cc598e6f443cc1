#include "ErroBanco.h"

#include "platform/db/CabeNaColuna.h"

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

// What the engine says of a database it cannot reach or read as the
// program expects, each with the user's words for it. The first that
// matches tells the motive. Only the engine's own lead words: a box also
// shows what other clients (the state system's) said of their connections.
struct Causa
{
    Motivo motivo;
    QRegularExpression motor;
    QString texto;
};

const QString kPerdida = QStringLiteral(
    "A conexão com o banco de dados foi perdida: isto não foi feito. O servidor parou ou não respondeu, a rede "
    "caiu, ou o banco foi fechado para manutenção. Confira se o servidor e a rede estão no ar e tente de novo: o programa se conecta "
    "outra vez sozinho assim que o servidor responder. Feche e abra de novo as janelas que ficaram em branco.");

const Causa kCausas[] = {
    // The server or the network gone: an attachment cut (the server's
    // process ended, the connection reset, the database's or the server's
    // shutdown) or one that cannot be made (no server at the address, or
    // one that does not answer: the connection's own words,
    // servidorInacessivel and servidorMudo).
    {Motivo::ConexaoPerdida,
     QRegularExpression(QStringLiteral(R"(connection shutdown|connection lost to (?:database|pipe server)|)"
                                       R"(Error (?:writing|reading) data (?:to|from) the connection|)"
                                       R"(Unable to complete network request to host|)"
                                       R"(connection rejected by remote interface|)"
                                       R"(\bserver is shutdown\b|shutdown is still in progress|)"
                                       R"(Não foi possível conectar ao servidor \S+: |O servidor \S+ não respondeu em )"),
                        QRegularExpression::CaseInsensitiveOption),
     kPerdida},
    // The database shut down by an upgrade (or an administrator) while a
    // desk opens it.
    {Motivo::BancoFechado,
     QRegularExpression(QStringLiteral(R"(\bdatabase\b[^\n]*\bshutdown\b)"), QRegularExpression::CaseInsensitiveOption),
     QStringLiteral("O banco de dados está fechado para uma atualização: isto não foi feito; tente de novo quando ela terminar.")},
    // A column the window reads that another program (an upgrade) dropped.
    {Motivo::EstruturaMudou, QRegularExpression(QStringLiteral(R"(\bColumn unknown\b)")),
     QStringLiteral("A estrutura do banco de dados mudou enquanto a janela estava aberta (o banco foi atualizado): "
                    "feche a janela e abra-a de novo.")},
    {Motivo::UsuarioRecusado,
     QRegularExpression(QStringLiteral(R"(Your user name and password are not defined|)"
                                       R"(no permission for \w+ access to database)"),
                        QRegularExpression::CaseInsensitiveOption),
     QStringLiteral("O servidor recusou o usuário ou a senha do banco de dados.")},
    {Motivo::BancoInexistente,
     QRegularExpression(QStringLiteral(R"(I/O error during "open" operation for file)")),
     QStringLiteral("O arquivo do banco de dados não foi encontrado.")},
};

// The cause texto tells, with where the engine's words for it start.
const Causa *causa(const QString &texto, qsizetype *onde = nullptr)
{
    for (const Causa &c : kCausas) {
        if (const QRegularExpressionMatch m = c.motor.match(texto); m.hasMatch()) {
            if (onde)
                *onde = m.capturedStart();
            return &c;
        }
    }
    return nullptr;
}

// A statement a window put in its text ("SQL=" before it, as the SQL helper
// writes a failed read, or a line of its own) with the lines that go on
// with it: a user has no use for it.
const QRegularExpression kComando(QStringLiteral(
    R"((?:^|\n)[ \t]*(?:SQL=.*|(?:SELECT|INSERT|UPDATE|DELETE|EXECUTE|WITH|MERGE)[ \t].*))"
    R"((?:\n[ \t]*(?:FROM|WHERE|INNER|LEFT|RIGHT|JOIN|ON|AND|OR|ORDER|GROUP|HAVING|UNION|VALUES|SET|RETURNING|ROWS)\b.*)*)"));

// A row refused because rows of another table refer to it: the engine names
// that table.
const QRegularExpression kChaveEstrangeira(
    QStringLiteral(R"re(violation of FOREIGN KEY constraint "[^"]*" on table "([^"]+)")re"));

// A value beyond the digits its column declares, refused by the check the
// database holds for each such column, named CK_<column>_<digits>_<places>
// (cut and numbered "$2"… where the name was taken): the column and its
// range, up to the end of the engine's item.
const QRegularExpression kFaixaDeclarada(QStringLiteral(
    R"re(Operation violates CHECK constraint "?CK_(.+)_(\d{1,2})_(\d{1,2})(?:\$\d+)?"? on view or table )re"
    R"re(.*?(?=\s+-\s+|\n|$))re"));

// The words of the program's own check of a value for that column (the
// value itself not known).
QString faixaRecusada(const QRegularExpressionMatch &m)
{
    CabeNaColuna::Coluna c;
    c.guarda = CabeNaColuna::Guarda::Inteiro64;
    c.digitos = m.captured(2).toInt();
    c.casas = m.captured(3).toInt();
    return CabeNaColuna::valorRecusadoPara(m.captured(1), CabeNaColuna::foraDoIntervalo(c).texto());
}

} // namespace

QString tabelaQueUsa(const QString &texto)
{
    return kChaveEstrangeira.match(texto).captured(1);
}

QString servidorInacessivel(const QString &servidor, const QString &porque)
{
    return QStringLiteral("Não foi possível conectar ao servidor %1: %2").arg(servidor, porque);
}

QString servidorMudo(const QString &servidor, int segundos)
{
    return QStringLiteral("O servidor %1 não respondeu em %2 s.").arg(servidor).arg(segundos);
}

QString gravacaoIncerta(const QString &servidor, int segundos)
{
    return QStringLiteral("O servidor %1 ficou %2 s sem confirmar a gravação, e a conexão com o banco de dados foi "
                          "cortada: não se sabe se a gravação foi feita. Quando o servidor voltar a responder, abra "
                          "o registro de novo e confira antes de gravar outra vez.")
        .arg(servidor)
        .arg(segundos);
}

Motivo motivo(const QString &texto)
{
    const Causa *c = causa(texto);
    return c ? c->motivo : Motivo::Outro;
}

QString motivoParaUsuario(const QString &texto)
{
    const Causa *c = causa(texto);
    return c ? c->texto : paraUsuario(texto);
}

QString conexaoPerdidaParaUsuario(bool breve)
{
    return breve ? QStringLiteral("A conexão com o banco de dados continua perdida: isto não foi feito. Tente de "
                                  "novo quando o servidor voltar a responder.")
                 : kPerdida;
}

bool conexaoPerdida(const QString &texto)
{
    return motivo(texto) == Motivo::ConexaoPerdida;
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
    // Nothing the engine adds to these tells the user more than the motive:
    // its line goes (with isql's lines that go on with it, led by "-").
    qsizetype onde = 0;
    if (const Causa *c = causa(t, &onde)) {
        const qsizetype inicio = t.lastIndexOf(QLatin1Char('\n'), onde) + 1;
        qsizetype fim = t.indexOf(QLatin1Char('\n'), onde);
        while (fim >= 0 && t.mid(fim + 1).startsWith(QLatin1Char('-')))
            fim = t.indexOf(QLatin1Char('\n'), fim + 1);
        return (t.left(inicio) + c->texto + (fim < 0 ? QString() : t.mid(fim))).trimmed();
    }
    t.remove(kRastro);
    if (const QRegularExpressionMatch m = kFaixaDeclarada.match(t); m.hasMatch())
        t.replace(m.capturedStart(), m.capturedLength(), faixaRecusada(m));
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
