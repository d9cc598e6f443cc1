#pragma once

#include "controls/DocumentWindow.h"
#include "session/FrameServices.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

class DbConnection;
class MdiArea;
class QAction;
class QKeyEvent;
class QLabel;
class QMenu;
class QMdiSubWindow;
class QPrinter;
class QStatusBar;
class QTimer;
class QToolBar;

/** The application's multiple-document frame: its menus, toolbar and status
 *  bar follow the logged-in user's rights; it opens the windows of the
 *  menu items (through WindowRegistry) and routes the document commands to
 *  the active child through DocumentWindow. It also offers the services the
 *  windows call: printer, file and download dialogs and the help pages. */
class frmMain : public QMainWindow, public FrameServices
{
    Q_OBJECT
public:
    /** Reads one INI key (section, key); empty when absent. */
    using LeitorIni = std::function<QString(const QString &secao, const QString &chave)>;

    explicit frmMain(QWidget *parent = nullptr);
    ~frmMain() override;

    /** The frame that is loaded, or null. */
    static frmMain *instance();

    /** The program's name and version, "Zelbo versão 1.0.2": the caption
     *  until a unit is chosen. */
    static QString legendaProjeto();
    /** The caption once logged in: legendaProjeto, " - " and the unit's name. */
    static QString legendaInicial(const QString &unidade);

    /** Applies the run state: returns every item to its initial state, gives
     *  the administrator his extra rights, enables the items by gPermissao,
     *  sets the document commands for no active window and the mode check
     *  marks. Runs after each login. */
    void Load();

    /** Replaces the INI file of the shared connection (gConexao) as the
     *  source of the frame's settings. */
    void setLeitorIni(LeitorIni leitor);
    void setImagemFundo(const QPixmap &imagem);
    /** Closing then skips the exit question and the clean-up. */
    void setSemConfirmacao(bool sem) { mSemConfirmacao = sem; }
    /** Closes as Arquivo > Sair does, clean-up included, without asking
     *  anything: every window closes, whatever it would keep. */
    void encerraSemPerguntar();

    /** A menu item (or a menu) by name, a toolbar button by key; null when unknown. */
    QAction *Item(const QString &nome) const override;
    QMenu *Menu(const QString &nome) const;
    QAction *Botao(const QString &chave) const override;
    QStringList nomesItens() const { return mOrdemItens; }
    QStringList chavesBotoes() const { return mOrdemBotoes; }

    MdiArea *areaTrabalho() const { return mdiArea; }
    QToolBar *barraFerramentas() const { return tbBarra; }
    QStatusBar *barraStatus() const { return sbStatusBar; }
    /** The status bar panel at a position counted from 1. */
    QLabel *painel(int posicao) const;

    /** The child window that commands go to, or null. */
    QWidget *janelaAtiva() const;

    /** Sets the File items and toolbar buttons for a permission key (empty:
     *  no active window). */
    void PermissaoMenuBotoes(const QString &modulo) override;

    /** Puts the check mark on the item of the mode ("Prod" or "Test"). */
    void marcaModo(const QString &modo);
    /** The status bar's server and mode panels for a mode's INI group. */
    void mostraServidor(const QString &modo);

    /** Closes every child window and logs a user in again; a cancelled
     *  login ends the program. */
    void TrocaUsuario();
    /** Switches the main database to the group of modo ("Prod" or "Test"):
     *  the child windows close first; a database that does not open, or a
     *  child that stays open, leaves everything as it was. */
    bool TrocaModo(const QString &modo);
    /** Turns the showing and logging of the state system's messages over. */
    void MensagensAtivas();
    /** Adds an entry of the state-system client to its log window. */
    void registraLogSHT(const QString &entrada);
    /** Shows in the status panel, with the wait cursor, what the program
     *  waits for from the state system; an empty text ends the wait. */
    void mostraEsperaSHT(const QString &texto);

    /** Opens what the registry holds for an item; answers false when the
     *  item has no entry (the user was told) or its window did not open. */
    bool abre(const QString &nomeItem);
    QWidget *abreJanela(const QString &nomeItem) override;
    QString caminhoItem(const QString &nome) const override;
    void MostraStatus(const QString &texto) override;
    /** Adds a window as a child of the frame and shows it. */
    QMdiSubWindow *adicionaFilho(QWidget *janela);
    /** Makes the child the active one, in front of the others. */
    void trazAFrente(QMdiSubWindow *sub);
    /** A child became the active one: its key's commands, then its own. */
    void filhoAtivado(QMdiSubWindow *sub);
    /** The File items and buttons for the child (null: none). */
    void comandosDoFilho(QMdiSubWindow *sub);

    // Services the windows call.
    /** The printer dialog on the program's current printer; false only when
     *  cancelled. Its PDF file is proposed as the document named on the
     *  printer (its docName) in the folder last used; with no document named,
     *  the file chosen before stays in the box. */
    bool DefineImpressora(int copias = 1, bool padrao = true, int flags = 0) override;
    /** The printer of the last printer dialog: the program's current printer
     *  when the choice was to become the default. */
    QPrinter *impressora() override;
    /** Where the program's current printer has no choice yet (a PDF printer
     *  of no file, or of only a folder: a computer without printers starts
     *  so), the printer dialog once, a PDF file proposed as documento's name;
     *  the choice is kept for the prints after. */
    bool preparaImpressao(QPrinter &printer, const QString &documento, bool *perguntado) override;
    /** Fetches url/arquivo into local (empty: the program's temporary folder);
     *  on failure shows why and answers false. */
    bool BaixaArquivo(const QString &arquivo, const QString &url, const QString &local = {}) override;
    /** Open-file (abrir) or save-file dialog; on a choice sets arquivo to the full path. */
    bool DefineArquivo(const QString &titulo, QString &arquivo, const QString &tipo, bool abrir) override;
    /** Opens a help page in the web browser. */
    void Help(const QString &token) override;
    /** The address Help opens for a token. */
    QString enderecoAjuda(const QString &token) const;

    /** Prints the active questions of the active screening groups (layout
     *  crpPerguntaTriagem) to a printer chosen in the printer dialog. */
    void ImprimePerguntasTriagem(DbConnection *conexao);

    /** The frame's own help context number. */
    static constexpr int contextoAjudaFrame = 1;

protected:
    bool event(QEvent *event) override;
    /** Lets Ctrl+A reach "Visualizar impressão" from a text box of a data
     *  window, which would otherwise take it as select-all. */
    bool eventFilter(QObject *watched, QEvent *event) override;
    /** A document command's key pressed while its item is off for want of a
     *  right: the status bar names the module and the right missing. */
    void explicaComandoDesativado(const QKeyEvent &tecla);
    /** "Salvar: falta o direito Alterar em Dados > Liberação > Liberação". */
    QString direitoQueFalta(const QString &nome, const QString &modulo, char letra) const;
    /** Why the item is out of reach: a menu above it that the user may not
     *  open ("" when every menu above it is open). */
    QString menuFechado(const QString &nome) const;
    void closeEvent(QCloseEvent *event) override;

private:
    void montaMenus();
    void montaBarra();
    void montaStatus();
    void restauraEstadoInicial();
    bool fechaFilhos();
    void aplicaAlcance();
    void defineItem(const QString &nome, bool habilitado);
    QString lerIni(const QString &secao, const QString &chave) const;
    void comandoDocumento(DocCommand comando, bool imprimir = true);
    void mostraModal(QWidget *janela);
    void mostraAgradecimento();
    /** Tiles the visible children one under another (Horizontal) or side by side. */
    void organiza(Qt::Orientation direcao);
    /** The printer dialog on alvo, its PDF file proposed as documento in the
     *  folder last used (no documento: the file alvo has, else a name of
     *  its own); false when cancelled. soEscolha: nothing is printed now,
     *  the dialog reads as the choice it is (Arquivo > Configurar
     *  Impressora). */
    bool escolheImpressora(QPrinter *alvo, int flags, const QString &documento, bool soEscolha);
    /** DefineImpressora, the dialog read as a choice when soEscolha. */
    bool defineImpressora(int copias, bool padrao, int flags, bool soEscolha);

    // One handler per control event.
    void mnu_Click(const QString &nome);
    void tbBarra_ButtonClick(const QString &chave);
    void mnuWindow_AboutToShow();
    void mdiArea_DblClick();
    void timRelogio_Timer();

    MdiArea *mdiArea = nullptr;
    QToolBar *tbBarra = nullptr;
    QStatusBar *sbStatusBar = nullptr;
    QTimer *timRelogio = nullptr;
    QList<QLabel *> mPaineis;
    QString mStatusAntesDaEspera;

    QHash<QString, QAction *> mItens;
    QHash<QString, QMenu *> mMenus;
    QHash<QString, QAction *> mBotoes;
    QStringList mOrdemItens;
    QStringList mOrdemBotoes;
    QHash<QString, bool> mInicialHabilitado;
    QHash<QString, QString> mPai;
    QStringList mOcultos;
    QList<QAction *> mAcoesJanelas;

    LeitorIni mLeitorIni;
    std::unique_ptr<QPrinter> mImpressora;
    std::unique_ptr<QPrinter> mEscolhida;
    QPrinter *mUltimaEscolhida = nullptr;
    /** The PDF file the printer dialog took just now (asking there before
     *  replacing it), for the print that follows. */
    QString mArquivoConfirmado;
    /** The folder of the last PDF file chosen (the user's own at first),
     *  where a PDF file is proposed. */
    QString mPastaPdf;
    bool mSemConfirmacao = false;
    bool mSemPerguntar = false;
    QPointer<QWidget> mUltimaAberta;
    /** A window opened while the frame was not active, brought to the front
     *  when the frame is active again. */
    QPointer<QMdiSubWindow> mAFrente;
    // The child being added: it is activated once placed in its frame.
    QMdiSubWindow *mAbrindo = nullptr;
};
