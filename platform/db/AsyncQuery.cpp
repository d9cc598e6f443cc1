#include "platform/db/AsyncQuery.h"

#include "platform/db/Cancelamento.h"
#include "platform/db/Recordset.h"

#include <QDeadlineTimer>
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

struct AsyncQuery::Result
{
    quint64 generation = 0;
    Outcome outcome = Failed;
    RecordsetPtr rows;
    QString error;
    bool delivered = false;
};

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

bool AsyncQuery::wait(int ms)
{
    if (!mThread)
        return true;
    if (!mThread->wait(QDeadlineTimer(ms)))
        return false;
    QThread *thread = mThread;
    mThread = nullptr;
    thread->deleteLater();
    deliver(mResult);
    return true;
}

void AsyncQuery::deliver(const std::shared_ptr<Result> &result)
{
    if (result->generation != mGeneration || result->delivered)
        return;
    result->delivered = true;
    emit finished(result->outcome == Done, result->rows, result->error, result->outcome);
}

void AsyncQuery::start(const DbConnectParams &params, const QString &sql, const QVariantList &values)
{
    auto result = std::make_shared<Result>();
    result->generation = ++mGeneration;
    mResult = result;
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
    connect(thread, &QThread::finished, this, [this, thread, result] {
        if (thread == mThread) {
            mThread = nullptr;
            thread->deleteLater();
        }
        deliver(result);
    });
    thread->start();
}
