/*
 * Tests a group of registers in two ways. The common cycle is driven by a table: registros()
 * describes each register by its menu item, table, column, filling function, expected stored form,
 * search key and listing title, and TestEnv::cicloDeVida runs one entry at a time. The other tests
 * open a window and check what is particular to it, through the recorded message boxes, direct
 * queries and the text of the printouts. They share one session whose rows last from test to test,
 * and Qt Test runs them in the order declared, so the deletions some of them make are seen by
 * those that follow.
 */
#include "app/WindowRegistry.h"
#include "controls/DataCombo.h"
#include "controls/DataSource.h"
#include "registers/RegrasRestricao.h"
#include "registers/frmExame.h"
#include "registers/frmGruQuestao.h"
#include "registers/frmLoteInsumo.h"
#include "registers/frmQuestao.h"
#include "registers/frmRestricao.h"
#include "registers/frmTipSanguineo.h"
#include "tests/support/RegisterDriver.h"
#include "tests/support/TestEnv.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>

#include <functional>

using TestEnv::SessaoDeTeste;

namespace {

// Matches the start of the item's text without regard to case and takes the first hit, so "NEG"
// also finds a longer item beginning with it. When nothing matches, QVERIFY2 records the failure
// but returns only from this helper; the caller goes on with the old choice.
void escolhe(QComboBox *combo, const QString &texto)
{
    const int i = combo->findText(texto, Qt::MatchStartsWith);
    QVERIFY2(i >= 0, qPrintable(texto));
    combo->setCurrentIndex(i);
}

// Focus first, then text, so the box left behind is already filled when the focus moves on.
void digita(QLineEdit *caixa, const QString &texto)
{
    caixa->setFocus();
    caixa->setText(texto);
}

/** How the life-cycle test fills one register: where the distinguishing
 *  text goes, the column it is stored in, in what form, its search key and
 *  the listing's title. */
using Registro = TestEnv::CicloDeRegistro;

// For registers that must store the text exactly as entered.
QString comoDigitado(const QString &t) { return t; }
// Ignores its argument: the search key is the same whatever text was entered, and it is in
// capitals.
QString zulu(const QString &) { return QStringLiteral("ZULU CICLO"); }

// Shared by the five batch registers. The distinguishing text goes to box 2, which is stored in
// FABRICANTE_LOTE; the rest are plain valid values. The cast to a reference throws std::bad_cast
// for a window of another class, so a wrong menu item cannot go unnoticed.
void preencheLote(RegisterWindow &janela, const QString &texto)
{
    auto &w = dynamic_cast<frmLoteInsumo &>(janela);
    digita(w.txtCampo(0), QStringLiteral("C1"));
    digita(w.txtCampo(1), QStringLiteral("Fabricante"));
    digita(w.txtCampo(2), texto);
    digita(w.txtMesAno, QStringLiteral("05/2024"));
    digita(w.mskCampo, QStringLiteral("01/06/2027"));
    // The bag gets three more entries: its type, the anticoagulant and the volume.
    if (w.tipo() == frmLoteInsumo::Tipo::Bolsa) {
        escolhe(w.dbcCampo, QStringLiteral("Tripla"));
        digita(w.txtCampo(3), QStringLiteral("CPDA-1"));
        digita(w.txtCampo(5), QStringLiteral("63"));
    }
    // The rule of the box with the focus applies at the save.
    w.txtCampo(2)->setFocus();
}

// Builds the list anew at each call. cicloDeVida_data and cicloDeVida call it separately and are
// linked only by the position in it, so the order must not depend on anything that changes between
// calls.
QList<Registro> registros()
{
    QList<Registro> lista;
    const std::pair<const char *, const char *> lotes[] = {
        {"mnuParColAntCoagulante", "ANTI_COAGULANTE"}, {"mnuParColSolFisiologica", "SOLUCAO_FISIOLOGICA"},
        {"mnuParColAgulha", "AGULHA"}, {"mnuParTriBolsa", "BOLSA"}};
    // Runs parallel to lotes: title i belongs to register i. A register added to one array needs
    // its entry in the other and a higher bound in the loop, which is written as 4. These titles
    // hold accented letters, hence fromUtf8 where the menu items and tables can use fromLatin1.
    const char *const plurais[] = {"Anticoagulantes", "Soluções Fisiológicas", "Agulhas", "Bolsas"};
    for (int i = 0; i < 4; ++i)
        lista.append({QString::fromLatin1(lotes[i].first), QString::fromLatin1(lotes[i].second),
                      QStringLiteral("FABRICANTE_LOTE"), preencheLote, comoDigitado, zulu,
                      QStringLiteral("Lista de ") + QString::fromUtf8(plurais[i])});
    // Kept out of the loop because this register stores its text in capitals, so the expected form
    // is toUpper() and not the text as entered.
    lista.append({QStringLiteral("mnuParTraFiltro"), QStringLiteral("FILTRO"), QStringLiteral("FABRICANTE_LOTE"),
                  preencheLote, [](const QString &t) { return t.toUpper(); }, zulu,
                  QStringLiteral("Lista de Filtros")});
    // This row is found by its rule name and not by the entered text, so the search key is the
    // constant TEMPERATURA. The name is free because initTestCase deletes the rule of that name.
    lista.append({QStringLiteral("mnuParRestricoes"), QStringLiteral("RESTRICAO"), QStringLiteral("MENSAGEM"),
                  [](RegisterWindow &janela, const QString &texto) {
                      auto &w = dynamic_cast<frmRestricao &>(janela);
                      escolhe(w.cboVariavel, QStringLiteral("TEMPERATURA"));
                      escolhe(w.dacCampo[1], QStringLiteral(">"));
                      digita(w.txtCampo(1), QStringLiteral("37,5"));
                      escolhe(w.dacCampo[0], QStringLiteral("Temperatura elevada"));
                      digita(w.txtCampo(2), texto);
                  },
                  &RegisterWindow::nomeProprio, [](const QString &) { return QStringLiteral("TEMPERATURA"); },
                  QStringLiteral("Lista de Restrições")});
    lista.append({QStringLiteral("mnuParTriGruQuestao"), QStringLiteral("GRUPO_QUESTIONARIO"), QStringLiteral("TITULO"),
                  [](RegisterWindow &janela, const QString &texto) {
                      auto &w = dynamic_cast<frmGruQuestao &>(janela);
                      digita(w.txtCampo(0), QStringLiteral("9"));
                      digita(w.txtCampo(1), texto);
                      escolhe(w.dbcCampo, QStringLiteral("Ativo"));
                  },
                  comoDigitado, zulu, QStringLiteral("Lista de Questões da Entrevista")});
    // Depends on the group "Grupo base" that initTestCase inserts; without it the first choice
    // would fail. The question is a multi-line box, so its text is set directly and not through
    // digita.
    lista.append({QStringLiteral("mnuParTriQuestao"), QStringLiteral("QUESTIONARIO"), QStringLiteral("QUESTAO"),
                  [](RegisterWindow &janela, const QString &texto) {
                      auto &w = dynamic_cast<frmQuestao &>(janela);
                      escolhe(w.dcbCampo[0], QStringLiteral("Grupo base"));
                      escolhe(w.dcbCampo[1], QStringLiteral("Ativo"));
                      digita(w.txtCampo(0), QStringLiteral("1"));
                      w.txtQuestao->setPlainText(texto);
                      escolhe(w.dcbCampo[3], QStringLiteral("Sim"));
                  },
                  comoDigitado, zulu, QStringLiteral("Lista de Questões da Entrevista")});
    lista.append({QStringLiteral("mnuParSorExame"), QStringLiteral("EXAME"), QStringLiteral("DESCRICAO"),
                  [](RegisterWindow &janela, const QString &texto) {
                      auto &w = dynamic_cast<frmExame &>(janela);
                      digita(w.txtCampo(3), QStringLiteral("30"));
                      // Entered after the order so that the focus rests on the description when
                      // the filling ends.
                      digita(w.txtCampo(0), texto);
                      escolhe(w.dcbConclusao, QStringLiteral("NEG"));
                  },
                  comoDigitado, zulu, QStringLiteral("Lista de Exames")});
    lista.append({QStringLiteral("mnuDadCadFuncionario"), QStringLiteral("FUNCIONARIO"), QStringLiteral("NOME"),
                  [](RegisterWindow &w, const QString &texto) {
                      digita(w.txtCampo(0), texto);
                      // This filler works on the base class, so the masked box is reached by its
                      // object name.
                      w.findChild<QLineEdit *>(QStringLiteral("mskCampo"))->setText(QStringLiteral("321"));
                  },
                  &RegisterWindow::nomeProprio, zulu, QStringLiteral("Listagem de Funcionários")});
    lista.append({QStringLiteral("mnuParDoaTipSanguineo"), QStringLiteral("TIPO_SANGUINEO"), QStringLiteral("CODIGO_SHT"),
                  [](RegisterWindow &janela, const QString &texto) {
                      auto &w = dynamic_cast<frmTipSanguineo &>(janela);
                      // Only the last eight characters are entered, trimmed in case the cut falls
                      // on a space: "ZULU CICLO" would give "LU CICLO". The two lambdas further
                      // down repeat the same cut for the stored form and the search key, so the
                      // three must change together.
                      digita(w.txtCampo(0), texto.right(8).trimmed());
                      escolhe(w.dbcCampo[0], QStringLiteral("A"));
                      // Group and factor must form a pair not yet stored, since a repeated pair is
                      // refused, as tipoDuplicado shows.
                      escolhe(w.dbcCampo[1], QStringLiteral("NR"));
                      w.txtCompatibilidade->setPlainText(QStringLiteral("Compatibilidades: 02-21/11"));
                  },
                  [](const QString &t) { return t.right(8).trimmed(); },
                  [](const QString &t) { return t.right(8).trimmed().toUpper(); },
                  QStringLiteral("Lista de Tipos Sanguíneos")});
    return lista;
}

// Returns the base class; tests that need a register's own boxes cast the result and check it, as
// the cast gives null for a window of another class.
RegisterWindow *abre(TestEnv::FrameDeTeste &frame, const QString &item)
{
    return TestEnv::abreRegistro(frame, item);
}

} // namespace

/** The registers of rules, questionnaire, exams, employees, blood types and
 *  supply batches driven through the register's cycle, and what each of
 *  them checks: the rule names and limits, the questionnaire printouts, the
 *  exam listing, the fixed blood types. */
class tst_Registros2 : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Comes first because the two statements below already run through this session.
        mSessao = std::make_unique<SessaoDeTeste>();
        WindowRegistry::registerAll();
        // A rule name free for a new row, and a group for the questions.
        QVERIFY(mSessao->executa(QStringLiteral("DELETE FROM RESTRICAO WHERE VARIAVEL='TEMPERATURA'")));
        // Order 1 puts this group ahead of the two that questionarioImpresso adds with orders 2
        // and 3.
        QVERIFY(mSessao->executa(QStringLiteral(
            "INSERT INTO GRUPO_QUESTIONARIO (CODIGO, ORDEM, TITULO, SITUACAO) VALUES (500, 1, 'Grupo base', 'Ativo')")));
    }
    void cleanupTestCase()
    {
        // Also closes windows left open by a test that stopped at a failed check, while their
        // session still exists.
        mSessao->frame.area.closeAllSubWindows();
        mSessao.reset();
    }
    // Runs before each data row too. Yes is put back as the answer, so a question asked by a
    // window is accepted unless a test says otherwise.
    void init()
    {
        mSessao->caixas.clear();
        mSessao->resposta = QMessageBox::Yes;
    }

    void cicloDeVida_data();
    void cicloDeVida();

    void regrasOferecidas();
    void limiteDaRegra_data();
    void limiteDaRegra();

    void questionarioImpresso();
    void questionarioVazioRecusado();
    void enterNaQuestaoAvanca();

    void exameDigitadoAoAbrirGrava();
    void exameSemMarcasGravadas();
    void listagemDeExames();

    void tiposFixos();
    void tipoDuplicado();

private:
    std::unique_ptr<SessaoDeTeste> mSessao;
};

void tst_Registros2::cicloDeVida_data()
{
    // The row carries an index and not the Registro itself, which holds functions and would need
    // its type made known to Qt's meta-type system to travel through QFETCH.
    QTest::addColumn<int>("indice");
    const QList<Registro> lista = registros();
    for (int i = 0; i < lista.size(); ++i)
        QTest::newRow(qPrintable(lista.at(i).item)) << i;
}

void tst_Registros2::cicloDeVida()
{
    QFETCH(int, indice);
    TestEnv::cicloDeVida(*mSessao, registros().at(indice));
}

void tst_Registros2::regrasOferecidas()
{
    QPointer<frmRestricao> w = dynamic_cast<frmRestricao *>(abre(mSessao->frame, QStringLiteral("mnuParRestricoes")));
    QVERIFY(w);
    QStringList oferecidas;
    for (int i = 0; i < w->cboVariavel->count(); ++i)
        oferecidas << w->cboVariavel->itemText(i);
    // The exact number, whereas the loop below names only twenty of the rules. A rule added to the
    // window means changing this 29.
    QCOMPARE(oferecidas.size(), 29);
    for (const char *nome : {"IDADE_MINIMA", "IDADE_MAXIMA", "CDI", "PESO", "PULSO_MINIMO", "PULSO_MAXIMO",
                             "PRESSAO_DIASTOLICA_MIN", "PRESSAO_DIASTOLICA_MAX", "PRESSAO_SISTOLICA_MIN",
                             "PRESSAO_SISTOLICA_MAX", "TEMPERATURA", "HOMEM_INTERVALO", "MULHER_INTERVALO",
                             "HOMEM_INTERVALO_ANO", "MULHER_INTERVALO_ANO_AFERESE", "HOMEM_INTERVALO_MES_AFERESE",
                             "MULHER_HEMATOCRITO_BAIXO", "HOMEM_HEMATOCRITO_ALTO", "MULHER_HEMOGLOBINA_BAIXO",
                             "HOMEM_PLAQUETA_BAIXO"})
        QVERIFY2(oferecidas.contains(QString::fromLatin1(nome)), nome);
    // Every rule the database ships is one of them.
    const int guardadas = mSessao->valor(QStringLiteral("SELECT COUNT(*) FROM RESTRICAO")).toInt();
    // Adds up the stored rows found under each offered name and compares the sum with the whole
    // table. If one stored rule had a name the window does not offer, the sum would come out one
    // short.
    int conhecidas = 0;
    for (const QString &n : oferecidas)
        conhecidas += mSessao->valor(QStringLiteral("SELECT COUNT(*) FROM RESTRICAO WHERE VARIAVEL=?"), {n}).toInt();
    QCOMPARE(conhecidas, guardadas);
    // A new rule starts without a name.
    QCOMPARE(w->cboVariavel->currentIndex(), -1);
    w->close();
}

void tst_Registros2::limiteDaRegra_data()
{
    QTest::addColumn<QString>("regra");
    QTest::addColumn<QString>("digitado");
    // An empty value means the entry must be refused. Comma and point lead to the same stored
    // text, 37.5, and outer spaces are dropped, so " 50 " becomes "50".
    QTest::addColumn<QString>("gravado");
    QTest::newRow("vírgula") << "PESO" << "37,5" << "37.5";
    QTest::newRow("ponto") << "PESO" << "37.5" << "37.5";
    QTest::newRow("inteiro") << "PESO" << " 50 " << "50";
    QTest::newRow("texto") << "PESO" << "abc" << "";
    // The entry is refused as a whole and not read as 50 up to the letters.
    QTest::newRow("número e texto") << "PESO" << "50kg" << "";
    QTest::newRow("vazio") << "PESO" << "" << "";
    // The one rule in this table whose limit may be words.
    QTest::newRow("CDI aceita texto") << "CDI" << "Inapto" << "Inapto";
}

// Edits the limit of a rule already stored and reads the column before and after the save, so a
// refusal is proved by the unchanged value as well as by the message.
void tst_Registros2::limiteDaRegra()
{
    QFETCH(QString, regra);
    QFETCH(QString, digitado);
    QFETCH(QString, gravado);
    SessaoDeTeste &s = *mSessao;
    QPointer<frmRestricao> w = dynamic_cast<frmRestricao *>(abre(s.frame, QStringLiteral("mnuParRestricoes")));
    QVERIFY(w);
    QVERIFY(TestEnv::pesquisa(*w, regra, 1));
    // Read from the table and not written as a constant, because earlier data rows change the same
    // rule: once " 50 " has been saved, the row "abc" must find 50 still there.
    const QString antes =
        s.valor(QStringLiteral("SELECT VALOR FROM RESTRICAO WHERE VARIAVEL=?"), {regra}).toString();
    w->txtCampo(1)->setText(digitado);
    w->Salvar();
    const QString agora =
        s.valor(QStringLiteral("SELECT VALOR FROM RESTRICAO WHERE VARIAVEL=?"), {regra}).toString();
    if (gravado.isEmpty()) {
        QCOMPARE(s.caixas.size(), 1);
        QCOMPARE(s.caixas.at(0).icon, QMessageBox::Critical);
        QVERIFY2(s.caixas.at(0).text.contains(QStringLiteral("número")), qPrintable(s.caixas.at(0).text));
        QCOMPARE(agora, antes);
    } else {
        QVERIFY2(s.caixas.isEmpty(), qPrintable(s.caixas.value(0).text));
        QCOMPARE(agora, gravado);
        // Checks that the stored text reads back as the same number: "37.5" gives 37.5. For the
        // words stored under CDI the limit read is 0.
        QCOMPARE(RegrasRestricao::leLimite(agora), regra == QLatin1String("CDI") ? 0.0 : gravado.toDouble());
    }
    w->close();
}

void tst_Registros2::questionarioImpresso()
{
    SessaoDeTeste &s = *mSessao;
    // The rows go in against their order: group 3 before group 2, then question 2 before question
    // 1. A printout that simply followed the order of insertion would fail the position checks
    // below.
    QVERIFY(s.executa(QStringLiteral("INSERT INTO GRUPO_QUESTIONARIO (CODIGO, ORDEM, TITULO, SITUACAO) "
                                     "VALUES (501, 3, 'Grupo vazio', 'Inativo')")));
    QVERIFY(s.executa(QStringLiteral("INSERT INTO GRUPO_QUESTIONARIO (CODIGO, ORDEM, TITULO, SITUACAO) "
                                     "VALUES (502, 2, 'Grupo do meio', 'Ativo')")));
    QVERIFY(s.executa(QStringLiteral("INSERT INTO QUESTIONARIO (GRUPO_QUESTIONARIO, ORDEM, QUESTAO, "
                                     "RESPOSTA_REJEICAO, CAUSA_REJEICAO, SITUACAO) VALUES (502, 2, 'Segunda pergunta', "
                                     "'Sim', 5, 'Ativo')")));
    // This question has no cause of rejection and is inactive, yet both printouts must still list
    // it.
    QVERIFY(s.executa(QStringLiteral("INSERT INTO QUESTIONARIO (GRUPO_QUESTIONARIO, ORDEM, QUESTAO, "
                                     "RESPOSTA_REJEICAO, CAUSA_REJEICAO, SITUACAO) VALUES (502, 1, 'Primeira pergunta', "
                                     "'Não', NULL, 'Inativo')")));
    QPointer<RegisterWindow> grupos = abre(s.frame, QStringLiteral("mnuParTriGruQuestao"));
    QPointer<RegisterWindow> questoes = abre(s.frame, QStringLiteral("mnuParTriQuestao"));
    QVERIFY(grupos && questoes);

    // The group printout lists the group without questions; in order.
    QString texto = TestEnv::imprimeTexto(*grupos, s.frame, s.dir() + QStringLiteral("/grupos.pdf"));
    QVERIFY2(texto.contains(QStringLiteral("Lista de Questões da Entrevista")), qPrintable(texto));
    QVERIFY2(texto.contains(QStringLiteral("Grupo vazio")), qPrintable(texto));
    // indexOf gives -1 for a text not found. As the chain below starts at base >= 0 and each
    // position must exceed the one before, it also proves that all five texts are present.
    const qsizetype base = texto.indexOf(QStringLiteral("Grupo base"));
    const qsizetype meio = texto.indexOf(QStringLiteral("Grupo do meio"));
    const qsizetype primeira = texto.indexOf(QStringLiteral("Primeira pergunta"));
    const qsizetype segunda = texto.indexOf(QStringLiteral("Segunda pergunta"));
    const qsizetype vazio = texto.indexOf(QStringLiteral("Grupo vazio"));
    QVERIFY(base >= 0 && base < meio && meio < primeira && primeira < segunda && segunda < vazio);

    // The question printout leaves it out, and names the causes.
    texto = TestEnv::imprimeTexto(*questoes, s.frame, s.dir() + QStringLiteral("/questoes.pdf"));
    QVERIFY2(!texto.contains(QStringLiteral("Grupo vazio")), qPrintable(texto));
    // Of the two questions inserted here only the second has a cause, stored as the number 5; the
    // printout has to show a cause in words.
    QVERIFY2(texto.contains(QStringLiteral("Peso abaixo do mínimo")), qPrintable(texto));
    QVERIFY(texto.indexOf(QStringLiteral("Primeira pergunta")) < texto.indexOf(QStringLiteral("Segunda pergunta")));
    grupos->close();
    questoes->close();
    // The questions go before the groups they refer to. Group 500 stays, as it belongs to the
    // whole run.
    QVERIFY(s.executa(QStringLiteral("DELETE FROM QUESTIONARIO WHERE GRUPO_QUESTIONARIO=502")));
    QVERIFY(s.executa(QStringLiteral("DELETE FROM GRUPO_QUESTIONARIO WHERE CODIGO IN (501, 502)")));
}

void tst_Registros2::questionarioVazioRecusado()
{
    SessaoDeTeste &s = *mSessao;
    // Empties the table for the rest of the run, so a test placed after this one cannot count on
    // questions stored earlier.
    QVERIFY(s.executa(QStringLiteral("DELETE FROM QUESTIONARIO")));
    QPointer<RegisterWindow> questoes = abre(s.frame, QStringLiteral("mnuParTriQuestao"));
    QVERIFY(questoes);
    const QString pdf = s.dir() + QStringLiteral("/vazio.pdf");
    // With no rows the print gives no text, and the window explains why in a single box.
    QVERIFY(TestEnv::imprimeTexto(*questoes, s.frame, pdf).isEmpty());
    QCOMPARE(s.caixas.size(), 1);
    QCOMPARE(s.caixas.at(0).text, QStringLiteral("Não existem dados para serem apresentados!"));
    questoes->close();
}

void tst_Registros2::enterNaQuestaoAvanca()
{
    QPointer<frmQuestao> w = dynamic_cast<frmQuestao *>(abre(mSessao->frame, QStringLiteral("mnuParTriQuestao")));
    QVERIFY(w);
    // hasFocus() is true only in the active window. Without the wait the check that the focus
    // moved on could pass with nothing having happened.
    QVERIFY(QTest::qWaitForWindowActive(w->window()));
    w->txtQuestao->setFocus();
    QTest::keyClicks(w->txtQuestao, QStringLiteral("Doou sangue?"));
    QTest::keyClick(w->txtQuestao, Qt::Key_Return);
    // Polls while events are processed, so the focus may also move on after the key event has been
    // handled.
    QTRY_VERIFY(!w->txtQuestao->hasFocus());
    // Return does both: the line break stays in the text and the focus moves on.
    QCOMPARE(w->txtQuestao->toPlainText(), QStringLiteral("Doou sangue?\n"));
    w->close();
}

void tst_Registros2::exameDigitadoAoAbrirGrava()
{
    SessaoDeTeste &s = *mSessao;
    QPointer<frmExame> w = dynamic_cast<frmExame *>(abre(s.frame, QStringLiteral("mnuParSorExame")));
    QVERIFY(w);
    // The window opens on a new exam: what is typed before any command is
    // saved, not silently dropped.
    s.caixas.clear();
    // Other tests store exams too, so the result is measured against this count and not against a
    // fixed number.
    const int antes = s.valor(QStringLiteral("SELECT COUNT(*) FROM EXAME")).toInt();
    for (QCheckBox *c : w->chkCampo)
        QCOMPARE(c->checkState(), Qt::Unchecked);
    QVERIFY(w->txtCampo(0)->isEnabled());
    w->txtCampo(0)->setText(QStringLiteral("Digitado antes do Novo"));
    w->Salvar();
    QVERIFY2(s.caixas.isEmpty(), qPrintable(s.caixas.value(0).text));
    QCOMPARE(s.valor(QStringLiteral("SELECT COUNT(*) FROM EXAME")).toInt(), antes + 1);
    QCOMPARE(s.valor(QStringLiteral("SELECT COUNT(*) FROM EXAME WHERE DESCRICAO='Digitado antes do Novo'")).toInt(),
             1);
    // Novo starts an exam with its three flags clear and the focus on the order.
    w->Novo();
    for (QCheckBox *c : w->chkCampo)
        QCOMPARE(c->checkState(), Qt::Unchecked);
    // focusWidget() names the child that has or would get the focus inside this window, so the
    // check does not need the window to be active.
    QCOMPARE(w->focusWidget(), w->txtCampo(3));
    w->close();
}

// An exam whose flags were never stored (NULL, as an older register left
// them) shows them clear, not half-ticked, and a save leaves them unset.
void tst_Registros2::exameSemMarcasGravadas()
{
    SessaoDeTeste &s = *mSessao;
    QVERIFY(s.executa(QStringLiteral("INSERT INTO EXAME (ORDEM, DESCRICAO, RESULTADO_PADRAO, SITUACAO, "
                                     "MULTIPLOS_RESULTADOS, UNIAO_TIPO_AND, BLOQUEIA_CARTEIRA) VALUES (91, "
                                     "'Sem marcas', 'NEG', 'Ativo', NULL, NULL, NULL)")));
    QPointer<frmExame> w = dynamic_cast<frmExame *>(abre(s.frame, QStringLiteral("mnuParSorExame")));
    QVERIFY(w);
    QVERIFY(TestEnv::pesquisa(*w, QStringLiteral("Sem marcas")));
    // A NULL flag could appear as the partly checked state, so both the state and the two-state
    // mode are checked. The mode matters for the click below: a three-state box goes from clear to
    // partly checked first, and one click would not tick it.
    for (QCheckBox *c : w->chkCampo) {
        QCOMPARE(c->checkState(), Qt::Unchecked);
        QVERIFY(!c->isTristate());
    }
    // One click ticks a box.
    w->chkCampo[1]->click();
    QCOMPARE(w->chkCampo[1]->checkState(), Qt::Checked);
    w->Salvar();
    QVERIFY2(s.caixas.isEmpty(), qPrintable(s.caixas.value(0).text));
    // Joining with || gives NULL as soon as one part is NULL. The two untouched flags are wrapped
    // in COALESCE, so NULL and 0 both count as unset; the ticked one is left bare, so it must
    // really hold 1 for the result to be "0|1|0".
    QCOMPARE(s.valor(QStringLiteral("SELECT COALESCE(MULTIPLOS_RESULTADOS, 0) || '|' || UNIAO_TIPO_AND || '|' || "
                                    "COALESCE(BLOQUEIA_CARTEIRA, 0) FROM EXAME WHERE DESCRICAO='Sem marcas'"))
                 .toString(),
             QStringLiteral("0|1|0"));
    w->close();
}

void tst_Registros2::listagemDeExames()
{
    SessaoDeTeste &s = *mSessao;
    // Clears what earlier tests stored, so the listing holds just the three exams below.
    QVERIFY(s.executa(QStringLiteral("DELETE FROM EXAME")));
    // The orders 12, 7 and 100 tell the possible sortings apart: by number they give 7, 12, 100,
    // as text 100, 12, 7, and by insertion 12, 7, 100.
    const char *const exames[] = {
        "INSERT INTO EXAME (ORDEM, DESCRICAO, POSICAO_CARTEIRA, RESULTADO_PADRAO, SITUACAO) VALUES (12, 'HIV', 3, 'NR.', 'Ativo')",
        "INSERT INTO EXAME (ORDEM, DESCRICAO, POSICAO_CARTEIRA, RESULTADO_PADRAO, SITUACAO) VALUES (7, 'Sifilis', 1250, 'NEG', 'Ativo')",
        "INSERT INTO EXAME (ORDEM, DESCRICAO, POSICAO_CARTEIRA, RESULTADO_PADRAO, SITUACAO) VALUES (100, 'Chagas', NULL, 'NR.', 'Inativo')",
    };
    for (const char *sql : exames)
        QVERIFY(s.executa(QString::fromLatin1(sql)));
    QPointer<RegisterWindow> w = abre(s.frame, QStringLiteral("mnuParSorExame"));
    QVERIFY(w);
    const QString texto = TestEnv::imprimeTexto(*w, s.frame, s.dir() + QStringLiteral("/exames.pdf"));
    QVERIFY2(s.caixas.isEmpty(), qPrintable(s.caixas.value(0).text));
    QVERIFY2(texto.contains(QStringLiteral("Res. Padrão")), qPrintable(texto));
    // The order is padded to two digits, 7 becoming 07 while 100 stays whole, and the position
    // 1250 is printed without a thousands separator.
    const qsizetype sete = texto.indexOf(QStringLiteral("07-Sifilis - Pos. Cart.: 1250 - Situação: Ativo"));
    const qsizetype doze = texto.indexOf(QStringLiteral("12-HIV - Pos. Cart.: 3 - Situação: Ativo"));
    // An empty card position leaves its place empty, not the whole line.
    const qsizetype cem = texto.indexOf(QStringLiteral("100-Chagas - Pos. Cart.:"));
    QVERIFY2(sete >= 0 && doze > sete && cem > doze, qPrintable(texto));
    // Chagas is the only inactive exam, so finding this text after its start shows that its line
    // goes on past the empty position.
    QVERIFY2(texto.indexOf(QStringLiteral("Situação: Inativo")) > cem, qPrintable(texto));
    w->close();
}

void tst_Registros2::tiposFixos()
{
    SessaoDeTeste &s = *mSessao;
    QPointer<frmTipSanguineo> w =
        dynamic_cast<frmTipSanguineo *>(abre(s.frame, QStringLiteral("mnuParDoaTipSanguineo")));
    QVERIFY(w);
    // The search loads a type already in the table, so the saves below are edits and not new
    // records.
    QVERIFY(TestEnv::pesquisa(*w, QStringLiteral("AB"), 1));
    QVERIFY(frmTipSanguineo::codigoFixo(w->codigoAtual()));
    QVERIFY(!w->dbcCampo[0]->isEnabled());
    // The state code and the text may change; the group may not.
    w->txtCampo(0)->setText(QStringLiteral("X1"));
    w->Salvar();
    QVERIFY2(s.caixas.isEmpty(), qPrintable(s.caixas.value(0).text));
    // Disabling the combo stops a person, but a program can still change it. This reaches the
    // check made at the save itself, the second barrier behind the disabled box.
    w->dbcCampo[0]->setCurrentIndex(w->dbcCampo[0]->findText(QStringLiteral("O")));
    w->Salvar();
    QCOMPARE(s.caixas.size(), 1);
    QVERIFY(s.caixas.at(0).text.contains(QStringLiteral("fixos")));
    // Looked up by codigoAtual, so the window must also still be on the same type after the
    // refusal.
    QCOMPARE(s.valor(QStringLiteral("SELECT GRUPO FROM TIPO_SANGUINEO WHERE CODIGO=?"), {w->codigoAtual()}).toString(),
             QStringLiteral("AB"));
    // Nor is a fixed type deleted.
    s.caixas.clear();
    // init leaves Yes as the answer, so the row survives even if the deletion is confirmed.
    w->Excluir();
    QCOMPARE(s.valor(QStringLiteral("SELECT COUNT(*) FROM TIPO_SANGUINEO WHERE CODIGO=?"), {w->codigoAtual()}).toInt(),
             1);
    // A type without compatibility text is listed with its group and factor.
    const QString texto = TestEnv::imprimeTexto(*w, s.frame, s.dir() + QStringLiteral("/tipos.pdf"));
    QVERIFY2(texto.contains(QStringLiteral("AB - Positivo")), qPrintable(texto));
    QVERIFY2(texto.contains(QStringLiteral("NR - NR")), qPrintable(texto));
    w->close();
}

// O with Positivo is already in the table when this test starts. The window opens on a new record,
// so saving the same pair again has to be refused with a message that names both values.
void tst_Registros2::tipoDuplicado()
{
    SessaoDeTeste &s = *mSessao;
    QPointer<frmTipSanguineo> w =
        dynamic_cast<frmTipSanguineo *>(abre(s.frame, QStringLiteral("mnuParDoaTipSanguineo")));
    QVERIFY(w);
    // The code is new, so that only the pair of group and factor can be the reason for the
    // refusal.
    w->txtCampo(0)->setText(QStringLiteral("D1"));
    w->dbcCampo[0]->setCurrentIndex(w->dbcCampo[0]->findText(QStringLiteral("O")));
    w->dbcCampo[1]->setCurrentIndex(w->dbcCampo[1]->findText(QStringLiteral("Positivo")));
    const int antes = s.valor(QStringLiteral("SELECT COUNT(*) FROM TIPO_SANGUINEO")).toInt();
    w->Salvar();
    QCOMPARE(s.caixas.size(), 1);
    QCOMPARE(s.caixas.at(0).text, QStringLiteral("Já existe um tipo sanguíneo com o grupo O e o fator RH Positivo!"));
    QCOMPARE(s.valor(QStringLiteral("SELECT COUNT(*) FROM TIPO_SANGUINEO")).toInt(), antes);
    // The database keeps it so for another workstation too.
    auto outra = s.outraEstacao();
    // Goes straight to the database without the window's check, so a false result shows that the
    // table itself refuses the second pair.
    QVERIFY(!outra->Execute(QStringLiteral("INSERT INTO TIPO_SANGUINEO (GRUPO, FATOR_RH) VALUES ('O', 'Positivo')")));
    w->close();
}

// The moc output of the class above is included last, because it needs the full declaration.
QTEST_MAIN(tst_Registros2)
#include "tst_Registros2.moc"
