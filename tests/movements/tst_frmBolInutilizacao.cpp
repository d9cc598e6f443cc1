/*
 * Runs the bag discard window against a seeded test database and a local server that plays the
 * SHT, and judges it by three things: the rows it leaves, the message boxes it shows and the
 * requests it sends. The seeds go in once for the whole run; before each test the documents are
 * cleared, the user's rights set and one good answer for a send is queued. A typical test loads a
 * bag, picks a reason, calls Salvar and then counts rows, boxes and sends. The database, the
 * server and the box recorder are shared through one fixture, so a test that needs other answers
 * must queue them before it acts.
 */
#include "movements/frmBolInutilizacao.h"

#include "tests/movements/BaseMovimentos.h"
#include "tests/support/OutraEstacao.h"

#include "controls/CaixaHora.h"
#include "controls/DataCombo.h"
#include "controls/SelectData.h"
#include "session/Conexao.h"

#include <QLineEdit>

using TestEnv::FakeShtServer;
using TestEnv::ShtAmbiente;

namespace {

// Bags released before the release checks existed (spared them): 101 to 104
// alone, 201 to 203 a pool returned to stock from transfusion document 10.
const char *const kSementes[] = {
    "UPDATE AGENCIA SET CODIGO_SHT = '0001' WHERE CODIGO = 1",
    "INSERT INTO FUNCIONARIO (CODIGO, NOME) VALUES (5, 'DESCARTA')",
    "INSERT INTO MOTIVO_INUTILIZACAO (CODIGO, DESCRICAO, CODIGO_SHT) VALUES (1, 'VENCIDA', '07')",
    "INSERT INTO MOTIVO_INUTILIZACAO (CODIGO, DESCRICAO, CODIGO_SHT) VALUES (2, 'ROMPIDA', '02')",
    "INSERT INTO MOTIVO_INUTILIZACAO (CODIGO, DESCRICAO, CODIGO_SHT) VALUES (3, 'LIPEMICA', '03')",
    "UPDATE TIPO_SANGUINEO SET CODIGO_SHT = '05' WHERE CODIGO = 11",
    "UPDATE COMPONENTE_SANGUINEO SET CODIGO_SHTW = CODIGO WHERE CODIGO IN (2, 3, 4, 5, 6, 7, 8)",
    "INSERT INTO DOADOR (CODIGO, NOME, INICIAIS) VALUES (1, 'DOADOR', 'DD')",
    "INSERT INTO DOACAO (CODIGO, DOADOR, NUMERO, DATA, FASE, CATEGORIA, CAUSA_REJEICAO, TIPO_SANGUINEO, TIPO_BOLSA) "
    "VALUES (1, 1, 1, '2017-01-10', 'Encerrada', 'Voluntário', 0, 11, 'Sangue Total')",
    "INSERT INTO DOACAO (CODIGO, DOADOR, NUMERO, DATA, FASE, CATEGORIA, CAUSA_REJEICAO, TIPO_SANGUINEO, TIPO_BOLSA) "
    "VALUES (2, 1, 2, '2017-01-11', 'Encerrada', 'Voluntário', 0, 11, 'Sangue Total')",
    "INSERT INTO DOACAO (CODIGO, DOADOR, NUMERO, DATA, FASE, CATEGORIA, CAUSA_REJEICAO, TIPO_SANGUINEO, TIPO_BOLSA) "
    "VALUES (3, 1, 3, '2017-01-12', 'Encerrada', 'Voluntário', 0, 11, 'Sangue Total')",
    "INSERT INTO COLETA (DOACAO, ETIQUETA_BOLSA) VALUES (1, '20170000011')",
    "INSERT INTO COLETA (DOACAO, ETIQUETA_BOLSA) VALUES (2, '20170000022')",
    "INSERT INTO COLETA (DOACAO, ETIQUETA_BOLSA) VALUES (3, '20170000033')",
    "INSERT INTO BOLSA_ESTOQUE (CODIGO, DOACAO, COMPONENTE_SANGUINEO, VOLUME, VENCIMENTO) VALUES (101, 1, 2, 280, '2030-01-01')",
    "INSERT INTO BOLSA_ESTOQUE (CODIGO, DOACAO, COMPONENTE_SANGUINEO, VOLUME, VENCIMENTO) VALUES (102, 1, 3, 200, '2030-01-01')",
    "INSERT INTO BOLSA_ESTOQUE (CODIGO, DOACAO, COMPONENTE_SANGUINEO, VOLUME, VENCIMENTO) VALUES (103, 1, 4, 200, '2030-01-01')",
    "INSERT INTO BOLSA_ESTOQUE (CODIGO, DOACAO, COMPONENTE_SANGUINEO, VOLUME, VENCIMENTO) VALUES (104, 1, 5, 50, '2030-01-01')",
    "INSERT INTO BOLSA_ESTOQUE (CODIGO, DOACAO, COMPONENTE_SANGUINEO, VOLUME, VENCIMENTO) VALUES (201, 1, 6, 50, '2030-01-01')",
    "INSERT INTO BOLSA_ESTOQUE (CODIGO, DOACAO, COMPONENTE_SANGUINEO, VOLUME, VENCIMENTO) VALUES (202, 2, 6, 50, '2030-01-01')",
    "INSERT INTO BOLSA_ESTOQUE (CODIGO, DOACAO, COMPONENTE_SANGUINEO, VOLUME, VENCIMENTO) VALUES (203, 3, 6, 50, '2030-01-01')",
};

// The number shared by bags 201 to 203 in semeiaPool. It is far above the bag codes, and the
// window must print it in full, as "1000000077", in its pool question.
constexpr qint64 kPool = 1000000077;

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot ending in _data fills the
// table for the slot of the same name, which then runs once for each row.
class tst_frmBolInutilizacao : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    // Runs before every test and again before each row of a table, so one row never sees the
    // documents of the row before.
    void init();
    void cleanupTestCase();

    void umaBolsa();
    void poolComMembroUsadoDepois();
    void poolRecusadoSoABolsa();
    void envioFalhaMantemInutilizacao();
    void duasConexoesUmaGanha();
    void recusasAntesDeGravar_data();
    void recusasAntesDeGravar();
    void excluiEnviadaAvisa();
    void perguntasComAJanelaAberta();
    void gravaSobreAlterado_data();
    void gravaSobreAlterado();
    void horaDaInutilizacao_data();
    void horaDaInutilizacao();

private:
    using W = frmBolInutilizacao;
    /** Transfusion document 10 pooled 201 to 203, all returned to stock;
     *  203 then went to transfusion document 11. */
    void semeiaPool();
    // Counts the discard sends that the server got since its last reset. Token requests have
    // another path and are left out.
    int enviosDestino();
    // The body of the discard send at position i, counted from 0, or an empty array when there
    // were fewer sends.
    QByteArray corpoDestino(int i);

    // One database, frame and fake server for all the tests. Whatever a test writes stays there
    // until init deletes it.
    BaseMovimentos b;
};

// A failed seed stops the whole run here, since each test needs the bags and the reasons to be in
// place.
void tst_frmBolInutilizacao::initTestCase()
{
    QVERIFY(b.abre());
    QStringList sqls;
    // The seeds hold accented text, such as the category of a donation, so they are read as UTF-8.
    // Their order is kept: the donor comes before the donations, and these before the labels and
    // bags that name them.
    for (const char *s : kSementes)
        sqls << QString::fromUtf8(s);
    QVERIFY(b.executa(sqls));
}

// Puts back the starting point: no documents, employee 5 logged in with the right to discard, and
// one accepted send waiting on the server.
void tst_frmBolInutilizacao::init()
{
    // The bag lines are not deleted by name here. Tests such as excluiEnviadaAvisa, which expects
    // the line table to be empty, count on the lines going with their document.
    QVERIFY(b.executa({QStringLiteral("DELETE FROM TEMP_SHT"), QStringLiteral("DELETE FROM BOLSA_MOVIMENTO")}));
    BaseMovimentos::direitos({QStringLiteral("mnuDadLibInuBolsa")});
    // The employee seeded as number 5. umaBolsa checks that this number is stored, whatever the
    // picker shows.
    gFuncionario = 5;
    // The reset comes before the scripting: it forgets earlier requests and answers, so
    // enviosDestino starts from 0.
    b.amb.servidor().reset();
    b.amb.tokenOk();
    b.amb.servidor().script(ShtAmbiente::api("/destino/v2/dados"),
                            FakeShtServer::json("{\"codReceptor\":\"\",\"codDestino\":\"D1\"}"));
    // Starts a new record of message boxes with two Yes answers, enough for a save that asks about
    // the discard and then about the pool.
    b.captura({QMessageBox::Yes, QMessageBox::Yes});
}

void tst_frmBolInutilizacao::cleanupTestCase()
{
    b.fecha();
}

// Must run at the start of a test, after init has emptied the document table, because the numbers
// 10 and 11 are fixed.
void tst_frmBolInutilizacao::semeiaPool()
{
    QVERIFY(b.executa(
        {QStringLiteral("INSERT INTO BOLSA_MOVIMENTO (CODIGO, DESTINO, SISTEMA, RESERVA, DATA) VALUES (10, 1, 1, 0, "
                        "'2024-05-15')"),
         QStringLiteral("INSERT INTO BOLSA_MOVIMENTO (CODIGO, DESTINO, SISTEMA, RESERVA, DATA) VALUES (11, 1, 1, 0, "
                        "'2024-05-20')")}));
    // A line with a return date counts as back in stock, yet it still carries the pool number.
    // That is how the window can later find the pool from bag 201 alone.
    for (int bolsa : {201, 202, 203})
        QVERIFY(b.db().Execute(QStringLiteral("INSERT INTO BOLSA_MOVIMENTO_BOLSA_ESTOQUE (BOLSA_MOVIMENTO, BOLSA_ESTOQUE, "
                                              "POOL, DATA_DEVOLUCAO, TIPO_DEVOLUCAO, FUNCIONARIO_DEVOLUCAO) "
                                              "VALUES (10, ?, ?, '2024-05-16', 0, 5)"),
                               {bolsa, kPool}));
    // This newer line has no return date, so 203 is out of stock again. A discard of the pool may
    // therefore take 201 and 202 but not 203.
    QVERIFY(b.executa({QStringLiteral("INSERT INTO BOLSA_MOVIMENTO_BOLSA_ESTOQUE (BOLSA_MOVIMENTO, BOLSA_ESTOQUE, "
                                      "CONFIRMADO) VALUES (11, 203, -1)")}));
}

int tst_frmBolInutilizacao::enviosDestino()
{
    int n = 0;
    for (const auto &r : b.amb.servidor().requests())
        if (r.path() == ShtAmbiente::api("/destino/v2/dados"))
            ++n;
    return n;
}

// The counter moves only on requests whose path matches, because the path is tested first. For i =
// 1 the first send compares 0 with 1 and raises the counter, and the second send is returned.
QByteArray tst_frmBolInutilizacao::corpoDestino(int i)
{
    int n = 0;
    for (const auto &r : b.amb.servidor().requests())
        if (r.path() == ShtAmbiente::api("/destino/v2/dados") && n++ == i)
            return r.body;
    return {};
}

// The plain case: a bag outside any pool is asked about once, stored and sent, all within one
// Salvar.
void tst_frmBolInutilizacao::umaBolsa()
{
    W w;
    // The arguments are document, bag and pool. A document of -1 begins a new discard, and a pool
    // of -1 means the bag has none.
    w.AtualizaDados(-1, 101, -1);
    // The label is not in the stock row: it belongs to donation 1, from which bag 101 was made.
    QCOMPARE(w.txtEtiqueta->text(), QStringLiteral("20170000011"));
    w.dcbMotivo->setBoundText(1);
    // Another employee shown in the picker changes nothing: the user's is stored.
    w.dcbFuncionario->setBoundText(QVariant());
    w.Salvar();
    // The first 42 characters are the fixed part of the question, cut just before the text that
    // depends on the reason.
    QCOMPARE(b.textos().first().left(42), QStringLiteral("A bolsa será INUTILIZADA com o seguinte mo"));
    QCOMPARE(b.caixas.size(), 1);
    QVERIFY(w.movimento() > 0);
    // Destination 3 marks the document as a discard. Employee 5 is there although the picker was
    // emptied before the save.
    QCOMPARE(b.conta(QStringLiteral("BOLSA_MOVIMENTO"),
                     QStringLiteral("DESTINO=3 AND FUNCIONARIO=5 AND MOTIVO_INUTILIZACAO=1 AND SISTEMA=1 AND "
                                    "HORA_TERMINO IS NOT NULL")),
             1);
    // DATA_BMTS is filled when the server accepts the send, so a line that has it counts as sent.
    QCOMPARE(b.conta(QStringLiteral("BOLSA_MOVIMENTO_BOLSA_ESTOQUE"),
                     QStringLiteral("BOLSA_ESTOQUE=101 AND POOL IS NULL AND DATA_BMTS IS NOT NULL")),
             1);
    QCOMPARE(enviosDestino(), 1);
    // The pool flag travels as the text "False", not as a JSON boolean. The body is printed if the
    // check fails.
    QVERIFY2(corpoDestino(0).contains("\"pool\":\"False\""), corpoDestino(0).constData());
    // Once stored, the document can be deleted, and the frame's menu has to show that without the
    // window being activated again.
    QVERIFY(b.frame.acao(QStringLiteral("mnuArqExcluir"))->isEnabled());
}

// Discarding one bag of a pool offers the rest of it. With Yes to both questions the document
// takes every member still in stock, and the one that left again is reported.
void tst_frmBolInutilizacao::poolComMembroUsadoDepois()
{
    semeiaPool();
    W w;
    // No bag number has been queued for the prompt yet, which the fake search treats as a cancel.
    w.Novo(); // the prompt is cancelled: an empty document
    QCOMPARE(w.bolsa(), -1);
    b.pesquisa.numeros = {QStringLiteral("201")};
    w.Novo();
    QCOMPARE(w.bolsa(), 201);
    // Only 201 was typed; the pool number was found from the line of document 10.
    QCOMPARE(w.pool(), kPool);
    w.dcbMotivo->setBoundText(1);
    // The record of boxes starts again here, so the three counted below all come from Salvar.
    b.captura({QMessageBox::Yes, QMessageBox::Yes});
    w.Salvar();
    // Three boxes: the question about the discard, the question about the pool, and the notice
    // about the bag left out. The two queued answers serve the two questions.
    QCOMPARE(b.caixas.size(), 3);
    QVERIFY(b.textos().at(1).startsWith(QStringLiteral("A bolsa pertence ao Pool nº 1000000077 de ")));
    // The member transfused since is named, not discarded.
    QVERIFY2(b.textos().at(2).contains(QStringLiteral("20170000033 - CONCENTRADO DE PLAQUETAS [203]")),
             qPrintable(b.textos().at(2)));
    // Three members less bag 203 leaves two lines, 201 and 202, both under the pool number.
    QCOMPARE(b.conta(QStringLiteral("BOLSA_MOVIMENTO_BOLSA_ESTOQUE"),
                     QStringLiteral("BOLSA_MOVIMENTO=%1 AND POOL=%2").arg(w.movimento()).arg(kPool)),
             2);
    QCOMPARE(b.conta(QStringLiteral("BOLSA_MOVIMENTO_BOLSA_ESTOQUE"),
                     QStringLiteral("BOLSA_MOVIMENTO=%1 AND BOLSA_ESTOQUE=203").arg(w.movimento())),
             0);
    // Only the chosen bag's row is sent now, as a pool bag.
    QCOMPARE(enviosDestino(), 1);
    QVERIFY(corpoDestino(0).contains("\"pool\":\"True\""));
    // Two lines were stored and one was sent, so exactly one carries the sending date. The other
    // keeps it empty.
    QCOMPARE(b.conta(QStringLiteral("BOLSA_MOVIMENTO_BOLSA_ESTOQUE"),
                     QStringLiteral("BOLSA_MOVIMENTO=%1 AND DATA_BMTS IS NOT NULL").arg(w.movimento())),
             1);
}

// Yes to the discard and No to the pool: the chosen bag goes alone, but its line still says which
// pool it came from.
void tst_frmBolInutilizacao::poolRecusadoSoABolsa()
{
    semeiaPool();
    W w;
    // The pool is handed over here with the bag, so no prompt is needed to find it.
    w.AtualizaDados(-1, 202, kPool);
    w.dcbMotivo->setBoundText(1);
    b.captura({QMessageBox::Yes, QMessageBox::No});
    w.Salvar();
    QCOMPARE(b.conta(QStringLiteral("BOLSA_MOVIMENTO_BOLSA_ESTOQUE"),
                     QStringLiteral("BOLSA_MOVIMENTO=%1").arg(w.movimento())),
             1);
    QCOMPARE(b.conta(QStringLiteral("BOLSA_MOVIMENTO_BOLSA_ESTOQUE"),
                     QStringLiteral("BOLSA_MOVIMENTO=%1 AND BOLSA_ESTOQUE=202 AND POOL=%2").arg(w.movimento()).arg(kPool)),
             1);
}

// The discard is stored before it is sent, so a refusal by the server must not undo it. The reason
// for the refusal is kept beside the line, and a later save tries again.
void tst_frmBolInutilizacao::envioFalhaMantemInutilizacao()
{
    // Without this reset the good answer queued by init would be used first and the send would
    // succeed.
    b.amb.servidor().reset();
    b.amb.tokenOk();
    b.amb.servidor().script(ShtAmbiente::api("/destino/v2/dados"),
                            FakeShtServer::status(400, "Bad Request", "{\"mensagem\":[\"bolsa desconhecida\"]}"));
    W w;
    w.AtualizaDados(-1, 102, -1);
    w.dcbMotivo->setBoundText(1);
    w.Salvar();
    QVERIFY(w.movimento() > 0);
    // Bag 102 has one line at this point, as init cleared the earlier documents, so the query
    // gives a single code.
    const int linha = b.valor(QStringLiteral("SELECT CODIGO FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE BOLSA_ESTOQUE=102"))
                          .toInt();
    QVERIFY(linha > 0);
    QVERIFY(b.valor(QStringLiteral("SELECT DATA_BMTS FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE CODIGO=?"), {linha}).isNull());
    // The stored message is the server's own text after a prefix that tells which kind of send
    // failed.
    QCOMPARE(b.valor(QStringLiteral("SELECT MENSAGEM FROM TEMP_SHT WHERE BOLSA_MOVIMENTO_BOLSA_ESTOQUE=?"), {linha})
                 .toString(),
             QStringLiteral("Inutilizacao - bolsa desconhecida"));
    // Saving it again sends it again.
    b.amb.servidor().reset();
    b.amb.tokenOk();
    b.amb.servidor().script(ShtAmbiente::api("/destino/v2/dados"),
                            FakeShtServer::json("{\"codReceptor\":\"\",\"codDestino\":\"D1\"}"));
    // The second save asks its question again, so it needs an answer of its own.
    b.captura({QMessageBox::Yes});
    w.Salvar();
    QVERIFY(!b.valor(QStringLiteral("SELECT DATA_BMTS FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE CODIGO=?"), {linha}).isNull());
    // The second save wrote to the same document. A count of 2 would mean it had begun a new one.
    QCOMPARE(b.conta(QStringLiteral("BOLSA_MOVIMENTO")), 1);
}

// Two windows hold the same bag as a new discard and both save. The stock has to be checked again
// at the moment of saving, because B's view of bag 104 is out of date by then.
void tst_frmBolInutilizacao::duasConexoesUmaGanha()
{
    // Workstation B, on a connection of its own, started its discard of 104
    // before A saved the same bag.
    Conexao outra;
    // The second connection reads the same configuration file as the first, so both reach the same
    // database.
    outra.parSist().setPathConf(b.amb.pasta());
    outra.parSist().setArqConf(QStringLiteral("Zelbo.ini"));
    QVERIFY(outra.Abrir(QStringLiteral("Prod")));
    // gConexao is swapped while B's window is built and loaded, and again while it saves. It goes
    // back in between, so that A's window works over the main connection.
    Conexao *principal = gConexao;
    gConexao = &outra;
    W wb;
    wb.AtualizaDados(-1, 104, -1);
    wb.dcbMotivo->setBoundText(1);
    gConexao = principal;

    W wa;
    wa.AtualizaDados(-1, 104, -1);
    wa.dcbMotivo->setBoundText(1);
    wa.Salvar();
    QVERIFY(wa.movimento() > 0);

    // One Yes for B's question. The second box is the refusal, which must name the bag by its
    // code, [104].
    b.captura({QMessageBox::Yes});
    gConexao = &outra;
    wb.Salvar();
    gConexao = principal;
    // A refused save leaves the window on a new document, with no number taken.
    QCOMPARE(wb.movimento(), -1);
    QCOMPARE(b.caixas.size(), 2);
    QVERIFY2(b.textos().at(1).contains(QStringLiteral("[104]")), qPrintable(b.textos().at(1)));
    QCOMPARE(b.conta(QStringLiteral("BOLSA_MOVIMENTO_BOLSA_ESTOQUE"), QStringLiteral("BOLSA_ESTOQUE=104")), 1);
    // One document in all, A's: B's attempt left no empty header behind.
    QCOMPARE(b.conta(QStringLiteral("BOLSA_MOVIMENTO")), 1);
    outra.Fechar();
}

// Each row spoils one field and leaves the others good, so the message can come from that field
// alone.
void tst_frmBolInutilizacao::recusasAntesDeGravar_data()
{
    QTest::addColumn<int>("bolsa");
    QTest::addColumn<QString>("data");
    QTest::addColumn<int>("motivo");
    QTest::addColumn<QString>("mensagem");
    QTest::newRow("sem bolsa") << -1 << "01/07/2024" << 1 << "Nenhuma bolsa foi escolhida para a inutilização!";
    QTest::newRow("data") << 101 << "31/02/2024" << 1 << "Data da inutilização inválida!";
    QTest::newRow("motivo") << 101 << "01/07/2024" << 0 << "Motivo da inutilização não pode ser vazio!";
}

// The messages must be exactly the one expected, so the refusal comes before the question about
// the discard and before any write.
void tst_frmBolInutilizacao::recusasAntesDeGravar()
{
    QFETCH(int, bolsa);
    QFETCH(QString, data);
    QFETCH(int, motivo);
    QFETCH(QString, mensagem);
    W w;
    w.AtualizaDados(-1, bolsa, -1);
    w.txtData->setText(data);
    // A reason of 0 in the table stands for an empty picker, which is set with an invalid
    // QVariant.
    w.dcbMotivo->setBoundText(motivo > 0 ? QVariant(motivo) : QVariant());
    w.Salvar();
    QCOMPARE(b.textos(), QStringList{mensagem});
    QCOMPARE(b.conta(QStringLiteral("BOLSA_MOVIMENTO")), 0);
}

// A discard that was sent may still be deleted, but the person is told first that the SHT will not
// hear of it.
void tst_frmBolInutilizacao::excluiEnviadaAvisa()
{
    W w;
    w.AtualizaDados(-1, 103, -1);
    w.dcbMotivo->setBoundText(1);
    w.Salvar();
    QVERIFY(w.movimento() > 0);
    // Drops the box shown by the save, so the one counted next is the warning of Excluir.
    b.captura({QMessageBox::Yes});
    w.Excluir();
    QCOMPARE(b.caixas.size(), 1);
    QVERIFY2(b.textos().first().contains(QStringLiteral("a exclusão não será comunicada ao SHT")),
             qPrintable(b.textos().first()));
    QCOMPARE(b.conta(QStringLiteral("BOLSA_MOVIMENTO")), 0);
    QCOMPARE(b.conta(QStringLiteral("BOLSA_MOVIMENTO_BOLSA_ESTOQUE")), 0);
    // The count is still the 1 from the save: the deletion itself sent nothing.
    QCOMPARE(enviosDestino(), 1);
}

/** The bag prompt proposes a whole label's eleven digits, and neither it nor
 *  the search hides the window behind it: the window opened stays in view. */
void tst_frmBolInutilizacao::perguntasComAJanelaAberta()
{
    // The window has to sit in a subwindow of the work area here, since it is the subwindow's
    // state that is watched.
    JanelaNaArea<W> j;
    QStringList propostos;
    bool minimizada = false;
    // Called at each prompt, while the prompt is open. Once a minimized state is seen it stays
    // noted, even if the window comes back before the prompt ends.
    b.pesquisa.aoPedir = [&](const QString &proposto) {
        propostos << proposto;
        minimizada = minimizada || j.sub->isMinimized();
    };
    j.w->Novo(); // the prompt is cancelled
    // The callback holds references to local variables, so it is removed as soon as it has served.
    b.pesquisa.aoPedir = {};
    QVERIFY(!minimizada);
    QVERIFY(!j.sub->isMinimized());
    QCOMPARE(propostos, QStringList{QStringLiteral("00000000000")});

    const auto pesquisa = j.pesquisa([&] { j.w->Abrir(); });
    // Proves that the search did open. Without it the next check would pass on a search that never
    // appeared.
    QVERIFY(pesquisa.viu);
    QVERIFY(!pesquisa.minimizada);
    QVERIFY(!j.sub->isMinimized());
}

// A discard saved and shown again, another workstation changed it, then
// Salvar: a box the person changed too is refused by name and nothing is
// written; what the person left alone keeps the other's value.
void tst_frmBolInutilizacao::gravaSobreAlterado_data()
{
    // The reason the person picks at the end. The document was first saved with reason 1.
    QTest::addColumn<int>("motivo");
    QTest::addColumn<QString>("outra");
    QTest::addColumn<QString>("esperado"); // DATA/MOTIVO_INUTILIZACAO
    QTest::addColumn<QString>("recusa");
    // Both sides moved away from reason 1: the person to 3, the other workstation to 2. The save
    // is refused, so the row keeps the other's 2 and today's date.
    QTest::newRow("motivo nas duas") << 3 << "UPDATE BOLSA_MOVIMENTO SET MOTIVO_INUTILIZACAO=2"
                                     << QDate::currentDate().toString(Qt::ISODate) + "/2"
                                     << "\"Motivo da inutilização\"";
    // Here the two changes touch different fields and both survive: the date of the other
    // workstation and the person's reason 3, read back as "2024-01-02/3".
    QTest::newRow("data só na outra") << 3 << "UPDATE BOLSA_MOVIMENTO SET DATA='2024-01-02'" << "2024-01-02/3" << "";
}

void tst_frmBolInutilizacao::gravaSobreAlterado()
{
    QFETCH(int, motivo);
    QFETCH(QString, outra);
    QFETCH(QString, esperado);
    QFETCH(QString, recusa);
    W w;
    w.AtualizaDados(-1, 101, -1);
    w.dcbMotivo->setBoundText(1);
    w.Salvar();
    QVERIFY(w.movimento() > 0);
    // Loading the saved document again sets the values against which Salvar later compares both
    // the person's changes and the stored row.
    w.AtualizaDados(w.movimento(), 101, -1);
    QString erro;
    // The table gives the UPDATE without a condition, as the document number is not known until
    // this point.
    QVERIFY2(TestEnv::gravaDeOutraEstacao(b.db().params(), {outra + QStringLiteral(" WHERE CODIGO=%1").arg(w.movimento())},
                                          &erro),
             qPrintable(erro));
    b.captura({QMessageBox::Yes});
    w.dcbMotivo->setBoundText(motivo);
    w.Salvar();
    if (recusa.isEmpty()) {
        // One box is the usual question. A second would mean that a change to another field was
        // taken for a conflict.
        QVERIFY2(b.caixas.size() == 1, qPrintable(b.textos().join(QLatin1Char('|'))));
    } else {
        QCOMPARE(b.caixas.size(), 2);
        QVERIFY2(b.textos().last().contains(recusa) && b.textos().last().contains(QStringLiteral("alterado em outra estação")),
                 qPrintable(b.textos().last()));
    }
    // Date and reason are read as one text, so a single comparison shows which side won each
    // field.
    QCOMPARE(b.valor(QStringLiteral("SELECT CAST(DATA AS VARCHAR(10)) || '/' || MOTIVO_INUTILIZACAO FROM BOLSA_MOVIMENTO "
                                    "WHERE CODIGO=?"),
                     {w.movimento()})
                 .toString(),
             esperado);
}

// The time of a discard is the one its person gave: proposed as the window
// opens, refused when there is none, and kept as given when the reason is
// changed later.
void tst_frmBolInutilizacao::horaDaInutilizacao_data()
{
    QTest::addColumn<QString>("hora");
    QTest::addColumn<QString>("mensagem"); // empty: saved
    QTest::newRow("digitada") << "09:40" << "";
    QTest::newRow("apagada") << "" << "Hora da inutilização inválida!";
    QTest::newRow("impossível") << "24:00" << "Hora da inutilização inválida!";
}

void tst_frmBolInutilizacao::horaDaInutilizacao()
{
    QFETCH(QString, hora);
    QFETCH(QString, mensagem);
    W w;
    w.AtualizaDados(-1, 101, -1);
    // The box is looked up by its object name, and the pointer stays good through the later
    // reloads because the window is the same.
    auto *caixa = w.findChild<QLineEdit *>(QStringLiteral("txtHora"));
    QVERIFY(caixa);
    // Checked before anything is typed: a new discard must already propose a time that can be
    // read.
    QVERIFY2(CaixaHora::le(caixa->text()).isValid(), qPrintable(caixa->text()));
    caixa->setText(hora);
    w.dcbMotivo->setBoundText(1);
    w.Salvar();
    if (!mensagem.isEmpty()) {
        // The refusal is the only box, so the time is checked before the question is asked.
        QCOMPARE(b.textos(), QStringList{mensagem});
        QCOMPARE(b.conta(QStringLiteral("BOLSA_MOVIMENTO")), 0);
        return;
    }
    QVERIFY(w.movimento() > 0);
    // Queries the database at each call, so it gives the stored time both before and after the
    // second save.
    const auto guardada = [&] {
        return b.valor(QStringLiteral("SELECT HORA_TERMINO FROM BOLSA_MOVIMENTO WHERE CODIGO=?"), {w.movimento()}).toTime();
    };
    QCOMPARE(guardada(), QTime(9, 40));
    w.AtualizaDados(w.movimento(), 101, -1);
    QCOMPARE(caixa->text(), QStringLiteral("09:40"));
    b.captura({QMessageBox::Yes});
    w.dcbMotivo->setBoundText(2);
    w.Salvar();
    QCOMPARE(b.valor(QStringLiteral("SELECT MOTIVO_INUTILIZACAO FROM BOLSA_MOVIMENTO WHERE CODIGO=?"), {w.movimento()})
                 .toInt(),
             2);
    // Only the reason was changed. A save that stamped the current time would fail here.
    QCOMPARE(guardada(), QTime(9, 40));
}

// The class is declared in this source file, so the generated moc code is included below; without
// it the Q_OBJECT class would not link.
QTEST_MAIN(tst_frmBolInutilizacao)
#include "tst_frmBolInutilizacao.moc"
