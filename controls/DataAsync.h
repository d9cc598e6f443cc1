#pragma once

#include "session/Config.h"
#include "controls/DataSource.h"
#include "platform/db/AsyncQuery.h"
#include "platform/db/DbConnection.h"

#include <QVariantList>

/** Shared by the asynchronous sources: a started query, the kept result and
 *  the hand-over to the bound boxes (they get the kept rows once). */
class AsyncSourceBase : public DataSource
{
    Q_OBJECT
public:
    explicit AsyncSourceBase(QObject *parent = nullptr);

    /** True between a completion and the hand-over of its rows. */
    bool EndProcessing() const { return mFinished; }
    RecordsetPtr Recordset() const { return mKept; }
    QString DataMember() const { return mDataMember; }

    RecordsetPtr SolicitaDataMember(const QString &member) override;

    /** The INI access the connection settings come from. */
    Config &config() { return mConfig; }

protected:
    /** Starts the query of member on the database group; false with the
     *  failure shown. */
    bool startQuery(const QString &group, const QString &member);
    virtual QString buildSql(const QString &member) = 0;
    virtual void completed(bool ok, const RecordsetPtr &rows, const QString &error) = 0;

    AsyncQuery *mQuery;
    Config mConfig;
    QString mDataMember;
    RecordsetPtr mKept;
    bool mStarted = false;
    bool mFinished = false;
};

/** What the two asynchronous picker sources share: the condition and order,
 *  the member the boxes ask for, and the query started by Refresh. */
class AsyncPickerSource : public AsyncSourceBase
{
    Q_OBJECT
public:
    using AsyncSourceBase::AsyncSourceBase;
    QString sqlWhere() const { return mSqlWhere; }
    void setSqlWhere(const QString &where) { mSqlWhere = where; }
    QString sqlOrderBy() const { return mSqlOrderBy; }
    void setSqlOrderBy(const QString &orderBy) { mSqlOrderBy = orderBy; }
    /** Starts the query of DataMember on the database group. */
    void Refresh(const QString &group);
    /** Records the member the boxes ask for, without querying. */
    void setDataMember(const QString &member) { mDataMember = member.toUpper(); }

protected:
    /** Shows the failure of a query, titled with the control's name. */
    void showFailure(const QString &error) const;

    QString mSqlWhere;
    QString mSqlOrderBy;
};

/** Asynchronous table picker source. */
class DataAsync : public AsyncPickerSource
{
    Q_OBJECT
public:
    using AsyncPickerSource::AsyncPickerSource;

signals:
    void SucessProcessing();

protected:
    QString buildSql(const QString &member) override;
    void completed(bool ok, const RecordsetPtr &rows, const QString &error) override;
};

/** Asynchronous value-list picker source. */
class ListAsync : public AsyncPickerSource
{
    Q_OBJECT
public:
    using AsyncPickerSource::AsyncPickerSource;

protected:
    QString buildSql(const QString &member) override;
    void completed(bool ok, const RecordsetPtr &rows, const QString &error) override;
};

/** Asynchronous clsDataSource: RecordsetAsync answers nothing; the rows come
 *  with ExecuteComplete and to the bound boxes. */
class clsDataSourceAsync : public AsyncSourceBase
{
    Q_OBJECT
public:
    explicit clsDataSourceAsync(QObject *parent = nullptr);
    QString Id() const { return mId; }
    void setId(const QString &id) { mId = id; }
    QString Modo() const { return mModo; }
    void setModo(const QString &modo) { if (!modo.isEmpty()) mModo = modo; }
    void RecordsetAsync(const QString &member, const QString &label);

signals:
    void ExecuteComplete(const QString &Id, float adStatus, const RecordsetPtr &pRecordset);

protected:
    QString buildSql(const QString &member) override;
    void completed(bool ok, const RecordsetPtr &rows, const QString &error) override;
    QString mId;
    QString mModo;
};

/** Asynchronous clsListSource (production database by default). */
class clsListSourceAsync : public clsDataSourceAsync
{
    Q_OBJECT
public:
    explicit clsListSourceAsync(QObject *parent = nullptr);

protected:
    QString buildSql(const QString &member) override;
};
