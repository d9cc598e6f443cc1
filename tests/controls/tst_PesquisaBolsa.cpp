/*
 * Runs PesquisaBolsa against a Firebird database built from main.sql and the fixture rows, and
 * checks the code it answers, the messages it shows and how much it reads. DialogoRoteiro takes
 * the place of the input box and the chooser, while a Mensagens hook gathers the messages in
 * mMensagens, so a test compares the answer with what the user would have seen. Two tests open the
 * standard dialogs instead and drive them through ProximoModal. All tests share one connection and
 * its rows, so a test that adds rows either deletes them or has to run last.
 */
#include "controls/PesquisaBolsa.h"
#include "controls/LarguraDoTitulo.h"

#include "session/Conexao.h"
#include "session/Mensagens.h"
#include "session/ParConfig.h"
#include "session/RunState.h"
#include "platform/db/DbConnection.h"
#include "tests/controls/BaseDeTeste.h"
#include "tests/support/LeiturasBanco.h"
#include "tests/support/ProximoModal.h"
#include "tests/support/TestEnv.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QInputDialog>
#include <QTest>
#include <QTimer>

namespace {

// Donations 10 (label 20120000012, two components), 11 (one component),
// 12 (no collection, no component), 13 (eight-digit screening number) and 14
// (a screening number that holds 13's digits);
// a received bag (label 99999999999, component 201); pools 3000000001 (a
// received and an own component), 3000000002 (the received one only) and
// 3000000003 (one own component); donation 15 whose components' codes pass
// 9 999 999: 23456789 (no screening number reads so) and 112345678 (the
// digits of donation 14's screening number).
const char *const fixture[] = {
    "INSERT INTO DOADOR (CODIGO, NOME) VALUES (1, 'DOADOR TESTE')",
    "INSERT INTO DOACAO (CODIGO, DOADOR, NUMERO, DATA, FASE) VALUES (10, 1, 202400001, '2024-01-10', 'Encerrada')",
    "INSERT INTO DOACAO (CODIGO, DOADOR, NUMERO, DATA, FASE) VALUES (11, 1, 202400002, '2024-01-11', 'Encerrada')",
    "INSERT INTO DOACAO (CODIGO, DOADOR, NUMERO, DATA, FASE) VALUES (12, 1, 202400003, '2024-01-12', 'Aguardando Coleta')",
    "INSERT INTO DOACAO (CODIGO, DOADOR, NUMERO, DATA, FASE) VALUES (13, 1, 12345678, '2024-01-13', 'Encerrada')",
    "INSERT INTO DOACAO (CODIGO, DOADOR, NUMERO, DATA, FASE) VALUES (14, 1, 112345678, '2024-01-14', 'Encerrada')",
    "INSERT INTO COLETA (DOACAO, ETIQUETA_BOLSA) VALUES (10, '20120000012')",
    "INSERT INTO COLETA (DOACAO, ETIQUETA_BOLSA) VALUES (11, '20120000023')",
    "INSERT INTO COLETA (DOACAO, ETIQUETA_BOLSA) VALUES (13, '20120000034')",
    "INSERT INTO BOLSA_ESTOQUE (CODIGO, DOACAO, COMPONENTE_SANGUINEO) VALUES (101, 10, 2)",
    "INSERT INTO BOLSA_ESTOQUE (CODIGO, DOACAO, COMPONENTE_SANGUINEO) VALUES (102, 10, 3)",
    "INSERT INTO BOLSA_ESTOQUE (CODIGO, DOACAO, COMPONENTE_SANGUINEO) VALUES (111, 11, 6)",
    "INSERT INTO BOLSA_ESTOQUE (CODIGO, DOACAO, COMPONENTE_SANGUINEO) VALUES (131, 13, 2)",
    "INSERT INTO BOLSA_ESTOQUE (CODIGO, DOACAO, COMPONENTE_SANGUINEO) VALUES (141, 14, 2)",
    "INSERT INTO DOACAO (CODIGO, DOADOR, NUMERO, DATA, FASE) VALUES (15, 1, 202400005, '2024-01-15', 'Encerrada')",
    "INSERT INTO BOLSA_ESTOQUE (CODIGO, DOACAO, COMPONENTE_SANGUINEO) VALUES (23456789, 15, 2)",
    "INSERT INTO BOLSA_ESTOQUE (CODIGO, DOACAO, COMPONENTE_SANGUINEO) VALUES (112345678, 15, 3)",
    "INSERT INTO BANCO_SANGUE (CODIGO, NOME) VALUES (1, 'HEMOCENTRO VIZINHO')",
    "INSERT INTO EMPRESTIMO (CODIGO, DATA, DOCUMENTO, BANCO_SANGUE) VALUES (1, '2024-01-05', 'DOC-1', 1)",
    "INSERT INTO BOLSA_EMPRESTIMO (CODIGO, EMPRESTIMO, ETIQUETA_BOLSA, DATA_COLETA, INICIAIS, SEGMENTO_BOLSA, "
    "TIPO_SANGUINEO) VALUES (1, 1, '99999999999', '2024-01-04', 'AB', 'S1', 11)",
    "INSERT INTO BOLSA_ESTOQUE (CODIGO, BOLSA_EMPRESTIMO, COMPONENTE_SANGUINEO) VALUES (201, 1, 2)",
    "INSERT INTO BOLSA_MOVIMENTO (CODIGO, DESTINO, SISTEMA) VALUES (1, 1, 1)",
    "INSERT INTO BOLSA_MOVIMENTO_BOLSA_ESTOQUE (BOLSA_MOVIMENTO, BOLSA_ESTOQUE, POOL) VALUES (1, 201, 3000000001)",
    "INSERT INTO BOLSA_MOVIMENTO_BOLSA_ESTOQUE (BOLSA_MOVIMENTO, BOLSA_ESTOQUE, POOL) VALUES (1, 101, 3000000001)",
    "INSERT INTO BOLSA_MOVIMENTO_BOLSA_ESTOQUE (BOLSA_MOVIMENTO, BOLSA_ESTOQUE, POOL) VALUES (1, 201, 3000000002)",
    "INSERT INTO BOLSA_MOVIMENTO_BOLSA_ESTOQUE (BOLSA_MOVIMENTO, BOLSA_ESTOQUE, POOL) VALUES (1, 111, 3000000003)",
};

/** Scripted user: answers the input box from a list (a null text cancels),
 *  picks a fixed component in the chooser and records what it was shown.
 *  Messages are caught by the message helper's hook. */
class DialogoRoteiro : public PesquisaBolsaDialogo
{
public:
    // On entry texto holds what the box proposes, and on success it is replaced by the next
    // scripted answer. False stands for a cancelled box.
    bool pedirNumero(const QString &prompt, QString *texto) override
    {
        // The proposal has to be saved before texto is overwritten with the answer.
        propostos << *texto;
        prompts << prompt;
        // An exhausted script cancels as well, so a lookup that asks once more than planned ends
        // instead of looping. A null entry is consumed, which lets a later call go on with the
        // answer after it. An empty but non-null text is not a cancel and is handed over as typed.
        if (respostas.isEmpty() || respostas.first().isNull()) {
            if (!respostas.isEmpty())
                respostas.removeFirst();
            return false;
        }
        *texto = respostas.takeFirst();
        return true;
    }
    // Returns the preset escolha whether or not that code is in the list, so a test has to check
    // escolhas too. The recordset is left at its end.
    int escolherComponente(const RecordsetPtr &componentes) override
    {
        // The component code is read from the first column; two bags are recorded as one entry
        // such as "101,102".
        QStringList codigos;
        for (componentes->MoveFirst(); !componentes->Eof(); componentes->MoveNext())
            codigos << componentes->value(0).toString();
        escolhas << codigos.join(QLatin1Char(','));
        // Only the last list's column names are kept, while escolhas gains one entry for each time
        // the chooser opens.
        colunas.clear();
        for (int c = 0; c < componentes->FieldCount(); ++c)
            colunas << componentes->Fields(c).Name();
        return escolha;
    }

    // Answers still to be given, taken from the front.
    QStringList respostas;
    // One entry for each time the box was asked for, so its size tells how often the lookup asked.
    QStringList propostos;
    QStringList prompts;
    QStringList escolhas;
    QStringList colunas;
    // Zero, the default, is a cancelled chooser.
    int escolha = 0;
};

} // namespace

/** The bag-number lookup against a main database with known donations,
 *  collections, received bags and pools; the user is scripted. */
class tst_PesquisaBolsa : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void numeroDigitado_data();
    void numeroDigitado();
    void escolhaEntreComponentes_data();
    void escolhaEntreComponentes();
    void triagemOuComponentePorDoacao();
    void triagemOuComponenteLeSoOsSeus();
    void padraoOuCancelarNaoAvisa_data();
    void padraoOuCancelarNaoAvisa();
    void naoEncontradoPergunteDeNovo();
    void etiquetaLongaPropoeOnzeCaracteres();
    void apostrofoNaoQuebraAConsulta();
    void falhaDeLeituraResponde0();
    void escolhaPadraoPeloTeclado();
    void caixaDeEntradaPadrao();
    void pelaConexaoGlobal();
    // Qt Test runs the slots in the order they are declared, so this one has to stay at the end of
    // the list.
    void poolLeSoOsSeusMovimentos();

private:
    // Declared before mConexao and so destroyed after it: the directory is removed only once the
    // connection object is gone.
    QTemporaryDir mDir;
    // Shared by the tests with no rollback between them; whatever one test writes is seen by the
    // next.
    DbConnection mConexao;
    QStringList mMensagens; // "text | title"
};

void tst_PesquisaBolsa::initTestCase()
{
    // Checked first because the database file is created inside this directory.
    QVERIFY(mDir.isValid());
    // Only the main database is needed: made from its script, without the
    // other template databases.
    const QString path = mDir.path() + QStringLiteral("/Zelbo.fdb");
    QVERIFY(BaseDeTeste::criar(path, QStringLiteral("main.sql"), fixture));
    QVERIFY2(mConexao.open(TestEnv::embedded(path)), qPrintable(mConexao.lastError()));
}

void tst_PesquisaBolsa::cleanupTestCase()
{
    mConexao.close();
}

void tst_PesquisaBolsa::init()
{
    mMensagens.clear();
    // Set again before each test and each data row, with mMensagens emptied, so a message is
    // counted only for the row that caused it.
    Mensagens::setHook([this](QMessageBox::Icon icon, const QString &title, const QString &text,
                              QMessageBox::StandardButtons) {
        // The lookup's messages are expected with the information icon. With another icon the text
        // gets a prefix that matches no expected message, so the comparison fails and shows why.
        if (icon == QMessageBox::Information)
            mMensagens << text + QStringLiteral(" | ") + title;
        else
            mMensagens << QStringLiteral("(icone errado) ") + text;
        return QMessageBox::Ok;
    });
}

void tst_PesquisaBolsa::cleanup()
{
    // The hook holds a pointer to this object, so it is taken out after each test, including one
    // that failed.
    Mensagens::setHook({});
}

// Each row gives the typed number, whether a donation is wanted instead of a component, the
// expected code and the expected message. "0" is the answer when there is nothing to give, and an
// empty message means that none may appear.
void tst_PesquisaBolsa::numeroDigitado_data()
{
    QTest::addColumn<QString>("digitado");
    QTest::addColumn<bool>("porDoacao");
    QTest::addColumn<QString>("esperado");
    QTest::addColumn<QString>("mensagem");

    // By donation.
    QTest::newRow("etiqueta -> doação") << "20120000012" << true << "10" << "";
    // Thirteen characters are typed; the last eleven, 20120000023, are the label of donation 11.
    QTest::newRow("etiqueta longa usa os 11 últimos") << "9920120000023" << true << "11" << "";
    QTest::newRow("etiqueta inexistente") << "20120000099" << true << "0"
        << "Etiqueta bolsa não existe! | Pesquisa de doação";
    // Component 201 of this pool is a received bag without a donation, so it is passed over and
    // component 101 leads to donation 10.
    QTest::newRow("pool -> doação do primeiro componente com doação") << "3000000001" << true << "10" << "";
    // The pool exists, but its only component, 201, has no donation, so the message is the same as
    // for an unknown pool.
    QTest::newRow("pool só de bolsa recebida") << "3000000002" << true << "0"
        << "Doação com o Pool solicitado não existe! | Seleção de Bolsa";
    QTest::newRow("pool inexistente, por doação") << "3000000009" << true << "0"
        << "Doação com o Pool solicitado não existe! | Seleção de Bolsa";
    QTest::newRow("triagem de 9 dígitos") << "202400002" << true << "11" << "";
    QTest::newRow("triagem de 8 dígitos") << "12345678" << true << "13" << "";
    QTest::newRow("triagem inexistente") << "99999999" << true << "0"
        << "Número da doação não existe! | Pesquisa de doação";
    QTest::newRow("componente -> doação") << "102" << true << "10" << "";
    // Eight digits could also be a screening number. No donation has this one, so it is taken as a
    // component code, which belongs to donation 15.
    QTest::newRow("componente de 8 dígitos -> doação") << "23456789" << true << "15" << "";
    // The component exists but has no donation: the answer is 0 without a message, unlike the
    // unknown code 999.
    QTest::newRow("componente de bolsa recebida não tem doação") << "201" << true << "0" << "";
    QTest::newRow("componente inexistente, por doação") << "999" << true << "0"
        << "Componente solicitado não existe! | Seleção de Bolsa";

    // By component.
    QTest::newRow("etiqueta de um componente") << "20120000023" << false << "111" << "";
    // This label is stored in BOLSA_EMPRESTIMO, not in COLETA, and still leads to component 201.
    QTest::newRow("etiqueta de bolsa recebida") << "99999999999" << false << "201" << "";
    QTest::newRow("etiqueta sem componente") << "20120000099" << false << "0"
        << "Bolsa solicitada não existe! Verifique o número digitado! | Seleção de Bolsa";
    QTest::newRow("pool de um componente") << "3000000003" << false << "111" << "";
    QTest::newRow("pool inexistente") << "3000000009" << false << "0"
        << "Bolsa com o Pool solicitado não existe! | Seleção de Bolsa";
    QTest::newRow("triagem de um componente") << "202400002" << false << "111" << "";
    // Only the donation with that number, not one whose number holds its digits.
    QTest::newRow("triagem de 8 dígitos, só a própria") << "12345678" << false << "131" << "";
    // Donation 12 exists but has no component, so the message differs from the one for an unknown
    // screening number.
    QTest::newRow("triagem sem componentes") << "202400003" << false << "0"
        << "Bolsa solicitada não existe! | Pesquisa de Bolsa";
    QTest::newRow("triagem inexistente, por componente") << "99999999" << false << "0"
        << "Número da doação não existe! | Pesquisa de doação";
    QTest::newRow("componente de bolsa recebida responde a si") << "201" << false << "201" << "";
    QTest::newRow("componente de 8 dígitos") << "23456789" << false << "23456789" << "";
    QTest::newRow("componente inexistente") << "999" << false << "0"
        << "Componente solicitado não existe! | Seleção de Bolsa";
    QTest::newRow("brancos em volta") << " 111 " << false << "111" << "";
    // Text that starts with a digit is looked up and reported as missing, while the next row,
    // which starts with a letter, gives 0 without a message.
    QTest::newRow("número com letras") << "12A" << false << "0"
        << "Componente solicitado não existe! | Seleção de Bolsa";
    QTest::newRow("não começa por número") << "A12" << false << "0" << "";
    QTest::newRow("zero") << "0" << false << "0" << "";
}

// A number typed in a grid cell is looked up once; a miss shows its message once.
void tst_PesquisaBolsa::numeroDigitado()
{
    QFETCH(QString, digitado);
    QFETCH(bool, porDoacao);
    QFETCH(QString, esperado);
    QFETCH(QString, mensagem);

    DialogoRoteiro ui;
    QCOMPARE(PesquisaBolsa(QStringLiteral("Digite"), porDoacao, digitado, mConexao, ui), esperado);
    // A number passed in by the caller never opens the input box, not even after a miss.
    QVERIFY(ui.propostos.isEmpty());
    // The whole list is compared, so a message shown twice fails as well.
    QCOMPARE(mMensagens, mensagem.isEmpty() ? QStringList() : QStringList{mensagem});
    // Where a single component matches, it is answered directly without the chooser.
    QVERIFY(ui.escolhas.isEmpty());
}

void tst_PesquisaBolsa::escolhaEntreComponentes_data()
{
    QTest::addColumn<QString>("digitado");
    QTest::addColumn<int>("escolha");
    QTest::addColumn<QString>("listados");
    QTest::addColumn<QString>("esperado");
    QTest::addColumn<QString>("colunas");
    QTest::newRow("etiqueta, escolhe 102") << "20120000012" << 102 << "101,102" << "102"
        << "CODIGO|Nº Etiqueta Bolsa|Componente Sanguíneo";
    // Cancelling the chooser gives 0, and the test also requires that no message appears.
    QTest::newRow("etiqueta, cancela") << "20120000012" << 0 << "101,102" << "0"
        << "CODIGO|Nº Etiqueta Bolsa|Componente Sanguíneo";
    // 3000000001 is above 2147483647, the largest signed 32-bit integer, so a pool number cut to
    // that size would not be found. The received bag 201 is listed before 101, so the list is not
    // in code order.
    QTest::newRow("pool acima de 32 bits") << "3000000001" << 101 << "201,101" << "101"
        << "CODIGO|Pool|Nº Etiqueta Bolsa|Componente Sanguíneo";
    QTest::newRow("triagem") << "202400001" << 101 << "101,102" << "101"
        << "CODIGO|Triagem|Nº Etiqueta Bolsa|Componente Sanguíneo";
    // Both a screening number and a component code: both are offered.
    QTest::newRow("triagem e componente, escolhe o componente") << "112345678" << 112345678 << "141,112345678"
        << "112345678" << "CODIGO|Triagem|Nº Etiqueta Bolsa|Componente Sanguíneo";
    QTest::newRow("triagem e componente, escolhe da triagem") << "112345678" << 141 << "141,112345678"
        << "141" << "CODIGO|Triagem|Nº Etiqueta Bolsa|Componente Sanguíneo";
}

void tst_PesquisaBolsa::escolhaEntreComponentes()
{
    QFETCH(QString, digitado);
    QFETCH(int, escolha);
    QFETCH(QString, listados);
    QFETCH(QString, esperado);
    QFETCH(QString, colunas);

    DialogoRoteiro ui;
    ui.escolha = escolha;
    QCOMPARE(PesquisaBolsa(QStringLiteral("Digite"), false, digitado, mConexao, ui), esperado);
    // One entry means that the chooser opened exactly once, with these codes in this order.
    QCOMPARE(ui.escolhas, QStringList{listados});
    QCOMPARE(ui.colunas.join(QLatin1Char('|')), colunas);
    QVERIFY(mMensagens.isEmpty());
}

// By donation, a number that is a screening number and another donation's
// component code offers both; the choice gives its donation.
void tst_PesquisaBolsa::triagemOuComponentePorDoacao()
{
    DialogoRoteiro ui;
    // As a component code the number belongs to donation 15, while component 141 belongs to
    // donation 14, whose screening number has the same digits.
    ui.escolha = 112345678;
    QCOMPARE(PesquisaBolsa(QStringLiteral("Digite"), true, QStringLiteral("112345678"), mConexao, ui),
             QStringLiteral("15"));
    QCOMPARE(ui.escolhas, QStringList{QStringLiteral("141,112345678")});
    ui.escolha = 141;
    QCOMPARE(PesquisaBolsa(QStringLiteral("Digite"), true, QStringLiteral("112345678"), mConexao, ui),
             QStringLiteral("14"));
    QVERIFY(mMensagens.isEmpty());
}

// The list of a number that is both a screening number and a component code
// reads those bags, not every component of the stock.
void tst_PesquisaBolsa::triagemOuComponenteLeSoOsSeus()
{
    // Adds 600 components, codes 500000 to 500599, to donation 12, which has nothing to do with
    // the number looked up. Reading the whole stock would then go far beyond the limit of 100
    // checked below.
    QVERIFY2(mConexao.Execute(QStringLiteral(
                 "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 600) DO BEGIN "
                 "INSERT INTO BOLSA_ESTOQUE (CODIGO, DOACAO, COMPONENTE_SANGUINEO) VALUES (500000 + :I, 12, 2); "
                 "I = I + 1; END END")),
             qPrintable(mConexao.lastError()));
    DialogoRoteiro ui;
    ui.escolha = 141;
    // Created after the inserts and read before the delete, so that the count covers the lookup
    // alone.
    LeiturasBanco leituras(mConexao);
    const QString achado = PesquisaBolsa(QStringLiteral("Digite"), false, QStringLiteral("112345678"), mConexao, ui);
    const qint64 lidas = leituras.lidas();
    // The rows are deleted before the results are compared, because a failed comparison leaves the
    // function at once and the rows would stay for later tests.
    QVERIFY(mConexao.Execute(QStringLiteral("DELETE FROM BOLSA_ESTOQUE WHERE CODIGO >= 500000 AND CODIGO < 500600")));
    QCOMPARE(achado, QStringLiteral("141"));
    QCOMPARE(ui.escolhas, QStringList{QStringLiteral("141,112345678")});
    // A negative count would pass the upper limit below, so it is ruled out first.
    QVERIFY(lidas >= 0);
    QVERIFY2(lidas < 100, qPrintable(QString::number(lidas)));
}

void tst_PesquisaBolsa::padraoOuCancelarNaoAvisa_data()
{
    QTest::addColumn<QStringList>("respostas");
    QTest::newRow("aceita os onze zeros") << QStringList{QStringLiteral("00000000000")};
    QTest::newRow("dez zeros") << QStringList{QStringLiteral("0000000000")};
    // A null string makes pedirNumero return false; the empty text of the next row is returned as
    // an answer instead.
    QTest::newRow("cancela") << QStringList{QString()};
    QTest::newRow("texto vazio") << QStringList{QStringLiteral("")};
}

// With no number passed in, the lookup opens the box. Zeros, an empty text and a cancel all end it
// with 0.
void tst_PesquisaBolsa::padraoOuCancelarNaoAvisa()
{
    QFETCH(QStringList, respostas);
    DialogoRoteiro ui;
    ui.respostas = respostas;
    QCOMPARE(PesquisaBolsa(QStringLiteral("Digite o Número da Etiqueta Bolsa"), true, QString(), mConexao, ui),
             QStringLiteral("0"));
    // A label has eleven digits: the box proposes as many.
    QCOMPARE(ui.propostos, QStringList{QStringLiteral("00000000000")});
    QCOMPARE(ui.prompts, QStringList{QStringLiteral("Digite o Número da Etiqueta Bolsa")});
    QVERIFY(mMensagens.isEmpty());
}

// After a miss the box asks again with the last text; a later hit answers.
void tst_PesquisaBolsa::naoEncontradoPergunteDeNovo()
{
    DialogoRoteiro ui;
    // 999 is a miss and shows a message; the label then finds 101 and 102, but the chooser answers
    // 0; the null text cancels the third box.
    ui.respostas = {QStringLiteral("999"), QStringLiteral("20120000012"), QString()};
    ui.escolha = 0; // the chooser is cancelled: ask again, then the user cancels
    QCOMPARE(PesquisaBolsa(QStringLiteral("Digite"), false, QString(), mConexao, ui), QStringLiteral("0"));
    // Each new box proposes the text of the attempt before it, whether that was a miss or a
    // cancelled chooser.
    QCOMPARE(ui.propostos, (QStringList{QStringLiteral("00000000000"), QStringLiteral("999"),
                                        QStringLiteral("20120000012")}));
    // Only the miss shows a message; the cancelled chooser adds none.
    QCOMPARE(mMensagens, QStringList{QStringLiteral("Componente solicitado não existe! | Seleção de Bolsa")});
    QCOMPARE(ui.escolhas.size(), 1);

    mMensagens.clear();
    DialogoRoteiro ui2;
    // No donation has screening number 99999999, which gives the one message; the second answer
    // finds donation 11.
    ui2.respostas = {QStringLiteral("99999999"), QStringLiteral("202400002")};
    QCOMPARE(PesquisaBolsa(QStringLiteral("Digite"), true, QString(), mConexao, ui2), QStringLiteral("11"));
    QCOMPARE(mMensagens.size(), 1);
}

void tst_PesquisaBolsa::etiquetaLongaPropoeOnzeCaracteres()
{
    DialogoRoteiro ui;
    // Sixteen characters, of which the last eleven are 20120000099, a label that does not exist.
    ui.respostas = {QStringLiteral("1234520120000099"), QString()};
    QCOMPARE(PesquisaBolsa(QStringLiteral("Digite"), true, QString(), mConexao, ui), QStringLiteral("0"));
    // The second box proposes the shortened label, not the text as typed. If no second box opened,
    // value(1) gives an empty string and the comparison fails instead of reading past the end.
    QCOMPARE(ui.propostos.value(1), QStringLiteral("20120000099"));
    QCOMPARE(mMensagens, QStringList{QStringLiteral("Etiqueta bolsa não existe! | Pesquisa de doação")});
}

// Typed text reaches the database only as a bound value.
void tst_PesquisaBolsa::apostrofoNaoQuebraAConsulta()
{
    DialogoRoteiro ui;
    QCOMPARE(PesquisaBolsa(QStringLiteral("Digite"), true, QStringLiteral("1' OR '1'='1"), mConexao, ui),
             QStringLiteral("0"));
    // The ordinary message for a missing label shows that the statement ran and matched nothing; a
    // broken statement would give the read failure message instead.
    QCOMPARE(mMensagens, QStringList{QStringLiteral("Etiqueta bolsa não existe! | Pesquisa de doação")});

    mMensagens.clear();
    DialogoRoteiro ui2;
    QCOMPARE(PesquisaBolsa(QStringLiteral("Digite"), false, QStringLiteral("1' OR '1'='1"), mConexao, ui2),
             QStringLiteral("0"));
    QCOMPARE(mMensagens, QStringList{QStringLiteral(
        "Bolsa solicitada não existe! Verifique o número digitado! | Seleção de Bolsa")});
    // Had the quotes widened the condition, several components would have matched and the chooser
    // would have opened.
    QVERIFY(ui2.escolhas.isEmpty());
}

void tst_PesquisaBolsa::falhaDeLeituraResponde0()
{
    // Never opened, so the first read on it fails.
    DbConnection fechada;
    DialogoRoteiro ui;
    ui.respostas = {QStringLiteral("20120000012")};
    QCOMPARE(PesquisaBolsa(QStringLiteral("Digite"), true, QString(), fechada, ui), QStringLiteral("0"));
    QCOMPARE(mMensagens.size(), 1);
    // Only the start and the end of the message are fixed; the text between them is left open,
    // except that it may not show the SQL.
    QVERIFY(mMensagens.at(0).startsWith(QStringLiteral("Falha de leitura de registros!\n")));
    QVERIFY(!mMensagens.at(0).contains(QLatin1String("SELECT")));
    QVERIFY(mMensagens.at(0).endsWith(QStringLiteral("| Acesso a registros")));
    // A failed read ends the lookup after one box, unlike a miss, which asks again.
    QCOMPARE(ui.propostos.size(), 1);
}

// The program's own chooser: Down and Enter pick the second row.
void tst_PesquisaBolsa::escolhaPadraoPeloTeclado()
{
    QString titulo;
    // Set up before the lookup, because the call below does not return until its modal dialog
    // closes; the lambda acts while that dialog is open. A QVERIFY in it leaves only the lambda,
    // so the results are checked again after the call.
    const ProximoModal aoAbrir([&] {
        auto *dlg = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        QVERIFY(dlg);
        titulo = dlg->windowTitle();
        auto *grade = dlg->findChild<QAbstractItemView *>();
        QVERIFY(grade);
        // The list is 101, 102; one step down from the first row reaches 102.
        QTest::keyClick(grade, Qt::Key_Down);
        QTest::keyClick(grade, Qt::Key_Return);
    });
    PesquisaBolsaDialogo padrao;
    const QString r = PesquisaBolsa(QStringLiteral("Digite"), false, QStringLiteral("20120000012"), mConexao, padrao);
    QCOMPARE(titulo, QStringLiteral("Escolha de Componentes"));
    QCOMPARE(r, QStringLiteral("102"));
    QVERIFY(mMensagens.isEmpty());
}

// The program's own input box: prompt as title and message, the title shown
// whole, a label's eleven zeros proposed.
void tst_PesquisaBolsa::caixaDeEntradaPadrao()
{
    // Filled while the box is open and compared after the lookup returns, when the box has already
    // been accepted.
    QString titulo, rotulo, proposto;
    int largura = 0;
    const ProximoModal aoAbrir([&] {
        auto *box = qobject_cast<QInputDialog *>(QApplication::activeModalWidget());
        QVERIFY(box);
        titulo = box->windowTitle();
        largura = box->width();
        rotulo = box->labelText();
        proposto = box->textValue();
        // A screening number, so the lookup by donation answers 11.
        box->setTextValue(QStringLiteral("202400002"));
        box->accept();
    });
    PesquisaBolsaDialogo padrao;
    const QString prompt = QStringLiteral("Digite o Número da Etiqueta Bolsa ou Número da Triagem");
    QCOMPARE(PesquisaBolsa(prompt, true, QString(), mConexao, padrao), QStringLiteral("11"));
    QCOMPARE(titulo, prompt);
    // Compared with the width the title needs, not a fixed number, since that width depends on the
    // title text.
    QVERIFY2(largura >= LarguraDoTitulo(prompt),
             qPrintable(QStringLiteral("%1 < %2").arg(largura).arg(LarguraDoTitulo(prompt))));
    QCOMPARE(rotulo, prompt);
    QCOMPARE(proposto, QStringLiteral("00000000000"));
    QVERIFY(mMensagens.isEmpty());
}

// As the windows call it: on gConexao, with the installed dialogs.
void tst_PesquisaBolsa::pelaConexaoGlobal()
{
    // No test has set gConexao at this point, and a label that exists in the test database still
    // answers 0.
    QCOMPARE(PesquisaBolsa(QStringLiteral("Digite"), true, QStringLiteral("20120000012")), QStringLiteral("0"));

    // The ini file is written to the test's own directory, where initTestCase made Zelbo.fdb, so
    // the results below come from the same fixture.
    const auto par = BaseDeTeste::parDoIni(TestEnv::writeIni(mDir.path(), mDir.path()));
    Conexao con;
    con.setParSist(par);
    QVERIFY(con.Abrir(QStringLiteral("Prod")));
    // Points to a local object, so it has to be cleared before this function returns.
    gConexao = &con;
    DialogoRoteiro ui;
    ui.respostas = {QStringLiteral("102")};
    // The replaced dialogs are kept so that they can be put back. Between here and the restore
    // nothing is compared, since a failed comparison would return and leave both globals pointing
    // to dead locals.
    PesquisaBolsaDialogo *anterior = PesquisaBolsaDialogo::instalar(&ui);
    const QString digitado = PesquisaBolsa(QStringLiteral("Digite"), false, QStringLiteral("20120000023"));
    // Without a typed number the scripted box supplies 102, whose donation is 10.
    const QString perguntado = PesquisaBolsa(QStringLiteral("Digite"), true);
    PesquisaBolsaDialogo::instalar(anterior);
    gConexao = nullptr;
    QCOMPARE(digitado, QStringLiteral("111"));
    QCOMPARE(perguntado, QStringLiteral("10"));
    // Only the second call opened a box; the first was given its number.
    QCOMPARE(ui.propostos, QStringList{QStringLiteral("00000000000")});
    QVERIFY(&PesquisaBolsaDialogo::atual() != &ui);
}

// A pool number is looked up by the pool, not down the key of every bag
// movement: the pages fetched do not grow with other documents' movements.
// Last: the many rows stay for the rest of the run.
void tst_PesquisaBolsa::poolLeSoOsSeusMovimentos()
{
    // One search for each way of asking: pool 3000000003 gives its component, pool 3000000001
    // gives a donation.
    const struct { bool porDoacao; const char *pool, *esperado; } buscas[] = {
        {false, "3000000003", "111"}, {true, "3000000001", "10"}};
    // Returns the pages fetched by one lookup, or -1 if it answered something else, so that a
    // cheap but wrong lookup cannot pass. The callers require a value above zero.
    const auto custo = [this](bool porDoacao, const char *pool, const char *esperado) {
        DialogoRoteiro ui;
        LeiturasBanco leituras(mConexao);
        if (PesquisaBolsa(QStringLiteral("Digite"), porDoacao, QLatin1String(pool), mConexao, ui)
            != QLatin1String(esperado))
            return qint64(-1);
        return leituras.paginas();
    };
    QList<qint64> antes;
    for (const auto &b : buscas) {
        // Measured before the many rows are added and by the same helper as afterwards, so the two
        // figures can be compared.
        antes << medeDepoisDoPreparo([&] { return custo(b.porDoacao, b.pool, b.esperado); });
        QVERIFY2(antes.last() > 0, b.pool);
    }
    QString erro;
    // From here on the table is large for good, which is why the first figures had to be taken
    // earlier.
    QVERIFY2(muitasLinhasDeMovimento(mConexao, 12, 100000, 12000, 10, &erro), qPrintable(erro));
    for (qsizetype i = 0; i < antes.size(); ++i) {
        const auto &b = buscas[i];
        const qint64 depois = medeDepoisDoPreparo([&] { return custo(b.porDoacao, b.pool, b.esperado); });
        QVERIFY2(depois > 0, b.pool);
        // The limit is on the growth, not on the total: going from 40 pages to 69 passes, going to
        // 70 fails.
        QVERIFY2(depois - antes.at(i) < 30,
                 qPrintable(QStringLiteral("%1: %2 -> %3").arg(QLatin1String(b.pool)).arg(antes.at(i)).arg(depois)));
    }
    QVERIFY(mMensagens.isEmpty());
}

QTEST_MAIN(tst_PesquisaBolsa)
#include "tst_PesquisaBolsa.moc"
