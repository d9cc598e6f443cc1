#pragma once

#include "platform/db/Recordset.h"

#include <QAbstractTableModel>
#include <QHash>

#include <functional>

/** A read-only table model over a record set, for Qt's item views: one row
 *  per record, one column per field, headed by the field's name. It reads
 *  through a cursor of its own, so the caller's cursor is left alone. */
class RecordsetTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit RecordsetTableModel(QObject *parent = nullptr);

    /** Shows rs (null: nothing). */
    void setRecordset(const RecordsetPtr &rs);
    RecordsetPtr recordset() const { return mRs; }

    /** A value as the lists show it: empty for null, dates day first, the
     *  time only when set. */
    static QString texto(const QVariant &valor);

    /** The value of column of row (0-based), null when out of range. */
    QVariant value(int row, int column) const;
    /** column shows texto of each value instead of the value itself. */
    void setTextoDaColuna(int column, std::function<QString(const QVariant &)> texto);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    RecordsetPtr mRs;
    RecordsetPtr mCursor;
    QHash<int, std::function<QString(const QVariant &)>> mTextos;
};
