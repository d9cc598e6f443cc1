/*
 * Takes the program from its INI file to a shown main window. Inicia() opens the shared
 * connection, shows the splash, gives the self-update its turn, runs the login modally and creates
 * the frame after a successful login; a step that ends the program returns null. Its results are
 * left in globals such as gConexao, gModo and gReportPath, so the order of the steps matters: the
 * INI file is located before anything is read from it, and the mode is read before the database is
 * opened. The other functions supply version texts, Qt's translations, the login's position and
 * the ending by signal.
 */
#include "app/MainMod.h"

#include "session/AtualizacaoBanco.h"
#include "session/Conexao.h"
#include "session/IniKeys.h"
#include "session/Mensagens.h"
#include "session/RunState.h"
#include "platform/Versao.h"
#include "app/frmLogin.h"
#include "app/frmMain.h"
#include "app/frmNewAbout.h"
#include "app/frmUpdate.h"
#include "controls/ReportOutput.h"
#include "platform/FimPorSinal.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QScreen>
#include <QFileInfo>
#include <QVersionNumber>

#include <memory>

namespace MainMod {

namespace {

// The version set on the application goes first; Versao::programa() is asked when there is none.
QString versaoPrograma()
{
    const QString versao = QCoreApplication::applicationVersion();
    return versao.isEmpty() ? Versao::programa() : versao;
}

/** Qt's print and file dialogs ask before replacing a file that exists in
 *  words of their own; they ask in the program's, as every print does. */
class PerguntaDoPrograma : public QTranslator
{
public:
    using QTranslator::QTranslator;
    // No file is loaded into this translator, so the base class would call it empty; its texts
    // come from translate() below.
    bool isEmpty() const override { return false; }
    QString translate(const char *contexto, const char *texto, const char *, int) const override
    {
        const QByteArray c(contexto), t(texto);
        // Context and text have to match Qt's source strings exactly, line break included. For
        // anything else the null string returned below sends Qt on to the next installed
        // translator.
        if ((c == "QPrintDialog" && t == "%1 already exists.\nDo you want to overwrite it?")
            || (c == "QFileDialog" && t == "%1 already exists.\nDo you want to replace it?"))
            return perguntaSubstituir();
        return {};
    }
};

} // namespace

QString NomeProduto()
{
    return Versao::produto();
}

QString DescricaoArquivo()
{
    return QStringLiteral("Controle de Doações e Transfusões");
}

QString NomeEmpresa()
{
    return QStringLiteral("Zelbo");
}

QString VersaoSemZeros()
{
    // "3.4.07" gives "3.4.7" and "2.5" gives "2.5.0"; a fourth part is dropped.
    const QVersionNumber v = QVersionNumber::fromString(versaoPrograma());
    return QStringLiteral("%1.%2.%3").arg(v.majorVersion()).arg(v.minorVersion()).arg(v.microVersion());
}

void usaIniDoPrograma(ParConfig &par)
{
    // Without a shared connection par keeps the file it already points at.
    if (!gConexao || !gConexao->ParSist())
        return;
    par.setPathConf(gConexao->parSist().PathConf());
    par.setArqConf(gConexao->parSist().ArqConf());
    par.setAppNome(gConexao->parSist().AppNome());
}

bool carregaTraducoesQt()
{
    // Set only after a successful load: a second call then installs nothing twice, while a failed
    // one can be repeated.
    static QTranslator *traducao = nullptr;
    if (traducao)
        return true;
    auto *t = new QTranslator(QCoreApplication::instance());
    if (!t->load(QLocale(QLocale::Portuguese, QLocale::Brazil), QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete t;
        return false;
    }
    QCoreApplication::installTranslator(t);
    // Installed last, asked first.
    QCoreApplication::installTranslator(new PerguntaDoPrograma(QCoreApplication::instance()));
    traducao = t;
    return true;
}

QPoint posicaoLogin(const QRect &splash, const QSize &frameSize, const QRect &tela)
{
    // When splash and screen do not overlap, or the screen is unknown, the whole splash is the
    // area to centre on.
    const QRect visivel = tela.isValid() && tela.intersects(splash) ? tela.intersected(splash) : splash;
    QPoint canto(visivel.x() + (visivel.width() - frameSize.width()) / 2,
                 visivel.y() + (visivel.height() - frameSize.height()) / 2);
    if (tela.isValid()) {
        // QRect::right() is the last pixel inside, hence the + 1: on a screen from 0 to 999 a
        // frame 400 wide may start at 600 at most. The qMax serves a frame larger than the screen,
        // which is then aligned to the left and top edges, so that its caption stays in view.
        canto.setX(qBound(tela.left(), canto.x(), qMax(tela.left(), tela.right() + 1 - frameSize.width())));
        canto.setY(qBound(tela.top(), canto.y(), qMax(tela.top(), tela.bottom() + 1 - frameSize.height())));
    }
    return canto;
}

void colocaLogin(QWidget &login, const QWidget &splash)
{
    // Should no screen be found, posicaoLogin gets an invalid rectangle and centres without
    // keeping the frame inside a screen.
    const QScreen *tela = splash.screen() ? splash.screen() : QGuiApplication::primaryScreen();
    login.move(posicaoLogin(splash.frameGeometry(), login.frameGeometry().size(),
                            tela ? tela->availableGeometry() : QRect()));
}

void aceitaSinaisDeFim()
{
    FimPorSinal::instala(&encerraPorSinal);
}

void encerraPorSinal()
{
    // The hook goes in before the windows are closed, so that a box raised through Mensagens while
    // they close is answered at once instead of waiting for a user.
    Mensagens::setHookPadrao([](QMessageBox::Icon, const QString &, const QString &,
                                QMessageBox::StandardButtons botoes) { return Mensagens::respostaSemCaixa(botoes); });
    if (frmMain *frame = frmMain::instance())
        frame->encerraSemPerguntar();
    QCoreApplication::exit(0);
}

frmMain *Inicia(const QString &programa, const QString &executavel)
{
    const QString pasta = programa.isEmpty() ? QCoreApplication::applicationDirPath() : programa;
    const QString nomeExecutavel = executavel.isEmpty()
        ? QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName()
        : executavel;

    // A repeated start begins with a fresh connection; deleting null at the first one does
    // nothing.
    delete gConexao;
    gConexao = new Conexao;
    ParConfig &par = gConexao->parSist();
    // Folder and file name together locate the INI file that VerifyUpdate and each Ler below work
    // on, so they are set first.
    par.setPathConf(pasta);
    par.setArqConf(ParConfig::nomeArquivo(pasta, nomeExecutavel));
    par.setAppNome(QCoreApplication::applicationName());

    QString erro;
    // A failure here is shown but does not stop the start-up.
    if (!par.VerifyUpdate(&erro))
        Mensagens::show(nullptr, QMessageBox::Warning, QStringLiteral("Leitura de parâmetros"), erro);

    gModo = par.Ler(IniKeys::Modo, IniKeys::System);
    gConexao->Abrir(gModo);
    // A database whose upgrade stopped (or that a newer version upgraded)
    // lacks rules the windows rely on: the program does not work on it.
    if (!gConexao->Aberta() || !AtualizacaoBanco::confere(*gConexao->Ativa())) {
        // The pointer is reset as well, because usaIniDoPrograma tests it for null before use.
        delete gConexao;
        gConexao = nullptr;
        return nullptr;
    }
    aceitaSinaisDeFim();

    auto splash = std::make_unique<frmNewAbout>();
    splash->show();

    // Cleared first, so that a value left from an earlier start cannot end this one at the test
    // below.
    gAtualizado = false;
    const bool terminar = ExecutaAtualizacao(splash.get(), par.Ler(IniKeys::UpdatePath, IniKeys::Others),
                                             par.Ler(IniKeys::UpdatePublicKey, IniKeys::Others).toLatin1(),
                                             pasta, par.Ler(IniKeys::UpdateMaxSize, IniKeys::Others).toInt(),
                                             par.Ler(IniKeys::UpdateTimeLimit, IniKeys::Others).toInt());
    if (terminar || gAtualizado)
        return nullptr;

    gDocumentReport = par.Ler(IniKeys::DocumentReport, IniKeys::Others);
    gReportPath = par.Ler(IniKeys::ReportPath, IniKeys::Others);
    // With no report path configured, the program's folder stands in for it.
    if (gReportPath.isEmpty())
        gReportPath = pasta;

    frmMain *principal = nullptr;
    {
        // The inner block destroys the login before splash.reset(), since the login must not
        // outlive the splash it was given.
        frmLogin login(splash.get());
        // The window manager's border is known only once shown: the login
        // then keeps itself on the screen (frmLogin::showEvent).
        colocaLogin(login, *splash);
        login.exec();
        if (login.OK()) {
            gAgradecimento = true;
            principal = new frmMain;
            // The frame deletes itself when closed: the caller must not delete the returned
            // pointer, nor use it after that.
            principal->setAttribute(Qt::WA_DeleteOnClose);
            principal->Load();
            principal->setWindowTitle(frmMain::legendaInicial(login.unidadeEscolhida()));
            // Taken from the splash while it still exists; it is destroyed right after this block.
            principal->setImagemFundo(splash->imagemFundo());
            principal->showMaximized();
        }
    }
    splash.reset();
    return principal;
}

} // namespace MainMod
