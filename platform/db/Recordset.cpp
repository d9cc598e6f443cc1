/*
 * Holds the rows of a select in memory, one typed store per column, lets the program move through
 * them and edit them, and writes the pending edits back to one table. load chooses how the select
 * runs, loadWith prepares and fetches it, reading a key the select leaves out as hidden columns,
 * and poeLinhas puts the result in place. Rows, states and edits sit in a Data that clones share,
 * while each handle moves its own Cursor. Editing changes the cell at once and keeps the old row
 * in an Edit. UpdateBatch finds rows by their old keys and notes how each was, so a failure or
 * rollback can restore it.
 */
#include "Recordset.h"

#include "CabeNaColuna.h"
#include "ColumnData.h"
#include "DbConnection.h"
#include "DbInternal.h"
#include "EsperaNoServidor.h"
#include "GuardaDoLido.h"
#include "LeituraDireta.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QPointer>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTime>

#include <ibase.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <numeric>
#include <optional>
#include <vector>

namespace {

// A row keeps its number for as long as its Data holds the load: deleting changes the state and
// takes nothing out of the stores. Edits, bookmarks and undo records rely on this to name a row by
// its number.
enum RowState : quint8 {
    Unchanged, ///< as in the database
    Modified,  ///< in the database, with edits not written yet
    New,       ///< not in the database yet
    Deleted,   ///< in the database, delete not written yet
    Gone,      ///< deleted in the database, or a new row dropped
};

// Deleted and Gone rows keep their cells but leave the list the cursor walks. syncShown applies
// this rule, so it has to run after a change of state that could show or hide a row.
bool isVisibleState(quint8 s)
{
    return s == Unchanged || s == Modified || s == New;
}

// Text as Firebird compares it: the shorter is padded with spaces first.
QStringView semEspacosAoFim(QStringView t)
{
    // Only the view is shortened and no text is copied, so the text it looks at must outlive the
    // result. "AB  " gives "AB"; a text of spaces alone gives an empty view.
    while (t.endsWith(QLatin1Char(' ')))
        t.chop(1);
    return t;
}

// name is what the program asks for; baseTable and baseColumn say where the value is stored. A
// column without both, such as an expression, can be read but is left out of what UpdateBatch
// writes.
struct Column
{
    QString name;
    int type = FieldTypes::adVarChar;
    // Characters for CHAR and VARCHAR, INT_MAX for blobs, the described length for the other
    // types. Zero or less means that no size is checked when the row is written.
    int definedSize = 0;
    // Digits the type can hold, from precisionOf, and not what the column declares, which is
    // digitos. For a NUMERIC it also tells regraDe which whole number stores the value.
    int precision = 0;
    int scale = 0;
    int digitos = 0;       ///< the digits a NUMERIC/DECIMAL column declares; 0: none
    QString baseTable;
    QString baseColumn;
    bool hidden = false;   ///< key read for writing, not offered as a field
    bool nullable = true;  ///< as the select describes it: a NOT NULL column's is not
};

// Made at the first change of a row, with one entry per column in both vectors, hidden keys
// included. An empty original is how the rest of the code tells a row that was added from one that
// was read.
struct Edit
{
    std::vector<QVariant> original; ///< values as in the database (empty for new rows)
    std::vector<bool> changed;      ///< columns assigned since then
};

/** How to put one row back as it was before a write. */
struct RowUndo
{
    int row = -1;
    quint8 state = Unchanged;
    std::optional<Edit> edit;
    // Pairs of a column index and the cell's value before the write. An UPDATE that reads its
    // columns back records them here too, so undoing a row also undoes what the database returned.
    std::vector<std::pair<int, QVariant>> returned; ///< key values the insert filled in
};

// Decides how a column is kept in memory, and so how its values compare. NUMERIC, DECIMAL and
// currency are kept as doubles; a type without a case falls to Any.
ColumnData::Kind kindOf(int type)
{
    switch (type) {
    case FieldTypes::adSmallInt:
    case FieldTypes::adInteger:
        return ColumnData::Int;
    case FieldTypes::adBigInt:
        return ColumnData::Long;
    case FieldTypes::adSingle:
    case FieldTypes::adDouble:
    case FieldTypes::adCurrency:
    case FieldTypes::adDecimal:
    case FieldTypes::adNumeric:
        return ColumnData::Double;
    case FieldTypes::adBoolean:
        return ColumnData::Bool;
    case FieldTypes::adDBDate:
        return ColumnData::Date;
    case FieldTypes::adDBTime:
        return ColumnData::Time;
    case FieldTypes::adDBTimeStamp:
        return ColumnData::DateTime;
    case FieldTypes::adChar:
    case FieldTypes::adVarChar:
    case FieldTypes::adLongVarChar:
        return ColumnData::String;
    case FieldTypes::adBinary:
    case FieldTypes::adLongVarBinary:
        return ColumnData::Bytes;
    default:
        return ColumnData::Any;
    }
}

// Must agree with kindOf, since each store is built from both. Text and Any share QString, which
// makes it the type of their nulls too.
QMetaType metaTypeOf(int type)
{
    switch (kindOf(type)) {
    case ColumnData::Int:
        return QMetaType::fromType<int>();
    case ColumnData::Long:
        return QMetaType::fromType<qlonglong>();
    case ColumnData::Double:
        return QMetaType::fromType<double>();
    case ColumnData::Bool:
        return QMetaType::fromType<bool>();
    case ColumnData::Date:
        return QMetaType::fromType<QDate>();
    case ColumnData::Time:
        return QMetaType::fromType<QTime>();
    case ColumnData::DateTime:
        return QMetaType::fromType<QDateTime>();
    case ColumnData::Bytes:
        return QMetaType::fromType<QByteArray>();
    case ColumnData::String:
    case ColumnData::Any:
        break;
    }
    return QMetaType::fromType<QString>();
}

bool isTextType(int type)
{
    return kindOf(type) == ColumnData::String;
}

bool isIntegerType(int type)
{
    const ColumnData::Kind kind = kindOf(type);
    return kind == ColumnData::Int || kind == ColumnData::Long;
}

bool isRealType(int type)
{
    return kindOf(type) == ColumnData::Double;
}

// Digits a column of the type holds in full; 0 for non-numbers and for
// NUMERIC/DECIMAL, whose precision is declared.
int precisionOf(int type)
{
    // These are the digits of the largest value, not a promise that every number of that length
    // fits: 32767 has five digits and 2147483647 has ten, yet 99999 does not fit a small integer.
    switch (type) {
    case FieldTypes::adSmallInt: return 5;
    case FieldTypes::adInteger: return 10;
    case FieldTypes::adBigInt: return 19;
    case FieldTypes::adSingle: return 7;
    case FieldTypes::adDouble: return 15;
    default: return 0;
    }
}

QVariant nullOf(int type)
{
    // A QVariant made from a type alone is null but still carries that type, so an empty cell of
    // an integer column is a null int and not an untyped value.
    return QVariant(metaTypeOf(type));
}

QDateTime parseDateTime(const QString &text)
{
    const QString s = text.trimmed();
    // The first format that matches the whole text wins, and the day comes before the month:
    // "01/02/2024" is the first of February. "1/2/2024" fails the two-digit formats and is taken
    // by d/M/yyyy.
    static const char *const formats[] = {
        "dd/MM/yyyy HH:mm:ss", "dd/MM/yyyy HH:mm", "dd/MM/yyyy", "d/M/yyyy",
        "yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm", "yyyy-MM-dd",
    };
    for (const char *f : formats) {
        const QDateTime dt = QDateTime::fromString(s, QLatin1String(f));
        if (dt.isValid())
            return dt;
    }
    // Takes the forms with a T between date and time, with or without milliseconds. When nothing
    // matches, the result is an invalid date-time, which the caller has to test for.
    QDateTime dt = QDateTime::fromString(s, Qt::ISODateWithMs);
    if (!dt.isValid())
        dt = QDateTime::fromString(s, Qt::ISODate);
    return dt;
}

QTime parseTime(const QString &text)
{
    // A text that is not a time alone is tried as a date with a time, and its time part is used:
    // "10/05/2024 14:30" gives 14:30, and a date without a time gives midnight.
    const QString s = text.trimmed();
    for (const char *f : {"HH:mm:ss.zzz", "HH:mm:ss", "HH:mm", "H:mm"}) {
        const QTime t = QTime::fromString(s, QLatin1String(f));
        if (t.isValid())
            return t;
    }
    return parseDateTime(s).time();
}

const QString readOnlyText = QStringLiteral("O registro é somente para leitura.");
const QString noRowText = QStringLiteral("Não há registro atual.");

QString tooLongText(const Column &c)
{
    return QStringLiteral("O valor excede o tamanho do campo %1 (%2 caracteres).").arg(c.name).arg(c.definedSize);
}

/** How the column stores its values, for the rule of what fits. A NUMERIC
 *  of a program-built set, which declares no precision, is a real. */
CabeNaColuna::Coluna regraDe(const Column &c)
{
    using CabeNaColuna::Guarda;
    // Dates, times and binaries have no case below, so they keep the rule as it is built and
    // coerce converts them itself. Whole numbers, reals, booleans and texts all get their limits
    // from here.
    CabeNaColuna::Coluna r;
    switch (c.type) {
    case FieldTypes::adSmallInt: r.guarda = Guarda::Inteiro16; r.digitos = c.digitos; break;
    case FieldTypes::adInteger: r.guarda = Guarda::Inteiro32; r.digitos = c.digitos; break;
    case FieldTypes::adBigInt: r.guarda = Guarda::Inteiro64; r.digitos = c.digitos; break;
    case FieldTypes::adSingle: r.guarda = Guarda::Real32; break;
    case FieldTypes::adDouble:
    case FieldTypes::adCurrency: r.guarda = Guarda::Real64; break;
    case FieldTypes::adNumeric:
    case FieldTypes::adDecimal:
        // The limits follow the precision columnFrom leaves on a scaled integer, one less than the
        // integer's own digits: 5 - 1 = 4 for a 16-bit column, 10 - 1 = 9 for a 32-bit one and 19
        // - 1 = 18 for a 64-bit one. Changing one place without the other would check values
        // against the wrong storage.
        r.guarda = c.precision <= 0 ? Guarda::Real64
                   : c.precision <= 4 ? Guarda::Inteiro16
                   : c.precision <= 9 ? Guarda::Inteiro32
                                      : Guarda::Inteiro64;
        r.casas = c.scale;
        r.digitos = c.digitos;
        break;
    case FieldTypes::adBoolean: r.guarda = Guarda::Logico; break;
    case FieldTypes::adChar:
    case FieldTypes::adVarChar:
        r.guarda = Guarda::Texto;
        // INT_MAX stands for a text without a limit, which the rule expresses as 0 characters.
        // setValue and findFirst use the same 0 when they want a text converted without checking
        // its size.
        r.caracteres = c.definedSize == INT_MAX ? 0 : c.definedSize;
        break;
    case FieldTypes::adLongVarChar:
        // A memo is a text without a limit: emptied, it stays an empty text.
        r.guarda = Guarda::Texto;
        break;
    default: break;
    }
    return r;
}

/** Converts a value given by the program to the column's type. */
bool coerce(const Column &c, const QVariant &in, QVariant *out, QString *error)
{
    // Both helpers return what coerce must return, so a case can end in one line. On a refusal
    // only error is filled in, and out must not be used.
    const auto invalid = [&] {
        *error = QStringLiteral("Valor inválido para o campo %1: %2").arg(c.name, in.toString());
        return false;
    };
    // A date or time read from the value, refused when it is not one.
    const auto valid = [&](const auto &value) {
        if (!value.isValid())
            return invalid();
        *out = QVariant(value);
        return true;
    };
    // The nulls are settled first, so the conversions below deal only with values that are there.
    // What counts as no value depends on the kind of storage, which is why the rule is needed
    // already here.
    const CabeNaColuna::Coluna regra = regraDe(c);
    // A null value is NULL, a null text too (a window's "no answer"; a box
    // emptied gives an empty text), and so is a blank text where no text
    // goes.
    if (CabeNaColuna::semValor(in, regra.guarda)) {
        *out = nullOf(c.type);
        return true;
    }
    const int inType = in.typeId();
    const bool inText = inType == QMetaType::QString;
    const QString text = inText ? in.toString() : QString();

    if (regra.guarda != CabeNaColuna::Guarda::Outro) {
        QVariant ajustado;
        CabeNaColuna::Recusa porque;
        if (!CabeNaColuna::ajusta(in, regra, &ajustado, &porque)) {
            if (porque.motivo == CabeNaColuna::Recusa::TextoLongo)
                *error = tooLongText(c);
            else
                *error = QStringLiteral("Valor recusado para o campo %1: %2").arg(c.name, porque.texto());
            return false;
        }
        // These two column types are stored as int, so the adjusted value is brought to that type
        // before it is compared with a cell or kept in one.
        if (c.type == FieldTypes::adSmallInt || c.type == FieldTypes::adInteger)
            *out = QVariant(ajustado.toInt());
        else
            *out = ajustado;
        return true;
    }
    switch (c.type) {
    case FieldTypes::adDBDate: {
        // A date-time loses its time of day. A value of some other type, a number for instance,
        // leaves d invalid, and valid then turns it into a refusal instead of storing an empty
        // date.
        QDate d;
        if (inType == QMetaType::QDate)
            d = in.toDate();
        else if (inType == QMetaType::QDateTime)
            d = in.toDateTime().date();
        else if (inText)
            d = parseDateTime(text).date();
        return valid(d);
    }
    case FieldTypes::adDBTime: {
        // Takes only the time of day from a date-time. As with dates, a value that is neither a
        // time, a date-time nor a text leaves t invalid and is refused.
        QTime t;
        if (inType == QMetaType::QTime)
            t = in.toTime();
        else if (inType == QMetaType::QDateTime)
            t = in.toDateTime().time();
        else if (inText)
            t = parseTime(text);
        return valid(t);
    }
    case FieldTypes::adDBTimeStamp: {
        // A date without a time becomes midnight of that day, so 10/05/2024 is stored as
        // 10/05/2024 00:00:00.
        QDateTime dt;
        if (inType == QMetaType::QDateTime)
            dt = in.toDateTime();
        else if (inType == QMetaType::QDate)
            dt = QDateTime(in.toDate(), QTime(0, 0));
        else if (inText)
            dt = parseDateTime(text);
        return valid(dt);
    }
    case FieldTypes::adBinary:
    case FieldTypes::adLongVarBinary:
        *out = QVariant(in.toByteArray());
        return true;
    default:
        *out = in;
        return true;
    }
}

// Builds a column from what the client library describes. The alias is what the program sees,
// while relation and column keep the stored names that a later write needs.
Column columnFrom(const DbInternal::ColumnInfo &ci)
{
    Column c;
    c.name = ci.alias.isEmpty() ? ci.column : ci.alias;
    c.baseTable = ci.relation;
    c.baseColumn = ci.column;
    c.nullable = ci.nullable;
    // Firebird gives the scale as a negative power of ten: -3 means three decimal places, so
    // c.scale becomes 3. Zero means a plain whole number.
    const bool scaled = ci.scale < 0;
    c.scale = scaled ? -ci.scale : 0;
    c.definedSize = ci.length;
    switch (ci.sqlType) {
    case SQL_SHORT:
        c.type = FieldTypes::adSmallInt;
        break;
    case SQL_LONG:
        c.type = FieldTypes::adInteger;
        break;
    case SQL_INT64:
        c.type = FieldTypes::adBigInt;
        break;
    case SQL_FLOAT:
        c.type = FieldTypes::adSingle;
        break;
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        c.type = FieldTypes::adDouble;
        break;
    case SQL_TEXT:
    case SQL_VARYING:
        c.type = ci.sqlType == SQL_TEXT ? FieldTypes::adChar : FieldTypes::adVarChar;
        // The length is in bytes and the low byte of the sub type names the character set. With 4
        // bytes per character, a length of 80 gives a column of 20 characters.
        c.definedSize = ci.length / DbInternal::bytesPerChar(ci.subType & 0xFF);
        break;
    case SQL_TYPE_DATE:
        c.type = FieldTypes::adDBDate;
        break;
    case SQL_TYPE_TIME:
        c.type = FieldTypes::adDBTime;
        break;
    case SQL_TIMESTAMP:
        c.type = FieldTypes::adDBTimeStamp;
        break;
    case SQL_BLOB:
        // Sub type 1 is a text blob, which loadWith decodes into a string; blobs of any other sub
        // type stay as bytes.
        c.type = ci.subType == 1 ? FieldTypes::adLongVarChar : FieldTypes::adLongVarBinary;
        c.definedSize = INT_MAX;
        break;
    case SQL_BOOLEAN:
        c.type = FieldTypes::adBoolean;
        break;
    default:
        c.type = FieldTypes::adVarChar;
        break;
    }
    c.precision = precisionOf(c.type);
    // A scaled integer holds a NUMERIC/DECIMAL, a digit short of the integer.
    if (scaled && isIntegerType(c.type)) {
        // Only the type and the precision change: the decimal places were already set from the
        // scale. A scaled column described as a double stays a double, since this applies to whole
        // numbers alone.
        c.type = FieldTypes::adNumeric;
        --c.precision;
    }
    return c;
}

// Used when no column description came from the client library. It sets no baseColumn, so
// UpdateBatch finds neither a writable column nor a key among columns made here.
Column columnFrom(const QSqlField &f)
{
    Column c;
    c.name = f.name();
    c.baseTable = f.tableName();
    switch (f.metaType().id()) {
    case QMetaType::Int:
        c.type = FieldTypes::adInteger;
        break;
    case QMetaType::LongLong:
        c.type = FieldTypes::adBigInt;
        break;
    case QMetaType::Double:
        c.type = FieldTypes::adDouble;
        break;
    case QMetaType::QDate:
        c.type = FieldTypes::adDBDate;
        break;
    case QMetaType::QTime:
        c.type = FieldTypes::adDBTime;
        break;
    case QMetaType::QDateTime:
        c.type = FieldTypes::adDBTimeStamp;
        break;
    case QMetaType::QByteArray:
        c.type = FieldTypes::adLongVarBinary;
        break;
    case QMetaType::Bool:
        c.type = FieldTypes::adBoolean;
        break;
    default:
        c.type = FieldTypes::adVarChar;
        break;
    }
    c.definedSize = f.length() > 0 ? f.length() : 0;
    return c;
}

QString quoteIdent(const QString &name)
{
    // Quoted names keep their case, so the name must be given as the database stores it. A quote
    // inside is doubled: A"B becomes "A""B".
    QString n = name;
    n.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

// A name given by the program is a bare identifier (upper-cased by Firebird)
// unless it is written in double quotes.
QString normalizeIdent(const QString &name)
{
    // codigo and CODIGO both give CODIGO, while a name written in double quotes keeps its case and
    // loses the quotes. The result is comparable with the names the client library describes.
    const QString n = name.trimmed();
    if (n.size() >= 2 && n.startsWith(QLatin1Char('"')) && n.endsWith(QLatin1Char('"')))
        return n.mid(1, n.size() - 2).replace(QLatin1String("\"\""), QLatin1String("\""));
    return n.toUpper();
}

bool isIdentChar(QChar ch)
{
    return ch.isLetterOrNumber() || ch == QLatin1Char('_') || ch == QLatin1Char('$');
}

// Past the literal or quoted name opening at i, where a doubled quote stands
// for one inside it; past the end of sql when it is not closed.
qsizetype skipQuoted(const QString &sql, qsizetype i)
{
    // i must stand on the opening quote. For 'a''b' the doubled quote in the middle is stepped
    // over as a pair and the result is the place after the last quote. An unclosed text gives one
    // past the end, so a caller has to compare with the length before reading there.
    const QChar quote = sql.at(i);
    const qsizetype n = sql.size();
    ++i;
    while (i < n) {
        if (sql.at(i) == quote) {
            if (i + 1 < n && sql.at(i + 1) == quote) {
                i += 2;
                continue;
            }
            break;
        }
        ++i;
    }
    return i + 1;
}

// The first column read from table.column; -1 when none is.
int indexOfBase(const QList<Column> &cols, const QString &table, const QString &column)
{
    // Both names are compared exactly, case included, which is why names given by the program go
    // through normalizeIdent first. A column read twice is found at its first place.
    for (int i = 0; i < int(cols.size()); ++i) {
        if (cols[i].baseTable == table && cols[i].baseColumn == column)
            return i;
    }
    return -1;
}

/** The top level of a SELECT as far as adding a hidden key needs it. */
struct SelectShape
{
    qsizetype fromPos = -1;
    QString qualifier; ///< how the select names its table (alias or table)
};

// Finds the top-level FROM of a plain single-table SELECT. False for
// anything that adding a column could change (DISTINCT, GROUP BY, UNION,
// derived tables) or that does not read `table` first.
bool analyseSelect(const QString &sql, const QString &table, SelectShape *shape)
{
    // Splits the text into words, keeping only those outside parentheses. A FROM inside a
    // subselect or in EXTRACT(YEAR FROM D) therefore never passes for the FROM of the select
    // itself, and words inside literals and comments are not seen at all.
    const qsizetype n = sql.size();
    int depth = 0;
    qsizetype i = 0;
    struct Token { QString text; qsizetype pos; bool quoted; };
    std::vector<Token> top; // top-level words and quoted identifiers
    while (i < n) {
        const QChar ch = sql.at(i);
        if (ch == QLatin1Char('\'')) {
            i = skipQuoted(sql, i);
        } else if (ch == QLatin1Char('"')) {
            const qsizetype start = i;
            i = skipQuoted(sql, i);
            if (depth == 0)
                top.push_back({sql.mid(start, i - start), start, true});
        } else if (ch == QLatin1Char('-') && i + 1 < n && sql.at(i + 1) == QLatin1Char('-')) {
            while (i < n && sql.at(i) != QLatin1Char('\n'))
                ++i;
        } else if (ch == QLatin1Char('/') && i + 1 < n && sql.at(i + 1) == QLatin1Char('*')) {
            const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 2;
        } else if (ch == QLatin1Char('(')) {
            // Leaves one mark where a group opens at the top level, so that FROM ( can be told
            // from FROM followed by a table name. The contents of the group are dropped.
            if (depth == 0)
                top.push_back({QStringLiteral("("), i, false});
            ++depth;
            ++i;
        } else if (ch == QLatin1Char(')')) {
            --depth;
            ++i;
        } else if (isIdentChar(ch)) {
            const qsizetype start = i;
            while (i < n && isIdentChar(sql.at(i)))
                ++i;
            if (depth == 0)
                top.push_back({sql.mid(start, i - start), start, false});
        } else {
            if (depth == 0 && ch == QLatin1Char(','))
                top.push_back({QStringLiteral(","), i, false});
            ++i;
        }
    }
    // With one more column, DISTINCT would tell apart rows that were equal, a grouped select would
    // name a column outside its grouping, and a UNION would have sides of different width. A WITH
    // at the top level is refused as well, WITH LOCK included.
    static const QSet<QString> refused = {
        QStringLiteral("DISTINCT"), QStringLiteral("GROUP"), QStringLiteral("UNION"),
        QStringLiteral("HAVING"), QStringLiteral("WITH"),
    };
    // Words that can follow a table name without being its alias. Without this list, FROM COLETA
    // WHERE would take WHERE as the name of the table.
    static const QSet<QString> clauseWords = {
        QStringLiteral("WHERE"), QStringLiteral("ORDER"), QStringLiteral("GROUP"),
        QStringLiteral("JOIN"), QStringLiteral("INNER"), QStringLiteral("LEFT"),
        QStringLiteral("RIGHT"), QStringLiteral("FULL"), QStringLiteral("CROSS"),
        QStringLiteral("NATURAL"), QStringLiteral("PLAN"), QStringLiteral("ROWS"),
        QStringLiteral("UNION"), QStringLiteral("HAVING"), QStringLiteral("FOR"),
        QStringLiteral("OFFSET"), QStringLiteral("FETCH"),
    };
    if (top.empty() || top.front().quoted || top.front().text.toUpper() != QLatin1String("SELECT"))
        return false;
    for (const Token &t : top) {
        if (!t.quoted && refused.contains(t.text.toUpper()))
            return false;
    }
    for (size_t k = 0; k < top.size(); ++k) {
        const Token &t = top[k];
        if (t.quoted || t.text.toUpper() != QLatin1String("FROM"))
            continue;
        if (k + 1 >= top.size())
            return false;
        const Token &tab = top[k + 1];
        if (tab.text == QLatin1String("(") || tab.text == QLatin1String(","))
            return false;
        // An unquoted name is put in capitals, as Firebird does, before it meets the stored name
        // in table. Only the first table after FROM is compared; others may be joined after it.
        const QString tabName = tab.quoted ? normalizeIdent(tab.text) : tab.text.toUpper();
        if (tabName != table)
            return false;
        // The name is kept as it was written, quotes included, because it goes back into the SQL.
        // FROM COLETA C and FROM COLETA AS C both give C, and FROM COLETA ORDER BY gives COLETA.
        QString qualifier = tab.text;
        if (k + 2 < top.size()) {
            const Token &next = top[k + 2];
            const QString up = next.text.toUpper();
            if (!next.quoted && up == QLatin1String("AS") && k + 3 < top.size())
                qualifier = top[k + 3].text;
            else if (next.quoted || (!clauseWords.contains(up) && next.text != QLatin1String(",")
                                     && next.text != QLatin1String("(")))
                qualifier = next.text;
        }
        shape->fromPos = t.pos;
        shape->qualifier = qualifier;
        return true;
    }
    return false;
}

} // namespace

// --------------------------------------------------------------------------

struct Recordset::Data
{
    // Becomes null when the connection object is destroyed, so the code that uses it after the
    // load tests it first. The rows already read stay usable without it.
    QPointer<DbConnection> conn;
    bool programBuilt = false;
    QString sql;
    QVariantList params;

    QList<Column> cols;
    // Also the index of the first hidden key. Whatever the program reaches by index or name is
    // held below this limit.
    int visible = 0;                  ///< fields offered; hidden keys follow them
    std::vector<ColumnData> store;    ///< one per column, hidden keys included
    std::vector<quint8> state;        ///< RowState per row
    // Row numbers, not positions. It must stay sorted, since isShown, setShown and the cursor's
    // moves search it by halves; AddNew may append because a new row has the highest number.
    std::vector<int> order;           ///< visible rows, ascending
    QHash<int, Edit> edits;

    QString defaultTable;             ///< the single base table of the select
    QString updTable;                 ///< set by setUpdateTable
    QStringList updKeys;
    bool readOnly = false;
    bool guardaLido = false;          ///< setGuardaLido
    QString nomeRegistro;             ///< setNomeRegistro
    QStringList alterados;            ///< what the last refusal found stored since it was read
    QString lastError;

    // Holds, per row, how it was before its first write in the transaction. The entries are used
    // or dropped when the transaction ends.
    QHash<int, RowUndo> txUndo;       ///< rows written in the open transaction
    bool txHook = false;
    // Raised when a load's rows are put in place. A transaction callback registered for earlier
    // rows compares it and leaves the newer ones alone.
    quint64 generation = 0;

    int ncols() const { return int(cols.size()); }
    int rowCount() const { return int(state.size()); }
    QVariant at(int row, int col) const { return store[size_t(col)].get(size_t(row)); }
    void put(int row, int col, const QVariant &v) { store[size_t(col)].set(size_t(row), v); }
    void appendRow()
    {
        // Every store must grow together with state, or the columns would stop lining up by row
        // number. The caller still has to add the Edit and put the row in order, as AddNew does.
        for (int i = 0; i < ncols(); ++i)
            store[size_t(i)].append(nullOf(cols[i].type));
        state.push_back(New);
    }

    bool isShown(int row) const
    {
        return std::binary_search(order.begin(), order.end(), row);
    }
    void setShown(int row, bool shown)
    {
        // Does nothing when the row is already as asked, so it can be called freely. A row that
        // comes back returns to its own place: showing row 1 in {0, 2} gives {0, 1, 2}.
        auto it = std::lower_bound(order.begin(), order.end(), row);
        const bool present = it != order.end() && *it == row;
        if (shown && !present)
            order.insert(it, row);
        else if (!shown && present)
            order.erase(it);
    }
    void syncShown(int row) { setShown(row, isVisibleState(state[row])); }

    // Returns false so that a method can record the reason and leave in one statement. It touches
    // only this set's error, not the connection's.
    bool fail(const QString &error)
    {
        lastError = error;
        return false;
    }

    std::optional<Edit> editOf(int row) const
    {
        const auto it = edits.constFind(row);
        if (it == edits.constEnd())
            return std::nullopt;
        return *it;
    }
    void setEdit(int row, const std::optional<Edit> &edit)
    {
        if (edit)
            edits.insert(row, *edit);
        else
            edits.remove(row);
    }

    RowUndo undoFor(int row) const
    {
        // Copies the state and the Edit, so it has to run before the write changes them. The
        // returned values are added later by the write itself.
        RowUndo u;
        u.row = row;
        u.state = state[row];
        u.edit = editOf(row);
        return u;
    }

    // Back to exactly how the row was before a failed batch.
    void restore(const RowUndo &u)
    {
        // syncShown comes last because it reads the state that was just put back: a row whose
        // delete failed is Deleted again and stays hidden.
        state[u.row] = u.state;
        setEdit(u.row, u.edit);
        for (const auto &[col, v] : u.returned)
            put(u.row, col, v);
        syncShown(u.row);
    }

    // After a rollback: the row's state as before the save, keeping the
    // edits the user made since.
    void restoreKeepingEdits(const RowUndo &u)
    {
        // The present edit and state are read before they are overwritten, since what the user did
        // after the save exists nowhere else.
        const std::optional<Edit> after = editOf(u.row);
        const quint8 now = state[u.row];
        state[u.row] = u.state;
        if (u.edit) {
            Edit e = *u.edit;
            // The old original values are kept, as they are again what the database holds, and the
            // marks of both edits are joined. If column 1 was changed before the save and column 3
            // after it, the next save writes both.
            if (after) {
                for (size_t c = 0; c < e.changed.size() && c < after->changed.size(); ++c)
                    e.changed[c] = e.changed[c] || after->changed[c];
            }
            edits.insert(u.row, e);
        } else {
            edits.remove(u.row);
        }
        for (const auto &[col, v] : u.returned) {
            // A cell the user has changed since the save keeps the user's value; only an untouched
            // one goes back to what it was before the database filled it in.
            if (!after || !after->changed[size_t(col)])
                put(u.row, col, v);
        }
        // Deleted since the save (by the user, or by a later batch of the
        // same transaction): the delete stays pending, or the never-written
        // row stays dropped.
        if (now == Deleted || now == Gone)
            state[u.row] = u.state == New ? Gone : Deleted;
        // A new row that was dropped has nothing left to write, so its edit goes too. A deleted
        // row keeps its edit, which holds the key the DELETE must use.
        if (state[u.row] == Gone)
            edits.remove(u.row);
        syncShown(u.row);
    }

    int visibleIndex(const QString &name) const
    {
        // Case does not matter, hidden keys are not found, and of two fields with the same name
        // the first one is taken.
        for (int i = 0; i < visible; ++i) {
            if (cols[i].name.compare(name, Qt::CaseInsensitive) == 0)
                return i;
        }
        return -1;
    }

    QStringList keysFor(const QString &table) const;
    bool load(QString *error, int *code);
    /** Takes a load's result: its columns (the first shown offered as
     *  fields), their values and how many rows they hold, and the single
     *  base table, each row as read from the database. */
    void poeLinhas(const QList<Column> &newCols, int shown, std::vector<ColumnData> rows, int count,
                   const QString &table);
    template <class Reader>
    bool loadWith(Reader &q, QString *error, int *code);
    // Tells the connection how a load went, as any execution on it does.
    void report(bool ok, const QString &error, int code)
    {
        // The connection's error is set or cleared before the signal goes out, so a listener that
        // asks for it sees the result of this load. conn must not be null here.
        if (ok)
            conn->clearError();
        else
            conn->setLastError(error, code);
        emit conn->ExecuteComplete(ok, sql);
    }
};

// One per handle, so clones can stand on different rows of the same Data. row is a row number and
// not a position, which lets it stay right while other rows are hidden or added.
struct Recordset::Cursor
{
    enum Where { BeforeFirst, OnRow, AfterLast };
    Where where = BeforeFirst;
    int row = -1;

    // Edit of the current row since the last Update, for CancelUpdate.
    int bufRow = -1;
    quint8 bufState = Unchanged;
    std::optional<Edit> bufEdit;
    // Each column appears once, with the value it had before the first assignment since the last
    // endEdit.
    std::vector<std::pair<int, QVariant>> bufPrev;
    bool bufAdded = false;
    // Where the cursor stood before AddNew, so that giving up the new row can return there.
    Where addFromWhere = BeforeFirst;
    int addFromRow = -1;

    // Forgets only the way back for CancelUpdate. The changes stay in the rows and remain pending
    // for UpdateBatch.
    void endEdit() { bufRow = -1; bufPrev.clear(); bufEdit.reset(); bufAdded = false; }
    void onRow(int r) { where = OnRow; row = r; }
    void off(Where w) { where = w; row = -1; }
};

// The primary key the connection reports comes first. Without one, a column name is assumed,
// DOACAO for two tables and CODIGO for the others, and nothing here checks that the table has it.
// An empty table name gives no keys.
QStringList Recordset::Data::keysFor(const QString &table) const
{
    if (table.isEmpty())
        return {};
    QStringList keys;
    if (conn)
        keys = conn->primaryKey(table);
    if (!keys.isEmpty())
        return keys;
    if (table == QLatin1String("COLETA") || table == QLatin1String("PROCESSAMENTO"))
        return {QStringLiteral("DOACAO")};
    return {QStringLiteral("CODIGO")};
}

namespace {

// What a load reads through: the client library, in the connection's read
// snapshot or in a transaction of the program's own.
class DirectReader
{
public:
    // Gives the reader the shape loadWith expects from its template parameter. It keeps a
    // reference, so the LeituraDireta must outlive it.
    explicit DirectReader(LeituraDireta &l) : l(l) {}

    bool prepare(const QString &text, QList<DbInternal::ColumnInfo> *info, QString *error, int *code)
    {
        // failed always returns false, so the expression is true on success, and on failure fills
        // in the error and gives false.
        return l.prepara(text, info) || failed(error, code);
    }
    bool exec(const QVariantList &params, QString *error, int *code)
    {
        return l.executa(params) || failed(error, code);
    }
    bool next() { return l.proxima(); }
    QVariant value(int i) const { return l.valor(i); }
    int digitos(const QString &tabela, const QString &coluna) const { return l.digitosDeclarados(tabela, coluna); }
    bool failed(QString *error, int *code) const
    {
        *error = l.erro();
        *code = l.codigo();
        return false;
    }
    // next gives false both at the end of the rows and on a failure, so this must be asked after
    // the loop; otherwise a broken read would pass for a short result.
    bool ended(QString *error, int *code) const { return !l.falhou() || failed(error, code); }
    // The columns are described by prepare alone. When none are, loadWith's fallback to a record
    // finds nothing here and the set has no fields.
    QSqlRecord record() const { return {}; }

private:
    LeituraDireta &l;
};

} // namespace

// There are three ways to run the select: inside the transaction that is open, in the connection's
// read snapshot, or in a transaction of its own. The open transaction comes first so that the
// select sees what that transaction has written and not committed.
bool Recordset::Data::load(QString *error, int *code)
{
    *code = 0;
    if (!conn || !conn->isOpen()) {
        *error = DbInternal::notOpenText();
        return false;
    }
    // Checked before anything is prepared, so a mismatch between the markers and the values gives
    // a plain message and starts no transaction.
    if (const QString bad = DbInternal::checkParams(sql, params.size()); !bad.isEmpty()) {
        *error = bad;
        return false;
    }
    if (conn->inTransaction()) {
        // The transaction's own statements run through the client library.
        const auto c = conn->comandoNaTransacao();
        if (!c) {
            *error = DbInternal::notOpenText();
            return false;
        }
        DirectReader reader(*c);
        return loadWith(reader, error, code);
    }
    if (const auto direct = conn->directRead(sql)) {
        DirectReader reader(*direct);
        if (loadWith(reader, error, code))
            return true;
        // Only a select that the snapshot does not take goes on to the way below. Any other
        // failure is final: the read transaction is ended and the error already filled in is
        // returned.
        if (!direct->naoCabe()) {
            conn->endReadTransaction();
            return false;
        }
        *code = 0;
    }
    // One that writes or draws a number (or that a read snapshot does not
    // take): in a transaction of its own that writes, as the driver would
    // run it, its values bound as a save's are.
    bool leu = false;
    // With leu, tells where a failure happened. If the body never ran, the transaction did not
    // begin; if the read worked and the whole still failed, it did not commit. In both cases the
    // error comes from the connection, while a failed read has filled in its own.
    bool rodou = false;
    const bool feito = conn->numaTransacaoPropria([&] {
        rodou = true;
        const auto c = conn->comandoNaTransacao();
        if (!c) {
            *error = DbInternal::notOpenText();
            return false;
        }
        DirectReader reader(*c);
        leu = loadWith(reader, error, code);
        return leu;
    });
    // The transaction's own failure (to begin, to commit) is the connection's to tell.
    if (!feito && (!rodou || leu)) {
        *error = conn->lastError();
        *code = conn->lastErrorCode();
    }
    return feito;
}

// Prepares the select, settles its columns and hidden keys, and only then runs it and fetches the
// rows into new stores. The set itself is touched only by poeLinhas at the end, so a failure on
// the way leaves it as it was.
template <class Reader>
bool Recordset::Data::loadWith(Reader &q, QString *error, int *code)
{
    // A select seen before whose rows need keys it leaves out: its text with
    // the keys is prepared at once, and checked below as when first made.
    const QString keyedKey = updTable + QLatin1Char('\x1f') + updKeys.join(QLatin1Char(',')) + QLatin1Char('\x1f') + sql;
    QList<DbInternal::ColumnInfo> info;
    QList<DbInternal::ColumnInfo> knownKeys;
    // The hidden keys are the last columns of the keyed text: with 7 described and 2 hidden, info
    // keeps 5 and knownKeys gets 2. While knownKeys is not empty, the statement prepared in q is
    // the keyed one and not sql.
    if (const DbConnection::KeyedSelect *keyed = conn->keyedSelect(keyedKey)) {
        const int hidden = keyed->hidden;
        if (q.prepare(keyed->text, &info, error, code) && info.size() > hidden) {
            knownKeys = info.mid(info.size() - hidden);
            info.resize(info.size() - hidden);
        } else {
            // The remembered text no longer prepares or has too few columns. It is dropped, and
            // sql itself is prepared below as if it had never been seen.
            conn->forgetKeyedSelect(keyedKey);
            info.clear();
        }
    }
    if (knownKeys.isEmpty() && !q.prepare(sql, &info, error, code))
        return false;

    QList<Column> newCols;
    for (const auto &ci : std::as_const(info)) {
        newCols.append(columnFrom(ci));
        // A NUMERIC or DECIMAL (sub type 1 or 2 of a whole number) of a
        // table holds no more digits than the column declares.
        const bool inteiro = ci.sqlType == SQL_SHORT || ci.sqlType == SQL_LONG || ci.sqlType == SQL_INT64;
        if (inteiro && (ci.subType == 1 || ci.subType == 2) && !ci.relation.isEmpty())
            newCols.last().digitos = q.digitos(ci.relation, ci.column);
    }
    // Counted before the keys are appended, so that what follows this index is hidden.
    const int shown = int(newCols.size());

    // The single base table of the select, which UpdateBatch writes to.
    QString table;
    // Columns without a base table, such as expressions, do not count. Two different tables leave
    // the name empty, and such a set can be written only after setUpdateTable names one.
    bool single = true;
    for (const Column &c : std::as_const(newCols)) {
        if (c.baseTable.isEmpty())
            continue;
        if (table.isEmpty())
            table = c.baseTable;
        else if (table != c.baseTable)
            single = false;
    }
    if (!single)
        table.clear();

    // A key that the select leaves out is read as a hidden column, so that
    // its rows can be written back.
    bool knownTaken = false;
    const QString writeTable = updTable.isEmpty() ? table : updTable;
    if (!writeTable.isEmpty() && !info.isEmpty()) {
        // The program's keys are used only together with the program's table; with either left
        // out, the keys come from keysFor.
        const QStringList keys = updTable.isEmpty() || updKeys.isEmpty() ? keysFor(writeTable) : updKeys;
        QStringList missing;
        for (const QString &k : keys) {
            if (indexOfBase(newCols, writeTable, k) < 0)
                missing << k;
        }
        bool knownUsable = !knownKeys.isEmpty() && knownKeys.size() == missing.size();
        // The remembered keys must still be the missing ones, from the same table and in the same
        // order, because the columns are matched by position.
        for (qsizetype i = 0; knownUsable && i < missing.size(); ++i)
            knownUsable = knownKeys.at(i).relation == writeTable && knownKeys.at(i).column == missing.at(i);
        SelectShape shape;
        if (knownUsable) {
            for (const auto &ci : std::as_const(knownKeys)) {
                Column c = columnFrom(ci);
                c.hidden = true;
                newCols.append(c);
            }
            knownTaken = true;
        } else if (knownKeys.isEmpty() && !missing.isEmpty() && analyseSelect(sql, writeTable, &shape)) {
            // The keys go in just before FROM, each with its own comma: SELECT NOME FROM COLETA C
            // becomes SELECT NOME , C."DOACAO" FROM COLETA C. At the end of the list, they leave
            // the places of the program's own columns unchanged.
            QString extra;
            for (const QString &k : std::as_const(missing))
                extra += QStringLiteral(", %1.%2 ").arg(shape.qualifier, quoteIdent(k));
            QString withKeys = sql;
            withKeys.insert(shape.fromPos, extra);
            QList<DbInternal::ColumnInfo> info2;
            // The attempt has its own error and code, since a text that fails with the added keys
            // is no failure of the load.
            QString err2;
            int code2 = 0;
            bool usable = q.prepare(withKeys, &info2, &err2, &code2)
                && info2.size() == info.size() + missing.size();
            // The text is accepted only if the added columns are described as exactly the keys
            // asked for. A wrong match would make a later UPDATE or DELETE aim at another row.
            for (qsizetype i = 0; usable && i < missing.size(); ++i) {
                const auto &ci = info2.at(info.size() + i);
                usable = ci.relation == writeTable && ci.column == missing.at(i);
            }
            if (usable) {
                for (qsizetype i = 0; i < missing.size(); ++i) {
                    Column c = columnFrom(info2.at(info.size() + i));
                    c.hidden = true;
                    newCols.append(c);
                }
                // Remembered under the text, the table and the keys, so the next load of the same
                // select prepares once and skips the analysis.
                conn->setKeyedSelect(keyedKey, {withKeys, int(missing.size())});
            } else if (!q.prepare(sql, &info, error, code)) {
                return false;
            }
        }
    }

    if (!knownKeys.isEmpty() && !knownTaken) {
        // The table or its keys changed since: start from the select itself.
        conn->forgetKeyedSelect(keyedKey);
        // q still holds the keyed statement, so everything is prepared again. The second pass
        // starts without a remembered text and so does not come back here.
        return loadWith(q, error, code);
    }

    if (!q.exec(params, error, code))
        return false;
    if (info.isEmpty()) {
        // Not described by the client library: take what the driver tells.
        newCols.clear();
        const QSqlRecord rec = q.record();
        for (int i = 0; i < rec.count(); ++i)
            newCols.append(columnFrom(rec.field(i)));
    }

    const int n = int(newCols.size());
    // What a fetched value needs before it is kept.
    enum Post : quint8 { Keep, TextBlob, FixedText };
    // Worked out once per column, so that the loop over the rows only looks up what to do. Most
    // types need nothing.
    std::vector<Post> post(size_t(n), Keep);
    std::vector<ColumnData> newStore;
    newStore.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        const Column &col = newCols[i];
        // A null memo must stay null, so the decoding below is skipped for it; otherwise it would
        // turn into an empty text, which counts as a different value.
        if (col.type == FieldTypes::adLongVarChar)
            post[size_t(i)] = TextBlob;
        else if (col.type == FieldTypes::adChar && !info.isEmpty() && col.definedSize < info.value(i).length)
            post[size_t(i)] = FixedText; // CHAR(n): the driver pads to n * bytes per character
        newStore.emplace_back(kindOf(col.type), metaTypeOf(col.type));
    }
    int count = 0;
    while (q.next()) {
        for (int i = 0; i < n; ++i) {
            ColumnData &column = newStore[size_t(i)];
            switch (post[size_t(i)]) {
            case Keep:
                column.append(q.value(i));
                break;
            case TextBlob: {
                const QVariant v = q.value(i);
                const QByteArray bytes = v.toByteArray();
                column.append(v.isNull() ? v : QVariant(DbInternal::textoUtf8(bytes.constData(), bytes.size())));
                break;
            }
            case FixedText: {
                const QVariant v = q.value(i);
                // The size in characters, where the described length is in bytes. A CHAR(3) with 4
                // bytes per character may arrive as 12 characters, and only the first 3 belong to
                // the value.
                const qsizetype size = newCols[i].definedSize;
                if (!v.isNull() && v.toString().size() > size)
                    column.append(QVariant(v.toString().left(size)));
                else
                    column.append(v);
                break;
            }
            }
        }
        ++count;
    }
    // A failure in the middle of the rows drops the new stores whole; the set never holds part of
    // a result.
    if (!q.ended(error, code))
        return false;

    poeLinhas(newCols, info.isEmpty() ? n : shown, std::move(newStore), count, table);
    return true;
}

// shown separates fields from hidden keys, and each store in rows must hold count values. Pending
// edits and undo records are cleared, since they name rows by numbers that now mean other rows,
// and the new generation cuts off a callback still waiting for the transaction's end.
void Recordset::Data::poeLinhas(const QList<Column> &newCols, int shown, std::vector<ColumnData> rows, int count,
                                const QString &table)
{
    cols = newCols;
    visible = shown;
    store = std::move(rows);
    state.assign(size_t(count), Unchanged);
    order.resize(size_t(count));
    std::iota(order.begin(), order.end(), 0);
    edits.clear();
    txUndo.clear();
    txHook = false;
    ++generation;
    defaultTable = table;
}

// --------------------------------------------------------------------------
// Field

bool Field::isValid() const
{
    // A Field keeps only its set and an index, so it shows the row the cursor is on when it is
    // asked, not when it was made. An index of -1, given for an unknown field, makes it invalid,
    // and its getters then return neutral values.
    return mRs && mIndex >= 0 && mIndex < mRs->d->visible;
}

QString Field::Name() const
{
    return isValid() ? mRs->d->cols[mIndex].name : QString();
}

int Field::Type() const
{
    return isValid() ? mRs->d->cols[mIndex].type : 0;
}

int Field::DefinedSize() const
{
    return isValid() ? mRs->d->cols[mIndex].definedSize : 0;
}

int Field::ActualSize() const
{
    // Characters for a text, bytes for a binary, and the declared size for the other types. A null
    // has size 0 whatever its type.
    const QVariant v = Value();
    if (v.isNull())
        return 0;
    switch (v.typeId()) {
    case QMetaType::QString:
        return int(v.toString().size());
    case QMetaType::QByteArray:
        return int(v.toByteArray().size());
    default:
        return DefinedSize();
    }
}

int Field::Precision() const
{
    return isValid() ? mRs->d->cols[mIndex].precision : 0;
}

int Field::NumericScale() const
{
    return isValid() ? mRs->d->cols[mIndex].scale : 0;
}

bool Field::aceitaNulo() const
{
    // An unknown field answers true, so that a check for required fields does not stop on a field
    // that is not there.
    return !isValid() || mRs->d->cols[mIndex].nullable;
}

bool Field::ajusta(const QVariant &value, QVariant *ajustado, CabeNaColuna::Recusa *recusa) const
{
    // Checks a value without storing it. The rule carries the column's size, so a text too long
    // for an opened set is refused here, while setValue would accept it until the save.
    if (!isValid()) {
        *ajustado = value;
        return true;
    }
    return CabeNaColuna::ajusta(value, regraDe(mRs->d->cols[mIndex]), ajustado, recusa);
}

CabeNaColuna::Guarda Field::guarda() const
{
    return isValid() ? regraDe(mRs->d->cols[mIndex]).guarda : CabeNaColuna::Guarda::Outro;
}

QString Field::BaseTable() const
{
    return isValid() ? mRs->d->cols[mIndex].baseTable : QString();
}

QString Field::BaseColumn() const
{
    return isValid() ? mRs->d->cols[mIndex].baseColumn : QString();
}

QVariant Field::Value() const
{
    return isValid() ? mRs->value(mIndex) : QVariant();
}

bool Field::isNull() const
{
    return Value().isNull();
}

QString Field::toString() const
{
    const QVariant v = Value();
    return v.isNull() ? QString() : v.toString();
}

QByteArray Field::toBytes() const
{
    const QVariant v = Value();
    if (v.isNull())
        return QByteArray();
    // A text is given as UTF-8 bytes, a binary as it is.
    if (v.typeId() == QMetaType::QString)
        return v.toString().toUtf8();
    return v.toByteArray();
}

bool Field::setValue(const QVariant &value)
{
    return mRs && mRs->setValue(mIndex, value);
}

// --------------------------------------------------------------------------
// Recordset

Recordset::Recordset() : c(std::make_unique<Cursor>()) {}

// Defined here, where Cursor is complete, because the unique_ptr that holds it has to be able to
// delete it.
Recordset::~Recordset() = default;

// Gives null when the load fails, so the reason has to be read from the connection, where report
// leaves it.
RecordsetPtr Recordset::open(DbConnection &conn, const QString &sql, const QVariantList &params)
{
    RecordsetPtr rs(new Recordset());
    rs->d = std::make_shared<Data>();
    rs->d->conn = &conn;
    rs->d->sql = sql;
    rs->d->params = params;
    QString error;
    int code = 0;
    const bool ok = rs->d->load(&error, &code);
    rs->d->report(ok, error, code);
    if (!ok)
        return nullptr;
    rs->MoveFirst();
    return rs;
}

// Unlike the static open, a failure leaves a usable but empty set. The update table, the read-only
// mark and the other settings live in Data, so they start afresh here and have to be given again.
bool Recordset::Open(DbConnection &conn, const QString &sql, const QVariantList &params)
{
    c->endEdit();
    // The rows go to this handle only; clones keep the rows they show.
    auto fresh = std::make_shared<Data>();
    fresh->conn = &conn;
    fresh->sql = sql;
    fresh->params = params;
    QString error;
    int code = 0;
    const bool ok = fresh->load(&error, &code);
    if (!ok) {
        // Empty rather than stale: nothing of an earlier request stays listed.
        fresh = std::make_shared<Data>();
        fresh->conn = &conn;
        fresh->sql = sql;
        fresh->params = params;
        // A set left empty by a failure must not take new rows, since nothing is known of its
        // columns.
        fresh->readOnly = true;
        fresh->lastError = error;
    }
    d = fresh;
    d->report(ok, error, code);
    MoveFirst();
    return ok;
}

// Fills this handle from rows another set already holds, with no trip to the database. False means
// nothing was changed and the caller has to run the query. sql and params must describe the same
// result, as Requery will run them. todas should have no pending edits, since its cells are copied
// as they stand and marked as read from the database.
bool Recordset::OpenFiltrado(const Recordset &todas, const QString &coluna, const QString &valor, DbConnection &conn,
                             const QString &sql, const QVariantList &params)
{
    const Data &origem = *todas.d;
    int k = -1;
    // Searches by the stored column name, hidden keys included, so the filter works also when the
    // select offers the column under an alias or not at all.
    for (int i = 0; i < origem.ncols() && k < 0; ++i) {
        if (origem.cols[i].baseColumn.compare(coluna, Qt::CaseInsensitive) == 0)
            k = i;
    }
    if (k < 0 || origem.programBuilt)
        return false;
    const QStringView procurado = semEspacosAoFim(valor);
    c->endEdit();
    auto fresh = std::make_shared<Data>();
    fresh->conn = &conn;
    fresh->sql = sql;
    fresh->params = params;
    std::vector<ColumnData> store;
    for (const Column &col : std::as_const(origem.cols))
        store.emplace_back(kindOf(col.type), metaTypeOf(col.type));
    int count = 0;
    for (const int row : origem.order) {
        const QVariant v = origem.at(row, k);
        // A null never matches, not even an empty valor. Spaces at the end are ignored, so "AB "
        // matches "AB", but case counts.
        if (v.isNull() || semEspacosAoFim(v.toString()) != procurado)
            continue;
        for (int i = 0; i < origem.ncols(); ++i)
            store[size_t(i)].append(origem.at(row, i));
        ++count;
    }
    fresh->poeLinhas(origem.cols, origem.visible, std::move(store), count, origem.defaultTable);
    d = fresh;
    d->report(true, {}, 0);
    MoveFirst();
    return true;
}

// Makes an empty set with no select and no connection. Its texts are held to their size as they
// are assigned, and UpdateBatch only settles the states of its rows. A NUMERIC gets precision 0
// and is therefore treated as a real.
RecordsetPtr Recordset::create(const QList<FieldDef> &fields)
{
    RecordsetPtr rs(new Recordset());
    rs->d = std::make_shared<Data>();
    rs->d->programBuilt = true;
    for (const FieldDef &f : fields) {
        Column c;
        c.name = f.name;
        c.type = f.type;
        c.definedSize = f.definedSize;
        c.precision = precisionOf(f.type);
        rs->d->cols.append(c);
    }
    rs->d->visible = int(rs->d->cols.size());
    for (const Column &c : std::as_const(rs->d->cols))
        rs->d->store.emplace_back(kindOf(c.type), metaTypeOf(c.type));
    return rs;
}

int Recordset::FieldCount() const
{
    return d->visible;
}

Field Recordset::Fields(int index)
{
    return Field(this, (index >= 0 && index < d->visible) ? index : -1);
}

Field Recordset::Fields(const QString &name)
{
    return Field(this, d->visibleIndex(name));
}

int Recordset::fieldIndex(const QString &name) const
{
    return d->visibleIndex(name);
}

QVariant Recordset::value(const QString &name) const
{
    return value(d->visibleIndex(name));
}

QVariant Recordset::value(int index) const
{
    // Off a row, or for an unknown field, the answer is an untyped null and no error is recorded.
    // The state of the row is not looked at, so a row just deleted under the cursor can still be
    // read.
    if (index < 0 || index >= d->visible || c->where != Cursor::OnRow || c->row < 0
        || c->row >= d->rowCount())
        return QVariant();
    return d->at(c->row, index);
}

bool Recordset::setValue(const QString &name, const QVariant &value)
{
    const int index = d->visibleIndex(name);
    if (index < 0)
        return d->fail(QStringLiteral("Campo inexistente: %1").arg(name));
    return setValue(index, value);
}

// Converts the value first and changes nothing if it is refused. Then it notes what CancelUpdate
// needs, saves the row as read if this is its first change, and only at the end puts the new value
// in the cell, since the earlier steps read the old one.
bool Recordset::setValue(int index, const QVariant &value)
{
    if (d->readOnly)
        return d->fail(readOnlyText);
    if (index < 0 || index >= d->visible)
        return d->fail(QStringLiteral("Campo inexistente: %1").arg(index));
    if (c->where != Cursor::OnRow || !isVisibleState(d->state[size_t(c->row)]))
        return d->fail(noRowText);
    QVariant v;
    QString error;
    // Only a program-built set holds its texts to their size; an opened one
    // is checked when it is written.
    Column target = d->cols[index];
    if (!d->programBuilt)
        target.definedSize = 0;
    if (!coerce(target, value, &v, &error))
        return d->fail(error);
    const int row = c->row;
    const QVariant cell = d->at(row, index);
    // Two nulls are equal, and a null never equals a value, so emptying a field that held 0 counts
    // as a change.
    const bool same = cell.isNull() ? v.isNull() : (!v.isNull() && cell == v);
    Edit *edit = nullptr;
    auto it = d->edits.find(row);
    if (it != d->edits.end())
        edit = &*it;
    // Assigning the same value to a row that was read leaves it unmarked and out of the UPDATE. In
    // a new row the assignment counts even when it is null, so a column that accepts NULL is named
    // in the INSERT instead of taking its default.
    if (same && (d->state[size_t(row)] != New))
        return true;

    // Only the first assignment since the last endEdit takes this copy; later ones on the same row
    // add to it, so CancelUpdate undoes them together.
    if (c->bufRow != row) {
        c->endEdit();
        c->bufRow = row;
        c->bufState = d->state[size_t(row)];
        if (edit)
            c->bufEdit = *edit;
    }
    // Changing a field from 5 to 6 and then to 7 keeps only the 5, which is what has to come back.
    if (std::none_of(c->bufPrev.cbegin(), c->bufPrev.cend(), [&](const auto &p) { return p.first == index; }))
        c->bufPrev.emplace_back(index, cell);

    if (!edit) {
        Edit e;
        const int n = d->ncols();
        // Copies the whole row, hidden keys included. The key as read is what finds the row later,
        // even if the program changes the key field.
        e.original.reserve(size_t(n));
        for (int i = 0; i < n; ++i)
            e.original.push_back(d->at(row, i));
        e.changed.assign(size_t(n), false);
        edit = &*d->edits.insert(row, std::move(e));
    }
    edit->changed[size_t(index)] = true;
    // A new row stays New, since it must still be written as an INSERT however often it is edited.
    if (d->state[size_t(row)] == Unchanged)
        d->state[size_t(row)] = Modified;
    d->put(row, index, v);
    return true;
}

// --- navigation

int Recordset::RecordCount() const
{
    return int(d->order.size());
}

bool Recordset::Eof() const
{
    // An empty set is at both ends at once, so a loop that tests either end before reading does
    // not enter.
    return d->order.empty() || c->where == Cursor::AfterLast;
}

bool Recordset::Bof() const
{
    return d->order.empty() || c->where == Cursor::BeforeFirst;
}

// Leaving a row in this or any other move keeps its changes pending and gives up only the chance
// to cancel them with CancelUpdate. On an empty set the cursor goes past the end.
void Recordset::MoveFirst()
{
    c->endEdit();
    if (d->order.empty())
        c->off(Cursor::AfterLast);
    else
        c->onRow(d->order.front());
}

void Recordset::MoveLast()
{
    c->endEdit();
    if (d->order.empty())
        c->off(Cursor::AfterLast);
    else
        c->onRow(d->order.back());
}

void Recordset::MoveNext()
{
    c->endEdit();
    if (c->where == Cursor::AfterLast)
        return;
    // The row under the cursor may have been hidden. With {0, 1, 3} and the cursor on the deleted
    // row 2, the search stops at row 3, which is already the next one, so the index moves on only
    // when the row itself was found. From before the first row it starts at 0.
    size_t idx = 0;
    if (c->where == Cursor::OnRow) {
        auto it = std::lower_bound(d->order.begin(), d->order.end(), c->row);
        idx = size_t(it - d->order.begin());
        if (it != d->order.end() && *it == c->row)
            ++idx;
    }
    if (idx < d->order.size()) {
        c->onRow(d->order[idx]);
    } else {
        c->off(Cursor::AfterLast);
    }
}

void Recordset::MovePrevious()
{
    c->endEdit();
    if (c->where == Cursor::BeforeFirst)
        return;
    // From past the end the index starts at the size and steps back to the last row. With {0, 1,
    // 3} and the cursor on the hidden row 2, the search gives 2, and one step back lands on row 1.
    qsizetype idx = qsizetype(d->order.size());
    if (c->where == Cursor::OnRow)
        idx = std::lower_bound(d->order.begin(), d->order.end(), c->row) - d->order.begin();
    --idx;
    if (idx >= 0) {
        c->onRow(d->order[size_t(idx)]);
    } else {
        c->off(Cursor::BeforeFirst);
    }
}

int Recordset::AbsolutePosition() const
{
    if (c->where != Cursor::OnRow)
        return 0;
    // Counts from 1 among the rows shown. A row hidden under the cursor has no position and gives
    // 0, like being off a row.
    auto it = std::lower_bound(d->order.begin(), d->order.end(), c->row);
    if (it == d->order.end() || *it != c->row)
        return 0;
    return int(it - d->order.begin()) + 1;
}

void Recordset::setAbsolutePosition(int position)
{
    c->endEdit();
    // Below 1 goes before the first row and above the count goes past the last, so an impossible
    // position leaves no current row.
    if (position < 1 || position > int(d->order.size())) {
        c->off(position < 1 ? Cursor::BeforeFirst : Cursor::AfterLast);
        return;
    }
    c->onRow(d->order[size_t(position - 1)]);
}

// The mark is the row number, so adding or deleting rows does not disturb it. After Open or
// Requery the rows are numbered afresh and an old mark may name another row.
Recordset::Bookmark Recordset::bookmark() const
{
    return c->where == Cursor::OnRow ? Bookmark(c->row) : Bookmark(-1);
}

bool Recordset::setBookmark(Bookmark mark)
{
    // A mark of a row that is hidden or does not exist is refused, and the cursor stays where it
    // was, with its edit still open to CancelUpdate.
    if (mark < 0 || mark >= d->rowCount() || !d->isShown(int(mark)))
        return false;
    c->endEdit();
    c->onRow(int(mark));
    return true;
}

bool Recordset::Find(const QString &criterion)
{
    // The first = separates the column from the value, so the value may contain others. Without
    // one, or with nothing before it, the criterion is refused and the cursor goes past the end.
    const qsizetype eq = criterion.indexOf(QLatin1Char('='));
    if (eq <= 0) {
        d->lastError = QStringLiteral("Critério de busca inválido: %1").arg(criterion);
        c->endEdit();
        c->off(Cursor::AfterLast);
        return false;
    }
    const QString column = criterion.left(eq).trimmed();
    QString text = criterion.mid(eq + 1).trimmed();
    QVariant value;
    if (text.size() >= 2 && text.startsWith(QLatin1Char('\'')) && text.endsWith(QLatin1Char('\''))) {
        text = text.mid(1, text.size() - 2);
        // Inside single quotes a doubled quote stands for one: NOME = 'A''B' looks for A'B. In
        // quotes, 'NULL' is a text, while the bare word looks for an empty field.
        text.replace(QLatin1String("''"), QLatin1String("'"));
        value = text;
    } else if (text.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0) {
        value = QVariant();
    } else {
        value = text;
    }
    return findFirst(column, value);
}

// The search always starts at the first row, not at the current one, and stops at the first match.
// Without a match the cursor ends past the last row, so Eof tells the result as well.
bool Recordset::findFirst(const QString &column, const QVariant &value)
{
    c->endEdit();
    const int index = d->visibleIndex(column);
    if (index < 0) {
        d->lastError = QStringLiteral("Campo inexistente: %1").arg(column);
        c->off(Cursor::AfterLast);
        return false;
    }
    const Column &col = d->cols[index];
    QVariant wanted;
    bool wantNull = !value.isValid() || value.isNull();
    if (!wantNull) {
        QString error;
        Column loose = col;
        // The size limit is taken off so that a text longer than the column is simply not found.
        // Converting to the column's type lets "10" match a number.
        loose.definedSize = 0;
        if (!coerce(loose, value, &wanted, &error)) {
            c->off(Cursor::AfterLast);
            return false;
        }
        // The conversion itself may give null, as a blank text does for a number; the search is
        // then for empty fields.
        wantNull = wanted.isNull();
    }
    const bool text = isTextType(col.type);
    const bool number = isIntegerType(col.type) || isRealType(col.type);
    const QString wantedText = text ? wanted.toString() : QString();
    const double wantedNumber = number ? wanted.toDouble() : 0.0;
    for (int row : d->order) {
        const QVariant v = d->at(row, index);
        bool match;
        if (wantNull || v.isNull())
            match = wantNull && v.isNull();
        else if (text) {
            const QString s = v.toString();
            // CHAR values come padded with spaces, so the padding is ignored on both sides. For
            // other texts the spaces at the end count, and in both cases upper and lower case are
            // equal.
            if (col.type == FieldTypes::adChar)
                match = semEspacosAoFim(s).compare(semEspacosAoFim(wantedText), Qt::CaseInsensitive) == 0;
            else
                match = s.compare(wantedText, Qt::CaseInsensitive) == 0;
        } else if (number)
            match = v.toDouble() == wantedNumber;
        else
            match = v == wanted;
        if (match) {
            c->onRow(row);
            return true;
        }
    }
    c->off(Cursor::AfterLast);
    return false;
}

// Both handles share one Data: an edit, a new row or a delete made through one is seen by the
// other at once, and either may save it. They part when one of them loads new rows.
RecordsetPtr Recordset::Clone()
{
    RecordsetPtr rs(new Recordset());
    rs->d = d;
    rs->MoveFirst();
    return rs;
}

// Runs the same select with the same values. Edits not yet saved are lost when it works; when it
// fails the old rows stay, and in both cases the cursor goes to the first row.
bool Recordset::Requery()
{
    c->endEdit();
    if (d->programBuilt)
        return d->fail(QStringLiteral("Conjunto de registros sem consulta."));
    if (!d->conn)
        return d->fail(DbInternal::notOpenText());
    // The new rows go to this handle only; clones keep the rows they show.
    auto fresh = std::make_shared<Data>();
    fresh->conn = d->conn;
    fresh->sql = d->sql;
    fresh->params = d->params;
    // The table and keys have to be set before the load, because they decide which hidden keys it
    // reads.
    fresh->updTable = d->updTable;
    fresh->updKeys = d->updKeys;
    fresh->readOnly = d->readOnly;
    QString error;
    int code = 0;
    const bool ok = fresh->load(&error, &code);
    if (ok)
        d = fresh;
    else
        d->lastError = error;
    d->report(ok, error, code);
    MoveFirst();
    return ok;
}

// --- editing

void Recordset::AddNew()
{
    if (d->readOnly) {
        d->lastError = readOnlyText;
        return;
    }
    // Read now, since onRow below overwrites both.
    const Cursor::Where fromWhere = c->where;
    const int fromRow = c->row;
    c->endEdit();
    const int n = d->ncols();
    const int row = d->rowCount();
    d->appendRow();
    Edit e;
    // original stays empty, which marks the row as one the database has not seen. Only the columns
    // assigned from here on will be named in the INSERT.
    e.changed.assign(size_t(n), false);
    d->edits.insert(row, std::move(e));
    d->order.push_back(row);
    c->onRow(row);
    c->bufRow = row;
    c->bufState = New;
    c->bufAdded = true;
    c->addFromWhere = fromWhere;
    c->addFromRow = fromRow;
}

// Accepts the edits of the row in memory, where they already are. Nothing goes to the database
// before UpdateBatch.
bool Recordset::Update()
{
    c->endEdit();
    return true;
}

void Recordset::CancelUpdate()
{
    // There is nothing to cancel when the row under the cursor is not the one edited since the
    // last endEdit, for example after a move.
    if (c->where != Cursor::OnRow || c->bufRow != c->row) {
        c->endEdit();
        return;
    }
    const int row = c->row;
    if (c->bufAdded) {
        d->state[size_t(row)] = Gone;
        d->edits.remove(row);
        d->syncShown(row);
        c->where = c->addFromWhere;
        c->row = c->addFromRow;
        // The row the cursor came from may have been deleted meanwhile through a clone, and then
        // the first row is taken.
        if (c->where == Cursor::OnRow && !d->isShown(c->row))
            MoveFirst();
        c->endEdit();
        return;
    }
    for (const auto &[col, v] : c->bufPrev)
        d->put(row, col, v);
    // State and edit return together to how they were before this round of changes, so edits of
    // the row accepted earlier stay pending.
    d->state[size_t(row)] = c->bufState;
    d->setEdit(row, c->bufEdit);
    c->endEdit();
}

bool Recordset::Delete()
{
    if (d->readOnly)
        return d->fail(readOnlyText);
    if (c->where != Cursor::OnRow || !isVisibleState(d->state[size_t(c->row)]))
        return d->fail(noRowText);
    // The cursor stays on the row although it disappears from the list. MoveNext and MovePrevious
    // find the neighbours from its number.
    c->endEdit();
    const int row = c->row;
    if (d->state[size_t(row)] == New) {
        d->state[size_t(row)] = Gone;
        // A new row was never written, so dropping it leaves nothing for UpdateBatch. A row that
        // was read keeps its edit instead, because the DELETE needs the key as read.
        d->edits.remove(row);
    } else {
        d->state[size_t(row)] = Deleted;
    }
    d->syncShown(row);
    return true;
}

void Recordset::CancelBatch()
{
    c->endEdit();
    // Rows with an edit get their cells back from original, and new ones are dropped. Rows that
    // were only deleted have no edit and are brought back by the second loop.
    const QList<int> edited = d->edits.keys();
    for (int row : edited) {
        const Edit &e = d->edits[row];
        if (d->state[size_t(row)] == New) {
            d->state[size_t(row)] = Gone;
        } else if (!e.original.empty()) {
            for (int i = 0; i < d->ncols(); ++i)
                d->put(row, i, e.original[size_t(i)]);
        }
    }
    d->edits.clear();
    for (int row = 0; row < d->rowCount(); ++row) {
        quint8 &s = d->state[size_t(row)];
        if (s == Modified || s == Deleted) {
            s = Unchanged;
            d->syncShown(row);
        } else if (s == Gone) {
            // Takes the new rows dropped above out of the list. Rows already deleted in the
            // database are Gone as well and stay hidden.
            d->syncShown(row);
        }
    }
    if (c->where == Cursor::OnRow && !d->isShown(c->row))
        MoveFirst();
}

// Looks at the whole Data, so changes made through a clone count too.
bool Recordset::hasPendingChanges() const
{
    return std::any_of(d->state.cbegin(), d->state.cend(),
                       [](quint8 s) { return s == Modified || s == New || s == Deleted; });
}

bool Recordset::isNewRow() const
{
    return c->where == Cursor::OnRow && d->state[size_t(c->row)] == New;
}

bool Recordset::isRowChanged() const
{
    if (c->where != Cursor::OnRow)
        return false;
    const quint8 s = d->state[size_t(c->row)];
    return s == Modified || s == New;
}

// Changes nothing already read. The hidden keys were chosen when the rows were loaded, so for a
// key the select leaves out this takes full effect after the next Requery.
void Recordset::setUpdateTable(const QString &table, const QStringList &keyColumns)
{
    d->updTable = normalizeIdent(table);
    d->updKeys.clear();
    for (const QString &k : keyColumns)
        d->updKeys << normalizeIdent(k);
}

QString Recordset::updateTable() const
{
    return d->updTable.isEmpty() ? d->defaultTable : d->updTable;
}

void Recordset::setReadOnly(bool readOnly)
{
    d->readOnly = readOnly;
}

bool Recordset::isReadOnly() const
{
    return d->readOnly;
}

// When on, an UPDATE is preceded by a new read of the row under lock and refused if a field being
// written was changed by someone else. Deletes are not compared.
void Recordset::setGuardaLido(bool on)
{
    d->guardaLido = on;
}

bool Recordset::guardaLido() const
{
    return d->guardaLido;
}

QStringList Recordset::alteradosDesdeALeitura() const
{
    // The names of the fields, as the program knows them, from the last refused save or check. The
    // next UpdateBatch or confereLinhaLida empties the list first.
    return d->alterados;
}

void Recordset::setNomeRegistro(const QString &nome)
{
    d->nomeRegistro = nome;
}

QString Recordset::nomeRegistro() const
{
    return d->nomeRegistro;
}


QString Recordset::sql() const
{
    return d->sql;
}

QString Recordset::lastError() const
{
    return d->lastError;
}

DbConnection *Recordset::connection() const
{
    return d->conn.data();
}

namespace {

// Runs one statement through the client library when the connection gives a command in its
// transaction, and otherwise through the Qt driver. affected and returned are filled in only when
// asked for, and only the first row is returned, which is enough for statements that touch a
// single row.
bool runStatement(DbConnection *conn, const QString &sql, const QVariantList &params,
                  QString *error, int *affected = nullptr, QVariantList *returned = nullptr)
{
    if (const auto c = conn->comandoNaTransacao()) {
        QList<DbInternal::ColumnInfo> colunas;
        if (!c->prepara(sql, &colunas) || !c->executa(params)) {
            *error = c->erro();
            return false;
        }
        if (returned) {
            // Emptied even when no row comes, so the caller can tell a missing row by an empty
            // list.
            returned->clear();
            if (c->proxima()) {
                for (int i = 0; i < colunas.size(); ++i)
                    returned->append(c->valor(i));
            }
            // No row and a failed fetch look the same to proxima, so the failure is asked for
            // apart.
            if (c->falhou()) {
                *error = c->erro();
                return false;
            }
        }
        if (affected)
            *affected = c->linhasAfetadas();
        return true;
    }
    QSqlQuery q(conn->database());
    QString recusa;
    const EsperaNoServidor espera(DbInternal::attachment(conn->database()));
    const bool ok = DbInternal::exec(q, sql, params, &recusa);
    if (!recusa.isEmpty()) {
        *error = recusa;
        return false;
    }
    if (ok && returned) {
        returned->clear();
        if (q.next()) {
            for (int i = 0; i < q.record().count(); ++i)
                returned->append(q.value(i));
        }
    }
    if (ok && affected)
        *affected = q.numRowsAffected();
    if (!ok || q.lastError().isValid()) {
        *error = DbInternal::errorText(q.lastError());
        return false;
    }
    return true;
}

// Blobs are left out of the RETURNING list of an update and of the comparison in confereLinhaLida.
bool ehBlob(int type)
{
    return type == FieldTypes::adLongVarChar || type == FieldTypes::adLongVarBinary || type == FieldTypes::adBinary;
}

/** Reads again, under lock in db's transaction, the columns cols of row
 *  (its table's row named by where and keyParams) and compares each with
 *  what the set read (the edit's original, or the cell when unedited) and
 *  with what is being written (the cell): the fields stored otherwise than
 *  both go to alterados, and the refusal to erro. False too, with erro,
 *  when the read fails or the row is gone. */
template <class Dados>
bool releSobTrava(Dados &d, DbConnection *db, const QString &table, const QString &where,
                  const QVariantList &keyParams, int row, const Edit *edit, const std::vector<int> &cols,
                  QStringList *alterados, QString *erro)
{
    QStringList names;
    for (int i : cols)
        names << quoteIdent(d.cols[i].baseColumn);
    // WITH LOCK keeps other transactions from changing the row until this one ends, so what is
    // compared here is still true when the UPDATE follows in the same transaction.
    const QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3 WITH LOCK")
                            .arg(names.join(QStringLiteral(", ")), quoteIdent(table), where);
    QVariantList back;
    if (!runStatement(db, sql, keyParams, erro, nullptr, &back))
        return false;
    if (back.isEmpty()) {
        *erro = GuardaDoLido::excluido(d.nomeRegistro);
        return false;
    }
    for (size_t k = 0; k < cols.size() && qsizetype(k) < back.size(); ++k) {
        const int i = cols[k];
        QVariant agora;
        QString ignored;
        // Brought to the column's type so that it compares with the cell on equal terms. If it
        // cannot be converted, the raw value is compared.
        if (!coerce(d.cols[i], back.at(qsizetype(k)), &agora, &ignored))
            agora = back.at(qsizetype(k));
        const QVariant lido = (edit && !edit->original.empty()) ? edit->original[size_t(i)] : d.at(row, i);
        // Suppose the set read 10 and is writing 15. If the table still has 10, nobody touched it;
        // if it has 15, someone already stored the same value; if it has 12, the save would wipe
        // out another's change, and the field is reported.
        if (!GuardaDoLido::mesmoValor(agora, lido) && !GuardaDoLido::mesmoValor(agora, d.at(row, i)))
            *alterados << d.cols[i].name;
    }
    if (alterados->isEmpty())
        return true;
    *erro = GuardaDoLido::recusa(*alterados);
    return false;
}

} // namespace

// Writes every pending row of the Data, one statement per row, all or none. It opens a transaction
// when none is open, or uses a savepoint inside the caller's. A row's state changes as soon as its
// statement works, and undo holds what is needed to take that back if a later row fails or the
// transaction is rolled back.
bool Recordset::UpdateBatch()
{
    c->endEdit();
    d->lastError.clear();
    d->alterados.clear();
    if (d->readOnly)
        return d->fail(readOnlyText);

    std::vector<int> pending;
    for (int row = 0; row < d->rowCount(); ++row) {
        const quint8 s = d->state[size_t(row)];
        if (s == Modified || s == New || s == Deleted)
            pending.push_back(row);
    }
    if (pending.empty())
        return true;

    if (d->programBuilt) {
        for (int row : pending) {
            quint8 &s = d->state[size_t(row)];
            // With no table behind the set, saving only accepts the changes: deleted rows are gone
            // and the others count as unchanged from now on.
            s = s == Deleted ? Gone : Unchanged;
            d->edits.remove(row);
        }
        return true;
    }

    DbConnection *conn = d->conn.data();
    if (!conn || !conn->isOpen())
        return d->fail(DbInternal::notOpenText());
    const QString table = updateTable();
    if (table.isEmpty()) {
        d->lastError = QStringLiteral("O conjunto de registros não pode ser gravado: "
                                      "suas colunas não vêm de uma única tabela.");
        conn->setLastError(d->lastError);
        return false;
    }
    const QStringList keys = d->updKeys.isEmpty() ? d->keysFor(table) : d->updKeys;
    std::vector<int> keyIndex;
    for (const QString &k : keys)
        keyIndex.push_back(indexOfBase(d->cols, table, k));
    // Needed only to update or delete. A new row can be inserted without it, and then the key is
    // simply not read back.
    const bool keysKnown = std::none_of(keyIndex.cbegin(), keyIndex.cend(), [](int i) { return i < 0; });
    // In a joined select, columns of the other tables are skipped without an error, as are
    // expressions and the hidden keys.
    auto writable = [&](int i) {
        const Column &col = d->cols[i];
        return !col.hidden && col.baseTable == table && !col.baseColumn.isEmpty();
    };
    DbConnection *db = conn;
    const bool ownTransaction = !conn->inTransaction();
    // One row is one statement, which Firebird undoes whole when it fails;
    // only several rows need a savepoint to be undone together inside the
    // caller's transaction (and it costs the save four trips to the server).
    const bool savepoint = !ownTransaction && pending.size() > 1;
    if (ownTransaction) {
        if (!conn->BeginTrans())
            return d->fail(conn->lastError());
    } else if (savepoint) {
        QString error;
        if (!runStatement(db, QStringLiteral("SAVEPOINT ZELBO_RS_BATCH"), {}, &error)) {
            d->lastError = error;
            conn->setLastError(error);
            return false;
        }
    }

    std::vector<RowUndo> undo;
    QString error;
    bool ok = true;
    // The driver cuts a text longer than its buffer without a word; refuse it
    // here instead of writing part of it.
    auto fits = [&](int row, int i) {
        const Column &col = d->cols[i];
        if ((col.type != FieldTypes::adChar && col.type != FieldTypes::adVarChar) || col.definedSize <= 0)
            return true;
        const QVariant v = d->at(row, i);
        QString cabe;
        CabeNaColuna::Recusa porque;
        if (v.isNull() || CabeNaColuna::texto(v.toString(), regraDe(col), &cabe, &porque))
            return true;
        error = tooLongText(col);
        return false;
    };
    // The row's edited columns that go to the table, quoted, and their
    // values; false when a text does not fit. A column that takes no NULL
    // left empty in a new row is left out, so that it takes its default
    // (the "none" of a code, an empty text); emptied in a row that exists,
    // it is refused.
    auto editedColumns = [&](int row, const Edit *edit, QStringList *names, QVariantList *values,
                             std::vector<int> *indices = nullptr) {
        // A row without an edit names no column. Only columns assigned by the program are written,
        // so fields others changed meanwhile are not overwritten with old values.
        for (int i = 0; edit && i < d->ncols(); ++i) {
            if (!edit->changed[size_t(i)] || !writable(i))
                continue;
            if (!fits(row, i))
                return false;
            const QVariant v = d->at(row, i);
            if (!d->cols[i].nullable && v.isNull()) {
                // An empty original means a new row, where leaving the column out lets the default
                // apply. In a row that exists, leaving it out would quietly keep the old value.
                if (edit->original.empty())
                    continue;
                error = QStringLiteral("O campo %1 não pode ficar vazio.").arg(d->cols[i].name);
                return false;
            }
            *names << quoteIdent(d->cols[i].baseColumn);
            *values << v;
            if (indices)
                indices->push_back(i);
        }
        return true;
    };

    // Deletes first, so that a row put in place of a deleted one does not
    // meet its old key or unique values.
    std::stable_partition(pending.begin(), pending.end(),
                          [&](int row) { return d->state[size_t(row)] == Deleted; });
    for (int row : pending) {
        const quint8 s = d->state[size_t(row)];
        const auto editIt = d->edits.constFind(row);
        const Edit *edit = editIt != d->edits.constEnd() ? &*editIt : nullptr;
        // Uses the key as it was read. If the program changed the key from 5 to 8, the row is
        // found with 5 and the UPDATE sets 8; using the cell would look for a row that is not
        // there.
        auto keyValue = [&](int k) {
            const int i = keyIndex[size_t(k)];
            return (edit && !edit->original.empty()) ? edit->original[size_t(i)] : d->at(row, i);
        };
        RowUndo u = d->undoFor(row);

        if (s == Deleted || s == Modified) {
            if (!keysKnown) {
                error = QStringLiteral("A chave da tabela %1 (%2) não está entre as colunas do registro.")
                            .arg(table, keys.join(QLatin1Char(',')));
                ok = false;
                break;
            }
            QString where;
            QVariantList keyParams;
            for (int k = 0; k < keys.size(); ++k) {
                const QVariant kv = keyValue(k);
                // In SQL, "= NULL" matches no row, so the statement would do nothing; it is
                // refused here with a message that names the key.
                if (kv.isNull()) {
                    error = QStringLiteral("O registro não tem valor na chave %1 da tabela %2.")
                                .arg(keys[k], table);
                    ok = false;
                    break;
                }
                where += (k ? QStringLiteral(" AND ") : QString()) + quoteIdent(keys[k]) + QStringLiteral(" = ?");
                keyParams << kv;
            }
            // The break inside the loop over the keys left only that loop; this one ends the
            // batch.
            if (!ok)
                break;

            QString sql;
            QVariantList params;
            std::vector<int> written;
            if (s == Deleted) {
                sql = QStringLiteral("DELETE FROM %1 WHERE %2").arg(quoteIdent(table), where);
            } else {
                QStringList names;
                if (!editedColumns(row, edit, &names, &params, &written)) {
                    ok = false;
                    break;
                }
                // If every edited column belongs to another table, there is nothing to write: sql
                // stays empty, no statement runs and the row is still marked as saved.
                if (!names.isEmpty())
                    sql = QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3")
                              .arg(quoteIdent(table), names.join(QStringLiteral(" = ?, ")), where);
                if (!names.isEmpty() && d->guardaLido) {
                    QStringList alterados;
                    if (!releSobTrava(*d, db, table, where, keyParams, row, edit, written, &alterados, &error)) {
                        d->alterados = alterados;
                        ok = false;
                        break;
                    }
                    // The values as the table keeps them (a trigger may
                    // have set them otherwise): the next save compares
                    // with these.
                    QStringList devolvidas;
                    for (int i : written)
                        if (!ehBlob(d->cols[i].type))
                            devolvidas << quoteIdent(d->cols[i].baseColumn);
                    if (!devolvidas.isEmpty())
                        sql += QStringLiteral(" RETURNING ") + devolvidas.join(QStringLiteral(", "));
                }
            }
            if (!sql.isEmpty()) {
                // The values of SET come first in the text and those of WHERE last, so the
                // parameters must be joined in that order.
                params += keyParams;
                int affected = -1;
                QVariantList back;
                const bool devolve = sql.contains(QLatin1String(" RETURNING "));
                if (!runStatement(db, sql, params, &error, devolve ? nullptr : &affected, devolve ? &back : nullptr)) {
                    ok = false;
                    break;
                }
                if (devolve) {
                    // The row was read under lock just before: it is there.
                    affected = 1;
                    qsizetype k = 0;
                    for (int i : written) {
                        // k counts only the columns that were returned, so it must not move on a
                        // blob. With columns 1, 2 and 4 written and 2 a blob, the first value back
                        // goes to column 1 and the second to column 4.
                        if (ehBlob(d->cols[i].type) || k >= back.size())
                            continue;
                        QVariant v;
                        QString ignored;
                        if (!coerce(d->cols[i], back.at(k), &v, &ignored))
                            v = back.at(k);
                        ++k;
                        // The old cell is noted before it is replaced, so that restore can put it
                        // back if a later row fails.
                        u.returned.emplace_back(i, d->at(row, i));
                        d->put(row, i, v);
                    }
                }
                // The statement ran but no row has that key any more, so it was deleted or its key
                // changed since it was read. Without this test the edit would be lost in silence.
                if (affected == 0) {
                    error = GuardaDoLido::excluido(d->nomeRegistro, s == Deleted);
                    ok = false;
                    break;
                }
            }
            d->state[size_t(row)] = s == Deleted ? Gone : Unchanged;
            d->edits.remove(row);
            d->syncShown(row);
        } else { // New
            QStringList names;
            QVariantList params;
            if (!editedColumns(row, edit, &names, &params)) {
                ok = false;
                break;
            }
            // The keys come back because a default or a trigger may have filled them in. With them
            // in the cells, the row can be edited or deleted later without loading it again.
            QStringList returning;
            std::vector<int> returnedCols;
            for (int k = 0; k < keys.size(); ++k) {
                if (keyIndex[size_t(k)] >= 0) {
                    returning << quoteIdent(keys[k]);
                    returnedCols.push_back(keyIndex[size_t(k)]);
                }
            }
            // A new row with no column to name still has to be inserted, and Firebird takes that
            // only as DEFAULT VALUES, not as an empty list.
            QString sql = names.isEmpty()
                ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoteIdent(table))
                : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(quoteIdent(table), names.join(QStringLiteral(", ")),
                           QStringList(names.size(), QStringLiteral("?")).join(QStringLiteral(", ")));
            if (!returning.isEmpty())
                sql += QStringLiteral(" RETURNING ") + returning.join(QStringLiteral(", "));
            QVariantList back;
            if (!runStatement(db, sql, params, &error, nullptr, returning.isEmpty() ? nullptr : &back)) {
                // A column that takes no NULL left empty, with no default
                // nor trigger to fill it: the engine names it in English.
                for (int i = 0; i < d->ncols(); ++i) {
                    // All the conditions must hold, the engine's text naming this very column
                    // included; otherwise its own message is passed on unchanged.
                    if (writable(i) && !d->cols[i].nullable && d->at(row, i).isNull()
                        && error.contains(QStringLiteral("\"%1\".\"%2\"").arg(table, d->cols[i].baseColumn))
                        && error.contains(QLatin1String("*** null ***"))) {
                        error = QStringLiteral("O campo %1 não pode ficar vazio.").arg(d->cols[i].name);
                        break;
                    }
                }
                ok = false;
                break;
            }
            for (size_t k = 0; k < returnedCols.size() && qsizetype(k) < back.size(); ++k) {
                const int col = returnedCols[k];
                QVariant v;
                QString ignored;
                if (!coerce(d->cols[col], back.at(qsizetype(k)), &v, &ignored))
                    v = back.at(qsizetype(k));
                u.returned.emplace_back(col, d->at(row, col));
                d->put(row, col, v);
            }
            d->state[size_t(row)] = Unchanged;
            d->edits.remove(row);
        }
        // Only rows whose statement worked are noted. The one that failed was not changed in
        // memory, so it needs no undoing and stays pending.
        undo.push_back(std::move(u));
    }

    if (!ok) {
        // After this every row of the batch is pending again with its edits, so the program can
        // correct the value at fault and save once more.
        for (auto it = undo.rbegin(); it != undo.rend(); ++it)
            d->restore(*it);
        d->lastError = error;
        conn->setLastError(error);
        if (ownTransaction) {
            conn->RollbackTrans();
        } else if (savepoint) {
            QString ignored;
            runStatement(db, QStringLiteral("ROLLBACK TO SAVEPOINT ZELBO_RS_BATCH"), {}, &ignored);
        }
        // Set once more because the rollback in between ran on the same connection and may have
        // left its own result there.
        conn->setLastError(error);
        return false;
    }

    // Rows keep their new states only if the transaction commits.
    for (RowUndo &u : undo) {
        // If a row is saved twice in one transaction, the first note stays: a rollback undoes both
        // writes, so the row must return to how it was before the first.
        if (!d->txUndo.contains(u.row))
            d->txUndo.insert(u.row, std::move(u));
    }
    if (!d->txHook) {
        d->txHook = true;
        // A weak pointer, so that waiting for the end of a long transaction does not keep alive a
        // set the program has let go of.
        std::weak_ptr<Data> weak = d;
        const quint64 generation = d->generation;
        conn->onTransactionEnd([weak, generation](bool committed) {
            const auto data = weak.lock();
            if (!data || data->generation != generation)
                return;
            if (!committed) {
                for (const RowUndo &u : std::as_const(data->txUndo))
                    data->restoreKeepingEdits(u);
            }
            data->txUndo.clear();
            data->txHook = false;
        });
    }

    // The commit comes after the callback is registered, so a batch with its own transaction also
    // has its undo notes applied or dropped by that callback.
    if (ownTransaction) {
        if (!conn->CommitTrans())
            return d->fail(conn->lastError());
    } else if (savepoint) {
        // A failure to release the savepoint is not told: the rows are already written and the
        // caller's transaction decides about them.
        QString ignored;
        runStatement(db, QStringLiteral("RELEASE SAVEPOINT ZELBO_RS_BATCH ONLY"), {}, &ignored);
    }
    conn->clearError();
    return true;
}

// Tells whether the current row is still as it was read, without writing it. True means no
// difference was found or there was nothing to compare, as with a new row or no current row. On
// false, lastError has the reason and alteradosDesdeALeitura the fields, if any differ.
bool Recordset::confereLinhaLida()
{
    c->endEdit();
    d->alterados.clear();
    if (d->programBuilt || c->where != Cursor::OnRow || d->state[size_t(c->row)] == New)
        return true;
    DbConnection *conn = d->conn.data();
    if (!conn || !conn->isOpen())
        return d->fail(DbInternal::notOpenText());
    const int row = c->row;
    const QString table = updateTable();
    const QStringList keys = d->updKeys.isEmpty() ? d->keysFor(table) : d->updKeys;
    const auto editIt = d->edits.constFind(row);
    const Edit *edit = editIt != d->edits.constEnd() ? &*editIt : nullptr;
    QString where;
    QVariantList keyParams;
    for (int k = 0; k < keys.size(); ++k) {
        const int i = indexOfBase(d->cols, table, keys[k]);
        if (i < 0)
            return d->fail(QStringLiteral("A chave da tabela %1 (%2) não está entre as colunas do registro.")
                               .arg(table, keys.join(QLatin1Char(','))));
        where += (k ? QStringLiteral(" AND ") : QString()) + quoteIdent(keys[k]) + QStringLiteral(" = ?");
        // The key as read, for the same reason as in UpdateBatch: an edited key would look for the
        // wrong row.
        keyParams << ((edit && !edit->original.empty()) ? edit->original[size_t(i)] : d->at(row, i));
    }
    std::vector<int> cols;
    for (int i = 0; i < d->ncols(); ++i) {
        // Compares every field offered from the table, not only the edited ones, since the
        // question is about the whole row and not about one save. Blobs are left out, so a change
        // in a memo goes unnoticed here.
        const Column &col = d->cols[i];
        if (!col.hidden && col.baseTable == table && !col.baseColumn.isEmpty() && !ehBlob(col.type))
            cols.push_back(i);
    }
    if (table.isEmpty() || keys.isEmpty() || cols.empty())
        return true;
    QStringList alterados;
    QString erro;
    if (releSobTrava(*d, conn, table, where, keyParams, row, edit, cols, &alterados, &erro))
        return true;
    // The list is empty when the row is gone or the read failed, so it has to be read together
    // with the error.
    d->alterados = alterados;
    conn->setLastError(erro);
    return d->fail(erro);
}
