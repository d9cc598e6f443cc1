#pragma once

#include "platform/db/Recordset.h"

#include <QAbstractListModel>

#include <functional>

/** A list model over a record set: one column shown, one column bound. It
 *  reads through its own cursor (a clone) so the window can move the record
 *  set it handed over freely. */
class RecordsetListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Roles { BoundRole = Qt::UserRole + 1 };

    explicit RecordsetListModel(QObject *parent = nullptr);

    /** Lists rs; mais, when given, is what the view's asking for more rows
     *  (the user reached the end of the list) calls, once. */
    void setRecordset(const RecordsetPtr &rs, std::function<void()> mais = {});
    /** Lists rs, which goes on from the rows listed: when they are its first
     *  rows the rest is inserted after them (the view keeps its place and
     *  its choice), otherwise the list is laid anew. */
    void continua(const RecordsetPtr &rs);
    RecordsetPtr recordset() const { return mSource; }
    void setListField(const QString &field);
    void setBoundColumn(const QString &field);
    QString listField() const { return mListField; }
    QString boundColumn() const { return mBoundColumn; }

    /** Row holding bound value, or -1. Text compares without regard to case
     *  and surrounding blanks, numbers as numbers. */
    int rowOfBound(const QVariant &value) const;
    QVariant boundAt(int row) const;
    QString textAt(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    void resolveColumns();
    QVariant valueAt(int row, int column) const;

    RecordsetPtr mSource;
    RecordsetPtr mCursor;
    QString mListField;
    QString mBoundColumn;
    int mListIndex = -1;
    int mBoundIndex = -1;
    int mRows = 0;
    std::function<void()> mMais;
};
