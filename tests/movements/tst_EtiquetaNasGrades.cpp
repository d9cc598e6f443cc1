#include "controls/axgrid.h"
#include "controls/frmListagem.h"
#include "controls/frmSearch.h"
#include "donation/frmAutExcDoacao.h"
#include "movements/frmBolConfirmacao.h"
#include "movements/frmBolInutilizacao.h"
#include "movements/frmEmpBolCedida.h"
#include "movements/frmEmpBolRecebida.h"
#include "movements/frmEnvBolRadiologia.h"
#include "platform/IniFile.h"
#include "session/Conexao.h"
#include "session/IniKeys.h"
#include "session/RunState.h"
#include "transfusion/frmBolDevTransfusao.h"
#include "transfusion/frmPool.h"
#include "transfusion/frmTraBolsa.h"

#include "tests/support/ProximoModal.h"
#include "tests/support/RegisterDriver.h"
#include "tests/transfusion/FixtureTransfusao.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QTableView>
#include <QTest>
#include <QTimer>

using TestEnv::SessaoDeTeste;

namespace {

// The label a nurse once read cut as "2026000466".
const QString kEtiqueta = QStringLiteral("20260004662");
const QString kPool = QStringLiteral("2024000001");

// A bag's label, a pool's number: what is read against the bag in the hand.
bool ehNumeroDeBolsa(const QString &texto)
{
    static const QRegularExpression numero(QStringLiteral("^\\d{10,11}$"));
    return numero.match(texto).hasMatch();
}

// A date, a registration, a code, a number: read in part, each reads as another.
bool ehValorInteiro(const QString &texto)
{
    static const QRegularExpression valor(
        QStringLiteral("^(\\d{2}/\\d{2}/\\d{4}( \\d{2}:\\d{2})?|\\d+([.,/]\\d+)?)$"));
    return valor.match(texto).hasMatch();
}

} // namespace

/** A bag's label and a pool's number, a date, a registration, a code and a
 *  number show whole in every grid of the documents that list bags and in
 *  the searches and lists that pick them: each cell holding one is at least
 *  as wide as its text, and in the grids as wide as its column's header. */
class tst_EtiquetaNasGrades : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void inteira_data();
    void inteira();

private:
    /** Records each label of g's cells and those it draws cut. */
    void confere(axgrid *g);
    void confere(QTableView *t);
    /** Searches every row in dlg, as Pesquisar on an empty key does, and
     *  looks at what it found. */
    void procuraTudo(frmSearch &dlg);
    /** Runs abre, looking at the search dialog it shows, then cancelling it. */
    void naPesquisa(const std::function<void()> &abre);

    std::unique_ptr<SessaoDeTeste> mSessao;
    QStringList mVistas;
    QStringList mCortadas;
};

void tst_EtiquetaNasGrades::initTestCase()
{
    mSessao = std::make_unique<SessaoDeTeste>();
    QVERIFY(FixtureTransfusao::semeia(mSessao->db()));
    // Bags 901 to 907: transfused (document 1), returned, discarded
    // (document 3) and ceded (document 4). Their label, a site's own,
    // changed by the owner (the desks may not, once processed), and their
    // serology signed again over it.
    QString erro;
    QVERIFY2(TestEnv::gravaAssinada(
                 mSessao->db(), 9,
                 [this] { return mSessao->executa(QStringLiteral("UPDATE COLETA SET ETIQUETA_BOLSA='20260004662' WHERE DOACAO=9")); },
                 &erro),
             qPrintable(erro));
    for (const char *sql : {
             // Recipient 71 is AB+: the red cells transfused in document 1 fit him.
             "UPDATE RECEPTOR SET TIPO_SANGUINEO=41 WHERE CODIGO=71",
             "UPDATE BOLSA_MOVIMENTO SET RECEPTOR=71 WHERE CODIGO=1",
             "INSERT INTO REACAO_TRANSFUSIONAL (CODIGO, DESCRICAO) VALUES (1, 'FEBRE')",
             // A pool in the transfusion of document 1.
             "INSERT INTO BOLSA_MOVIMENTO_BOLSA_ESTOQUE (CODIGO, BOLSA_MOVIMENTO, BOLSA_ESTOQUE, POOL, BENEFICIAMENTO, "
             "VOLUME_FINAL) VALUES (20, 1, 2201, 2024000001, 'Pool', 250)",
             "INSERT INTO BOLSA_MOVIMENTO_BOLSA_ESTOQUE (CODIGO, BOLSA_MOVIMENTO, BOLSA_ESTOQUE, POOL, BENEFICIAMENTO, "
             "VOLUME_FINAL) VALUES (21, 1, 2101, 2024000001, 'Pool', 250)",
             "INSERT INTO RADIOLOGIA (CODIGO, DOCUMENTO, DATA, FUNCIONARIO) VALUES (1, 1, '2024-06-10', 5)",
             // 904, back from the ward, is irradiated.
             "INSERT INTO BOLSA_RADIOLOGIA (RADIOLOGIA, BOLSA_ESTOQUE) VALUES (1, 904)",
             // Unit 2 is agency 3's: the cession 600 awaits its receipt of 2001
             // and has its receipt of 907 (what was not given of it) confirmed.
             "INSERT INTO BANCO_SANGUE (CODIGO, NOME) VALUES (42, 'PROPRIO')",
             "INSERT INTO CONFIGURACAO (CODIGO, SISTEMA, AGENCIA) VALUES (2, 2, 3)",
             "INSERT INTO BOLSA_MOVIMENTO (CODIGO, DESTINO, SISTEMA, DATA, AGENCIA) VALUES (600, 2, 1, '2024-06-10', 3)",
             "INSERT INTO BOLSA_MOVIMENTO_BOLSA_ESTOQUE (CODIGO, BOLSA_MOVIMENTO, BOLSA_ESTOQUE, CONFIRMADO) "
             "VALUES (600, 600, 2001, 0)",
             "INSERT INTO BOLSA_MOVIMENTO_BOLSA_ESTOQUE (CODIGO, BOLSA_MOVIMENTO, BOLSA_ESTOQUE, CONFIRMADO) "
             "VALUES (601, 600, 907, -1)",
         })
        QVERIFY(mSessao->executa(QString::fromUtf8(sql)));
    // A reaction puts the transfusion in the recipient's history.
    QVERIFY2(FixtureTransfusao::registraReacao(mSessao->db(), 1, 1, true), qPrintable(mSessao->db().lastError()));
    IniFile::setValue(gConexao->parSist().fileName(), IniKeys::SHT, IniKeys::CodigoBancoSHT, QStringLiteral("42"));
    gFuncionario = 5;
}

void tst_EtiquetaNasGrades::init()
{
    gUnidade = 1;
    mVistas.clear();
    mCortadas.clear();
    mSessao->caixas.clear();
}

void tst_EtiquetaNasGrades::cleanupTestCase()
{
    frmBolConfirmacao::exibeModal = [](QDialog &d) { d.exec(); };
    mSessao.reset();
}

void tst_EtiquetaNasGrades::confere(axgrid *g)
{
    for (int c = 1; c <= g->Cols(); ++c) {
        bool deValores = false;
        for (int r = 1; r <= g->rows(); ++r) {
            const QString texto = g->TextMatrix(r, c);
            if (!ehNumeroDeBolsa(texto) && !ehValorInteiro(texto))
                continue;
            deValores = true;
            mVistas << texto;
            // The grid draws a cell's text 2 px in from either side.
            const int largura = QFontMetrics(g->Font()).horizontalAdvance(texto);
            if (largura + 4 > g->ColWidth(c))
                mCortadas << QStringLiteral("%1 (%2 px in %3)").arg(texto).arg(largura).arg(g->ColWidth(c));
        }
        // The header over such values, or over a column of them still empty,
        // shows whole too, in its bold font.
        const QString cabecalho = g->TextMatrix(0, c).trimmed();
        if (!deValores && !g->ColInteira(c))
            continue;
        mVistas << cabecalho;
        const int largura = QFontMetrics(g->FontFixed()).horizontalAdvance(cabecalho);
        if (largura + 4 > g->ColWidth(c))
            mCortadas << QStringLiteral("header %1 (%2 px in %3)").arg(cabecalho).arg(largura).arg(g->ColWidth(c));
    }
}

void tst_EtiquetaNasGrades::confere(QTableView *t)
{
    // A view's cell keeps the style's margin beside its text, and a grid line.
    const int margem = t->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, t) + 1;
    const int linha = t->showGrid() ? 1 : 0;
    const QAbstractItemModel *m = t->model();
    for (int c = 0; c < m->columnCount(); ++c) {
        if (t->isColumnHidden(c))
            continue;
        for (int r = 0; r < m->rowCount(); ++r) {
            const QString texto = m->index(r, c).data().toString();
            if (!ehNumeroDeBolsa(texto) && !ehValorInteiro(texto))
                continue;
            mVistas << texto;
            const int largura = QFontMetrics(t->font()).horizontalAdvance(texto);
            if (largura + 2 * margem + linha > t->columnWidth(c))
                mCortadas << QStringLiteral("%1 (%2 px in %3)").arg(texto).arg(largura).arg(t->columnWidth(c));
        }
    }
}

void tst_EtiquetaNasGrades::procuraTudo(frmSearch &dlg)
{
    dlg.txtChave->clear();
    dlg.cmdPesquisar->click();
    confere(dlg.grdResultado);
}

void tst_EtiquetaNasGrades::naPesquisa(const std::function<void()> &abre)
{
    bool viu = false;
    const ProximoModal aoAbrir([&] {
        auto *dlg = qobject_cast<frmSearch *>(QApplication::activeModalWidget());
        if (!dlg)
            return;
        viu = true;
        procuraTudo(*dlg);
        dlg->cmdCancelar->click();
    });
    abre();
    QVERIFY(viu);
}

void tst_EtiquetaNasGrades::inteira_data()
{
    QTest::addColumn<QString>("grade");
    for (const char *grade : {"transfusão: bolsas", "transfusão: pools", "transfusão: histórico", "transfusão: nova",
                              "autoexclusão", "pool", "cessão",
                              "bolsas recebidas", "irradiação", "inutilização: pesquisa", "devolução: pesquisa",
                              "confirmação: lista", "confirmação: pesquisa"})
        QTest::newRow(grade) << QString::fromUtf8(grade);
}

void tst_EtiquetaNasGrades::inteira()
{
    QFETCH(QString, grade);
    if (grade == QStringLiteral("transfusão: nova")) {
        frmTraBolsa w;
        w.CarregaDados(-1, 71); // a new document for the recipient, no bag yet
        confere(w.axgBolsa);
    } else if (grade == QStringLiteral("autoexclusão")) {
        frmAutExcDoacao w;
        w.Novo();
        confere(w.axgAutoExclusao);
    } else if (grade.startsWith(QStringLiteral("transfusão"))) {
        frmTraBolsa w;
        w.CarregaDados(1, 71);
        confere(grade.endsWith(QStringLiteral("bolsas"))  ? w.axgBolsa
                : grade.endsWith(QStringLiteral("pools")) ? w.axgPool
                                                         : w.axgHistorico);
    } else if (grade == QStringLiteral("pool")) {
        frmPool w;
        w.labNrPool->setText(kPool);
        w.AtualizaDados(1, 71);
        confere(w.axgBolsa);
    } else if (grade == QStringLiteral("cessão")) {
        frmEmpBolCedida w;
        w.AtualizaDados(4);
        confere(w.axgBolsa);
    } else if (grade == QStringLiteral("bolsas recebidas")) {
        frmEmpBolRecebida w;
        w.CarregaDados(1);
        confere(w.axgBolsa);
    } else if (grade == QStringLiteral("irradiação")) {
        frmEnvBolRadiologia w;
        w.AtualizaDados(1);
        confere(w.axgBolsa);
    } else if (grade == QStringLiteral("inutilização: pesquisa")) {
        frmBolInutilizacao w;
        naPesquisa([&] { w.Abrir(); });
    } else if (grade == QStringLiteral("devolução: pesquisa")) {
        frmBolDevTransfusao w;
        naPesquisa([&] { w.Abrir(); });
    } else if (grade.startsWith(QStringLiteral("confirmação"))) {
        gUnidade = 2;
        bool viu = false;
        frmBolConfirmacao::exibeModal = [&](QDialog &d) {
            d.show();
            QVERIFY(QTest::qWaitForWindowExposed(&d));
            if (auto *lista = qobject_cast<frmListagem *>(&d)) {
                lista->Atualiza();
                confere(lista->grdLista1);
            } else if (auto *pesquisa = qobject_cast<frmSearch *>(&d)) {
                procuraTudo(*pesquisa);
            }
            viu = true;
            d.reject();
        };
        frmBolConfirmacao w;
        if (grade.endsWith(QStringLiteral("lista")))
            w.Novo();
        else
            w.Abrir();
        frmBolConfirmacao::exibeModal = [](QDialog &d) { d.exec(); };
        QVERIFY(viu);
    } else {
        QFAIL("unknown grid");
    }
    QVERIFY2(!mVistas.isEmpty(), qPrintable(grade));
    QVERIFY2(mCortadas.isEmpty(), qPrintable(mCortadas.join(QLatin1Char('|'))));
    QCOMPARE(mSessao->caixas.size(), 0);
}

QTEST_MAIN(tst_EtiquetaNasGrades)
#include "tst_EtiquetaNasGrades.moc"
