/*
 * Edits one row of RECEPTOR on top of RegisterWindow, which does the loading and saving and calls
 * back into the overrides here. What the user may do is settled in the constructor: one right
 * opens the clinical frame with its stricter checks, another allows adding recipients. The blood
 * group read with the record is kept as a baseline. Validation compares the chosen group with it
 * and asks when existing documents are affected, the save repeats that search inside its
 * transaction, and a finished save renews the baseline. The hooks therefore depend on their order:
 * question before writing, baseline moved only after the write.
 */
#include "transfusion/frmReceptor.h"

#include "controls/CaixaMascarada.h"
#include "controls/CEP.h"
#include "controls/CodeBar128Nox.h"
#include "controls/CursorEspera.h"
#include "controls/DataCombo.h"
#include "controls/FoneCpf.h"
#include "controls/Funcoes.h"
#include "controls/SelectData.h"
#include "controls/frmConCEP.h"
#include "platform/report/Report.h"
#include "session/Permissao.h"
#include "session/RunState.h"
#include "transfusion/TipoDoReceptor.h"

#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>

namespace {

// Tells the base class which table to edit and which queries feed its search and its printed list.
RegisterWindow::Definicao definicao()
{
    RegisterWindow::Definicao d;
    d.legenda = QStringLiteral("Beneficiário");
    d.plural = QStringLiteral("Beneficiários");
    d.tabela = QStringLiteral("RECEPTOR");
    d.marca = QStringLiteral("RECEPTOR");
    d.colunas = QStringLiteral("SELECT * FROM RECEPTOR ");
    d.carregaPorCodigo = true;
    // The inner join on CIDADE here and in the listing below leaves out a recipient whose city
    // code matches no city, so such a row can be found by neither.
    d.pesquisa = QStringLiteral("SELECT RECEPTOR.CODIGO, RECEPTOR.NOME AS \"Nome\", CIDADE.NOME AS \"Cidade\" FROM RECEPTOR "
                                "INNER JOIN CIDADE ON CIDADE.CODIGO=RECEPTOR.CIDADE ");
    // Codes grow past six digits: the text column holds any integer.
    d.listagem = QStringLiteral(
        "SELECT RECEPTOR.CODIGO, RECEPTOR.NOME || '-' || CIDADE.NOME AS RECEPTOR, "
        "CAST(RECEPTOR.CODIGO AS VARCHAR(11)) AS CODIGO FROM RECEPTOR INNER JOIN CIDADE ON "
        "CIDADE.CODIGO=RECEPTOR.CIDADE ORDER BY RECEPTOR.NOME, RECEPTOR.CODIGO ");
    d.recusaListagemVazia = true;
    // The documents named before a change of the group are read again in
    // the save's transaction.
    d.transacao = true;
    return d;
}

const QString kInfo = QStringLiteral("INFORECEPTOR");

} // namespace

frmReceptor::frmReceptor(QWidget *parent)
    : RegisterWindow(definicao(), parent),
      dcbSexo(new DataCombo(this)),
      dcbCidade(new DataCombo(this)),
      dcbTipoSanguineo(new DataCombo(this)),
      chkCampo_0(new QCheckBox(QStringLiteral("Falecido(a)"), this)),
      cmdCEP(new QPushButton(QStringLiteral("..."), this)),
      fraInformacoes(new QGroupBox(this)),
      mskNascimento(new QLineEdit(this)),
      txtObservacoes(new QPlainTextEdit(this)),
      datCidade(new SelectData(this)),
      datTipoSanguineo(new SelectData(this)),
      selSexo(new SelectList(this))
{
    setObjectName(QStringLiteral("frmReceptor"));
    // Read once, before any control is bound, because the frame's bindings, the window height,
    // ValidaDados and tipoMudou all depend on it. Without a permission object the user counts as
    // having no right.
    mInformacoes = gPermissao && gPermissao->Verifica(QStringLiteral("mnuDadLibTraBolsa"), {QStringLiteral("A")});

    dcbSexo->setObjectName(QStringLiteral("dcbSexo"));
    dcbCidade->setObjectName(QStringLiteral("dcbCidade"));
    dcbTipoSanguineo->setObjectName(QStringLiteral("dcbTipoSanguineo"));
    chkCampo_0->setObjectName(QStringLiteral("chkCampo_0"));
    cmdCEP->setObjectName(QStringLiteral("cmdCEP"));
    cmdCEP->setToolTip(QStringLiteral("Clique aqui para busca de CEP"));
    fraInformacoes->setObjectName(QStringLiteral("fraInformações"));
    mskNascimento->setObjectName(QStringLiteral("mskNascimento"));
    CaixaMascarada::aplica(mskNascimento, CaixaMascarada::Data);
    txtObservacoes->setObjectName(QStringLiteral("txtObservacoes"));
    datCidade->setObjectName(QStringLiteral("datCidade"));
    datTipoSanguineo->setObjectName(QStringLiteral("datTipoSanguineo"));
    selSexo->setObjectName(QStringLiteral("selSexo"));

    // The list type is spelled out because the sources are of different classes, SelectData and
    // SelectList, and a bare braced list of them would not deduce a common type. The connection
    // must be set before the Refresh calls further down read anything.
    for (PickerSource *fonte : std::initializer_list<PickerSource *>{datCidade, datTipoSanguineo, selSexo})
        fonte->setConexao(conexao());
    dcbSexo->setRowSource(selSexo, QStringLiteral("SEXO"));
    dcbSexo->setListField(QStringLiteral("LISTVALUE"));
    dcbSexo->setBoundColumn(QStringLiteral("BOUNDVALUE"));
    dcbCidade->setRowSource(datCidade, QStringLiteral("CIDADE"));
    // The list shows group and Rh factor joined in one text, while the bound value is CODIGO;
    // confirmaTipo relies on that when it compares BoundText with the stored code.
    dcbTipoSanguineo->setRowSource(datTipoSanguineo,
                                   QStringLiteral("SELECT CODIGO, GRUPO || '  -  ' || FATOR_RH AS DESCRICAO, "
                                                  "COMPATIBILIDADE FROM TIPO_SANGUINEO"));
    dcbTipoSanguineo->setListField(QStringLiteral("DESCRICAO"));
    dcbTipoSanguineo->setBoundColumn(QStringLiteral("CODIGO"));

    const auto semAcentos = RegraTexto::MaiusculasSemAcentos;
    // The number given to criaCampo is the index by which txtCampo finds the box again: 0 name, 2
    // mother's name, 3 CPF, 4 CNS, 7 to 9 the address. Renumbering a field here means changing
    // ValidaDados, cmdCEP_Click and the CEP handlers too.
    poe(criaCampo(0, QStringLiteral("NOME"), semAcentos), QStringLiteral("Nome"), 0, 0, 3);
    liga(dcbSexo, QStringLiteral("SEXO"));
    poe(dcbSexo, QStringLiteral("Sexo"), 0, 3);
    poe(criaCampo(1, QStringLiteral("RG_CPF"), semAcentos), QStringLiteral("R.G. nº"), 1, 0);
    // Added straight to the grid, so 3 is a grid row and not a row as poe counts them. The direct
    // placements fit two grid rows for each poe row: row 1 ends at grid row 3, row 3 at 7 beside
    // the CEP, and row 6 at 13, which leaves 14 for the frame.
    grade()->addWidget(chkCampo_0, 3, 1);
    poe(criaCampo(2, QStringLiteral("NOME_MAE"), semAcentos), QStringLiteral("Nome da Mãe"), 2, 0, 3);
    QLineEdit *cpf = criaCampo(3, QStringLiteral("CPF"));
    poe(cpf, QStringLiteral("C.P.F. nº"), 2, 3);
    QLineEdit *cep = criaCampo(7, QStringLiteral("CEP"));
    poe(cep, QStringLiteral("CEP"), 3, 0);
    grade()->addWidget(cmdCEP, 7, 1, Qt::AlignLeft);
    poe(criaCampo(8, QStringLiteral("ENDERECO"), semAcentos), QStringLiteral("Endereço"), 4, 0, 3);
    poe(criaCampo(9, QStringLiteral("BAIRRO"), semAcentos), QStringLiteral("Bairro"), 5, 0, 2);
    liga(dcbCidade, QStringLiteral("CIDADE"));
    poe(dcbCidade, QStringLiteral("Cidade"), 5, 2, 2);
    QLineEdit *foneResidencial = criaCampo(10, QStringLiteral("FONE_RESIDENCIAL"));
    QLineEdit *celular = criaCampo(11, QStringLiteral("FONE_CELULAR"));
    poe(foneResidencial, QStringLiteral("Fone Residencial"), 6, 0);
    poe(celular, QStringLiteral("Celular"), 6, 1);
    QLineEdit *cns = criaCampo(4, QStringLiteral("CNS"), semAcentos);
    // The CNS stands with the information frame, but is kept for everyone.
    poe(cns, QStringLiteral("CNS - Cartão Nacional de Saúde nº"), 6, 2, 2);

    auto *info = new QGridLayout(fraInformacoes);
    info->addWidget(new QLabel(QStringLiteral("Data Nascimento"), fraInformacoes), 0, 0);
    info->addWidget(mskNascimento, 1, 0);
    info->addWidget(new QLabel(QStringLiteral("Tipo sanguíneo"), fraInformacoes), 0, 1);
    info->addWidget(dcbTipoSanguineo, 1, 1);
    info->addWidget(new QLabel(QStringLiteral("Observações importantes"), fraInformacoes), 2, 0, 1, 2);
    info->addWidget(txtObservacoes, 3, 0, 1, 2);
    txtObservacoes->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    grade()->addWidget(fraInformacoes, 14, 0, 1, 4);
    fraInformacoes->setVisible(mInformacoes);
    // The three controls are bound only when the frame is visible. For other users they stay
    // unconnected to the record, so their empty contents are not taken for the recipient's data.
    if (mInformacoes) {
        for (const auto &[controle, campo] : {std::pair<QWidget *, const char *>{mskNascimento, "NASCIMENTO"},
                                              {dcbTipoSanguineo, "TIPO_SANGUINEO"},
                                              {txtObservacoes, "OBSERVACOES"}})
            liga(controle, QLatin1String(campo));
    }
    // The CPF and the phones are stored as the reception and the
    // transfusion store them, letters refused as they are typed.
    FoneCpf::caixaCpf(cpf);
    FoneCpf::caixaFone(foneResidencial);
    FoneCpf::caixaFone(celular);
    grade()->setColumnStretch(0, 1);
    grade()->setColumnStretch(2, 1);

    connect(cmdCEP, &QPushButton::clicked, this, &frmReceptor::cmdCEP_Click);
    connect(cep, &QLineEdit::editingFinished, this, &frmReceptor::txtCep_Validate);
    // The signal covers the whole application, so focoMudou filters for the CEP box. Formatting
    // twice does no harm, since a formatted text holds a point and is returned as it is.
    connect(qApp, &QApplication::focusChanged, this, &frmReceptor::focoMudou);

    for (PickerSource *fonte : std::initializer_list<PickerSource *>{datCidade, datTipoSanguineo, selSexo})
        fonte->Refresh();
    resize(720, mInformacoes ? 520 : 330);
    carrega();
    // Set after carrega(), because CarregaDados clears the flag and a load during the opening
    // would undo it.
    const bool incluir = gPermissao && gPermissao->Verifica(QStringLiteral("mnuDadCadReceptor"), {QStringLiteral("I")});
    mSemRegistro = !incluir;
}

// Example: "12345678" splits into "12" and "345678" and gives "12.345-678"; "12345-678" gives the
// same, as the dash is dropped. A short text is padded with zeros on the left of the rest: "123"
// leaves "3", padded to "0003", and becomes "12.0-003". The padding to four guarantees a digit
// before the dash.
QString frmReceptor::formataCEP(const QString &texto)
{
    if (texto.isEmpty() || texto.contains(QLatin1Char('.')))
        return texto;
    // The rest as "0##-###": digits only, at least the three after the dash.
    const QString resto = SoNumeros(texto.mid(2));
    const QString digitos = resto.rightJustified(4, QLatin1Char('0'));
    return texto.left(2) + QLatin1Char('.') + digitos.left(digitos.size() - 3) + QLatin1Char('-') + digitos.right(3);
}

void frmReceptor::txtCep_Validate()
{
    QLineEdit *cep = txtCampo(7);
    const QString novo = cep->text().isEmpty() ? cep->text() : formataCEP(cep->text());
    if (novo != cep->text())
        cep->setText(novo);
}

// antes is null when the focus arrives from outside the application, hence the test before the
// comparison.
void frmReceptor::focoMudou(QWidget *antes, QWidget *)
{
    if (antes && antes == txtCampo(7))
        txtCep_Validate();
}

// Opening an existing recipient lifts the block on saving set for users without the right to add.
void frmReceptor::CarregaDados(int codigo)
{
    mSemRegistro = false;
    RegisterWindow::CarregaDados(codigo);
}

// Returns silently, before any validation, while a user without the right to add has no recipient
// open.
void frmReceptor::Salvar()
{
    if (mSemRegistro)
        return;
    RegisterWindow::Salvar();
}

// A new record starts as not deceased, with the same 0 that aoGravar writes for a cleared box.
void frmReceptor::novoRegistro()
{
    registro()->setValue(QStringLiteral("FALECIDO"), 0);
}

// Any stored value other than null and 0 ticks the box, and a record without a code yet always
// shows it cleared. The group is remembered here as the baseline for tipoMudou.
void frmReceptor::registroMostrado()
{
    const RecordsetPtr rs = registro();
    const QVariant falecido = rs && !rs->Eof() ? rs->value(QStringLiteral("FALECIDO")) : QVariant();
    chkCampo_0->setChecked(codigoAtual() > 0 && !falecido.isNull() && falecido.toInt() != 0);
    mTipoLido = rs && !rs->Eof() ? rs->value(QStringLiteral("TIPO_SANGUINEO")) : QVariant();
}

// Without the new baseline, a second save in the same window would treat the group just stored as
// another change and ask again.
void frmReceptor::gravado()
{
    RegisterWindow::gravado();
    const RecordsetPtr rs = registro();
    mTipoLido = rs && !rs->Eof() ? rs->value(QStringLiteral("TIPO_SANGUINEO")) : QVariant();
}

// Null, empty text and 0 all count as "no group", and text is compared by its number: "3" from the
// combo equals a stored 3, while null against "" is no change. A recipient not yet saved never
// counts as changed.
bool frmReceptor::tipoMudou(const QVariant &tipo) const
{
    const auto codigo = [](const QVariant &v) { return v.isNull() ? 0 : v.toInt(); };
    return mInformacoes && codigoAtual() > 0 && codigo(tipo) != codigo(mTipoLido);
}

// The list is emptied first, so that gravaOutrasLinhas never compares against the answer to an
// earlier question. A failed search stops the save instead of skipping the question, and only Yes
// lets it go on.
bool frmReceptor::confirmaTipo()
{
    const QVariant tipo = dcbTipoSanguineo->BoundText();
    mDocumentosDoTipo.clear();
    if (!tipoMudou(tipo))
        return true;
    DbConnection *db = conexao();
    QString erro;
    if (!db || !TipoDoReceptor::documentos(*db, codigoAtual(), tipo, 0, &mDocumentosDoTipo, &erro)) {
        aviso(erro, QMessageBox::Critical);
        return false;
    }
    if (mDocumentosDoTipo.isEmpty())
        return true;
    return aviso(TipoDoReceptor::pergunta(txtCampo(0)->text(), TipoDoReceptor::texto(*db, mTipoLido),
                                          TipoDoReceptor::texto(*db, tipo), mDocumentosDoTipo),
                 QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
           == QMessageBox::Yes;
}

// The CEP is formatted first because a save may start while its box still has the focus. The first
// failure found is the one reported. The question about the group comes last, so it is asked only
// about data that passed every other check.
bool frmReceptor::ValidaDados()
{
    txtCep_Validate();
    QLineEdit *nome = txtCampo(0);
    QString falha;
    if (nome->text().trimmed().isEmpty())
        falha = QStringLiteral("Nome não pode ser vazio!");
    else if (dcbSexo->currentText().trimmed().isEmpty())
        falha = QStringLiteral("Sexo não pode ser vazio!");
    else if (dcbCidade->currentText().trimmed().isEmpty())
        falha = QStringLiteral("Cidade não pode ser vazio!");
    if (falha.isEmpty()) {
        nome->setText(nome->text().trimmed());
        // These checks apply only to users who see the frame; others can save without a mother's
        // name or CPF. The CNS may stay empty, but is checked once filled in.
        if (mInformacoes) {
            const QString cns = txtCampo(4)->text().trimmed();
            if (!DataNascimentoValida(mskNascimento->text()))
                falha = QStringLiteral("Data de nascimento inválida!");
            else if (txtCampo(2)->text().trimmed().isEmpty())
                falha = QStringLiteral("Nome da Mãe não pode ser vazio!");
            else if (txtCampo(3)->text().trimmed().isEmpty())
                falha = QStringLiteral("CPF não pode ser vazio!");
            else if (!ValidaCPF(txtCampo(3)->text()))
                falha = QStringLiteral("CPF inválido!");
            else if (!cns.isEmpty() && !ValidaCNS(cns))
                falha = QStringLiteral("Número da CNS inválido!");
        }
    }
    if (!falha.isEmpty()) {
        aviso(falha, QMessageBox::Critical);
        return false;
    }
    return confirmaTipo();
}

void frmReceptor::aoGravar()
{
    // Every reader tests the deceased flag for -1.
    registro()->setValue(QStringLiteral("FALECIDO"), chkCampo_0->isChecked() ? -1 : 0);
    // Still compares with the group loaded, since gravado moves the baseline only later.
    if (tipoMudou(registro()->value(QStringLiteral("TIPO_SANGUINEO"))))
        TipoDoReceptor::nomeiaQuemAltera(*registro(), QStringLiteral("Cadastro de Beneficiário"));
}

bool frmReceptor::gravaOutrasLinhas(DbConnection &db, QString *erro)
{
    // What was asked must still be all there is: another workstation may
    // have saved a transfusion of his while the question was open.
    if (!tipoMudou(registro()->value(QStringLiteral("TIPO_SANGUINEO"))))
        return true;
    QStringList agora;
    if (!TipoDoReceptor::documentos(db, codigoAtual(), registro()->value(QStringLiteral("TIPO_SANGUINEO")), 0, &agora,
                                    erro))
        return false;
    // The lists must match in content and order. If the question named two documents and a third
    // was saved meanwhile, or none was found and one exists now, the save fails with a message and
    // the user has to decide again.
    if (agora == mDocumentosDoTipo)
        return true;
    *erro = TipoDoReceptor::mudouDuranteAPergunta();
    return false;
}

// Headings for the two columns of the listing query, name with city and code.
void frmReceptor::preparaRelatorio(Report &relatorio, bool)
{
    relatorio.setTextObject(QStringLiteral("Coluna1"), QStringLiteral("Receptor - Cidade"));
    relatorio.setTextObject(QStringLiteral("Coluna2"), QStringLiteral("Código"));
}

// The lambda makes the address search run as a modal dialog over this window.
void frmReceptor::cmdCEP_Click()
{
    frmConCEP::buscaEndereco(this, txtCampo(7), txtCampo(8), txtCampo(9), dcbCidade, [](QDialog &dlg) { dlg.exec(); });
}
