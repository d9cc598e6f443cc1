/*
 * Turns database rows into JSON text by direct string building, without going through JsonValue.
 * recordsetToJson walks the record set forward, formats the fields with fieldText and passes the
 * result through escapeAnsi before quoting it. The caller's cursor is the one moved, so rows
 * before its position are not written.
 */
#include "platform/json/Json.h"

#include "platform/db/Recordset.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

// The exporter lives apart from the reader and writer so that those build
// without the database layer (the fuzzer links them alone).

namespace {

QString fieldText(const QVariant &value)
{
    // Tested before the type, so a null date gives an empty text as well.
    if (value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case QMetaType::QTime:
        return value.toTime().toString(QStringLiteral("HH:mm:ss"));
    case QMetaType::QDateTime:
        return value.toDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    default:
        return value.toString();
    }
}

} // namespace

namespace Json {

QString recordsetToJson(Recordset *rs)
{
    if (!rs || rs->Bof() || rs->Eof())
        return QStringLiteral("null");
    QString rows;
    int count = 0;
    while (!rs->Eof()) {
        // The running count decides the separator and later becomes RecordCount: two rows give one
        // separator and "2".
        if (count > 0)
            rows += QLatin1String(",\r\n");
        rows += QLatin1Char('{');
        for (int i = 0; i < rs->FieldCount(); ++i) {
            if (i > 0)
                rows += QLatin1Char(',');
            rows += QLatin1Char('"') + rs->Fields(i).Name() + QLatin1String("\":\"")
                    + escapeAnsi(fieldText(rs->value(i))) + QLatin1Char('"');
        }
        rows += QLatin1Char('}');
        ++count;
        rs->MoveNext();
    }
    return QLatin1String("{\"Records\": [\r\n") + rows + QLatin1String("\r\n], \"RecordCount\":\"")
           + QString::number(count) + QLatin1String("\" }");
}

} // namespace Json
