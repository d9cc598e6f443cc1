/*
 * Tests recording and deleting the return of blood bags from a transfusion document, driving the
 * real window and then reading the database, the message boxes and the requests received by a fake
 * server. The seed data goes in once. Before each test the movement documents are rebuilt, the
 * rights and the employee are set again, the server is reset and the answers to the message boxes
 * are queued. A test loads one row of document 10, saves or deletes through the window, and
 * compares what was stored, what was said and what was sent. The tests share one database and some
 * globals, so whatever init does not rebuild must be put back by the test that changed it.
 */
#include "transfusion/frmBolDevTransfusao.h"

#include "tests/movements/BaseMovimentos.h"

#include "controls/DataCombo.h"
#include "controls/SelectData.h"
#include "release/clsBolsa.h"
#include "session/Conexao.h"

#include <QLineEdit>
#include <QRadioButton>
#include <QScopeGuard>

using TestEnv::FakeShtServer;
using TestEnv::ShtAmbiente;

namespace {

// Bags released before the release checks existed (spared them). Transfusion
// document 10 gave 101 and 102 alone and pooled 201 to 203; discard 12 copied
// the pool number for 204, which was never in document 10.
const char *const kSementes[] = {
    "UPDATE AGENCIA SET CODIGO_SHT = '0001' WHERE CODIGO = 1",
    "INSERT INTO AGENCIA (CODIGO, NOME, CODIGO_SHT) VALUES (3, 'AGENCIA TRES', '0003')",
    "INSERT INTO CONFIGURACAO (CODIGO, SISTEMA, AGENCIA) VALUES (2, 2, 3)",
    "INSERT INTO AGENCIA (CODIGO, NOME, CODIGO_SHT) VALUES (4, 'AGENCIA QUATRO', '0004')",
    "INSERT INTO CONFIGURACAO (CODIGO, SISTEMA, AGENCIA) VALUES (4, 4, 4)",
    "INSERT INTO FUNCIONARIO (CODIGO, NOME) VALUES (5, 'RECEBE')",
    "INSERT INTO MOTIVO_INUTILIZACAO (CODIGO, DESCRICAO, CODIGO_SHT) VALUES (1, 'CONTAMINADA', '07')",
    "UPDATE TIPO_SANGUINEO SET CODIGO_SHT = '05' WHERE CODIGO = 11",
    "UPDATE COMPONENTE_SANGUINEO SET CODIGO_SHTW = CODIGO WHERE CODIGO IN (2, 3, 4, 5, 6, 7, 8)",
    "INSERT INTO DOADOR (CODIGO, NOME, INICIAIS) VALUES (1, 'DOADOR', 'DD')",
    "INSERT INTO DOACAO (CODIGO, DOADOR, NUMERO, DATA, FASE, CATEGORIA, CAUSA_REJEICAO, TIPO_SANGUINEO, TIPO_BOLSA) "
    "VALUES (1, 1, 1, '2017-01-10', 'Encerrada', 'Voluntário', 0, 11, 'Sangue Total')",
    "INSERT INTO COLETA (DOACAO, ETIQUETA_BOLSA) VALUES (1, '20170000011')",
    "INSERT INTO BOLSA_ESTOQUE (CODIGO, DOACAO, COMPONENTE_SANGUINEO, VOLUME, VENCIMENTO) VALUES (101, 1, 2, 280, '2030-01-01')",
    "INSERT INTO BOLSA_ESTOQUE (CODIGO, DOACAO, COMPONENTE_SANGUINEO, VOLUME, VENCIMENTO) VALUES (102, 1, 3, 200, '2030-01-01')",
    "INSERT INTO BOLSA_ESTOQUE (CODIGO, DOACAO, COMPONENTE_SANGUINEO, VOLUME, VENCIMENTO) VALUES (201, 1, 6, 50, '2030-01-01')",
    "INSERT INTO BOLSA_ESTOQUE (CODIGO, DOACAO, COMPONENTE_SANGUINEO, VOLUME, VENCIMENTO) VALUES (202, 1, 7, 50, '2030-01-01')",
    "INSERT INTO BOLSA_ESTOQUE (CODIGO, DOACAO, COMPONENTE_SANGUINEO, VOLUME, VENCIMENTO) VALUES (203, 1, 8, 50, '2030-01-01')",
    "INSERT INTO BOLSA_ESTOQUE (CODIGO, DOACAO, COMPONENTE_SANGUINEO, VOLUME, VENCIMENTO) VALUES (204, 1, 4, 50, '2030-01-01')",
};

// The pool number carried by bags 201 to 203 in document 10 and also by bag 204 in document 12.
// Because two documents share it, a statement that selected by POOL alone would touch four rows
// instead of three.
constexpr qint64 kPool = 1000000088;

} // namespace

// Each test builds its own window on the stack; the database, the fake server and the captured
// message boxes live in b and outlast it.
class tst_frmBolDevTransfusao : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void paraOEstoqueNoPool();
    void poolRecusadoNadaFica();
    void semCondicaoComInutilizacao();
    void inutilizacaoRecusadaNadaFica_data();
    void inutilizacaoRecusadaNadaFica();
    void duasConexoesUmaDevolucao();
    void semFuncionarioOuDireito_data();
    void semFuncionarioOuDireito();
    void excluiDevolucaoDoPool();
    void excluiDepoisDeMovimentada_data();
    void excluiDepoisDeMovimentada();
    void excluiDevolucaoQueSumiu_data();
    void excluiDevolucaoQueSumiu();
    void excluiDevolucaoDeRejeitada();
    void novoPelaEtiqueta();
    void devolvidaDeOutraAgencia_data();
    void devolvidaDeOutraAgencia();
    void receptorLidoSozinho();

private:
    using W = frmBolDevTransfusao;
    // A bag can stand in several documents at once, for instance in transfusion 10 and in the
    // discard made by its return, so the row is found by bag and document together.
    int linhaDe(int bolsa, int movimento = 10);
    int enviosDestino();
    /** Records in w the return of bag (of document 10): unfit (reason 1, so
     *  discarded) or to stock; answers its row. */
    int devolve(W &w, int bolsa, bool semCondicao);

    // Shared by all the tests. It is opened once in initTestCase and closed in cleanupTestCase.
    BaseMovimentos b;
};

// Runs once. The seeds are executed in the order listed, parents before the rows that refer to
// them, and they are decoded as UTF-8 because some values carry accents.
void tst_frmBolDevTransfusao::initTestCase()
{
    QVERIFY(b.abre());
    QStringList sqls;
    for (const char *s : kSementes)
        sqls << QString::fromUtf8(s);
    QVERIFY(b.executa(sqls));
}

// Qt Test calls this before every test function and again before every data row, so each row
// starts with documents 10 and 12 alone and no return recorded.
void tst_frmBolDevTransfusao::init()
{
    // The link rows are inserted without a CODIGO, so their codes are not fixed: tests must ask
    // linhaDe for them after this has run. Document 10 is a transfusion (DESTINO 1) and 12 a
    // discard (DESTINO 3).
    QVERIFY(b.executa(
        {QStringLiteral("DELETE FROM TEMP_SHT"), QStringLiteral("DELETE FROM BOLSA_MOVIMENTO"),
         QStringLiteral("INSERT INTO BOLSA_MOVIMENTO (CODIGO, DESTINO, SISTEMA, RESERVA, DATA) VALUES (10, 1, 1, 0, "
                        "'2024-05-15')"),
         QStringLiteral("INSERT INTO BOLSA_MOVIMENTO (CODIGO, DESTINO, SISTEMA, RESERVA, DATA) VALUES (12, 3, 1, 0, "
                        "'2024-05-10')"),
         QStringLiteral("INSERT INTO BOLSA_MOVIMENTO_BOLSA_ESTOQUE (BOLSA_MOVIMENTO, BOLSA_ESTOQUE, POOL) VALUES (12, 204, %1)")
             .arg(kPool),
         QStringLiteral("INSERT INTO BOLSA_MOVIMENTO_BOLSA_ESTOQUE (BOLSA_MOVIMENTO, BOLSA_ESTOQUE, CONFIRMADO) VALUES "
                        "(10, 101, -1)"),
         QStringLiteral("INSERT INTO BOLSA_MOVIMENTO_BOLSA_ESTOQUE (BOLSA_MOVIMENTO, BOLSA_ESTOQUE, CONFIRMADO) VALUES "
                        "(10, 102, -1)")}));
    // The pool bags go in with the pool number and without CONFIRMADO, unlike 101 and 102, which
    // are confirmed and have no pool.
    for (int bolsa : {201, 202, 203})
        QVERIFY(b.db().Execute(QStringLiteral("INSERT INTO BOLSA_MOVIMENTO_BOLSA_ESTOQUE (BOLSA_MOVIMENTO, BOLSA_ESTOQUE, "
                                              "POOL) VALUES (10, ?, ?)"),
                               {bolsa, kPool}));
    BaseMovimentos::direitos({QStringLiteral("mnuDadLibDevTransfusao")});
    // Employee 5 is the one seeded as RECEBE, and the checks on FUNCIONARIO_DEVOLUCAO expect this
    // number. Setting it here also undoes the 0 left by semFuncionarioOuDireito.
    gFuncionario = 5;
    // The reset comes first, since the token and the reply below are scripted on the clean server.
    // It also makes enviosDestino count from zero in each test.
    b.amb.servidor().reset();
    b.amb.tokenOk();
    b.amb.servidor().script(ShtAmbiente::api("/destino/v2/dados"),
                            FakeShtServer::json("{\"codReceptor\":\"\",\"codDestino\":\"D1\"}"));
    // Two Yes answers are enough for the longest save, a pool returned unfit, which asks about the
    // pool and then about the discard. Tests that need other answers call captura again, which
    // also starts a new list of boxes.
    b.captura({QMessageBox::Yes, QMessageBox::Yes});
}

void tst_frmBolDevTransfusao::cleanupTestCase()
{
    b.fecha();
}

int tst_frmBolDevTransfusao::linhaDe(int bolsa, int movimento)
{
    return b.valor(QStringLiteral("SELECT CODIGO FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE BOLSA_ESTOQUE=? AND "
                                  "BOLSA_MOVIMENTO=?"),
                   {bolsa, movimento})
        .toInt();
}

// The row code is read before saving and handed back so that callers can check the same row
// afterwards. The save itself is not checked here: callers look at pendente(). It relies on the
// Yes answers queued by init.
int tst_frmBolDevTransfusao::devolve(W &w, int bolsa, bool semCondicao)
{
    const int linha = linhaDe(bolsa);
    w.CarregaDados(linha);
    if (semCondicao) {
        // A click, as the user would do, so that the window reacts to the change of option.
        // Without it the return goes to stock, which is the option a loaded row starts with.
        w.optTipo[1]->click();
        w.dcbMotivoInutilizacao->setBoundText(1);
    }
    w.Salvar();
    return linha;
}

// Counts the requests whose path is that of the destination service, leaving out others such as
// the one for the token.
int tst_frmBolDevTransfusao::enviosDestino()
{
    int n = 0;
    for (const auto &r : b.amb.servidor().requests())
        if (r.path() == ShtAmbiente::api("/destino/v2/dados"))
            ++n;
    return n;
}

// Loading one bag of a pool and saving must return the whole pool. Bag 202 is used, neither the
// first nor the last of the three, so that the result cannot come from the position of the row
// loaded.
void tst_frmBolDevTransfusao::paraOEstoqueNoPool()
{
    W w;
    w.CarregaDados(linhaDe(202));
    QVERIFY(w.pendente());
    QCOMPARE(w.txtCampo[0]->text(), QString::number(kPool));
    w.txtDataDevolucao->setText(QStringLiteral("20/05/2024"));
    w.Salvar();
    QCOMPARE(b.caixas.size(), 1);
    QVERIFY(b.textos().first().endsWith(QStringLiteral("Confirma a Devolução para todas as bolsas deste Pool?")));
    // The whole pool of this document, with the date typed.
    QCOMPARE(b.conta(QStringLiteral("BOLSA_MOVIMENTO_BOLSA_ESTOQUE"),
                     QStringLiteral("BOLSA_MOVIMENTO=10 AND POOL=%1 AND DATA_DEVOLUCAO='2024-05-20' AND TIPO_DEVOLUCAO=0 "
                                    "AND FUNCIONARIO_DEVOLUCAO=5")
                         .arg(kPool)),
             3);
    // The discard that copied the pool number is another document.
    QCOMPARE(b.conta(QStringLiteral("BOLSA_MOVIMENTO_BOLSA_ESTOQUE"),
                     QStringLiteral("BOLSA_MOVIMENTO=12 AND DATA_DEVOLUCAO IS NULL")),
             1);
    // After the save the window must show a recorded return: nothing pending, saving disabled,
    // deleting enabled.
    QVERIFY(!w.pendente());
    QVERIFY(!b.frame.acao(QStringLiteral("mnuArqSalvar"))->isEnabled());
    QVERIFY(b.frame.acao(QStringLiteral("botExcluir"))->isEnabled());
    // Still only documents 10 and 12: a return to stock creates no document, and so nothing is
    // sent.
    QCOMPARE(b.conta(QStringLiteral("BOLSA_MOVIMENTO")), 2);
    QCOMPARE(enviosDestino(), 0);
}

void tst_frmBolDevTransfusao::poolRecusadoNadaFica()
{
    W w;
    w.CarregaDados(linhaDe(203));
    // Replaces the two Yes answers of init, so the pool question is refused.
    b.captura({QMessageBox::No});
    w.Salvar();
    QCOMPARE(b.textos().last(), QStringLiteral("Operação de Devolução Cancelada!"));
    QCOMPARE(b.conta(QStringLiteral("BOLSA_MOVIMENTO_BOLSA_ESTOQUE"), QStringLiteral("DATA_DEVOLUCAO IS NOT NULL")), 0);
    // The return is still pending after the refusal, so the user can save again without loading
    // the bag anew.
    QVERIFY(w.pendente());
}

// Bag 101 is in no pool, so a single question is asked, the one about the discard. Saving must
// mark the return as unfit (TIPO_DEVOLUCAO -1) and create a discard document for the same bag.
void tst_frmBolDevTransfusao::semCondicaoComInutilizacao()
{
    W w;
    w.CarregaDados(linhaDe(101));
    w.optTipo[1]->click();
    w.dcbMotivoInutilizacao->setBoundText(1);
    w.txtDataDevolucao->setText(QStringLiteral("21/05/2024"));
    w.Salvar();
    QCOMPARE(b.caixas.size(), 1);
    QVERIFY(b.textos().first().startsWith(QStringLiteral("A bolsa será INUTILIZADA com o seguinte motivo:\nCONTAMINADA")));
    QCOMPARE(b.conta(QStringLiteral("BOLSA_MOVIMENTO_BOLSA_ESTOQUE"),
                     QStringLiteral("BOLSA_MOVIMENTO=10 AND BOLSA_ESTOQUE=101 AND TIPO_DEVOLUCAO=-1 AND "
                                    "MOTIVO_DEVOLUCAO=1")),
             1);
    // The discard gets its own code, so it is looked up by what it must hold: the bag, DESTINO 3,
    // and the date, reason and employee of the return. If one of them was not copied, no document
    // matches and the check below fails.
    const int discarte = b.valor(QStringLiteral("SELECT BM.CODIGO FROM BOLSA_MOVIMENTO BM INNER JOIN "
                                                "BOLSA_MOVIMENTO_BOLSA_ESTOQUE M ON M.BOLSA_MOVIMENTO=BM.CODIGO WHERE "
                                                "BM.DESTINO=3 AND M.BOLSA_ESTOQUE=101 AND BM.DATA='2024-05-21' AND "
                                                "BM.MOTIVO_INUTILIZACAO=1 AND BM.FUNCIONARIO=5"))
                             .toInt();
    QVERIFY(discarte > 0);
    // Committed, then sent.
    QCOMPARE(enviosDestino(), 1);
    // DATA_BMTS filled in on the row of the discard shows that the sending was recorded in the
    // database too.
    QVERIFY(!b.valor(QStringLiteral("SELECT DATA_BMTS FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE BOLSA_MOVIMENTO=?"),
                     {discarte})
                 .isNull());
}

// Two ways for the discard to fail after the pool was confirmed: the user says No to the second
// question, or the database refuses the document.
void tst_frmBolDevTransfusao::inutilizacaoRecusadaNadaFica_data()
{
    QTest::addColumn<bool>("falhaInsercao");
    QTest::newRow("recusada pelo usuário") << false;
    QTest::newRow("falha ao gravar") << true;
}

void tst_frmBolDevTransfusao::inutilizacaoRecusadaNadaFica()
{
    QFETCH(bool, falhaInsercao);
    // The constraint rejects a document with reason 1, the very one chosen below, so the insertion
    // of the discard fails after both questions were answered Yes. Documents without a reason
    // still pass.
    if (falhaInsercao)
        QVERIFY(b.executa({QStringLiteral("ALTER TABLE BOLSA_MOVIMENTO ADD CONSTRAINT CK_TESTE_DESCARTE CHECK "
                                          "(MOTIVO_INUTILIZACAO IS NULL OR MOTIVO_INUTILIZACAO <> 1)")}));
    W w;
    w.CarregaDados(linhaDe(203));
    w.optTipo[1]->click();
    w.dcbMotivoInutilizacao->setBoundText(1);
    b.captura({QMessageBox::Yes, falhaInsercao ? QMessageBox::Yes : QMessageBox::No});
    w.Salvar();
    // Dropped before the comparisons, because a failed one leaves the function at once and the
    // constraint would then break the discards of later tests.
    if (falhaInsercao)
        QVERIFY(b.executa({QStringLiteral("ALTER TABLE BOLSA_MOVIMENTO DROP CONSTRAINT CK_TESTE_DESCARTE")}));
    else
        QCOMPARE(b.textos().last(), QStringLiteral("Operação de Devolução Cancelada!"));
    // The return of the pool and its discard stand or fall together: no bag keeps a return date,
    // no third document remains and nothing was sent.
    QCOMPARE(b.conta(QStringLiteral("BOLSA_MOVIMENTO_BOLSA_ESTOQUE"), QStringLiteral("DATA_DEVOLUCAO IS NOT NULL")), 0);
    QCOMPARE(b.conta(QStringLiteral("BOLSA_MOVIMENTO")), 2);
    QVERIFY(w.pendente());
    QCOMPARE(enviosDestino(), 0);
}

// Two workstations load bag 102 before either saves. The first save wins; the second works from a
// stale window and must be refused without a second discard.
void tst_frmBolDevTransfusao::duasConexoesUmaDevolucao()
{
    Conexao outra;
    outra.parSist().setPathConf(b.amb.pasta());
    outra.parSist().setArqConf(QStringLiteral("Zelbo.ini"));
    QVERIFY(outra.Abrir(QStringLiteral("Prod")));
    // gConexao is swapped while wb is built, loaded and saved, so that wb works through the second
    // connection. It is put back before any check that follows, since a failed check returns at
    // once and would leave the global pointing to the local outra.
    Conexao *principal = gConexao;
    gConexao = &outra;
    W wb;
    wb.CarregaDados(linhaDe(102));
    wb.optTipo[1]->click();
    wb.dcbMotivoInutilizacao->setBoundText(1);
    gConexao = principal;

    W wa;
    wa.CarregaDados(linhaDe(102));
    wa.optTipo[1]->click();
    wa.dcbMotivoInutilizacao->setBoundText(1);
    wa.Salvar();
    QVERIFY(!wa.pendente());

    b.captura({QMessageBox::Yes});
    gConexao = &outra;
    wb.Salvar();
    gConexao = principal;
    // The question about the discard, answered Yes, and then the refusal: the conflict is found
    // only when wb tries to record the return.
    QCOMPARE(b.caixas.size(), 2);
    QCOMPARE(b.textos().last(), QStringLiteral("A devolução desta bolsa já foi registrada por outra estação de trabalho!"));
    // One row in document 10 and one in the discard made by wa; a second discard would give three.
    QCOMPARE(b.conta(QStringLiteral("BOLSA_MOVIMENTO_BOLSA_ESTOQUE"), QStringLiteral("BOLSA_ESTOQUE=102")), 2);
    // The seeded discard 12 and the one made by wa.
    QCOMPARE(b.conta(QStringLiteral("BOLSA_MOVIMENTO"), QStringLiteral("DESTINO=3")), 2);
    QCOMPARE(enviosDestino(), 1);
    outra.Fechar();
}

// Each row takes away one condition only: the first has every right but no employee, the second
// has the employee but lacks the letter A among the rights.
void tst_frmBolDevTransfusao::semFuncionarioOuDireito_data()
{
    QTest::addColumn<int>("funcionario");
    QTest::addColumn<QString>("letras");
    QTest::addColumn<QString>("mensagem");
    QTest::newRow("sem funcionário") << 0 << "CIAE"
                                     << "O usuário não está cadastrado como funcionário: a devolução não pode ser gravada!";
    QTest::newRow("sem alterar") << 5 << "CIE" << "O usuário não tem permissão para gravar a devolução!";
}

void tst_frmBolDevTransfusao::semFuncionarioOuDireito()
{
    QFETCH(int, funcionario);
    QFETCH(QString, letras);
    QFETCH(QString, mensagem);
    gFuncionario = funcionario;
    BaseMovimentos::direitos({QStringLiteral("mnuDadLibDevTransfusao")}, letras);
    W w;
    w.CarregaDados(linhaDe(101));
    w.Salvar();
    // The whole list is compared, so the refusal must be the only box: no question may be asked
    // before it.
    QCOMPARE(b.textos(), QStringList{mensagem});
    QCOMPARE(b.conta(QStringLiteral("BOLSA_MOVIMENTO_BOLSA_ESTOQUE"), QStringLiteral("DATA_DEVOLUCAO IS NOT NULL")), 0);
}

// Deleting the return of one bag of a pool undoes the return of all three, but leaves the discard
// document that the return created.
void tst_frmBolDevTransfusao::excluiDevolucaoDoPool()
{
    W w;
    w.CarregaDados(linhaDe(201));
    w.optTipo[1]->click();
    w.dcbMotivoInutilizacao->setBoundText(1);
    b.captura({QMessageBox::Yes, QMessageBox::Yes});
    w.Salvar();
    QVERIFY2(b.caixas.size() == 2, qPrintable(b.textos().join(QLatin1Char('|'))));
    // Returned unfit: the pool of document 10 is discarded in one document.
    QCOMPARE(b.conta(QStringLiteral("BOLSA_MOVIMENTO_BOLSA_ESTOQUE"),
                     QStringLiteral("BOLSA_MOVIMENTO=10 AND TIPO_DEVOLUCAO=-1")),
             3);
    // Bag 201 now stands in document 10 and in the new discard, so excluding 10 leaves the
    // discard. Searching by the pool number could find document 12 instead.
    const int discarte =
        b.valor(QStringLiteral("SELECT BOLSA_MOVIMENTO FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE BOLSA_ESTOQUE=201 AND "
                               "BOLSA_MOVIMENTO<>10")).toInt();
    QCOMPARE(b.conta(QStringLiteral("BOLSA_MOVIMENTO_BOLSA_ESTOQUE"),
                     QStringLiteral("BOLSA_MOVIMENTO=%1 AND POOL=%2").arg(discarte).arg(kPool)),
             3);

    b.captura({QMessageBox::Yes});
    w.Excluir();
    QCOMPARE(b.textos().last(), QStringLiteral("A devolução foi excluída, mas a inutilização da bolsa continua registrada!"));
    QCOMPARE(b.conta(QStringLiteral("BOLSA_MOVIMENTO_BOLSA_ESTOQUE"),
                     QStringLiteral("BOLSA_MOVIMENTO=10 AND DATA_DEVOLUCAO IS NOT NULL")),
             0);
    QCOMPARE(b.conta(QStringLiteral("BOLSA_MOVIMENTO_BOLSA_ESTOQUE"), QStringLiteral("BOLSA_MOVIMENTO=%1").arg(discarte)),
             3);
    // No row is loaded any more after a deletion; -1 stands for that.
    QCOMPARE(w.linha(), -1);
}

void tst_frmBolDevTransfusao::excluiDepoisDeMovimentada_data()
{
    QTest::addColumn<bool>("semCondicao"); // returned unfit (and so discarded), else to stock
    QTest::addColumn<int>("destino");      // of the later document; 0: none
    QTest::addColumn<bool>("exclui");
    QTest::newRow("para o estoque, nada depois") << false << 0 << true;
    QTest::newRow("para o estoque, transfundida de novo") << false << 1 << false;
    QTest::newRow("para o estoque, inutilizada depois") << false << 3 << false;
    QTest::newRow("sem condição, só a própria inutilização") << true << 0 << true;
    // Discarded, the bag goes into no later transfusion: only its own
    // discard stands after the return.
    QTest::newRow("sem condição, transfundida depois") << true << 1 << true;
}

// Records a return of bag 101, optionally tries to move the bag on, then deletes the return. With
// destino 1 and a return to stock, document 20 takes the bag, so the deletion is refused and the
// row stays loaded.
void tst_frmBolDevTransfusao::excluiDepoisDeMovimentada()
{
    QFETCH(bool, semCondicao);
    QFETCH(int, destino);
    QFETCH(bool, exclui);
    W w;
    const int linha = devolve(w, 101, semCondicao);
    QVERIFY(!w.pendente());
    if (destino > 0) {
        // Back in stock, the bag went on to another document; discarded, it
        // may not.
        QVERIFY(b.executa({QStringLiteral("INSERT INTO BOLSA_MOVIMENTO (CODIGO, DESTINO, SISTEMA, RESERVA, DATA) VALUES "
                                          "(20, %1, 1, 0, '2024-05-25')")
                               .arg(destino)}));
        // The result of the insertion is itself under test: the database must accept the bag when
        // it went back to stock and refuse it when it was discarded. Document 20 then exists
        // without the bag, which is why that case still allows the deletion.
        QCOMPARE(b.db().Execute(QStringLiteral("INSERT INTO BOLSA_MOVIMENTO_BOLSA_ESTOQUE (BOLSA_MOVIMENTO, "
                                               "BOLSA_ESTOQUE, CONFIRMADO) VALUES (20, 101, -1)")),
                 !semCondicao);
    }
    b.captura({QMessageBox::Yes});
    w.Excluir();
    // Deleting clears the return fields but keeps the row, so the count looks for a return date on
    // this code: 0 when deleted, 1 with the employee intact when refused.
    QCOMPARE(b.conta(QStringLiteral("BOLSA_MOVIMENTO_BOLSA_ESTOQUE"),
                     QStringLiteral("CODIGO=%1 AND DATA_DEVOLUCAO IS NOT NULL AND FUNCIONARIO_DEVOLUCAO=5").arg(linha)),
             exclui ? 0 : 1);
    QCOMPARE(w.linha(), exclui ? -1 : linha);
    if (!exclui) {
        QVERIFY2(b.textos().last().startsWith(
                     QStringLiteral("CONCENTRADO DE HEMÁCIAS [101]\nA DEVOLUÇÃO não pode ser excluída: a bolsa foi "
                                    "movimentada depois dela (documento 20")),
                 qPrintable(b.textos().join(QLatin1Char('|'))));
        QVERIFY(!w.pendente());
    }
}

// A bag transfused and returned, whose donation then shows a result that
// rejects it, is not put back into its transfusion: deleting the return is
// refused naming the bag and why, and the return stays.
void tst_frmBolDevTransfusao::excluiDevolucaoDeRejeitada()
{
    W w;
    const int linha = devolve(w, 101, false);
    QVERIFY(!w.pendente());
    // The exam is chosen from the table, active and with BLOQUEIA_CARTEIRA set, and its
    // description is read too, because the expected message ends with that name and the result.
    const int exame = b.valor(QStringLiteral("SELECT FIRST 1 CODIGO FROM EXAME WHERE SITUACAO='Ativo' AND "
                                             "COALESCE(BLOQUEIA_CARTEIRA,0)<>0 ORDER BY ORDEM, CODIGO")).toInt();
    const QString nome = b.valor(QStringLiteral("SELECT TRIM(DESCRICAO) FROM EXAME WHERE CODIGO=?"), {exame}).toString();
    QVERIFY(b.executa({QStringLiteral("INSERT INTO SOROLOGIA_REAGENTE (DOACAO, EXAME, RESULTADO) VALUES (1, %1, 'POS')")
                           .arg(exame)}));
    // init does not clear SOROLOGIA_REAGENTE, and all the seeded bags come from donation 1, so a
    // result left behind would reject them in the tests that follow. The guard removes it even
    // when a check fails midway.
    const auto semResultado = qScopeGuard([&] {
        QVERIFY(b.executa({QStringLiteral("DELETE FROM SOROLOGIA_REAGENTE WHERE DOACAO=1")}));
    });
    b.captura({QMessageBox::Yes});
    w.Excluir();
    QCOMPARE(b.textos().last(),
             QStringLiteral("CONCENTRADO DE HEMÁCIAS [101]\n(REJEITADA)\n") + nome + QStringLiteral(": POS"));
    QCOMPARE(b.conta(QStringLiteral("BOLSA_MOVIMENTO_BOLSA_ESTOQUE"),
                     QStringLiteral("CODIGO=%1 AND DATA_DEVOLUCAO IS NOT NULL AND FUNCIONARIO_DEVOLUCAO=5").arg(linha)),
             1);
    QCOMPARE(w.linha(), linha);
    QVERIFY(!w.pendente());
}

// Each row is a statement run straight on the database after the window has saved its return, so
// that the window shows a return that no longer exists.
void tst_frmBolDevTransfusao::excluiDevolucaoQueSumiu_data()
{
    QTest::addColumn<QString>("outraEstacao"); // what another workstation did meanwhile
    QTest::newRow("excluiu a devolução")
        << "UPDATE BOLSA_MOVIMENTO_BOLSA_ESTOQUE SET DATA_DEVOLUCAO=NULL, TIPO_DEVOLUCAO=NULL, FUNCIONARIO_DEVOLUCAO=NULL "
           "WHERE BOLSA_MOVIMENTO=10";
    QTest::newRow("excluiu o documento") << "DELETE FROM BOLSA_MOVIMENTO WHERE CODIGO=10";
}

void tst_frmBolDevTransfusao::excluiDevolucaoQueSumiu()
{
    QFETCH(QString, outraEstacao);
    W w;
    const int linha = linhaDe(102);
    w.CarregaDados(linha);
    w.Salvar();
    QVERIFY(!w.pendente());
    QVERIFY(b.executa({outraEstacao}));
    b.captura({QMessageBox::Yes});
    w.Excluir();
    QCOMPARE(b.textos().last(),
             QStringLiteral("A DEVOLUÇÃO não foi encontrada: outra estação pode tê-la excluído. Nada foi alterado."));
    // The window keeps its row and state: a deletion that found nothing must not look like one
    // that succeeded.
    QCOMPARE(w.linha(), linha);
    QVERIFY(!w.pendente());
}

// Novo asks for a bag number, fed here through pesquisa.numeros. Number 101 must lead to its row
// in document 10, with the label from the collection and the document number shown; 204 has no
// transfusion, only discard 12.
void tst_frmBolDevTransfusao::novoPelaEtiqueta()
{
    W w;
    b.pesquisa.numeros = {QStringLiteral("101")};
    w.Novo();
    QCOMPARE(w.linha(), linhaDe(101));
    QCOMPARE(w.txtCampo[3]->text(), QStringLiteral("20170000011"));
    QCOMPARE(w.Text1->text(), QStringLiteral("10"));
    // A bag that never left the stock is refused, then the prompt is cancelled.
    b.pesquisa.numeros = {QStringLiteral("204")};
    b.captura();
    w.Novo();
    // The row of 101 loaded by the first Novo must not stay on screen once the second one ends
    // without a bag.
    QCOMPARE(w.linha(), -1);
    QCOMPARE(b.caixas.size(), 1);
}

// The units are codes of CONFIGURACAO, not of AGENCIA: unit 2 is agency 3, the one that transfused
// the bag, while unit 4 is agency 4, which never had it.
void tst_frmBolDevTransfusao::devolvidaDeOutraAgencia_data()
{
    QTest::addColumn<int>("unidade");   // where the return is recorded
    QTest::addColumn<bool>("semCondicao");
    QTest::addColumn<bool>("usavel");   // the returned bag may be taken again there
    QTest::newRow("banco, sem condição") << 1 << true << true;
    QTest::newRow("banco, para o estoque") << 1 << false << true;
    QTest::newRow("agência que transfundiu, sem condição") << 2 << true << true;
    QTest::newRow("outra agência, para o estoque") << 4 << false << false;
}

void tst_frmBolDevTransfusao::devolvidaDeOutraAgencia()
{
    QFETCH(int, unidade);
    QFETCH(bool, semCondicao);
    QFETCH(bool, usavel);
    // Agency 3 received bag 101 from the blood bank and transfused it.
    QVERIFY(b.executa({QStringLiteral("DELETE FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE BOLSA_MOVIMENTO=10 AND "
                                      "BOLSA_ESTOQUE=101"),
                       QStringLiteral("INSERT INTO BOLSA_MOVIMENTO (CODIGO, DESTINO, SISTEMA, RESERVA, DATA, AGENCIA) "
                                      "VALUES (9, 2, 1, 0, '2024-05-14', 3)"),
                       QStringLiteral("INSERT INTO BOLSA_MOVIMENTO_BOLSA_ESTOQUE (BOLSA_MOVIMENTO, BOLSA_ESTOQUE, "
                                      "CONFIRMADO) VALUES (9, 101, -1)"),
                       QStringLiteral("DELETE FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE BOLSA_MOVIMENTO=10"),
                       QStringLiteral("UPDATE BOLSA_MOVIMENTO SET AGENCIA=3, SISTEMA=2 WHERE CODIGO=10"),
                       QStringLiteral("INSERT INTO BOLSA_MOVIMENTO_BOLSA_ESTOQUE (BOLSA_MOVIMENTO, BOLSA_ESTOQUE, "
                                      "CONFIRMADO) VALUES (10, 101, -1)")}));
    // init does not set gUnidade, so the guard puts it back to 1 on every way out, the early
    // return below included. It is declared before w, so the window is destroyed first.
    gUnidade = quint16(unidade);
    const auto volta = qScopeGuard([] { gUnidade = 1; });
    W w;
    const int linha = devolve(w, 101, semCondicao);
    // The return itself is accepted at an agency that never held the bag, but the bag does not
    // become available there. The counts further down concern the other three cases.
    if (!usavel) {
        QVERIFY(!w.pendente());
        clsBolsa bolsa(&b.db());
        QVERIFY(!bolsa.MatchInutilizacao(QStringLiteral("101")));
        QVERIFY2(bolsa.msgErro().endsWith(QStringLiteral("(INDISPONÍVEL PARA ESSA AGÊNCIA)")), qPrintable(bolsa.msgErro()));
        return;
    }
    QVERIFY2(!w.pendente(), qPrintable(b.textos().join(QLatin1Char('|'))));
    // TIPO_DEVOLUCAO is -1 for an unfit return and 0 for a return to stock.
    QCOMPARE(b.conta(QStringLiteral("BOLSA_MOVIMENTO_BOLSA_ESTOQUE"),
                     QStringLiteral("CODIGO=%1 AND TIPO_DEVOLUCAO=%2").arg(linha).arg(semCondicao ? -1 : 0)),
             1);
    // Unfit: discarded at once, and the state system told; to stock: usable again here.
    const int descartes = b.conta(QStringLiteral("BOLSA_MOVIMENTO_BOLSA_ESTOQUE M INNER JOIN BOLSA_MOVIMENTO BM ON "
                                                 "BM.CODIGO=M.BOLSA_MOVIMENTO"),
                                  QStringLiteral("M.BOLSA_ESTOQUE=101 AND BM.DESTINO=3"));
    QCOMPARE(descartes, semCondicao ? 1 : 0);
    QCOMPARE(enviosDestino(), semCondicao ? 1 : 0);
    if (!semCondicao) {
        clsBolsa bolsa(&b.db());
        QVERIFY2(bolsa.MatchInutilizacao(QStringLiteral("101")), qPrintable(bolsa.msgErro()));
    }
}

// The recipient box reads the document's recipient alone; the whole register
// only when the user reaches the box.
void tst_frmBolDevTransfusao::receptorLidoSozinho()
{
    // init does not clear RECEPTOR, hence UPDATE OR INSERT, which can be run again on the same
    // codes. Recipient 81 is not in the document; it is there so that a list of one entry differs
    // from the whole register.
    QVERIFY(b.executa({QStringLiteral("UPDATE OR INSERT INTO RECEPTOR (CODIGO, NOME, CIDADE) VALUES (81, 'RECEPTOR A', 1)"),
                       QStringLiteral("UPDATE OR INSERT INTO RECEPTOR (CODIGO, NOME, CIDADE, TIPO_SANGUINEO) VALUES "
                                      "(82, 'RECEPTOR B', 1, 41)"),
                       QStringLiteral("UPDATE BOLSA_MOVIMENTO SET RECEPTOR=82 WHERE CODIGO=10")}));
    W w;
    QCOMPARE(w.dcbCampo[0]->count(), 0);
    w.CarregaDados(linhaDe(202));
    QCOMPARE(w.dcbCampo[0]->BoundText().toInt(), 82);
    QCOMPARE(w.dcbCampo[0]->currentText(), QStringLiteral("RECEPTOR B"));
    QCOMPARE(w.dcbCampo[0]->count(), 1);
    // Stands for the user reaching the box: the list grows to the whole register, and recipient 82
    // must stay selected while it is filled.
    w.dcbCampo[0]->completaLista();
    QCOMPARE(w.dcbCampo[0]->count(), b.valor(QStringLiteral("SELECT COUNT(*) FROM RECEPTOR")).toInt());
    QCOMPARE(w.dcbCampo[0]->BoundText().toInt(), 82);
}

QTEST_MAIN(tst_frmBolDevTransfusao)
#include "tst_frmBolDevTransfusao.moc"
