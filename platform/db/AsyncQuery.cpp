#include "platform/db/AsyncQuery.h"

#include "platform/db/Cancelamento.h"
#include "platform/db/Recordset.h"

#include <QDeadlineTimer>
#include <QThread>
#include <QTimer>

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
    if (!mThread)
        return;
    mCancel->cancela();
    if (mThread->wait(QDeadlineTimer(AbandonoMs)))
        delete mThread;
    else
        mCancel->abandona(); // its thread object goes when it ends
}

void AsyncQuery::cancel()
{
    if (!mThread)
        return;
    mCancel->cancela();
    const quint64 generation = mGeneration;
    QTimer::singleShot(AbandonoMs, this, [this, generation] {
        if (generation == mGeneration && mThread)
            abandon();
    });
}

void AsyncQuery::abandon()
{
    mCancel->abandona();
    mThread = nullptr;
    // The worker's own result, when it comes, belongs to no query any more.
    auto result = std::make_shared<Result>();
    result->generation = ++mGeneration;
    result->outcome = Cancelled;
    mResult = result;
    deliver(result);
}

bool AsyncQuery::wait(int ms)
{
    if (!mThread)
        return true;
    if (!mThread->wait(QDeadlineTimer(ms)))
        return false;
    mThread = nullptr;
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
        mThread = nullptr;
    }
    auto cancel = std::make_shared<Cancelamento>();
    mCancel = cancel;
    // The worker writes only to what it shares with no one but this object's
    // answer, so that it may outlive the object.
    // A search or a report may keep the server at work a long while without
    // a word: its wait shows, and Cancelar ends it, instead of a bound.
    DbConnectParams semPrazo = params;
    semPrazo.statementTimeout = 0;
    mThread = QThread::create([params = semPrazo, sql, values, result, cancel] {
        DbConnection db;
        if (!db.open(params)) {
            const bool cancelled = cancel->cancelado();
            result->outcome = cancelled ? Cancelled : NotConnected;
            if (!cancelled)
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
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    connect(thread, &QThread::finished, this, [this, thread, result] {
        if (thread == mThread)
            mThread = nullptr;
        deliver(result);
    });
    thread->start();
}
