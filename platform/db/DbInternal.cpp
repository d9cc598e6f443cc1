/*
 * Works beside Qt's Interbase driver: it runs statements through QSqlQuery and takes the raw
 * client-library handles out of the driver to check values and describe columns. exec() prepares
 * first, since recusa() and describe() read the handle of a statement already prepared, then binds
 * the fitted values and runs. A separate scanner, placeholderCount() with fimDoLiteralQ(), reads
 * SQL as plain text, and checkParams() compares its count with the values given. The functions
 * keep no state between calls and report failure by their result or text.
 */
#include "DbInternal.h"

#include "ClienteIsc.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlResult>
#include <QStringDecoder>
#include <QVariant>

#include <ibase.h>

#include <vector>

namespace DbInternal {

QString errorText(const QSqlError &error)
{
    QString text = error.databaseText().trimmed();
    if (text.isEmpty())
        text = error.driverText().trimmed();
    // Leaves a failure with a text to show even when neither the database nor the driver gave one.
    if (text.isEmpty())
        text = QStringLiteral("Falha ao executar a instrução no banco de dados.");
    return text;
}

QString textoUtf8(const char *dados, qsizetype tamanho)
{
    if (tamanho < 3 || dados[0] != '\xEF' || dados[1] != '\xBB' || dados[2] != '\xBF')
        return QString::fromUtf8(dados, tamanho);
    // With ConvertInitialBom the decoder keeps the mark as a character: the bytes EF BB BF 41 give
    // two characters, U+FEFF and 'A'.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::ConvertInitialBom);
    return utf8(QByteArrayView(dados, tamanho));
}

QString notOpenText()
{
    return QStringLiteral("Conexão com o banco de dados não está aberta.");
}

QString recusa(const QSqlQuery &q, const QVariantList &params, QVariantList *ajustados)
{
    // Filled before any early return, so a caller can bind these whatever the outcome. An empty
    // answer also covers the case where the statement's handle could not be read and nothing was
    // checked.
    if (ajustados)
        *ajustados = params;
    if (params.isEmpty() || !q.driver() || q.driver()->dbmsType() != QSqlDriver::Interbase || !q.result())
        return {};
    const QVariant handle = q.result()->handle();
    // The size is compared before the cast below, which would otherwise read a value of another
    // type as a handle.
    if (!handle.isValid() || handle.metaType().sizeOf() != int(sizeof(isc_stmt_handle)))
        return {};
    isc_stmt_handle stmt = *static_cast<const isc_stmt_handle *>(handle.constData());
    ISC_STATUS_ARRAY status{};
    EntradaIsc entrada(params);
    if (!stmt)
        return {};
    if (entrada.ajustaA(stmt, status, EntradaIsc::AoTipoEsperado)) {
        if (ajustados)
            *ajustados = entrada.ajustados();
        return {};
    }
    return entrada.recusa();
}

bool exec(QSqlQuery &q, const QString &sql, const QVariantList &params, QString *recusa)
{
    q.setForwardOnly(true);
    // Must come before the check of the values, which asks the prepared statement what types it
    // expects.
    if (!q.prepare(sql))
        return false;
    QVariantList valores = params;
    if (recusa) {
        // The values as checked, not as given: a blank text where a number
        // goes is NULL, not the driver's 0.
        *recusa = DbInternal::recusa(q, params, &valores);
        if (!recusa->isEmpty())
            return false;
    }
    for (const QVariant &p : std::as_const(valores))
        q.addBindValue(p);
    return q.exec();
}

qsizetype fimDoLiteralQ(const QString &sql, qsizetype i)
{
    const qsizetype n = sql.size();
    // The shortest form, q'!!', takes five characters, so index i + 4 must exist.
    if (i + 4 >= n || (sql.at(i) != QLatin1Char('q') && sql.at(i) != QLatin1Char('Q'))
        || sql.at(i + 1) != QLatin1Char('\''))
        return -1;
    QChar fim = sql.at(i + 2);
    switch (fim.unicode()) {
    case u'{': fim = QLatin1Char('}'); break;
    case u'[': fim = QLatin1Char(']'); break;
    case u'(': fim = QLatin1Char(')'); break;
    case u'<': fim = QLatin1Char('>'); break;
    default: break;
    }
    // A quote closes the literal when the end delimiter stands right before it. In q'{it's ?}'
    // from 0, the quote at 5 follows a 't' and is passed over; the pair at 9 and 10 matches and 11
    // is returned.
    for (qsizetype j = i + 3; j + 1 < n; ++j) {
        if (sql.at(j) == fim && sql.at(j + 1) == QLatin1Char('\''))
            return j + 2;
    }
    return -1;
}

int placeholderCount(const QString &sql)
{
    const qsizetype n = sql.size();
    int count = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar ch = sql.at(i);
        // A q that ends a longer name, as in seq'...', starts no such literal.
        const bool inicioDePalavra = i == 0
            || !(sql.at(i - 1).isLetterOrNumber() || sql.at(i - 1) == QLatin1Char('_')
                 || sql.at(i - 1) == QLatin1Char('$'));
        if (const qsizetype fim = inicioDePalavra ? fimDoLiteralQ(sql, i) : -1; fim > 0) {
            // One short of the end, because the loop's ++i adds it back; the branches below also
            // stop on the last character they skip.
            i = fim - 1;
        } else if (ch == QLatin1Char('\'') || ch == QLatin1Char('"')) {
            // Doubled quotes inside are two adjacent literals: same count.
            const qsizetype end = sql.indexOf(ch, i + 1);
            if (end < 0)
                return count;
            i = end;
        } else if (ch == QLatin1Char('-') && i + 1 < n && sql.at(i + 1) == QLatin1Char('-')) {
            const qsizetype end = sql.indexOf(QLatin1Char('\n'), i);
            if (end < 0)
                return count;
            i = end;
        } else if (ch == QLatin1Char('/') && i + 1 < n && sql.at(i + 1) == QLatin1Char('*')) {
            const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            if (end < 0)
                return count;
            i = end + 1;
        } else if (ch == QLatin1Char('?')) {
            ++count;
        } else if (ch == QLatin1Char(':') && i + 1 < n
                   && (sql.at(i + 1).isLetter() || sql.at(i + 1) == QLatin1Char('_'))) {
            return -1;
        }
    }
    return count;
}

QString checkParams(const QString &sql, qsizetype params)
{
    const int expected = placeholderCount(sql);
    // A count of -1 (":name" forms) skips the check, as the number of values cannot be told from
    // the text.
    if (expected < 0 || expected == params)
        return QString();
    return QStringLiteral("A instrução espera %1 parâmetro(s) e recebeu %2.").arg(expected).arg(params);
}

int errorCode(const QSqlError &error)
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    return ok ? code : 0;
}

// attachment() returns the handle as unsigned int, so a client library with a wider one must stop
// the build instead of having it cut.
static_assert(sizeof(isc_db_handle) == sizeof(unsigned int), "handles kept as unsigned int");

unsigned int attachment(const QSqlDatabase &db)
{
    if (!db.isOpen() || !db.driver())
        return 0;
    // The driver hands its attachment handle by value.
    const QVariant h = db.driver()->handle();
    if (!h.isValid() || h.metaType().sizeOf() != int(sizeof(isc_db_handle)))
        return 0;
    return *static_cast<const isc_db_handle *>(h.constData());
}

int bytesPerChar(int charsetId)
{
    switch (charsetId) {
    case 3: // UNICODE_FSS
        return 3;
    case 4: // UTF8
        return 4;
    case 5: // SJIS_0208
    case 6: // EUCJ_0208
    case 44: // KSC_5601
    case 56: // BIG_5
    case 57: // GB_2312
    case 67: // GBK
    case 68: // CP943C
        return 2;
    case 69: // GB18030
        return 4;
    // A set not listed counts as one byte per character.
    default:
        return 1;
    }
}

bool describe(const QSqlQuery &query, QList<ColumnInfo> *columns)
{
    // Cleared first, so a false answer leaves no columns of an earlier statement.
    columns->clear();
    const QSqlResult *result = query.result();
    if (!result || !query.driver() || query.driver()->dbmsType() != QSqlDriver::Interbase)
        return false;
    const QVariant handle = result->handle();
    if (!handle.isValid() || handle.metaType().sizeOf() != int(sizeof(isc_stmt_handle)))
        return false;
    isc_stmt_handle stmt = *static_cast<const isc_stmt_handle *>(handle.constData());
    if (!stmt)
        return false;

    short capacity = 32;
    std::vector<char> buffer;
    XSQLDA *da = nullptr;
    ISC_STATUS_ARRAY status;
    for (;;) {
        // Zeroed and perhaps moved on each pass, so da has to be taken from the buffer again.
        buffer.assign(XSQLDA_LENGTH(capacity), 0);
        da = reinterpret_cast<XSQLDA *>(buffer.data());
        da->version = SQLDA_VERSION1;
        da->sqln = capacity;
        isc_dsql_describe(status, &stmt, SQL_DIALECT_V6, da);
        if (status[0] == 1 && status[1] != 0)
            return false;
        // The client sets sqld to the real number of columns even when the area is too small. With
        // 50 columns the first pass, with room for 32, describes too few; capacity becomes 50 and
        // the second pass fits. A statement without output columns gives 0 and ends as true with
        // an empty list.
        if (da->sqld <= da->sqln)
            break;
        capacity = da->sqld;
    }

    columns->reserve(da->sqld);
    for (int i = 0; i < da->sqld; ++i)
        columns->append(colunaIsc(da->sqlvar[i]));
    return true;
}

} // namespace DbInternal
