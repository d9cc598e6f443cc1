/*
 * Sends plain SQL to a temporary database through two connections, one logged in as the desks'
 * user and one as its owner, and checks which writes the database itself refuses, accepts or
 * completes. The first slot opens both and plants, as the owner, past rows that later slots rely
 * on, such as reaction 1 and donations 42 to 46. From there a desk's write goes through grava,
 * which runs it as one transaction and hands back the refusal text, and peloDono reads the result
 * on the owner's connection. The database is shared by the slots, so a committed write stays for
 * the next ones, while a refused one is rolled back with the commands before it.
 */
#include "platform/db/DbConnection.h"
#include "platform/db/ErroBanco.h"
#include "tests/release/FixtureBolsas.h"
#include "tests/support/TestEnv.h"

#include <QTemporaryDir>
#include <QTest>

/** What the program never writes once it has judged it, and the deletes it
 *  never makes, refused to the desks whatever program sends them; the
 *  release checks a component's new kind, volume or expiry takes away. Each
 *  write is a desk's (the desks' database user, with the password every
 *  desk's INI holds), committed, and read back as the owner, whose imports
 *  keep their own values. */
class tst_EscritasRecusadas : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this once before the first test and cleanupTestCase once after the last; if a
    // check fails here, the tests are not run.
    void initTestCase();
    void cleanupTestCase();

    // Qt Test pairs a slot with the one of the same name ending in _data: that one fills a table,
    // and the test then runs once for each row of it.
    void recusadas_data();
    void recusadas();
    void documentoInteiroExcluido();
    void importacaoDoDono();
    void conferenciasRetiradas_data();
    void conferenciasRetiradas();

private:
    /** Runs comandos in one transaction through conexao: true when it
     *  committed; else false with the refusal, in the user's words, in erro. */
    static bool grava(DbConnection &conexao, const QStringList &comandos, QString *erro);
    // Gives the rows as one string, a line for each, so that two readings compare with a single
    // QCOMPARE. The expected texts show the form: columns parted by a bar and a null as <nulo>, as
    // in "6|6".
    QString peloDono(const QString &sql) { return TestEnv::linhas(mDono, sql).join(QLatin1Char('\n')); }

    // Declared before the connections, so it is destroyed after them: the directory and the
    // database in it are removed only once both connections are gone.
    QTemporaryDir mDir;
    DbConnection mEstacao;
    DbConnection mDono;
};

// The desks' connection comes first because the fixture creates the database through it; the
// owner's then takes the file's path from its parameters.
void tst_EscritasRecusadas::initTestCase()
{
    QVERIFY(FixtureBolsas::abre(mEstacao, mDir.path()));
    QVERIFY(mDono.open(TestEnv::dono(mEstacao.params().path)));
    // Asks the server who is connected. Were this connection the owner's, the refusals below would
    // be tested against a user who may write these things.
    QCOMPARE(mEstacao.scalar(QStringLiteral("SELECT CURRENT_USER FROM RDB$DATABASE")).toString().trimmed(),
             QString::fromLatin1(TestEnv::usuarioEstacoes));
    // A site's past, as its import left it: a donation whose serology was
    // conferred (the sign-off since taken away), one signed with nothing
    // but its history, one collected whose
    // collection row is gone, one the state system knows; a reaction in the
    // register, and a patient's type that nothing else uses.
    QString erro;
    // Planted as the owner because a desk may not: donation 46 goes in already signed, which
    // recusadas shows refused to a desk. The delete rows depend on what each one carries: 42 has
    // history 9, 43 has history 8, 44 has a WS_CODDOACAO and 46 has its signing columns filled.
    // Type 50 starts with no receptor, so that a test can give it one.
    QVERIFY2(grava(mDono,
                   {QStringLiteral("INSERT INTO DOACAO (CODIGO, DOADOR, NUMERO, DATA, FASE) VALUES "
                                   "(42, 1, 42, '2024-06-05', 'Aguardando conferência')"),
                    QStringLiteral("INSERT INTO HISTORICO_DOACAO (HISTORICO, FUNCIONARIO, DOACAO) VALUES (9, 6, 42)"),
                    QStringLiteral("INSERT INTO DOACAO (CODIGO, DOADOR, NUMERO, DATA, FASE) VALUES "
                                   "(43, 1, 43, '2024-06-05', 'Aguardando Coleta')"),
                    QStringLiteral("INSERT INTO HISTORICO_DOACAO (HISTORICO, FUNCIONARIO, DOACAO) VALUES (8, 5, 43)"),
                    QStringLiteral("INSERT INTO DOACAO (CODIGO, DOADOR, NUMERO, DATA, FASE, WS_CODDOACAO) VALUES "
                                   "(44, 1, 44, '2024-06-05', 'Aguardando Entrevista', '7731')"),
                    QStringLiteral("INSERT INTO DOACAO (CODIGO, DOADOR, NUMERO, DATA, FASE, DIGITADOR, "
                                   "SOROLOGIA_CONFERENTE) VALUES (46, 1, 46, '2024-06-05', 'Encerrada', 5, 6)"),
                    QStringLiteral("INSERT INTO REACAO_TRANSFUSIONAL (CODIGO, DESCRICAO) VALUES (1, 'FEBRE')"),
                    QStringLiteral("INSERT INTO TIPO_SANGUINEO (CODIGO, GRUPO, FATOR_RH) VALUES (50, 'A2', 'Positivo')")},
                   &erro),
             qPrintable(erro));
}

// Both are closed here, while the temporary directory still exists.
void tst_EscritasRecusadas::cleanupTestCase()
{
    mDono.close();
    mEstacao.close();
}

// Stops at the first command that fails, so the refusal reported is that command's and the ones
// after it are never sent.
bool tst_EscritasRecusadas::grava(DbConnection &conexao, const QStringList &comandos, QString *erro)
{
    // Callers reuse one string for several writes; emptied here, it cannot carry an earlier
    // refusal into a later check.
    erro->clear();
    if (!conexao.BeginTrans()) {
        *erro = conexao.lastError();
        return false;
    }
    for (const QString &c : comandos)
        if (!conexao.Execute(c)) {
            *erro = ErroBanco::paraUsuario(conexao.lastError());
            // Undoes the commands that had already passed as well, which is what lets a test
            // expect the old reading after a refusal on its second command. The message is taken
            // before this call, while it is still the failed command's.
            conexao.RollbackTrans();
            return false;
        }
    if (!conexao.CommitTrans()) {
        *erro = conexao.lastError();
        return false;
    }
    return true;
}

// Each row's reading takes in the columns the write aims at, so a change that slipped through
// would show. The refusal is compared as a beginning only, so a row may leave out the end of a
// long message.
void tst_EscritasRecusadas::recusadas_data()
{
    QTest::addColumn<QStringList>("comandos"); // one desk's transaction, one of them refused
    QTest::addColumn<QString>("recusa");       // what the refusal says
    QTest::addColumn<QString>("leitura");      // what the owner reads back, the same before and after

    const QString componente = QStringLiteral("SELECT DOACAO, BOLSA_EMPRESTIMO, SITUACAO, VENCIMENTO FROM BOLSA_ESTOQUE "
                                              "WHERE CODIGO=%1");
    // A bag's meaning: what it was made from, whether it is usable, its expiry.
    QTest::newRow("componente retido passado a doação assinada")
        << QStringList{QStringLiteral("UPDATE BOLSA_ESTOQUE SET DOACAO=1 WHERE CODIGO=801")}
        << QStringLiteral("O componente CONCENTRADO DE HEMÁCIAS [801] não muda de doação nem de bolsa recebida")
        << componente.arg(801);
    // Clears one origin and sets the other in the same statement, so the component would still
    // have a single origin; what is refused is the change itself.
    QTest::newRow("bolsa recebida passada a doação")
        << QStringList{QStringLiteral("UPDATE BOLSA_ESTOQUE SET BOLSA_EMPRESTIMO=NULL, DOACAO=9 WHERE CODIGO=1101")}
        << QStringLiteral("O componente CONCENTRADO DE HEMÁCIAS [1101] não muda de doação nem de bolsa recebida")
        << componente.arg(1101);
    // Here a null SITUACAO would mean a usable bag, so emptying the column is the way back to
    // stock that must stay shut.
    QTest::newRow("inutilizado de volta ao estoque")
        << QStringList{QStringLiteral("UPDATE BOLSA_ESTOQUE SET SITUACAO=NULL WHERE CODIGO=601")}
        << QStringLiteral("O componente CONCENTRADO DE HEMÁCIAS [601] foi inutilizado e não volta ao estoque.")
        << componente.arg(601);
    // The component is new, so its reading is empty before and must be empty after. Both checks
    // have to come in a later write, as conferenciasRetiradas does for component 301.
    QTest::newRow("componente registrado já conferido")
        << QStringList{QStringLiteral("INSERT INTO BOLSA_ESTOQUE (CODIGO, DOACAO, COMPONENTE_SANGUINEO, VENCIMENTO, "
                                      "CONFERENCIA1, CONFERENCIA2) VALUES (3002, 3, 3, '2024-07-01', 5, 6)")}
        << QStringLiteral("O componente PLASMA FRESCO CONGELADO [3002] não é registrado já conferido")
        << componente.arg(3002);
    // The limit is the collection day plus the kind's validity: 01/06/2024 plus 42 days is
    // 13/07/2024, and 01/06/2025 lies far beyond it.
    QTest::newRow("vencimento um ano adiante")
        << QStringList{QStringLiteral("UPDATE BOLSA_ESTOQUE SET VENCIMENTO='2025-06-01' WHERE CODIGO=101")}
        << QStringLiteral("O vencimento do componente CONCENTRADO DE HEMÁCIAS [101] não pode ser 01/06/2025: coletado "
                          "em 01/06/2024, ele vale 42 dias, até 13/07/2024.")
        << componente.arg(101);
    // A received bag has the same kind of limit, though it comes from no donation here: 30/05/2024
    // plus 5 days is 04/06/2024, so 30/06/2024 is refused.
    QTest::newRow("vencimento de bolsa recebida adiante")
        << QStringList{QStringLiteral("UPDATE BOLSA_ESTOQUE SET VENCIMENTO='2024-06-30' WHERE CODIGO=1102")}
        << QStringLiteral("O vencimento do componente CONCENTRADO DE PLAQUETAS [1102] não pode ser 30/06/2024: coletado "
                          "em 30/05/2024, ele vale 5 dias, até 04/06/2024.")
        << componente.arg(1102);
    // A collection: its donation, its label once processed, itself once processed.
    const QString coletas = QStringLiteral("SELECT DOACAO, ETIQUETA_BOLSA FROM COLETA WHERE DOACAO IN (1, 2, 8, 10) "
                                           "ORDER BY DOACAO");
    // The reading covers both ends of the move, donations 8 and 10, so a collection that left one
    // or reached the other would be seen.
    QTest::newRow("coleta passada a outra doação")
        << QStringList{QStringLiteral("UPDATE COLETA SET DOACAO=10 WHERE DOACAO=8")}
        << QStringLiteral("A coleta da doação 8 não passa a outra doação.") << coletas;
    QTest::newRow("etiqueta trocada depois do processamento")
        << QStringList{QStringLiteral("UPDATE COLETA SET ETIQUETA_BOLSA='10000000012' WHERE DOACAO=1")}
        << QStringLiteral("A etiqueta da bolsa da doação 1 (10000000011) não pode ser alterada: a bolsa já foi "
                          "processada.")
        << coletas;
    // Sends just the step that empties donation 2's label, which a swap would begin with. Clearing
    // a processed bag's label is refused like replacing it, so the swap cannot start.
    QTest::newRow("etiquetas de duas doações trocadas")
        << QStringList{QStringLiteral("UPDATE COLETA SET ETIQUETA_BOLSA=NULL WHERE DOACAO=2")}
        << QStringLiteral("A etiqueta da bolsa da doação 2 (10000000022) não pode ser alterada") << coletas;
    QTest::newRow("coleta processada excluída")
        << QStringList{QStringLiteral("DELETE FROM COLETA WHERE DOACAO=1")}
        << QStringLiteral("A coleta da doação 1 não pode ser excluída: ela já foi processada.") << coletas;
    // What the registers mean to every document and label.
    QTest::newRow("destino de transfusão virado descarte")
        << QStringList{QStringLiteral("UPDATE DESTINO SET CODIGO_SHT='03' WHERE CODIGO=1")}
        << QStringLiteral("O código SHT do destino TRANSFUSÃO (\"01\") não pode ser alterado: há documentos de "
                          "movimentação com esse destino")
        << QStringLiteral("SELECT CODIGO, CODIGO_SHT FROM DESTINO ORDER BY CODIGO");
    // Type 12 is parked on 'X' so that the two types never hold the same group and factor at once
    // during the swap. The refusal names O Negativo, which is what type 12 was before, so the run
    // already stops at the first command.
    QTest::newRow("grupos A Positivo e O Negativo trocados")
        << QStringList{QStringLiteral("UPDATE TIPO_SANGUINEO SET GRUPO='X', FATOR_RH='X' WHERE CODIGO=12"),
                       QStringLiteral("UPDATE TIPO_SANGUINEO SET GRUPO='O', FATOR_RH='Negativo' WHERE CODIGO=21"),
                       QStringLiteral("UPDATE TIPO_SANGUINEO SET GRUPO='A', FATOR_RH='Positivo' WHERE CODIGO=12")}
        << QStringLiteral("O grupo e o fator Rh do tipo sanguíneo O Negativo não podem ser alterados")
        << QStringLiteral("SELECT CODIGO, GRUPO, FATOR_RH FROM TIPO_SANGUINEO ORDER BY CODIGO");
    // The first command passes and makes type 50 a type in use; the second is then refused for
    // that reason. The reading includes the receptor's type, so it also proves that the first
    // command was rolled back.
    QTest::newRow("grupo de um tipo que um receptor usa")
        << QStringList{QStringLiteral("UPDATE RECEPTOR SET TIPO_SANGUINEO=50 WHERE CODIGO=72"),
                       QStringLiteral("UPDATE TIPO_SANGUINEO SET GRUPO='A3' WHERE CODIGO=50")}
        << QStringLiteral("O grupo e o fator Rh do tipo sanguíneo A2 Positivo não podem ser alterados")
        << QStringLiteral("SELECT T.GRUPO, R.TIPO_SANGUINEO FROM TIPO_SANGUINEO T, RECEPTOR R WHERE T.CODIGO=50 "
                          "AND R.CODIGO=72");
    // A donation: recorded past its checks, its self-exclusion taken back.
    const QString doacoes = QStringLiteral("SELECT CODIGO, AUTO_EXCLUSAO FROM DOACAO WHERE CODIGO IN (3, 40, 41) "
                                           "ORDER BY CODIGO");
    // Donations 40 and 41 do not get in, so the shared reading would gain a line if either insert
    // passed.
    QTest::newRow("doação registrada já assinada")
        << QStringList{QStringLiteral("INSERT INTO DOACAO (CODIGO, DOADOR, NUMERO, DATA, FASE, CATEGORIA, DIGITADOR, "
                                      "SOROLOGIA_CONFERENTE) VALUES (40, 1, 40, '2024-06-08', 'Encerrada', "
                                      "'Voluntário', 5, 6)")}
        << QStringLiteral("A doação 40 não é registrada já conferida ou enviada") << doacoes;
    // 10/01/2017 falls before the cut-off of 26/09/2017. The owner records a donation of this same
    // day in importacaoDoDono.
    QTest::newRow("doação registrada antes do corte")
        << QStringList{QStringLiteral("INSERT INTO DOACAO (CODIGO, DOADOR, NUMERO, DATA, FASE, CATEGORIA) VALUES "
                                      "(41, 1, 41, '2017-01-10', 'Encerrada', 'Voluntário')")}
        << QStringLiteral("A doação 41 não pode ser registrada com a data 10/01/2017: as doações até a data de corte "
                          "da liberação (26/09/2017)")
        << doacoes;
    // Marking "Sim" is allowed and only the second command is refused. The rollback takes the mark
    // away too, so donation 3 reads as it did before.
    QTest::newRow("autoexclusão retirada")
        << QStringList{QStringLiteral("UPDATE DOACAO SET AUTO_EXCLUSAO='Sim' WHERE CODIGO=3"),
                       QStringLiteral("UPDATE DOACAO SET AUTO_EXCLUSAO='NAO' WHERE CODIGO=3")}
        << QStringLiteral("A autoexclusão da doação 3 só é marcada (\"Sim\"), nunca retirada") << doacoes;
    // Deletes the program never makes.
    const QString existem = QStringLiteral("SELECT CODIGO FROM DOACAO WHERE CODIGO IN (1, 42, 43, 44, 46) ORDER BY CODIGO");
    // Donation 46 was planted with its signing columns filled and no history row, so the columns
    // alone are enough to hold it.
    QTest::newRow("doação assinada excluída")
        << QStringList{QStringLiteral("DELETE FROM DOACAO WHERE CODIGO=46")}
        << QStringLiteral("A doação 46 não pode ser excluída: ela já tem conferência da sorologia.") << existem;
    // Donation 1 has both reasons, and the message must join them in one sentence instead of
    // stopping at the first.
    QTest::newRow("doação coletada e assinada excluída")
        << QStringList{QStringLiteral("DELETE FROM DOACAO WHERE CODIGO=1")}
        << QStringLiteral("A doação 1 não pode ser excluída: ela já tem coleta registrada e conferência da sorologia.")
        << existem;
    // Donation 42 was planted without DIGITADOR or SOROLOGIA_CONFERENTE; its history 9 alone must
    // count as the serology check.
    QTest::newRow("doação conferida excluída com o histórico")
        << QStringList{QStringLiteral("DELETE FROM DOACAO WHERE CODIGO=42")}
        << QStringLiteral("A doação 42 não pode ser excluída: ela já tem conferência da sorologia.") << existem;
    // Donation 43 was planted with no COLETA row; its history 8 alone must count as a recorded
    // collection.
    QTest::newRow("doação coletada excluída")
        << QStringList{QStringLiteral("DELETE FROM DOACAO WHERE CODIGO=43")}
        << QStringLiteral("A doação 43 não pode ser excluída: ela já tem coleta registrada.") << existem;
    // Donation 44 is still waiting for its interview, yet the code in WS_CODDOACAO is reason
    // enough to keep it.
    QTest::newRow("doação conhecida do SHT excluída")
        << QStringList{QStringLiteral("DELETE FROM DOACAO WHERE CODIGO=44")}
        << QStringLiteral("A doação 44 não pode ser excluída: ela já tem registro no SHT.") << existem;
    const QString linhas = QStringLiteral("SELECT CODIGO, REACAO_TRANSFUSIONAL, DATA_BMTS FROM "
                                          "BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE CODIGO IN (1, 3) ORDER BY CODIGO");
    QTest::newRow("linha com reação excluída")
        << QStringList{QStringLiteral("UPDATE BOLSA_MOVIMENTO_BOLSA_ESTOQUE SET REACAO_TRANSFUSIONAL=1 WHERE CODIGO=1"),
                       QStringLiteral("DELETE FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE CODIGO=1")}
        << QStringLiteral("O componente CONCENTRADO DE HEMÁCIAS [901] não pode ser retirado do documento 1: ele tem "
                          "reação transfusional registrada. Exclua a reação antes.")
        << linhas;
    // Works like the reaction row, with DATA_BMTS as the reason: '2024-05-21' must come back in
    // the message as 21/05/2024.
    QTest::newRow("linha com envio aceito excluída")
        << QStringList{QStringLiteral("UPDATE BOLSA_MOVIMENTO_BOLSA_ESTOQUE SET DATA_BMTS='2024-05-21' WHERE CODIGO=3"),
                       QStringLiteral("DELETE FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE CODIGO=3")}
        << QStringLiteral("O componente PLASMA NORMAL [903] não pode ser retirado do documento 3: o SHT Web aceitou o "
                          "envio dele em 21/05/2024.")
        << linhas;
}

// Each write a desk's, in one transaction: the last is refused naming what
// and why, and the owner reads back what was there.
void tst_EscritasRecusadas::recusadas()
{
    QFETCH(QStringList, comandos);
    QFETCH(QString, recusa);
    QFETCH(QString, leitura);
    // Read before the write instead of being fixed in the table, so a row need not know what the
    // fixture holds.
    const QString antes = peloDono(leitura);
    QString erro;
    // A write that is accepted fails the test here, with this text in the report.
    QVERIFY2(!grava(mEstacao, comandos, &erro), "a gravação passou");
    QVERIFY2(erro.startsWith(recusa), qPrintable(erro));
    // Equal readings prove that nothing of the transaction stayed, the accepted commands included.
    QCOMPARE(peloDono(leitura), antes);
}

// The movement windows delete a whole document after asking: its rows go
// with it, a reaction's and an accepted send's too.
void tst_EscritasRecusadas::documentoInteiroExcluido()
{
    QString erro;
    // Builds a document of its own with one component, so that deleting it later takes nothing
    // from the rows other tests read.
    QVERIFY2(grava(mEstacao,
                   {QStringLiteral("INSERT INTO BOLSA_MOVIMENTO (CODIGO, DESTINO, SISTEMA, RESERVA, DATA) VALUES "
                                   "(6, 3, 1, 0, '2024-06-09')"),
                    QStringLiteral("INSERT INTO BOLSA_MOVIMENTO_BOLSA_ESTOQUE (BOLSA_MOVIMENTO, BOLSA_ESTOQUE) "
                                   "VALUES (6, 1001)")},
                   &erro),
             qPrintable(erro));
    // Committed apart from the delete below, so the row already has its reaction and its send date
    // when the next transactions begin. Reaction 1 is the one planted in initTestCase.
    QVERIFY2(grava(mEstacao,
                   {QStringLiteral("UPDATE BOLSA_MOVIMENTO_BOLSA_ESTOQUE SET REACAO_TRANSFUSIONAL=1, "
                                   "DATA_BMTS='2024-06-09' WHERE BOLSA_MOVIMENTO=6")},
                   &erro),
             qPrintable(erro));
    // Shows first that the row is protected when deleted by itself; without this, the delete of
    // the document would not prove that it is let through as an exception. With both reasons
    // present, the message checked is the reaction's.
    QVERIFY(!grava(mEstacao, {QStringLiteral("DELETE FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE BOLSA_MOVIMENTO=6")}, &erro));
    QVERIFY2(erro.contains(QStringLiteral("reação transfusional registrada")), qPrintable(erro));
    // Names only the document. Its row has to go through the database's own link between the two
    // tables, past the refusal just seen.
    QVERIFY2(grava(mEstacao, {QStringLiteral("DELETE FROM BOLSA_MOVIMENTO WHERE CODIGO=6")}, &erro), qPrintable(erro));
    QCOMPARE(peloDono(QStringLiteral("SELECT COUNT(*) FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE BOLSA_MOVIMENTO=6")),
             QStringLiteral("0"));
}

// The owner's imports carry a site's past as it was: what the desks may
// not write, he may.
void tst_EscritasRecusadas::importacaoDoDono()
{
    QString erro;
    // Joins three things that recusadas shows refused to a desk: a donation inserted already
    // signed, one dated before the cut-off, and a component inserted with both checks.
    QVERIFY2(grava(mDono,
                   {QStringLiteral("INSERT INTO DOACAO (CODIGO, DOADOR, NUMERO, DATA, FASE, CATEGORIA, DIGITADOR, "
                                   "SOROLOGIA_CONFERENTE) VALUES (45, 1, 45, '2017-01-10', 'Encerrada', 'Voluntário', 5, 6)"),
                    QStringLiteral("INSERT INTO BOLSA_ESTOQUE (CODIGO, DOACAO, COMPONENTE_SANGUINEO, VENCIMENTO, "
                                   "CONFERENCIA1, CONFERENCIA2) VALUES (4501, 45, 2, '2017-02-10', 5, 6)")},
                   &erro),
             qPrintable(erro));
    // The first 6 is the donation's serology signature and the second the component's second
    // check: both must be kept as imported, not emptied on the way in.
    QCOMPARE(peloDono(QStringLiteral("SELECT D.SOROLOGIA_CONFERENTE, B.CONFERENCIA2 FROM DOACAO D INNER JOIN "
                                     "BOLSA_ESTOQUE B ON B.DOACAO=D.CODIGO WHERE D.CODIGO=45")),
             QStringLiteral("6|6"));
}

// The record column lists kind, volume and expiry as pairs, before then after. An empty one means
// that no record is expected, and the word hoje stands for the database's date, put in when the
// test runs.
void tst_EscritasRecusadas::conferenciasRetiradas_data()
{
    QTest::addColumn<QString>("sql");        // a desk's write of a component checked twice
    QTest::addColumn<QString>("registro");   // kind, volume and expiry before and after, as recorded
    QTest::addColumn<QString>("conferencias"); // the checks after it
    // Component 301 is reset to kind 2, no volume and expiry 2024-07-01, so writing 300 gives 2|2,
    // then <nulo>|300, then the same day twice.
    QTest::newRow("volume") << "UPDATE BOLSA_ESTOQUE SET VOLUME=300 WHERE CODIGO=301"
                            << "2|2|<nulo>|300|2024-07-01|2024-07-01" << "<nulo>|<nulo>|<nulo>|<nulo>";
    QTest::newRow("componente") << "UPDATE BOLSA_ESTOQUE SET COMPONENTE_SANGUINEO=3 WHERE CODIGO=301"
                                << "2|3|<nulo>|<nulo>|2024-07-01|2024-07-01" << "<nulo>|<nulo>|<nulo>|<nulo>";
    // A shorter expiry would put no one past the limit, yet it too undoes the checks: what matters
    // is that the value signed has changed.
    QTest::newRow("vencimento encurtado") << "UPDATE BOLSA_ESTOQUE SET VENCIMENTO='2024-06-20' WHERE CODIGO=301"
                                          << "2|2|<nulo>|<nulo>|2024-07-01|2024-06-20" << "<nulo>|<nulo>|<nulo>|<nulo>";
    // The counter-case: AGENCIA is none of the three values the checks vouch for, so both checks
    // and their dates stay and nothing is recorded.
    QTest::newRow("só a agência") << "UPDATE BOLSA_ESTOQUE SET AGENCIA=1 WHERE CODIGO=301" << ""
                                   << "5|hoje|6|hoje";
}

// A component's kind, volume or expiry written after its release checks
// takes both away, with their dates, in the same write: it waits for them
// again. Each time is recorded with what the checks signed, what it became
// and who wrote it; the record is the trigger's alone.
void tst_EscritasRecusadas::conferenciasRetiradas()
{
    // Each row works on component 301, so it is first brought back to the same state, then checked
    // by a desk, then changed by the row's write.
    QFETCH(QString, sql);
    QFETCH(QString, registro);
    QFETCH(QString, conferencias);
    QString erro;
    // The values are restored before the checks are emptied, so the component ends unchecked
    // whatever the previous row left in it. The desk's signing below is then a new one, with new
    // dates.
    QVERIFY2(grava(mDono,
                   {QStringLiteral("UPDATE BOLSA_ESTOQUE SET COMPONENTE_SANGUINEO=2, VOLUME=NULL, VENCIMENTO='2024-07-01', "
                                   "AGENCIA=NULL WHERE CODIGO=301"),
                    QStringLiteral("UPDATE BOLSA_ESTOQUE SET CONFERENCIA1=NULL, CONFERENCIA2=NULL WHERE CODIGO=301")},
                   &erro),
             qPrintable(erro));
    // Writes only who checked. The dates are not sent, yet they are expected to read today
    // afterwards.
    QVERIFY2(grava(mEstacao, {QStringLiteral("UPDATE BOLSA_ESTOQUE SET CONFERENCIA1=5, CONFERENCIA2=6 WHERE CODIGO=301")},
                   &erro),
             qPrintable(erro));
    // Records of earlier rows remain, since they cannot be deleted, and they belong to the same
    // component. Keeping the highest code lets the later reading take just what this row adds;
    // COALESCE gives 0 while the table is empty.
    const QString ultimo = peloDono(QStringLiteral("SELECT COALESCE(MAX(CODIGO), 0) FROM BOLSA_CONFERENCIA_DESFEITA"));
    // Unlike the writes in recusadas, this one must be accepted: the change stands and the checks
    // are what goes.
    QVERIFY2(grava(mEstacao, {sql}, &erro), qPrintable(erro));
    // Taken from the database, not from the test's own clock, because the dates compared with it
    // were set there.
    const QString hoje = peloDono(QStringLiteral("SELECT CURRENT_DATE FROM RDB$DATABASE"));
    QCOMPARE(peloDono(QStringLiteral("SELECT CONFERENCIA1, DATA_CONFERENCIA1, CONFERENCIA2, DATA_CONFERENCIA2 FROM "
                                     "BOLSA_ESTOQUE WHERE CODIGO=301")),
             QString(conferencias).replace(QStringLiteral("hoje"), hoje));
    // The signed checks and their dates are joined in SQL into one text. In SQL a null in a join
    // makes the whole text null, so a record missing any of the four would not match.
    const QString registrado = peloDono(
        QStringLiteral("SELECT CONFERENCIA1 || '|' || DATA_CONFERENCIA1 || '|' || CONFERENCIA2 || '|' || "
                       "DATA_CONFERENCIA2, COMPONENTE_ANTES, COMPONENTE, VOLUME_ANTES, VOLUME, VENCIMENTO_ANTES, "
                       "VENCIMENTO, TRIM(CONEXAO_USUARIO) FROM BOLSA_CONFERENCIA_DESFEITA WHERE BOLSA_ESTOQUE=301 "
                       "AND CODIGO>%1")
            .arg(ultimo));
    // The row ends here, as it has no record to protect. An UPDATE that finds no record would fire
    // no trigger and so would not be refused.
    if (registro.isEmpty()) {
        QCOMPARE(registrado, QString());
        return;
    }
    // For the volume row this reads 5, today, 6, today, then 2|2|<nulo>|300|2024-07-01|2024-07-01,
    // then the desks' user: what was signed, what changed and who wrote it.
    QCOMPARE(registrado, QStringLiteral("5|%1|6|%1|").arg(hoje) + registro + QLatin1Char('|')
                             + QString::fromLatin1(TestEnv::usuarioEstacoes));
    // The record stays as written: the desks may not touch it, the owner
    // is refused by its trigger.
    QVERIFY(!grava(mEstacao, {QStringLiteral("DELETE FROM BOLSA_CONFERENCIA_DESFEITA")}, &erro));
    // The server's own permission message, compared whole, shows that the desk is stopped by its
    // rights on the table and not by the trigger.
    QCOMPARE(erro, QStringLiteral("no permission for DELETE access to TABLE BOLSA_CONFERENCIA_DESFEITA"));
    QVERIFY(!grava(mDono, {QStringLiteral("UPDATE BOLSA_CONFERENCIA_DESFEITA SET VOLUME=1")}, &erro));
    // The owner has the right to write the table, so here the text must be the trigger's.
    QCOMPARE(erro, QStringLiteral("O registro das conferências da liberação retiradas não se altera nem se apaga."));
}

// Makes a main without a graphical interface, so the tests run with no display. The moc file is
// included below because the Q_OBJECT class is declared in this source and not in a header.
QTEST_GUILESS_MAIN(tst_EscritasRecusadas)
#include "tst_EscritasRecusadas.moc"
