#pragma once

#include "platform/db/Recordset.h"

/** The maintenance tool's one in-memory row: the donors, registers and
 *  donation it works on and the photo age limit. It has no connection. */
class modelAjustes
{
public:
    modelAjustes();

    /** The row, positioned on its only record. */
    RecordsetPtr RS() const { return mRs; }

    QVariant valor(const QString &campo) const { return mRs->value(campo); }
    void poe(const QString &campo, const QVariant &valor) { mRs->setValue(campo, valor); }
    /** A whole number of the row; -1 when it holds none. */
    qint64 numero(const QString &campo) const;

private:
    RecordsetPtr mRs;
};
