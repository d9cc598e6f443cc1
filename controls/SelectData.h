#pragma once

#include "controls/DataSource.h"
#include "platform/db/DbConnection.h"

#include <QPointer>
#include <QVariantList>

class QWidget;

/** Table picker source: rows of a fixed key (CIDADE, FUNCIONARIO …), of a
 *  table or of a SELECT, with an optional condition and order, for
 *  data-bound combo and list boxes. Every request refills the record set that
 *  Recordset() answers, which is the one the boxes list. */
class SelectData : public DataSource
{
    Q_OBJECT
public:
    explicit SelectData(QObject *parent = nullptr);

    /** The connection the queries run on (the host hands gConexao's). */
    void setConexao(DbConnection *connection) { mConexao = connection; }
    DbConnection *Conexao() const { return mConexao; }

    QString sqlWhere() const { return mSqlWhere; }
    /** A condition added to the query. Values typed or read from outside go
     *  as '?' placeholders with params, never into the text. */
    void setSqlWhere(const QString &where, const QVariantList &params = {});
    QString sqlOrderBy() const { return mSqlOrderBy; }
    void setSqlOrderBy(const QString &orderBy) { mSqlOrderBy = orderBy; }
    QString DataMember() const { return mDataMember; }

    RecordsetPtr Recordset() const { return mRecordset; }

    /** Announces DataMember to the bound boxes (they ask again). */
    void Refresh();

    RecordsetPtr SolicitaDataMember(const QString &member) override;

    /** The SQL a request for member runs (sets sqlOrderBy for fixed keys). */
    QString BuildSql(const QString &member);

    /** The built-in SQL and order of a fixed key (member upper-cased), or
     *  false when member is not one. */
    static bool fixedKey(const QString &upperMember, QString *sql, QString *order,
                         bool *endsInWhere);

private:
    QPointer<DbConnection> mConexao;
    QString mDataMember;
    QString mSqlWhere;
    QVariantList mWhereParams;
    QString mSqlOrderBy;
    RecordsetPtr mRecordset;
};

/** Value-list picker source: one list of LIST_SOURCE (ITEM, VALOR); the box
 *  lists and stores the text itself (BOUNDVALUE and LISTVALUE both hold
 *  VALOR). */
class SelectList : public DataSource
{
    Q_OBJECT
public:
    explicit SelectList(QObject *parent = nullptr);

    void setConexao(DbConnection *connection) { mConexao = connection; }
    DbConnection *Conexao() const { return mConexao; }
    QString sqlWhere() const { return mSqlWhere; }
    void setSqlWhere(const QString &where) { mSqlWhere = where; }
    QString sqlOrderBy() const { return mSqlOrderBy; }
    void setSqlOrderBy(const QString &orderBy) { mSqlOrderBy = orderBy; }
    QString DataMember() const { return mDataMember; }
    RecordsetPtr Recordset() const { return mRecordset; }

    void Refresh();
    RecordsetPtr SolicitaDataMember(const QString &member) override;

    /** The SQL a request for key runs; updates sqlWhere and sqlOrderBy as a
     *  request does. Keys are the program's own constants. */
    QString BuildSql(const QString &key);

private:
    QPointer<DbConnection> mConexao;
    QString mDataMember;
    QString mSqlWhere;
    QString mSqlOrderBy;
    RecordsetPtr mRecordset;
};

/** The caption of the window that holds obj, for the titles of its messages. */
QString hostCaption(const QObject *obj);
