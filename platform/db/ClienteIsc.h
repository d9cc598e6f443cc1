#pragma once

// Pieces of the Firebird client library shared by what reads and writes
// through it rather than through the Qt driver.

#include "platform/db/DbInternal.h"

#include <QByteArray>
#include <QString>
#include <QVariantList>

#include <ibase.h>

#include <vector>

/** The input message of one statement run through the Firebird client
 *  library. A value in its own type goes as such (whole numbers as BIGINT,
 *  reals as DOUBLE PRECISION, dates and timestamps as such, the rest as UTF-8
 *  text) and the engine converts it to the type the statement expects. */
class EntradaIsc
{
public:
    explicit EntradaIsc(const QVariantList &valores);
    ~EntradaIsc();
    EntradaIsc(const EntradaIsc &) = delete;
    EntradaIsc &operator=(const EntradaIsc &) = delete;

    /** Null when the statement takes no value. */
    XSQLDA *da() const { return mDa->sqld ? mDa : nullptr; }
    /** False when a text is longer than a message can carry (32 KB), or a
     *  value should go as a BLOB. */
    bool cabe() const { return mCabe; }
    enum Ajuste {
        /** A true/false value takes the type expected where it goes (the
         *  engine converts no number to BOOLEAN); the rest stay as they are. */
        SoLogicos,
        /** Every value takes the type expected where it goes, converted as
         *  the Qt driver converts it: a text that is no number gives 0, a
         *  text longer than its place is cut; cabe() is false when a value
         *  should go as a BLOB. */
        ComoODriver
    };
    /** Fits the values to the prepared statement's description of its
     *  inputs. False with status filled when it cannot be described. */
    bool ajustaA(isc_stmt_handle comando, ISC_STATUS *status, Ajuste ajuste);

private:
    void poe(int i, const QVariant &v);
    void converte(int i, const QVariant &v, const XSQLVAR &descrito);

    QVariantList mValores;
    XSQLDA *mDa = nullptr;
    std::vector<QByteArray> mDados;
    std::vector<short> mInd;
    bool mCabe = true;
};

/** Firebird's texts of a failed call, joined as the Qt driver joins them
 *  unless told otherwise. */
QString textoDoStatusIsc(const ISC_STATUS *status, const QString &separador = QStringLiteral(" - "));

/** Whether the status vector holds the error code anywhere. */
bool statusTemIsc(const ISC_STATUS *status, ISC_STATUS codigo);

/** One described column, as DbInternal::describe gives it. */
DbInternal::ColumnInfo colunaIsc(const XSQLVAR &v);
