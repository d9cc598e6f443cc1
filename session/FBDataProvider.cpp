/*
 * Runs SQL on one current connection, mConexao, which is either lent through setFBConexao or
 * opened by Connection and then owned in mOwn. The rsOpen and dsOpen forms end in open, which
 * shows a failed read to the user; rsSQL shows nothing. The transaction calls forward to the
 * connection and mirror its success in mInTransaction. Choose a connection first: without one,
 * statements answer false and reads show a message.
 */
#include "session/FBDataProvider.h"

#include "session/Conexao.h"
#include "session/Config.h"
#include "session/RunState.h"
#include "session/Mensagens.h"

FBDataProvider::FBDataProvider() = default;
FBDataProvider::~FBDataProvider() = default;

void FBDataProvider::setFBConexao(DbConnection *conexao)
{
    mConexao = conexao;
}

bool FBDataProvider::FBConnection(const QString &DatabaseKey, QString *error)
{
    return Connection(DatabaseKey, error) != nullptr;
}

DbConnection *FBDataProvider::Connection(const QString &DatabaseKey, QString *error)
{
    // The run's own INI file names the groups, wherever it was read from.
    Config config;
    if (gConexao && gConexao->ParSist()) {
        config.ParSist().setPathConf(gConexao->parSist().PathConf());
        config.ParSist().setArqConf(gConexao->parSist().ArqConf());
    }
    DbConnectParams params;
    // An empty text means strConexao has already shown the detailed reason, so error gets just a
    // general one.
    if (config.strConexao(DatabaseKey, &params).isEmpty()) {
        if (error)
            *error = QStringLiteral("String de conexão vazia!");
        return nullptr;
    }
    // Opened in a local first, so a failed open leaves mConexao and mOwn as they were.
    auto fresh = std::make_unique<DbConnection>();
    if (!Conexao::abreComEspera(*fresh, params)) {
        if (error)
            *error = fresh->lastError();
        return nullptr;
    }
    // Destroys the connection an earlier call opened; pointers answered by that call must not be
    // used afterwards.
    mOwn = std::move(fresh);
    mConexao = mOwn.get();
    return mConexao;
}

bool FBDataProvider::BeginTrans()
{
    if (!mConexao || !mConexao->BeginTrans())
        return false;
    mInTransaction = true;
    return true;
}

bool FBDataProvider::CommitTrans()
{
    if (!mConexao || !mConexao->CommitTrans())
        return false;
    mInTransaction = false;
    return true;
}

bool FBDataProvider::RollbackTrans()
{
    if (!mConexao || !mConexao->RollbackTrans())
        return false;
    mInTransaction = false;
    return true;
}

bool FBDataProvider::rsSQL(const QString &sql)
{
    return rsSQL(sql, {}, nullptr);
}

bool FBDataProvider::rsSQL(const QString &sql, const QVariantList &params, QString *error)
{
    // Reset before the connection test, so a call without a connection does not leave the previous
    // count standing.
    mRecordsAffected = -1;
    if (!mConexao)
        return false;
    if (mConexao->Execute(sql, params, &mRecordsAffected))
        return true;
    if (error)
        *error = mConexao->lastError();
    // The text has to be copied out before this clears it.
    mConexao->clearError();
    return false;
}

QString FBDataProvider::rewrite(const QString &sql, bool OnlyFields)
{
    if (OnlyFields && sql.left(6).compare(QLatin1String("SELECT"), Qt::CaseInsensitive) == 0
        && !sql.toUpper().contains(QLatin1String(" FIRST "))) {
        // mid(6) keeps the space after SELECT: "SELECT NOME FROM T" becomes "SELECT FIRST 1 SKIP 0
        // NOME FROM T".
        return QStringLiteral("SELECT FIRST 1 SKIP 0 ") + sql.mid(6);
    }
    if (sql.isEmpty())
        return QStringLiteral("SELECT ' ' FROM RDB$DATABASE ");
    return sql;
}

RecordsetPtr FBDataProvider::open(const QString &sql, const QVariantList &params)
{
    RecordsetPtr rs;
    // Stands when there is no connection; a failed openRecordset replaces it.
    QString description = QStringLiteral("Conexão com o banco de dados não está aberta.");
    if (mConexao) {
        rs = mConexao->openRecordset(sql, params);
        if (!rs) {
            description = mConexao->lastError();
            if (description.isEmpty() && sql.trimmed().isEmpty())
                description = QStringLiteral("Comando SQL vazio.");
        }
    }
    if (!rs)
        avisaFalhaLeitura(sql, description);
    return rs;
}

void FBDataProvider::avisaFalhaLeitura(const QString &sql, const QString &description)
{
    Mensagens::show(nullptr, QMessageBox::Information, QStringLiteral("Acesso a registros"),
                    QStringLiteral("Falha de leitura de registros!\nSQL=") + sql + QLatin1Char('\n') + description);
}

RecordsetPtr FBDataProvider::dsOpen(const QString &sql, bool, bool)
{
    return open(sql, {});
}

RecordsetPtr FBDataProvider::rsOpen(const QString &sql, bool, bool OnlyFields)
{
    return open(rewrite(sql, OnlyFields), {});
}

RecordsetPtr FBDataProvider::rsOpen(const QString &sql, const QVariantList &params, bool OnlyFields)
{
    return open(rewrite(sql, OnlyFields), params);
}
