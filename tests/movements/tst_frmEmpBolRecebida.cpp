/*
 * Drives the received-bags window frmEmpBolRecebida against an embedded test database and checks
 * what lands in the tables, the grid and the message boxes. The usual path is to fill a new
 * document through preenche, call Salvar, then compare the captured box texts and the rows read
 * back with SQL. The shared fixture b holds the database and the captured boxes; init clears the
 * documents and movements, so the counts below can assume nearly empty tables. Other workstations
 * are played by a second connection or by SQL run behind the window's back, either in the middle
 * of a save or between two saves.
 */
#include "movements/frmEmpBolRecebida.h"

#include "tests/movements/BaseMovimentos.h"
#include "tests/support/OutraEstacao.h"

#include "controls/DataCombo.h"
#include "controls/SelectData.h"
#include "controls/axgrid.h"
#include "platform/db/TravaSemEspera.h"

#include <QDate>
#include <QLineEdit>

// Qt Test calls the private slots in the order they are declared, with init before each test and
// before each row of a test that has a matching _data slot. The cases therefore do not depend on
// rows left by an earlier one, but they do depend on init managing to clean up.
class tst_frmEmpBolRecebida : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void etiquetas_data();
    void etiquetas();
    void gravaDocumentoBolsasEEstoque();
    void duplicadosRecusados_data();
    void duplicadosRecusados();
    void apostrofoNoSegmento();
    void duasEstacoesChavesDistintas();
    void duasEstacoesMesmaBolsa_data();
    void duasEstacoesMesmaBolsa();
    void falhaNoEstoqueNadaFica();
    void linhaUsadaNaoMuda();
    void excluiRecebimentoJaExcluido();
    void pesquisaComAJanelaAberta();
    void gravaSobreAlterado_data();
    void gravaSobreAlterado();

private:
    using W = frmEmpBolRecebida;
    /** A new document from bank 1 with lines (label, component, expiry, volume,
     *  collection, initials, segment, type), tab-separated. */
    void preenche(W &w, const QStringList &linhas);
    // The defaults are chosen to need conversion on saving: the segment is in lower case and the
    // volume has a decimal comma. Tests that pass only a label thus get component 2, segment s1
    // and volume 280,5.
    static QString linha(const QString &etiqueta, int componente = 2, const QString &segmento = QStringLiteral("s1"),
                         const QString &volume = QStringLiteral("280,5"));

    // Lives as long as the test object, so the database opened in initTestCase serves all cases.
    // Anything a case changes outside the tables cleared by init, such as a constraint or the
    // user's rights, has to be put back.
    BaseMovimentos b;
};

// A failed check here makes Qt Test skip the test functions, so they can rely on an open database.
// Bank 1 must exist because preenche selects it and the hand-written EMPRESTIMO rows refer to it;
// init does not delete it.
void tst_frmEmpBolRecebida::initTestCase()
{
    QVERIFY(b.abre());
    QVERIFY(b.executa({QStringLiteral("INSERT INTO FUNCIONARIO (CODIGO, NOME) VALUES (5, 'RECEBE')"),
                       QStringLiteral("INSERT INTO BANCO_SANGUE (CODIGO, NOME) VALUES (1, 'VIZINHO')")}));
}

void tst_frmEmpBolRecebida::init()
{
    // Movements go first because the database refuses to delete a bag that a movement still uses.
    // The tests count whole tables such as BOLSA_EMPRESTIMO, so deleting EMPRESTIMO has to take
    // its bags along through the schema.
    QVERIFY(b.executa({QStringLiteral("DELETE FROM BOLSA_MOVIMENTO"), QStringLiteral("DELETE FROM EMPRESTIMO")}));
    // Granted afresh each time because linhaUsadaNaoMuda narrows the rights for a while; if it
    // failed halfway, the next case would otherwise start with the narrowed ones.
    BaseMovimentos::direitos({QStringLiteral("mnuDadEmpBolRecebida")});
    b.captura();
}

void tst_frmEmpBolRecebida::cleanupTestCase()
{
    b.fecha();
}

QString tst_frmEmpBolRecebida::linha(const QString &etiqueta, int componente, const QString &segmento,
                                     const QString &volume)
{
    // The order of the fields must match the grid's columns, because the joined text is split into
    // cells by position. Dates are day first, so 25/06/2024 is expected in the database as
    // 2024-06-25, and the initials ab are expected as AB.
    return QStringList{etiqueta, QString::number(componente), QStringLiteral("20/07/2024"), volume,
                       QStringLiteral("25/06/2024"), QStringLiteral("ab"), segmento, QStringLiteral("11")}
        .join(QLatin1Char('\t'));
}

void tst_frmEmpBolRecebida::preenche(W &w, const QStringList &linhas)
{
    // These values are only put on screen; nothing reaches the database until Salvar. Tests that
    // need another document number overwrite the box after this call.
    w.txtData->setText(QStringLiteral("01/07/2024"));
    w.txtDocumento->setText(QStringLiteral("DOC-1"));
    w.dcbBancoSangue->setBoundText(1);
    for (const QString &l : linhas)
        w.axgBolsa->AddItem(l);
}

void tst_frmEmpBolRecebida::etiquetas_data()
{
    // The wrong labels are mostly built from the good one, so that each differs from it in one
    // respect: length, check digit or a letter.
    QTest::addColumn<QString>("etiqueta");
    QTest::addColumn<bool>("valida");
    const QString boa = BaseMovimentos::etiqueta(2024, 1234);
    // Adds one to the last digit and wraps round, so 4 becomes 5 and 9 becomes 0. The result
    // always differs from the right digit and is still a single digit, which keeps the length at
    // 11.
    const QString digito = boa.left(10) + QString::number((boa.right(1).toInt() + 1) % 10);
    QTest::newRow("válida") << boa << true;
    QTest::newRow("dez dígitos") << boa.left(10) << false;
    QTest::newRow("doze dígitos") << boa + QLatin1Char('0') << false;
    QTest::newRow("dígito errado") << digito << false;
    QTest::newRow("começa com zero") << BaseMovimentos::etiqueta(24, 1234).rightJustified(11, QLatin1Char('0')) << false;
    // Replaces the sixth character instead of inserting one, so the label keeps its 11 characters
    // and cannot be refused for its length.
    QTest::newRow("letra") << boa.left(5) + QLatin1Char('A') + boa.mid(6) << false;
    // The year is taken from today's date, so this row stays in the future whenever the test is
    // run.
    QTest::newRow("ano futuro") << BaseMovimentos::etiqueta(QDate::currentDate().year() + 1, 1) << false;
}

void tst_frmEmpBolRecebida::etiquetas()
{
    QFETCH(QString, etiqueta);
    QFETCH(bool, valida);
    W w;
    preenche(w, {linha(etiqueta)});
    w.Salvar();
    if (valida) {
        QVERIFY2(b.caixas.isEmpty(), qPrintable(b.textos().join(QLatin1Char('|'))));
        QCOMPARE(b.conta(QStringLiteral("BOLSA_EMPRESTIMO")), 1);
    } else {
        // A refused label must give exactly one box that names the bag by its line number. The
        // grid has to be left on that line's label cell, row 1 and column 1, so the person can
        // correct it, and not even the document's header row may be written.
        QCOMPARE(b.textos(), QStringList{QStringLiteral("Número Etiqueta Bolsa da bolsa 1 é inválido!")});
        QCOMPARE(w.axgBolsa->Row(), 1);
        QCOMPARE(w.axgBolsa->Col(), 1);
        QCOMPARE(b.conta(QStringLiteral("EMPRESTIMO")), 0);
    }
}

void tst_frmEmpBolRecebida::gravaDocumentoBolsasEEstoque()
{
    W w;
    // Both lines carry the same label but different components, 2 and 3. That is not a duplicate:
    // one donation can arrive as several components, each with its own stock row.
    preenche(w, {linha(BaseMovimentos::etiqueta(2024, 1), 2), linha(BaseMovimentos::etiqueta(2024, 1), 3,
                                                                     QStringLiteral("s2"), QStringLiteral("450"))});
    w.Salvar();
    QVERIFY2(b.caixas.isEmpty(), qPrintable(b.textos().join(QLatin1Char('|'))));
    // A positive code means the document was stored; after a refused save of a new document
    // codigoAtual stays at -1.
    QVERIFY(w.codigoAtual() > 0);
    QCOMPARE(b.conta(QStringLiteral("EMPRESTIMO")), 1);
    // Only the first line can match, since the second has segment S2. A count of 1 therefore
    // proves both the change to upper case and the reading of the date as day, month, year.
    QCOMPARE(b.conta(QStringLiteral("BOLSA_EMPRESTIMO"), QStringLiteral("INICIAIS='AB' AND SEGMENTO_BOLSA='S1' "
                                                                       "AND DATA_COLETA='2024-06-25'")),
             1);
    // The filter leaves out stock rows that do not come from a received bag, so the count is 2 for
    // the two lines above.
    QCOMPARE(b.conta(QStringLiteral("BOLSA_ESTOQUE"), QStringLiteral("BOLSA_EMPRESTIMO IS NOT NULL")), 2);
    QCOMPARE(b.valor(QStringLiteral("SELECT VOLUME FROM BOLSA_ESTOQUE WHERE COMPONENTE_SANGUINEO=2 "
                                    "AND BOLSA_EMPRESTIMO IS NOT NULL")).toDouble(),
             280.5);
    // Reloaded from the database: one line per bag and the entry line.
    QCOMPARE(w.axgBolsa->rows(), 3);
    QVERIFY(w.axgBolsa->RowBookmark(1).toInt() > 0);
    QCOMPARE(w.axgBolsa->TextMatrix(1, W::Volume), QStringLiteral("280,5"));
    QCOMPARE(w.axgBolsa->TextMatrix(2, W::Iniciais), QStringLiteral("AB"));
}

void tst_frmEmpBolRecebida::duplicadosRecusados_data()
{
    // The two flags build the situation and the text is the expected refusal. An empty text means
    // the save must succeed; %1 stands for the label, which is only known when the test runs.
    QTest::addColumn<bool>("noMesmoDocumento");
    QTest::addColumn<bool>("anteriorSaiu");
    QTest::addColumn<QString>("mensagem");
    QTest::newRow("duas linhas iguais") << true << false
                                        << "CONCENTRADO DE HEMÁCIAS [%1]\nBOLSA JÁ INCLUÍDA!";
    QTest::newRow("recebida e em estoque") << false << false
                                           << "Bolsa 1 já cadastrada no Documento: ANTIGO de 01/06/2024 e ainda em estoque!";
    QTest::newRow("recebida e já inutilizada") << false << true << "";
}

void tst_frmEmpBolRecebida::duplicadosRecusados()
{
    QFETCH(bool, noMesmoDocumento);
    QFETCH(bool, anteriorSaiu);
    QFETCH(QString, mensagem);
    const QString etiqueta = BaseMovimentos::etiqueta(2024, 7);
    if (!noMesmoDocumento) {
        // Sets up an earlier document, ANTIGO, with the same label and component 2 in stock. The
        // fixed codes 900 and 9900 let the movement below point at this very stock row.
        QVERIFY(b.executa(
            {QStringLiteral("INSERT INTO EMPRESTIMO (CODIGO, DATA, DOCUMENTO, BANCO_SANGUE) VALUES (900, '2024-06-01', "
                            "'ANTIGO', 1)"),
             QStringLiteral("INSERT INTO BOLSA_EMPRESTIMO (CODIGO, EMPRESTIMO, ETIQUETA_BOLSA, DATA_COLETA, INICIAIS, "
                            "SEGMENTO_BOLSA, TIPO_SANGUINEO) VALUES (900, 900, '%1', '2024-05-30', 'X', 'S', 11)")
                 .arg(etiqueta),
             QStringLiteral("INSERT INTO BOLSA_ESTOQUE (CODIGO, BOLSA_EMPRESTIMO, COMPONENTE_SANGUINEO, VENCIMENTO) "
                            "VALUES (9900, 900, 2, '2024-07-01')")}));
        // A movement on stock row 9900 takes the old bag out of stock. The same label may then be
        // received again, since the refusal concerns only bags still in stock.
        if (anteriorSaiu)
            QVERIFY(b.executa({QStringLiteral("INSERT INTO BOLSA_MOVIMENTO (CODIGO, DESTINO, SISTEMA, DATA) VALUES (1, 3, 1, "
                                              "'2024-06-20')"),
                               QStringLiteral("INSERT INTO BOLSA_MOVIMENTO_BOLSA_ESTOQUE (BOLSA_MOVIMENTO, BOLSA_ESTOQUE) "
                                              "VALUES (1, 9900)")}));
    }
    // Taken after the set-up, so it is 0 when both lines are in one document and 1 when ANTIGO
    // exists. The checks below compare against it and work for each row.
    const int antes = b.conta(QStringLiteral("BOLSA_EMPRESTIMO"));
    W w;
    QStringList linhas{linha(etiqueta)};
    if (noMesmoDocumento)
        linhas << linha(etiqueta);
    preenche(w, linhas);
    w.Salvar();
    if (mensagem.isEmpty()) {
        QVERIFY2(b.caixas.isEmpty(), qPrintable(b.textos().join(QLatin1Char('|'))));
        QCOMPARE(b.conta(QStringLiteral("BOLSA_EMPRESTIMO")), antes + 1);
        return;
    }
    // The label is filled in only where the text has a %1, because QString::arg warns when there
    // is no place marker to replace.
    QCOMPARE(b.textos(), QStringList{mensagem.contains(QLatin1String("%1")) ? mensagem.arg(etiqueta) : mensagem});
    QCOMPARE(b.conta(QStringLiteral("BOLSA_EMPRESTIMO")), antes);
    // No new document may remain: 0 when the duplicate is within the document itself, 1 when
    // ANTIGO was there before.
    QCOMPARE(b.conta(QStringLiteral("EMPRESTIMO")), noMesmoDocumento ? 0 : 1);
    QCOMPARE(w.codigoAtual(), -1);
}

// An apostrophe would end the string early if a value were pasted between quotes in the SQL text.
// The test puts one in a bag field and one in a document field, and both must come back whole, the
// segment in upper case.
void tst_frmEmpBolRecebida::apostrofoNoSegmento()
{
    W w;
    preenche(w, {linha(BaseMovimentos::etiqueta(2023, 55), 2, QStringLiteral("d'avila 1"))});
    w.txtDocumento->setText(QStringLiteral("O'NEIL"));
    w.Salvar();
    QVERIFY2(b.caixas.isEmpty(), qPrintable(b.textos().join(QLatin1Char('|'))));
    QCOMPARE(b.valor(QStringLiteral("SELECT SEGMENTO_BOLSA FROM BOLSA_EMPRESTIMO")).toString(),
             QStringLiteral("D'AVILA 1"));
    QCOMPARE(b.valor(QStringLiteral("SELECT DOCUMENTO FROM EMPRESTIMO")).toString(), QStringLiteral("O'NEIL"));
}

void tst_frmEmpBolRecebida::duasEstacoesChavesDistintas()
{
    // Another workstation is in the middle of its save: its received bag took
    // a key and is not committed yet.
    DbConnection outra;
    QVERIFY(outra.open(TestEnv::embedded(b.caminho())));
    // The transaction stays open while the window saves, so its rows are invisible to the other
    // connection. A key worked out from the highest visible code would miss them and could
    // collide; generator values are handed out outside transactions and do not repeat here.
    QVERIFY(outra.BeginTrans());
    QVERIFY(outra.Execute(QStringLiteral("INSERT INTO EMPRESTIMO (CODIGO, DATA, DOCUMENTO, BANCO_SANGUE) VALUES "
                                         "(GEN_ID(EMPRESTIMO_CODIGO_GEN,1), '2024-06-01', 'OUTRA', 1)")));
    // MAX(CODIGO) finds the document just inserted, because a transaction sees its own rows and
    // init has emptied the table.
    QVERIFY(outra.Execute(QStringLiteral(
        "INSERT INTO BOLSA_EMPRESTIMO (CODIGO, EMPRESTIMO, ETIQUETA_BOLSA, DATA_COLETA, INICIAIS, SEGMENTO_BOLSA, "
        "TIPO_SANGUINEO) SELECT GEN_ID(BOLSA_EMPRESTIMO_CODIGO_GEN,1), MAX(CODIGO), '%1', '2024-05-30', 'X', 'S', 11 "
        "FROM EMPRESTIMO").arg(BaseMovimentos::etiqueta(2024, 90))));
    {
        // The inner block destroys the window before the other station commits, so the whole save
        // takes place while that transaction is open.
        W w;
        preenche(w, {linha(BaseMovimentos::etiqueta(2024, 91))});
        w.Salvar();
        QVERIFY2(b.caixas.isEmpty(), qPrintable(b.textos().join(QLatin1Char('|'))));
    }
    QVERIFY(outra.CommitTrans());
    outra.close();
    QCOMPARE(b.conta(QStringLiteral("BOLSA_EMPRESTIMO")), 2);
    // Two rows with two distinct codes: the two stations did not draw the same key.
    QCOMPARE(b.valor(QStringLiteral("SELECT COUNT(DISTINCT CODIGO) FROM BOLSA_EMPRESTIMO")).toInt(), 2);
}

void tst_frmEmpBolRecebida::duasEstacoesMesmaBolsa_data()
{
    QTest::addColumn<int>("componente"); // received here; the other workstation receives component 2
    QTest::newRow("mesmo componente") << 2;
    QTest::newRow("outro componente da bolsa") << 3;
}

void tst_frmEmpBolRecebida::duasEstacoesMesmaBolsa()
{
    QFETCH(int, componente);
    const QString etiqueta = BaseMovimentos::etiqueta(2024, 95);
    // Another workstation is in the middle of receiving the bag's component
    // 2: it holds its claim, its rows are not committed yet.
    DbConnection outra;
    QVERIFY(outra.open(TestEnv::embedded(b.caminho())));
    TravaSemEspera trava;
    // The claim is made on label and component together, with the key the window itself builds. It
    // is needed because the uncommitted rows below cannot be seen by the window, so a search of
    // the stock alone would find no duplicate.
    QCOMPARE(trava.obtem(outra, W::chaveRecebimento(etiqueta, 2)), TravaSemEspera::Obtida);
    QVERIFY(outra.BeginTrans());
    QVERIFY(outra.Execute(QStringLiteral("INSERT INTO EMPRESTIMO (CODIGO, DATA, DOCUMENTO, BANCO_SANGUE) VALUES "
                                         "(800, '2024-07-01', 'OUTRA', 1)")));
    QVERIFY(outra.Execute(QStringLiteral("INSERT INTO BOLSA_EMPRESTIMO (CODIGO, EMPRESTIMO, ETIQUETA_BOLSA, "
                                         "DATA_COLETA, INICIAIS, SEGMENTO_BOLSA, TIPO_SANGUINEO) VALUES "
                                         "(GEN_ID(BOLSA_EMPRESTIMO_CODIGO_GEN,1), 800, ?, '2024-06-25', 'AB', 'S1', 11)"),
                          {etiqueta}));
    QVERIFY(outra.Execute(QStringLiteral("INSERT INTO BOLSA_ESTOQUE (BOLSA_EMPRESTIMO, COMPONENTE_SANGUINEO, VOLUME, "
                                         "VENCIMENTO) SELECT MAX(CODIGO), 2, 280, '2024-07-20' FROM BOLSA_EMPRESTIMO")));

    W w;
    preenche(w, {linha(etiqueta, componente)});
    w.Salvar();
    // With component 2 the keys are equal and the save must be refused at once; with component 3
    // they differ and the same label must go through while the other station is still busy.
    const bool mesma = componente == 2;
    if (mesma) {
        QCOMPARE(b.textos(), QStringList{QStringLiteral("A bolsa 1 [%1] está sendo recebida por outra estação de "
                                                        "trabalho!\nAguarde e tente novamente.")
                                             .arg(etiqueta)});
        QCOMPARE(w.codigoAtual(), -1);
    } else {
        QVERIFY2(b.caixas.isEmpty(), qPrintable(b.textos().join(QLatin1Char('|'))));
    }
    // Commit comes before the release, so that whoever gets the claim next already finds the bag
    // in stock. Releasing first would leave a gap in which neither the claim nor the row could be
    // seen. The connection is closed last, after the claim made through it is given up.
    QVERIFY(outra.CommitTrans());
    trava.libera();
    outra.close();

    // Saved again once the other workstation is done: its bag is in stock.
    b.captura();
    w.Salvar();
    if (mesma)
        QCOMPARE(b.textos(), QStringList{QStringLiteral("Bolsa 1 já cadastrada no Documento: OUTRA de 01/07/2024 e "
                                                        "ainda em estoque!")});
    const auto estoque = [&](int c) {
        return b.valor(QStringLiteral("SELECT COUNT(*) FROM BOLSA_ESTOQUE BE INNER JOIN BOLSA_EMPRESTIMO BEM ON "
                                      "BEM.CODIGO=BE.BOLSA_EMPRESTIMO WHERE BEM.ETIQUETA_BOLSA=? AND "
                                      "BE.COMPONENTE_SANGUINEO=?"),
                       {etiqueta, c})
            .toInt();
    };
    // Component 2 is in stock once, from the other station. Component 3 is there once only if it
    // was received here, although Salvar ran twice: saving a stored document again must not add a
    // second stock row.
    QCOMPARE(estoque(2), 1);
    QCOMPARE(estoque(3), mesma ? 0 : 1);
}

void tst_frmEmpBolRecebida::falhaNoEstoqueNadaFica()
{
    // Makes the database itself reject a volume of 333. The first line, with 280,5, passes and the
    // second fails, so the error comes when part of the document has already been written.
    QVERIFY(b.executa({QStringLiteral("ALTER TABLE BOLSA_ESTOQUE ADD CONSTRAINT CK_TESTE_VOLUME CHECK (VOLUME <> 333)")}));
    W w;
    preenche(w, {linha(BaseMovimentos::etiqueta(2024, 10)), linha(BaseMovimentos::etiqueta(2024, 11), 2,
                                                                  QStringLiteral("s"), QStringLiteral("333"))});
    w.Salvar();
    // Dropped before the comparisons, because a failed QCOMPARE leaves the function at once and
    // would leave the constraint in the database shared with the other cases.
    QVERIFY(b.executa({QStringLiteral("ALTER TABLE BOLSA_ESTOQUE DROP CONSTRAINT CK_TESTE_VOLUME")}));
    QCOMPARE(b.textos(), QStringList{QStringLiteral("Não foi possível atualizar a tabela Bolsas em estoque!")});
    QCOMPARE(b.conta(QStringLiteral("EMPRESTIMO")), 0);
    QCOMPARE(b.conta(QStringLiteral("BOLSA_EMPRESTIMO")), 0);
    QCOMPARE(b.conta(QStringLiteral("BOLSA_ESTOQUE"), QStringLiteral("BOLSA_EMPRESTIMO IS NOT NULL")), 0);
    // Saved again once the cause is gone: written once, not twice.
    b.captura();
    w.Salvar();
    QVERIFY2(b.caixas.isEmpty(), qPrintable(b.textos().join(QLatin1Char('|'))));
    QCOMPARE(b.conta(QStringLiteral("EMPRESTIMO")), 1);
    QCOMPARE(b.conta(QStringLiteral("BOLSA_EMPRESTIMO")), 2);
}

// A receipt another workstation deleted meanwhile is reported, not
// announced as deleted, and the window keeps what it shows.
void tst_frmEmpBolRecebida::excluiRecebimentoJaExcluido()
{
    W w;
    preenche(w, {linha(BaseMovimentos::etiqueta(2024, 30))});
    w.Salvar();
    const int codigo = w.codigoAtual();
    QVERIFY(codigo > 0);
    // Removes the document by SQL behind the window, which still shows it and still holds its
    // code.
    QVERIFY(b.executa({QStringLiteral("DELETE FROM BOLSA_ESTOQUE WHERE BOLSA_EMPRESTIMO IN (SELECT CODIGO FROM "
                                      "BOLSA_EMPRESTIMO WHERE EMPRESTIMO=%1)").arg(codigo),
                       QStringLiteral("DELETE FROM EMPRESTIMO WHERE CODIGO=%1").arg(codigo)}));
    b.captura({QMessageBox::Yes});
    w.Excluir();
    // The last text is compared because the confirmation question, answered with Yes, is captured
    // before it.
    QCOMPARE(b.textos().last(),
             QStringLiteral("O recebimento não foi encontrado: outra estação pode tê-lo excluído. Nada foi excluído."));
    QCOMPARE(w.codigoAtual(), codigo);
    QCOMPARE(w.axgBolsa->rows(), 2);
}

void tst_frmEmpBolRecebida::linhaUsadaNaoMuda()
{
    W w;
    preenche(w, {linha(BaseMovimentos::etiqueta(2024, 20))});
    w.Salvar();
    QVERIFY(w.codigoAtual() > 0);
    const int estoque =
        b.valor(QStringLiteral("SELECT CODIGO FROM BOLSA_ESTOQUE WHERE BOLSA_EMPRESTIMO IS NOT NULL")).toInt();
    QVERIFY(b.executa({QStringLiteral("INSERT INTO BOLSA_MOVIMENTO (CODIGO, DESTINO, SISTEMA, DATA) VALUES (1, 3, 1, "
                                      "'2024-07-02')"),
                       QStringLiteral("INSERT INTO BOLSA_MOVIMENTO_BOLSA_ESTOQUE (BOLSA_MOVIMENTO, BOLSA_ESTOQUE) "
                                      "VALUES (1, %1)").arg(estoque)}));
    // Loads the document again so that the window learns of the movement, which was added by SQL
    // after the save.
    w.CarregaDados(w.codigoAtual());

    // The grid refuses to open the cell ...
    int r = 1, c = W::Componente;
    bool cancela = false;
    // The handler answers through the cancela reference, so the signal can be emitted by hand and
    // the result read straight afterwards.
    emit w.axgBolsa->BeforeEdit(r, c, cancela);
    QVERIFY(cancela);
    // ... and a save of a changed component is refused too.
    b.captura();
    // Writing the cell directly does not go through BeforeEdit, so this reaches the check made by
    // Salvar itself. The database must still hold component 2 afterwards.
    w.axgBolsa->setTextMatrix(1, W::Componente, QStringLiteral("3"));
    w.Salvar();
    QCOMPARE(b.textos().size(), 1);
    QVERIFY2(b.textos().first().contains(QStringLiteral("já foi movimentada")), qPrintable(b.textos().first()));
    QCOMPARE(b.valor(QStringLiteral("SELECT COMPONENTE_SANGUINEO FROM BOLSA_ESTOQUE WHERE CODIGO=?"), {estoque}).toInt(), 2);
    // The volume and the initials may still be corrected.
    w.axgBolsa->setTextMatrix(1, W::Componente, QStringLiteral("2"));
    w.axgBolsa->setTextMatrix(1, W::Volume, QStringLiteral("300"));
    b.captura();
    w.Salvar();
    QVERIFY2(b.caixas.isEmpty(), qPrintable(b.textos().join(QLatin1Char('|'))));
    QCOMPARE(b.valor(QStringLiteral("SELECT VOLUME FROM BOLSA_ESTOQUE WHERE CODIGO=?"), {estoque}).toDouble(), 300.0);

    // Removing the line: the database keeps a used bag.
    b.captura({QMessageBox::Yes});
    // The key handler works on the current line, so the line must be selected first. It stays
    // selected for the later key presses in this test.
    w.axgBolsa->setRow(1);
    int tecla = 46, shift = 0;
    emit w.axgBolsa->KeyDown(tecla, shift);
    QCOMPARE(b.textos().last(), QStringLiteral("Não foi possível excluir a bolsa! Verifique se a mesma foi utilizada "
                                               "em transfusão ou inutilizada!"));
    QCOMPARE(w.axgBolsa->rows(), 2);
    QCOMPARE(b.conta(QStringLiteral("BOLSA_EMPRESTIMO")), 1);

    // Without the right to change the document no saved line goes.
    QVERIFY(b.executa({QStringLiteral("DELETE FROM BOLSA_MOVIMENTO")}));
    BaseMovimentos::direitos({QStringLiteral("mnuDadEmpBolRecebida")}, QStringLiteral("CI"));
    b.captura({QMessageBox::Yes});
    // Set again before each key press, because the signal takes a variable that a handler may
    // change.
    tecla = 46;
    emit w.axgBolsa->KeyDown(tecla, shift);
    QCOMPARE(b.conta(QStringLiteral("BOLSA_EMPRESTIMO")), 1);
    BaseMovimentos::direitos({QStringLiteral("mnuDadEmpBolRecebida")});
    b.captura({QMessageBox::Yes});
    tecla = 46;
    emit w.axgBolsa->KeyDown(tecla, shift);
    // Just the confirmation question is expected, with no error after it. The bag and its stock
    // row both go, and only the entry line stays in the grid.
    QVERIFY2(b.textos().size() == 1, qPrintable(b.textos().join(QLatin1Char('|'))));
    QCOMPARE(b.conta(QStringLiteral("BOLSA_EMPRESTIMO")), 0);
    QCOMPARE(b.conta(QStringLiteral("BOLSA_ESTOQUE"), QStringLiteral("BOLSA_EMPRESTIMO IS NOT NULL")), 0);
    QCOMPARE(w.axgBolsa->rows(), 1);
}

/** The search does not hide the window behind it. */
void tst_frmEmpBolRecebida::pesquisaComAJanelaAberta()
{
    JanelaNaArea<W> j;
    const auto pesquisa = j.pesquisa([&] { j.w->Abrir(); });
    // Checked first, because the answer about minimizing means nothing if the search window never
    // appeared.
    QVERIFY(pesquisa.viu);
    QVERIFY(!pesquisa.minimizada);
    QVERIFY(!j.sub->isMinimized());
}

// The document saved and shown again, another workstation changed it or a
// bag of it, then Salvar: a box or cell the person changed too is refused
// by name and nothing is written; what the person left alone keeps the
// other's value.
void tst_frmEmpBolRecebida::gravaSobreAlterado_data()
{
    QTest::addColumn<int>("coluna"); // the grid's column the person types in; 0 the document's number; -1 none
    QTest::addColumn<QString>("digitado");
    QTest::addColumn<QString>("outra");
    QTest::addColumn<QString>("consulta");
    QTest::addColumn<QString>("esperado");
    QTest::addColumn<QString>("recusa");
    const QString volume = QStringLiteral("SELECT VOLUME FROM BOLSA_ESTOQUE WHERE BOLSA_EMPRESTIMO IS NOT NULL");
    // Three different volumes are in play: 280.5 as first saved, 300 typed here and 310 from the
    // other station. The one found at the end shows whose value won. The refusal text is only the
    // start of the quoted field name, so the closing quote is left out.
    QTest::newRow("volume nas duas") << int(W::Volume) << "300"
                                     << "UPDATE BOLSA_ESTOQUE SET VOLUME=310 WHERE BOLSA_EMPRESTIMO IS NOT NULL" << volume
                                     << "310" << "\"Volume";
    // Nobody touches the volume here, so the save goes through and must leave 310 in place.
    // Writing back the 280,5 still on screen would undo the other station's change.
    QTest::newRow("volume só na outra") << -1 << ""
                                        << "UPDATE BOLSA_ESTOQUE SET VOLUME=310 WHERE BOLSA_EMPRESTIMO IS NOT NULL"
                                        << volume << "310" << "";
    QTest::newRow("segmento nas duas") << int(W::Segmento) << "S2" << "UPDATE BOLSA_EMPRESTIMO SET SEGMENTO_BOLSA='S9'"
                                       << "SELECT SEGMENTO_BOLSA FROM BOLSA_EMPRESTIMO" << "S9" << "\"Segmento";
    QTest::newRow("documento nas duas") << 0 << "DOC-2" << "UPDATE EMPRESTIMO SET DOCUMENTO='DOC-9'"
                                        << "SELECT DOCUMENTO FROM EMPRESTIMO" << "DOC-9" << "\"Número do documento\"";
}

void tst_frmEmpBolRecebida::gravaSobreAlterado()
{
    QFETCH(int, coluna);
    QFETCH(QString, digitado);
    QFETCH(QString, outra);
    QFETCH(QString, consulta);
    QFETCH(QString, esperado);
    QFETCH(QString, recusa);
    W w;
    preenche(w, {linha(BaseMovimentos::etiqueta(2024, 30))});
    w.Salvar();
    QVERIFY2(b.caixas.isEmpty(), qPrintable(b.textos().join(QLatin1Char('|'))));
    // One bag and the entry line: the window has shown the saved document again, so the values it
    // starts from are those in the database.
    QCOMPARE(w.axgBolsa->rows(), 2);
    QString erro;
    // Must run after the window has loaded its values and before the next Salvar; only then do the
    // values on screen and in the database differ.
    QVERIFY2(TestEnv::gravaDeOutraEstacao(b.db().params(), {outra}, &erro), qPrintable(erro));
    if (coluna == 0)
        w.txtDocumento->setText(digitado);
    else if (coluna > 0)
        w.axgBolsa->setTextMatrix(1, coluna, digitado);
    // The initials are changed in each row, though the other station never touches them. They show
    // whether anything was written: CD after an accepted save, AB after a refused one, since a
    // conflict in one field must hold back the whole document.
    w.axgBolsa->setTextMatrix(1, W::Iniciais, QStringLiteral("CD"));
    w.Salvar();
    const QString iniciais = b.valor(QStringLiteral("SELECT INICIAIS FROM BOLSA_EMPRESTIMO")).toString();
    if (recusa.isEmpty()) {
        QVERIFY2(b.caixas.isEmpty(), qPrintable(b.textos().join(QLatin1Char('|'))));
        QCOMPARE(iniciais, QStringLiteral("CD"));
    } else {
        QCOMPARE(b.caixas.size(), 1);
        QVERIFY2(b.textos().first().contains(recusa) && b.textos().first().contains(QStringLiteral("alterado em outra estação")),
                 qPrintable(b.textos().first()));
        QCOMPARE(iniciais, QStringLiteral("AB"));
    }
    // In each row the other station's value has to survive, whether the save was refused or
    // accepted.
    QCOMPARE(b.valor(consulta).toString(), esperado);
}

// Supplies main with the application object the widgets need. The moc include after it is required
// because the Q_OBJECT class is declared in a .cpp file and not in a header.
QTEST_MAIN(tst_frmEmpBolRecebida)
#include "tst_frmEmpBolRecebida.moc"
