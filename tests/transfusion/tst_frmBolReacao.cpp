/*
 * Drives the transfusion reaction window through its real load and save calls against a seeded
 * test database, then checks the outcome by querying the tables and reading the captured message
 * boxes. The database is created once and shared by the tests, so each test that saves works on
 * document and bag codes of its own, while the captured boxes, the canned answer and the
 * permissions are reset before each test. A typical test seeds a transfusion, loads the window
 * from one bag row, picks a reaction and a Coombs result, saves, and counts rows. The consistency
 * rule is also tested as a plain function, without window or database.
 */
#include "app/WindowRegistry.h"
#include "controls/DataCombo.h"
#include "controls/PesquisaBolsa.h"
#include "controls/SelectData.h"
#include "session/Permissao.h"
#include "session/RunState.h"
#include "tests/support/OutraEstacao.h"
#include "tests/support/RegisterDriver.h"
#include "tests/support/TestEnv.h"
#include "transfusion/ConsistenciaPAI.h"
#include "transfusion/frmBolReacao.h"

#include <QLineEdit>
#include <QPointer>
#include <QTest>

using TestEnv::SessaoDeTeste;

namespace {

// Later rows refer to earlier ones, so the order matters: the donation names donor 1 and staff 5
// and 6, and the collection names donation 1. Recipient 70, reactions 1 and 2 and staff 5 are used
// by number in the tests below.
const char *const kSemente[] = {
    "INSERT INTO FUNCIONARIO (CODIGO, NOME, SITUACAO) VALUES (5, 'ENFERMEIRA', 'Ativo')",
    "INSERT INTO FUNCIONARIO (CODIGO, NOME, SITUACAO) VALUES (6, 'CONFERENTE', 'Ativo')",
    "INSERT INTO REACAO_TRANSFUSIONAL (CODIGO, DESCRICAO, CODIGO_SHT) VALUES (1, 'FEBRE', '1')",
    "INSERT INTO REACAO_TRANSFUSIONAL (CODIGO, DESCRICAO, CODIGO_SHT) VALUES (2, 'URTICARIA', '2')",
    // O+, as the donation: its red cells fit him.
    "INSERT INTO RECEPTOR (CODIGO, NOME, CIDADE, TIPO_SANGUINEO) VALUES (70, 'RECEPTOR', 1, 11)",
    "INSERT INTO DOADOR (CODIGO, NOME) VALUES (1, 'DOADOR')",
    "INSERT INTO DOACAO (CODIGO, DOADOR, NUMERO, DATA, FASE, CATEGORIA, CAUSA_REJEICAO, TIPO_SANGUINEO, DIGITADOR, "
    "SOROLOGIA_CONFERENTE) VALUES (1, 1, 1, CURRENT_DATE - 5, 'Encerrada', 'Voluntário', 0, 11, 5, 6)",
    // Released: signed off, its results recorded with it (TestEnv::semeia).
    TestEnv::resultadosDigitados,
    "INSERT INTO COLETA (DOACAO, ETIQUETA_BOLSA) VALUES (1, '10000000011')",
};

/** Answers the bag prompts with the texts given, then cancels. */
class Respostas : public PesquisaBolsaDialogo
{
public:
    // Bag numbers still to be given, first one next; the test fills it before opening a prompt.
    QStringList textos;
    // Uses up one text per call, so a window that asks again after a refusal gets the next number.
    // An empty list returns false, which counts as cancelling and leaves *texto untouched.
    bool pedirNumero(const QString &, QString *texto) override
    {
        if (textos.isEmpty())
            return false;
        *texto = textos.takeFirst();
        return true;
    }
    // Chooses the first component offered and answers its first column as the code; it expects at
    // least one row.
    int escolherComponente(const RecordsetPtr &componentes) override
    {
        componentes->MoveFirst();
        return componentes->value(0).toInt();
    }
};

} // namespace

/** The reaction window over a fresh database with transfused bags seeded
 *  directly: a pool whose number a discard row also carries, a failing
 *  write that leaves nothing, the PAI and Coombs rule, and a second save
 *  that changes the reaction without a second link. */
class tst_frmBolReacao : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The session comes first because the seeding below needs its database.
        mSessao = std::make_unique<SessaoDeTeste>();
        WindowRegistry::registerAll();
        QStringList sementes;
        // The statements hold accented text such as 'Voluntário', hence the explicit UTF-8
        // conversion.
        for (const char *sql : kSemente)
            sementes << QString::fromUtf8(sql);
        QString erro;
        QVERIFY2(TestEnv::semeia(mSessao->db(), sementes, &erro), qPrintable(erro));
        // The employee on duty. The pool test expects this code in FUNCIONARIO_REACAO after a
        // save.
        gFuncionario = 5;
    }
    void cleanupTestCase()
    {
        gPermissao.reset();
        mSessao.reset();
    }
    // Undoes what a test may have left behind: recorded boxes, the No answer of the pool test, and
    // the reduced permission of semDireitoNaoGrava.
    void init()
    {
        mSessao->caixas.clear();
        mSessao->resposta = QMessageBox::Yes;
        gPermissao = std::make_unique<Permissao>();
        gPermissao->Add(QStringLiteral("mnuDadLibReaBolsa"), true, true, true, true, true,
                        QStringLiteral("mnuDadLibReaBolsa"));
    }

    // Qt Test runs the slots in declaration order and feeds a test from the slot of the same name
    // ending in _data. The order counts here: poolNaoAlcancaDescarte looks for reaction 2 across
    // the whole table, and later tests record it.
    void regraPAI_data();
    void regraPAI();
    void poolNaoAlcancaDescarte();
    void falhaNoVinculoNaoGravaNada();
    void segundaGravacaoNaoDuplicaVinculo();
    void paiIncoerenteRecusado();
    void semDireitoNaoGrava();
    void novoPerguntaAteAceitar();
    void receptorLidoSozinho();
    void gravaSobreAlterado_data();
    void gravaSobreAlterado();

private:
    /** A transfusion document with one bag row per component (all of pool
     *  when given); answers the bag rows' codes. */
    QList<int> transfusao(int documento, const QList<int> &componentes, qlonglong pool = 0)
    {
        // The document starts with PAI 'NEGATIVO' and both other results not done ('NR.'). The
        // tests build on this: with a reaction chosen, such a document is consistent only once the
        // Coombs result is filled in.
        mSessao->executa(QStringLiteral("INSERT INTO BOLSA_MOVIMENTO (CODIGO, DESTINO, SISTEMA, RESERVA, DATA, RECEPTOR, "
                                        "PAI, COOMBS_DIRETA, AUTO_ANTICORPO) VALUES (?, 1, 1, 0, CURRENT_DATE, 70, "
                                        "'NEGATIVO', 'NR.', 'NR.')"),
                         {documento});
        QList<int> linhas;
        // Component codes must be new to the database, since each one becomes a BOLSA_ESTOQUE row.
        for (int c : componentes) {
            mSessao->executa(QStringLiteral("INSERT INTO BOLSA_ESTOQUE (CODIGO, DOACAO, COMPONENTE_SANGUINEO, VOLUME, "
                                            "VENCIMENTO, CONFERENCIA1, CONFERENCIA2) VALUES (?, 1, 2, 250, "
                                            "CURRENT_DATE + 30, 5, 6)"),
                             {c});
            // A pool of 0 is stored as NULL, meaning the bag belongs to none. REACAO_TRANSFUSIONAL
            // starts at 0, the value tests compare with to prove that nothing was recorded.
            mSessao->executa(QStringLiteral("INSERT INTO BOLSA_MOVIMENTO_BOLSA_ESTOQUE (BOLSA_MOVIMENTO, BOLSA_ESTOQUE, "
                                            "POOL, REACAO_TRANSFUSIONAL, CONFIRMADO) VALUES (?, ?, ?, 0, -1)"),
                             {documento, c, pool ? QVariant(pool) : QVariant()});
            // Reads back the code the database gave the row just inserted; this relies on codes
            // growing with each insert.
            linhas << mSessao->valor(QStringLiteral("SELECT MAX(CODIGO) FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE")).toInt();
        }
        return linhas;
    }
    // One number from a query. A missing or NULL value reads as 0, so a zero here does not by
    // itself prove that the row exists.
    int conta(const QString &sql, const QVariantList &params = {})
    {
        return mSessao->valor(sql, params).toInt();
    }
    // The argument is the code of a bag row, as returned by transfusao, and not the document's
    // code. The two -1 arguments leave the other keys of CarregaDados unset, so the window opens
    // on a bag with no reaction loaded by code.
    std::unique_ptr<frmBolReacao> carrega(int bolsaMovimento)
    {
        auto w = std::make_unique<frmBolReacao>();
        w->CarregaDados(-1, bolsaMovimento, -1);
        return w;
    }
    // Sets only the reaction and the direct Coombs result. PAI and AAC keep what the window
    // loaded, so for a document from transfusao the rule sees PAI 'NEGATIVO' and AAC 'NR.'.
    static void escolhe(frmBolReacao &w, int reacao, const QString &cd)
    {
        w.dcbMotivo->setBoundText(reacao);
        w.dcbResultadosReceptor[1]->setBoundText(cd);
    }

    // Owns the test database and records the message boxes; it lives from initTestCase to
    // cleanupTestCase.
    std::unique_ptr<SessaoDeTeste> mSessao;
};

// The rows spell out the rule. PAI 'NR.' allows neither a reaction nor any other result. A
// negative PAI wants Coombs done exactly when there is a reaction, and AAC not done. A positive
// PAI wants Coombs done, and AAC done only when there is no reaction. Any other text is accepted.
void tst_frmBolReacao::regraPAI_data()
{
    QTest::addColumn<QString>("pai");
    QTest::addColumn<QString>("cd");
    QTest::addColumn<QString>("aac");
    QTest::addColumn<bool>("reacao");
    QTest::addColumn<QString>("primeiraLinha"); ///< empty: consistent
    QTest::newRow("NR com reação") << "NR." << "NR." << "NR." << true << "PAI com valor inconsistente!";
    QTest::newRow("NR sem reação, CD feito") << "NR." << "POSITIVO" << "NR." << false << "COOMBS com valor inconsistente!";
    QTest::newRow("NR sem reação, AAC feito") << "NR." << "NR." << "POSITIVO" << false << "AAC com valor inconsistente!";
    QTest::newRow("NR sem reação, nada feito") << "NR." << "NR." << "NR." << false << "";
    QTest::newRow("negativo com reação, CD não feito") << "NEGATIVO" << "NR." << "NR." << true
                                                       << "COOMBS com valor inconsistente!";
    QTest::newRow("negativo com reação, CD feito") << "NEGATIVO" << "NEGATIVO" << "NR." << true << "";
    // The negative case is recognised with text after it too: 'NEGATIVO, -20h' gives the same
    // complaint as plain 'NEGATIVO' would with Coombs done and no reaction.
    QTest::newRow("negativo sem reação, CD feito") << "NEGATIVO, -20h" << "NEGATIVO" << "NR." << false
                                                   << "COOMBS com valor inconsistente!";
    QTest::newRow("vazio é negativo") << "" << "NR." << "POSITIVO" << false << "AAC com valor inconsistente!";
    QTest::newRow("positivo com reação, AAC feito") << "POSITIVO" << "POSITIVO" << "POSITIVO" << true
                                                    << "AAC com valor inconsistente!";
    QTest::newRow("positivo sem reação, AAC não feito") << "POSITIVO" << "POSITIVO" << "NR." << false
                                                        << "AAC com valor inconsistente!";
    QTest::newRow("positivo, CD não feito") << "POSITIVO" << "NR." << "NR." << true << "COOMBS com valor inconsistente!";
    QTest::newRow("positivo com reação, completo") << "POSITIVO" << "POSITIVO" << "NR." << true << "";
    QTest::newRow("outro texto passa") << "INDETERMINADO" << "NR." << "NR." << true << "";
}

// Compares only the first line of the message, which names the offending field. The second check
// demands that a refusal has more than one line and that a consistent set gives none, so for an
// empty primeiraLinha the whole answer must be empty.
void tst_frmBolReacao::regraPAI()
{
    QFETCH(QString, pai);
    QFETCH(QString, cd);
    QFETCH(QString, aac);
    QFETCH(bool, reacao);
    QFETCH(QString, primeiraLinha);
    const QString r = ConsistenciaPAI(pai, cd, aac, reacao);
    QCOMPARE(r.section(QLatin1Char('\n'), 0, 0), primeiraLinha);
    QCOMPARE(r.contains(QLatin1Char('\n')), !primeiraLinha.isEmpty());
}

void tst_frmBolReacao::poolNaoAlcancaDescarte()
{
    const qlonglong pool = 1000000777;
    const QList<int> linhas = transfusao(2012001, {111, 112, 113}, pool);
    // Bag 113 was discarded afterwards: its discard row copies the number.
    mSessao->executa(QStringLiteral("INSERT INTO BOLSA_MOVIMENTO (CODIGO, DESTINO, SISTEMA, RESERVA, DATA) "
                                    "VALUES (40, 3, 1, 0, CURRENT_DATE)"));
    mSessao->executa(QStringLiteral("INSERT INTO BOLSA_MOVIMENTO_BOLSA_ESTOQUE (BOLSA_MOVIMENTO, BOLSA_ESTOQUE, POOL) "
                                    "VALUES (40, 113, ?)"),
                     {pool});
    // The discard row was inserted last, so it holds the highest code.
    const int descarte = mSessao->valor(QStringLiteral("SELECT MAX(CODIGO) FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE")).toInt();
    // Only the first of the three bags is loaded; the counts of 3 below show that the save spread
    // to the whole pool.
    auto w = carrega(linhas.at(0));
    QVERIFY(w->podeSalvar());
    QCOMPARE(w->txtCampo[0]->text(), QString::number(pool));
    escolhe(*w, 1, QStringLiteral("POSITIVO"));
    w->Salvar();
    QCOMPARE(mSessao->caixas.size(), 1); // the pool question, answered Yes
    QVERIFY(mSessao->caixas.at(0).text.startsWith(QStringLiteral("A bolsa pertence ao Pool nº 1000000777 de ")));
    // One reaction row for the document, with three links to it: one for each of bags 111, 112 and
    // 113. A fourth link would mean that the discard row was reached through the shared pool
    // number.
    QCOMPARE(conta(QStringLiteral("SELECT COUNT(*) FROM BOLSA_MOV_REACAO_TRA WHERE BOLSA_MOVIMENTO=2012001")), 1);
    QCOMPARE(conta(QStringLiteral("SELECT COUNT(*) FROM B_MOV_R_TRA_B_MOV_B_EST L INNER JOIN BOLSA_MOV_REACAO_TRA R "
                                  "ON R.CODIGO=L.BOLSA_MOV_REACAO_TRA WHERE R.BOLSA_MOVIMENTO=2012001")),
             3);
    QCOMPARE(conta(QStringLiteral("SELECT COUNT(*) FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE BOLSA_MOVIMENTO=2012001 "
                                  "AND REACAO_TRANSFUSIONAL=1 AND FUNCIONARIO_REACAO=5")),
             3);
    QCOMPARE(conta(QStringLiteral("SELECT COUNT(*) FROM B_MOV_R_TRA_B_MOV_B_EST WHERE BOLSA_MOVIMENTO_BOLSA_ESTOQUE=?"),
                   {descarte}),
             0);
    // The discard row was inserted without a reaction, so the column may be NULL; COALESCE makes
    // that count as 0.
    QCOMPARE(conta(QStringLiteral("SELECT COALESCE(REACAO_TRANSFUSIONAL, 0) FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE "
                                  "WHERE CODIGO=?"),
                   {descarte}),
             0);
    // The Coombs result belongs to the document, so the save must replace the seeded 'NR.' there.
    QCOMPARE(mSessao->valor(QStringLiteral("SELECT COOMBS_DIRETA FROM BOLSA_MOVIMENTO WHERE CODIGO=2012001")).toString(),
             QStringLiteral("POSITIVO"));

    // Answering No writes nothing.
    mSessao->caixas.clear();
    // Reaction 2 is chosen for this second save because no earlier test has recorded it, so a
    // single count over the whole table shows whether anything was written.
    mSessao->resposta = QMessageBox::No;
    escolhe(*w, 2, QStringLiteral("POSITIVO"));
    w->Salvar();
    // The last box is read because the pool question comes before the cancellation notice.
    QCOMPARE(mSessao->caixas.last().text, QStringLiteral("Gravação cancelada pelo usuário!"));
    QCOMPARE(conta(QStringLiteral("SELECT COUNT(*) FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE REACAO_TRANSFUSIONAL=2")), 0);
}

void tst_frmBolReacao::falhaNoVinculoNaoGravaNada()
{
    const QList<int> linhas = transfusao(2012002, {121});
    // Bag row codes are positive, so this constraint makes the link insert fail while the
    // statements on the other tables stay valid. That gives a failure in the middle of a save.
    QVERIFY(mSessao->executa(QStringLiteral("ALTER TABLE B_MOV_R_TRA_B_MOV_B_EST ADD CONSTRAINT CK_TESTE_VINCULO "
                                            "CHECK (BOLSA_MOVIMENTO_BOLSA_ESTOQUE < 0)")));
    auto w = carrega(linhas.at(0));
    escolhe(*w, 1, QStringLiteral("POSITIVO"));
    w->Salvar();
    QCOMPARE(mSessao->caixas.size(), 1);
    QVERIFY2(mSessao->caixas.at(0).text.contains(QStringLiteral("CK_TESTE_VINCULO")), qPrintable(mSessao->caixas.at(0).text));
    // Every table the save touches must be back as it was: no reaction row, the bag still at 0 and
    // the document's Coombs still 'NR.'.
    QCOMPARE(conta(QStringLiteral("SELECT COUNT(*) FROM BOLSA_MOV_REACAO_TRA WHERE BOLSA_MOVIMENTO=2012002")), 0);
    QCOMPARE(conta(QStringLiteral("SELECT REACAO_TRANSFUSIONAL FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE CODIGO=?"),
                   {linhas.at(0)}),
             0);
    QCOMPARE(mSessao->valor(QStringLiteral("SELECT COOMBS_DIRETA FROM BOLSA_MOVIMENTO WHERE CODIGO=2012002")).toString(),
             QStringLiteral("NR."));
    // The window must also forget the failed reaction; holding on to a code that was rolled back
    // would make the next save update a row that does not exist.
    QCOMPARE(w->codigoReacao(), -1);
    // The constraint has to go before the retry, and before later tests, which insert links into
    // the same table.
    QVERIFY(mSessao->executa(QStringLiteral("ALTER TABLE B_MOV_R_TRA_B_MOV_B_EST DROP CONSTRAINT CK_TESTE_VINCULO")));
    // The same window saves once the database accepts it.
    mSessao->caixas.clear();
    // Saves again without choosing anything, so the choices must have survived the failure.
    w->Salvar();
    // value(0) yields an empty entry when no box was shown, where at(0) would be out of range.
    QVERIFY2(mSessao->caixas.isEmpty(), qPrintable(mSessao->caixas.value(0).text));
    QCOMPARE(conta(QStringLiteral("SELECT COUNT(*) FROM BOLSA_MOV_REACAO_TRA WHERE BOLSA_MOVIMENTO=2012002")), 1);
}

void tst_frmBolReacao::segundaGravacaoNaoDuplicaVinculo()
{
    const QList<int> linhas = transfusao(2012003, {131});
    auto w = carrega(linhas.at(0));
    escolhe(*w, 1, QStringLiteral("NEGATIVO"));
    w->Salvar();
    // The bag is in no pool, so a good save shows no box at all, not even a question.
    QVERIFY2(mSessao->caixas.isEmpty(), qPrintable(mSessao->caixas.value(0).text));
    const int reacao = w->codigoReacao();
    QVERIFY(reacao > 0);
    escolhe(*w, 2, QStringLiteral("NEGATIVO"));
    w->Salvar();
    QVERIFY2(mSessao->caixas.isEmpty(), qPrintable(mSessao->caixas.value(0).text));
    // The same code after the second save means that the reaction was updated in place. The type
    // goes from 1 to 2 in both the reaction row and the bag row, while the link count stays at 1.
    QCOMPARE(w->codigoReacao(), reacao);
    QCOMPARE(conta(QStringLiteral("SELECT COUNT(*) FROM BOLSA_MOV_REACAO_TRA WHERE BOLSA_MOVIMENTO=2012003")), 1);
    QCOMPARE(conta(QStringLiteral("SELECT REACAO_TRANSFUSIONAL FROM BOLSA_MOV_REACAO_TRA WHERE CODIGO=?"), {reacao}), 2);
    QCOMPARE(conta(QStringLiteral("SELECT COUNT(*) FROM B_MOV_R_TRA_B_MOV_B_EST WHERE BOLSA_MOV_REACAO_TRA=?"), {reacao}),
             1);
    QCOMPARE(conta(QStringLiteral("SELECT REACAO_TRANSFUSIONAL FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE CODIGO=?"),
                   {linhas.at(0)}),
             2);
    // A new reaction for the same bag no longer offers the type recorded.
    auto outra = carrega(linhas.at(0));
    // Type 2 is now the recorded one and drops out of the list. Type 1, which it replaced, is on
    // offer again.
    QCOMPARE(outra->dcbMotivo->findText(QStringLiteral("URTICARIA - CÓDIGO SHT: 2")), -1);
    QVERIFY(outra->dcbMotivo->findText(QStringLiteral("FEBRE - CÓDIGO SHT: 1")) >= 0);
}

void tst_frmBolReacao::paiIncoerenteRecusado()
{
    const QList<int> linhas = transfusao(2012004, {141});
    auto w = carrega(linhas.at(0));
    // Nothing has been chosen yet, so the missing reaction is reported first.
    w->Salvar();
    QCOMPARE(mSessao->caixas.value(0).text, QStringLiteral("Reação não selecionada!"));
    mSessao->caixas.clear();
    // With the seeded PAI 'NEGATIVO', a reaction and Coombs left at 'NR.' break the rule, the same
    // combination as the row "negativo com reação, CD não feito".
    escolhe(*w, 1, QStringLiteral("NR."));
    w->Salvar();
    QCOMPARE(mSessao->caixas.size(), 1);
    QCOMPARE(mSessao->caixas.at(0).icon, QMessageBox::Critical);
    QVERIFY(mSessao->caixas.at(0).text.startsWith(QStringLiteral("COOMBS com valor inconsistente!\n")));
    QCOMPARE(conta(QStringLiteral("SELECT COUNT(*) FROM BOLSA_MOV_REACAO_TRA WHERE BOLSA_MOVIMENTO=2012004")), 0);
}

void tst_frmBolReacao::semDireitoNaoGrava()
{
    const QList<int> linhas = transfusao(2012005, {151});
    // Differs from the permission set up in init only in the last flag, so the refusal can come
    // from that flag alone. The choices made below satisfy the PAI rule, which keeps it from being
    // the reason.
    gPermissao = std::make_unique<Permissao>();
    gPermissao->Add(QStringLiteral("mnuDadLibReaBolsa"), true, true, true, true, false,
                    QStringLiteral("mnuDadLibReaBolsa"));
    auto w = carrega(linhas.at(0));
    escolhe(*w, 1, QStringLiteral("POSITIVO"));
    w->Salvar();
    QCOMPARE(mSessao->caixas.size(), 1);
    QCOMPARE(conta(QStringLiteral("SELECT COUNT(*) FROM BOLSA_MOV_REACAO_TRA WHERE BOLSA_MOVIMENTO=2012005")), 0);
}

void tst_frmBolReacao::novoPerguntaAteAceitar()
{
    const QList<int> linhas = transfusao(2012006, {161});
    // Bag 162 exists in stock but has no row in any transfusion document.
    mSessao->executa(QStringLiteral("INSERT INTO BOLSA_ESTOQUE (CODIGO, DOACAO, COMPONENTE_SANGUINEO, VOLUME, VENCIMENTO, "
                                    "CONFERENCIA1, CONFERENCIA2) VALUES (162, 1, 2, 250, CURRENT_DATE + 30, 5, 0)"));
    Respostas respostas;
    PesquisaBolsaDialogo::instalar(&respostas);
    // A bag never transfused is refused and asked again; then the
    // transfused one is taken.
    respostas.textos = {QStringLiteral("162"), QStringLiteral("161")};
    frmBolReacao w;
    w.Novo();
    // Exactly one box: the first number was refused and the second accepted without complaint.
    QCOMPARE(mSessao->caixas.size(), 1);
    QVERIFY2(mSessao->caixas.at(0).text.endsWith(QStringLiteral("\n(NÃO EXISTE TRANSFUSÃO)")),
             qPrintable(mSessao->caixas.at(0).text));
    // The window holds the bag row's code, while Text1 shows the number of the document it belongs
    // to.
    QCOMPARE(w.codigoBolsaMovimento(), linhas.at(0));
    QVERIFY(w.podeSalvar());
    QCOMPARE(w.Text1->text(), QStringLiteral("2012006"));
    // A cancelled prompt leaves the window empty, with nothing to save.
    respostas.textos.clear();
    // With no texts left the prompt is cancelled at once, and the bag loaded before must not
    // remain open for saving.
    w.Novo();
    QVERIFY(!w.podeSalvar());
    // The installed pointer refers to a local object, so it is cleared before the function ends.
    PesquisaBolsaDialogo::instalar(nullptr);
}

// The recipient box reads the document's recipient alone, at every load;
// the whole register only when the user reaches the box.
void tst_frmBolReacao::receptorLidoSozinho()
{
    // A second recipient makes the counts meaningful: with only recipient 70 registered, a list of
    // one could not be told from the full register.
    QVERIFY(mSessao->executa(QStringLiteral("UPDATE OR INSERT INTO RECEPTOR (CODIGO, NOME, CIDADE) VALUES (71, 'OUTRO', 1)")));
    const QList<int> linhas = transfusao(2012009, {191, 192});
    auto w = carrega(linhas.at(0));
    QCOMPARE(w->dcbCampo[0]->BoundText().toInt(), 70);
    QCOMPARE(w->dcbCampo[0]->count(), 1);
    // Loading another bag into the same window must replace the single entry, not add to it.
    w->CarregaDados(-1, linhas.at(1), -1);
    QCOMPARE(w->dcbCampo[0]->BoundText().toInt(), 70);
    QCOMPARE(w->dcbCampo[0]->count(), 1);
    // Filling the list must keep the recipient already selected.
    w->dcbCampo[0]->completaLista();
    QCOMPARE(w->dcbCampo[0]->count(), conta(QStringLiteral("SELECT COUNT(*) FROM RECEPTOR")));
    QCOMPARE(w->dcbCampo[0]->BoundText().toInt(), 70);
}

// The reaction saved and shown again, another workstation stored the
// document's results or the reaction, then Salvar: a box the person changed
// too is refused by name and nothing is written; what the person left alone
// keeps the other's value.
void tst_frmBolReacao::gravaSobreAlterado_data()
{
    // The columns reacao and cd are what the person picks for the second save; the first save
    // stored reaction 1 and 'NEGATIVO'. A value equal to those therefore counts as left alone. {d}
    // stands for the document's code, known only when the test runs.
    QTest::addColumn<int>("reacao");
    QTest::addColumn<QString>("cd");
    QTest::addColumn<QStringList>("outra");
    QTest::addColumn<QString>("consulta");
    QTest::addColumn<QString>("esperado");
    QTest::addColumn<QString>("recusa");
    const QString coombs = QStringLiteral("SELECT COOMBS_DIRETA FROM BOLSA_MOVIMENTO WHERE CODIGO={d}");
    // Both sides moved Coombs away from 'NEGATIVO', here to 'POSITIVO' and there to
    // 'INDETERMINADO', so the save is refused and the other value stays.
    QTest::newRow("coombs nas duas") << 1 << "POSITIVO"
                                     << QStringList{"UPDATE BOLSA_MOVIMENTO SET COOMBS_DIRETA='INDETERMINADO' WHERE CODIGO={d}"}
                                     << coombs << "INDETERMINADO" << "\"Coombs Direto (CD)\"";
    // The person changes only the reaction, to 2; Coombs is still 'NEGATIVO' in the window, so the
    // save passes and must not put it back over the stored 'POSITIVO'.
    QTest::newRow("coombs só na outra") << 2 << "NEGATIVO"
                                        << QStringList{"UPDATE BOLSA_MOVIMENTO SET COOMBS_DIRETA='POSITIVO' WHERE CODIGO={d}"}
                                        << coombs << "POSITIVO" << "";
    // The mirror case: the person changes only Coombs, and the reaction 2 stored elsewhere must
    // survive. The type is held in two tables, so the other station's change updates both.
    QTest::newRow("reação só na outra")
        << 1 << "POSITIVO"
        << QStringList{"UPDATE BOLSA_MOV_REACAO_TRA SET REACAO_TRANSFUSIONAL=2 WHERE BOLSA_MOVIMENTO={d}",
                       "UPDATE BOLSA_MOVIMENTO_BOLSA_ESTOQUE SET REACAO_TRANSFUSIONAL=2 WHERE BOLSA_MOVIMENTO={d}"}
        << "SELECT REACAO_TRANSFUSIONAL FROM BOLSA_MOV_REACAO_TRA WHERE BOLSA_MOVIMENTO={d}" << "2" << "";
}

void tst_frmBolReacao::gravaSobreAlterado()
{
    QFETCH(int, reacao);
    QFETCH(QString, cd);
    QFETCH(QStringList, outra);
    QFETCH(QString, consulta);
    QFETCH(QString, esperado);
    QFETCH(QString, recusa);
    // Qt Test calls this function once per data row, and the static counter gives each call fresh
    // codes: the first uses document 2012021 and bag 201, the next 2012022 and 202.
    static int vez = 0;
    ++vez;
    const int documento = 2012020 + vez;
    const QString d = QString::number(documento);
    // A bag of its own: one transfused in another case goes nowhere else.
    const QList<int> linhas = transfusao(documento, {200 + vez});
    auto w = carrega(linhas.at(0));
    escolhe(*w, 1, QStringLiteral("NEGATIVO"));
    w->Salvar();
    QVERIFY2(mSessao->caixas.isEmpty(), qPrintable(mSessao->caixas.value(0).text));

    QString erro;
    // The foreign change is made after the window's first save and before its second, so the
    // window still holds the old values when it saves.
    QVERIFY2(TestEnv::gravaDeOutraEstacao(mSessao->db().params(), outra.replaceInStrings(QStringLiteral("{d}"), d), &erro),
             qPrintable(erro));

    escolhe(*w, reacao, cd);
    w->Salvar();
    if (recusa.isEmpty()) {
        QVERIFY2(mSessao->caixas.isEmpty(), qPrintable(mSessao->caixas.value(0).text));
    } else {
        QVERIFY2(TestEnv::recusouAlterado(mSessao->textos(), recusa), qPrintable(mSessao->textos().join(QLatin1Char('|'))));
    }
    // Checked for refused and accepted saves alike: in each row the expected value is the one the
    // other station wrote.
    QCOMPARE(mSessao->valor(consulta.replace(QStringLiteral("{d}"), d)).toString(), esperado);
}

// The test class is declared in this source file, so its moc output has to be included here, after
// the class.
QTEST_MAIN(tst_frmBolReacao)
#include "tst_frmBolReacao.moc"
