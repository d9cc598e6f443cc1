/*
 * Drives the pool window of a transfusion document without a person: the tests fill its boxes and
 * grid, call the OK and Cancel handlers, and compare the captured messages and the stored rows.
 * One session with its database serves the whole class, while init() gives a test a fresh document
 * with full rights and cleanup() deletes that document. Pools are reopened by their number, and
 * the tests draw on the same few bags. A second connection plays another workstation where two
 * saves meet. Tests run in the order of declaration, so what a later one needs outside the
 * document must be put back by the test that changed it.
 */
#include "controls/DataCombo.h"
#include "controls/PesquisaBolsa.h"
#include "controls/SelectData.h"
#include "controls/axgrid.h"
#include "platform/db/DbConnection.h"
#include "release/RetiradaBolsa.h"
#include "session/Permissao.h"
#include "session/RunState.h"
#include "release/clsBolsa.h"
#include "session/Conexao.h"
#include "tests/support/LeiturasBanco.h"
#include "tests/support/OutraEstacao.h"
#include "tests/support/PrimeiroComponente.h"
#include "tests/support/RegisterDriver.h"
#include "tests/transfusion/FixtureTransfusao.h"
#include "transfusion/GradeBolsas.h"
#include "transfusion/frmPool.h"
#include "transfusion/frmTraBolsa.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QScopeGuard>
#include <QTest>

using TestEnv::SessaoDeTeste;

using TestEnv::PrimeiroComponente;

namespace {

// The document that init() inserts and cleanup() deletes. The numbers 2012101 and 2012150
// (kDocumento + 50) used further down are outside that delete, so those tests remove them on their
// own.
const int kDocumento = 2012100;

} // namespace

/** The pool window over the transfusion fixture (judged on 10/06/2024): a
 *  new pool, reopening one and adding a bag (its filter kept), removing a
 *  written bag and cancelling (totals right), a written bag with a reaction
 *  or an accepted send kept, a pool the state system accepted not changed,
 *  a replaced bag, an incompatible bag refused, a failing insert that leaves
 *  nothing, a bag another workstation took first, and the pool's rows read
 *  by the document, whatever the other documents hold. Bags: 2201 (200 ml) and 2101 (50 ml) need
 *  no compatibility, 2001 (red cells) does and has no allowed pair. */
class tst_frmPool : public QObject
{
    Q_OBJECT
private slots:
    // Runs once. The session must exist before the seed, and the seed before the extra statements,
    // which update employees 5 and 6 and hang bag 2301 on donation 22.
    void initTestCase()
    {
        mSessao = std::make_unique<SessaoDeTeste>();
        QVERIFY(FixtureTransfusao::semeia(mSessao->db()));
        // Filter 7 serves the deleucotized pool. Bag 2301 adds 100 ml to the stock, so the totals
        // stay easy to tell apart: 200 + 100 = 300 with 2201, 50 + 100 = 150 with 2101.
        for (const char *sql : {
                 "UPDATE FUNCIONARIO SET SITUACAO='Ativo' WHERE CODIGO IN (5, 6)",
                 "INSERT INTO FILTRO (CODIGO, FABRICANTE_CODIGO, FABRICANTE_NOME, FABRICANTE_LOTE, VENCIMENTO, SITUACAO) "
                 "VALUES (7, 'F1', 'FILTROS SA', 'L7', '2025-01-01', 'Ativo')",
                 "INSERT INTO BOLSA_ESTOQUE (CODIGO, DOACAO, COMPONENTE_SANGUINEO, VOLUME, VENCIMENTO, CONFERENCIA1, "
                 "CONFERENCIA2) VALUES (2301, 22, 3, 100, '2025-06-01', 5, 6)"})
            QVERIFY(mSessao->executa(QString::fromLatin1(sql)));
        // The installed pointer refers to a member of this object; cleanupTestCase() withdraws it
        // before the object is destroyed, so no address is kept that has gone.
        PesquisaBolsaDialogo::instalar(&mDialogo);
        // A new pool proposes this employee as the one responsible and stores him in FUNCIONARIO,
        // as novoPool() checks.
        gFuncionario = 5;
    }
    void cleanupTestCase()
    {
        PesquisaBolsaDialogo::instalar(nullptr);
        gPermissao.reset();
        mSessao.reset();
    }
    // Runs before a data row too. Messages left from the last test would upset the counts on
    // caixas, and the rights are built anew because removeEscritaECancela() replaces them with a
    // poorer set.
    void init()
    {
        mSessao->caixas.clear();
        mSessao->resposta = QMessageBox::Yes;
        gPermissao = std::make_unique<Permissao>();
        // The last of the five flags is the right to change transfusions: with false there, a
        // written bag cannot be taken out of its pool.
        gPermissao->Add(QStringLiteral("mnuDadLibTraBolsa"), true, true, true, true, true,
                        QStringLiteral("mnuDadLibTraBolsa"));
        QVERIFY(mSessao->executa(QStringLiteral("INSERT INTO BOLSA_MOVIMENTO (CODIGO, DESTINO, SISTEMA, RESERVA, DATA, "
                                                "RECEPTOR) VALUES (?, 1, 1, 0, '2024-06-10', 71)"),
                                 {kDocumento}));
    }
    // Runs after a test even when it failed. The tests enter the same bags again, so they count on
    // this delete taking the document's pool rows along and leaving the bags free.
    void cleanup() { QVERIFY(mSessao->executa(QStringLiteral("DELETE FROM BOLSA_MOVIMENTO WHERE CODIGO=?"), {kDocumento})); }

    void novoPool();
    void reabreEAdiciona();
    void removeEscritaECancela();
    void bolsaTrocadaSaiDoTotal();
    void incompativelRecusada();
    void autologaDeReceptorDeCodigoAlto();
    void falhaNaGravacaoNaoDeixaNada();
    void outraEstacaoLevouABolsa();
    void listaVazia();
    void preparoNoDiaDoDocumento_data();
    void preparoNoDiaDoDocumento();
    void abertoPelaJanelaDeTransfusao();
    void volumeDeMaisDeUmLitro();
    void removeEscritaProtegida_data();
    void removeEscritaProtegida();
    void poolEnviadoNaoMuda_data();
    void poolEnviadoNaoMuda();
    void leSoOPool();
    void gravaSobreAlterado_data();
    void gravaSobreAlterado();

private:
    // The number has to be in labNrPool before AtualizaDados(), which loads that pool's bags; an
    // empty one means a new pool. The time is fixed at 08:00 just for a new pool, so that
    // DATA_HORA_POOL can be compared, while a reopened one keeps what was stored.
    std::unique_ptr<frmPool> abre(const QString &pool = {})
    {
        auto w = std::make_unique<frmPool>();
        w->labNrPool->setText(pool);
        w->AtualizaDados(kDocumento, 71);
        if (pool.isEmpty())
            w->mskData->setText(QStringLiteral("10/06/2024 08:00"));
        return w;
    }
    /** A new pool of the bags, written; answers its number. */
    QString escreve(const QList<int> &bolsas, const QString &beneficiamento = QStringLiteral("Irradiada"))
    {
        // Bags go into grid rows from 1 upwards. A refused OK gives a warning in the log and still
        // answers the label's text, which can hold a number although nothing was written, so
        // callers check the rows or the messages themselves.
        auto w = abre();
        int linha = 1;
        for (int b : bolsas)
            w->gradeBolsas()->entrada(linha++, QString::number(b));
        w->dcbBeneficiamento->setBoundText(beneficiamento);
        if (beneficiamento == QLatin1String("Deleucotizada")) {
            // This treatment goes with a filter: the frame is shown and filter 7 from
            // initTestCase() chosen, so that FILTRO can be checked after the save.
            w->fraFiltro->setVisible(true);
            w->dcbFiltro->setBoundText(7);
        }
        w->cmdOk_Click();
        if (w->result() != QDialog::Accepted)
            qWarning() << mSessao->caixas.value(0).text;
        return w->labNrPool->text();
    }
    // Counts by pool number alone, whatever the document. An empty text converts to 0.
    int linhas(const QString &pool)
    {
        return mSessao->valor(QStringLiteral("SELECT COUNT(*) FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE POOL=?"),
                              {pool.toLongLong()})
            .toInt();
    }
    QVariant todas(const QString &coluna, const QString &pool)
    {
        // One value when every row of the pool agrees, else invalid.
        const RecordsetPtr rs = mSessao->db().openRecordset(
            QStringLiteral("SELECT DISTINCT %1 FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE POOL=?").arg(coluna),
            {pool.toLongLong()});
        if (!rs || rs->RecordCount() != 1)
            return {};
        rs->MoveFirst();
        return rs->value(0);
    }

    std::unique_ptr<SessaoDeTeste> mSessao;
    PrimeiroComponente mDialogo;
};

// The plain path from an empty window to stored rows. The total follows the bags as they are
// entered, 200 + 50 = 250, and OK writes one row per bag with the shared values repeated in both,
// which is what todas() relies on.
void tst_frmPool::novoPool()
{
    auto w = abre();
    QCOMPARE(w->dcbResponsavel->BoundText().toInt(), 5);
    QVERIFY(w->gradeBolsas()->entrada(1, QStringLiteral("2201")));
    QVERIFY(w->gradeBolsas()->entrada(2, QStringLiteral("2101")));
    QCOMPARE(w->volumeFinal(), 250.0);
    QCOMPARE(w->txtVolume_Final->text(), QStringLiteral("250,00"));
    w->dcbBeneficiamento->setBoundText(QStringLiteral("Irradiada"));
    // Column 6 belongs to the single bag, not to the pool: it ends up in PROVA_CRUZADA of the row
    // for 2201, read back below by bag and pool.
    w->axgBolsa->setTextMatrix(1, 6, QStringLiteral("NEGATIVO"));
    w->cmdOk_Click();
    // value(0) answers an empty entry when nothing was captured, so the failure text can be built
    // on the passing path too; at(0) requires an entry.
    QVERIFY2(mSessao->caixas.isEmpty(), qPrintable(mSessao->caixas.value(0).text));
    QCOMPARE(w->result(), int(QDialog::Accepted));
    const QString pool = w->labNrPool->text();
    QVERIFY(pool.toLongLong() >= 1000000000);
    QCOMPARE(linhas(pool), 2);
    QCOMPARE(todas(QStringLiteral("VOLUME_FINAL"), pool).toDouble(), 250.0);
    QCOMPARE(todas(QStringLiteral("DATA_HORA_POOL"), pool).toDateTime(), QDateTime(QDate(2024, 6, 10), QTime(8, 0)));
    QCOMPARE(todas(QStringLiteral("FUNCIONARIO"), pool).toInt(), 5);
    QCOMPARE(todas(QStringLiteral("BENEFICIAMENTO"), pool).toString(), QStringLiteral("Irradiada"));
    QCOMPARE(todas(QStringLiteral("BOLSA_MOVIMENTO"), pool).toInt(), kDocumento);
    QCOMPARE(todas(QStringLiteral("CONFIRMADO"), pool).toInt(), 0);
    QCOMPARE(mSessao->valor(QStringLiteral("SELECT PROVA_CRUZADA FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE "
                                           "BOLSA_ESTOQUE=2201 AND POOL=?"),
                            {pool.toLongLong()})
                 .toString(),
             QStringLiteral("NEGATIVO"));
}

// A reopened pool is rebuilt from its rows: bag, filter and total are back before anything is
// typed. OK then has to update the old row along with the new one, since todas() finds a value
// only if both agree on filter, total and time.
void tst_frmPool::reabreEAdiciona()
{
    const QString pool = escreve({2201}, QStringLiteral("Deleucotizada"));
    QCOMPARE(linhas(pool), 1);
    QCOMPARE(todas(QStringLiteral("FILTRO"), pool).toInt(), 7);
    auto w = abre(pool);
    QCOMPARE(w->axgBolsa->TextMatrix(1, 1), QStringLiteral("20000000033"));
    // abre() does not show the window, so isVisible() would be false whatever the frame's state;
    // isVisibleTo() asks whether the frame would show if the window did.
    QVERIFY(w->fraFiltro->isVisibleTo(w.get()));
    QCOMPARE(w->dcbFiltro->BoundText().toInt(), 7);
    QCOMPARE(w->volumeFinal(), 200.0);
    QVERIFY(w->gradeBolsas()->entrada(2, QStringLiteral("2301")));
    QCOMPARE(w->volumeFinal(), 300.0);
    w->mskData->setText(QStringLiteral("10/06/2024 09:30"));
    w->cmdOk_Click();
    QVERIFY2(mSessao->caixas.isEmpty(), qPrintable(mSessao->caixas.value(0).text));
    QCOMPARE(w->labNrPool->text(), pool);
    QCOMPARE(linhas(pool), 2);
    QCOMPARE(todas(QStringLiteral("FILTRO"), pool).toInt(), 7);
    QCOMPARE(todas(QStringLiteral("VOLUME_FINAL"), pool).toDouble(), 300.0);
    QCOMPARE(todas(QStringLiteral("DATA_HORA_POOL"), pool).toDateTime(), QDateTime(QDate(2024, 6, 10), QTime(9, 30)));
}

// Taking out a written bag acts on the database at once, not at OK: after the confirmation the row
// is gone and the total drops from 250 to 200. Cancelling afterwards does not bring the bag back.
void tst_frmPool::removeEscritaECancela()
{
    const QString pool = escreve({2201, 2101});
    QCOMPARE(todas(QStringLiteral("VOLUME_FINAL"), pool).toDouble(), 250.0);
    auto w = abre(pool);
    w->axgBolsa->setRow(2);
    w->gradeBolsas()->removeAtual();
    QCOMPARE(mSessao->caixas.size(), 1);
    QVERIFY(mSessao->caixas.at(0).text.startsWith(QStringLiteral("Deseja realmente excluir a bolsa: \nEtiqueta bolsa: ")));
    QCOMPARE(linhas(pool), 1);
    QCOMPARE(w->volumeFinal(), 200.0);
    // Cancel: the bag is gone and the row left carries the new total.
    w->cmdCancelar_Click();
    QCOMPARE(w->result(), int(QDialog::Rejected));
    QCOMPARE(todas(QStringLiteral("VOLUME_FINAL"), pool).toDouble(), 200.0);

    // Without the right to change transfusions a written bag stays.
    gPermissao = std::make_unique<Permissao>();
    gPermissao->Add(QStringLiteral("mnuDadLibTraBolsa"), true, true, true, true, false,
                    QStringLiteral("mnuDadLibTraBolsa"));
    // Opened after the rights were replaced. The answer to questions is still Yes, so it is the
    // missing right that keeps the row.
    auto outra = abre(pool);
    outra->axgBolsa->setRow(1);
    outra->gradeBolsas()->removeAtual();
    QCOMPARE(linhas(pool), 1);
}

// Typing over a filled row replaces its bag, and the total has to lose the old volume as it gains
// the new one: 200 becomes 50, not 250. Nothing is saved here, so this covers the total of
// unwritten bags.
void tst_frmPool::bolsaTrocadaSaiDoTotal()
{
    auto w = abre();
    QVERIFY(w->gradeBolsas()->entrada(1, QStringLiteral("2201")));
    QCOMPARE(w->volumeFinal(), 200.0);
    QVERIFY(w->gradeBolsas()->entrada(1, QStringLiteral("2101")));
    QCOMPARE(w->volumeFinal(), 50.0);
    QVERIFY(w->gradeBolsas()->entrada(2, QStringLiteral("2301")));
    QCOMPARE(w->volumeFinal(), 150.0);
    w->axgBolsa->setRow(2);
    w->gradeBolsas()->removeAtual();
    QCOMPARE(w->volumeFinal(), 50.0);
}

// The grid takes the incompatible bag; the refusal comes at OK and is for the pool as a whole. Bag
// 2201, which needs no compatibility, is not written either, hence the count of 0.
void tst_frmPool::incompativelRecusada()
{
    auto w = abre();
    QVERIFY(w->gradeBolsas()->entrada(1, QStringLiteral("2201")));
    QVERIFY(w->gradeBolsas()->entrada(2, QStringLiteral("2001")));
    w->dcbBeneficiamento->setBoundText(QStringLiteral("Irradiada"));
    w->cmdOk_Click();
    QCOMPARE(mSessao->caixas.size(), 1);
    QCOMPARE(mSessao->caixas.at(0).text,
             QStringLiteral("O Tipo sanguíneo da Etiqueta Bolsa: 20000000011 não é compatível com o tipo sanguíneo do "
                            "Receptor!"));
    QVERIFY(w->result() != QDialog::Accepted);
    QCOMPARE(mSessao->valor(QStringLiteral("SELECT COUNT(*) FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE BOLSA_MOVIMENTO=?"),
                            {kDocumento})
                 .toInt(),
             0);
}

// A recipient's own autologous bag enters his pool whatever the size of his
// code: beyond 65 535 too.
void tst_frmPool::autologaDeReceptorDeCodigoAlto()
{
    // Cut to 16 bits this code would be 70001 - 65536 = 4465, another recipient, and the bag would
    // no longer count as his own.
    const int receptor = 70001;
    const int documento = kDocumento + 50;
    // The order follows the references: recipient, the donation naming him in RECEPTOR, its label,
    // then the bag. fromUtf8 is needed here because 'Autóloga' has an accent; the statements in
    // initTestCase() are plain ASCII.
    for (const char *sql : {
             "INSERT INTO RECEPTOR (CODIGO, NOME, FALECIDO, TIPO_SANGUINEO) VALUES (70001, 'RECEPTOR 70001', 0, 41)",
             "INSERT INTO DOACAO (CODIGO, DOADOR, NUMERO, DATA, FASE, CATEGORIA, CAUSA_REJEICAO, RECEPTOR, "
             "TIPO_SANGUINEO, DIGITADOR, SOROLOGIA_CONFERENTE) VALUES (23, 1, 23, '2024-06-05', 'Encerrada', "
             "'AU - Autóloga', 0, 70001, 41, 5, 6)",
             "INSERT INTO COLETA (DOACAO, ETIQUETA_BOLSA) VALUES (23, '20000000044')",
             "INSERT INTO BOLSA_ESTOQUE (CODIGO, DOACAO, COMPONENTE_SANGUINEO, VOLUME, VENCIMENTO, CONFERENCIA1, "
             "CONFERENCIA2) VALUES (2401, 23, 3, 100, '2025-06-01', 5, 6)",
             TestEnv::resultadosDigitados})
        QVERIFY(mSessao->executa(QString::fromUtf8(sql)));
    // The donation recorded, its results typed and conferred afterwards.
    QString erro;
    QVERIFY2(TestEnv::assinaSorologia(mSessao->db(), 23, 5, 6, QStringLiteral("Encerrada"), &erro), qPrintable(erro));
    QVERIFY(mSessao->executa(QStringLiteral("INSERT INTO BOLSA_MOVIMENTO (CODIGO, DESTINO, SISTEMA, RESERVA, DATA, "
                                            "RECEPTOR) VALUES (?, 1, 1, 0, '2024-06-10', ?)"),
                             {documento, receptor}));
    {
        // abre() is bound to kDocumento and recipient 71, so the window is built by hand. The
        // block ends its life before the document is deleted.
        frmPool w;
        w.AtualizaDados(documento, receptor);
        w.mskData->setText(QStringLiteral("10/06/2024 08:00"));
        QVERIFY2(w.gradeBolsas()->entrada(1, QStringLiteral("2401")), qPrintable(mSessao->caixas.value(0).text));
        QVERIFY(w.gradeBolsas()->entrada(2, QStringLiteral("2201")));
        w.dcbBeneficiamento->setBoundText(QStringLiteral("Irradiada"));
        w.cmdOk_Click();
        QVERIFY2(mSessao->caixas.isEmpty(), qPrintable(mSessao->caixas.value(0).text));
        QCOMPARE(w.result(), int(QDialog::Accepted));
    }
    QCOMPARE(mSessao->valor(QStringLiteral("SELECT COUNT(*) FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE "
                                           "BOLSA_MOVIMENTO=? AND BOLSA_ESTOQUE=2401"),
                            {documento})
                 .toInt(),
             1);
    // cleanup() does not cover this document. Deleting it also gives back 2201, which later tests
    // enter again.
    QVERIFY(mSessao->executa(QStringLiteral("DELETE FROM BOLSA_MOVIMENTO WHERE CODIGO=?"), {documento}));
}

// The temporary constraint lets the row for 2201 in and rejects the one for 2101, so the save
// breaks halfway; zero rows afterwards show that the first insert was undone. The number has
// already been given out and stays in the label for the second OK.
void tst_frmPool::falhaNaGravacaoNaoDeixaNada()
{
    QVERIFY(mSessao->executa(QStringLiteral("ALTER TABLE BOLSA_MOVIMENTO_BOLSA_ESTOQUE ADD CONSTRAINT CK_TESTE_POOL "
                                            "CHECK (BOLSA_ESTOQUE <> 2101)")));
    auto w = abre();
    QVERIFY(w->gradeBolsas()->entrada(1, QStringLiteral("2201")));
    QVERIFY(w->gradeBolsas()->entrada(2, QStringLiteral("2101")));
    w->dcbBeneficiamento->setBoundText(QStringLiteral("Irradiada"));
    w->cmdOk_Click();
    QCOMPARE(mSessao->caixas.size(), 1);
    QVERIFY(mSessao->caixas.at(0).text.startsWith(QStringLiteral("Não foi possível atualizar a tabela Bolsas movimento do POOL!")));
    const QString pool = w->labNrPool->text();
    QVERIFY(!pool.isEmpty());
    QCOMPARE(linhas(pool), 0);
    // The same window must be able to save now: had the failed OK emptied the grid or marked 2201
    // as written, fewer than 2 rows would be stored. Later tests that pool 2101 need the
    // constraint gone as well.
    QVERIFY(mSessao->executa(QStringLiteral("ALTER TABLE BOLSA_MOVIMENTO_BOLSA_ESTOQUE DROP CONSTRAINT CK_TESTE_POOL")));
    mSessao->caixas.clear();
    w->cmdOk_Click();
    QVERIFY2(mSessao->caixas.isEmpty(), qPrintable(mSessao->caixas.value(0).text));
    QCOMPARE(w->labNrPool->text(), pool);
    QCOMPARE(linhas(pool), 2);
}

// The bag is free when it is entered and taken when OK is pressed, so the check on entry is not
// enough: OK has to look at the database again.
void tst_frmPool::outraEstacaoLevouABolsa()
{
    auto w = abre();
    QVERIFY(w->gradeBolsas()->entrada(1, QStringLiteral("2201")));
    w->dcbBeneficiamento->setBoundText(QStringLiteral("Irradiada"));
    // Another workstation pools the bag for its own document meanwhile, as
    // this window's OK does: claimed and written in one transaction.
    std::unique_ptr<DbConnection> outra = mSessao->outraEstacao();
    QVERIFY(outra->Execute(QStringLiteral("INSERT INTO BOLSA_MOVIMENTO (CODIGO, DESTINO, SISTEMA, RESERVA, DATA, RECEPTOR) "
                                          "VALUES (2012101, 1, 1, 0, '2024-06-10', 72)")));
    QVERIFY(outra->BeginTrans());
    RetiradaBolsa primeira(*outra);
    // The claim is made inside the open transaction and the pool row follows before the commit, so
    // other connections do not see a claimed bag without its row.
    QVERIFY2(primeira.retira(2201, RetiradaBolsa::Transfusao, QDate(2024, 6, 10), 72), qPrintable(primeira.msgErro()));
    QVERIFY(outra->Execute(QStringLiteral("INSERT INTO BOLSA_MOVIMENTO_BOLSA_ESTOQUE (BOLSA_MOVIMENTO, BOLSA_ESTOQUE, "
                                          "POOL, CONFIRMADO) VALUES (2012101, 2201, 1999999999, 0)")));
    QVERIFY(outra->CommitTrans());
    w->cmdOk_Click();
    QCOMPARE(mSessao->caixas.size(), 1);
    QVERIFY2(mSessao->caixas.at(0).text.contains(QStringLiteral("(TRANSFUNDIDA)")), qPrintable(mSessao->caixas.at(0).text));
    QCOMPARE(mSessao->valor(QStringLiteral("SELECT COUNT(*) FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE BOLSA_MOVIMENTO=?"),
                            {kDocumento})
                 .toInt(),
             0);
    // While document 2012101 stood, 2201 would be refused to the tests that follow.
    QVERIFY(mSessao->executa(QStringLiteral("DELETE FROM BOLSA_MOVIMENTO WHERE CODIGO=2012101")));
}

// The list is empty at both clicks, so the two messages show the order of the checks: the volume
// first (0,50 is refused), the list next (350,5 gets past the volume). A refused save gives out no
// pool number.
void tst_frmPool::listaVazia()
{
    auto w = abre();
    w->dcbBeneficiamento->setBoundText(QStringLiteral("Irradiada"));
    w->txtVolume_Final->setText(QStringLiteral("0,50"));
    w->cmdOk_Click();
    QCOMPARE(mSessao->caixas.value(0).text, QStringLiteral("Volume final incorreto!"));
    mSessao->caixas.clear();
    w->txtVolume_Final->setText(QStringLiteral("350,5"));
    w->cmdOk_Click();
    QCOMPARE(mSessao->caixas.value(0).text, QStringLiteral("A lista de bolsas está vazia!"));
    QCOMPARE(w->labNrPool->text(), QString());
}

// Takes the way a person does: the button in the transfusion window's pool grid opens the pool
// window, and after OK the grid shows the new pool. exibeModal stands between the two windows;
// replaced here, it fills the dialog in place of waiting for someone.
void tst_frmPool::abertoPelaJanelaDeTransfusao()
{
    frmTraBolsa janela;
    janela.CarregaDados(kDocumento, 71);
    QCOMPARE(janela.Documento(), kDocumento);
    mSessao->caixas.clear();
    const auto anterior = frmTraBolsa::exibeModal;
    // Starts as "?" so that a hook that did not run is told apart from a new pool, whose number is
    // empty.
    QString numeroAntes = QStringLiteral("?");
    frmTraBolsa::exibeModal = [&](QDialog &dlg) {
        auto *pool = qobject_cast<frmPool *>(&dlg);
        // A failed QVERIFY in the lambda leaves the lambda, not the test, so the checks after the
        // click still run.
        QVERIFY(pool);
        numeroAntes = pool->labNrPool->text();
        pool->mskData->setText(QStringLiteral("10/06/2024 08:00"));
        QVERIFY(pool->gradeBolsas()->entrada(1, QStringLiteral("2201")));
        pool->dcbBeneficiamento->setBoundText(QStringLiteral("Irradiada"));
        pool->cmdOk_Click();
    };
    axgrid *g = janela.axgPool;
    // The last row is the one that opens a new pool; poolEnviadoNaoMuda() clicks row 1, where a
    // written pool stands, instead.
    g->setRow(g->rows());
    int coluna = 1;
    emit g->BtnClick(coluna);
    // Put back before the checks: a failed one returns at once, and the static hook would go on
    // referring to locals of this function.
    frmTraBolsa::exibeModal = anterior;
    QVERIFY2(mSessao->caixas.isEmpty(), qPrintable(mSessao->caixas.value(0).text));
    QCOMPARE(numeroAntes, QString());
    // The grid shows the pool as stored.
    const QString numero = g->TextMatrix(1, 1);
    QVERIFY(numero.toLongLong() >= 1000000000);
    QCOMPARE(linhas(numero), 1);
    QVERIFY(janela.findChild<QProgressBar *>(QStringLiteral("pbarEnviar")));
}

// The total is 1250 + 50 = 1300. In this locale the dot separates thousands and the comma
// decimals, so the box must show 1300,00 without a dot, and OK must read that text back as 1300.
void tst_frmPool::volumeDeMaisDeUmLitro()
{
    // As a Brazilian workstation shows numbers: "1.250".
    const QLocale antes;
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    // The default locale belongs to the whole process; the guard restores it on an early return
    // too.
    const auto volta = qScopeGuard([&] { QLocale::setDefault(antes); });
    // A new volume takes the release checks away: given again, as the
    // release window would.
    QString erro;
    QVERIFY2(TestEnv::gravaConferida(
                 mSessao->db(), 2301,
                 [this] { return mSessao->executa(QStringLiteral("UPDATE BOLSA_ESTOQUE SET VOLUME=1250 WHERE CODIGO=2301")); },
                 &erro),
             qPrintable(erro));
    auto w = abre();
    QVERIFY(w->gradeBolsas()->entrada(1, QStringLiteral("2301")));
    QVERIFY(w->gradeBolsas()->entrada(2, QStringLiteral("2101")));
    QCOMPARE(w->txtVolume_Final->text(), QStringLiteral("1300,00"));
    w->dcbBeneficiamento->setBoundText(QStringLiteral("Irradiada"));
    w->cmdOk_Click();
    // Done before the comparisons, so 2301 has its 100 ml again even if one of them fails.
    QVERIFY(mSessao->executa(QStringLiteral("UPDATE BOLSA_ESTOQUE SET VOLUME=100 WHERE CODIGO=2301")));
    QCOMPARE(w->result(), int(QDialog::Accepted));
    QCOMPARE(todas(QStringLiteral("VOLUME_FINAL"), w->labNrPool->text()).toDouble(), 1300.0);
}

void tst_frmPool::preparoNoDiaDoDocumento_data()
{
    // The refused dates lie on both sides of the document's day, 09/06 and 13/06. The last row
    // shows that another hour of the same day is accepted for a pool already written.
    QTest::addColumn<bool>("salvo"); // the pool was written on its document's day, 10/06/2024 08:00, and reopened
    QTest::addColumn<QString>("preparo"); // typed; empty: as the window proposes it
    QTest::addColumn<QString>("recusa");  // empty: written
    const QString fora = QStringLiteral("A data/hora de preparo do pool (%1) não é do dia do documento (10/06/2024).");
    QTest::newRow("novo, como proposto") << false << "" << "";
    QTest::newRow("novo, dia antes do documento") << false << "09/06/2024 23:30" << fora.arg("09/06/2024 23:30");
    QTest::newRow("salvo, redatado depois do vencimento") << true << "13/06/2024 08:00"
                                                          << fora.arg("13/06/2024 08:00");
    QTest::newRow("salvo, outra hora do dia") << true << "10/06/2024 17:15" << "";
}

// A pool is prepared on its document's day: the window proposes that day,
// and refuses another (a pool dated after its bag's expiry, or before the
// document, would judge the bag on a day the transfusion is not).
void tst_frmPool::preparoNoDiaDoDocumento()
{
    QFETCH(bool, salvo);
    QFETCH(QString, preparo);
    QFETCH(QString, recusa);
    const QString pool = salvo ? escreve({2101}) : QString();
    QVERIFY(mSessao->caixas.isEmpty());
    // abre() would overwrite the date the window proposes, which is under test here.
    auto w = std::make_unique<frmPool>();
    w->labNrPool->setText(pool);
    w->AtualizaDados(kDocumento, 71);
    if (!salvo) {
        QVERIFY2(w->mskData->text().startsWith(QStringLiteral("10/06/2024 ")), qPrintable(w->mskData->text()));
        QVERIFY(w->gradeBolsas()->entrada(1, QStringLiteral("2101")));
        w->dcbBeneficiamento->setBoundText(QStringLiteral("Irradiada"));
    }
    if (!preparo.isEmpty())
        w->mskData->setText(preparo);
    // The minute of a proposed time cannot be known beforehand, so the stored value is compared
    // with the text that stood in the box at OK.
    const QString escrito = w->mskData->text();
    w->cmdOk_Click();
    // Nothing written, a written pool as it was.
    const auto preparos = [&] {
        // Answers rows/rows still at 08:00: 1/1 for a written pool left alone, 0/0 for a refused
        // new one, 1/0 had the time been overwritten. COALESCE is needed because SUM over no rows
        // is NULL, and a text joined with NULL is NULL.
        return mSessao->valor(QStringLiteral("SELECT COUNT(*) || '/' || COALESCE(SUM(IIF(DATA_HORA_POOL='2024-06-10 08:00', "
                                             "1, 0)), 0) FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE BOLSA_MOVIMENTO=?"),
                              {kDocumento})
            .toString();
    };
    if (recusa.isEmpty()) {
        QVERIFY2(mSessao->caixas.isEmpty(), qPrintable(mSessao->caixas.value(0).text));
        QCOMPARE(w->result(), int(QDialog::Accepted));
        QCOMPARE(todas(QStringLiteral("DATA_HORA_POOL"), w->labNrPool->text()).toDateTime(),
                 QDateTime::fromString(escrito, QStringLiteral("dd/MM/yyyy HH:mm")));
        return;
    }
    QCOMPARE(mSessao->caixas.size(), 1);
    QCOMPARE(mSessao->caixas.at(0).text, recusa);
    QVERIFY(w->result() != QDialog::Accepted);
    QCOMPARE(preparos(), salvo ? QStringLiteral("1/1") : QStringLiteral("0/0"));
}

void tst_frmPool::removeEscritaProtegida_data()
{
    QTest::addColumn<QString>("marca"); // what the written row gets once the window is open: "", "reacao", "aceita"
    QTest::addColumn<QString>("recusa"); // the refusal; empty: the bag goes
    // The control case: without a mark the same removal goes through.
    QTest::newRow("simples") << "" << "";
    QTest::newRow("com reacao") << "reacao"
                                << "Não é possível remover a bolsa: ela tem a reação transfusional FEBRE registrada. "
                                   "Exclua a reação antes de remover a bolsa.";
    QTest::newRow("aceita pelo SHT") << "aceita"
                                     << "Não é possível remover a bolsa: o SHT Web aceitou o envio desta transfusão em "
                                        "11/06/2024.";
}

// A written bag goes as a single bag of the document goes: not with a
// reaction recorded on it, nor once the state system accepted it (recorded
// here while the window is open, as another workstation would); then the row,
// the reaction's record, the pool's total and the bag's status stay.
void tst_frmPool::removeEscritaProtegida()
{
    QFETCH(QString, marca);
    QFETCH(QString, recusa);
    const QString pool = escreve({2201, 2101});
    QCOMPARE(linhas(pool), 2);
    auto w = abre(pool);
    const int linha = mSessao->valor(QStringLiteral("SELECT CODIGO FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE POOL=? AND "
                                                    "BOLSA_ESTOQUE=2101"),
                                     {pool.toLongLong()})
                          .toInt();
    // The mark comes after the window was loaded, so the grid does not hold it; the removal has to
    // read the row again to refuse.
    if (marca == QLatin1String("reacao")) {
        QVERIFY(mSessao->executa(QStringLiteral("UPDATE OR INSERT INTO REACAO_TRANSFUSIONAL (CODIGO, DESCRICAO) VALUES "
                                                "(1, 'FEBRE') MATCHING (CODIGO)")));
        QVERIFY(FixtureTransfusao::registraReacao(mSessao->db(), kDocumento, linha, true));
    } else if (marca == QLatin1String("aceita")) {
        // The state system marks every row of a pool at once.
        QVERIFY(mSessao->executa(QStringLiteral("UPDATE BOLSA_MOVIMENTO_BOLSA_ESTOQUE SET DATA_BMTS='2024-06-11', "
                                                "WS_CODRECEPTOR='R1', WS_CODDESTINO='D1' WHERE POOL=?"),
                                 {pool.toLongLong()}));
    }
    mSessao->caixas.clear();
    w->axgBolsa->setRow(2);
    w->gradeBolsas()->removeAtual();
    const bool fica = !recusa.isEmpty();
    // The table, the grid's list of written bags and both totals have to agree: 2 bags and 250, or
    // 1 and 200. Neither OK nor Cancel was pressed, so the removal itself stores the new total.
    QCOMPARE(linhas(pool), fica ? 2 : 1);
    QCOMPARE(w->gradeBolsas()->salvas().size(), fica ? 2 : 1);
    QCOMPARE(w->volumeFinal(), fica ? 250.0 : 200.0);
    QCOMPARE(todas(QStringLiteral("VOLUME_FINAL"), pool).toDouble(), fica ? 250.0 : 200.0);
    if (fica)
        QCOMPARE(mSessao->caixas.last().text, recusa);
    // No reaction record is left without its bag.
    QCOMPARE(mSessao->valor(QStringLiteral("SELECT COUNT(*) FROM BOLSA_MOV_REACAO_TRA R WHERE NOT EXISTS (SELECT 1 FROM "
                                           "B_MOV_R_TRA_B_MOV_B_EST L WHERE L.BOLSA_MOV_REACAO_TRA=R.CODIGO)"))
                 .toInt(),
             0);
    // A bag given stays given; a bag taken out is in stock again.
    clsBolsa bolsa;
    const bool livre = bolsa.MatchTransfusao(QStringLiteral("10/06/2024"), QStringLiteral("2101"), 72);
    QCOMPARE(livre, !fica);
    if (fica)
        QVERIFY2(bolsa.msgErro().contains(QStringLiteral("(TRANSFUNDIDA)")), qPrintable(bolsa.msgErro()));
    // Leaves no reaction record for the next data row, whose count of records without a bag must
    // again be 0.
    QVERIFY(mSessao->executa(QStringLiteral("DELETE FROM BOLSA_MOV_REACAO_TRA")));
}

void tst_frmPool::poolEnviadoNaoMuda_data()
{
    QTest::addColumn<bool>("aberto"); // the send accepted while the window was open
    QTest::newRow("abrir") << false;
    QTest::newRow("gravar") << true;
}

// A pool the state system accepted is known there as it was sent: the
// transfusion window does not open it, and a window opened before the send
// writes nothing to it.
void tst_frmPool::poolEnviadoNaoMuda()
{
    QFETCH(bool, aberto);
    const QString pool = escreve({2201});
    QCOMPARE(linhas(pool), 1);
    const QString refusa = QStringLiteral("Não é possível alterar o pool: o SHT Web aceitou o envio deste pool em "
                                          "11/06/2024.");
    // The refusal quotes this date, 11/06/2024. It is a function because the two cases need it at
    // different moments: after the pool window was loaded, or before the transfusion window is.
    const auto aceita = [&] {
        return mSessao->executa(QStringLiteral("UPDATE BOLSA_MOVIMENTO_BOLSA_ESTOQUE SET DATA_BMTS='2024-06-11', "
                                               "WS_CODRECEPTOR='R1', WS_CODDESTINO='D1' WHERE POOL=?"),
                                {pool.toLongLong()});
    };
    mSessao->caixas.clear();
    if (aberto) {
        auto w = abre(pool);
        // The unsaved second bag makes a write visible: had OK gone through, there would be 2 rows
        // and 250 instead of 1 and 200.
        QVERIFY(w->gradeBolsas()->entrada(2, QStringLiteral("2101")));
        QVERIFY(aceita());
        w->cmdOk_Click();
        QVERIFY(w->result() != QDialog::Accepted);
        QCOMPARE(mSessao->caixas.value(0).text, refusa);
        QCOMPARE(linhas(pool), 1);
        QCOMPARE(todas(QStringLiteral("VOLUME_FINAL"), pool).toDouble(), 200.0);
        return;
    }
    QVERIFY(aceita());
    frmTraBolsa janela;
    janela.CarregaDados(kDocumento, 71);
    mSessao->caixas.clear();
    const auto anterior = frmTraBolsa::exibeModal;
    int mostrados = 0;
    // The hook just counts; the refused click must leave it at 0, with the message as the one
    // thing seen.
    frmTraBolsa::exibeModal = [&](QDialog &) { ++mostrados; };
    axgrid *g = janela.axgPool;
    QCOMPARE(g->TextMatrix(1, 1), pool);
    g->setRow(1);
    int coluna = 1;
    emit g->BtnClick(coluna);
    frmTraBolsa::exibeModal = anterior;
    QCOMPARE(mostrados, 0);
    QCOMPARE(mSessao->caixas.size(), 1);
    QCOMPARE(mSessao->caixas.at(0).text, refusa);
}

// The pool's rows are read by the document and the pool, not down the key of
// every bag movement: the pages its loading fetches do not grow with the
// movements of other documents. Last: the many rows stay for the rest of the run.
void tst_frmPool::leSoOPool()
{
    const QString pool = escreve({2201, 2101});
    QCOMPARE(linhas(pool), 2);
    // Answers the pages read while the pool loads, or -1 if its two bags did not come, so that a
    // load that found nothing does not pass for a cheap one. Counting starts after the window is
    // built, which keeps the constructor's reads out.
    const auto custo = [&] {
        frmPool w;
        w.labNrPool->setText(pool);
        LeiturasBanco leituras(*ConexaoPrincipal());
        w.AtualizaDados(kDocumento, 71);
        if (w.gradeBolsas()->salvas().size() != 2)
            return qint64(-1);
        return leituras.paginas();
    };
    const qint64 antes = medeDepoisDoPreparo(custo);
    QVERIFY(antes > 0);
    QString erro;
    QVERIFY2(muitasLinhasDeMovimento(mSessao->db(), 21, 3000000, 400, 200, &erro), qPrintable(erro));
    const qint64 depois = medeDepoisDoPreparo(custo);
    QVERIFY(depois > 0);
    // It is the growth that is judged, not the cost itself: under 30 more pages is accepted, while
    // a read down the whole key would grow with the rows just added.
    QVERIFY2(depois - antes < 30, qPrintable(QStringLiteral("%1 -> %2").arg(antes).arg(depois)));
}

// The pool written and opened again, another workstation changed what its
// bags share, then OK: a value the person changed too is refused by name
// and nothing is written; one the person left alone keeps the other's.
void tst_frmPool::gravaSobreAlterado_data()
{
    // The window saves 09:30 over a stored 08:00, so an 8 tells that nothing was written and a 9
    // that the save went through. Lavada/8 is thus the refusal, and Lavada/9 the other station's
    // treatment beside this window's time.
    QTest::addColumn<QString>("beneficiamento"); // the person's; empty: left alone
    QTest::addColumn<QString>("outra");
    QTest::addColumn<QString>("esperado"); // BENEFICIAMENTO/DATA_HORA_POOL's hour
    QTest::addColumn<QString>("recusa");
    QTest::newRow("beneficiamento nas duas") << "Fracionada" << "BENEFICIAMENTO='Lavada'" << "Lavada/8" << "\"Beneficiamento\"";
    QTest::newRow("beneficiamento só na outra") << "" << "BENEFICIAMENTO='Lavada'" << "Lavada/9" << "";
    QTest::newRow("volume só na outra") << "" << "VOLUME_FINAL=180" << "Irradiada/9" << "";
}

void tst_frmPool::gravaSobreAlterado()
{
    QFETCH(QString, beneficiamento);
    QFETCH(QString, outra);
    QFETCH(QString, esperado);
    QFETCH(QString, recusa);
    const QString pool = escreve({2201});
    QCOMPARE(linhas(pool), 1);
    auto w = abre(pool);
    const auto estacao = mSessao->outraEstacao();
    QVERIFY2(estacao->Execute(QStringLiteral("UPDATE BOLSA_MOVIMENTO_BOLSA_ESTOQUE SET %1 WHERE POOL=?").arg(outra),
                              {pool.toLongLong()}),
             qPrintable(estacao->lastError()));
    // Read after the other station's change: 180 in the last case, 200 in the others. OK must
    // leave it as it is, although the one bag makes 200, because no bag was changed in this
    // window.
    const QVariant volume = todas(QStringLiteral("VOLUME_FINAL"), pool);
    estacao->close();
    if (!beneficiamento.isEmpty())
        w->dcbBeneficiamento->setBoundText(beneficiamento);
    w->mskData->setText(QStringLiteral("10/06/2024 09:30"));
    w->cmdOk_Click();
    if (recusa.isEmpty()) {
        QVERIFY2(mSessao->caixas.isEmpty(), qPrintable(mSessao->caixas.value(0).text));
    } else {
        QVERIFY2(TestEnv::recusouAlterado(mSessao->textos(), recusa), qPrintable(mSessao->textos().join(QLatin1Char('|'))));
    }
    QCOMPARE(todas(QStringLiteral("BENEFICIAMENTO"), pool).toString() + QLatin1Char('/')
                 + QString::number(todas(QStringLiteral("DATA_HORA_POOL"), pool).toDateTime().time().hour()),
             esperado);
    QCOMPARE(todas(QStringLiteral("VOLUME_FINAL"), pool), volume);
}

// Supplies main() with the application object that widgets need. The class has its Q_OBJECT in
// this .cpp, so the moc output must be included after it.
QTEST_MAIN(tst_frmPool)
#include "tst_frmPool.moc"
