#include "release/ConsultaBolsa.h"
#include "release/clsBolsa.h"

#include "platform/db/DbConnection.h"
#include "platform/db/ErroBanco.h"
#include "tests/release/FixtureBolsas.h"
#include "tests/support/ContagemEstoque.h"
#include "tests/support/TestEnv.h"
#include "tests/support/TransacaoRival.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

// Besides the fixture's: its two patients AB Positivo, an A Positivo donation's red cells (5001) and
// plasma (5002), a donation whose bag is returned (5201) and one written
// to while its bag leaves (5101), each signed, typed "NEG" and released;
// an O Negativo and an O Positivo patient; the documents the desks write
// into, on 10/06/2024.
const char *const kSementes[] = {
    // AB Positivo: every blood type's red cells fit them.
    "UPDATE RECEPTOR SET TIPO_SANGUINEO = 41 WHERE CODIGO IN (71, 72)",
    "INSERT INTO RECEPTOR (CODIGO, NOME, TIPO_SANGUINEO) VALUES (73, 'RECEPTOR O NEGATIVO', 12)",
    "INSERT INTO RECEPTOR (CODIGO, NOME, TIPO_SANGUINEO) VALUES (74, 'RECEPTOR O POSITIVO', 11)",
    "INSERT INTO DOACAO (CODIGO, DOADOR, NUMERO, DATA, FASE, CATEGORIA, CAUSA_REJEICAO, TIPO_SANGUINEO, DIGITADOR, "
    "SOROLOGIA_CONFERENTE) VALUES (50, 1, 50, '2024-06-04', 'Encerrada', 'Voluntário', 0, 21, 5, 6)",
    "INSERT INTO DOACAO (CODIGO, DOADOR, NUMERO, DATA, FASE, CATEGORIA, CAUSA_REJEICAO, TIPO_SANGUINEO, DIGITADOR, "
    "SOROLOGIA_CONFERENTE) VALUES (51, 1, 51, '2024-06-04', 'Encerrada', 'Voluntário', 0, 11, 5, 6)",
    "INSERT INTO DOACAO (CODIGO, DOADOR, NUMERO, DATA, FASE, CATEGORIA, CAUSA_REJEICAO, TIPO_SANGUINEO, DIGITADOR, "
    "SOROLOGIA_CONFERENTE) VALUES (52, 1, 52, '2024-06-04', 'Encerrada', 'Voluntário', 0, 11, 5, 6)",
    "INSERT INTO COLETA (DOACAO, ETIQUETA_BOLSA) VALUES (50, '10000000500')",
    "INSERT INTO COLETA (DOACAO, ETIQUETA_BOLSA) VALUES (51, '10000000510')",
    "INSERT INTO COLETA (DOACAO, ETIQUETA_BOLSA) VALUES (52, '10000000520')",
    "INSERT INTO SOROLOGIA_REAGENTE (DOACAO, EXAME, RESULTADO) SELECT D.CODIGO, E.CODIGO, 'NEG' FROM DOACAO D "
    "CROSS JOIN EXAME E WHERE D.CODIGO IN (50, 51, 52) AND E.SITUACAO = 'Ativo' AND COALESCE(E.BLOQUEIA_CARTEIRA, 0) <> 0",
    "INSERT INTO BOLSA_ESTOQUE (CODIGO, DOACAO, COMPONENTE_SANGUINEO, VENCIMENTO, CONFERENCIA1, CONFERENCIA2) "
    "VALUES (5001, 50, 2, '2024-07-01', 5, 6)",
    "INSERT INTO BOLSA_ESTOQUE (CODIGO, DOACAO, COMPONENTE_SANGUINEO, VENCIMENTO, CONFERENCIA1, CONFERENCIA2) "
    "VALUES (5002, 50, 3, '2024-07-01', 5, 6)",
    "INSERT INTO BOLSA_ESTOQUE (CODIGO, DOACAO, COMPONENTE_SANGUINEO, VENCIMENTO, CONFERENCIA1, CONFERENCIA2) "
    "VALUES (5101, 51, 3, '2024-07-01', 5, 6)",
    "INSERT INTO BOLSA_ESTOQUE (CODIGO, DOACAO, COMPONENTE_SANGUINEO, VENCIMENTO, CONFERENCIA1, CONFERENCIA2) "
    "VALUES (5201, 52, 3, '2024-07-01', 5, 6)",
};

// The documents of a case: 100 and 101 transfusions (patients 71 and 72),
// 102 a cession to agency 3, 103 a reservation for 71, 104 a discard, 105
// a transfusion for 74, and an irradiation dispatch.
const char *const kDocumentos[] = {
    "INSERT INTO BOLSA_MOVIMENTO (CODIGO, DESTINO, SISTEMA, RESERVA, DATA, RECEPTOR) VALUES (100, 1, 1, 0, '2024-06-10', 71)",
    "INSERT INTO BOLSA_MOVIMENTO (CODIGO, DESTINO, SISTEMA, RESERVA, DATA, RECEPTOR) VALUES (101, 1, 1, 0, '2024-06-10', 72)",
    "INSERT INTO BOLSA_MOVIMENTO (CODIGO, DESTINO, SISTEMA, RESERVA, DATA, AGENCIA) VALUES (102, 2, 1, 0, '2024-06-10', 3)",
    "INSERT INTO BOLSA_MOVIMENTO (CODIGO, DESTINO, SISTEMA, RESERVA, DATA, RECEPTOR) VALUES (103, 1, 1, -1, '2024-06-10', 71)",
    "INSERT INTO BOLSA_MOVIMENTO (CODIGO, DESTINO, SISTEMA, RESERVA, DATA) VALUES (104, 3, 1, 0, '2024-06-10')",
    "INSERT INTO BOLSA_MOVIMENTO (CODIGO, DESTINO, SISTEMA, RESERVA, DATA, RECEPTOR) VALUES (105, 1, 1, 0, '2024-06-10', 74)",
    "INSERT INTO RADIOLOGIA (CODIGO, DOCUMENTO, DATA) VALUES (1, 1, '2024-06-10')",
};

const QString kIncompativel =
    QStringLiteral("O Tipo sanguíneo da Etiqueta Bolsa: 10000000500 não é compatível com o tipo sanguíneo do Receptor!");

} // namespace

/** The exit judgement, whatever program writes (here the desks' database
 *  user through a database tool, each write committed and read back as
 *  the owner): a component leaves once (its other exits read), fits its
 *  patient, is judged on its document's day (a pool's time on that day),
 *  and is judged again when its return is deleted, when its document or an
 *  irradiation dispatch changes, and, while reserved, when what its
 *  compatibility reads changes. It holds the component and its donation,
 *  so a result and an exit written at once do not both stand. The stock
 *  counts what it lets go. */
class tst_SaidaJulgada : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void saidaDupla_data();
    void saidaDupla();
    void incompativel_data();
    void incompativel();
    void reservaJulgadaDeNovo_data();
    void reservaJulgadaDeNovo();
    void devolucaoExcluida();
    void poolNoDiaDoDocumento_data();
    void poolNoDiaDoDocumento();
    void documentoAlterado_data();
    void documentoAlterado();
    void irradiacaoRedatada();
    void resultadoESaidaAoMesmoTempo_data();
    void resultadoESaidaAoMesmoTempo();
    void estoqueDoQuePodeSair();

private:
    /** Runs comandos in one transaction of the tool's connection (the
     *  desks' user): true when every one ran and it committed; else false
     *  with the refusal as a window shows it in erro, rolled back. */
    bool naFerramenta(const QStringList &comandos, QString *erro);
    /** A single statement of the tool, committed. */
    bool ferramenta(const QString &sql, QString *erro) { return naFerramenta({sql}, erro); }
    QString peloDono(const QString &sql) { return TestEnv::linhas(mDono, sql).join(QLatin1Char('\n')); }
    int linhasDa(int bolsa)
    {
        return peloDono(QStringLiteral("SELECT COUNT(*) FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE BOLSA_ESTOQUE=%1")
                            .arg(bolsa))
            .toInt();
    }

    QTemporaryDir mDir;
    DbConnection mCon;
    DbConnection mFerramenta;
    DbConnection mDono;
    int mExame = 0; // the first exam that rejects
};

void tst_SaidaJulgada::initTestCase()
{
    QVERIFY(FixtureBolsas::abre(mCon, mDir.path()));
    QStringList sementes;
    for (const char *sql : kSementes)
        sementes << QString::fromUtf8(sql);
    QString erro;
    QVERIFY2(TestEnv::semeia(mCon, sementes, &erro), qPrintable(erro));
    QVERIFY(mFerramenta.open(mCon.params()));
    QVERIFY(mDono.open(TestEnv::dono(mCon.params().path)));
    QCOMPARE(mFerramenta.scalar(QStringLiteral("SELECT CURRENT_USER FROM RDB$DATABASE")).toString().trimmed(),
             QString::fromLatin1(TestEnv::usuarioEstacoes));
    mExame = mCon.scalar(QStringLiteral("SELECT FIRST 1 CODIGO FROM EXAME WHERE SITUACAO='Ativo' AND "
                                        "COALESCE(BLOQUEIA_CARTEIRA,0)<>0 ORDER BY ORDEM, CODIGO")).toInt();
    QVERIFY(mExame > 0);
    RegraBolsa::setHoje(FixtureBolsas::hoje);
}

void tst_SaidaJulgada::init()
{
    QStringList documentos;
    for (const char *sql : kDocumentos)
        documentos << QString::fromUtf8(sql);
    QString erro;
    QVERIFY2(TestEnv::semeia(mCon, documentos, &erro), qPrintable(erro));
}

void tst_SaidaJulgada::cleanup()
{
    for (DbConnection *c : {&mCon, &mFerramenta})
        if (c->inTransaction())
            c->RollbackTrans();
    // What a case changed, as the fixture had it.
    for (const char *sql : {"DELETE FROM BOLSA_RADIOLOGIA", "DELETE FROM RADIOLOGIA",
                            "DELETE FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE BOLSA_MOVIMENTO>=100",
                            "DELETE FROM BOLSA_MOVIMENTO WHERE CODIGO>=100",
                            "UPDATE RECEPTOR SET TIPO_SANGUINEO=41 WHERE CODIGO IN (71, 72)",
                            "UPDATE BOLSA_EMPRESTIMO SET TIPO_SANGUINEO=11 WHERE CODIGO=1",
                            "UPDATE COMPONENTE_SANGUINEO SET COMPATIBILIDADE_RECEPTOR='Não' WHERE CODIGO=3"})
        QVERIFY2(mCon.Execute(QString::fromUtf8(sql)), qPrintable(mCon.lastError()));
}

void tst_SaidaJulgada::cleanupTestCase()
{
    mDono.close();
    mFerramenta.close();
    mCon.close();
}

bool tst_SaidaJulgada::naFerramenta(const QStringList &comandos, QString *erro)
{
    erro->clear();
    if (!mFerramenta.BeginTrans()) {
        *erro = mFerramenta.lastError();
        return false;
    }
    for (const QString &sql : comandos)
        if (!mFerramenta.Execute(sql)) {
            *erro = ErroBanco::paraUsuario(mFerramenta.lastError());
            mFerramenta.RollbackTrans();
            return false;
        }
    if (!mFerramenta.CommitTrans()) {
        *erro = mFerramenta.lastError();
        return false;
    }
    return true;
}

void tst_SaidaJulgada::saidaDupla_data()
{
    QTest::addColumn<QString>("antes");   // the exit already written (the bag's row), empty: none
    QTest::addColumn<QString>("saida");   // the second: transfusão, cessão or irradiação
    QTest::addColumn<QString>("palavra"); // how the bag reads then; empty: it leaves

    const QString transfundida = QStringLiteral("INSERT INTO BOLSA_MOVIMENTO_BOLSA_ESTOQUE (BOLSA_MOVIMENTO, "
                                                "BOLSA_ESTOQUE, CONFIRMADO) VALUES (100, 101, -1)");
    QTest::newRow("transfundida, outra transfusão") << transfundida << "transfusão" << "(TRANSFUNDIDA)";
    QTest::newRow("transfundida, cessão") << transfundida << "cessão" << "(TRANSFUNDIDA)";
    QTest::newRow("transfundida, irradiação") << transfundida << "irradiação" << "(TRANSFUNDIDA)";
    QTest::newRow("reservada") << "INSERT INTO BOLSA_MOVIMENTO_BOLSA_ESTOQUE (BOLSA_MOVIMENTO, BOLSA_ESTOQUE, "
                                  "CONFIRMADO) VALUES (103, 101, 0)"
                               << "transfusão" << "(RESERVADA)";
    QTest::newRow("cedida a outra agência") << "INSERT INTO BOLSA_MOVIMENTO_BOLSA_ESTOQUE (BOLSA_MOVIMENTO, "
                                               "BOLSA_ESTOQUE, CONFIRMADO) VALUES (102, 101, -1)"
                                            << "transfusão" << "(INDISPONÍVEL PARA ESSA AGÊNCIA)";
    QTest::newRow("cessão não confirmada") << "INSERT INTO BOLSA_MOVIMENTO_BOLSA_ESTOQUE (BOLSA_MOVIMENTO, "
                                              "BOLSA_ESTOQUE, CONFIRMADO) VALUES (102, 101, 0)"
                                           << "cessão" << "(INDISPONÍVEL PARA ESSA AGÊNCIA)";
    QTest::newRow("descartada") << "INSERT INTO BOLSA_MOVIMENTO_BOLSA_ESTOQUE (BOLSA_MOVIMENTO, BOLSA_ESTOQUE) "
                                   "VALUES (104, 101)"
                                << "transfusão" << "(INUTILIZAÇÃO)";
    QTest::newRow("devolvida sem confirmação") << "INSERT INTO BOLSA_MOVIMENTO_BOLSA_ESTOQUE (BOLSA_MOVIMENTO, "
                                                  "BOLSA_ESTOQUE, CONFIRMADO, DATA_DEVOLUCAO) VALUES "
                                                  "(100, 101, 0, '2024-06-10')"
                                               << "transfusão" << "(DEVOLUÇÃO NÃO CONFIRMADA)";
    QTest::newRow("devolvida") << "INSERT INTO BOLSA_MOVIMENTO_BOLSA_ESTOQUE (BOLSA_MOVIMENTO, BOLSA_ESTOQUE, "
                                  "CONFIRMADO, DATA_DEVOLUCAO) VALUES (100, 101, -1, '2024-06-10')"
                               << "transfusão" << "";
    QTest::newRow("uma fração dada") << "INSERT INTO BOLSA_MOVIMENTO_BOLSA_ESTOQUE (BOLSA_MOVIMENTO, BOLSA_ESTOQUE, "
                                        "CONFIRMADO, BENEFICIAMENTO, VOLUME_FINAL) VALUES "
                                        "(100, 101, -1, 'Fracionada', 50)"
                                     << "transfusão" << "";
    QTest::newRow("nunca saiu") << "" << "cessão" << "";
}

// A released bag already transfused goes into no second transfusion,
// cession or dispatch: the database reads its other exits as the windows'
// classifier does, and says what the windows say.
void tst_SaidaJulgada::saidaDupla()
{
    QFETCH(QString, antes);
    QFETCH(QString, saida);
    QFETCH(QString, palavra);
    QString erro;
    if (!antes.isEmpty())
        QVERIFY2(ferramenta(antes, &erro), qPrintable(erro));
    const int antesDela = linhasDa(101);
    clsBolsa janela(&mCon);
    const bool janelaAceita = saida == QStringLiteral("transfusão")
                                  ? janela.MatchTransfusao(QStringLiteral("10/06/2024"), QStringLiteral("101"), 72)
                                  : janela.MatchCedencia(QStringLiteral("10/06/2024"), QStringLiteral("101"));
    QCOMPARE(janelaAceita, palavra.isEmpty());

    const QString sql = saida == QStringLiteral("transfusão")
                            ? QStringLiteral("INSERT INTO BOLSA_MOVIMENTO_BOLSA_ESTOQUE (BOLSA_MOVIMENTO, "
                                             "BOLSA_ESTOQUE, CONFIRMADO) VALUES (101, 101, -1)")
                        : saida == QStringLiteral("cessão")
                            ? QStringLiteral("INSERT INTO BOLSA_MOVIMENTO_BOLSA_ESTOQUE (BOLSA_MOVIMENTO, "
                                             "BOLSA_ESTOQUE) VALUES (102, 101)")
                            : QStringLiteral("INSERT INTO BOLSA_RADIOLOGIA (RADIOLOGIA, BOLSA_ESTOQUE) VALUES (1, 101)");
    const bool gravou = ferramenta(sql, &erro);
    const int depois = linhasDa(101) + peloDono(QStringLiteral("SELECT COUNT(*) FROM BOLSA_RADIOLOGIA")).toInt();
    if (palavra.isEmpty()) {
        QVERIFY2(gravou, qPrintable(erro));
        QCOMPARE(depois, antesDela + 1);
        return;
    }
    QVERIFY(!gravou);
    QCOMPARE(erro, QStringLiteral("CONCENTRADO DE HEMÁCIAS [101]\n") + palavra);
    // The irradiation reads the bag from any agency: the windows say why a
    // bag at the blood bank may not leave, in the same words.
    if (saida != QStringLiteral("irradiação") || palavra != QStringLiteral("(INDISPONÍVEL PARA ESSA AGÊNCIA)"))
        QCOMPARE(erro, janela.msgErro());
    QCOMPARE(depois, antesDela);
}

void tst_SaidaJulgada::incompativel_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("recusa"); // empty: stored
    const QString linha = QStringLiteral("INSERT INTO BOLSA_MOVIMENTO_BOLSA_ESTOQUE (BOLSA_MOVIMENTO, BOLSA_ESTOQUE, "
                                         "CONFIRMADO%1) VALUES (%2, %3, %4%5)");
    QTest::newRow("hemácias A+ a um O-") << linha.arg(QString(), QStringLiteral("100")).arg(5001).arg(-1).arg(QString())
                                        << kIncompativel;
    QTest::newRow("no pool") << linha.arg(QStringLiteral(", POOL, DATA_HORA_POOL"), QStringLiteral("100"))
                                    .arg(5001)
                                    .arg(0)
                                    .arg(QStringLiteral(", 1000000001, '2024-06-10 10:00'"))
                             << QStringLiteral("O Tipo sanguíneo da Etiqueta Bolsa: 10000000500 (Pool 1000000001) não "
                                               "é compatível com o tipo sanguíneo do Receptor!");
    QTest::newRow("numa reserva") << linha.arg(QString(), QStringLiteral("103")).arg(5001).arg(0).arg(QString())
                                  << kIncompativel;
    QTest::newRow("plasma, que não se testa") << linha.arg(QString(), QStringLiteral("100"))
                                                     .arg(5002)
                                                     .arg(-1)
                                                     .arg(QString())
                                              << "";
    QTest::newRow("hemácias A+ a um AB+") << linha.arg(QString(), QStringLiteral("101")).arg(5001).arg(-1).arg(QString())
                                          << "";
}

// A Positivo red cells enter no transfusion, pool or reservation of an O
// Negativo patient: the component's rule is the database's, in the words
// the transfusion window says it in.
void tst_SaidaJulgada::incompativel()
{
    QFETCH(QString, sql);
    QFETCH(QString, recusa);
    QString erro;
    // Documents 100 and 103 are the O Negativo patient's here.
    QVERIFY2(mCon.Execute(QStringLiteral("UPDATE BOLSA_MOVIMENTO SET RECEPTOR=73 WHERE CODIGO IN (100, 103)")),
             qPrintable(mCon.lastError()));
    const bool gravou = ferramenta(sql, &erro);
    QCOMPARE(erro, recusa);
    QCOMPARE(gravou, recusa.isEmpty());
    QCOMPARE(peloDono(QStringLiteral("SELECT COUNT(*) FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE BOLSA_MOVIMENTO>=100")),
             recusa.isEmpty() ? QStringLiteral("1") : QStringLiteral("0"));
}

void tst_SaidaJulgada::reservaJulgadaDeNovo_data()
{
    QTest::addColumn<QString>("reserva"); // the row written first
    QTest::addColumn<QString>("mudanca"); // then, what its compatibility reads
    QTest::addColumn<QString>("leitura"); // read back by the owner
    QTest::addColumn<QString>("antes");   // what it reads before (and, refused, after)
    QTest::addColumn<QString>("depois");  // what it reads once changed; empty: refused
    const QString reserva = QStringLiteral("INSERT INTO BOLSA_MOVIMENTO_BOLSA_ESTOQUE (BOLSA_MOVIMENTO, BOLSA_ESTOQUE, "
                                           "CONFIRMADO) VALUES (103, %1, 0)");
    const QString tipo = QStringLiteral("SELECT TIPO_SANGUINEO FROM RECEPTOR WHERE CODIGO=71");
    QTest::newRow("grupo do paciente") << reserva.arg(5001)
                                       << "UPDATE RECEPTOR SET TIPO_SANGUINEO=12 WHERE CODIGO=71" << tipo << "41" << "";
    QTest::newRow("grupo do paciente, transfusão já dada")
        << "INSERT INTO BOLSA_MOVIMENTO_BOLSA_ESTOQUE (BOLSA_MOVIMENTO, BOLSA_ESTOQUE, CONFIRMADO) VALUES (100, 5001, -1)"
        << "UPDATE RECEPTOR SET TIPO_SANGUINEO=12 WHERE CODIGO=71" << tipo << "41" << "12";
    QTest::newRow("par de compatibilidade")
        << reserva.arg(5001)
        << "DELETE FROM COMPATIBILIDADE_CS WHERE COMPONENTE_SANGUINEO=2 AND TIPO_SANGUINEO_RECEPTOR=41 AND "
           "TIPO_SANGUINEO_DOADOR=21"
        << "SELECT COUNT(*) FROM COMPATIBILIDADE_CS WHERE COMPONENTE_SANGUINEO=2 AND TIPO_SANGUINEO_RECEPTOR=41 AND "
           "TIPO_SANGUINEO_DOADOR=21"
        << "1" << "";
    QTest::newRow("testar compatibilidade") << reserva.arg(5002)
                                            << "UPDATE COMPONENTE_SANGUINEO SET COMPATIBILIDADE_RECEPTOR='Sim' "
                                               "WHERE CODIGO=3"
                                            << "SELECT COMPATIBILIDADE_RECEPTOR FROM COMPONENTE_SANGUINEO WHERE CODIGO=3"
                                            << "Não" << "";
    QTest::newRow("grupo da bolsa recebida")
        << "INSERT INTO BOLSA_MOVIMENTO_BOLSA_ESTOQUE (BOLSA_MOVIMENTO, BOLSA_ESTOQUE, CONFIRMADO) VALUES (103, 1101, 0)"
        << "UPDATE BOLSA_EMPRESTIMO SET TIPO_SANGUINEO=21 WHERE CODIGO=1"
        << "SELECT TIPO_SANGUINEO FROM BOLSA_EMPRESTIMO WHERE CODIGO=1" << "11" << "";
}

// A reservation judged compatible is judged again when what it read changes:
// the patient's group, a compatibility pair, the component's "Testar
// Compatibilidade", a received bag's group. A transfusion given stays, as
// given (the patient's register asks about it).
void tst_SaidaJulgada::reservaJulgadaDeNovo()
{
    QFETCH(QString, reserva);
    QFETCH(QString, mudanca);
    QFETCH(QString, leitura);
    QFETCH(QString, antes);
    QFETCH(QString, depois);
    QString erro;
    // The received bag's reservation is for the O Positivo patient.
    if (reserva.contains(QLatin1String("1101")))
        QVERIFY(mCon.Execute(QStringLiteral("UPDATE BOLSA_MOVIMENTO SET RECEPTOR=74 WHERE CODIGO=103")));
    QVERIFY2(ferramenta(reserva, &erro), qPrintable(erro));
    QCOMPARE(peloDono(leitura), antes);
    const bool gravou = ferramenta(mudanca, &erro);
    QCOMPARE(gravou, !depois.isEmpty());
    QCOMPARE(peloDono(leitura), depois.isEmpty() ? antes : depois);
    if (depois.isEmpty()) {
        QVERIFY2(erro.startsWith(QStringLiteral("Reserva do documento 103: O Tipo sanguíneo da Etiqueta Bolsa: ")),
                 qPrintable(erro));
        QVERIFY2(erro.endsWith(QStringLiteral(" não é compatível com o tipo sanguíneo do Receptor!")), qPrintable(erro));
    }
    // What the change took away is put back for the next case.
    if (mudanca.startsWith(QLatin1String("DELETE")) && gravou)
        QVERIFY(mCon.Execute(QStringLiteral("INSERT INTO COMPATIBILIDADE_CS (COMPONENTE_SANGUINEO, "
                                            "TIPO_SANGUINEO_RECEPTOR, TIPO_SANGUINEO_DOADOR) VALUES (2, 41, 21)")));
}

// A bag transfused and returned, whose donation then shows an HIV POS, is
// not put back into its transfusion by deleting the return: that is a new
// exit, refused naming the bag and why.
void tst_SaidaJulgada::devolucaoExcluida()
{
    QString erro;
    QVERIFY2(ferramenta(QStringLiteral("INSERT INTO BOLSA_MOVIMENTO_BOLSA_ESTOQUE (BOLSA_MOVIMENTO, BOLSA_ESTOQUE, "
                                       "CONFIRMADO) VALUES (100, 5201, -1)"),
                        &erro),
             qPrintable(erro));
    const QString linha = peloDono(QStringLiteral("SELECT CODIGO FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE "
                                                  "BOLSA_ESTOQUE=5201"));
    QVERIFY2(ferramenta(QStringLiteral("UPDATE BOLSA_MOVIMENTO_BOLSA_ESTOQUE SET DATA_DEVOLUCAO='2024-06-10', "
                                       "TIPO_DEVOLUCAO=0, FUNCIONARIO_DEVOLUCAO=5 WHERE CODIGO=%1").arg(linha),
                        &erro),
             qPrintable(erro));
    QVERIFY2(ferramenta(QStringLiteral("UPDATE SOROLOGIA_REAGENTE SET RESULTADO='POS' WHERE DOACAO=52 AND EXAME=%1")
                            .arg(mExame),
                        &erro),
             qPrintable(erro));
    const QString exclui = QStringLiteral("UPDATE BOLSA_MOVIMENTO_BOLSA_ESTOQUE SET DATA_DEVOLUCAO=NULL, "
                                          "TIPO_DEVOLUCAO=NULL, FUNCIONARIO_DEVOLUCAO=NULL WHERE CODIGO=%1")
                               .arg(linha);
    QVERIFY(!ferramenta(exclui, &erro));
    QVERIFY2(erro.startsWith(QStringLiteral("PLASMA FRESCO CONGELADO [5201]\n(REJEITADA)\n")), qPrintable(erro));
    QVERIFY2(erro.endsWith(QStringLiteral(": POS")), qPrintable(erro));
    QCOMPARE(peloDono(QStringLiteral("SELECT DATA_DEVOLUCAO FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE CODIGO=%1")
                          .arg(linha)),
             QStringLiteral("2024-06-10"));
    // Its result put back and signed again: the return may go, and the bag
    // stands transfused.
    QVERIFY(mCon.Execute(QStringLiteral("UPDATE SOROLOGIA_REAGENTE SET RESULTADO='NEG' WHERE DOACAO=52 AND EXAME=?"),
                         {mExame}));
    QVERIFY2(TestEnv::assinaSorologia(mCon, 52, 5, 6, QStringLiteral("Encerrada"), &erro), qPrintable(erro));
    QVERIFY2(ferramenta(exclui, &erro), qPrintable(erro));
}

void tst_SaidaJulgada::poolNoDiaDoDocumento_data()
{
    QTest::addColumn<QString>("sql");    // after a pool of bag 101 prepared on the document's day, 10/06 10:00
    QTest::addColumn<QString>("recusa"); // empty: stored
    const QString fora = QStringLiteral("CONCENTRADO DE HEMÁCIAS [%1]\nA data/hora de preparo do pool (%2) não é do "
                                        "dia do documento (10/06/2024).");
    QTest::newRow("outra bolsa, mesmo dia") << "INSERT INTO BOLSA_MOVIMENTO_BOLSA_ESTOQUE (BOLSA_MOVIMENTO, "
                                               "BOLSA_ESTOQUE, POOL, DATA_HORA_POOL) VALUES "
                                               "(100, 5001, 1000000001, '2024-06-10 10:00')"
                                            << "";
    QTest::newRow("novo pool de outro dia") << "INSERT INTO BOLSA_MOVIMENTO_BOLSA_ESTOQUE (BOLSA_MOVIMENTO, "
                                               "BOLSA_ESTOQUE, POOL, DATA_HORA_POOL) VALUES "
                                               "(101, 5001, 1000000002, '2024-06-09 23:30')"
                                            << fora.arg(5001).arg(QStringLiteral("09/06/2024 23:30"));
    QTest::newRow("pool salvo redatado")
        << "UPDATE BOLSA_MOVIMENTO_BOLSA_ESTOQUE SET DATA_HORA_POOL='2024-07-02 08:00' WHERE POOL=1000000001"
        << fora.arg(101).arg(QStringLiteral("02/07/2024 08:00"));
    QTest::newRow("hora mudada no mesmo dia")
        << "UPDATE BOLSA_MOVIMENTO_BOLSA_ESTOQUE SET DATA_HORA_POOL='2024-06-10 18:45' WHERE POOL=1000000001" << "";
    // A pool's day is its document's: the document moves with it only to a
    // day its pool was prepared on.
    QTest::newRow("documento redatado") << "UPDATE BOLSA_MOVIMENTO SET DATA='2024-06-11' WHERE CODIGO=100"
                                        << fora.arg(101).arg(QStringLiteral("10/06/2024 10:00")).replace(
                                               QStringLiteral("10/06/2024)"), QStringLiteral("11/06/2024)"));
    QTest::newRow("linha que não é pool") << "INSERT INTO BOLSA_MOVIMENTO_BOLSA_ESTOQUE (BOLSA_MOVIMENTO, "
                                             "BOLSA_ESTOQUE, DATA_HORA_POOL) VALUES (101, 5002, '2024-07-02 08:00')"
                                          << fora.arg(5002).arg(QStringLiteral("02/07/2024 08:00")).replace(
                                                 QStringLiteral("CONCENTRADO DE HEMÁCIAS"),
                                                 QStringLiteral("PLASMA FRESCO CONGELADO"));
}

// A pool's preparation time is its document's day, or refused: a bag is
// never judged on a day the pool names and its document does not.
void tst_SaidaJulgada::poolNoDiaDoDocumento()
{
    QFETCH(QString, sql);
    QFETCH(QString, recusa);
    QString erro;
    QVERIFY2(ferramenta(QStringLiteral("INSERT INTO BOLSA_MOVIMENTO_BOLSA_ESTOQUE (BOLSA_MOVIMENTO, BOLSA_ESTOQUE, "
                                       "POOL, DATA_HORA_POOL) VALUES (100, 101, 1000000001, '2024-06-10 10:00')"),
                        &erro),
             qPrintable(erro));
    const QString antes = peloDono(QStringLiteral("SELECT BOLSA_ESTOQUE, DATA_HORA_POOL FROM "
                                                  "BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE BOLSA_MOVIMENTO>=100 "
                                                  "ORDER BY CODIGO"));
    const bool gravou = ferramenta(sql, &erro);
    QCOMPARE(erro, recusa);
    QCOMPARE(gravou, recusa.isEmpty());
    if (!gravou)
        QCOMPARE(peloDono(QStringLiteral("SELECT BOLSA_ESTOQUE, DATA_HORA_POOL FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE "
                                         "WHERE BOLSA_MOVIMENTO>=100 ORDER BY CODIGO")),
                 antes);
}

void tst_SaidaJulgada::documentoAlterado_data()
{
    QTest::addColumn<int>("bolsa");       // transfused in document 100 (patient 71, AB+, 10/06)
    QTest::addColumn<QString>("mudanca"); // of the document
    QTest::addColumn<QString>("recusa");  // empty: stored
    QTest::newRow("redatado depois do vencimento")
        << 101 << "UPDATE BOLSA_MOVIMENTO SET DATA='2024-07-02' WHERE CODIGO=100"
        << "CONCENTRADO DE HEMÁCIAS [101]\n(VENCIDA)";
    QTest::newRow("redatado antes do vencimento") << 101 << "UPDATE BOLSA_MOVIMENTO SET DATA='2024-06-30' WHERE "
                                                           "CODIGO=100"
                                                  << "";
    QTest::newRow("outro paciente, incompatível") << 5001 << "UPDATE BOLSA_MOVIMENTO SET RECEPTOR=73 WHERE CODIGO=100"
                                                  << kIncompativel;
    QTest::newRow("autóloga, outro paciente") << 501 << "UPDATE BOLSA_MOVIMENTO SET RECEPTOR=72 WHERE CODIGO=100"
                                              << "PLASMA FRESCO CONGELADO [501]\n(AUTÓLOGA)";
    QTest::newRow("vira cessão a outra agência") << 101 << "UPDATE BOLSA_MOVIMENTO SET DESTINO=2, AGENCIA=3, "
                                                           "RECEPTOR=NULL WHERE CODIGO=100"
                                                 << "";
}

// A document's day, patient or destination changed in the database judges
// each of its rows again, as the transfusion window judges them.
void tst_SaidaJulgada::documentoAlterado()
{
    QFETCH(int, bolsa);
    QFETCH(QString, mudanca);
    QFETCH(QString, recusa);
    QString erro;
    QVERIFY2(ferramenta(QStringLiteral("INSERT INTO BOLSA_MOVIMENTO_BOLSA_ESTOQUE (BOLSA_MOVIMENTO, BOLSA_ESTOQUE, "
                                       "CONFIRMADO) VALUES (100, %1, -1)").arg(bolsa),
                        &erro),
             qPrintable(erro));
    const QString leitura = QStringLiteral("SELECT DATA, RECEPTOR, DESTINO FROM BOLSA_MOVIMENTO WHERE CODIGO=100");
    const QString antes = peloDono(leitura);
    const bool gravou = ferramenta(mudanca, &erro);
    QCOMPARE(erro, recusa);
    QCOMPARE(gravou, recusa.isEmpty());
    QCOMPARE(peloDono(leitura) == antes, !gravou);
}

// An irradiation dispatch moved past its bag's expiry is refused.
void tst_SaidaJulgada::irradiacaoRedatada()
{
    QString erro;
    QVERIFY2(ferramenta(QStringLiteral("INSERT INTO BOLSA_RADIOLOGIA (RADIOLOGIA, BOLSA_ESTOQUE) VALUES (1, 101)"),
                        &erro),
             qPrintable(erro));
    QVERIFY(!ferramenta(QStringLiteral("UPDATE RADIOLOGIA SET DATA='2024-07-02' WHERE CODIGO=1"), &erro));
    QCOMPARE(erro, QStringLiteral("CONCENTRADO DE HEMÁCIAS [101]\n(VENCIDA)"));
    QCOMPARE(peloDono(QStringLiteral("SELECT DATA FROM RADIOLOGIA WHERE CODIGO=1")), QStringLiteral("2024-06-10"));
    QVERIFY2(ferramenta(QStringLiteral("UPDATE RADIOLOGIA SET DATA='2024-06-30' WHERE CODIGO=1"), &erro),
             qPrintable(erro));
}

void tst_SaidaJulgada::resultadoESaidaAoMesmoTempo_data()
{
    QTest::addColumn<bool>("resultadoPrimeiro"); // the result's transaction is open when the exit is written
    QTest::newRow("resultado aberto, saída depois") << true;
    QTest::newRow("saída aberta, resultado depois") << false;
}

// Two desks at once, each reading the latest committed state at every
// statement and waiting for what another holds (read committed, wait: what
// the judgement must hold against, a snapshot's conflict aside): one writes
// an HIV POS of the donation, the other transfuses its bag. The second
// waits for the first and is judged on what it committed: an exit after
// the result is refused; a result after the exit takes the sign-off away.
// Never an exit judged on a donation another desk was changing.
void tst_SaidaJulgada::resultadoESaidaAoMesmoTempo()
{
    QFETCH(bool, resultadoPrimeiro);
    const QString reagente = QStringLiteral("UPDATE SOROLOGIA_REAGENTE SET RESULTADO='POS' WHERE DOACAO=51 AND EXAME=")
                             + QString::number(mExame);
    const QString saida = QStringLiteral("INSERT INTO BOLSA_MOVIMENTO_BOLSA_ESTOQUE (BOLSA_MOVIMENTO, BOLSA_ESTOQUE, "
                                         "CONFIRMADO) VALUES (100, 5101, -1)");
    const QString primeiro = resultadoPrimeiro ? reagente : saida;
    const QString segundo = resultadoPrimeiro ? saida : reagente;
    bool gravou = false;
    QString erro;
    {
        TestEnv::TransacaoRival rival(mCon.params(), primeiro, {}, segundo.left(30),
                                      DbConnection::Isolamento::Confirmada);
        QVERIFY2(rival.pronta(), qPrintable(rival.erro()));
        QVERIFY(mFerramenta.BeginTrans(DbConnection::Isolamento::Confirmada));
        gravou = mFerramenta.Execute(segundo) && mFerramenta.CommitTrans();
        erro = mFerramenta.lastError();
        if (mFerramenta.inTransaction())
            mFerramenta.RollbackTrans();
        QVERIFY2(rival.terminou(), qPrintable(rival.erro()));
    }
    const QString estado = peloDono(
        QStringLiteral("SELECT (SELECT COUNT(*) FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE BOLSA_ESTOQUE=5101), "
                       "(SELECT TRIM(RESULTADO) FROM SOROLOGIA_REAGENTE WHERE DOACAO=51 AND EXAME=%1), "
                       "COALESCE(SOROLOGIA_CONFERENTE, 0) FROM DOACAO WHERE CODIGO=51")
            .arg(mExame));
    if (resultadoPrimeiro) {
        // The exit waited for the result and was judged on it.
        QVERIFY2(!gravou, "as duas gravações passaram");
        QVERIFY2(erro.contains(QLatin1String("E_BOLSA_SAIDA")) && erro.contains(QLatin1String("[5101]")),
                 qPrintable(erro));
        QCOMPARE(estado, QStringLiteral("0|POS|0"));
    } else if (gravou) {
        // The result waited for the exit, which stands as judged before it;
        // the result then takes the sign-off away, holding the donation's
        // other bags.
        QCOMPARE(estado, QStringLiteral("1|POS|0"));
    } else {
        QVERIFY2(erro.contains(QLatin1String("concurrent"), Qt::CaseInsensitive)
                     || erro.contains(QLatin1String("deadlock"), Qt::CaseInsensitive),
                 qPrintable(erro));
        QCOMPARE(estado, QStringLiteral("1|NEG|6"));
    }
    // The donation as it was, for the other case.
    if (estado.contains(QLatin1String("POS"))) {
        QVERIFY(mCon.Execute(QStringLiteral("UPDATE SOROLOGIA_REAGENTE SET RESULTADO='NEG' WHERE DOACAO=51 AND "
                                            "EXAME=?"),
                             {mExame}));
        QVERIFY2(TestEnv::assinaSorologia(mCon, 51, 5, 6, QStringLiteral("Encerrada"), &erro), qPrintable(erro));
    }
}

// The stock view counts a bag back from the ward, and counts exactly what
// the exit judgement lets leave the blood bank today.
void tst_SaidaJulgada::estoqueDoQuePodeSair()
{
    QString erro;
    const QString contada = QStringLiteral("SELECT COUNT(*) FROM ESTOQUE_BOLSA WHERE BOLSA_ESTOQUE=5201");
    QCOMPARE(peloDono(contada), QStringLiteral("1"));
    QVERIFY2(ferramenta(QStringLiteral("INSERT INTO BOLSA_MOVIMENTO_BOLSA_ESTOQUE (BOLSA_MOVIMENTO, BOLSA_ESTOQUE, "
                                       "CONFIRMADO) VALUES (100, 5201, -1)"),
                        &erro),
             qPrintable(erro));
    QCOMPARE(peloDono(contada), QStringLiteral("0"));
    QVERIFY2(ferramenta(QStringLiteral("UPDATE BOLSA_MOVIMENTO_BOLSA_ESTOQUE SET DATA_DEVOLUCAO='2024-06-10', "
                                       "TIPO_DEVOLUCAO=0, FUNCIONARIO_DEVOLUCAO=5, CONFIRMADO=0 WHERE BOLSA_ESTOQUE=5201"),
                        &erro),
             qPrintable(erro));
    QCOMPARE(peloDono(contada), QStringLiteral("0"));
    QVERIFY2(ferramenta(QStringLiteral("UPDATE BOLSA_MOVIMENTO_BOLSA_ESTOQUE SET CONFIRMADO=-1 WHERE "
                                       "BOLSA_ESTOQUE=5201"),
                        &erro),
             qPrintable(erro));
    QCOMPARE(peloDono(contada), QStringLiteral("1"));

    // Every component: counted by the stock's statement exactly when the
    // judgement lets it leave the blood bank today.
    const QString diferentes = peloDono(
        QStringLiteral("SELECT LIST(BE.CODIGO) FROM BOLSA_ESTOQUE BE LEFT JOIN DOACAO D ON D.CODIGO=BE.DOACAO "
                       "LEFT JOIN BOLSA_EMPRESTIMO BEM ON BEM.CODIGO=BE.BOLSA_EMPRESTIMO WHERE "
                       "IIF(")
        + ConsultaBolsa::condicaoEmEstoque().replace(QLatin1Char('?'), QStringLiteral("DATE '2024-06-10'"))
        + QStringLiteral(", 1, 0) <> IIF(BOLSA_SAIDA_MOTIVO(BE.CODIGO, DATE '2024-06-10', NULL, 1, NULL) IS NULL, 1, 0)"));
    QCOMPARE(diferentes, QStringLiteral("<nulo>"));
    QCOMPARE(ContagemEstoque::diferenca(mCon), QString());
}

QTEST_GUILESS_MAIN(tst_SaidaJulgada)
#include "tst_SaidaJulgada.moc"
