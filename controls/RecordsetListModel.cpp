/*
 * Presents a record set as a list, keeping the source to hand back to callers and a cloned cursor
 * that cell reads are positioned on. Setting the record set or either column name resets the model
 * and resolves the column indexes again, so names may be given before or after the rows. When the
 * view wants more rows, fetchMore fires the stored callback, and continua can then append a longer
 * result without a reset.
 */
#include "RecordsetListModel.h"

#include "controls/Funcoes.h"

#include <utility>

RecordsetListModel::RecordsetListModel(QObject *parent) : QAbstractListModel(parent) {}

void RecordsetListModel::setRecordset(const RecordsetPtr &rs, std::function<void()> mais)
{
    beginResetModel();
    mSource = rs;
    mCursor = rs ? rs->Clone() : RecordsetPtr();
    // The count is taken once here, so the list keeps this length until setRecordset or continua
    // runs again.
    mRows = mCursor ? mCursor->RecordCount() : 0;
    mMais = std::move(mais);
    resolveColumns();
    endResetModel();
}

void RecordsetListModel::continua(const RecordsetPtr &rs)
{
    // The cursor is a clone: it still holds the rows listed even when rs is
    // the very record set they came from, refilled.
    const RecordsetPtr novo = rs ? rs->Clone() : RecordsetPtr();
    const int linhas = novo ? novo->RecordCount() : 0;
    // A continuation needs at least as many rows and the same number of fields; the loop then
    // compares each listed cell and stops at the first difference.
    bool segue = mCursor && novo && linhas >= mRows && novo->FieldCount() == mCursor->FieldCount();
    for (int row = 0; segue && row < mRows; ++row) {
        mCursor->setAbsolutePosition(row + 1);
        novo->setAbsolutePosition(row + 1);
        for (int column = 0; segue && column < novo->FieldCount(); ++column)
            segue = novo->value(column) == mCursor->value(column);
    }
    if (!segue) {
        setRecordset(rs);
        return;
    }
    mMais = nullptr;
    mSource = rs;
    // With no new rows only the cursor is swapped, as an insertion whose last row comes before its
    // first is not allowed.
    if (linhas == mRows) {
        mCursor = novo;
        return;
    }
    // The last row is inclusive: with 50 rows listed and 120 read, rows 50 to 119 are inserted.
    // mRows may change only after this call.
    beginInsertRows({}, mRows, linhas - 1);
    mCursor = novo;
    mRows = linhas;
    endInsertRows();
}

void RecordsetListModel::setListField(const QString &field)
{
    beginResetModel();
    mListField = field;
    resolveColumns();
    endResetModel();
}

void RecordsetListModel::setBoundColumn(const QString &field)
{
    beginResetModel();
    mBoundColumn = field;
    resolveColumns();
    endResetModel();
}

void RecordsetListModel::resolveColumns()
{
    mListIndex = -1;
    mBoundIndex = -1;
    if (!mCursor)
        return;
    // Without names the box shows the second column and binds the first, as
    // every fixed picker key answers CODIGO first.
    mListIndex = mListField.isEmpty() ? (mCursor->FieldCount() > 1 ? 1 : 0)
                                      : mCursor->fieldIndex(mListField);
    mBoundIndex = mBoundColumn.isEmpty() ? 0 : mCursor->fieldIndex(mBoundColumn);
}

QVariant RecordsetListModel::valueAt(int row, int column) const
{
    if (!mCursor || column < 0 || row < 0 || row >= mRows)
        return {};
    // Model rows count from 0 and record positions from 1. This moves the shared cursor, even
    // though the method is const.
    mCursor->setAbsolutePosition(row + 1);
    return mCursor->value(column);
}

QVariant RecordsetListModel::boundAt(int row) const
{
    return valueAt(row, mBoundIndex);
}

QString RecordsetListModel::textAt(int row) const
{
    const QVariant v = valueAt(row, mListIndex);
    return v.typeId() == QMetaType::Double ? TextoNumero(v.toDouble()) : v.toString();
}

int RecordsetListModel::rowOfBound(const QVariant &value) const
{
    if (value.isNull() || !value.isValid())
        return -1;
    bool numeric = false;
    const double number = value.toString().trimmed().toDouble(&numeric);
    const QString text = value.toString().trimmed();
    for (int row = 0; row < mRows; ++row) {
        const QVariant v = boundAt(row);
        if (v.isNull())
            continue;
        // A numeric search compares as numbers, so "07" finds 7, and rows whose bound value is not
        // a number are passed over.
        if (numeric) {
            bool ok = false;
            const double other = v.toString().trimmed().toDouble(&ok);
            if (ok && other == number)
                return row;
        } else if (v.toString().trimmed().compare(text, Qt::CaseInsensitive) == 0) {
            return row;
        }
    }
    return -1;
}

int RecordsetListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : mRows;
}

bool RecordsetListModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && mMais;
}

void RecordsetListModel::fetchMore(const QModelIndex &parent)
{
    if (parent.isValid() || !mMais)
        return;
    // Emptied before the call, so that a nested fetchMore does nothing and a new callback set from
    // inside mais() is not wiped afterwards.
    const auto mais = std::exchange(mMais, nullptr);
    mais();
}

QVariant RecordsetListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return textAt(index.row());
    if (role == BoundRole)
        return boundAt(index.row());
    return {};
}
