/*
 * A dialog for one consultation of a person's deferral: the user types birth date, sex and name,
 * the search fills the table, and the current row fills the evaluation, date and bank. Confirming
 * checks that these three agree and raises mConfirmado, which is what lets resultado() answer
 * anything. The search itself goes through the function kept in consulta(), so it can be exchanged
 * without touching the window. ConclusaoCDI stands apart from the dialog and turns an outcome text
 * into the screening's answer.
 */
#include "donation/frmConWSCDI.h"

#include "controls/CaixaMascarada.h"
#include "controls/CursorEspera.h"
#include "controls/RecordsetTableModel.h"
#include "controls/TeclaAdiante.h"
#include "donation/Elegibilidade.h"
#include "session/Mensagens.h"
#include "sht/SHTWeb.h"
#include "sht/ShtHooks.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTextEdit>

const QString frmConWSCDI::Titulo = QStringLiteral("Consulta de Impedimentos SHT ");

namespace {

bool dataValida(const QString &t)
{
    return QDate::fromString(t, QStringLiteral("dd/MM/yyyy")).isValid();
}

} // namespace

// The function object is static and handed out by reference, so assigning to it changes the search
// of every window from then on. An empty function is allowed: botPesquisar_Click tests for it and
// then shows no rows.
frmConWSCDI::Consulta &frmConWSCDI::consulta()
{
    // A new client for every search, with the frame's "Mensagens ativas".
    static Consulta c = [](const QString &nascimento, const QString &sexo, const QString &nome, bool usarAno) {
        SHTWeb sht;
        sht.setMensagem(ShtHooks::mensagensAtivas());
        sht.setAvisar(SHTWeb::mostrarEm(QApplication::activeWindow()));
        return sht.getImpedidos(nascimento, sexo, nome, usarAno);
    };
    return c;
}

frmConWSCDI::frmConWSCDI(QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      mskDataNascimento(CaixaMascarada::nova(this, QStringLiteral("mskDataNascimento"), CaixaMascarada::Data)),
      chkUsarAno(new QCheckBox(QStringLiteral("Usar o ano"), this)),
      cboSexo(new QComboBox(this)),
      txtNome(new QLineEdit(this)),
      botPesquisar(new QPushButton(QStringLiteral("Consultar &Impedimento no Sistema SHT"), this)),
      dgPesquisa(new QTableView(this)),
      rtbInformacoes(new QTextEdit(this)),
      cboAvaliacao(new QComboBox(this)),
      txtData(new QLineEdit(this)),
      txtBanco(new QLineEdit(this)),
      cmdConfirmar(new QPushButton(QStringLiteral("&Confirmar Dados da Consulta"), this)),
      mModelo(new RecordsetTableModel(this))
{
    setObjectName(QStringLiteral("frmConWSCDI"));
    setWindowTitle(Titulo);
    const std::pair<QWidget *, const char *> nomes[] = {
        {mskDataNascimento, "mskDataNascimento"}, {chkUsarAno, "chkUsarAno"}, {cboSexo, "cboSexo"},
        {txtNome, "txtNome"}, {botPesquisar, "botPesquisar"}, {dgPesquisa, "dgPesquisa"},
        {rtbInformacoes, "rtbInformacoes"}, {cboAvaliacao, "cboAvaliacao"}, {txtData, "txtData"},
        {txtBanco, "txtBanco"}, {cmdConfirmar, "cmdConfirmar"},
    };
    for (const auto &[w, n] : nomes)
        w->setObjectName(QLatin1String(n));
    chkUsarAno->setToolTip(QStringLiteral("Marcar para utilizar somente o ano de nascimento na pesquisa"));
    cboSexo->addItems({QString(), QStringLiteral("Feminino"), QStringLiteral("Masculino")});
    txtNome->setToolTip(QStringLiteral("Informe PARTE DO NOME para busca avançada (Ex: SILVA, encontraria "
                                       "\"José da Silva e Maria Silva\")"));
    dgPesquisa->setToolTip(QStringLiteral("Clique na linha para consultar as Informações adicionais."));
    dgPesquisa->setModel(mModelo);
    dgPesquisa->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dgPesquisa->setSelectionBehavior(QAbstractItemView::SelectRows);
    rtbInformacoes->setReadOnly(true);
    cboAvaliacao->addItems({QString(), QStringLiteral("Apto"), QStringLiteral("Inapto")});
    cboAvaliacao->setCurrentIndex(0);
    txtData->setReadOnly(true);
    txtBanco->setReadOnly(true);

    auto *grade = new QGridLayout(this);
    grade->addWidget(new QLabel(QStringLiteral("Data Nascimento"), this), 0, 0);
    grade->addWidget(mskDataNascimento, 1, 0);
    grade->addWidget(chkUsarAno, 1, 1);
    grade->addWidget(new QLabel(QStringLiteral("Sexo"), this), 0, 2);
    grade->addWidget(cboSexo, 1, 2);
    grade->addWidget(new QLabel(QStringLiteral("Nome do Doador"), this), 0, 3);
    grade->addWidget(txtNome, 1, 3);
    grade->addWidget(botPesquisar, 1, 4);
    grade->addWidget(dgPesquisa, 2, 0, 1, 4);
    grade->addWidget(new QLabel(QStringLiteral("Informações adicionais"), this), 2, 4, Qt::AlignTop);
    grade->addWidget(rtbInformacoes, 3, 4);
    grade->addWidget(new QLabel(QStringLiteral("Avaliação CDI"), this), 4, 0);
    grade->addWidget(cboAvaliacao, 5, 0);
    grade->addWidget(new QLabel(QStringLiteral("Data"), this), 4, 1);
    grade->addWidget(txtData, 5, 1);
    grade->addWidget(new QLabel(QStringLiteral("Banco do Sangue"), this), 4, 2);
    grade->addWidget(txtBanco, 5, 2, 1, 2);
    grade->addWidget(cmdConfirmar, 5, 4);
    resize(999, 373);

    connect(botPesquisar, &QPushButton::clicked, this, &frmConWSCDI::botPesquisar_Click);
    connect(cmdConfirmar, &QPushButton::clicked, this, &frmConWSCDI::cmdConfirmar_Click);
    // Connected only after setModel, because a view gets a new selection model with its model, and
    // a connection to the earlier one would not fire.
    connect(dgPesquisa->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &frmConWSCDI::dgPesquisa_RowColChange);
}

frmConWSCDI::~frmConWSCDI() = default;

void frmConWSCDI::mensagem(const QString &texto)
{
    Mensagens::show(this, QMessageBox::Information, windowTitle(), texto);
}

QString frmConWSCDI::resultado() const
{
    // Unconfirmed, the text is empty whatever the boxes hold. Confirmed, a deferral of 05/03/2021
    // by bank X gives "Inapto - 05/03/2021 - X", while an evaluation without a valid date stays
    // the bare word, such as "Apto", even if a bank is shown.
    if (!mConfirmado)
        return {};
    QString r = cboAvaliacao->currentText();
    if (dataValida(txtData->text()))
        r += QStringLiteral(" - ") + txtData->text() + QStringLiteral(" - ") + txtBanco->text();
    return r;
}

void frmConWSCDI::larguras()
{
    // Twips of the six columns at 15 twips a pixel; details are hidden.
    static const int twips[6] = {1000, 3000, 1100, 1100, 3100, 0};
    // Whole pixels: 1000 twips become 66 and 3000 become 200. The zero marks the details column,
    // hidden because its text is shown in rtbInformacoes.
    for (int c = 0; c < 6; ++c) {
        if (twips[c] == 0)
            dgPesquisa->setColumnHidden(c, true);
        else
            dgPesquisa->setColumnWidth(c, twips[c] / 15);
    }
}

void frmConWSCDI::botPesquisar_Click()
{
    if (!dataValida(CaixaMascarada::valor(mskDataNascimento))) {
        mensagem(QStringLiteral("Data de nascimento inválida!"));
        return;
    }
    if (cboSexo->currentText().isEmpty()) {
        mensagem(QStringLiteral("Sexo não selecionado!"));
        return;
    }
    // Counted without outer blanks, so at least four characters are needed: "Ana" is refused and
    // "José" passes.
    if (txtNome->text().trimmed().size() <= 3) {
        mensagem(QStringLiteral("Nome do Doador não pode ser vazio!\nNome muito curto!"));
        return;
    }
    // The last person's outcome and rows go before the query runs. After a failed search the
    // evaluation is blank, which cmdConfirmar_Click does not accept, so an earlier result cannot
    // be confirmed as that of the new search.
    cboAvaliacao->setCurrentIndex(0);
    txtData->clear();
    txtBanco->clear();
    rtbInformacoes->clear();
    mModelo->setRecordset(Recordset::create({}));

    RecordsetPtr tabela;
    {
        CursorEspera espera;
        if (consulta())
            tabela = consulta()(mskDataNascimento->text(), cboSexo->currentText().left(1), txtNome->text(),
                                chkUsarAno->checkState() != Qt::Unchecked);
    }
    if (tabela)
        mModelo->setRecordset(tabela);
    larguras();
}

void frmConWSCDI::dgPesquisa_RowColChange(const QModelIndex &current, const QModelIndex &)
{
    if (!current.isValid() || mModelo->columnCount() < 3)
        return;
    const int linha = current.row();
    // Answers empty text for a column the table lacks, so a table narrower than six columns is not
    // read past its end.
    auto coluna = [&](int c) {
        return c < mModelo->columnCount() ? RecordsetTableModel::texto(mModelo->value(linha, c)) : QString();
    };
    rtbInformacoes->setPlainText(coluna(5));
    // A row without a birth date is the state system's message or the
    // access error: no person, so no evaluation; the user chooses.
    if (coluna(0).trimmed().isEmpty()) {
        cboAvaliacao->setCurrentIndex(0);
        txtData->clear();
        txtBanco->clear();
        return;
    }
    const QString impedimento = coluna(2);
    // The third column holds the deferral date, empty for a person who is not deferred. It alone
    // decides between Apto and Inapto, and the same text fills the date box.
    cboAvaliacao->setCurrentIndex(cboAvaliacao->findText(impedimento.isEmpty() ? QStringLiteral("Apto")
                                                                              : QStringLiteral("Inapto")));
    txtData->setText(impedimento);
    txtBanco->setText(coluna(4));
}

void frmConWSCDI::cmdConfirmar_Click()
{
    const QString avaliacao = cboAvaliacao->currentText();
    if (avaliacao.isEmpty()) {
        mensagem(QStringLiteral("A avaliação não pode ser vazia!"));
        return;
    }
    // Inapto needs both the bank and a real calendar date: 31/02/2021 does not parse and is
    // refused. Otherwise resultado() would drop date and bank and leave a deferral without its
    // origin.
    if (avaliacao == QLatin1String("Inapto") && (txtBanco->text().isEmpty() || !dataValida(txtData->text()))) {
        mensagem(QStringLiteral("A Data e o Banco de Sangue não podem ser vazia para doadores inaptos!"));
        return;
    }
    // Apto is refused when date and bank are both filled, as after choosing a deferred row and
    // switching the evaluation by hand. A bank alone passes, and resultado() leaves it out for
    // want of a date.
    if (avaliacao == QLatin1String("Apto") && !txtBanco->text().isEmpty() && !txtData->text().isEmpty()) {
        mensagem(QStringLiteral("A Data e o Banco de Sangue não pode ser preenchida para doadores aptos!"));
        return;
    }
    mConfirmado = true;
    hide();
    done(QDialog::Accepted);
}

void frmConWSCDI::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        focusNextChild();
        return;
    case Qt::Key_Escape:
        mConfirmado = false;
        done(QDialog::Rejected);
        return;
    case Qt::Key_F12:
        mConfirmado = false;
        FechaPorTecla(this, event);
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void frmConWSCDI::closeEvent(QCloseEvent *event)
{
    // The title bar's close button comes here and not through keyPressEvent, so the flag has to be
    // lowered here as well.
    mConfirmado = false;
    QDialog::closeEvent(event);
}

int ConclusaoCDI(const QString &cdi, QString *conclusao)
{
    // Four characters tell the outcomes apart: "Inapto - 05/03/2021 - X" is looked up as "Inap"
    // and "Apto" as itself. The date and the bank do not reach the rule.
    const int r = Elegibilidade::VerificaRestricao(QStringLiteral("CDI"), cdi.trimmed().left(4));
    *conclusao = r > 0 ? QStringLiteral("Não") : r == 0 ? QStringLiteral("Sim") : QString();
    return r;
}
