#pragma once

#include "platform/db/CabeNaColuna.h"

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <QString>
#include <QVariant>

#include <memory>

class DbConnection;
class Recordset;
using RecordsetPtr = std::shared_ptr<Recordset>;

/** Field type codes as the grid, the search dialog and the reports read them. */
namespace FieldTypes {
enum : int {
    adSmallInt = 2,
    adInteger = 3,
    adSingle = 4,
    adDouble = 5,
    adCurrency = 6,
    adBoolean = 11,
    adDecimal = 14,
    adBigInt = 20,
    adBinary = 128,
    adChar = 129,
    adNumeric = 131,
    adDBDate = 133,
    adDBTime = 134,
    adDBTimeStamp = 135,
    adVarChar = 200,
    adLongVarChar = 201,      ///< text BLOB (memo)
    adLongVarBinary = 205,    ///< binary BLOB (picture)
};
}

/** Declaration of one column of a record set built by the program. */
struct FieldDef
{
    QString name;
    int type = FieldTypes::adVarChar;
    int definedSize = 0; ///< characters for text, 0 = no limit
};

/** One column of the current row. A light handle: cheap to copy, valid while
 *  its record set lives. */
class Field
{
public:
    Field(Recordset *rs, int index) : mRs(rs), mIndex(index) {}

    bool isValid() const;           ///< false for an unknown name
    QString Name() const;           ///< as Firebird returns it (aliases keep their case)
    int Type() const;               ///< FieldTypes code
    int DefinedSize() const;        ///< in characters for text columns
    int ActualSize() const;         ///< of the current value
    int Precision() const;
    int NumericScale() const;
    QString BaseTable() const;      ///< empty for expressions
    QString BaseColumn() const;     ///< empty for expressions
    /** Whether the column takes NULL, as the select describes it. */
    bool aceitaNulo() const;
    /** How the column stores its values, for the rule of what fits. */
    CabeNaColuna::Guarda guarda() const;
    /** value as the field stores it (CabeNaColuna::ajusta, with its place
     *  and storage); false with recusa when it does not fit. */
    bool ajusta(const QVariant &value, QVariant *ajustado, CabeNaColuna::Recusa *recusa) const;

    QVariant Value() const;         ///< null QVariant for SQL NULL
    bool isNull() const;
    QString toString() const;       ///< "" for NULL
    QByteArray toBytes() const;     ///< BLOB bytes

    /** Assigns the current row's value (marks the row changed). False when the
     *  record set is read-only or a program-built text field would overflow.
     *  The value is converted to the field's type ("12" to a number, "12,5"
     *  or "12.5" to a decimal, "dd/MM/yyyy" or ISO text to a date, "" to NULL
     *  for non-text fields); false when it cannot be. */
    bool setValue(const QVariant &value);

    int index() const { return mIndex; }

private:
    Recordset *mRs;
    int mIndex;
};

/** A static, client-side record set: the whole result of a SELECT fetched at
 *  open, navigated, edited in memory and written back with UpdateBatch.
 *
 *  Writes go to one base table by its key (CODIGO, or DOACAO for COLETA and
 *  PROCESSAMENTO, or what setUpdateTable names) with bound parameters, inside
 *  the connection's transaction when one is open. Inside a transaction the
 *  rows' states change only when it commits: after a rollback a row inserted
 *  in it is new again and the user's edits are kept, so a retry writes it
 *  again.
 *
 *  Until that commit or rollback the rows read as the transaction sees them
 *  (an inserted row holds its generated key and is no longer new), so a
 *  second UpdateBatch in the same transaction updates rather than inserts.
 *  A failed UpdateBatch writes nothing: inside a transaction it undoes its
 *  own statements (a savepoint) and leaves the caller's to the caller.
 *
 *  The key of the written table, when the select leaves it out, is read as a
 *  hidden column (not among the fields) for plain single-table selects.
 *
 *  Clones share the rows and have their own cursor; Requery gives new rows
 *  to the record set it is called on, and its clones keep the old ones. */
class Recordset : public std::enable_shared_from_this<Recordset>
{
public:
    using Bookmark = qint64;

    /** Opens sql (with '?' placeholders bound to params) on conn. Null on
     *  error: conn.lastError() holds the message. Prefer
     *  DbConnection::openRecordset, which is the same. */
    static RecordsetPtr open(DbConnection &conn, const QString &sql, const QVariantList &params = {});

    /** Refills this very object with the result of sql on conn, so that
     *  whoever holds it sees the new rows. On error it is left empty (no
     *  fields, no rows) and answers false with lastError(). */
    bool Open(DbConnection &conn, const QString &sql, const QVariantList &params = {});

    /** Refills this very object as Open(conn, sql, params) would, with no
     *  trip to the server, from todas: the whole of a select, read in the
     *  same read snapshot (DbConnection::instantaneoDeLeitura), of which sql
     *  is the same select narrowed to the rows whose base column coluna
     *  equals valor (as Firebird compares text: trailing spaces aside).
     *  Takes todas' columns, hidden keys included, and those rows in its
     *  order. False, changing nothing, when todas holds no such column. */
    bool OpenFiltrado(const Recordset &todas, const QString &coluna, const QString &valor, DbConnection &conn,
                      const QString &sql, const QVariantList &params = {});

    /** A record set built by the program (labels, reports, in-memory lists). */
    static RecordsetPtr create(const QList<FieldDef> &fields);

    ~Recordset();

    // --- fields
    int FieldCount() const;
    Field Fields(int index);
    Field Fields(const QString &name);   ///< case-insensitive; !isValid() when absent
    int fieldIndex(const QString &name) const; ///< -1 when absent
    QVariant value(const QString &name) const;
    QVariant value(int index) const;
    bool setValue(const QString &name, const QVariant &value);
    bool setValue(int index, const QVariant &value);

    // --- navigation
    int RecordCount() const;             ///< rows not deleted
    bool Eof() const;
    bool Bof() const;
    void MoveFirst();
    void MoveLast();
    void MoveNext();
    void MovePrevious();
    int AbsolutePosition() const;        ///< 1-based; 0 at BOF/EOF
    void setAbsolutePosition(int position);
    Bookmark bookmark() const;           ///< stable id of the current row
    bool setBookmark(Bookmark mark);

    /** "COLUMN=value" (value may be quoted with ''), searched from the first
     *  row; leaves the cursor on the match or at EOF. */
    bool Find(const QString &criterion);
    /** Same with a typed value; compares case-insensitively for text. */
    bool findFirst(const QString &column, const QVariant &value);

    /** Another cursor over the same rows. */
    RecordsetPtr Clone();
    /** Runs the query again (same SQL and parameters); false on error. */
    bool Requery();

    // --- editing
    void AddNew();                       ///< appends a new row and moves to it
    bool Update();                       ///< ends the edit of the current row (kept in memory)
    void CancelUpdate();                 ///< drops the current row's unsaved edits
    bool Delete();                       ///< marks the current row deleted
    void CancelBatch();                  ///< drops every pending change
    /** Writes every pending insert, update and delete; false with lastError()
     *  on the first failure (inside a transaction the caller rolls back). */
    bool UpdateBatch();
    bool hasPendingChanges() const;
    bool isNewRow() const;               ///< current row not yet in the database
    bool isRowChanged() const;           ///< current row edited since load/last write

    /** The table and key columns that UpdateBatch writes to. By default the
     *  single base table of the columns and its key. */
    void setUpdateTable(const QString &table, const QStringList &keyColumns = {});
    QString updateTable() const;
    void setReadOnly(bool readOnly);
    bool isReadOnly() const;

    /** A save over a value stored since the rows were read (by another
     *  workstation, or any program) is refused: with the guard on,
     *  UpdateBatch first reads again, under lock in the save's transaction,
     *  each column it would write of a row that exists; when one no longer
     *  holds what was read, nor already what is written, it writes nothing
     *  and fails, naming it (alteradosDesdeALeitura(), lastError()). What it
     *  writes is then held as the table keeps it. Off by default. */
    void setGuardaLido(bool on);
    bool guardaLido() const;
    /** The same for every column of its table the current row read, written
     *  or not, for a save that works other rows out of the whole row: false,
     *  naming them, when one is stored otherwise now (nor as edited). Run
     *  inside the save's transaction; true for a new row. */
    bool confereLinhaLida();
    /** The fields (as the select names them) the last refusal found stored
     *  otherwise since they were read; empty after any other outcome. */
    QStringList alteradosDesdeALeitura() const;
    /** How the user calls the rows' record ("Bolsa Cedida nº 2012005"): a
     *  save or delete of a row deleted meanwhile names it so. Empty by
     *  default ("este registro"). */
    void setNomeRegistro(const QString &nome);
    QString nomeRegistro() const;

    QString sql() const;
    QString lastError() const;
    DbConnection *connection() const;

private:
    Recordset();
    friend class Field;
    struct Data;
    std::shared_ptr<Data> d;   // rows and metadata, shared by clones
    struct Cursor;
    std::unique_ptr<Cursor> c; // this handle's position and edit state
};
