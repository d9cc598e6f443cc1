#include "platform/db/AsyncQuery.h"

#include "platform/db/Cancelamento.h"
#include "platform/db/Recordset.h"

#include <QThread>

namespace {

/** A program-built copy, so the rows outlive the worker's connection. */
RecordsetPtr detachedCopy(const RecordsetPtr &rs)
{
    QList<FieldDef> defs;
    for (int i = 0; i < rs->FieldCount(); ++i) {
        Field f = rs->Fields(i);
        const bool texto = f.Type() == FieldTypes::adVarChar || f.Type() == FieldTypes::adChar;
        defs.append(FieldDef{f.Name(), f.Type(), texto ? f.DefinedSize() : 0});
    }
    RecordsetPtr copy = Recordset::create(defs);
    for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext()) {
        copy->AddNew();
        for (int i = 0; i < rs->FieldCount(); ++i)
            copy->setValue(i, rs->value(i));
        copy->Update();
    }
    copy->MoveFirst();
    copy->setReadOnly(true);
    return copy;
}

} // namespace

AsyncQuery::~AsyncQuery()
{
    if (mThread) {
        mCancel->cancela();
        mThread->wait();
        delete mThread;
    }
}

void AsyncQuery::cancel()
{
    if (mCancel)
        mCancel->cancela();
}

void AsyncQuery::start(const DbConnectParams &params, const QString &sql, const QVariantList &values)
{
    const quint64 generation = ++mGeneration;
    struct Result { Outcome outcome = Failed; RecordsetPtr rows; QString error; };
    auto result = std::make_shared<Result>();
    if (mThread) {
        // The previous query stops; its result is ignored.
        mCancel->cancela();
        QThread *old = mThread;
        connect(old, &QThread::finished, old, &QObject::deleteLater);
        mThread = nullptr;
    }
    auto cancel = std::make_shared<Cancelamento>();
    mCancel = cancel;
    mThread = QThread::create([params, sql, values, result, cancel] {
        DbConnection db;
        if (!db.open(params)) {
            result->outcome = NotConnected;
            result->error = db.lastError();
            return;
        }
        RecordsetPtr rs;
        if (cancel->vigia(db)) {
            rs = db.openRecordset(sql, values);
            cancel->solta();
        }
        if (cancel->cancelado()) {
            result->outcome = Cancelled;
            // A cancel that reached the attachment between statements would
            // fail the next call on it, the close included: spent here.
            db.scalar(QStringLiteral("SELECT 1 FROM RDB$DATABASE"));
            return;
        }
        if (!rs) {
            result->error = db.lastError();
            return;
        }
        result->rows = detachedCopy(rs);
        result->outcome = Done;
    });
    QThread *thread = mThread;
    connect(thread, &QThread::finished, this, [this, thread, generation, result] {
        if (thread == mThread) {
            mThread = nullptr;
            thread->deleteLater();
        }
        if (generation == mGeneration)
            emit finished(result->outcome == Done, result->rows, result->error, result->outcome);
    });
    thread->start();
}
