#pragma once

// What the benchmarks over the synthetic databases share: the command line,
// the process's CPU time, medians, a fresh empty set of databases, the INI
// file that points the run state at a folder of them, and the run state's
// connection opened on one database file.

#include "platform/db/DbConnection.h"
#include "session/Conexao.h"
#include "session/RunState.h"

#include <QApplication>
#include <QFile>
#include <QList>
#include <QMap>
#include <QProcess>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <time.h>

namespace BancosDeBench {

/** A benchmark's command line: options "--name VALUE", switches "--name"
 *  (named to the constructor) and at most one plain argument. */
class Argumentos
{
public:
    Argumentos(const QStringList &args, const QStringList &chaves = {})
    {
        for (int i = 1; i < args.size(); ++i) {
            const QString a = args.at(i);
            if (chaves.contains(a))
                mChaves.insert(a);
            else if (a.startsWith(QLatin1String("--")) && i + 1 < args.size())
                mValores[a] = args.at(++i);
            else
                mPosicional = a;
        }
    }
    QString texto(const QString &nome, const QString &padrao = {}) const { return mValores.value(nome, padrao); }
    /** The option as a whole number, never below minimo. */
    int inteiro(const QString &nome, int padrao, int minimo = 1) const
    {
        return mValores.contains(nome) ? qMax(minimo, mValores.value(nome).toInt()) : padrao;
    }
    bool chave(const QString &nome) const { return mChaves.contains(nome); }
    QString posicional() const { return mPosicional; }

private:
    QMap<QString, QString> mValores;
    QSet<QString> mChaves;
    QString mPosicional;
};

/** The usage text on standard error; the exit code 2 to answer with. */
inline int uso(const char *texto)
{
    std::fputs(texto, stderr);
    return 2;
}

/** Opens the run state's connection on one database file (embedded) and
 *  makes it gConexao; false after printing why. */
inline bool abreGlobal(Conexao &global, const QString &arquivo)
{
    DbConnectParams p;
    p.path = arquivo;
    if (!global.Ativa()->open(p)) {
        std::fprintf(stderr, "%s\n", qPrintable(global.Ativa()->lastError()));
        return false;
    }
    global.setAberta(true);
    gConexao = &global;
    return true;
}

/** The process's CPU time (the embedded engine runs inside it), µs. */
inline qint64 cpuUs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

inline qint64 mediana(QList<qint64> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v.at(v.size() / 2);
}

/** Makes a fresh set of databases in pasta with db/create, as the tests do. */
inline bool criaVazios(const QString &pasta)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!env.contains(QStringLiteral("ZELBO_ADMIN_PASSWORD")))
        env.insert(QStringLiteral("ZELBO_ADMIN_PASSWORD"), QStringLiteral("Adm1n-bench"));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QStringLiteral(ZELBO_SOURCE_DIR "/db/create"), {pasta});
    return p.waitForFinished(300000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

/** The --db file of the command line opened as the run state's connection:
 *  0, or the exit code to answer with (2 after the usage text when no such
 *  file was named, 1 after the failure). */
inline int abreBancoDaLinha(const Argumentos &args, Conexao &global, const char *textoDeUso)
{
    const QString db = args.texto(QStringLiteral("--db"));
    if (db.isEmpty() || !QFile::exists(db))
        return uso(textoDeUso);
    return abreGlobal(global, db) ? 0 : 1;
}

/** The process a benchmark runs in: its windows offscreen. */
class Aplicacao
{
public:
    Aplicacao(int &argc, char **argv) : mLigada(ligaOffscreen()), mApp(argc, argv) {}
    QStringList arguments() const { return QCoreApplication::arguments(); }

private:
    static bool ligaOffscreen() { return qputenv("QT_QPA_PLATFORM", "offscreen"); }
    bool mLigada;
    QApplication mApp;
};

/** The empty side's folder: vazio when given, else a fresh set made in
 *  temporario; empty (after printing why) when db/create failed. */
inline QString vazioOuNovo(const QString &vazio, const QTemporaryDir &temporario)
{
    if (!vazio.isEmpty())
        return vazio;
    const QString pasta = temporario.path() + QStringLiteral("/vazio");
    if (!criaVazios(pasta)) {
        std::fprintf(stderr, "db/create failed\n");
        return {};
    }
    return pasta;
}

/** Writes ini, the configuration of a workstation whose databases are the
 *  embedded ones in pasta, in production mode. */
inline bool escreveIni(const QString &ini, const QString &pasta)
{
    QFile f(ini);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    f.write(QStringLiteral("[File]\r\nVersion=1.0.2\r\n\r\n"
                           "[System]\r\nOptionsName =No\r\nName        =%\r\nModo        =Prod\r\n\r\n"
                           "[MainServer]\r\nDirectory      =%1\r\nUserName       =SYSDBA\r\nServer         =\r\n"
                           "UserPassword   =\r\nConnect        =ODBCFirebird\r\nConnectTimeout =30\r\n\r\n"
                           "[Security]\r\nName        =Kq.fdb\r\n\r\n[Prod]\r\nName        =Zelbo.fdb\r\n\r\n"
                           "[Foto]\r\nName        =ZelboFoto.fdb\r\n\r\n[CEP]\r\nName        =KqCep.fdb\r\n\r\n"
                           "[Test]\r\nName        =ZelboTeste.fdb\r\n\r\n[Others]\r\nDelTemp        =Sim\r\n")
                .arg(pasta)
                .toLatin1());
    return true;
}

} // namespace BancosDeBench
