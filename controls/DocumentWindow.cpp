#include "controls/DocumentWindow.h"

#include "controls/PosicaoFormulario.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMdiSubWindow>

DocumentWindow::~DocumentWindow() = default;

bool DocumentWindow::oferece(DocCommand comando) const
{
    return mComandos & (1u << unsigned(comando));
}

void DocumentWindow::defineComandos(std::initializer_list<DocCommand> comandos)
{
    mComandos = 0;
    for (DocCommand c : comandos)
        mComandos |= 1u << unsigned(c);
}

bool DocumentWindow::executa(DocCommand comando, bool imprimir)
{
    if (!oferece(comando))
        return false;
    switch (comando) {
    case DocCommand::Novo: Novo(); break;
    case DocCommand::Abrir: Abrir(); break;
    case DocCommand::Salvar: Salvar(); break;
    case DocCommand::Excluir: Excluir(); break;
    case DocCommand::Imprimir: Imprimir(imprimir); break;
    case DocCommand::EmitirAtestado: EmitirAtestado(); break;
    case DocCommand::EmitirCarteira: EmitirCarteira(); break;
    case DocCommand::EmitirCarEnvCarDoacao: EmitirCarEnvCarDoacao(); break;
    case DocCommand::EmitirLaudo: EmitirLaudo(); break;
    case DocCommand::ConsultarCDI: ConsultarCDI(); break;
    case DocCommand::ConsultarHistorico: ConsultarHistorico(); break;
    case DocCommand::ImprimirCedencia: ImprimirCedencia(); break;
    case DocCommand::ImprimirEtiquetaDoador: ImprimirEtiquetaDoador(imprimir); break;
    }
    return true;
}

DataWindow::DataWindow(QWidget *parent)
    : QWidget(parent)
{
}

DataWindow::~DataWindow() = default;

void DataWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only inside its sub-window is the saved placement (the sub-window's,
    // frame included) the one to apply; restoring earlier would lose the
    // position and grow the size by the frame on every reopening.
    if (!mPosicaoRestaurada && mGuardaPosicao && qobject_cast<QMdiSubWindow *>(parentWidget())) {
        mPosicaoRestaurada = true;
        PosicaoFormulario(this, false);
    }
}

void DataWindow::closeEvent(QCloseEvent *event)
{
    if (!podeFechar()) {
        event->ignore();
        return;
    }
    aoFechar();
    if (mPosicaoRestaurada)
        PosicaoFormulario(this, true);
    event->accept();
}

void DataWindow::keyPressEvent(QKeyEvent *event)
{
    // Reaches here only when the field with the focus did not take the key.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (mEnterAvanca && enter && !(event->modifiers() & ~Qt::KeypadModifier)) {
        focusNextChild();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}
