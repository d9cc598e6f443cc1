/*
 * Checks the donor eligibility rules against a real database, with message boxes captured and
 * answered by the test instead of a person. The fixture is inserted once, and the test slots then
 * share that one database through a single helper object, so a test that alters a rule or a column
 * has to put it back. Before each run of a test the captured boxes are reset; tests that expect a
 * question queue their own answers first. A typical test then calls one eligibility function and
 * compares its result, the category it imposed and the boxes it raised.
 */
#include "donation/Elegibilidade.h"
#include "tests/donation/BaseDoacao.h"

#include "platform/db/DbConnection.h"
#include "session/Conexao.h"

#include <QScopeGuard>
#include <QTest>

using namespace Elegibilidade;

namespace {

// Donor 1: a normal collection 10 days ago (normal rules restrict).
// Donor 2: an apheresis collection yesterday (apheresis rules restrict).
// Donor 3: both. Donor 4: only collections that do not count (no label, a
// rejecting intercurrence, an "aférese" written with its accent is normal
// but has no label). Donor 5: nothing.
const QStringList fixture = {
    "INSERT INTO INTERCORRENCIA (CODIGO, DESCRICAO, CAUSA_REJEICAO) VALUES (5, 'Hematoma', 3)",
    "INSERT INTO DOADOR (CODIGO, NOME, SEXO) VALUES (1, 'UM', 'Masculino')",
    "INSERT INTO DOADOR (CODIGO, NOME, SEXO) VALUES (2, 'DOIS', 'Masculino')",
    "INSERT INTO DOADOR (CODIGO, NOME, SEXO) VALUES (3, 'TRES', 'Feminino')",
    "INSERT INTO DOADOR (CODIGO, NOME, SEXO) VALUES (4, 'QUATRO', 'Masculino')",
    "INSERT INTO DOADOR (CODIGO, NOME, SEXO) VALUES (5, 'CINCO', 'Masculino')",
    "INSERT INTO DOACAO (CODIGO, DOADOR, DATA, FASE, CATEGORIA) VALUES (10, 1, CURRENT_DATE - 10, 'Encerrada', 'VO - Voluntário')",
    "INSERT INTO COLETA (DOACAO, ETIQUETA_BOLSA) VALUES (10, '1001')",
    "INSERT INTO DOACAO (CODIGO, DOADOR, DATA, FASE, CATEGORIA) VALUES (11, 1, CURRENT_DATE - 400, 'Encerrada', 'VO - Voluntário')",
    "INSERT INTO COLETA (DOACAO, ETIQUETA_BOLSA) VALUES (11, '1002')",
    "INSERT INTO DOACAO (CODIGO, DOADOR, DATA, FASE, CATEGORIA) VALUES (20, 2, CURRENT_DATE - 1, 'Encerrada', 'AF - Aferese')",
    "INSERT INTO COLETA (DOACAO, ETIQUETA_BOLSA) VALUES (20, '2001')",
    "INSERT INTO DOACAO (CODIGO, DOADOR, DATA, FASE, CATEGORIA) VALUES (30, 3, CURRENT_DATE - 10, 'Encerrada', 'VO - Voluntário')",
    "INSERT INTO COLETA (DOACAO, ETIQUETA_BOLSA) VALUES (30, '3001')",
    "INSERT INTO DOACAO (CODIGO, DOADOR, DATA, FASE, CATEGORIA) VALUES (31, 3, CURRENT_DATE, 'Encerrada', 'AF - Aferese')",
    "INSERT INTO COLETA (DOACAO, ETIQUETA_BOLSA) VALUES (31, '3002')",
    "INSERT INTO DOACAO (CODIGO, DOADOR, DATA, FASE, CATEGORIA) VALUES (40, 4, CURRENT_DATE - 5, 'Encerrada', 'VO - Voluntário')",
    "INSERT INTO COLETA (DOACAO, ETIQUETA_BOLSA) VALUES (40, NULL)",
    "INSERT INTO DOACAO (CODIGO, DOADOR, DATA, FASE, CATEGORIA) VALUES (41, 4, CURRENT_DATE - 5, 'Encerrada', 'AF - Aferese')",
    "INSERT INTO COLETA (DOACAO, ETIQUETA_BOLSA, INTERCORRENCIA) VALUES (41, '4002', 5)",
    "INSERT INTO DOACAO (CODIGO, DOADOR, DATA, FASE, CATEGORIA) VALUES (42, 4, CURRENT_DATE - 365, 'Encerrada', 'AF - Afé')",
    "INSERT INTO COLETA (DOACAO, ETIQUETA_BOLSA) VALUES (42, '4003')",
    // Rules only these tests read.
    "INSERT INTO RESTRICAO (CODIGO, VARIAVEL, CONDICAO, VALOR, CAUSA_REJEICAO) VALUES (101, 'T_MENOR', '<', '18', 3)",
    "INSERT INTO RESTRICAO (CODIGO, VARIAVEL, CONDICAO, VALOR, CAUSA_REJEICAO) VALUES (102, 'T_MENORIGUAL', '<=', '18', 3)",
    "INSERT INTO RESTRICAO (CODIGO, VARIAVEL, CONDICAO, VALOR, CAUSA_REJEICAO) VALUES (103, 'T_TEXTO', '=', 'INAP', 4)",
    "INSERT INTO RESTRICAO (CODIGO, VARIAVEL, CONDICAO, VALOR, CAUSA_REJEICAO) VALUES (104, 'T_VIRGULA', '>', '37,5', 8)",
    "INSERT INTO RESTRICAO (CODIGO, VARIAVEL, CONDICAO, VALOR, CAUSA_REJEICAO) VALUES (105, 'T_INVERTIDO', '=<', '18', 3)",
    "INSERT INTO RESTRICAO (CODIGO, VARIAVEL, CONDICAO, VALOR, CAUSA_REJEICAO) VALUES (106, 'T_VAZIO', '', '18', 3)",
    "INSERT INTO RESTRICAO (CODIGO, VARIAVEL, CONDICAO, VALOR, CAUSA_REJEICAO) VALUES (107, 'T_NULO', '<', NULL, 3)",
    "INSERT INTO RESTRICAO (CODIGO, VARIAVEL, CONDICAO, VALOR, CAUSA_REJEICAO) VALUES (108, 'T_DIFERENTE', '<>', 'Apto', 4)",
    "INSERT INTO RESTRICAO (CODIGO, VARIAVEL, CONDICAO, VALOR, CAUSA_REJEICAO) VALUES (109, 'T_MAIORIGUAL', '>=', '4', 3)",
};

// Start of the message raised when a rule cannot be read. The tests append the rule's name in
// upper case and an exclamation mark, so a match also proves which rule failed.
const QString semRestricao = QStringLiteral("Não foi possível verificar a restrição ");

} // namespace

/** The eligibility rules on a fresh main database: evaluating a rule, the
 *  age, the interval measurements and the questions of the interval rules. */
class tst_Elegibilidade : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this once before the other slots. QVERIFY returns on failure, so the fixture
    // is not tried on a database that did not open, and no test runs if either step fails.
    void initTestCase()
    {
        QVERIFY(mBase.abre());
        QVERIFY(mBase.executa(fixture));
    }
    void cleanupTestCase() { mBase.fecha(); }
    // Qt Test calls this before each test and again for each data row. It drops the boxes of the
    // previous run and queues no answers, so the counts below start from zero.
    void init() { mBase.captura(); }

    // Each row gives a rule's name, the measured value and the expected rejection cause, where 0
    // means the value is not restricted. The limits and causes come from rules 101 to 109 of the
    // fixture: T_MENOR is "< 18" with cause 3, so 17 gives 3 and 18 gives 0.
    void regra_data()
    {
        QTest::addColumn<QString>("variavel");
        QTest::addColumn<QVariant>("valor");
        QTest::addColumn<int>("esperado");
        QTest::newRow("< holds") << "T_MENOR" << QVariant(17) << 3;
        QTest::newRow("< at the limit") << "T_MENOR" << QVariant(18) << 0;
        // The name is in lower case on purpose: the rule is stored as T_MENORIGUAL and must still
        // be found.
        QTest::newRow("<= at the limit") << "t_menorigual" << QVariant(18) << 3;
        QTest::newRow(">= holds") << "T_MAIORIGUAL" << QVariant(4) << 3;
        QTest::newRow(">= below") << "T_MAIORIGUAL" << QVariant(3) << 0;
        QTest::newRow("numeric text") << "T_MENOR" << QVariant(QStringLiteral("17")) << 3;
        // Text is compared without regard to case: "inap" equals the stored INAP here, and "APTO"
        // does not differ from Apto in the "<>" row below.
        QTest::newRow("text, other case") << "T_TEXTO" << QVariant(QStringLiteral("inap")) << 4;
        QTest::newRow("text differs") << "T_TEXTO" << QVariant(QStringLiteral("Apto")) << 0;
        QTest::newRow("<> text") << "T_DIFERENTE" << QVariant(QStringLiteral("Inap")) << 4;
        QTest::newRow("<> same text") << "T_DIFERENTE" << QVariant(QStringLiteral("APTO")) << 0;
        QTest::newRow("decimal comma, above") << "T_VIRGULA" << QVariant(37.6) << 8;
        // The limit is stored as "37,5". If reading stopped at the comma the limit would be 37 and
        // 37.2 would be rejected, so the expected 0 shows that the decimals count.
        QTest::newRow("decimal comma, between") << "T_VIRGULA" << QVariant(37.2) << 0;
        QTest::newRow("decimal comma text value") << "T_VIRGULA" << QVariant(QStringLiteral("37,8")) << 8;
        // An operator that is not recognised restricts nothing: 1 is below 18, yet "=<" and the
        // empty operator both give 0, and no box is raised.
        QTest::newRow("reversed operator") << "T_INVERTIDO" << QVariant(1) << 0;
        QTest::newRow("empty operator") << "T_VAZIO" << QVariant(1) << 0;
    }
    void regra()
    {
        // QFETCH finds the column by the variable's name and type, so both must match the
        // addColumn calls of the _data slot.
        QFETCH(QString, variavel);
        QFETCH(QVariant, valor);
        QFETCH(int, esperado);
        QCOMPARE(VerificaRestricao(variavel, valor), esperado);
        // A rule that could be read stays silent whatever its result; telling the user about a
        // rejection is left to the caller.
        QVERIFY(mBase.caixas.isEmpty());
    }

    // Two ways for a rule to be unreadable: no row with that name, and a row whose limit is NULL.
    void regraIlegivel_data()
    {
        QTest::addColumn<QString>("variavel");
        QTest::newRow("missing") << "nao_existe";
        QTest::newRow("null limit") << "T_NULO";
    }
    void regraIlegivel()
    {
        QFETCH(QString, variavel);
        // -1 keeps "could not check" apart from 0, "not restricted". A caller that tests only for
        // a positive cause would let the donor through.
        QCOMPARE(VerificaRestricao(variavel, 1), -1);
        QCOMPARE(mBase.caixas.size(), 1);
        // The name was passed as "nao_existe" in the first row but is shown in upper case, hence
        // toUpper() in the expected text.
        QVERIFY(mBase.caixas.at(0).texto.startsWith(semRestricao + variavel.toUpper() + QStringLiteral("!\n")));
        QCOMPARE(mBase.caixas.at(0).titulo, QStringLiteral("Checagem de restrições à doação"));
    }

    /** A save checks several rules in its transaction: the register is read
     *  there once, and a save after a change of a rule reads it anew. */
    void regrasDeUmaGravacao()
    {
        DbConnection *con = ConexaoPrincipal();
        QVERIFY(con);
        int lidas = 0;
        // Counts the statements that mention the rules table as the connection reports them
        // complete, which is how the test sees whether the register was read again.
        const auto conta = connect(con, &DbConnection::ExecuteComplete, this, [&](bool, const QString &sql) {
            if (sql.contains(QLatin1String("RESTRICAO")))
                ++lidas;
        });
        // A failing QCOMPARE returns from the middle of the test. The guard then still disconnects
        // the lambda, which holds a reference to the local counter, and ends an open transaction
        // that would otherwise leak into the next tests. It is declared after the counter, so it
        // runs while the counter still exists.
        const auto fim = qScopeGuard([&] {
            disconnect(conta);
            if (con->inTransaction())
                con->RollbackTrans();
        });
        QVERIFY(con->BeginTrans());
        QCOMPARE(VerificaRestricao(QStringLiteral("T_MENOR"), 17), 3);
        QCOMPARE(VerificaRestricao(QStringLiteral("T_TEXTO"), QStringLiteral("inap")), 4);
        QCOMPARE(VerificaRestricao(QStringLiteral("T_VIRGULA"), 37.6), 8);
        QCOMPARE(VerificaRestricao(QStringLiteral("T_MAIORIGUAL"), 3), 0);
        // An unknown name is answered from the rules already read: it gives -1 and its one box
        // without a second read.
        QCOMPARE(VerificaRestricao(QStringLiteral("nao_existe"), 1), -1);
        // Compared before the UPDATE further down, whose text also contains the table's name.
        QCOMPARE(lidas, 1);
        QVERIFY(con->CommitTrans());
        QCOMPARE(mBase.caixas.size(), 1);

        // The limit goes from 18 to 20 between two transactions. 19 is then below the limit and
        // gives cause 3; with the rules kept from the first transaction it would give 0.
        QVERIFY(con->Execute(QStringLiteral("UPDATE RESTRICAO SET VALOR = '20' WHERE CODIGO = 101")));
        QVERIFY(con->BeginTrans());
        QCOMPARE(VerificaRestricao(QStringLiteral("T_MENOR"), 19), 3);
        QVERIFY(con->RollbackTrans());
        // Puts the shared rule back to 18 for the tests that follow. The check after it runs
        // outside a transaction and must see the restored limit, so 19 gives 0 again.
        QVERIFY(con->Execute(QStringLiteral("UPDATE RESTRICAO SET VALOR = '18' WHERE CODIGO = 101")));
        QCOMPARE(VerificaRestricao(QStringLiteral("T_MENOR"), 19), 0);
    }

    // Completed years at a given day. The reference day is a parameter, so these rows do not
    // depend on the day of the run.
    void idade_data()
    {
        QTest::addColumn<QDate>("nascimento");
        QTest::addColumn<QDate>("hoje");
        QTest::addColumn<int>("anos");
        QTest::newRow("day before birthday") << QDate(2000, 5, 10) << QDate(2018, 5, 9) << 17;
        QTest::newRow("birthday") << QDate(2000, 5, 10) << QDate(2018, 5, 10) << 18;
        QTest::newRow("day after") << QDate(2000, 5, 10) << QDate(2018, 5, 11) << 18;
        // In a year without 29 February the birthday has not been reached on the 28th: 2022 - 2004
        // = 18, less one, gives 17.
        QTest::newRow("leap-day birth, 28 Feb") << QDate(2004, 2, 29) << QDate(2022, 2, 28) << 17;
        // One day before the 69th birthday: 2019 - 1950 = 69, less one, gives 68.
        QTest::newRow("sixty-nine") << QDate(1950, 1, 2) << QDate(2019, 1, 1) << 68;
    }
    void idade()
    {
        QFETCH(QDate, nascimento);
        QFETCH(QDate, hoje);
        QFETCH(int, anos);
        QCOMPARE(Idade(nascimento, hoje), anos);
    }

    // Expected measurements per donor, in the order of the type list in the test below. 999 stands
    // for no collection of that kind, so a donor without history passes a minimum interval. Normal
    // and apheresis collections are measured apart: donor 3 has 10 days for one and 0 for the
    // other.
    void frequencia_data()
    {
        QTest::addColumn<int>("doador");
        QTest::addColumn<QList<int>>("medidas"); // INTERVALO, _AFERESE, _ANO, _ANO_AFERESE, _MES_AFERESE
        // Donor 1 also has a collection 400 days ago. It is outside the year, so the yearly count
        // stays at 1.
        QTest::newRow("normal") << 1 << QList<int>{10, 999, 1, 0, 0};
        QTest::newRow("apheresis") << 2 << QList<int>{999, 1, 0, 1, 1};
        QTest::newRow("both") << 3 << QList<int>{10, 0, 1, 1, 1};
        // The two collections of 5 days ago are skipped, one for its NULL label and one for its
        // rejecting intercurrence. What remains is the one of 365 days ago: it still falls within
        // the year, and "AF - Afé" is measured as a normal collection.
        QTest::newRow("none that counts") << 4 << QList<int>{365, 999, 1, 0, 0};
        QTest::newRow("nothing") << 5 << QList<int>{999, 999, 0, 0, 0};
    }
    void frequencia()
    {
        QFETCH(int, doador);
        QFETCH(QList<int>, medidas);
        const QStringList tipos = {"INTERVALO", "INTERVALO_AFERESE", "INTERVALO_ANO", "INTERVALO_ANO_AFERESE",
                                   "INTERVALO_MES_AFERESE"};
        // The five values are gathered first and compared as one list, so their order must stay
        // that of the column above.
        QList<int> lidas;
        for (const QString &t : tipos)
            lidas << FrequenciaDoacoes(t, doador);
        QCOMPARE(lidas, medidas);
        // An unknown measurement name gives the same 999 as an empty history, not an error.
        QCOMPARE(FrequenciaDoacoes(QStringLiteral("OUTRO"), doador), 999);
    }

    // Birth dates are derived from today because the function under test takes no reference day.
    // Fixed dates would drift across the age limits with time.
    void idadeDecide_data()
    {
        QTest::addColumn<QString>("nascimento");
        QTest::addColumn<QMessageBox::StandardButton>("resposta");
        QTest::addColumn<bool>("segue");
        QTest::addColumn<QString>("categoria");
        QTest::addColumn<int>("perguntas");
        const QDate hoje = QDate::currentDate();
        const QString adulto = hoje.addYears(-30).toString(QStringLiteral("dd/MM/yyyy"));
        const QString menor = hoje.addYears(-15).toString(QStringLiteral("dd/MM/yyyy"));
        const QString idoso = hoje.addYears(-75).toString(QStringLiteral("dd/MM/yyyy"));
        QTest::newRow("adult") << adulto << QMessageBox::Yes << true << QString() << 0;
        QTest::newRow("minor, autologous") << menor << QMessageBox::Yes << true << Autologa << 1;
        QTest::newRow("minor, declined") << menor << QMessageBox::No << false << QString() << 1;
        QTest::newRow("elderly, autologous") << idoso << QMessageBox::Yes << true << Autologa << 1;
        // The lower limit itself: 15 years brings the question, 16 completed today does not. The
        // queued No would refuse the donation if it were asked.
        QTest::newRow("sixteen today") << hoje.addYears(-16).toString(QStringLiteral("dd/MM/yyyy"))
                                       << QMessageBox::No << true << QString() << 0;
    }
    void idadeDecide()
    {
        QFETCH(QString, nascimento);
        QFETCH(QMessageBox::StandardButton, resposta);
        QFETCH(bool, segue);
        QFETCH(QString, categoria);
        QFETCH(int, perguntas);
        mBase.captura({resposta});
        // Starts with a value no row expects, so the comparison also proves that the function
        // clears the category when it imposes none.
        QString imposta = QStringLiteral("x");
        QCOMPARE(VerificaIdade(nascimento, &imposta), segue);
        QCOMPARE(imposta, categoria);
        QCOMPARE(mBase.caixas.size(), perguntas);
        if (perguntas)
            QCOMPARE(mBase.caixas.at(0).titulo, TituloRecepcao);
    }

    // Without its rule the age is not checked at all: the check refuses.
    void idadeSemRegra()
    {
        // The rule is renamed instead of deleted, so that it can be restored unchanged.
        QVERIFY(mBase.executa({"UPDATE RESTRICAO SET VARIAVEL='X_IDADE_MINIMA' WHERE VARIAVEL='IDADE_MINIMA'"}));
        QString imposta;
        const bool segue = VerificaIdade(QStringLiteral("01/01/1990"), &imposta);
        // Restored before the checks: a failing QVERIFY returns at once and would leave the later
        // tests without the rule.
        QVERIFY(mBase.executa({"UPDATE RESTRICAO SET VARIAVEL='IDADE_MINIMA' WHERE VARIAVEL='X_IDADE_MINIMA'"}));
        QVERIFY(!segue);
        QCOMPARE(mBase.caixas.size(), 1);
        QVERIFY(mBase.caixas.at(0).texto.startsWith(semRestricao + QStringLiteral("IDADE_MINIMA!")));
    }

    // The wording and the meaning of the answers depend on which kinds are restricted. With both,
    // Yes means autologous and No refuses. With apheresis alone, Yes goes on with no category
    // imposed. With normal alone, Yes imposes autologous, No imposes apheresis and still goes on,
    // and only Cancel refuses.
    void intervalo_data()
    {
        QTest::addColumn<int>("doador");
        QTest::addColumn<QString>("sexo");
        QTest::addColumn<QMessageBox::StandardButton>("resposta");
        QTest::addColumn<bool>("segue");
        QTest::addColumn<QString>("categoria");
        QTest::addColumn<QString>("pergunta"); // the end of the question, "" for none
        const QString ambos = QStringLiteral("Essa é uma doação AUTÓLOGA ?");
        const QString soAferese = QStringLiteral("Essa é uma doação normal ?");
        const QString soNormal = QStringLiteral("CANCELAR = para Cancelar a doação.");
        QTest::newRow("both, yes") << 3 << "Feminino" << QMessageBox::Yes << true << Autologa << ambos;
        QTest::newRow("both, no") << 3 << "Feminino" << QMessageBox::No << false << QString() << ambos;
        QTest::newRow("apheresis only, yes") << 2 << "Masculino" << QMessageBox::Yes << true << QString() << soAferese;
        QTest::newRow("apheresis only, no") << 2 << "Masculino" << QMessageBox::No << false << QString() << soAferese;
        QTest::newRow("normal only, yes") << 1 << "Masculino" << QMessageBox::Yes << true << Autologa << soNormal;
        QTest::newRow("normal only, no") << 1 << "Masculino" << QMessageBox::No << true << Aferese << soNormal;
        QTest::newRow("normal only, cancel") << 1 << "Masculino" << QMessageBox::Cancel << false << QString() << soNormal;
        QTest::newRow("nothing counts") << 4 << "Masculino" << QMessageBox::Cancel << true << QString() << QString();
        // A donor not yet saved is passed as -1 and has no collections to measure, so nothing is
        // asked.
        QTest::newRow("new donor") << -1 << "Masculino" << QMessageBox::Cancel << true << QString() << QString();
    }
    void intervalo()
    {
        QFETCH(int, doador);
        QFETCH(QString, sexo);
        QFETCH(QMessageBox::StandardButton, resposta);
        QFETCH(bool, segue);
        QFETCH(QString, categoria);
        QFETCH(QString, pergunta);
        mBase.captura({resposta});
        QString imposta = QStringLiteral("x");
        // The birth date is an adult's, so the age check, which comes first, raises no box of its
        // own.
        QCOMPARE(VerificaIntervalo(doador, sexo, &imposta, QStringLiteral("01/01/1980")), segue);
        QCOMPARE(imposta, categoria);
        if (pergunta.isEmpty()) {
            QVERIFY(mBase.caixas.isEmpty());
            return;
        }
        QCOMPARE(mBase.caixas.size(), 1);
        const QString texto = mBase.caixas.at(0).texto;
        // Only the fixed start and the final question are compared; the causes listed between them
        // are the subject of the next test.
        QVERIFY2(texto.startsWith(QStringLiteral("Doação com a seguinte restrição:\n\n")), qPrintable(texto));
        QVERIFY2(texto.endsWith(pergunta), qPrintable(texto));
    }

    // The same cause for both kinds is listed once, as the normal one.
    void causaListadaUmaVez()
    {
        // Donor 3 is restricted for both kinds. The cause must appear once, and the blank line
        // right after it shows that no second entry follows.
        mBase.captura({QMessageBox::No});
        QString imposta;
        VerificaIntervalo(3, QStringLiteral("Feminino"), &imposta, QStringLiteral("01/01/1980"));
        QCOMPARE(mBase.caixas.size(), 1);
        const QString texto = mBase.caixas.at(0).texto;
        QCOMPARE(texto.count(QStringLiteral("Intervalo entre doações insuficiente")), 1);
        QVERIFY(texto.contains(QStringLiteral("Doação normal: Intervalo entre doações insuficiente\n\n")));
    }

    // A minor accepted as autologous skips the interval rules.
    void idadeAntesDoIntervalo()
    {
        mBase.captura({QMessageBox::Yes});
        QString imposta;
        const QString menor = QDate::currentDate().addYears(-15).toString(QStringLiteral("dd/MM/yyyy"));
        // Donor 1 would also be asked about the interval, and Yes there imposes the same category.
        // The single box is therefore what proves that the interval rules were skipped.
        QVERIFY(VerificaIntervalo(1, QStringLiteral("Masculino"), &imposta, menor));
        QCOMPARE(imposta, Autologa);
        QCOMPARE(mBase.caixas.size(), 1);
    }

    // An unreadable interval rule refuses the donation after its message.
    void intervaloSemRegra()
    {
        QVERIFY(mBase.executa({"UPDATE RESTRICAO SET VARIAVEL='X_HOMEM_INTERVALO' WHERE VARIAVEL='HOMEM_INTERVALO'"}));
        QString imposta;
        // Donor 5 has no collections, so no interval can restrict him and the refusal can only
        // come from the unreadable rule.
        const bool segue = VerificaIntervalo(5, QStringLiteral("Masculino"), &imposta, QStringLiteral("01/01/1980"));
        QVERIFY(mBase.executa({"UPDATE RESTRICAO SET VARIAVEL='HOMEM_INTERVALO' WHERE VARIAVEL='X_HOMEM_INTERVALO'"}));
        QVERIFY(!segue);
        QCOMPARE(mBase.caixas.size(), 1);
        QVERIFY(mBase.caixas.at(0).texto.startsWith(semRestricao + QStringLiteral("HOMEM_INTERVALO!")));
    }

    // A measurement that cannot be read stops the donor: -1 collections in
    // the year would pass the ">= 4" rule. Nothing is asked.
    void medidaIlegivelRecusa()
    {
        // The measurements' column renamed away (its key first: a key's
        // column keeps its name).
        const QString chave =
            mBase.valor(QStringLiteral("SELECT TRIM(RC.RDB$CONSTRAINT_NAME) FROM RDB$RELATION_CONSTRAINTS RC "
                                       "JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME=RC.RDB$INDEX_NAME "
                                       "WHERE RC.RDB$RELATION_NAME='INTERCORRENCIA' AND "
                                       "RC.RDB$CONSTRAINT_TYPE='FOREIGN KEY' AND "
                                       "TRIM(S.RDB$FIELD_NAME)='CAUSA_REJEICAO'"))
                .toString();
        // The key's name is looked up in Firebird's system tables, trimmed of padding, because the
        // statements below drop the key and recreate it under the same name. Without a name the
        // test stops here, before it has changed the table.
        QVERIFY(!chave.isEmpty());
        QVERIFY(mBase.executa({QStringLiteral("ALTER TABLE INTERCORRENCIA DROP CONSTRAINT ") + chave,
                               "ALTER TABLE INTERCORRENCIA ALTER COLUMN CAUSA_REJEICAO TO X_CAUSA_REJEICAO"}));
        // Yes is queued throughout, so a question that slipped through would tend to let the donor
        // pass and the refusal cannot come from an answer.
        mBase.captura({QMessageBox::Yes, QMessageBox::Yes, QMessageBox::Yes});
        QString imposta;
        const bool segue = VerificaIntervalo(1, QStringLiteral("Masculino"), &imposta, QStringLiteral("01/01/1980"));
        // Both calls are made while the column is renamed; their results are kept and checked
        // after the table is restored.
        const Restricoes r = RestricoesDoDoador(1, QStringLiteral("Masculino"), QStringLiteral("01/01/1980"));
        // The reverse order of the change: the column gets its name back first, since the
        // recreated key refers to it by that name.
        QVERIFY(mBase.executa({"ALTER TABLE INTERCORRENCIA ALTER COLUMN X_CAUSA_REJEICAO TO CAUSA_REJEICAO",
                               QStringLiteral("ALTER TABLE INTERCORRENCIA ADD CONSTRAINT ") + chave
                                   + QStringLiteral(" FOREIGN KEY (CAUSA_REJEICAO) REFERENCES CAUSA_REJEICAO (CODIGO)")}));
        QVERIFY(!segue);
        QVERIFY(imposta.isEmpty());
        QVERIFY(!r.lidas);
        // With readable measurements donor 1 may keep an apheresis category, as a row of the next
        // test shows. Here the same category is refused because the measurements were not read.
        QVERIFY(!CategoriaRecusada(r, QStringLiteral("AF - Aferese")).isEmpty());
        // Error messages may appear, so the boxes are not counted; what must not appear is a
        // question.
        for (const auto &c : mBase.caixas)
            QVERIFY2(c.icone != QMessageBox::Question, qPrintable(c.texto));
    }

    // What the rules leave each donor, asked nothing, and the categories a
    // save may then keep.
    void categoriaRecusada_data()
    {
        QTest::addColumn<int>("doador");
        QTest::addColumn<QString>("sexo");
        QTest::addColumn<QString>("nascimento");
        QTest::addColumn<QString>("categoria");
        QTest::addColumn<QString>("recusa");
        const QString menor = QDate::currentDate().addYears(-15).toString(QStringLiteral("dd/MM/yyyy"));
        const QString adulto = QStringLiteral("01/01/1980");
        const QString so = QStringLiteral("Esse doador só pode fazer doação ");
        // An empty refusal means the category may be kept. For a minor the age decides alone, even
        // with no donor number, and leaves only autologous.
        QTest::newRow("minor, volunteer") << -1 << "Masculino" << menor << "VO - Voluntário" << so + "AUTÓLOGA.";
        QTest::newRow("minor, autologous") << -1 << "Masculino" << menor << "AU - Autóloga" << "";
        QTest::newRow("both restrict, apheresis") << 3 << "Feminino" << adulto << "AF - Aferese" << so + "AUTÓLOGA.";
        QTest::newRow("normal restricted, volunteer")
            << 1 << "Masculino" << adulto << "VO - Voluntário" << so + "AUTÓLOGA ou AFÉRESE.";
        QTest::newRow("normal restricted, apheresis") << 1 << "Masculino" << adulto << "AF - Aferese" << "";
        // Directed apheresis falls under the apheresis rules too, so donor 2 is refused it just
        // like the plain kind.
        QTest::newRow("apheresis restricted, apheresis") << 2 << "Masculino" << adulto << "AD - Aferese Dirigida"
                                                         << so + "normal.";
        QTest::newRow("apheresis restricted, volunteer") << 2 << "Masculino" << adulto << "VO - Voluntário" << "";
        QTest::newRow("nothing counts") << 4 << "Masculino" << adulto << "VO - Voluntário" << "";
    }
    void categoriaRecusada()
    {
        QFETCH(int, doador);
        QFETCH(QString, sexo);
        QFETCH(QString, nascimento);
        QFETCH(QString, categoria);
        QFETCH(QString, recusa);
        QCOMPARE(CategoriaRecusada(doador, sexo, nascimento, categoria), recusa);
        // This check returns its sentence instead of showing it, so it can run during a save
        // without opening a box.
        QVERIFY(mBase.caixas.isEmpty());
    }

    void avisoMenorIdade()
    {
        const QDate hoje(2020, 6, 1);
        // The donor is 15 on the fixed day. Two No answers and then a Yes must make three boxes.
        mBase.captura({QMessageBox::No, QMessageBox::No, QMessageBox::Yes});
        AvisoMenorIdade(QDate(2005, 1, 1), hoje);
        QCOMPARE(mBase.caixas.size(), 3);
        QCOMPARE(mBase.caixas.at(0).titulo, QStringLiteral("Idade do Doador"));
        mBase.captura();
        // Exactly 18 on that day, so there is no warning. The capture was restarted just before,
        // otherwise the three earlier boxes would still be listed.
        AvisoMenorIdade(QDate(2002, 6, 1), hoje);
        QVERIFY(mBase.caixas.isEmpty());
    }

private:
    // Holds the database and the captured boxes for the whole run; it opens in initTestCase and
    // closes in cleanupTestCase.
    BaseDoacao mBase;
};

// Generates main(), which creates the application object and runs the private slots in the order
// they are declared. The moc output is included after it because the Q_OBJECT class lives in a
// source file, not in a header.
QTEST_MAIN(tst_Elegibilidade)
#include "tst_Elegibilidade.moc"
