/*
 * Stores a column's rows in the one vector that suits its kind, with a null flag beside each, and
 * rebuilds a QVariant when a row is read. A null still takes a filler in the typed vector, so one
 * row number serves both. The first value of another type makes append or set move the whole
 * column to QVariants through toAny, and it never goes back. Rows are not range checked: get and
 * set need one already appended.
 */
#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <QVariant>

#include <vector>

/** The values of one column, kept by type (an integer column takes four
 *  bytes a row, not a QVariant), so that a large result takes little more
 *  memory than its data. */
class ColumnData
{
public:
    // Int, Bool and Time share the 32-bit vector, Long and Date the 64-bit one; the kind alone
    // tells how a stored number is read.
    enum Kind : quint8 { Int, Long, Double, Bool, Date, Time, DateTime, String, Bytes, Any };

    // nullType is the type a null has when read back from a typed column, whatever type it had
    // when appended.
    ColumnData(Kind kind, QMetaType nullType) : mKind(kind), mNullType(nullType) {}

    void append(const QVariant &v)
    {
        if (mKind == Any) {
            mAny.push_back(v);
            return;
        }
        const bool null = v.isNull();
        // Checked before anything is pushed: toAny rebuilds as many rows as mNull holds, so a flag
        // added first would count a row with no value.
        if (!null && !fits(v)) {
            toAny();
            mAny.push_back(v);
            return;
        }
        mNull.push_back(null);
        // fits() checked the type: read the value in place.
        switch (mKind) {
        case Int: mI32.push_back(null ? 0 : *static_cast<const int *>(v.constData())); break;
        case Bool: mI32.push_back(null ? 0 : int(*static_cast<const bool *>(v.constData()))); break;
        // A time is kept as milliseconds since midnight: 08:30 is 30600000.
        case Time: mI32.push_back(null ? 0 : static_cast<const QTime *>(v.constData())->msecsSinceStartOfDay()); break;
        case Long: mI64.push_back(null ? 0 : *static_cast<const qlonglong *>(v.constData())); break;
        case Date: mI64.push_back(null ? 0 : static_cast<const QDate *>(v.constData())->toJulianDay()); break;
        case Double: mF64.push_back(null ? 0.0 : *static_cast<const double *>(v.constData())); break;
        case DateTime:
            mDateTime.push_back(null ? QDateTime() : *static_cast<const QDateTime *>(v.constData()));
            break;
        case String: mString.push_back(null ? QString() : *static_cast<const QString *>(v.constData())); break;
        case Bytes: mBytes.push_back(null ? QByteArray() : *static_cast<const QByteArray *>(v.constData())); break;
        case Any: break;
        }
    }

    QVariant get(size_t row) const
    {
        // Here the value comes back as it was put in, a null with its own type; mNull is empty by
        // now and must not be read.
        if (mKind == Any)
            return mAny[row];
        if (mNull[row])
            return QVariant(mNullType);
        switch (mKind) {
        case Int: return QVariant(mI32[row]);
        case Bool: return QVariant(mI32[row] != 0);
        case Time: return QVariant(QTime::fromMSecsSinceStartOfDay(mI32[row]));
        case Long: return QVariant(mI64[row]);
        case Date: return QVariant(QDate::fromJulianDay(mI64[row]));
        case Double: return QVariant(mF64[row]);
        case DateTime: return QVariant(mDateTime[row]);
        case String: return QVariant(mString[row]);
        case Bytes: return QVariant(mBytes[row]);
        case Any: break;
        }
        return QVariant();
    }

    void set(size_t row, const QVariant &v)
    {
        // This may change mKind, so the kind is tested again below rather than in an else. A null
        // fits a column of any kind and converts nothing.
        if (mKind != Any && !v.isNull() && !fits(v))
            toAny();
        if (mKind == Any) {
            mAny[row] = v;
            return;
        }
        const bool null = v.isNull();
        // The flag decides what get returns; the filler written with a null only replaces the old
        // value.
        mNull[row] = null;
        switch (mKind) {
        case Int: mI32[row] = null ? 0 : v.toInt(); break;
        case Bool: mI32[row] = null ? 0 : int(v.toBool()); break;
        case Time: mI32[row] = null ? 0 : v.toTime().msecsSinceStartOfDay(); break;
        case Long: mI64[row] = null ? 0 : v.toLongLong(); break;
        case Date: mI64[row] = null ? 0 : v.toDate().toJulianDay(); break;
        case Double: mF64[row] = null ? 0.0 : v.toDouble(); break;
        case DateTime: mDateTime[row] = null ? QDateTime() : v.toDateTime(); break;
        case String: mString[row] = null ? QString() : v.toString(); break;
        case Bytes: mBytes[row] = null ? QByteArray() : v.toByteArray(); break;
        case Any: break;
        }
    }

private:
    // The type must match exactly, with no conversion: an int given to a Long column does not fit
    // and turns the whole column to Any. append relies on this to read the value's memory
    // directly.
    bool fits(const QVariant &v) const
    {
        switch (mKind) {
        case Int: return v.typeId() == QMetaType::Int;
        case Bool: return v.typeId() == QMetaType::Bool;
        case Time: return v.typeId() == QMetaType::QTime;
        case Long: return v.typeId() == QMetaType::LongLong;
        case Date: return v.typeId() == QMetaType::QDate;
        case Double: return v.typeId() == QMetaType::Double;
        case DateTime: return v.typeId() == QMetaType::QDateTime;
        case String: return v.typeId() == QMetaType::QString;
        case Bytes: return v.typeId() == QMetaType::QByteArray;
        case Any: return true;
        }
        return false;
    }

    // A value of another type than the column's keeps its own type.
    void toAny()
    {
        std::vector<QVariant> all;
        all.reserve(mNull.size());
        // get still reads by the old kind here, so mKind changes only after the loop. Nulls become
        // QVariants of mNullType.
        for (size_t row = 0; row < mNull.size(); ++row)
            all.push_back(get(row));
        mKind = Any;
        mAny = std::move(all);
        mI32 = {};
        mI64 = {};
        mF64 = {};
        mDateTime = {};
        mString = {};
        mBytes = {};
        mNull = {};
    }

    Kind mKind;
    QMetaType mNullType;
    // One flag for each row while the column is typed; empty once it is Any, where the QVariants
    // tell their own nulls.
    std::vector<bool> mNull;
    std::vector<qint32> mI32;
    std::vector<qint64> mI64;
    std::vector<double> mF64;
    std::vector<QDateTime> mDateTime;
    std::vector<QString> mString;
    std::vector<QByteArray> mBytes;
    std::vector<QVariant> mAny;
};
