#pragma once

// What the benchmarks over the synthetic databases share: the command line,
// the process's CPU time beside the wall clock's, medians, the end of a
// user's action, the records the engine read, a fresh empty set of
// databases, the INI file that points the run state at a folder of them, the
// run state's connection opened on one database file, and the workstations a
// benchmark measures in turn.

#include "platform/db/DbConnection.h"
#include "session/Conexao.h"
#include "session/RunState.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QMap>
#include <QProcess>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <utility>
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

/** A line to the process that started this one, at once (a workstation
 *  process reporting to its bench). */
inline void linha(const QString &texto)
{
    const QByteArray b = (texto + QLatin1Char('\n')).toUtf8();
    std::fwrite(b.constData(), 1, size_t(b.size()), stdout);
    std::fflush(stdout);
}

/** The counts of a list option ("1,4,8"), each between 1 and maximo. */
inline QList<int> contagens(const Argumentos &args, const QString &nome, const QString &padrao, int maximo)
{
    QList<int> c;
    for (const QString &t : args.texto(nome, padrao).split(QLatin1Char(','), Qt::SkipEmptyParts))
        c << qBound(1, t.toInt(), maximo);
    return c;
}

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

/** A timed span's wall time and the process's CPU time in it, µs. */
struct Tempo
{
    qint64 parede = 0;
    qint64 cpu = 0;
    Tempo &operator+=(const Tempo &o)
    {
        parede += o.parede;
        cpu += o.cpu;
        return *this;
    }
};

template <typename F>
Tempo cronometra(F &&f)
{
    QElapsedTimer relogio;
    const qint64 cpu = cpuUs();
    relogio.start();
    f();
    return {relogio.nsecsElapsed() / 1000, cpuUs() - cpu};
}

/** The end of a user's action: the desk goes back to its event loop, where
 *  every read snapshot ends, so the next action reads the database instead
 *  of being given the rows the last one read (LidasNoInstantaneo). con's
 *  ends here, before the loop would end it on a helper thread that the next
 *  timed read could find still at work. */
inline void fimDaAcao(DbConnection &con)
{
    con.endReadTransaction();
    QCoreApplication::processEvents();
}

/** The records the engine read in one database (in order and by index), by
 *  every attachment of this process: the desk's and those its windows open
 *  for a search of their own. Read through an attachment of its own, whose
 *  reads of the monitoring tables the engine does not count. A timed call
 *  for which it did not grow was given rows kept from an earlier read. */
class LeiturasDoBanco
{
public:
    /** Attaches as con is attached; false after printing why. */
    bool abre(const DbConnection &con)
    {
        if (mMonitor.open(con.params()))
            return true;
        std::fprintf(stderr, "monitoring attachment: %s\n", qPrintable(mMonitor.lastError()));
        return false;
    }
    /** So far; stops the run when they cannot be read. */
    qint64 lidos()
    {
        // Straight through the driver, in a transaction of its own (the
        // monitoring tables hold still for one), which the program does not
        // hear of: a read through the connection would count as a commit
        // and end the measured connection's read snapshot itself.
        QSqlQuery q(mMonitor.database());
        if (!q.exec(QStringLiteral("SELECT R.MON$RECORD_SEQ_READS + R.MON$RECORD_IDX_READS FROM MON$DATABASE D "
                                   "JOIN MON$RECORD_STATS R ON R.MON$STAT_ID = D.MON$STAT_ID"))
            || !q.next()) {
            std::fprintf(stderr, "monitoring tables: %s\n", qPrintable(q.lastError().text()));
            std::exit(1);
        }
        return q.value(0).toLongLong();
    }

private:
    DbConnection mMonitor;
};

template <typename T>
T mediana(QList<T> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? T() : v.at(v.size() / 2);
}

/** Makes a fresh set of databases in pasta with db/create, as the tests do. */
inline bool criaVazios(const QString &pasta)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!env.contains(QStringLiteral("ZELBO_ADMIN_PASSWORD")))
        env.insert(QStringLiteral("ZELBO_ADMIN_PASSWORD"), QStringLiteral("Adm1n-bench"));
    if (!env.contains(QStringLiteral("ZELBO_ADMIN_NOME")))
        env.insert(QStringLiteral("ZELBO_ADMIN_NOME"), QStringLiteral("Administrador"));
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
 *  ones in pasta, in production mode: embedded, or through servidor
 *  ("HOST/PORT", a server instance like tests/support/ServidorFirebird's,
 *  whose SYSDBA takes the test INI's password). */
inline bool escreveIni(const QString &ini, const QString &pasta, const QString &servidor = {})
{
    QFile f(ini);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    f.write(QStringLiteral("[File]\r\nVersion=1.0.2\r\n\r\n"
                           "[System]\r\nOptionsName =No\r\nName        =%\r\nModo        =Prod\r\n\r\n"
                           "[MainServer]\r\nDirectory      =%1\r\nUserName       =SYSDBA\r\nServer         =%2\r\n"
                           "UserPassword   =%3\r\nConnect        =ODBCFirebird\r\nConnectTimeout =30\r\n\r\n"
                           "[Security]\r\nName        =Kq.fdb\r\n\r\n[Prod]\r\nName        =Zelbo.fdb\r\n\r\n"
                           "[Foto]\r\nName        =ZelboFoto.fdb\r\n\r\n[CEP]\r\nName        =KqCep.fdb\r\n\r\n"
                           "[Test]\r\nName        =ZelboTeste.fdb\r\n\r\n[Others]\r\nDelTemp        =Sim\r\n")
                .arg(pasta, servidor, servidor.isEmpty() ? QString() : QStringLiteral("Kumbarelodi"))
                .toLatin1());
    return true;
}

/** A workstation of a benchmark over one folder of databases: its own INI
 *  in a temporary folder (which also takes what its windows write) and its
 *  connection, made the run state's while it is measured. */
class Estacao
{
public:
    explicit Estacao(QString pasta, QString servidor = {}) : mPasta(std::move(pasta)), mServidor(std::move(servidor)) {}
    ~Estacao() { fecha(); }
    Estacao(const Estacao &) = delete;
    Estacao &operator=(const Estacao &) = delete;

    /** Writes the INI (completa adds to it) and opens the main database as
     *  the run state's. */
    bool abre(const std::function<void(const QString &ini)> &completa = {})
    {
        if (!escreveIni(ini(), mPasta, mServidor))
            return false;
        if (completa)
            completa(ini());
        mConexao = std::make_unique<Conexao>();
        mConexao->parSist().setPathConf(mIni.path());
        mConexao->parSist().setArqConf(QStringLiteral("Zelbo.ini"));
        ativa();
        return mConexao->Abrir(QStringLiteral("Prod"));
    }
    void ativa()
    {
        gConexao = mConexao.get();
        gModo = QStringLiteral("Prod");
    }
    void fecha()
    {
        if (gConexao == mConexao.get())
            gConexao = nullptr;
        if (mConexao)
            mConexao->Fechar();
        mConexao.reset();
    }

    /** Whether it is open and the run state's. */
    bool atual() const { return mConexao && gConexao == mConexao.get(); }
    DbConnection &db() { return *mConexao->Ativa(); }
    QString pasta() const { return mPasta; }
    QString temporaria() const { return mIni.path(); }
    QString ini() const { return mIni.path() + QStringLiteral("/Zelbo.ini"); }

private:
    QString mPasta;
    QString mServidor;
    QTemporaryDir mIni;
    std::unique_ptr<Conexao> mConexao;
};

/** The rounds of a benchmark over its workstations: in each round medir(i,
 *  rodada) runs on every workstation i in turn, made the run state's first,
 *  so that all see the same load of the machine. Round 0 is the warm-up (the
 *  first opening of a kind pays for the code and the metadata it loads) and
 *  is not to be kept; then n rounds. medir answers false to stop; the answer
 *  is whether every round ran. */
template<typename Medir>
bool alterna(const QList<Estacao *> &estacoes, int n, Medir medir)
{
    for (int rodada = 0; rodada <= n; ++rodada) {
        for (qsizetype i = 0; i < estacoes.size(); ++i) {
            estacoes.at(i)->ativa();
            if (!medir(int(i), rodada))
                return false;
        }
    }
    return true;
}

/** The value below which p of a hundred of v lie (the nearest rank). */
inline qint64 percentil(QList<qint64> v, int p)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v.at(qMax<qsizetype>(0, (v.size() * p + 99) / 100 - 1));
}

inline qint64 percentil95(const QList<qint64> &v)
{
    return percentil(v, 95);
}

} // namespace BancosDeBench
