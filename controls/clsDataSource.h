#pragma once

#include "session/Config.h"
#include "controls/DataSource.h"
#include "platform/db/DbConnection.h"

#include <QHash>
#include <QVariantList>

/** A data source with its own connection to one database group of the INI
 *  file (by default the security database). Each query raises
 *  ExecuteComplete with the caller's label before the call returns, and
 *  answers a copy of the rows. */
class clsDataSource : public DataSource
{
    Q_OBJECT
public:
    explicit clsDataSource(QObject *parent = nullptr);

    QString Id() const { return mId; }
    void setId(const QString &id) { mId = id; }
    QString Modo() const { return mModo; }
    /** Another database group: the connection closes and the next query opens
     *  it on the new group. An empty text does nothing. */
    void setModo(const QString &modo);

    /** Runs member (a fixed picker key, a SELECT or a table name) labelled
     *  label; null on failure (after the messages). */
    RecordsetPtr Recordset(const QString &member, const QString &label);

    RecordsetPtr SolicitaDataMember(const QString &member) override;

    /** Values bound to the '?' placeholders of member each time it runs
     *  (an empty list: none). */
    void setParametros(const QString &member, const QVariantList &valores);

    /** The SQL of a member: fixed keys with their order, a SELECT as written,
     *  else the table. */
    static QString BuildSourceSql(const QString &member);

    /** The INI access the connection settings come from. */
    Config &config() { return mConfig; }
    DbConnection &connection() { return mConnection; }

signals:
    /** adStatus 1 is success; on failure pRecordset is null. */
    void ExecuteComplete(const QString &Id, float adStatus, const RecordsetPtr &pRecordset);

protected:
    /** Opens the connection when it is closed; false with error. */
    bool ensureOpen(QString *error);
    virtual QString buildSql(const QString &member) const { return BuildSourceSql(member); }
    RecordsetPtr run(const QString &member, bool copyForEvent, QString *error);

    QString mId;
    QString mModo;
    Config mConfig;
    DbConnection mConnection;
    QHash<QString, QVariantList> mParametros;
};

/** The value-list twin: rows of LIST_SOURCE for one key, on the main
 *  database of production by default. */
class clsListSource : public clsDataSource
{
    Q_OBJECT
public:
    explicit clsListSource(QObject *parent = nullptr);

    QString sqlWhere() const { return mSqlWhere; }
    void setSqlWhere(const QString &where) { mSqlWhere = where; }
    QString BuildListSql(const QString &key);

protected:
    QString buildSql(const QString &member) const override;

private:
    mutable QString mSqlWhere;
};
