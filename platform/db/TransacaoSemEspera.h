#pragma once

#include <QString>
#include <QVariantList>

class DbConnection;

/** A transaction on a connection's attachment that never waits for another
 *  workstation: a row another transaction holds makes the statement fail at
 *  once (Ocupada) instead of freezing the window until that one ends.
 *
 *  It runs beside the connection's own transaction (which waits), so reads
 *  through the DbConnection do not see its writes until it commits. Statements take values bound to their '?' placeholders. Whatever
 *  is not committed is rolled back when the object goes. */
class TransacaoSemEspera
{
public:
    enum Resultado { Feito, Ocupada, Falhou };

    TransacaoSemEspera() = default;
    ~TransacaoSemEspera();
    TransacaoSemEspera(const TransacaoSemEspera &) = delete;
    TransacaoSemEspera &operator=(const TransacaoSemEspera &) = delete;

    /** Starts the transaction on conn's attachment (one already open here is
     *  rolled back first). False with erro() when it cannot start. */
    bool inicia(DbConnection &conn);
    bool aberta() const { return mTransacao != 0; }

    /** Runs one statement; linhas gets the rows it inserted, changed or
     *  deleted. Ocupada when another transaction holds a row it needs (or a
     *  key it would repeat); Falhou otherwise, both with erro(). The
     *  transaction stays open either way: the caller decides. */
    Resultado executa(const QString &sql, const QVariantList &valores = {}, int *linhas = nullptr);

    bool confirma();
    void desfaz();

    /** The database's text of the last failure. */
    QString erro() const { return mErro; }

private:
    unsigned int mBanco = 0;
    unsigned int mTransacao = 0;
    QString mErro;
};
