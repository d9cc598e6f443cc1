#pragma once

#include "platform/db/TransacaoSemEspera.h"

#include <QString>

class DbConnection;

/** A claim on a key that another connection cannot take at the same time,
 *  asked without waiting: two workstations sending the same record ask for
 *  its key; the second is told at once that the first holds it.
 *
 *  The claim is a row of SHT_ENVIO_TRAVA written in a transaction of its own
 *  that never commits: it ends (rolled back) when the object is released, so
 *  nothing is left behind when a program dies halfway. Other statements of
 *  the same connection are not held by it, as long as they do not touch
 *  SHT_ENVIO_TRAVA. */
class TravaSemEspera
{
public:
    enum Resultado { Obtida, Ocupada, Falhou };

    TravaSemEspera() = default;
    ~TravaSemEspera();
    TravaSemEspera(const TravaSemEspera &) = delete;
    TravaSemEspera &operator=(const TravaSemEspera &) = delete;

    /** Claims chave on conn's attachment (a claim already held is released
     *  first). Ocupada when another transaction holds it; Falhou with the
     *  database's text in erro() otherwise. */
    Resultado obtem(DbConnection &conn, const QString &chave);
    void libera();
    bool obtida() const { return mTransacao.aberta(); }
    QString erro() const { return mErro; }

private:
    TransacaoSemEspera mTransacao;
    QString mErro;
};
