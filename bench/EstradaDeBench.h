#pragma once

// The donation road walked through the windows, offscreen, step by step and
// timed, for the benchmarks that measure it (bench_estrada: an empty database
// against a large one; bench_estacoes: several workstations at once). Each
// step's window is driven as a user would, with the registers and people of
// cadastros(); a new donor at reception, screening, hematocrit, a label drawn
// from the year's range, collection, processing into red cells and plasma,
// serology typed, conferred and sent (to a local stand-in of the state
// system), both release checks, the red cells transfused, the plasma
// discarded, the bag lookup and the stock view.

#include "bench/BancosDeBench.h"

#include <QElapsedTimer>
#include <QList>
#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>

class DbConnection;
class FakeFrame;
namespace TestEnv {
class ServidorFirebird;
class FakeShtServer;
}

namespace EstradaDeBench {

/** The steps, in the order of the road. */
extern const QStringList passos;

/** Wall and CPU time by step, µs; the saves refused because another
 *  workstation got there first, tried again and counted, by step. */
struct Tempos
{
    std::map<QString, qint64> parede, cpu;
    std::map<QString, int> recusas;
};

/** What the road needs in its process: user 2 as employee 5 in unit 1 with
 *  the rights of the road's windows, a frame whose printer writes pdf, the
 *  windows' own modal dialogs skipped, and a stand-in of the state system
 *  that answers every send. */
class Processo
{
public:
    explicit Processo(const QString &pdf);
    ~Processo();
    TestEnv::FakeShtServer &sht() { return *mSht; }

private:
    std::unique_ptr<FakeFrame> mFrame;
    std::unique_ptr<TestEnv::FakeShtServer> mSht;
};

/** Makes quantos recipients of the road's after the greatest it ever made,
 *  codes primeiro to primeiro + quantos - 1, each with no transfusion yet:
 *  every walk then reads a history as short as any other's, however often
 *  the folder was walked before. False with the reason in erro. */
bool novosReceptores(DbConnection &db, int quantos, int *primeiro, QString *erro);

/** The road on one folder of databases, from one workstation: estacao (0 to
 *  7) tells its donors from the other workstations'. Its transfusions go to
 *  receptor, made by novosReceptores; with 0, its first donor makes one. */
class Estrada
{
public:
    Estrada(const QString &pasta, TestEnv::FakeShtServer &sht, const QString &servidor = {}, int estacao = 0,
            int receptor = 0);
    ~Estrada();

    /** Opens the workstation; with cadastra, first writes the registers and
     *  people (once per database: workstations opened at once leave it to
     *  one). False with the reason in erro. */
    bool abre(QString *erro, bool cadastra = true);
    void fecha();
    /** Makes this workstation the run state's (the windows open on it). */
    void ativa();
    BancosDeBench::Estacao &estacao() { return mEstacao; }
    /** One donor along the road; the times of every step in tempos.
     *  False with what went wrong. */
    bool donor(int n, Tempos *tempos, QString *erro);
    /** Slow statements are listed from now on. */
    void listaSql(int ms);

private:
    DbConnection &db() { return mEstacao.db(); }
    QVariant valor(const QString &sql, const QVariantList &params = {});
    QString fase(int doacao);
    void responde(QList<QMessageBox::StandardButton> respostas);
    bool semCaixas(const QString &passo, QString *erro);
    /** Whether a box said the save lost to another workstation. */
    bool perdeuCorrida() const;

    BancosDeBench::Estacao mEstacao;
    TestEnv::FakeShtServer &mSht;
    int mNumeroEstacao;
    int mReceptor;
    QStringList mCaixas;
    QList<QMessageBox::StandardButton> mRespostas;
    QElapsedTimer mDesde;
};

/** Starts a server instance of the bench's own; false after printing why. */
bool iniciaServidor(TestEnv::ServidorFirebird &servidor);

} // namespace EstradaDeBench
