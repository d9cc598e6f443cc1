#pragma once

#include <QtGlobal>

#include <memory>

class DbConnection;

/** Counts the rows a connection's attachment has read from the database's
 *  tables (in natural order or through an index) since the object was made,
 *  as the server's monitoring tables tell them (the system tables, read
 *  when a statement is first prepared, left out). A test of a window's cost
 *  checks that it follows what the user asked for, not the table's size,
 *  without timing anything. */
class LeiturasBanco
{
public:
    explicit LeiturasBanco(DbConnection &observada);
    ~LeiturasBanco();

    /** Rows read since construction (or the last recomeca), -1 when the
     *  monitoring tables cannot be read. */
    qint64 lidas();
    void recomeca();

private:
    qint64 total();

    DbConnection &mObservada;
    std::unique_ptr<DbConnection> mMonitor;
    qint64 mAnexo = -1;
    qint64 mInicio = 0;
};
