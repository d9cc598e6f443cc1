/*
 * Runs the program named by ZELBO_ESTACAO as another workstation and talks to it through its
 * pipes. inicia() starts it, esperaPronto() waits for its PRONTO line, vai() sends it a newline
 * and termina() collects its exit code. Its output gathers in mSaida through le(), and the
 * tab-separated lines there are what mensagens() and relato() search.
 */
#include "tests/support/Estacao.h"

#include "platform/db/LeituraDireta.h"

#include <csignal>

namespace TestEnv {

Estacao::Estacao(QString pasta, int usuario, int funcionario)
    : mPasta(std::move(pasta)), mUsuario(usuario), mFuncionario(funcionario)
{
    mProcesso.setProcessChannelMode(QProcess::MergedChannels);
}

Estacao::~Estacao()
{
    if (mProcesso.state() != QProcess::NotRunning)
        mata();
}

void Estacao::inicia(const QString &passo, const QStringList &args, bool espera)
{
    QStringList todos{QStringLiteral("--usuario"), QString::number(mUsuario), QStringLiteral("--funcionario"),
                      QString::number(mFuncionario)};
    if (espera)
        todos << QStringLiteral("--espera");
    todos << mPasta << passo << args;
    // Emptied for each run, or the PRONTO of an earlier step would satisfy esperaPronto() at once.
    mSaida.clear();
    mProcesso.start(qEnvironmentVariable("ZELBO_ESTACAO"), todos);
}

bool Estacao::esperaPronto()
{
    // The whole text is searched, not just the newest piece, since the mark may arrive split over
    // two reads. A process that ends without it gives false.
    while (!mSaida.contains("PRONTO\t")) {
        if (mProcesso.state() == QProcess::NotRunning)
            return false;
        mProcesso.waitForReadyRead(100);
        le();
    }
    return true;
}

void Estacao::vai()
{
    mProcesso.write("\n");
    mProcesso.waitForBytesWritten();
}

int Estacao::termina()
{
    // Bounded by the workstation's own waits: none of its steps waits for a
    // person.
    mProcesso.waitForFinished(-1);
    le();
    // A process that crashed or was killed has no exit code of its own and gives -1.
    return mProcesso.exitStatus() == QProcess::NormalExit ? mProcesso.exitCode() : -1;
}

void Estacao::envia(int sinal)
{
    ::kill(pid_t(mProcesso.processId()), sinal);
}

void Estacao::mata()
{
    mProcesso.kill();
    mProcesso.waitForFinished(-1);
    le();
}

QStringList Estacao::mensagens()
{
    le();
    QStringList textos;
    for (const QString &linha : QString::fromUtf8(mSaida).split(QLatin1Char('\n')))
        if (linha.startsWith(QLatin1String("MENSAGEM\t")))
            textos << linha.mid(9);
    return textos;
}

QString Estacao::relato(const QString &chave)
{
    le();
    QString valor;
    const QString inicio = chave + QLatin1Char('\t');
    for (const QString &linha : QString::fromUtf8(mSaida).split(QLatin1Char('\n')))
        if (linha.startsWith(inicio))
            valor = linha.mid(inicio.size());
    return valor;
}

QString Estacao::saida()
{
    le();
    return QString::fromUtf8(mSaida);
}

void Estacao::le()
{
    const QByteArray novo = mProcesso.readAll();
    // What the other workstation reports comes after what it committed: the
    // reads that follow here take a snapshot of their own, as they would
    // after a commit of this process.
    if (!novo.isEmpty() || mProcesso.state() == QProcess::NotRunning)
        InstantaneosDeLeitura::notaCommit();
    mSaida += novo;
}

} // namespace TestEnv
