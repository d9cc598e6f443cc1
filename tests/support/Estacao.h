#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace TestEnv {

/** A second workstation: the program zelbo_estacao (tests/support/estacao,
 *  whose Passos.h tells its steps and output) run as a process of its own
 *  over the databases of an INI folder. Two of them race through a Firebird
 *  server; one may be killed in the middle of a save.
 *
 *      TestEnv::Estacao a(pasta), b(pasta, 3, 6);
 *      a.inicia("etiqueta", {}, true);  b.inicia("etiqueta", {}, true);
 *      QVERIFY(a.esperaPronto() && b.esperaPronto());
 *      a.vai();  b.vai();
 *      QCOMPARE(a.termina(), 0);
 */
class Estacao
{
public:
    explicit Estacao(QString pasta, int usuario = 2, int funcionario = 5);
    ~Estacao();
    Estacao(const Estacao &) = delete;
    Estacao &operator=(const Estacao &) = delete;

    /** Starts the step; with espera the workstation waits for vai(). */
    void inicia(const QString &passo, const QStringList &args = {}, bool espera = false);
    /** Waits until the workstation is ready to run its step; false when it
     *  ended before. */
    bool esperaPronto();
    void vai();
    /** Waits for the end: the exit code, or -1 when it crashed. */
    int termina();
    /** Whether the process still runs (what a test waits for from it can
     *  still come). */
    bool rodando() const { return mProcesso.state() != QProcess::NotRunning; }
    /** Sends the signal (a logout's or a shutdown's SIGTERM, SIGHUP). */
    void envia(int sinal);
    /** SIGKILL, as a power cut or the task manager would, and waits for it. */
    void mata();

    /** The texts of the message boxes it showed, in order. */
    QStringList mensagens();
    /** The last value reported under chave, or a null string. */
    QString relato(const QString &chave);
    /** Everything it printed (standard output and error). */
    QString saida();

private:
    void le();

    QString mPasta;
    int mUsuario;
    int mFuncionario;
    QProcess mProcesso;
    QByteArray mSaida;
};

} // namespace TestEnv
