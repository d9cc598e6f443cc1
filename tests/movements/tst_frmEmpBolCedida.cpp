/*
 * Tests the window that cedes bags to an agency, a bank or an industry, or returns them to a blood
 * bank, by typing into its real grid and then reading the database, the message boxes and the
 * requests made to a local server. Most tests go through the same helpers: janela opens a window
 * on a fixed date, escolheDestino picks the destination, digita enters bags and salvaCedencia does
 * all of it and saves. Saving writes the document without sending it; the sending to the SHT
 * happens when the report is built. Session, server and bag dialog live for the whole run, while
 * frame and window are made for each test and removed by cleanup, which also deletes the documents
 * so that the same bags can be ceded again.
 */
#include "movements/frmEmpBolCedida.h"

#include "controls/CaixaHora.h"
#include "controls/DataCombo.h"
#include "controls/DataSource.h"
#include "controls/PesquisaBolsa.h"
#include "controls/axgrid.h"
#include "platform/IniFile.h"
#include "platform/db/DbConnection.h"
#include "platform/report/Report.h"
#include "release/RetiradaBolsa.h"
#include "session/Conexao.h"
#include "session/IniKeys.h"
#include "session/Permissao.h"
#include "session/RunState.h"
#include "tests/support/PrimeiroComponente.h"
#include "transfusion/GradeBolsas.h"

#include "tests/support/FakeShtServer.h"
#include "tests/support/ProximoModal.h"
#include "tests/support/RegisterDriver.h"
#include "tests/support/ShtAmbiente.h"
#include "tests/transfusion/FixtureTransfusao.h"

#include <QAction>
#include <QApplication>
#include <QTimer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

using TestEnv::FakeShtServer;
using TestEnv::SessaoDeTeste;
using TestEnv::ShtAmbiente;

using TestEnv::PrimeiroComponente;

namespace {

using TestEnv::FrameComItens;

// Replaces the user's rights to this one window. Each letter is a right; the tests show that P is
// the one that allows printing.
void direitos(const QString &letras)
{
    TestEnv::direitos(QStringLiteral("Bolsas Cedidas"), frmEmpBolCedida::Chave, letras);
}

// The path without the base part, which ShtAmbiente::api adds both when an answer is scripted and
// when requests are filtered.
const QByteArray Destino = "/destino/v2/dados";

} // namespace

/** The cession and return document over a fresh database and a local state
 *  system: destinations and receivers, the checks, the save's claim against
 *  another workstation, sent bags kept, rights, and the printout with its
 *  sending. */
class tst_frmEmpBolCedida : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void destinos_data();
    void destinos();
    void novoNaAgencia();
    void verificacoes_data();
    void verificacoes();
    void listaVaziaAposLinhaNova();
    void cliquesNaUltimaLinhaNaoAcrescentam();
    void recusadaDitaUmaVez_data();
    void recusadaDitaUmaVez();
    void outraEstacaoCedeAMesma();
    void dataEHoraDoEnvio_data();
    void dataEHoraDoEnvio();
    void documentoSemHoraPedeAHora();
    void excluidaEmOutraEstacao();
    void enviadaNaoSai();
    void enviadaMantemReceptorEData_data();
    void enviadaMantemReceptorEData();
    void direitosImpressao_data();
    void direitosImpressao();
    void impressaoEnvia();
    void envioBloqueado();
    void respostaNaoNadaEnvia();
    void transfusaoComoCedencia();

private:
    // Opens a fresh window and drops the one before. The pointer returned is owned by mJanela and
    // ends with it.
    frmEmpBolCedida *janela();
    // Types a bag code into a grid row and confirms it with Return, as a person would.
    void digita(int linha, const QString &texto);
    void escolheDestino(const QString &descricao);
    /** A saved cession of the bags to agency 3; answers its number. */
    int salvaCedencia(const QStringList &bolsas);
    QStringList mensagens() const;
    // The first value of the query as a number. A NULL or an empty result gives 0, so a test that
    // must tell these apart asks for the value itself.
    int conta(const QString &sql, const QVariantList &params = {}) const;
    QList<FakeShtServer::Request> envios() const;
    /** The box of the time the bags left ("Hora envio"). */
    QLineEdit *horaDoEnvio() const { return mJanela->findChild<QLineEdit *>(QStringLiteral("txtHora")); }

    // The order of these members counts: they are destroyed from last to first, so the window goes
    // before the frame it reports to, and the frame before the session.
    std::unique_ptr<SessaoDeTeste> mSessao;
    std::unique_ptr<FrameComItens> mFrame;
    std::unique_ptr<frmEmpBolCedida> mJanela;
    // Its address is written into the configuration once, so it has to stay up through all the
    // tests.
    FakeShtServer mServidor;
    // Takes the place of the real bag dialog. Only its address is installed, so it is taken out
    // again before this object ends.
    PrimeiroComponente mDialogo;
};

void tst_frmEmpBolCedida::initTestCase()
{
    // The session comes first: the seeds and the configuration file below both belong to it.
    mSessao = std::make_unique<SessaoDeTeste>();
    QVERIFY(FixtureTransfusao::semeia(mSessao->db()));
    // These rows add to the shared seeds what this window needs: SHT codes for the agencies, the
    // own blood bank 42, an industry whose name begins with "LFB", and a two-line serology text
    // that the printout must join into one.
    for (const char *sql : {
             "UPDATE AGENCIA SET CODIGO_SHT='0001' WHERE CODIGO=1",
             "UPDATE AGENCIA SET CODIGO_SHT='0003' WHERE CODIGO=3",
             "INSERT INTO BANCO_SANGUE (CODIGO, NOME) VALUES (42, 'PROPRIO')",
             "INSERT INTO INDUSTRIA_RECEPTORA (CODIGO, NOME, CIDADE) VALUES (1, 'LFB BIOMEDICAMENTS', 1)",
             "UPDATE CONFIGURACAO SET NOME_FANTASIA_HOSPITAL='HEMOCENTRO', SOROLOGIA_BOLSA='HIV\r\nPesquisa de HBs' "
             "WHERE SISTEMA=1",
             "UPDATE FUNCIONARIO SET SITUACAO='Ativo'",
         })
        QVERIFY(mSessao->executa(QString::fromUtf8(sql)));
    // The state system is the local server; the blood bank's own number 42.
    const QString ini = gConexao->parSist().fileName();
    // Both environments get the same local address and credentials, so no test reaches a real
    // service, whichever of the two is in use.
    for (const QString &sufixo : {IniKeys::Prod, IniKeys::Test}) {
        IniFile::setValue(ini, IniKeys::SHT, IniKeys::ShtClientId + sufixo, QLatin1String(ShtAmbiente::clientIdProd));
        IniFile::setValue(ini, IniKeys::SHT, IniKeys::ShtClientSecret + sufixo, QLatin1String(ShtAmbiente::secretProd));
        IniFile::setValue(ini, IniKeys::SHT, IniKeys::ShtAuthBase + sufixo, mServidor.baseUrl());
        IniFile::setValue(ini, IniKeys::SHT, IniKeys::ShtApiBase + sufixo, mServidor.baseUrl());
    }
    // The same number as the BANCO_SANGUE row above. Choosing a return selects this bank by
    // itself.
    IniFile::setValue(ini, IniKeys::SHT, IniKeys::CodigoBancoSHT, QStringLiteral("42"));
    IniFile::setValue(ini, IniKeys::SHT, IniKeys::ShtTimeout, QStringLiteral("5"));
    PesquisaBolsaDialogo::instalar(&mDialogo);
}

void tst_frmEmpBolCedida::init()
{
    // The frame has just the actions that the window switches on and off; the tests look them up
    // by name.
    mFrame = std::make_unique<FrameComItens>(QStringList{"mnuArqImprimir", "mnuArqVisImpressao", "botImprimir",
                                                         "botVisualizar", "botLFBRelatorio", "botLFBArquivo"});
    mSessao->caixas.clear();
    // Questions are answered Yes unless a test says otherwise. respostaNaoNadaEnvia changes this,
    // and the next init restores it.
    mSessao->resposta = QMessageBox::Yes;
    gUnidade = 1;
    gFuncionario = 5;
    // All the letters used in these tests. A test about rights sets fewer before it opens its
    // window.
    direitos(QStringLiteral("CIAEP"));
    // Forgets requests and queued answers alike, so a test that expects no sending can ask for an
    // empty list.
    mServidor.reset();
}

void tst_frmEmpBolCedida::cleanup()
{
    // The window goes first, while the frame whose actions it handles is still there.
    mJanela.reset();
    mFrame.reset();
    // novoNaAgencia switches the unit to 2; the other tests rely on unit 1, the one whose own
    // agency may not be chosen.
    gUnidade = 1;
    QVERIFY(mSessao->executa(QStringLiteral("DELETE FROM TEMP_SHT")));
    // Documents saved by the window are numbered from 1000, and so are the 1500 and 1600 written
    // by hand; 500 is the rival workstation's. Seeded documents have other numbers and stay. Bag
    // 2001 is used in nearly all the tests and would be refused if its document remained.
    QVERIFY(mSessao->executa(QStringLiteral("DELETE FROM BOLSA_MOVIMENTO WHERE CODIGO>=1000 OR CODIGO=500")));
}

void tst_frmEmpBolCedida::cleanupTestCase()
{
    // Done before the members are destroyed, so the window code never holds the address of a
    // dialog that is gone.
    PesquisaBolsaDialogo::instalar(nullptr);
    gPermissao.reset();
    mSessao.reset();
}

frmEmpBolCedida *tst_frmEmpBolCedida::janela()
{
    // The new window is built before the old one is deleted, as the assignment to a unique_ptr
    // works that way. A test that opens two in a row has both alive for a moment.
    mJanela = std::make_unique<frmEmpBolCedida>();
    mJanela->show();
    // The stock is judged on 10/06/2024.
    mJanela->txtData->setText(QStringLiteral("10/06/2024"));
    return mJanela.get();
}

// The code goes through the cell editor and the Return key, not straight into the cell, so the
// checks on a bag run as they do in use. An accepted bag leaves a new empty row after it, and a
// refused one leaves the row as it was.
void tst_frmEmpBolCedida::digita(int linha, const QString &texto)
{
    axgrid *g = mJanela->axgBolsa;
    // Lets waiting focus and paint events finish first; otherwise they could close the editor that
    // is about to open.
    QCoreApplication::processEvents();
    g->EditCell(linha, 1);
    // The grid hands out its editor as a general type; here it is known to be a line edit.
    auto *editor = static_cast<QLineEdit *>(g->txtEdit());
    QVERIFY(editor->isVisible());
    editor->setText(texto);
    QTest::keyClick(editor, Qt::Key_Return);
    // Work that the grid puts off until after the key press is finished before the caller looks at
    // rows or messages.
    QCoreApplication::processEvents();
}

// Finds the destination by the text shown, not by its position, so the order of the list may
// change. Selecting the row is what makes the window enable the matching receiver.
void tst_frmEmpBolCedida::escolheDestino(const QString &descricao)
{
    QAbstractItemModel *m = mJanela->dltDestino->model();
    for (int r = 0; r < m->rowCount(); ++r)
        if (m->index(r, 0).data().toString() == descricao) {
            mJanela->dltDestino->setCurrentIndex(m->index(r, 0));
            return;
        }
    // QFAIL ends this helper and marks the test as failed, but the caller goes on with its next
    // line.
    QFAIL(qPrintable(QStringLiteral("no destination ") + descricao));
}

// The starting point of the tests that need a stored document. It is stored with destination 2 and
// agency 3, dated 10/06/2024, and the window stays open on it.
int tst_frmEmpBolCedida::salvaCedencia(const QStringList &bolsas)
{
    janela();
    escolheDestino(QStringLiteral("CEDIDO À AGÊNCIA"));
    mJanela->dcbAgencia->setBoundText(3);
    // The last row is the empty entry row, so its number is asked again for each bag: the first
    // goes into row 1, the second into row 2.
    for (const QString &b : bolsas)
        digita(mJanela->axgBolsa->rows(), b);
    // A failed save is not judged here. The messages are printed, and callers see it by the
    // number, which they check to be above 0.
    if (!mJanela->salva())
        qWarning() << mensagens();
    return mJanela->Codigo();
}

QStringList tst_frmEmpBolCedida::mensagens() const
{
    QStringList textos;
    for (const auto &c : mSessao->caixas)
        textos << c.text;
    return textos;
}

int tst_frmEmpBolCedida::conta(const QString &sql, const QVariantList &params) const
{
    return mSessao->valor(sql, params).toInt();
}

// Leaves out the token requests, so the size of this list is the number of bags sent.
QList<FakeShtServer::Request> tst_frmEmpBolCedida::envios() const
{
    QList<FakeShtServer::Request> r;
    for (const auto &q : mServidor.requests())
        if (q.path() == ShtAmbiente::api(Destino))
            r << q;
    return r;
}

// --- destinations and receivers

void tst_frmEmpBolCedida::destinos_data()
{
    QTest::addColumn<QString>("descricao");
    QTest::addColumn<QString>("receptor"); // the picker enabled; empty: none
    QTest::addColumn<int>("banco");        // the receiving bank afterwards
    QTest::addColumn<QString>("falha");    // the save's message with no receiver chosen
    // The first three rows leave the receiver empty, and each expects the message of its own kind
    // of receiver.
    QTest::newRow("agencia") << "CEDIDO À AGÊNCIA" << "dcbAgencia" << 0 << "Agência não escolhida!";
    QTest::newRow("banco") << "CEDIDO A BANCO DE SANGUE" << "dcbBancoSangue" << 0 << "Banco de Sangue não escolhido!";
    QTest::newRow("industria") << "CEDIDO À INDÚSTRIA" << "dcbIndReceptora" << 0
                               << "Indústria receptora não escolhida!";
    // A return fills in the own bank 42 by itself, so the save succeeds although nobody chose a
    // receiver.
    QTest::newRow("devolucao: o proprio banco") << "DEVOLUÇÃO A BANCO DE SANGUE" << "dcbBancoSangue" << 42 << "";
}

void tst_frmEmpBolCedida::destinos()
{
    QFETCH(QString, descricao);
    QFETCH(QString, receptor);
    QFETCH(int, banco);
    QFETCH(QString, falha);
    janela();
    escolheDestino(descricao);
    // One picker at a time is enabled. The other two must be off, or a document could name two
    // receivers.
    for (QWidget *w : {static_cast<QWidget *>(mJanela->dcbAgencia), static_cast<QWidget *>(mJanela->dcbBancoSangue),
                       static_cast<QWidget *>(mJanela->dcbIndReceptora)})
        QCOMPARE(w->isEnabled(), w->objectName() == receptor);
    QCOMPARE(mJanela->dcbBancoSangue->BoundText().toInt(), banco);
    digita(1, QStringLiteral("2001"));
    // Clears what typing the bag may have shown, so the messages compared below come from the save
    // alone.
    mSessao->caixas.clear();
    if (falha.isEmpty()) {
        QVERIFY2(mJanela->salva(), qPrintable(mensagens().join('|')));
        QCOMPARE(conta(QStringLiteral("SELECT BANCO_SANGUE FROM BOLSA_MOVIMENTO WHERE CODIGO=?"), {mJanela->Codigo()}),
                 42);
    } else {
        QVERIFY(!mJanela->salva());
        QCOMPARE(mensagens(), QStringList{falha});
    }
}

void tst_frmEmpBolCedida::novoNaAgencia()
{
    // At an agency a new document returns to the blood bank.
    gUnidade = 2;
    janela();
    // The unit is set before the window opens, because a new document picks its destination at
    // that moment.
    QCOMPARE(mJanela->dltDestino->currentIndex().data().toString(), QStringLiteral("DEVOLUÇÃO A BANCO DE SANGUE"));
    QCOMPARE(mJanela->dcbBancoSangue->BoundText().toInt(), 42);
    // The bank is proposed, not imposed: the person can still choose another.
    QVERIFY(mJanela->dcbBancoSangue->isEnabled());
}

// --- checks

void tst_frmEmpBolCedida::verificacoes_data()
{
    QTest::addColumn<QStringList>("bolsas");
    QTest::addColumn<int>("agencia");
    QTest::addColumn<QString>("mensagem"); // the last message; empty: saved
    // Agency 1 is the unit that init logs in, and a unit cannot cede to itself.
    QTest::newRow("agencia propria") << QStringList{"2001"} << 1 << "Agência própria não pode ser escolhida.";
    QTest::newRow("sem bolsa") << QStringList{} << 3 << "A lista de bolsas está vazia!";
    // Bag 901 is refused when typed, so the list is still empty when the save looks at it. The
    // last message is the one about the list.
    QTest::newRow("transfundida recusada") << QStringList{"901"} << 3 << "A lista de bolsas está vazia!";
    // Code 2001 and label 20000000011 are the same bag. The second entry is refused, and the save
    // goes through with one line.
    QTest::newRow("duplicada") << QStringList{"2001", "20000000011"} << 3 << "";
    QTest::newRow("duas bolsas") << QStringList{"2001", "2201"} << 3 << "";
}

void tst_frmEmpBolCedida::verificacoes()
{
    QFETCH(QStringList, bolsas);
    QFETCH(int, agencia);
    QFETCH(QString, mensagem);
    janela();
    escolheDestino(QStringLiteral("CEDIDO À AGÊNCIA"));
    mJanela->dcbAgencia->setBoundText(agencia);
    for (const QString &b : bolsas)
        digita(mJanela->axgBolsa->rows(), b);
    // Counted before the save, which moves the entries from the new list to the saved one. For the
    // duplicate row this is 1, for the row of two bags 2.
    const int entradas = int(mJanela->grade()->novas().size());
    QCOMPARE(mJanela->salva(), mensagem.isEmpty());
    if (!mensagem.isEmpty()) {
        // Only the last message is compared, since a refused bag has already shown one while it
        // was typed.
        QCOMPARE(mensagens().last(), mensagem);
        return;
    }
    // Each accepted entry has become one line, and the refused duplicate none.
    QCOMPARE(conta(QStringLiteral("SELECT COUNT(*) FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE BOLSA_MOVIMENTO=?"),
                   {mJanela->Codigo()}),
             entradas);
    QVERIFY(mJanela->grade()->novas().isEmpty());
    QCOMPARE(int(mJanela->grade()->salvas().size()), entradas);
    // Picks out the duplicate row by its 11-digit label. If no message was shown, value(0) gives
    // an empty text and the check fails without reading past the end.
    if (bolsas.size() == 2 && bolsas[1].size() == 11)
        QVERIFY(mensagens().value(0).endsWith(QStringLiteral("[20000000011] já incluída")));
}

void tst_frmEmpBolCedida::listaVaziaAposLinhaNova()
{
    janela();
    escolheDestino(QStringLiteral("CEDIDO À AGÊNCIA"));
    mJanela->dcbAgencia->setBoundText(3);
    // Editing the last row and leaving it empty appends no row.
    digita(1, QString());
    // Confirming an empty cell must not add rows, or the entry row would no longer be the last and
    // only empty one.
    QCOMPARE(mJanela->axgBolsa->rows(), 1);
    QVERIFY(!mJanela->salva());
    QCOMPARE(mensagens().last(), QStringLiteral("A lista de bolsas está vazia!"));
    QCOMPARE(conta(QStringLiteral("SELECT COUNT(*) FROM BOLSA_MOVIMENTO WHERE CODIGO>=1000")), 0);
}

// The grid's last row is its one entry row: clicks in it, single or double,
// open it for a bag and add no other; a bag typed there still gets a new
// entry row after it.
void tst_frmEmpBolCedida::cliquesNaUltimaLinhaNaoAcrescentam()
{
    janela();
    escolheDestino(QStringLiteral("CEDIDO À AGÊNCIA"));
    mJanela->dcbAgencia->setBoundText(3);
    axgrid *g = mJanela->axgBolsa;
    // The clicks depend on focus, and that works only in the active window, so the test waits
    // until it is active.
    QApplication::setActiveWindow(mJanela.get());
    QVERIFY(QTest::qWaitForWindowActive(mJanela.get()));
    // The middle of column 2 in the given row, worked out at each call because the position of a
    // row depends on the grid's state.
    const auto celula = [g](int linha) {
        return g->CellOrigin(linha, 2) + QPoint(g->ColWidth(2) / 2, g->RowHeight(linha) / 2);
    };
    // Three separate clicks, with the events run between them, since a row added by a late event
    // would otherwise be missed.
    for (int vez = 0; vez < 3; ++vez) {
        QTest::mouseClick(g->picGrid(), Qt::LeftButton, {}, celula(g->rows()));
        QCoreApplication::processEvents();
    }
    QTest::mouseDClick(g->picGrid(), Qt::LeftButton, {}, celula(g->rows()));
    QCoreApplication::processEvents();
    QCOMPARE(g->rows(), 1);
    digita(1, QStringLiteral("2001"));
    // The mark of a row tells what it holds: 0 for an empty one, and minus the bag code for a bag
    // entered but not saved yet, here -2001.
    QCOMPARE(mJanela->grade()->marca(1), -2001);
    QCOMPARE(g->rows(), 2);
    // The entry row is now row 2, and the same rule must hold for it after a bag has been
    // accepted.
    QTest::mouseClick(g->picGrid(), Qt::LeftButton, {}, celula(2));
    QCoreApplication::processEvents();
    QTest::mouseClick(g->picGrid(), Qt::LeftButton, {}, celula(2));
    QCoreApplication::processEvents();
    QCOMPARE(g->rows(), 2);
    QCOMPARE(mensagens(), QStringList());
}

// A refused bag code is told once and leaves the entry cell empty: the
// focus going to another box and back to the grid tells nothing more.
void tst_frmEmpBolCedida::recusadaDitaUmaVez_data()
{
    QTest::addColumn<QStringList>("bolsas"); // typed one after the other, the last refused
    QTest::newRow("transfundida") << QStringList{"901"};
    QTest::newRow("duplicada") << QStringList{"2001", "20000000011"};
}

void tst_frmEmpBolCedida::recusadaDitaUmaVez()
{
    QFETCH(QStringList, bolsas);
    janela();
    escolheDestino(QStringLiteral("CEDIDO À AGÊNCIA"));
    mJanela->dcbAgencia->setBoundText(3);
    axgrid *g = mJanela->axgBolsa;
    for (const QString &b : bolsas)
        digita(g->rows(), b);
    // One message in both cases, as bag 2001 of the second row is accepted in silence.
    QCOMPARE(mensagens().size(), 1);
    // The entry row after the refusal: row 1 for bag 901, and row 2 for the duplicate, which was
    // typed below an accepted bag.
    const int linha = g->rows();
    QCOMPARE(mJanela->grade()->marca(linha), 0);
    QCOMPARE(g->TextMatrix(linha, 1), QString());
    FixtureTransfusao::focoVaiEVolta(g, mJanela->txtData, linha);
    // A failed check inside the helper returns from the helper only, so the test has to ask
    // whether it failed and stop by itself.
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(mensagens().size(), 1);
    QCOMPARE(g->TextMatrix(linha, 1), QString());
    QCOMPARE(mJanela->grade()->marca(linha), 0);
}

void tst_frmEmpBolCedida::outraEstacaoCedeAMesma()
{
    janela();
    escolheDestino(QStringLiteral("CEDIDO À AGÊNCIA"));
    mJanela->dcbAgencia->setBoundText(3);
    digita(1, QStringLiteral("2001"));
    // The list holds row numbers, not bag codes: bag 2001 is in row 1.
    QCOMPARE(mJanela->grade()->novas(), QList<int>{1});
    // Meanwhile another workstation cedes the same bag.
    const auto outra = mSessao->outraEstacao();
    // The rival takes the bag from stock and writes document and line in one transaction, as a
    // real cession would. It is committed before the window saves, so the save meets a finished
    // cession and not a lock.
    QVERIFY(outra->BeginTrans());
    RetiradaBolsa retirada(*outra);
    // This goes through the same class as the program's own releases, so the claim it leaves is
    // one that the window's save can recognise.
    QVERIFY(retirada.retira(2001, RetiradaBolsa::Cedencia, FixtureBolsas::hoje));
    QVERIFY(outra->Execute(QStringLiteral("INSERT INTO BOLSA_MOVIMENTO (CODIGO, DESTINO, SISTEMA, DATA, AGENCIA) "
                                          "VALUES (500, 2, 1, '2024-06-10', 3)")));
    QVERIFY(outra->Execute(
        QStringLiteral("INSERT INTO BOLSA_MOVIMENTO_BOLSA_ESTOQUE (BOLSA_MOVIMENTO, BOLSA_ESTOQUE) VALUES (500, 2001)")));
    QVERIFY(outra->CommitTrans());
    outra->close();
    QVERIFY(!mJanela->salva());
    // The one line is that of document 500.
    QCOMPARE(conta(QStringLiteral("SELECT COUNT(*) FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE BOLSA_ESTOQUE=2001")), 1);
    // The window's document is not there either: the header must not outlive a bag that could not
    // be taken.
    QCOMPARE(conta(QStringLiteral("SELECT COUNT(*) FROM BOLSA_MOVIMENTO WHERE CODIGO>=1000")), 0);
}

// The time the bags left is the one its person gave: the box is proposed
// with the time the document was begun, and a save without a valid one is
// refused, as one without a valid date; nothing of it is written.
void tst_frmEmpBolCedida::dataEHoraDoEnvio_data()
{
    QTest::addColumn<QString>("data");
    QTest::addColumn<QString>("hora");
    QTest::addColumn<QString>("mensagem"); // empty: saved
    QTest::newRow("hora digitada") << "10/06/2024" << "09:15" << "";
    // The box also takes the time without a colon: "1740" is stored as 17:40 and shown as "17:40"
    // after the save.
    QTest::newRow("hora em quatro dígitos") << "10/06/2024" << "1740" << "";
    QTest::newRow("hora apagada") << "10/06/2024" << "" << "Hora de envio inválida!";
    QTest::newRow("hora impossível") << "10/06/2024" << "25:10" << "Hora de envio inválida!";
    QTest::newRow("data impossível") << "31/02/2024" << "09:15" << "Data de envio inválida!";
    QTest::newRow("data apagada") << "" << "09:15" << "Data de envio inválida!";
}

void tst_frmEmpBolCedida::dataEHoraDoEnvio()
{
    QFETCH(QString, data);
    QFETCH(QString, hora);
    QFETCH(QString, mensagem);
    janela();
    QLineEdit *caixa = horaDoEnvio();
    QVERIFY(caixa);
    // Read before the table's value is typed, to prove that the new document proposes a valid time
    // by itself.
    QVERIFY2(CaixaHora::le(caixa->text()).isValid(), qPrintable(caixa->text()));
    escolheDestino(QStringLiteral("CEDIDO À AGÊNCIA"));
    mJanela->dcbAgencia->setBoundText(3);
    digita(1, QStringLiteral("2001"));
    // Date and time are changed after the bag has gone in, because the bag is judged on the date
    // in the box, and a bad date there would spoil that step.
    mJanela->txtData->setText(data);
    caixa->setText(hora);
    mSessao->caixas.clear();
    QCOMPARE(mJanela->salva(), mensagem.isEmpty());
    if (!mensagem.isEmpty()) {
        QCOMPARE(mensagens(), QStringList{mensagem});
        QCOMPARE(conta(QStringLiteral("SELECT COUNT(*) FROM BOLSA_MOVIMENTO WHERE CODIGO>=1000")), 0);
        return;
    }
    // Read with the same function as the box, so the table can give the time in either form.
    const QTime digitada = CaixaHora::le(hora);
    QCOMPARE(mSessao->valor(QStringLiteral("SELECT HORA_TERMINO FROM BOLSA_MOVIMENTO WHERE CODIGO=?"),
                            {mJanela->Codigo()})
                 .toTime(),
             digitada);
    // Shown as stored after the save.
    QCOMPARE(horaDoEnvio()->text(), digitada.toString(QStringLiteral("HH:mm")));
}

// A document stored without the time (an import, a program of the past)
// gets none from a save: its save asks for it, and then stores what was typed.
void tst_frmEmpBolCedida::documentoSemHoraPedeAHora()
{
    // Written straight into the table, as the window would not store a document without a time.
    // The number is above 1000, so cleanup removes it.
    QVERIFY(mSessao->executa(QStringLiteral("INSERT INTO BOLSA_MOVIMENTO (CODIGO, DESTINO, SISTEMA, DATA, AGENCIA, "
                                            "FUNCIONARIO) VALUES (1600, 2, 1, '2024-06-10', 3, 5)")));
    QVERIFY(mSessao->executa(QStringLiteral(
        "INSERT INTO BOLSA_MOVIMENTO_BOLSA_ESTOQUE (BOLSA_MOVIMENTO, BOLSA_ESTOQUE) VALUES (1600, 2001)")));
    janela();
    mJanela->AtualizaDados(1600);
    QCOMPARE(mJanela->Codigo(), 1600);
    QVERIFY(horaDoEnvio());
    // A stored document with no time shows none. Proposing the current one would let a save invent
    // a time that nobody gave.
    QVERIFY(!CaixaHora::le(horaDoEnvio()->text()).isValid());
    // A change to the receiver, so that a save that wrote part of the document before refusing
    // would show in BANCO_SANGUE.
    escolheDestino(QStringLiteral("CEDIDO A BANCO DE SANGUE"));
    mJanela->dcbBancoSangue->setBoundText(42);
    mSessao->caixas.clear();
    QVERIFY(!mJanela->salva());
    QCOMPARE(mensagens(), QStringList{QStringLiteral("Hora de envio inválida!")});
    // Reads one field of the stored document at each call, so it shows the state before and after
    // the second save.
    const auto guardado = [&](const QString &campo) {
        return mSessao->valor(QStringLiteral("SELECT %1 FROM BOLSA_MOVIMENTO WHERE CODIGO=1600").arg(campo));
    };
    QVERIFY(guardado(QStringLiteral("HORA_TERMINO")).isNull());
    QVERIFY(guardado(QStringLiteral("BANCO_SANGUE")).isNull());
    horaDoEnvio()->setText(QStringLiteral("14:20"));
    mSessao->caixas.clear();
    QVERIFY2(mJanela->salva(), qPrintable(mensagens().join('|')));
    QCOMPARE(guardado(QStringLiteral("HORA_TERMINO")).toTime(), QTime(14, 20));
    QCOMPARE(guardado(QStringLiteral("BANCO_SANGUE")).toInt(), 42);
}

// A document deleted by another workstation while this one shows it: the
// save says so in the user's words, naming the document, and writes nothing.
void tst_frmEmpBolCedida::excluidaEmOutraEstacao()
{
    const int doc = salvaCedencia({QStringLiteral("2001")});
    QVERIFY(doc > 0);
    {
        // The inner block ends the second connection before the window saves.
        const auto outra = mSessao->outraEstacao();
        QVERIFY2(outra->Execute(QStringLiteral("DELETE FROM BOLSA_MOVIMENTO WHERE CODIGO=?"), {doc}),
                 qPrintable(outra->lastError()));
    }
    // Gives the save something to write, and a value by which to see that the box is left as
    // typed.
    mJanela->txtData->setText(QStringLiteral("11/06/2024"));
    mSessao->caixas.clear();
    QVERIFY(!mJanela->salva());
    QCOMPARE(mensagens(), QStringList{QStringLiteral("Outra estação de trabalho excluiu este registro (Bolsa Cedida "
                                                     "nº %1) depois que esta janela o carregou, e nada foi gravado.")
                                          .arg(doc)});
    // The document was not inserted again under its old number.
    QCOMPARE(conta(QStringLiteral("SELECT COUNT(*) FROM BOLSA_MOVIMENTO WHERE CODIGO=?"), {doc}), 0);
    // What the person typed is still in the window after the refusal, so it can be copied into a
    // new document.
    QCOMPARE(mJanela->txtData->text(), QStringLiteral("11/06/2024"));
}

void tst_frmEmpBolCedida::enviadaNaoSai()
{
    const int doc = salvaCedencia({QStringLiteral("2001"), QStringLiteral("2201")});
    QVERIFY(doc > 0);
    // The sending date is set by hand, which is enough for the window to treat bag 2001 as sent;
    // no server is needed.
    QVERIFY(mSessao->executa(QStringLiteral("UPDATE BOLSA_MOVIMENTO_BOLSA_ESTOQUE SET DATA_BMTS='2024-06-10' WHERE "
                                            "BOLSA_MOVIMENTO=? AND BOLSA_ESTOQUE=2001"),
                             {doc}));
    mSessao->caixas.clear();
    // The bags keep the order in which they were typed: row 1 is 2001, the sent one, and row 2 is
    // 2201.
    mJanela->axgBolsa->setRow(1);
    mJanela->grade()->removeAtual();
    QCOMPARE(mensagens().last(), QStringLiteral("Bolsa já enviada ao SHT Web não pode ser excluída!"));
    // One sent bag is enough to hold the whole document, although the other was never sent.
    mJanela->Excluir();
    QCOMPARE(mensagens().last(), QStringLiteral("Documento com bolsas enviadas ao SHT Web não pode ser excluído!"));
    QCOMPARE(conta(QStringLiteral("SELECT COUNT(*) FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE BOLSA_MOVIMENTO=?"), {doc}),
             2);
    // An unsent bag still goes.
    mJanela->axgBolsa->setRow(2);
    // A saved bag that was not sent is deleted from the database at once, without waiting for a
    // save; the count falls from 2 to 1.
    mJanela->grade()->removeAtual();
    QCOMPARE(conta(QStringLiteral("SELECT COUNT(*) FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE BOLSA_MOVIMENTO=?"), {doc}),
             1);
}

void tst_frmEmpBolCedida::enviadaMantemReceptorEData_data()
{
    QTest::addColumn<bool>("enviada");
    QTest::addColumn<QString>("muda"); // "", "data", "receptor"
    QTest::addColumn<bool>("grava");
    // The first row shows that a sent document can still be saved when nothing that the SHT was
    // told has changed.
    QTest::newRow("enviada, nada mudou") << true << "" << true;
    QTest::newRow("enviada, outra data") << true << "data" << false;
    QTest::newRow("enviada, outro receptor") << true << "receptor" << false;
    QTest::newRow("não enviada, outra data") << false << "data" << true;
    QTest::newRow("não enviada, outro receptor") << false << "receptor" << true;
    // "hora" is the fourth value of the column and changes the time box.
    QTest::newRow("enviada, outra hora") << true << "hora" << false;
    QTest::newRow("não enviada, outra hora") << false << "hora" << true;
}

void tst_frmEmpBolCedida::enviadaMantemReceptorEData()
{
    QFETCH(bool, enviada);
    QFETCH(QString, muda);
    QFETCH(bool, grava);
    const int doc = salvaCedencia({QStringLiteral("2001")});
    QVERIFY(doc > 0);
    // Marks the line as sent in the way an accepted send does: with a date and the code that the
    // server gave back.
    if (enviada)
        QVERIFY(mSessao->executa(QStringLiteral("UPDATE BOLSA_MOVIMENTO_BOLSA_ESTOQUE SET DATA_BMTS='2024-06-10', "
                                                "WS_CODDESTINO='D1' WHERE BOLSA_MOVIMENTO=?"),
                                 {doc}));
    if (muda == QLatin1String("data")) {
        mJanela->txtData->setText(QStringLiteral("11/06/2024"));
    } else if (muda == QLatin1String("receptor")) {
        // Changes the destination and the receiver together, from agency 3 to bank 42, so both
        // have to be found unchanged after a refusal.
        escolheDestino(QStringLiteral("CEDIDO A BANCO DE SANGUE"));
        mJanela->dcbBancoSangue->setBoundText(42);
    } else if (muda == QLatin1String("hora")) {
        QVERIFY(horaDoEnvio());
        horaDoEnvio()->setText(QStringLiteral("23:59"));
    }
    // The time proposed when the document was begun cannot be known in advance, so it is read
    // before the save and compared afterwards.
    const QVariant horaAntes =
        mSessao->valor(QStringLiteral("SELECT HORA_TERMINO FROM BOLSA_MOVIMENTO WHERE CODIGO=?"), {doc});
    mSessao->caixas.clear();
    QCOMPARE(mJanela->salva(), grava);
    const auto guardado = [&](const QString &campo) {
        return mSessao->valor(QStringLiteral("SELECT %1 FROM BOLSA_MOVIMENTO WHERE CODIGO=?").arg(campo), {doc});
    };
    if (!grava) {
        QCOMPARE(mensagens(), QStringList{QStringLiteral("Documento com bolsas enviadas ao SHT Web: o destino, o "
                                                         "receptor, a data e a hora não podem ser alterados!")});
        // After a refusal each field that the message names still has its first value: time, date,
        // destination 2 and agency 3, with no bank filled in.
        QCOMPARE(guardado(QStringLiteral("HORA_TERMINO")), horaAntes);
        QCOMPARE(guardado(QStringLiteral("DATA")).toDate(), QDate(2024, 6, 10));
        QCOMPARE(guardado(QStringLiteral("DESTINO")).toInt(), 2);
        QCOMPARE(guardado(QStringLiteral("AGENCIA")).toInt(), 3);
        QVERIFY(guardado(QStringLiteral("BANCO_SANGUE")).isNull());
    } else if (muda == QLatin1String("receptor")) {
        QCOMPARE(guardado(QStringLiteral("BANCO_SANGUE")).toInt(), 42);
    } else if (muda == QLatin1String("hora")) {
        QCOMPARE(guardado(QStringLiteral("HORA_TERMINO")).toTime(), QTime(23, 59));
    }
}

void tst_frmEmpBolCedida::direitosImpressao_data()
{
    QTest::addColumn<QString>("letras");
    QTest::addColumn<bool>("salva");
    QTest::addColumn<bool>("imprime");
    // Printing needs both the letter P and a saved document; the other two rows each lack one of
    // them.
    QTest::newRow("com P, salva") << "CIAEP" << true << true;
    QTest::newRow("sem P, salva") << "CIAE" << true << false;
    QTest::newRow("com P, nova") << "CIAEP" << false << false;
}

void tst_frmEmpBolCedida::direitosImpressao()
{
    QFETCH(QString, letras);
    QFETCH(bool, salva);
    QFETCH(bool, imprime);
    // Set before the window is opened, so the rights are in place when it first looks at them.
    direitos(letras);
    if (salva)
        QVERIFY(salvaCedencia({QStringLiteral("2001")}) > 0);
    else
        janela();
    // The window sets the frame's actions when it becomes active. The test calls this directly,
    // since no real activation happens here.
    mJanela->aoAtivar();
    for (const char *nome : {"mnuArqImprimir", "mnuArqVisImpressao", "botImprimir", "botVisualizar"})
        QCOMPARE(mFrame->acoes.value(QLatin1String(nome))->isEnabled(), imprime);
    // The industry "LFB..." shows the two plasma-industry buttons.
    escolheDestino(QStringLiteral("CEDIDO À INDÚSTRIA"));
    mJanela->dcbIndReceptora->setBoundText(1);
    // The two buttons depend on the chosen industry, so the actions have to be worked out again
    // after the choice.
    mJanela->aoAtivar();
    QVERIFY(mFrame->acoes.value(QStringLiteral("botLFBRelatorio"))->isVisible());
}

// --- printout and sending

void tst_frmEmpBolCedida::impressaoEnvia()
{
    // Building the report sends the bags that have not been sent yet. Three bags cover the three
    // cases: sent before, accepted now and refused now.
    const int doc = salvaCedencia({QStringLiteral("2001"), QStringLiteral("2201"), QStringLiteral("99999999999")});
    QVERIFY(doc > 0);
    // 2201 was sent before; 2001 is accepted, the received bag refused.
    QVERIFY(mSessao->executa(QStringLiteral("UPDATE BOLSA_MOVIMENTO_BOLSA_ESTOQUE SET DATA_BMTS='2024-06-09' WHERE "
                                            "BOLSA_MOVIMENTO=? AND BOLSA_ESTOQUE=2201"),
                             {doc}));
    // Two token answers, enough for one token request with each of the two sends.
    for (int i = 0; i < 2; ++i)
        mServidor.script(ShtAmbiente::caminhoToken(),
                         FakeShtServer::json(QByteArray(R"({"access_token":")") + ShtAmbiente::token
                                             + R"(","expires_in":300})"));
    // The answers are used in the order in which they are queued: the first send is accepted and
    // the second gets the 400.
    mServidor.script(ShtAmbiente::api(Destino), FakeShtServer::json("{\"codReceptor\":\"\",\"codDestino\":\"X\"}"));
    mServidor.script(ShtAmbiente::api(Destino),
                     FakeShtServer::status(400, "Bad Request", "{\"mensagem\":[\"bolsa recusada\"]}"));
    Report r;
    // True although one bag is refused: a failed send must not keep the paper from leaving with
    // the bags.
    QVERIFY(mJanela->MontaRelatorio(r));
    const auto pedidos = envios();
    // Three bags less the one already sent makes two requests.
    QCOMPARE(pedidos.size(), 2);
    // Pool flag "False": the rows of a cession carry no pool.
    for (const auto &p : pedidos)
        QVERIFY2(!p.body.contains("\"pool\":true"), p.body.constData());
    QVERIFY(!mSessao->valor(QStringLiteral("SELECT DATA_BMTS FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE "
                                           "BOLSA_MOVIMENTO=? AND BOLSA_ESTOQUE=2001"),
                            {doc})
                 .isNull());
    // The refusal is kept with a prefix that names the kind of document, followed by the server's
    // text.
    QCOMPARE(mSessao->valor(QStringLiteral("SELECT MENSAGEM FROM TEMP_SHT")).toString(),
             QStringLiteral("Cedencia/Devolucao - bolsa recusada"));
    // The sheet is printed all the same.
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("cedencia.pdf"));
    QVERIFY2(r.exportPdf(pdf), qPrintable(r.errorString()));
    QString texto;
    // The sheet is turned into text by an outside program, which must be installed where the tests
    // run. The option keeps the page layout, and "-" sends the text to the output.
    TestEnv::run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}, &texto);
    // These show the agency with its SHT code in front, bags by their labels, and the two lines of
    // serology text joined by a full stop.
    for (const char *esperado : {"0003 - AGENCIA TRES", "20000000011", "99999999999",
                                 "apresentam sorologia negativa para: HIV . Pesquisa de HBs"})
        QVERIFY2(texto.contains(QString::fromUtf8(esperado)), qPrintable(QString::fromUtf8(esperado) + "\n" + texto));

    // A second printout sends only the refused bag again.
    mServidor.reset();
    mServidor.script(ShtAmbiente::caminhoToken(),
                     FakeShtServer::json(QByteArray(R"({"access_token":")") + ShtAmbiente::token
                                         + R"(","expires_in":300})"));
    mServidor.script(ShtAmbiente::api(Destino), FakeShtServer::json("{\"codReceptor\":\"\",\"codDestino\":\"X\"}"));
    Report r2;
    QVERIFY(mJanela->MontaRelatorio(r2));
    // The accepted bag now has a sending date and is passed over, so of the three bags one is left
    // to send.
    QCOMPARE(envios().size(), 1);
}

void tst_frmEmpBolCedida::envioBloqueado()
{
    const int doc = salvaCedencia({QStringLiteral("2001")});
    QVERIFY(doc > 0);
    // With sending blocked the report is still built, and not even a token is asked for.
    mJanela->setBloqueiaEnvioSHT(true);
    Report r;
    QVERIFY(mJanela->MontaRelatorio(r));
    QVERIFY(mServidor.requests().isEmpty());
}

void tst_frmEmpBolCedida::respostaNaoNadaEnvia()
{
    const int doc = salvaCedencia({QStringLiteral("2001")});
    QVERIFY(doc > 0);
    // Changed after the document is saved, so that the No reaches the question about printing and
    // not one asked by the save.
    mSessao->resposta = QMessageBox::No;
    mSessao->caixas.clear();
    mJanela->Imprimir(true);
    // A single box: the No ends it there, with nothing printed and nothing sent.
    QCOMPARE(mSessao->caixas.size(), 1);
    QCOMPARE(mSessao->caixas.first().title, QStringLiteral("Impressão de Cedências"));
    QVERIFY(mServidor.requests().isEmpty());
}

void tst_frmEmpBolCedida::transfusaoComoCedencia()
{
    // A transfusion document of agency 3 with an unsent bag: previewed,
    // nothing asked, nothing sent.
    QVERIFY(mSessao->executa(QStringLiteral("INSERT INTO BOLSA_MOVIMENTO (CODIGO, DESTINO, SISTEMA, RESERVA, DATA, "
                                            "RECEPTOR, AGENCIA, FUNCIONARIO) VALUES (1500, 1, 1, 0, '2024-06-10', "
                                            "71, 3, 5)")));
    QVERIFY(mSessao->executa(QStringLiteral(
        "INSERT INTO BOLSA_MOVIMENTO_BOLSA_ESTOQUE (BOLSA_MOVIMENTO, BOLSA_ESTOQUE) VALUES (1500, 2001)")));
    QString titulo;
    // The preview is modal and holds the call below until it is closed, so the closing is arranged
    // beforehand. The title is taken first, as the viewer is gone when the call returns.
    const ProximoModal aoAbrir([&] {
        if (auto *viewer = QApplication::activeModalWidget()) {
            titulo = viewer->windowTitle();
            viewer->close();
        }
    });
    // Called on the class, with no window opened by the test. The document has destination 1, a
    // transfusion, and is laid out as a cession.
    frmEmpBolCedida::visualizaTransfusao(1500);
    // An empty title here would mean that no preview had opened, so this also proves that the
    // document was shown.
    QCOMPARE(titulo, QStringLiteral("CONTROLE DE TRANSFERÊNCIA DE HEMOCOMPONENTES"));
    QVERIFY2(mSessao->caixas.isEmpty(), qPrintable(mensagens().join('|')));
    QVERIFY(mServidor.requests().isEmpty());
}

QTEST_MAIN(tst_frmEmpBolCedida)
#include "tst_frmEmpBolCedida.moc"
