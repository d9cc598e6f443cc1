#pragma once

#include "controls/DataSource.h"

/** A row source that lists a record set the window opened itself (the users
 *  window's employees, users and module rows). */
class FonteRecordset : public DataSource
{
    Q_OBJECT
public:
    /** membro: the data member the bound boxes name. */
    FonteRecordset(const QString &membro, QObject *parent) : DataSource(parent), mMembro(membro) {}

    QString membro() const { return mMembro; }

    /** Lists rs from now on; the bound boxes read it again. */
    void setRecordset(const RecordsetPtr &rs)
    {
        mRs = rs;
        emit dataMemberChanged(mMembro);
    }
    RecordsetPtr Recordset() const { return mRs; }

    RecordsetPtr SolicitaDataMember(const QString &) override { return mRs; }

private:
    QString mMembro;
    RecordsetPtr mRs;
};
