/*
 * Feeds a table view from a clone of the record set, moving that clone to the wanted row on each
 * cell read. data takes the raw value and passes it through the column's own formatter when
 * setTextoDaColuna has given one, otherwise through texto. Formatters are kept by column number
 * and stay in place when setRecordset changes the rows.
 */
#include "controls/RecordsetTableModel.h"

#include "controls/Funcoes.h"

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
    return TextoValor(valor);
}

QVariant RecordsetTableModel::value(int row, int column) const
{
    // Positions count from 1, so row 0 reads record 1; the range check comes first so that the
    // cursor is not moved outside the records.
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
    const QVariant v = value(index.row(), index.column());
    const auto proprio = mTextos.constFind(index.column());
    // A column's own formatter also receives null values and has to cope with them.
    return proprio != mTextos.constEnd() ? (*proprio)(v) : texto(v);
}

void RecordsetTableModel::setTextoDaColuna(int column, std::function<QString(const QVariant &)> texto)
{
    // A full reset makes views read the cells again, but it also clears their selection and
    // current cell.
    beginResetModel();
    mTextos.insert(column, std::move(texto));
    endResetModel();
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
