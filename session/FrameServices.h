#pragma once

#include <QString>

class QAction;
class QPrinter;
class QWidget;

/** What the windows ask of the application's frame. The frame implements it
 *  and registers itself; windows and controls reach the frame only through
 *  here, so they never include the frame itself. */
class FrameServices
{
public:
    virtual ~FrameServices();

    /** The registered frame, or null (tests that run a window alone). */
    static FrameServices *instance();
    static void setInstance(FrameServices *frame);

    /** Sets the document commands and toolbar buttons for a window's key
     *  (the empty key clears them). */
    virtual void PermissaoMenuBotoes(const QString &modulo) = 0;
    /** A menu item by name, a toolbar button by key; null when unknown. */
    virtual QAction *Item(const QString &nome) const = 0;
    virtual QAction *Botao(const QString &chave) const = 0;
    /** The printer dialog on the program's current printer; false only when cancelled. */
    virtual bool DefineImpressora(int copias = 1, bool padrao = true, int flags = 0) = 0;
    /** The program's current printer. */
    virtual QPrinter *impressora() = 0;
    /** Before a print on printer without a dialog: a PDF file chosen in the
     *  printer dialog without the file itself (or with only a folder) is
     *  asked for once, proposing documento's name there, and the printer
     *  keeps it for the prints after. False when the user cancelled (nothing
     *  is printed). perguntado: whether replacing the printer's file was
     *  already asked for this print, by the dialog that chose it just
     *  before. Without a frame, or on another printer, nothing is asked. */
    virtual bool preparaImpressao(QPrinter &printer, const QString &documento, bool *perguntado);
    /** Fetches url/arquivo into local (empty: the program's temporary folder). */
    virtual bool BaixaArquivo(const QString &arquivo, const QString &url, const QString &local = {}) = 0;
    /** Open-file (abrir) or save-file dialog; on a choice sets arquivo to the full path. */
    virtual bool DefineArquivo(const QString &titulo, QString &arquivo, const QString &tipo, bool abrir) = 0;
    virtual void Help(const QString &token) = 0;
    /** Opens the window of a menu item as the menu would (rights are the
     *  caller's to check); answers the window when one opened. */
    virtual QWidget *abreJanela(const QString &nomeItem) = 0;
    /** Where a menu item sits, as a user finds it ("Dados > Liberação >
     *  Liberação"); empty for a name the menus do not hold. */
    virtual QString caminhoItem(const QString &nome) const;
    /** Tells the user, without a box, what was just done (where a print
     *  went): the frame's status panel; nothing without a frame. */
    virtual void MostraStatus(const QString &texto);

protected:
    FrameServices() = default;
};

/** Enables or disables a menu item of the registered frame; nothing happens
 *  without a frame (a window run alone) or without such an item. */
void HabilitaItem(const QString &nome, bool on);
/** The same for a toolbar button by key. */
void HabilitaBotao(const QString &chave, bool on);
/** Sets the commands for a window's key (PermissaoMenuBotoes), then gives the
 *  toolbar's open button the state of its new button: windows whose "open"
 *  only starts a fresh query offer it exactly when they offer "new". */
void PermissaoAbrirComoNovo(const QString &chave);
/** A menu item and its toolbar button together; an empty botao sets the item only. */
void HabilitaComando(const QString &item, const QString &botao, bool on);
/** The same, with the reason a disabled command is off as the tip of its
 *  item and button (enabled, they show their own tip again). */
void HabilitaComando(const QString &item, const QString &botao, bool on, const QString &motivo);
