#pragma once

#include "platform/db/DbInternal.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <vector>

/** One select read through the Firebird client library in a connection's
 *  read snapshot (a read-only snapshot transaction: the select sees one
 *  committed state, whatever commits while its scan runs). Through the
 *  driver, each read outside a transaction of the program's own started and
 *  committed a read-write transaction of its own.
 *
 *  Only plain selects run here; one that would write (a selectable procedure
 *  that changes rows, a generator stepped) fails with naoCabe(), having
 *  changed nothing, and the caller runs it through the driver. Values come
 *  out as the driver gives them, so that callers see no difference. */
class LeituraDireta
{
public:
    LeituraDireta(unsigned int banco, unsigned int transacao);
    ~LeituraDireta();
    LeituraDireta(const LeituraDireta &) = delete;
    LeituraDireta &operator=(const LeituraDireta &) = delete;

    /** Whether sql may be tried here at all: a select (or a common table
     *  expression) that locks no row, steps no generator and reads no
     *  monitoring table. */
    static bool serve(const QString &sql);

    /** Prepares sql and describes its columns. False on failure, or with
     *  naoCabe() when it is not a select. */
    bool prepara(const QString &sql, QList<DbInternal::ColumnInfo> *colunas);
    /** Runs the prepared select with values bound to its '?' placeholders. */
    bool executa(const QVariantList &valores);
    /** Moves to the next row; false at the end or on failure (falhou()). */
    bool proxima();
    /** A column of the current row. */
    QVariant valor(int i) const;

    bool falhou() const { return mFalhou; }
    bool naoCabe() const { return mNaoCabe; }
    /** Firebird's text and SQL code of the failure, as the driver gives them. */
    QString erro() const { return mErro; }
    int codigo() const { return mCodigo; }

private:
    bool falha(const intptr_t *status);
    bool leBlob(int i);

    struct Saida;
    unsigned int mBanco = 0;
    unsigned int mTransacao = 0;
    unsigned int mComando = 0;
    std::unique_ptr<Saida> mSaida;
    bool mFalhou = false;
    bool mNaoCabe = false;
    QString mErro;
    int mCodigo = 0;
};

/** How the reads outside a transaction of the program's own take their
 *  snapshots (DbConnection::directRead): a burst of reads shares one (the
 *  default: it ends when the thread goes back to its event loop, is renewed
 *  when a second old and at the next read after any connection of the
 *  program committed), or each read takes one of its own (a benchmark's
 *  comparison: it sees everything committed before the read itself began, at
 *  eight times the transactions). */
namespace InstantaneosDeLeitura {
enum Escopo { PorRajada, PorLeitura };
void define(Escopo escopo);
Escopo escopo();
/** Told of a commit made other than through a DbConnection's own
 *  statements and transactions (TransacaoSemEspera): the snapshots are
 *  renewed at their next read. */
void notaCommit();
} // namespace InstantaneosDeLeitura
