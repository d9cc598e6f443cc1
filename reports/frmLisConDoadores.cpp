/*
 * Builds a call-up list of donors from the filters in the window and gives it out as a printed
 * report or as a CSV file of names and phones. Both outputs take the same path: ValidaDados turns
 * the boxes into a Valores, doadores chooses and runs the SQL built on clausulas, and filtra keeps
 * the positions of the rows whose donors the interval rules let through. The quantity asked for
 * limits the rows read, before filtra, so the output can hold fewer donors.
 */
#include "reports/frmLisConDoadores.h"
#include "controls/FechaComEscape.h"
#include "controls/ExigeDireito.h"

#include "controls/ConsultaEmEspera.h"
#include "controls/DataCombo.h"
#include "controls/SelectData.h"
#include "donation/Elegibilidade.h"
#include "platform/Cp1252.h"
#include "platform/report/Report.h"
#include "reports/PeriodoDatas.h"
#include "session/Conexao.h"
#include "session/FrameServices.h"
#include "session/Mensagens.h"
#include "session/RunState.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSaveFile>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString kChave = QStringLiteral("mnuFerLisConDoadores");
const QString kSemDados = QStringLiteral("Não existem dados para o(s) filtro(s) selecionado(s)!");

/** A box holding a whole number (or nothing): its value, 0 when empty. */
bool inteiro(const QLineEdit *caixa, int *valor)
{
    const QString t = caixa->text().trimmed();
    if (t.isEmpty()) {
        *valor = 0;
        return true;
    }
    // One to six digits and nothing else: a sign, a decimal comma or a seventh digit is refused,
    // and 999999, the largest value let in, is well within an int.
    static const QRegularExpression digitos(QStringLiteral("^\\d{1,6}$"));
    if (!digitos.match(t).hasMatch())
        return false;
    *valor = t.toInt();
    return true;
}

/** The call-up's count of donations in words, by the numbers typed:
 *  "doação no último" / "doações nos últimos", and "ano" / "anos". */
QString doacoesNosUltimos(const QString &doacoes, const QString &anos)
{
    // The noun follows the donations and the ending follows the years, so 3 and 1 give "doações no
    // último" and 1 and 2 give "doação nos últimos". An empty box converts to 0 and takes the
    // plural.
    return QStringLiteral("%1 %2").arg(doacoes.trimmed().toInt() == 1 ? QStringLiteral("doação")
                                                                        : QStringLiteral("doações"),
                                       anos.trimmed().toInt() == 1 ? QStringLiteral("no último")
                                                                   : QStringLiteral("nos últimos"));
}

QString anosEmPalavras(const QString &anos)
{
    return anos.trimmed().toInt() == 1 ? QStringLiteral("ano") : QStringLiteral("anos");
}

} // namespace

// The filters as ValidaDados read them from the window. A 0 or an empty text or list means that
// the filter is not set, except for qtde, which must be above zero. The codes in cidade and tipo
// come from the bound column of their combos.
struct frmLisConDoadores::Valores
{
    int qtde = 0;
    int cidade = 0;
    int idade0 = 0;
    int idade1 = 0;
    int tipo = 0;
    // doacoes is the minimum number of donations and anos the period they must fall in; one
    // without the other is refused.
    int doacoes = 0;
    int anos = 0;
    QString sexo;
    QStringList iniciais;
};

frmLisConDoadores::frmLisConDoadores(QWidget *parent)
    : DataWindow(parent), mEspera(new ConsultaEmEspera(this))
{
    setObjectName(QStringLiteral("frmLisConDoadores"));
    setWindowTitle(QStringLiteral("Lista de Convocação de Doadores"));
    setChavePermissao(kChave);
    defineComandos({DocCommand::Imprimir});
    FechaComEscape(this);
    setEnterAvanca(true);

    auto *raiz = new QVBoxLayout(this);
    auto *filtros = new QFormLayout;
    txtQtde = new QLineEdit(QStringLiteral("100"), this);
    txtQtde->setObjectName(QStringLiteral("txtQtde"));
    filtros->addRow(QStringLiteral("Quantidade de doadores"), txtQtde);

    datCidade = new SelectData(this);
    datCidade->setObjectName(QStringLiteral("datCidade"));
    dcbCidade = new DataCombo(this);
    dcbCidade->setObjectName(QStringLiteral("dcbCidade"));
    filtros->addRow(QStringLiteral("Cidade do doador"), dcbCidade);

    auto *idades = new QHBoxLayout;
    for (int i = 0; i < 2; ++i) {
        txtIdade[i] = new QLineEdit(this);
        txtIdade[i]->setObjectName(QStringLiteral("txtIdade%1").arg(i));
    }
    idades->addWidget(txtIdade[0]);
    idades->addWidget(new QLabel(QStringLiteral("e"), this));
    idades->addWidget(txtIdade[1]);
    filtros->addRow(QStringLiteral("Idade entre:"), idades);

    chkClubeDoador = new QCheckBox(QStringLiteral("Clube do Doador"), this);
    chkClubeDoador->setObjectName(QStringLiteral("chkClubeDoador"));
    filtros->addRow(QString(), chkClubeDoador);

    cboSexo = new QComboBox(this);
    cboSexo->setObjectName(QStringLiteral("cboSexo"));
    // The blank first entry lets the user take back a choice: ValidaDados reads both it and the
    // initial state without a selection as no filter.
    cboSexo->addItems({QString(), QStringLiteral("Feminino"), QStringLiteral("Masculino")});
    cboSexo->setCurrentIndex(-1);
    filtros->addRow(QStringLiteral("Sexo do doador"), cboSexo);

    datTipoSanguineo = new SelectData(this);
    datTipoSanguineo->setObjectName(QStringLiteral("datTipoSanguineo"));
    dcbTipoSanguineo = new DataCombo(this);
    dcbTipoSanguineo->setObjectName(QStringLiteral("dcbTipoSanguineo"));
    filtros->addRow(QStringLiteral("Tipo sanguíneo do doador"), dcbTipoSanguineo);

    auto *quadroDoacoes = new QGroupBox(QStringLiteral("Número de doações"), this);
    auto *doacoes = new QHBoxLayout(quadroDoacoes);
    // Both boxes are made before either is connected below, because txtDoacoes_Change reads the
    // two together.
    for (int i = 0; i < 2; ++i) {
        txtDoacoes[i] = new QLineEdit(quadroDoacoes);
        txtDoacoes[i]->setObjectName(QStringLiteral("txtDoacoes%1").arg(i));
    }
    for (int i = 0; i < 2; ++i) {
        lblDoacoes[i] = new QLabel(quadroDoacoes);
        lblDoacoes[i]->setObjectName(QStringLiteral("lblDoacoes%1").arg(i));
        doacoes->addWidget(txtDoacoes[i]);
        doacoes->addWidget(lblDoacoes[i]);
        connect(txtDoacoes[i], &QLineEdit::textChanged, this, &frmLisConDoadores::txtDoacoes_Change);
    }
    // No text has changed yet, so the labels get their first wording from this direct call. It has
    // to come after the loop, since it writes to both labels.
    txtDoacoes_Change();
    filtros->addRow(quadroDoacoes);

    lisInicial = new QListWidget(this);
    lisInicial->setObjectName(QStringLiteral("lisInicial"));
    QStringList entradas{QStringLiteral("Todos")};
    for (char c = 'A'; c <= 'Z'; ++c)
        entradas << QString(QLatin1Char(c));
    for (const QString &e : entradas) {
        auto *item = new QListWidgetItem(e, lisInicial);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    filtros->addRow(QStringLiteral("Inicial do Nome"), lisInicial);
    raiz->addLayout(filtros);

    auto *csv = new QGroupBox(QStringLiteral("Arquivo CSV"), this);
    auto *gc = new QVBoxLayout(csv);
    auto *linha = new QHBoxLayout;
    // The label is also where the target path is kept: cmdGravarCSV_Click writes to the path shown
    // here. This starting name has no folder, which is how the first run knows that it must ask
    // for one.
    labArquivo = new QLabel(QStringLiteral("Doadores.csv"), csv);
    labArquivo->setObjectName(QStringLiteral("labArquivo"));
    cmdArquivo = new QPushButton(QStringLiteral("..."), csv);
    cmdArquivo->setObjectName(QStringLiteral("cmdArquivo"));
    linha->addWidget(labArquivo, 1);
    linha->addWidget(cmdArquivo);
    gc->addLayout(linha);
    gc->addWidget(new QLabel(
        QStringLiteral("O arquivo gravado contém o Nome e o Telefone disponível (Celular, Casa ou Trabalho)"), csv));
    cmdGravarCSV = new QPushButton(QStringLiteral("Gravar dados da seleção em arquivo CSV "), csv);
    cmdGravarCSV->setObjectName(QStringLiteral("cmdGravarCSV"));
    labProgresso = new QLabel(csv);
    labProgresso->setObjectName(QStringLiteral("labProgresso"));
    // A long path shows in part (whole in the tip) rather than widen the window.
    for (QLabel *l : {labArquivo, labProgresso})
        l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    labProgresso->hide();
    pgbFile = new QProgressBar(csv);
    pgbFile->setObjectName(QStringLiteral("pgbFile"));
    pgbFile->hide();
    gc->addWidget(cmdGravarCSV);
    gc->addWidget(labProgresso);
    gc->addWidget(pgbFile);
    raiz->addWidget(csv);

    // The sources get their connection here, ahead of the two Refresh calls below.
    if (gConexao) {
        datCidade->setConexao(gConexao->Ativa());
        datTipoSanguineo->setConexao(gConexao->Ativa());
    }
    dcbCidade->setRowSource(datCidade, QStringLiteral("CIDADE"));
    dcbCidade->setListField(QStringLiteral("CIDADE"));
    dcbCidade->setBoundColumn(QStringLiteral("CODIGO"));
    dcbTipoSanguineo->setRowSource(datTipoSanguineo, QStringLiteral("TIPO_SANGUINEO"));
    dcbTipoSanguineo->setListField(QStringLiteral("TIPO_SANGUINEO"));
    dcbTipoSanguineo->setBoundColumn(QStringLiteral("CODIGO"));
    datCidade->Refresh();
    datTipoSanguineo->Refresh();
    // The combos start with nothing chosen, which ValidaDados turns into code 0, no filter.
    dcbCidade->setCurrentIndex(-1);
    dcbTipoSanguineo->setCurrentIndex(-1);

    // Connected after the rows were given their unticked state, so that filling the list does not
    // run the handler.
    connect(lisInicial, &QListWidget::itemChanged, this,
            [this](QListWidgetItem *item) { lisInicial_ItemCheck(lisInicial->row(item)); });
    connect(cmdArquivo, &QPushButton::clicked, this, &frmLisConDoadores::cmdArquivo_Click);
    connect(cmdGravarCSV, &QPushButton::clicked, this, &frmLisConDoadores::cmdGravarCSV_Click);
}

frmLisConDoadores::~frmLisConDoadores() = default;

void frmLisConDoadores::aoAtivar()
{
    PermissaoAbrirComoNovo(kChave);
}

void frmLisConDoadores::mensagem(const QString &texto)
{
    Mensagens::show(this, QMessageBox::Information, windowTitle(), texto);
}

// Gives the birth dates for an age range; clausulas takes the start as excluded and the end as
// included. For ages 18 to 30 the range runs from 31 years before today to 18 years before today:
// a donor who turns 31 today is left out and one who turns 18 today is taken.
void frmLisConDoadores::faixaNascimento(int menor, int maior, const QDate &hoje, QDate *de, QDate *ate)
{
    // Whole ages: someone aged maior is born after today minus maior+1 years.
    *de = hoje.addYears(-(maior + 1));
    *ate = hoje.addYears(-menor);
}

QString frmLisConDoadores::campoCsv(const QString &valor)
{
    // A cell a spreadsheet would run as a formula is kept as text; a
    // spreadsheet skips a leading tab or carriage return before a formula.
    static const QString formula = QStringLiteral("=+-@\t\r");
    // The emptiness test must come first, because front() may not be called on an empty string. A
    // phone typed as +55 also starts with one of these characters and is written as '+55.
    const QString texto = !valor.isEmpty() && formula.contains(valor.front()) ? QLatin1Char('\'') + valor : valor;
    if (!texto.contains(QLatin1Char(',')) && !texto.contains(QLatin1Char('"')) && !texto.contains(QLatin1Char('\n'))
        && !texto.contains(QLatin1Char('\r')))
        return texto;
    QString v = texto;
    // The inner quotes are doubled before the outer pair is added, or the outer pair would be
    // doubled too: a"b becomes "a""b". The apostrophe was put in earlier, so it ends up inside the
    // quotes.
    v.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + v + QLatin1Char('"');
}

void frmLisConDoadores::lisInicial_ItemCheck(int index)
{
    if (mAtualizandoIniciais)
        return;
    mAtualizandoIniciais = true;
    if (index == 0) {
        const Qt::CheckState estado = lisInicial->item(0)->checkState();
        for (int i = 1; i < lisInicial->count(); ++i)
            lisInicial->item(i)->setCheckState(estado);
    } else {
        lisInicial->item(0)->setCheckState(Qt::Unchecked);
    }
    mAtualizandoIniciais = false;
}

bool frmLisConDoadores::ValidaDados(Valores &v)
{
    // Whole numbers only: these values go into the statement.
    if (!inteiro(txtQtde, &v.qtde) || v.qtde <= 0) {
        mensagem(QStringLiteral("Quantidade de doadores inválida!"));
        return false;
    }
    if (!inteiro(txtIdade[0], &v.idade0)) {
        mensagem(QStringLiteral("Idade inicial inválida!"));
        return false;
    }
    if (!inteiro(txtIdade[1], &v.idade1)) {
        mensagem(QStringLiteral("Idade final inválida!"));
        return false;
    }
    // Empty ages were read as 0. So 18 with an empty final age is refused, an empty initial age
    // with 30 means 0 to 30, and two empty boxes pass and set no age filter.
    if (v.idade1 < v.idade0) {
        mensagem(QStringLiteral("Intervalo de idades inválido!"));
        return false;
    }
    // The two numbers go together: 3 donations with no years give a sum of 3 and a product of 0
    // and are refused, while 0 and 0 pass as no filter.
    if (!inteiro(txtDoacoes[0], &v.doacoes) || !inteiro(txtDoacoes[1], &v.anos)
        || (v.doacoes + v.anos > 0 && v.doacoes * v.anos == 0)) {
        mensagem(QStringLiteral("Número de doações inconsistentes!"));
        return false;
    }
    v.cidade = dcbCidade->currentIndex() >= 0 ? dcbCidade->BoundText().toInt() : 0;
    v.tipo = dcbTipoSanguineo->currentIndex() >= 0 ? dcbTipoSanguineo->BoundText().toInt() : 0;
    v.sexo = cboSexo->currentIndex() > 0 ? cboSexo->currentText() : QString();
    v.iniciais.clear();
    if (lisInicial->item(0)->checkState() != Qt::Checked)
        for (int i = 1; i < lisInicial->count(); ++i)
            if (lisInicial->item(i)->checkState() == Qt::Checked)
                v.iniciais << lisInicial->item(i)->text();
    return true;
}

// Turns the filters into two sets of SQL conditions, those on the donor and those on his
// donations, each with its values in the order of its marks. They are kept apart because the
// statements place them at different points and sqlDoPeriodo uses the donation set twice. Each
// condition starts with AND, so it has to follow an existing WHERE.
frmLisConDoadores::Clausulas frmLisConDoadores::clausulas(const Valores &v) const
{
    Clausulas c;
    // Code 1 sets no city condition, just like 0. sentenca makes the same test and must change
    // along with this one, or the printed sentence would name a filter that was not applied.
    if (v.cidade > 1) {
        c.doador += QStringLiteral(" AND CIDADE.CODIGO=?");
        c.pDoador << v.cidade;
    }
    if (v.idade1 > 0) {
        QDate de, ate;
        faixaNascimento(v.idade0, v.idade1, QDate::currentDate(), &de, &ate);
        c.doador += QStringLiteral(" AND DOADOR.NASCIMENTO > ? AND DOADOR.NASCIMENTO <= ? ");
        c.pDoador << de << ate;
    }
    if (chkClubeDoador->isChecked())
        c.doador += QStringLiteral(" AND DOADOR.CLUBE_DOADOR<>0 ");
    if (!v.sexo.isEmpty()) {
        c.doador += QStringLiteral(" AND DOADOR.SEXO LIKE ? ");
        c.pDoador << v.sexo;
    }
    if (!v.iniciais.isEmpty()) {
        // One mark for each letter, so that A, B and C give IN (?,?,?) with three values in the
        // same order.
        QStringList marcas;
        for (const QString &letra : v.iniciais) {
            marcas << QStringLiteral("?");
            c.pDoador << letra;
        }
        c.doador += QStringLiteral(" AND LEFT(DOADOR.NOME,1) IN (") + marcas.join(QLatin1Char(',')) + QStringLiteral(") ");
    }
    // Codes from 1 to 98 filter; 0, 99 and above leave the blood type open, and sentenca follows
    // the same limits.
    if (v.tipo > 0 && v.tipo < 99) {
        c.doacao += QStringLiteral(" AND DOACAO.TIPO_SANGUINEO=?");
        c.pDoacao << v.tipo;
    }
    if (v.doacoes > 0) {
        const QDate hoje = QDate::currentDate();
        c.doacao += QStringLiteral(" AND DOACAO.DATA BETWEEN ? AND ? ");
        // A year counts as 365 days, leap years or not: 2 years reach back 730 days from today.
        // BETWEEN takes in both end dates.
        c.pDoacao << hoje.addDays(-365 * qint64(v.anos)) << hoje;
    }
    return c;
}

namespace {

/** A donor's counted donations (a collection with a bag label, a rejection
 *  cause of state code "00") that pass the donation filters, read by his own
 *  key. */
QString contagem(const QString &filtrosDoacao)
{
    // The subquery refers to DOADOR.CODIGO of the statement around it, so it fits only where
    // DOADOR is being read. The filters bring their own marks, and the caller must bind their
    // values at the place where this text stands.
    return QStringLiteral("(SELECT COUNT(*) FROM DOACAO INNER JOIN COLETA ON DOACAO.CODIGO=COLETA.DOACAO "
                          "INNER JOIN CAUSA_REJEICAO ON CAUSA_REJEICAO.CODIGO=DOACAO.CAUSA_REJEICAO "
                          "WHERE DOACAO.DOADOR=DOADOR.CODIGO AND CAUSA_REJEICAO.CODIGO_SHT='00' "
                          "AND NOT COLETA.ETIQUETA_BOLSA IS NULL")
           + filtrosDoacao + QLatin1Char(')');
}

/** The donors with at least a minimum of donations of any kind that pass
 *  the donation filters: those who may have that many counted ones. The
 *  donations of the filters' period are read once, through their date's
 *  index, and grouped by a sort ("+ 0": grouped along the donor's index,
 *  every donation's entry would be walked), their collections and causes
 *  left to the few donors that remain. */
QString candidatos(const QString &filtrosDoacao)
{
    // WHERE 1=1 gives the filters, which start with AND, something to follow. The marks are those
    // of the filters and then the minimum.
    return QStringLiteral("(SELECT DOACAO.DOADOR + 0 AS DOADOR FROM DOACAO WHERE 1=1") + filtrosDoacao
           + QStringLiteral(" GROUP BY 1 HAVING COUNT(*) >= ?) CANDIDATOS");
}

/** The donors joined to their city's register, the donors leading: joined
 *  inner, the engine read the city first, then every donor of it through
 *  the city's index. A donor whose city is not in the register stays out. */
const QString kDoadorComCidade = QStringLiteral("LEFT JOIN CIDADE ON CIDADE.CODIGO=DOADOR.CIDADE WHERE "
                                                "CIDADE.CODIGO IS NOT NULL");

// The columns shared by both list statements, ending in a comma because the donation count is
// appended right after them. The CASE replaces a null phone, so the rows carry no null in those
// three columns.
QString colunasDaLista(bool csv)
{
    const QString vazio = csv ? QStringLiteral("''") : QStringLiteral("' '");
    QString colunas = QStringLiteral("DOADOR.NOME AS DOADOR,");
    for (const char *fone : {"FONE_COMERCIAL", "FONE_RESIDENCIAL", "FONE_CELULAR"})
        colunas += QStringLiteral("CASE WHEN DOADOR.%1 IS NULL THEN %2 ELSE DOADOR.%1 END AS %1,")
                       .arg(QLatin1String(fone), vazio);
    // The printed list has the city as its fifth column and the CSV leaves it out. Imprimir copies
    // the first five columns by position, so their order must match the columns of the report's
    // rows.
    colunas += csv ? QStringLiteral("SEXO AS SEXO,DOADOR.CODIGO AS CODIGO,")
                   : QStringLiteral("CIDADE.NOME AS CIDADE,SEXO AS SEXO,DOADOR.CODIGO AS CODIGO,");
    return colunas;
}

QString ordemDaLista(bool csv)
{
    // The numbers are column positions: the CSV has six columns before the count and the printed
    // list seven, the city being the extra one. A column added to or taken from colunasDaLista
    // changes these lists too.
    return csv ? QStringLiteral("ORDER BY 1,2,3,4,5,6") : QStringLiteral("ORDER BY 1,2,3,4,5,6,7");
}

} // namespace

QString frmLisConDoadores::sqlUltimoNome(const Valores &v, QVariantList &p) const
{
    const Clausulas c = clausulas(v);
    // The values follow the marks in the text: the quantity, the donor conditions, the donation
    // conditions inside the count and then the minimum. With no minimum asked for, qMax still
    // demands one counted donation.
    p = QVariantList{v.qtde} + c.pDoador + c.pDoacao + QVariantList{qMax(1, v.doacoes)};
    // Down the name index: the walk stops at the qtde-th donor that has
    // enough counted donations.
    return QStringLiteral("SELECT FIRST (?) DOADOR.NOME FROM DOADOR ") + kDoadorComCidade + c.doador
           + QStringLiteral(" AND ") + contagem(c.doacao) + QStringLiteral(" >= ? ORDER BY DOADOR.NOME");
}

QString frmLisConDoadores::montaSql(const Valores &v, bool csv, const QVariant &ultimoNome, QVariantList &p) const
{
    const Clausulas c = clausulas(v);
    // One row per donor with at least one counted donation (at least the
    // minimum asked for), first qtde in the order of its columns; only the
    // donors named up to the qtde-th qualifying name can be among them.
    p = QVariantList{v.qtde} + c.pDoacao + c.pDoador + QVariantList{ultimoNome, qMax(1, v.doacoes)};
    // The count is tested in the outer statement because its alias cannot be used in the WHERE
    // beside it, and the alias is quoted because COUNT is an SQL word. The name limit uses <= and
    // so lets in all namesakes of the last donor; the outer FIRST then cuts the surplus by the
    // remaining columns. If 2 are asked for and the names are Ana, Bia and Bia, all three reach
    // the outer statement and two leave it.
    return QStringLiteral("SELECT FIRST (?) SKIP 0 * FROM (SELECT ") + colunasDaLista(csv) + contagem(c.doacao)
           + QStringLiteral(" AS \"COUNT\" FROM DOADOR ") + kDoadorComCidade + c.doador
           + QStringLiteral(" AND DOADOR.NOME <= ?) WHERE \"COUNT\" >= ? ") + ordemDaLista(csv);
}

// Builds the list when a minimum of donations in a period is set; doadores calls it only with
// doacoes above zero. The donation values are bound twice, first for the count in the column list
// and then for the candidates.
QString frmLisConDoadores::sqlDoPeriodo(const Valores &v, bool csv, QVariantList &p) const
{
    const Clausulas c = clausulas(v);
    // Each candidate's donations counted as the list counts them. Joined
    // inner, the candidates' count was checked only after every grouped
    // donor had been joined to his row: left, it drops them first.
    p = QVariantList{v.qtde} + c.pDoacao + c.pDoacao + QVariantList{v.doacoes} + c.pDoador + QVariantList{v.doacoes};
    // Being a candidate is not enough. With a minimum of 3, a donor with 4 donations in the period
    // of which 2 count passes the candidates' test, but the outer test on "COUNT" drops him.
    return QStringLiteral("SELECT FIRST (?) SKIP 0 * FROM (SELECT ") + colunasDaLista(csv) + contagem(c.doacao)
           + QStringLiteral(" AS \"COUNT\" FROM ") + candidatos(c.doacao)
           + QStringLiteral(" LEFT JOIN DOADOR ON DOADOR.CODIGO=CANDIDATOS.DOADOR ") + kDoadorComCidade + c.doador
           + QStringLiteral(") WHERE \"COUNT\" >= ? ") + ordemDaLista(csv);
}

// Runs one statement and has three outcomes: the rows, null with *cancelada set after a cancel, or
// null with the reason in mErroLeitura after a failure. The connection is used without a test, so
// the callers check gConexao and Ativa() before they get here.
RecordsetPtr frmLisConDoadores::le(const QString &sql, const QVariantList &p, bool *cancelada)
{
    RecordsetPtr rs;
    QString erro;
    switch (mEspera->executa(*gConexao->Ativa(), sql, p, &rs, &erro)) {
    case ConsultaEmEspera::Pronta:
        return rs;
    case ConsultaEmEspera::Cancelada:
        *cancelada = true;
        return nullptr;
    case ConsultaEmEspera::Falhou:
        break;
    }
    mErroLeitura = erro;
    return nullptr;
}

RecordsetPtr frmLisConDoadores::doadores(const Valores &v, bool csv, bool *cancelada)
{
    *cancelada = false;
    // An error left by an earlier run must not show up in this run's message.
    mErroLeitura.clear();
    QVariantList p;
    // With a period, its donations are few beside the donors: counted once,
    // rather than each donor's in name order until enough qualify (most
    // would not). Without one, nearly every donor qualifies and the walk
    // down the names stops soon.
    if (v.doacoes > 0)
        return le(sqlDoPeriodo(v, csv, p), p, cancelada);
    // le takes p by reference, so it sees the values that the statement's builder has just put
    // there. The second builder assigns p afresh, which lets one list serve both statements.
    const RecordsetPtr nomes = le(sqlUltimoNome(v, p), p, cancelada);
    if (!nomes)
        return nomes;
    // Stays null when no donor qualifies. Comparing a name with null is never true in SQL, so the
    // second statement then returns no rows, and the callers report that there is no data rather
    // than a failure.
    QVariant ultimo;
    if (nomes->RecordCount() > 0) {
        // The last row is the qtde-th name, or the last qualifying one if there are fewer: with
        // 100 asked for and 40 found, the limit is the 40th name and all 40 come through.
        nomes->MoveLast();
        ultimo = nomes->value(0);
    }
    return le(montaSql(v, csv, ultimo, p), p, cancelada);
}

// Describes the filters in one sentence for the report's comment. Its conditions repeat those of
// clausulas, so a filter added there needs its part here.
QString frmLisConDoadores::sentenca(const Valores &v) const
{
    // Singular or plural by the numbers typed, never "doação(ões)".
    const bool umSo = txtQtde->text().trimmed().toInt() == 1;
    QStringList partes;
    if (v.cidade > 1)
        partes << QStringLiteral("de ") + dcbCidade->currentText();
    if (v.idade1 > 0)
        partes << QStringLiteral("com idade entre ") + txtIdade[0]->text() + QStringLiteral(" e ") + txtIdade[1]->text();
    if (chkClubeDoador->isChecked())
        partes << (umSo ? QStringLiteral("pertencente ao Clube do Doador")
                        : QStringLiteral("pertencentes ao Clube do Doador"));
    if (!v.sexo.isEmpty())
        partes << QStringLiteral("do sexo ") + v.sexo.toLower();
    if (v.tipo > 0 && v.tipo < 99)
        partes << QStringLiteral("de tipo sanguíneo ") + dcbTipoSanguineo->currentText();
    if (v.doacoes > 0) {
        // "no último ano", never "no último 1 ano".
        const QString anos = txtDoacoes[1]->text().trimmed();
        // Typed as 3 and 1 this reads "com o mínimo de 3 doações no último ano"; as 1 and 2, "com
        // o mínimo de 1 doação nos últimos 2 anos".
        partes << QStringLiteral("com o mínimo de ") + txtDoacoes[0]->text().trimmed() + QLatin1Char(' ')
                      + doacoesNosUltimos(txtDoacoes[0]->text(), anos) + QLatin1Char(' ')
                      + (anos.toInt() == 1 ? QString() : anos + QLatin1Char(' ')) + anosEmPalavras(anos);
    }
    if (!v.iniciais.isEmpty()) {
        QStringList q;
        for (const QString &l : v.iniciais)
            q << QLatin1Char('\'') + l + QLatin1Char('\'');
        partes << QStringLiteral("com as iniciais ") + q.join(QStringLiteral(", "));
    }
    QString s = umSo ? QStringLiteral("Relação com o primeiro doador")
                     : QStringLiteral("Relação com os ") + txtQtde->text().trimmed() + QStringLiteral(" primeiros doadores");
    // The parts are joined by commas after the opening words, as in "Relação com os 100 primeiros
    // doadores do sexo feminino, com as iniciais 'A', 'B'". With no filter set, the opening words
    // stand alone.
    if (!partes.isEmpty())
        s += QLatin1Char(' ') + partes.join(QStringLiteral(", "));
    return s;
}

void frmLisConDoadores::txtDoacoes_Change()
{
    lblDoacoes[0]->setText(doacoesNosUltimos(txtDoacoes[0]->text(), txtDoacoes[1]->text()));
    lblDoacoes[1]->setText(anosEmPalavras(txtDoacoes[1]->text()));
}

// Goes through the rows and collects the positions, counted from 1, of the donors who may be
// called; the callers return to those rows with setAbsolutePosition. On false the walk stopped
// early and mantidas may hold only part of the donors, so it must not be used.
bool frmLisConDoadores::filtra(const RecordsetPtr &rs, QList<int> &mantidas, QProgressBar *progresso)
{
    mantidas.clear();
    int posicao = 0;
    for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext()) {
        ++posicao;
        // Any value other than "Masculino", a missing one included, is judged by the MULHER_
        // rules.
        const QString prefixo = rs->value(QStringLiteral("SEXO")).toString() == QLatin1String("Masculino")
                                    ? QStringLiteral("HOMEM_")
                                    : QStringLiteral("MULHER_");
        const int doador = rs->value(QStringLiteral("CODIGO")).toInt();
        const int dias = Elegibilidade::FrequenciaDoacoes(QStringLiteral("INTERVALO"), doador);
        const int noAno = Elegibilidade::FrequenciaDoacoes(QStringLiteral("INTERVALO_ANO"), doador);
        // An unread count would pass the rule it should meet.
        if (dias < 0 || noAno < 0)
            return false;
        // The rule's name is put together from the sex and the interval, as in
        // HOMEM_INTERVALO_ANO, and is checked against this donor's own figure.
        const int anual = Elegibilidade::VerificaRestricao(prefixo + QStringLiteral("INTERVALO_ANO"), noAno);
        const int intervalo = Elegibilidade::VerificaRestricao(prefixo + QStringLiteral("INTERVALO"), dias);
        // A rule that cannot be read would let every donor through: stop at
        // its one message instead.
        if (anual < 0 || intervalo < 0)
            return false;
        // Both rules must answer 0 for the donor to stay; one restriction is enough to leave him
        // out.
        if (anual == 0 && intervalo == 0)
            mantidas << posicao;
        if (progresso)
            progresso->setValue(posicao);
    }
    return true;
}

void frmLisConDoadores::Imprimir(bool loImprime)
{
    Valores v;
    if (!ValidaDados(v) || !gConexao || !gConexao->Ativa())
        return;
    bool cancelada = false;
    const RecordsetPtr rs = doadores(v, false, &cancelada);
    if (!rs) {
        // A cancel was the user's own choice and needs no message.
        if (!cancelada)
            mensagem(QStringLiteral("Não foi possível ler os doadores!\n") + mErroLeitura);
        return;
    }
    QList<int> mantidas;
    if (!filtra(rs, mantidas, nullptr))
        return;
    if (mantidas.isEmpty()) {
        mensagem(kSemDados);
        return;
    }
    // The report reads a new set of rows made of the kept donors alone. Its five columns repeat
    // the first five of the statement in the same order, which the copy by index below depends on.
    RecordsetPtr linhas = Recordset::create({{QStringLiteral("DOADOR"), FieldTypes::adVarChar},
                                             {QStringLiteral("FONE_COMERCIAL"), FieldTypes::adVarChar},
                                             {QStringLiteral("FONE_RESIDENCIAL"), FieldTypes::adVarChar},
                                             {QStringLiteral("FONE_CELULAR"), FieldTypes::adVarChar},
                                             {QStringLiteral("CIDADE"), FieldTypes::adVarChar}});
    for (const int posicao : std::as_const(mantidas)) {
        rs->setAbsolutePosition(posicao);
        linhas->AddNew();
        for (int c = 0; c < 5; ++c)
            linhas->setValue(c, rs->value(c));
        linhas->Update();
    }
    const RecordsetPtr cabecalho = gConexao->Ativa()->openRecordset(
        QStringLiteral("SELECT NOME_FANTASIA, RAZAO_SOCIAL FROM CONFIGURACAO WHERE SISTEMA=?"),
        {int(gUnidade)});
    Report relatorio;
    if (!relatorio.load(QStringLiteral("crpConDoadores"))) {
        mensagem(relatorio.errorString());
        return;
    }
    relatorio.setDataSource(linhas, cabecalho);
    relatorio.prepare();
    relatorio.setComment(sentenca(v));
    if (!loImprime)
        relatorio.setAuthor(gUsuarioNome);
    SaidaRelatorio::emite(relatorio, loImprime, this, relatorio.Title());
}

// Asks for the CSV file's path and returns true once one is chosen. A name without a folder is
// first completed with the documents folder, or the home folder where that one does not exist.
bool frmLisConDoadores::escolheArquivo()
{
    FrameServices *frame = FrameServices::instance();
    QString arquivo = labArquivo->text();
    if (QFileInfo(arquivo).isRelative()) {
        // A folder that is there: the documents folder is named even where
        // it was never made.
        QString pasta = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        if (pasta.isEmpty() || !QFileInfo(pasta).isDir())
            pasta = QDir::homePath();
        arquivo = QDir::toNativeSeparators(QDir(pasta).filePath(arquivo));
    }
    if (!frame || !frame->DefineArquivo(QStringLiteral("Arquivo CSV"), arquivo, QStringLiteral("*.csv"), false))
        return false;
    // The label changes only after the choice is confirmed, so giving up keeps the earlier path.
    labArquivo->setText(arquivo);
    labArquivo->setToolTip(arquivo);
    return true;
}

void frmLisConDoadores::cmdArquivo_Click()
{
    escolheArquivo();
}

void frmLisConDoadores::cmdGravarCSV_Click()
{
    // The right is checked before anything in the window changes or any donor is read.
    if (!exigeDireito(*this, QStringLiteral("P")))
        return;
    cmdGravarCSV->setEnabled(false);
    labProgresso->hide();
    pgbFile->hide();
    // Enables the button again on whichever return ends the run. It is disabled meanwhile so that
    // a second click cannot start another run over this one.
    const auto fim = qScopeGuard([this] { cmdGravarCSV->setEnabled(true); });
    Valores v;
    if (!ValidaDados(v) || !gConexao || !gConexao->Ativa())
        return;
    // A name without a folder (the one the window opens with) would land
    // wherever the program runs: where the file goes is asked first.
    if (QFileInfo(labArquivo->text()).isRelative() && !escolheArquivo())
        return;
    labProgresso->setText(QStringLiteral("Filtrando os dados ..."));
    labProgresso->show();
    pgbFile->setValue(0);
    pgbFile->show();
    bool cancelada = false;
    const RecordsetPtr rs = doadores(v, true, &cancelada);
    if (!rs) {
        labProgresso->hide();
        pgbFile->hide();
        if (!cancelada)
            mensagem(QStringLiteral("Não foi possível ler os doadores!\n") + mErroLeitura);
        return;
    }
    // A QProgressBar whose minimum and maximum are both 0 shows a busy animation, so an empty
    // result still gets a maximum of 1.
    pgbFile->setMaximum(qMax(1, rs->RecordCount()));
    QList<int> mantidas;
    const bool lidas = filtra(rs, mantidas, pgbFile);
    if (!lidas || mantidas.isEmpty()) {
        labProgresso->hide();
        pgbFile->hide();
        // No data is reported only when the filter ran to its end and kept nobody. When filtra
        // gave up, the result is unknown and that message would be wrong.
        if (lidas)
            mensagem(kSemDados);
        return;
    }
    labProgresso->setText(QStringLiteral("Gerando arquivo CSV ..."));
    // The bar starts again for the second stage, now counting the kept donors instead of the rows
    // read.
    pgbFile->setMaximum(int(mantidas.size()));
    pgbFile->setValue(0);
    QString texto = QStringLiteral("NOME,TELEFONE\r\n");
    int alterados = 0;
    for (const int posicao : std::as_const(mantidas)) {
        rs->setAbsolutePosition(posicao);
        const QString nome = rs->value(QStringLiteral("DOADOR")).toString();
        // Counts names rather than letters: a name with three letters outside the code page adds
        // 1. The name itself is left as it is here, and the replacement happens when the text is
        // encoded.
        if (std::any_of(nome.begin(), nome.end(), [](QChar c) { return Cp1252::code(c) < 0; }))
            ++alterados;
        // One phone goes out for each donor: the mobile, or else the home number, or else the work
        // one. With none of them the row is still written, with the phone left empty.
        QString fone = rs->value(QStringLiteral("FONE_CELULAR")).toString();
        if (fone.isEmpty())
            fone = rs->value(QStringLiteral("FONE_RESIDENCIAL")).toString();
        if (fone.isEmpty())
            fone = rs->value(QStringLiteral("FONE_COMERCIAL")).toString();
        texto += campoCsv(nome) + QLatin1Char(',') + campoCsv(fone)
                 + QStringLiteral("\r\n");
        pgbFile->setValue(pgbFile->value() + 1);
    }
    // Written whole or not at all: a failure keeps the previous file.
    QSaveFile arquivo(labArquivo->text());
    // The tests run in this order and stop at the first failure. QSaveFile writes to a temporary
    // file and puts it in place of the target at commit, so leaving before that discards what was
    // written.
    if (!arquivo.open(QIODevice::WriteOnly) || arquivo.write(Cp1252::encode(texto)) < 0 || !arquivo.commit()) {
        labProgresso->hide();
        pgbFile->hide();
        mensagem(QStringLiteral("Não foi possível gravar o arquivo ") + labArquivo->text() + QStringLiteral("!\n")
                 + arquivo.errorString());
        return;
    }
    const QString onde = QDir::toNativeSeparators(QFileInfo(labArquivo->text()).absoluteFilePath());
    // The label and the bar stay on show after a success, and the next run hides them at its
    // start.
    labProgresso->setText(QStringLiteral("Arquivo gerado com sucesso em ") + onde);
    labProgresso->setToolTip(onde);
    // The file's code page lacks some letters: the names read differently.
    if (alterados > 0)
        mensagem(QStringLiteral("%1 nome(s) com letras que o arquivo não comporta: essas letras foram gravadas como "
                                "\"?\".")
                     .arg(alterados));
}
