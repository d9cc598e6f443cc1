#pragma once

// Pieces of the Firebird client library shared by what reads and writes
// through it rather than through the Qt driver.

#include "platform/db/DbInternal.h"

#include <QByteArray>
#include <QString>
#include <QVariantList>

#include <ibase.h>

#include <functional>
#include <utility>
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
        /** Every value takes the type expected where it goes, or is refused
         *  (recusa()) when it does not fit, by the rule every path follows
         *  (CabeNaColuna): a number beyond what the column stores, a text
         *  that is no number, date, time or yes/no where one goes, a text
         *  longer than its place (counted in characters). A number in its
         *  own type is rounded to the places the column keeps, half away
         *  from zero; one written in a text must have no more. A null
         *  value, or a blank text where no text goes, is NULL. cabe() is
         *  false when a value should go as a BLOB. */
        AoTipoEsperado,
    };
    /** For a value whose place is a NUMERIC/DECIMAL (by its index), the
     *  digits that place declares (0: none, held to its storage alone) and,
     *  when known, its name for a refusal; asked only of such a value, as
     *  ajustaA fits it with AoTipoEsperado. */
    void limitaDigitos(std::function<int(int valor, QString *nome)> digitos) { mDigitos = std::move(digitos); }
    /** Fits the values to the prepared statement's description of its
     *  inputs. False with status filled when it cannot be described, or
     *  with recusa() when a value does not fit. */
    bool ajustaA(isc_stmt_handle comando, ISC_STATUS *status, Ajuste ajuste);
    /** Why a value was refused, saying which and where it went, in the
     *  user's words; empty when none was. */
    QString recusa() const { return mRecusa; }
    /** The values as ajustaA fitted them, in the types the Qt driver binds
     *  to the same stored value: NULL for a blank text where no text goes,
     *  a whole number or NUMERIC as its number, a truth as bool. */
    QVariantList ajustados() const { return mAjustados; }
    /** Writes the values that go as BLOBs (after ajustaA with AoTipoEsperado)
     *  in the transaction that will run the statement, as the driver does;
     *  cabe() is then true unless a value fits nowhere. False with status
     *  filled when the server refuses one. */
    bool escreveBlobs(isc_db_handle banco, isc_tr_handle transacao, ISC_STATUS *status);

private:
    void poe(int i, const QVariant &v);
    bool converte(int i, const QVariant &v, const XSQLVAR &descrito);

    QVariantList mValores;
    QVariantList mAjustados;
    XSQLDA *mDa = nullptr;
    std::vector<QByteArray> mDados;
    std::vector<short> mInd;
    std::vector<std::pair<int, short>> mBlobs; // the values that go as BLOBs, and their sub types
    bool mCabe = true;
    QString mRecusa;
    std::function<int(int, QString *)> mDigitos;
};

/** Firebird's texts of a failed call, joined as the Qt driver joins them
 *  unless told otherwise. */
QString textoDoStatusIsc(const ISC_STATUS *status, const QString &separador = QStringLiteral(" - "));

/** Whether the status vector holds the error code anywhere. */
bool statusTemIsc(const ISC_STATUS *status, ISC_STATUS codigo);

/** Rows the executed statement inserted, updated or deleted; -1 when the
 *  server does not say. */
int linhasAfetadasIsc(ISC_STATUS *status, isc_stmt_handle *comando);

/** One described column, as DbInternal::describe gives it. */
DbInternal::ColumnInfo colunaIsc(const XSQLVAR &v);
