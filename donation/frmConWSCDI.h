#pragma once

#include "platform/db/Recordset.h"

#include <QDialog>
#include <QString>

#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTableView;
class QTextEdit;
class RecordsetTableModel;

/** Asks the state blood system whether a person is deferred, shows the
 *  persons found with their details and records the outcome of the
 *  consultation: "Apto", or "Inapto" with the date and the blood bank of
 *  the deferral. The outcome is handed over only when confirmed: Esc and
 *  the close button hand nothing over. */
class frmConWSCDI : public QDialog
{
    Q_OBJECT
public:
    static const QString Titulo;

    /** The query: birth date as typed, "F" or "M", the name, birth year only.
     *  Answers the six-column table (Nascimento, Nome do Doador,
     *  Impedimento, Tipo, Banco Impedimento, Detalhes) or null after a
     *  failure it reported. */
    using Consulta = std::function<RecordsetPtr(const QString &, const QString &, const QString &, bool)>;
    /** The query every window uses; the state-system client by default. */
    static Consulta &consulta();

    explicit frmConWSCDI(QWidget *parent = nullptr);
    ~frmConWSCDI() override;

    /** Whether the user confirmed an outcome. */
    bool confirmado() const { return mConfirmado; }
    /** The outcome as the donation keeps it: the evaluation, followed by
     *  " - " date " - " bank when the date is valid; "" unless confirmed. */
    QString resultado() const;

    QLineEdit *mskDataNascimento;
    QCheckBox *chkUsarAno;
    QComboBox *cboSexo;
    QLineEdit *txtNome;
    QPushButton *botPesquisar;
    QTableView *dgPesquisa;
    QTextEdit *rtbInformacoes;
    QComboBox *cboAvaliacao;
    QLineEdit *txtData;
    QLineEdit *txtBanco;
    QPushButton *cmdConfirmar;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private slots:
    void botPesquisar_Click();
    void dgPesquisa_RowColChange(const QModelIndex &current, const QModelIndex &previous);
    void cmdConfirmar_Click();

private:
    void mensagem(const QString &texto);
    void larguras();

    RecordsetTableModel *mModelo;
    bool mConfirmado = false;
};

/** The screening's verdict from a deferred-donor outcome (the CDI label):
 *  the rule "CDI" with its first four characters. Answers the rule's result
 *  and sets conclusao to "Não" for a rejection cause, "Sim" when the rule
 *  does not hold, and "" (no verdict) when the rule cannot be read. */
int ConclusaoCDI(const QString &cdi, QString *conclusao);
