#pragma once

#include "platform/db/DbConnection.h"

#include <QString>
#include <QThread>

#include <atomic>

/** A TCP relay on 127.0.0.1 between the program and a server of the test's
 *  own, for the tests of a network that stops answering. It runs on a thread
 *  of its own, so it keeps relaying while the thread that made it is blocked
 *  on a read through it.
 *
 *  While silent it passes nothing either way, not even a close, and keeps
 *  every socket open, as a hung server or a dropped link would; what arrives
 *  meanwhile waits and goes on when it resumes. While refusing, a new
 *  connection is closed as soon as it is accepted (a server that cannot be
 *  reached); those already made go on.
 *
 *      TestEnv::Revezamento rele(servidor.porta());
 *      QVERIFY(rele.escuta());
 *      DbConnectParams p = rele.conexao(servidor.conexao(caminho));
 */
namespace TestEnv {

class Revezamento
{
public:
    explicit Revezamento(quint16 portaDestino);
    ~Revezamento();
    Revezamento(const Revezamento &) = delete;
    Revezamento &operator=(const Revezamento &) = delete;

    /** Listens on a free port; false when it cannot. */
    bool escuta();
    quint16 porta() const { return mPorta; }
    /** The INI's Server value through the relay: "127.0.0.1/PORT". */
    QString host() const;
    /** The server's connection, through the relay. */
    DbConnectParams conexao(DbConnectParams direta) const
    {
        direta.host = host();
        return direta;
    }

    /** Passes nothing for porMs, then resumes by itself: a test that finds
     *  the program hung still ends. */
    void silencia(int porMs);
    void retoma();
    bool silenciado() const { return mSilencio; }
    /** New connections closed at once (true) or relayed (false). */
    void recusaNovas(bool recusa) { mRecusa = recusa; }
    /** Connections from the program that it has not closed. */
    int ligacoes() const { return mLigacoes; }
    /** Connections from the program it took since it began, refused or not. */
    quint64 aceitas() const { return mAceitas; }
    /** Times the server's answers were passed on to the program since it
     *  began: about one per round trip, as the program waits for each. */
    quint64 respostas() const { return mRespostas; }
    /** Times something of the program's arrived, silent or not: a request
     *  it sent (one sent on its own, a transaction's end on a helper
     *  thread, is seen to leave). */
    quint64 pedidos() const { return mPedidos; }
    /** The server's answers while fazer runs. */
    template<typename F>
    quint64 respostasEm(F &&fazer) const
    {
        const quint64 antes = mRespostas;
        fazer();
        return mRespostas - antes;
    }

private:
    quint16 mDestino;
    quint16 mPorta = 0;
    QThread mFio;
    QObject *mPonte = nullptr;
    std::atomic<bool> mSilencio{false};
    std::atomic<bool> mRecusa{false};
    std::atomic<int> mLigacoes{0};
    std::atomic<quint64> mAceitas{0};
    std::atomic<quint64> mRespostas{0};
    std::atomic<quint64> mPedidos{0};
    std::atomic<quint64> mVezSilencio{0};
};

} // namespace TestEnv
