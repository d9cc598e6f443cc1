/*
 * Tests the double check of a blood component before release, where two different employees
 * compare the bag with the register. Some tests call the static GravaConferencia directly; others
 * type into the window's boxes and save, and then read back with SQL what was stored. A successful
 * check writes the employee and date to BOLSA_ESTOQUE and a row to HISTORICO_DOACAO, both or
 * neither. The session is held in the globals gFuncionario and gPermissao, which the tests set to
 * act as one employee or another. Saves here are committed, so the checks and the history are
 * reset before every data row.
 */
#include "release/frmBolConferencia.h"

#include "tests/release/FakeFrame.h"
#include "tests/release/FixtureEtiqueta.h"
#include "tests/support/MessageLog.h"
#include "tests/support/TestEnv.h"

#include "platform/db/DbConnection.h"
#include "session/Permissao.h"
#include "session/RunState.h"

#include <QComboBox>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

// The boxes are addressed by index. On the first tab 0 is the label, 1 the component code, 9 the
// maker's code, 3 the lot, 4 the segment and 5 the component's name. On the second tab 6 is the
// label, 2 the code, 7 the segment and 10 the name.
class tst_frmBolConferencia : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void gravaConferencia_data();
    void gravaConferencia();
    void duasEstacoes();
    void historicoFalhaNaoDeixaConferencia();
    void mesmoFuncionarioRecusadoPeloBanco();
    void validaDados_data();
    void validaDados();
    void codigoDoFabricante_data();
    void codigoDoFabricante();
    void enterECodigoSemEnter();
    void etiquetaLida();
    void identificadorDoLeitor_data();
    void identificadorDoLeitor();
    void nomeDoComponenteDoInicio();
    void primeiraESegundaPelaJanela();
    void segundaDoMesmoFuncionarioAvisada();
    void carregadaSemConferenciaNaoMostraRespostas();
    void semConferenciaNaoMostraDiaNemFuncionario();
    void comandosPorDireitoEEstado();

private:
    void repoe();
    /** Types component 43's first check, as read off its bag, and saves it. */
    static void primeiraDe43(frmBolConferencia &w);
    int historicos(int codigo);
    QVariant valor(const QString &sql);
    static void direitos(bool primeira);

    QTemporaryDir mDir;
    // Filled in by the fixture, so that duasEstacoes can open a second connection to the same
    // database.
    QString mCaminho;
    DbConnection mCon;
    TestEnv::MessageLog mLog;
};

void tst_frmBolConferencia::initTestCase()
{
    QVERIFY(FixtureEtiqueta::abre(mCon, mDir.path(), &mCaminho));
}

void tst_frmBolConferencia::init()
{
    // Runs before the log starts capturing, so a test's message count covers what the test itself
    // provokes.
    repoe();
    direitos(true);
    // Employee 5 is also the one who made the first check of component 44. By default the session
    // can therefore not make the second check of 44.
    gFuncionario = 5;
    mLog.capture();
}

void tst_frmBolConferencia::cleanup()
{
    mLog.release();
}

void tst_frmBolConferencia::cleanupTestCase()
{
    gPermissao.reset();
    mCon.close();
}

void tst_frmBolConferencia::direitos(bool primeira)
{
    // A new object replaces the old one, so rights from an earlier call do not add up with these.
    gPermissao = std::make_unique<Permissao>();
    gPermissao->Add(QStringLiteral("Liberação"), true, true, true, true, true, QStringLiteral("mnuDadLibConfBolsa"));
    // Without this entry the window keeps its first-check frame disabled, as
    // primeiraESegundaPelaJanela shows after direitos(false).
    if (primeira)
        gPermissao->Add(QStringLiteral("1a"), false, false, true, false, false,
                        QStringLiteral("mnuDadLibLibPriConferencia"));
}

void tst_frmBolConferencia::repoe()
{
    // The history has to be empty because the tests count rows over the whole table, and
    // gravaConferencia reads DOACAO from it with no filter.
    QVERIFY(TestEnv::comoDono(mCon, QStringLiteral("DELETE FROM HISTORICO_DOACAO")));
    // 43 and 49 go back to having no check, while 44 below keeps its first one by employee 5 and
    // waits for the second. Component 42, which has both, is not changed by these tests and needs
    // no reset.
    QVERIFY(mCon.Execute(QStringLiteral("UPDATE BOLSA_ESTOQUE SET CONFERENCIA1=NULL, CONFERENCIA2=NULL, "
                                        "DATA_CONFERENCIA1=NULL, DATA_CONFERENCIA2=NULL WHERE CODIGO IN (43, 49)")));
    QVERIFY(mCon.Execute(QStringLiteral("UPDATE BOLSA_ESTOQUE SET CONFERENCIA1=5, CONFERENCIA2=NULL, "
                                        "DATA_CONFERENCIA2=NULL WHERE CODIGO=44")));
}

void tst_frmBolConferencia::primeiraDe43(frmBolConferencia &w)
{
    // Leaves the window on the tab it shows, so the caller must have the first tab open. The
    // values equal the fixture's register for the bag, whose maker's code is stored in mixed case.
    w.txtInput[0]->setText(QStringLiteral("10000000011"));
    w.txtInput[1]->setText(QStringLiteral("43"));
    w.txtInput[9]->setText(QStringLiteral("XYZ12345"));
    w.txtInput[3]->setText(QStringLiteral("L77"));
    w.txtInput[4]->setText(QStringLiteral("SEG1"));
    w.Salvar();
}

int tst_frmBolConferencia::historicos(int codigo)
{
    // Counts over all donations, not just the component's own. Code 19 is written for a first
    // check and 20 for a second.
    return valor(QStringLiteral("SELECT COUNT(*) FROM HISTORICO_DOACAO WHERE HISTORICO=%1").arg(codigo)).toInt();
}

QVariant tst_frmBolConferencia::valor(const QString &sql)
{
    return mCon.scalar(sql);
}

void tst_frmBolConferencia::gravaConferencia_data()
{
    QTest::addColumn<int>("conferencia");
    QTest::addColumn<QString>("codigo");
    QTest::addColumn<int>("funcionario");
    QTest::addColumn<bool>("direito");
    QTest::addColumn<QString>("mensagem");   // empty: saved
    // The component to watch, kept apart from the typed code because that code may not name one:
    // the last row types a label and watches 43.
    QTest::addColumn<int>("componente");
    QTest::newRow("primeira") << 1 << "43" << 5 << true << "" << 43;
    // Has an employee but lacks the right. The next row is the reverse, so the two conditions are
    // tested separately.
    QTest::newRow("primeira sem direito") << 1 << "43" << 5 << false
                                          << "O usuário não tem permissão para a primeira conferência!" << 43;
    QTest::newRow("sem funcionário") << 1 << "43" << 0 << true
                                     << "O usuário não está cadastrado como funcionário: a conferência não pode ser gravada!" << 43;
    // Employee 7 is used so that the refusal can come just from the check already being there, not
    // from who made it.
    QTest::newRow("primeira já feita") << 1 << "44" << 7 << true
                                       << "Primeira Conferência para o componente 44 já realizada!" << 44;
    // The rows for the second check pass false for the right, and one of them is saved: the flag
    // counts for the first check alone.
    QTest::newRow("segunda sem primeira") << 2 << "43" << 6 << false
                                          << "Primeira conferência para o componente 43 não realizada!" << 43;
    QTest::newRow("segunda pelo primeiro") << 2 << "44" << 5 << false
                                           << "A primeira conferência do componente 44 foi feita por este funcionário: a "
                                              "segunda conferência precisa ser feita por outro funcionário!" << 44;
    QTest::newRow("segunda") << 2 << "44" << 6 << false << "" << 44;
    // Uses an employee other than the first checker where possible, so the answer is that the
    // check exists and not that the employee is the wrong one.
    QTest::newRow("segunda já feita") << 2 << "42" << 7 << false
                                      << "Segunda Conferência para o componente 42 já realizada!" << 42;
    // An expired component is refused with its name and status word. The test compares just the
    // beginning of the message, so further lines may follow.
    QTest::newRow("vencida") << 1 << "45" << 7 << true << "CONCENTRADO DE PLAQUETAS [45]\n(VENCIDA)\n" << 45;
    QTest::newRow("sorologia aberta") << 1 << "49" << 5 << true
                                      << "CONCENTRADO DE HEMÁCIAS [49]\n(AGUARDANDO SOROLOGIA)\n" << 49;
    // 10000000011 is a label and too large for a 32-bit component code. It must be refused as a
    // code, not shortened or looked up as a label.
    QTest::newRow("etiqueta como código") << 1 << "10000000011" << 5 << true << "Código do componente incorreto!" << 43;
}

void tst_frmBolConferencia::gravaConferencia()
{
    QFETCH(int, conferencia);
    QFETCH(QString, codigo);
    QFETCH(int, funcionario);
    QFETCH(bool, direito);
    QFETCH(QString, mensagem);
    QFETCH(int, componente);
    // A column name cannot be bound as a parameter, so it is built into the query text. It comes
    // from this fixed pair and not from the row data.
    const QString coluna = conferencia == 1 ? QStringLiteral("CONFERENCIA1") : QStringLiteral("CONFERENCIA2");
    // Read before the call, because a refused save must leave the column as it was, which for 42
    // and 44 may be an employee rather than NULL.
    const QVariant antes = valor(QStringLiteral("SELECT %1 FROM BOLSA_ESTOQUE WHERE CODIGO=%2").arg(coluna).arg(componente));
    const bool ok = frmBolConferencia::GravaConferencia(&mCon, conferencia, codigo, funcionario, direito);
    const QVariant depois = valor(QStringLiteral("SELECT %1 FROM BOLSA_ESTOQUE WHERE CODIGO=%2").arg(coluna).arg(componente));
    if (mensagem.isEmpty()) {
        QVERIFY(ok);
        // value(0) is used instead of first() because on success the log is empty and has no first
        // entry.
        QVERIFY2(mLog.isEmpty(), qPrintable(mLog.value(0).text));
        QCOMPARE(depois.toInt(), funcionario);
        // Dated by the server, whatever day the desk's clock says.
        QCOMPARE(valor(QStringLiteral("SELECT DATA_%1 FROM BOLSA_ESTOQUE WHERE CODIGO=%2").arg(coluna).arg(componente)).toDate(),
                 valor(QStringLiteral("SELECT CURRENT_DATE FROM RDB$DATABASE")).toDate());
        QCOMPARE(historicos(conferencia == 1 ? 19 : 20), 1);
        // No filter is needed, since the history was emptied before the row and the save adds one
        // entry. Both saved components, 43 and 44, come from donation 1.
        QCOMPARE(valor(QStringLiteral("SELECT DOACAO FROM HISTORICO_DOACAO")).toInt(), 1);
    } else {
        QVERIFY(!ok);
        QCOMPARE(mLog.size(), 1);
        QVERIFY2(mLog.first().text.startsWith(mensagem), qPrintable(mLog.first().text));
        // A refusal must leave no trace: the column keeps its earlier value and neither kind of
        // history row exists.
        QCOMPARE(depois, antes);
        QCOMPARE(historicos(19) + historicos(20), 0);
    }
    // Saved or refused, the call must close the transaction it opened, or the next save on this
    // connection would start inside it.
    QVERIFY(!mCon.inTransaction());
}

void tst_frmBolConferencia::duasEstacoes()
{
    // Workstation B has read the state (Enter accepted the code) before A saves.
    DbConnection outra;
    QVERIFY(outra.open(TestEnv::embedded(mCaminho)));
    {
        // The window lives in an inner block so that it is destroyed before its connection is
        // closed.
        frmBolConferencia b(nullptr, &outra);
        gFuncionario = 7;
        b.txtInput[0]->setText(QStringLiteral("10000000011"));
        b.txtInput[1]->setText(QStringLiteral("43"));
        // Enter checks the code against the database while 43 still has no check. The empty log
        // shows that it was accepted.
        QTest::keyClick(b.txtInput[1], Qt::Key_Return);
        QVERIFY(mLog.isEmpty());
        b.txtInput[9]->setText(QStringLiteral("XYZ12345"));
        b.txtInput[3]->setText(QStringLiteral("L77"));
        b.txtInput[4]->setText(QStringLiteral("SEG1"));

        // Workstation A saves as employee 5 while B's window still holds the state it read
        // earlier.
        QVERIFY(frmBolConferencia::GravaConferencia(&mCon, 1, QStringLiteral("43"), 5, true));
        // The save must look at the state again and not rely on what Enter found. B gets the
        // "already made" message, and employee 5 and the single history row stand.
        b.Salvar();
        QCOMPARE(mLog.size(), 1);
        QCOMPARE(mLog.first().text, QStringLiteral("Primeira Conferência para o componente 43 já realizada!"));
    }
    outra.close();
    QCOMPARE(valor(QStringLiteral("SELECT CONFERENCIA1 FROM BOLSA_ESTOQUE WHERE CODIGO=43")).toInt(), 5);
    QCOMPARE(historicos(19), 1);
}

void tst_frmBolConferencia::historicoFalhaNaoDeixaConferencia()
{
    // The temporary constraint makes the history insert of a first check fail. The employee
    // already written to the component must then be undone with it.
    QVERIFY(TestEnv::comoDono(
        mCon, QStringLiteral("ALTER TABLE HISTORICO_DOACAO ADD CONSTRAINT CK_TESTE_HISTORICO CHECK (HISTORICO <> 19)")));
    const bool ok = frmBolConferencia::GravaConferencia(&mCon, 1, QStringLiteral("43"), 5, true);
    // Dropped before the result is looked at, because a failing QVERIFY returns at once and would
    // leave the constraint in place for the following tests.
    QVERIFY(TestEnv::comoDono(mCon, QStringLiteral("ALTER TABLE HISTORICO_DOACAO DROP CONSTRAINT CK_TESTE_HISTORICO")));
    QVERIFY(!ok);
    QCOMPARE(mLog.size(), 1);
    QCOMPARE(mLog.first().text, QStringLiteral("Não foi possível registrar o histórico!"));
    QVERIFY(valor(QStringLiteral("SELECT CONFERENCIA1 FROM BOLSA_ESTOQUE WHERE CODIGO=43")).isNull());
}

void tst_frmBolConferencia::mesmoFuncionarioRecusadoPeloBanco()
{
    // Goes past the window and its checks: the database itself refuses employee 5 for both checks
    // of 44. The update with employee 6 then succeeds, so the refusal is about the person and not
    // about the update.
    QVERIFY(!mCon.Execute(QStringLiteral("UPDATE BOLSA_ESTOQUE SET CONFERENCIA2=5 WHERE CODIGO=44")));
    QVERIFY(mCon.Execute(QStringLiteral("UPDATE BOLSA_ESTOQUE SET CONFERENCIA2=6 WHERE CODIGO=44")));
}

void tst_frmBolConferencia::validaDados_data()
{
    // 0 is the first check's tab and 1 the second's. ValidaDados() works on the tab being shown.
    QTest::addColumn<int>("aba");
    QTest::addColumn<QString>("codigo");
    QTest::addColumn<QString>("etiqueta");
    QTest::addColumn<QString>("fabricante");
    QTest::addColumn<QString>("lote");
    QTest::addColumn<QString>("segmento");
    QTest::addColumn<QString>("mensagem");
    // Letter case does not count: "xyz12345", "l77" and "Seg1" match a register that writes them
    // otherwise.
    QTest::newRow("confere") << 0 << "43" << "10000000011" << "xyz12345" << "l77" << "Seg1" << "";
    // A mismatch names the field, never what is stored: the checker reads
    // the bag, not the program.
    QTest::newRow("fabricante") << 0 << "43" << "10000000011" << "XYZ12346" << "L77" << "SEG1"
                                << "Código do Fabricante incorreto!";
    QTest::newRow("lote") << 0 << "43" << "10000000011" << "XYZ12345" << "L78" << "SEG1"
                          << "Lote do Fabricante incorreto!";
    QTest::newRow("segmento") << 0 << "43" << "10000000011" << "XYZ12345" << "L77" << "SEG2"
                              << "O Segmento da bolsa está incorreto!";
    QTest::newRow("fabricante, lote e segmento") << 0 << "43" << "10000000011" << "XYZ12346" << "L78" << "SEG2"
                                                 << "Código do Fabricante incorreto!\nLote do Fabricante incorreto!\n"
                                                    "O Segmento da bolsa está incorreto!";
    // An apheresis component is accepted with the segment "X", which matches nothing: the segment
    // is not compared for it.
    QTest::newRow("aférese sem segmento") << 0 << "48" << "10000000044" << "XYZ12345" << "L77" << "X" << "";
    QTest::newRow("etiqueta") << 0 << "43" << "10000000012" << "XYZ12345" << "L77" << "SEG1"
                              << "Número da Etiqueta do SUS incorreto!";
    // Mismatches are gathered into one message, one line each, in the order label, maker's code,
    // lot, segment.
    QTest::newRow("etiqueta e lote") << 0 << "43" << "10000000012" << "XYZ12345" << "L78" << "SEG1"
                                     << "Número da Etiqueta do SUS incorreto!\nLote do Fabricante incorreto!";
    // A code that is not a number ends the validation at once. The maker's boxes are empty too,
    // but there is no component to compare them with, so they are not mentioned.
    QTest::newRow("código") << 0 << "4x3" << "10000000011" << "" << "" << "" << "Código do componente incorreto!";
    QTest::newRow("segunda etiqueta") << 1 << "44" << "10000000099" << "" << "" << ""
                                      << "Número da Etiqueta do SUS incorreto!";
    // The second check compares just the label and the code, so empty maker, lot and segment boxes
    // do not count against it.
    QTest::newRow("segunda confere") << 1 << "44" << "10000000011" << "" << "" << "" << "";
}

void tst_frmBolConferencia::validaDados()
{
    QFETCH(int, aba);
    QFETCH(QString, codigo);
    QFETCH(QString, etiqueta);
    QFETCH(QString, fabricante);
    QFETCH(QString, lote);
    QFETCH(QString, segmento);
    QFETCH(QString, mensagem);
    frmBolConferencia w(nullptr, &mCon);
    w.sstConferencia->setCurrentIndex(aba);
    // Each tab has its own label and code boxes: 0 and 1 on the first, 6 and 2 on the second.
    w.txtInput[aba == 0 ? 0 : 6]->setText(etiqueta);
    w.txtInput[aba == 0 ? 1 : 2]->setText(codigo);
    w.txtInput[9]->setText(fabricante);
    w.txtInput[3]->setText(lote);
    w.txtInput[4]->setText(segmento);
    // The result and the message must agree: true with an empty log, or false with an error box.
    QCOMPARE(w.ValidaDados(), mensagem.isEmpty());
    QCOMPARE(mLog.isEmpty() ? QString() : mLog.first().text, mensagem);
    if (!mensagem.isEmpty())
        QCOMPARE(mLog.first().icon, QMessageBox::Critical);
}

void tst_frmBolConferencia::codigoDoFabricante_data()
{
    QTest::addColumn<QString>("guardado");
    QTest::addColumn<QString>("lido");
    QTest::addColumn<bool>("confere");
    // 9991 and 7891 share their last two digits. The row fails if just the tail of the code is
    // compared.
    QTest::newRow("quatro caracteres, outro") << "7891" << "9991" << false;
    QTest::newRow("quatro caracteres") << "7891" << "7891" << true;
    QTest::newRow("outro nos três primeiros") << "XYZ12345" << "ABC12345" << false;
    // "12345" is the stored code without its first three characters. Nothing but a scanner's
    // identifier may be left off.
    QTest::newRow("sem o início") << "XYZ12345" << "12345" << false;
    // "78910" begins with the stored "7891", so a comparison of the beginning alone would wrongly
    // accept it.
    QTest::newRow("com mais no fim") << "7891" << "78910" << false;
    // A barcode reader may send its symbology identifier ("]" and two
    // characters) before the code, into the box or into the register.
    QTest::newRow("lido com identificador") << "7891" << "]C17891" << true;
    QTest::newRow("lido com identificador em minúsculas") << "xyz12345" << "]d2XYZ12345" << true;
    QTest::newRow("lido com identificador, outro") << "7891" << "]C19991" << false;
    // The identifier is dropped from the stored side as well: "]E07891" becomes "7891" and equals
    // what was typed.
    QTest::newRow("guardado com identificador") << "]E07891" << "7891" << true;
    QTest::newRow("guardado com identificador, outro") << "]E07891" << "9991" << false;
    QTest::newRow("os dois com identificador") << "]E07891" << "]C17891" << true;
    // Once "]C1" is set aside nothing is left, and an empty reading must not match the stored
    // code.
    QTest::newRow("só o identificador") << "7891" << "]C1" << false;
}

/** The first check compares the maker's code typed or read off the bag with
 *  the bag register's, whole. */
void tst_frmBolConferencia::codigoDoFabricante()
{
    QFETCH(QString, guardado);
    QFETCH(QString, lido);
    QFETCH(bool, confere);
    // Bag 1 is the register entry behind component 43, so changing it changes what the first check
    // compares with.
    QVERIFY(mCon.Execute(QStringLiteral("UPDATE BOLSA SET FABRICANTE_CODIGO=? WHERE CODIGO=1"), {guardado}));
    // init() resets the checks but not the bag, so the guard puts the maker's code back even when
    // a comparison below fails. Later tests type XYZ12345 and depend on it.
    const auto repoe = qScopeGuard([this] {
        mCon.Execute(QStringLiteral("UPDATE BOLSA SET FABRICANTE_CODIGO='xyZ12345' WHERE CODIGO=1"));
    });
    frmBolConferencia w(nullptr, &mCon);
    w.txtInput[0]->setText(QStringLiteral("10000000011"));
    w.txtInput[1]->setText(QStringLiteral("43"));
    w.txtInput[9]->setText(lido);
    w.txtInput[3]->setText(QStringLiteral("L77"));
    w.txtInput[4]->setText(QStringLiteral("SEG1"));
    w.Salvar();
    if (confere) {
        QVERIFY2(mLog.isEmpty(), qPrintable(mLog.value(0).text));
        QCOMPARE(valor(QStringLiteral("SELECT CONFERENCIA1 FROM BOLSA_ESTOQUE WHERE CODIGO=43")).toInt(), 5);
    } else {
        QCOMPARE(mLog.size(), 1);
        QCOMPARE(mLog.first().text, QStringLiteral("Código do Fabricante incorreto!"));
        QVERIFY(valor(QStringLiteral("SELECT CONFERENCIA1 FROM BOLSA_ESTOQUE WHERE CODIGO=43")).isNull());
        // The refused check leaves no history either, so a wrong code read off a bag is not
        // recorded as a check made.
        QCOMPARE(historicos(19), 0);
    }
}

void tst_frmBolConferencia::enterECodigoSemEnter()
{
    frmBolConferencia w(nullptr, &mCon);
    // The second tab with the session still on employee 5, who made the first check of 44.
    w.sstConferencia->setCurrentIndex(1);
    // Enter refuses the first checker at once and empties the box ...
    w.txtInput[6]->setText(QStringLiteral("10000000011"));
    w.txtInput[2]->setText(QStringLiteral("44"));
    QTest::keyClick(w.txtInput[2], Qt::Key_Return);
    QCOMPARE(mLog.size(), 1);
    QCOMPARE(mLog.first().text, QStringLiteral("A primeira conferência do componente 44 foi feita por este funcionário: a "
                                               "segunda conferência precisa ser feita por outro funcionário!"));
    QCOMPARE(w.txtInput[2]->text(), QString());
    // ... and a code typed without Enter meets the same rule in the save.
    w.txtInput[2]->setText(QStringLiteral("44"));
    w.Salvar();
    // The count goes on from the message Enter raised. The second one comes from the save alone,
    // since the code was typed again without Enter.
    QCOMPARE(mLog.size(), 2);
    QCOMPARE(mLog.last().text, mLog.first().text);
    QVERIFY(valor(QStringLiteral("SELECT CONFERENCIA2 FROM BOLSA_ESTOQUE WHERE CODIGO=44")).isNull());

    // An accepted code shows its description; the segment, which the first
    // check types from the bag, is shown by neither tab before it is made.
    w.sstConferencia->setCurrentIndex(0);
    // Still 2 messages after this: 43 has no first check yet, so employee 5 may take it.
    w.txtInput[1]->setText(QStringLiteral("43"));
    QTest::keyClick(w.txtInput[1], Qt::Key_Return);
    QCOMPARE(mLog.size(), 2);
    QCOMPARE(w.txtInput[5]->text(), QStringLiteral("PLASMA FRESCO CONGELADO"));
    QCOMPARE(w.txtInput[4]->text(), QString());
    QCOMPARE(w.txtInput[7]->text(), QString());
    // Other boxes turn upper case on Enter.
    w.txtInput[3]->setText(QStringLiteral("l77"));
    // The lot is just turned to upper case on Enter, while the code box above also looked its
    // value up.
    QTest::keyClick(w.txtInput[3], Qt::Key_Return);
    QCOMPARE(w.txtInput[3]->text(), QStringLiteral("L77"));
}

void tst_frmBolConferencia::etiquetaLida()
{
    frmBolConferencia w(nullptr, &mCon);
    w.show();
    w.activateWindow();
    // Focus moves reach the boxes only in an active window, and the label is tidied when its box
    // loses focus.
    QVERIFY(QTest::qWaitForWindowActive(&w));
    // What stands before the label is dropped whatever its length: three characters in the first
    // reading, one in the second, and 10000000011 remains in both.
    for (const QString &lida : {QStringLiteral("ABC10000000011"), QStringLiteral("X10000000011")}) {
        w.txtInput[0]->setFocus();
        w.txtInput[0]->setText(lida);
        w.txtInput[1]->setFocus();
        QCOMPARE(w.txtInput[0]->text(), QStringLiteral("10000000011"));
    }
}

void tst_frmBolConferencia::identificadorDoLeitor_data()
{
    QTest::addColumn<int>("caixa");
    QTest::addColumn<QString>("lido");
    QTest::addColumn<bool>("enter");
    QTest::addColumn<QString>("mensagem");   // empty: the check is saved
    // The identifier is "]" and two characters, so "]C143" reads as component 43 and not as 143.
    QTest::newRow("componente") << 1 << "]C143" << true << "";
    // Without Enter the box still holds the identifier at the save, which must then set it aside
    // by itself.
    QTest::newRow("componente sem Enter") << 1 << "]C143" << false << "";
    QTest::newRow("etiqueta") << 0 << "]C110000000011" << true << "";
    QTest::newRow("fabricante") << 9 << "]C1XYZ12345" << true << "";
    QTest::newRow("lote") << 3 << "]C1L77" << true << "";
    // Both the identifier and the lot are in lower case: "]e0l77" leaves "l77", which matches L77.
    QTest::newRow("lote sem Enter") << 3 << "]e0l77" << false << "";
    QTest::newRow("segmento") << 4 << "]A0SEG1" << true << "";
    // What finds nothing names the box it was read into.
    QTest::newRow("componente inexistente") << 1 << "]C12214" << true
                                            << "Número do Componente Sanguíneo inválido ou inexistente!";
    // The reading leaves 2214, which no component has. The save must name the component box, as
    // Enter does in the row before.
    QTest::newRow("componente inexistente sem Enter") << 1 << "]C12214" << false
                                                      << "Número do Componente Sanguíneo inválido ou inexistente!";
}

/** A barcode reader's symbology identifier ("]C1") before what it reads is
 *  set aside in every box of the first check. */
void tst_frmBolConferencia::identificadorDoLeitor()
{
    QFETCH(int, caixa);
    QFETCH(QString, lido);
    QFETCH(bool, enter);
    QFETCH(QString, mensagem);
    frmBolConferencia w(nullptr, &mCon);
    const QMap<int, QString> bolsa = {{0, "10000000011"}, {1, "43"}, {9, "XYZ12345"}, {3, "L77"}, {4, "SEG1"}};
    // Fills every box correctly except the one under test, which gets the raw reading, so a
    // failure can be traced to that box.
    for (auto it = bolsa.cbegin(); it != bolsa.cend(); ++it)
        w.txtInput[it.key()]->setText(it.key() == caixa ? lido : it.value());
    if (enter) {
        QTest::keyClick(w.txtInput[caixa], Qt::Key_Return);
        if (mensagem.isEmpty())
            QCOMPARE(w.txtInput[caixa]->text(), bolsa.value(caixa));
    }
    // When Enter has already refused the reading, saving would add a second message. The save runs
    // just when nothing has been reported yet.
    if (mLog.isEmpty())
        w.Salvar();
    QCOMPARE(mLog.isEmpty() ? QString() : mLog.first().text, mensagem);
    // NULL reads as 0 through toInt(), so 0 means that no check was stored and 5 that the
    // session's employee made it.
    QCOMPARE(valor(QStringLiteral("SELECT CONFERENCIA1 FROM BOLSA_ESTOQUE WHERE CODIGO=43")).toInt(),
             mensagem.isEmpty() ? 5 : 0);
}

/** A name longer than its box shows its start, typed in or loaded. */
void tst_frmBolConferencia::nomeDoComponenteDoInicio()
{
    frmBolConferencia w(nullptr, &mCon);
    w.show();
    w.txtInput[1]->setText(QStringLiteral("43"));
    QTest::keyClick(w.txtInput[1], Qt::Key_Return);
    QCOMPARE(w.txtInput[5]->text(), QStringLiteral("PLASMA FRESCO CONGELADO"));
    // A line edit scrolls to keep its cursor in view, so a cursor at 0 is what shows the start of
    // a long name.
    QCOMPARE(w.txtInput[5]->cursorPosition(), 0);
    // Loads 43 on both tabs, so the name appears in boxes 5 and 10 and each must start at its
    // first character.
    w.CarregaBolsa(43, 43, 43);
    for (int caixa : {5, 10}) {
        QCOMPARE(w.txtInput[caixa]->text(), QStringLiteral("PLASMA FRESCO CONGELADO"));
        QCOMPARE(w.txtInput[caixa]->cursorPosition(), 0);
    }
}

void tst_frmBolConferencia::primeiraESegundaPelaJanela()
{
    frmBolConferencia w(nullptr, &mCon);
    QVERIFY(w.fraPrimeira->isEnabled());
    primeiraDe43(w);
    QVERIFY2(mLog.isEmpty(), qPrintable(mLog.value(0).text));
    QCOMPARE(w.componente(), 43);
    // After the save both frames are off: the first check is done, and employee 5 may not make the
    // second.
    QVERIFY(!w.fraPrimeira->isEnabled());
    QVERIFY(!w.fraSegunda->isEnabled());
    // The day shown must be the server's, the same one stored with the check, and not that of the
    // desk's clock.
    QCOMPARE(w.txtCampo[0]->text(), valor(QStringLiteral("SELECT CURRENT_DATE FROM RDB$DATABASE"))
                                        .toDate()
                                        .toString(QStringLiteral("dd/MM/yyyy")));
    QCOMPARE(w.dcbFuncionario1->currentText(), QStringLiteral("ANA PRIMEIRA"));

    // The new employee and rights are set before Novo(), which is when the window works out again
    // which frames are enabled.
    gFuncionario = 6;
    direitos(false);
    w.Novo();
    // Employee 6 lacks the first-check right but may still make the second, so just that frame
    // opens.
    QVERIFY(!w.fraPrimeira->isEnabled());
    QVERIFY(w.fraSegunda->isEnabled());
    w.sstConferencia->setCurrentIndex(1);
    w.txtInput[6]->setText(QStringLiteral("10000000011"));
    w.txtInput[2]->setText(QStringLiteral("43"));
    w.Salvar();
    QVERIFY2(mLog.isEmpty(), qPrintable(mLog.value(0).text));
    QCOMPARE(valor(QStringLiteral("SELECT CONFERENCIA2 FROM BOLSA_ESTOQUE WHERE CODIGO=43")).toInt(), 6);
    QCOMPARE(w.dcbFuncionario2->currentText(), QStringLiteral("BIA SEGUNDA"));
    // One history row for each check: making the second must not write the first again.
    QCOMPARE(historicos(19), 1);
    QCOMPARE(historicos(20), 1);
}

/** After his first check the same employee turns to the second: the window
 *  says at once that it needs another one, as the database would refuse
 *  it, instead of leaving its save off without a word. */
void tst_frmBolConferencia::segundaDoMesmoFuncionarioAvisada()
{
    frmBolConferencia w(nullptr, &mCon);
    primeiraDe43(w);
    QVERIFY2(mLog.isEmpty(), qPrintable(mLog.value(0).text));
    // Switching to the second tab is what triggers the warning, with no code typed and no save
    // attempted.
    w.sstConferencia->setCurrentIndex(1);
    QCOMPARE(mLog.size(), 1);
    QCOMPARE(mLog.first().text, QStringLiteral("A primeira conferência do componente 43 foi feita por este funcionário: "
                                               "a segunda conferência precisa ser feita por outro funcionário!"));
    // Back and forth again: said each time the tab is shown.
    w.sstConferencia->setCurrentIndex(0);
    // The tab has to be left first, because selecting the tab already shown emits no change
    // signal.
    w.sstConferencia->setCurrentIndex(1);
    QCOMPARE(mLog.size(), 2);
    // Another employee's component, or the same one for another employee,
    // is not refused.
    gFuncionario = 6;
    w.sstConferencia->setCurrentIndex(0);
    w.sstConferencia->setCurrentIndex(1);
    QCOMPARE(mLog.size(), 2);
    // Showing the tab warns or stays silent but stores nothing in either case.
    QVERIFY(valor(QStringLiteral("SELECT CONFERENCIA2 FROM BOLSA_ESTOQUE WHERE CODIGO=43")).isNull());
}

/** A component loaded (Abrir) before a check shows none of what that check
 *  types from the bag; once made, the check shows what it confirmed. */
void tst_frmBolConferencia::carregadaSemConferenciaNaoMostraRespostas()
{
    frmBolConferencia w(nullptr, &mCon);
    w.CarregaBolsa(43, -1, -1);
    // These are the boxes whose content a checker must read off the bag. Showing the stored values
    // would let a check be made by copying them.
    for (int caixa : {0, 9, 3, 4, 6, 7})
        QVERIFY2(w.txtInput[caixa]->text().isEmpty(), qPrintable(QString::number(caixa)));
    QCOMPARE(w.txtInput[5]->text(), QStringLiteral("PLASMA FRESCO CONGELADO"));
    // 44 has its first check: its answers show, the second's label does not.
    w.CarregaBolsa(44, -1, -1);
    QCOMPARE(w.txtInput[0]->text(), QStringLiteral("10000000011"));
    QCOMPARE(w.txtInput[9]->text(), QStringLiteral("XYZ12345"));
    QCOMPARE(w.txtInput[3]->text(), QStringLiteral("L77"));
    QCOMPARE(w.txtInput[4]->text(), QStringLiteral("SEG1"));
    // The segment on the second tab is shown as soon as the first check exists, while its label
    // box stays empty because the second check types that one.
    QCOMPARE(w.txtInput[7]->text(), QStringLiteral("SEG1"));
    QCOMPARE(w.txtInput[6]->text(), QString());
    QVERIFY2(mLog.isEmpty(), qPrintable(mLog.value(0).text));
}

// Before a check is made its day and its checker are not shown: the new
// window's boxes say who and when will be recorded, and a bag whose first
// check's day was stored without its checker shows neither.
void tst_frmBolConferencia::semConferenciaNaoMostraDiaNemFuncionario()
{
    const auto volta = qScopeGuard([this] {
        mCon.Execute(QStringLiteral("UPDATE BOLSA_ESTOQUE SET DATA_CONFERENCIA1=NULL, DATA_CONFERENCIA2=NULL "
                                    "WHERE CODIGO=43"));
    });
    // Employee 0 stands for no checker, as NULL does. A date stored beside it must not make the
    // window treat the check as made.
    QVERIFY(mCon.Execute(QStringLiteral("UPDATE BOLSA_ESTOQUE SET CONFERENCIA1=0, DATA_CONFERENCIA1='2024-06-09', "
                                        "CONFERENCIA2=0, DATA_CONFERENCIA2='2024-06-09' WHERE CODIGO=43")));
    frmBolConferencia w(nullptr, &mCon);
    // The argument names the state being looked at, so a failure tells whether the new window or
    // the loaded component was wrong.
    const auto vazios = [&w](const char *quando) {
        for (int i = 0; i < 2; ++i) {
            QVERIFY2(w.txtCampo[i]->text().isEmpty(), quando);
            // The hint keeps the empty box from looking like missing data: it has to be there
            // whenever no date is shown.
            QVERIFY2(!w.txtCampo[i]->placeholderText().isEmpty(), quando);
        }
        for (QComboBox *c : {w.dcbFuncionario1, w.dcbFuncionario2}) {
            QVERIFY2(c->currentText().isEmpty(), quando);
            QCOMPARE(c->placeholderText(), QStringLiteral("(quem gravar a conferência)"));
        }
    };
    vazios("nova");
    w.CarregaBolsa(43, -1, -1);
    vazios("43");
    // 44's first check was made (a site's past, its day kept as imported):
    // its day and checker show.
    {
        // Lives just in this block, so imported dates are accepted for this one update and no
        // longer when the window loads 44.
        const TestEnv::DatasImportadas importadas(mCon);
        QVERIFY(importadas.ok());
        QVERIFY(mCon.Execute(QStringLiteral("UPDATE BOLSA_ESTOQUE SET DATA_CONFERENCIA1='2024-06-09' WHERE CODIGO=44")));
    }
    w.CarregaBolsa(44, -1, -1);
    // The stored 2024-06-09 is shown as day, month and year, next to the name of employee 5.
    QCOMPARE(w.txtCampo[0]->text(), QStringLiteral("09/06/2024"));
    QCOMPARE(w.dcbFuncionario1->currentText(), QStringLiteral("ANA PRIMEIRA"));
    QVERIFY(w.txtCampo[1]->text().isEmpty());
    QVERIFY(w.dcbFuncionario2->currentText().isEmpty());
    QVERIFY2(mLog.isEmpty(), qPrintable(mLog.value(0).text));
}

void tst_frmBolConferencia::comandosPorDireitoEEstado()
{
    // Created before the window, which sets the state of the frame's buttons and menu items as it
    // opens.
    FakeFrame frame;
    frame.pdf = mDir.filePath(QStringLiteral("conferencia.pdf"));
    gPermissao = std::make_unique<Permissao>();
    // Without the "A" right Save stays off, even though the first-check right on the next line is
    // granted.
    gPermissao->Add(QStringLiteral("Liberação"), false, false, true, true, false, QStringLiteral("mnuDadLibConfBolsa"));
    gPermissao->Add(QStringLiteral("1a"), false, false, true, false, false, QStringLiteral("mnuDadLibLibPriConferencia"));
    frmBolConferencia w(nullptr, &mCon);
    QVERIFY(!frame.Botao(QStringLiteral("botSalvar"))->isEnabled());   // no "A"
    direitos(true);
    // Rights are looked at again on Novo(), so replacing gPermissao alone would not enable the
    // button.
    w.Novo();
    QVERIFY(frame.Botao(QStringLiteral("botSalvar"))->isEnabled());
    QVERIFY(!frame.Item(QStringLiteral("mnuArqImprimir"))->isEnabled());   // nothing loaded

    // Saving turns the commands round: Save goes off because the check is done, and Print comes on
    // because a component is now loaded.
    primeiraDe43(w);
    QVERIFY(!frame.Botao(QStringLiteral("botSalvar"))->isEnabled());
    QVERIFY(!frame.Item(QStringLiteral("mnuArqSalvar"))->isEnabled());
    QVERIFY(frame.Item(QStringLiteral("mnuArqImprimir"))->isEnabled());
    // One check is not a release: the label refuses it.
    w.Imprimir(true);
    QCOMPARE(mLog.size(), 1);
    QVERIFY(mLog.first().text.startsWith(QStringLiteral("Etiqueta não impressa")));
    // No print dialog may open: the refusal has to come before the user is asked for a printer.
    QCOMPARE(frame.dialogos, 0);
}

// The window under test needs a widget application, which this macro sets up before running the
// slots.
QTEST_MAIN(tst_frmBolConferencia)
#include "tst_frmBolConferencia.moc"
