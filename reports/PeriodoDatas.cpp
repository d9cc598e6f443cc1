#include "reports/PeriodoDatas.h"

#include "session/Mensagens.h"
#include "controls/ReportOutput.h"
#include "controls/frmRelatorio.h"
#include "platform/report/Report.h"

#include <QLineEdit>
#include <QMdiSubWindow>

namespace PeriodoDatas {

QDate leData(const QString &texto)
{
    // Only the whole mask is a date: a box typed in part is not.
    return QDate::fromString(texto.trimmed(), QStringLiteral("dd/MM/yyyy"));
}

bool confere(QWidget *janela, QLineEdit *inicial, QLineEdit *final_, const Regras &regras, QDate *de, QDate *ate)
{
    auto falha = [&](const QString &texto, QLineEdit *caixa) {
        Mensagens::show(janela, QMessageBox::Information, janela->windowTitle(), texto);
        if (regras.focoNaCaixa)
            caixa->setFocus();
        return false;
    };
    *de = leData(inicial->text());
    if (!de->isValid())
        return falha(QStringLiteral("Data inicial inválida!"), inicial);
    *ate = leData(final_->text());
    if (!ate->isValid())
        return falha(QStringLiteral("Data final inválida!"), final_);
    if (*de > *ate)
        return falha(regras.intervaloInvalido, final_);
    return true;
}

QString comentario(const QLineEdit *inicial, const QLineEdit *final_)
{
    return QStringLiteral("Período de ") + inicial->text() + QStringLiteral(" a ") + final_->text();
}

QString filtro(const QString &coluna, const QDate &de, const QDate &ate, QVariantList &parametros)
{
    parametros << de << ate;
    return coluna + QStringLiteral(" BETWEEN ? AND ?");
}

} // namespace PeriodoDatas

namespace SaidaRelatorio {

namespace {
Hook &gancho()
{
    static Hook hook;
    return hook;
}
} // namespace

void setHook(Hook hook)
{
    gancho() = std::move(hook);
}

void emite(Report &report, bool imprimir, QWidget *caller, const QString &legenda)
{
    if (gancho()) {
        gancho()(report, imprimir, caller, legenda);
        return;
    }
    // A list asks where it goes, its own file name proposed: the choice
    // made for a label or a document is never written over by a book.
    if (imprimir) {
        outputReportWithPrinterDialog(report, false, caller);
        return;
    }
    report.prepare();
    QWidget *janela = caller;
    if (caller && qobject_cast<QMdiSubWindow *>(caller->parentWidget()))
        janela = caller->parentWidget();
    if (janela)
        janela->showMinimized();
    frmRelatorio viewer;
    viewer.setWindowTitle(legenda);
    viewer.MontaRelatorio(report);
    viewer.exec();
    if (janela)
        janela->showNormal();
}

} // namespace SaidaRelatorio
