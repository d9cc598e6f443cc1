/*
 * Runs the collection step of a donation: loads it, takes the measurements, bag, supplies and
 * outcome, moves it to its next phase and prints the sample labels. CarregaDados fills recordsets
 * and boxes, and a successful save ends by calling it again. Salvar checks the boxes, works out
 * the new phase, copies the boxes into the recordsets through the binders and has gravaTudo write
 * everything in one transaction. The phase rules come from Coleta. The methods share mCodigo (the
 * donation), mMarcador (whether its COLETA row is stored) and mCarregando (whether a change in a
 * box comes from loading).
 */
#include "production/frmColeta.h"
#include "controls/QuemFez.h"
#include "controls/RegistroDoador.h"
#include "controls/ExigeDireito.h"
#include "session/ConflitoGravacao.h"

#include "production/EtiquetaNumero.h"

#include "controls/CodeBar128Nox.h"
#include "controls/CursorEspera.h"
#include "controls/DataCombo.h"
#include "controls/Funcoes.h"
#include "controls/ReportOutput.h"
#include "controls/SelectData.h"
#include "controls/frmListagem.h"
#include "donation/CamposDoador.h"
#include "donation/Elegibilidade.h"
#include "donation/Triagem.h"
#include "donation/frmHisDoacao.h"
#include "donation/frmSearchDoadorDoacao.h"
#include "platform/report/Report.h"
#include "session/Conexao.h"
#include "session/FBDataProvider.h"
#include "session/FrameServices.h"
#include "session/Mensagens.h"
#include "session/Permissao.h"
#include "session/RunState.h"
#include "sht/ReservaEnvio.h"
#include "sht/SHTWeb.h"

#include <QAction>
#include <QDate>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTime>

// The rights of this window are looked up under this key, both when a command is enabled and when
// the waiting list is offered on activation.
const QString frmColeta::Chave = QStringLiteral("mnuDadColeta");

// Held as a function object, like pedeTexto below, so the blocking call can be replaced without
// touching the methods that open dialogs.
std::function<void(QDialog &)> frmColeta::exibeModal = [](QDialog &dlg) { dlg.exec(); };
std::function<bool(QWidget *, const QString &, const QString &, QString *)> frmColeta::pedeTexto =
    [](QWidget *pai, const QString &titulo, const QString &prompt, QString *texto) {
        // texto is both the proposal shown and the answer. On cancel it keeps the proposal, so
        // callers must test the result and not the text.
        bool ok = false;
        const QString r = QInputDialog::getText(pai, titulo, prompt, QLineEdit::Normal, *texto, &ok);
        if (ok)
            *texto = r;
        return ok;
    };

namespace {

const QString Formato = QStringLiteral("dd/MM/yyyy");
// Has no WHERE and ends in a blank, so it serves whole as the source of the bag list and, with a
// condition appended, as the lookup in txtFabricante_KeyPress. The FABRICANTE alias is the text
// the list shows, for example "Simples - F - VCTO:  3/2027".
const QString SqlBolsa = QStringLiteral(
    "SELECT CODIGO, TIPO || ' - ' || FABRICANTE_NOME || ' - VCTO:  ' || EXTRACT(MONTH FROM VENCIMENTO) || '/' || "
    "EXTRACT(YEAR FROM VENCIMENTO)  AS FABRICANTE, VENCIMENTO, FABRICANTE_CODIGO, FABRICANTE_LOTE, TIPO FROM BOLSA ");
// Positions 0 to 2 mean the same supply here, in Coleta::Insumos, in the first three dcbCampo
// boxes and in the datComplemento, txtComFabricante, txtComLote and labComTexto arrays. Changing
// the order in one place means changing it in all of them.
const char *const TabelasInsumo[3] = {"ANTI_COAGULANTE", "SOLUCAO_FISIOLOGICA", "AGULHA"};
const char *const ColunasInsumo[3] = {"ANTI_COAGULANTE", "SOLUCAO_FISIOLOGICA", "AGULHA"};

QString sqlInsumo(int i)
{
    // A table name cannot be a bound parameter, so it is taken from the fixed array; i must be 0
    // to 2. The manufacturer code and batch columns are needed by mostraFabricante and by the
    // lookup in txtCom_KeyPress.
    return QStringLiteral("SELECT CODIGO, FABRICANTE_NOME || ' - VCTO:  ' || EXTRACT(MONTH FROM VENCIMENTO) || '/' || "
                          "EXTRACT(YEAR FROM VENCIMENTO)  AS FABRICANTE, VENCIMENTO, FABRICANTE_CODIGO, "
                          "FABRICANTE_LOTE FROM ")
           + QLatin1String(TabelasInsumo[i]);
}

QString texto(const RecordsetPtr &rs, const char *campo)
{
    // A missing recordset and one without a row both give an empty text, so CarregaDados can fill
    // its labels with the same statements whether or not a donation was found.
    return !rs || rs->Eof() ? QString() : TextoValor(rs->value(QLatin1String(campo)));
}

} // namespace

// Creates the controls, fills the arrays, lays everything out, and only then connects the pickers,
// the bindings and the signals. The layout uses the array elements, so the loops that create them
// must stay ahead of it; the first load comes last because it needs all of this in place.
frmColeta::frmColeta(QWidget *parent)
    : DataWindow(parent),
      lblFase(novo<QLabel>(this, QStringLiteral("lblFase"), Coleta::SemDoacao)),
      nrTriagem(novo<QLabel>(this, QStringLiteral("nrTriagem"))),
      lblCategoria(novo<QLabel>(this, QStringLiteral("lblCategoria"))),
      lblColetaVolume(novo<QLabel>(this, QStringLiteral("lblColetaVolume"))),
      lblColetaPeso(novo<QLabel>(this, QStringLiteral("lblColetaPeso"))),
      Label17(novo<QLabel>(this, QStringLiteral("Label17"))),
      Label18(novo<QLabel>(this, QStringLiteral("Label18"))),
      txtCodigoNr(novo<QLineEdit>(this, QStringLiteral("txtCodigoNr"))),
      txtCodigoAno(novo<QLineEdit>(this, QStringLiteral("txtCodigoAno"))),
      imgFoto(novo<QLabel>(this, QStringLiteral("imgFoto"))),
      txtHematocrito(novo<QLineEdit>(this, QStringLiteral("txtHematocrito"))),
      txtPosicao(novo<QLineEdit>(this, QStringLiteral("txtPosicao"))),
      txtFabricanteCodigo(novo<QLineEdit>(this, QStringLiteral("txtFabricanteCodigo"))),
      txtFabricanteLote(novo<QLineEdit>(this, QStringLiteral("txtFabricanteLote"))),
      cmdGerarEtiqueta(new QPushButton(QStringLiteral("..."), this)),
      dcbIntercorrencia(novo<DataCombo>(this, QStringLiteral("dcbIntercorrencia"))),
      dcbReacaoAdversa(novo<DataCombo>(this, QStringLiteral("dcbReacaoAdversa"))),
      dcbCausaRejeicao(novo<DataCombo>(this, QStringLiteral("dcbCausaRejeicao"))),
      dcbEnviarCarteira(novo<DataCombo>(this, QStringLiteral("dcbEnviarCarteira"))),
      fraDoador(novo<QGroupBox>(this, QStringLiteral("fraDoador"), QStringLiteral("Doador"))),
      fraEntrevista(novo<QGroupBox>(this, QStringLiteral("fraEntrevista"), QStringLiteral("Entrevista"))),
      fraColeta(novo<QGroupBox>(this, QStringLiteral("fraColeta"), QStringLiteral("Informações da Coleta"))),
      fraHematocrito(novo<QGroupBox>(this, QStringLiteral("fraHematocrito"), QStringLiteral("Atendimento hematócrito"))),
      sstAferese(novo<QTabWidget>(this, QStringLiteral("sstAferese"))),
      fraPreAferese(novo<QWidget>(this, QStringLiteral("fraPreAferese"))),
      fraPosAferese(novo<QWidget>(this, QStringLiteral("fraPosAferese"))),
      fraBolsaColeta(novo<QGroupBox>(this, QStringLiteral("fraBolsaColeta"), QStringLiteral("Informações da Bolsa"))),
      fraAntCoagulante(novo<QGroupBox>(this, QStringLiteral("fraAntCoagulante"), Coleta::Insumos[0])),
      fraSolFisiologica(novo<QGroupBox>(this, QStringLiteral("fraSolFisiologica"), Coleta::Insumos[1])),
      fraAgulha(novo<QGroupBox>(this, QStringLiteral("fraAgulha"), Coleta::Insumos[2])),
      fraConclusao(novo<QGroupBox>(this, QStringLiteral("fraConclusao"), QStringLiteral("Conclusão da Coleta"))),
      datBolsa(new SelectData(this)),
      selBraco(new SelectList(this)),
      datIntercorrencia(new SelectData(this)),
      datReacaoAdversa(new SelectData(this)),
      datCausaRejeicao(new SelectData(this)),
      selEnviarCarteira(new SelectList(this))
{
    setObjectName(QStringLiteral("frmColeta"));
    setWindowTitle(QStringLiteral("Coleta..."));
    setChavePermissao(Chave);
    QuemFez::registra(this, QStringLiteral("quem fez a coleta (o histórico da doação)"));
    setEnterAvanca(true);
    defineComandos({DocCommand::Novo, DocCommand::Abrir, DocCommand::Salvar, DocCommand::Excluir,
                    DocCommand::Imprimir, DocCommand::ConsultarHistorico});

    for (int i = 0; i < int(labDoacao.size()); ++i)
        labDoacao[size_t(i)] = novo<QLabel>(this, QStringLiteral("labDoacao(%1)").arg(i));
    for (int i = 0; i < int(labDoador.size()); ++i)
        labDoador[size_t(i)] = novo<QLabel>(this, QStringLiteral("labDoador(%1)").arg(i));
    for (int i = 0; i < int(txtCampo.size()); ++i)
        txtCampo[size_t(i)] = novo<QLineEdit>(this, QStringLiteral("txtCampo(%1)").arg(i));
    for (int i = 0; i < int(dcbCampo.size()); ++i)
        dcbCampo[size_t(i)] = novo<DataCombo>(this, QStringLiteral("dcbCampo(%1)").arg(i));
    for (int i = 0; i < 2; ++i) {
        txtHemoglobina[size_t(i)] = novo<QLineEdit>(this, QStringLiteral("txtHemoglobina(%1)").arg(i));
        txtPlaqueta[size_t(i)] = novo<QLineEdit>(this, QStringLiteral("txtPlaqueta(%1)").arg(i));
        txtLeucocitos[size_t(i)] = novo<QLineEdit>(this, QStringLiteral("txtLeucocitos(%1)").arg(i));
        fraSC[size_t(i)] = novo<QGroupBox>(this, QStringLiteral("fraSC(%1)").arg(i), QStringLiteral("Leucócitos"));
    }
    for (int i = 0; i < 3; ++i) {
        txtComFabricante[size_t(i)] = novo<QLineEdit>(this, QStringLiteral("txtComFabricante(%1)").arg(i));
        txtComLote[size_t(i)] = novo<QLineEdit>(this, QStringLiteral("txtComLote(%1)").arg(i));
        labComTexto[size_t(i)] = novo<QLabel>(this, QStringLiteral("labComTexto(%1)").arg(i), Coleta::Insumos[i]);
        datComplemento[size_t(i)] = new SelectData(this);
    }
    // Elements of the arrays this window does not use: they lay empty over
    // its top left corner.
    for (int i : {0, 3, 4, 5})
        txtCampo[size_t(i)]->hide();
    dcbCampo[3]->hide();
    cmdGerarEtiqueta->setObjectName(QStringLiteral("cmdGerarEtiqueta"));
    // Ten digits and the check digit, the full length EtiquetaNumero::EtiquetaValida accepts.
    txtCampo[1]->setMaxLength(11);
    // The days of impediment are not typed here: they come from the stored donation or from the
    // question asked in CausaIntercorrencia. The box is still bound, so its text is saved.
    txtCampo[6]->setReadOnly(true);
    txtCampo[6]->setEnabled(false);
    RegistroDoador::soLeitura(txtCodigoNr, txtCodigoAno);
    imgFoto->setScaledContents(true);
    imgFoto->setAccessibleName(QStringLiteral("Foto"));
    imgFoto->setMinimumSize(96, 120);
    QFont grande = lblFase->font();
    grande.setBold(true);
    grande.setPointSize(grande.pointSize() + 4);
    lblFase->setFont(grande);
    lblFase->setAlignment(Qt::AlignCenter);
    // 15000 twips wide at least; no taller than its boxes need, so that it
    // fits a 1366 x 768 screen under the frame's bars.
    setMinimumWidth(1000);

    // Layout: donor and interview on top, the steps of the collection below.
    auto par = [](QGridLayout *g, int linha, int col, const QString &legenda, QWidget *w, int span = 1) {
        // The caption goes on the given row and the box on the row below it, so a pair takes two
        // rows. That is why the calls step through rows 0, 2, 4 and 6.
        g->addWidget(new QLabel(legenda), linha, col);
        g->addWidget(w, linha + 1, col, 1, span);
    };
    auto *gDoador = new QGridLayout(fraDoador);
    par(gDoador, 0, 0, QStringLiteral("Nome"), labDoador[1], 3);
    gDoador->addWidget(new QLabel(QStringLiteral("Registro")), 0, 3);
    CamposDoador::poeRegistro(gDoador, txtCodigoNr, txtCodigoAno, 1, 3);
    par(gDoador, 2, 0, QStringLiteral("Sexo"), labDoador[3]);
    par(gDoador, 2, 1, QStringLiteral("Nascimento"), labDoador[5]);
    par(gDoador, 2, 2, QStringLiteral("Iniciais"), labDoador[6]);
    gDoador->addWidget(imgFoto, 0, 5, 4, 1);
    auto *gEntrevista = new QGridLayout(fraEntrevista);
    const char *const sinais[] = {"Idade", "Pulso", "Pressão Arterial", "Temperatura", "Peso"};
    // The formula 2 * i + 1 puts the five signs in labels 1, 3, 5, 7 and 9. CarregaDados fills
    // them by the same formula from its own list of columns, so both lists must keep the same
    // order.
    for (int i = 0; i < 5; ++i)
        par(gEntrevista, 0, i, QString::fromUtf8(sinais[i]), labDoacao[size_t(2 * i + 1)]);
    par(gEntrevista, 2, 0, QStringLiteral("Tipo da Bolsa"), labDoacao[10], 2);
    auto *gColeta = new QGridLayout(fraColeta);
    par(gColeta, 0, 0, QStringLiteral("Nº da Triagem"), nrTriagem);
    par(gColeta, 0, 1, QStringLiteral("Categoria"), lblCategoria);
    par(gColeta, 0, 2, QStringLiteral("Volume (mL)"), lblColetaVolume);
    par(gColeta, 2, 0, QStringLiteral("Peso (g)"), lblColetaPeso);
    par(gColeta, 2, 1, QStringLiteral("Envio SHT"), Label17);
    par(gColeta, 2, 2, QStringLiteral("Código SHT"), Label18);

    auto *gHemato = new QGridLayout(fraHematocrito);
    par(gHemato, 0, 0, QStringLiteral("Braço para punção"), dcbCampo[5]);
    par(gHemato, 0, 1, QStringLiteral("P.C."), txtPosicao);
    par(gHemato, 0, 2, QStringLiteral("Hematócrito (%)"), txtHematocrito);
    // Index 0 is the page before the apheresis and 1 the page after it, matching the _PRE and _POS
    // columns bound further down.
    for (int i = 0; i < 2; ++i) {
        QWidget *aba = i == 0 ? fraPreAferese : fraPosAferese;
        auto *g = new QGridLayout(aba);
        par(g, 0, 0, QStringLiteral("Hemoglobina (g/dL)"), txtHemoglobina[size_t(i)]);
        par(g, 0, 1, QStringLiteral("Plaquetas"), txtPlaqueta[size_t(i)]);
        auto *gl = new QGridLayout(fraSC[size_t(i)]);
        gl->addWidget(txtLeucocitos[size_t(i)], 0, 0);
        g->addWidget(fraSC[size_t(i)], 1, 2);
        sstAferese->addTab(aba, i == 0 ? QStringLiteral("Pré-Aférese") : QStringLiteral("Pós-Aférese"));
    }
    auto *gBolsa = new QGridLayout(fraBolsaColeta);
    par(gBolsa, 0, 0, QStringLiteral("Bolsa"), dcbCampo[4], 3);
    par(gBolsa, 2, 0, QStringLiteral("Código do Fabricante"), txtFabricanteCodigo);
    par(gBolsa, 2, 1, QStringLiteral("Lote"), txtFabricanteLote);
    par(gBolsa, 4, 0, QStringLiteral("Nº Etiqueta Bolsa"), txtCampo[1]);
    // Row 5, column 1 is right beside the label box, which par places on row 5 under its caption
    // on row 4.
    gBolsa->addWidget(cmdGerarEtiqueta, 5, 1);
    par(gBolsa, 4, 2, QStringLiteral("Segmento"), txtCampo[2]);
    const std::array<QGroupBox *, 3> quadrosInsumo{fraAntCoagulante, fraSolFisiologica, fraAgulha};
    for (int i = 0; i < 3; ++i) {
        auto *g = new QGridLayout(quadrosInsumo[size_t(i)]);
        g->addWidget(labComTexto[size_t(i)], 0, 0, 1, 2);
        par(g, 1, 0, QStringLiteral("Código do Fabricante"), txtComFabricante[size_t(i)]);
        par(g, 1, 1, QStringLiteral("Lote"), txtComLote[size_t(i)]);
        g->addWidget(dcbCampo[size_t(i)], 3, 0, 1, 2);
    }
    for (DataCombo *c : {dcbIntercorrencia, dcbReacaoAdversa, dcbCausaRejeicao, dcbEnviarCarteira})
        c->limitaLargura(20);
    auto *gConclusao = new QGridLayout(fraConclusao);
    par(gConclusao, 0, 0, QStringLiteral("Intercorrência"), dcbIntercorrencia, 2);
    par(gConclusao, 2, 0, QStringLiteral("Reação Adversa"), dcbReacaoAdversa, 2);
    par(gConclusao, 4, 0, QStringLiteral("Inaptidão para doação"), dcbCausaRejeicao);
    par(gConclusao, 4, 1, QStringLiteral("Dias"), txtCampo[6]);
    par(gConclusao, 6, 0, QStringLiteral("Enviar carteira"), dcbEnviarCarteira);
    gConclusao->setRowStretch(8, 1);

    // Four columns, so that every box shows at once on a 1366 x 768 screen:
    // the conclusion beside the steps of the collection.
    auto *grade = new QGridLayout(this);
    grade->addWidget(lblFase, 0, 0, 1, 4);
    grade->addWidget(fraDoador, 1, 0, 1, 2);
    grade->addWidget(fraEntrevista, 1, 2);
    grade->addWidget(fraColeta, 1, 3);
    grade->addWidget(fraHematocrito, 2, 0);
    grade->addWidget(sstAferese, 2, 1);
    grade->addWidget(fraBolsaColeta, 2, 2);
    // Spans rows 2 and 3 of the fourth column, so the conclusion stands beside both the bag and
    // the supplies.
    grade->addWidget(fraConclusao, 2, 3, 2, 1);
    grade->addWidget(fraAntCoagulante, 3, 0);
    grade->addWidget(fraSolFisiologica, 3, 1);
    grade->addWidget(fraAgulha, 3, 2);
    // These three frames only show data. HabilitaQuadros does not touch them, so they stay
    // disabled in all phases.
    for (QGroupBox *g : {fraDoador, fraEntrevista, fraColeta})
        g->setEnabled(false);

    // Pickers and their sources.
    DbConnection *db = ConexaoPrincipal();
    datBolsa->setConexao(db);
    dcbCampo[4]->setRowSource(datBolsa, SqlBolsa);
    for (int i = 0; i < 3; ++i) {
        datComplemento[size_t(i)]->setConexao(db);
        dcbCampo[size_t(i)]->setRowSource(datComplemento[size_t(i)], sqlInsumo(i));
    }
    // Index 3 is left out because that box is hidden, and index 5 because it takes its fixed list
    // of arms from selBraco.
    for (int i : {0, 1, 2, 4}) {
        dcbCampo[size_t(i)]->setListField(QStringLiteral("FABRICANTE"));
        dcbCampo[size_t(i)]->setBoundColumn(QStringLiteral("CODIGO"));
    }
    datIntercorrencia->setConexao(db);
    dcbIntercorrencia->setRowSource(datIntercorrencia, QStringLiteral("INTERCORRENCIA"));
    datReacaoAdversa->setConexao(db);
    dcbReacaoAdversa->setRowSource(datReacaoAdversa, QStringLiteral("REACAO_ADVERSA"));
    datCausaRejeicao->setConexao(db);
    dcbCausaRejeicao->setRowSource(datCausaRejeicao, QStringLiteral("CAUSA_REJEICAO"));
    for (DataCombo *c : {dcbIntercorrencia, dcbReacaoAdversa, dcbCausaRejeicao}) {
        c->setListField(QStringLiteral("DESCRICAO"));
        c->setBoundColumn(QStringLiteral("CODIGO"));
    }
    selBraco->setConexao(db);
    dcbCampo[5]->setRowSource(selBraco, QStringLiteral("BRACO"));
    selEnviarCarteira->setConexao(db);
    dcbEnviarCarteira->setRowSource(selEnviarCarteira, QStringLiteral("SIM_NAO"));
    // These two lists are filled once here; aoAtivar refills the table-based lists but not these.
    selBraco->Refresh();
    selEnviarCarteira->Refresh();

    // Bindings: what the window writes. Everything else is shown only.
    mBDoacao.liga(txtHematocrito, QStringLiteral("HEMATOCRITO"), QStringLiteral("Hematócrito"));
    mBDoacao.liga(dcbCausaRejeicao, QStringLiteral("CAUSA_REJEICAO"), QStringLiteral("Inaptidão para doação"));
    mBDoacao.liga(txtCampo[6], QStringLiteral("WS_TEMPOIMPEDIMENTO"), QStringLiteral("Dias"));
    mBDoacao.liga(dcbEnviarCarteira, QStringLiteral("ENVIAR_CARTEIRA"), QStringLiteral("Enviar carteira"));
    // The names are columns of COLETA, which CarregaDados opens with SELECT *. A box added here is
    // loaded and saved with the others, with no further code in Salvar.
    const std::pair<QWidget *, const char *> coleta[] = {
        {txtCampo[1], "ETIQUETA_BOLSA"},     {txtCampo[2], "SEGMENTO_BOLSA"},    {dcbCampo[4], "BOLSA"},
        {dcbCampo[0], "ANTI_COAGULANTE"},    {dcbCampo[1], "SOLUCAO_FISIOLOGICA"}, {dcbCampo[2], "AGULHA"},
        {dcbCampo[5], "BRACO"},              {txtPosicao, "POSICAO_CENTRIFUGA"},
        {txtHemoglobina[0], "HEMOGLOBINA_PRE"}, {txtPlaqueta[0], "PLAQUETA_PRE"}, {txtLeucocitos[0], "LEUCOCITOS_PRE"},
        {txtHemoglobina[1], "HEMOGLOBINA_POS"}, {txtPlaqueta[1], "PLAQUETA_POS"}, {txtLeucocitos[1], "LEUCOCITOS_POS"},
        {dcbIntercorrencia, "INTERCORRENCIA"}, {dcbReacaoAdversa, "REACAO_ADVERSA"},
    };
    for (const auto &[w, campo] : coleta)
        mBColeta.liga(w, QLatin1String(campo));
    // The photo has a binder of its own because its row comes from the separate photo connection.
    // Salvar runs only the other two binders, so a photo is shown here but not written.
    mBFoto.liga(imgFoto, QStringLiteral("FOTO"));
    // Salvar sets these two columns directly on the recordset, without a bound box that could give
    // them a caption, so their names are supplied by hand.
    mBDoacao.nomeia(QStringLiteral("TIPAGEM_NR"), QStringLiteral("Tipagem não realizada"));
    mBDoacao.nomeia(QStringLiteral("FASE"), QStringLiteral("Situação"));

    // The code and batch boxes are watched for Enter, which starts the lookup. The segment box is
    // watched for losing the focus, when its text is put in capitals.
    for (QLineEdit *c : {txtFabricanteCodigo, txtFabricanteLote, txtCampo[2]})
        c->installEventFilter(this);
    for (int i = 0; i < 3; ++i) {
        txtComFabricante[size_t(i)]->installEventFilter(this);
        txtComLote[size_t(i)]->installEventFilter(this);
    }
    connect(cmdGerarEtiqueta, &QPushButton::clicked, this, &frmColeta::cmdGerarEtiqueta_Click);
    // This signal also reacts to values set by code, which is why loading and refilling raise
    // mCarregando first.
    connect(dcbIntercorrencia, &DataCombo::Change, this, &frmColeta::dcbIntercorrencia_Change);

    // The photo database has a connection of its own.
    mFoto = AbreConexaoFoto();
    // Loading code -1 brings the window to its empty state by the normal path, so recordsets,
    // buttons and frames are set up before the first donation is chosen.
    CarregaDados(-1);
}

frmColeta::~frmColeta() = default;

void frmColeta::mensagem(const QString &texto, QMessageBox::Icon icone, const QString &titulo)
{
    Mensagens::show(this, icone, titulo.isEmpty() ? windowTitle() : titulo, texto);
}

bool frmColeta::permite(const char *direito)
{
    return exigeDireito(*this, QLatin1String(direito));
}

QString frmColeta::tipoBolsa() const
{
    // Read from the recordset, which holds the type set at the screening; it is empty when no
    // donation is loaded.
    return carregada() ? mRsDoacao->value(QStringLiteral("TIPO_BOLSA")).toString() : QString();
}

QString frmColeta::grupoCausa() const
{
    // This is the group of the cause now chosen in the box, stored or not. The rules for saving
    // and deleting therefore follow a choice that has not been saved yet.
    return dcbCausaRejeicao->campoDaEscolha(QStringLiteral("GRUPO")).toString().trimmed();
}

// --- loading

void frmColeta::CarregaDados(int Codigo)
{
    // While this is set, dcbIntercorrencia_Change returns at once. Otherwise filling the box would
    // replace the stored cause and could ask the user for days of impediment. Both ways out of
    // this method must clear it.
    mCarregando = true;
    mCodigo = Codigo;
    DbConnection *db = ConexaoPrincipal();
    if (!db) {
        mCarregando = false;
        return;
    }
    FBDataProvider dp;
    dp.setFBConexao(db);
    mRsDoacao = dp.rsOpen(QStringLiteral("SELECT * FROM DOACAO  WHERE CODIGO=?"), QVariantList{Codigo});
    // A query that failed is replaced by an empty recordset, so the Eof tests and the binders
    // below work as they do for a donation that was not found.
    if (!mRsDoacao)
        mRsDoacao = Recordset::create({});
    // A code without a row counts as no donation, whatever the caller passed.
    if (mRsDoacao->Eof())
        mCodigo = -1;
    // Without a donation the donor becomes -1, and the donor and photo queries below run with that
    // code.
    mDoador = carregada() ? mRsDoacao->value(QStringLiteral("DOADOR")).toInt() : -1;
    const QString tipo = tipoBolsa();
    mTipoBolsa = carregada() ? Coleta::TipoBolsa(tipo) : 0;

    // Dropped before the photo connection is tested: if that connection is not open, the previous
    // donor's photo must not stay on the window.
    mRsFoto.reset();
    if (mFoto && mFoto->Aberta()) {
        FBDataProvider foto;
        foto.setFBConexao(mFoto->Ativa());
        mRsFoto = foto.rsOpen(QStringLiteral("SELECT CODIGO,FOTO FROM DOADOR  WHERE CODIGO=?"), QVariantList{mDoador});
    }
    mRsDoador = dp.rsOpen(QStringLiteral("SELECT CODIGO,NOME,INICIAIS,NASCIMENTO,SEXO, CODIGO_NR, CODIGO_ANO FROM "
                                         "DOADOR  WHERE CODIGO=?"),
                          QVariantList{mDoador});
    mRsColeta = dp.rsOpen(QStringLiteral("SELECT * FROM COLETA  WHERE DOACAO=?"), QVariantList{mCodigo});
    if (!mRsColeta)
        mRsColeta = Recordset::create({});
    // The processing writes the collection's row too: a save writes only
    // what was changed here, and never over what was stored since.
    mRsDoacao->setGuardaLido(true);
    mRsColeta->setGuardaLido(true);
    // A donation without a collection gets a new row in memory, with reaction and complication
    // preset to 0. The marker -1 records that it is not stored, so Salvar fills in its DOACAO key.
    // The row goes to the database with the UpdateBatch in gravaTudo, so opening a donation and
    // leaving it stores nothing.
    if (mRsColeta->Eof()) {
        mMarcador = -1;
        mRsColeta->AddNew();
        mRsColeta->setValue(QStringLiteral("REACAO_ADVERSA"), 0);
        mRsColeta->setValue(QStringLiteral("INTERCORRENCIA"), 0);
        // Only apheresis and stem-cell donations get today as the collection date here; a row that
        // already exists keeps its own date.
        if (carregada() && Coleta::AfereseOuCelula(tipo))
            mRsColeta->setValue(QStringLiteral("DATA_COLETA"), QDate::currentDate());
    } else {
        // A positive marker means a stored collection. Deleting requires it, and label printing
        // uses it to tell a sample taken before the collection from one taken after.
        mMarcador = mRsColeta->value(QStringLiteral("DOACAO")).toInt();
    }

    // The donation's own cause stays listed whatever its group.
    if (carregada())
        datCausaRejeicao->setSqlWhere(
            QStringLiteral("CAUSA_REJEICAO.GRUPO IN ('Triagem','Coleta','Todos') OR CAUSA_REJEICAO.CODIGO=?"),
            {mRsDoacao->value(QStringLiteral("CAUSA_REJEICAO")).toInt()});
    // Refilled before the binders load, so the stored cause is already in the list when the box
    // receives it.
    dcbCausaRejeicao->ReFill();

    mBDoacao.setRecordset(mRsDoacao);
    mBColeta.setRecordset(mRsColeta);
    mBDoacao.carrega();
    mBColeta.carrega();
    mBFoto.setRecordset(mRsFoto ? mRsFoto : Recordset::create({}));
    // When the photo query gave no recordset, the picture is cleared explicitly.
    if (mRsFoto)
        mBFoto.carrega();
    else
        imgFoto->clear();

    // Shown only: the phase is the save's to write.
    lblFase->setText(carregada() ? mRsDoacao->value(QStringLiteral("FASE")).toString() : Coleta::SemDoacao);
    // These labels are not bound, so nothing shown in them goes back to the database. Salvar does
    // read the phase label, as the phase the donation had when it was loaded.
    nrTriagem->setText(texto(mRsDoacao, "NUMERO"));
    lblCategoria->setText(texto(mRsDoacao, "CATEGORIA"));
    lblColetaVolume->setText(texto(mRsDoacao, "COLETA_VOLUME"));
    lblColetaPeso->setText(texto(mRsDoacao, "COLETA_PESO"));
    Label17->setText(texto(mRsDoacao, "DATA_BDDS"));
    Label18->setText(texto(mRsDoacao, "WS_CODDOACAO"));
    const char *const sinais[] = {"IDADE", "PULSO", "PRESSAO_ARTERIAL", "TEMPERATURA", "PESO"};
    for (int i = 0; i < 5; ++i)
        labDoacao[size_t(2 * i + 1)]->setText(texto(mRsDoacao, sinais[i]));
    labDoacao[10]->setText(tipo);
    labDoador[1]->setText(texto(mRsDoador, "NOME"));
    labDoador[3]->setText(texto(mRsDoador, "SEXO"));
    labDoador[5]->setText(texto(mRsDoador, "NASCIMENTO"));
    labDoador[6]->setText(texto(mRsDoador, "INICIAIS"));
    RegistroDoador::mostra(txtCodigoNr, txtCodigoAno, mRsDoador);

    // Taken after the binder has filled the box and before the stem-cell label is proposed below.
    // A proposed label therefore differs from the stored one when ValidaDados passes both on.
    mEtiquetaGravada = txtCampo[1]->text();
    mostraFabricante(dcbCampo[4], txtFabricanteCodigo, txtFabricanteLote);
    for (int i = 0; i < 3; ++i)
        mostraFabricante(dcbCampo[size_t(i)], txtComFabricante[size_t(i)], txtComLote[size_t(i)]);

    // A stem-cell bag takes its label from the screening number and not from a range: number 123
    // gives 1230 followed by the check digit. It is proposed only in a collection phase and only
    // into an empty box, so a stored label is kept.
    if (carregada() && lblFase->text().contains(Coleta::FaseColeta) && tipo == Coleta::StemCell
        && txtCampo[1]->text().isEmpty())
        txtCampo[1]->setText(EtiquetaNumero::EtiquetaCelulaTronco(mRsDoacao->value(QStringLiteral("NUMERO")).toLongLong()));

    // Runs after the recordsets and the phase label are in place, since both calls derive their
    // state from them.
    AtualizaBotoes();
    HabilitaQuadros();
    mCarregando = false;
}

void frmColeta::mostraFabricante(DataCombo *combo, QLineEdit *codigo, QLineEdit *lote)
{
    const QVariant escolhido = combo->BoundText();
    // No choice, or a choice without text, clears both boxes, so the code and batch of an earlier
    // bag do not stay beside an empty list.
    if (escolhido.isNull() || combo->currentText().isEmpty()) {
        codigo->clear();
        lote->clear();
        return;
    }
    // Works for bags and supplies alike because both queries return these two columns. When the
    // list has no row for the choice, the boxes keep their text.
    if (const RecordsetPtr c = combo->linhaEscolhida()) {
        codigo->setText(c->value(QStringLiteral("FABRICANTE_CODIGO")).toString());
        lote->setText(c->value(QStringLiteral("FABRICANTE_LOTE")).toString());
    }
}

// --- choosing a donation

void frmColeta::Novo()
{
    if (!permite("I"))
        return;
    frmListagem lista(this);
    lista.setListagem2(true);
    lista.resize(757, 467);
    // One width for each of the six columns selected below, from CODIGO to BRACO. The list numbers
    // its columns from 1, hence i + 1.
    const int larguras[] = {25, 45, 250, 110, 70, 70};
    for (int i = 0; i < 6; ++i)
        lista.ColWidht(qint16(i + 1), qint16(larguras[i]));
    lista.setWindowTitle(QStringLiteral("Lista de doadores aguardando a coleta"));
    // Ends in AND because each of the two lists adds its own test of the bag type and its order.
    const QString base = QStringLiteral(
        "SELECT DOACAO.CODIGO, DOACAO.NUMERO AS \"Número\", DOACAO.DATA AS \"Data\", DOADOR.NOME AS \"Doador\", "
        "DOACAO.FASE AS \"Situação\", COLETA.BRACO AS \"Braço para punção\" FROM DOACAO INNER JOIN DOADOR ON "
        "DOACAO.DOADOR=DOADOR.CODIGO LEFT JOIN COLETA ON COLETA.DOACAO=DOACAO.CODIGO WHERE DOACAO.FASE "
        "IN('Aguardando Hematócrito','Hematócrito','Aguardando Coleta','Coleta') AND ");
    // The first list holds what the second does not. A donation whose TIPO_BOLSA is null appears
    // in neither, because NOT over a null comparison is still not true in SQL.
    lista.sql = base + QStringLiteral("NOT (TIPO_BOLSA LIKE '%aferese%' OR TIPO_BOLSA LIKE 'Stem%')  ORDER BY "
                                      "DOACAO.NUMERO ");
    // The parentheses are needed: AND binds tighter than OR, and without them stem-cell donations
    // of any phase would be listed.
    lista.sql2 = base + QStringLiteral("(TIPO_BOLSA LIKE '%aferese%' OR TIPO_BOLSA LIKE 'Stem%') ORDER BY "
                                       "DOACAO.NUMERO ");
    exibeModal(lista);
    // Choosing a donation keeps the waiting list on offer, so aoAtivar opens it again once the
    // window is empty, for instance after a deletion. Closing the list without a choice turns that
    // off; otherwise each activation of the empty window would bring it back.
    if (lista.xCodigo >= 1) {
        CarregaDados(lista.xCodigo);
        mListaEspera = true;
    } else {
        mListaEspera = false;
    }
}

void frmColeta::Abrir()
{
    if (!permite("C"))
        return;
    frmSearchDoadorDoacao dlg(this);
    dlg.setWindowTitle(QStringLiteral("Pesquisa de ") + windowTitle());
    // A result of 0 means nothing was chosen and leaves the current donation loaded. The condition
    // and its values are passed as members, so they outlive the dialog.
    if (const int codigo = dlg.PesquisaLembrada(
            QStringLiteral(
                "SELECT DOACAO.CODIGO, DOACAO.NUMERO AS \"Número\", EXTRACT(DAY FROM DOACAO.DATA) || '/' || "
                "EXTRACT(MONTH FROM DOACAO.DATA) || '/' || EXTRACT(YEAR FROM DOACAO.DATA) AS \"Data\", "
                "DOADOR.NOME AS \"Doador\", ")
                + RegistroDoador::sql()
                + QStringLiteral(" AS \"Registro\" FROM DOACAO INNER JOIN DOADOR ON DOACAO.DOADOR=DOADOR.CODIGO "
                                 "LEFT JOIN COLETA ON COLETA.DOACAO=DOACAO.CODIGO "),
            QStringLiteral(" COLETA.ETIQUETA_BOLSA AS \"Nº Etiqueta Bolsa\", COLETA.SEGMENTO_BOLSA AS \"Segmento\""),
            mSqlWhereAbrir, mParamsAbrir, exibeModal))
        CarregaDados(codigo);
}

void frmColeta::Excluir()
{
    if (mCodigo <= 0 || !permite("E"))
        return;
    // There must be a stored collection row, and the phase and the group of the chosen cause must
    // allow the deletion. This is judged on what the window shows; the statement below looks at
    // the database again.
    if (mMarcador <= 0 || !Coleta::PodeExcluir(lblFase->text(), grupoCausa()))
        return mensagem(QStringLiteral("Não foi possível excluir os dados!"));
    if (Mensagens::show(this, QMessageBox::Information, windowTitle(),
                        QStringLiteral("Deseja realmente excluir a informação?"), QMessageBox::Yes | QMessageBox::No,
                        QMessageBox::No)
        != QMessageBox::Yes)
        return;
    // A collection already processed, or with components in stock, stays:
    // the delete itself checks it, so another window's processing counts.
    FBDataProvider dp;
    dp.setFBConexao(ConexaoPrincipal());
    // The donation code is bound once for each of the three question marks. A collection that may
    // not be deleted shows up as zero affected rows and not as an error, so the row count has to
    // be tested too.
    if (dp.rsSQL(QStringLiteral("DELETE FROM COLETA WHERE DOACAO=? AND NOT EXISTS (SELECT 1 FROM PROCESSAMENTO WHERE "
                                "PROCESSAMENTO.DOACAO=?) AND NOT EXISTS (SELECT 1 FROM BOLSA_ESTOQUE WHERE "
                                "BOLSA_ESTOQUE.DOACAO=?)"),
                 {mCodigo, mCodigo, mCodigo})
        && dp.RecordsAffected() > 0)
        CarregaDados(-1);
    else
        mensagem(QStringLiteral("Não foi possível excluir os dados!"));
}

// --- the save

bool frmColeta::ValidaDados()
{
    // Copies the state of the window into a plain structure, so the rules in Coleta need no
    // controls. An empty list choice becomes 0, and whether the bag frame is enabled tells the
    // rules if bag data can be entered in this phase.
    Coleta::Campos c;
    c.fase = lblFase->text();
    c.tipoBolsa = tipoBolsa();
    c.causa = dcbCausaRejeicao->BoundText().toInt();
    c.hematocrito = txtHematocrito->text();
    c.hemoglobinaPre = txtHemoglobina[0]->text();
    c.plaquetaPre = txtPlaqueta[0]->text();
    c.quadroBolsa = fraBolsaColeta->isEnabled();
    c.fabricanteCodigo = txtFabricanteCodigo->text();
    c.fabricanteLote = txtFabricanteLote->text();
    c.etiqueta = txtCampo[1]->text();
    c.etiquetaGravada = mEtiquetaGravada;
    c.segmento = txtCampo[2]->text();
    for (int i = 0; i < 3; ++i)
        c.insumo[i] = dcbCampo[size_t(i)]->BoundText().toInt();
    // An empty answer means the data passed; otherwise it is the message to show, and Salvar
    // stops.
    const QString falha = Coleta::ValidaDados(c, *ConexaoPrincipal());
    if (falha.isEmpty())
        return true;
    mensagem(falha, QMessageBox::Critical);
    return false;
}

bool frmColeta::VerificaRestricoes()
{
    // The rule names are built from the sex and the limit: a man's low hematocrit is looked up as
    // "HOMEM_HEMATOCRITO_BAIXO". A text other than "Masculino" takes the "MULHER_" rules.
    const QString prefixo = labDoador[3]->text() == QLatin1String("Masculino") ? QStringLiteral("HOMEM_")
                                                                                : QStringLiteral("MULHER_");
    // Holds the cause code of the rule that applies: 0 for none, above 0 for a cause, below 0 when
    // a rule could not be read.
    int hit = 0;
    const std::pair<QLineEdit *, const char *> regras[] = {{txtHematocrito, "HEMATOCRITO_BAIXO"},
                                                           {txtHematocrito, "HEMATOCRITO_ALTO"},
                                                           {txtHemoglobina[0], "HEMOGLOBINA_BAIXO"},
                                                           {txtPlaqueta[0], "PLAQUETA_BAIXO"}};
    for (const auto &[caixa, regra] : regras) {
        // The number judged is the one the save stores ("250.000,00" is
        // 250000, never 250); a text that is no number is refused by the
        // save in the box's own words.
        double valor = 0;
        // The first rule that applies wins and the rest are skipped, so the order of the table
        // decides which cause is proposed when several limits are passed.
        if (hit > 0 || !NumeroDigitado(caixa->text(), &valor))
            continue;
        hit = Elegibilidade::VerificaRestricao(prefixo + QLatin1String(regra), valor);
        // A rule that cannot be read has told so: the donor is not let through unchecked.
        if (hit < 0)
            return false;
    }
    if (hit == 0)
        return true;
    // A cause of any group is offered while it is proposed.
    datCausaRejeicao->setSqlWhere(
        QStringLiteral("CAUSA_REJEICAO.GRUPO IN ('Triagem','Coleta','Todos') OR CAUSA_REJEICAO.CODIGO=? OR "
                       "CAUSA_REJEICAO.CODIGO=?"),
        {mRsDoacao->value(QStringLiteral("CAUSA_REJEICAO")).toInt(), hit});
    dcbCausaRejeicao->ReFill();
    // Chosen before the question is asked, because the message takes its text from the list. If
    // the user confirms, the choice simply stays in the box and is saved by its binding.
    dcbCausaRejeicao->setBoundText(hit);
    if (Mensagens::show(this, QMessageBox::Question, windowTitle(),
                        QStringLiteral("Doador com a seguinte restrição:\n") + dcbCausaRejeicao->currentText()
                            + QStringLiteral("\n\nConfirma essa restrição? Após a gravação não será possível "
                                             "alterar os dados."),
                        QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        == QMessageBox::Yes)
        return true;
    // A refused restriction is taken out of the box again, and the answer false stops the save, so
    // the donation is not stored with the restriction ignored.
    dcbCausaRejeicao->setBoundText(0);
    return false;
}

namespace {
const QString kAlteradaEmOutraEstacao =
    QStringLiteral("A doação foi alterada em outra estação de trabalho. Abra-a novamente antes de gravar!");
}

bool frmColeta::gravaTudo(const QString &faseAntes, const QString &novaFase, int historico, QString *erro)
{
    // Runs inside the transaction opened through ConflitoGravacao in Salvar and neither commits
    // nor rolls back itself. A false answer with a text in erro reports the failure. The phase
    // check must stay first, so that nothing is written over a donation that has moved on.
    DbConnection *db = ConexaoPrincipal();
    // The phase as this window loaded it, locked until the commit: a window
    // that changed it meanwhile wins and this save is refused.
    int linhas = 0;
    if (!db->Execute(QStringLiteral("UPDATE DOACAO SET FASE=FASE WHERE CODIGO=? AND FASE=?"), {mCodigo, faseAntes},
                     &linhas)) {
        *erro = db->lastError();
        return false;
    }
    // Zero rows means the donation no longer has the phase this window loaded, or no longer
    // exists.
    if (linhas != 1) {
        *erro = kAlteradaEmOutraEstacao;
        return false;
    }
    if (!mRsDoacao->UpdateBatch()) {
        *erro = mBDoacao.erroDaGravacao();
        return false;
    }
    if (!mRsColeta->UpdateBatch()) {
        *erro = mBColeta.erroDaGravacao();
        // The name of the unique constraint in the error tells that another collection already has
        // this label. Only that case gets a message of its own; other errors keep the binder's
        // text.
        if (erro->contains(QLatin1String("UQ_COLETA_ETIQUETA_BOLSA")))
            *erro = QStringLiteral("Número Etiqueta Bolsa já utilizada!");
        return false;
    }
    // A save whose new phase is Hematocrito adds no history row; the other phases add one with the
    // given code and the current user.
    if (novaFase != Coleta::Hematocrito
        && !db->Execute(QStringLiteral("INSERT INTO HISTORICO_DOACAO (HISTORICO,FUNCIONARIO,DOACAO) VALUES(?,?,?)"),
                        {historico, gFuncionario, mCodigo})) {
        *erro = QStringLiteral("Não foi possível registrar o histórico!");
        return false;
    }
    return true;
}

void frmColeta::Salvar()
{
    if (!carregada() || !permite("A"))
        return;
    // This text decides the checks below and is the phase gravaTudo expects to find in the
    // database. It must therefore be the phase as loaded, read before anything changes.
    const QString faseAntes = lblFase->text();
    // Only the phases this window handles, by their exact text.
    if (!Coleta::PodeSalvar(faseAntes, tipoBolsa(), grupoCausa()))
        return mensagem(QStringLiteral("Doação na fase \"") + faseAntes
                        + QStringLiteral("\" não pode ser gravada na coleta!"));
    if (!ValidaDados())
        return;
    // Stays empty unless a cause confirmed below supplies a value; an empty text leaves TIPAGEM_NR
    // as it was.
    QString tipagem;
    // An open donation with a cause asks for confirmation. One without a cause that still awaits
    // its hematocrit is tested against the limits. A closed donation skips both and only has to
    // keep a cause.
    if (faseAntes != Coleta::Encerrada) {
        const int causa = dcbCausaRejeicao->BoundText().toInt();
        if (causa > 0) {
            if (Mensagens::show(this, QMessageBox::Question, windowTitle(),
                                QStringLiteral("Doador com a seguinte restrição:\n") + dcbCausaRejeicao->currentText()
                                    + QStringLiteral("\n\nConfirma essa restrição? Após a gravação não será "
                                                     "possível alterar os dados."),
                                QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
                != QMessageBox::Yes)
                return;
            // The value for TIPAGEM_NR is derived from the code the state system uses for the
            // cause, not from the local cause code.
            const QVariant codigoSht = ConexaoPrincipal()->scalar(
                QStringLiteral("SELECT CODIGO_SHT FROM CAUSA_REJEICAO WHERE CODIGO=?"), {causa});
            tipagem = Coleta::TipagemNr(codigoSht.toString());
        } else if (Coleta::AguardandoHematocrito.contains(faseAntes) && !VerificaRestricoes()) {
            // Reached when the user refuses the proposed restriction or when a rule could not be
            // read. Nothing has been copied to the recordsets yet.
            return;
        }
    } else if (dcbCausaRejeicao->BoundText().toInt() <= 0) {
        // A closed donation is never reopened by clearing its cause.
        return mensagem(QStringLiteral("A doação está encerrada: a causa de rejeição não pode ser retirada!"));
    }

    // Read again from the box, because VerificaRestricoes may just have put a cause there.
    const bool causa = dcbCausaRejeicao->BoundText().toInt() > 0;
    // A hematocrit or a hemoglobin above 0 counts as a measured donation; one of the two is
    // enough.
    const bool valores = Triagem::Medida(txtHematocrito->text()) > 0 || Triagem::Medida(txtHemoglobina[0]->text()) > 0;
    const QString novaFase = Coleta::NovaFase(causa, valores, !txtCampo[1]->text().trimmed().isEmpty(), tipoBolsa());
    // Both codes go to HISTORICO_DOACAO: 8 when this save changes the phase, 1 when the phase
    // stays the same.
    const int historico = novaFase != faseAntes ? 8 : 1;

    QString erro;
    // Moves the boxes into the recordsets, the donation first. The first value that cannot be
    // stored ends the save with the focus on its box, and nothing has been sent to the database by
    // then.
    for (Binder *b : {&mBDoacao, &mBColeta}) {
        if (!b->grava(&erro)) {
            mensagem(erro);
            if (b->controleComErro())
                b->controleComErro()->setFocus();
            return;
        }
    }
    if (!tipagem.isEmpty())
        mRsDoacao->setValue(QStringLiteral("TIPAGEM_NR"), tipagem);
    // Only a row created by CarregaDados lacks its donation; a stored one already carries it.
    if (mMarcador < 0)
        mRsColeta->setValue(QStringLiteral("DOACAO"), mCodigo);
    // Set on the recordset so that it is written by the same UpdateBatch as the measurements. The
    // label on the window is left alone until the reload.
    mRsDoacao->setValue(QStringLiteral("FASE"), novaFase);
    // Noted before the save. DATA_BDDS is the date shown as "Envio SHT", so a value means the
    // donation was already sent and is not sent again below.
    const bool enviada = !mRsDoacao->value(QStringLiteral("DATA_BDDS")).isNull();

    DbConnection *db = ConexaoPrincipal();
    {
        CursorEspera espera;
        // Another workstation saving the same donation at once is told in
        // this window's words.
        if (!ConflitoGravacao::gravaEmTransacao(
                *db, [&](QString *falha) { return gravaTudo(faseAntes, novaFase, historico, falha); }, &erro,
                kAlteradaEmOutraEstacao, kAlteradaEmOutraEstacao)) {
            // The phase label still shows the loaded phase, so another attempt is again compared
            // with that one. The boxes keep what the user typed.
            mensagem(erro);
            return;
        }
    }
    // The state system hears of a donation closed here once it is stored.
    if (novaFase == Coleta::Encerrada && !enviada) {
        // Done after the transaction has ended: a sending that fails produces a message but does
        // not undo the stored donation.
        SHTWeb sht;
        sht.setModulo(QStringLiteral("Coleta"));
        FrameServices *frame = FrameServices::instance();
        QAction *ativas = frame ? frame->Item(QStringLiteral("mnuVieModMenAtivas")) : nullptr;
        // Messages during the sending follow the check mark of a menu item; without a frame or
        // without that item they are off.
        sht.setMensagem(ativas && ativas->isChecked());
        sht.setAvisar(SHTWeb::mostrarEm(this));
        bool aceito = false;
        const QString aviso = ReservaEnvio::aviso(ReservaEnvio::enviaDoacao(sht, *db, mCodigo, false, &aceito));
        if (!aviso.isEmpty())
            mensagem(aviso);
    }
    // Reads everything back, so that the marker, the phase, the buttons and the frames match what
    // is now stored, and the next save starts from these values.
    CarregaDados(mCodigo);
}

// --- window state

void frmColeta::AtualizaBotoes()
{
    FrameServices *frame = FrameServices::instance();
    if (!frame)
        return;
    // The label is taken from the recordset and not from the box, so a number typed but not saved
    // does not count. The marker is tested first, so a row that exists only in memory does not
    // count either.
    const Coleta::Comandos c = Coleta::EstadoComandos(
        carregada(), lblFase->text(), tipoBolsa(), mMarcador,
        mMarcador > 0 && !mRsColeta->value(QStringLiteral("ETIQUETA_BOLSA")).isNull(), grupoCausa());
    // What the state allows, and only with the user's right for it.
    auto direito = [](const char *letra) {
        // Without a permission object each right is refused.
        return gPermissao && gPermissao->Verifica(Chave, {QLatin1String(letra)});
    };
    HabilitaComando("mnuArqNovo", "botNovo", c.novo && direito("I"));
    HabilitaComando("mnuArqAbrir", "botAbrir", c.abrir && direito("C"));
    HabilitaComando("mnuArqSalvar", "botSalvar", c.salvar && direito("A"));
    HabilitaComando("mnuArqExcluir", "botExcluir", c.excluir && direito("E"));
    HabilitaComando("mnuArqImprimir", "botImprimir", c.imprimir && direito("P"));
    // Preview and printing go by the same state and the same right.
    HabilitaComando("mnuArqVisImpressao", "botVisualizar", c.imprimir && direito("P"));
    // The history depends on the state alone, just as ConsultarHistorico asks for no right.
    HabilitaComando("mnuArqHistorico", "botHistorico", c.historico);
    // Unlike the other commands, these two buttons are also hidden when they do not apply.
    if (QAction *a = frame->Botao(QStringLiteral("botHistorico")))
        a->setVisible(c.historico);
    if (QAction *a = frame->Botao(QStringLiteral("botDoacao")))
        a->setVisible(c.doacao);
}

void frmColeta::HabilitaQuadros()
{
    // Which frames are open follows from the phase and the bag type. ValidaDados reads the bag
    // frame's state back, so opening a frame here also affects what the save checks.
    const Coleta::Quadros q = Coleta::HabilitaQuadros(carregada(), lblFase->text(), tipoBolsa());
    fraHematocrito->setEnabled(q.hematocrito);
    fraPreAferese->setEnabled(q.preAferese);
    fraBolsaColeta->setEnabled(q.bolsa);
    // The three supplies and the page after the apheresis open and close together.
    for (QWidget *w : {static_cast<QWidget *>(fraAntCoagulante), static_cast<QWidget *>(fraSolFisiologica),
                       static_cast<QWidget *>(fraAgulha), fraPosAferese})
        w->setEnabled(q.insumos);
    fraConclusao->setEnabled(q.conclusao);
    // A stem-cell label is worked out from the screening number, so the draw button disappears and
    // the box is read only; the leukocyte boxes appear only for this type. With no donation
    // loaded, the visibility stays as it was.
    if (carregada()) {
        const bool celula = tipoBolsa() == Coleta::StemCell;
        cmdGerarEtiqueta->setVisible(!celula);
        txtCampo[1]->setReadOnly(celula);
        fraSC[0]->setVisible(celula);
        fraSC[1]->setVisible(celula);
    }
}

void frmColeta::aoAtivar()
{
    for (DataCombo *c : {dcbCampo[4], dcbCampo[0], dcbCampo[1], dcbCampo[2], dcbIntercorrencia, dcbReacaoAdversa,
                         dcbCausaRejeicao}) {
        // Refilling may signal a change although the user chose nothing, so the loading flag is
        // raised around it. The earlier value is put back, not false, in case the window is
        // activated during a load.
        const bool antes = mCarregando;
        mCarregando = true;
        c->ReFill();
        mCarregando = antes;
    }
    AtualizaBotoes();
    HabilitaQuadros();
    // Only a user who may start a collection is offered the waiting list.
    if (!carregada() && mListaEspera && gPermissao && gPermissao->Verifica(Chave, {QStringLiteral("I")}))
        Novo();
}

void frmColeta::aoFechar()
{
    if (FrameServices *frame = FrameServices::instance())
        frame->PermissaoMenuBotoes(QString());
    mRsDoacao.reset();
    mRsDoador.reset();
    mRsFoto.reset();
    mRsColeta.reset();
}

void frmColeta::ConsultarHistorico()
{
    if (!carregada())
        return;
    frmHisDoacao dlg(this);
    // Loaded before the dialog is shown.
    dlg.Atualiza(mCodigo);
    exibeModal(dlg);
}

// --- controls

void frmColeta::cmdGerarEtiqueta_Click()
{
    if (!exigeDireito(*this, QStringLiteral("A")))
        return;
    // The text already in the box steers the draw: an empty box takes the next free number, one to
    // ten digits only get their check digit, and a full label is refused.
    const EtiquetaNumero::Sorteio s = EtiquetaNumero::GeraNumeroEtiqueta(*ConexaoPrincipal(), txtCampo[1]->text());
    // Shown whether or not a label came out, since a warning about a used-up range does not stop
    // the draw.
    for (const QString &aviso : s.avisos)
        mensagem(aviso);
    if (s.etiqueta.isEmpty())
        return mensagem(s.mensagem);
    txtCampo[1]->setText(s.etiqueta);
    // ValidaDados now receives this number both as the typed label and as the stored one. It
    // reaches COLETA only when the user saves.
    mEtiquetaGravada = s.etiqueta;
}

int frmColeta::CausaIntercorrencia()
{
    // Answers the rejection cause tied to the chosen complication: above 0 for a cause, 0 for
    // none, and -1 when the cause needs a number of days and none was given. The caller treats -1
    // as a withdrawn choice. The question for the days is asked here, so calling this can open a
    // dialog.
    const RecordsetPtr rs = ConexaoPrincipal()->openRecordset(
        QStringLiteral("SELECT CAUSA_REJEICAO.CODIGO, CAUSA_REJEICAO.DESCRICAO, CAUSA_REJEICAO.TEMPO, "
                       "CAUSA_REJEICAO.CODIGO_SHT FROM INTERCORRENCIA INNER JOIN CAUSA_REJEICAO ON "
                       "CAUSA_REJEICAO.CODIGO=INTERCORRENCIA.CAUSA_REJEICAO WHERE INTERCORRENCIA.CODIGO=?"),
        {dcbIntercorrencia->BoundText().toInt()});
    // Days left by an earlier choice must not be stored with the new one.
    txtCampo[6]->clear();
    // No row (no choice, or no valid cause): cause 0, no days asked.
    if (!rs || rs->Eof())
        return 0;
    const int resultado = rs->value(0).toInt();
    const QString tempo = rs->value(2).toString();
    const QString codigoSht = rs->value(3).toString();
    // Not all causes need days; the waiting time and the state system's code of the cause decide.
    // Without the question the days box stays empty.
    if (!Coleta::PedeDias(tempo, codigoSht))
        return resultado;
    txtCampo[6]->setText(QStringLiteral("0"));
    // Thirty days is only the proposal shown in the question; the user can replace it.
    QString dias = QStringLiteral("30");
    const QString prompt = QStringLiteral("Doador com a seguinte restrição:\n\n") + rs->value(1).toString().toUpper()
                           + QStringLiteral(" - Código SHT: ") + codigoSht + QStringLiteral(" - ") + tempo
                           + QStringLiteral("\n\nDigite o número de dias de impedimento.");
    // Cancelling must not count as accepting the proposal. The text is emptied, and the test below
    // then answers -1, as it does for days that are not above 0.
    if (!pedeTexto(this, QStringLiteral("Intercorrência da Doação"), prompt, &dias))
        dias.clear();
    txtCampo[6]->setText(dias);
    return Triagem::Medida(dias) > 0 ? resultado : -1;
}

void frmColeta::dcbIntercorrencia_Change()
{
    if (mCarregando)
        return;
    const int causa = CausaIntercorrencia();
    // Without the days the choice is undone as a whole: complication, cause and days are emptied
    // together, so no half of it can be saved.
    if (causa < 0) {
        dcbIntercorrencia->setBoundText(0);
        dcbCausaRejeicao->setBoundText(0);
        txtCampo[6]->clear();
        return;
    }
    // Lists the usual groups, the donation's stored cause and the cause just found. The last one
    // may belong to another group and could not be shown in the box without its own condition.
    if (carregada())
        datCausaRejeicao->setSqlWhere(
            QStringLiteral("CAUSA_REJEICAO.GRUPO IN ('Triagem','Coleta','Todos') OR CAUSA_REJEICAO.CODIGO=? OR "
                           "CAUSA_REJEICAO.CODIGO=?"),
            {mRsDoacao->value(QStringLiteral("CAUSA_REJEICAO")).toInt(), causa});
    dcbCausaRejeicao->ReFill();
    // Must follow the refill, which brings the cause into the list. A cause of 0 empties the box,
    // so changing to a harmless complication also removes the cause set by the earlier one.
    dcbCausaRejeicao->setBoundText(causa);
}

void frmColeta::txtCampo_Validate(int index)
{
    // The segment is the only box of this array that is converted; the other indexes do nothing.
    if (index == 2)
        txtCampo[2]->setText(txtCampo[2]->text().toUpper());
}

void frmColeta::txtFabricante_KeyPress()
{
    const QString codigo = txtFabricanteCodigo->text().trimmed();
    const QString lote = txtFabricanteLote->text().trimmed();
    // Enter works in either box, so the search waits until both the code and the batch are filled.
    // A loaded donation is needed for its date and bag type.
    if (codigo.isEmpty() || lote.isEmpty() || !carregada())
        return;
    // The typed code and batch go to the database as bound values.
    const RecordsetPtr rs = ConexaoPrincipal()->openRecordset(
        SqlBolsa + QStringLiteral(" WHERE FABRICANTE_CODIGO=? AND FABRICANTE_LOTE=?"), {codigo, lote});
    if (!rs)
        return;
    // Brings in a bag registered since the list was last filled, so that it can be chosen below.
    dcbCampo[4]->ReFill();
    if (rs->Eof()) {
        mensagem(QStringLiteral("Código e Lote do Fabricante inválido!"));
        dcbCampo[4]->setBoundText(0);
        return;
    }
    const QDate vencimento = rs->value(QStringLiteral("VENCIMENTO")).toDate();
    // Compared with the date of the donation and not with today. A bag that expires on the day of
    // the donation is accepted; one that expired the day before is refused and the choice emptied.
    if (mRsDoacao->value(QStringLiteral("DATA")).toDate() > vencimento) {
        mensagem(QStringLiteral("Bolsa vencida em: ") + vencimento.toString(Formato)
                 + QStringLiteral(". Providencie nova bolsa!"));
        dcbCampo[4]->setBoundText(0);
    } else {
        dcbCampo[4]->setBoundText(rs->value(QStringLiteral("CODIGO")));
    }
    // A different bag type only warns: a bag chosen above stays chosen.
    if (rs->value(QStringLiteral("TIPO")).toString() != tipoBolsa())
        mensagem(QStringLiteral("O Tipo da bolsa escolhido não confere com o tipo definido na triagem!"));
}

void frmColeta::txtCom_KeyPress(int index)
{
    const QString codigo = txtComFabricante[size_t(index)]->text().trimmed();
    const QString lote = txtComLote[size_t(index)]->text().trimmed();
    if (codigo.isEmpty() || lote.isEmpty() || !carregada())
        return;
    // The caption of the supply serves as the title of the first message and as part of the expiry
    // message, so one method covers the three supplies. index must be 0 to 2.
    const QString &legenda = Coleta::Insumos[index];
    const RecordsetPtr rs = ConexaoPrincipal()->openRecordset(
        sqlInsumo(index) + QStringLiteral(" WHERE FABRICANTE_CODIGO=? AND FABRICANTE_LOTE=?"), {codigo, lote});
    if (!rs)
        return;
    DataCombo *combo = dcbCampo[size_t(index)];
    // As with the bag, the list is refilled first so that a supply registered meanwhile can be
    // chosen.
    combo->ReFill();
    if (rs->Eof()) {
        mensagem(QStringLiteral("Código e Lote do Fabricante inválido!"), QMessageBox::Information, legenda);
        combo->setBoundText(0);
        return;
    }
    const QDate vencimento = rs->value(QStringLiteral("VENCIMENTO")).toDate();
    // The same rule as for the bag: the expiry is compared with the donation's date, and the last
    // day still counts as valid.
    if (mRsDoacao->value(QStringLiteral("DATA")).toDate() > vencimento) {
        mensagem(legenda + QStringLiteral(" vencido(a) em: ") + vencimento.toString(Formato)
                 + QStringLiteral(". Providencie novo(a) ") + legenda + QStringLiteral("!"));
        combo->setBoundText(0);
    } else {
        combo->setBoundText(rs->value(QStringLiteral("CODIGO")));
    }
}

bool frmColeta::eventFilter(QObject *watched, QEvent *event)
{
    // The lookups run first and the event then still goes to DataWindow. Nothing is swallowed
    // here, so the normal handling of Enter and of the focus goes on after them.
    if (event->type() == QEvent::KeyPress) {
        const int tecla = static_cast<QKeyEvent *>(event)->key();
        if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
            if (watched == txtFabricanteCodigo || watched == txtFabricanteLote)
                txtFabricante_KeyPress();
            for (int i = 0; i < 3; ++i)
                if (watched == txtComFabricante[size_t(i)] || watched == txtComLote[size_t(i)])
                    txtCom_KeyPress(i);
        }
    } else if (event->type() == QEvent::FocusOut && watched == txtCampo[2]) {
        txtCampo_Validate(2);
    }
    return DataWindow::eventFilter(watched, event);
}

// --- sample labels

bool frmColeta::montaEtiquetas(Report &report)
{
    if (!carregada())
        return false;
    DbConnection *db = ConexaoPrincipal();
    // Without a stored collection the labels are for a sample taken before it. They then carry the
    // screening number instead of the bag label and a different text.
    const bool antes = mMarcador < 1;
    const QVariant padrao =
        db->scalar(QStringLiteral("SELECT NR_ETIQ_COLETA FROM CONFIGURACAO WHERE CONFIGURACAO.SISTEMA=?"),
                   {int(gUnidade)});
    QString resposta = padrao.toString();
    // Cancelling or emptying the box ends the printing without a message. The proposal comes from
    // the configuration of the current unit.
    if (!pedeTexto(this, QStringLiteral("Impressão de etiquetas"),
                   QStringLiteral("Informe a quantidade de etiquetas a serem impressas"), &resposta)
        || resposta.trimmed().isEmpty())
        return false;
    bool ok = false;
    // Only a whole number is accepted: "3,5" is refused. With 0 or a negative number the loop
    // below adds no rows.
    const int quantidade = resposta.trimmed().toInt(&ok);
    if (!ok) {
        mensagem(QStringLiteral("Quantidade de etiquetas inválida!"));
        return false;
    }
    const QDate data = mRsDoacao->value(QStringLiteral("DATA")).toDate();
    bool segunda = false;
    // Only a stored collection from an earlier day can be a second sample, so the question is not
    // asked on the day of the donation or before the collection.
    if (!antes && data < QDate::currentDate()) {
        const auto r = Mensagens::show(this, QMessageBox::Question, windowTitle(),
                                       QStringLiteral("É uma segunda amostra ?"),
                                       QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        if (r == QMessageBox::Cancel)
            return false;
        segunda = r == QMessageBox::Yes;
    }
    QString razao, endereco, imunolab;
    if (const RecordsetPtr u = db->openRecordset(
            QStringLiteral("SELECT RAZAO_SOCIAL, ENDERECO, CIDADE.NOME AS CID_CONF, ESTADO.SIGLA, NR_IMUNOLAB FROM "
                           "CONFIGURACAO LEFT JOIN CIDADE ON CIDADE.CODIGO=CONFIGURACAO.CIDADE LEFT JOIN ESTADO ON "
                           "ESTADO.CODIGO=CIDADE.ESTADO WHERE CONFIGURACAO.SISTEMA=?"),
            {int(gUnidade)});
        u && !u->Eof()) {
        const QString r = u->value(0).toString();
        // The name's last five characters are left out; a shorter name prints empty.
        razao = r.size() > 5 ? r.left(r.size() - 5) : QString();
        // A unit whose city is not set yet (or a city in no state) prints
        // what it has, without empty parts.
        QStringList partes;
        // Columns 1 to 3 are the address, the city and the state's abbreviation. Empty ones are
        // skipped, so without a city the address stands alone with no dangling dash.
        for (int i : {1, 2, 3})
            if (const QString parte = u->value(i).toString().trimmed(); !parte.isEmpty())
                partes << parte;
        endereco = partes.join(QStringLiteral(" - "));
        imunolab = u->value(4).toString();
    }
    // Taken from the donor's latest donation with a blood type whose group does not begin with
    // "NR", not necessarily the loaded one. Group O with factor "Positivo" prints as "[O pos]";
    // without such a donation nothing is printed.
    QString tipo;
    if (const RecordsetPtr t = db->openRecordset(
            QStringLiteral("SELECT TIPO_SANGUINEO.GRUPO, TIPO_SANGUINEO.FATOR_RH FROM DOACAO INNER JOIN TIPO_SANGUINEO "
                           "ON TIPO_SANGUINEO.CODIGO=DOACAO.TIPO_SANGUINEO WHERE NOT TIPO_SANGUINEO IS NULL AND NOT "
                           "TIPO_SANGUINEO.GRUPO LIKE 'NR%' AND DOADOR=? ORDER BY DOACAO.DATA DESC"),
            {mDoador});
        t && !t->Eof())
        tipo = QStringLiteral("  [") + t->value(0).toString().trimmed() + QLatin1Char(' ')
               + t->value(1).toString().left(3).toLower() + QLatin1Char(']');

    // A recordset in memory with one row for each label. The values are set below by position, 0
    // to 6, so the order of these fields must match those calls.
    const RecordsetPtr rs = Recordset::create({{QStringLiteral("RAZAO_SOCIAL"), FieldTypes::adVarChar, 80},
                                               {QStringLiteral("ENDERECO"), FieldTypes::adVarChar, 80},
                                               {QStringLiteral("CODIGO"), FieldTypes::adVarChar, 30},
                                               {QStringLiteral("DESCRICAO"), FieldTypes::adVarChar, 30},
                                               {QStringLiteral("DOADOR"), FieldTypes::adVarChar, 60},
                                               {QStringLiteral("COLETA1"), FieldTypes::adVarChar, 50},
                                               {QStringLiteral("COLETA2"), FieldTypes::adVarChar, 80}});
    const QString numero = antes ? nrTriagem->text() : txtCampo[1]->text();
    const QString categoria = lblCategoria->text();
    // The date is the donation's, but the time is that of the printing.
    QString coleta1 = (antes ? QStringLiteral("Coleta:") : QStringLiteral("Doação:")) + data.toString(Formato)
                      + QLatin1Char(' ') + QTime::currentTime().toString(QStringLiteral("hh:mm"));
    if (!categoria.isEmpty()
        && (categoria.contains(QStringLiteral("Autóloga")) || categoria.contains(QStringLiteral("Específica"))))
        coleta1 += QStringLiteral(" -") + categoria.toUpper();
    const QString doador = QStringLiteral("Reg.:") + RegistroDoador::texto(mRsDoador) + QStringLiteral("  Ini.:")
                           + labDoador[6]->text() + tipo;
    for (int i = 1; i <= quantidade; ++i) {
        rs->AddNew();
        // The first label printed after the collection goes without the unit's name and address;
        // every label printed before it carries them.
        if (i > 1 || antes) {
            rs->setValue(0, razao);
            rs->setValue(1, endereco.left(80));
        }
        // The bar code joins the unit's number and the label without a blank, while the readable
        // line below puts one between them.
        rs->setValue(2, Code128C(imunolab + numero.trimmed()));
        rs->setValue(3, (imunolab + QLatin1Char(' ') + numero).left(30));
        rs->setValue(4, doador.left(60));
        rs->setValue(5, coleta1.left(50));
        // True for the last two labels: with five, the fourth and fifth; with a single label, that
        // one.
        const bool ultimas = i >= quantidade - 1;
        QString coleta2;
        // The order of the tests matters. A second sample gets its notice on all labels. Otherwise
        // the first label after the collection gets the lines to fill in by hand, even when it is
        // also among the last two, so with a quantity of 1 or 2 it bears no NAT mark.
        if (segunda)
            coleta2 = QStringLiteral("S E G U N D A   A M O S T R A");
        else if (antes)
            coleta2 = ultimas ? QStringLiteral(" NAT ") : QString();
        else if (i == 1)
            coleta2 = QStringLiteral("I:___________ hs T:__________hs\nHSC:________ Resp.:___________");
        else
            coleta2 = QStringLiteral("Segmento:") + txtCampo[2]->text() + (ultimas ? QStringLiteral(" - NAT") : QString());
        rs->setValue(6, coleta2.left(80));
        rs->Update();
    }
    // A layout that cannot be loaded is reported here, and the answer false keeps Imprimir from
    // sending an empty report out.
    if (!report.load(QStringLiteral("crpEtiquetaColeta"))) {
        mensagem(report.errorString());
        return false;
    }
    // The rows must be attached before prepare lays the pages out.
    report.setDataSource(rs);
    report.setTitle(QStringLiteral("Lista de ") + windowTitle());
    report.setAuthor(gUsuarioNome);
    report.prepare();
    return true;
}

void frmColeta::Imprimir(bool loImprime)
{
    if (!permite("P"))
        return;
    Report report;
    // The method has already told the user what went wrong, or the user cancelled, so no further
    // message is needed.
    if (!montaEtiquetas(report))
        return;
    FrameServices *frame = FrameServices::instance();
    // The same report goes to the printer or to the preview depending on loImprime. The printer
    // chosen in the frame is passed on, or null when there is no frame.
    outputReport(report, loImprime ? ReportOutput::Direct : ReportOutput::Preview, this,
                 frame ? frame->impressora() : nullptr);
}
