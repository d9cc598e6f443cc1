#include "session/Config.h"

#include "session/Funcoes.h"
#include "session/IniKeys.h"
#include "session/Mensagens.h"

#include <QRegularExpression>

#include <cmath>

namespace {

const QString kDriverClause = QStringLiteral("driver=Firebird/InterBase(r) driver;  ");
const QString kConnectKind = QStringLiteral("ODBCFirebird");

QString groupKey(ParConfig &par, const QString &group, const QString &key)
{
    QString value = group.isEmpty() ? QString() : par.Ler(key, group);
    if (value.isEmpty())
        value = par.Ler(key, IniKeys::MainServer);
    return value;
}

/** Seconds from the value's leading number, rounded; 0 when there is none. */
int timeoutSeconds(const QString &value)
{
    static const QRegularExpression leading(QStringLiteral("^\\s*([+-]?(\\d+\\.?\\d*|\\.\\d+))"));
    const QRegularExpressionMatch m = leading.match(value);
    if (!m.hasMatch())
        return 0;
    const double seconds = std::round(m.captured(1).toDouble());
    return seconds > 0 && seconds < 1e6 ? int(seconds) : 0;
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
    return errorCode == SemArquivo ? errorText : failureMessage(errorCode, errorText);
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
    destino.params.connectTimeout = timeoutSeconds(groupKey(par, group, IniKeys::ConnectTimeout));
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
