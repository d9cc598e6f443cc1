// The printouts of the transfusion window.
#include "transfusion/frmTraBolsa.h"

#include "controls/ReportOutput.h"
#include "platform/db/DbConnection.h"
#include "platform/report/Report.h"
#include "session/Conexao.h"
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
    ImpressaoTransfusao impressao(*ConexaoPrincipal(), mDocumento, this);
    Report report;
    if (!impressao.monta(escolha.Escolha(), report)) {
        if (!impressao.msgErro().isEmpty())
            Mensagens::show(this, QMessageBox::Information, windowTitle(), impressao.msgErro());
        return;
    }
    // The program's printer, the choice of Arquivo > Configurar Impressora,
    // for print and preview alike; never the system's default.
    report.prepare();
    outputReport(report, loImprime ? ReportOutput::Direct : ReportOutput::Preview, this);
}

void frmTraBolsa::ImprimirCedencia()
{
    if (mDocumento > 0 && ImpressaoTransfusao::imprimeCedencia)
        ImpressaoTransfusao::imprimeCedencia(mDocumento);
}
