/*
 * Tests the window that changes the release cut-off together with the rules the database itself
 * keeps on that date, over one stock fixture opened for the whole run. Before each case init()
 * restores the cut-off, its bound, the user and the rights. The rows of CORTE_LIBERACAO_ALTERACAO
 * are not removed, so cases compare their count before and after. Cases type a date through
 * clica(), have the message boxes answered for them and read the result with corte() and
 * alteracoes(). Some write by plain SQL as well, to show that the limits hold without the window.
 */
#include "admin/frmCorteLiberacao.h"

#include "release/SituacaoBolsa.h"
#include "release/clsBolsa.h"

#include "tests/release/FixtureBolsas.h"
#include "tests/support/CaixasNoTeclado.h"
#include "tests/support/CaixasRespondidas.h"
#include "tests/support/TestEnv.h"

#include "platform/db/DbConnection.h"
#include "platform/db/Recordset.h"
#include "session/Permissao.h"
#include "session/RunState.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

/** The site's release cut-off, changed only by the administrator in its own
 *  window: a question ("Não" the default) says how many components in stock
 *  the new date would spare; the database bounds every write (the day before
 *  the first collection or serology conference it recorded, and yesterday)
 *  and records each change, who, when, before and after. Component 701 of
 *  the stock fixture (donation 7, 10/01/2017, neither conference nor checks)
 *  is in stock only by the cut-off of a new database, 26/09/2017. */
class tst_frmCorteLiberacao : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void mostraValorELimite();
    void soOAdministradorAltera_data();
    void soOAdministradorAltera();
    void perguntaComNaoPadrao();
    void gravaERegistra();
    void limitadoPelaPrimeiraColeta_data();
    void limitadoPelaPrimeiraColeta();
    void nuncaDepoisDeOntem();
    void historicoAnteriorRecuaOCorte();
    void outraEstacaoAlterouAntes();
    void naoSeApagaNemSeReescreve();

private:
    QDate corte();
    int alteracoes();
    void clica(frmCorteLiberacao &w, const QString &data);
    static void direitos(bool alterar);

    // Declared before mCon and so destroyed after it: the folder goes once the connection to the
    // database in it is gone.
    QTemporaryDir mDir;
    DbConnection mCon;
    TestEnv::CaixasRespondidas mCaixas;
};

void tst_frmCorteLiberacao::initTestCase()
{
    QVERIFY(FixtureBolsas::abre(mCon, mDir.path()));
    // The release rule judges by the fixture's fixed day. The bound of the cut-off follows the
    // real date instead, so the cases about it use QDate::currentDate().
    RegraBolsa::setHoje(FixtureBolsas::hoje);
}

void tst_frmCorteLiberacao::init()
{
    // Every case starts from a new database's cut-off, put back as the
    // window would (the record keeps it too), and from its bound: no
    // collection recorded, the first date kept taken back past the trigger
    // that keeps it.
    TestEnv::Dono dono;
    // The order matters: the trigger is off just for the delete it would prevent, and active again
    // before a case runs.
    for (const char *sql : {"DELETE FROM HISTORICO_DOACAO", "ALTER TRIGGER CORTE_LIBERACAO_INICIO_FIXO INACTIVE",
                            "DELETE FROM CORTE_LIBERACAO_INICIO", "ALTER TRIGGER CORTE_LIBERACAO_INICIO_FIXO ACTIVE"})
        QVERIFY(dono.executa(mCon, QString::fromLatin1(sql)));
    // Possible only once the bound is gone: after a case that recorded a collection on 10/05/2016,
    // the latest date allowed would be 09/05/2016 and this write of 26/09/2017 would be refused.
    QVERIFY(mCon.Execute(QStringLiteral("UPDATE CORTE_LIBERACAO SET DATA='2017-09-26', USUARIO_NOME='teste', "
                                        "ORIGEM='teste' WHERE CODIGO=1")));
    // The one user who may change the date. The name and the employee number 5 are looked for
    // later in the record of the change.
    gUsuario = 1;
    gUsuarioNome = QStringLiteral("Administrador");
    gFuncionario = 5;
    direitos(true);
    mCaixas.captura();
}

void tst_frmCorteLiberacao::cleanup()
{
    // A case may have put in a hook of its own, whose lambda refers to that case's locals; it must
    // not outlive them.
    Mensagens::setHook({});
}

void tst_frmCorteLiberacao::cleanupTestCase()
{
    gPermissao.reset();
    mCon.close();
}

// Builds the rights from nothing: the third flag stays on, so the settings can be consulted, and
// alterar decides the fifth.
void tst_frmCorteLiberacao::direitos(bool alterar)
{
    gPermissao = std::make_unique<Permissao>();
    gPermissao->Add(QStringLiteral("Configurações Gerais"), false, false, true, false, alterar,
                    QStringLiteral("mnuParConGerais"));
}

// Reads row 1, the single row of the table: naoSeApagaNemSeReescreve() shows that a second one is
// refused.
QDate tst_frmCorteLiberacao::corte()
{
    return mCon.scalar(QStringLiteral("SELECT DATA FROM CORTE_LIBERACAO WHERE CODIGO=1")).toDate();
}

// Counts the changes of the whole run, those made by init() included, so only the difference
// within a case means something.
int tst_frmCorteLiberacao::alteracoes()
{
    return mCon.scalar(QStringLiteral("SELECT COUNT(*) FROM CORTE_LIBERACAO_ALTERACAO")).toInt();
}

// Types the date as eight digits, day first and without slashes: "31122016" stands for 31/12/2016.
// The text is selected first so that the digits replace what the box holds.
void tst_frmCorteLiberacao::clica(frmCorteLiberacao &w, const QString &data)
{
    w.mskData->setFocus();
    w.mskData->selectAll();
    QTest::keyClicks(w.mskData, data);
    // Calls the slot by name, so it runs even while the button is disabled. In the same thread the
    // call is direct: it returns after the boxes have been answered, and the caller can check the
    // result at once.
    QMetaObject::invokeMethod(&w, "cmdGravar_Click");
}

void tst_frmCorteLiberacao::mostraValorELimite()
{
    frmCorteLiberacao w(nullptr, &mCon);
    QCOMPARE(w.lblCorte->text(), QStringLiteral("26/09/2017"));
    // The two words come from USUARIO_NOME and ORIGEM, as init() wrote them.
    QVERIFY2(w.lblAlteracao->text().contains(QStringLiteral("por teste: teste.")), qPrintable(w.lblAlteracao->text()));
    // Nothing recorded yet: yesterday.
    const QString ontem = QDate::currentDate().addDays(-1).toString(QStringLiteral("dd/MM/yyyy"));
    QVERIFY2(w.lblLimite->text().contains(ontem), qPrintable(w.lblLimite->text()));
    QVERIFY(w.cmdGravar->isEnabled());
    // Opening the window and reading its values raises no message.
    QVERIFY(mCaixas.caixas.isEmpty());
}

// Each row takes away one of the two conditions: user 2 has the right but is not the
// administrator, user 1 is the administrator without the right. Neither condition is enough alone.
void tst_frmCorteLiberacao::soOAdministradorAltera_data()
{
    QTest::addColumn<int>("usuario");
    QTest::addColumn<bool>("alterar");
    QTest::newRow("outro usuário com o direito") << 2 << true;
    QTest::newRow("administrador sem o direito") << 1 << false;
}

void tst_frmCorteLiberacao::soOAdministradorAltera()
{
    QFETCH(int, usuario);
    QFETCH(bool, alterar);
    // User and rights are set before the window is built, because the state of its button and box
    // is checked right after that.
    gUsuario = usuario;
    direitos(alterar);
    frmCorteLiberacao w(nullptr, &mCon);
    QCOMPARE(w.lblCorte->text(), QStringLiteral("26/09/2017"));
    QVERIFY(!w.cmdGravar->isEnabled());
    QVERIFY(!w.mskData->isEnabled());
    // Whatever left the command reachable, the command itself refuses.
    QMetaObject::invokeMethod(&w, "cmdGravar_Click");
    QCOMPARE(mCaixas.textos(), QStringList{QStringLiteral("Somente o administrador altera a data de corte da liberação!")});
    QCOMPARE(corte(), QDate(2017, 9, 26));
}

// With the question not answered by yes, neither the date nor the number of recorded changes
// moves.
void tst_frmCorteLiberacao::perguntaComNaoPadrao()
{
    const int antes = alteracoes();
    frmCorteLiberacao w(nullptr, &mCon);
    TestEnv::CaixasNoTeclado caixas({0});
    caixas.durante([&] { clica(w, QStringLiteral("31122016")); });
    QCOMPARE(caixas.textos.size(), 1);
    // The counts follow from component 701, of 10/01/2017: that day is not after 26/09/2017, so
    // the current date spares it (1), but it is after 31/12/2016, so the new date does not (0).
    QCOMPARE(caixas.textos.first(),
             QStringLiteral("Alterar a data de corte da liberação de 26/09/2017 para 31/12/2016, em todas as "
                            "unidades?\n\nCom a nova data, 0 componentes em estoque sem a conferência da sorologia, "
                            "sem as duas conferências da liberação ou com exame não realizado ficam liberados por ela "
                            "(com a atual, 1)."));
    QVERIFY(caixas.padraoNao.first());
    QCOMPARE(corte(), QDate(2017, 9, 26));
    QCOMPARE(alteracoes(), antes);
}

void tst_frmCorteLiberacao::gravaERegistra()
{
    clsBolsa antes(&mCon);
    // Proves that 701 may leave under the old date, so that the refusal at the end can be put down
    // to the change.
    QVERIFY(antes.MatchTransfusao(QStringLiteral("10/06/2024"), QStringLiteral("701"), 0));
    frmCorteLiberacao w(nullptr, &mCon);
    // Yes is the answer to the question that clica() brings up.
    mCaixas.captura({QMessageBox::Yes});
    clica(w, QStringLiteral("31122016"));
    QCOMPARE(mCaixas.caixas.size(), 1);
    QCOMPARE(mCaixas.caixas.first().icone, QMessageBox::Question);
    QCOMPARE(corte(), QDate(2016, 12, 31));
    QCOMPARE(w.lblCorte->text(), QStringLiteral("31/12/2016"));
    QVERIFY2(w.lblAlteracao->text().contains(QStringLiteral("por Administrador: Parâmetros > Configurações Gerais.")),
             qPrintable(w.lblAlteracao->text()));
    // The highest CODIGO is the change just made; the rows before it come from init() and from
    // other cases.
    const RecordsetPtr rs = mCon.openRecordset(QStringLiteral(
        "SELECT ANTES, DEPOIS, USUARIO, USUARIO_NOME, FUNCIONARIO, ORIGEM, DATA FROM CORTE_LIBERACAO_ALTERACAO "
        "ORDER BY CODIGO DESC ROWS 1"));
    QVERIFY(rs && rs->RecordCount() == 1);
    rs->MoveFirst();
    QCOMPARE(rs->value(0).toDate(), QDate(2017, 9, 26));
    QCOMPARE(rs->value(1).toDate(), QDate(2016, 12, 31));
    QCOMPARE(rs->value(2).toInt(), 1);
    QCOMPARE(rs->value(3).toString(), QStringLiteral("Administrador"));
    QCOMPARE(rs->value(4).toInt(), 5);
    QCOMPARE(rs->value(5).toString(), QStringLiteral("Parâmetros > Configurações Gerais"));
    QVERIFY(rs->value(6).toDateTime().secsTo(QDateTime::currentDateTime()) < 3600);
    // Every exit judges by it at once: 701 is no longer spared.
    clsBolsa depois(&mCon);
    // Its donation of 10/01/2017 now falls after the cut-off of 31/12/2016, so the missing
    // serology counts against it.
    QVERIFY(!depois.MatchTransfusao(QStringLiteral("10/06/2024"), QStringLiteral("701"), 0));
    QCOMPARE(depois.msgErro(), QStringLiteral("CONCENTRADO DE HEMÁCIAS [701]\n(AGUARDANDO SOROLOGIA)\n"
                                              "Sorologia não digitada"));
}

// The three kinds of history that bound the date; the case runs once for each and expects the same
// limit from all.
void tst_frmCorteLiberacao::limitadoPelaPrimeiraColeta_data()
{
    QTest::addColumn<int>("historico");
    QTest::newRow("coleta") << 1;
    QTest::newRow("processamento da coleta") << 8;
    QTest::newRow("conferência da sorologia") << 9;
}

void tst_frmCorteLiberacao::limitadoPelaPrimeiraColeta()
{
    QFETCH(int, historico);
    // Histories dated as an import brings them: a desk's are dated now.
    QVERIFY(TestEnv::comoDono(mCon, QStringLiteral("INSERT INTO HISTORICO_DOACAO (HISTORICO, FUNCIONARIO, DOACAO, DATA) "
                                        "VALUES (?, 5, 1, '2018-03-10 08:00:00')"),
                         {historico}));
    // A later history of another kind does not bound it.
    QVERIFY(TestEnv::comoDono(mCon, QStringLiteral("INSERT INTO HISTORICO_DOACAO (HISTORICO, FUNCIONARIO, DOACAO, DATA) "
                                        "VALUES (2, 5, 1, '2018-01-02 08:00:00')")));
    const int antes = alteracoes();
    frmCorteLiberacao w(nullptr, &mCon);
    // The day before 10/03/2018. Were the history of kind 2 counted, its date of 02/01/2018 would
    // have brought the limit down to 01/01/2018.
    QCOMPARE(w.limite(), QDate(2018, 3, 9));
    clica(w, QStringLiteral("10032018"));
    // The refusal is the only box: a date past the limit is turned down before the question is
    // asked.
    QCOMPARE(mCaixas.textos(),
             QStringList{QStringLiteral("A data de corte da liberação não pode passar de 09/03/2018: a véspera da "
                                        "primeira coleta ou conferência da sorologia registrada neste banco, ou "
                                        "ontem.")});
    QCOMPARE(corte(), QDate(2017, 9, 26));
    // A database tool meets the same bound.
    QVERIFY(!mCon.Execute(QStringLiteral("UPDATE CORTE_LIBERACAO SET DATA='2018-03-10', USUARIO_NOME='isql', "
                                         "ORIGEM='ferramenta' WHERE CODIGO=1")));
    // The database names the same last day as the window, so the two limits agree.
    QVERIFY2(mCon.lastError().contains(QStringLiteral("não pode ser posterior a 09/03/2018")), qPrintable(mCon.lastError()));
    // A refused write leaves no record of a change.
    QCOMPARE(alteracoes(), antes);
    // The day before is taken.
    mCaixas.captura({QMessageBox::Yes});
    // One day earlier than the date refused above, and exactly on the limit: the bound itself is
    // allowed.
    clica(w, QStringLiteral("09032018"));
    QCOMPARE(corte(), QDate(2018, 3, 9));
    QCOMPARE(alteracoes(), antes + 1);
}

// No collection is recorded after init(), so yesterday alone bounds the date. The window refuses
// today, and the database refuses both today and a date far ahead when written to directly.
void tst_frmCorteLiberacao::nuncaDepoisDeOntem()
{
    const QDate hoje = QDate::currentDate();
    frmCorteLiberacao w(nullptr, &mCon);
    clica(w, hoje.toString(QStringLiteral("ddMMyyyy")));
    QCOMPARE(mCaixas.caixas.size(), 1);
    QVERIFY(mCaixas.caixas.first().texto.startsWith(QStringLiteral("A data de corte da liberação não pode passar de ")
                                                    + hoje.addDays(-1).toString(QStringLiteral("dd/MM/yyyy"))));
    QVERIFY(!mCon.Execute(QStringLiteral("UPDATE CORTE_LIBERACAO SET DATA=CURRENT_DATE, USUARIO_NOME='isql', "
                                         "ORIGEM='ferramenta' WHERE CODIGO=1")));
    QVERIFY(!mCon.Execute(QStringLiteral("UPDATE CORTE_LIBERACAO SET DATA='2099-12-31', USUARIO_NOME='isql', "
                                         "ORIGEM='ferramenta' WHERE CODIGO=1")));
    QCOMPARE(corte(), QDate(2017, 9, 26));
}

/** A collection written with a date on or before the cut-off (an import by
 *  the databases' owner: a desk's is dated now) takes the cut-off back to the day before it, recorded as
 *  any change; a later one, or another history, leaves it. */
void tst_frmCorteLiberacao::historicoAnteriorRecuaOCorte()
{
    const int antes = alteracoes();
    // Kind 2 lies before the cut-off but is not a kind that moves it.
    QVERIFY(TestEnv::comoDono(mCon, QStringLiteral("INSERT INTO HISTORICO_DOACAO (HISTORICO, FUNCIONARIO, DOACAO, DATA) "
                                        "VALUES (2, 5, 7, '2016-01-10 08:00:00')")));
    // Kind 1 can move it, but 10/01/2018 is later than 26/09/2017, so there is nothing to take
    // back.
    QVERIFY(TestEnv::comoDono(mCon, QStringLiteral("INSERT INTO HISTORICO_DOACAO (HISTORICO, FUNCIONARIO, DOACAO, DATA) "
                                        "VALUES (1, 5, 1, '2018-01-10 08:00:00')")));
    QCOMPARE(corte(), QDate(2017, 9, 26));
    QCOMPARE(alteracoes(), antes);
    // Both conditions hold here, a kind that counts and a date before the cut-off: 10/05/2016
    // takes it back to 09/05/2016, in one recorded change.
    QVERIFY(TestEnv::comoDono(mCon, QStringLiteral("INSERT INTO HISTORICO_DOACAO (HISTORICO, FUNCIONARIO, DOACAO, DATA) "
                                        "VALUES (8, 5, 7, '2016-05-10 08:00:00')")));
    QCOMPARE(corte(), QDate(2016, 5, 9));
    QCOMPARE(alteracoes(), antes + 1);
    // No user made this change, so the record names the database as its author, and its origin
    // gives the date and the donation that caused it.
    QCOMPARE(mCon.scalar(QStringLiteral("SELECT USUARIO_NOME || ': ' || ORIGEM FROM CORTE_LIBERACAO_ALTERACAO "
                                        "ORDER BY CODIGO DESC ROWS 1"))
                 .toString(),
             QStringLiteral("banco de dados: coleta ou conferência da sorologia registrada em 10/05/2016 (doação 7)"));
    // 701, of donation 7, collected then: no longer spared.
    clsBolsa bolsa(&mCon);
    QVERIFY(!bolsa.MatchTransfusao(QStringLiteral("10/06/2024"), QStringLiteral("701"), 0));
}

/** Another workstation changed it while the question was open: the save,
 *  guarded by the value it asked about, is not made and says so. */
void tst_frmCorteLiberacao::outraEstacaoAlterouAntes()
{
    // A second connection to the same file plays the other workstation.
    DbConnection outra;
    QVERIFY(outra.open(TestEnv::embedded(mDir.filePath(QStringLiteral("Zelbo.fdb")))));
    QStringList textos;
    Mensagens::setHook([&](QMessageBox::Icon icone, const QString &, const QString &texto,
                           QMessageBox::StandardButtons) {
        textos << texto;
        // The other station writes only while the question is open, after the window has read
        // 26/09/2017 and before the yes arrives. The later notice just gets its Ok, without a
        // second write.
        if (icone != QMessageBox::Question)
            return QMessageBox::Ok;
        outra.Execute(QStringLiteral("UPDATE CORTE_LIBERACAO SET DATA='2015-01-01', USUARIO_NOME='outra', "
                                     "ORIGEM='outra estação' WHERE CODIGO=1"));
        return QMessageBox::Yes;
    });
    frmCorteLiberacao w(nullptr, &mCon);
    clica(w, QStringLiteral("31122016"));
    outra.close();
    // The question and then the notice that the date was changed elsewhere; no other box appears.
    QCOMPARE(textos.size(), 2);
    QVERIFY2(textos.last().startsWith(QStringLiteral("A data de corte da liberação foi alterada em outra estação")),
             qPrintable(textos.last()));
    QCOMPARE(corte(), QDate(2015, 1, 1));
    // After the refusal the window shows the date the other station stored, and not the one it had
    // read or the one typed.
    QCOMPARE(w.lblCorte->text(), QStringLiteral("01/01/2015"));
}

// Tries by plain SQL to get round the record: deleting the cut-off, adding a second one, changing
// it without a name, and altering or deleting recorded changes. Every attempt has to fail and
// leave the date as it was.
void tst_frmCorteLiberacao::naoSeApagaNemSeReescreve()
{
    QVERIFY(!mCon.Execute(QStringLiteral("DELETE FROM CORTE_LIBERACAO")));
    QVERIFY2(mCon.lastError().contains(QStringLiteral("não se apaga")), qPrintable(mCon.lastError()));
    QVERIFY(!mCon.Execute(QStringLiteral("INSERT INTO CORTE_LIBERACAO (CODIGO, DATA, USUARIO_NOME, ORIGEM) "
                                         "VALUES (2, '2010-01-01', 'isql', 'ferramenta')")));
    // Who changes it says so.
    QVERIFY(!mCon.Execute(QStringLiteral("UPDATE CORTE_LIBERACAO SET DATA='2016-01-01', USUARIO_NOME=NULL "
                                         "WHERE CODIGO=1")));
    QVERIFY(!mCon.Execute(QStringLiteral("UPDATE CORTE_LIBERACAO_ALTERACAO SET DEPOIS='2099-01-01'")));
    QVERIFY(!mCon.Execute(QStringLiteral("DELETE FROM CORTE_LIBERACAO_ALTERACAO")));
    QCOMPARE(corte(), QDate(2017, 9, 26));
    // None of this went through the window, so no box may have appeared.
    QVERIFY(mCaixas.caixas.isEmpty());
}

QTEST_MAIN(tst_frmCorteLiberacao)
#include "tst_frmCorteLiberacao.moc"
