#pragma once

#include "controls/DocumentWindow.h"
#include "platform/db/Recordset.h"
#include "reports/PeriodoDatas.h"

#include <QElapsedTimer>

class ExecucaoRelatorio;
class QGridLayout;
class QLabel;
class QLineEdit;
class QProgressBar;
class QTimer;

/** What the statistics, record-book and listing windows share: the two date
 *  boxes and their checks, the statement run off the GUI thread with a
 *  progress bar and the elapsed time, the empty-result message, the report
 *  put out with this window minimised during a preview, and Escape closing
 *  the window with its frame's sub-window. Each window supplies its rules,
 *  its statement and how it fills its report. */
class frmPeriodo : public DataWindow
{
    Q_OBJECT
public:
    explicit frmPeriodo(QWidget *parent = nullptr);
    ~frmPeriodo() override;

    /** Print (true) or preview (false) over the typed period. */
    void Imprimir(bool imprimir) override;

    /** True while the statement runs. */
    bool executando() const;

    QLabel *lblDataInicial = nullptr;
    QLineEdit *mskDataInicial = nullptr;
    QLabel *lblDataFinal = nullptr;
    QLineEdit *mskDataFinal = nullptr;
    QProgressBar *prgExecucao = nullptr;
    QLabel *lblTempo = nullptr;

signals:
    /** A print ended: printed, previewed, or stopped by a message. */
    void execucaoConcluida();

protected:
    virtual PeriodoDatas::Regras regras() const { return {}; }
    /** The statement over the period; false stops the print (after the
     *  window's own message). */
    virtual bool preparaConsulta(const QDate &de, const QDate &ate, Consulta &consulta) = 0;
    /** Fills the report with the rows and puts it out. */
    virtual void imprimeLinhas(const RecordsetPtr &linhas, bool imprimir) = 0;
    /** Called when a prepared print ends without output. */
    virtual void descartaPreparo() {}
    virtual QString semDados() const { return QStringLiteral("Não existem dados para o período selecionado!"); }

    /** Table 2 of the simple header: the unit's name (NOME_FANTASIA) and its
     *  Razão Social. */
    RecordsetPtr cabecalhoSimples() const;
    /** The frame's open button follows its new button. */
    void aoAtivar() override;
    void aoFechar() override;

    void mensagem(const QString &texto);

    QGridLayout *mLayout = nullptr;

private slots:
    void execucao_concluida(bool ok, const RecordsetPtr &linhas, const QString &erro);
    void timTempo_Timer();

private:
    void novaExecucao();
    void terminaExecucao();

    ExecucaoRelatorio *mExecucao = nullptr;
    QTimer *timTempo = nullptr;
    QElapsedTimer mRelogio;
    Consulta mConsulta;
    bool mImprimir = true;
};
