#pragma once

#include <QList>
#include <QSqlError>
#include <QString>
#include <QVariant>

class QSqlDatabase;
class QSqlQuery;

/** Helpers shared by DbConnection and Recordset: error texts and the
 *  statement description read from the Firebird client library. */
namespace DbInternal {

/** Firebird's own text of an error, without the driver's prefix. */
QString errorText(const QSqlError &error);
/** Firebird's SQL code of an error, 0 when none. */
int errorCode(const QSqlError &error);

/** The text of a call on a connection that is not open. */
QString notOpenText();

/** A value's UTF-8 bytes as text, every character kept: a leading byte order
 *  mark is a character of the value (U+FEFF), not a header to drop, as
 *  QString::fromUtf8 would. */
QString textoUtf8(const char *dados, qsizetype tamanho);

/** Why the driver is not to bind params to the statement prepared on q: a
 *  value that does not fit where it goes, which the driver would cut or
 *  wrap round (EntradaIsc::AoTipoEsperado); empty when all fit, with
 *  ajustados, when given, the values to bind as they were fitted. */
QString recusa(const QSqlQuery &q, const QVariantList &params, QVariantList *ajustados = nullptr);

/** Prepares sql on q (forward only), binds params to its placeholders and
 *  runs it; false with q.lastError() when a step fails. With recusa, a
 *  value that does not fit is refused before the run: false with the
 *  reason there. */
bool exec(QSqlQuery &q, const QString &sql, const QVariantList &params, QString *recusa = nullptr);

/** One output column of a prepared statement as Firebird describes it. */
struct ColumnInfo
{
    QString alias;      ///< name as returned (alias or column name)
    QString relation;   ///< base table, empty for expressions
    QString column;     ///< base column, empty for expressions
    short sqlType = 0;  ///< SQL_xxx without the null bit
    short subType = 0;  ///< BLOB sub type or character set id
    short scale = 0;
    short length = 0;   ///< bytes
    bool nullable = true;
};

/** Describes the output columns of a prepared QIBASE query through the
 *  statement handle. False when the handle cannot be read. */
bool describe(const QSqlQuery &query, QList<ColumnInfo> *columns);

/** Number of '?' placeholders outside literals (q'…' ones included),
 *  quoted names and comments; -1 when the text also holds ":name" forms,
 *  which the driver rewrites. */
int placeholderCount(const QString &sql);

/** Where the engine's other form of a string literal that starts at i ends
 *  (one past its closing quote): q or Q, a quote, a delimiter, the text and
 *  the delimiter's end before a quote, the end of '{', '[', '(' and '<'
 *  being '}', ']', ')' and '>', of any other character itself
 *  (q'{it's ?}', q'!a!'). The text may hold quotes. -1 when none starts
 *  there: the engine then reads q as a name and the quote as a literal's. */
qsizetype fimDoLiteralQ(const QString &sql, qsizetype i);

/** Empty when params fit the placeholders of sql, else the error text. The
 *  driver would bind too few values as garbage and refuse too many silently. */
QString checkParams(const QString &sql, qsizetype params);

/** The Firebird attachment handle of an open QIBASE connection (the
 *  client library's isc_db_handle), 0 when there is none. */
unsigned int attachment(const QSqlDatabase &db);

/** Maximum bytes per character of a Firebird character set. */
int bytesPerChar(int charsetId);

} // namespace DbInternal
