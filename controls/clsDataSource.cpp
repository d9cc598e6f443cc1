/*
 * Turns a member name into SQL, runs it on a connection opened on first use, and returns the rows
 * after announcing them through ExecuteComplete. Recordset and SolicitaDataMember both go through
 * run, which calls ensureOpen, asks the virtual buildSql for the text and binds the values stored
 * for that member. clsListSource replaces buildSql to read LIST_SOURCE instead.
 */
#include "clsDataSource.h"

#include "session/Conexao.h"
#include "session/Mensagens.h"
#include "controls/SelectData.h"

namespace {
constexpr float kStatusOk = 1.0f;
constexpr float kStatusErrors = 2.0f;
} // namespace

clsDataSource::clsDataSource(QObject *parent) : DataSource(parent)
{
    setModo(QStringLiteral("Security"));
}

void clsDataSource::setModo(const QString &modo)
{
    if (modo.isEmpty())
        return;
    mModo = modo;
    if (mConnection.isOpen())
        mConnection.close();
}

QString clsDataSource::BuildSourceSql(const QString &member)
{
    QString sql;
    QString order;
    bool endsInWhere = false;
    // The lookup uses the upper-case form, so the case in which a fixed key was written makes no
    // difference to it.
    if (SelectData::fixedKey(member.toUpper(), &sql, &order, &endsInWhere))
        return sql + (sql.endsWith(QLatin1Char(' ')) ? QStringLiteral("Order By ") : QStringLiteral(" Order By "))
            + order;
    if (member.startsWith(QLatin1String("SELECT")))
        return member;
    return QStringLiteral("SELECT * FROM ") + member;
}

bool clsDataSource::ensureOpen(QString *error)
{
    if (mConnection.isOpen())
        return true;
    DbConnectParams params;
    // An empty connection text is the sign of failure here; the same call fills params for the
    // opening below.
    if (mConfig.strConexao(mModo, &params).isEmpty()) {
        *error = QStringLiteral("String de conexão vazia!");
        return false;
    }
    if (!Conexao::abreComEspera(mConnection, params)) {
        *error = mConnection.lastError();
        return false;
    }
    return true;
}

// Bound values are found by the member text, so setParametros must have been given the same
// string. If the connection cannot be opened, this returns before any signal; a query that fails
// emits status 2 without rows.
RecordsetPtr clsDataSource::run(const QString &member, bool copyForEvent, QString *error)
{
    if (!ensureOpen(error))
        return {};
    const QString sql = buildSql(member);
    RecordsetPtr rs = mConnection.openRecordset(sql, mParametros.value(member));
    if (!rs) {
        *error = mConnection.lastError();
        Mensagens::show(nullptr, QMessageBox::Information, QStringLiteral("Acesso ao banco de dados"),
                        QStringLiteral("Falha no acesso aos dados!\nId: %1").arg(mId));
        emit ExecuteComplete(mId, kStatusErrors, RecordsetPtr());
        return {};
    }
    // Directly connected slots run here, before the caller has its rows.
    emit ExecuteComplete(mId, kStatusOk, copyForEvent ? rs->Clone() : rs);
    return rs;
}

RecordsetPtr clsDataSource::Recordset(const QString &member, const QString &label)
{
    if (member.isEmpty())
        return {};
    mId = label;
    QString error;
    RecordsetPtr rs = run(member, true, &error);
    if (!rs) {
        Mensagens::show(nullptr, QMessageBox::Information, QStringLiteral("Acesso a base de dados"),
                        QStringLiteral("Falha de obtenção de registros!\nId: %1\n%2").arg(mId, error));
        return {};
    }
    return rs->Clone();
}

void clsDataSource::setParametros(const QString &member, const QVariantList &valores)
{
    if (valores.isEmpty())
        mParametros.remove(member);
    else
        mParametros.insert(member, valores);
}

RecordsetPtr clsDataSource::SolicitaDataMember(const QString &member)
{
    if (member.isEmpty())
        return {};
    QString error;
    RecordsetPtr rs = run(member, true, &error);
    return rs ? rs->Clone() : RecordsetPtr();
}

clsListSource::clsListSource(QObject *parent) : clsDataSource(parent)
{
    setModo(QStringLiteral("Prod"));
}

QString clsListSource::BuildListSql(const QString &key)
{
    if (key.isEmpty())
        return {};
    // Must come before the SQL is put together, which reads mSqlWhere; sqlWhere() still gives the
    // condition afterwards.
    condicaoDaLista(&mSqlWhere, key);
    return QStringLiteral("SELECT VALOR AS BOUNDVALUE, VALOR AS LISTVALUE FROM LIST_SOURCE WHERE ")
        + mSqlWhere + QStringLiteral(" ORDER BY ITEM,VALOR ");
}

QString clsListSource::buildSql(const QString &member) const
{
    return const_cast<clsListSource *>(this)->BuildListSql(member);
}
