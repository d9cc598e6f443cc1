/*
 * Runs one report statement over a typed period and hands its rows to the subclass. Imprimir
 * checks the dates, asks the subclass for the statement, starts it in mExecucao and returns; the
 * answer arrives later in execucao_concluida, which passes the rows on or shows a message.
 * mConsulta and mImprimir carry the request across that gap, so they serve one run at a time. The
 * clock, timer, bar and label follow the run from start to end.
 */
#include "reports/frmPeriodo.h"

#include "controls/CaixaMascarada.h"
#include "controls/FechaComEscape.h"

#include "session/Conexao.h"
#include "session/FBDataProvider.h"
#include "session/FrameServices.h"
#include "session/Mensagens.h"
#include "session/RunState.h"
#include "reports/ExecucaoRelatorio.h"

#include <QAction>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTimer>

frmPeriodo::frmPeriodo(QWidget *parent) : DataWindow(parent)
{
    setWindowTitle(QStringLiteral("Listagem de Intervalos de Data"));
    setEnterAvanca(true);
    defineComandos({DocCommand::Imprimir});

    mLayout = new QGridLayout(this);
    lblDataInicial = new QLabel(QStringLiteral("Data Inicial"), this);
    lblDataInicial->setObjectName(QStringLiteral("lblDataInicial"));
    mskDataInicial = new QLineEdit(this);
    mskDataInicial->setObjectName(QStringLiteral("mskDataInicial"));
    CaixaMascarada::aplica(mskDataInicial, CaixaMascarada::Data);
    lblDataFinal = new QLabel(QStringLiteral("Data Final"), this);
    lblDataFinal->setObjectName(QStringLiteral("lblDataFinal"));
    mskDataFinal = new QLineEdit(this);
    mskDataFinal->setObjectName(QStringLiteral("mskDataFinal"));
    CaixaMascarada::aplica(mskDataFinal, CaixaMascarada::Data);
    prgExecucao = new QProgressBar(this);
    prgExecucao->setObjectName(QStringLiteral("prgExecucao"));
    // A range of 0 to 0 makes Qt show a busy bar, as there is no percentage to give.
    prgExecucao->setRange(0, 0);
    prgExecucao->hide();
    lblTempo = new QLabel(this);
    lblTempo->setObjectName(QStringLiteral("lblTempo"));
    lblTempo->hide();

    mLayout->addWidget(lblDataInicial, 0, 0);
    mLayout->addWidget(mskDataInicial, 0, 1);
    mLayout->addWidget(lblDataFinal, 1, 0);
    mLayout->addWidget(mskDataFinal, 1, 1);
    // Rows 2 to 9 stay free for widgets a subclass adds through mLayout; the stretch on row 12
    // takes the spare height below.
    mLayout->addWidget(prgExecucao, 10, 0, 1, 2);
    mLayout->addWidget(lblTempo, 11, 0, 1, 2);
    mLayout->setRowStretch(12, 1);

    timTempo = new QTimer(this);
    timTempo->setInterval(1000);
    connect(timTempo, &QTimer::timeout, this, &frmPeriodo::timTempo_Timer);
    novaExecucao();
    FechaComEscape(this);
}

frmPeriodo::~frmPeriodo() = default;

// Deleting the old runner also cuts its connection to execucao_concluida, so each new one must be
// connected again. On the first call mExecucao is null and the delete does nothing.
void frmPeriodo::novaExecucao()
{
    delete mExecucao;
    mExecucao = new ExecucaoRelatorio(this);
    connect(mExecucao, &ExecucaoRelatorio::concluida, this, &frmPeriodo::execucao_concluida);
}

bool frmPeriodo::executando() const
{
    return mExecucao && mExecucao->executando();
}

void frmPeriodo::mensagem(const QString &texto)
{
    Mensagens::show(this, QMessageBox::Information, windowTitle(), texto);
}

void frmPeriodo::Imprimir(bool imprimir)
{
    if (executando())
        return;   // one statement at a time; the bar shows it runs
    QDate de, ate;
    if (!PeriodoDatas::confere(this, mskDataInicial, mskDataFinal, regras(), &de, &ate)) {
        emit execucaoConcluida();
        return;
    }
    Consulta consulta;
    // A preparation may have set something up before it failed, so every early exit from here on
    // calls descartaPreparo; the date check above had nothing to discard yet.
    if (!preparaConsulta(de, ate, consulta)) {
        descartaPreparo();
        emit execucaoConcluida();
        return;
    }
    if (!gConexao || !gConexao->Aberta()) {
        descartaPreparo();
        emit execucaoConcluida();
        return;
    }
    mConsulta = consulta;
    mImprimir = imprimir;
    mExecucao->inicia(gConexao->Ativa()->params(), consulta);
    mRelogio.start();
    // Called once by hand so that the label starts at 00:00 instead of showing the last run's time
    // until the first tick.
    timTempo_Timer();
    prgExecucao->show();
    lblTempo->show();
    timTempo->start();
}

// Minutes are not folded into hours: 125 s shows 02:05 and 3725 s shows 62:05.
void frmPeriodo::timTempo_Timer()
{
    const qint64 s = mRelogio.isValid() ? mRelogio.elapsed() / 1000 : 0;
    lblTempo->setText(QStringLiteral("Tempo decorrido: %1:%2")
                          .arg(s / 60, 2, 10, QLatin1Char('0'))
                          .arg(s % 60, 2, 10, QLatin1Char('0')));
}

void frmPeriodo::terminaExecucao()
{
    timTempo->stop();
    prgExecucao->hide();
    lblTempo->hide();
}

// When ok is true, linhas must not be null. Rows go to imprimeLinhas together with whatever
// preparaConsulta set up, so descartaPreparo is called just for the failed and the empty result.
void frmPeriodo::execucao_concluida(bool ok, const RecordsetPtr &linhas, const QString &erro)
{
    terminaExecucao();
    if (!ok) {
        Mensagens::show(this, QMessageBox::Information, QStringLiteral("Acesso a registros"),
                        QStringLiteral("Falha de leitura de registros!\nSQL=") + mConsulta.sql
                            + QLatin1Char('\n') + erro);
        descartaPreparo();
    } else if (linhas->RecordCount() == 0) {
        mensagem(semDados());
        descartaPreparo();
    } else {
        linhas->MoveFirst();
        imprimeLinhas(linhas, mImprimir);
    }
    emit execucaoConcluida();
}

// Needs gConexao to be set; the row is chosen by the current gUnidade.
RecordsetPtr frmPeriodo::cabecalhoSimples() const
{
    FBDataProvider db;
    db.setFBConexao(gConexao->Ativa());
    return db.rsOpen(QStringLiteral("SELECT NOME_FANTASIA, RAZAO_SOCIAL FROM CONFIGURACAO WHERE SISTEMA=?"),
                     QVariantList{int(gUnidade)});
}

void frmPeriodo::aoAtivar()
{
    FrameServices *frame = FrameServices::instance();
    if (!frame)
        return;
    QAction *abrir = frame->Botao(QStringLiteral("botAbrir"));
    QAction *novo = frame->Botao(QStringLiteral("botNovo"));
    if (abrir && novo)
        abrir->setEnabled(novo->isEnabled());
}

void frmPeriodo::aoFechar()
{
    // A statement still running is dropped with its result.
    if (executando()) {
        novaExecucao();
        terminaExecucao();
    }
    // Runs on every close, even when nothing was prepared, so an override must accept having
    // nothing to discard.
    descartaPreparo();
}
