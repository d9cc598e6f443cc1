#include "ctlDownload.h"

#include "session/Mensagens.h"
#include "platform/net/CurlFetch.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QSaveFile>
#include <QThread>

struct ctlDownload::Job
{
    QString url;
    QString file;
    QByteArray body;
    CurlFetch::Result result;
    std::atomic<bool> cancel{false};
    QThread *thread = nullptr;
};

ctlDownload::ctlDownload(QObject *parent) : QObject(parent) {}

ctlDownload::~ctlDownload()
{
    const auto jobs = mJobs.values();
    for (const auto &job : jobs)
        job->cancel = true;
    for (const auto &job : jobs) {
        if (job->thread) {
            // libcurl looks at the cancel flag at least once a second.
            job->thread->wait(5000);
        }
    }
}

bool ctlDownload::Download(const QString &xurlfile, const QString &xfilesave)
{
    if (QFile::exists(xfilesave) && !QFile::remove(xfilesave)) {
        mLastError = QStringLiteral("Não foi possível apagar %1").arg(xfilesave);
        return false;
    }
    CancelDownload(xurlfile);
    auto job = std::make_shared<Job>();
    job->url = xurlfile;
    job->file = xfilesave;
    mJobs.insert(xurlfile, job);

    QPointer<ctlDownload> self(this);
    job->thread = QThread::create([job, self] {
        job->result = CurlFetch::fetch(job->url, &job->body,
            [job, self](qint64 received, qint64 total) {
                if (job->cancel)
                    return;
                QMetaObject::invokeMethod(qApp, [self, url = job->url, received, total] {
                    if (self)
                        self->onProgress(url, received, total);
                }, Qt::QueuedConnection);
            }, &job->cancel);
    });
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
    const float percent = total > 0 ? float(double(received) / double(total) * 100.0) : 0.0f;
    emit Progress(DownloadInfo{url, received, total}, percent);
}

void ctlDownload::onDone(const std::shared_ptr<Job> &job)
{
    if (mJobs.value(job->url) != job)
        return; // cancelled or replaced meanwhile
    mJobs.remove(job->url);
    const DownloadInfo info{job->url, job->body.size(), job->body.size()};
    int code = job->result.errorCode;
    QString error = job->result.errorText;
    bool ok = job->result.ok;
    if (ok) {
        QSaveFile out(job->file);
        if (!out.open(QIODevice::WriteOnly) || out.write(job->body) != job->body.size() || !out.commit()) {
            ok = false;
            code = int(out.error());
            error = out.errorString();
        }
    }
    if (!ok) {
        mLastError = error;
        if (mShowErrors)
            Mensagens::show(nullptr, QMessageBox::NoIcon, QString(),
                            QStringLiteral("Erro na cópia do arquivo\n%1 %2").arg(code).arg(error));
    }
    emit Finished(info, ok);
}
