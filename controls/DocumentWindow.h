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
 *  command that it does not offer is ignored. */
class DocumentWindow
{
public:
    virtual ~DocumentWindow();

    QString chavePermissao() const { return mChave; }
    void setChavePermissao(const QString &chave) { mChave = chave; }

    int contextoAjuda() const { return mContextoAjuda; }
    void setContextoAjuda(int contexto) { mContextoAjuda = contexto; }

    /** Whether the window answers the command; by default the commands named
     *  with defineComandos(). */
    virtual bool oferece(DocCommand comando) const;

    virtual void Novo() {}
    virtual void Abrir() {}
    virtual void Salvar() {}
    virtual void Excluir() {}
    /** true prints, false previews. */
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

    /** Runs the command when the window offers it; answers whether it ran. */
    bool executa(DocCommand comando, bool imprimir = true);

protected:
    void defineComandos(std::initializer_list<DocCommand> comandos);

private:
    QString mChave;
    int mContextoAjuda = 0;
    unsigned mComandos = 0;
};

/** Base of the frame's data windows: when it becomes the active child it asks
 *  the frame to set the document commands for its key (then calls
 *  aoAtivar() so that it can switch items for its record's state), and when
 *  it closes it asks with the empty key. */
class DataWindow : public QWidget, public DocumentWindow
{
    Q_OBJECT
public:
    explicit DataWindow(QWidget *parent = nullptr);
    ~DataWindow() override;

protected:
    /** Called after the frame set the commands for this window's key. */
    virtual void aoAtivar() {}
    /** Asked before closing; false keeps the window open (unsaved changes). */
    virtual bool podeFechar() { return true; }
    /** Called once the window has agreed to close (placement is saved here). */
    virtual void aoFechar() {}

    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void acompanhaSubJanela();
    void subJanelaMudou(Qt::WindowStates antes, Qt::WindowStates depois);

    QMdiSubWindow *mSubJanela = nullptr;
};
