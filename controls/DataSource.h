#pragma once

#include "platform/db/Recordset.h"

#include <QObject>
#include <QString>

/** A source of rows for data-bound boxes: a box names the source and a data
 *  member, the source answers the record set to list (or nothing), and the
 *  source can announce a member so that its boxes ask again. */
class DataSource : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    /** The data-member request of a bound box. */
    virtual RecordsetPtr SolicitaDataMember(const QString &member) = 0;
    /** The rows of member whose keyColumn equals value (none for a null
     *  value): what a box that lists its whole member only when the user
     *  reaches it shows meanwhile. Unless a source can narrow its rows, the
     *  whole member. */
    virtual RecordsetPtr SolicitaLinha(const QString &member, const QString &keyColumn, const QVariant &value)
    {
        return SolicitaDataMember(member);
    }

signals:
    /** The rows of member changed: every box bound to it asks again. */
    void dataMemberChanged(const QString &member);
};
