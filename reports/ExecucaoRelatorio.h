#pragma once

#include "platform/db/DbConnection.h"
#include "platform/db/Recordset.h"
#include "reports/PeriodoDatas.h"

#include <QObject>

class QThread;

/** Runs one report statement on a worker thread with a connection of its
 *  own, so that a long period does not freeze the program, and hands the
 *  rows back on the GUI thread. Destroying it while the statement runs
 *  drops the result without waiting for it. */
class ExecucaoRelatorio : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~ExecucaoRelatorio() override;

    /** Starts consulta on a new connection opened with params; false when
     *  one is still running. */
    bool inicia(const DbConnectParams &params, const Consulta &consulta);
    bool executando() const { return mThread != nullptr; }

    /** The same work on the calling thread: the rows as the window gets
     *  them (a read-only copy), or null with erro. */
    static RecordsetPtr executa(DbConnection &db, const Consulta &consulta, QString *erro);

signals:
    void concluida(bool ok, const RecordsetPtr &linhas, const QString &erro);

private:
    QThread *mThread = nullptr;
};
