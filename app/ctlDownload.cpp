/*
 * Runs each download on a worker thread of its own and reports back through queued calls. Download
 * puts a Job in mJobs under its address and starts the thread; fetchToFile writes the body to disk
 * there, and onProgress and onDone turn its news into signals. The worker does not touch mJobs:
 * cancelling sets the job's flag and takes it out of the table, and late news is then dropped.
 */
#include "ctlDownload.h"

#include "session/Mensagens.h"
#include "platform/net/CurlFetch.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QSaveFile>
#include <QThread>

// Held by both mJobs and the worker's lambda, so it outlives its removal from the table. The
// cancel flag is atomic because both threads use it while the download runs; result and bytes are
// read only after the thread has finished.
struct ctlDownload::Job
{
    QString url;
    QString file;
    qint64 maxBytes = 0;
    qint64 bytes = 0;
    CurlFetch::Result result;
    std::atomic<bool> cancel{false};
    QThread *thread = nullptr;
};

ctlDownload::ctlDownload(QObject *parent) : QObject(parent) {}

ctlDownload::~ctlDownload()
{
    const auto jobs = mJobs.values();
    // All flags are set before the first wait, so the workers wind down together: three that need
    // a second each take about one second, not three.
    for (const auto &job : jobs)
        job->cancel = true;
    for (const auto &job : jobs) {
        if (job->thread) {
            // libcurl looks at the cancel flag at least once a second.
            job->thread->wait(5000);
        }
    }
}

namespace {

/** Fetches into a file beside target, which takes target's name only when
 *  the whole body arrived; runs on the worker thread. */
CurlFetch::Result fetchToFile(const QString &url, const QString &target, qint64 maxBytes,
                              const CurlFetch::Progress &progress, const std::atomic<bool> *cancel,
                              qint64 *bytes)
{
    CurlFetch::Result r;
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly)) {
        r.errorCode = int(out.error());
        r.errorText = out.errorString();
        return r;
    }
    QString writeError;
    // A short write returns false to stop the transfer, and writeError keeps the disk's own
    // message for the result. Only blocks written in full are counted.
    const CurlFetch::Sink sink = [&](const char *data, qint64 size) {
        if (out.write(data, size) != size) {
            writeError = out.errorString();
            return false;
        }
        *bytes += size;
        return true;
    };
    r = CurlFetch::fetch(url, sink, progress, cancel, maxBytes, 30, &writeError);
    // The commit gives the file its final name, so a failure here turns a complete transfer into a
    // failed download.
    if (r.ok && !out.commit()) {
        r.ok = false;
        r.errorCode = int(out.error());
        r.errorText = out.errorString();
    }
    return r; // without commit the partial file is discarded
}

} // namespace

bool ctlDownload::Download(const QString &xurlfile, const QString &xfilesave, qint64 maxBytes)
{
    if (QFile::exists(xfilesave) && !QFile::remove(xfilesave)) {
        mLastError = QStringLiteral("Não foi possível apagar %1").arg(xfilesave);
        return false;
    }
    // There is one job per address: asking for the same address again cancels the earlier
    // download.
    CancelDownload(xurlfile);
    auto job = std::make_shared<Job>();
    job->url = xurlfile;
    job->file = xfilesave;
    job->maxBytes = maxBytes;
    mJobs.insert(xurlfile, job);

    QPointer<ctlDownload> self(this);
    job->thread = QThread::create([job, self] {
        job->result = fetchToFile(job->url, job->file, job->maxBytes,
            [job, self](qint64 received, qint64 total) {
                if (job->cancel)
                    return;
                // Posted to the GUI thread, where self is tested just before use, since the object
                // may be gone by then.
                QMetaObject::invokeMethod(qApp, [self, url = job->url, received, total] {
                    if (self)
                        self->onProgress(url, received, total);
                }, Qt::QueuedConnection);
            }, &job->cancel, &job->bytes);
    });
    // Connected before start so that a very quick finish is not missed. With this as context, the
    // lambda runs in the object's thread, and not at all once the object is destroyed.
    connect(job->thread, &QThread::finished, this, [this, job] {
        job->thread->deleteLater();
        job->thread = nullptr;
        if (!job->cancel)
            onDone(job);
    });
    job->thread->start();
    return true;
}

void ctlDownload::CancelDownload(const QString &xurl)
{
    auto it = mJobs.find(xurl);
    if (it == mJobs.end())
        return;
    (*it)->cancel = true;
    mJobs.erase(it);
}

QStringList ctlDownload::CurrentDownloads() const
{
    return mJobs.keys();
}

void ctlDownload::onProgress(const QString &url, qint64 received, qint64 total)
{
    if (!mJobs.contains(url))
        return;
    // 250 of 1000 bytes gives 25; while the total is unknown (0) the percentage stays 0.
    const float percent = total > 0 ? float(double(received) / double(total) * 100.0) : 0.0f;
    emit Progress(DownloadInfo{url, received, total}, percent);
}

void ctlDownload::onDone(const std::shared_ptr<Job> &job)
{
    // Compares the job and not just the address, as a newer download may now hold the same key.
    if (mJobs.value(job->url) != job)
        return; // cancelled or replaced meanwhile
    mJobs.remove(job->url);
    // Both figures are the bytes written, so a transfer that breaks off after 300 of 1000 reports
    // 300 of 300.
    const DownloadInfo info{job->url, job->bytes, job->bytes};
    const int code = job->result.errorCode;
    const QString error = job->result.errorText;
    const bool ok = job->result.ok;
    if (!ok) {
        mLastError = error;
        if (mShowErrors)
            Mensagens::show(nullptr, QMessageBox::NoIcon, QString(),
                            QStringLiteral("Erro na cópia do arquivo\n%1 %2").arg(code).arg(error));
    }
    emit Finished(info, ok);
}
