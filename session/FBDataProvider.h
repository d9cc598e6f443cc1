#pragma once

#include "platform/db/DbConnection.h"
#include "platform/db/Recordset.h"

#include <QString>
#include <QVariantList>

#include <memory>

/** The SQL helper a window creates for one data operation: it opens record
 *  sets from SQL text and executes statements on one open connection
 *  (usually the shared one, which it never closes). A failed read is shown to
 *  the user here, with the SQL; a failed statement only answers false.
 *
 *  The forms taking params bind them to the text's '?' placeholders; values
 *  typed by users or read from files go that way. */
class FBDataProvider
{
public:
    FBDataProvider();
    ~FBDataProvider();
    FBDataProvider(const FBDataProvider &) = delete;
    FBDataProvider &operator=(const FBDataProvider &) = delete;

    /** The connection to work on; not owned. */
    void setFBConexao(DbConnection *conexao);
    DbConnection *FBConexao() const { return mConexao; }

    /** Opens a connection of its own to group DatabaseKey (the mode's group
     *  when empty) and works on it. On failure keeps the previous connection
     *  and answers false with error (nothing is shown for a failed open). */
    bool FBConnection(const QString &DatabaseKey, QString *error = nullptr);
    /** The same, answering the new connection (owned by this object), or null. */
    DbConnection *Connection(const QString &DatabaseKey, QString *error = nullptr);

    bool BeginTrans();
    bool CommitTrans();
    bool RollbackTrans();
    bool inTransaction() const { return mInTransaction; }

    /** Executes a statement; false on any error, which is then cleared. */
    bool rsSQL(const QString &sql);
    /** Executes a statement with bound values; false on error, whose text goes
     *  to error when given and is then cleared from the connection. */
    bool rsSQL(const QString &sql, const QVariantList &params, QString *error = nullptr);
    /** Rows the last rsSQL inserted, changed or deleted; -1 after a failure.
     *  A guarded UPDATE ("… WHERE SITUACAO = ?") tells by 0 that another
     *  workstation got there first. */
    int RecordsAffected() const { return mRecordsAffected; }

    /** Opens the text unchanged. */
    RecordsetPtr dsOpen(const QString &sql, bool Alias = true, bool OnlyFields = false);
    /** Opens the text after two rewrites: OnlyFields on a text that begins
     *  with SELECT and has no " FIRST " fetches one row at most; an empty
     *  text opens one row with one blank column. */
    RecordsetPtr rsOpen(const QString &sql, bool Alias = true, bool OnlyFields = false);
    RecordsetPtr rsOpen(const QString &sql, const QVariantList &params, bool OnlyFields = false);

    /** The text rsOpen sends for sql. */
    static QString rewrite(const QString &sql, bool OnlyFields);
    /** Shows a failed read as rsOpen does: the SQL and the database's text. */
    static void avisaFalhaLeitura(const QString &sql, const QString &description);

private:
    RecordsetPtr open(const QString &sql, const QVariantList &params);

    DbConnection *mConexao = nullptr;
    std::unique_ptr<DbConnection> mOwn;
    bool mInTransaction = false;
    int mRecordsAffected = -1;
};
