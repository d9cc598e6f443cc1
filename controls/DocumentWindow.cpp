#include "controls/DocumentWindow.h"

#include "session/FrameServices.h"

#include <QCloseEvent>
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

bool DataWindow::event(QEvent *event)
{
    if (event->type() == QEvent::ParentChange)
        acompanhaSubJanela();
    return QWidget::event(event);
}

void DataWindow::acompanhaSubJanela()
{
    auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget());
    if (sub == mSubJanela)
        return;
    if (mSubJanela)
        disconnect(mSubJanela, nullptr, this, nullptr);
    mSubJanela = sub;
    if (mSubJanela)
        connect(mSubJanela, &QMdiSubWindow::windowStateChanged, this, &DataWindow::subJanelaMudou);
}

void DataWindow::subJanelaMudou(Qt::WindowStates antes, Qt::WindowStates depois)
{
    if (!(antes & Qt::WindowActive) && (depois & Qt::WindowActive)) {
        if (FrameServices *frame = FrameServices::instance())
            frame->PermissaoMenuBotoes(chavePermissao());
        aoAtivar();
    }
}

void DataWindow::closeEvent(QCloseEvent *event)
{
    if (!podeFechar()) {
        event->ignore();
        return;
    }
    aoFechar();
    if (FrameServices *frame = FrameServices::instance())
        frame->PermissaoMenuBotoes(QString());
    event->accept();
}
