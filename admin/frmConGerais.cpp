/*
 * Edits the CONFIGURACAO row of the logged-in unit through a Binder that ties each box, combo and
 * the logo to a column. The constructor builds the controls, gives the combos their lists, then
 * loads the row; Salvar moves the boxes into the row, writes it and loads it again. A picture goes
 * through carregaImagem into the bound label and reaches the database only with Salvar. The
 * release cut-off lies outside this path: it is read from its own table, shown in a label and
 * changed in frmCorteLiberacao.
 */
#include "admin/frmConGerais.h"
#include "session/ConflitoGravacao.h"

#include "admin/Seguranca.h"
#include "admin/frmCorteLiberacao.h"
#include "controls/DataCombo.h"
#include "controls/ExigeDireito.h"
#include "controls/FoneCpf.h"
#include "controls/SelectData.h"
#include "session/Conexao.h"
#include "session/FrameServices.h"
#include "session/Mensagens.h"
#include "session/RunState.h"

#include <QAction>
#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

const QString kChave = QStringLiteral("mnuParConGerais");
const QString kCaption = QStringLiteral("Configurações Gerais");
/** The logo goes into every unit header and label: a small picture. */
constexpr qint64 kTamanhoMaximoImagem = 2 * 1024 * 1024;

// Describes one bound text box. indice is its place in txtCampo and in its object name, and also
// selects the box's special treatment, so it cannot be renumbered alone.
struct Campo
{
    int indice;
    const char *coluna;
    const char *rotulo;
    int tamanho; ///< 0: the column's own
};

// The order here is the order on screen, from top to bottom, and is independent of indice. The
// indexes must cover 0 to 18 once each, because txtCampo has 19 places and montaTela fills them
// only from this table. An index of 19 would write past its end.
constexpr Campo kCampos[] = {
    {0, "NOME_FANTASIA", "Nome Fantasia do Banco de Sangue", 0},
    {12, "NOME_FANTASIA_HOSPITAL", "Nome Fantasia do Hospital", 0},
    {1, "RAZAO_SOCIAL", "Razão Social", 0},
    {2, "ENDERECO", "Endereço", 0},
    {3, "CEP", "CEP", 10},
    {4, "TELEFONE", "Telefone", 0},
    {8, "FAX", "Fax", 0},
    {9, "E_MAIL", "E-mail", 0},
    {10, "CNPJ", "CNPJ", 0},
    {11, "INSCRICAO_ESTADUAL", "Inscrição estadual", 0},
    {13, "NR_LFB", "Número da unidade no sistema LFB", 0},
    {16, "NR_IMUNOLAB", "Número no sistema IMUNOLAB", 0},
    {17, "NR_ETIQ_COLETA", "Número de Etiquetas da Coleta", 0},
    {18, "PESO_KIT_AFERESE", "Peso do Kit de Aférese", 0},
    {5, "DECLARACAO_DOADOR", "Declaração do Doador", 0},
    {6, "INSTRUCAO_BOLSA", "Instruções para Etiqueta da Bolsa", 0},
    {7, "SOROLOGIA_BOLSA", "Sorologias Identificadas na Etiqueta da Bolsa", 0},
    {14, "VALIDADE_POOL", "Pool:", 0},
    {15, "VALIDADE_BENEFICIAMENTO", "Beneficiamento:", 0},
};

// Decides which widget class montaTela creates, so code that casts an entry of txtCampo must
// follow the same range.
bool multiLinha(int i)
{
    return i >= 5 && i <= 7;
}

/** The unit's phone and fax, stored in the form of every other phone. */
bool fone(int i)
{
    return i == 4 || i == 8;
}

} // namespace

frmConGerais::frmConGerais(QWidget *parent)
    : DataWindow(parent)
{
    setObjectName(QStringLiteral("frmConGerais"));
    setWindowTitle(kCaption);
    setChavePermissao(kChave);
    defineComandos({DocCommand::Salvar});
    // Enter moves on, but for the memo boxes, which take it as a new line.
    setEnterAvanca(true);
    // Has to come first: the data sources, combos, label and button used below are created there.
    montaTela();

    for (SelectData *fonte : {datCidade, datAgencia, datMedico}) {
        if (gConexao)
            fonte->setConexao(gConexao->Ativa());
    }
    // Each combo shows the list field and stores the bound column, so the unit's row keeps a
    // CODIGO while the user reads a name.
    dacCampo->setRowSource(datCidade, QStringLiteral("CIDADE"));
    dacCampo->setListField(QStringLiteral("CIDADE"));
    dacCampo->setBoundColumn(QStringLiteral("CODIGO"));
    dcbAgencia->setRowSource(
        datAgencia, QStringLiteral("SELECT CODIGO, CODIGO_SHT || ' - ' || NOME AS NOME FROM AGENCIA"));
    dcbAgencia->setListField(QStringLiteral("NOME"));
    dcbAgencia->setBoundColumn(QStringLiteral("CODIGO"));
    dcbMedicoResponsavel->setRowSource(
        datMedico, QStringLiteral("SELECT CODIGO, NOME || ' - CRM: ' || CASE WHEN CRM IS NULL THEN '' ELSE CRM END "
                                  "AS NOME FROM MEDICO ORDER BY NOME ASC"));
    dcbMedicoResponsavel->setListField(QStringLiteral("NOME"));
    dcbMedicoResponsavel->setBoundColumn(QStringLiteral("CODIGO"));

    // A QLabel has no clicked signal, so the click on the logo is caught in eventFilter.
    imgCampo->installEventFilter(this);
    connect(cmdCorteLiberacao, &QPushButton::clicked, this, &frmConGerais::cmdCorteLiberacao_Click);
    // Loaded after the combos know their lists and columns, so that the stored codes can be
    // matched to a text.
    CarregaDados();
    mostraCorteLiberacao();
}

frmConGerais::~frmConGerais() = default;

void frmConGerais::montaTela()
{
    auto *grade = new QGridLayout(this);
    int linha = 0;
    for (const Campo &c : kCampos) {
        QWidget *caixa;
        if (multiLinha(c.indice)) {
            auto *texto = new QPlainTextEdit(this);
            // Without this, Tab would be typed into the memo box instead of moving to the next
            // control.
            texto->setTabChangesFocus(true);
            texto->setMaximumHeight(70);
            caixa = texto;
        } else {
            auto *texto = new QLineEdit(this);
            if (c.tamanho > 0)
                texto->setMaxLength(c.tamanho);
            if (fone(c.indice))
                FoneCpf::caixaFone(texto);
            caixa = texto;
        }
        caixa->setObjectName(QStringLiteral("txtCampo_%1").arg(c.indice));
        txtCampo[c.indice] = caixa;
        const QString rotulo = QString::fromUtf8(c.rotulo);
        grade->addWidget(new QLabel(rotulo, this), linha, 0);
        grade->addWidget(caixa, linha, 1, 1, 2);
        // The two validities, VALIDADE_POOL and VALIDADE_BENEFICIAMENTO, are entered in hours; the
        // unit stands in a column of its own, to the right of the box.
        if (c.indice == 14 || c.indice == 15)
            grade->addWidget(new QLabel(QStringLiteral("Horas"), this), linha, 3);
        // Binding happens in the same pass that creates the box, so a new entry in kCampos is
        // loaded and saved with no further code.
        mBinder.liga(caixa, QString::fromLatin1(c.coluna), rotulo);
        ++linha;
    }

    datCidade = new SelectData(this);
    datCidade->setObjectName(QStringLiteral("datCidade"));
    datCidade->setSqlOrderBy(QStringLiteral("CIDADE.NOME, ESTADO.SIGLA "));
    datAgencia = new SelectData(this);
    datAgencia->setObjectName(QStringLiteral("datAgencia"));
    datMedico = new SelectData(this);
    datMedico->setObjectName(QStringLiteral("datMedico"));

    dacCampo = new DataCombo(this);
    dacCampo->setObjectName(QStringLiteral("dacCampo"));
    dcbAgencia = new DataCombo(this);
    dcbAgencia->setObjectName(QStringLiteral("dcbAgencia"));
    dcbMedicoResponsavel = new DataCombo(this);
    dcbMedicoResponsavel->setObjectName(QStringLiteral("dcbMedicoResponsavel"));
    const std::pair<DataCombo *, const char *> combos[] = {
        {dacCampo, "Cidade"}, {dcbAgencia, "Agência Transfusional"}, {dcbMedicoResponsavel, "Médico(a) Responsável"}};
    // Matched by position with combos above: index 1 binds dcbAgencia to AGENCIA. Reordering one
    // array without the other would save codes in the wrong columns.
    const char *colunas[] = {"CIDADE", "AGENCIA", "MEDICO"};
    for (int i = 0; i < 3; ++i) {
        const QString rotulo = QString::fromUtf8(combos[i].second);
        grade->addWidget(new QLabel(rotulo, this), linha, 0);
        grade->addWidget(combos[i].first, linha, 1, 1, 2);
        mBinder.liga(combos[i].first, QString::fromLatin1(colunas[i]), rotulo);
        ++linha;
    }

    imgCampo = new QLabel(this);
    imgCampo->setObjectName(QStringLiteral("imgCampo"));
    imgCampo->setFrameShape(QFrame::Box);
    imgCampo->setScaledContents(true);
    imgCampo->setFixedSize(160, 100);
    imgCampo->setAccessibleName(QStringLiteral("Slogan"));
    imgCampo->setToolTip(QStringLiteral("Clique aqui para alterar a imagem"));
    // Spans the first four rows in column 4, to the right of the "Horas" labels, so it takes no
    // row from linha.
    grade->addWidget(imgCampo, 0, 4, 4, 1);
    mBinder.liga(imgCampo, QStringLiteral("SLOGAN"));

    auto *liberacao = new QGroupBox(QStringLiteral("Liberação (todas as unidades)"), this);
    auto *linhaCorte = new QHBoxLayout(liberacao);
    lblCorteLiberacao = new QLabel(liberacao);
    lblCorteLiberacao->setObjectName(QStringLiteral("lblCorteLiberacao"));
    cmdCorteLiberacao = new QPushButton(QStringLiteral("Data de corte..."), liberacao);
    cmdCorteLiberacao->setObjectName(QStringLiteral("cmdCorteLiberacao"));
    linhaCorte->addWidget(new QLabel(QStringLiteral("Data de corte da liberação:"), liberacao));
    linhaCorte->addWidget(lblCorteLiberacao, 1);
    linhaCorte->addWidget(cmdCorteLiberacao);
    grade->addWidget(liberacao, linha, 0, 1, 3);
}

void frmConGerais::mostraCorteLiberacao()
{
    // With no connection or no value the variant is null, toDate gives an invalid date and its
    // text is empty, so the label is left blank.
    const QVariant corte = gConexao ? gConexao->Ativa()->scalar(
                                          QStringLiteral("SELECT DATA FROM CORTE_LIBERACAO WHERE CODIGO=1"))
                                    : QVariant();
    lblCorteLiberacao->setText(corte.toDate().toString(QStringLiteral("dd/MM/yyyy")));
}

void frmConGerais::cmdCorteLiberacao_Click()
{
    // The window shows it to whoever may see the settings; a change needs the
    // right to change them and is the administrator's alone.
    if (!exigeDireito(*this, QStringLiteral("C")))
        return;
    // A null connection is accepted here: the dialog then falls back on ConexaoPrincipal().
    frmCorteLiberacao janela(this, gConexao ? gConexao->Ativa() : nullptr);
    // Shown here as soon as it changes, while its window is still open.
    connect(&janela, &frmCorteLiberacao::corteLido, this, [this](const QDate &corte) {
        lblCorteLiberacao->setText(corte.toString(QStringLiteral("dd/MM/yyyy")));
    });
    janela.exec();
    // Read once more after the dialog closes, so the label shows the stored date however the
    // dialog ended.
    mostraCorteLiberacao();
}

void frmConGerais::CarregaDados()
{
    RecordsetPtr rs = gConexao ? gConexao->Ativa()->openRecordset(
                                     QStringLiteral("SELECT * FROM CONFIGURACAO  WHERE SISTEMA=?"), {int(gUnidade)})
                               : RecordsetPtr();
    // Returns before setRecordset, so after a failed read the binder keeps the record set it had.
    // On the first load that is none, and Salvar then does nothing.
    if (!rs) {
        Mensagens::show(this, QMessageBox::Information, QStringLiteral("Acesso a registros"),
                        QStringLiteral("Falha de leitura de registros!\n")
                            + (gConexao ? gConexao->Ativa()->lastError() : QString()));
        return;
    }
    if (rs->RecordCount() == 0) {
        // Keyed by the unit: the certificate and processing read the row by
        // CODIGO, everything else by SISTEMA.
        rs->AddNew();
        // The new row exists only in the record set until Salvar calls UpdateBatch; opening and
        // closing the window creates nothing in the database. Both keys take the unit's code, so
        // unit 3 gets SISTEMA 3 and CODIGO 3.
        rs->setValue(QStringLiteral("SISTEMA"), int(gUnidade));
        rs->setValue(QStringLiteral("CODIGO"), int(gUnidade));
    } else {
        rs->MoveFirst();
    }
    // A save writes only the boxes changed here, never over what another
    // workstation stored since this load.
    rs->setGuardaLido(true);
    mBinder.setRecordset(rs);
    mBinder.carrega();
}

void frmConGerais::Salvar()
{
    RecordsetPtr rs = mBinder.recordset();
    if (!rs)
        return;
    QString erro;
    // Nothing is sent to the database yet: grava passes the boxes' contents to the row. When it
    // refuses one, its message is shown and the focus goes to the control it names, with the other
    // entries left as typed.
    if (!mBinder.grava(&erro)) {
        Mensagens::show(this, QMessageBox::Information, kCaption, erro);
        if (QWidget *w = mBinder.controleComErro())
            w->setFocus();
        return;
    }
    // Asked before UpdateBatch, since the failure branch needs to know what the row was when the
    // save began.
    const bool novo = rs->isNewRow();
    if (!rs->UpdateBatch()) {
        // Taken before the count query below runs, so the message shown is about the failed save.
        const QString falha = rs->lastError();
        // Another workstation may have created this unit's row meanwhile:
        // that row is the one to edit.
        if (novo && gConexao
            && gConexao->Ativa()->scalar(QStringLiteral("SELECT COUNT(*) FROM CONFIGURACAO WHERE SISTEMA=?"),
                                         {int(gUnidade)}).toInt() > 0) {
            Mensagens::show(this, QMessageBox::Information, kCaption,
                            QStringLiteral("As configurações desta unidade foram gravadas em outra estação de "
                                           "trabalho enquanto esta janela estava aberta. Elas foram carregadas; "
                                           "refaça as suas alterações sobre elas."));
            // Replaces the row that could not be inserted with the stored one. The next Salvar
            // then updates that row, and what was typed here gives way to its values, as the
            // message says.
            CarregaDados();
            return;
        }
        // The text depends on the cause: with no column reported as changed since the reading, the
        // error text of the save is put into words; otherwise the binder builds the message about
        // the changed fields.
        Mensagens::show(this, QMessageBox::Information, kCaption,
                        rs->alteradosDesdeALeitura().isEmpty() ? ConflitoGravacao::texto(falha)
                                                               : mBinder.erroDaGravacao());
        return;
    }
    // Starts again from the stored row, so a later save is compared with the values as they are
    // now, and a row just inserted is no longer treated as new.
    CarregaDados();
}

bool frmConGerais::carregaImagem(const QString &arquivo)
{
    // Shows the reason and returns false, so each check below can refuse in one statement. A
    // refusal leaves the current picture untouched, because the label is set only at the end.
    auto recusa = [this](const QString &texto) {
        Mensagens::show(this, QMessageBox::Information, kCaption, texto);
        return false;
    };
    const QFileInfo info(arquivo);
    if (!info.isFile())
        return recusa(QStringLiteral("Não foi possível ler o arquivo escolhido!"));
    // Checked before readAll, so a huge file is never brought into memory. The limit itself
    // passes: 2097152 bytes are accepted, 2097153 are refused.
    if (info.size() > kTamanhoMaximoImagem)
        return recusa(QStringLiteral("A imagem deve ter no máximo 2 MB!"));
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        return recusa(QStringLiteral("Não foi possível ler o arquivo escolhido!"));
    const QByteArray bytes = f.readAll();
    // Judged by its content, not its name: printouts must be able to draw it.
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader leitor(&buffer);
    const QByteArray formato = leitor.format();
    // The format is recognised from the first bytes, and read() then decodes the picture. Both
    // tests are needed: a PNG named .jpg fails the first, and a JPEG with a valid start but an
    // undecodable body fails the second.
    if ((formato != "jpeg" && formato != "gif") || leitor.read().isNull())
        return recusa(QStringLiteral("O arquivo escolhido não é uma imagem JPEG ou GIF!"));
    // The file's own bytes are stored, not the decoded image, so nothing is lost by compressing it
    // again.
    return Binder::setImagem(imgCampo, bytes);
}

void frmConGerais::imgCampo_Click()
{
    FrameServices *frame = FrameServices::instance();
    QString arquivo;
    // Cancelling the file choice, or having no frame, leaves the logo as it is.
    if (!frame || !frame->DefineArquivo(QStringLiteral("Abrir.."), arquivo, QStringLiteral("*.jpg;*.gif"), true)
        || arquivo.isEmpty())
        return;
    carregaImagem(arquivo);
}

bool frmConGerais::eventFilter(QObject *watched, QEvent *event)
{
    // Acts on the release of the left button over the logo and consumes that event. Everything
    // else goes on to DataWindow, whose own handling must not be cut off.
    if (watched == imgCampo && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        imgCampo_Click();
        return true;
    }
    return DataWindow::eventFilter(watched, event);
}

void frmConGerais::aoAtivar()
{
    // The window offers only Salvar: new, open and delete stay off while it
    // is active, whatever the module grants (the user's rights themselves are
    // left as they are); the menu's close still closes it.
    for (const char *nome : {"mnuArqNovo", "mnuArqAbrir", "mnuArqExcluir"})
        HabilitaItem(QString::fromLatin1(nome), false);
    for (const char *chave : {"botNovo", "botAbrir", "botExcluir"})
        HabilitaBotao(QString::fromLatin1(chave), false);
    // The city's code is kept across the refresh, because reading the list again may drop the
    // selection. The list is renewed at each activation, so cities registered meanwhile in another
    // window can be chosen.
    const QVariant cidade = dacCampo->BoundText();
    datCidade->Refresh();
    dacCampo->setBoundText(cidade);
}

void frmConGerais::aoFechar()
{
    if (FrameServices *frame = FrameServices::instance())
        frame->PermissaoMenuBotoes(QString());
}
