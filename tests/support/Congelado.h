#pragma once

#include <QtGlobal>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <signal.h>

namespace TestEnv {

/** A process (a server's) stopped by SIGSTOP, as a frozen machine, until
 *  retoma() or this goes, or ms later by itself: a test whose wait never
 *  ends still ends. */
class Congelado
{
public:
    Congelado(qint64 pid, int ms) : mPid(pid)
    {
        ::kill(pid_t(mPid), SIGSTOP);
        mFio = std::thread([this, ms] {
            std::unique_lock<std::mutex> lock(mTrava);
            if (!mAcorda.wait_for(lock, std::chrono::milliseconds(ms), [this] { return mRetomado; }))
                mSozinho = true;
            ::kill(pid_t(mPid), SIGCONT);
        });
    }
    ~Congelado() { retoma(); }
    Congelado(const Congelado &) = delete;
    Congelado &operator=(const Congelado &) = delete;

    /** Whether it resumed by itself. */
    bool sozinho() const { return mSozinho; }
    void retoma()
    {
        if (!mFio.joinable())
            return;
        {
            std::lock_guard<std::mutex> lock(mTrava);
            mRetomado = true;
        }
        mAcorda.notify_all();
        mFio.join();
    }

private:
    qint64 mPid;
    std::mutex mTrava;
    std::condition_variable mAcorda;
    bool mRetomado = false;
    std::atomic<bool> mSozinho{false};
    std::thread mFio;
};

} // namespace TestEnv
