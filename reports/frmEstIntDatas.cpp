/*
 * Prints one statistic over a period of dates, found through Estatisticas by the key that
 * setModulo stores. preparaConsulta first gets the report layout ready in mRelatorio and then
 * builds the query, so a layout that cannot be had costs no reading of data. imprimeLinhas binds
 * the rows to that same report and emits it, while descartaPreparo drops a prepared report that
 * will not be printed.
 */
#include "reports/frmEstIntDatas.h"

#include "session/FileFetch.h"
#include "session/FrameServices.h"
#include "session/RunState.h"
#include "reports/Estatisticas.h"
#include "platform/report/Report.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGridLayout>

frmEstIntDatas::frmEstIntDatas(QWidget *parent) : frmPeriodo(parent)
{
    setObjectName(QStringLiteral("frmEstIntDatas"));
    setChavePermissao(QStringLiteral("mnuFerLisIntDatas"));
    chkMes = new QCheckBox(QStringLiteral("Agrupar os meses"), this);
    chkMes->setObjectName(QStringLiteral("chkMes"));
    mLayout->addWidget(chkMes, 2, 0, 1, 2);
}

frmEstIntDatas::~frmEstIntDatas() = default;

void frmEstIntDatas::setModulo(const QString &sModulo)
{
    const Estatistica *e = Estatisticas::busca(sModulo);
    if (e)
        setWindowTitle(e->legenda);
    // The box is offered only where grouping by month changes the statistic.
    chkMes->setHidden(!e || e->semMeses || e->mesesSemEfeito);
    mModulo = sModulo;
    // The statistic's key replaces the general one set in the constructor, so the permission
    // follows the statistic on show.
    setChavePermissao(sModulo);
    AtualizaMenu();
}

void frmEstIntDatas::AtualizaMenu()
{
    if (FrameServices *frame = FrameServices::instance())
        frame->PermissaoMenuBotoes(mModulo);
    aoAtivar();
}

bool frmEstIntDatas::PreparaEstatistica(const Estatistica &e, bool mensal)
{
    mRelatorio = std::make_unique<Report>();
    if (!e.layout.isEmpty()) {
        mRelatorio->load(e.layout);
        if (e.formula > 0)
            mRelatorio->setFormula(e.formula, mensal ? QStringLiteral("'Sim'") : QStringLiteral("'Não'"));
        return true;
    }
    const QString arquivo = mensal ? e.arquivoMensal : e.arquivo;
    const QString pasta = AppTemp::folder();
    FrameServices *frame = FrameServices::instance();
    bool ok = frame && frame->BaixaArquivo(arquivo, gReportPath, pasta);
    const QString caminho = QDir(pasta).filePath(arquivo);
    // A file that is not a layout (a page, a truncated copy) is a failed fetch.
    if (ok && !mRelatorio->load(caminho)) {
        // The rejected copy is deleted so that it does not stay behind in the temporary folder.
        QFile::remove(caminho);
        ok = false;
    }
    if (!ok) {
        mRelatorio.reset();
        mensagem(QStringLiteral("Não foi possível fazer download do arquivo: ") + arquivo);
        return false;
    }
    // A fetched layout gets its formula set in the per-date form alone, and only when the
    // statistic asks for it; a monthly file keeps what it holds.
    if (e.formula > 0 && e.formulaSoNaoSimples && !mensal)
        mRelatorio->setFormula(e.formula, QStringLiteral("'Não'"));
    return true;
}

bool frmEstIntDatas::preparaConsulta(const QDate &de, const QDate &ate, Consulta &consulta)
{
    const Estatistica *e = Estatisticas::busca(mModulo);
    if (!e) {
        mensagem(QStringLiteral("Não foi possível buscar dados para o relatório! "
                                "Verifique com o administrador do sistema!"));
        return false;
    }
    // Hiding the box in setModulo does not untick it, so a tick left from another statistic is
    // checked again against this one's flags.
    const bool mensal = chkMes->isChecked() && !e->semMeses && !e->mesesSemEfeito;
    if (!PreparaEstatistica(*e, mensal))
        return false;
    consulta = Estatisticas::consulta(*e, mensal, de, ate, gUnidade);
    return true;
}

void frmEstIntDatas::imprimeLinhas(const RecordsetPtr &linhas, bool imprimir)
{
    // Without an earlier successful preparaConsulta there is no layout to bind the rows to.
    if (!mRelatorio)
        return;
    mRelatorio->setDataSource(linhas, cabecalhoSimples());
    mRelatorio->prepare();
    mRelatorio->setComment(PeriodoDatas::comentario(mskDataInicial, mskDataFinal));
    mRelatorio->setAuthor(gUsuarioNome);
    mRelatorio->setTitle(windowTitle());
    SaidaRelatorio::emite(*mRelatorio, imprimir, this, windowTitle());
    // A prepared report serves one output; the next run makes its own.
    mRelatorio.reset();
}

void frmEstIntDatas::descartaPreparo()
{
    mRelatorio.reset();
}
