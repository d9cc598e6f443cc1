#pragma once

#include "platform/db/DbConnection.h"

#include <QString>

#include <functional>

namespace TestEnv {

/** Holds a workstation's save in its middle, so a test can kill the process
 *  there: a trigger of the test's own on a table the save writes late marks
 *  (in an autonomous transaction, seen at once) that the save got there, and
 *  then waits on a row this object keeps locked. Only through a Firebird
 *  server: the workstation is another process.
 *
 *      TestEnv::TravaDeSalvamento trava(gConexao->Ativa()->params());
 *      QVERIFY(trava.arma("HISTORICO_DOACAO", &erro));
 *      estacao.inicia("coleta", {…});
 *      QVERIFY(trava.chegou([&] { return estacao.rodando(); }));  // the save wrote what comes before
 *      estacao.mata();
 *      trava.solta();
 */
class TravaDeSalvamento
{
public:
    explicit TravaDeSalvamento(const DbConnectParams &params);
    ~TravaDeSalvamento();
    TravaDeSalvamento(const TravaDeSalvamento &) = delete;
    TravaDeSalvamento &operator=(const TravaDeSalvamento &) = delete;

    /** Puts the trigger on tabela (after insert or update) and takes the
     *  lock; false with the database's text in erro. */
    bool arma(const QString &tabela, QString *erro = nullptr);
    /** Waits until a save reached the trigger: true, or false as soon as
     *  podeChegar() says that none can any more (its workstation ended). */
    bool chegou(const std::function<bool()> &podeChegar);
    /** Releases the lock and removes the trigger. */
    void solta();

private:
    DbConnection mDdl;
    DbConnection mTrava;
    bool mArmada = false;
};

} // namespace TestEnv
