#include "controls/RecordsetTableModel.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

RecordsetTableModel::RecordsetTableModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

void RecordsetTableModel::setRecordset(const RecordsetPtr &rs)
{
    beginResetModel();
    mRs = rs;
    mCursor = rs ? rs->Clone() : RecordsetPtr();
    endResetModel();
}

QString RecordsetTableModel::texto(const QVariant &valor)
{
    if (valor.isNull() || !valor.isValid())
        return QString();
    switch (valor.typeId()) {
    case QMetaType::QDate:
        return valor.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case QMetaType::QTime:
        return valor.toTime().toString(QStringLiteral("HH:mm:ss"));
    case QMetaType::QDateTime: {
        const QDateTime momento = valor.toDateTime();
        if (momento.time() == QTime(0, 0))
            return momento.date().toString(QStringLiteral("dd/MM/yyyy"));
        return momento.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    }
    default:
        return valor.toString();
    }
}

QVariant RecordsetTableModel::value(int row, int column) const
{
    if (!mCursor || row < 0 || row >= mCursor->RecordCount() || column < 0 || column >= mCursor->FieldCount())
        return {};
    mCursor->setAbsolutePosition(row + 1);
    return mCursor->value(column);
}

int RecordsetTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !mCursor ? 0 : mCursor->RecordCount();
}

int RecordsetTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() || !mCursor ? 0 : mCursor->FieldCount();
}

QVariant RecordsetTableModel::data(const QModelIndex &index, int role) const
{
    // The tooltip shows whole a text its column ends in "…".
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    return texto(value(index.row(), index.column()));
}

QVariant RecordsetTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    if (!mCursor || section < 0 || section >= mCursor->FieldCount())
        return {};
    return mCursor->Fields(section).Name();
}

Qt::ItemFlags RecordsetTableModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}
