#pragma once

#include <QPoint>
#include <QRect>
#include <QString>

class ParConfig;
class frmMain;
class QWidget;

/** The program's start-up and what it owns: the INI file beside the
 *  executable, the shared connection of the configured mode, the splash, the
 *  self-update, the login and the main window. */
namespace MainMod {

/** The texts of the program's version information: the product is "Zelbo". */
QString NomeProduto();
QString DescricaoArquivo();
QString NomeEmpresa();
/** The version as major.minor.revision, the revision without leading zeros:
 *  the one text of it the title bar, the splash and the About box show. */
QString VersaoSemZeros();

/** Points par at the INI file of the shared connection (gConexao), so that
 *  the classes opening connections of their own read the same file. */
void usaIniDoPrograma(ParConfig &par);

/** Installs Qt's own Portuguese (Brazil) translations, so that its dialogs
 *  and standard buttons say "Sim" and "Não". False when they are missing
 *  (Debian package qt6-translations-l10n). */
bool carregaTraducoesQt();

/** Where the login window goes: over the splash, centred on the part of it
 *  that lies on the screen's available area (the splash fills the screen:
 *  its corner is where panels sit and nobody looks), and moved so that the
 *  whole frame (frameSize, with the window manager's border) lies there. */
QPoint posicaoLogin(const QRect &splash, const QSize &frameSize, const QRect &tela);

/** Places the start-up's login window over the splash (posicaoLogin), on the
 *  splash's screen. */
void colocaLogin(QWidget &login, const QWidget &splash);

/** From now on a logout or a shutdown (SIGTERM, SIGHUP) ends the program
 *  as Arquivo > Sair does, without asking anything (encerraPorSinal).
 *  Start-up calls it once the main database is open: the database client
 *  library takes SIGTERM for itself at the first attachment. */
void aceitaSinaisDeFim();

/** Ends the program for a logout or a shutdown: nobody is there to answer a
 *  box, so none is shown (each answers as one that goes no further); the
 *  frame closes its windows as Arquivo > Sair does, without its question,
 *  and every event loop ends (a box's, the login's), so that the program
 *  ends and its connections roll back what was open. */
void encerraPorSinal();

/** Runs the start-up. Answers the main window, shown, when a user logged in;
 *  null when the program is to end (no connection, a new executable was
 *  started, or the login was cancelled). An empty programa takes the
 *  executable's folder, an empty executavel its name. */
frmMain *Inicia(const QString &programa = {}, const QString &executavel = {});

} // namespace MainMod
