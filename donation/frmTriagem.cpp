/*
 * Runs the clinical interview of one donation: it loads the donation, its donor, photo,
 * questionnaire and other donations into bound boxes, applies the eligibility rules and stores the
 * outcome. Novo, Abrir and the end of Salvar go through CarregaDados, which sets the current
 * codes, the guarded recordsets behind the binders and the phase that gravaTudo later compares.
 * Salvar validates the boxes, runs the restriction and questionnaire rules, moves the boxes into
 * the recordsets and calls gravaTudo inside a transaction. Beside that path runs a timed wait for
 * a self-exclusion answer; it keeps its donation in mCodigoAuto, apart from mCodigo, and
 * encerraEspera ends it.
 */
#include "donation/frmTriagem.h"
#include "controls/QuemFez.h"
#include "session/ConflitoGravacao.h"
#include "controls/RegistroDoador.h"
#include "controls/ExigeDireito.h"

#include "controls/CaixaMascarada.h"
#include "controls/CEP.h"
#include "controls/CursorEspera.h"
#include "controls/DataCombo.h"
#include "controls/FoneCpf.h"
#include "controls/Funcoes.h"
#include "controls/SelectData.h"
#include "controls/axgrid.h"
#include "controls/frmConCEP.h"
#include "controls/frmListagem.h"
#include "donation/CamposDoador.h"
#include "donation/Elegibilidade.h"
#include "donation/frmConWSCDI.h"
#include "donation/frmHisDoacao.h"
#include "donation/frmSearchDoadorDoacao.h"
#include "platform/db/GuardaDoLido.h"
#include "session/Conexao.h"
#include "session/FBDataProvider.h"
#include "session/FrameServices.h"
#include "session/Mensagens.h"
#include "session/Permissao.h"
#include "session/RunState.h"
#include "sht/ReservaEnvio.h"
#include "sht/SHTWeb.h"
#include "sht/ShtHooks.h"

#include <QAction>
#include <QCheckBox>
#include <QDate>
#include <QEvent>
#include <QGridLayout>
#include <QVBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

using namespace Triagem;

// The window's dialogs are shown through this replaceable function. Its callers read the result
// from the dialog object as soon as it returns, so a replacement has to finish the choice before
// returning, as exec() does.
std::function<void(QDialog &)> frmTriagem::exibeModal = [](QDialog &dlg) { dlg.exec(); };

namespace {

// calculaIdade parses the donation date back from labCampo[1] with this same format, so the
// display and the parsing have to change together.
const QString Formato = QStringLiteral("dd/MM/yyyy");
// CarregaDados searches the notes for this exact sentence before adding it. With another wording,
// notes that already hold the old sentence would get a second line at their next load.
const QString Bloqueado = QStringLiteral("Doador BLOQUEADO para doações.");

// The donation is compared in the ON clause of the LEFT JOIN, so a question without a stored
// answer still comes back, with a null CODIGO; in the WHERE it would vanish. That null later tells
// gravaTudo to insert instead of update. The order by group keeps the questions of one title
// together, which the heading rows of carregaQuestoes need.
const QString SqlQuestoes = QStringLiteral(
    "SELECT QUESTIONARIO_DOACAO.CODIGO, QUESTIONARIO_DOACAO.RESPOSTA,QUESTIONARIO_DOACAO.ESPECIFICACAO,"
    "QUESTIONARIO.CODIGO AS CODQUESTAO, QUESTIONARIO.ORDEM, QUESTIONARIO.QUESTAO, GRUPO_QUESTIONARIO.TITULO, "
    "QUESTIONARIO.RESPOSTA_REJEICAO, CAUSA_REJEICAO.CODIGO AS CAUSA_REJEICAO, CAUSA_REJEICAO.TEMPO AS TEMPO "
    " FROM GRUPO_QUESTIONARIO INNER JOIN QUESTIONARIO ON QUESTIONARIO.GRUPO_QUESTIONARIO=GRUPO_QUESTIONARIO.CODIGO "
    " LEFT JOIN QUESTIONARIO_DOACAO ON QUESTIONARIO_DOACAO.QUESTIONARIO=QUESTIONARIO.CODIGO "
    "AND QUESTIONARIO_DOACAO.DOACAO=? LEFT JOIN CAUSA_REJEICAO ON CAUSA_REJEICAO.CODIGO=QUESTIONARIO.CAUSA_REJEICAO "
    " WHERE GRUPO_QUESTIONARIO.SITUACAO='Ativo' AND QUESTIONARIO.SITUACAO='Ativo' "
    "ORDER BY GRUPO_QUESTIONARIO.ORDEM, QUESTIONARIO.ORDEM");

// An interview saved by a user without an employee code has no interviewer:
// it is listed all the same, the interviewer blank.
const QString SqlOutrasDoacoes = QStringLiteral(
    "SELECT DOACAO.DATA AS \"Data\", DOACAO.COMPANHEIRO AS \"Companheiro\", DOACAO.OBSERVACAO AS \"Observação\", "
    "'Aceito: ' || DOACAO.CONCLUSAO_TRIAGEM || ' - ' || CAUSA_REJEICAO.DESCRICAO AS \"Conclusão da entrevista\", "
    "COALESCE(FUNCIONARIO.NOME, '') AS \"Entrevistador(a)\"  FROM CAUSA_REJEICAO INNER JOIN (DOACAO LEFT JOIN "
    "FUNCIONARIO ON FUNCIONARIO.CODIGO=DOACAO.ENTREVISTADOR) ON DOACAO.CAUSA_REJEICAO=CAUSA_REJEICAO.CODIGO "
    " WHERE DOACAO.DOADOR=? AND DOACAO.CODIGO<>? ORDER BY DOACAO.NUMERO DESC");

// The LIKE carries no wildcard, so just this phase text matches. The phase is spelled out here and
// in SqlPesquisa, while the rest of the window compares with AguardandoEntrevista: the three have
// to agree.
const QString SqlLista = QStringLiteral(
    "SELECT DOACAO.CODIGO, DOACAO.NUMERO AS \"Número\", DOACAO.DATA AS \"Data\", DOADOR.NOME AS \"Doador\", "
    "DOACAO.CATEGORIA AS \"Tipo da Doação\", DOACAO.FASE AS \"Situação\" FROM DOACAO INNER JOIN DOADOR ON "
    "DOACAO.DOADOR=DOADOR.CODIGO WHERE DOACAO.FASE LIKE 'Aguardando Entrevista' ORDER BY DOACAO.CODIGO ");

// The counterpart of SqlLista: donations past the interview. The phase test sits in the ON of an
// inner join, where it filters as a WHERE would, and leaves the statement without a WHERE of its
// own for the typed condition. A null phase fails the test too. The date is joined from numbers
// without padding, so 5 March 2024 reads 5/3/2024.
const QString SqlPesquisa = QStringLiteral(
    "SELECT DOACAO.CODIGO, DOACAO.NUMERO AS \"Número\", EXTRACT(DAY FROM DOACAO.DATA) || '/' || EXTRACT(MONTH FROM "
    "DOACAO.DATA) || '/' || EXTRACT(YEAR FROM DOACAO.DATA) AS \"Data\", DOADOR.NOME AS \"Doador\", ")
    + RegistroDoador::sql() + QStringLiteral(" AS \"Registro\" FROM DOACAO INNER JOIN DOADOR ON "
    "DOACAO.DOADOR=DOADOR.CODIGO AND DOACAO.FASE <> 'Aguardando Entrevista' ");

// Marks both the title rows of the questionnaire and the row the user is on.
constexpr qint32 Amarelo = 0xFFFF00;
constexpr qint32 Branco = 0xFFFFFF;

// Builds a framed label for values the user sees but does not type. The minimum width keeps an
// empty one from shrinking to its frame in the grid.
QLabel *visor(QWidget *pai, const QString &nome, bool negrito = false)
{
    auto *l = novo<QLabel>(pai, nome);
    l->setFrameShape(QFrame::StyledPanel);
    l->setMinimumWidth(40);
    if (negrito) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    return l;
}

/** The column each text box of the window is bound to. */
const char *colunaDe(int indice)
{
    // The position is the box's number in txtCampo. Number 7 is the notes, which have an edit of
    // their own, and 8 has no box. The table serves the formatting in txtCampo_Validate; the
    // constructor binds the boxes to their columns separately, so a new box needs an entry in both
    // places.
    static const char *const colunas[21] = {
        "NOME", "PESO", "ALTURA", "TEMPERATURA", "PULSO", "PRESSAO_ARTERIAL", "WS_TEMPOIMPEDIMENTO",
        "OBSERVACAO", "", "FONE_CELULAR", "FONE_RESIDENCIAL", "FONE_COMERCIAL", "RAMAL", "BAIRRO",
        "ENDERECO", "CEP", "MAE", "PAI", "DOCUMENTO", "COMPANHEIRO", "NASCIMENTO_COMP"};
    // A number outside 0 to 20 gets an empty column name rather than a read past the table.
    return indice >= 0 && indice < 21 ? colunas[indice] : "";
}

} // namespace

// Works in a fixed order: widgets, layout, picker sources, bindings, signals and last the first
// reading of the lists. No donation is loaded here; the window stays empty until Novo or Abrir
// calls CarregaDados.
frmTriagem::frmTriagem(QWidget *parent)
    : DataWindow(parent),
      sstTriagem(novo<QTabWidget>(this, QStringLiteral("sstTriagem"))),
      timAuto(new QTimer(this)),
      timAutoProgress(new QTimer(this)),
      datCidade(new SelectData(this)),
      datNaturalidade(new SelectData(this)),
      datProfissao(new SelectData(this)),
      datEntrevistador(new SelectData(this)),
      datCausaRejeicao(new SelectData(this)),
      datBeneficiario(new SelectData(this)),
      datOrgaoEmissor(new SelectData(this)),
      selPrimeiraVez(new SelectList(this)),
      selBolsa(new SelectList(this)),
      selAceito(new SelectList(this)),
      selCategoria(new SelectList(this)),
      selClassificacao(new SelectList(this)),
      selDocumentoTipo(new SelectList(this)),
      selEscolaridade(new SelectList(this)),
      selEstadoCivil(new SelectList(this)),
      selRaca(new SelectList(this)),
      selSexo(new SelectList(this)),
      selReligiao(new SelectList(this)),
      selEnviarCarteira(new SelectList(this))
{
    setObjectName(QStringLiteral("frmTriagem"));
    setWindowTitle(Titulo);
    setChavePermissao(Chave);
    QuemFez::registra(this, QStringLiteral("o entrevistador da triagem e o histórico da doação"));
    setEnterAvanca(true);
    defineComandos({DocCommand::Novo, DocCommand::Abrir, DocCommand::Salvar, DocCommand::ConsultarCDI,
                    DocCommand::ConsultarHistorico});
    timAuto->setObjectName(QStringLiteral("timAuto"));
    // One database read every two seconds while a self-exclusion answer is awaited. timAuto_Timer
    // counts these ticks, so its limit of 30 is about one minute and changes with this interval.
    timAuto->setInterval(2000);
    timAutoProgress->setObjectName(QStringLiteral("timAutoProgress"));
    // The bar moves one step each half second, so a pass from 0 to 99 takes about 50 seconds.
    timAutoProgress->setInterval(500);

    auto *tab0 = new QWidget(sstTriagem);
    auto *tab1 = new QWidget(sstTriagem);
    auto *tab2 = new QWidget(sstTriagem);
    sstTriagem->addTab(tab0, QStringLiteral("Triagem"));
    sstTriagem->addTab(tab1, QStringLiteral("Ficha de Triagem Clínica"));
    sstTriagem->addTab(tab2, QStringLiteral("Outras Doações"));

    // Entries 7 and 8 get no line edit: the notes are a QPlainTextEdit that merely carries the
    // name txtCampo(7). Code that walks the array has to test each pointer.
    for (int i = 0; i < int(txtCampo.size()); ++i)
        if (i != 7 && i != 8)
            txtCampo[size_t(i)] = novo<QLineEdit>(tab0, QStringLiteral("txtCampo(%1)").arg(i));
    for (int i : {9, 10, 11})
        FoneCpf::caixaFone(txtCampo[size_t(i)]);
    txtObservacao = novo<QPlainTextEdit>(tab0, QStringLiteral("txtCampo(7)"));
    // The bindings further down give the numbers their meaning: 0 is the sex, 1 the race, 3 the
    // marital status, 6 the schooling, 7 the religion and 8 the interviewer. No box is created for
    // 2, 4 and 5.
    for (int i : {0, 1, 3, 6, 7, 8})
        dcbCampo[size_t(i)] = novo<DataCombo>(tab0, QStringLiteral("dcbCampo(%1)").arg(i));
    Label26 = visor(tab0, QStringLiteral("Label26"));
    mskDataNascimento = novo<QLineEdit>(tab0, QStringLiteral("mskDataNascimento"));
    CaixaMascarada::aplica(mskDataNascimento, CaixaMascarada::Data);
    chkCampo = novo<QCheckBox>(tab0, QStringLiteral("chkCampo"));
    chkCampo->setText(QStringLiteral("Clube do Doador"));
    imgCampo = novo<QLabel>(tab0, QStringLiteral("imgCampo"));
    imgCampo->setAccessibleName(QStringLiteral("Foto"));
    imgCampo->setScaledContents(true);
    imgCampo->setMinimumSize(96, 120);
    dcbNaturalidade = novo<DataCombo>(tab0, QStringLiteral("dcbNaturalidade"));
    dcbProfissao = novo<DataCombo>(tab0, QStringLiteral("dcbProfissao"));
    txtCodigoNr = novo<QLineEdit>(tab0, QStringLiteral("txtCodigoNr"));
    txtCodigoAno = novo<QLineEdit>(tab0, QStringLiteral("txtCodigoAno"));
    QFont negrito = txtCodigoNr->font();
    negrito.setBold(true);
    for (QLineEdit *e : {txtCodigoNr, txtCodigoAno})
        e->setFont(negrito);
    RegistroDoador::soLeitura(txtCodigoNr, txtCodigoAno);
    cmdCEP = novo<QPushButton>(tab0, QStringLiteral("cmdCEP"));
    cmdCEP->setText(QStringLiteral("..."));
    cmdCEP->setToolTip(QStringLiteral("Clique aqui para busca de CEP"));
    dcbCidade = novo<DataCombo>(tab0, QStringLiteral("dcbCidade"));
    dcbTipoDocumento = novo<DataCombo>(tab0, QStringLiteral("dcbTipoDocumento"));
    dcbOrgaoEmissor = novo<DataCombo>(tab0, QStringLiteral("dcbOrgaoEmissor"));
    labIdade = visor(tab0, QStringLiteral("labIdade"));
    labCampo[1] = visor(tab0, QStringLiteral("labCampo(1)"));
    labCampo[2] = visor(tab0, QStringLiteral("labCampo(2)"));
    lblCDI = visor(tab0, QStringLiteral("lblCDI"));
    Label32 = visor(tab0, QStringLiteral("Label32"), true);
    Label31 = visor(tab0, QStringLiteral("Label31"), true);
    dcbPrimeiraVez = novo<DataCombo>(tab0, QStringLiteral("dcbPrimeiraVez"));
    lblColetaVolume = visor(tab0, QStringLiteral("lblColetaVolume"));
    lblColetaPeso = visor(tab0, QStringLiteral("lblColetaPeso"));
    dcbConclusao = novo<DataCombo>(tab0, QStringLiteral("dcbConclusao"));
    dcbCausaRejeicao = novo<DataCombo>(tab0, QStringLiteral("dcbCausaRejeicao"));
    lblDias = novo<QLabel>(tab0, QStringLiteral("lblCampo(19)"));
    lblDias->setText(QStringLiteral("Dias"));
    cmdAutoExclusao = novo<QPushButton>(tab0, QStringLiteral("cmdAutoExclusao"));
    cmdAutoExclusao->setText(QStringLiteral("Liberar Autoexclusão"));
    pgbAuto = novo<QProgressBar>(tab0, QStringLiteral("pgbAuto"));
    pgbAuto->setRange(0, 100);
    dcbBolsa = novo<DataCombo>(tab0, QStringLiteral("dcbBolsa"));
    dbcClassificacao = novo<DataCombo>(tab0, QStringLiteral("dbcCampo(1)"));
    dcbEnviarCarteira = novo<DataCombo>(tab0, QStringLiteral("dcbEnviarCarteira"));
    dcbCategoria = novo<DataCombo>(tab0, QStringLiteral("dcbCategoria"));
    dcbBeneficiario = novo<DataCombo>(tab0, QStringLiteral("dcbBeneficiario"));
    labFase = visor(tab0, QStringLiteral("labFase"), true);
    axgQuestoes = novo<axgrid>(tab1, QStringLiteral("axgQuestoes"));
    axgDoacoes = novo<axgrid>(tab2, QStringLiteral("axgDoacoes"));
    (new QGridLayout(tab1))->addWidget(axgQuestoes, 0, 0);
    (new QGridLayout(tab2))->addWidget(axgDoacoes, 0, 0);
    // Each of these appears on its own occasion: the days box and its label through
    // dcbCausaRejeicao_Change, the release button through AtualizaBotoes, and the bar when
    // cmdAutoExclusao_Click starts a wait.
    for (QWidget *w : {static_cast<QWidget *>(lblDias), static_cast<QWidget *>(txtCampo[6]),
                       static_cast<QWidget *>(cmdAutoExclusao), static_cast<QWidget *>(pgbAuto)})
        w->hide();

    // Layout of tab 0: donor, donation, complementary data, conclusion.
    auto *grade = new QGridLayout(tab0);
    // A field takes two grid rows, the label in linha and its box in linha + 1, which is why each
    // band ends with linha += 2.
    int linha = 0;
    // Captures linha by reference, so a call lands in the band that is current when it is made.
    // With linha at 2, the name's label goes to row 2 and its box to row 3.
    auto par = [&](const QString &rotulo, QWidget *w, int col, int span = 1) {
        QLabel *r = new QLabel(rotulo, tab0);
        grade->addWidget(r, linha, col);
        grade->addWidget(w, linha + 1, col, 1, span);
        return r;
    };
    par(QStringLiteral("Tipo"), dcbTipoDocumento, 0);
    par(QStringLiteral("Número"), txtCampo[18], 1);
    par(QStringLiteral("Órgão Expedidor"), dcbOrgaoEmissor, 2);
    par(QStringLiteral("Número"), labCampo[2], 4);
    par(QStringLiteral("Data"), labCampo[1], 5);
    grade->addWidget(labFase, linha + 1, 6);
    linha += 2;
    par(QStringLiteral("Nome"), txtCampo[0], 0, 2);
    par(QStringLiteral("Iniciais"), Label26, 2);
    grade->addWidget(new QLabel(QStringLiteral("Registro"), tab0), linha, 3);
    CamposDoador::poeRegistro(grade, txtCodigoNr, txtCodigoAno, linha + 1, 3);
    par(QStringLiteral("Consulta de Impedimentos SHT"), lblCDI, 5, 2);
    // The photo starts in the name's band and spans six rows, that is three bands, in column 7,
    // which the other fields leave free.
    grade->addWidget(imgCampo, linha, 7, 6, 1);
    linha += 2;
    par(QStringLiteral("Data Nascimento"), mskDataNascimento, 0);
    par(QStringLiteral("Idade (anos)"), labIdade, 1);
    par(QStringLiteral("Sexo"), dcbCampo[0], 2);
    grade->addWidget(chkCampo, linha + 1, 3);
    par(QStringLiteral("Data de envio"), Label32, 5);
    par(QStringLiteral("Código doação"), Label31, 6);
    linha += 2;
    par(QStringLiteral("Pai"), txtCampo[17], 0, 2);
    par(QStringLiteral("Mãe"), txtCampo[16], 2, 2);
    par(QStringLiteral("Peso (kg)"), txtCampo[1], 4);
    par(QStringLiteral("Altura (m)"), txtCampo[2], 5);
    par(QStringLiteral("Temperatura (°C)"), txtCampo[3], 6);
    linha += 2;
    par(QStringLiteral("Naturalidade"), dcbNaturalidade, 0, 2);
    par(QStringLiteral("Estado Civil"), dcbCampo[3], 2);
    par(QStringLiteral("Raça"), dcbCampo[1], 3);
    par(QStringLiteral("F.C.(batim./min)"), txtCampo[4], 4);
    par(QStringLiteral("P.A.(mm Hg)"), txtCampo[5], 5);
    txtCampo[5]->setPlaceholderText(QStringLiteral("120/80"));
    par(QStringLiteral("1a Vez"), dcbPrimeiraVez, 6);
    linha += 2;
    par(QStringLiteral("Escolaridade"), dcbCampo[6], 0);
    par(QStringLiteral("Profissão"), dcbProfissao, 1, 2);
    par(QStringLiteral("Religião"), dcbCampo[7], 3);
    par(QStringLiteral("Volume (mL)"), lblColetaVolume, 4);
    par(QStringLiteral("Peso (g)"), lblColetaPeso, 5);
    linha += 2;
    par(QStringLiteral("CEP"), txtCampo[15], 0);
    grade->addWidget(cmdCEP, linha + 1, 1);
    par(QStringLiteral("Endereço"), txtCampo[14], 2, 2);
    par(QStringLiteral("Bairro"), txtCampo[13], 4);
    par(QStringLiteral("Cidade"), dcbCidade, 5, 2);
    linha += 2;
    par(QStringLiteral("Fone Residencial"), txtCampo[10], 0);
    par(QStringLiteral("Celular"), txtCampo[9], 1);
    par(QStringLiteral("Fone Comercial"), txtCampo[11], 2);
    par(QStringLiteral("Ramal"), txtCampo[12], 3);
    linha += 2;
    par(QStringLiteral("Companheiro(a)"), txtCampo[19], 0, 2);
    par(QStringLiteral("Nascimento"), txtCampo[20], 2);
    par(QStringLiteral("Bolsa"), dcbBolsa, 3);
    par(QStringLiteral("Classificação"), dbcClassificacao, 4);
    par(QStringLiteral("Enviar carteira"), dcbEnviarCarteira, 5);
    linha += 2;
    // The conclusion at the right of the donation's type and of the notes,
    // so that the page fits a 1366 x 768 screen.
    par(QStringLiteral("Tipo da Doação"), dcbCategoria, 0, 2);
    par(QStringLiteral("Beneficiário"), dcbBeneficiario, 2, 2);
    par(QStringLiteral("Apto"), dcbConclusao, 4);
    par(QStringLiteral("Entrevistador(a)"), dcbCampo[8], 5, 2);
    linha += 2;
    grade->addWidget(new QLabel(QStringLiteral("Observações da triagem"), tab0), linha, 0);
    // The notes span two rows so that the rejection cause, in the first, and the release button,
    // in the second, fit beside them from column 4 on.
    grade->addWidget(txtObservacao, linha + 1, 0, 2, 4);
    par(QStringLiteral("Causa da rejeição"), dcbCausaRejeicao, 4, 2);
    grade->addWidget(lblDias, linha, 6);
    grade->addWidget(txtCampo[6], linha + 1, 6);
    grade->addWidget(cmdAutoExclusao, linha + 2, 4, 1, 2);
    grade->addWidget(pgbAuto, linha + 2, 6);
    // The tab fills the window, which is as large as the tab needs.
    (new QVBoxLayout(this))->addWidget(sstTriagem);

    // Pickers and their sources.
    DbConnection *db = ConexaoPrincipal();
    datNaturalidade->setSqlOrderBy(QStringLiteral("CIDADE.NOME, ESTADO.DESCRICAO "));
    datCidade->setSqlOrderBy(QStringLiteral("CIDADE.NOME, ESTADO.SIGLA "));
    datProfissao->setSqlOrderBy(QStringLiteral("PROFISSAO.NOME "));
    datEntrevistador->setSqlOrderBy(QStringLiteral("NOME ASC "));
    datCausaRejeicao->setSqlOrderBy(QStringLiteral("CAUSA_REJEICAO.DESCRICAO "));
    datBeneficiario->setSqlOrderBy(QStringLiteral("RECEPTOR.NOME, CIDADE.NOME "));
    // Recipients grow with the years: the whole list only when the box is used.
    dcbBeneficiario->setCargaSobDemanda(QStringLiteral("RECEPTOR.CODIGO"));
    datOrgaoEmissor->setSqlOrderBy(QStringLiteral("SIGLA ASC"));
    // Pickers that read tables. A new one needs a row here and a binding below, and also a place
    // in refazPickers if its rows can change while the window is open.
    const std::pair<SelectData *, std::pair<DataCombo *, const char *>> dados[] = {
        {datCidade, {dcbCidade, "CIDADE"}},
        {datNaturalidade, {dcbNaturalidade, "NATURALIDADE"}},
        {datProfissao, {dcbProfissao, "PROFISSAO"}},
        {datEntrevistador, {dcbCampo[8], "FUNCIONARIO"}},
        {datCausaRejeicao, {dcbCausaRejeicao, "CAUSA_REJEICAO"}},
        {datBeneficiario, {dcbBeneficiario, "RECEPTOR"}},
        {datOrgaoEmissor, {dcbOrgaoEmissor, "ORGAO_EMISSOR_SIGLA"}},
    };
    for (const auto &[fonte, alvo] : dados) {
        fonte->setConexao(db);
        alvo.first->setRowSource(fonte, QLatin1String(alvo.second));
    }
    // Fixed lists. SIM_NAO feeds three boxes, each through a SelectList of its own.
    const std::pair<SelectList *, std::pair<DataCombo *, const char *>> listas[] = {
        {selPrimeiraVez, {dcbPrimeiraVez, "SIM_NAO"}},   {selBolsa, {dcbBolsa, "TIPO_BOLSA"}},
        {selAceito, {dcbConclusao, "SIM_NAO"}},          {selCategoria, {dcbCategoria, "CATEGORIA"}},
        {selClassificacao, {dbcClassificacao, "CLASSIFICACAO"}},
        {selDocumentoTipo, {dcbTipoDocumento, "DOCUMENTO_TIPO"}},
        {selEscolaridade, {dcbCampo[6], "ESCOLARIDADE"}}, {selEstadoCivil, {dcbCampo[3], "ESTADO_CIVIL"}},
        {selRaca, {dcbCampo[1], "RACA"}},                {selSexo, {dcbCampo[0], "SEXO"}},
        {selReligiao, {dcbCampo[7], "RELIGIAO"}},        {selEnviarCarteira, {dcbEnviarCarteira, "SIM_NAO"}},
    };
    for (const auto &[fonte, alvo] : listas) {
        fonte->setConexao(db);
        alvo.first->setRowSource(fonte, QLatin1String(alvo.second));
    }

    // Bindings. The display boxes of the phase, number, date and sent mark
    // are shown, never written back: other steps own those columns. Age and
    // the volume to collect are stored as numbers by the save itself.
    const std::pair<QWidget *, const char *> doador[] = {
        {txtCampo[0], "NOME"},         {Label26, "INICIAIS"},         {mskDataNascimento, "NASCIMENTO"},
        {dcbCampo[0], "SEXO"},         {chkCampo, "CLUBE_DOADOR"},    {txtCampo[17], "PAI"},
        {txtCampo[16], "MAE"},         {dcbNaturalidade, "NATURALIDADE"}, {dcbCampo[3], "ESTADO_CIVIL"},
        {dcbCampo[1], "RACA"},         {dcbCampo[6], "ESCOLARIDADE"}, {dcbProfissao, "PROFISSAO"},
        {dcbCampo[7], "RELIGIAO"},     {txtCampo[15], "CEP"},         {txtCampo[14], "ENDERECO"},
        {txtCampo[13], "BAIRRO"},      {dcbCidade, "CIDADE"},         {txtCampo[10], "FONE_RESIDENCIAL"},
        {txtCampo[9], "FONE_CELULAR"}, {txtCampo[11], "FONE_COMERCIAL"}, {txtCampo[12], "RAMAL"},
    };
    for (const auto &[w, campo] : doador)
        mBDoador.liga(w, QLatin1String(campo));
    // ENTREVISTADOR is bound although its box is disabled for the user: CarregaDados puts the
    // value into the recordset before the boxes are filled. The CDI label is bound as well, so a
    // text set on it goes into the donation at the next save.
    const std::pair<QWidget *, const char *> doacao[] = {
        {dcbTipoDocumento, "DOCUMENTO_TIPO"}, {txtCampo[18], "DOCUMENTO"},  {dcbOrgaoEmissor, "ORGAO_EMISSOR"},
        {lblCDI, "CONSULTA_CDI"},             {txtCampo[1], "PESO"},        {txtCampo[3], "TEMPERATURA"},
        {txtCampo[2], "ALTURA"},              {txtCampo[4], "PULSO"},       {txtCampo[5], "PRESSAO_ARTERIAL"},
        {dcbPrimeiraVez, "PRIMEIRA_VEZ"},     {dcbConclusao, "CONCLUSAO_TRIAGEM"},
        {dcbCampo[8], "ENTREVISTADOR"},       {dcbCausaRejeicao, "CAUSA_REJEICAO"},
        {txtCampo[6], "WS_TEMPOIMPEDIMENTO"}, {txtCampo[19], "COMPANHEIRO"}, {txtCampo[20], "NASCIMENTO_COMP"},
        {dcbBolsa, "TIPO_BOLSA"},             {dbcClassificacao, "CLASSIFICACAO_TRIAGEM"},
        {dcbEnviarCarteira, "ENVIAR_CARTEIRA"}, {dcbCategoria, "CATEGORIA"}, {dcbBeneficiario, "RECEPTOR"},
        {txtObservacao, "OBSERVACAO"},
    };
    for (const auto &[w, campo] : doacao)
        mBDoacao.liga(w, QLatin1String(campo));
    // What the save writes without a box, named as the user knows it.
    const std::pair<const char *, const char *> semCaixa[] = {
        {"IDADE", "Idade"}, {"COLETA_VOLUME", "Volume a coletar"}, {"COLETA_PESO", "Peso a coletar"},
        {"FASE", "Situação"}, {"TIPAGEM_NR", "Tipagem não realizada"}, {"TIPO_SANGUINEO", "Tipo sanguíneo"},
    };
    for (const auto &[campo, nome] : semCaixa)
        mBDoacao.nomeia(QLatin1String(campo), QString::fromUtf8(nome));
    // The photo has its own binder because its row comes from another connection. Salvar writes
    // back just the donor's and the donation's binders, so the photo is display only.
    mBFoto.liga(imgCampo, QStringLiteral("FOTO"));

    // textChanged also fires when the program sets a text, so filling the weight box during a load
    // runs calculaVolume. The event filter gives the same boxes their formatting when the focus
    // leaves them.
    for (int i = 0; i < int(txtCampo.size()); ++i) {
        if (QLineEdit *caixa = txtCampo[size_t(i)]) {
            caixa->installEventFilter(this);
            connect(caixa, &QLineEdit::textChanged, this, [this, i] { txtCampo_Change(i); });
        }
    }
    connect(axgQuestoes, &axgrid::Click, this, &frmTriagem::axgQuestoes_Click);
    connect(axgQuestoes, &axgrid::KeyUp, this, &frmTriagem::axgQuestoes_KeyUp);
    connect(cmdAutoExclusao, &QPushButton::clicked, this, &frmTriagem::cmdAutoExclusao_Click);
    connect(timAuto, &QTimer::timeout, this, &frmTriagem::timAuto_Timer);
    connect(timAutoProgress, &QTimer::timeout, this, &frmTriagem::timAutoProgress_Timer);
    connect(cmdCEP, &QPushButton::clicked, this, &frmTriagem::cmdCEP_Click);
    connect(dcbCausaRejeicao, &DataCombo::Change, this, &frmTriagem::dcbCausaRejeicao_Change);
    connect(mskDataNascimento, &QLineEdit::textChanged, this, &frmTriagem::mskDataNascimento_Change);

    // The photo database has a connection of its own.
    mFoto = AbreConexaoFoto();
    // These sources are read here and are not part of the refresh in CarregaDados, which covers
    // the remaining table pickers at each load.
    datOrgaoEmissor->Refresh();
    for (SelectList *s : {selPrimeiraVez, selBolsa, selAceito, selCategoria, selClassificacao, selDocumentoTipo,
                          selEscolaridade, selEstadoCivil, selRaca, selSexo, selReligiao, selEnviarCarteira})
        s->Refresh();
}

// When aoFechar has already run, mCodigoAuto is 0 and the call below does nothing.
frmTriagem::~frmTriagem()
{
    // A window that goes away without closing still withdraws its request.
    encerraEspera(true);
}

void frmTriagem::mensagem(const QString &texto, QMessageBox::Icon icone)
{
    Mensagens::show(this, icone, windowTitle(), texto);
}

// Commands ask with avisa set and go through exigeDireito; menu states ask silently. The silent
// form answers false while gPermissao is null, which leaves the commands disabled instead of
// failing.
bool frmTriagem::permite(const char *direito, bool avisa)
{
    if (avisa)
        return exigeDireito(*this, QLatin1String(direito));
    return gPermissao && gPermissao->Verifica(Chave, {QLatin1String(direito)});
}

// --- loading

void frmTriagem::refazPickers(bool comCausa)
{
    // Rebuilds the pickers' rows, which other windows may have changed meanwhile. Novo leaves the
    // cause out because the CarregaDados that follows gives that picker a new filter and refreshes
    // it.
    QList<DataCombo *> combos = {dcbCidade, dcbNaturalidade, dcbProfissao, dcbCampo[8], dcbBeneficiario};
    if (comCausa)
        combos.append(dcbCausaRejeicao);
    for (DataCombo *combo : combos) {
        // The choice is kept by its code, not its position: after the refill the same record may
        // stand in another row.
        const QVariant valor = combo->BoundText();
        combo->ReFill();
        combo->setBoundText(valor);
    }
}

void frmTriagem::carregaOutrasDoacoes(DbConnection *db)
{
    // The first value is the donor, the second the donation to leave out of its own list. Both
    // members must be those of the new donation by now, so CarregaDados sets them before this
    // call.
    const RecordsetPtr rs = db->openRecordset(SqlOutrasDoacoes, {mCodigoFK, mCodigo});
    axgDoacoes->Clear();
    // With nothing to list, the grid is detached from its recordset and given a bare header, so
    // the rows of the donor shown before do not stay.
    if (!rs || rs->Eof()) {
        axgDoacoes->setDAO(false);
        axgDoacoes->setRecordset({});
        axgDoacoes->AutoSetup(1, 5, false, true,
                              QStringLiteral("Data    |Companheiro    |Observação    |Conclusão da entrevista|"
                                             "Entrevistador(a)    "));
        for (int c = 1; c <= 5; ++c)
            axgDoacoes->setColAllowEdit(c, false);
        return;
    }
    axgDoacoes->setRecordset(rs);
    axgDoacoes->setDAO(true);
    const int larguras[] = {230, 330, 155, 155};
    for (int c = 2; c <= 5; ++c)
        axgDoacoes->setColWidth(c, larguras[c - 2]);
    axgDoacoes->Refresh();
}

// Fills the grid and mQuestoes side by side. Title rows take a grid row but no entry in the list,
// so the list position does not give the row: each entry keeps its own in grade. From an empty
// grid, a title and two questions, then a title and one question, give the entries grades 2, 3 and
// 5.
void frmTriagem::carregaQuestoes(DbConnection *db)
{
    mQuestoes.clear();
    // The marked row belonged to the old grid; kept, it would make the next click repaint an
    // unrelated row.
    mLinhaMarcada = 0;
    axgQuestoes->setRedraw(false);
    axgQuestoes->Clear();
    axgQuestoes->AutoSetup(0, 3, false, true, QStringLiteral("Questões|Resposta|Especifique"));
    const RecordsetPtr rs = db->openRecordset(SqlQuestoes, {mCodigo});
    if (!rs)
        mensagem(QStringLiteral("Falha de leitura de registros!\nSQL=") + SqlQuestoes + QChar(10) + db->lastError());
    if (rs && !rs->Eof()) {
        axgQuestoes->AddLookup(2, QStringLiteral("Sim"), 1);
        axgQuestoes->AddLookup(2, QStringLiteral("Não"), 2);
        axgQuestoes->setColWidth(1, 780);
        axgQuestoes->setColWidth(2, 50);
        axgQuestoes->setColWidth(3, 110);
        axgQuestoes->setColAllowEdit(1, false);
        axgQuestoes->setColAllowEdit(2, true);
        axgQuestoes->setColAllowEdit(3, true);
        QString titulo;
        for (; !rs->Eof(); rs->MoveNext()) {
            const QString t = rs->value(QStringLiteral("TITULO")).toString();
            // A heading is written when the title changes. A question without a title gets none
            // and leaves titulo alone, so titles A, blank, A produce a single heading.
            if (!t.isEmpty() && t != titulo) {
                const int r = axgQuestoes->rows() + 1;
                axgQuestoes->setRows(r);
                axgQuestoes->setTextMatrix(r, 1, t);
                axgQuestoes->setCellFontName(1, r, QStringLiteral("Arial"));
                axgQuestoes->setCellFontBold(1, r, true);
                for (int c = 1; c <= 3; ++c) {
                    axgQuestoes->setCellBackColor(c, r, Amarelo);
                    axgQuestoes->setCellForeColor(c, r, 0);
                }
            }
            if (!t.isEmpty())
                titulo = t;
            LinhaQuestao q;
            q.grade = axgQuestoes->rows() + 1;
            // Stays null when the donation has no stored answer to this question; gravaTudo
            // chooses between insert and update by it.
            q.codigo = rs->value(QStringLiteral("CODIGO"));
            q.questao = rs->value(QStringLiteral("CODQUESTAO")).toInt();
            q.rejeicao = rs->value(QStringLiteral("RESPOSTA_REJEICAO")).toString();
            q.causa = rs->value(QStringLiteral("CAUSA_REJEICAO")).toInt();
            q.tempo = rs->value(QStringLiteral("TEMPO")).toString();
            // An unanswered question is shown as "Não". This text and detalhe are also the values
            // as read, which gravaTudo hands to the guarded update beside the grid's current ones,
            // so they must not follow the user's edits.
            q.resposta = rs->value(QStringLiteral("RESPOSTA")).isNull()
                             ? QStringLiteral("Não") : rs->value(QStringLiteral("RESPOSTA")).toString();
            q.detalhe = rs->value(QStringLiteral("ESPECIFICACAO")).toString();
            const QString questao = rs->value(QStringLiteral("QUESTAO")).toString().trimmed();
            axgQuestoes->setRows(q.grade);
            axgQuestoes->setTextMatrix(q.grade, 1, questao);
            axgQuestoes->setTextMatrix(q.grade, 2, q.resposta);
            axgQuestoes->setTextMatrix(q.grade, 3, q.detalhe);
            // Fifteen units of height per started stretch of 120 characters, by integer division:
            // 80 characters give 80 / 120 + 1 = 1 line and 15, while 130 give 2 lines and 30.
            axgQuestoes->setRowHeight(q.grade, 15 * (int(questao.size()) / 120 + 1));
            mQuestoes.append(q);
        }
    }
    axgQuestoes->Refresh();
    axgQuestoes->setRedraw(true);
}

// Reads the donation and the donor into local recordsets first and replaces the members once both
// reads succeeded. A failed read or a deleted donation therefore leaves the previous donation
// whole on the screen. Codigo is a DOACAO code; Salvar passes the current one to reload it.
void frmTriagem::CarregaDados(int Codigo)
{
    DbConnection *db = ConexaoPrincipal();
    if (!db)
        return;
    // A wait for another donation's answer ends here: its request is
    // withdrawn rather than left pending.
    if (mCodigoAuto > 0 && mCodigoAuto != Codigo)
        encerraEspera(true);
    FBDataProvider dp;
    dp.setFBConexao(db);
    const RecordsetPtr doacao = dp.rsOpen(QStringLiteral("SELECT * FROM DOACAO  WHERE CODIGO=?"), QVariantList{Codigo});
    if (!doacao)
        return;
    if (doacao->Eof()) {
        mensagem(QStringLiteral("A doação não existe mais!"));
        return;
    }
    const int doador = doacao->value(QStringLiteral("DOADOR")).toInt();
    const RecordsetPtr rsDoador = dp.rsOpen(QStringLiteral("SELECT * FROM DOADOR  WHERE CODIGO=?"), QVariantList{doador});
    if (!rsDoador)
        return;
    // Set before the questionnaire and the other donations are read, because both queries take
    // these codes as their parameters.
    mCodigo = Codigo;
    mCodigoFK = doador;
    mRsDoacao = doacao;
    mRsDoador = rsDoador;
    // The donor's row is every donation's: a save writes only what was
    // changed here, and never over what another workstation stored since.
    mRsDoacao->setGuardaLido(true);
    mRsDoador->setGuardaLido(true);

    carregaOutrasDoacoes(db);
    carregaQuestoes(db);

    // The photo is optional: without an open photo connection mRsFoto stays null and the rest of
    // the load goes on.
    mRsFoto.reset();
    if (mFoto && mFoto->Aberta()) {
        FBDataProvider foto;
        foto.setFBConexao(mFoto->Ativa());
        mRsFoto = foto.rsOpen(QStringLiteral("SELECT CODIGO,FOTO FROM DOADOR  WHERE CODIGO=?"), QVariantList{mCodigoFK});
    }

    // The phase as it was read. gravaTudo compares it with the locked row to notice that the
    // donation moved on elsewhere.
    mFaseCarregada = mRsDoacao->value(QStringLiteral("FASE")).toString();
    // A donation without an interviewer, or still awaiting the interview, takes the employee now
    // logged in; in a later phase the recorded one stays. Without an employee code the column
    // becomes null. It has to be set before carrega, which fills the box from the recordset.
    if (mRsDoacao->value(QStringLiteral("ENTREVISTADOR")).isNull() || mFaseCarregada == AguardandoEntrevista)
        mRsDoacao->setValue(QStringLiteral("ENTREVISTADOR"), gFuncionario > 0 ? QVariant(gFuncionario) : QVariant());
    // The picker is narrowed to this one employee, enough to show the name in a box the user
    // cannot change.
    datEntrevistador->setSqlWhere(QStringLiteral("CODIGO=?"), {mRsDoacao->value(QStringLiteral("ENTREVISTADOR"))});
    datEntrevistador->Refresh();
    const QVariant causa = mRsDoacao->value(QStringLiteral("CAUSA_REJEICAO"));
    // The donation's own cause is added to the three groups, so a stored cause of another group
    // can still be shown. A null cause is passed as 0.
    datCausaRejeicao->setSqlWhere(
        QStringLiteral("CAUSA_REJEICAO.GRUPO IN ('Sistema','Triagem','Todos') OR CAUSA_REJEICAO.CODIGO=?"),
        {causa.isNull() ? QVariant(0) : causa});
    datCausaRejeicao->Refresh();
    for (SelectData *s : {datCidade, datNaturalidade, datProfissao, datBeneficiario})
        s->Refresh();
    // The save right of a closed donation follows its own cause.
    mGrupoCausa = dp.FBConexao()->scalar(QStringLiteral("SELECT GRUPO FROM CAUSA_REJEICAO WHERE CODIGO=?"),
                                         {causa}).toString();

    mBDoacao.setRecordset(mRsDoacao);
    mBDoador.setRecordset(mRsDoador);
    mBFoto.setRecordset(mRsFoto ? mRsFoto : Recordset::create({}));
    // Enabled while the binder fills it and disabled again afterwards: the interviewer is decided
    // above, not picked by the user.
    dcbCampo[8]->setEnabled(true);
    mBDoacao.carrega();
    mBDoador.carrega();
    if (mRsFoto)
        mBFoto.carrega();
    dcbCampo[8]->setEnabled(false);
    labFase->setText(mFaseCarregada);
    labCampo[1]->setText(mRsDoacao->value(QStringLiteral("DATA")).toDate().toString(Formato));
    labCampo[2]->setText(mRsDoacao->value(QStringLiteral("NUMERO")).toString());
    // Shown, never written: the reception and the register own the number.
    RegistroDoador::mostra(txtCodigoNr, txtCodigoAno, mRsDoador);
    const QVariant enviado = mRsDoacao->value(QStringLiteral("DATA_BDDS"));
    Label32->setText(enviado.isNull() ? QString() : enviado.toDate().toString(Formato));
    Label31->setText(mRsDoacao->value(QStringLiteral("WS_CODDOACAO")).toString());
    // The stored age is put in after the binders have run. Filling the birth date box fires
    // calculaIdade while labCampo[1] may still hold the previous donation's date, and this line
    // replaces that result.
    const QVariant idade = mRsDoacao->value(QStringLiteral("IDADE"));
    labIdade->setText(idade.isNull() ? QString() : idade.toString());
    // The volume and weight labels follow the same order: filling the donor's weight box fires
    // calculaVolume, and the stored figures have to overwrite what it showed.
    const QVariant volume = mRsDoacao->value(QStringLiteral("COLETA_VOLUME"));
    lblColetaVolume->setText(volume.isNull() ? QString() : TextoNumero(volume.toDouble()));
    const QVariant peso = mRsDoacao->value(QStringLiteral("COLETA_PESO"));
    lblColetaPeso->setText(peso.isNull() ? QString() : TextoNumero(peso.toDouble()));
    // Called directly so that the days box fits the loaded cause even when filling the picker
    // raised no Change.
    dcbCausaRejeicao_Change();

    // Before the interview the age is worked out anew from the boxes, which needs labCampo[1] to
    // be set already. In later phases the age stored with the donation stays on display.
    if (mFaseCarregada == AguardandoEntrevista)
        calculaIdade();

    // A null BLOQUEADO reads as 0 and counts as not blocked.
    if (mCodigoFK > 0 && mRsDoador->value(QStringLiteral("BLOQUEADO")).toInt() > 0) {
        mensagem(QStringLiteral("Doador BLOQUEADO para doações!"));
        // The line enters the notes once, however often the donation loads.
        if (!txtObservacao->toPlainText().contains(Bloqueado))
            txtObservacao->setPlainText(Bloqueado + QStringLiteral("\r\n") + txtObservacao->toPlainText());
    }
    // Reception leaves the first time unanswered when the registration's
    // year does not tell it; an empty text stored so is no answer either.
    dcbPrimeiraVez->setEnabled(mRsDoacao->value(QStringLiteral("PRIMEIRA_VEZ")).toString().trimmed().isEmpty());
    AtualizaBotoes();
}

// --- menu state

QString frmTriagem::grupoDaCausa() const
{
    return mGrupoCausa;
}

// Works from mCodigo, mGrupoCausa and the text of labFase, so it has to run after a load has set
// them. Without a frame just the window's own release button is updated.
void frmTriagem::AtualizaBotoes()
{
    FrameServices *frame = FrameServices::instance();
    if (frame) {
        frame->PermissaoMenuBotoes(Chave);
        // Each command keeps its own right on the window's key.
        HabilitaComando("mnuArqNovo", "botNovo", permite("I", false));
        HabilitaComando("mnuArqAbrir", "botAbrir", permite("C", false));
        HabilitaComando("mnuArqExcluir", "botExcluir", false);
        const bool encerrada = labFase->text() == Encerrada;
        // A closed donation can be saved when PodeSalvarEncerrada accepts the group of its stored
        // cause, as read by CarregaDados; choosing another cause in the box does not change the
        // answer. Salvar applies the same test, and gravaTudo repeats it on the locked row.
        HabilitaComando("mnuArqSalvar", "botSalvar",
               permite("A", false) && mCodigo > 0 && (!encerrada || PodeSalvarEncerrada(grupoDaCausa())));
        HabilitaComando("mnuArqImprimir", "botImprimir", false);
        HabilitaComando("mnuArqVisImpressao", "botVisualizar", false);
        HabilitaItem(QStringLiteral("mnuArqHistorico"), true);
        if (QAction *b = frame->Botao(QStringLiteral("botHistorico")))
            b->setVisible(true);
        if (QAction *b = frame->Botao(QStringLiteral("botDoacao")))
            b->setVisible(mCodigo > 0);
    }
    // The release is offered while the donation awaits the hematocrit; with gModo at "Test" it is
    // offered in any phase.
    cmdAutoExclusao->setVisible(
        mCodigo > 0 && (labFase->text() == AguardandoHematocrito || gModo == QLatin1String("Test")));
}

// Opens the waiting list by itself while no donation is loaded. mListaAoAtivar stops this after
// the user closed the list without choosing, so that each return to the window does not open it
// again; a later choice through Novo sets it back.
void frmTriagem::aoAtivar()
{
    AtualizaBotoes();
    refazPickers(true);
    // Without the right to pick a donation the list is not offered at all.
    if (mCodigo <= 0 && mListaAoAtivar && permite("I", false))
        Novo();
}

void frmTriagem::aoFechar()
{
    encerraEspera(true);
    if (FrameServices *frame = FrameServices::instance())
        frame->PermissaoMenuBotoes(QString());
}

// --- commands

void frmTriagem::Novo()
{
    if (!permite("I"))
        return;
    frmListagem dlg(this);
    dlg.resize(11350 / 15, 6000 / 15);
    dlg.sql = SqlLista;
    const qint16 larguras[] = {25, 45, 250, 35, 75};
    // Widths go to columns 1 to 5, with CODIGO counted as column 0, so the 250 falls on the
    // donor's name.
    for (int i = 0; i < 5; ++i)
        dlg.ColWidht(qint16(i + 1), larguras[i]);
    dlg.setWindowTitle(QStringLiteral("Lista de doadores aguardando a triagem"));
    exibeModal(dlg);
    // No choice leaves the donation on screen untouched and stops the list from opening at the
    // next activation.
    if (dlg.xCodigo < 1) {
        mListaAoAtivar = false;
        return;
    }
    refazPickers(false);
    CarregaDados(dlg.xCodigo);
    mListaAoAtivar = true;
    if (mCodigo > 0) {
        // Tells of a restriction at once, before the interview is held. It changes the boxes and
        // stores nothing. A negative answer, a rule that could not be read, is passed over here,
        // whereas Salvar stops on it.
        const int c = VerificaRestricoes();
        if (c > 0) {
            dcbConclusao->setBoundText(QStringLiteral("Não"));
            dcbCausaRejeicao->setBoundText(c);
            dcbCausaRejeicao_Change();
            mensagem(QStringLiteral("Doador com a seguinte restrição:\n") + dcbCausaRejeicao->currentText());
        }
    }
}

// The condition text and its bound values are remembered as a pair in mSqlWhereAbrir and
// mParamsAbrir: the '?' marks of one are filled from the other. When no row is chosen the answer
// is 0 and the current donation stays.
void frmTriagem::Abrir()
{
    if (!permite("C"))
        return;
    frmSearchDoadorDoacao dlg(this);
    dlg.setWindowTitle(QStringLiteral("Pesquisa de ") + windowTitle());
    if (const int codigo = dlg.PesquisaLembrada(SqlPesquisa, QString(), mSqlWhereAbrir, mParamsAbrir, exibeModal))
        CarregaDados(codigo);
    sstTriagem->setCurrentIndex(0);
}

// Opens the consultation with the donor's data from the boxes. Its result is taken over when it
// was confirmed and a donation is loaded; nothing reaches the database before the next save.
void frmTriagem::ConsultarCDI()
{
    frmConWSCDI dlg(this);
    dlg.mskDataNascimento->setText(CaixaMascarada::valor(mskDataNascimento));
    const QString nome = txtCampo[0]->text().trimmed();
    if (!nome.isEmpty()) {
        dlg.setWindowTitle(frmConWSCDI::Titulo + QStringLiteral(": ") + nome);
        // Just the first name is sent: "AB CD" gives "AB", and a name without a blank goes whole.
        // The text was trimmed before, so a blank at position 0 cannot occur.
        const int branco = int(nome.indexOf(QLatin1Char(' ')));
        dlg.txtNome->setText(branco > 0 ? nome.left(branco) : nome);
        // findText answers -1 for a text that is not in the list; qMax then selects the first
        // entry.
        dlg.cboSexo->setCurrentIndex(qMax(0, dlg.cboSexo->findText(dcbCampo[0]->currentText())));
    }
    exibeModal(dlg);
    if (!dlg.confirmado() || mCodigo <= 0)
        return;
    // The label is set first because both ConclusaoCDI here and VerificaRestricoes later read the
    // result from it.
    lblCDI->setText(dlg.resultado());
    QString conclusao;
    const int r = ConclusaoCDI(lblCDI->text(), &conclusao);
    dcbConclusao->setBoundText(conclusao);
    // A rule that could not be read leaves no verdict and the blank cause.
    dcbCausaRejeicao->setBoundText(std::max(r, 0));
    dcbCausaRejeicao_Change();
    mRsDoacao->setValue(QStringLiteral("CONSULTA_CDI"), lblCDI->text());
}

void frmTriagem::ConsultarHistorico()
{
    frmHisDoacao dlg(this);
    dlg.Atualiza(mCodigo);
    exibeModal(dlg);
}

// --- rules

Triagem::Campos frmTriagem::campos() const
{
    // Gathers the boxes as plain values so that ValidaDados can judge them without the window. An
    // empty picker gives the code 0.
    Campos c;
    c.tipoDocumento = dcbTipoDocumento->BoundText().toString();
    c.documento = txtCampo[18]->text();
    c.nascimento = CaixaMascarada::valor(mskDataNascimento);
    c.profissao = dcbProfissao->BoundText().toInt();
    c.cidade = dcbCidade->BoundText().toInt();
    c.categoria = dcbCategoria->currentText();
    c.conclusao = dcbConclusao->currentText();
    c.bolsa = dcbBolsa->currentText();
    c.peso = txtCampo[1]->text();
    c.altura = txtCampo[2]->text();
    c.temperatura = txtCampo[3]->text();
    c.pulso = txtCampo[4]->text();
    c.pressao = txtCampo[5]->text();
    c.causa = dcbCausaRejeicao->BoundText().toInt();
    // isHidden tells whether the box itself was hidden. isVisible would also be false while
    // another tab is in front, and a save from the questionnaire tab would then skip the check of
    // the days.
    c.pedeDias = !txtCampo[6]->isHidden();
    c.dias = txtCampo[6]->text();
    c.primeiraVez = dcbPrimeiraVez->BoundText().toString();
    return c;
}

// Judges what the boxes hold now, unsaved edits included. A positive answer is the code of the
// cause that turns the donor away, 0 means no restriction, and a negative one means that a rule
// could not be read; callers have to keep the three apart.
int frmTriagem::VerificaRestricoes()
{
    Sinais s;
    s.cdi = lblCDI->text();
    s.peso = Triagem::Medida(txtCampo[1]->text());
    // The pulse loses its fraction: a measure of 72.9 is judged as 72.
    s.pulso = int(Triagem::Medida(txtCampo[4]->text()));
    s.pressao = LePressao(txtCampo[5]->text());
    s.temperatura = Triagem::Medida(txtCampo[3]->text());
    return Triagem::VerificaRestricoes(labFase->text(), dcbConclusao->currentText(),
                                       dcbCausaRejeicao->BoundText().toInt(), s, Elegibilidade::VerificaRestricao);
}

// Pairs the answers now in the grid with the rejection rules read at load; l.resposta would miss
// the user's edits. A cause found sets the conclusion to "Não". With 0 the conclusion stays as it
// was, but the cause box is set to 0, so this must not run once a restriction has put its cause
// there.
bool frmTriagem::VerificaQuestionario()
{
    QList<Questao> questoes;
    for (const LinhaQuestao &l : std::as_const(mQuestoes))
        questoes.append({axgQuestoes->TextMatrix(l.grade, 2), l.rejeicao, l.causa, l.tempo});
    const int a = Triagem::VerificaQuestionario(questoes);
    if (a > 0)
        dcbConclusao->setBoundText(QStringLiteral("Não"));
    dcbCausaRejeicao->setBoundText(a);
    dcbCausaRejeicao_Change();
    return a == 0;
}

// --- save

bool frmTriagem::gravaTudo(QString *erro)
{
    // Runs inside the transaction that Salvar opens, after the binders have moved the boxes into
    // the recordsets. The order is lock, checks, donor, donation, answers and history, and a false
    // return carries its reason to the user in erro.
    DbConnection *db = ConexaoPrincipal();
    // Read again inside the transaction: another workstation may have moved
    // the donation on since it was loaded; of two saves only the first wins.
    const RecordsetPtr atual = db->openRecordset(
        QStringLiteral("SELECT FASE, CAUSA_REJEICAO FROM DOACAO WHERE CODIGO=? WITH LOCK"), {mCodigo});
    // A null recordset is a failed read, and an empty one a donation deleted since the load; each
    // gets its own text.
    if (!atual || atual->Eof()) {
        *erro = atual ? QStringLiteral("A doação não existe mais!") : db->lastError();
        return false;
    }
    // The columns are read by position: 0 is FASE and 1 the stored cause, in the order of the
    // SELECT above.
    const QString fase = atual->value(0).toString();
    const QString grupo =
        db->scalar(QStringLiteral("SELECT GRUPO FROM CAUSA_REJEICAO WHERE CODIGO=?"), {atual->value(1)}).toString();
    // Two stations load a donation awaiting its interview and the first saves it into the next
    // phase: the second finds another phase here and stops. A save that leaves the phase as it was
    // does not show here; for that the recordsets were put under guard in CarregaDados.
    if (fase != mFaseCarregada) {
        *erro = QStringLiteral("A doação foi alterada em outra estação (%1). Abra-a novamente.").arg(fase);
        return false;
    }
    // Repeats Salvar's test with the group just read, because the stored cause may have changed
    // while the phase stayed the same.
    if (fase == Encerrada && !PodeSalvarEncerrada(grupo)) {
        *erro = QStringLiteral("A doação foi encerrada e não pode mais ser alterada!");
        return false;
    }
    // The interview may not give the donation a category the donor's age
    // and interval rules forbid.
    *erro = Elegibilidade::ConfereCategoria(mCodigo, mRsDoacao->value(QStringLiteral("DOADOR")).toInt(),
                                            dcbCampo[0]->BoundText().toString(), mskDataNascimento->text(),
                                            dcbCategoria->BoundText().toString());
    if (!erro->isEmpty())
        return false;
    if (!mRsDoador->UpdateBatch()) {
        *erro = mBDoador.erroDaGravacao();
        return false;
    }
    // Any conclusion other than "Sim" closes the donation. An accepted one advances from the
    // interview to the hematocrit and, when saved again in a later phase, keeps that phase.
    if (dcbConclusao->currentText() != QLatin1String("Sim"))
        mRsDoacao->setValue(QStringLiteral("FASE"), Encerrada);
    else if (fase == AguardandoEntrevista)
        mRsDoacao->setValue(QStringLiteral("FASE"), AguardandoHematocrito);
    if (!mRsDoacao->UpdateBatch()) {
        *erro = mBDoacao.erroDaGravacao();
        return false;
    }
    // The answers are compared and stored one by one. The first that cannot be stored ends the
    // whole save, including the donor and donation rows written above.
    for (const LinhaQuestao &l : std::as_const(mQuestoes)) {
        const QString resposta = axgQuestoes->TextMatrix(l.grade, 2);
        const QString detalhe = axgQuestoes->TextMatrix(l.grade, 3);
        bool ok = true;
        if (l.codigo.isNull()) {
            // An unanswered question reads "Não" and is not stored, unless
            // "Não" is what turns the donor away: the record must show it.
            if (resposta == QStringLiteral("Não") && detalhe.isEmpty() && resposta != l.rejeicao)
                continue;
            ok = db->Execute(QStringLiteral("INSERT INTO QUESTIONARIO_DOACAO (DOACAO,QUESTIONARIO,RESPOSTA,"
                                            "ESPECIFICACAO) VALUES(?,?,?,?)"),
                             {mCodigo, l.questao, resposta, detalhe});
        } else {
            // An answer set back to "Não" updates its stored row too; one
            // answered otherwise on another workstation since is not
            // answered over.
            const QString questao = axgQuestoes->TextMatrix(l.grade, 1).trimmed();
            GuardaDoLido::Escrita escrita(QStringLiteral("QUESTIONARIO_DOACAO"), QStringLiteral("CODIGO"), l.codigo);
            escrita.poe(QStringLiteral("RESPOSTA"), l.resposta, resposta,
                        QStringLiteral("Resposta da questão ") + questao);
            escrita.poe(QStringLiteral("ESPECIFICACAO"), l.detalhe, detalhe,
                        QStringLiteral("Especificação da questão ") + questao);
            // Alterada relies on the text grava has left in erro. Inexistente gets its text here,
            // and Falhou goes on to the shared message below, which adds the database's own error.
            switch (escrita.grava(*db, erro)) {
            case GuardaDoLido::Escrita::Gravada: break;
            case GuardaDoLido::Escrita::Alterada: return false;
            case GuardaDoLido::Escrita::Inexistente:
                *erro = QStringLiteral("Uma resposta da triagem foi excluída em outra estação de trabalho, e nada foi "
                                       "gravado.\nAbra a doação novamente antes de gravar.");
                return false;
            case GuardaDoLido::Escrita::Falhou: ok = false; break;
            }
        }
        if (!ok) {
            *erro = QStringLiteral(":Não foi possível registrar questionário !") + db->lastError();
            return false;
        }
    }
    // The history entry goes with the save: both are stored or neither.
    if (gFuncionario > 0
        && !db->Execute(QStringLiteral("INSERT INTO HISTORICO_DOACAO (HISTORICO,FUNCIONARIO,DOACAO) VALUES(3,?,?)"),
                        {gFuncionario, mCodigo})) {
        *erro = QStringLiteral("Não foi possível registrar o histórico!") + db->lastError();
        return false;
    }
    return true;
}

// Runs the checks and the user's confirmation before the binders touch the recordsets, so a
// refusal up to that point leaves the loaded rows as they were, though the conclusion and cause
// boxes may already show the restriction.
void frmTriagem::Salvar()
{
    if (mCodigo <= 0 || !mRsDoacao || !mRsDoador)
        return;
    if (!permite("A"))
        return;
    if (labFase->text() == Encerrada && !PodeSalvarEncerrada(grupoDaCausa())) {
        mensagem(QStringLiteral("A doação foi encerrada e não pode mais ser alterada!"));
        return;
    }
    const QString falha = ValidaDados(campos());
    if (!falha.isEmpty()) {
        mensagem(QStringLiteral("Não foi possível validar os dados!\n") + falha, QMessageBox::Critical);
        return;
    }
    {
        CursorEspera espera;
        // The restrictions come first, and the questionnaire is judged when they find nothing. The
        // other way round, VerificaQuestionario would write over the cause a restriction had set.
        const int c = VerificaRestricoes();
        if (c < 0)
            return; // the rule that could not be read has told so
        bool aceito = c == 0;
        if (c > 0) {
            dcbConclusao->setBoundText(QStringLiteral("Não"));
            dcbCausaRejeicao->setBoundText(c);
            dcbCausaRejeicao_Change();
        } else {
            aceito = VerificaQuestionario();
        }
        if (!aceito) {
            // The wait cursor is lifted for the question and put back after it, whatever the
            // answer, so that Qt's stack of override cursors is again as CursorEspera left it when
            // the block ends.
            QApplication::restoreOverrideCursor();
            const auto resposta = Mensagens::show(
                this, QMessageBox::Question, windowTitle(),
                QStringLiteral("Doador com a seguinte restrição:\n") + dcbCausaRejeicao->currentText() +
                    QStringLiteral("\n\nConfirma essa restrição? Após a gravação não será possível alterar os dados."),
                QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
            QApplication::setOverrideCursor(Qt::WaitCursor);
            // "No" is the default button. It leaves "Não" and the cause in the boxes, with nothing
            // stored.
            if (resposta != QMessageBox::Yes)
                return;
        }
    }
    const bool recusa = dcbConclusao->currentText() == QStringLiteral("Não");
    // The donation's own numbers, not the shown texts.
    const QVariant idade = labIdade->text().isEmpty() ? QVariant() : QVariant(labIdade->text().toInt());
    // Computed again from the weight and the sex as they stand at the save, because the label on
    // screen is renewed when the weight changes, not when the sex does.
    const int volume = VolumeColeta(Triagem::Medida(txtCampo[1]->text()), dcbCampo[0]->currentText() == QLatin1String("Masculino"));
    QString erro;
    // Moves the donor's boxes and then the donation's into their recordsets. The first value that
    // does not fit stops the save, and the focus goes to its control when the binder can name one.
    for (Binder *b : {&mBDoador, &mBDoacao}) {
        if (!b->grava(&erro)) {
            mensagem(erro);
            if (b->controleComErro())
                b->controleComErro()->setFocus();
            return;
        }
    }
    mRsDoacao->setValue(QStringLiteral("IDADE"), idade);
    mRsDoacao->setValue(QStringLiteral("COLETA_VOLUME"), volume > 0 ? QVariant(volume) : QVariant());
    // The weight in grams is the volume in millilitres times 1.05: 400 gives 420. Without a volume
    // both columns become null.
    mRsDoacao->setValue(QStringLiteral("COLETA_PESO"), volume > 0 ? QVariant(volume * 1.05) : QVariant());
    if (recusa) {
        mRsDoacao->setValue(QStringLiteral("TIPAGEM_NR"), NaoRealizada);
        // A refused donation is never typed; the state system needs a type.
        if (mRsDoacao->value(QStringLiteral("TIPO_SANGUINEO")).isNull())
            mRsDoacao->setValue(QStringLiteral("TIPO_SANGUINEO"), 99);
    }

    CursorEspera espera;
    DbConnection *db = ConexaoPrincipal();
    // When the transaction fails nothing is reloaded: the user's entries stay in the boxes beside
    // the message.
    if (!ConflitoGravacao::gravaEmTransacao(*db, [this](QString *falha) { return gravaTudo(falha); }, &erro)) {
        QApplication::restoreOverrideCursor();
        mensagem(erro);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        return;
    }
    // A donation that was not accepted is sent on at once, unless it already has a sending date or
    // its bag type is "Stem Cell". This comes after the transaction has succeeded, so trouble in
    // the sending shows as a notice and does not undo the save.
    if (dcbConclusao->currentText() != QLatin1String("Sim") &&
        mRsDoacao->value(QStringLiteral("DATA_BDDS")).isNull() &&
        mRsDoacao->value(QStringLiteral("TIPO_BOLSA")).toString() != QLatin1String("Stem Cell")) {
        SHTWeb sht;
        sht.setModulo(QStringLiteral("Triagem"));
        sht.setMensagem(ShtHooks::mensagensAtivas());
        sht.setAvisar(SHTWeb::mostrarEm(this));
        bool aceito = false;
        const QString aviso = ReservaEnvio::aviso(ReservaEnvio::enviaDoacao(sht, *db, mCodigo, false, &aceito));
        if (!aviso.isEmpty())
            mensagem(aviso);
    }
    // The reload is needed for a second save: it renews mFaseCarregada, which gravaTudo would
    // otherwise find outdated, and gives new answers their CODIGO, without which they would be
    // inserted again.
    CarregaDados(mCodigo);
}

// --- events

bool frmTriagem::eventFilter(QObject *watched, QEvent *event)
{
    // Formats a box when the focus leaves it and still passes the event on to the base class. The
    // notes are not in txtCampo, so they keep their text as typed.
    if (event->type() == QEvent::FocusOut) {
        for (int i = 0; i < int(txtCampo.size()); ++i)
            if (watched == txtCampo[size_t(i)])
                txtCampo_Validate(i);
    }
    return DataWindow::eventFilter(watched, event);
}

// Moves the yellow mark: with row 3 marked and row 5 clicked, 3 turns white and 5 yellow. After a
// load no row is marked, so the current row serves as the old one. The range tests keep a row that
// no longer exists from being painted.
void frmTriagem::axgQuestoes_Click()
{
    if (mLinhaMarcada <= 0)
        mLinhaMarcada = axgQuestoes->Row();
    if (mLinhaMarcada > 0 && mLinhaMarcada <= axgQuestoes->rows())
        for (int c = 1; c <= 3; ++c)
            axgQuestoes->setCellBackColor(c, mLinhaMarcada, Branco);
    mLinhaMarcada = axgQuestoes->Row();
    if (mLinhaMarcada > 0 && mLinhaMarcada <= axgQuestoes->rows())
        for (int c = 1; c <= 3; ++c)
            axgQuestoes->setCellBackColor(c, mLinhaMarcada, Amarelo);
}

// Reacts to the release of the key, when the grid's current row has already moved. The arrows are
// accepted under either of two numberings.
void frmTriagem::axgQuestoes_KeyUp(int &KeyCode, int &)
{
    if (KeyCode == Qt::Key_Up || KeyCode == Qt::Key_Down || KeyCode == 38 || KeyCode == 40)
        axgQuestoes_Click();
}

// Marks the donation as released with 'Lib' and starts the wait. An update that touches no row
// counts as a failure, since no answer could ever come for it.
void frmTriagem::cmdAutoExclusao_Click()
{
    if (!exigeDireito(*this, QStringLiteral("A")))
        return;
    DbConnection *db = ConexaoPrincipal();
    int linhas = 0;
    if (mCodigo <= 0 || !db ||
        !db->Execute(QStringLiteral("UPDATE DOACAO SET AUTO_EXCLUSAO_LIB='Lib' WHERE CODIGO=?"), {mCodigo}, &linhas) ||
        linhas < 1) {
        const QString causa = db ? db->lastError() : QString();
        mensagem(QStringLiteral("Não foi possível liberar a Autoexclusão.\nTente mais tarde.\nErro: ") + causa);
        return;
    }
    // The wait remembers its own donation, so that loading another one can still withdraw the
    // right request.
    mCodigoAuto = mCodigo;
    mContaAuto = 0;
    // Stays disabled until encerraEspera, so a second wait cannot start over the first.
    cmdAutoExclusao->setEnabled(false);
    timAuto->start();
    timAutoProgress->start();
    pgbAuto->setValue(0);
    pgbAuto->show();
}

// Ends the wait and resets its controls. Callers pass true when they abandon a wait that is still
// open, which withdraws the request, and false when it ended by itself. A mCodigoAuto of 0 means
// that no wait is open, which makes repeated calls harmless.
void frmTriagem::encerraEspera(bool retira)
{
    if (mCodigoAuto <= 0)
        return;
    if (retira) {
        // IS DISTINCT FROM also matches a null column; a plain <> 'Res' would leave such a row
        // unchanged.
        if (DbConnection *db = ConexaoPrincipal())
            // An answer that arrived meanwhile is kept.
            db->Execute(QStringLiteral("UPDATE DOACAO SET AUTO_EXCLUSAO_LIB='' WHERE CODIGO=? AND "
                                       "AUTO_EXCLUSAO_LIB IS DISTINCT FROM 'Res'"),
                        {mCodigoAuto});
    }
    timAuto->stop();
    timAutoProgress->stop();
    pgbAuto->hide();
    cmdAutoExclusao->setEnabled(true);
    mCodigoAuto = 0;
    mContaAuto = 0;
}

// Looks once per tick whether the column has changed from 'Lib' to an answer. A failed read is no
// answer, and the next tick tries again.
void frmTriagem::timAuto_Timer()
{
    if (mCodigoAuto <= 0) {
        encerraEspera(false);
        return;
    }
    ++mContaAuto;
    DbConnection *db = ConexaoPrincipal();
    const RecordsetPtr rs =
        db ? db->openRecordset(QStringLiteral("SELECT AUTO_EXCLUSAO_LIB FROM DOACAO WHERE CODIGO=?"), {mCodigoAuto})
           : RecordsetPtr();
    if (rs && rs->Eof()) {
        encerraEspera(false); // the donation is gone: nothing to wait for
        return;
    }
    // Only '' and "Res" answer; a null or any other text is no answer yet.
    const QVariant lido = rs ? rs->value(0) : QVariant();
    const QString valor = lido.toString().trimmed();
    // The null test comes first because a null turned into text is empty and would pass for the
    // answer ''.
    if (rs && !lido.isNull() && (valor.isEmpty() || valor == QLatin1String("Res"))) {
        encerraEspera(false);
        return;
    }
    // The time limit does not stop the timer itself. Ticks 1 to 30 wait, tick 31 writes '', and
    // tick 32 reads it and ends the wait through the branch above. An answer 'Res' that arrives in
    // between is kept and ends it in the same way.
    if (mContaAuto > 30 && db)
        db->Execute(QStringLiteral("UPDATE DOACAO SET AUTO_EXCLUSAO_LIB='' WHERE CODIGO=? AND "
                                   "AUTO_EXCLUSAO_LIB IS DISTINCT FROM 'Res'"),
                    {mCodigoAuto});
}

// The bar shows that the wait goes on, not how much is left: after 99 it starts again from 0.
void frmTriagem::timAutoProgress_Timer()
{
    if (pgbAuto->value() < 99)
        pgbAuto->setValue(pgbAuto->value() + 1);
    else
        pgbAuto->setValue(0);
}

void frmTriagem::cmdCEP_Click()
{
    CursorEspera espera;
    frmConCEP dlg(this);
    CEP cep;
    cep.setZipPostal(txtCampo[15]->text());
    cep.setAdress(txtCampo[14]->text());
    cep.setAdress2(txtCampo[13]->text());
    // A city code of 1 or less is sent as no city, so the search is not narrowed by it.
    cep.setCity(dcbCidade->BoundText().toInt() > 1 ? dcbCidade->currentText() : QString());
    dlg.setCEP(&cep);
    // When the direct search answers 1 its result is used as it is; with any other answer the
    // dialog is shown. The wait cursor is lifted meanwhile.
    if (dlg.Procurar(true) != 1) {
        QApplication::restoreOverrideCursor();
        exibeModal(dlg);
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    txtCampo[14]->setText(cep.Adress());
    txtCampo[13]->setText(cep.Adress2());
    // A city that is not in the picker gives -1, and the one chosen before stays.
    const int cidade = dcbCidade->findText(cep.City());
    if (cidade >= 0)
        dcbCidade->setCurrentIndex(cidade);
    txtCampo[15]->setText(cep.ZipPostal());
}

// Serves both as the picker's signal handler and as a direct call after code has set the cause.
// Without a chosen row it leaves the days box as it is.
void frmTriagem::dcbCausaRejeicao_Change()
{
    const RecordsetPtr c = dcbCausaRejeicao->linhaEscolhida();
    if (!c)
        return;
    // The blank cause rejects nobody and asks for no days.
    const bool pede = dcbCausaRejeicao->BoundText().toInt() > 0 &&
                      PedeDias(c->value(QStringLiteral("TEMPO")).toString(), c->value(QStringLiteral("CODIGO_SHT")));
    lblDias->setVisible(pede);
    txtCampo[6]->setVisible(pede);
    // The box is bound to WS_TEMPOIMPEDIMENTO even while hidden, so days typed for an earlier
    // cause would be saved with the new one if they stayed.
    if (!pede)
        txtCampo[6]->clear();
}

// The age is counted on the day of the donation, not today. While the birth date is half typed it
// does not parse, and the last age stays on display until the date is complete.
void frmTriagem::calculaIdade()
{
    const QDate doacao = QDate::fromString(labCampo[1]->text(), Formato);
    const QDate nascimento = QDate::fromString(mskDataNascimento->text(), Formato);
    if (!doacao.isValid() || !nascimento.isValid())
        return;
    labIdade->setText(QString::number(Elegibilidade::Idade(nascimento, doacao)));
}

void frmTriagem::mskDataNascimento_Change()
{
    calculaIdade();
}

// Shows the volume and weight to collect while the donor's weight is being typed. When
// VolumeColeta gives nothing above 0 both labels are blank, in step with the nulls Salvar stores.
void frmTriagem::calculaVolume()
{
    const int volume = VolumeColeta(Triagem::Medida(txtCampo[1]->text()),
                                    dcbCampo[0]->currentText() == QLatin1String("Masculino"));
    if (volume <= 0) {
        lblColetaVolume->clear();
        lblColetaPeso->clear();
        return;
    }
    lblColetaVolume->setText(QString::number(volume));
    // In hundredths first: 450 × 1.05 in binary is 472.50000000000006.
    lblColetaPeso->setText(TextoNumero(volume * 105 / 100.0));
}

// Every line edit of txtCampo arrives here; just box 1, the donor's weight, has figures that
// depend on it.
void frmTriagem::txtCampo_Change(int index)
{
    if (index == 1)
        calculaVolume();
}

void frmTriagem::txtCampo_Validate(int index)
{
    QLineEdit *caixa = txtCampo[size_t(index)];
    if (!caixa)
        return;
    const QString formatado = FormataCampo(QLatin1String(colunaDe(index)), caixa->text());
    // setText moves the cursor and clears the undo history even for an equal text, so a box that
    // is already in its format is left alone.
    if (formatado != caixa->text())
        caixa->setText(formatado);
}
