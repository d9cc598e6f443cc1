/*
 * Loads one donation's serology, lets the results be typed, and takes it through conference and
 * sending to SHT. CarregaDoacao reads the donation, donor and exams, keeps a copy of what was read
 * in mCarga, fills the grid and sets the buttons by phase. Typing, reopening, conference and send
 * all go through grava, which asks its questions, hands a Gravacao to Grava and loads the donation
 * again once it is stored. Entry i of mExames describes grid row i + 1, and the two must stay in
 * step. A donation has to be loaded before anything can be saved.
 */
#include "release/frmSorResultado.h"
#include "controls/QuemFez.h"
#include "controls/ExigeDireito.h"

#include "controls/CaixaMascarada.h"
#include "controls/CursorEspera.h"
#include "controls/DataCombo.h"
#include "controls/Funcoes.h"
#include "controls/NuloDesmarcado.h"
#include "controls/PesquisaBolsa.h"
#include "controls/RegistroDoador.h"
#include "controls/SelectData.h"
#include "controls/axgrid.h"
#include "donation/CamposDoador.h"
#include "donation/DataDoacao.h"
#include "donation/frmHisDoacao.h"
#include "donation/frmSearchDoadorDoacao.h"
#include "platform/db/DbConnection.h"
#include "session/Conexao.h"
#include "session/FrameServices.h"
#include "session/Mensagens.h"
#include "session/Permissao.h"
#include "session/ResultadoLido.h"
#include "session/RunState.h"
#include "sht/ReservaEnvio.h"
#include "sht/SHTWeb.h"
#include "sht/ShtHooks.h"

#include <QAction>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>

using namespace Sorologia;

const QString frmSorResultado::Chave = QStringLiteral("mnuDadSorResultado");
const QString frmSorResultado::Caption = QStringLiteral("Resultado da Sorologia para BDDS e Carteira do Doador");
// Stands in the phase label until a donation is loaded; AtualizaMenu compares the label with it to
// decide whether the history is offered.
const QString frmSorResultado::FaseVazia = QStringLiteral("Aguardando...");

// Abrir and ConsultarHistorico show their dialogs through this function, so replacing it lets them
// run without a blocking exec.
std::function<void(QDialog &)> frmSorResultado::exibeModal = [](QDialog &dlg) { dlg.exec(); };

namespace {

// Every column listed here is copied by CarregaDoacao into mCarga.doacao, so one added to the
// SELECT also joins the copy that a save hands to Grava.
const QString SqlDoacao = QStringLiteral(
    "SELECT CODIGO, CATEGORIA, HEMATOCRITO, DATA_BDDS, WS_CODPRODUCAO,CLASSIFICACAO_TRIAGEM, USO_ESPECIFICO, "
    "DIGITADOR, SOROLOGIA_CONFERENTE,SOROLOGIA_CONFERENTE2,FASE,DOADOR,NUMERO,DATA, TIPO_SANGUINEO, "
    "CAUSA_REJEICAO, TIPAGEM_NR, AUTO_EXCLUSAO, WS_TEMPOIMPEDIMENTO FROM DOACAO  WHERE CODIGO=?");
// The LEFT JOIN keeps the donor's row when the donation has no COLETA yet; label and segment are
// then null. The parameters are the donor first, then the donation.
const QString SqlDoador = QStringLiteral(
    "SELECT DOADOR.BLOQUEADO, DOADOR.CODIGO,INICIAIS,NASCIMENTO, CODIGO_NR, CODIGO_ANO, COLETA.ETIQUETA_BOLSA, "
    "COLETA.SEGMENTO_BOLSA FROM DOADOR INNER JOIN DOACAO ON DOACAO.DOADOR=DOADOR.CODIGO LEFT JOIN COLETA ON COLETA.DOACAO=DOACAO.CODIGO "
    " WHERE DOADOR.CODIGO=? AND DOACAO.CODIGO=?");
// The donation is tested in the ON clause, so an exam without a result for it still comes back,
// with null result columns. Moved to a WHERE, the test would drop those exams from the grid.
// CarregaDoacao appends its own WHERE and ORDER BY, so the text has to end after the join.
const QString SqlExames = QStringLiteral(
    "SELECT EXAME.CODIGO AS COD_EXAME, EXAME.DESCRICAO, EXAME.RESULTADO_PADRAO, EXAME.MULTIPLOS_RESULTADOS, "
    "SOROLOGIA_REAGENTE.CODIGO AS COD_SOR_REAGENTE, SOROLOGIA_REAGENTE.RESULTADO_DO, SOROLOGIA_REAGENTE.RESULTADO_CO, "
    "SOROLOGIA_REAGENTE.RESULTADO_ZC, SOROLOGIA_REAGENTE.REPETICAO_DO_BOLSA, SOROLOGIA_REAGENTE.REPETICAO_DO_TUBO, "
    "SOROLOGIA_REAGENTE.REPETICAO_CO, SOROLOGIA_REAGENTE.REPETICAO_ZC, SOROLOGIA_REAGENTE.OUTROS, "
    "TRIM(SOROLOGIA_REAGENTE.RESULTADO) AS RESULTADO, SOROLOGIA_REAGENTE.LAUDO_RESULTADO, "
    "COALESCE(EXAME.HEMATOCRITO, 0) AS MARCA_HEMATOCRITO FROM EXAME LEFT JOIN SOROLOGIA_REAGENTE ON SOROLOGIA_REAGENTE.EXAME=EXAME.CODIGO AND SOROLOGIA_REAGENTE.DOACAO=?");
// A donation's phenotype rows (of D, the donation read).
const QString DeFenotipo = QStringLiteral(
    "FROM SOROLOGIA_REAGENTE SR INNER JOIN EXAME E ON E.CODIGO=SR.EXAME AND E.LEGENDA_CARTEIRA='FENOTIPAGEM' "
    "WHERE SR.DOACAO=D.CODIGO AND TRIM(SR.OUTROS)<>''");
// The earliest donation of the donor that has a phenotype stored: his own
// donations, by his key, each looked into. Joined and ordered by the key,
// the engine walked every result (or every donation) in that order until
// one was the donor's; "+ 0" leaves it his few donations to sort.
const QString SqlFenotipo = QStringLiteral("SELECT FIRST 1 SKIP 0 D.CODIGO, (SELECT FIRST 1 TRIM(SR.OUTROS) ")
                            + DeFenotipo + QStringLiteral(") FROM DOACAO D WHERE D.DOADOR=? AND EXISTS (SELECT 1 ")
                            + DeFenotipo + QStringLiteral(") ORDER BY D.CODIGO + 0");
// The donor's typing before this donation, read the same way: the key's
// range below it ("+ 0") would be most of the donations' key.
const QString SqlTipagemAnterior = QStringLiteral(
    "SELECT FIRST 1 SKIP 0 D.TIPO_SANGUINEO, (SELECT T.GRUPO || ' - ' || T.FATOR_RH FROM TIPO_SANGUINEO T "
    "WHERE T.CODIGO=D.TIPO_SANGUINEO) AS TIPAGEM FROM DOACAO D WHERE D.TIPO_SANGUINEO<>99 AND D.DOADOR=? "
    "AND D.CODIGO + 0 < ? ORDER BY D.CODIGO + 0 DESC");
// A donation without a PROCESSAMENTO row and one whose HORA_FINAL is null both give an empty text,
// which processamentoFechado reads as not closed.
const QString SqlProcessamento = QStringLiteral(
    "SELECT CASE WHEN HORA_FINAL IS NULL THEN '' ELSE HORA_FINAL END AS HORA_FINAL FROM DOACAO LEFT JOIN "
    "PROCESSAMENTO ON PROCESSAMENTO.DOACAO=DOACAO.CODIGO WHERE DOACAO.CODIGO=?");
// The code addresses these columns by number: 1 is the exam, 2 the result, 3 to 9 the readings and
// repetitions, 10 the specification and 11 the report text. Moving a heading means changing
// Larguras, guardadas in montaGrade, and the colour loops along with it.
const QString Cabecalho = QStringLiteral("Exame|Resultado|DO|CO|ZC|DO Bolsa|DO Tubo|CO|ZC|Especificação|Laudo");
const int Larguras[11] = {115, 65, 50, 50, 50, 75, 75, 50, 50, 85, 140};
constexpr qint32 Ciano = 0xFFFF00;  // &HBBGGRR of (0, 255, 255)
constexpr qint32 Cinza = 0xC0C0C0;

// Null becomes 0, and so does text that is no number, so a test for "> 0" treats a missing code
// and a zero code alike.
int numero(const QVariant &v)
{
    return v.isNull() ? 0 : v.toInt();
}

} // namespace

// Builds the controls, lays them out, then gives the pickers their connection and sources, binds
// the controls to columns and connects the signals. The first Refresh comes after all of that,
// because a picker needs its connection and source by then.
frmSorResultado::frmSorResultado(QWidget *parent)
    : DataWindow(parent),
      lblNumero(novo<QLabel>(this, QStringLiteral("lblNumero"))),
      mskDataDoacao(CaixaMascarada::nova(this, QStringLiteral("mskDataDoacao"), CaixaMascarada::Data)),
      Label16(novo<QLabel>(this, QStringLiteral("Label16"))),
      txtCodigoNr(novo<QLineEdit>(this, QStringLiteral("txtCodigoNr"))),
      txtCodigoAno(novo<QLineEdit>(this, QStringLiteral("txtCodigoAno"))),
      labEtiquetaBolsa(novo<QLabel>(this, QStringLiteral("labEtiquetaBolsa"))),
      lblFase(novo<QLabel>(this, QStringLiteral("lblFase"), FaseVazia)),
      fraSorologia(novo<QGroupBox>(this, QStringLiteral("fraSorologia"))),
      dcbGrupoSanguineo(novo<DataCombo>(fraSorologia, QStringLiteral("dcbGrupoSanguineo"))),
      lblMotivoTipagem(novo<QLabel>(fraSorologia, QStringLiteral("lblMotivoTipagem"), QStringLiteral("Motivo NR Tipagem"))),
      dcbMotivoTipagem(novo<DataCombo>(fraSorologia, QStringLiteral("dcbMotivoTipagem"))),
      axgResultados(novo<axgrid>(fraSorologia, QStringLiteral("axgResultados"))),
      dcbCausaRejeicao(novo<DataCombo>(fraSorologia, QStringLiteral("dcbCausaRejeicao"))),
      lblReagente(novo<QLabel>(fraSorologia, QStringLiteral("lblReagente"))),
      lblCampo19(novo<QLabel>(fraSorologia, QStringLiteral("lblCampo(19)"), QStringLiteral("Dias"))),
      dbcCampo1(novo<DataCombo>(fraSorologia, QStringLiteral("dbcCampo(1)"))),
      dcbDigitador(novo<DataCombo>(this, QStringLiteral("dcbDigitador"))),
      dcbSorologiaConferente(novo<DataCombo>(this, QStringLiteral("dcbSorologiaConferente"))),
      dcbSorologiaConferente2(novo<DataCombo>(this, QStringLiteral("dcbSorologiaConferente2"))),
      Label14(novo<QLabel>(this, QStringLiteral("Label14"))),
      Label13(novo<QLabel>(this, QStringLiteral("Label13"))),
      cmdConferir(new QPushButton(QStringLiteral("Registrar conferência dos dados"), this)),
      cmdReConferir(new QPushButton(QStringLiteral("Enviar dados para o SHT WEB"), this)),
      cmdLiberaGravacao(new QPushButton(QStringLiteral("Liberar gravação"), this)),
      datTipoSanguineo(new SelectData(this)),
      selTipagemNR(new SelectList(this)),
      datCausaRejeicao(new SelectData(this)),
      selClassificacao(new SelectList(this)),
      datDigitador(new SelectData(this)),
      datSorologiaConferente(new SelectData(this)),
      datSorologiaConferente2(new SelectData(this))
{
    setObjectName(QStringLiteral("frmSorResultado"));
    setWindowTitle(Caption);
    setChavePermissao(Chave);
    QuemFez::registra(this, QStringLiteral("quem digitou e quem conferiu a sorologia, que sem ele não pode ser gravada"));
    // Moving on with Enter is suspended while the grid has the focus; axgResultados_GotFocus and
    // axgResultados_LostFocus switch it off and on.
    setEnterAvanca(true);
    // The window has no printout of its own: print and preview are not offered.
    defineComandos({DocCommand::Novo, DocCommand::Abrir, DocCommand::Salvar, DocCommand::ConsultarHistorico});
    cmdConferir->setObjectName(QStringLiteral("cmdConferir"));
    cmdReConferir->setObjectName(QStringLiteral("cmdReConferir"));
    cmdLiberaGravacao->setObjectName(QStringLiteral("cmdLiberaGravacao"));
    cmdLiberaGravacao->hide();
    fraSorologia->setTitle(QStringLiteral("Sorologia"));
    // Only box 6, the days, is created inside fraSorologia, so disabling that group reaches it.
    // Boxes 1 and 2 lie outside the group, which is why soLeitura sets them read-only one by one.
    for (int i = 0; i < int(txtCampo.size()); ++i)
        txtCampo[size_t(i)] = novo<QLineEdit>(i == 6 ? static_cast<QWidget *>(fraSorologia) : this,
                                              QStringLiteral("txtCampo(%1)").arg(i));
    for (int i = 0; i < int(chkCampo.size()); ++i)
        chkCampo[size_t(i)] = novo<QCheckBox>(fraSorologia, QStringLiteral("chkCampo(%1)").arg(i));
    chkCampo[0]->setText(QStringLiteral("Bolsa de uso específico"));
    chkCampo[0]->setProperty(NuloDesmarcado, true);
    chkCampo[1]->setText(QStringLiteral("Bloquear doador para doações"));
    for (QLineEdit *caixa : {txtCampo[0], txtCampo[3]})
        caixa->setEnabled(false);
    RegistroDoador::soLeitura(txtCodigoNr, txtCodigoAno);
    // The people are whoever is logged in at each step: shown, never picked.
    for (DataCombo *c : {dcbDigitador, dcbSorologiaConferente, dcbSorologiaConferente2})
        c->setEnabled(false);
    // A person is named once the database records his step; until then the
    // box says who will be.
    dcbDigitador->setPlaceholderText(QStringLiteral("(quem gravar a digitação)"));
    dcbSorologiaConferente->setPlaceholderText(QStringLiteral("(quem registrar a conferência)"));
    dcbSorologiaConferente2->setPlaceholderText(QStringLiteral("(quem enviar ao SHT)"));
    QFont grande = labEtiquetaBolsa->font();
    grande.setPointSize(grande.pointSize() + 6);
    grande.setBold(true);
    labEtiquetaBolsa->setFont(grande);

    // Layout: the donation, the donor, the serology, the people.
    auto *raiz = new QGridLayout(this);
    auto grupo = [this](const QString &titulo) {
        auto *g = new QGroupBox(titulo, this);
        return g;
    };
    QGroupBox *fraDoacao = grupo(QStringLiteral("Doação"));
    auto *gDoacao = new QGridLayout(fraDoacao);
    const std::pair<const char *, QWidget *> doacao[] = {
        {"Número da triagem", lblNumero}, {"Data", mskDataDoacao}, {"Segmento", txtCampo[1]},
        {"Categoria:", Label16},          {"Hematócrito", txtCampo[2]}};
    for (int i = 0; i < 5; ++i) {
        gDoacao->addWidget(new QLabel(QString::fromUtf8(doacao[i].first), fraDoacao), 0, i);
        gDoacao->addWidget(doacao[i].second, 1, i);
    }
    QGroupBox *fraDoador = grupo(QStringLiteral("Dados do Doador"));
    auto *gDoador = new QGridLayout(fraDoador);
    gDoador->addWidget(new QLabel(QStringLiteral("Número"), fraDoador), 0, 0);
    CamposDoador::poeRegistro(gDoador, txtCodigoNr, txtCodigoAno, 1, 0);
    txtCodigoNr->setAccessibleName(QStringLiteral("Número"));
    txtCodigoAno->setAccessibleName(QStringLiteral("Número (ano)"));
    gDoador->addWidget(new QLabel(QStringLiteral("Iniciais"), fraDoador), 0, 2);
    gDoador->addWidget(txtCampo[0], 1, 2);
    gDoador->addWidget(new QLabel(QStringLiteral("Data Nascimento"), fraDoador), 0, 3);
    gDoador->addWidget(txtCampo[3], 1, 3);
    gDoador->addWidget(new QLabel(QStringLiteral("Número da Etiqueta Bolsa"), fraDoador), 0, 4);
    gDoador->addWidget(labEtiquetaBolsa, 1, 4);
    gDoador->addWidget(lblFase, 1, 5);
    auto *gSor = new QGridLayout(fraSorologia);
    gSor->addWidget(new QLabel(QStringLiteral("Grupo Sanguíneo"), fraSorologia), 0, 0);
    gSor->addWidget(dcbGrupoSanguineo, 1, 0);
    gSor->addWidget(lblMotivoTipagem, 0, 1);
    gSor->addWidget(dcbMotivoTipagem, 1, 1);
    gSor->addWidget(new QLabel(QStringLiteral("Repetições"), fraSorologia), 2, 2);
    gSor->addWidget(axgResultados, 3, 0, 1, 4);
    // The reactive results across the whole frame, wrapped: a window not
    // maximised shows them all.
    gSor->addWidget(lblReagente, 4, 0, 1, 4);
    gSor->addWidget(new QLabel(QStringLiteral("Causa da rejeição"), fraSorologia), 5, 0);
    gSor->addWidget(dcbCausaRejeicao, 6, 0, 1, 2);
    gSor->addWidget(lblCampo19, 5, 2);
    gSor->addWidget(txtCampo[6], 6, 2);
    gSor->addWidget(new QLabel(QStringLiteral("Classificação"), fraSorologia), 5, 3);
    gSor->addWidget(dbcCampo1, 6, 3);
    gSor->addWidget(chkCampo[1], 7, 0);
    gSor->addWidget(chkCampo[0], 7, 1);
    QGroupBox *fraPessoas = grupo(QString());
    auto *gPes = new QGridLayout(fraPessoas);
    const std::pair<const char *, QWidget *> pessoas[] = {
        {"Responsável pela digitação", dcbDigitador},
        {"Responsável pela conferência", dcbSorologiaConferente},
        {"Responsável pelo envio SHT", dcbSorologiaConferente2}};
    for (int i = 0; i < 3; ++i) {
        gPes->addWidget(new QLabel(QString::fromUtf8(pessoas[i].first), fraPessoas), 0, i);
        gPes->addWidget(pessoas[i].second, 1, i);
    }
    gPes->addWidget(cmdConferir, 2, 0);
    gPes->addWidget(cmdReConferir, 2, 1);
    gPes->addWidget(cmdLiberaGravacao, 2, 2);
    gPes->addWidget(new QLabel(QStringLiteral("Data de envio SHT"), fraPessoas), 3, 0);
    gPes->addWidget(Label14, 4, 0);
    gPes->addWidget(new QLabel(QStringLiteral("Código produção SHT"), fraPessoas), 3, 1);
    gPes->addWidget(Label13, 4, 1);
    // The donation beside its donor: the height saved goes to the exams.
    raiz->addWidget(fraDoacao, 0, 0);
    raiz->addWidget(fraDoador, 0, 1);
    raiz->addWidget(fraSorologia, 1, 0, 1, 2);
    raiz->addWidget(fraPessoas, 2, 0, 1, 2);
    // The room a larger window has goes to the exams' grid.
    raiz->setRowStretch(1, 1);
    gSor->setRowStretch(3, 1);

    // Pickers and their sources, all on the shared connection.
    DbConnection *db = ConexaoPrincipal();
    for (PickerSource *s : std::initializer_list<PickerSource *>{
             datTipoSanguineo, selTipagemNR, datCausaRejeicao, selClassificacao, datDigitador,
             datSorologiaConferente, datSorologiaConferente2})
        s->setConexao(db);
    dcbGrupoSanguineo->setRowSource(
        datTipoSanguineo, QStringLiteral("SELECT CODIGO, GRUPO ||  ' - ' || FATOR_RH AS TIPO FROM TIPO_SANGUINEO"));
    dcbMotivoTipagem->setRowSource(selTipagemNR, QStringLiteral("TIPAGEM_NR"));
    dcbCausaRejeicao->setRowSource(datCausaRejeicao, QStringLiteral("CAUSA_REJEICAO"));
    dbcCampo1->setRowSource(selClassificacao, QStringLiteral("CLASSIFICACAO"));
    dcbDigitador->setRowSource(datDigitador, QStringLiteral("FUNCIONARIO"));
    dcbSorologiaConferente->setRowSource(datSorologiaConferente, QStringLiteral("FUNCIONARIO"));
    dcbSorologiaConferente2->setRowSource(datSorologiaConferente2, QStringLiteral("FUNCIONARIO"));

    // The names given to liga are columns of SqlDoacao here and of SqlDoador below. Only mBDoacao
    // is written back by grava; the donor's block and the bag segment travel to Grava as separate
    // fields of Gravacao.
    mBDoacao.liga(mskDataDoacao, QStringLiteral("DATA"), QStringLiteral("Data"));
    mBDoacao.liga(txtCampo[2], QStringLiteral("HEMATOCRITO"), QStringLiteral("Hematócrito"));
    mBDoacao.liga(dcbGrupoSanguineo, QStringLiteral("TIPO_SANGUINEO"), QStringLiteral("Grupo Sanguíneo"));
    mBDoacao.liga(dcbMotivoTipagem, QStringLiteral("TIPAGEM_NR"), QStringLiteral("Motivo NR Tipagem"));
    mBDoacao.liga(dcbCausaRejeicao, QStringLiteral("CAUSA_REJEICAO"), QStringLiteral("Causa da rejeição"));
    mBDoacao.liga(txtCampo[6], QStringLiteral("WS_TEMPOIMPEDIMENTO"), QStringLiteral("Dias"));
    mBDoacao.liga(dbcCampo1, QStringLiteral("CLASSIFICACAO_TRIAGEM"), QStringLiteral("Classificação"));
    mBDoacao.liga(chkCampo[0], QStringLiteral("USO_ESPECIFICO"));
    const std::pair<QWidget *, const char *> doador[] = {
        {chkCampo[1], "BLOQUEADO"},    {txtCampo[0], "INICIAIS"},   {txtCampo[3], "NASCIMENTO"},
        {txtCodigoNr, "CODIGO_NR"},    {txtCodigoAno, "CODIGO_ANO"}, {labEtiquetaBolsa, "ETIQUETA_BOLSA"},
        {txtCampo[1], "SEGMENTO_BOLSA"}};
    for (const auto &[w, campo] : doador)
        mBDoador.liga(w, QLatin1String(campo));

    connect(cmdConferir, &QPushButton::clicked, this, &frmSorResultado::cmdConferir_Click);
    connect(cmdReConferir, &QPushButton::clicked, this, &frmSorResultado::cmdReConferir_Click);
    connect(cmdLiberaGravacao, &QPushButton::clicked, this, &frmSorResultado::cmdLiberaGravacao_Click);
    connect(axgResultados, &axgrid::GotFocus, this, &frmSorResultado::axgResultados_GotFocus);
    connect(axgResultados, &axgrid::LostFocus, this, &frmSorResultado::axgResultados_LostFocus);
    connect(axgResultados, &axgrid::AfterEdit, this, &frmSorResultado::axgResultados_AfterEdit);
    connect(dcbCausaRejeicao, &DataCombo::Change, this, &frmSorResultado::dcbCausaRejeicao_Change);
    connect(dcbGrupoSanguineo, &DataCombo::Change, this, &frmSorResultado::dcbGrupoSanguineo_Change);
    // textChanged also fires when code sets the text, so loading a donation updates the hematocrit
    // row of the grid just as typing does.
    connect(txtCampo[2], &QLineEdit::textChanged, this, &frmSorResultado::txtCampo2_Change);

    // datCausaRejeicao is left out on purpose of this list: its filter depends on the phase, so
    // CarregaDoacao sets the filter and refreshes it.
    for (PickerSource *s : std::initializer_list<PickerSource *>{
             datTipoSanguineo, selTipagemNR, selClassificacao, datDigitador, datSorologiaConferente,
             datSorologiaConferente2})
        s->Refresh();
    // These fields start hidden and are shown by the change handlers of the blood type and of the
    // rejection cause. Hiding the days box matters beyond looks, since ValidaDados asks for days
    // only when it is not hidden.
    lblMotivoTipagem->hide();
    dcbMotivoTipagem->hide();
    lblCampo19->hide();
    txtCampo[6]->hide();
    lblReagente->setStyleSheet(QStringLiteral("color: #b00000; font-weight: bold"));
    lblReagente->setWordWrap(true);
    lblReagente->hide();
    cmdConferir->setEnabled(false);
    cmdReConferir->setEnabled(false);
}

frmSorResultado::~frmSorResultado() = default;

// A missing permission object counts as a refusal. Callers that only work out what to enable pass
// avisa as false; a save passes true, so that the user learns why nothing happened.
bool frmSorResultado::permite(const char *direito, bool avisa)
{
    if (gPermissao && gPermissao->Verifica(Chave, {QLatin1String(direito)}))
        return true;
    if (avisa)
        Mensagens::show(this, QMessageBox::Information, Caption,
                        QStringLiteral("Usuário sem permissão para esta operação!"));
    return false;
}

// Reopening hangs on a right of another menu key, not on this window's own, so a user may type
// results without being able to reopen them.
bool frmSorResultado::direitoReabrir()
{
    return gPermissao && gPermissao->Verifica(QStringLiteral("mnuDadSorLibGraResultado"), {QStringLiteral("C")});
}

// Gathers what the rules for conference and send look at. The category comes from Label16 and the
// people from the members, so CarregaDoacao has to set all of them before calling this.
Estado frmSorResultado::estadoCarregado() const
{
    Estado e;
    e.fase = mFase;
    e.digitador = mDigitador;
    e.conferente = mConferente;
    e.categoriaCph = cph(Label16->text());
    return e;
}

// A null or zero code clears the box instead of looking for an employee numbered 0.
void frmSorResultado::mostraFuncionario(DataCombo *combo, const QVariant &codigo)
{
    combo->setBoundText(numero(codigo) > 0 ? codigo : QVariant());
}

// --- loading

void frmSorResultado::CarregaDoacao(int codigo)
{
    // The order of the steps below matters: read, copy into mCarga, build the grid, load the bound
    // controls, apply presets, and only then work out the buttons. Nothing held by the window
    // changes until the donation has been found.
    DbConnection *db = ConexaoPrincipal();
    if (!db)
        return;
    CursorEspera espera;
    const RecordsetPtr doacao = db->openRecordset(SqlDoacao, {codigo});
    if (!doacao || doacao->Eof()) {
        // The donation on screen, if any, stays.
        Mensagens::show(this, QMessageBox::Information, QStringLiteral("Acesso a registros"),
                        QStringLiteral("Falha de leitura de registros!\nSQL=") + SqlDoacao + QLatin1Char('\n')
                            + (doacao ? QStringLiteral("A doação não existe.") : db->lastError()));
        return;
    }
    mDoacao = codigo;
    doacao->MoveFirst();
    mRsDoacao = doacao;
    mDoador = numero(doacao->value(QStringLiteral("DOADOR")));
    mFase = doacao->value(QStringLiteral("FASE")).toString();
    // Kept with the phase and handed to Grava as the steps seen at load time, so the save knows
    // which state the user was looking at.
    mPassos = passos(db, codigo);
    // When this query fails, an empty recordset takes its place, so the code below can ask for Eof
    // without testing for null.
    mRsDoador = db->openRecordset(SqlDoador, {mDoador, codigo});
    if (!mRsDoador)
        mRsDoador = Recordset::create({});
    else if (!mRsDoador->Eof())
        mRsDoador->MoveFirst();
    // What was read, before any preset: a save compares it with what is
    // stored then (montaGrade adds the results).
    mCarga = {};
    mCarga.lida = true;
    // The values are copied under upper-case names. Presets and the clearing of people further
    // down change mRsDoacao but not this copy, and Envia relies on that to put back the earlier
    // sender.
    for (int i = 0; i < doacao->FieldCount(); ++i)
        mCarga.doacao.insert(doacao->Fields(i).Name().toUpper(), doacao->value(i));
    // The field test covers the empty recordset made above, which has no columns. The block is
    // reduced to 0 or 1, so a stored -1 becomes 1, the same form grava uses for the check box.
    if (!mRsDoador->Eof() && mRsDoador->fieldIndex(QStringLiteral("BLOQUEADO")) >= 0) {
        mCarga.bloqueado = numero(mRsDoador->value(QStringLiteral("BLOQUEADO"))) != 0 ? 1 : 0;
        mCarga.segmento = mRsDoador->value(QStringLiteral("SEGMENTO_BOLSA")).toString();
    }

    // The same three phases are tested in montaGrade and in axgResultados_GotFocus; a further
    // phase that counts as typed has to go into all three places.
    const bool digitada = mFase == AguardandoConferencia || mFase == AguardandoEnvio || mFase == Encerrada;
    // Typed donations list every exam, so that results of exams taken out
    // of use since stay visible.
    const RecordsetPtr exames = db->openRecordset(
        SqlExames + (digitada ? QString() : QStringLiteral(" WHERE EXAME.SITUACAO='Ativo' "))
            + QStringLiteral(" ORDER BY EXAME.ORDEM"),
        {codigo});
    // Built before the bound controls load: setting the hematocrit box fires txtCampo2_Change,
    // which writes into the grid by way of mExames and must find this donation's exams there. It
    // also needs mRsDoacao, mDoador and mFase, set above.
    montaGrade(exames);
    mostraReagentes();

    // Only a donation waiting for serology has its causes narrowed by group; in other phases the
    // filter is empty. Each load sets it again, which also undoes the narrower list left by
    // ofereceCausasSorologia.
    datCausaRejeicao->setSqlWhere(mFase == AguardandoSorologia ? QStringLiteral("GRUPO IN ('Sorologia','Todos')")
                                                               : QString());
    datCausaRejeicao->Refresh();

    mBDoacao.setRecordset(mRsDoacao);
    mBDoador.setRecordset(mRsDoador);
    mBDoacao.carrega();
    mBDoador.carrega();
    RegistroDoador::mostra(txtCodigoNr, txtCodigoAno, mRsDoador);
    // Collected: its date is the collection's and is no longer typed here.
    bool lida = false;
    // The date can be typed only when it is known that nothing was collected. If that could not be
    // read, lida stays false and the box is read-only too.
    const bool coletada = DataDoacao::coletada(*db, codigo, &lida);
    mskDataDoacao->setReadOnly(coletada || !lida);
    lblFase->setText(mFase);
    lblNumero->setText(doacao->value(QStringLiteral("NUMERO")).toString());
    Label16->setText(doacao->value(QStringLiteral("CATEGORIA")).toString());
    const QVariant bdds = doacao->value(QStringLiteral("DATA_BDDS"));
    Label14->setText(bdds.isNull() ? QString() : bdds.toDate().toString(QStringLiteral("dd/MM/yyyy")));
    Label13->setText(doacao->value(QStringLiteral("WS_CODPRODUCAO")).toString());
    mostraFuncionario(dcbDigitador, doacao->value(QStringLiteral("DIGITADOR")));
    mostraFuncionario(dcbSorologiaConferente, doacao->value(QStringLiteral("SOROLOGIA_CONFERENTE")));
    mostraFuncionario(dcbSorologiaConferente2, doacao->value(QStringLiteral("SOROLOGIA_CONFERENTE2")));

    // The preset follows mBDoacao.carrega, which would otherwise put the stored cause back over
    // it. The handler is called directly so that the days box matches the preset cause in any
    // case.
    if (mFase == AguardandoSorologia
        && doacao->value(QStringLiteral("AUTO_EXCLUSAO")).toString() == QLatin1String("Sim")) {
        dcbCausaRejeicao->setBoundText(101);
        dcbCausaRejeicao_Change();
    }
    // A donation back in "Aguardando Sorologia" starts its sign-off anew.
    if (mFase == AguardandoSorologia && numero(dcbDigitador->BoundText()) > 0) {
        // The people are cleared in the recordset as well as in the boxes. mDigitador and
        // mConferente are read from the recordset just below and so become 0, which makes
        // estadoCarregado report that nobody has signed.
        for (const char *c : {"DIGITADOR", "SOROLOGIA_CONFERENTE", "SOROLOGIA_CONFERENTE2"})
            mRsDoacao->setValue(QLatin1String(c), QVariant());
        for (DataCombo *c : {dcbDigitador, dcbSorologiaConferente, dcbSorologiaConferente2})
            c->setBoundText(QVariant());
    }
    mDigitador = numero(mRsDoacao->value(QStringLiteral("DIGITADOR")));
    mConferente = numero(mRsDoacao->value(QStringLiteral("SOROLOGIA_CONFERENTE")));

    const Estado estado = estadoCarregado();
    const bool altera = permite("A", false);
    // Who confers and who sends are named as the database records them:
    // nobody until the step is done.
    cmdConferir->setEnabled(altera && ofereceConferencia(estado, gFuncionario));
    cmdReConferir->setEnabled(altera && ofereceEnvio(estado));
    // Offered a conference or the send, the user signs what was typed: he
    // is shown it, and takes nothing.
    soLeitura(mFase == Encerrada || cmdConferir->isEnabled() || cmdReConferir->isEnabled());
    // A reopening lasts for one load: after a save or the choice of another donation, the release
    // button has to be pressed again.
    mLiberar = false;
    // Comes last because it reads whether the conference and send buttons are enabled to decide if
    // Salvar is offered.
    AtualizaMenu();
}

// Disabling the group locks the grid, the pickers and the check boxes at once; the segment and the
// hematocrit sit outside it and need their own setting.
void frmSorResultado::soLeitura(bool so)
{
    fraSorologia->setEnabled(!so);
    for (QLineEdit *caixa : {txtCampo[1], txtCampo[2]})
        caixa->setReadOnly(so);
}

void frmSorResultado::montaGrade(const RecordsetPtr &exames)
{
    // The exam list, the copied results and the grid are emptied together. If one kept its old
    // rows, grid row i + 1 would no longer belong to mExames[i].
    mExames.clear();
    mCarga.resultados.clear();
    axgResultados->Clear();
    axgResultados->AutoSetup(0, 11, false, true, Cabecalho);
    // The result, the readings and the kit's reference range ("Especificação") are
    // read against the kit's sheet: they show whole under their whole headers, and so
    // does the exam's name, on its one line ("Pesquisa de Anticorpos Irregulares");
    // the report's text may wrap.
    for (int c = 1; c <= 11; ++c) {
        axgResultados->setColInteira(c, c <= 10);
        axgResultados->setColWidth(c, Larguras[c - 1]);
    }
    axgResultados->setColAllowEdit(1, false);
    if (!exames || exames->RecordCount() == 0)
        return;
    DbConnection *db = ConexaoPrincipal();
    // One query serves two columns: RESULTADOS items become the choices of column 2 and the
    // others, LAUDO, those of column 11. The counter n runs on across both lists, so no two
    // entries share a number.
    const RecordsetPtr listas = db->openRecordset(
        QStringLiteral("SELECT ITEM, VALOR FROM LIST_SOURCE WHERE ITEM IN('RESULTADOS','LAUDO') ORDER BY VALOR"));
    int n = 0;
    if (listas)
        listas->MoveFirst();
    for (; listas && !listas->Eof(); listas->MoveNext()) {
        ++n;
        const bool resultado = listas->value(0).toString() == QLatin1String("RESULTADOS");
        // A test not done reads one way in the grid, picked or stored.
        const QString valor = listas->value(1).toString();
        axgResultados->AddLookup(resultado ? 2 : 11, resultado ? ResultadoLido::mostrado(valor) : valor, n);
    }
    // Read once for the whole grid. It is used only when the donation is not yet typed and an exam
    // whose name contains "fenotipagem" starts from its default.
    const RecordsetPtr fenotipo = db->openRecordset(SqlFenotipo, {mDoador});
    const QString fenotipagem = fenotipo && !fenotipo->Eof() ? (fenotipo->MoveFirst(), fenotipo->value(1).toString())
                                                              : QString();
    // Typed, a donation shows what was stored: without a row of an exam it
    // has no result of it, and a default would show one nobody typed (nor
    // an earlier donation's phenotype, its own). Only the typist's grid
    // starts from the defaults, and his save stores them.
    const bool digitada = mFase == AguardandoConferencia || mFase == AguardandoEnvio || mFase == Encerrada;
    // The order is that of grid columns 3 to 11. Entry i goes to celulas[i + 1] and so to column i
    // + 3: RESULTADO_DO (0) lands in column 3, OUTROS (7) in column 10 and LAUDO_RESULTADO (8) in
    // column 11.
    static const char *const guardadas[] = {"RESULTADO_DO", "RESULTADO_CO", "RESULTADO_ZC", "REPETICAO_DO_BOLSA",
                                            "REPETICAO_DO_TUBO", "REPETICAO_CO", "REPETICAO_ZC", "OUTROS",
                                            "LAUDO_RESULTADO"};
    for (exames->MoveFirst(); !exames->Eof(); exames->MoveNext()) {
        Exame e;
        e.codigo = numero(exames->value(QStringLiteral("COD_EXAME")));
        e.nome = exames->value(QStringLiteral("DESCRICAO")).toString().trimmed();
        e.padrao = exames->value(QStringLiteral("RESULTADO_PADRAO")).toString().trimmed();
        e.reagente = numero(exames->value(QStringLiteral("COD_SOR_REAGENTE")));
        // The exam the register marks as the hematocrit shows the donation's,
        // as the card prints it; no other exam does, whatever its name.
        e.espelho = numero(exames->value(QStringLiteral("MARCA_HEMATOCRITO"))) != 0;
        const QVariant resultado = exames->value(QStringLiteral("RESULTADO"));
        // Having a row and having a result are two things: a row whose RESULTADO is null still
        // enters mCarga.resultados through its code, but does not count as stored here.
        e.armazenado = !resultado.isNull();
        if (e.reagente > 0) {
            // The result comes first, then the nine columns in the order of guardadas. These are
            // the texts as read, taken before a test not done is reworded for the grid.
            QStringList guardado{resultado.toString()};
            for (const char *coluna : guardadas)
                guardado << exames->value(QLatin1String(coluna)).toString();
            mCarga.resultados.insert(e.codigo, guardado);
        }
        // Ten cells for columns 2 to 11, so column c is celulas[c - 2]; the exam's name in column
        // 1 is kept apart.
        QStringList celulas(10);
        // The first case that applies wins: the hematocrit's mirror, a stored result, a typed
        // donation without one, then the exam's default. An exam with none of these starts with
        // blank cells.
        if (e.espelho) {
            celulas[0] = ResultadoLido::textoHematocrito(mRsDoacao->value(QStringLiteral("HEMATOCRITO")));
        } else if (e.armazenado) {
            celulas[0] = resultado.toString();
            for (int i = 0; i < 9; ++i)
                celulas[i + 1] = exames->value(QLatin1String(guardadas[i])).toString();
        } else if (digitada) {
            // Typed without a row of it: a test not done, never the default
            // (an exam added to the register after the typing).
            celulas[0] = ResultadoLido::TextoNaoRealizado;
            e.semResultado = true;
        } else if (!e.padrao.isEmpty()) {
            celulas[0] = e.padrao;
            if (!digitada && e.nome.contains(QLatin1String("fenotipagem"), Qt::CaseInsensitive))
                celulas[8] = fenotipagem;
        }
        // What stands behind a test not done as shown: stored, or the
        // default, as it is; a save writes it back unchanged.
        if (!e.espelho && !e.semResultado && ResultadoLido::mostrado(celulas[0]) == ResultadoLido::TextoNaoRealizado) {
            e.naoRealizadoLido = celulas[0];
            celulas[0] = ResultadoLido::TextoNaoRealizado;
        }
        // Remembers the text the cell starts with; axgResultados_GotFocus compares the cell with
        // it to see whether it is still untouched.
        e.carregado = celulas[0];
        const int row = axgResultados->rows() + 1;
        axgResultados->setRows(row);
        axgResultados->setTextMatrix(row, 1, e.nome);
        for (int c = 2; c <= 11; ++c)
            axgResultados->setTextMatrix(row, c, celulas[c - 2]);
        // Only a negative value means multiple results. Zero, null or a positive number gets the
        // colours of a single-result exam.
        const bool multiplos = numero(exames->value(QStringLiteral("MULTIPLOS_RESULTADOS"))) < 0;
        if (multiplos) {
            for (int c = 6; c <= 9; ++c)
                axgResultados->setCellBackColor(c, row, Ciano);
            axgResultados->setCellBackColor(10, row, Cinza);
        } else {
            // A single-result exam has its readings and repetitions in grey. The specification is
            // greyed only when the exam has no default result.
            for (int c = 3; c <= 9; ++c)
                axgResultados->setCellBackColor(c, row, Cinza);
            if (e.padrao.isEmpty())
                axgResultados->setCellBackColor(10, row, Cinza);
        }
        mExames.append(e);
    }
    axgResultados->Refresh();
    // Every exam at once: the window scrolls before the grid hides one.
    axgResultados->setMinimumHeight(axgResultados->alturaInteira());
}

// Turns the grid back into rows for saving. The cells come from the grid and the rest from
// mExames; celulas[0] is column 2, the result, and celulas[9] is column 11.
QList<LinhaExame> frmSorResultado::linhasExame() const
{
    QList<LinhaExame> linhas;
    for (int i = 0; i < mExames.size(); ++i) {
        const Exame &e = mExames.at(i);
        LinhaExame l;
        l.exame = e.codigo;
        l.nome = axgResultados->TextMatrix(i + 1, 1);
        l.padrao = e.padrao;
        l.reagente = e.reagente;
        l.espelho = e.espelho;
        for (int c = 2; c <= 11; ++c)
            l.celulas << axgResultados->TextMatrix(i + 1, c);
        // Still as loaded, a row shown as not done is no result to store.
        l.semResultado = e.semResultado && l.celulas.at(0) == ResultadoLido::TextoNaoRealizado;
        // One filled cell is enough to make the row a result. If an exam loaded as not done gets
        // "0,25" in DO, celulas[1] clears the flag and the row is saved with "NR." as its result.
        // This has to run before the result text is replaced below, because the flag depends on
        // the text shown in the grid.
        for (int c = 1; c < l.celulas.size() && l.semResultado; ++c)
            l.semResultado = l.celulas.at(c).trimmed().isEmpty();
        // The grid's words for a test not done are stored as the result
        // list's: as loaded, or "NR.".
        if (!e.espelho && l.celulas.at(0) == ResultadoLido::TextoNaoRealizado)
            l.celulas[0] = e.naoRealizadoLido.isEmpty() ? QStringLiteral("NR.") : e.naoRealizadoLido;
        linhas << l;
    }
    return linhas;
}

// --- control events

void frmSorResultado::axgResultados_GotFocus()
{
    setEnterAvanca(false);
    // Once typed, a donation shows what was stored, so entering the grid presets nothing and
    // leaves the current cell alone.
    if (mFase == AguardandoConferencia || mFase == AguardandoEnvio || mFase == Encerrada)
        return;
    int alvo = 1;
    // For a blood type whose text starts with O, the two exams named below get NEG as a starting
    // result, and the cursor goes to AGLUTININAS if it is there. Other types simply start at row
    // 1.
    if (dcbGrupoSanguineo->currentText().startsWith(QLatin1Char('O'))) {
        for (int i = 0; i < mExames.size(); ++i) {
            Exame &e = mExames[i];
            const QString nome = e.nome.toUpper();
            // The whole exam name must be found inside the fixed text: "Hemolisinas" matches,
            // "Pesquisa de Hemolisinas" does not. Blank names are skipped first, since an empty
            // text is found in any other.
            if (nome.isEmpty() || !QStringLiteral("AGLUTININAS, HEMOLISINAS").contains(nome))
                continue;
            // Only a cell holding nothing typed or stored takes the preset.
            const int row = i + 1;
            if (!e.armazenado && !e.digitado && axgResultados->TextMatrix(row, 2) == e.carregado) {
                axgResultados->setTextMatrix(row, 2, QStringLiteral("NEG"));
                // The remembered text follows the preset, so at the next visit the cell still
                // counts as untouched.
                e.carregado = QStringLiteral("NEG");
            }
            if (QStringLiteral("AGLUTININAS").contains(nome))
                alvo = row;
        }
        axgResultados->Refresh();
    }
    // With an empty grid there is no row 1 to select, and the test fails.
    if (axgResultados->rows() >= alvo) {
        axgResultados->setRow(alvo);
        axgResultados->setCol(2);
    }
}

void frmSorResultado::axgResultados_LostFocus()
{
    setEnterAvanca(true);
}

void frmSorResultado::axgResultados_AfterEdit(int &Row, int &Col, QString &NewValue)
{
    Q_UNUSED(NewValue);
    // Marks a result the user has edited, even if he entered the same text again, so that the NEG
    // preset leaves it alone. Edits in other columns do not count.
    if (Col == 2 && Row >= 1 && Row <= mExames.size())
        mExames[Row - 1].digitado = true;
}

// Decides whether the days of impediment are asked for: the cause must be a temporary one, and its
// SHT code must not be in the list below. Without a chosen row the days box stays as it was.
void frmSorResultado::dcbCausaRejeicao_Change()
{
    const QVariant causa = dcbCausaRejeicao->BoundText();
    const RecordsetPtr rs = dcbCausaRejeicao->linhaEscolhida();
    if (!rs)
        return;
    // The blank cause rejects nothing, so it never asks for days.
    const bool temporaria =
        numero(causa) > 0
        && rs->value(QStringLiteral("TEMPO")).toString().contains(QLatin1String("temp"), Qt::CaseInsensitive);
    // Passing through a number makes " 02" and "2" the same; a blank code becomes 0, which is not
    // in the list. The commas around it then force a whole match: code 10 is searched as ",10,"
    // and so is not found within 102.
    const QString sht = QString::number(rs->value(QStringLiteral("CODIGO_SHT")).toString().trimmed().toInt());
    const bool dias = temporaria && !QStringLiteral(",2,3,4,5,6,9,98,102,").contains(QLatin1Char(',') + sht + QLatin1Char(','));
    lblCampo19->setVisible(dias);
    txtCampo[6]->setVisible(dias);
    // The box is bound to WS_TEMPOIMPEDIMENTO, so days left in it while hidden would still go out
    // with the next save.
    if (!dias)
        txtCampo[6]->clear();
}

// A reason for a missing typing makes sense only while the type's text starts with NR. For any
// other type the reason is cleared as well as hidden, or the bound box would save it.
void frmSorResultado::dcbGrupoSanguineo_Change()
{
    const bool nr = dcbGrupoSanguineo->currentText().startsWith(QLatin1String("NR"));
    lblMotivoTipagem->setVisible(nr);
    dcbMotivoTipagem->setVisible(nr);
    if (!nr)
        dcbMotivoTipagem->setBoundText(QVariant());
}

void frmSorResultado::txtCampo2_Change()
{
    // The box as typed, read as the card will print it once stored.
    const QString caixa = txtCampo[2]->text().trimmed();
    // Within this method the name numero is this flag and hides the helper function. "42,5" is
    // read as 42.5 and formatted by textoHematocrito, text that is no number, such as "abc", shows
    // as "abc%", and an empty box gives an empty cell.
    bool numero = false;
    const double valor = QLocale(QLocale::Portuguese, QLocale::Brazil).toDouble(caixa, &numero);
    const QString texto = numero ? ResultadoLido::textoHematocrito(valor)
                          : caixa.isEmpty() ? QString()
                                            : caixa + QLatin1Char('%');
    for (int i = 0; i < mExames.size() && i < axgResultados->rows(); ++i)
        if (mExames.at(i).espelho)
            axgResultados->setTextMatrix(i + 1, 2, texto);
    axgResultados->Refresh();
}

void frmSorResultado::cmdConferir_Click()
{
    if (!exigeDireito(*this, QStringLiteral("A")))
        return;
    // Loaded again after a refusal, the window offers the conference as
    // any load does; otherwise the button is spent until the next load.
    if (grava(Pedido::Conferencia) != Desfecho::Recarregado)
        cmdConferir->setEnabled(false);
    // Run after the button has changed, because the offer of Salvar depends on whether cmdConferir
    // is enabled.
    AtualizaMenu();
}

void frmSorResultado::cmdReConferir_Click()
{
    if (!exigeDireito(*this, QStringLiteral("A")))
        return;
    // Asked before the confirmation, so that the user is not made to confirm a send that cannot go
    // ahead.
    if (!processamentoFechado()) {
        Mensagens::show(this, QMessageBox::Information, Caption,
                        QStringLiteral("O Processamento não foi encerrado!\nSomente após o encerramento do "
                                       "processamento é possível enviar os dados!"));
        return;
    }
    if (Mensagens::show(this, QMessageBox::Question, Caption,
                        QStringLiteral("Após o envio dos dados não será possível fazer alterações! \nTEM CERTEZA DO "
                                       "ENVIO?"),
                        QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        != QMessageBox::Yes)
        return;
    if (!shtConfigurado())
        return;
    // Each return above leaves the button ready for another try. From here on it is off, so a
    // second click cannot start another send, and only a new load in CarregaDoacao can enable it
    // again.
    cmdReConferir->setEnabled(false);
    grava(Pedido::Envio);
}

void frmSorResultado::cmdLiberaGravacao_Click()
{
    // Only opens the window for typing: the phase stays as it is until Salvar, which sees this
    // flag and asks for a Reabertura instead of a Digitacao.
    mLiberar = true;
    soLeitura(false);
    HabilitaComando(QStringLiteral("mnuArqSalvar"), QStringLiteral("botSalvar"), true);
    cmdLiberaGravacao->hide();
}

// --- commands

bool frmSorResultado::processamentoFechado()
{
    // Read from the database at each call, so a processing closed after the donation was loaded
    // counts at once. Without a connection the answer is no.
    DbConnection *db = ConexaoPrincipal();
    return db && !db->scalar(SqlProcessamento, {mDoacao}).toString().isEmpty();
}

// Checks what can be judged from the screen before a save. It returns false both for wrong data
// and for a blood type the user does not confirm; naoConfirmou tells the two apart, since an
// unconfirmed type during a conference sends the donation back to the typist. The pointer may be
// null.
bool frmSorResultado::ValidaDados(bool *naoConfirmou)
{
    if (naoConfirmou)
        *naoConfirmou = false;
    auto falha = [this](const QString &texto) {
        Mensagens::show(this, QMessageBox::Critical, Caption, texto);
        return false;
    };
    // Categories recognised by cph are let through without a closed processing.
    if (!cph(Label16->text()) && !processamentoFechado())
        return falha(QStringLiteral("O Processamento não foi encerrado!\nSomente após o encerramento do "
                                    "processamento é possível salvar a SOROLOGIA!"));
    const QVariant tipo = dcbGrupoSanguineo->BoundText();
    if (tipo.isNull())
        return falha(QStringLiteral("Grupo Sanguíneo não pode ser vazio!"));
    // Finds the type of the donor's latest earlier donation, leaving out code 99. With no such
    // donation, or with the same code as now, nothing is asked.
    const RecordsetPtr anterior = ConexaoPrincipal()->openRecordset(SqlTipagemAnterior, {mDoador, mDoacao});
    if (anterior && !anterior->Eof()) {
        anterior->MoveFirst();
        // A type unlike the donor's last one is a mix-up of tubes as often as
        // a new finding: it goes on only when the user says so, and the
        // question's default saves nothing.
        if (numero(anterior->value(0)) != tipo.toInt()
            && Mensagens::show(this, QMessageBox::Question, Caption,
                               QStringLiteral("Tipagem sanguínea não confere com a anterior!\nTipagem anterior: %1\n"
                                              "Tipagem informada: %2\n\nConfirma a tipagem informada?")
                                   .arg(anterior->value(1).toString(), dcbGrupoSanguineo->currentText()),
                               QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
                   != QMessageBox::Yes) {
            if (naoConfirmou)
                *naoConfirmou = true;
            dcbGrupoSanguineo->setFocus();
            return false;
        }
    }
    // isHidden tells whether the box itself was hidden by dcbCausaRejeicao_Change; isVisible would
    // also be false while the window is not on screen. An empty box, "0" or plain text counts as 0
    // and is refused, while "30" passes.
    if (!txtCampo[6]->isHidden() && txtCampo[6]->text().trimmed().toDouble() <= 0
        && txtCampo[6]->text().trimmed().toInt() <= 0)
        return falha(QStringLiteral("O número de dias de Impedimento está incorreto!"));
    return true;
}

void frmSorResultado::Salvar()
{
    // The frame's save types the results (or types them again once
    // reopened); a conference and a send are their buttons' alone.
    grava(mLiberar ? Pedido::Reabertura : Pedido::Digitacao);
}

// The one way to save, whatever the request. Recusado leaves the screen as the user had it,
// Recarregado means nothing was saved and the stored data is shown again, and Gravado means saved
// and loaded again. The questions come before Grava is called, so answering No to them stores
// nothing.
frmSorResultado::Desfecho frmSorResultado::grava(Pedido pedido)
{
    if (!mRsDoacao || mDoacao <= 0 || !permite("A", true))
        return Desfecho::Recusado;
    const bool conferencia = pedido == Pedido::Conferencia;
    // The self-exclusion is no cause of a result the grid shows reactive:
    // said before its days or its question are asked.
    QString recusaCausa, erroCausa;
    // Two different refusals: a false return means the check itself failed and erroCausa says why,
    // while a filled recusaCausa means the cause does not fit the results, and the user is offered
    // others.
    if (!autoExclusaoDoMostrado(ConexaoPrincipal(), numero(dcbCausaRejeicao->BoundText()), linhasExame(),
                                &recusaCausa, &erroCausa)) {
        Mensagens::show(this, QMessageBox::Information, Caption, erroCausa);
        return Desfecho::Recusado;
    }
    if (!recusaCausa.isEmpty()) {
        Mensagens::show(this, QMessageBox::Information, Caption, recusaCausa);
        ofereceCausasSorologia();
        return Desfecho::Recusado;
    }
    bool naoConfirmou = false;
    if (!ValidaDados(&naoConfirmou))
        return conferencia && naoConfirmou ? naoConfirmada(QStringLiteral("a tipagem sanguínea informada"))
                                           : Desfecho::Recusado;
    // No cause, or a zero one, rejects nothing and is not asked about. The default button is No,
    // so a stray Enter does not confirm a rejection.
    if (numero(dcbCausaRejeicao->BoundText()) > 0) {
        QString pergunta = QStringLiteral("Doação rejeitada pela seguinte causa:\n") + dcbCausaRejeicao->currentText()
                           + QStringLiteral("\n\nConfirma a rejeição desta doação? ");
        if (conferencia)
            pergunta += QStringLiteral("Após a gravação não será possível alterar os dados.");
        if (Mensagens::show(this, QMessageBox::Question, Caption, pergunta, QMessageBox::Yes | QMessageBox::No,
                            QMessageBox::No)
            != QMessageBox::Yes)
            return conferencia ? naoConfirmada(QStringLiteral("a causa da rejeição")) : Desfecho::Recusado;
    }
    QString erro;
    // Has to come before g is filled, since g.rsDoacao passes on the recordset these controls are
    // bound to. On an error the focus goes to the control that caused it, if one is named.
    if (!mBDoacao.grava(&erro)) {
        Mensagens::show(this, QMessageBox::Information, Caption, erro);
        if (mBDoacao.controleComErro())
            mBDoacao.controleComErro()->setFocus();
        return Desfecho::Recusado;
    }
    // Carries two views of the donation: the phase, steps and values as loaded, and the results,
    // block and segment as they stand on the screen. Grava needs both to tell the user's changes
    // from those made elsewhere since the load.
    Gravacao g;
    g.doacao = mDoacao;
    g.doador = mDoador;
    g.pedido = pedido;
    g.faseCarregada = mFase;
    g.passosCarregados = mPassos;
    g.funcionario = gFuncionario;
    g.direitoReabrir = direitoReabrir();
    g.bloqueado = chkCampo[1]->checkState() == Qt::Checked ? 1 : 0;
    g.segmento = txtCampo[1]->text();
    g.exames = linhasExame();
    g.rsDoacao = mRsDoacao;
    g.carga = mCarga;
    QString fase;
    bool pedeCausa = false, desistiu = false, gravou = false;
    QStringList alteradas;
    {
        CursorEspera espera;
        gravou = gravaConfirmandoCausa(g, &erro, &fase, &pedeCausa, &desistiu, &alteradas);
        // The send runs only after the save succeeded and left the donation in the closed phase.
        // Envia may move it back to waiting for the send, so the reload below has to come after it
        // to show the phase that really holds.
        if (gravou && fase == Encerrada)
            Envia();
    }
    if (gravou) {
        CarregaDoacao(mDoacao);
        return Desfecho::Gravado;
    }
    // The user has just answered No himself, so no error message follows.
    if (desistiu)
        return conferencia ? naoConfirmada(QStringLiteral("a causa da rejeição")) : Desfecho::Recusado;
    Mensagens::show(this, QMessageBox::Information, Caption, erro);
    // A conference or a send over what changed shows what is stored now, to
    // be looked at again; a typing keeps what was typed.
    if (!alteradas.isEmpty() && (conferencia || pedido == Pedido::Envio)) {
        CarregaDoacao(mDoacao);
        return Desfecho::Recarregado;
    }
    // Here the typed values are still on the screen, so the user can pick a cause and save again.
    if (pedeCausa)
        ofereceCausasSorologia();
    return Desfecho::Recusado;
}

frmSorResultado::Desfecho frmSorResultado::naoConfirmada(const QString &oque)
{
    // What the checker does not confirm is no sign-off: the typist corrects it.
    Mensagens::show(this, QMessageBox::Information, Caption,
                    QStringLiteral("A conferência não foi registrada: %1 não foi confirmada.\nA doação continua na "
                                   "fase %2, para que quem digitou os resultados os corrija.")
                        .arg(oque, mFase));
    // The message above quotes mFase before the reload. Loading again drops whatever was changed
    // on the screen and sets the buttons from the stored phase.
    CarregaDoacao(mDoacao);
    return Desfecho::Recarregado;
}

bool frmSorResultado::shtConfigurado()
{
    // Taken whole before (a reopened donation), it closes without a call.
    const RecordsetPtr rs = ConexaoPrincipal()->openRecordset(
        QStringLiteral("SELECT DATA_BDDS, WS_CODPRODUCAO FROM DOACAO WHERE CODIGO=?"), {mDoacao});
    if (rs && !rs->Eof()) {
        rs->MoveFirst();
        // Both marks must be filled. With only one of them, or when the query fails, the
        // configuration is still checked.
        if (!rs->value(0).isNull() && !rs->value(1).isNull())
            return true;
    }
    const QString falta = SHTWeb().faltaConfiguracaoEnvio();
    if (falta.isEmpty())
        return true;
    Mensagens::show(this, QMessageBox::Information, QStringLiteral("Acesso ao sistema SHT"), falta);
    return false;
}

// Saves in up to two passes. The first call of Grava may come back with a question instead of
// saving; on Yes it is called again with causaConfirmada set and no place for a question. A false
// return with an empty question is a plain failure explained in erro, and desistiu marks the
// user's own No.
bool frmSorResultado::gravaConfirmandoCausa(Gravacao &g, QString *erro, QString *fase, bool *pedeCausa,
                                            bool *desistiu, QStringList *alteradas)
{
    QString pergunta;
    if (Grava(ConexaoPrincipal(), g, erro, fase, pedeCausa, &pergunta, alteradas))
        return true;
    if (pergunta.isEmpty())
        return false;
    // A slip of the list goes to the state system and the reports as the
    // donation's cause: it stays only when the user says so.
    QApplication::restoreOverrideCursor();
    const QMessageBox::StandardButton resposta = Mensagens::show(
        this, QMessageBox::Question, Caption, pergunta, QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    // Set again before either way out, because the caller's CursorEspera is still in force and the
    // override taken off for the question has to be put back.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (resposta != QMessageBox::Yes) {
        *desistiu = true;
        dcbCausaRejeicao->setFocus();
        return false;
    }
    g.causaConfirmada = true;
    return Grava(ConexaoPrincipal(), g, erro, fase, pedeCausa, nullptr, alteradas);
}

// Works from the donation's code and not from the grid, so results being typed show up here only
// after a save has loaded the donation again.
void frmSorResultado::mostraReagentes()
{
    QList<Reagente> lista;
    QString erro;
    if (!reagentes(ConexaoPrincipal(), mDoacao, &lista, &erro))
        lista.clear();
    lblReagente->setText(QStringLiteral("Reagente/inconclusivo: ") + listaReagentes(lista));
    lblReagente->setVisible(!lista.isEmpty());
}

// COALESCE keeps causes that have no SHT code: in SQL a null compared with '93' is neither true
// nor false, and the row would drop out. The list stays this way until the next CarregaDoacao sets
// its filter again.
void frmSorResultado::ofereceCausasSorologia()
{
    // Whatever the phase listed, the causes a result rejects with: the
    // self-exclusion is not one of them.
    datCausaRejeicao->setSqlWhere(
        QStringLiteral("GRUPO IN ('Sorologia','Todos') AND COALESCE(TRIM(CODIGO_SHT),'')<>'93'"));
    datCausaRejeicao->Refresh();
    dcbCausaRejeicao->setFocus();
    dcbCausaRejeicao->showPopup();
}

// Runs after the save has already put the donation in Encerrada, and settles whether it stays
// there. If another workstation is sending it, nothing is touched; if accepted, the send is
// recorded; otherwise the phase goes back to AguardandoEnvio with the earlier sender. That UPDATE
// also requires the phase to be Encerrada still, so a change made meanwhile is not overwritten.
void frmSorResultado::Envia()
{
    DbConnection *db = ConexaoPrincipal();
    SHTWeb sht;
    sht.setModulo(QStringLiteral("Sorologia"));
    sht.setMensagem(ShtHooks::mensagensAtivas());
    sht.setAvisar(SHTWeb::mostrarEm(this));
    // The marks are read under the donation's claim, not as loaded: another
    // workstation may have sent it meanwhile, or be sending it now. Accepted
    // whole earlier (a reopened donation), it closes without a call.
    bool aceito = false;
    const ReservaEnvio::Resultado r = ReservaEnvio::enviaDoacao(sht, *db, mDoacao, true, &aceito);
    if (r == ReservaEnvio::Resultado::Ocupada) {
        // The workstation sending it keeps it closed, or leaves it to the batch run.
        Mensagens::show(this, QMessageBox::Information, Caption, ReservaEnvio::aviso(r));
        return;
    }
    // The message does not end the method: aceito alone decides whether the donation stays closed.
    if (r == ReservaEnvio::Resultado::Falhou)
        Mensagens::show(this, QMessageBox::Information, Caption, ReservaEnvio::aviso(r));
    if (aceito) {
        // Only now does the history say it was sent.
        QString erro;
        if (!registraEnvio(db, mDoacao, gFuncionario, &erro))
            Mensagens::show(this, QMessageBox::Information, Caption, erro);
        return;
    }
    // Not taken: it waits for the send again, and its sender is who the
    // donation had before this attempt.
    if (!db->Execute(QStringLiteral("UPDATE DOACAO SET FASE=?, SOROLOGIA_CONFERENTE2=? WHERE CODIGO=? AND FASE=?"),
                     {AguardandoEnvio, mCarga.doacao.value(QStringLiteral("SOROLOGIA_CONFERENTE2")), mDoacao,
                      Encerrada}))
        Mensagens::show(this, QMessageBox::Information, Caption, db->lastError());
}

void frmSorResultado::Novo()
{
    mDoador = 0;
    const int codigo =
        PesquisaBolsa(QStringLiteral("Digite o Número da Etiqueta Bolsa ou Número da Triagem"), true).toInt();
    // Leaving the search without a result gives 0, and nothing is loaded.
    if (codigo > 0)
        CarregaDoacao(codigo);
    AtualizaMenu();
    // The blood type is the first field to type, so it takes the focus unless the donation is
    // closed or waits only for its send.
    if (lblFase->text() != Encerrada && !cmdReConferir->isEnabled())
        dcbGrupoSanguineo->setFocus();
}

void frmSorResultado::Abrir()
{
    // The inner join with COLETA limits the list to donations that already have a bag label. The
    // filter and its parameters are members, so they outlive the dialog, which is created anew
    // each time. A result of 0 loads nothing.
    frmSearchDoadorDoacao dlg(this);
    dlg.setWindowTitle(QStringLiteral("Pesquisa de ") + Caption);
    if (const int codigo = dlg.PesquisaLembrada(
            QStringLiteral(
                "SELECT DOACAO.CODIGO, DOADOR.NOME AS \"Nome do Doador\", DOADOR.NASCIMENTO AS \"Nascimento\", "
                "DOACAO.NUMERO AS \"Nº da Triagem\", DOACAO.DATA AS \"Data Doação\", DOACAO.FASE AS "
                "\"Situação\" FROM DOACAO INNER JOIN DOADOR ON DOACAO.DOADOR=DOADOR.CODIGO INNER JOIN COLETA "
                "ON COLETA.DOACAO=DOACAO.CODIGO AND NOT COLETA.ETIQUETA_BOLSA IS NULL ORDER BY DOADOR.NOME, "
                "DOACAO.DATA DESC"),
            QString(), mFiltroPesquisa, mParamsPesquisa, exibeModal))
        CarregaDoacao(codigo);
}

void frmSorResultado::ConsultarHistorico()
{
    frmHisDoacao dlg(this);
    dlg.Atualiza(mDoacao);
    exibeModal(dlg);
}

// --- frame

void frmSorResultado::aoAtivar()
{
    // Picks up causes registered while another window was in use; the filter set for the phase is
    // left as it is.
    datCausaRejeicao->Refresh();
    AtualizaMenu();
}

void frmSorResultado::AtualizaMenu()
{
    // Set before the frame is looked for, so the button is right even without one. It needs a
    // loaded donation that is waiting for the send or closed, the right to reopen, and no
    // reopening already under way.
    cmdLiberaGravacao->setVisible(mDoacao > 0 && !mLiberar && direitoReabrir()
                                  && (mFase == AguardandoEnvio || mFase == Encerrada));
    FrameServices *frame = FrameServices::instance();
    if (!frame)
        return;
    const bool consulta = permite("C", false);
    HabilitaComando(QStringLiteral("mnuArqNovo"), QStringLiteral("botNovo"), consulta);
    HabilitaComando(QStringLiteral("mnuArqAbrir"), QStringLiteral("botAbrir"), consulta);
    // While a conference or a send is on offer, saving is not. A donation in AguardandoEnvio with
    // the send button enabled has no Salvar, until cmdLiberaGravacao sets mLiberar and brings it
    // back; the same flag is what allows saving a closed one.
    const bool salva = mDoacao > 0 && permite("A", false)
                       && (mLiberar || (mFase != Encerrada && !cmdConferir->isEnabled() && !cmdReConferir->isEnabled()));
    HabilitaComando(QStringLiteral("mnuArqSalvar"), QStringLiteral("botSalvar"), salva);
    const bool carregada = lblFase->text() != FaseVazia;
    HabilitaItem(QStringLiteral("mnuArqHistorico"), carregada);
    if (QAction *b = frame->Botao(QStringLiteral("botHistorico")))
        b->setVisible(carregada);
    if (QAction *b = frame->Botao(QStringLiteral("botDoacao")))
        b->setVisible(mDoacao > 0);
}

void frmSorResultado::aoFechar()
{
    if (FrameServices *frame = FrameServices::instance())
        frame->PermissaoMenuBotoes(QString());
    // With the recordset gone, a late call to grava stops at its first test and returns Recusado.
    mRsDoacao.reset();
    mRsDoador.reset();
}
