// The printouts of the transfusion window.
#include "transfusion/frmTraBolsa.h"

#include "controls/ReportOutput.h"
#include "platform/db/DbConnection.h"
#include "platform/report/Report.h"
#include "session/Conexao.h"
#include "session/FrameServices.h"
#include "session/Mensagens.h"
#include "session/Permissao.h"
#include "session/RunState.h"
#include "transfusion/ImpressaoTransfusao.h"

void frmTraBolsa::Imprimir(bool loImprime)
{
    if (mDocumento <= 0 || !gPermissao || !gPermissao->Verifica(Chave, {QStringLiteral("P")}))
        return;
    frmImpTransfusao escolha(this);
    exibeModal(escolha);
    if (escolha.Escolha() == 0)
        return;
    // The program's printer, chosen in the frame's dialog, for print and
    // preview alike; never the system's default.
    FrameServices *frame = FrameServices::instance();
    const bool impressora = frame && frame->DefineImpressora();
    ImpressaoTransfusao impressao(*ConexaoPrincipal(), mDocumento, this);
    Report report;
    if (!impressao.monta(escolha.Escolha(), report)) {
        if (!impressao.msgErro().isEmpty())
            Mensagens::show(this, QMessageBox::Information, windowTitle(), impressao.msgErro());
        return;
    }
    if (!impressora)
        return;
    report.prepare();
    outputReport(report, loImprime ? ReportOutput::Direct : ReportOutput::Preview, this, frame->impressora());
}

void frmTraBolsa::ImprimirCedencia()
{
    if (mDocumento > 0 && ImpressaoTransfusao::imprimeCedencia)
        ImpressaoTransfusao::imprimeCedencia(mDocumento);
}
