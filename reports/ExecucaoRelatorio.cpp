/*
 * Runs a statement on a thread with its own connection, copies the rows and hands them over
 * through a shared Resultado. The handler of finished has this object as context, so it runs on
 * the object's thread and not at all once the object is gone.
 */
#include "reports/ExecucaoRelatorio.h"

#include <QThread>

#include <memory>

ExecucaoRelatorio::~ExecucaoRelatorio()
{
    if (mThread) {
        // The worker owns nothing of ours: it finishes alone and is deleted then.
        disconnect(mThread, nullptr, this, nullptr);
        connect(mThread, &QThread::finished, mThread, &QObject::deleteLater);
    }
}

RecordsetPtr ExecucaoRelatorio::executa(DbConnection &db, const Consulta &consulta, QString *erro)
{
    RecordsetPtr rs = db.openRecordset(consulta.sql, consulta.parametros);
    if (!rs) {
        *erro = db.lastError();
        return {};
    }
    // A copy built here outlives the worker's connection.
    QList<FieldDef> defs;
    for (int i = 0; i < rs->FieldCount(); ++i) {
        Field f = rs->Fields(i);
        defs.append(FieldDef{f.Name(), f.Type(), 0});
    }
    RecordsetPtr copia = Recordset::create(defs);
    const int n = rs->FieldCount();
    for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext()) {
        copia->AddNew();
        for (int i = 0; i < n; ++i)
            copia->setValue(i, rs->value(i));
        copia->Update();
    }
    copia->MoveFirst();
    copia->setReadOnly(true);
    return copia;
}

bool ExecucaoRelatorio::inicia(const DbConnectParams &params, const Consulta &consulta)
{
    if (mThread)
        return false;
    // Both lambdas share it, so it outlives whichever ends first; the worker writes it before
    // finished, and the handler reads it after.
    struct Resultado { bool ok = false; RecordsetPtr linhas; QString erro; };
    auto resultado = std::make_shared<Resultado>();
    mThread = QThread::create([params, consulta, resultado] {
        DbConnection db;
        if (!db.open(params)) {
            resultado->erro = db.lastError();
            return;
        }
        resultado->linhas = executa(db, consulta, &resultado->erro);
        resultado->ok = resultado->linhas != nullptr;
    });
    QThread *thread = mThread;
    connect(thread, &QThread::finished, this, [this, thread, resultado] {
        // Cleared before the signal, so a slot of concluida may call inicia again at once.
        mThread = nullptr;
        thread->deleteLater();
        emit concluida(resultado->ok, resultado->linhas, resultado->erro);
    });
    thread->start();
    return true;
}
