#include "controls/DocumentWindow.h"

#include "controls/PosicaoFormulario.h"
#include "platform/AcaoDoUsuario.h"
#include "platform/db/DbConnection.h"
#include "session/Mensagens.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QPointer>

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
    if (!podeExecutar())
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
    // Its opening is the action under way: what it read failed if a read
    // of it failed for the database.
    const quint64 perdas = DbConnection::perdas();
    AcaoDoUsuario::aoFim([janela = QPointer<DataWindow>(this), perdas] {
        if (janela && DbConnection::perdas() != perdas) {
            janela->mAbertaSemBanco = true;
            janela->mReconexoesAoAbrir = DbConnection::reconexoes();
        }
    });
}

bool DataWindow::podeExecutar()
{
    // While the connection is still lost the command fails and says so.
    if (!mAbertaSemBanco || DbConnection::reconexoes() == mReconexoesAoAbrir)
        return true;
    Mensagens::show(this, QMessageBox::Warning, windowTitle(),
                    QStringLiteral("Esta janela foi aberta enquanto a conexão com o banco de dados estava perdida: "
                                   "o que ela mostra pode estar incompleto ou desatualizado, e nada foi feito. "
                                   "Feche-a e abra-a de novo."));
    return false;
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
