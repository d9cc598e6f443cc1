/*
 * Runs one named step of a workstation as a process of its own, driven through standard input and
 * output. Registro objects fill the table of steps before main starts; main then reads the
 * options, finds the step, opens the main database, sets the session globals and calls it. A step
 * reaches the queued answers and the fake frame through responde and frame. Exit code 3 means the
 * step was not called; otherwise the code is the step's own.
 */
#include "tests/support/estacao/Passos.h"

#include "session/Conexao.h"
#include "session/Mensagens.h"
#include "session/Permissao.h"
#include "session/RunState.h"
#include "tests/release/FakeFrame.h"

#include <QApplication>
#include <QEventLoop>
#include <QLocale>
#include <QMap>
#include <QSocketNotifier>

#include <cstdio>
#include <memory>
#include <unistd.h>

namespace Estacao {

namespace {

// Built on first use: Registro objects in other source files insert before main starts, in no
// fixed order between files, so a plain global might not be constructed yet.
QMap<QString, Passo> &passos()
{
    static QMap<QString, Passo> tabela;
    return tabela;
}

// Answers still to give, taken from the front; once empty, a question gets Yes.
QList<QMessageBox::StandardButton> gRespostas;
FakeFrame *gFrame = nullptr;
QString gPasta;

} // namespace

// Names must be unique across the steps: inserting one again silently replaces the earlier step.
Registro::Registro(const char *nome, Passo passo)
{
    passos().insert(QString::fromUtf8(nome), std::move(passo));
}

void relata(const QString &chave, const QString &valor)
{
    // One line per report: a text's own line breaks would split it.
    QString texto = valor;
    texto.replace(QLatin1Char('\n'), QLatin1Char(' ')).remove(QLatin1Char('\r'));
    const QByteArray linha = (chave + QLatin1Char('\t') + texto + QLatin1Char('\n')).toUtf8();
    std::fwrite(linha.constData(), 1, size_t(linha.size()), stdout);
    // Output to a pipe is held in a buffer, so without the flush the reader could wait for a
    // PRONTO not yet sent.
    std::fflush(stdout);
}

void sincroniza()
{
    relata(QStringLiteral("PRONTO"));
    // A desk waiting for its user is in its event loop (which ends the read
    // snapshot of what it did before): so is this one until the signal.
    QSocketNotifier sinal(STDIN_FILENO, QSocketNotifier::Read);
    QEventLoop laco;
    QObject::connect(&sinal, &QSocketNotifier::activated, &laco, &QEventLoop::quit);
    laco.exec();
    // Byte by byte, unbuffered: a second signal already sent stays for the
    // next wait's notifier.
    char c = 0;
    // End of input stops the loop too, as read then returns 0: closing the pipe also releases the
    // wait.
    while (::read(STDIN_FILENO, &c, 1) == 1 && c != '\n') {
    }
}

void responde(const QList<QMessageBox::StandardButton> &respostas)
{
    gRespostas = respostas;
}

void direito(const QString &chave)
{
    if (!gPermissao->item(chave))
        gPermissao->Add(chave, true, true, true, true, true, chave);
}

FakeFrame &frame()
{
    return *gFrame;
}

QString pasta()
{
    return gPasta;
}

} // namespace Estacao

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    using Estacao::relata;

    QStringList args = app.arguments().mid(1);
    int usuario = 2;
    int funcionario = 5;
    bool espera = false;
    // "--usuario 7 --espera PASTA queda-conferencia 12" gives user 7 and the wait, and leaves "12"
    // for the step. An option missing its value is reported as unknown.
    while (!args.isEmpty() && args.constFirst().startsWith(QLatin1String("--"))) {
        const QString opcao = args.takeFirst();
        if (opcao == QLatin1String("--espera"))
            espera = true;
        else if (opcao == QLatin1String("--usuario") && !args.isEmpty())
            usuario = args.takeFirst().toInt();
        else if (opcao == QLatin1String("--funcionario") && !args.isEmpty())
            funcionario = args.takeFirst().toInt();
        else {
            relata(QStringLiteral("ERRO"), QStringLiteral("opção desconhecida: ") + opcao);
            return 3;
        }
    }
    if (args.size() < 2) {
        relata(QStringLiteral("ERRO"), QStringLiteral("uso: zelbo_estacao [opções] PASTA PASSO [ARG…]"));
        return 3;
    }
    Estacao::gPasta = args.takeFirst();
    const QString nome = args.takeFirst();
    const Estacao::Passo passo = Estacao::passos().value(nome);
    if (!passo) {
        relata(QStringLiteral("ERRO"), QStringLiteral("passo desconhecido: ") + nome);
        return 3;
    }

    Mensagens::setHook([](QMessageBox::Icon, const QString &, const QString &texto, QMessageBox::StandardButtons botoes) {
        relata(QStringLiteral("MENSAGEM"), texto);
        // After responde({No}), a plain notice gets Ok and uses up nothing, the first question
        // gets No and the next one Yes.
        if (!(botoes & QMessageBox::Yes))
            return QMessageBox::Ok;
        return Estacao::gRespostas.isEmpty() ? QMessageBox::Yes : Estacao::gRespostas.takeFirst();
    });
    gConexao = new Conexao;
    gConexao->parSist().setPathConf(Estacao::gPasta);
    gConexao->parSist().setArqConf(QStringLiteral("Zelbo.ini"));
    if (!gConexao->Abrir(QStringLiteral("Prod"))) {
        relata(QStringLiteral("ERRO"), QStringLiteral("a base principal não abriu"));
        return 3;
    }
    gModo = QStringLiteral("Prod");
    gUnidade = 1;
    gUsuario = usuario;
    gFuncionario = funcionario;
    gPermissao = std::make_unique<Permissao>();
    FakeFrame frame;
    frame.pdf = Estacao::gPasta + QStringLiteral("/estacao-%1.pdf").arg(QCoreApplication::applicationPid());
    Estacao::gFrame = &frame;

    // Held here, the workstation has its database open and its session set, but has begun nothing
    // of the step.
    if (espera)
        Estacao::sincroniza();
    const int codigo = passo(args);
    relata(QStringLiteral("FIM"), QString::number(codigo));

    Estacao::gFrame = nullptr;
    gPermissao.reset();
    gConexao->Fechar();
    delete gConexao;
    gConexao = nullptr;
    return codigo;
}
