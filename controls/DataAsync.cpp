/*
 * Feeds bound boxes and callers from queries that finish later. A start drops the kept rows and
 * sends the statement built by the subclass; on completion the rows are kept, the subclass reacts,
 * and only then is the member announced. Boxes answer the announcement by asking for the member,
 * and the first request takes the rows.
 */
#include "DataAsync.h"

#include "session/Config.h"
#include "session/Mensagens.h"
#include "controls/SelectData.h"
#include "controls/clsDataSource.h"
#include "platform/db/Recordset.h"

AsyncSourceBase::AsyncSourceBase(QObject *parent) : DataSource(parent), mQuery(new AsyncQuery(this))
{
    connect(mQuery, &AsyncQuery::finished, this,
            [this](bool ok, const RecordsetPtr &rows, const QString &error) {
        // A failure keeps no rows but is announced all the same, so the boxes ask again and get
        // none.
        mKept = ok ? rows : RecordsetPtr();
        completed(ok, rows, error);
        // Must be set before the announcement, because the boxes ask from within it and get rows
        // only while this is true.
        mFinished = true;
        emit dataMemberChanged(mDataMember);
    });
}

bool AsyncSourceBase::startQuery(const QString &group, const QString &member)
{
    DbConnectParams params;
    // Without a connection string the kept rows stay as they were and nothing is shown here; the
    // caller has the result to act on.
    if (mConfig.strConexao(group, &params).isEmpty())
        return false;
    mKept.reset();
    mQuery->start(params, buildSql(member));
    mStarted = true;
    mFinished = false;
    return true;
}

RecordsetPtr AsyncSourceBase::SolicitaDataMember(const QString &member)
{
    if (member.isEmpty())
        return {};
    if (mFinished) {
        // The hand-over happens once per completion: later requests get null until the next one,
        // though Recordset() still gives the rows.
        mFinished = false;
        return mKept;
    }
    return {};
}

QString DataAsync::buildSql(const QString &member)
{
    SelectData rules;
    rules.setSqlWhere(mSqlWhere);
    rules.setSqlOrderBy(mSqlOrderBy);
    const QString sql = rules.BuildSql(member);
    // The order that rules holds after building is stored, so sqlOrderBy() reports it and the next
    // query starts from it.
    mSqlOrderBy = rules.sqlOrderBy();
    return sql;
}

void AsyncPickerSource::Refresh(const QString &group)
{
    if (!mDataMember.isEmpty())
        startQuery(group, mDataMember);
}

void AsyncPickerSource::showFailure(const QString &error) const
{
    Mensagens::show(nullptr, QMessageBox::Information, QStringLiteral("Controle: ") + objectName(),
                    QStringLiteral("Falha de acesso a dados!\n") + error);
}

void DataAsync::completed(bool ok, const RecordsetPtr &, const QString &error)
{
    if (ok)
        emit SucessProcessing();
    else
        showFailure(error);
}

QString ListAsync::buildSql(const QString &member)
{
    // The default is stored as well: a member "uf " gives ITEM='UF', and that condition stays for
    // later queries until setSqlWhere replaces or empties it.
    if (mSqlWhere.isEmpty())
        mSqlWhere = QStringLiteral("ITEM='%1'").arg(member.trimmed().toUpper());
    if (mSqlOrderBy.isEmpty())
        mSqlOrderBy = QStringLiteral("ITEM,VALOR");
    return QStringLiteral("SELECT VALOR AS BOUNDVALUE, VALOR AS LISTVALUE FROM LIST_SOURCE  WHERE ")
        + mSqlWhere + QStringLiteral(" ORDER BY ") + mSqlOrderBy;
}

void ListAsync::completed(bool ok, const RecordsetPtr &, const QString &error)
{
    if (!ok)
        showFailure(error);
}

clsDataSourceAsync::clsDataSourceAsync(QObject *parent)
    : AsyncSourceBase(parent), mModo(QStringLiteral("Security"))
{
}

void clsDataSourceAsync::RecordsetAsync(const QString &member, const QString &label)
{
    if (member.isEmpty())
        return;
    mId = label;
    // Stored before the start because completion announces this name, which the boxes compare with
    // their own.
    mDataMember = member;
    if (!startQuery(mModo, member))
        Mensagens::show(nullptr, QMessageBox::Information, QStringLiteral("Acesso a base de dados"),
                        QStringLiteral("Falha de obtenção de registros!\nId: %1\n%2")
                            .arg(mId, QStringLiteral("String de conexão vazia!")));
}

QString clsDataSourceAsync::buildSql(const QString &member)
{
    return clsDataSource::BuildSourceSql(member);
}

void clsDataSourceAsync::completed(bool ok, const RecordsetPtr &rows, const QString &)
{
    if (!ok)
        Mensagens::show(nullptr, QMessageBox::Information, QStringLiteral("Acesso ao banco de dados"),
                        QStringLiteral("Falha no acesso aos dados!\nId: %1").arg(mId));
    // Raised after the boxes were told, as the hand-over comes first.
    QMetaObject::invokeMethod(this, [this, ok, rows] {
        // Status 1 means success and 2 failure. The lambda holds its own reference to the rows,
        // and Qt drops the call if this object is destroyed first.
        emit ExecuteComplete(mId, ok ? 1.0f : 2.0f, rows);
    }, Qt::QueuedConnection);
}

clsListSourceAsync::clsListSourceAsync(QObject *parent) : clsDataSourceAsync(parent)
{
    // Replaces the group set by the base constructor; setModo can still change it.
    mModo = QStringLiteral("Prod");
}

QString clsListSourceAsync::buildSql(const QString &member)
{
    // Unlike in ListAsync, member is neither trimmed nor put in upper case here.
    return QStringLiteral("SELECT VALOR AS BOUNDVALUE, VALOR AS LISTVALUE FROM LIST_SOURCE WHERE ITEM='%1'"
                          " ORDER BY ITEM,VALOR ").arg(member);
}
