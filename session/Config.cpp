#include "session/Config.h"

#include "session/Funcoes.h"
#include "session/IniKeys.h"
#include "session/Mensagens.h"

#include <QRegularExpression>

namespace {

const QString kDriverClause = QStringLiteral("driver=Firebird/InterBase(r) driver;  ");
const QString kConnectKind = QStringLiteral("ODBCFirebird");

QString groupKey(ParConfig &par, const QString &group, const QString &key, QString *section = nullptr)
{
    QString value = group.isEmpty() ? QString() : par.Ler(key, group);
    if (section)
        *section = group;
    if (value.isEmpty()) {
        value = par.Ler(key, IniKeys::MainServer);
        if (section)
            *section = IniKeys::MainServer;
    }
    return value;
}

// The longest wait a key of seconds may ask for: an hour.
constexpr int kMaxSeconds = 3600;
// How long a call on an open connection waits for the server when the INI
// does not say: well beyond any answer a working server takes to give.
constexpr int kStatementSeconds = 60;

/** Key key of group (or MainServer) as whole seconds, from least to an
 *  hour; empty gives byDefault. Anything else (a fraction, a sign, a unit,
 *  an exponent) is refused with a text naming the key, its section and the
 *  INI file: read some other way it would silently mean another wait. */
bool wholeSeconds(ParConfig &par, const QString &group, const QString &key, int least, int byDefault, int *seconds,
                  QString *error)
{
    QString section;
    const QString value = groupKey(par, group, key, &section).trimmed();
    if (value.isEmpty()) {
        *seconds = byDefault;
        return true;
    }
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,9}$"));
    const int n = digits.match(value).hasMatch() ? value.toInt() : -1;
    if (n >= least && n <= kMaxSeconds) {
        *seconds = n;
        return true;
    }
    *error = QStringLiteral("A chave %1 da seção [%2] do arquivo %3 vale \"%4\": ela deve ser um número inteiro "
                            "de segundos, de %5 a %6%7. Corrija o arquivo e abra o programa de novo.")
                 .arg(key, section, par.fileName(), value)
                 .arg(least)
                 .arg(kMaxSeconds)
                 .arg(least == 0 ? QStringLiteral(" (0 espera sem limite)") : QString());
    return false;
}

/** Windows paths (a drive letter or backslashes) keep "\"; others use "/". */
QString joinPath(const QString &directory, const QString &name)
{
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:"));
    const bool windows = directory.contains(QLatin1Char('\\')) || drive.match(directory).hasMatch();
    return directory + (windows ? QLatin1Char('\\') : QLatin1Char('/')) + name;
}

} // namespace

QString ConexaoSpec::failureMessage(int code, const QString &description) const
{
    return QStringLiteral("Não foi possível estabelecer uma conexão com o servidor.\n"
                          "Entre em contato com o seu fornecedor.\n"
                          "StringConnection:%1%2\n"
                          "Código do erro: %3. Descrição: %4")
        .arg(driver, database, QString::number(code), description);
}

QString ConexaoSpec::falha() const
{
    // Nothing was asked of any server: the text names the file instead.
    return errorCode == SemArquivo || errorCode == ChaveInvalida ? errorText : failureMessage(errorCode, errorText);
}

Config::Config() = default;

ConexaoSpec Config::build(ParConfig &par, const QString &group, bool withDialect)
{
    ConexaoSpec destino;
    par.setGrupo(group);
    if (const QString falta = par.faltaArquivo(); !falta.isEmpty()) {
        destino.errorCode = ConexaoSpec::SemArquivo;
        destino.errorText = falta;
        return destino;
    }
    if (groupKey(par, group, IniKeys::Connect) != kConnectKind) {
        destino.errorCode = 1;
        destino.errorText = QStringLiteral("String de conexão vazia!");
        return destino;
    }

    QString user = groupKey(par, group, IniKeys::UserName);
    if (user.isEmpty())
        user = QStringLiteral("SYSDBA");
    const QString server = groupKey(par, group, IniKeys::Server);
    const QString path = joinPath(groupKey(par, group, IniKeys::Directory),
                                  groupKey(par, group, IniKeys::Name));

    // The word "Default" (exactly so) stands for a site password kept in the
    // INI file itself, not hashed.
    const QString userPassword = groupKey(par, group, IniKeys::UserPassword);
    QString password;
    if (userPassword == QLatin1String("Default")) {
        password = groupKey(par, group, IniKeys::DefaultPassword);
        if (password.isEmpty()) {
            destino.errorCode = 2;
            destino.errorText = QStringLiteral("Senha padrão não definida: informe a chave %1 "
                                            "no arquivo de configuração!").arg(IniKeys::DefaultPassword);
        }
    } else {
        password = Funcoes::Calcula(userPassword, QStringLiteral("C"), QStringLiteral("#"));
    }

    destino.driver = kDriverClause;
    destino.user = QStringLiteral("UID=") + user + QStringLiteral("; ");
    destino.password = QStringLiteral("PWD=***; ");
    if (withDialect)
        destino.password += QStringLiteral("Dialect=3; ");
    destino.database = QStringLiteral("dbname=") + server + QLatin1Char(':') + path;

    destino.params.host = server;
    destino.params.path = path;
    destino.params.user = user;
    destino.params.password = password;
    QString invalid;
    if (!wholeSeconds(par, group, IniKeys::ConnectTimeout, 0, 0, &destino.params.connectTimeout, &invalid)
        || !wholeSeconds(par, group, IniKeys::StatementTimeout, 0, kStatementSeconds, &destino.params.statementTimeout,
                         &invalid)) {
        destino.errorCode = ConexaoSpec::ChaveInvalida;
        destino.errorText = invalid;
    }
    return destino;
}

void Config::showFailure(const QString &text)
{
    Mensagens::show(nullptr, QMessageBox::Information, Mensagens::TituloConexao, text);
}

QString Config::strConexao(const QString &DatabaseKey, DbConnectParams *params)
{
    const QString group = DatabaseKey.isEmpty() ? Modo() : DatabaseKey;
    const ConexaoSpec destino = build(mParSist, group, true);
    if (!destino.ok()) {
        showFailure(destino.falha());
        return QString();
    }
    if (params)
        *params = destino.params;
    return destino.connectionString();
}

QString Config::Modo()
{
    return mParSist.Ler(IniKeys::Modo, IniKeys::System);
}
