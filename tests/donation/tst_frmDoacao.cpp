/*
 * Drives the reception window from the outside, filling its boxes and calling its commands, then
 * reads back the main and photo databases to see what was stored. Dialogs the window opens go
 * through frmDoacao::exibeModal, where a test puts its own user; message boxes are collected, and
 * answered in turn, by mBase. A usual test loads the window with AtualizaDados, fills it with
 * preenche, changes one thing and calls Salvar. The tests share one database, opened and seeded
 * once, so they undo what would disturb others or compare with counts taken beforehand.
 */
#include "donation/frmConWSCDI.h"
#include "donation/DataDoacao.h"
#include "donation/frmDoacao.h"
#include "donation/frmSearchDoadorDoacao.h"
#include "controls/Binder.h"
#include "controls/DataCombo.h"
#include "controls/DataSource.h"
#include "platform/db/GuardaDoLido.h"
#include "platform/report/Report.h"
#include "registers/frmCidade.h"
#include "session/Permissao.h"
#include "tests/donation/BaseDoacao.h"
#include "tests/support/Digitacao.h"
#include "tests/support/OutraEstacao.h"
#include "tests/support/PontoDoRegistro.h"
#include "tests/release/FakeFrame.h"

#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableView>
#include <QTest>

namespace {

// Rows come before the rows that name them: city and profession, then donor, then donation, then
// collection. The generators restart at 100 so that codes given during the tests stay clear of the
// small ones fixed here. Dates are offsets from today, which keeps the ages constant: donor 1 gave
// 10 days ago, donor 2 gave 300 days ago (donation 20, rejected) and 500 days ago (donation 21,
// awaiting the interview). Donation 10 has a collection, on which the deletion and date tests
// rely.
const QStringList fixture = {
    "INSERT INTO CIDADE (CODIGO, NOME, ESTADO, MUNICIPIO_SHT) VALUES (3, 'CURITIBA', 16, 4106902)",
    "INSERT INTO PROFISSAO (CODIGO, NOME) VALUES (1, 'PROFESSOR')",
    "ALTER SEQUENCE CIDADE_GEN RESTART WITH 100",
    "ALTER SEQUENCE DOADOR_CODIGO_GEN RESTART WITH 100",
    "ALTER SEQUENCE DOACAO_CODIGO_GEN RESTART WITH 100",
    "INSERT INTO FUNCIONARIO (CODIGO, NOME, SITUACAO) VALUES (5, 'RECEPCIONISTA', 'Ativo')",
    // Donor 1 gave normal blood 10 days ago; donor 2 long ago, with a rejection.
    "INSERT INTO DOADOR (CODIGO, NOME, NASCIMENTO, SEXO, NATURALIDADE, CIDADE, PROFISSAO, PAIS, NACIONALIDADE) "
    "VALUES (1, 'JOAO RECENTE', '1980-01-01', 'Masculino', 3, 3, 1, 1, '1 - Brasileira')",
    "INSERT INTO DOACAO (CODIGO, DOADOR, DATA, FASE, CATEGORIA, DOCUMENTO_TIPO, DOCUMENTO, DOCUMENTO_ESTADO, "
    "ORGAO_EMISSOR, ALTURA) VALUES (10, 1, CURRENT_DATE - 10, 'Encerrada', 'VO - Voluntário', '2 - CTPS', "
    "'555', 16, 4, 1.8)",
    "INSERT INTO COLETA (DOACAO, ETIQUETA_BOLSA) VALUES (10, '1001')",
    "INSERT INTO CAUSA_REJEICAO (CODIGO, DESCRICAO, CODIGO_SHT, TEMPO, GRUPO) VALUES (50, 'Anemia', '10', "
    "'Temporário', 'Triagem')",
    "INSERT INTO DOADOR (CODIGO, NOME, NASCIMENTO, SEXO, NATURALIDADE, CIDADE, PROFISSAO, PAIS, NACIONALIDADE) "
    "VALUES (2, 'PEDRO ANTIGO', '1975-06-15', 'Masculino', 3, 3, 1, 1, '1 - Brasileira')",
    "INSERT INTO DOACAO (CODIGO, DOADOR, DATA, FASE, CATEGORIA, DOCUMENTO_TIPO, DOCUMENTO, DOCUMENTO_ESTADO, "
    "ORGAO_EMISSOR, ALTURA, CAUSA_REJEICAO, RECEPTOR) VALUES (20, 2, CURRENT_DATE - 300, 'Encerrada', "
    "'VO - Voluntário', '1 - RG', '777', 16, 1, 1.7, 50, 1)",
    "INSERT INTO DOACAO (CODIGO, DOADOR, DATA, FASE, CATEGORIA, DOCUMENTO_TIPO, DOCUMENTO, DOCUMENTO_ESTADO, "
    "ORGAO_EMISSOR, ALTURA, RECEPTOR, CONSULTA_CDI) VALUES (21, 2, CURRENT_DATE - 500, 'Aguardando Entrevista', "
    "'RE - Reposição', '2 - CTPS', '111', 16, 4, 1.6, 1, 'Apto')",
    "INSERT INTO GRUPO_QUESTIONARIO (CODIGO, ORDEM, TITULO, SITUACAO) VALUES (1, 1, 'Saude geral', 'Ativo')",
    "INSERT INTO QUESTIONARIO (CODIGO, GRUPO_QUESTIONARIO, ORDEM, QUESTAO, SITUACAO) VALUES (1, 1, 1, "
    "'Esteve gripado nos ultimos dias?', 'Ativo')",
};

/** A donation of donor 2 awaiting the interview, of the code given, for a
 *  test of its own. */
const QString kDoacaoDoTeste = QStringLiteral(
    "INSERT INTO DOACAO (CODIGO, DOADOR, DATA, FASE, CATEGORIA, DOCUMENTO_TIPO, DOCUMENTO, DOCUMENTO_ESTADO, "
    "ORGAO_EMISSOR, ALTURA, RECEPTOR, CONSULTA_CDI) VALUES (%1, 2, CURRENT_DATE - 500, 'Aguardando Entrevista', "
    "'RE - Reposição', '2 - CTPS', '111', 16, 4, 1.6, 1, 'Apto')");

/** The search the test's user runs: a name to find and pick, or a birth
 *  date typed before cancelling. */
struct Usuario
{
    // An empty name, or a list run out, means the user cancels; the matching entry of nascimentos
    // is then left in the dialog's date box.
    QStringList nomes;        // picked in turn ("" = cancel)
    QStringList nascimentos;  // typed before cancelling, in turn
    // Counts the times the search was opened, which tells a test whether the window sent the user
    // back to it or never opened it.
    int pesquisas = 0;

    // Plays the user inside exibeModal. Tests install it with std::ref, so the lists are used up
    // and the count kept in the test's own object and not in a copy. Any other dialog is ignored
    // and simply returns.
    void operator()(QDialog &d)
    {
        auto *dlg = qobject_cast<frmSearchDoadorDoacao *>(&d);
        if (!dlg)
            return;
        ++pesquisas;
        const QString nome = nomes.isEmpty() ? QString() : nomes.takeFirst();
        if (nome.isEmpty()) {
            // The date stays in the dialog although the search is cancelled: the reception reads
            // it from there for the new donor, as novoDoadorAposPesquisaCancelada checks. Code 0
            // is what tells it that nobody was picked.
            dlg->mskDataNascimento->setText(nascimentos.isEmpty() ? QString() : nascimentos.takeFirst());
            dlg->xCodigo = 0;
            return;
        }
        dlg->txtNome->setText(nome);
        // Conditions left from an earlier search would narrow this one, so it starts from none.
        dlg->sqlWhere.clear();
        if (!dlg->Procurar())
            return;
        // getColValue takes a column alone and reads the current row, so the first row found has
        // to be made current before its code is taken.
        dlg->dgPesquisa->setCurrentIndex(dlg->dgPesquisa->model()->index(0, 1));
        dlg->xCodigo = dlg->getColValue(0).toInt();
    }
};

} // namespace

/** The reception window on fresh main and photo databases. */
class tst_frmDoacao : public QObject
{
    Q_OBJECT
private slots:
    // The registration number reads number "." year.
    void registroComPonto()
    {
        // Qt Test calls initTestCase ahead of the first test function wherever it is declared, so
        // the database is already open here. The helper answers a text saying what is wrong, empty
        // when the dot is in its place.
        frmDoacao w;
        const QString falta = TestEnv::registroSemPonto(&w, w.txtCodigoNr, w.txtCodigoAno);
        QVERIFY2(falta.isEmpty(), qPrintable(falta));
    }

    void initTestCase()
    {
        QVERIFY(mBase.abre());
        QVERIFY(mBase.executa(fixture));
        // The employee seeded above; a history entry is written in his name. primeiraVez sets this
        // to 0 for one row and puts 5 back.
        gFuncionario = 5;
        gUnidade = 1;
        // The letters stand for the five flags direitosDe hands to Permissao. The full set is the
        // resting state of the run, and direitosPorComando returns to it.
        direitosDe(QStringLiteral("IAECP"));
    }
    void cleanupTestCase()
    {
        // The slot is static and may still refer to a Usuario or to locals of a finished test,
        // which no longer exist. The real modal loop goes back here; for the same reason a test
        // that opens a dialog installs its own user first.
        frmDoacao::exibeModal = [](QDialog &d) { d.exec(); };
        gPermissao.reset();
        mBase.fecha();
    }
    // Starts each test with no boxes collected and no answers waiting, so a check that caixas is
    // empty speaks of that test alone.
    void init() { mBase.captura(); }

    // One cancelled search is enough to open a blank reception. Both codes are -1, the mark of a
    // donation and a donor not yet stored, and the defaults are filled in: today's date, the first
    // phase, no card by mail and a zero date for the last donation.
    void novoDoadorAposPesquisaCancelada()
    {
        Usuario u;
        u.nascimentos = {QStringLiteral("01/01/1990")};
        frmDoacao::exibeModal = std::ref(u);
        frmDoacao w;
        w.Novo();
        QCOMPARE(u.pesquisas, 1);
        QCOMPARE(w.Codigo(), -1);
        QCOMPARE(w.CodigoFK(), -1);
        QCOMPARE(w.mskDataNascimento->text(), QStringLiteral("01/01/1990"));
        QCOMPARE(w.mskDataDoacao->text(), QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
        QCOMPARE(w.lblFase->text(), QStringLiteral("Aguardando Entrevista"));
        QCOMPARE(w.dcbEnviarCarteira->BoundText().toString(), QStringLiteral("Não"));
        QCOMPARE(w.labUltimaDoacao->text(), QStringLiteral("00/00/0000"));
        QVERIFY(w.dcbCategoria->isEnabled());
        QVERIFY(mBase.caixas.isEmpty());
    }

    // A minor: the first answer No opens the search again; Yes imposes
    // an autologous donation.
    void menorDeIdade()
    {
        const QString menor = QDate::currentDate().addYears(-15).toString(QStringLiteral("dd/MM/yyyy"));
        Usuario u;
        // The same date twice, because the search opens twice: the first is used up by the search
        // that ends in No, the second by the one that ends in Yes.
        u.nascimentos = {menor, menor};
        frmDoacao::exibeModal = std::ref(u);
        // Answers are handed out in the order the boxes appear, one for each search made.
        mBase.captura({QMessageBox::No, QMessageBox::Yes});
        frmDoacao w;
        w.Novo();
        QCOMPARE(u.pesquisas, 2);
        QCOMPARE(w.dcbCategoria->BoundText().toString(), QStringLiteral("AU - Autóloga"));
        // The imposed category is locked as well as chosen, so the user cannot pick another one in
        // the window.
        QVERIFY(!w.dcbCategoria->isEnabled());
        QCOMPARE(w.mskDataNascimento->text(), menor);
    }

    // A known donor who gave 10 days ago: only apheresis or autologous.
    void doadorConhecidoComIntervalo_data()
    {
        QTest::addColumn<QMessageBox::StandardButton>("resposta");
        QTest::addColumn<int>("pesquisas");
        QTest::addColumn<QString>("categoria");
        QTest::newRow("apheresis") << QMessageBox::No << 1 << "AF - Aferese";
        QTest::newRow("autologous") << QMessageBox::Yes << 1 << "AU - Autóloga";
        // Cancel sends the user back to the search. The second name in the list is empty, so that
        // search is cancelled too and the window ends on a new donor: two searches, donor code -1
        // and no category imposed.
        QTest::newRow("cancelled, then new donor") << QMessageBox::Cancel << 2 << QString();
    }
    void doadorConhecidoComIntervalo()
    {
        QFETCH(QMessageBox::StandardButton, resposta);
        QFETCH(int, pesquisas);
        QFETCH(QString, categoria);
        Usuario u;
        u.nomes = {QStringLiteral("JOAO"), QString()};
        frmDoacao::exibeModal = std::ref(u);
        mBase.captura({resposta});
        frmDoacao w;
        w.Novo();
        QCOMPARE(u.pesquisas, pesquisas);
        QCOMPARE(w.dcbCategoria->BoundText().toString(), categoria);
        // With one search the known donor stays. His document 555 and its state 16 are those of
        // donation 10, so a new donation starts from the document of his latest one.
        if (pesquisas == 1) {
            QCOMPARE(w.CodigoFK(), 1);
            QCOMPARE(w.txtCampo[0]->text(), QStringLiteral("JOAO RECENTE"));
            QCOMPARE(w.txtCampo[6]->text(), QStringLiteral("555"));
            QCOMPARE(w.dcbDocumentoUF->BoundText().toInt(), 16);
            // The date of donation 10, written by the seed as today less 10 days; the test
            // computes it the same way instead of holding a fixed day.
            QCOMPARE(w.labUltimaDoacao->text(),
                     QDate::currentDate().addDays(-10).toString(QStringLiteral("dd/MM/yyyy")));
        } else {
            QCOMPARE(w.CodigoFK(), -1);
        }
    }

    // The category the age or interval rules imposed at Novo stays: locked
    // after the save's reload and on reopening, and a save that changes it
    // anyway is refused, the typing kept.
    void categoriaImpostaFica_data()
    {
        QTest::addColumn<QString>("nome"); // the donor picked; "" a new one, under age
        QTest::addColumn<QList<QMessageBox::StandardButton>>("respostas");
        QTest::addColumn<QString>("categoria");
        QTest::addColumn<QString>("recusa");
        // Novo asks once for each search, so the first Yes imposes the autologous category and the
        // second is left for a box raised after it.
        QTest::newRow("minor, autologous")
            << QString() << QList<QMessageBox::StandardButton>{QMessageBox::Yes, QMessageBox::Yes}
            << "AU - Autóloga" << "Esse doador só pode fazer doação AUTÓLOGA.";
        QTest::newRow("recent donor, apheresis")
            << "JOAO" << QList<QMessageBox::StandardButton>{QMessageBox::No} << "AF - Aferese"
            << "Esse doador só pode fazer doação AUTÓLOGA ou AFÉRESE.";
    }
    void categoriaImpostaFica()
    {
        QFETCH(QString, nome);
        QFETCH(QList<QMessageBox::StandardButton>, respostas);
        QFETCH(QString, categoria);
        QFETCH(QString, recusa);
        const QString menor = QDate::currentDate().addYears(-15).toString(QStringLiteral("dd/MM/yyyy"));
        Usuario u;
        if (nome.isEmpty())
            u.nascimentos = {menor};
        else
            u.nomes = {nome};
        frmDoacao::exibeModal = std::ref(u);
        mBase.captura(respostas);
        frmDoacao w;
        w.Novo();
        QCOMPARE(w.dcbCategoria->BoundText().toString(), categoria);
        QVERIFY(!w.dcbCategoria->isEnabled());
        // The last argument keeps preenche away from the category. Writing VO there would replace
        // what Novo has just imposed, and the save would be refused before the test had a stored
        // donation to look at.
        preenche(w, nome.isEmpty() ? QStringLiteral("MENOR IMPOSTO") : QStringLiteral("JOAO RECENTE"),
                 nome.isEmpty() ? menor : QStringLiteral("01/01/1980"), false);
        if (nome.isEmpty()) {
            // An autologous donation's beneficiary is the donor.
            QVERIFY(mBase.executa({"UPDATE OR INSERT INTO RECEPTOR (CODIGO, NOME) VALUES (90, 'MENOR IMPOSTO') "
                                   "MATCHING (CODIGO)"}));
            w.dcbBeneficiario->setBoundText(90);
        }
        w.Salvar();
        // Codigo turns from -1 into the stored code when the save went through; if it did not, the
        // boxes collected are printed, since they hold the reason.
        QVERIFY2(w.Codigo() > 0, qPrintable(mBase.textos().join(QLatin1Char('|'))));
        const int doacao = w.Codigo();
        const QString sql = QStringLiteral("SELECT CATEGORIA FROM DOACAO WHERE CODIGO=?");
        QCOMPARE(mBase.valor(sql, {doacao}).toString(), categoria);
        // The save reloads the window from the database, so the lock has to be worked out again
        // from what is stored and not from the answers given at Novo.
        QVERIFY(!w.dcbCategoria->isEnabled());

        // A second window knows nothing of Novo or its questions; it has the donation's code alone
        // and must still come to the same locked category.
        frmDoacao outra;
        outra.AtualizaDados(doacao, -1, QString());
        QCOMPARE(outra.dcbCategoria->BoundText().toString(), categoria);
        QVERIFY(!outra.dcbCategoria->isEnabled());

        // Drops the boxes of the first save, so that the comparison below sees the refusal and
        // nothing else.
        mBase.captura();
        // A disabled box stops the user but not setBoundText. That carries a forbidden category
        // past the lock and makes Salvar itself the one to refuse it.
        w.dcbCategoria->setBoundText(QStringLiteral("VO - Voluntário"));
        w.Salvar();
        QCOMPARE(mBase.textos(), QStringList{recusa});
        QCOMPARE(mBase.valor(sql, {doacao}).toString(), categoria);
        // The refused choice stays on the screen while the database keeps the imposed one.
        QCOMPARE(w.dcbCategoria->BoundText().toString(), QStringLiteral("VO - Voluntário"));
        // Donor 1 must not keep a donation newer than the one of 10 days ago. The minor created by
        // the other row stays in DOADOR, which is harmless because later tests count donors before
        // and after instead of expecting a fixed number.
        QVERIFY(mBase.executa({QStringLiteral("DELETE FROM DOACAO WHERE CODIGO=%1").arg(doacao)}));
    }

    // The latest donation's rejection is told; a donation without a cause
    // row still counts as the latest.
    void restricaoNaUltimaDoacao()
    {
        Usuario u;
        // Donor 2 has two donations. The one of 300 days ago has cause 50 and document 777; the
        // one of 500 days ago has no cause and document 111. The text Anemia and the number 777
        // therefore both show that the newer was taken.
        u.nomes = {QStringLiteral("PEDRO")};
        frmDoacao::exibeModal = std::ref(u);
        frmDoacao w;
        w.Novo();
        QCOMPARE(w.CodigoFK(), 2);
        QCOMPARE(mBase.textos(), QStringList{QStringLiteral("Doador com restrição na ÚLTIMA DOAÇÃO:\n\nAnemia")});
        QCOMPARE(w.txtCampo[6]->text(), QStringLiteral("777"));
    }

    // An existing donation keeps its own document and height.
    void doacaoExistenteMantemDocumento()
    {
        frmDoacao w;
        // Only the donation is named; the donor is found through it, which is why CodigoFK becomes
        // 2. Document 111 is this donation's own, where the donor's latest one has 777, so an
        // existing donation is not given the newer document.
        w.AtualizaDados(21, -1, QString());
        QCOMPARE(w.CodigoFK(), 2);
        QCOMPARE(w.txtCampo[6]->text(), QStringLiteral("111"));
        QCOMPARE(w.dcbTipoDocumento->BoundText().toString(), QStringLiteral("2 - CTPS"));
        QCOMPARE(w.lblCDI->text(), QStringLiteral("Apto"));
        QVERIFY(mBase.caixas.isEmpty());
    }

    // Each row registers a new donor with no registration number and varies the year box or the
    // employee. An empty year or the current one stores Sim as first time; another year stores
    // nothing. The last column is the highest history code expected, 16 after the first save of a
    // new donor, or 0 when no history is written.
    void primeiraVez_data()
    {
        QTest::addColumn<QString>("ano");
        QTest::addColumn<int>("funcionario");
        QTest::addColumn<QString>("primeira");
        QTest::addColumn<int>("historico");
        // The box holds the year without its century: in 2031 this gives 31.
        const QString atual = QString::number(QDate::currentDate().year() - 2000);
        QTest::newRow("no year") << QString() << 5 << "Sim" << 16;
        QTest::newRow("this year") << atual << 5 << "Sim" << 16;
        QTest::newRow("other year") << QStringLiteral("3") << 5 << "" << 16;
        // Employee 0 means nobody to sign the entry: the donation is stored all the same and its
        // history stays empty.
        QTest::newRow("no employee") << QString() << 0 << "Sim" << 0;
    }
    void primeiraVez()
    {
        QFETCH(QString, ano);
        QFETCH(int, funcionario);
        QFETCH(QString, primeira);
        QFETCH(int, historico);
        gFuncionario = funcionario;
        frmDoacao w;
        w.AtualizaDados(-1, -1, QString());
        // The row's tag goes into the name, so each row stores a donor of its own and the query by
        // donation can tell them apart.
        const QString nome = QStringLiteral("NOVO %1").arg(QString::fromLatin1(QTest::currentDataTag()).toUpper());
        preenche(w, nome);
        w.txtCodigoAno->setText(ano);
        w.Salvar();
        // Put back right after the save and ahead of the checks, because a failing check returns
        // at once and would leave the following tests without an employee.
        gFuncionario = 5;
        QVERIFY2(mBase.caixas.isEmpty(), qPrintable(mBase.textos().join(QLatin1Char('|'))));
        QVERIFY(w.Codigo() > 0);
        QVERIFY(w.CodigoFK() > 0);
        QVERIFY(!w.txtNumero->text().isEmpty());
        // The join shows that donation and donor were both stored and that one points to the
        // other, not merely that two codes came back.
        QCOMPARE(mBase.valor(QStringLiteral("SELECT DOADOR.NOME FROM DOACAO JOIN DOADOR ON DOADOR.CODIGO=DOACAO.DOADOR "
                                            "WHERE DOACAO.CODIGO=?"),
                             {w.Codigo()})
                     .toString(),
                 nome);
        // COALESCE turns a null into an empty text, so the row expecting nothing is met by either.
        QCOMPARE(mBase.valor(QStringLiteral("SELECT COALESCE(PRIMEIRA_VEZ, '') FROM DOACAO WHERE CODIGO=?"), {w.Codigo()})
                     .toString(),
                 primeira);
        QCOMPARE(mBase.valor(QStringLiteral("SELECT FASE FROM DOACAO WHERE CODIGO=?"), {w.Codigo()}).toString(),
                 QStringLiteral("Aguardando Entrevista"));
        QCOMPARE(mBase.valor(QStringLiteral("SELECT COALESCE(MAX(HISTORICO), 0) FROM HISTORICO_DOACAO WHERE DOACAO=?"),
                             {w.Codigo()})
                     .toInt(),
                 historico);
        // The photo row is created with the donor even though no photo was taken; its key is the
        // donor's code in the main database.
        QVERIFY(temFoto(w.CodigoFK()));

        // A second save of the same donation writes history 2.
        if (funcionario) {
            // Codigo is now above zero, so this save updates the same donation. It adds entry 2,
            // which the first save of a new donor did not leave as its highest.
            w.Salvar();
            QCOMPARE(mBase.valor(QStringLiteral("SELECT COUNT(*) FROM HISTORICO_DOACAO WHERE DOACAO=? AND HISTORICO=2"),
                                 {w.Codigo()})
                         .toInt(),
                     1);
        }
    }

    // A city the site adds in any state: a user other than the administrator
    // chooses its municipality from the list db/create ships, and a donor
    // born and living there is saved.
    void doadorDeCidadeNova()
    {
        const int usuario = gUsuario;
        gUsuario = 2;
        // The guard restores the user on every way out, including a check that fails halfway.
        const auto volta = qScopeGuard([usuario] { gUsuario = usuario; });
        frmCidade c;
        c.show();
        QVERIFY(QTest::qWaitForWindowActive(&c));
        c.txtCampo(0)->setFocus();
        c.txtCampo(0)->setText(QStringLiteral("Belo Horizonte"));
        const int mg = c.dacCampo->findText(QStringLiteral("MINAS GERAIS"));
        QVERIFY(mg >= 0);
        c.dacCampo->setCurrentIndex(mg);
        // Qt emits activated when a person chooses, not when setCurrentIndex is called. The signal
        // is sent by hand so that the register reacts to the state as it would to a click; the
        // municipality is looked up afterwards, in the list of that state.
        emit c.dacCampo->activated(mg);
        const int bh = c.dcbMunicipio->findText(QStringLiteral("Belo Horizonte"));
        QVERIFY2(bh >= 0, "Belo Horizonte não está na lista de municípios de MG");
        c.dcbMunicipio->setCurrentIndex(bh);
        emit c.dcbMunicipio->activated(bh);
        c.Salvar();
        QVERIFY2(mBase.caixas.isEmpty(), qPrintable(mBase.textos().join(QLatin1Char('|'))));
        // Typed in mixed case and looked up in capitals: the register stores the name in upper
        // case. State 13 is the code of the state chosen above.
        const int cidade =
            mBase.valor(QStringLiteral("SELECT CODIGO FROM CIDADE WHERE NOME='BELO HORIZONTE' AND ESTADO=13")).toInt();
        QVERIFY(cidade > 2);
        QCOMPARE(mBase.valor(QStringLiteral("SELECT MUNICIPIO_SHT FROM CIDADE WHERE CODIGO=?"), {cidade}).toInt(),
                 3106200);

        frmDoacao w;
        w.AtualizaDados(-1, -1, QString());
        preenche(w, QStringLiteral("DOADOR MINEIRO"));
        // preenche has set both boxes to city 3, so the new city is chosen after it. A box that
        // did not offer the city could not store its code, which makes this also a check that the
        // window's lists include it.
        w.dcbNaturalidade->setBoundText(cidade);
        w.dcbCidade->setBoundText(cidade);
        w.Salvar();
        QVERIFY2(mBase.caixas.isEmpty(), qPrintable(mBase.textos().join(QLatin1Char('|'))));
        QVERIFY(w.CodigoFK() > 0);
        // One argument fills both places of the pattern: city 120 would be expected as 120/120,
        // birthplace and residence alike.
        QCOMPARE(mBase.valor(QStringLiteral("SELECT NATURALIDADE || '/' || CIDADE FROM DOADOR WHERE CODIGO=?"),
                             {w.CodigoFK()})
                     .toString(),
                 QStringLiteral("%1/%1").arg(cidade));
    }

    void doadorConhecidoGravaNao()
    {
        frmDoacao w;
        // Donation -1 with a donor's code opens a new donation for somebody already registered,
        // without going through the search.
        w.AtualizaDados(-1, 2, QString());
        preenche(w, QStringLiteral("PEDRO ANTIGO"));
        // Loading donor 2 may raise boxes of its own, such as the one about his last rejection.
        // They are dropped here, so that the check after Salvar concerns the save alone.
        mBase.captura();
        w.Salvar();
        QVERIFY2(mBase.caixas.isEmpty(), qPrintable(mBase.textos().join(QLatin1Char('|'))));
        QCOMPARE(w.CodigoFK(), 2);
        QCOMPARE(mBase.valor(QStringLiteral("SELECT PRIMEIRA_VEZ FROM DOACAO WHERE CODIGO=?"), {w.Codigo()}).toString(),
                 QStringLiteral("Não"));
        // For a donor already registered the new donation's entry is 2, unlike the 16 reached by
        // the first save of a new donor in primeiraVez.
        QCOMPARE(mBase.valor(QStringLiteral("SELECT HISTORICO FROM HISTORICO_DOACAO WHERE DOACAO=?"), {w.Codigo()}).toInt(), 2);
    }

    // A donor registered at reception without a number gets the next one of
    // the year, shown after the save and found by the donor search as NR.AA.
    void registroDoNovoDoador()
    {
        frmDoacao w;
        w.AtualizaDados(-1, -1, QString());
        preenche(w, QStringLiteral("NOVO COM REGISTRO"));
        // Empty before the save, so the number found afterwards can only have been given by it.
        QVERIFY(w.txtCodigoNr->text().isEmpty());
        w.Salvar();
        QVERIFY2(mBase.caixas.isEmpty(), qPrintable(mBase.textos().join(QLatin1Char('|'))));
        const int doador = w.CodigoFK();
        QVERIFY(doador > 0);
        // The remainder by 100 is the year as stored: 2031 becomes 31.
        const QString ano = QString::number(QDate::currentDate().year() % 100);
        const QString registro = mBase.valor(QStringLiteral("SELECT CODIGO_NR || '.' || CODIGO_ANO FROM DOADOR "
                                                            "WHERE CODIGO=?"),
                                             {doador})
                                     .toString();
        // The part after the dot has to be this year and the part before it a number above zero;
        // 12.31 would pass in 2031 and .31 would not.
        QVERIFY2(registro.endsWith(QLatin1Char('.') + ano) && registro.section(QLatin1Char('.'), 0, 0).toInt() > 0,
                 qPrintable(registro));
        QCOMPARE(w.txtCodigoNr->text() + QLatin1Char('.') + w.txtCodigoAno->text(), registro);

        QString mostrado;
        // A user who searches by registration instead of by name. It refers to locals of this
        // test, so it must not be called once the function has returned; the next test to open a
        // dialog replaces it.
        frmDoacao::exibeModal = [&registro, &mostrado](QDialog &d) {
            auto *dlg = qobject_cast<frmSearchDoadorDoacao *>(&d);
            if (!dlg)
                return;
            // Counts as cancelled until a donor is found, so an early return leaves the reception
            // with nobody picked and the comparisons below fail.
            dlg->xCodigo = 0;
            dlg->txtRegistro->setText(registro);
            dlg->sqlWhere.clear();
            // Exactly one match is required: a search that ignored the registration would list
            // more donors, and the first of them could pass for the right one.
            if (!dlg->Procurar() || dlg->rsResultado()->RecordCount() != 1)
                return;
            dlg->dgPesquisa->setCurrentIndex(dlg->dgPesquisa->model()->index(0, 1));
            // Column 3 is the registration as the grid writes it, compared later with number, dot
            // and year.
            mostrado = dlg->getColValue(3).toString();
            dlg->xCodigo = dlg->getColValue(0).toInt();
        };
        // His stored donation is dated today, so a question about the interval is to be expected.
        // Yes keeps the donor, where Cancel would open the search again.
        mBase.captura({QMessageBox::Yes});
        frmDoacao busca;
        busca.Novo();
        QCOMPARE(mostrado, registro);
        QCOMPARE(busca.CodigoFK(), doador);
        QCOMPARE(busca.txtCodigoNr->text() + QLatin1Char('.') + busca.txtCodigoAno->text(), registro);
    }

    // The database refuses the donation: nothing of the save stays, the
    // typing does, and the next save goes through.
    // The donor, the donation, the photo and the history entry are stored
    // together or not at all.
    void gravacaoRecusada_data()
    {
        // Both triggers fire on the document FALHA, at different depths of the save. The first
        // refuses the donation itself. The second refuses the history entry and reads the document
        // from the donation, which by then has been inserted in the same transaction, so more work
        // has to be taken back. They share one name, so one DROP at the end serves either row.
        QTest::addColumn<QString>("gatilho");
        QTest::addColumn<QString>("aviso");
        QTest::newRow("doação") << QStringLiteral("CREATE TRIGGER DOACAO_RECUSA FOR DOACAO BEFORE INSERT POSITION 5 "
                                                  "AS BEGIN IF (NEW.DOCUMENTO = 'FALHA') THEN EXCEPTION RECUSA; END")
                                << QStringLiteral("Recusada pelo teste");
        QTest::newRow("histórico") << QStringLiteral("CREATE TRIGGER DOACAO_RECUSA FOR HISTORICO_DOACAO BEFORE INSERT "
                                                     "POSITION 5 AS BEGIN IF ((SELECT DOCUMENTO FROM DOACAO WHERE "
                                                     "CODIGO = NEW.DOACAO) = 'FALHA') THEN EXCEPTION RECUSA; END")
                                   << QStringLiteral("Não foi possível registrar o histórico!");
    }

    void gravacaoRecusada()
    {
        QFETCH(QString, gatilho);
        QFETCH(QString, aviso);
        // The exception comes first because the trigger's body names it; the test drops them in
        // the opposite order.
        QVERIFY(mBase.executa({QStringLiteral("CREATE EXCEPTION RECUSA 'Recusada pelo teste'"), gatilho}));
        const int doadores = mBase.valor(QStringLiteral("SELECT COUNT(*) FROM DOADOR")).toInt();
        const int doacoes = mBase.valor(QStringLiteral("SELECT COUNT(*) FROM DOACAO")).toInt();
        // The photos are in a database of their own, which a rollback of the main one does not
        // reach, so they are counted apart.
        const int fotos = contaFotos();
        frmDoacao w;
        w.AtualizaDados(-1, -1, QString());
        preenche(w, QStringLiteral("RECUSADO"));
        w.txtCampo[6]->setText(QStringLiteral("FALHA"));
        w.Salvar();
        QCOMPARE(mBase.caixas.size(), 1);
        QVERIFY2(mBase.caixas.at(0).texto.contains(aviso), qPrintable(mBase.caixas.at(0).texto));
        QCOMPARE(mBase.valor(QStringLiteral("SELECT COUNT(*) FROM DOADOR")).toInt(), doadores);
        QCOMPARE(mBase.valor(QStringLiteral("SELECT COUNT(*) FROM DOACAO")).toInt(), doacoes);
        QCOMPARE(contaFotos(), fotos);
        // The window still counts as new after the refusal. Had it kept a code that was rolled
        // back, the next save would try to update a row that does not exist.
        QCOMPARE(w.Codigo(), -1);
        QCOMPARE(w.txtCampo[0]->text(), QStringLiteral("RECUSADO"));

        mBase.captura();
        // The trigger is still in place; it lets this save pass because the document no longer
        // says FALHA.
        w.txtCampo[6]->setText(QStringLiteral("OK"));
        w.Salvar();
        QVERIFY2(mBase.caixas.isEmpty(), qPrintable(mBase.textos().join(QLatin1Char('|'))));
        QVERIFY(w.Codigo() > 0);
        // One more than before the refusal, not two: the first attempt left neither a donor nor a
        // photo behind.
        QCOMPARE(mBase.valor(QStringLiteral("SELECT COUNT(*) FROM DOADOR")).toInt(), doadores + 1);
        QCOMPARE(contaFotos(), fotos + 1);
        QVERIFY(mBase.executa({"DROP TRIGGER DOACAO_RECUSA", "DROP EXCEPTION RECUSA"}));
    }

    // A registration another donor holds, typed for a new donor or for a
    // known one: the save is refused with the database's words naming the
    // holder, and nothing of it stays.
    void registroDeOutroDoador_data()
    {
        QTest::addColumn<int>("doador");
        QTest::newRow("new donor") << -1;
        QTest::newRow("known donor") << 2;
    }
    void registroDeOutroDoador()
    {
        QFETCH(int, doador);
        // The seed names no registration for donor 1, so his number and year are read from the
        // database and not assumed.
        const QString nr = mBase.valor(QStringLiteral("SELECT CODIGO_NR FROM DOADOR WHERE CODIGO=1")).toString();
        const QString ano = mBase.valor(QStringLiteral("SELECT CODIGO_ANO FROM DOADOR WHERE CODIGO=1")).toString();
        const int doadores = mBase.valor(QStringLiteral("SELECT COUNT(*) FROM DOADOR")).toInt();
        const int doacoes = mBase.valor(QStringLiteral("SELECT COUNT(*) FROM DOACAO")).toInt();
        frmDoacao w;
        // With -1 the repeated number would come in with an insert, with 2 with an update of an
        // existing donor; both have to be stopped.
        w.AtualizaDados(-1, doador, QString());
        preenche(w, doador > 0 ? QStringLiteral("PEDRO ANTIGO") : QStringLiteral("REGISTRO REPETIDO"));
        w.txtCodigoNr->setText(nr);
        w.txtCodigoAno->setText(ano);
        w.Salvar();
        QCOMPARE(mBase.caixas.size(), 1);
        QVERIFY2(mBase.caixas.at(0).texto.contains(
                     QStringLiteral("O registro %1.%2 já é do doador JOAO RECENTE (código 1)").arg(nr, ano)),
                 qPrintable(mBase.caixas.at(0).texto));
        QCOMPARE(mBase.valor(QStringLiteral("SELECT COUNT(*) FROM DOADOR")).toInt(), doadores);
        QCOMPARE(mBase.valor(QStringLiteral("SELECT COUNT(*) FROM DOACAO")).toInt(), doacoes);
        // For the known donor the counts would be the same even if the update had gone through, so
        // his own number is looked at as well.
        QVERIFY(mBase.valor(QStringLiteral("SELECT CODIGO_NR FROM DOADOR WHERE CODIGO=2")).toString() != nr);
        QCOMPARE(w.Codigo(), -1);
    }

    // The registration's year box takes the year's two digits: this year
    // typed whole is the same registration, refused as the duplicate it is
    // when another donor holds the number, stored as two digits when free;
    // a year of another century is refused, saying so.
    void registroComAnoInteiro_data()
    {
        QTest::addColumn<QString>("numero"); // "" = donor 1's
        QTest::addColumn<int>("ano");
        QTest::addColumn<QString>("recusa"); // "" = stored
        // The year in full, as someone might type it. In 2031 the box receives 2031 and the stored
        // registration ends in 31, which is also how the duplicate is recognised.
        const int este = QDate::currentDate().year();
        const QString doisDigitos = QString::number(este % 100);
        QTest::newRow("another donor's number") << QString() << este
                                                << QStringLiteral("já é do doador JOAO RECENTE (código 1)");
        // The two free numbers differ, so one row cannot turn the other's into a duplicate.
        QTest::newRow("a free number") << QStringLiteral("88301") << este << QString();
        QTest::newRow("another century") << QStringLiteral("88302") << 1998
                                         << QStringLiteral("O ano do registro \"1998\" não serve");
    }
    void registroComAnoInteiro()
    {
        QFETCH(QString, numero);
        QFETCH(int, ano);
        QFETCH(QString, recusa);
        const QString nr = numero.isEmpty()
                               ? mBase.valor(QStringLiteral("SELECT CODIGO_NR FROM DOADOR WHERE CODIGO=1")).toString()
                               : numero;
        const int doadores = mBase.valor(QStringLiteral("SELECT COUNT(*) FROM DOADOR")).toInt();
        frmDoacao w;
        w.AtualizaDados(-1, -1, QString());
        const QString nome = QStringLiteral("ANO %1").arg(QString::fromLatin1(QTest::currentDataTag()).toUpper());
        preenche(w, nome);
        // digita enters the text the way a person does, so whatever the box does to typing takes
        // part in the test; setText would go round it.
        TestEnv::digita(w.txtCodigoNr, nr);
        TestEnv::digita(w.txtCodigoAno, QString::number(ano));
        w.Salvar();
        if (!recusa.isEmpty()) {
            QCOMPARE(mBase.caixas.size(), 1);
            QVERIFY2(mBase.caixas.at(0).texto.contains(recusa), qPrintable(mBase.caixas.at(0).texto));
            QCOMPARE(mBase.valor(QStringLiteral("SELECT COUNT(*) FROM DOADOR")).toInt(), doadores);
            QCOMPARE(w.Codigo(), -1);
            // A refused row has no stored donor for the queries below to find.
            return;
        }
        QVERIFY2(mBase.caixas.isEmpty(), qPrintable(mBase.textos().join(QLatin1Char('|'))));
        QCOMPARE(mBase.valor(QStringLiteral("SELECT CODIGO_NR || '.' || CODIGO_ANO FROM DOADOR WHERE NOME=?"), {nome})
                     .toString(),
                 nr + QLatin1Char('.') + QString::number(ano % 100));
        QCOMPARE(w.txtCodigoAno->text(), QString::number(ano % 100));
        // This year's donor: his first time.
        QCOMPARE(mBase.valor(QStringLiteral("SELECT PRIMEIRA_VEZ FROM DOACAO WHERE CODIGO=?"), {w.Codigo()}).toString(),
                 QStringLiteral("Sim"));
    }

    // Once collected, the donation's date is no longer the reception's.
    void dataFixaDepoisDaColeta()
    {
        // Donor 3 and donation 30 stay in the database after this test. Later tests that use
        // donation 30 clear it first. The row in COLETA is what makes the donation count as
        // collected.
        QVERIFY(mBase.executa(
            {"INSERT INTO DOADOR (CODIGO, NOME, NASCIMENTO, SEXO, NATURALIDADE, CIDADE, PROFISSAO, PAIS, "
             "NACIONALIDADE) VALUES (3, 'ANA COLETADA', '1990-01-01', 'Masculino', 3, 3, 1, 1, '1 - Brasileira')",
             "INSERT INTO DOACAO (CODIGO, DOADOR, DATA, FASE, CATEGORIA, DOCUMENTO_TIPO, DOCUMENTO, DOCUMENTO_ESTADO, "
             "ORGAO_EMISSOR, ALTURA, RECEPTOR, CONSULTA_CDI) VALUES (30, 3, CURRENT_DATE, 'Aguardando Processamento', "
             "'VO - Voluntário', '2 - CTPS', '12345', 16, 4, 1.6, 1, 'Apto')",
             "INSERT INTO COLETA (DOACAO, ETIQUETA_BOLSA) VALUES (30, '3003')"}));
        frmDoacao w;
        w.AtualizaDados(30, -1, QString());
        QVERIFY(w.mskDataDoacao->isReadOnly());
        preenche(w, QStringLiteral("ANA COLETADA"));
        // Read-only holds back the keyboard but not setText, so the changed date reaches Salvar,
        // which has to refuse it on its own.
        w.mskDataDoacao->setText(QStringLiteral("01/01/2017"));
        w.Salvar();
        QCOMPARE(mBase.textos(), QStringList{DataDoacao::msgFixa});
        QCOMPARE(mBase.valor(QStringLiteral("SELECT DATA FROM DOACAO WHERE CODIGO=30")).toDate(), QDate::currentDate());

        mBase.captura();
        // The stored date is put back in the box: a save that does not move the date is accepted
        // even after the collection.
        w.mskDataDoacao->setText(QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
        w.Salvar();
        QVERIFY2(mBase.caixas.isEmpty(), qPrintable(mBase.textos().join(QLatin1Char('|'))));

        // Not yet collected: the box still takes a date.
        frmDoacao outra;
        outra.AtualizaDados(21, -1, QString());
        QVERIFY(!outra.mskDataDoacao->isReadOnly());
        frmDoacao nova;
        nova.AtualizaDados(-1, -1, QString());
        QVERIFY(!nova.mskDataDoacao->isReadOnly());
    }

    void validacaoParaNaPrimeiraFalha()
    {
        frmDoacao w;
        w.AtualizaDados(-1, -1, QString());
        preenche(w, QStringLiteral("SEM CDI"));
        // preenche writes Apto here, so it is emptied afterwards; all the other boxes are filled
        // in, and the query is the one thing lacking.
        w.lblCDI->clear();
        w.Salvar();
        // A list of one text: the save stops at this failure and piles up no further messages.
        QCOMPARE(mBase.textos(), QStringList{QStringLiteral("Consulta de Impedimentos SHT não realizada!")});
        QCOMPARE(mBase.caixas.at(0).icone, QMessageBox::Critical);
        QCOMPARE(mBase.caixas.at(0).titulo, QStringLiteral("Recepção de Doadores"));
        QCOMPARE(w.Codigo(), -1);
    }

    // The identity card's check digit is Paraná's: a card of that state is
    // checked, one of any other state (Rio Grande do Norte, code 20 in the
    // register) is taken as typed.
    void identidadePeloEstado_data()
    {
        QTest::addColumn<int>("estado");
        QTest::addColumn<QString>("numero");
        QTest::addColumn<bool>("aceita");
        QTest::addColumn<QString>("nome");
        // The same number appears again with state 16, where it is refused, so the state alone
        // decides whether the digit is checked.
        QTest::newRow("RN, a number Paraná's digit refuses") << 20 << "123456780" << true << "ANA POTIGUAR";
        QTest::newRow("RN, another") << 20 << "001234567" << true << "BIA POTIGUAR";
        QTest::newRow("PR, wrong digit") << 16 << "123456780" << false << "CAIO PARANAENSE";
        QTest::newRow("PR, right digit") << 16 << "1234567-4" << true << "DINO PARANAENSE";
    }
    void identidadePeloEstado()
    {
        QFETCH(int, estado);
        QFETCH(QString, numero);
        QFETCH(bool, aceita);
        QFETCH(QString, nome);
        // The test rests on codes 16 and 20 being these two states in the register, so that is
        // confirmed before anything else.
        QCOMPARE(mBase.valor(QStringLiteral("SELECT SIGLA FROM ESTADO WHERE CODIGO=?"), {estado}).toString(),
                 estado == 16 ? QStringLiteral("PR") : QStringLiteral("RN"));
        const int doacoes = mBase.valor(QStringLiteral("SELECT COUNT(*) FROM DOACAO")).toInt();
        frmDoacao w;
        w.AtualizaDados(-1, -1, QString());
        preenche(w, nome);
        // preenche leaves a CTPS of state 16, which is why type, state and number are replaced
        // after it and not before.
        w.dcbTipoDocumento->setBoundText(QStringLiteral("1 - RG"));
        w.dcbDocumentoUF->setBoundText(estado);
        w.txtCampo[6]->setText(numero);
        w.Salvar();
        if (!aceita) {
            QCOMPARE(mBase.textos(), QStringList{QStringLiteral("Documento de Identidade do Paraná com número "
                                                                "inválido!\nFAVOR VERIFICAR OS NÚMEROS DIGITADOS")});
            QCOMPARE(w.Codigo(), -1);
            QCOMPARE(mBase.valor(QStringLiteral("SELECT COUNT(*) FROM DOACAO")).toInt(), doacoes);
            return;
        }
        QVERIFY2(mBase.caixas.isEmpty(), qPrintable(mBase.textos().join(QLatin1Char('|'))));
        QVERIFY(w.Codigo() > 0);
        // State and number are read together: 20:123456780 shows that the card was stored
        // unchanged and under the right state.
        QCOMPARE(mBase.valor(QStringLiteral("SELECT DOCUMENTO_ESTADO || ':' || DOCUMENTO FROM DOACAO WHERE CODIGO=?"),
                             {w.Codigo()})
                     .toString(),
                 QStringLiteral("%1:%2").arg(estado).arg(numero));
    }

    void excluir()
    {
        frmDoacao w;
        // Donation 10 has a collection: the database refuses.
        w.AtualizaDados(10, -1, QString());
        // Yes answers the question before the deletion, Ok the box that reports the refusal.
        mBase.captura({QMessageBox::Yes, QMessageBox::Ok});
        w.Excluir();
        QVERIFY(mBase.textos().last().startsWith(QStringLiteral("Não foi possível excluir os dados!")));
        QCOMPARE(mBase.valor(QStringLiteral("SELECT COUNT(*) FROM DOACAO WHERE CODIGO=10")).toInt(), 1);

        w.AtualizaDados(21, -1, QString());
        mBase.captura({QMessageBox::Yes});
        w.Excluir();
        // The question is the one box shown; a deletion that works says nothing more.
        QCOMPARE(mBase.caixas.size(), 1);
        QCOMPARE(mBase.valor(QStringLiteral("SELECT COUNT(*) FROM DOACAO WHERE CODIGO=21")).toInt(), 0);
        // After the deletion the window stands on a new donation, which is what the next Excluir
        // finds.
        QCOMPARE(w.Codigo(), -1);

        // A new, unsaved donation: nothing is asked.
        mBase.captura();
        w.Excluir();
        QVERIFY(mBase.caixas.isEmpty());
    }

    // Reception deletes only a donation no step after it has touched: the
    // interview's answers, the collection, the state system's copy or a
    // later phase keep it, and the message says which.
    void excluirSoAntesDaTriagem_data()
    {
        QTest::addColumn<QString>("fase");
        QTest::addColumn<QStringList>("extras");
        QTest::addColumn<QString>("motivo");
        QTest::newRow("answers") << "Aguardando Entrevista"
                                 << QStringList{"INSERT INTO QUESTIONARIO_DOACAO (DOACAO, QUESTIONARIO, RESPOSTA) "
                                                "VALUES (30, 1, 'Sim')"}
                                 << "respostas do questionário da triagem";
        // The phase is still the first one here, so the collection by itself has to keep the
        // donation.
        QTest::newRow("collection") << "Aguardando Entrevista"
                                    << QStringList{"INSERT INTO COLETA (DOACAO) VALUES (30)"} << "coleta registrada";
        QTest::newRow("state system") << "Aguardando Entrevista"
                                      << QStringList{"UPDATE DOACAO SET WS_CODDOACAO='77', DATA_BDDS=CURRENT_DATE "
                                                     "WHERE CODIGO=30"}
                                      << "registro no SHT";
        // This one has gone through the whole refusal: answers, cause, a message for the state
        // system and a history entry. The phase is the reason looked for in the text.
        QTest::newRow("screened and refused")
            << "Encerrada"
            << QStringList{"INSERT INTO QUESTIONARIO_DOACAO (DOACAO, QUESTIONARIO, RESPOSTA) VALUES (30, 1, 'Sim')",
                           "UPDATE DOACAO SET CAUSA_REJEICAO=50, CONCLUSAO_TRIAGEM='Não' WHERE CODIGO=30",
                           "INSERT INTO TEMP_SHT (MENSAGEM, DOACAO) VALUES ('Triagem-recusada', 30)",
                           "INSERT INTO HISTORICO_DOACAO (HISTORICO, FUNCIONARIO, DOACAO) VALUES (3, 5, 30)"}
            << "fase \"Encerrada\"";
    }
    void excluirSoAntesDaTriagem()
    {
        QFETCH(QString, fase);
        QFETCH(QStringList, extras);
        QFETCH(QString, motivo);
        // The collection goes first, because the database refuses to delete a donation that has
        // one. The list runs before the test too: dataFixaDepoisDaColeta leaves a donation 30 with
        // a collection.
        const QStringList limpa{QStringLiteral("DELETE FROM COLETA WHERE DOACAO=30"),
                                QStringLiteral("DELETE FROM TEMP_SHT WHERE DOACAO=30"),
                                QStringLiteral("DELETE FROM DOACAO WHERE CODIGO=30")};
        QVERIFY(mBase.executa(limpa));
        QVERIFY(mBase.executa(QStringList{
            QStringLiteral("INSERT INTO DOACAO (CODIGO, DOADOR, DATA, FASE, CATEGORIA, DOCUMENTO_TIPO, DOCUMENTO, "
                           "DOCUMENTO_ESTADO, ORGAO_EMISSOR, ALTURA, RECEPTOR) VALUES (30, 2, CURRENT_DATE, '%1', "
                           "'VO - Voluntário', '1 - RG', '777', 16, 1, 1.7, 1)").arg(fase)} + extras));
        // The key column is CODIGO in DOACAO and DOACAO in the other tables. qstrcmp answers 0 for
        // equal texts, so conta("DOACAO") asks for CODIGO=30 and conta("TEMP_SHT") for DOACAO=30.
        const auto conta = [this](const char *tabela) {
            return mBase.valor(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2=30")
                                   .arg(QLatin1String(tabela),
                                        QLatin1String(qstrcmp(tabela, "DOACAO") ? "DOACAO" : "CODIGO")))
                .toInt();
        };
        // Taken after the extras are in, so the comparison is with what this row really has; for
        // most rows some of these are 0.
        const int antes[] = {conta("QUESTIONARIO_DOACAO"), conta("HISTORICO_DOACAO"), conta("TEMP_SHT")};
        frmDoacao w;
        w.AtualizaDados(30, -1, QString());
        mBase.captura({QMessageBox::Yes});
        w.Excluir();
        // The donation must remain with everything hanging from it. A deletion that removed the
        // dependent rows first and was then refused would show up in the three counts below.
        QCOMPARE(conta("DOACAO"), 1);
        QCOMPARE(conta("QUESTIONARIO_DOACAO"), antes[0]);
        QCOMPARE(conta("HISTORICO_DOACAO"), antes[1]);
        QCOMPARE(conta("TEMP_SHT"), antes[2]);
        // The window stays on the donation it could not delete, unlike after a deletion that
        // works.
        QCOMPARE(w.Codigo(), 30);
        // The question first, then the refusal, whose text is the one examined.
        QCOMPARE(mBase.caixas.size(), 2);
        const QString texto = mBase.caixas.last().texto;
        QVERIFY2(texto.startsWith(QStringLiteral("Não foi possível excluir os dados!")) && texto.contains(motivo),
                 qPrintable(texto));
        QVERIFY(mBase.executa(limpa));
    }

    void direitosPorComando_data()
    {
        // Each refused row has four of the five letters, leaving out the one its command needs, so
        // no other right can stand in for it. The last row is the reverse: C alone is enough to
        // open.
        QTest::addColumn<QString>("comando");
        QTest::addColumn<QString>("direitos");
        QTest::addColumn<bool>("recusado");
        QTest::newRow("Novo without I") << "Novo" << "AECP" << true;
        QTest::newRow("Abrir without C") << "Abrir" << "IAEP" << true;
        QTest::newRow("Excluir without E") << "Excluir" << "IACP" << true;
        QTest::newRow("Imprimir without P") << "Imprimir" << "IAEC" << true;
        QTest::newRow("Salvar of a new one without I") << "Salvar" << "AECP" << true;
        QTest::newRow("Abrir with C") << "Abrir" << "C" << false;
    }
    void direitosPorComando()
    {
        QFETCH(QString, comando);
        QFETCH(QString, direitos);
        QFETCH(bool, recusado);
        Usuario u;
        frmDoacao::exibeModal = std::ref(u);
        frmDoacao w;
        // Excluir asks nothing about an unsaved donation, so it needs a stored one, number 20; the
        // other commands start from a new one.
        w.AtualizaDados(comando == QLatin1String("Excluir") ? 20 : -1, -1, QString());
        preenche(w, QStringLiteral("SEM DIREITO"));
        // The rights are cut after the window is loaded and filled, so the refusal comes from the
        // command and not from the loading.
        direitosDe(direitos);
        // No is the answer to any question met on the way, so a command that did get past its
        // check would still not be confirmed.
        mBase.captura({QMessageBox::No});
        const int doacoes = mBase.valor(QStringLiteral("SELECT COUNT(*) FROM DOACAO")).toInt();
        if (comando == QLatin1String("Novo"))
            w.Novo();
        else if (comando == QLatin1String("Abrir"))
            w.Abrir();
        else if (comando == QLatin1String("Excluir"))
            w.Excluir();
        else if (comando == QLatin1String("Imprimir"))
            w.Imprimir(false);
        else
            w.Salvar();
        // All rights return before the comparisons, since a failing one leaves the function and
        // would take the reduced set into the next test.
        direitosDe(QStringLiteral("IAECP"));
        const bool negado = mBase.textos().contains(QStringLiteral("Usuário sem permissão para esta operação!"));
        QCOMPARE(negado, recusado);
        // The refusal must come before the search is opened, not after the user has picked a
        // donor.
        if (recusado)
            QCOMPARE(u.pesquisas, 0);
        QCOMPARE(mBase.valor(QStringLiteral("SELECT COUNT(*) FROM DOACAO")).toInt(), doacoes);
    }

    void fichaEmPdf()
    {
        frmDoacao w;
        w.AtualizaDados(20, -1, QString());
        // The form joins the donor to his city, birthplace and profession, and earlier tests have
        // saved this donor; the three codes are set again so that each join finds a row.
        QVERIFY(mBase.executa({"UPDATE DOADOR SET CIDADE=3, NATURALIDADE=3, PROFISSAO=1 WHERE CODIGO=2"}));
        Report report;
        QVERIFY2(w.montaFicha(report), qPrintable(mBase.textos().join(QLatin1Char('|'))));
        const QString pdf = mBase.pasta() + QStringLiteral("/ficha.pdf");
        QVERIFY2(report.exportPdf(pdf), qPrintable(report.errorString()));
        QString texto;
        // pdftotext has to be installed on the machine; the dash sends the text to standard
        // output, where run collects it.
        QCOMPARE(TestEnv::run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}, &texto), 0);
        QVERIFY2(texto.contains(QStringLiteral("PEDRO ANTIGO")), qPrintable(texto));
        // The active question of the seeded questionnaire is printed on the form, so it is there
        // for a donation with no answers.
        QVERIFY2(texto.contains(QStringLiteral("Esteve gripado nos ultimos dias?")), qPrintable(texto));
        // The beneficiary for nobody in particular has no city: its name alone.
        QVERIFY2(texto.contains(QStringLiteral("SEM BENEFICIARIO ESPECIFICO")), qPrintable(texto));
        QVERIFY2(!texto.contains(QStringLiteral("SEM BENEFICIARIO ESPECIFICO -")), qPrintable(texto));

        // A donation missing a joined row has nothing to print.
        frmDoacao vazio;
        vazio.AtualizaDados(-1, -1, QString());
        Report nada;
        QVERIFY(!vazio.montaFicha(nada));
        QCOMPARE(mBase.textos().last(), QStringLiteral("Não existem dados para serem apresentados!"));
    }

    // The query's confirmed outcome fills the label; Esc keeps it.
    void consultaCDI()
    {
        frmDoacao w;
        w.AtualizaDados(-1, 2, QString());
        w.lblCDI->setText(QStringLiteral("anterior"));
        const QString nascimento = w.mskDataNascimento->text();
        QVERIFY(!nascimento.isEmpty());
        // The title has the whole name while the search box receives the first name alone, PEDRO
        // of PEDRO ANTIGO. A check failing in here leaves the lambda and not the test, which still
        // goes on to the label.
        frmDoacao::exibeModal = [nascimento](QDialog &d) {
            auto *q = qobject_cast<frmConWSCDI *>(&d);
            QVERIFY(q);
            QCOMPARE(q->windowTitle(), QStringLiteral("Consulta de Impedimentos SHT : PEDRO ANTIGO"));
            QCOMPARE(q->txtNome->text(), QStringLiteral("PEDRO"));
            QCOMPARE(q->cboSexo->currentText(), QStringLiteral("Masculino"));
            QCOMPARE(q->mskDataNascimento->text(), nascimento);
            QTest::keyClick(q, Qt::Key_Escape);
        };
        w.ConsultarCDI();
        QCOMPARE(w.lblCDI->text(), QStringLiteral("anterior"));
        // The same dialog confirmed this time: Apto with neither date nor bank passes its checks
        // and hands over the bare word.
        frmDoacao::exibeModal = [](QDialog &d) {
            auto *q = static_cast<frmConWSCDI *>(&d);
            q->cboAvaliacao->setCurrentIndex(q->cboAvaliacao->findText(QStringLiteral("Apto")));
            q->cmdConfirmar->click();
        };
        w.ConsultarCDI();
        QCOMPARE(w.lblCDI->text(), QStringLiteral("Apto"));
    }

    // Until the state system is queried, the query's heading says it was not
    // made, rather than heading nothing; what the window reads is still empty.
    void consultaCDINaoRealizada()
    {
        frmDoacao w;
        w.AtualizaDados(-1, 2, QString());
        QVERIFY(w.lblCDI->text().isEmpty());
        QVERIFY(w.lblCDI->isReadOnly());
        // The notice is the placeholder and not the text. Written as text, it would be read as an
        // outcome and satisfy the check that validacaoParaNaPrimeiraFalha expects to fail.
        QVERIFY2(w.lblCDI->placeholderText().startsWith(QStringLiteral("não realizada")),
                 qPrintable(w.lblCDI->placeholderText()));
        QCOMPARE(w.campos().cdi, QString());
    }

    void orgaoPeloTipoDeDocumento_data()
    {
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("descricaoDoSite"); // the SSP's own words in the register; empty: as seeded
        QTest::addColumn<QString>("orgao");
        QTest::newRow("RG") << "1 - RG" << "" << "SSP - SECRETARIA DE SEGURANÇA PÚBLICA";
        QTest::newRow("RG, register of an older site") << "1 - RG" << "SECRETARIA DE SEGURANCA PUBLICA"
                                                       << "SSP - SECRETARIA DE SEGURANCA PUBLICA";
        QTest::newRow("RNE") << "6 - RNE" << "" << "RMS - REGISTRO NO MINISTERIO DA SAUDE - PROGRAMA MAIS MEDICOS";
        QTest::newRow("passport") << "3 - PASS" << "" << "DPF - POLICIA FEDERAL";
        // No issuer is proposed for this type; the box stays empty for the user to choose.
        QTest::newRow("military") << "4 - MIL" << "" << "";
        QTest::newRow("other") << "2 - CTPS" << "" << "OUTROS - OUTROS EMISSORES";
    }
    void orgaoPeloTipoDeDocumento()
    {
        QFETCH(QString, tipo);
        QFETCH(QString, descricaoDoSite);
        QFETCH(QString, orgao);
        const QString seeded = QStringLiteral("SECRETARIA DE SEGURANÇA PÚBLICA");
        // The description is written on each row, the seeded one when the row gives none, so a row
        // does not depend on the one run before it and the last leaves the register as it was.
        QVERIFY(mBase.executa({QStringLiteral("UPDATE ORGAO_EMISSOR SET DESCRICAO='%1' WHERE CODIGO=1")
                                   .arg(descricaoDoSite.isEmpty() ? seeded : descricaoDoSite)}));
        frmDoacao w;
        w.AtualizaDados(-1, -1, QString());
        w.dcbTipoDocumento->setBoundText(tipo);
        // The issuer is proposed when the type box is left. Sending the event directly spares the
        // test from showing the window and moving the real focus.
        QFocusEvent saida(QEvent::FocusOut);
        QCoreApplication::sendEvent(w.dcbTipoDocumento, &saida);
        QCOMPARE(w.dcbOrgaoEmissor->currentText(), orgao);
    }

    // Leaving the name box formats it and makes the initials.
    void nomeEIniciais()
    {
        frmDoacao w;
        w.AtualizaDados(-1, -1, QString());
        w.txtCampo[0]->setText(QStringLiteral("maria das graças d'ávila"));
        QFocusEvent saida(QEvent::FocusOut);
        QCoreApplication::sendEvent(w.txtCampo[0], &saida);
        // Accents go, the apostrophe becomes a blank and the rest is put in capitals. The initials
        // come from the result: M, then G with DAS passed over, then D and A, which are separate
        // words by now.
        QCOMPARE(w.txtCampo[0]->text(), QStringLiteral("MARIA DAS GRACAS D AVILA"));
        QCOMPARE(w.lblIniciais->text(), QStringLiteral("MGDA"));
    }

    // The initials are made from the name in its box at the save, cut to
    // what their column holds: a name of twelve words is saved, and one
    // shortened without leaving its box saves its own initials.
    void iniciaisNaGravacao_data()
    {
        QTest::addColumn<QString>("deixado"); // typed and left first
        QTest::addColumn<QString>("nome");    // in the box at the save
        QTest::addColumn<QString>("iniciais");
        // Twelve words give twelve letters, A to L; the first ten are kept.
        QTest::newRow("doze palavras")
            << "ANA BEATRIZ CARLA DORA ELISA FLAVIA GILDA HELENA IRIS JULIA KELLY LUANA"
            << "ANA BEATRIZ CARLA DORA ELISA FLAVIA GILDA HELENA IRIS JULIA KELLY LUANA" << "ABCDEFGHIJ";
        // The longer name was left first and made initials of its own. MBC shows that the save
        // goes by the name now in the box and not by the letters already on the label.
        QTest::newRow("encurtado sem sair da caixa")
            << "MARIA BEATRIZ CARLA DORA ELISA FLAVIA GILDA HELENA IRIS JULIA KELLY LUANA"
            << "MARIA BEATRIZ COSTA" << "MBC";
    }
    void iniciaisNaGravacao()
    {
        QFETCH(QString, deixado);
        QFETCH(QString, nome);
        QFETCH(QString, iniciais);
        frmDoacao w;
        w.AtualizaDados(-1, -1, QString());
        preenche(w, deixado);
        // Leaving the box makes the initials of the first name; the setText that follows changes
        // the name without leaving it, so the label is out of date when Salvar runs.
        TestEnv::sai(w.txtCampo[0]);
        w.txtCampo[0]->setText(nome);
        Mensagens::setHook({}); // any box fails the test at once
        w.Salvar();
        QCOMPARE(mBase.valor(QStringLiteral("SELECT INICIAIS FROM DOADOR WHERE NOME=?"), {nome}).toString(),
                 iniciais);
        QCOMPARE(w.lblIniciais->text(), iniciais);
    }

    // A phone is stored in one form whether typed as digits or pasted with
    // blanks and dashes, whether the box was left or still had the focus at
    // the save; a letter is refused as it is typed.
    void telefoneNumaForma_data()
    {
        QTest::addColumn<QString>("entrada");
        QTest::addColumn<bool>("colada");
        QTest::addColumn<bool>("saiDaCaixa");
        QTest::addColumn<QString>("gravado");
        const bool digitada = false;
        const bool colada = true;
        // The first two digits go in brackets and the last four after the dash, with the rest
        // between: five digits in 99123, four in 3201.
        QTest::newRow("typed") << "84991234567" << digitada << true << "(84)-99123-4567";
        QTest::newRow("pasted") << "84 99123-4567" << colada << true << "(84)-99123-4567";
        QTest::newRow("pasted, saved in the box") << "84 3201-1234" << colada << false << "(84)-3201-1234";
        QTest::newRow("pasted with the country") << "+55 (84) 3201-1234" << colada << true << "(84)-3201-1234";
        // Typed letters are dropped one by one and the digits around them stay; in the next row a
        // pasted text with letters is refused whole and nothing is stored.
        QTest::newRow("typed with letters") << "84a3201b1234" << digitada << true << "(84)-3201-1234";
        QTest::newRow("pasted with letters") << "Tel 8432011234" << colada << true << "";
    }
    void telefoneNumaForma()
    {
        QFETCH(QString, entrada);
        QFETCH(bool, colada);
        QFETCH(bool, saiDaCaixa);
        QFETCH(QString, gravado);
        frmDoacao w;
        w.AtualizaDados(-1, -1, QString());
        const QString nome = QStringLiteral("FONE %1").arg(QString::fromLatin1(QTest::currentDataTag()).toUpper());
        preenche(w, nome);
        QLineEdit *celular = w.txtCampo[Recepcao::FoneCelular];
        TestEnv::digita(celular, entrada, colada ? TestEnv::Entrada::Colada : TestEnv::Entrada::Digitada);
        // Without this the box still has the focus when Salvar runs, and the save has to bring the
        // number into its form by itself.
        if (saiDaCaixa)
            TestEnv::sai(celular);
        w.Salvar();
        QVERIFY2(mBase.caixas.isEmpty(), qPrintable(mBase.textos().join(QLatin1Char('|'))));
        QCOMPARE(mBase.valor(QStringLiteral("SELECT COALESCE(FONE_CELULAR, '') FROM DOADOR WHERE NOME=?"), {nome})
                     .toString(),
                 gravado);
    }

    // An identity card's number keeps its digits and signs as typed and its
    // letters in capitals, whatever the state writes on it: read back after
    // the save and in the reloaded window.
    void documentoComoDigitado_data()
    {
        QTest::addColumn<int>("estado");
        QTest::addColumn<QString>("digitado");
        QTest::addColumn<QString>("gravado");
        // Points, dashes, slashes and blanks all survive; the letters are what changes. The Paraná
        // number is the one identidadePeloEstado accepts, as that state's digit is checked here
        // too.
        QTest::newRow("MG, letters in front") << 13 << "MG-12.345.678" << "MG-12.345.678";
        QTest::newRow("MG, typed in lower case") << 13 << "mg-12.345.678" << "MG-12.345.678";
        QTest::newRow("SP, check letter X") << 25 << "12.345.678-x" << "12.345.678-X";
        QTest::newRow("RJ, points and dash") << 19 << "12.345.678-9" << "12.345.678-9";
        QTest::newRow("RS, digits only") << 21 << "1234567890" << "1234567890";
        QTest::newRow("PR, check digit") << 16 << "1234567-4" << "1234567-4";
        QTest::newRow("DF, slash and blank") << 7 << "1.234.567 ssp/df" << "1.234.567 SSP/DF";
    }
    void documentoComoDigitado()
    {
        QFETCH(int, estado);
        QFETCH(QString, digitado);
        QFETCH(QString, gravado);
        frmDoacao w;
        w.AtualizaDados(-1, -1, QString());
        preenche(w, QStringLiteral("DOCUMENTO %1").arg(QString::fromLatin1(QTest::currentDataTag()).toUpper()));
        w.dcbTipoDocumento->setBoundText(QStringLiteral("1 - RG"));
        w.dcbDocumentoUF->setBoundText(estado);
        QLineEdit *documento = w.txtCampo[Recepcao::Documento];
        TestEnv::digita(documento, digitado);
        TestEnv::sai(documento);
        // The capitals are already there when the box is left, before anything is saved; the same
        // text is then looked for in the database and in the window after its reload.
        QCOMPARE(documento->text(), gravado);
        w.Salvar();
        QVERIFY2(mBase.caixas.isEmpty(), qPrintable(mBase.textos().join(QLatin1Char('|'))));
        QVERIFY(w.Codigo() > 0);
        QCOMPARE(mBase.valor(QStringLiteral("SELECT DOCUMENTO FROM DOACAO WHERE CODIGO=?"), {w.Codigo()}).toString(),
                 gravado);
        QCOMPARE(documento->text(), gravado);
    }

    // The city buttons open the city register through the frame: "..."
    // with the box's city ready to correct, "+" on a new city; the city
    // saved there is offered in both city boxes once the reception is
    // active again.
    void botoesDaCidade_data()
    {
        // The position of the button in cmdRefresh: 2 and 3 are the two "+", 4 and 5 the two
        // "...". With corrige the register must open on city 3, otherwise on a new one.
        QTest::addColumn<int>("botao");
        QTest::addColumn<bool>("corrige");
        QTest::addColumn<QString>("nome");
        QTest::newRow("... beside the birthplace") << 4 << true << "CURITIBA NATAL";
        QTest::newRow("... beside the city") << 5 << true << "CURITIBA MORADA";
        QTest::newRow("+ beside the city") << 2 << false << "PIRENOPOLIS";
        QTest::newRow("+ beside the birthplace") << 3 << false << "CAICO";
    }
    void botoesDaCidade()
    {
        QFETCH(int, botao);
        QFETCH(bool, corrige);
        QFETCH(QString, nome);
        // The rows that correct rename city 3 itself, so each row first gives it its name back.
        QVERIFY(mBase.executa({QStringLiteral("UPDATE CIDADE SET NOME='CURITIBA' WHERE CODIGO=3")}));
        // The unit is in Curitiba: a new city starts in its state.
        const int linhas = mBase.valor(QStringLiteral("SELECT COUNT(*) FROM CONFIGURACAO WHERE SISTEMA=?"),
                                       {int(gUnidade)}).toInt();
        const QVariant antes = mBase.valor(QStringLiteral("SELECT CIDADE FROM CONFIGURACAO WHERE SISTEMA=?"),
                                           {int(gUnidade)});
        // Made before the change below. If the unit had a configuration row, its old city returns,
        // NULL included; if it had none, the row added for the test is removed.
        const auto volta = qScopeGuard([this, linhas, antes] {
            mBase.executa({linhas ? QStringLiteral("UPDATE CONFIGURACAO SET CIDADE=%1 WHERE SISTEMA=%2")
                                        .arg(antes.isNull() ? QStringLiteral("NULL") : antes.toString())
                                        .arg(gUnidade)
                                  : QStringLiteral("DELETE FROM CONFIGURACAO WHERE SISTEMA=%1").arg(gUnidade)});
        });
        QVERIFY(mBase.executa({QStringLiteral("UPDATE OR INSERT INTO CONFIGURACAO (CODIGO, SISTEMA, CIDADE) VALUES "
                                              "(%1, %1, 3) MATCHING (SISTEMA)")
                                   .arg(gUnidade)}));
        FakeFrame frame;
        // QPointer turns null when the window is destroyed. The register deletes itself on
        // closing, so the delete further down does nothing if that has already happened.
        QPointer<frmCidade> cidade;
        frame.abre = [&cidade](const QString &item) -> QWidget * {
            if (item != QLatin1String("mnuDadCadCidade"))
                return nullptr;
            cidade = new frmCidade;
            cidade->setAttribute(Qt::WA_DeleteOnClose);
            cidade->show();
            return cidade;
        };
        frmDoacao w;
        w.AtualizaDados(-1, -1, QString());
        preenche(w, QStringLiteral("CIDADE PELO BOTAO"));
        w.cmdRefresh[size_t(botao)]->click();
        QCOMPARE(frame.abertas, QStringList{QStringLiteral("mnuDadCadCidade")});
        QVERIFY(cidade);
        // Code 3 with its name ready to correct, or -1 with an empty box, the mark of a city not
        // yet stored.
        QCOMPARE(cidade->codigoAtual(), corrige ? 3 : -1);
        QCOMPARE(cidade->txtCampo(0)->text(), corrige ? QStringLiteral("CURITIBA") : QString());

        cidade->txtCampo(0)->setFocus();
        cidade->txtCampo(0)->setText(nome);
        // No state is chosen for a new city: it comes from the unit's own city, number 3, which is
        // why PR is expected in all the rows.
        cidade->Salvar();
        QVERIFY2(mBase.caixas.isEmpty(), qPrintable(mBase.textos().join(QLatin1Char('|'))));
        const QString sigla = QStringLiteral("PR");
        // The city box names the state by its initials, the birthplace by its name.
        const QString oferecida = nome + QStringLiteral(" - ") + sigla;
        const QString natal = nome + QStringLiteral(" - ")
                              + mBase.valor(QStringLiteral("SELECT DESCRICAO FROM ESTADO WHERE SIGLA=?"), {sigla})
                                    .toString();
        // One row by that name: a correction renames city 3 and does not add a second city.
        QCOMPARE(mBase.valor(QStringLiteral("SELECT COUNT(*) FROM CIDADE WHERE NOME=?"), {nome}).toInt(), 1);
        delete cidade;

        // Stands for the user coming back to the reception. The lists are read again here, so
        // neither box is expected to offer the new name before this call.
        w.aoAtivar();
        QVERIFY2(w.dcbCidade->findText(oferecida) >= 0, qPrintable(oferecida));
        QVERIFY2(w.dcbNaturalidade->findText(natal) >= 0, qPrintable(natal));
        // The donor's choices stay.
        QCOMPARE(w.dcbCidade->BoundText().toInt(), 3);
        QCOMPARE(w.dcbNaturalidade->BoundText().toInt(), 3);
    }

    // Whatever program writes it, a collected donation's date stays: the
    // database refuses to move it; before the collection it may move.
    void dataFixaEmQualquerCaminho_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("recusa");
        QTest::newRow("coletada, data movida") << "UPDATE DOACAO SET DATA = DATA - 1 WHERE CODIGO = 10" << true;
        QTest::newRow("coletada, data adiante") << "UPDATE DOACAO SET DATA = '2099-01-01' WHERE CODIGO = 10" << true;
        // Writing the date with its own value is allowed: the rule is about the date changing, not
        // about the column being named in the update.
        QTest::newRow("coletada, mesma data") << "UPDATE DOACAO SET DATA = DATA, ALTURA = 1.81 WHERE CODIGO = 10"
                                              << false;
        QTest::newRow("não coletada") << "UPDATE DOACAO SET DATA = DATA - 1 WHERE CODIGO = 41" << false;
    }
    void dataFixaEmQualquerCaminho()
    {
        QFETCH(QString, sql);
        QFETCH(bool, recusa);
        // A connection of its own, with plain SQL and no window, shows that the rule is kept by
        // the database. The transaction is rolled back at the end, so donation 41 and any date
        // moved exist for this row alone.
        DbConnection outra;
        QVERIFY2(outra.open(mBase.db()->params()), qPrintable(outra.lastError()));
        QVERIFY(outra.BeginTrans());
        QVERIFY(outra.Execute(kDoacaoDoTeste.arg(41)));
        const bool ok = outra.Execute(sql);
        // The text is taken before the rollback, so that it is the one left by the update.
        const QString erro = outra.lastError();
        outra.RollbackTrans();
        QCOMPARE(ok, !recusa);
        if (recusa)
            QVERIFY2(erro.contains(QStringLiteral("não pode ser alterada depois da coleta")), qPrintable(erro));
    }

    // The window loaded, another workstation stored a value of the donor or
    // of the donation, then Salvar: a box the person changed too is refused
    // by name and nothing is written; one the person left alone keeps the
    // other's value.
    void gravaSobreAlterado_data()
    {
        // -1 means that the person at the window leaves the box in question alone. The last column
        // is the name the refusal must give, empty when the save has to go through.
        QTest::addColumn<int>("campo");
        QTest::addColumn<QString>("digitado");
        QTest::addColumn<QString>("outra");
        QTest::addColumn<QString>("consulta");
        QTest::addColumn<QString>("esperado");
        QTest::addColumn<QString>("caixa");
        const QString celular = QStringLiteral("SELECT FONE_CELULAR FROM DOADOR WHERE CODIGO=2");
        QTest::newRow("celular nas duas") << int(Recepcao::FoneCelular) << QStringLiteral("84999990000")
                                          << QStringLiteral("UPDATE DOADOR SET FONE_CELULAR='(84)-99123-4567' WHERE CODIGO=2")
                                          << celular << QStringLiteral("(84)-99123-4567") << QStringLiteral("\"Celular\"");
        QTest::newRow("celular só na outra") << -1 << QString()
                                             << QStringLiteral("UPDATE DOADOR SET FONE_CELULAR='(84)-99123-4567' WHERE CODIGO=2")
                                             << celular << QStringLiteral("(84)-99123-4567") << QString();
        QTest::newRow("documento nas duas") << 6 << QStringLiteral("888")
                                            << QStringLiteral("UPDATE DOACAO SET DOCUMENTO='999' WHERE CODIGO=40")
                                            << QStringLiteral("SELECT DOCUMENTO FROM DOACAO WHERE CODIGO=40")
                                            << QStringLiteral("999") << QStringLiteral("\"Documento\"");
    }
    void gravaSobreAlterado()
    {
        QFETCH(int, campo);
        QFETCH(QString, digitado);
        QFETCH(QString, outra);
        QFETCH(QString, consulta);
        QFETCH(QString, esperado);
        QFETCH(QString, caixa);
        QVERIFY(mBase.executa({kDoacaoDoTeste.arg(40)}));
        // PAI returns to null as well: a refused row recognises that nothing was written by
        // finding it null, so it cannot keep what an accepted row stored.
        const auto restaura = qScopeGuard([&] {
            mBase.executa({"UPDATE DOADOR SET FONE_CELULAR=NULL, PAI=NULL WHERE CODIGO=2",
                           "DELETE FROM DOACAO WHERE CODIGO=40"});
        });
        frmDoacao w;
        w.AtualizaDados(40, -1, QString());
        QVERIFY2(mBase.caixas.isEmpty(), qPrintable(mBase.textos().join(QLatin1Char('|'))));
        QString erro;
        // The order is the point of the test. The window has read the old value, the other
        // workstation stores a new one, and Salvar comes last.
        QVERIFY2(TestEnv::gravaDeOutraEstacao(mBase.db()->params(), {outra}, &erro), qPrintable(erro));
        if (campo >= 0)
            TestEnv::digita(w.txtCampo[size_t(campo)], digitado, TestEnv::Entrada::Colada);
        // Changed in every row and by nobody else. Whether it reaches the database tells whether
        // the save was written, apart from what became of the disputed box.
        w.txtCampo[Recepcao::Pai]->setText(QStringLiteral("PAI DA JANELA"));
        w.Salvar();
        const QVariant pai = mBase.valor(QStringLiteral("SELECT PAI FROM DOADOR WHERE CODIGO=2"));
        if (caixa.isEmpty()) {
            QVERIFY2(mBase.caixas.isEmpty(), qPrintable(mBase.textos().join(QLatin1Char('|'))));
            QCOMPARE(pai.toString(), QStringLiteral("PAI DA JANELA"));
            // Shown as stored, the other workstation's phone included.
            QCOMPARE(w.txtCampo[size_t(Recepcao::FoneCelular)]->text(),
                     mBase.valor(QStringLiteral("SELECT COALESCE(FONE_CELULAR, '') FROM DOADOR WHERE CODIGO=2")).toString());
        } else {
            // The refusal has to name the box, and the father's name must not have been stored
            // either: one conflict stops the whole save.
            QVERIFY2(TestEnv::recusouAlterado(mBase.textos(), caixa), qPrintable(mBase.textos().join(QLatin1Char('|'))));
            QVERIFY(pai.isNull());
        }
        QCOMPARE(mBase.valor(consulta).toString(), esperado);
    }

    /** Two receptions of a donor without a photo row: the row is made once
     *  and both saves go through; a photo taken on one is stored, and one
     *  taken on both is refused on the later, naming it. */
    void fotoEmDuasEstacoes_data()
    {
        QTest::addColumn<QString>("primeira"); // the photo's colour taken there; empty: none
        QTest::addColumn<QString>("segunda");
        QTest::addColumn<QString>("guardada");
        QTest::addColumn<bool>("recusa");
        QTest::newRow("nenhuma foto") << "" << "" << "" << false;
        QTest::newRow("foto na segunda") << "" << "blue" << "blue" << false;
        QTest::newRow("foto na primeira") << "red" << "" << "red" << false;
        QTest::newRow("foto nas duas") << "red" << "blue" << "red" << true;
    }

    void fotoEmDuasEstacoes()
    {
        QFETCH(QString, primeira);
        QFETCH(QString, segunda);
        QFETCH(QString, guardada);
        QFETCH(bool, recusa);
        QVERIFY(mBase.executa({kDoacaoDoTeste.arg(40)}));
        // Takes away the photo row that earlier saves of donor 2 may have made, so both windows
        // start from a donor without one.
        QVERIFY(foto().Execute(QStringLiteral("DELETE FROM DOADOR WHERE CODIGO=2")));
        const auto restaura = qScopeGuard([&] { mBase.executa({"DELETE FROM DOACAO WHERE CODIGO=40"}); });
        // A small PNG of a single colour. The same colour gives the same bytes each time, so the
        // picture stored can be compared with one made again at the end.
        const auto imagem = [](const QString &cor) {
            QImage img(4, 4, QImage::Format_RGB32);
            img.fill(QColor(cor));
            QByteArray bytes;
            QBuffer b(&bytes);
            b.open(QIODevice::WriteOnly);
            img.save(&b, "PNG");
            return bytes;
        };
        frmDoacao a;
        a.AtualizaDados(40, -1, QString());
        // Both windows are loaded before either saves, so the second still believes that there is
        // no photo row when the first has already made it.
        frmDoacao b;
        b.AtualizaDados(40, -1, QString());
        if (!primeira.isEmpty())
            Binder::setImagem(a.imgCampo, imagem(primeira));
        if (!segunda.isEmpty())
            Binder::setImagem(b.imgCampo, imagem(segunda));
        // The first save creates the row and, in the last case, stores red; the second then meets
        // a photo it had not read.
        a.Salvar();
        b.Salvar();
        // The donation and the photo are in different databases. The message says so: the data of
        // the donation is stored, and the photo alone is refused.
        if (recusa)
            QCOMPARE(mBase.textos(),
                     QStringList{QStringLiteral("Os dados da doação foram gravados, mas não foi possível gravar a foto:\n")
                                 + GuardaDoLido::recusa({QStringLiteral("Foto")})});
        else
            QVERIFY2(mBase.caixas.isEmpty(), qPrintable(mBase.textos().join(QLatin1Char('|'))));
        // Two saves, one row: the later one must use the row it finds instead of adding its own.
        QCOMPARE(foto().scalar(QStringLiteral("SELECT COUNT(*) FROM DOADOR WHERE CODIGO=2")).toInt(), 1);
        const QByteArray gravada = foto().scalar(QStringLiteral("SELECT FOTO FROM DOADOR WHERE CODIGO=2")).toByteArray();
        QCOMPARE(gravada, guardada.isEmpty() ? QByteArray() : imagem(guardada));
    }

private:
    // Replaces the whole set with one made from the letters; a letter not given is a right denied.
    // Add takes them in the order I, E, C, P, A, which is not the order of the usual IAECP, so the
    // flags must not be lined up with the string.
    void direitosDe(const QString &letras)
    {
        gPermissao = std::make_unique<Permissao>();
        gPermissao->Add(QStringLiteral("Doação"), letras.contains(QLatin1Char('I')), letras.contains(QLatin1Char('E')),
                        letras.contains(QLatin1Char('C')), letras.contains(QLatin1Char('P')),
                        letras.contains(QLatin1Char('A')), frmDoacao::Chave);
    }

    // Fills in what Salvar asks for, so that a test can spoil one thing and know what was refused.
    // The defaults are an adult born in 1990 and a voluntary donation, which no age rule touches.
    // With categoria false the category stays as the window left it. It overwrites the document
    // and both cities, so a test sets its own values after calling it.
    static void preenche(frmDoacao &w, const QString &nome,
                         const QString &nascimento = QStringLiteral("01/01/1990"), bool categoria = true)
    {
        w.dcbBeneficiario->setBoundText(1);
        if (categoria)
            w.dcbCategoria->setBoundText(QStringLiteral("VO - Voluntário"));
        w.lblCDI->setText(QStringLiteral("Apto"));
        w.dcbTipoDocumento->setBoundText(QStringLiteral("2 - CTPS"));
        w.dcbDocumentoUF->setBoundText(16);
        w.txtCampo[6]->setText(QStringLiteral("12345"));
        w.txtCampo[0]->setText(nome);
        w.mskDataNascimento->setText(nascimento);
        w.dcbProfissao->setBoundText(1);
        w.dcbCampo[0]->setBoundText(QStringLiteral("Masculino"));
        w.dcbPais->setBoundText(1);
        w.dcbCampo[5]->setBoundText(QStringLiteral("1 - Brasileira"));
        w.dcbNaturalidade->setBoundText(3);
        w.dcbCidade->setBoundText(3);
    }
    // Opens the photo database on first use and keeps it open. Its file is in the same folder as
    // the main one, which exists once mBase has opened.
    DbConnection &foto()
    {
        if (!mFoto.isOpen())
            mFoto.open(TestEnv::embedded(mBase.pasta() + QStringLiteral("/ZelboFoto.fdb")));
        return mFoto;
    }
    bool temFoto(int doador)
    {
        // Exactly one row: none and a duplicate both answer false.
        return foto().scalar(QStringLiteral("SELECT COUNT(*) FROM DOADOR WHERE CODIGO=?"), {doador}).toInt() == 1;
    }
    int contaFotos() { return foto().scalar(QStringLiteral("SELECT COUNT(*) FROM DOADOR")).toInt(); }

    BaseDoacao mBase;
    // Declared after mBase and therefore destroyed before it, so the connection goes before the
    // object whose folder holds its file.
    DbConnection mFoto;
};

QTEST_MAIN(tst_frmDoacao)
#include "tst_frmDoacao.moc"
