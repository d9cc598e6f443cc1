#pragma once

#include "controls/DataSource.h"
#include "platform/db/DbConnection.h"
#include "platform/db/Recordset.h"

#include <QPointer>
#include <QVariantList>

class QWidget;

/** What the table and value-list picker sources share: the connection
 *  handed by the host, the member last asked for, the condition and order,
 *  and the one record set every request refills (the one the boxes list). */
class PickerSource : public DataSource
{
    Q_OBJECT
public:
    using DataSource::DataSource;

    /** The connection the queries run on (the host hands gConexao's). */
    void setConexao(DbConnection *connection) { mConexao = connection; }
    DbConnection *Conexao() const { return mConexao; }
    QString sqlWhere() const { return mSqlWhere; }
    QString sqlOrderBy() const { return mSqlOrderBy; }
    void setSqlOrderBy(const QString &orderBy) { mSqlOrderBy = orderBy; }
    QString DataMember() const { return mDataMember; }
    /** The one record set of the picker, for its whole life: every request
     *  refills it, a failed one leaves it empty; never null. */
    RecordsetPtr Recordset() const { return mRecordset; }

    /** Announces DataMember to the bound boxes (they ask again). */
    void Refresh();

    RecordsetPtr SolicitaDataMember(const QString &member) override;

protected:
    /** Fills the one record set with sql and params; a failure shows its
     *  message and leaves it empty. */
    RecordsetPtr preenche(const QString &sql, const QVariantList &params);

    /** Refills the one record set with sql and params, as read; false on
     *  error (the connection's lastError()). */
    virtual bool carrega(const QString &sql, const QVariantList &params);
    /** The SQL of a request for member and the values of its placeholders. */
    virtual QString requestSql(const QString &member, QVariantList *params) = 0;
    /** The text of the message shown when the request fails. */
    virtual QString failureText(const QString &sql, const QString &error) const = 0;

    QPointer<DbConnection> mConexao;
    QString mDataMember;
    QString mSqlWhere;
    QString mSqlOrderBy;
    RecordsetPtr mRecordset = Recordset::create({});
};

/** Table picker source: rows of a fixed key (CIDADE, FUNCIONARIO …), of a
 *  table or of a SELECT, with an optional condition and order, for
 *  data-bound combo and list boxes. */
class SelectData : public PickerSource
{
    Q_OBJECT
public:
    explicit SelectData(QObject *parent = nullptr);

    /** A condition added to the query. Values typed or read from outside go
     *  as '?' placeholders with params, never into the text. */
    void setSqlWhere(const QString &where, const QVariantList &params = {});
    /** The values bound to the condition's placeholders. */
    QVariantList sqlWhereParams() const { return mWhereParams; }
    /** Takes another picker's condition with its bound values (a window that
     *  lists what another one chose). */
    void copiaCondicao(const SelectData &origem) { setSqlWhere(origem.sqlWhere(), origem.sqlWhereParams()); }

    /** The SQL a request for member runs (sets sqlOrderBy for fixed keys). */
    QString BuildSql(const QString &member);

    /** The built-in SQL and order of a fixed key (member upper-cased), or
     *  false when member is not one. */
    static bool fixedKey(const QString &upperMember, QString *sql, QString *order,
                         bool *endsInWhere);

    /** The member's rows narrowed by keyColumn = value (bound), with the
     *  condition and order of the whole list. */
    RecordsetPtr SolicitaLinha(const QString &member, const QString &keyColumn, const QVariant &value) override;

protected:
    QString requestSql(const QString &member, QVariantList *params) override;
    QString failureText(const QString &sql, const QString &error) const override;

private:
    QVariantList mWhereParams;
};

/** Value-list picker source: one list of LIST_SOURCE (ITEM, VALOR); the box
 *  lists and stores the text itself (BOUNDVALUE and LISTVALUE both hold
 *  VALOR). */
class SelectList : public PickerSource
{
    Q_OBJECT
public:
    explicit SelectList(QObject *parent = nullptr);

    void setSqlWhere(const QString &where) { mSqlWhere = where; }

    /** The SQL a request for key runs; updates sqlWhere and sqlOrderBy as a
     *  request does. Keys are the program's own constants. */
    QString BuildSql(const QString &key);

protected:
    /** A key's whole list, as the boxes ask for it, comes from the read of
     *  every list the window's burst of reads shares (ListasDeValores). */
    bool carrega(const QString &sql, const QVariantList &params) override;
    QString requestSql(const QString &member, QVariantList *params) override;
    QString failureText(const QString &sql, const QString &error) const override;
};

/** Makes a value list's condition name key: ITEM='key' when where is empty,
 *  joined with " AND " when where does not name it yet. */
void condicaoDaLista(QString *where, const QString &key);

/** The caption of the window that holds obj, for the titles of its messages. */
QString hostCaption(const QObject *obj);
