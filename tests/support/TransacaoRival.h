#pragma once

#include "platform/db/DbConnection.h"

#include <QString>
#include <QVariantList>

#include <atomic>
#include <thread>

namespace TestEnv {

/** Another workstation saving at the same moment as the window under test:
 *  on a thread and a connection of its own it runs a statement in a
 *  transaction and keeps that transaction open until a statement of another
 *  connection whose text holds espera waits on it (as the monitoring tables
 *  show it), or until the test says the window's save is over (terminou),
 *  then commits. The window's save thus meets the other
 *  workstation's uncommitted row, whatever the timing.
 *
 *      TestEnv::TransacaoRival rival(db.params(), "UPDATE DOACAO SET FASE=FASE WHERE CODIGO=?", {d},
 *                                    "UPDATE DOACAO");
 *      QVERIFY2(rival.pronta(), qPrintable(rival.erro()));
 *      w.Salvar();                 // waits on the rival's row, then loses
 *      QVERIFY(rival.terminou());
 */
class TransacaoRival
{
public:
    /** isolamento: the rival's transaction's (the windows' saves take
     *  either, both waiting). */
    TransacaoRival(const DbConnectParams &params, const QString &sql, const QVariantList &valores,
                   const QString &espera,
                   DbConnection::Isolamento isolamento = DbConnection::Isolamento::Instantaneo);
    ~TransacaoRival();
    TransacaoRival(const TransacaoRival &) = delete;
    TransacaoRival &operator=(const TransacaoRival &) = delete;

    /** Whether the rival's statement ran and its transaction holds the row. */
    bool pronta();
    /** Whether the rival committed; called once the window's save is over,
     *  which the rival then no longer waits for. */
    bool terminou();
    /** Why the rival failed, if it did. */
    QString erro() const;

private:
    void corre(DbConnectParams params, QString sql, QVariantList valores, QString espera,
               DbConnection::Isolamento isolamento);

    std::thread mThread;
    std::atomic<int> mEstado{0}; // 0 starting, 1 holding, 2 committed, -1 failed
    std::atomic<bool> mSalvou{false}; // the window's save is over
    QString mErro;
};

} // namespace TestEnv
