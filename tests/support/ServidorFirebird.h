#pragma once

#include "platform/db/DbConnection.h"

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace TestEnv {

/** A Firebird server instance of the test's own (scripts/start-fbserver.sh):
 *  its own configuration, security database and free port of 127.0.0.1,
 *  under the build folder, stopped and removed when this object goes. Its
 *  SYSDBA and the desks' user (usuarioEstacoes) take the password the test
 *  INI's "Kumbarelodi" stands for, so an INI written by writeIni(…, host())
 *  opens the same databases through it, as a desk.
 *
 *      TestEnv::ServidorFirebird servidor;
 *      ZELBO_INICIA_SERVIDOR(servidor); // skips the test when none is installed
 *      TestEnv::writeIni(pasta, pasta, servidor.host());
 */
class ServidorFirebird
{
public:
    ServidorFirebird() = default;
    ~ServidorFirebird();
    ServidorFirebird(const ServidorFirebird &) = delete;
    ServidorFirebird &operator=(const ServidorFirebird &) = delete;

    /** Whether Debian's firebird3.0-server is installed. */
    static bool disponivel();
    /** Starts the instance and waits until it has made an attachment (its
     *  port taking connections is not enough); false with the reason in
     *  erro. Its security database holds only usuario, with the
     *  password given as the server sees it; when both are empty, SYSDBA
     *  and the desks' user (usuarioEstacoes), with the test INI's digested
     *  password. */
    bool iniciar(QString *erro = nullptr, const QString &usuario = {}, const QString &senha = {});
    void parar();
    /** Starts the instance stopped by parar() again, on the same port and
     *  with the same user, as an administrator restarts a server: the
     *  databases in pasta() stay. */
    bool reiniciar(QString *erro = nullptr);

    quint16 porta() const { return mPorta; }
    /** The server's process (the script execs it), 0 when not running. */
    qint64 pid() const { return mProcesso.processId(); }
    /** A folder the server may open databases in, removed with it. */
    QString pasta() const { return mDir.path(); }
    /** The INI's Server value: "127.0.0.1/PORT". */
    QString host() const;
    /** Parameters that open path through this server as SYSDBA (the
     *  instance started with the default user). */
    DbConnectParams conexao(const QString &path) const { return conexao(host(), path); }
    /** The same through the instance at host (another process's). */
    static DbConnectParams conexao(const QString &host, const QString &path);

private:
    /** Starts the instance on mPorta; false with the reason in erro. */
    bool sobe(QString *erro);

    QTemporaryDir mDir{qEnvironmentVariable("ZELBO_BINARY_DIR", QStringLiteral("/tmp"))
                       + QStringLiteral("/fbserver-XXXXXX")};
    QProcess mProcesso;
    quint16 mPorta = 0;
    /** Keeps mPorta the instance's while this object lives (a restart
     *  included). */
    int mReserva = -1;
    QString mUsuario;
    QString mSenha;
};

} // namespace TestEnv

/** In a test function: skips it when no Firebird server is installed, else
 *  starts servidor (a TestEnv::ServidorFirebird), failing when it cannot. */
#define ZELBO_INICIA_SERVIDOR(servidor)                                                          \
    do {                                                                                         \
        if (!TestEnv::ServidorFirebird::disponivel())                                            \
            QSKIP("no Firebird server installed (firebird3.0-server)");                          \
        QString erroDoServidor;                                                                  \
        QVERIFY2((servidor).iniciar(&erroDoServidor), qPrintable(erroDoServidor));               \
    } while (false)
