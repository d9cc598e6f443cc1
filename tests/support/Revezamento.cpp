#include "tests/support/Revezamento.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <list>

namespace TestEnv {

/** The relay's sockets, on its own thread. */
class Ponte : public QObject
{
public:
    Ponte(std::atomic<bool> &silencio, std::atomic<bool> &recusa, std::atomic<int> &ligacoes,
          std::atomic<quint64> &aceitas, std::atomic<quint64> &respostas, std::atomic<quint64> &pedidos,
          quint16 destino)
        : mSilencio(silencio), mRecusa(recusa), mLigacoes(ligacoes), mAceitas(aceitas), mRespostas(respostas),
          mPedidos(pedidos), mDestino(destino),
          mServidor(new QTcpServer(this))
    {
        // The server is a child of the bridge, so moveToThread takes both along.
        connect(mServidor, &QTcpServer::newConnection, this, &Ponte::aceita);
    }

    quint16 escuta() { return mServidor->listen(QHostAddress::LocalHost) ? mServidor->serverPort() : 0; }

    void passa()
    {
        // Bytes and closes stay where they are, in the sockets; retoma calls passa again to pick
        // them up.
        if (mSilencio)
            return;
        // Looks at every pair, whichever socket signalled, so one call also catches up on all that
        // a silence held back.
        for (auto par = mPares.begin(); par != mPares.end();) {
            QTcpSocket *programa = par->programa;
            QTcpSocket *servidor = par->servidor;
            if (programa->bytesAvailable() > 0) {
                servidor->write(programa->readAll());
                par->pediu = true;
            }
            if (servidor->bytesAvailable() > 0) {
                // An answer the program waited for; the rest of one that
                // came in pieces, or one to a request the program did not
                // wait on (sent with the next), is not another trip.
                if (par->pediu)
                    ++mRespostas;
                // An answer in three pieces counts once: the first clears pediu, and the other two
                // find it false.
                par->pediu = false;
                programa->write(servidor->readAll());
            }
            // A close goes on once what came before it went.
            const bool programaFoi = programa->state() == QAbstractSocket::UnconnectedState;
            const bool servidorFoi = servidor->state() == QAbstractSocket::UnconnectedState;
            // disconnectFromHost sends what is still to be written before it closes, so the last
            // bytes relayed above are not lost.
            if (programaFoi)
                servidor->disconnectFromHost();
            if (servidorFoi)
                programa->disconnectFromHost();
            if (programa->state() == QAbstractSocket::UnconnectedState
                && servidor->state() == QAbstractSocket::UnconnectedState) {
                // deleteLater, because passa may be running in a slot called by one of these very
                // sockets.
                programa->deleteLater();
                servidor->deleteLater();
                par = mPares.erase(par);
            } else {
                ++par;
            }
        }
    }

private:
    void aceita()
    {
        while (QTcpSocket *programa = mServidor->nextPendingConnection()) {
            programa->setParent(this);
            // Counted before the refusal: of three connections with one refused, mAceitas grows by
            // 3 and mLigacoes by 2.
            ++mAceitas;
            if (mRecusa) {
                programa->abort();
                programa->deleteLater();
                continue;
            }
            ++mLigacoes;
            connect(programa, &QTcpSocket::disconnected, this, [this] { --mLigacoes; });
            // Connected before passa, so a request is counted before it is passed on, and also
            // when silence keeps it here.
            connect(programa, &QTcpSocket::readyRead, this, [this] { ++mPedidos; });
            auto *servidor = new QTcpSocket(this);
            mPares.push_back({programa, servidor});
            for (QTcpSocket *lado : {programa, servidor}) {
                connect(lado, &QTcpSocket::readyRead, this, &Ponte::passa);
                // Queued, as disconnectFromHost can emit disconnected inside passa's loop, and a
                // nested call could erase the pair in use.
                connect(lado, &QTcpSocket::disconnected, this, &Ponte::passa, Qt::QueuedConnection);
                // A connection to the server that fails emits no disconnected; the error is what
                // gets the program's side closed.
                connect(lado, &QTcpSocket::errorOccurred, this, &Ponte::passa, Qt::QueuedConnection);
            }
            servidor->connectToHost(QHostAddress::LocalHost, mDestino);
        }
    }

    std::atomic<bool> &mSilencio;
    std::atomic<bool> &mRecusa;
    std::atomic<int> &mLigacoes;
    std::atomic<quint64> &mAceitas;
    std::atomic<quint64> &mRespostas;
    std::atomic<quint64> &mPedidos;
    quint16 mDestino;
    QTcpServer *mServidor;
    struct Par
    {
        QTcpSocket *programa;
        QTcpSocket *servidor;
        bool pediu = false; // the program sent something since the server's last answer
    };
    std::list<Par> mPares;
};

Revezamento::Revezamento(quint16 portaDestino) : mDestino(portaDestino)
{
    // No parent, since an object with one cannot move to another thread.
    mPonte = new Ponte(mSilencio, mRecusa, mLigacoes, mAceitas, mRespostas, mPedidos, mDestino);
    mPonte->moveToThread(&mFio);
    mFio.start();
}

Revezamento::~Revezamento()
{
    // Every socket goes with the bridge, on its thread.
    QObject *ponte = mPonte;
    // Done before quit, because the thread's event loop has to run the deletion. Called from that
    // thread, the blocking call would deadlock.
    QMetaObject::invokeMethod(ponte, [ponte] { delete ponte; }, Qt::BlockingQueuedConnection);
    mFio.quit();
    mFio.wait();
}

bool Revezamento::escuta()
{
    auto *ponte = static_cast<Ponte *>(mPonte);
    // Blocking, so mPorta is written before it is read below.
    QMetaObject::invokeMethod(ponte, [this, ponte] { mPorta = ponte->escuta(); }, Qt::BlockingQueuedConnection);
    return mPorta != 0;
}

QString Revezamento::host() const
{
    return QStringLiteral("127.0.0.1/%1").arg(mPorta);
}

void Revezamento::silencia(int porMs)
{
    // Each silence takes a number, and its timer resumes only if that is still the latest. After
    // silencia(1000) and then silencia(5000), the first timer holds 1, finds 2 and does nothing.
    const quint64 vez = ++mVezSilencio;
    mSilencio = true;
    QMetaObject::invokeMethod(mPonte, [this, vez, porMs] {
        QTimer::singleShot(porMs, mPonte, [this, vez] {
            if (vez == mVezSilencio)
                retoma();
        });
    });
}

void Revezamento::retoma()
{
    // Makes timers still pending stale, so they cannot cut a later silence short.
    ++mVezSilencio;
    mSilencio = false;
    auto *ponte = static_cast<Ponte *>(mPonte);
    // No new readyRead comes for bytes already waiting, so passa is called by hand. From another
    // thread the call is queued, and retoma returns before they move.
    QMetaObject::invokeMethod(ponte, [ponte] { ponte->passa(); });
}

} // namespace TestEnv
