/*
 * Shows the blood stock as one coloured level picture per blood type, or as a table of component
 * kinds by type. A refresh, called by the owner or by the one-minute timer, first folds pending
 * change rows, then fills the chosen view and lastly fits the window to it. The figures come from
 * kept count tables, or from the component and movement rows themselves while some components wait
 * to be judged again. The kept and the direct statement of a view return the same columns, so one
 * reading loop serves both. Each statement has its own value list, whose order must follow the
 * question marks.
 */
#include "release/frmEstoque.h"

#include "controls/LarguraColunas.h"
#include "controls/LarguraDoTitulo.h"
#include "release/ConsultaBolsa.h"
#include "release/SituacaoBolsa.h"

#include "session/Conexao.h"
#include "session/Mensagens.h"
#include "session/RunState.h"
#include "platform/db/DbConnection.h"
#include "platform/db/Recordset.h"
#include "platform/db/TransacaoSemEspera.h"

#include <QFont>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

// The tens digit is the blood group and the last digit the sign, so 32 is B negative. The order is
// shared: the table's fixed titles from column 2 on and the two rows of four pictures follow it,
// so a change here needs the titles in MontaTabela changed too.
const QList<int> frmEstoque::tipos = {11, 12, 21, 22, 31, 32, 41, 42};

namespace {

// Twips at the usual 96 dpi.
int px(int twips)
{
    // Integer division drops the fraction: 1530 twips give 102 pixels, 500 give 33.
    return twips * 96 / 1440;
}

QPixmap desenhaNivel(int nivel)
{
    QPixmap p(px(1530), px(2175));
    p.fill(Qt::white);
    QPainter g(&p);
    const QColor cor = nivel == 1 ? QColor(0, 160, 0) : nivel == 2 ? QColor(230, 180, 0) : QColor(200, 0, 0);
    // The bar stands on the bottom edge and shrinks as the level number rises: of the picture's
    // 145 pixels 137 are usable, and levels 1, 2 and 3 fill 137, 91 and 45 of them.
    const int altura = (p.height() - 8) * (4 - nivel) / 3;
    g.setPen(Qt::black);
    g.drawRect(2, 2, p.width() - 5, p.height() - 5);
    g.fillRect(4, p.height() - 4 - altura, p.width() - 8, altura, cor);
    return p;
}

QString textoTipo(int tipo)
{
    // Expects a code built like those in tipos: 42 gives index 3, AB, and its last digit 2 gives
    // negativo. The tens digit must be 1 to 4 to stay within the array.
    static const char *const grupos[] = {"O", "A", "B", "AB"};
    return QString::fromLatin1(grupos[tipo / 10 - 1]) + (tipo % 10 == 1 ? QStringLiteral(" positivo")
                                                                         : QStringLiteral(" negativo"));
}

/** The stock condition over its joins: components of own donations or
 *  received bags, with their blood type. */
QString origemEstoque()
{
    return QStringLiteral("FROM BOLSA_ESTOQUE BE LEFT JOIN DOACAO D ON D.CODIGO=BE.DOACAO "
                          "LEFT JOIN BOLSA_EMPRESTIMO BEM ON BEM.CODIGO=BE.BOLSA_EMPRESTIMO WHERE ")
           + ConsultaBolsa::condicaoEmEstoque();
}

/** The kept count rows still in stock on the bound reference date and
 *  the site's release cut-off: every month of expiry after the current one
 *  as a whole, the current month day by day, and the changes not folded
 *  yet. */
QString contagemEstoque(const QString &colunas)
{
    // Rows without a donation date pass the cut-off. If the cut-off row is missing or its date is
    // null, the comparison is not true for dated rows, and just the undated ones count. All three
    // parts carry the same condition so that they leave out the same rows.
    const QString corte = QStringLiteral(
        " AND (DATA_DOACAO IS NULL OR DATA_DOACAO<=(SELECT CL.DATA FROM CORTE_LIBERACAO CL WHERE CL.CODIGO=1))");
    // The month part and the day part meet at the first of next month without overlapping, so no
    // expiry date counts twice. UNION ALL is needed because a plain UNION would merge equal rows
    // and lose their counts.
    return QStringLiteral("SELECT ") + colunas
           + QStringLiteral(" FROM ESTOQUE_CONTAGEM_MES WHERE MES>=CAST(? AS DATE)") + corte
           + QStringLiteral(" UNION ALL SELECT ") + colunas
           + QStringLiteral(" FROM ESTOQUE_CONTAGEM WHERE VENCIMENTO>=CAST(? AS DATE) AND VENCIMENTO<CAST(? AS DATE)")
           + corte + QStringLiteral(" UNION ALL SELECT ") + colunas
           + QStringLiteral(" FROM ESTOQUE_MUDANCA WHERE VENCIMENTO>=CAST(? AS DATE)") + corte;
}

/** The values of contagemEstoque for the reference date. */
QVariantList valoresEstoque(const QDate &hoje)
{
    // On 15 March the months from 1 April are taken whole and 15 to 31 March day by day. Going to
    // day 1 before adding the month avoids short-month clamping, and December rolls over to 1
    // January.
    const QDate proximoMes = QDate(hoje.year(), hoje.month(), 1).addMonths(1);
    return {proximoMes, hoje, proximoMes, hoje};
}

} // namespace

frmEstoque::frmEstoque(QWidget *parent, DbConnection *conexao)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , fraEstoque(new QFrame(this))
    , fraTabela(new QFrame(this))
    , dbgEstoque(new QTableWidget(fraTabela))
    , timAtualiza(new QTimer(this))
    , mConexao(conexao ? conexao : ConexaoPrincipal())
{
    setObjectName(QStringLiteral("frmEstoque"));
    setModal(true);
    fraEstoque->setObjectName(QStringLiteral("fraEstoque"));
    fraEstoque->setFrameShape(QFrame::NoFrame);
    fraTabela->setObjectName(QStringLiteral("fraTabela"));
    fraTabela->setFrameShape(QFrame::NoFrame);
    dbgEstoque->setObjectName(QStringLiteral("dbgEstoque"));
    dbgEstoque->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbgEstoque->setToolTip(QStringLiteral("Estoque de Hemocomponentes"));
    timAtualiza->setObjectName(QStringLiteral("timAtualiza"));
    timAtualiza->setInterval(60000);

    // The pictures must exist before the labels below, which take their fixed size from the first
    // one.
    for (int nivel = 1; nivel <= 3; ++nivel)
        imgEstoque << desenhaNivel(nivel);
    // Laid out, not placed: the window sizes to what it shows on any screen
    // and with any letters, and the user may size it.
    QFont negrito = font();
    negrito.setBold(true);
    auto *grade = new QGridLayout(fraEstoque);
    for (int i = 0; i < tipos.size(); ++i) {
        const int coluna = i % 4;
        // Each type takes two grid rows, title above picture: index 5, type 32, has its title in
        // row 2 and its picture in row 3, both in column 1.
        const int linha = i < 4 ? 0 : 2;
        auto *titulo = new QLabel(textoTipo(tipos[i]), fraEstoque);
        titulo->setFont(negrito);
        titulo->setAlignment(Qt::AlignCenter);
        grade->addWidget(titulo, linha, coluna);
        auto *pic = new QLabel(fraEstoque);
        pic->setObjectName(QStringLiteral("picEstoque_%1").arg(tipos[i]));
        pic->setFixedSize(imgEstoque.first().size());
        grade->addWidget(pic, linha + 1, coluna, Qt::AlignHCenter);
        picEstoque.insert(tipos[i], pic);
    }
    dbgEstoque->setParent(this);
    auto *raiz = new QVBoxLayout(this);
    raiz->addWidget(fraEstoque);
    raiz->addWidget(fraTabela);
    raiz->addWidget(dbgEstoque);

    // The timer runs from construction, not from showing, and its first tick comes after a minute.
    // The owner therefore calls AtualizaEstoque itself to have figures when the window opens.
    connect(timAtualiza, &QTimer::timeout, this, &frmEstoque::timAtualiza_Timer);
    timAtualiza->start();
}

QString frmEstoque::sqlTabela()
{
    // Pairs that sum to zero are dropped here; MontaTabela shows an absent pair as 0, so the view
    // is the same.
    return QStringLiteral("SELECT COMPONENTE_SANGUINEO, TIPO_SANGUINEO, SUM(N) FROM (")
           + contagemEstoque(QStringLiteral("COMPONENTE_SANGUINEO, TIPO_SANGUINEO, N"))
           + QStringLiteral(") GROUP BY 1, 2 HAVING SUM(N)<>0");
}

QString frmEstoque::sqlVisual()
{
    // The first column tells the two kinds of row apart, 0 for stock and 1 for consumption; the
    // zeros in the stock rows fill the year and month columns so that both halves of the union
    // match. A month that sums to zero gives no row, which ConsumoSemanal makes good.
    return QStringLiteral("SELECT 0, TIPO_SANGUINEO, 0, 0, SUM(N) FROM (")
           + contagemEstoque(QStringLiteral("TIPO_SANGUINEO, N"))
           + QStringLiteral(") GROUP BY 2 HAVING SUM(N)<>0 "
                            "UNION ALL SELECT 1, TIPO_SANGUINEO, EXTRACT(YEAR FROM MES), EXTRACT(MONTH FROM MES), "
                            "SUM(N) FROM (SELECT TIPO_SANGUINEO, MES, N FROM CONSUMO_CONTAGEM "
                            "WHERE MES BETWEEN CAST(? AS DATE) AND CAST(? AS DATE) "
                            "UNION ALL SELECT TIPO_SANGUINEO, MES, N FROM CONSUMO_MUDANCA "
                            "WHERE MES BETWEEN CAST(? AS DATE) AND CAST(? AS DATE)) "
                            "GROUP BY 2, 3, 4 HAVING SUM(N)<>0");
}

QString frmEstoque::sqlTabelaDireta()
{
    // The blood type comes from the donation, or from the received bag when the donation gives
    // none.
    return QStringLiteral("SELECT BE.COMPONENTE_SANGUINEO, COALESCE(D.TIPO_SANGUINEO, BEM.TIPO_SANGUINEO), COUNT(*) ")
           + origemEstoque() + QStringLiteral("GROUP BY 1, 2");
}

QString frmEstoque::sqlVisualDireta()
{
    return QStringLiteral("SELECT 0, COALESCE(D.TIPO_SANGUINEO, BEM.TIPO_SANGUINEO), 0, 0, COUNT(*) ") + origemEstoque()
            // "+ 0" keeps the destination's index out: its two values cover
            // most movements ever made, read whole; the months' range by date
            // is the narrow start.
            + QStringLiteral(
                "GROUP BY 2 "
                "UNION ALL SELECT 1, COALESCE(D.TIPO_SANGUINEO, BEM.TIPO_SANGUINEO), EXTRACT(YEAR FROM BM.DATA), "
                "EXTRACT(MONTH FROM BM.DATA), COUNT(*) FROM BOLSA_MOVIMENTO BM "
                "INNER JOIN BOLSA_MOVIMENTO_BOLSA_ESTOQUE BM_BE ON BM_BE.BOLSA_MOVIMENTO=BM.CODIGO "
                "INNER JOIN BOLSA_ESTOQUE BE ON BE.CODIGO=BM_BE.BOLSA_ESTOQUE "
                "LEFT JOIN DOACAO D ON D.CODIGO=BE.DOACAO "
                "LEFT JOIN BOLSA_EMPRESTIMO BEM ON BEM.CODIGO=BE.BOLSA_EMPRESTIMO "
                "WHERE BM.DESTINO + 0 IN (1,4) AND BM.DATA BETWEEN CAST(? AS DATE) AND CAST(? AS DATE) "
                "GROUP BY 2, 3, 4");
}

QVariantList frmEstoque::valoresTabela(const QDate &hoje)
{
    return valoresEstoque(hoje);
}

QVariantList frmEstoque::valoresVisual(const QDate &hoje)
{
    QDate inicio, fim;
    Periodo(hoje, &inicio, &fim);
    // The stock half comes first in the statement, so its four dates lead; the period is bound
    // twice, once for the kept consumption and once for its changes.
    return valoresEstoque(hoje) + QVariantList{inicio, fim, inicio, fim};
}

QVariantList frmEstoque::valoresTabelaDireta(const QDate &hoje)
{
    return {hoje};
}

QVariantList frmEstoque::valoresVisualDireta(const QDate &hoje)
{
    QDate inicio, fim;
    Periodo(hoje, &inicio, &fim);
    return {hoje, inicio, fim};
}

bool frmEstoque::contagemPendente(DbConnection &conexao)
{
    // While an exam's change of mark has components still to judge again,
    // the kept counts may hold them as they were: the components themselves
    // are counted instead.
    return conexao
        .scalar(QStringLiteral("SELECT 1 FROM RDB$DATABASE WHERE EXISTS (SELECT 1 FROM ESTOQUE_EXAME_PENDENTE)"))
        .toInt()
        == 1;
}

void frmEstoque::Consolida(DbConnection &conexao)
{
    // Best effort: a fold under way elsewhere, or a change row still being
    // written, waits for the next one; the counts read the same either way.
    TransacaoSemEspera t;
    // Nothing is confirmed unless the procedure ran to its end. A failure shows no message, and
    // the refresh goes on to read the counts.
    if (t.inicia(conexao) && t.executa(QStringLiteral("EXECUTE PROCEDURE ESTOQUE_CONSOLIDA")) == TransacaoSemEspera::Feito)
        t.confirma();
}

int frmEstoque::Nivel(int estoque, double m, double s)
{
    // Both limits are strict. With m 7 and s 2, a stock of 8 is level 1, 7 and 6 are level 2, and
    // 5 is level 3. Without consumption m and s are 0, so one component gives level 1 and an empty
    // stock level 3.
    if (estoque > m)
        return 1;
    if (estoque > m - s)
        return 2;
    return 3;
}

void frmEstoque::ConsumoSemanal(const QList<int> &meses, double *m, double *s)
{
    double total = 0;
    for (int n : meses)
        total += n;
    // Divides by six whatever the list's length, so callers pass at most six counts, in whatever
    // order. Three months of 60 and three absent ones give a monthly mean of 30 and a deviation of
    // 30; scaled by 7/30 to a week, both become 7.
    const double media = total / 6.0;
    double quadrados = 0;
    for (int i = 0; i < 6; ++i) {
        const double n = i < meses.size() ? meses[i] : 0;
        quadrados += (n - media) * (n - media);
    }
    *m = 7.0 / 30.0 * media;
    *s = 7.0 / 30.0 * std::sqrt(quadrados / 6.0);
}

void frmEstoque::Periodo(const QDate &hoje, QDate *inicio, QDate *fim)
{
    // From 31 August, addMonths clamps to the last day of February, and taking day 1 gives 1
    // February. Subtracting today's day number gives 31 July, so the current, incomplete month
    // stays out.
    const QDate seis = hoje.addMonths(-6);
    *inicio = QDate(seis.year(), seis.month(), 1);
    *fim = hoje.addDays(-hoje.day());
}

void frmEstoque::AtualizaEstoque()
{
    // Folding goes before reading so that the statements find fewer change rows to add up; the
    // view does not depend on its success.
    if (mConexao)
        Consolida(*mConexao);
    if (TipoVisual)
        MontaVisual();
    else
        MontaTabela();
    // Comes last because it measures the table's columns and rows as just filled.
    AjustaLayout();
}

void frmEstoque::timAtualiza_Timer()
{
    AtualizaEstoque();
}

void frmEstoque::MontaTabela()
{
    // Emptied before reading, so after a failed read the table shows no rows instead of old
    // figures.
    dbgEstoque->clear();
    dbgEstoque->setRowCount(0);
    if (!mConexao)
        return;
    RecordsetPtr componentes = mConexao->openRecordset(
        QStringLiteral("SELECT CODIGO, DESCRICAO FROM COMPONENTE_SANGUINEO ORDER BY CODIGO"));
    // One grouped count for the whole table.
    const QDate hoje = RegraBolsa::hoje();
    // The statement and its values must be switched together: the direct one binds a single date,
    // the kept one four.
    RecordsetPtr contagem = contagemPendente(*mConexao)
                                ? mConexao->openRecordset(sqlTabelaDireta(), valoresTabelaDireta(hoje))
                                : mConexao->openRecordset(sqlTabela(), valoresTabela(hoje));
    if (!componentes || !contagem) {
        Mensagens::show(this, QMessageBox::Information, QStringLiteral("Acesso a registros"),
                        QStringLiteral("Falha de leitura de registros!\n") + mConexao->lastError());
        return;
    }
    QMap<QPair<int, int>, int> n;
    // Keyed by component kind and blood type. Counts under a type outside tipos are stored but not
    // shown, since the cells below look up just the listed types.
    for (contagem->MoveFirst(); !contagem->Eof(); contagem->MoveNext())
        n.insert({contagem->value(0).toInt(), contagem->value(1).toInt()}, contagem->value(2).toInt());

    const QStringList titulos = {QStringLiteral("CODIGO"), QStringLiteral("Componente Sanguíneo"), QStringLiteral("O pos"),
                                 QStringLiteral("O neg"), QStringLiteral("A pos"), QStringLiteral("A neg"),
                                 QStringLiteral("B pos"), QStringLiteral("B neg"), QStringLiteral("AB pos"),
                                 QStringLiteral("AB neg")};
    dbgEstoque->setColumnCount(titulos.size());
    dbgEstoque->setHorizontalHeaderLabels(titulos);
    dbgEstoque->setRowCount(componentes->RecordCount());
    int linha = 0;
    for (componentes->MoveFirst(); !componentes->Eof(); componentes->MoveNext(), ++linha) {
        const int codigo = componentes->value(0).toInt();
        dbgEstoque->setItem(linha, 0, new QTableWidgetItem(QString::number(codigo)));
        dbgEstoque->setItem(linha, 1, new QTableWidgetItem(componentes->value(1).toString()));
        for (int t = 0; t < tipos.size(); ++t)
            dbgEstoque->setItem(linha, 2 + t, new QTableWidgetItem(QString::number(n.value({codigo, tipos[t]}))));
        dbgEstoque->setRowHeight(linha, px(500));
    }
    // The code stays in the table as hidden column 0, so the blood types start at column 2;
    // tamanhoDaTabela leaves hidden columns out.
    dbgEstoque->setColumnHidden(0, true);
    dbgEstoque->setColumnWidth(1, px(2600));
    for (int c = 2; c < titulos.size(); ++c)
        dbgEstoque->setColumnWidth(c, px(580));
    AlargaColunasAosCabecalhos(dbgEstoque);
    dbgEstoque->resizeColumnToContents(1);
}

QSize frmEstoque::tamanhoDaTabela() const
{
    // Every column and row at once: no blood type is behind a scroll bar.
    int largura = 2 * dbgEstoque->frameWidth();
    // Asks isHidden, not isVisible, because before the window is first shown isVisible is false
    // for all its children. The headers' size hints are used for a like reason: their real sizes
    // are not settled until layout.
    if (!dbgEstoque->verticalHeader()->isHidden())
        largura += dbgEstoque->verticalHeader()->sizeHint().width();
    for (int c = 0; c < dbgEstoque->columnCount(); ++c)
        if (!dbgEstoque->isColumnHidden(c))
            largura += dbgEstoque->columnWidth(c);
    int altura = 2 * dbgEstoque->frameWidth() + dbgEstoque->horizontalHeader()->sizeHint().height();
    for (int r = 0; r < dbgEstoque->rowCount(); ++r)
        altura += dbgEstoque->rowHeight(r);
    return {largura, altura};
}

void frmEstoque::MontaVisual()
{
    if (!mConexao)
        return;
    // Stock by type and consumption by type and month, in one statement.
    const QDate hoje = RegraBolsa::hoje();
    RecordsetPtr rs = contagemPendente(*mConexao)
                          ? mConexao->openRecordset(sqlVisualDireta(), valoresVisualDireta(hoje))
                          : mConexao->openRecordset(sqlVisual(), valoresVisual(hoje));
    // Unlike the table, the pictures of the last good refresh stay in place when the read fails.
    if (!rs) {
        Mensagens::show(this, QMessageBox::Information, QStringLiteral("Acesso a registros"),
                        QStringLiteral("Falha de leitura de registros!\n") + mConexao->lastError());
        return;
    }
    QMap<int, int> estoque;
    QMap<int, QList<int>> consumo;
    for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext()) {
        const int tipo = rs->value(1).toInt();
        // Stock has one row per type and is assigned; consumption has one per month and is
        // appended. The year and month are not read, as the mean and deviation do not depend on
        // order.
        if (rs->value(0).toInt() == 0)
            estoque[tipo] = rs->value(4).toInt();
        else
            consumo[tipo] << rs->value(4).toInt();
    }
    // Goes through tipos, not the rows read, so a type without stock or consumption still gets a
    // picture: zero against zero, level 3.
    for (int tipo : tipos) {
        double m = 0, s = 0;
        ConsumoSemanal(consumo.value(tipo), &m, &s);
        const int nivel = Nivel(estoque.value(tipo), m, s);
        QLabel *pic = picEstoque.value(tipo);
        pic->setPixmap(imgEstoque.at(nivel - 1));
        pic->setProperty("nivel", nivel);
        pic->setProperty("estoque", estoque.value(tipo));
    }
}

void frmEstoque::AjustaLayout()
{
    // Visibility is set before measuring, because a layout leaves hidden widgets out of its
    // minimum size.
    fraEstoque->setVisible(TipoVisual);
    fraTabela->setVisible(!TipoVisual);
    dbgEstoque->setVisible(!TipoVisual);
    setWindowTitle(TipoVisual ? QStringLiteral("Estoque de Hemocomponentes Considerando o Consumo Semanal")
                              : QStringLiteral("Estoque de Hemocomponentes"));
    // The table asks for room for all of it, as far as the screen goes
    // (beyond that it scrolls); the window is wide enough for the window
    // manager to show the whole title.
    const QRect tela = (screen() ? screen() : QGuiApplication::primaryScreen())->availableGeometry();
    if (!TipoVisual) {
        const QSize tabela = tamanhoDaTabela();
        // On a screen 1000 pixels wide the table demands at most 900, which leaves room for the
        // window's frame and margins.
        dbgEstoque->setMinimumSize(std::min(tabela.width(), tela.width() * 9 / 10),
                                   std::min(tabela.height(), tela.height() * 8 / 10));
    }
    // Drops the sizes the layout had cached, so that the minimum read next counts the view and
    // table size just set.
    layout()->invalidate();
    setMinimumWidth(std::min(std::max(LarguraDoTitulo(windowTitle()), layout()->totalMinimumSize().width()),
                             tela.width()));
    // Sized to what it shows when it opens; afterwards the user's size holds
    // while it fits what it shows.
    if (!isVisible())
        adjustSize();
    else
        resize(size().expandedTo(minimumSizeHint()));
}
