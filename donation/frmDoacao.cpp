/*
 * The reception window of a donation: it finds or starts a donor, applies the age and interval
 * rules, and edits donation, donor and photo as three rows bound to the controls. Novo and Abrir
 * choose what to show and AtualizaDados loads it; Salvar moves the controls into the rows, and
 * gravaTudo stores donor, donation and history in one transaction, with the photo following in its
 * own database. mCodigo and mCodigoFK tell which donation and donor are open; below 1 means not
 * stored yet. AtualizaBotoes sets the frame's commands from the phase shown.
 */
#include "donation/frmDoacao.h"
#include "donation/FotoDoador.h"
#include "controls/QuemFez.h"
#include "session/ConflitoGravacao.h"

#include "controls/CaixaMascarada.h"
#include "controls/CursorEspera.h"
#include "controls/DataCombo.h"
#include "controls/ExigeDireito.h"
#include "controls/Funcoes.h"
#include "controls/ReportOutput.h"
#include "controls/RegistroDoador.h"
#include "controls/SelectData.h"
#include "controls/frmConCEP.h"
#include "donation/CamposDoador.h"
#include "donation/DocumentosDoador.h"
#include "donation/Elegibilidade.h"
#include "donation/LaudoDoador.h"
#include "donation/DataDoacao.h"
#include "donation/LiberaCarteira.h"
#include "donation/frmConWSCDI.h"
#include "donation/frmHisDoacao.h"
#include "donation/frmSearchDoadorDoacao.h"
#include "donation/frmWebCam.h"
#include "platform/report/Report.h"
#include "session/Conexao.h"
#include "session/FBDataProvider.h"
#include "session/FrameServices.h"
#include "session/Mensagens.h"
#include "session/Permissao.h"
#include "session/RunState.h"

#include <QAction>
#include <QComboBox>
#include <QDate>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

const QString frmDoacao::Chave = QStringLiteral("mnuDadDoacao");

// The window's own dialogs are run through this function, so it can be replaced to drive them
// without a user. A replacement must return only when the dialog is finished, because the callers
// read the chosen row, photo or outcome straight afterwards.
std::function<void(QDialog &)> frmDoacao::exibeModal = [](QDialog &dlg) { dlg.exec(); };

namespace {

// Every column that mBDoacao binds, or that a load or save sets by name, has to be in this list. A
// code of -1 matches no row, which gives a new donation an empty recordset with the right columns
// for AddNew.
const QString SqlDoacao = QStringLiteral(
    "SELECT CODIGO, PRIMEIRA_VEZ, ENVIAR_CARTEIRA, FASE,DOADOR,NUMERO,DATA,RECEPTOR,CONSULTA_CDI,DOCUMENTO,"
    "DOCUMENTO_TIPO,ORGAO_EMISSOR, DOCUMENTO_ESTADO, CATEGORIA, ALTURA FROM DOACAO  WHERE CODIGO=?");
const QString SqlDoador = QStringLiteral("SELECT * FROM DOADOR  WHERE CODIGO=?");
const QString SqlFoto = QStringLiteral("SELECT CODIGO,FOTO FROM DOADOR  WHERE CODIGO=?");
// The same words stand as literals in the delete of excluiAntesDaTriagem and in motivosParaManter.
// If the phase is ever renamed, all three have to change together, or receptions could no longer
// be deleted.
const QString FaseInicial = QStringLiteral("Aguardando Entrevista");
const QString Encerrada = QStringLiteral("Encerrada");
const QString Formato = QStringLiteral("dd/MM/yyyy");
/** The reception's own numbering of the social-name and e-mail boxes. */
constexpr CamposDoador::Caixas CaixasDaRecepcao{Recepcao::NomeSocial, Recepcao::Email};

// Novo reads the chosen row by position: 0 is the code and 2 the birth date from here, and 7 is
// the sex, the last of the four extra columns that follow these four. Adding or moving a column in
// either text means correcting those numbers.
const QString SqlPesquisaDoador = QStringLiteral(
    "SELECT DOADOR.CODIGO, DOADOR.NOME AS \"Nome do Doador\", DOADOR.NASCIMENTO AS \"Nascimento\", ")
    + RegistroDoador::sql() + QStringLiteral(" AS \"Registro\" FROM DOADOR INNER JOIN CIDADE ON "
    "CIDADE.CODIGO=DOADOR.NATURALIDADE ORDER BY DOADOR.NOME, DOADOR.NASCIMENTO, DOADOR.MAE ");
const QString ExtrasPesquisaDoador = QStringLiteral(
    " DOADOR.MAE AS \"Nome da mãe\", DOADOR.PAI AS \"Nome do Pai\", CIDADE.NOME AS \"Naturalidade\", "
    "DOADOR.SEXO AS \"Sexo\" ");
const QString SqlPesquisaDoacao = QStringLiteral(
    "SELECT DOACAO.CODIGO, DOADOR.NOME AS \"Nome do Doador\", DOADOR.NASCIMENTO AS \"Nascimento\", "
    "DOACAO.NUMERO AS \"Nº da Triagem\", DOACAO.DATA AS \"Data Doação\" FROM DOACAO INNER JOIN CAUSA_REJEICAO ON "
    "CAUSA_REJEICAO.CODIGO=DOACAO.CAUSA_REJEICAO INNER JOIN DOADOR ON DOACAO.DOADOR=DOADOR.CODIGO ORDER BY "
    "DOADOR.NOME, DOACAO.DATA DESC");
const QString ExtrasPesquisaDoacao =
    QStringLiteral("DOACAO.FASE AS \"Situação\", CAUSA_REJEICAO.DESCRICAO AS \"Causa de Rejeição\"");


} // namespace

// The order of the body matters: the control arrays are filled first, because layout, bindings and
// event filters use their elements; the pickers then get their connection and sources; and only at
// the very end are the lists read. No donation is loaded here, so mRsDoacao is still null until
// Novo or Abrir, and Salvar refuses to work.
frmDoacao::frmDoacao(QWidget *parent)
    : DataWindow(parent),
      txtNumero(novo<QLineEdit>(this, QStringLiteral("txtNumero"))),
      mskDataDoacao(CaixaMascarada::nova(this, QStringLiteral("mskDataDoacao"), CaixaMascarada::Data)),
      dcbCategoria(novo<DataCombo>(this, QStringLiteral("dcbCategoria"))),
      dcbEnviarCarteira(novo<DataCombo>(this, QStringLiteral("dcbEnviarCarteira"))),
      dcbBeneficiario(novo<DataCombo>(this, QStringLiteral("dcbBeneficiario"))),
      lblCDI(novo<QLineEdit>(this, QStringLiteral("lblCDI"))),
      lblFase(novo<QLabel>(this, QStringLiteral("lblFase"), FaseInicial)),
      labUltimaDoacao(novo<QLabel>(this, QStringLiteral("labUltimaDoacao"), QStringLiteral("00/00/0000"))),
      dcbTipoDocumento(novo<DataCombo>(this, QStringLiteral("dcbTipoDocumento"))),
      dcbDocumentoUF(novo<DataCombo>(this, QStringLiteral("dcbDocumentoUF"))),
      dcbOrgaoEmissor(novo<DataCombo>(this, QStringLiteral("dcbOrgaoEmissor"))),
      txtCodigoNr(novo<QLineEdit>(this, QStringLiteral("txtCodigoNr"))),
      txtCodigoAno(novo<QLineEdit>(this, QStringLiteral("txtCodigoAno"))),
      mskDataNascimento(CaixaMascarada::nova(this, QStringLiteral("mskDataNascimento"), CaixaMascarada::Data)),
      lblIniciais(novo<QLabel>(this, QStringLiteral("lblIniciais"))),
      imgCampo(novo<QLabel>(this, QStringLiteral("imgCampo"))),
      dcbNaturalidade(novo<DataCombo>(this, QStringLiteral("dcbNaturalidade"))),
      dcbPais(novo<DataCombo>(this, QStringLiteral("dcbPais"))),
      dcbProfissao(novo<DataCombo>(this, QStringLiteral("dcbProfissao"))),
      dcbCidade(novo<DataCombo>(this, QStringLiteral("dcbCidade"))),
      cmdCEP(new QPushButton(QStringLiteral("..."), this)),
      datBeneficiario(new SelectData(this)),
      datDocumentoUF(new SelectData(this)),
      datOrgaoEmissor(new SelectData(this)),
      selEnviarCarteira(new SelectList(this)),
      selCategoria(new SelectList(this)),
      selDocumentoTipo(new SelectList(this)),
      mFontes(this)
{
    setObjectName(QStringLiteral("frmDoacao"));
    setWindowTitle(QStringLiteral("Recepção de Doadores"));
    setChavePermissao(Chave);
    QuemFez::registra(this, QStringLiteral("quem fez a recepção (o histórico da doação)"));
    setEnterAvanca(true);
    defineComandos({DocCommand::Novo, DocCommand::Abrir, DocCommand::Salvar, DocCommand::Excluir,
                    DocCommand::Imprimir, DocCommand::ConsultarCDI, DocCommand::ConsultarHistorico,
                    DocCommand::EmitirCarteira, DocCommand::EmitirCarEnvCarDoacao, DocCommand::EmitirLaudo,
                    DocCommand::EmitirAtestado, DocCommand::ImprimirEtiquetaDoador});

    for (int i = 0; i < int(txtCampo.size()); ++i)
        txtCampo[size_t(i)] = novo<QLineEdit>(this, QStringLiteral("txtCampo(%1)").arg(i));
    for (int i = 0; i < int(dcbCampo.size()); ++i)
        dcbCampo[size_t(i)] = novo<DataCombo>(this, QStringLiteral("dcbCampo(%1)").arg(i));
    const char *const dicas[] = {"Incluir BENEFICIÁRIO",   "Incluir PROFISSÃO", "Incluir CIDADE",
                                 "Incluir CIDADE ",        "Alterar a CIDADE selecionada",
                                 "Alterar CIDADE selecionada"};
    // The index is the button's meaning: 0 to 3 open a register to add an entry and show "+", 4
    // and 5 open the city already chosen and show "...". The tips here and the two tables in
    // cmdRefresh_Click follow the same order.
    for (int i = 0; i < int(cmdRefresh.size()); ++i) {
        auto *b = new QPushButton(i == 4 || i == 5 ? QStringLiteral("...") : QStringLiteral("+"), this);
        b->setObjectName(QStringLiteral("cmdRefresh(%1)").arg(i));
        b->setToolTip(QString::fromUtf8(dicas[i]));
        cmdRefresh[size_t(i)] = b;
        connect(b, &QPushButton::clicked, this, [this, i] { cmdRefresh_Click(i); });
    }
    cmdCEP->setObjectName(QStringLiteral("cmdCEP"));
    cmdCEP->setToolTip(QStringLiteral("Clique aqui para busca de CEP"));
    txtNumero->setReadOnly(true);
    // Until the query is made its heading says so, rather than heading nothing.
    lblCDI->setReadOnly(true);
    lblCDI->setFocusPolicy(Qt::NoFocus);
    lblCDI->setPlaceholderText(QStringLiteral("não realizada (Arquivo > SHTWeb, Ctrl+F6)"));
    imgCampo->setToolTip(QStringLiteral("Clique aqui para alterar a imagem"));
    imgCampo->setScaledContents(true);
    imgCampo->setMinimumSize(96, 120);
    QFont negrito = lblFase->font();
    negrito.setBold(true);
    lblFase->setFont(negrito);
    txtCodigoNr->setFont(negrito);
    txtCodigoAno->setFont(negrito);

    // Layout: donation on top, document, donor, address.
    auto *grade = new QGridLayout(this);
    int linha = 0;
    // Puts a label in the current row and its control in the row below, so a band of fields takes
    // two grid rows and linha grows by 2 after it. It reads linha by reference, which is why the
    // buttons placed by hand use linha + 1 to stand beside the controls.
    auto par = [&](const QString &rotulo, QWidget *w, int col, int span = 1) {
        grade->addWidget(new QLabel(rotulo, this), linha, col);
        grade->addWidget(w, linha + 1, col, 1, span);
    };
    par(QStringLiteral("Número"), txtNumero, 0);
    par(QStringLiteral("Data"), mskDataDoacao, 1);
    par(QStringLiteral("Tipo da Doação"), dcbCategoria, 2);
    par(QStringLiteral("Enviar carteira"), dcbEnviarCarteira, 3);
    par(QStringLiteral("Última doação"), labUltimaDoacao, 4);
    par(QStringLiteral("Consulta de Impedimentos SHT"), lblCDI, 5);
    linha += 2;
    par(QStringLiteral("Beneficiário"), dcbBeneficiario, 0, 4);
    grade->addWidget(cmdRefresh[0], linha + 1, 4);
    grade->addWidget(lblFase, linha + 1, 5);
    linha += 2;
    par(QStringLiteral("Tipo"), dcbTipoDocumento, 0);
    par(QStringLiteral("Número"), txtCampo[6], 1);
    par(QStringLiteral("UF"), dcbDocumentoUF, 2);
    par(QStringLiteral("Órgão Expedidor"), dcbOrgaoEmissor, 3, 2);
    linha += 2;
    CamposDoador::poeIdentificacao(*this, grade, linha, CaixasDaRecepcao);
    // Four rows, not two, are left for the identification block that CamposDoador lays out. If
    // that block gets taller, this step must grow too, or the parents' names would be laid over
    // it.
    linha += 4;
    par(QStringLiteral("Pai"), txtCampo[1], 0, 2);
    par(QStringLiteral("Mãe"), txtCampo[2], 2, 3);
    linha += 2;
    par(QStringLiteral("Naturalidade"), dcbNaturalidade, 0, 2);
    grade->addWidget(cmdRefresh[3], linha + 1, 2);
    grade->addWidget(cmdRefresh[4], linha + 1, 3);
    par(QStringLiteral("Estado Civil"), dcbCampo[3], 4);
    par(QStringLiteral("Religião"), dcbCampo[1], 5);
    linha += 2;
    par(QStringLiteral("Escolaridade"), dcbCampo[4], 0);
    par(QStringLiteral("Nacionalidade"), dcbCampo[5], 1);
    par(QStringLiteral("País de origem"), dcbPais, 2);
    par(QStringLiteral("Raça"), dcbCampo[2], 3);
    par(QStringLiteral("Profissão"), dcbProfissao, 4);
    grade->addWidget(cmdRefresh[1], linha + 1, 5);
    linha += 2;
    CamposDoador::poeEndereco(*this, grade, linha);
    linha += 2;
    par(QStringLiteral("Cidade"), dcbCidade, 0, 2);
    grade->addWidget(cmdRefresh[2], linha + 1, 2);
    grade->addWidget(cmdRefresh[5], linha + 1, 3);
    par(QStringLiteral("E-mail"), txtCampo[5], 4, 2);
    linha += 2;
    CamposDoador::poeFones(*this, grade, linha);

    // Pickers and their sources: the donor's as the donor register's, and
    // the donation's.
    DbConnection *db = ConexaoPrincipal();
    CamposDoador::prepara(*this, mFontes, db);
    datBeneficiario->setSqlOrderBy(QStringLiteral(" RECEPTOR.NOME "));
    // Recipients grow with the years: the whole list only when the box is used.
    dcbBeneficiario->setCargaSobDemanda(QStringLiteral("RECEPTOR.CODIGO"));
    selDocumentoTipo->setSqlWhere(QStringLiteral("ITEM='DOCUMENTO_TIPO' OR ITEM LIKE 'DOCUMENTO_TIPO%'"));
    const std::pair<PickerSource *, std::pair<DataCombo *, const char *>> listas[] = {
        {datBeneficiario, {dcbBeneficiario, "RECEPTOR"}},
        {datDocumentoUF, {dcbDocumentoUF, "ESTADO"}},
        {datOrgaoEmissor, {dcbOrgaoEmissor, "ORGAO_EMISSOR"}},
        {selEnviarCarteira, {dcbEnviarCarteira, "SIM_NAO"}},
        {selCategoria, {dcbCategoria, "CATEGORIA"}},
        {selDocumentoTipo, {dcbTipoDocumento, "DOCUMENTO_TIPO"}},
    };
    // Each source gets its connection before a box is attached to it. The lists themselves are
    // read later, by the Refresh calls that end the constructor.
    for (const auto &[fonte, alvo] : listas) {
        fonte->setConexao(db);
        alvo.first->setRowSource(fonte, QLatin1String(alvo.second));
    }

    // Bindings: the donation, the donor and the photo rows.
    mBDoacao.liga(mskDataDoacao, QStringLiteral("DATA"), QStringLiteral("Data"));
    mBDoacao.liga(dcbCategoria, QStringLiteral("CATEGORIA"), QStringLiteral("Tipo da Doação"));
    mBDoacao.liga(dcbEnviarCarteira, QStringLiteral("ENVIAR_CARTEIRA"), QStringLiteral("Enviar carteira"));
    mBDoacao.liga(dcbBeneficiario, QStringLiteral("RECEPTOR"), QStringLiteral("Beneficiário"));
    mBDoacao.liga(lblCDI, QStringLiteral("CONSULTA_CDI"));
    mBDoacao.liga(dcbTipoDocumento, QStringLiteral("DOCUMENTO_TIPO"), QStringLiteral("Tipo"));
    mBDoacao.liga(txtCampo[6], QStringLiteral("DOCUMENTO"), QStringLiteral("Documento"));
    mBDoacao.liga(dcbDocumentoUF, QStringLiteral("DOCUMENTO_ESTADO"), QStringLiteral("UF"));
    mBDoacao.liga(dcbOrgaoEmissor, QStringLiteral("ORGAO_EMISSOR"), QStringLiteral("Órgão Expedidor"));
    // The donor's boxes and their columns come from the shared list, with this window's own
    // positions for social name and e-mail. Those positions must be the same ones given to the
    // layout and to txtCampo_LostFocus, or a box would be stored in another's column.
    for (const auto &[w, campo] : CamposDoador::colunas(*this, CaixasDaRecepcao))
        mBDoador.liga(w, QLatin1String(campo));
    mBFoto.liga(imgCampo, QStringLiteral("FOTO"));

    // These controls report leaving, or for the photo a click, through eventFilter. A text box
    // added to txtCampo is covered by the loop, but another control needs its own line here and
    // its own test there.
    for (QLineEdit *caixa : txtCampo)
        caixa->installEventFilter(this);
    mskDataNascimento->installEventFilter(this);
    dcbTipoDocumento->installEventFilter(this);
    imgCampo->installEventFilter(this);
    // This signal also fires when the program sets the text, so loading a donor raises
    // mNascimentoMudou too; AtualizaDados lowers it again at its end.
    connect(mskDataNascimento, &QLineEdit::textChanged, this, &frmDoacao::mskDataNascimento_Change);
    connect(cmdCEP, &QPushButton::clicked, this, &frmDoacao::cmdCEP_Click);

    // The photo database has a connection of its own.
    mFoto = AbreConexaoFoto();
    for (PickerSource *s : std::initializer_list<PickerSource *>{
             datBeneficiario, datDocumentoUF, datOrgaoEmissor, selEnviarCarteira, selCategoria, selDocumentoTipo})
        s->Refresh();
    mFontes.atualiza();
}

frmDoacao::~frmDoacao() = default;

void frmDoacao::mensagem(const QString &texto)
{
    Mensagens::show(this, QMessageBox::Information, windowTitle(), texto);
}

bool frmDoacao::permite(const char *direito)
{
    // The frame enables every command of this window; each keeps its right.
    return exigeDireito(*this, QLatin1String(direito));
}

int frmDoacao::FrequenciaDoacoes(const QString &Tipo, int Doador)
{
    return Elegibilidade::FrequenciaDoacoes(Tipo, Doador);
}

// --- loading

void frmDoacao::AtualizaDados(int Codigo, int CodigoFK, const QString &Categoria)
{
    // The two codes choose between three cases. (-1, -1) starts a new donation for a new donor,
    // (-1, 57) a new donation for stored donor 57, and (812, -1) opens donation 812, whose donor
    // is then read from its own row. Categoria is the type that a rule imposed, or empty when the
    // user may choose.
    mCodigo = Codigo;
    mCodigoFK = CodigoFK;
    FBDataProvider dp;
    dp.setFBConexao(ConexaoPrincipal());
    mRsDoacao = dp.rsOpen(SqlDoacao, QVariantList{Codigo});
    if (!mRsDoacao)
        return;
    if (Codigo < 0) {
        mRsDoacao->AddNew();
        // A filler so that the new row has a valid date; the box is set to today further down,
        // after the binder has loaded it.
        mRsDoacao->setValue(QStringLiteral("DATA"), QDate(2001, 1, 1));
    } else if (!mRsDoacao->Eof()) {
        // The stored donation decides its donor, so the -1 that Abrir and Salvar pass is replaced
        // here, before the donor and photo are looked up with it.
        mCodigoFK = mRsDoacao->value(QStringLiteral("DOADOR")).toInt();
    }
    mRsDoador = dp.rsOpen(SqlDoador, QVariantList{mCodigoFK});
    if (!mRsDoador)
        return;
    // Stays null when the photo database is not open. The rest of the window works without it:
    // each use of mRsFoto tests it first, and only imgCampo_Click turns the user away.
    mRsFoto.reset();
    if (mFoto && mFoto->Aberta()) {
        FBDataProvider foto;
        foto.setFBConexao(mFoto->Ativa());
        mRsFoto = foto.rsOpen(SqlFoto, QVariantList{mCodigoFK});
    }
    // The donor's row is every donation's: a save writes only what was
    // changed here, and never over what another workstation stored since.
    for (const RecordsetPtr &rs : {mRsDoacao, mRsDoador, mRsFoto})
        if (rs)
            rs->setGuardaLido(true);
    // A new donor starts from filler values, and the birth date is replaced below by the one typed
    // in the search. The photo row gets no code yet, since the code is drawn only in gravaTudo.
    if (mCodigoFK < 1) {
        mRsDoador->AddNew();
        mRsDoador->setValue(QStringLiteral("NASCIMENTO"), QDate(2001, 1, 1));
        mRsDoador->setValue(QStringLiteral("NACIONALIDADE"), QStringLiteral("1 - Brasileira"));
        if (mRsFoto)
            mRsFoto->AddNew();
    } else if (mRsFoto && mRsFoto->Eof()) {
        // The donor exists but has no row in the photo database. The row is prepared with the
        // donor's code, so that a picture taken now has somewhere to go at the next save.
        mRsFoto->AddNew();
        mRsFoto->setValue(QStringLiteral("CODIGO"), mCodigoFK);
    }

    mBDoacao.setRecordset(mRsDoacao);
    mBDoador.setRecordset(mRsDoador);
    // With no photo database an empty recordset is bound instead, so the binder lets go of the row
    // of the donor shown before.
    mBFoto.setRecordset(mRsFoto ? mRsFoto : Recordset::create({}));
    mBDoacao.carrega();
    mBDoador.carrega();
    RegistroDoador::mostra(txtCodigoNr, txtCodigoAno, mRsDoador);
    if (mRsFoto)
        mBFoto.carrega();
    // The phase is the later stages' to change: shown, never written back
    // from an open reception.
    lblFase->setText(mRsDoacao->Eof() ? QString() : mRsDoacao->value(QStringLiteral("FASE")).toString());
    // The screening number is the database's: shown, never written.
    txtNumero->setText(mRsDoacao->Eof() ? QString() : mRsDoacao->value(QStringLiteral("NUMERO")).toString());

    // Set at each load, since the same window goes from one donation to another and a date locked
    // for a collected donation must be free again for a new one.
    mskDataDoacao->setReadOnly(dataFixa(Codigo));
    // These starting values go into the controls after the binders have loaded them; set earlier,
    // they would be overwritten by the row's own values.
    if (Codigo < 1) {
        mskDataDoacao->setText(QDate::currentDate().toString(Formato));
        dcbEnviarCarteira->setBoundText(QStringLiteral("Não"));
        lblFase->setText(FaseInicial);
    }
    if (!Categoria.isEmpty())
        dcbCategoria->setBoundText(Categoria);
    // The type is locked when the caller passed an imposed one, or when the rules still impose one
    // on a stored donation. The second test reads the codes, the phase, the sex and the birth date
    // shown, so it has to come after they are all loaded.
    dcbCategoria->setEnabled(Categoria.isEmpty() && !categoriaImposta());

    if (mCodigoFK > 0) {
        // LEFT JOIN: a latest donation without a cause row still counts.
        const RecordsetPtr ultima = dp.rsOpen(
            QStringLiteral("SELECT FIRST 1 SKIP 0 DATA, ALTURA, DOCUMENTO_TIPO, DOCUMENTO, ORGAO_EMISSOR, "
                           "DOCUMENTO_ESTADO, CAUSA_REJEICAO.DESCRICAO FROM DOACAO LEFT JOIN CAUSA_REJEICAO ON "
                           "CAUSA_REJEICAO.CODIGO=DOACAO.CAUSA_REJEICAO WHERE DOADOR=? ORDER BY DATA DESC"),
            QVariantList{mCodigoFK});
        // The columns are read by position: 0 date, 1 height, 2 document type, 3 document, 4
        // issuer, 5 state, 6 rejection cause. A donor without donations gives no row, and the
        // label keeps what it showed.
        if (ultima && !ultima->Eof()) {
            labUltimaDoacao->setText(ultima->value(0).toDate().toString(Formato));
            // An existing donation keeps its own document and height.
            if (Codigo < 0) {
                dcbTipoDocumento->setBoundText(ultima->value(2));
                txtCampo[6]->setText(ultima->value(3).toString());
                // A latest donation without an issuer selects code 0 in place of null.
                dcbOrgaoEmissor->setBoundText(ultima->value(4).isNull() ? QVariant(0) : ultima->value(4));
                dcbDocumentoUF->setBoundText(ultima->value(5));
                // The height has no box in this window, so it is written straight into the new row
                // and goes to the database with it.
                mRsDoacao->setValue(QStringLiteral("ALTURA"), ultima->value(1));
                const QString causa = ultima->value(6).toString().trimmed();
                // Only a notice: the new donation stays open. Whether the donor may donate at all
                // was asked by Novo before it came here.
                if (!causa.isEmpty())
                    mensagem(QStringLiteral("Doador com restrição na ÚLTIMA DOAÇÃO:\n\n") + causa);
            }
        }
    } else {
        // The date typed in the search is not asked for twice; it is empty when none, or an
        // invalid one, was typed.
        mskDataNascimento->setText(mNascimentoPesquisa);
        labUltimaDoacao->setText(QStringLiteral("00/00/0000"));
    }
    // Filling the date box above counted as a change. Without this the user would get the age
    // notice for a date nobody edited, just by leaving the box.
    mNascimentoMudou = false;
    // Donors stored without initials get them from the name, for display; Salvar works them out
    // again for the row.
    if (lblIniciais->text().isEmpty())
        lblIniciais->setText(Recepcao::MontaIniciais(txtCampo[0]->text()));
    // Comes last, because the commands depend on the phase label and the codes set above.
    AtualizaBotoes();
}

// The search texts are private to this source file; these four methods let other code run exactly
// the same searches, column order included.
QString frmDoacao::SqlDaPesquisaDoador()
{
    return SqlPesquisaDoador;
}

QString frmDoacao::ExtrasDaPesquisaDoador()
{
    return ExtrasPesquisaDoador;
}

QString frmDoacao::SqlDaPesquisaDoacao()
{
    return SqlPesquisaDoacao;
}

QString frmDoacao::ExtrasDaPesquisaDoacao()
{
    return ExtrasPesquisaDoacao;
}

// --- commands

void frmDoacao::Novo()
{
    if (!permite("I"))
        return;
    frmSearchDoadorDoacao dlg(this);
    dlg.txtTriagem->hide();
    dlg.lblTriagem->hide();
    dlg.setWindowTitle(QStringLiteral("Pesquisa de Doador"));
    dlg.ColWidth(2, 280);
    dlg.setOrdemSemNome(frmSearchDoadorDoacao::OrdemDoadoresSemNome);
    // Repeats while a rule refuses the person. xCodigo carries the answer: above 0 a donor was
    // chosen, 0 means none was and a new donor is started, and -1 is set here after a refusal so
    // the search opens again.
    do {
        // Back to 0 in each round; otherwise the -1 of a refusal would stay and a round without a
        // choice could not be told from it.
        dlg.xCodigo = 0;
        if (!dlg.setSQL(SqlPesquisaDoador, ExtrasPesquisaDoador)) {
            Mensagens::show(this, QMessageBox::Information, QStringLiteral("Pesquisa de doador"),
                            QStringLiteral("Não foi possível montar pesquisa!"));
            break;
        }
        dlg.txtNome->setText(frmSearchDoadorDoacao::Placeholder);
        dlg.setSqlWhere({}, {});
        dlg.Procurar();
        mNascimentoPesquisa.clear();
        exibeModal(dlg);
        // Read after the dialog closes but while it still exists. An incomplete or impossible date
        // becomes empty, which the code below takes as no date given.
        mNascimentoPesquisa = CaixaMascarada::valor(dlg.mskDataNascimento);
        if (!Recepcao::dataValida(mNascimentoPesquisa))
            mNascimentoPesquisa.clear();
        QString categoria;
        // Without a chosen donor there are three ways: no birth date opens a blank form, an
        // accepted one opens it with the type the age rule gave, and a refused one goes back to
        // the search. On the blank form the age is checked at the save instead.
        if (dlg.xCodigo < 1) {
            if (mNascimentoPesquisa.isEmpty())
                AtualizaDados(-1, -1, QString());
            else if (Elegibilidade::VerificaIdade(mNascimentoPesquisa, &categoria))
                AtualizaDados(-1, -1, categoria);
            else
                dlg.xCodigo = -1;
        } else {
            // Code, sex and birth date come from the chosen row. The date is turned into
            // dd/MM/yyyy text, the form in which the interval rule is also asked elsewhere in this
            // class.
            const int doador = dlg.getColValue(0).toInt();
            const QString sexo = dlg.getColValue(7).toString();
            const QString nascimento = dlg.getColValue(2).toDate().toString(Formato);
            if (Elegibilidade::VerificaIntervalo(doador, sexo, &categoria, nascimento))
                AtualizaDados(-1, doador, categoria);
            else
                dlg.xCodigo = -1;
        }
    } while (dlg.xCodigo < 0);
    mskDataDoacao->setFocus();
}

void frmDoacao::Abrir()
{
    if (!permite("C"))
        return;
    frmSearchDoadorDoacao dlg(this);
    dlg.setWindowTitle(QStringLiteral("Pesquisa de ") + windowTitle());
    // The filter members are handed over with the search, so they outlive the dialog and can serve
    // the next opening. A code of 0 means nothing was chosen, and the donation on screen stays as
    // it is.
    if (const int codigo =
            dlg.PesquisaLembrada(SqlPesquisaDoacao, ExtrasPesquisaDoacao, mSqlWhereAbrir, mParamsAbrir, exibeModal))
        AtualizaDados(codigo, -1, QString());
    mskDataDoacao->setFocus();
}

// A new donation's date is free. A stored one is locked once collected, and also when the
// collection could not be read: in doubt the date stays as it is, since gravaTudo asks again
// before writing.
bool frmDoacao::dataFixa(int codigo)
{
    if (codigo < 1)
        return false;
    bool lida = false;
    const bool coletada = DataDoacao::coletada(*ConexaoPrincipal(), codigo, &lida);
    return coletada || !lida;
}

bool frmDoacao::categoriaImposta() const
{
    // A saved donation not yet collected: what the rules imposed when it was
    // started still holds.
    if (mCodigo < 1 || mCodigoFK < 1 || lblFase->text() == Encerrada || Elegibilidade::Coletada(mCodigo) != 0)
        return false;
    // Judged by the sex and birth date in the controls, not by the donor's row, so the answer
    // follows what is on screen. It only decides whether the type can be edited; ConfereCategoria
    // checks the type itself at the save.
    return Elegibilidade::RestricoesDoDoador(mCodigoFK, dcbCampo[0]->BoundText().toString(),
                                             mskDataNascimento->text())
        .impoem();
}

// Runs inside the transaction that Salvar opens, and false with a text in erro makes the save fail
// as a whole. mCodigo and mCodigoFK are left alone here on purpose: tests for a value below 1 must
// keep meaning "new" down to the history entry. The donor is written before the donation because
// the donation refers to it.
bool frmDoacao::gravaTudo(QString *erro)
{
    DbConnection *db = ConexaoPrincipal();
    // The age and interval rules again, on what this transaction reads.
    *erro = Elegibilidade::ConfereCategoria(mCodigo, mCodigoFK, dcbCampo[0]->BoundText().toString(),
                                            mskDataNascimento->text(), dcbCategoria->BoundText().toString());
    if (!erro->isEmpty())
        return false;
    if (mCodigo > 0) {
        // Re-read inside the transaction: another workstation may have
        // closed or deleted the donation since it was loaded.
        const RecordsetPtr fase = db->openRecordset(QStringLiteral("SELECT FASE FROM DOACAO WHERE CODIGO=?"),
                                                    {mCodigo});
        // Null and empty are different answers: null is a failed query, reported with the
        // database's text, and empty means the donation was deleted meanwhile.
        if (!fase || fase->Eof()) {
            *erro = fase ? QStringLiteral("A doação não existe mais!") : db->lastError();
            return false;
        }
        // Asked of the database, not of lblFase, which shows the phase as it was at the last load.
        if (fase->value(0).toString() == Encerrada) {
            *erro = QStringLiteral("A doação foi encerrada e não pode mais ser alterada!");
            return false;
        }
        *erro = DataDoacao::recusa(*db, mCodigo, mRsDoacao->value(QStringLiteral("DATA")));
        // The read-only date box reflects the moment of loading. This check is made on the
        // transaction's own reading, so a collection registered since then is still noticed.
        if (!erro->isEmpty())
            return false;
    }
    if (mCodigoFK < 1) {
        // ok tells a failed query from a value. The code comes from a Firebird generator, which a
        // rollback does not turn back, so a failed save leaves a gap in the codes and the next
        // attempt draws a new one.
        bool ok = false;
        const QVariant codigo =
            db->scalar(QStringLiteral("SELECT GEN_ID(DOADOR_CODIGO_GEN,1) AS CODIGO FROM RDB$DATABASE "), {}, &ok);
        if (!ok) {
            *erro = db->lastError();
            return false;
        }
        // The photo row lives in another database, so the same code is put into both rows; it is
        // the only thing that joins them.
        mRsDoador->setValue(QStringLiteral("CODIGO"), codigo);
        if (mRsFoto)
            mRsFoto->setValue(QStringLiteral("CODIGO"), codigo);
    }
    if (!mRsDoador->UpdateBatch()) {
        *erro = mBDoador.erroDaGravacao();
        return false;
    }
    if (mCodigo < 1) {
        bool ok = false;
        const QVariant codigo =
            db->scalar(QStringLiteral("SELECT GEN_ID(DOACAO_CODIGO_GEN,1) AS CODIGO FROM RDB$DATABASE "), {}, &ok);
        if (!ok) {
            *erro = db->lastError();
            return false;
        }
        mRsDoacao->setValue(QStringLiteral("CODIGO"), codigo);
        // A stored donor gets "Não". A new donor gets "Sim" when the registration year is blank or
        // the current one: in 2024, "24" equals 2024 - 2000. An earlier year, such as "19", means
        // the person was registered before, so the answer is left empty. The comparison needs the
        // two digits that Salvar has put in the box.
        QString primeira = QStringLiteral("Não");
        if (mCodigoFK < 1) {
            const QString ano = txtCodigoAno->text().trimmed();
            primeira = ano.isEmpty() || ano.toInt() == QDate::currentDate().year() - 2000 ? QStringLiteral("Sim")
                                                                                          : QString();
        }
        mRsDoacao->setValue(QStringLiteral("PRIMEIRA_VEZ"), primeira);
        mRsDoacao->setValue(QStringLiteral("FASE"), FaseInicial);
    }
    // Taken from the donor's row and not from mCodigoFK, which is still below 1 for a donor
    // created in this save.
    mRsDoacao->setValue(QStringLiteral("DOADOR"), mRsDoador->value(QStringLiteral("CODIGO")));
    if (!mRsDoacao->UpdateBatch()) {
        *erro = mBDoacao.erroDaGravacao();
        return false;
    }
    // The history entry goes with the save: both are stored or neither.
    if (gFuncionario > 0
        && !db->Execute(QStringLiteral("INSERT INTO HISTORICO_DOACAO (HISTORICO,FUNCIONARIO,DOACAO) VALUES(?,?,?)"),
                        {mCodigoFK < 1 ? 16 : 2, gFuncionario, mRsDoacao->value(QStringLiteral("CODIGO"))})) {
        *erro = QStringLiteral("Não foi possível registrar o histórico!");
        return false;
    }
    // Also reached without a history entry when gFuncionario is not above zero; the donation is
    // then stored all the same.
    return true;
}

// Works from the cheapest check to the write: an open and unclosed donation, the user's right, the
// fields, the year, the age, the binders, then the transaction. The first failure ends it with a
// message and without a reload, so what was typed stays in the window for correction.
void frmDoacao::Salvar()
{
    // A save that cannot go on says why.
    if (!mRsDoacao || !mRsDoador)
        return mensagem(QStringLiteral("Nenhuma doação aberta: escolha o doador (Arquivo > Novo) ou abra uma doação "
                                       "(Arquivo > Abrir) antes de gravar."));
    if (lblFase->text() == Encerrada)
        return mensagem(QStringLiteral("Doação encerrada: não pode ser alterada."));
    // A donation not stored yet needs the right to insert, a stored one the right to alter.
    if (!permite(mCodigo < 1 ? "I" : "A"))
        return;
    const QString falha = Recepcao::ValidaCampos(campos());
    if (!falha.isEmpty()) {
        Mensagens::show(this, QMessageBox::Critical, windowTitle(), falha);
        return;
    }
    // The year's two digits, also when this year was typed whole: the
    // database checks the registration as stored, and the first time is read
    // from the box.
    QString erroAno;
    const QVariant ano = RegistroDoador::anoDigitado(txtCodigoAno->text(), &erroAno);
    if (!erroAno.isEmpty()) {
        Mensagens::show(this, QMessageBox::Critical, windowTitle(), erroAno);
        txtCodigoAno->setFocus();
        return;
    }
    if (const QString doisDigitos = RegistroDoador::ano(ano); doisDigitos != txtCodigoAno->text())
        txtCodigoAno->setText(doisDigitos);
    // A new donor's birth date may have been typed or changed after the search, so the age rule is
    // asked again. The type it imposes is put in the box before the binders read the boxes, or the
    // row would get the old type.
    if (mCodigoFK < 1) {
        QString categoria;
        if (!Elegibilidade::VerificaIdade(CaixaMascarada::valor(mskDataNascimento), &categoria))
            return;
        if (!categoria.isEmpty())
            dcbCategoria->setBoundText(categoria);
    }
    CamposDoador::montaIniciais(*this, *mRsDoador);
    QString erro;
    // Moves the controls into the rows held in memory; the database is written only by UpdateBatch
    // in gravaTudo. The first value that does not fit stops the save, and the focus goes to the
    // control that holds it, if the binder names one.
    for (Binder *b : {&mBDoador, &mBDoacao}) {
        if (!b->grava(&erro)) {
            mensagem(erro);
            if (b->controleComErro())
                b->controleComErro()->setFocus();
            return;
        }
    }
    if (mRsFoto && !mBFoto.grava(&erro)) {
        mensagem(erro);
        return;
    }

    CursorEspera espera;
    DbConnection *db = ConexaoPrincipal();
    // The lambda's own falha receives the text from gravaTudo; what is shown comes back through
    // erro.
    if (!ConflitoGravacao::gravaEmTransacao(*db, [this](QString *falha) { return gravaTudo(falha); }, &erro)) {
        mensagem(erro);
        return;
    }
    // Read from the rows, since new codes were drawn inside the transaction. The members change
    // only now, after success: had they changed earlier, a failed save would leave a donation that
    // is not stored looking like a stored one.
    const int doacao = mRsDoacao->value(QStringLiteral("CODIGO")).toInt();
    mCodigoFK = mRsDoador->value(QStringLiteral("CODIGO")).toInt();
    mCodigo = doacao;
    // The photo goes to its own database once the donor is surely there.
    if (QString falha; mRsFoto && !FotoDoador::grava(*mRsFoto, &falha))
        mensagem(QStringLiteral("Os dados da doação foram gravados, mas não foi possível gravar a foto:\n") + falha);
    // Shown as stored, another workstation's kept change to the donor
    // included.
    AtualizaDados(doacao, -1, QString());
}

void frmDoacao::Excluir()
{
    // The tests run from left to right, so nobody is asked to confirm without an open stored
    // donation and the right to delete it.
    if (mCodigo > 0 && permite("E") &&
        Mensagens::show(this, QMessageBox::Information, windowTitle(),
                        QStringLiteral("Deseja realmente excluir a informação?"),
                        QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes) {
        // Success needs a row actually deleted. The statement also runs without error when its
        // conditions match nothing, and that must be reported as a refusal.
        int linhas = 0;
        if (excluiAntesDaTriagem(&linhas) && linhas > 0) {
            AtualizaDados(-1, -1, QString());
        } else {
            QString texto = QStringLiteral("Não foi possível excluir os dados!");
            // Asked only after the refusal, to explain it. The list may be empty, as when the
            // donation is already gone or the query failed, and then the general message stands
            // alone.
            const QStringList motivos = motivosParaManter();
            if (!motivos.isEmpty())
                texto += QStringLiteral("\nA recepção só exclui uma doação que ainda não passou pela triagem, "
                                        "e esta já tem:\n- ")
                         + motivos.join(QStringLiteral("\n- "));
            mensagem(texto);
        }
    }
    mskDataDoacao->setFocus();
}

bool frmDoacao::excluiAntesDaTriagem(int *linhas)
{
    // The conditions are the delete's own, so a screening saved meanwhile on
    // another workstation cannot be taken with it: the cascades would erase
    // the interview's answers and the donation's history.
    FBDataProvider dp;
    dp.setFBConexao(ConexaoPrincipal());
    const bool ok = dp.rsSQL(
        QStringLiteral("DELETE FROM DOACAO WHERE CODIGO=? AND FASE='Aguardando Entrevista' "
                       "AND WS_CODDOACAO IS NULL AND DATA_BDDS IS NULL "
                       "AND NOT EXISTS (SELECT 1 FROM QUESTIONARIO_DOACAO Q WHERE Q.DOACAO=DOACAO.CODIGO) "
                       "AND NOT EXISTS (SELECT 1 FROM COLETA C WHERE C.DOACAO=DOACAO.CODIGO)"),
        {mCodigo});
    *linhas = ok ? int(dp.RecordsAffected()) : 0;
    // True with 0 in linhas means that the statement ran but a condition kept the donation; false
    // means that the statement itself failed.
    return ok;
}

// Reads the same conditions that the delete in excluiAntesDaTriagem sets and words each one that
// does not hold. A condition added there needs its line here, or the user would get a refusal
// without the reason.
QStringList frmDoacao::motivosParaManter()
{
    FBDataProvider dp;
    dp.setFBConexao(ConexaoPrincipal());
    // Column 1 joins the two SHT fields into one flag, 1 when either is filled. Columns 2 and 3
    // count the answers and the collections.
    const RecordsetPtr rs = dp.rsOpen(
        QStringLiteral("SELECT FASE, CASE WHEN WS_CODDOACAO IS NULL AND DATA_BDDS IS NULL THEN 0 ELSE 1 END, "
                       "(SELECT COUNT(*) FROM QUESTIONARIO_DOACAO Q WHERE Q.DOACAO=DOACAO.CODIGO), "
                       "(SELECT COUNT(*) FROM COLETA C WHERE C.DOACAO=DOACAO.CODIGO) FROM DOACAO WHERE CODIGO=?"),
        QVariantList{mCodigo});
    QStringList motivos;
    if (!rs || rs->Eof())
        return motivos;
    rs->MoveFirst();
    const QString fase = rs->value(0).toString();
    if (fase != QLatin1String("Aguardando Entrevista"))
        motivos << QStringLiteral("fase \"%1\"").arg(fase);
    if (rs->value(2).toInt() > 0)
        motivos << QStringLiteral("respostas do questionário da triagem");
    if (rs->value(3).toInt() > 0)
        motivos << QStringLiteral("coleta registrada");
    if (rs->value(1).toInt() > 0)
        motivos << QStringLiteral("registro no SHT");
    return motivos;
}

// Fills the report but does not output it; true means it is prepared. It works on the stored
// donation: before the first save mCodigo is -1, no row is found and the user is told that there
// is nothing to show.
bool frmDoacao::montaFicha(Report &report)
{
    FBDataProvider dp;
    dp.setFBConexao(ConexaoPrincipal());
    // In SQL, text joined to null is null, so the optional parts sit in COALESCE: a city without a
    // state prints its name alone instead of nothing. The settings are joined with LEFT JOIN,
    // which keeps the donation when the unit has none. Their parameter, gUnidade, comes first
    // because its mark stands before the WHERE.
    const RecordsetPtr rs = dp.rsOpen(
        QStringLiteral(
            "SELECT CONFIGURACAO.NOME_FANTASIA, CONFIGURACAO.RAZAO_SOCIAL, CONFIGURACAO.ENDERECO, "
            "CIDCONF.NOME || COALESCE(' - ' || ESTCONF.SIGLA, '') AS CID_CONF, CONFIGURACAO.CEP, "
            "CONFIGURACAO.TELEFONE, CONFIGURACAO.DECLARACAO_DOADOR, CONFIGURACAO.SLOGAN, CONFIGURACAO.FAX, CONFIGURACAO.E_MAIL, "
            "CIDADE.NOME || COALESCE(' - ' || ESTADO.SIGLA, '') AS CID_DOADOR, PROFISSAO.NOME AS PROFISS, DOADOR.NOME, "
            "COALESCE(DOADOR.NOME_SOCIAL, '') AS NOME_SOCIAL, DOADOR.ENDERECO, DOADOR.BAIRRO, DOADOR.CEP, "
            "DOADOR.CODIGO_ANO, DOADOR.CODIGO_NR, DOADOR.SEXO, DOADOR.RACA, DOADOR.PAI, DOADOR.MAE, "
            "DOADOR.NACIONALIDADE, NAT.NOME || COALESCE(' - ' || ESTNAT.SIGLA, '') AS NAT_DOADOR, DOADOR.ESTADO_CIVIL, "
            "DOADOR.ESCOLARIDADE, DOADOR.FONE_RESIDENCIAL, DOADOR.FONE_CELULAR, DOADOR.FONE_COMERCIAL, "
            "DOADOR.RAMAL, DOADOR.NASCIMENTO, DOADOR.RELIGIAO, DOACAO.DATA, DOACAO.CATEGORIA, "
            "DOACAO.DOCUMENTO_TIPO || ': ' || COALESCE(DOACAO.DOCUMENTO, '') || ' - ' || COALESCE(ORGAO_EMISSOR.SIGLA, '') "
            "|| ' - ' || DOCEST.SIGLA AS DOCUMENTO, DOACAO.NUMERO, "
            "RECEPTOR.NOME || CASE WHEN TRIM(CIDREC.NOME) = '' THEN '' "
            "ELSE ' - ' || CIDREC.NOME || COALESCE(' - ' || ESTREC.SIGLA, '') END AS BENEFICIARIO "
            "FROM DOACAO INNER JOIN DOADOR ON DOADOR.CODIGO=DOACAO.DOADOR "
            "INNER JOIN CIDADE ON CIDADE.CODIGO=DOADOR.CIDADE LEFT JOIN ESTADO ON ESTADO.CODIGO=CIDADE.ESTADO "
            "INNER JOIN CIDADE NAT ON NAT.CODIGO=DOADOR.NATURALIDADE LEFT JOIN ESTADO ESTNAT ON ESTNAT.CODIGO=NAT.ESTADO "
            "INNER JOIN PROFISSAO ON PROFISSAO.CODIGO=DOADOR.PROFISSAO "
            "INNER JOIN ORGAO_EMISSOR ON ORGAO_EMISSOR.CODIGO=DOACAO.ORGAO_EMISSOR "
            "INNER JOIN RECEPTOR ON RECEPTOR.CODIGO=DOACAO.RECEPTOR "
            "INNER JOIN CIDADE CIDREC ON CIDREC.CODIGO=RECEPTOR.CIDADE LEFT JOIN ESTADO ESTREC ON ESTREC.CODIGO=CIDREC.ESTADO "
            "INNER JOIN ESTADO DOCEST ON DOCEST.CODIGO=DOACAO.DOCUMENTO_ESTADO "
            "LEFT JOIN CONFIGURACAO ON CONFIGURACAO.SISTEMA=? "
            "LEFT JOIN CIDADE CIDCONF ON CIDCONF.CODIGO=CONFIGURACAO.CIDADE "
            "LEFT JOIN ESTADO ESTCONF ON ESTCONF.CODIGO=CIDCONF.ESTADO "
            "WHERE DOACAO.CODIGO=?"),
        QVariantList{int(gUnidade), mCodigo});
    if (!rs)
        return false;
    if (rs->Eof()) {
        mensagem(QStringLiteral("Não existem dados para serem apresentados!"));
        return false;
    }
    // The questions do not depend on the donation: they are the active ones of the active groups,
    // in group and question order, and feed the subreport.
    const RecordsetPtr questoes = dp.rsOpen(QStringLiteral(
        "SELECT GRUPO_QUESTIONARIO.ORDEM AS GORDEM, GRUPO_QUESTIONARIO.TITULO, QUESTIONARIO.ORDEM AS QORDEM, "
        "QUESTIONARIO.QUESTAO FROM GRUPO_QUESTIONARIO INNER JOIN QUESTIONARIO ON QUESTIONARIO.GRUPO_QUESTIONARIO "
        "= GRUPO_QUESTIONARIO.CODIGO WHERE GRUPO_QUESTIONARIO.SITUACAO='Ativo' AND QUESTIONARIO.SITUACAO='Ativo' "
        "ORDER BY GRUPO_QUESTIONARIO.ORDEM ASC, QUESTIONARIO.ORDEM ASC"));
    if (!questoes)
        return false;
    if (!report.load(QStringLiteral("crpFichaDoacao"))) {
        mensagem(report.errorString());
        return false;
    }
    report.setDataSource(rs);
    report.setSubreportData(questoes);
    report.setAuthor(gUsuarioNome);
    report.prepare();
    return true;
}

void frmDoacao::Imprimir(bool loImprime)
{
    if (!permite("P"))
        return;
    Report report;
    if (!montaFicha(report))
        return;
    // The flag is passed reversed: the method says whether to print, the output function takes the
    // opposite.
    outputReportWithPrinterDialog(report, !loImprime, this);
}

void frmDoacao::ConsultarHistorico()
{
    frmHisDoacao dlg(this);
    dlg.Atualiza(mCodigo);
    exibeModal(dlg);
}

void frmDoacao::ConsultarCDI()
{
    if (!permite("C"))
        return;
    frmConWSCDI dlg(this);
    dlg.mskDataNascimento->setText(CaixaMascarada::valor(mskDataNascimento));
    const QString nome = txtCampo[0]->text();
    // Without a name, only the birth date is carried over, and sex and name are left for the user
    // to fill in.
    if (!nome.isEmpty()) {
        dlg.setWindowTitle(frmConWSCDI::Titulo + QStringLiteral(": ") + nome);
        // The first name; a name of one word is taken whole.
        const int branco = nome.trimmed().indexOf(QLatin1Char(' '));
        // "Maria da Silva" searches for "Maria", and "Maria" alone gives -1 for the blank and is
        // taken whole. Trimming first keeps a leading blank from counting as the end of the first
        // name.
        dlg.txtNome->setText(branco > 0 ? nome.trimmed().left(branco) : nome.trimmed());
        // The sexes are matched by their text. One that is not found gives -1, which becomes 0,
        // the blank entry, so the consultation asks for the sex instead of searching with none.
        dlg.cboSexo->setCurrentIndex(qMax(0, dlg.cboSexo->findText(dcbCampo[0]->currentText())));
    }
    exibeModal(dlg);
    // Only a confirmed outcome is kept; Esc or closing leaves the label.
    if (dlg.confirmado())
        lblCDI->setText(dlg.resultado());
}

// --- donor documents and photo

void frmDoacao::EmitirCarteira()
{
    if (permite("P"))
        DocumentosDoador::EmitirCarteira(mCodigo, this);
}

void frmDoacao::EmitirCarEnvCarDoacao()
{
    if (permite("P"))
        LaudoDoador::EmitirCarEnvCarDoacao(mCodigo, this);
}

void frmDoacao::EmitirLaudo()
{
    if (permite("P"))
        LaudoDoador::EmitirLaudo(mCodigo, this);
}

void frmDoacao::EmitirAtestado()
{
    if (permite("P"))
        DocumentosDoador::EmitirAtestado(mCodigo, this);
}

void frmDoacao::ImprimirEtiquetaDoador(bool loImprime)
{
    if (permite("P"))
        DocumentosDoador::ImprimirEtiquetaDoador(mCodigo, loImprime, this);
}

void frmDoacao::imgCampo_Click()
{
    // Without a photo row there is nowhere to keep a picture, so the user is told before the
    // camera window opens and not at the save.
    if (!mRsFoto)
        return mensagem(QStringLiteral("O banco de fotos não está disponível: a foto não pode ser gravada."));
    frmWebCam dlg(this);
    exibeModal(dlg);
    // Stored with the next save, as any other field.
    if (dlg.Retorno)
        Binder::setImagem(imgCampo, dlg.Foto);
}

// --- frame commands

void frmDoacao::aoAtivar()
{
    // The menus and buttons belong to the frame and are shared by its windows, so this one sets
    // them again each time it becomes active.
    AtualizaBotoes();
    if (mAtualizaCombo.isEmpty())
        return;
    // Only the list whose register was opened from here is read again, keeping the text already in
    // the box. "Cidade" and "Naturalidade" both fall to the last branch.
    if (mAtualizaCombo == QLatin1String("Beneficiario"))
        dcbBeneficiario->releMantendoTexto();
    else if (mAtualizaCombo == QLatin1String("Profissao"))
        dcbProfissao->releMantendoTexto();
    else
        CamposDoador::releCidades(*this);
    // Cleared so that later activations do not read the list again for nothing.
    mAtualizaCombo.clear();
}

void frmDoacao::AtualizaBotoes()
{
    FrameServices *frame = FrameServices::instance();
    if (!frame)
        return;
    // Comes first: it sets the commands by the user's rights for this window, and the lines below
    // adjust that state. Called later, it could undo them.
    frame->PermissaoMenuBotoes(Chave);
    for (const char *b : {"botEtiquetaDoador", "botAtestado", "botCarDoacao", "botCarEnvCarDoacao", "botLaudo",
                          "botHistorico", "botDoacao"})
        if (QAction *a = frame->Botao(QLatin1String(b)))
            a->setVisible(true);
    // Enabled whatever the rights are, because the commands check them through permite and can
    // then tell the user why they refuse.
    for (const auto &[m, b] : {std::pair{"mnuArqNovo", "botNovo"}, std::pair{"mnuArqExcluir", "botExcluir"},
                               std::pair{"mnuArqAbrir", "botAbrir"}, std::pair{"mnuArqImprimir", "botImprimir"},
                               std::pair{"mnuArqVisImpressao", "botVisualizar"}}) {
        HabilitaComando(QLatin1String(m), QLatin1String(b), true);
    }
    HabilitaItem("mnuArqAtestado", true);
    HabilitaItem("mnuArqHistorico", true);
    const QString fase = lblFase->text();
    HabilitaComando("mnuArqSalvar", "botSalvar", fase != Encerrada);
    // The test is turned round: the phase is sought inside the fixed text. "Encerrada" and
    // "Aguardando Envio SHT" are both found there and count as closed, while "Aguardando
    // Entrevista" is not. An empty phase is found as well.
    const bool fechada = QStringLiteral("Encerrada, Aguardando Envio SHT").contains(fase);
    // The card, its letter and the exam report say why they are off: the
    // donation's results are not there or not checked, the card carries
    // them or they hold it.
    const QString semCarteira = DocumentosDoador::MotivoSemCarteira(mCodigo, fechada);
    const bool carteira = semCarteira.isEmpty();
    HabilitaComando(QStringLiteral("mnuArqCarDoacao"), QStringLiteral("botCarDoacao"), carteira, semCarteira);
    // The letter is enabled together with the card, but its explanation comes from a rule of its
    // own.
    HabilitaComando(QStringLiteral("mnuArqCarEnvCarDoacao"), QStringLiteral("botCarEnvCarDoacao"), carteira,
                    DocumentosDoador::MotivoSemCarta(mCodigo, fechada));
    const QString semLaudo = LaudoDoador::MotivoSemLaudo(mCodigo, fechada, carteira);
    HabilitaComando(QStringLiteral("mnuArqLaudo"), QStringLiteral("botLaudo"), semLaudo.isEmpty(), semLaudo);
    // The consultation belongs to the time before the interview; from the next phase on the
    // outcome can no longer be changed here.
    HabilitaComando("mnuArqCDI", "botCDI", fase == FaseInicial);
}

void frmDoacao::aoFechar()
{
    // An empty key takes this window's rights off the shared menus, which would otherwise stay set
    // after it is gone.
    if (FrameServices *frame = FrameServices::instance())
        frame->PermissaoMenuBotoes(QString());
    mRsDoacao.reset();
    mRsDoador.reset();
    mRsFoto.reset();
}

// --- fields

Recepcao::CamposRecepcao frmDoacao::campos() const
{
    // The donor's fields come from the reader shared with the donor register, and the donation's
    // own are added here. The result is a plain copy of the controls, so ValidaCampos judges what
    // is typed and not yet stored.
    Recepcao::CamposRecepcao c = CamposDoador::le(*this);
    c.dataDoacao = CaixaMascarada::valor(mskDataDoacao);
    c.beneficiario = dcbBeneficiario->BoundText().toInt();
    c.beneficiarioTexto = dcbBeneficiario->currentText();
    c.categoria = dcbCategoria->BoundText().toString();
    c.cdi = lblCDI->text();
    c.tipoDocumento = dcbTipoDocumento->BoundText().toString();
    c.documentoUF = dcbDocumentoUF->BoundText().toInt();
    // The picker lists the states by name; the check goes by initials.
    if (c.documentoUF > 0)
        c.documentoUFSigla = ConexaoPrincipal()
                                 ->scalar(QStringLiteral("SELECT SIGLA FROM ESTADO WHERE CODIGO=?"), {c.documentoUF})
                                 .toString();
    c.documento = txtCampo[6]->text();
    return c;
}

bool frmDoacao::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusOut) {
        // Finds which box was left, since the event names only the object and the formatting
        // depends on the index.
        for (int i = 0; i < int(txtCampo.size()); ++i)
            if (watched == txtCampo[size_t(i)])
                txtCampo_LostFocus(i);
        if (watched == mskDataNascimento)
            mskDataNascimento_LostFocus();
        if (watched == dcbTipoDocumento)
            dcbTipoDocumento_LostFocus();
    }
    // A QLabel has no click signal, so releasing the mouse button on the photo serves as one.
    if (event->type() == QEvent::MouseButtonRelease && watched == imgCampo)
        imgCampo_Click();
    // The event is only watched, not consumed: the base class decides, and the control still
    // handles its own loss of focus.
    return DataWindow::eventFilter(watched, event);
}

void frmDoacao::txtCampo_LostFocus(int index)
{
    CamposDoador::formataAoSair(txtCampo[size_t(index)], index, CaixasDaRecepcao, lblIniciais);
}

void frmDoacao::mskDataNascimento_Change()
{
    mNascimentoMudou = true;
}

void frmDoacao::mskDataNascimento_LostFocus()
{
    const QDate data = QDate::fromString(mskDataNascimento->text(), Formato);
    // An unfinished date leaves the flag up, so the notice comes once the date is complete. With a
    // valid date it comes once per change, not each time the box is left.
    if (!data.isValid() || !mNascimentoMudou)
        return;
    Elegibilidade::AvisoMenorIdade(data);
    mNascimentoMudou = false;
}

void frmDoacao::dcbTipoDocumento_LostFocus()
{
    const QString tipo = dcbTipoDocumento->currentText();
    QString orgao;
    // Each document type suggests its usual issuer: "1 - RG" looks for an entry that starts with
    // "SSP - ". The types "7 - IP" and "4 - MIL" have none and clear the box, and any other text,
    // an empty one included, suggests "OUTROS". The dash in the search keeps longer initials that
    // begin alike from matching, and an issuer the list lacks also leaves the box without a
    // choice.
    if (tipo == QLatin1String("1 - RG"))
        orgao = QStringLiteral("SSP");
    else if (tipo == QLatin1String("6 - RNE"))
        orgao = QStringLiteral("RMS");
    else if (tipo == QLatin1String("3 - PASS"))
        orgao = QStringLiteral("DPF");
    else if (tipo != QLatin1String("7 - IP") && tipo != QLatin1String("4 - MIL"))
        orgao = QStringLiteral("OUTROS");
    // Found by its initials: a site's register words the issuer its own way.
    dcbOrgaoEmissor->setCurrentIndex(
        orgao.isEmpty() ? -1 : dcbOrgaoEmissor->findText(orgao + QStringLiteral(" - "), Qt::MatchStartsWith));
}

void frmDoacao::cmdRefresh_Click(int index)
{
    FrameServices *frame = FrameServices::instance();
    if (!frame)
        return;
    // Both tables are read with the button's index: the first gives the register to open, the
    // second the list to read again. Buttons 2 and 5 serve the city of the address, 3 and 4 the
    // birthplace.
    static const char *const itens[] = {"mnuDadCadReceptor", "mnuDadCadProfissao", "mnuDadCadCidade",
                                        "mnuDadCadCidade", "mnuDadCadCidade", "mnuDadCadCidade"};
    static const char *const alvos[] = {"Beneficiario", "Profissao", "Cidade", "Naturalidade", "Naturalidade",
                                        "Cidade"};
    QWidget *janela = frame->abreJanela(QLatin1String(itens[index]));
    // Kept until this window is active again, when aoAtivar reads the list anew and so shows the
    // entry just added.
    mAtualizaCombo = QLatin1String(alvos[index]);
    if (janela && (index == 4 || index == 5)) {
        // The city register shows the chosen city for editing.
        const int cidade = (index == 4 ? dcbNaturalidade : dcbCidade)->BoundText().toInt();
        // Called by name, so this window need not know the register's class. The price is that the
        // compiler cannot check it: if that method's name or its single int changes, the call
        // fails only at run time.
        QMetaObject::invokeMethod(janela, "AtualizaDados", Q_ARG(int, cidade));
    }
}

void frmDoacao::cmdCEP_Click()
{
    frmConCEP::buscaEndereco(this, txtCampo[7], txtCampo[8], txtCampo[9], dcbCidade, exibeModal);
}
