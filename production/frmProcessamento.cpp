/*
 * Drives the window in which one collected donation is processed, from checking the collection's
 * data to weighing the components and closing. CarregaDados reads the rows of DOACAO, COLETA and
 * PROCESSAMENTO into three recordsets, and the bound boxes show them. Grava validates the boxes,
 * works out the next phase, writes the three rows, the history and the components in one
 * transaction, then loads the donation again. mTipoColeta (0 whole blood, 1 apheresis, 2 stem
 * cells) decides which frames open and which checks run. Stem-cell aliquots are saved one at a
 * time by their own buttons, each in its own transaction, apart from Grava.
 */
#include "production/frmProcessamento.h"
#include "controls/QuemFez.h"
#include "session/ConflitoGravacao.h"
#include "controls/CaixaHora.h"
#include "controls/ExigeDireito.h"

#include "production/GeraComponentes.h"

#include "donation/AutoExclusao.h"
#include "donation/frmHisDoacao.h"

#include "controls/CodeBar128Nox.h"
#include "controls/CursorEspera.h"
#include "controls/DataCombo.h"
#include "controls/Funcoes.h"
#include "controls/PesquisaBolsa.h"
#include "controls/RegistroDoador.h"
#include "controls/ReportOutput.h"
#include "controls/SelectData.h"
#include "controls/axgrid.h"
#include "platform/db/GuardaDoLido.h"
#include "session/Conexao.h"
#include "session/FrameServices.h"
#include "session/Mensagens.h"
#include "session/Permissao.h"
#include "session/RunState.h"
#include "platform/db/DbConnection.h"
#include "platform/report/Report.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTabWidget>
#include <QTime>
#include <QVBoxLayout>

const QString frmProcessamento::caption = QStringLiteral("Processamento de Bolsa");
// chave is the right that direito() checks, with one letter per action: I, C, A or P. The item
// below is a separate right, which direitoLibera() needs before a save can be released outside the
// usual phases.
const QString frmProcessamento::chave = QStringLiteral("mnuDadProcessamento");
const QString frmProcessamento::itemLibera = QStringLiteral("mnuDadProLibGraResultado");

// Kept in a replaceable function object, so what ConsultarHistorico opens can be exchanged by
// assigning another callable. The default dialog is modal: control comes back once it is closed.
std::function<void(QWidget *, int)> frmProcessamento::mostraHistorico = [](QWidget *parent, int doacao) {
    frmHisDoacao dlg(parent);
    dlg.Atualiza(doacao);
    dlg.exec();
};

namespace {

// The label's text while no donation is loaded; AtualizaBotoes treats it as "nothing to save". The
// four texts after it are compared with, or written to, DOACAO.FASE, so changing a letter here
// breaks the match with the stored rows.
const QString Aguardando = QStringLiteral("Aguardando...");
const QString AguardandoProcessamento = QStringLiteral("Aguardando Processamento");
const QString Processamento = QStringLiteral("Processamento");
const QString AguardandoSorologia = QStringLiteral("Aguardando Sorologia");
const QString Encerrada = QStringLiteral("Encerrada");

// A typed value read as its bound box stores it, the one reader of a typed
// number (Funcoes::NumeroDigitado), so that no check judges a text other
// than it is stored ("999,01" is more than 999, "1.000" a thousand); 0 for
// a text that is no number ("01.000", "12x"), which no weight passes as
// given and the save refuses.
double valor(const QString &texto)
{
    double v = 0;
    return NumeroDigitado(texto, &v) ? v : 0;
}

double valor(const QLineEdit *e) { return valor(e->text()); }

// Formats with two decimals in the workstation's locale; the pattern only decides whether a lone
// leading zero stays. With a decimal comma, 0.5 gives "0,50" under "#0.00" and ",50" under "#.00".
// A pattern not in the list below keeps the zero.
QString formata(double v, const char *padrao)
{
    // "##0.00" and "#0.00" keep a digit before the separator; "###.00" and
    // "#.00" drop a lone zero.
    QString s = QLocale().toString(v, 'f', 2);
    const QString p = QString::fromLatin1(padrao);
    if ((p == QLatin1String("###.00") || p == QLatin1String("#.00") || p == QLatin1String("##.00"))
        && std::abs(v) < 1) {
        // The zero is removed only at position 0, or at 1 behind a minus sign. This protects
        // values that round up to one: 0.999 is below 1 but prints "1,00", whose first zero is at
        // position 2 and must stay.
        const qsizetype zero = s.indexOf(QLatin1Char('0'));
        if (zero >= 0 && zero <= 1)
            s.remove(zero, 1);
    }
    return s;
}

// Has three outcomes, which callers must tell apart: a null variant for an empty box, a QTime for
// a valid time, and a variant holding a string for a text that is no time. ValidaDados and Grava
// detect the last one by the variant's type, so returning a plain null there would let a mistyped
// time pass as an empty one.
QVariant hora(const QString &texto)
{
    const QString t = texto.trimmed();
    if (t.isEmpty())
        return {};
    const QTime h = CaixaHora::le(t);
    if (h.isValid())
        return h;
    return QString(); // not a time: the caller refuses it
}

// Shows hours and minutes only. Grava compares a box with this same text to learn whether the user
// changed the time, so the format must stay the one used to fill the boxes.
QString textoHora(const QVariant &v)
{
    return v.isNull() ? QString() : v.toTime().toString(QStringLiteral("HH:mm"));
}

// Constructing the grid with the group box as its parent also installs it as that box's layout.
// poe() and montaTela cast layout() back to QGridLayout without a check, so a frame passed to them
// has to come from here.
QGroupBox *quadro(const QString &nome, const QString &titulo, QWidget *pai)
{
    auto *g = new QGroupBox(titulo, pai);
    g->setObjectName(nome);
    new QGridLayout(g);
    return g;
}

// Places a caption and its field as a pair: logical column n takes grid columns 2n and 2n+1, so
// column 2 lands in 4 and 5. Adding the widget to the grid also makes the frame its parent, which
// is why disabling a frame disables the fields in it. Without a caption the first cell of the pair
// stays empty.
void poe(QGroupBox *g, const QString &rotulo, QWidget *w, int linha, int coluna = 0)
{
    auto *grade = static_cast<QGridLayout *>(g->layout());
    if (!rotulo.isEmpty())
        grade->addWidget(new QLabel(rotulo, g), linha, coluna * 2);
    grade->addWidget(w, linha, coluna * 2 + 1);
}

} // namespace

// Uses the connection it is given, or the main one. The order matters: montaTela creates the
// widgets and data sources, then the sources get their connection and statements, then the boxes
// are bound to columns, and the signals are connected last.
frmProcessamento::frmProcessamento(QWidget *parent, DbConnection *conexao)
    : DataWindow(parent)
    , mConexao(conexao ? conexao : ConexaoPrincipal())
{
    setObjectName(QStringLiteral("frmProcessamento"));
    setWindowTitle(caption);
    setChavePermissao(chave);
    QuemFez::registra(this, QStringLiteral("o responsável pelo processamento"));
    setEnterAvanca(true);
    defineComandos({DocCommand::Novo, DocCommand::Abrir, DocCommand::Salvar, DocCommand::Imprimir,
                    DocCommand::ConsultarHistorico});
    // Must come before anything below that touches a widget or a data source, since the pointers
    // are set there.
    montaTela();

    datBolsa->setConexao(con());
    for (SelectData *s : {datBolsa, datFuncionarioProcessamento, datFuncionarioColeta[0], datFuncionarioColeta[1],
                          datFuncionarioResponsavel, datOcorrencia, datIntercorrencia, datCausaRejeicao})
        s->setConexao(con());
    for (SelectList *s : {selTipoComponente, selTipBolAferese, selDivAferese})
        s->setConexao(con());
    // The text of this list is more than a caption: CarregaDados takes the bag's division from the
    // part before the first hyphen. TIPO must therefore stay first, followed by a hyphen.
    const QString bolsas = QStringLiteral(
        "SELECT CODIGO, TIPO || ' - ' || FABRICANTE_NOME || ' - Vcto:  ' || EXTRACT(MONTH FROM VENCIMENTO) || '/' || "
        "EXTRACT(YEAR FROM VENCIMENTO)  AS FABRICANTE, VENCIMENTO, FABRICANTE_CODIGO, FABRICANTE_LOTE FROM BOLSA ");
    const QString numerados = QStringLiteral(
        "SELECT CODIGO, CAST(NUMERO AS VARCHAR(4)) || ' - ' || NOME AS RESPONSAVEL, NUMERO  FROM FUNCIONARIO");
    const QString funcionarios = QStringLiteral("SELECT CODIGO, NOME AS RESPONSAVEL FROM FUNCIONARIO");
    // One row for each picker: the combo, its source, the statement or table that feeds it, and
    // the column it lists. In every case the bound value is CODIGO, which is what the code reads
    // through BoundText().
    const std::tuple<DataCombo *, SelectData *, QString, const char *> dados[] = {
        {dcbBolsaColeta, datBolsa, bolsas, "FABRICANTE"},
        {dcbFunResColeta[0], datFuncionarioColeta[0], numerados, "RESPONSAVEL"},
        {dcbFunResColeta[1], datFuncionarioColeta[1], numerados, "RESPONSAVEL"},
        {dcbResponsavelColeta, datFuncionarioResponsavel, funcionarios, "RESPONSAVEL"},
        {dcbResponsavelProcessamento, datFuncionarioProcessamento, funcionarios, "RESPONSAVEL"},
        {dcbCampo[0], datOcorrencia, QStringLiteral("SELECT CODIGO, DESCRICAO FROM OCORRENCIA"), "DESCRICAO"},
        {dcbIntercorrencia, datIntercorrencia, QStringLiteral("SELECT CODIGO, DESCRICAO FROM INTERCORRENCIA"),
         "DESCRICAO"},
        {dcbCausaRejeicao, datCausaRejeicao, QStringLiteral("CAUSA_REJEICAO"), "DESCRICAO"},
    };
    for (const auto &[combo, fonte, membro, lista] : dados) {
        combo->setListField(QLatin1String(lista));
        combo->setBoundColumn(QStringLiteral("CODIGO"));
        combo->setRowSource(fonte, membro);
    }
    // These three take their rows from simple lists rather than from a coded table. The code works
    // with their shown text, such as "PIC", "Simples" or "Dupla", and not with a code.
    dcbPlasmaTipo->setRowSource(selTipoComponente, QStringLiteral("TIPO_COMPONENTE"));
    dcbTipBolAferese->setRowSource(selTipBolAferese, QStringLiteral("TIPO_BOLSA_AFERESE"));
    dcbAfeDivisao->setRowSource(selDivAferese, QStringLiteral("TIPO_BOLSA_AFERESE"));

    mBDoacao.liga(labCampo[1], QStringLiteral("DATA"), QStringLiteral("Data"));
    // The label is bound to the column, and fase() reads the label. The phase that the window
    // works with is thus the one last loaded; mFaseCarregada keeps the same value for the
    // comparison made under lock when saving.
    mBDoacao.liga(lblFase, QStringLiteral("FASE"), QStringLiteral("Fase"));
    mBDoacao.liga(dcbCausaRejeicao, QStringLiteral("CAUSA_REJEICAO"), QStringLiteral("Causa Rejeição"));
    mBColeta.liga(labCampo[0], QStringLiteral("ETIQUETA_BOLSA"), QStringLiteral("Nº Etiqueta Bolsa"));
    mBColeta.liga(txtSegmentoBolsa, QStringLiteral("SEGMENTO_BOLSA"), QStringLiteral("Segmento"));
    mBColeta.liga(dcbBolsaColeta, QStringLiteral("BOLSA"), QStringLiteral("Bolsa da Coleta"));
    mBColeta.liga(txtHomogeneizador, QStringLiteral("HOMOGENEIZADOR"), QStringLiteral("Homogeneizador"));
    mBColeta.liga(dcbIntercorrencia, QStringLiteral("INTERCORRENCIA"), QStringLiteral("Intercorrências observadas"));
    mBColeta.liga(dcbFunResColeta[0], QStringLiteral("FUNCIONARIO_PUNCAO"));
    mBColeta.liga(dcbFunResColeta[1], QStringLiteral("FUNCIONARIO_RETIRADA"));
    mBColeta.liga(chkPerdaHemacias, QStringLiteral("HEMACIAS_PERDA"));
    mBColeta.liga(txtHemaciasPesoPos, QStringLiteral("HEMACIAS_PESO_FINAL"), QStringLiteral("Peso pós coleta (g)"));
    mBColeta.liga(txtVolProduzido, QStringLiteral("VOLUME_PRODUZIDO"), QStringLiteral("Volume Produzido"));
    mBColeta.liga(txtPlaEstimado, QStringLiteral("PLAQUETA_ESTIMADO"), QStringLiteral("Plaqueta estimado"));
    mBColeta.liga(dcbTipBolAferese, QStringLiteral("TIPO_BOLSA_AFERESE"));
    // Box 12 belongs to the collection row, unlike boxes 0 to 11, which are bound to the
    // processing row below.
    mBColeta.liga(txtCampo[12], QStringLiteral("CD34_PRE"), QStringLiteral("Células CD34"));
    mBProcessamento.liga(txtDataProcessamento, QStringLiteral("DATA"), QStringLiteral("Data"));
    mBProcessamento.liga(dcbResponsavelColeta, QStringLiteral("RESPONSAVEL"));
    mBProcessamento.liga(dcbResponsavelProcessamento, QStringLiteral("RESPONSAVEL_PROCESSAMENTO"));
    mBProcessamento.liga(dcbCampo[0], QStringLiteral("OCORRENCIA"));
    // The position in this list is the index of the box in txtCampo: 0 whole blood, 1 red cells, 2
    // and 3 plasma before and after, 4 platelets, 5 cryoprecipitate, 6 to 8 apheresis, 9 to 11
    // stem cells. The checks and the layout use the same indexes, so moving an entry would store a
    // weight in another column.
    const char *const colunas[] = {"SANGUE_TOTAL_PESO", "HEMACIAS_PESO", "PLASMA_PESO_PRE", "PLASMA_PESO_POS",
                                   "PLAQUETAS_PESO", "CRIOPRECIPITADO_PESO", "AFERESE_PESO", "PH",
                                   "CONTAGEM_PLAQUETA", "SC_PESO", "SC_HEMOGLOBINA", "SC_HEMATOCRITO"};
    for (int i = 0; i < 12; ++i)
        mBProcessamento.liga(txtCampo[size_t(i)], QLatin1String(colunas[i]));
    mBProcessamento.liga(dcbPlasmaTipo, QStringLiteral("PLASMA_TIPO"));
    mBProcessamento.liga(dcbAfeDivisao, QStringLiteral("AFERESE_DIVISAO"));
    // The number of units is held in a label that is also bound, so whatever the code writes there
    // is saved with the row, and unidades() reads it back from the text.
    mBProcessamento.liga(lblSangueTotalUDS, QStringLiteral("SANGUE_TOTAL_UDS"), QStringLiteral("Nº Unidades"));

    connect(cmdConferir, &QPushButton::clicked, this, &frmProcessamento::cmdConferir_Click);
    connect(cmdLiberaGravacao, &QPushButton::clicked, this, &frmProcessamento::cmdLiberaGravacao_Click);
    connect(cmdExcluir, &QPushButton::clicked, this, &frmProcessamento::cmdExcluir_Click);
    connect(cmdOk, &QPushButton::clicked, this, &frmProcessamento::cmdOk_Click);
    connect(cmdCancelar, &QPushButton::clicked, this, &frmProcessamento::cmdCancelar_Click);
    connect(axgBolsa, &axgrid::Click, this, &frmProcessamento::axgBolsa_Click);
    // Both signals lead to the same slot, so one choice may run it twice. The slot only derives
    // the label from the combo's current text, and a second run sets the same value.
    connect(dcbAfeDivisao, &DataCombo::Change, this, &frmProcessamento::dcbAfeDivisao_Change);
    connect(dcbAfeDivisao, &QComboBox::currentTextChanged, this, &frmProcessamento::dcbAfeDivisao_Change);
    connect(chkPerdaHemacias, &QCheckBox::stateChanged, this, &frmProcessamento::chkPerdaHemacias_Click);
    connect(txtHemaciasPesoPos, &QLineEdit::textChanged, this, &frmProcessamento::txtHemaciasPesoPos_Change);
    for (int i = 0; i < int(txtCampo.size()); ++i) {
        // The index is captured by value, so each box reports its own number. The event filter
        // adds what textChanged does not tell: Enter pressed in the box, and the focus leaving it.
        connect(txtCampo[size_t(i)], &QLineEdit::textChanged, this, [this, i] { txtCampo_Change(i); });
        txtCampo[size_t(i)]->installEventFilter(this);
    }
    for (QLineEdit *e : txtSTValor)
        e->installEventFilter(this);
    // No donation is loaded yet, so these calls put the window in its initial state: nothing to
    // save or print, and both frames closed.
    AtualizaBotoes();
    HabilitaQuadros();
}

frmProcessamento::~frmProcessamento() = default;

// Creates the widgets and lays them out, without data or connections. Fields are first parented to
// the window and move to a frame when poe() adds them to its grid. Object names are set on the
// way, with the index in brackets for arrays, such as "txtCampo(3)".
void frmProcessamento::montaTela()
{
    auto *raiz = new QVBoxLayout(this);
    const auto linha = [this](const QString &nome) {
        auto *e = new QLineEdit(this);
        e->setObjectName(nome);
        return e;
    };
    const auto rotulo = [this](const QString &nome, const QString &texto = {}) {
        auto *l = new QLabel(texto, this);
        l->setObjectName(nome);
        return l;
    };
    const auto combo = [this](const QString &nome) {
        auto *c = new DataCombo(this);
        c->setObjectName(nome);
        return c;
    };
    const auto botao = [this](const QString &nome, const QString &texto) {
        auto *b = new QPushButton(texto, this);
        b->setObjectName(nome);
        return b;
    };
    const auto caixa = [this](const QString &nome, const QString &texto) {
        auto *c = new QCheckBox(texto, this);
        c->setObjectName(nome);
        return c;
    };

    fraColeta = quadro(QStringLiteral("fraColeta"), QStringLiteral("Coleta"), this);
    labCampo[0] = rotulo(QStringLiteral("labCampo(0)"));
    labCampo[1] = rotulo(QStringLiteral("labCampo(1)"));
    // Starts with the text that AtualizaBotoes takes to mean that no donation is loaded.
    lblFase = rotulo(QStringLiteral("lblFase"), Aguardando);
    lblFase->setFrameShape(QFrame::Box);
    dcbCausaRejeicao = combo(QStringLiteral("dcbCausaRejeicao"));
    txtSegmentoBolsa = linha(QStringLiteral("txtSegmentoBolsa"));
    dcbBolsaColeta = combo(QStringLiteral("dcbBolsaColeta"));
    txtHoraInicio = linha(QStringLiteral("txtHoraInicio"));
    txtHoraTermino = linha(QStringLiteral("txtHoraTermino"));
    txtHomogeneizador = linha(QStringLiteral("txtHomogeneizador"));
    // The mixer's number, which the statistics by mixer print in two digits
    // ("HEMOMIX:07"); the save refuses 0.
    txtHomogeneizador->setValidator(new QIntValidator(0, 99, txtHomogeneizador));
    txtHomogeneizador->setPlaceholderText(QStringLiteral("1 a 99"));
    txtHomogeneizador->setToolTip(QStringLiteral("Número do homogeneizador usado na coleta, de 1 a 99"));
    dcbIntercorrencia = combo(QStringLiteral("dcbIntercorrencia"));
    dcbFunResColeta[0] = combo(QStringLiteral("dcbFunResColeta(0)"));
    dcbFunResColeta[1] = combo(QStringLiteral("dcbFunResColeta(1)"));
    dcbResponsavelColeta = combo(QStringLiteral("dcbResponsavelColeta"));
    // So that the window fits a 1366 x 768 screen.
    for (DataCombo *c : {dcbBolsaColeta, dcbCausaRejeicao, dcbIntercorrencia, dcbFunResColeta[0], dcbFunResColeta[1],
                         dcbResponsavelColeta})
        c->limitaLargura(14);
    poe(fraColeta, QStringLiteral("Nº Etiqueta Bolsa"), labCampo[0], 0);
    poe(fraColeta, QStringLiteral("Data"), labCampo[1], 0, 1);
    poe(fraColeta, QStringLiteral("Fase"), lblFase, 0, 2);
    poe(fraColeta, QStringLiteral("Segmento"), txtSegmentoBolsa, 1);
    poe(fraColeta, QStringLiteral("Bolsa da Coleta"), dcbBolsaColeta, 1, 1);
    poe(fraColeta, QStringLiteral("Causa Rejeição"), dcbCausaRejeicao, 1, 2);
    poe(fraColeta, QStringLiteral("Hora Início"), txtHoraInicio, 2);
    poe(fraColeta, QStringLiteral("Hora Término"), txtHoraTermino, 2, 1);
    poe(fraColeta, QStringLiteral("Homogeneizador"), txtHomogeneizador, 2, 2);
    poe(fraColeta, QStringLiteral("Intercorrências observadas"), dcbIntercorrencia, 3);
    poe(fraColeta, QStringLiteral("Funcionário responsável pela punção"), dcbFunResColeta[0], 3, 1);
    poe(fraColeta, QStringLiteral("Funcionário responsável pela retirada da bolsa"), dcbFunResColeta[1], 3, 2);
    poe(fraColeta, QStringLiteral("Responsável pela conferência da coleta"), dcbResponsavelColeta, 4);

    fraPerdaHemacias = quadro(QStringLiteral("fraPerdaHemacias"), QStringLiteral("Perda de Hemácias"), fraColeta);
    chkPerdaHemacias = caixa(QStringLiteral("chkPerdaHemacias"), QStringLiteral("Houve perda de Hemácias"));
    txtHemaciasPesoPos = linha(QStringLiteral("txtHemaciasPesoPos"));
    labHemaciasTaraKit = rotulo(QStringLiteral("labHemaciasTaraKit"));
    labHemaciasVolumeresidual = rotulo(QStringLiteral("labHemaciasVolumeresidual"));
    // The frames under the collection's fields keep two fields a line, so
    // that the window fits a 1366 x 768 screen.
    poe(fraPerdaHemacias, {}, chkPerdaHemacias, 0);
    poe(fraPerdaHemacias, QStringLiteral("Peso pós coleta (g)"), txtHemaciasPesoPos, 0, 1);
    poe(fraPerdaHemacias, QStringLiteral("Tara do Kit (g)"), labHemaciasTaraKit, 1);
    poe(fraPerdaHemacias, QStringLiteral("Volume Residual (mL)"), labHemaciasVolumeresidual, 1, 1);
    fraColPlaquetas = quadro(QStringLiteral("fraColPlaquetas"), QStringLiteral("Dados do Concentrado de Plaquetas"),
                             fraColeta);
    txtVolProduzido = linha(QStringLiteral("txtVolProduzido"));
    txtPlaEstimado = linha(QStringLiteral("txtPlaEstimado"));
    dcbTipBolAferese = combo(QStringLiteral("dcbTipBolAferese"));
    poe(fraColPlaquetas, QStringLiteral("Volume Produzido"), txtVolProduzido, 0);
    poe(fraColPlaquetas, QStringLiteral("Plaqueta Estimado"), txtPlaEstimado, 0, 1);
    poe(fraColPlaquetas, QStringLiteral("Tipo da Bolsa"), dcbTipBolAferese, 1);
    fraCD34 = quadro(QStringLiteral("fraCD34"), QStringLiteral("CD34 Pré"), fraColeta);
    // The whole array is created here because its last box belongs to the frame being built. Boxes
    // 0 to 11 are placed further down, in the processing frame.
    for (int i = 0; i < 13; ++i)
        txtCampo[size_t(i)] = linha(QStringLiteral("txtCampo(%1)").arg(i));
    poe(fraCD34, QStringLiteral("Células CD34"), txtCampo[12], 0);
    auto *gradeColeta = static_cast<QGridLayout *>(fraColeta->layout());
    // Each frame spans two grid columns, the width of one caption and field pair, so the three
    // fill the six columns used by the rows above.
    gradeColeta->addWidget(fraPerdaHemacias, 5, 0, 1, 2);
    gradeColeta->addWidget(fraColPlaquetas, 5, 2, 1, 2);
    gradeColeta->addWidget(fraCD34, 5, 4, 1, 2);

    fraProcessamento = quadro(QStringLiteral("fraProcessamento"), QStringLiteral("Processamento"), this);
    txtDataProcessamento = linha(QStringLiteral("txtDataProcessamento"));
    txtHoraProcessamento = linha(QStringLiteral("txtHoraProcessamento"));
    txtHoraFinal = linha(QStringLiteral("txtHoraFinal"));
    lblSangueTotalUDS = rotulo(QStringLiteral("lblSangueTotalUDS"));
    // A value in a box of its own: bare, it ran into the next caption.
    lblSangueTotalUDS->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    lblSangueTotalUDS->setAlignment(Qt::AlignCenter);
    lblSangueTotalUDS->setMinimumWidth(lblSangueTotalUDS->fontMetrics().horizontalAdvance(QStringLiteral("000"))
                                       + 2 * lblSangueTotalUDS->frameWidth());
    dcbCampo[0] = combo(QStringLiteral("dcbCampo(0)"));
    dcbResponsavelProcessamento = combo(QStringLiteral("dcbResponsavelProcessamento"));
    poe(fraProcessamento, QStringLiteral("Data"), txtDataProcessamento, 0);
    poe(fraProcessamento, QStringLiteral("Hora Inicial"), txtHoraProcessamento, 0, 1);
    poe(fraProcessamento, QStringLiteral("Hora Final"), txtHoraFinal, 0, 2);
    // Runs once the four time boxes exist, so that they get the same preparation.
    for (QLineEdit *caixa : {txtHoraInicio, txtHoraTermino, txtHoraProcessamento, txtHoraFinal})
        CaixaHora::prepara(caixa);
    poe(fraProcessamento, QStringLiteral("Nº Unidades Produzidas"), lblSangueTotalUDS, 0, 3);

    // The order of the tabs is part of the logic: HabilitaQuadros passes mTipoColeta as the tab
    // index. "Outras" must stay 0, "Aférese" 1 and "Células-tronco" 2.
    sstCategorias = new QTabWidget(fraProcessamento);
    sstCategorias->setObjectName(QStringLiteral("sstCategorias"));
    auto *outras = new QWidget(sstCategorias);
    auto *gradeOutras = new QGridLayout(outras);
    fraSangueTotal = quadro(QStringLiteral("fraSangueTotal"), QStringLiteral("Sangue Total"), outras);
    poe(fraSangueTotal, QStringLiteral("Peso (g)"), txtCampo[0], 0);
    fraComponentes = quadro(QStringLiteral("fraComponentes"), QStringLiteral("Componentes"), outras);
    fraHemacias = quadro(QStringLiteral("fraHemacias"), QStringLiteral("Concentrado de Hemácias"), fraComponentes);
    poe(fraHemacias, QStringLiteral("Peso (g)"), txtCampo[1], 0);
    fraPlasma = quadro(QStringLiteral("fraPlasma"), QStringLiteral("Plasma"), fraComponentes);
    dcbPlasmaTipo = combo(QStringLiteral("dcbPlasmaTipo"));
    poe(fraPlasma, QStringLiteral("Peso Pré (g)"), txtCampo[2], 0);
    poe(fraPlasma, QStringLiteral("Peso Pós (g)"), txtCampo[3], 1);
    poe(fraPlasma, QStringLiteral("Tipo"), dcbPlasmaTipo, 2);
    fraPlaquetas = quadro(QStringLiteral("fraPlaquetas"), QStringLiteral("Concentrado de Plaquetas"), fraComponentes);
    // Not bound to a column: its state is read while saving and handed to the component generation
    // as validade3Dias.
    chkValidadePlaqueta = caixa(QStringLiteral("chkValidadePlaqueta"), QStringLiteral("Validade de 3 dias"));
    poe(fraPlaquetas, QStringLiteral("Peso (g)"), txtCampo[4], 0);
    poe(fraPlaquetas, {}, chkValidadePlaqueta, 1);
    fraCrioprecipitado = quadro(QStringLiteral("fraCrioprecipitado"), QStringLiteral("Crioprecipitado"),
                                fraComponentes);
    poe(fraCrioprecipitado, QStringLiteral("Peso (g)"), txtCampo[5], 0);
    auto *gradeComp = static_cast<QGridLayout *>(fraComponentes->layout());
    gradeComp->addWidget(fraHemacias, 0, 0);
    gradeComp->addWidget(fraPlasma, 0, 1);
    gradeComp->addWidget(fraPlaquetas, 0, 2);
    gradeComp->addWidget(fraCrioprecipitado, 0, 3);
    gradeOutras->addWidget(fraSangueTotal, 0, 0);
    gradeOutras->addWidget(fraComponentes, 0, 1);
    sstCategorias->addTab(outras, QStringLiteral("&Outras"));

    auto *afe = new QWidget(sstCategorias);
    auto *gradeAfe = new QVBoxLayout(afe);
    fraSCAferese = quadro(QStringLiteral("fraSCAferese"), QStringLiteral("Plaquetaférese / Plasmaférese"), afe);
    // These two labels are computed by mostraAferese and not bound, so they are never stored from
    // here.
    labVolumeAferese = rotulo(QStringLiteral("labVolumeAferese"));
    labContagemAferese = rotulo(QStringLiteral("labContagemAferese"));
    dcbAfeDivisao = combo(QStringLiteral("dcbAfeDivisao"));
    poe(fraSCAferese, QStringLiteral("Peso (g)"), txtCampo[6], 0);
    poe(fraSCAferese, QStringLiteral("Volume (mL)"), labVolumeAferese, 0, 1);
    poe(fraSCAferese, QStringLiteral("pH"), txtCampo[7], 1);
    poe(fraSCAferese, QStringLiteral("Contagem de Plaquetas (milhares)"), txtCampo[8], 2);
    poe(fraSCAferese, QStringLiteral("x10¹¹/unidade"), labContagemAferese, 2, 1);
    poe(fraSCAferese, QStringLiteral("Tipo de Bolsa:"), dcbAfeDivisao, 3);
    gradeAfe->addWidget(fraSCAferese);
    sstCategorias->addTab(afe, QStringLiteral("&Aférese"));

    auto *sc = new QWidget(sstCategorias);
    auto *gradeSc = new QVBoxLayout(sc);
    fraStCell = quadro(QStringLiteral("fraStCell"), QStringLiteral("Informações das Bolsas"), sc);
    poe(fraStCell, QStringLiteral("Peso (g)"), txtCampo[9], 0);
    poe(fraStCell, QStringLiteral("Hemoglobina (g)"), txtCampo[10], 0, 1);
    poe(fraStCell, QStringLiteral("Hematócrito (%)"), txtCampo[11], 0, 2);
    axgBolsa = new axgrid(fraStCell);
    axgBolsa->setObjectName(QStringLiteral("axgBolsa"));
    static_cast<QGridLayout *>(fraStCell->layout())->addWidget(axgBolsa, 1, 0, 1, 6);
    // The order is that of the columns read in CarregaAliquotas and of the values written in
    // cmdOk_Click: DMSO, collection, final volume, CD34. One index serves the total, the box and
    // the grid column.
    const char *const titulos[] = {"Volume DMSO (mL):", "Volume de Coleta (mL):", "Volume Final (mL):", "Células CD34"};
    for (int i = 0; i < 4; ++i) {
        labTotais[i] = rotulo(QStringLiteral("labTotais(%1)").arg(i));
        txtSTValor[i] = linha(QStringLiteral("txtSTValor(%1)").arg(i));
        poe(fraStCell, i == 0 ? QStringLiteral("Totais") : QString(), labTotais[i], 2, i);
        poe(fraStCell, QString::fromUtf8(titulos[i]), txtSTValor[i], 3, i);
    }
    cmdOk = botao(QStringLiteral("cmdOk"), QStringLiteral("&Ok"));
    cmdCancelar = botao(QStringLiteral("cmdCancelar"), QStringLiteral("&Cancelar"));
    cmdExcluir = botao(QStringLiteral("cmdExcluir"), QStringLiteral("&Excluir"));
    // The buttons stand beside the bags' grid rather than on a line of their own.
    auto *botoes = new QVBoxLayout;
    for (QPushButton *b : {cmdOk, cmdCancelar, cmdExcluir})
        botoes->addWidget(b);
    botoes->addStretch();
    static_cast<QGridLayout *>(fraStCell->layout())->addLayout(botoes, 1, 6, 1, 2);
    gradeSc->addWidget(fraStCell);
    sstCategorias->addTab(sc, QStringLiteral("&Células-tronco"));

    auto *gradeProc = static_cast<QGridLayout *>(fraProcessamento->layout());
    // Twelve columns are six caption and field pairs, the number placed on the row above (logical
    // columns 0 to 5).
    gradeProc->addWidget(sstCategorias, 1, 0, 1, 12);
    cmdConferir = botao(QStringLiteral("cmdConferir"), QStringLiteral("Encerrar o processamento"));
    cmdConferir->setEnabled(false);
    // On the line of the times, so that the window fits a 1366 x 768 screen.
    for (DataCombo *c : {dcbCampo[0], dcbResponsavelProcessamento})
        c->limitaLargura(14);
    poe(fraProcessamento, QStringLiteral("Ocorrências"), dcbCampo[0], 0, 4);
    poe(fraProcessamento, QStringLiteral("Responsável pelo processamento"), dcbResponsavelProcessamento, 0, 5);

    // Looked at when a donation is loaded, where "Dupla" is turned into "Tripla". The division
    // decides which component frames open, which weights are checked and what is passed to the
    // component generation.
    chkBolsaTripla = caixa(QStringLiteral("chkBolsaTripla"),
                           QStringLiteral("Considerar a bolsa DUPLA como TRIPLA para gerar hemocomponentes"));
    cmdLiberaGravacao = botao(QStringLiteral("cmdLiberaGravacao"), QStringLiteral("Liberar gravação"));
    cmdLiberaGravacao->setVisible(false);
    raiz->addWidget(fraColeta);
    raiz->addWidget(fraProcessamento);
    auto *rodape = new QHBoxLayout;
    // Outside the processing frame: a close may come before the first save.
    rodape->addWidget(cmdConferir);
    rodape->addWidget(chkBolsaTripla);
    rodape->addWidget(cmdLiberaGravacao);
    raiz->addLayout(rodape);

    // Only created here; the constructor gives them their connection and statements after this
    // method returns.
    datBolsa = new SelectData(this);
    datFuncionarioProcessamento = new SelectData(this);
    datFuncionarioColeta[0] = new SelectData(this);
    datFuncionarioColeta[1] = new SelectData(this);
    datFuncionarioResponsavel = new SelectData(this);
    datOcorrencia = new SelectData(this);
    datIntercorrencia = new SelectData(this);
    datCausaRejeicao = new SelectData(this);
    datCausaRejeicao->setSqlOrderBy(QStringLiteral("CAUSA_REJEICAO.DESCRICAO "));
    selTipoComponente = new SelectList(this);
    selTipBolAferese = new SelectList(this);
    selDivAferese = new SelectList(this);
}

// --- state -------------------------------------------------------------

QString frmProcessamento::fase() const { return lblFase->text(); }

// An empty label, or one that holds no number, counts as 0 units, which blocks printing and the
// generation of components.
double frmProcessamento::unidades() const { return valor(lblSangueTotalUDS->text()); }

// Answers no when there is no permission object, so actions stay closed instead of opening by
// default.
bool frmProcessamento::direito(const char *letra) const
{
    return gPermissao && gPermissao->Verifica(chave, {QString::fromLatin1(letra)});
}

bool frmProcessamento::direitoLibera() const
{
    // The frame enables the hidden item for the holders of the right; the
    // rights themselves answer when no frame is there.
    if (FrameServices *f = FrameServices::instance())
        if (QAction *a = f->Item(itemLibera))
            return a->isEnabled();
    return gPermissao && gPermissao->Verifica(itemLibera, {QStringLiteral("C")});
}

// Builds the command names from one stem: "Salvar" becomes "mnuArqSalvar" and "botSalvar". With
// botao false the button's name is left empty and only the menu item is addressed.
void frmProcessamento::habilita(const QString &nome, bool on, bool botao)
{
    HabilitaComando(QStringLiteral("mnuArq") + nome, botao ? QStringLiteral("bot") + nome : QString(), on);
}

// Runs the button rules again, because they depend on the donation this window holds, and
// refreshes the list of plasma types.
void frmProcessamento::aoAtivar()
{
    selTipoComponente->Refresh();
    AtualizaBotoes();
}

// Works out commands from the phase, the rights, the release flag and the number of units. It must
// be called again after any of these changes; CarregaDados, CarregaAliquotas and aoAtivar do so.
void frmProcessamento::AtualizaBotoes()
{
    const QString f = fase();
    const bool carregada = f != Aguardando && mCodigoDoacao > 0;
    // A save is open while the donation waits for or is in processing, once it is closed, or after
    // a release. The phase is looked up as part of a longer text, and an empty text is contained
    // in every text, hence the separate isEmpty() test. In "Aguardando Sorologia", for example,
    // saving stays closed until cmdLiberaGravacao_Click.
    const bool grava = carregada
        && ((QStringLiteral("Aguardando Processamento,Processamento").contains(f) && !f.isEmpty()) || f == Encerrada
            || mGravacaoLiberada);
    habilita(QStringLiteral("Novo"), direito("I"));
    habilita(QStringLiteral("Abrir"), direito("C"));
    habilita(QStringLiteral("Excluir"), false);
    habilita(QStringLiteral("Salvar"), grava && direito("A"));
    cmdConferir->setEnabled(grava && direito("A"));
    // The toolbar button is not addressed through habilita here; its visibility is set separately
    // just below.
    habilita(QStringLiteral("Historico"), carregada && direito("C"), false);
    if (FrameServices *fs = FrameServices::instance())
        if (QAction *b = fs->Botao(QStringLiteral("botHistorico")))
            b->setVisible(carregada);
    // Labels are printed per component, so a donation with no units has nothing to print and the
    // commands stay closed.
    const bool imprime = carregada && unidades() > 0 && direito("P");
    habilita(QStringLiteral("Imprimir"), imprime);
    habilita(QStringLiteral("VisImpressao"), imprime, false);
    HabilitaBotao(QStringLiteral("botVisualizar"), imprime);
    cmdLiberaGravacao->setVisible(direitoLibera());
}

// Opens the frames that fit the type of collection and the stage the donation has reached. It
// looks at the boxes only at the moment it is called (on construction, load and release), not as
// the user types.
void frmProcessamento::HabilitaQuadros()
{
    // Without a donation everything is closed and the rules below, which read its type and phase,
    // are skipped.
    if (mCodigoDoacao < 1) {
        fraColeta->setEnabled(false);
        fraProcessamento->setEnabled(false);
        return;
    }
    // While the donation waits for serology, the collection's fields are closed to every user
    // other than number 1.
    const bool e = !(AguardandoSorologia.contains(fase()) && gUsuario != 1);
    fraColeta->setEnabled(e);
    fraColPlaquetas->setEnabled(e && mTipoColeta == 1);
    fraPerdaHemacias->setEnabled(e && mTipoColeta == 1);
    fraCD34->setEnabled(e && mTipoColeta == 2);
    dcbResponsavelColeta->setEnabled(e);
    dcbResponsavelProcessamento->setEnabled(e);
    // The processing row has to exist first. On a new donation mCodigoProcessamento is -1 and this
    // frame stays closed; the first save creates the row and the reload that follows finds it,
    // which opens the weights.
    fraProcessamento->setEnabled(mCodigoProcessamento > 0);
    sstCategorias->setCurrentIndex(mTipoColeta);
    // Apheresis and stem cells have no whole-blood weights: the whole-blood and component frames
    // close, and just the frame of the type at hand opens.
    if (mTipoColeta == 1 || mTipoColeta == 2) {
        fraSangueTotal->setEnabled(false);
        fraComponentes->setEnabled(false);
        fraSCAferese->setEnabled(mTipoColeta == 1);
        fraStCell->setEnabled(mTipoColeta == 2);
        return;
    }
    fraStCell->setEnabled(false);
    fraSCAferese->setEnabled(false);
    fraSangueTotal->setEnabled(mCodigoProcessamento > 0);
    // Components open when the bag has more than one compartment and a whole-blood weight was
    // present at load. In practice the whole-blood weight is saved first, and the reload then
    // opens the components. A release opens them without these conditions.
    const bool c = (mDivisaoBolsa != QLatin1String("Simples") && valor(txtCampo[0]) > 0
                    && fraProcessamento->isEnabled())
        || mGravacaoLiberada;
    for (QWidget *w : std::initializer_list<QWidget *>{fraComponentes, fraPlasma, fraHemacias, txtCampo[1],
                                                       dcbPlasmaTipo, txtCampo[2]})
        w->setEnabled(c);
    // Platelets, cryoprecipitate and the plasma's second weight need a triple or quadruple bag. A
    // "Dupla" therefore stops at red cells and the first plasma weight, unless chkBolsaTripla had
    // it loaded as "Tripla".
    const bool t = c && (mDivisaoBolsa.contains(QStringLiteral("Quádrupla"))
                         || mDivisaoBolsa.contains(QStringLiteral("Tripla")));
    for (QWidget *w : std::initializer_list<QWidget *>{fraPlaquetas, fraCrioprecipitado, txtCampo[3], txtCampo[4],
                                                       txtCampo[5]})
        w->setEnabled(t);
}

// --- choosing and loading ------------------------------------------------

void frmProcessamento::Novo()
{
    if (!con())
        return;
    // The answer is text; valor() gives 0 for an empty or unusable one, in which case the donation
    // on screen stays and only the commands are brought up to date.
    const QString codigo = PesquisaBolsa(QStringLiteral("Digite o Número da Etiqueta Bolsa"), true, QString(), *con());
    if (valor(codigo) > 0)
        CarregaDados(int(valor(codigo)));
    else
        AtualizaBotoes();
}

void frmProcessamento::Abrir()
{
    frmSearch dlg(this);
    dlg.setWindowTitle(QStringLiteral("Pesquisa de ") + caption);
    dlg.ColWidth(1, 80);
    // CODIGO is the donation's code, the one CarregaDados expects, not the component's. The LEFT
    // JOIN keeps donations that have no components yet, and a donation with three components
    // appears on three lines.
    const QString sql = QStringLiteral(
        "SELECT PROCESSAMENTO.DOACAO AS CODIGO, COLETA.ETIQUETA_BOLSA AS \"Etiqueta Bolsa\", "
        "COMPONENTE_SANGUINEO.DESCRICAO AS \"Componente\", BOLSA_ESTOQUE.CODIGO AS \"Código Componente\" "
        "FROM PROCESSAMENTO INNER JOIN COLETA ON COLETA.DOACAO=PROCESSAMENTO.DOACAO LEFT JOIN (BOLSA_ESTOQUE "
        "INNER JOIN COMPONENTE_SANGUINEO ON COMPONENTE_SANGUINEO.CODIGO=BOLSA_ESTOQUE.COMPONENTE_SANGUINEO) ON "
        "BOLSA_ESTOQUE.DOACAO=PROCESSAMENTO.DOACAO");
    if (!dlg.setSQL(sql)) {
        Mensagens::show(this, QMessageBox::Information, QStringLiteral("Pesquisa de registro"),
                        QStringLiteral("Não foi possível montar pesquisa!"));
        return;
    }
    dlg.txtChave->setText(mTextoPesquisa);
    dlg.cboCampo->setCurrentIndex(mCampoPesquisa);
    dlg.Procurar();
    dlg.exec();
    // The search text and field are remembered only when a row was chosen, so a cancelled search
    // leaves the earlier ones for the next opening.
    if (dlg.xCodigo > 0) {
        mTextoPesquisa = dlg.txtChave->text();
        mCampoPesquisa = dlg.cboCampo->currentIndex();
        CarregaDados(dlg.xCodigo);
    }
}

// Loads one donation and resets the state that belongs to it. The three reads come before any
// member is replaced, so when one fails, or the donation is gone, the method returns false and the
// window keeps the donation it had. Grava also calls it after a save, to show what is now stored.
bool frmProcessamento::CarregaDados(int codigo)
{
    if (!con())
        return false;
    // Reads one table by the donation's code, reports a failed read and returns null then; an
    // empty result is not a failure here. The table and key named on the recordset say where its
    // later UpdateBatch writes.
    const auto abre = [this](const QString &sql, int codigo, const QString &tabela, const QStringList &chaves) {
        RecordsetPtr rs = con()->openRecordset(sql, {codigo});
        if (!rs) {
            Mensagens::show(this, QMessageBox::Information, QStringLiteral("Acesso a registros"),
                            QStringLiteral("Falha de leitura de registros!\nSQL=") + sql + QLatin1Char('\n')
                                + con()->lastError());
            return rs;
        }
        rs->setUpdateTable(tabela, chaves);
        return rs;
    };
    RecordsetPtr doacao = abre(QStringLiteral("SELECT CODIGO, DATA, CAUSA_REJEICAO, FASE, TIPO_BOLSA FROM DOACAO  "
                                              "WHERE CODIGO=?"),
                               codigo, QStringLiteral("DOACAO"), {QStringLiteral("CODIGO")});
    if (!doacao)
        return false;
    if (doacao->Eof())
        return false; // the donation was removed meanwhile
    RecordsetPtr coleta = abre(QStringLiteral("SELECT * FROM COLETA  WHERE DOACAO=?"), codigo,
                               QStringLiteral("COLETA"), {QStringLiteral("DOACAO")});
    RecordsetPtr processamento = abre(QStringLiteral("SELECT * FROM PROCESSAMENTO  WHERE DOACAO=?"), codigo,
                                      QStringLiteral("PROCESSAMENTO"), {QStringLiteral("DOACAO")});
    if (!coleta || !processamento)
        return false;
    // From here on the window belongs to the new donation; no path below returns early.
    mCodigoDoacao = codigo;
    mRsDoacao = doacao;
    mRsColeta = coleta;
    mRsProcessamento = processamento;
    // The collection writes the same rows: a save writes only what was
    // changed here, and never over what was stored since.
    for (const RecordsetPtr &rs : {mRsDoacao, mRsColeta, mRsProcessamento})
        rs->setGuardaLido(true);
    mRsDoacao->MoveFirst();
    if (mRsColeta->Eof())
        mRsColeta->AddNew(); // shown only; a collection row is the collection's to create
    else
        mRsColeta->MoveFirst();
    if (mRsProcessamento->Eof()) {
        // -1 marks a processing row that is not stored yet. Grava takes it as the first save,
        // HabilitaQuadros keeps the weights closed, and the history gets its own code for it.
        mCodigoProcessamento = -1;
        mRsProcessamento->AddNew();
        mRsProcessamento->setValue(QStringLiteral("OCORRENCIA"), 0);
    } else {
        mRsProcessamento->MoveFirst();
        mCodigoProcessamento = mRsProcessamento->value(QStringLiteral("DOACAO")).toInt();
    }
    // The recordsets are attached to the three groups of bound boxes before carrega() fills the
    // boxes from them.
    mBDoacao.setRecordset(mRsDoacao);
    mBColeta.setRecordset(mRsColeta);
    mBProcessamento.setRecordset(mRsProcessamento);
    mBDoacao.carrega();
    mBColeta.carrega();
    mBProcessamento.carrega();
    // Times are not bound like the other fields: they are put in the boxes here and written back
    // by Grava, which leaves alone the ones the user did not change.
    txtHoraInicio->setText(textoHora(mRsColeta->value(QStringLiteral("HORA_INICIO"))));
    txtHoraTermino->setText(textoHora(mRsColeta->value(QStringLiteral("HORA_TERMINO"))));
    txtHoraProcessamento->setText(textoHora(mRsProcessamento->value(QStringLiteral("HORA"))));
    txtHoraFinal->setText(textoHora(mRsProcessamento->value(QStringLiteral("HORA_FINAL"))));
    // Kept apart from the boxes, which the user or CausaIntercorrencia may change. The phase is
    // compared with the database under lock when saving, and the cause tells a new rejection from
    // one the donation already had.
    mFaseCarregada = mRsDoacao->value(QStringLiteral("FASE")).toString();
    mCausaCarregada = mRsDoacao->value(QStringLiteral("CAUSA_REJEICAO")).toInt();
    txtDataProcessamento->setEnabled(true);
    txtHoraProcessamento->setEnabled(true);

    // Proposes the logged-in employee for the step that is still open: first the person who checks
    // the collection, and once that one is stored, the person who processes. In the second case,
    // during "Processamento", the date and the initial time are also set to now and locked.
    const QVariant responsavel = mRsProcessamento->value(QStringLiteral("RESPONSAVEL"));
    if (responsavel.isNull()) {
        dcbResponsavelColeta->setBoundText(gFuncionario > 0 ? QVariant(gFuncionario) : QVariant());
    } else if (mRsProcessamento->value(QStringLiteral("RESPONSAVEL_PROCESSAMENTO")).isNull()) {
        dcbResponsavelProcessamento->setBoundText(gFuncionario > 0 ? QVariant(gFuncionario) : QVariant());
        if (fase() == Processamento) {
            txtDataProcessamento->setText(QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
            txtHoraProcessamento->setText(QTime::currentTime().toString(QStringLiteral("HH:mm")));
            txtDataProcessamento->setEnabled(false);
            txtHoraProcessamento->setEnabled(false);
        }
    }
    // Comes after the proposals above, because the filter is built from the person each picker
    // holds at that moment.
    restringeResponsaveis();

    // Takes the division from the list text: "Tripla - X - Vcto: 5/2030" gives "Tripla". The later
    // comparisons with "Simples", "Dupla" and "Tripla" rest on this value.
    const QString bolsa = dcbBolsaColeta->currentText();
    mDivisaoBolsa = bolsa.section(QLatin1Char('-'), 0, 0).trimmed();
    if (mDivisaoBolsa == QLatin1String("Dupla") && chkBolsaTripla->isChecked())
        mDivisaoBolsa = QStringLiteral("Tripla");
    // Closing and releasing hold for one load: any load, including the one after a successful
    // save, ends them. The aliquot selection is dropped too, since it belonged to the previous
    // donation.
    mEncerrando = false;
    mGravacaoLiberada = false;
    mCodigoAliquota = -1;
    const QVariant tipo = mRsDoacao->value(QStringLiteral("TIPO_BOLSA"));
    const QString tipoBolsa = tipo.toString();
    // A null type must be handled first: as an empty text it would be "contained" in the list of
    // apheresis types and give 1 instead of 0.
    mTipoColeta = tipo.isNull() ? 0
        : QStringLiteral("Plaquetaferese, Plasmaferese").contains(tipoBolsa) ? 1
        : tipoBolsa == QLatin1String("Stem Cell")                           ? 2
                                                                            : 0;
    // Stays null for whole blood. For the other types the first row, in order of code, supplies
    // the density, the empty bag's weight and the apheresis initials used further on.
    mRsComponente.reset();
    if (mTipoColeta > 0) {
        const QString padrao = tipoBolsa == QLatin1String("Plaquetaferese") ? QStringLiteral("PQAF%")
            : tipoBolsa == QLatin1String("Plasmaferese")                     ? QStringLiteral("PLAF%")
                                                                             : QStringLiteral("SC%");
        mRsComponente = con()->openRecordset(
            QStringLiteral("SELECT * FROM COMPONENTE_SANGUINEO WHERE SIGLA LIKE ? ORDER BY CODIGO"), {padrao});
    }
    // Processing withdraws only a cause it set itself: the one this window
    // confirmed through the intercurrence it loads again. A cause set at
    // collection (the donation closed there, the state system told) or by
    // serology stays whatever is done to the intercurrence here.
    if (codigo != mDoacaoCausaConfirmada)
        mDoacaoCausaConfirmada = -1;
    // Stays 0 unless three things agree: this window confirmed a cause for this very donation, the
    // stored cause is still that one, and the loaded intercurrence still leads to it. Example:
    // cause 7 confirmed here and reloaded with its intercurrence gives 7, and may later be
    // withdrawn; a 7 set elsewhere leaves 0 and is kept.
    mCausaIntercorrenciaCarregada = 0;
    const int intercorrencia = dcbIntercorrencia->BoundText().toInt();
    if (intercorrencia > 0 && mDoacaoCausaConfirmada == codigo && mCausaConfirmada == mCausaCarregada) {
        const int causa = con()->scalar(QStringLiteral("SELECT CAUSA_REJEICAO FROM INTERCORRENCIA WHERE CODIGO=?"),
                                        {intercorrencia}).toInt();
        if (causa == mCausaCarregada)
            mCausaIntercorrenciaCarregada = causa;
    }
    mCausaDaIntercorrencia = mCausaIntercorrenciaCarregada;
    // Needs the donation's code and the units label already loaded, because it compares the label
    // with the number of aliquots. For other types the grid is emptied, so that no aliquots of the
    // previous donation remain.
    if (mTipoColeta == 2)
        CarregaAliquotas();
    else
        axgBolsa->Clear();
    AtualizaBotoes();
    HabilitaQuadros();
    // Needs mRsComponente, which was opened above for this type.
    if (mTipoColeta == 1)
        mostraAferese(true, true);
    return true;
}

// Narrows the two responsible pickers to the person they hold while the donation is in a
// processing phase, and lifts the filter otherwise. A picker without a person is not narrowed, so
// one can still be chosen.
void frmProcessamento::restringeResponsaveis()
{
    // While the donation is processed, its responsible people are the ones
    // recorded: each picker lists only its own. In other phases (and for the
    // next donation loaded) every employee is listed again.
    const bool processando = fase() == AguardandoProcessamento || fase() == Processamento;
    const std::pair<SelectData *, DataCombo *> pares[] = {{datFuncionarioResponsavel, dcbResponsavelColeta},
                                                          {datFuncionarioProcessamento, dcbResponsavelProcessamento}};
    for (const auto &[fonte, combo] : pares) {
        // Read before the refresh, since the list is rebuilt below and the same person is then set
        // again.
        const QVariant codigo = combo->BoundText();
        const bool restringe = processando && !codigo.isNull() && codigo.toInt() > 0;
        // With no filter wanted and none in place there is nothing to change, which saves a query.
        if (!restringe && fonte->sqlWhere().isEmpty())
            continue;
        if (restringe)
            fonte->setSqlWhere(QStringLiteral("CODIGO=?"), {codigo.toInt()});
        else
            fonte->setSqlWhere(QString());
        fonte->Refresh();
        combo->setBoundText(codigo);
    }
}

// Volume is (weight - empty bag) / density, and yield is count x volume / 100000. Example: 310 g
// with a 50 g bag and density 1.04 give 250 mL; a count of 1200 thousand then gives 3.00 x10¹¹.
// The two flags choose which label is written.
void frmProcessamento::mostraAferese(bool volume, bool contagem)
{
    // The yield is worked out from the computed volume itself: the shown
    // text carries the workstation's comma and would count only its whole part.
    double calculado = -1;
    // The result stays at -1, meaning "not computable", when weight, component row or density is
    // missing; the density test also avoids a division by zero. Nothing is written to the labels
    // in that case.
    if (valor(txtCampo[6]) > 0 && mRsComponente && !mRsComponente->Eof()) {
        mRsComponente->MoveFirst();
        const double densidade = mRsComponente->value(QStringLiteral("DENSIDADE")).toDouble();
        if (densidade > 0)
            calculado = (valor(txtCampo[6]) - mRsComponente->value(QStringLiteral("PESO_BOLSA_VAZIA")).toDouble())
                / densidade;
    }
    if (volume && calculado >= 0)
        labVolumeAferese->setText(formata(calculado, "###.00"));
    if (!contagem || calculado < 0)
        return;
    const double quantidade = valor(txtCampo[8]);
    if (quantidade > 0)
        labContagemAferese->setText(formata(quantidade * calculado / 100000, "##0.00"));
}

// --- field events --------------------------------------------------------

void frmProcessamento::dcbAfeDivisao_Change()
{
    // For apheresis the bag type sets the number of units: "Simples" 1, "Dupla" 2, no choice an
    // empty label. Any other text leaves the label as it is.
    const QString t = dcbAfeDivisao->currentText();
    if (t.isEmpty())
        lblSangueTotalUDS->setText(QString());
    else if (t == QLatin1String("Simples"))
        lblSangueTotalUDS->setText(QStringLiteral("1"));
    else if (t == QLatin1String("Dupla"))
        lblSangueTotalUDS->setText(QStringLiteral("2"));
}

// Unticking sets the weight to 0 and locks it. That change of text runs txtHemaciasPesoPos_Change,
// which brings the residual volume back to zero as well.
void frmProcessamento::chkPerdaHemacias_Click()
{
    if (chkPerdaHemacias->checkState() == Qt::Checked) {
        txtHemaciasPesoPos->setEnabled(true);
    } else {
        txtHemaciasPesoPos->setText(QStringLiteral("0"));
        txtHemaciasPesoPos->setEnabled(false);
    }
}

// Shows the kit's tare from the configuration row and the residual volume, (weight - tare) /
// 1.053. With a tare of 100, a weight of 205.3 gives 100.00. A weight that is empty or not above 0
// gives zero instead of the negative result the formula would produce.
void frmProcessamento::txtHemaciasPesoPos_Change()
{
    if (!con())
        return;
    const QVariant tara = con()->scalar(QStringLiteral("SELECT PESO_KIT_AFERESE FROM CONFIGURACAO WHERE CODIGO=1"));
    labHemaciasTaraKit->setText(formata(tara.toDouble(), "#0.00"));
    const double peso = valor(txtHemaciasPesoPos);
    labHemaciasVolumeresidual->setText(formata(peso > 0 ? (peso - tara.toDouble()) / 1.053 : 0, "#.00"));
}

// Keeps the platelets and cryoprecipitate boxes exclusive as the user types. A text in box 4
// closes the cryoprecipitate frame, one in box 5 closes the platelets, and emptying both opens the
// two again. Other boxes, or a closed component frame, have no effect.
void frmProcessamento::txtCampo_Change(int index)
{
    if (!fraComponentes->isEnabled() || (index != 4 && index != 5))
        return;
    const bool plq = !txtCampo[4]->text().isEmpty();
    const bool crio = !txtCampo[5]->text().isEmpty();
    if (!plq && !crio) {
        fraPlaquetas->setEnabled(true);
        fraCrioprecipitado->setEnabled(true);
        return;
    }
    // A whole-blood bag yields platelets or cryoprecipitate, never both.
    if (index == 4) {
        fraCrioprecipitado->setEnabled(!plq);
        fraPlaquetas->setEnabled(plq);
    } else {
        fraPlaquetas->setEnabled(!crio);
        fraCrioprecipitado->setEnabled(crio);
    }
}

// Derives the units of whole blood from the furthest box filled, testing the latest stage first.
// Platelets or cryoprecipitate give 3; the plasma's second weight gives 2, as does the first one
// on a "Dupla"; just whole blood or red cells give 1. A "Tripla" with boxes 0, 1 and 2 filled thus
// still counts 1. With none of these filled the label keeps its value.
void frmProcessamento::atualizaUnidades()
{
    const auto dado = [this](int i) { return !txtCampo[size_t(i)]->text().isEmpty(); };
    if (dado(4) || dado(5))
        lblSangueTotalUDS->setText(QStringLiteral("3"));
    else if (dado(3) || (mDivisaoBolsa == QLatin1String("Dupla") && dado(2)))
        lblSangueTotalUDS->setText(QStringLiteral("2"));
    else if (dado(0) || dado(1))
        lblSangueTotalUDS->setText(QStringLiteral("1"));
}

// Called by eventFilter for Enter, not for every key. On an apheresis, Enter in the weight box
// recomputes the volume, and Enter in the count box the yield.
void frmProcessamento::txtCampo_KeyPress(int index)
{
    const QString antes = lblSangueTotalUDS->text();
    atualizaUnidades();
    if (mTipoColeta == 1 && index == 6)
        mostraAferese(true, false);
    if (mTipoColeta == 1 && index == 8)
        mostraAferese(false, true);
    Q_UNUSED(antes);
}

// Leaving a box counts units for whole blood only. Apheresis takes the number from its bag type
// and stem cells from the stored aliquots, and counting by weights would overwrite both.
void frmProcessamento::txtCampo_Validate(int index)
{
    Q_UNUSED(index);
    if (mTipoColeta == 0)
        atualizaUnidades();
}

// Rewrites a readable number with two decimals. A text that is no number stays as typed, so that
// the user sees it and cmdOk_Click can refuse it.
void frmProcessamento::txtSTValor_KeyPress(int index)
{
    double v = 0;
    if (NumeroDigitado(txtSTValor[index]->text(), &v))
        txtSTValor[index]->setText(formata(v, "#0.00"));
}

// Turns Enter and loss of focus in the watched boxes into the handlers above. The event is then
// passed on to DataWindow and not consumed, so the base window's own handling still takes place.
bool frmProcessamento::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent *>(event)->key();
        if (k == Qt::Key_Return || k == Qt::Key_Enter) {
            for (int i = 0; i < int(txtCampo.size()); ++i)
                if (watched == txtCampo[size_t(i)])
                    txtCampo_KeyPress(i);
            for (int i = 0; i < 4; ++i)
                if (watched == txtSTValor[i])
                    txtSTValor_KeyPress(i);
        }
    } else if (event->type() == QEvent::FocusOut) {
        for (int i = 0; i < int(txtCampo.size()); ++i)
            if (watched == txtCampo[size_t(i)])
                txtCampo_Validate(i);
    }
    return DataWindow::eventFilter(watched, event);
}

void frmProcessamento::aoFechar()
{
    if (FrameServices *f = FrameServices::instance())
        f->PermissaoMenuBotoes(QString());
}

void frmProcessamento::informa(const QString &texto, QMessageBox::Icon icone)
{
    Mensagens::show(this, icone, caption, texto);
}

// Does nothing until a donation is loaded.
void frmProcessamento::ConsultarHistorico()
{
    if (mCodigoDoacao > 0)
        mostraHistorico(this, mCodigoDoacao);
}

// --- checks --------------------------------------------------------------

int frmProcessamento::CausaIntercorrencia()
{
    // Looks up the rejection cause that the chosen intercurrence leads to, shows it in the cause
    // picker and returns it, or 0 if there is none. ValidaDados and Grava both call it; a second
    // call with the same choice leaves the same result.
    int causa = 0;
    const int intercorrencia = dcbIntercorrencia->BoundText().toInt();
    if (intercorrencia > 0 && con())
        causa = con()->scalar(QStringLiteral("SELECT CAUSA_REJEICAO FROM INTERCORRENCIA WHERE CODIGO=?"),
                              {intercorrencia}).toInt();
    // The implied cause is remembered, so that it can be told later from one the user picked by
    // hand.
    if (causa > 0) {
        dcbCausaRejeicao->setBoundText(causa);
        // Withdraws the cause only if the picker still shows the one set here; a cause chosen by
        // hand meanwhile stays. Example: loaded with cause 3, an intercurrence sets 7, and
        // clearing it brings back 3. If the loaded cause was itself confirmed through this
        // window's intercurrence, it goes back to 0.
        mCausaDaIntercorrencia = causa;
    } else if (mCausaDaIntercorrencia > 0 && dcbCausaRejeicao->BoundText().toInt() == mCausaDaIntercorrencia) {
        // The intercurrence withdrawn: back to the cause the donation had
        // without it.
        dcbCausaRejeicao->setBoundText(mCausaIntercorrenciaCarregada > 0 ? 0 : mCausaCarregada);
        mCausaDaIntercorrencia = 0;
    }
    return causa;
}

// Always returns false, so a check can report and refuse in a single statement.
bool frmProcessamento::falhaValidacao(const QString &texto)
{
    informa(texto, QMessageBox::Critical);
    return false;
}

// Stops at the first problem and reports it. It checks only frames that are open, because a closed
// frame holds nothing the user could correct. The intercurrence comes first, since the cause it
// implies decides whether the processing is checked at all.
bool frmProcessamento::ValidaDados()
{
    CausaIntercorrencia();
    const bool rejeitada = dcbCausaRejeicao->BoundText().toInt() > 0;
    if (fraColeta->isEnabled()) {
        if (mTipoColeta == 0 && txtSegmentoBolsa->text().isEmpty())
            return falhaValidacao(QStringLiteral("Segmento não pode ser vazio!"));
        if (txtHoraInicio->text().isEmpty())
            return falhaValidacao(QStringLiteral("Hora de inicio da coleta não pode ser vazio!"));
        if (txtHoraTermino->text().isEmpty())
            return falhaValidacao(QStringLiteral("Hora de término da coleta não pode ser vazio!"));
        const QVariant inicio = hora(txtHoraInicio->text());
        const QVariant termino = hora(txtHoraTermino->text());
        // An empty box was refused above, so here the type test catches texts that are not a time.
        if (inicio.typeId() != QMetaType::QTime || termino.typeId() != QMetaType::QTime)
            return falhaValidacao(QStringLiteral("Hora da coleta inválida!"));
        // The end must be later than the start on the same clock: 10:00 to 10:12 gives 720
        // seconds, while an earlier end gives a negative number. Whole blood may take at most 3600
        // seconds; the other types have no upper limit.
        const int segundos = inicio.toTime().secsTo(termino.toTime());
        if (segundos <= 0 || (mTipoColeta == 0 && segundos > 60 * 60))
            return falhaValidacao(QStringLiteral("Intervalo de tempo da coleta está incorreto!"));
        if (mTipoColeta == 0 && valor(txtHomogeneizador) <= 0)
            return falhaValidacao(QStringLiteral("Homogeneizador inválido!"));
        if (dcbFunResColeta[0]->BoundText().toInt() <= 0)
            return falhaValidacao(QStringLiteral("Funcionário responsável pela PUNÇÃO inválido!"));
        if (dcbFunResColeta[1]->BoundText().toInt() <= 0)
            return falhaValidacao(QStringLiteral("Funcionário responsável pela RETIRADA inválido!"));
        // Open only for an apheresis, so its three fields are required for that type alone.
        if (fraColPlaquetas->isEnabled()) {
            if (valor(txtVolProduzido) <= 0)
                return falhaValidacao(QStringLiteral("Volume Produzido não pode ser vazio!"));
            if (valor(txtPlaEstimado) <= 0)
                return falhaValidacao(QStringLiteral("Plaqueta estimado não pode ser vazio!"));
            if (dcbTipBolAferese->currentText().trimmed().isEmpty())
                return falhaValidacao(QStringLiteral("Tipo da Bolsa inválido!"));
        }
    }
    // On the first save the processing frame is still closed, and a rejected donation need not
    // have its weights, so both end here.
    if (!fraProcessamento->isEnabled() || rejeitada)
        return true;
    const auto peso = [this](int i) { return valor(txtCampo[size_t(i)]); };
    const auto dado = [this](int i) { return !txtCampo[size_t(i)]->text().isEmpty(); };
    if (mTipoColeta == 0) {
        const double w = peso(0);
        // An occurrence explains a missing weight: whole blood may then be empty, and the
        // component checks are skipped. The upper limit of 999 applies even so.
        const bool ocorrencia = dcbCampo[0]->BoundText().toInt() > 0;
        if (w > 999 || (w <= 0 && !ocorrencia))
            return falhaValidacao(QStringLiteral("Peso do Sangue Total inválido!"));
        // With the component frame closed, the whole-blood weight is enough; this is the save that
        // lets the components open on the next load.
        if (!fraComponentes->isEnabled() || ocorrencia)
            return true;
        // Red cells cannot weigh more than the bag they came from: of 480 g, 280 passes and 500
        // does not. After a release a weight that fails here ends the checks with success.
        if (peso(1) <= 0 || peso(1) > w) {
            if (mGravacaoLiberada)
                return true;
            return falhaValidacao(QStringLiteral("Peso de Hemácias inválido!"));
        }
        if (mDivisaoBolsa == QLatin1String("Simples"))
            return true;
        const QString tipo = dcbPlasmaTipo->currentText();
        if (tipo.isEmpty())
            return falhaValidacao(QStringLiteral("Tipo do Plasma inválido!"));
        // "PIC" and a cryoprecipitate weight need each other: neither the type without the weight
        // nor the weight with another type is accepted.
        if ((tipo != QLatin1String("PIC") && dado(5)) || (tipo == QLatin1String("PIC") && !dado(5)))
            return falhaValidacao(QStringLiteral("Tipo do Plasma inválido!"));
        if (peso(2) <= 0 || peso(2) > w)
            return falhaValidacao(QStringLiteral("Peso do Plasma Pré é inválido!"));
        // A double bag has no further components, so the weights below do not apply to it.
        if (mDivisaoBolsa == QLatin1String("Dupla"))
            return true;
        // The plasma's second weight goes together with platelets or cryoprecipitate. This check
        // refuses either of those without it, and the next one refuses it without either. All
        // three empty passes, which allows saving before the second separation.
        if (peso(3) < 0 || peso(3) > 999 || (!dado(3) && (dado(4) || dado(5))))
            return falhaValidacao(QStringLiteral("Peso Pós do Plasma inválido!"));
        if (peso(4) > 999 || (!dado(4) && !dado(5) && dado(3)))
            return falhaValidacao(QStringLiteral("Peso de Plaquetas inválido!"));
        return true;
    }
    if (mTipoColeta == 1) {
        // An apheresis needs a weight, a pH above 0 and up to 14, and the bag type that gives its
        // number of units.
        if (peso(6) <= 0)
            return falhaValidacao(QStringLiteral("Peso não pode ser vazio!"));
        if (txtCampo[7]->text().trimmed().isEmpty())
            return falhaValidacao(QStringLiteral("pH não pode ser vazio!"));
        // An empty pH was reported above with its own message; a text that is no number reads as 0
        // and is refused here.
        if (peso(7) <= 0 || peso(7) > 14)
            return falhaValidacao(QStringLiteral("pH com valor inválido!"));
        if (dcbAfeDivisao->currentText().trimmed().isEmpty())
            return falhaValidacao(QStringLiteral("Divisão da Bolsa inválido!"));
        return true;
    }
    // What is left is stem cells: weight, haemoglobin and haematocrit must be above 0. The CD34
    // value is asked for only on closing, in cmdConferir_Click.
    if (peso(9) <= 0)
        return falhaValidacao(QStringLiteral("Peso com valor inválido!"));
    if (peso(10) <= 0)
        return falhaValidacao(QStringLiteral("Hemoglobina com valor inválido"));
    if (peso(11) <= 0)
        return falhaValidacao(QStringLiteral("Hematócrito com valor inválido!"));
    return true;
}

// --- save ----------------------------------------------------------------

bool frmProcessamento::Grava()
{
    // Saves in this order: right and phase, validation, confirmation, boxes into the recordsets,
    // and then the transaction. Returns true only after the commit. Until the transaction starts,
    // nothing this method prepares has been written to the tables, so a refusal or a "No" needs no
    // undoing.
    if (mCodigoDoacao < 1 || !mRsDoacao || !con())
        return false;
    const QString f = fase();
    const bool faseGrava = (f == AguardandoProcessamento || f == Processamento || f == Encerrada);
    // Repeats the rule behind the buttons instead of relying on them. Outside the three phases
    // both the release flag and the right to release are needed.
    if (!direito("A") || (!faseGrava && !(mGravacaoLiberada && direitoLibera()))) {
        informa(QStringLiteral("Gravação não permitida para este usuário ou para esta fase da doação!"));
        return false;
    }
    if (!ValidaDados())
        return false;
    CursorEspera espera;
    const int intercorrencia = CausaIntercorrencia();
    const int causa = dcbCausaRejeicao->BoundText().toInt();
    // A cause the donation already had (serology, an earlier close) is kept
    // without asking; a new one closes the donation once confirmed.
    const bool confirmaCausa = causa > 0 && (intercorrencia > 0 || causa != mCausaCarregada);
    // True for a cause that comes from the chosen intercurrence, or one that differs from the
    // loaded cause. A donation loaded with cause 3 and saved with 3 and no intercurrence is not
    // asked about; a change from 3 to 5 is.
    if (confirmaCausa) {
        if (Mensagens::show(this, QMessageBox::Question, caption,
                            QStringLiteral("Coleta com a seguinte intercorrência:\n") + dcbCausaRejeicao->currentText()
                                + QStringLiteral("\n\nConfirma essa intercorrência ? Após a gravação não será "
                                                 "possível alterar os dados."),
                            QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
            != QMessageBox::Yes)
            return false;
    } else if (dcbCampo[0]->BoundText().toInt() > 0) {
        QString texto = QStringLiteral("Processamento com a seguinte ocorrência:\n") + dcbCampo[0]->currentText()
            + QStringLiteral("\n\nConfirma essa ocorrência ?");
        if (mEncerrando)
            texto += QStringLiteral(" Após a gravação não será possível alterar os dados.");
        if (Mensagens::show(this, QMessageBox::Question, caption, texto, QMessageBox::Yes | QMessageBox::No,
                            QMessageBox::No)
            != QMessageBox::Yes)
            return false;
    }

    // The next phase, where the first rule that applies wins. A confirmed cause closes the
    // donation. A first save moves "Aguardando Processamento" to "Processamento". Closing moves
    // "Processamento" to "Aguardando Sorologia", or to "Encerrada" for stem cells. Otherwise the
    // phase stays, so a plain save of a closed donation does not reopen it.
    const bool novo = mCodigoProcessamento < 0;
    QString nova = f;
    if (confirmaCausa)
        nova = Encerrada;
    else if (novo)
        nova = f == AguardandoProcessamento ? Processamento : f;
    else if (mEncerrando && f == Processamento)
        nova = mTipoColeta == 2 ? Encerrada : AguardandoSorologia;

    QString erro;
    // Puts the boxes into the recordsets; the tables are written later by UpdateBatch. A
    // collection row that exists only on screen is skipped, so that processing never creates one.
    if (!mBDoacao.grava(&erro) || (!mRsColeta->isNewRow() && !mBColeta.grava(&erro))
        || !mBProcessamento.grava(&erro)) {
        informa(erro);
        return false;
    }
    const QVariant horas[] = {hora(txtHoraInicio->text()), hora(txtHoraTermino->text()),
                              hora(txtHoraProcessamento->text()), hora(txtHoraFinal->text())};
    for (const QVariant &h : horas)
        if (!h.isNull() && h.typeId() != QMetaType::QTime) {
            informa(QStringLiteral("Hora inválida!"));
            return false;
        }
    // A time is written only when its box changed: the boxes show minutes.
    const auto poeHora = [](const RecordsetPtr &rs, const char *coluna, const QLineEdit *caixa, const QVariant &h) {
        if (caixa->text().trimmed() != textoHora(rs->value(QLatin1String(coluna))))
            rs->setValue(QLatin1String(coluna), h);
    };
    if (!mRsColeta->isNewRow()) {
        poeHora(mRsColeta, "HORA_INICIO", txtHoraInicio, horas[0]);
        poeHora(mRsColeta, "HORA_TERMINO", txtHoraTermino, horas[1]);
    }
    poeHora(mRsProcessamento, "HORA", txtHoraProcessamento, horas[2]);
    poeHora(mRsProcessamento, "HORA_FINAL", txtHoraFinal, horas[3]);
    if (novo) {
        // A new row gets its key here; the donation's code identifies the processing row.
        mRsProcessamento->setValue(QStringLiteral("DOACAO"), mCodigoDoacao);
    } else if (mEncerrando && mRsProcessamento->value(QStringLiteral("HORA_FINAL")).isNull()) {
        const QTime agora = QTime::currentTime();
        mRsProcessamento->setValue(QStringLiteral("HORA_FINAL"), QTime(agora.hour(), agora.minute()));
    }

    // The rows, the history and the components are stored together or not at all. A failed commit
    // is rolled back as well, and its error text is read before the rollback.
    bool ok = con()->BeginTrans();
    if (!ok)
        erro = con()->lastError();
    else {
        ok = gravaNaTransacao(nova, causa, &erro);
        if (ok && !con()->CommitTrans()) {
            ok = false;
            erro = con()->lastError();
        }
        if (!ok)
            con()->RollbackTrans();
    }
    if (!ok) {
        informa(ConflitoGravacao::texto(erro));
        return false;
    }
    // Must be set before the reload: CarregaDados compares these two with what it reads, to decide
    // whether this window may later withdraw the cause.
    if (confirmaCausa) {
        mDoacaoCausaConfirmada = mCodigoDoacao;
        mCausaConfirmada = causa;
    }
    // Brings the window to the stored state: new phase, existing processing row, and the close and
    // release flags cleared.
    CarregaDados(mCodigoDoacao);
    return true;
}

// The writing part of Grava, which must already have opened the transaction. On false the caller
// rolls back, so no step here undoes the ones before it. nova is the phase to store and causa the
// cause shown in the picker, 0 for none.
bool frmProcessamento::gravaNaTransacao(const QString &nova, int causa, QString *erro)
{
    DbConnection &db = *con();
    // The phase is read again under a lock: another window may have moved
    // the donation on (closed it, signed its serology) since it was loaded.
    RecordsetPtr atual = db.openRecordset(
        QStringLiteral("SELECT FASE, CAUSA_REJEICAO FROM DOACAO WHERE CODIGO=? WITH LOCK"), {mCodigoDoacao});
    if (!atual) {
        *erro = db.lastError();
        return false;
    }
    if (atual->Eof()) {
        *erro = QStringLiteral("A doação não existe mais!");
        return false;
    }
    atual->MoveFirst();
    const QString faseBanco = atual->value(0).toString();
    // Compared with the phase as loaded, not with the new one. If the donation was loaded in
    // "Processamento" and another station has since moved it to "Aguardando Sorologia", the save
    // stops and the user is asked to load it again.
    if (faseBanco != mFaseCarregada) {
        *erro = QStringLiteral("A fase da doação foi alterada em outra estação de trabalho (%1). Carregue a doação "
                               "novamente.").arg(faseBanco);
        return false;
    }
    // The cause: the one chosen or implied now; otherwise the donation's own,
    // as stored (a rejection at collection or serology stays), except one
    // that the loaded intercurrence had set and that no longer applies.
    const int causaBanco = atual->value(1).toInt();
    // Example without a chosen cause: stored 3 and nothing set by this window keeps 3; stored 7,
    // itself set through the loaded intercurrence that was now removed, becomes 0. A cause above 0
    // is stored as given.
    int causaFinal = causa;
    if (causa <= 0)
        causaFinal = mCausaIntercorrenciaCarregada > 0 && causaBanco == mCausaIntercorrenciaCarregada ? 0 : causaBanco;
    // The components are worked out from every weight the window shows:
    // none may be stored otherwise now than it was loaded.
    if (!mRsProcessamento->confereLinhaLida()) {
        *erro = mBProcessamento.erroDaGravacao();
        return false;
    }
    mRsDoacao->setValue(QStringLiteral("FASE"), nova);
    mRsDoacao->setValue(QStringLiteral("CAUSA_REJEICAO"), causaFinal);
    if (!mRsDoacao->UpdateBatch()) {
        *erro = mBDoacao.erroDaGravacao();
        return false;
    }
    // Written only if the row exists and something in it changed, so an untouched collection row
    // is left as it is.
    if (!mRsColeta->isNewRow() && mRsColeta->hasPendingChanges() && !mRsColeta->UpdateBatch()) {
        *erro = mBColeta.erroDaGravacao();
        return false;
    }
    if (!mRsProcessamento->UpdateBatch()) {
        *erro = mBProcessamento.erroDaGravacao();
        return false;
    }
    // Adds a line to the history, with a code for the kind of save: 1 for the first, 14 for a
    // close, 5 for a released save and 4 otherwise. The order of the tests gives the precedence,
    // so closing a released donation records 14. Without a responsible person no line is written.
    const int responsavel = mRsProcessamento->value(QStringLiteral("RESPONSAVEL")).toInt();
    if (responsavel > 0) {
        int historico = 4;
        QVariant funcionario = responsavel;
        if (mCodigoProcessamento < 0) {
            historico = 1;
        } else if (mEncerrando) {
            historico = 14;
            funcionario = mRsProcessamento->value(QStringLiteral("RESPONSAVEL_PROCESSAMENTO"));
        } else if (mGravacaoLiberada) {
            historico = 5;
            funcionario = gFuncionario > 0 ? QVariant(gFuncionario) : QVariant();
        }
        // A close is recorded under the processing person and a released save under the logged-in
        // one. If that person is missing the whole save fails, instead of leaving a gap in the
        // history.
        if (funcionario.isNull() || funcionario.toInt() <= 0) {
            *erro = QStringLiteral("Funcionário responsável não informado: o histórico não pode ser registrado!");
            return false;
        }
        if (!db.Execute(QStringLiteral("INSERT INTO HISTORICO_DOACAO (HISTORICO,FUNCIONARIO,DOACAO) VALUES(?,?,?)"),
                        {historico, funcionario, mCodigoDoacao})) {
            *erro = QStringLiteral("Não foi possível registrar o histórico!");
            return false;
        }
    }
    // Stem cells are left out because their bags are the aliquots that cmdOk_Click writes. The
    // weights are taken from the recordset just stored and not from the boxes, so the components
    // match the saved row.
    if (unidades() >= 1 && mTipoColeta != 2) {
        const auto peso = [this](const char *coluna) {
            return mRsProcessamento->value(QLatin1String(coluna)).toDouble();
        };
        Producao::Entrada e;
        e.aferese = mTipoColeta == 1;
        e.divisao = mDivisaoBolsa;
        e.unidades = int(unidades());
        e.encerrando = mEncerrando;
        e.sangueTotal = peso("SANGUE_TOTAL_PESO");
        e.hemacias = peso("HEMACIAS_PESO");
        e.plasmaPre = peso("PLASMA_PESO_PRE");
        e.plasmaPos = peso("PLASMA_PESO_POS");
        e.plaquetas = peso("PLAQUETAS_PESO");
        e.crio = peso("CRIOPRECIPITADO_PESO");
        e.aferesePeso = peso("AFERESE_PESO");
        e.plasmaTipo = dcbPlasmaTipo->currentText();
        e.validade3Dias = chkValidadePlaqueta->isChecked();
        e.dataDoacao = mRsDoacao->value(QStringLiteral("DATA")).toDate();
        // There is a component row only for the non-whole-blood types, so for whole blood the
        // initials stay unset.
        if (mRsComponente && !mRsComponente->Eof()) {
            mRsComponente->MoveFirst();
            e.siglaAferese = mRsComponente->value(QStringLiteral("SIGLA")).toString();
        }
        if (!Producao::GravaComponentes(db, mCodigoDoacao, e, erro))
            return false;
    }
    return true;
}

// --- close and release ---------------------------------------------------

void frmProcessamento::cmdConferir_Click()
{
    // Asks for confirmation, completes what the user may have left open, and saves with
    // mEncerrando set, which makes Grava choose the closing phase and the history code of a close.
    if (!exigeDireito(*this, QStringLiteral("A")))
        return;
    if (mTipoColeta == 2 && valor(txtCampo[12]) <= 0) {
        informa(QStringLiteral("Células CD34 com valor não informado!"));
        return;
    }
    if (Mensagens::show(this, QMessageBox::Question, caption, QStringLiteral("Deseja encerrar o processamento ?"),
                        QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return;
    // Set before Grava, which reads the flag for its question, the new phase, the final time and
    // the history. A successful save clears it through CarregaDados.
    mEncerrando = true;
    if (mTipoColeta == 1) {
        // Sets the units again from the bag type: 1 for "Simples", otherwise 2.
        lblSangueTotalUDS->setText(dcbAfeDivisao->currentText() == QLatin1String("Simples") ? QStringLiteral("1")
                                                                                            : QStringLiteral("2"));
    } else if (mTipoColeta == 0) {
        // A triple bag closed with the first plasma weight but not the second counts as two units,
        // red cells and plasma. While typing, atualizaUnidades counted 1 here, because further
        // separation was still possible.
        if (mDivisaoBolsa.contains(QStringLiteral("Tripla")) && txtCampo[3]->text().isEmpty()
            && !txtCampo[2]->text().isEmpty())
            lblSangueTotalUDS->setText(QStringLiteral("2"));
        // The history of a close needs a processing person, and the save fails without one, so the
        // logged-in employee is proposed when none was chosen.
        if (dcbResponsavelProcessamento->BoundText().toInt() <= 0 && gFuncionario > 0)
            dcbResponsavelProcessamento->setBoundText(gFuncionario);
    }
    // A close whose save did not complete is no longer a close: a later
    // plain save must not close the processing.
    if (!Grava())
        mEncerrando = false;
    cmdConferir->setEnabled(false);
}

void frmProcessamento::cmdLiberaGravacao_Click()
{
    // Allows saving in a phase that would normally refuse it, for the donation on screen and until
    // the next load. Grava checks the right again, so the flag alone is not enough.
    if (!direitoLibera())
        return;
    mGravacaoLiberada = true;
    fraProcessamento->setEnabled(true);
    fraColeta->setEnabled(true);
    habilita(QStringLiteral("Salvar"), direito("A"));
    cmdLiberaGravacao->setVisible(false);
    cmdConferir->setEnabled(direito("A"));
    // Called after the flag is set, because the flag is one of the conditions that open the
    // component frames.
    HabilitaQuadros();
}

// --- stem-cell aliquots --------------------------------------------------

void frmProcessamento::CarregaAliquotas()
{
    // Rebuilds the grid, the totals and the stored number of units from the aliquots in
    // BOLSA_ESTOQUE. It is called after each load of a stem-cell donation and after an aliquot is
    // saved or deleted, and always ends with no aliquot selected.
    if (!con())
        return;
    RecordsetPtr rs = con()->openRecordset(
        QStringLiteral("SELECT CODIGO, VOLUME_DMSO, VOLUME_COLETA, VOLUME, CELULAS_CD34 FROM BOLSA_ESTOQUE "
                       "WHERE DOACAO=? ORDER BY CODIGO"),
        {mCodigoDoacao});
    for (int r = 0; r < axgBolsa->rows(); ++r)
        axgBolsa->setRowBookmark(r, 0);
    axgBolsa->Clear();
    axgBolsa->setRows(0);
    axgBolsa->setCols(4);
    axgBolsa->setRowHeader(false);
    axgBolsa->setFormatString(QStringLiteral("Volume de DSMO|Volume de coleta|Volume final|Células CD34"));
    const int larguras[] = {105, 112, 92, 90};
    for (int c = 0; c < 4; ++c) {
        // The grid's columns count from 1 while the arrays here count from 0, hence c + 1. Cells
        // are read-only: values are edited in the boxes below the grid and saved with Ok.
        axgBolsa->setColWidth(c + 1, larguras[c]);
        axgBolsa->setColAllowEdit(c + 1, false);
    }
    double totais[4] = {0, 0, 0, 0};
    int linhas = 0;
    // Keeps the values as read, by aliquot code, with nulls and full precision. cmdOk_Click
    // compares against these rather than the grid's text, which is rounded to two decimals.
    mAliquotasLidas.clear();
    if (rs) {
        for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext()) {
            QStringList celulas;
            QVariantList lidos;
            for (int c = 0; c < 4; ++c) {
                // A row this panel did not write may lack a value: it shows
                // empty and counts 0.
                const QVariant v = rs->value(c + 1);
                celulas << (v.isNull() ? QString() : formata(v.toDouble(), "#0.00"));
                totais[c] += v.toDouble();
                lidos << v;
            }
            axgBolsa->AddItem(celulas.join(QLatin1Char('\t')));
            // Counted before the bookmark is set, because rows count from 1. The bookmark carries
            // the aliquot's code, which axgBolsa_Click reads to know what was selected.
            ++linhas;
            axgBolsa->setRowBookmark(linhas, rs->value(0).toInt());
            mAliquotasLidas.insert(rs->value(0).toInt(), lidos);
        }
    }
    axgBolsa->setSelectionMode(1);
    // Brings the stored count in line when it differs from the rows found. The empty label is
    // tested separately, since it also reads as 0: with no aliquots and no stored count the
    // numbers agree, yet a 0 still has to be written.
    if (linhas != int(unidades()) || lblSangueTotalUDS->text().isEmpty()) {
        // Counted by the statement itself: what it writes is what is stored.
        if (con()->Execute(QStringLiteral("UPDATE PROCESSAMENTO SET SANGUE_TOTAL_UDS=(SELECT COUNT(*) FROM "
                                          "BOLSA_ESTOQUE WHERE DOACAO=?) WHERE DOACAO=?"),
                           {mCodigoDoacao, mCodigoDoacao}))
            lblSangueTotalUDS->setText(QString::number(linhas));
    }
    for (int c = 0; c < 4; ++c) {
        labTotais[c]->setText(formata(totais[c], "##.00"));
        txtSTValor[c]->clear();
    }
    mCodigoAliquota = -1;
    // Called again because printing depends on the number of units, which may just have changed.
    AtualizaBotoes();
}

// Copies the clicked aliquot into the boxes and remembers its code, which makes the next Ok an
// update instead of an insert. A position outside the data rows is ignored.
void frmProcessamento::axgBolsa_Click()
{
    const int r = axgBolsa->Row();
    if (r < 1 || r > axgBolsa->rows())
        return;
    mCodigoAliquota = axgBolsa->RowBookmark(r).toInt();
    for (int c = 0; c < 4; ++c)
        txtSTValor[c]->setText(axgBolsa->TextMatrix(r, c + 1));
}

void frmProcessamento::cmdCancelar_Click()
{
    // Clears the boxes and the selection without touching the database; the next Ok then adds a
    // new aliquot.
    for (QLineEdit *e : txtSTValor)
        e->clear();
    mCodigoAliquota = -1;
}

void frmProcessamento::cmdOk_Click()
{
    // Saves the four boxes as one aliquot: an update of the selected one if mCodigoAliquota is at
    // least 1, otherwise a new row. It writes to the database at once, independently of the
    // window's own save.
    if (!exigeDireito(*this, QStringLiteral("A")))
        return;
    if (!con() || mCodigoDoacao < 1)
        return;
    static const char *const mensagens[] = {"Volume de DMSO inválido!", "Volume de Coleta inválido!",
                                            "Volume Final inválido!", "Células CD34 inválido!"};
    // One reading for the check and the write: a value refused here is never
    // stored as something else.
    double v[4];
    // The test also fills v, so after the loop the four numbers are known to be readable and above
    // 0. The first bad box is reported by the message at the same index.
    for (int i = 0; i < 4; ++i)
        if (!NumeroDigitado(txtSTValor[i]->text(), &v[i]) || v[i] <= 0) {
            informa(QString::fromUtf8(mensagens[i]));
            return;
        }
    DbConnection &db = *con();
    QVariantList valores{v[0], v[1], v[2], v[3]};
    QString sql;
    // An aliquot's values as loaded, written only where changed here and
    // never over what another workstation stored since.
    GuardaDoLido::Escrita aliquota(QStringLiteral("BOLSA_ESTOQUE"), {QStringLiteral("CODIGO"), QStringLiteral("DOACAO")},
                                   {mCodigoAliquota, mCodigoDoacao});
    if (mCodigoAliquota >= 1) {
        // The four entries are the values read at load, in the order of the columns below. If the
        // code is not found, four nulls stand in for them.
        const QVariantList lidos = mAliquotasLidas.value(mCodigoAliquota, QVariantList(4));
        static const char *const colunas[] = {"VOLUME_DMSO", "VOLUME_COLETA", "VOLUME", "CELULAS_CD34"};
        static const char *const nomes[] = {"Volume de DMSO", "Volume de coleta", "Volume final", "Células CD34"};
        for (int i = 0; i < 4; ++i)
            aliquota.poe(QLatin1String(colunas[i]), lidos.value(i), v[i], QString::fromUtf8(nomes[i]));
    } else {
        // A new aliquot needs the CPH component for its type and its days of validity, and the
        // donation's date to count them from. Both are checked before the transaction is opened.
        RecordsetPtr cph = db.openRecordset(QStringLiteral(
            "SELECT CODIGO, PRAZO_VALIDADE FROM COMPONENTE_SANGUINEO WHERE SIGLA LIKE 'CPH' ORDER BY CODIGO"));
        const QDate data = mRsDoacao ? mRsDoacao->value(QStringLiteral("DATA")).toDate() : QDate();
        if (!cph || cph->Eof()) {
            informa(QStringLiteral("Componente de alíquota (CPH) não cadastrado!"));
            return;
        }
        if (!data.isValid()) {
            informa(QStringLiteral("Data da doação não informada!"));
            return;
        }
        cph->MoveFirst();
        sql = QStringLiteral("INSERT INTO BOLSA_ESTOQUE (DOACAO,COMPONENTE_SANGUINEO,VOLUME_DMSO,VOLUME_COLETA,VOLUME,"
                             "CELULAS_CD34,VENCIMENTO) VALUES (?,?,?,?,?,?,?)");
        // Expiry is the donation's date plus the component's validity: collected on day 10 with 5
        // days of validity, it expires on day 15. The order of the values must follow the column
        // list of the INSERT.
        valores = {mCodigoDoacao, cph->value(0).toInt(), v[0], v[1], v[2], v[3],
                   data.addDays(cph->value(1).toInt())};
    }
    // The aliquot and the count of units go together.
    QString erro;
    int linhas = 0;
    bool ok = db.BeginTrans();
    if (ok && mCodigoAliquota >= 1) {
        // The guarded write has several ways to fail. Only a row that no longer exists gets its
        // text here; for the others the text that grava() left in erro is used, or the
        // connection's last error if it is empty.
        switch (aliquota.grava(db, &erro)) {
        case GuardaDoLido::Escrita::Gravada: break;
        case GuardaDoLido::Escrita::Alterada:
        case GuardaDoLido::Escrita::Falhou: ok = false; break;
        case GuardaDoLido::Escrita::Inexistente:
            ok = false;
            erro = QStringLiteral("A bolsa foi excluída em outra estação de trabalho.");
            break;
        }
    } else if (ok) {
        // The insert must have added exactly one row to count as done.
        ok = db.Execute(sql, valores, &linhas) && linhas == 1;
    }
    // Recounts in the database instead of adding one to the label, so aliquots written by other
    // stations are included. The components are marked within the same transaction, and a failure
    // in either step undoes the aliquot too.
    ok = ok
        && db.Execute(QStringLiteral("UPDATE PROCESSAMENTO SET SANGUE_TOTAL_UDS=(SELECT COUNT(*) FROM BOLSA_ESTOQUE "
                                     "WHERE DOACAO=?) WHERE DOACAO=?"),
                      {mCodigoDoacao, mCodigoDoacao})
        && AutoExclusao::marcaComponentes(db, mCodigoDoacao);
    if (!ok && erro.isEmpty())
        erro = db.lastError();
    if (ok && !db.CommitTrans()) {
        ok = false;
        erro = db.lastError();
    }
    if (!ok) {
        // Tested first because the failure may have been BeginTrans itself, in which case there is
        // nothing to roll back.
        if (db.inTransaction())
            db.RollbackTrans();
        informa(QStringLiteral("Não foi possível atualizar as Bolsas!") + (erro.isEmpty() ? QString() : QLatin1Char('\n') + erro));
        return;
    }
    // Reads everything again, which also renews the values that the next guarded update is
    // compared with.
    CarregaAliquotas();
}

void frmProcessamento::cmdExcluir_Click()
{
    if (!exigeDireito(*this, QStringLiteral("A")))
        return;
    // An aliquot has to be clicked in the grid first; there is no deletion by typed values.
    if (mCodigoAliquota <= 0) {
        Mensagens::show(this, QMessageBox::Information, QStringLiteral("Exclusão de bolsas processadas"),
                        QStringLiteral("Selecione uma bolsa para excluir!"));
        return;
    }
    if (Mensagens::show(this, QMessageBox::Question, QStringLiteral("Exclusão de bolsas"),
                        QStringLiteral("Deseja excluir a bolsa com Volume DSMO igual a ") + txtSTValor[0]->text()
                            + QStringLiteral("?"),
                        QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        != QMessageBox::Yes)
        return;
    DbConnection &db = *con();
    int linhas = 0;
    // A released or moved aliquot stays.
    bool ok = db.BeginTrans()
        && db.Execute(QStringLiteral("DELETE FROM BOLSA_ESTOQUE WHERE CODIGO=? AND DOACAO=? AND "
                                     "COALESCE(CONFERENCIA1,0)<=0 AND COALESCE(CONFERENCIA2,0)<=0 AND NOT EXISTS "
                                     "(SELECT 1 FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE BM_BE WHERE BM_BE.BOLSA_ESTOQUE=?)"),
                      {mCodigoAliquota, mCodigoDoacao, mCodigoAliquota}, &linhas)
        && linhas == 1
        && db.Execute(QStringLiteral("UPDATE PROCESSAMENTO SET SANGUE_TOTAL_UDS=(SELECT COUNT(*) FROM BOLSA_ESTOQUE "
                                     "WHERE DOACAO=?) WHERE DOACAO=?"),
                      {mCodigoDoacao, mCodigoDoacao})
        && db.CommitTrans();
    if (!ok) {
        if (db.inTransaction())
            db.RollbackTrans();
        informa(QStringLiteral("Não foi possível excluir a bolsa!"));
        return;
    }
    mCodigoAliquota = -1;
    for (QLineEdit *e : txtSTValor)
        e->clear();
    CarregaAliquotas();
}

// --- component labels ----------------------------------------------------

void frmProcessamento::Imprimir(bool loImprime)
{
    // Prints or previews one label for each stored component of the donation. It works from the
    // database and not from the boxes, so weights typed but not yet saved do not appear.
    if (!con() || mCodigoDoacao < 1)
        return;
    // The order of the columns matters, because they are read by number below: 0 code, 1 to 5 the
    // label's texts and values, 6 category, 7 and 8 the donor's registration.
    const QString sql = QStringLiteral(
        "SELECT BOLSA_ESTOQUE.CODIGO, CS.DESCRICAO, BOLSA.ANTI_COAGULANTE, BOLSA_ESTOQUE.VOLUME, CS.ARMAZENAMENTO, "
        "BOLSA_ESTOQUE.VENCIMENTO, DOACAO.CATEGORIA, DOADOR.CODIGO_NR, DOADOR.CODIGO_ANO  "
        "FROM BOLSA_ESTOQUE INNER JOIN COMPONENTE_SANGUINEO CS ON CS.CODIGO=BOLSA_ESTOQUE.COMPONENTE_SANGUINEO "
        "INNER JOIN ((DOACAO INNER JOIN DOADOR ON DOADOR.CODIGO=DOACAO.DOADOR) INNER JOIN (COLETA INNER JOIN BOLSA ON "
        "COLETA.BOLSA=BOLSA.CODIGO)ON COLETA.DOACAO=DOACAO.CODIGO) ON DOACAO.CODIGO=BOLSA_ESTOQUE.DOACAO "
        "WHERE BOLSA_ESTOQUE.DOACAO =? ORDER BY BOLSA_ESTOQUE.CODIGO");
    RecordsetPtr rs = con()->openRecordset(sql, {mCodigoDoacao});
    if (!rs) {
        Mensagens::show(this, QMessageBox::Information, QStringLiteral("Acesso a registros"),
                        QStringLiteral("Falha de leitura de registros!\nSQL=") + sql + QLatin1Char('\n')
                            + con()->lastError());
        return;
    }
    if (rs->RecordCount() == 0) {
        informa(QStringLiteral("Não existem dados para a impressão!"));
        return;
    }
    using namespace FieldTypes;
    // A recordset in memory with the fields of the label. CODIGO is text here, because it receives
    // the encoded bar code and not the number.
    RecordsetPtr etiquetas = Recordset::create({{QStringLiteral("DESCRICAO"), adVarChar, 80},
                                                {QStringLiteral("ANTI_COAGULANTE"), adVarChar, 40},
                                                {QStringLiteral("VOLUME"), adDouble, 0},
                                                {QStringLiteral("ARMAZENAMENTO"), adVarChar, 40},
                                                {QStringLiteral("VENCIMENTO"), adDBDate, 0},
                                                {QStringLiteral("CODIGO"), adVarChar, 20},
                                                {QStringLiteral("CATEGORIA"), adVarChar, 50}});
    for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext()) {
        etiquetas->AddNew();
        // Query columns 1 to 5 go to label fields 0 to 4, as the code in column 0 is handled
        // separately.
        for (int c = 1; c <= 5; ++c)
            etiquetas->setValue(c - 1, rs->value(c));
        // The code is padded with zeros to six digits before it is encoded: 42 becomes "000042".
        // Longer codes are kept whole.
        etiquetas->setValue(5, Code128B(QStringLiteral("%1").arg(rs->value(0).toLongLong(), 6, 10, QLatin1Char('0'))));
        QString categoria = QStringLiteral("Registro: ") + RegistroDoador::texto(rs->value(7), rs->value(8));
        // Only an autologous or a specific-use donation shows its category;
        // an empty one adds nothing.
        const QString cat = rs->value(6).toString();
        if (cat.contains(QStringLiteral("Autóloga")) || cat.contains(QStringLiteral("Específica")))
            categoria += QStringLiteral(" - Categoria: ") + cat.toUpper();
        etiquetas->setValue(6, categoria);
        etiquetas->Update();
    }
    Report report;
    if (!report.load(QStringLiteral("crpEtiquetaProComponente"))) {
        informa(report.errorString());
        return;
    }
    report.setDataSource(etiquetas);
    report.setTitle(QStringLiteral("Etiquetas do ") + caption);
    FrameServices *frame = FrameServices::instance();
    // loImprime true sends the labels straight to the printer, false opens the preview. Without a
    // frame there is no chosen printer and null is passed.
    outputReport(report, loImprime ? ReportOutput::Direct : ReportOutput::Preview, this,
                 frame ? frame->impressora() : nullptr);
}
