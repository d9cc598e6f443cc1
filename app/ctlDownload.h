#pragma once

#include <QHash>
#include <QObject>
#include <QString>

#include <atomic>
#include <memory>

/** What the download events tell about one download. */
struct DownloadInfo
{
    QString url;
    qint64 bytesRead = 0;
    qint64 bytesTotal = 0;
};

/** Asynchronous downloads of addresses (http, https, ftp) into files, with
 *  progress and completion events delivered on the GUI thread. The content
 *  goes straight to disk as it arrives (never whole in memory); the file
 *  takes its name only once the whole content has arrived. */
class ctlDownload : public QObject
{
    Q_OBJECT
public:
    explicit ctlDownload(QObject *parent = nullptr);
    ~ctlDownload() override;

    /** Starts fetching xurlfile into xfilesave and returns at once. False when
     *  an existing xfilesave cannot be deleted (error in lastError()); then no
     *  Finished follows. A body larger than maxBytes (0: no cap) fails. */
    bool Download(const QString &xurlfile, const QString &xfilesave, qint64 maxBytes = 0);
    /** Cancels a download and forgets it. */
    void CancelDownload(const QString &xurl);

    QStringList CurrentDownloads() const;
    QString lastError() const { return mLastError; }

    /** Whether a failed download shows "Erro na cópia do arquivo" (on by default). */
    void setShowErrors(bool show) { mShowErrors = show; }

signals:
    void Progress(const DownloadInfo &info, float percent);
    void Finished(const DownloadInfo &info, bool success);

private:
    struct Job;
    void onProgress(const QString &url, qint64 received, qint64 total);
    void onDone(const std::shared_ptr<Job> &job);

    QHash<QString, std::shared_ptr<Job>> mJobs; // CurrentDownloads and CurrentFileSave in one
    QString mLastError;
    bool mShowErrors = true;
};
