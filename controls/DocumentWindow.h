#pragma once

#include <QString>
#include <QWidget>

#include <initializer_list>

class QMdiSubWindow;

/** The document commands that the frame's File menu and toolbar route to the
 *  active child window. */
enum class DocCommand : unsigned {
    Novo,
    Abrir,
    Salvar,
    Excluir,
    Imprimir,
    EmitirAtestado,
    EmitirCarteira,
    EmitirCarEnvCarDoacao,
    EmitirLaudo,
    ConsultarCDI,
    ConsultarHistorico,
    ImprimirCedencia,
    ImprimirEtiquetaDoador,
};

/** What the frame knows of a child window: its permission key (the name of
 *  the menu item that opens it), its help context and the document commands
 *  it offers. The frame calls a command only when the window offers it; a
 *  command that it does not offer is ignored. A window with a printout names
 *  Imprimir (print and preview); the frame offers neither to one that does
 *  not, which keeps the empty Imprimir here. */
class DocumentWindow
{
public:
    virtual ~DocumentWindow();

    QString chavePermissao() const { return mChave; }
    void setChavePermissao(const QString &chave) { mChave = chave; }

    int contextoAjuda() const { return mContextoAjuda; }
    void setContextoAjuda(int contexto) { mContextoAjuda = contexto; }

    /** Whether the window answers the command: by default the commands
     *  named with defineComandos(). */
    virtual bool oferece(DocCommand comando) const;

    virtual void Novo() {}
    virtual void Abrir() {}
    virtual void Salvar() {}
    virtual void Excluir() {}
    /** true prints, false previews; a window without a printout keeps this
     *  empty one. */
    virtual void Imprimir(bool imprimir) {}
    virtual void EmitirAtestado() {}
    virtual void EmitirCarteira() {}
    virtual void EmitirCarEnvCarDoacao() {}
    virtual void EmitirLaudo() {}
    virtual void ConsultarCDI() {}
    virtual void ConsultarHistorico() {}
    virtual void ImprimirCedencia() {}
    /** true prints, false previews. */
    virtual void ImprimirEtiquetaDoador(bool imprimir) {}

    /** Runs the command when the window offers it and may run it now
     *  (podeExecutar); answers whether it ran. */
    bool executa(DocCommand comando, bool imprimir = true);

    /** Called by the frame every time the window becomes the active child,
     *  right after the frame set the commands for its key (which undoes what
     *  the window switched itself): a window whose commands depend on its
     *  record's state switches them again here. */
    virtual void aoAtivar() {}

protected:
    void defineComandos(std::initializer_list<DocCommand> comandos);
    /** Whether the window may run a command now (executa); by default yes. A
     *  window that may not says why. */
    virtual bool podeExecutar() { return true; }

private:
    QString mChave;
    int mContextoAjuda = 0;
    unsigned mComandos = 0;
};

/** Base of the frame's data windows. The frame sets the document commands
 *  for its key whenever it becomes the active child and then calls
 *  aoAtivar(). The window opens where the user last closed it: its placement
 *  is restored when it is first shown inside its sub-window (the sub-window's
 *  frame is then known) and saved when it closes. A window that opened while
 *  the database could not be used (its reads failed: its lists and record
 *  may be empty) runs no command once a connection came back: it says to
 *  open it again. */
class DataWindow : public QWidget, public DocumentWindow
{
    Q_OBJECT
public:
    explicit DataWindow(QWidget *parent = nullptr);
    ~DataWindow() override;

    /** Enter (outside multi-line boxes and controls that take it) moves the
     *  focus to the next field, as Tab does. Off by default. */
    void setEnterAvanca(bool on) { mEnterAvanca = on; }
    bool enterAvanca() const { return mEnterAvanca; }

    /** Whether the placement is kept in the user's settings (on by default). */
    void setGuardaPosicao(bool on) { mGuardaPosicao = on; }
    bool guardaPosicao() const { return mGuardaPosicao; }

protected:
    /** Asked before closing; false keeps the window open (unsaved changes). */
    virtual bool podeFechar() { return true; }
    /** Called once the window has agreed to close, before its placement is
     *  saved. */
    virtual void aoFechar() {}

    bool podeExecutar() override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool mEnterAvanca = false;
    bool mGuardaPosicao = true;
    bool mPosicaoRestaurada = false;
    // Whether its opening failed for the database, and how many lost
    // connections had come back then.
    bool mAbertaSemBanco = false;
    quint64 mReconexoesAoAbrir = 0;
};
