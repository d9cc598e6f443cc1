#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

/** The system's print spooler (CUPS): hands a PDF to "lp", follows the job
 *  with "lpstat" and cancels it with "cancel". */
class PrintSpooler
{
public:
    struct Options
    {
        QString printer; ///< empty: the default destination
        int copies = 1;
        bool collate = true;
        int page = 0; ///< 0 or less: the whole document
    };

    /** Queues file; answers the job's id (may be empty when lp gives none).
     *  False with a description when the spooler refuses it. */
    static bool submit(const QString &file, const Options &options, QString *jobId,
                       QString *error = nullptr);
    /** Whether the job is still waiting or printing. */
    static bool isPending(const QString &jobId);
    static bool cancel(const QString &jobId);

    struct Wait
    {
        int intervalMs = 5000;
        std::function<QDateTime()> clock = [] { return QDateTime::currentDateTime(); };
        /** Asked while the job is still pending once the clock's minute has
         *  changed twice since the wait began; true gives up. */
        std::function<bool()> giveUp;
    };

    /** Waits for the job to leave the queue, checking every intervalMs with
     *  the event loop running (user input held back). True when it left the
     *  queue, false when the user gave up. */
    static bool waitFor(const QString &jobId, const Wait &wait);
};
