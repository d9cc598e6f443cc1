/*
 * Drives the transfusion window against a test database and checks both what the window shows and
 * what the tables hold afterwards. A test builds the window through janela, fills the required
 * boxes with preenche, enters bags through the grid with entra or digita, calls a window command
 * such as salva, and then reads the message boxes with mensagens and the database with conta. The
 * session and its database live for the whole run, while init and cleanup renew the frame, the
 * rights, the unit and the changed rows around each test. Modal dialogs do not run: a test
 * replaces frmTraBolsa::exibeModal with a function that fills the dialog and sets its result. That
 * function must be in place before the command that opens the dialog.
 */
#include "tests/support/OutraEstacao.h"
#include "tests/support/PrimeiroComponente.h"
#include "transfusion/frmTraBolsa.h"

#include "app/WindowRegistry.h"
#include "controls/DataCombo.h"
#include "controls/DocumentWindow.h"
#include "controls/DataSource.h"
#include "controls/PesquisaBolsa.h"
#include "controls/axgrid.h"
#include "controls/frmSearch.h"
#include "donation/frmSearchDoadorDoacao.h"
#include "release/RetiradaBolsa.h"
#include "session/Conexao.h"
#include "session/Permissao.h"
#include "session/RunState.h"
#include "transfusion/GradeBolsas.h"
#include "transfusion/frmTraFiltro.h"

#include "tests/support/Digitacao.h"
#include "tests/support/LeiturasBanco.h"
#include "tests/support/RegisterDriver.h"
#include "tests/support/TestEnv.h"
#include "tests/transfusion/FixtureTransfusao.h"

#include "platform/db/DbConnection.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableView>
#include <QTime>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

using TestEnv::SessaoDeTeste;

using TestEnv::PrimeiroComponente;

namespace {

/** The stand-in frame with the print items and buttons the window switches. */
class FrameComItens : public TestEnv::FrameDeTeste
{
public:
    // The actions are children of the frame's area, so Qt deletes them with it and the hash holds
    // plain pointers without owning them. Menu items and tool buttons share this one hash, keyed
    // by the name the window asks for.
    FrameComItens()
    {
        for (const char *nome : {"mnuArqImprimir", "mnuArqVisImpressao", "botImprimir", "botVisualizar",
                                 "botTraCedencia"})
            acoes.insert(QLatin1String(nome), new QAction(QLatin1String(nome), &area));
    }
    // A name that was not inserted gives a null pointer, since QHash::value returns a default
    // value for a missing key. A new item a test wants to look at must therefore be added to the
    // list in the constructor.
    QAction *Item(const QString &nome) const override { return acoes.value(nome); }
    QAction *Botao(const QString &nome) const override { return acoes.value(nome); }
    QHash<QString, QAction *> acoes;
};

// Replaces the whole rights object by one holding a single entry, the transfusion window's, with
// one flag per letter: I, E, C, P and A, in capitals. "CIAE", for example, turns on all but P. A
// window already open does not follow by itself in these tests: direitosComandos calls
// AtualizaBotoes after the change.
void direitos(const QString &letras)
{
    gPermissao = std::make_unique<Permissao>();
    gPermissao->Add(QStringLiteral("Transfusão"), letras.contains('I'), letras.contains('E'), letras.contains('C'),
                    letras.contains('P'), letras.contains('A'), frmTraBolsa::Chave);
}

} // namespace

/** The transfusion window over a fresh database: a new document for a new,
 *  known or deceased recipient, bag entry, processing, the checks, the save
 *  as one transaction with its claims, compatibility and rights. */
class tst_frmTraBolsa : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs the private slots in the order they are declared and pairs each one with the
    // slot of the same name ending in _data. The order matters at the end of the list:
    // confirmacaoDePoolLeSoODocumento leaves many rows behind and must stay last.
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void novo_data();
    void novo();
    void entrada_data();
    void entrada();
    void recusadaDitaUmaVez_data();
    void recusadaDitaUmaVez();
    void beneficiamento_data();
    void beneficiamento();
    void verificacoes_data();
    void verificacoes();
    void salvaNovoReceptor();
    void horaEmQuatroDigitos();
    void horaTerminoSoADigitada_data();
    void horaTerminoSoADigitada();
    void telefones_data();
    void telefones();
    void vencidaNaDataDaTransfusao();
    void redatadaDepoisDoVencimento();
    void falhaNaSegundaBolsaNadaGrava();
    void volumeDeMaisDeUmLitro_data();
    void volumeDeMaisDeUmLitro();
    void prontuarioComoDigitado_data();
    void prontuarioComoDigitado();
    void prontuarioSoDoReceptor();
    void prontuarioPerguntadoSoComOutrasTransfusoes_data();
    void prontuarioPerguntadoSoComOutrasTransfusoes();
    void reservaDesmarcadaConfirma();
    void reservaConfirmadaRetira_data();
    void reservaConfirmadaRetira();
    void reservaComPoolRetira();
    void poolIncompativel();
    void outraEstacao_data();
    void outraEstacao();
    void gravaSobreAlterado_data();
    void gravaSobreAlterado();
    void compatibilidade_data();
    void compatibilidade();
    void incompativelRecusadaAoDigitar_data();
    void incompativelRecusadaAoDigitar();
    void direitosComandos_data();
    void direitosComandos();
    void excluir_data();
    void excluir();
    void removeSalva_data();
    void removeSalva();
    void abrir();
    void cadastroRapido_data();
    void cadastroRapido();
    void buscaCEP();
    void pesquisaReceptorSoDosMostrados();
    void abrirPeloNumeroLeSoODocumento_data();
    void abrirPeloNumeroLeSoODocumento();
    void confirmacaoDePoolLeSoODocumento();

private:
    /** 600 recipients "ZZ RECEPTOR nnn", each with three documents of two records. */
    bool muitosReceptores();
    // Builds and shows a window, loads it and keeps it in mJanela; the returned pointer is not
    // owned by the caller and dies at the next call or at cleanup. A documento of -1 means a new
    // document, a receptor of -1 a new recipient.
    frmTraBolsa *janela(int documento, int receptor);
    // Types a bag code into column 1 of the row and confirms it with Return, as at the keyboard.
    // Whether the code was taken is left to the caller to check, so refused codes go through here
    // too.
    void digita(int linha, const QString &texto);
    void preenche();
    /** Enters bag in the next free row with a cross-match. */
    void entra(const QString &bolsa);
    /** Picks processamento in the processing cell of linha, as the user does. */
    void escolheBeneficiamento(int linha, const QString &processamento);
    /** Answers the processing dialog: done on 10/06/2024 09:30, with volume
     *  and filtro (0: none); cancelled when it refuses them. */
    static void respondeBeneficiamento(frmTraFiltro &dlg, const QString &volume, int filtro);
    // The texts of the message boxes shown since the session's list was last cleared, oldest
    // first. Tests that count messages clear the list just before the step they judge.
    QStringList mensagens() const;
    // The first value of the query as an integer. A null value comes out as 0, so it cannot be
    // told from a stored zero here; tests that care about null read the QVariant through
    // mSessao->valor.
    int conta(const QString &sql, const QVariantList &params = {}) const;
    /** Saved document 1000 of recipient 72 on 10/06/2024 (reserva -1: a
     *  reservation) with bag in pool, not yet confirmed. */
    void documentoComPool(int reserva, int bolsa, int pool, int volume);

    // Members are destroyed in reverse order, so the window goes before the frame and the frame
    // before the session whose database they use. cleanup and cleanupTestCase follow the same
    // order by hand.
    std::unique_ptr<SessaoDeTeste> mSessao;
    std::unique_ptr<FrameComItens> mFrame;
    std::unique_ptr<frmTraBolsa> mJanela;
    PrimeiroComponente mDialogo;
};

void tst_frmTraBolsa::initTestCase()
{
    // The session is opened once and shared by all tests, which is why cleanup has to bring the
    // changed rows back to this state.
    mSessao = std::make_unique<SessaoDeTeste>();
    QVERIFY(FixtureTransfusao::semeia(mSessao->db()));
    // The statements run in this order and the first that fails ends the setup. Blood types appear
    // by code throughout the tests: 11 is O+, 21 is A+ and 31 is B+. The rule table is emptied
    // before its single row goes in, so a red cell bag (component 2) has one permitted pair, O+
    // donor to A+ recipient, and a refusal in a test comes from that known state.
    for (const char *sql : {
             "UPDATE FUNCIONARIO SET SITUACAO='Ativo' WHERE CODIGO IN (5, 6)",
             "UPDATE RECEPTOR SET TIPO_SANGUINEO=21 WHERE CODIGO IN (71, 72)",
             // Red cells of an O+ donor may go to an A+ recipient, and no
             // other pair is known.
             "DELETE FROM COMPATIBILIDADE_CS",
             "INSERT INTO COMPATIBILIDADE_CS (CODIGO, COMPONENTE_SANGUINEO, TIPO_SANGUINEO_RECEPTOR, TIPO_SANGUINEO_DOADOR) "
             "VALUES (1, 2, 21, 11)",
             "INSERT INTO CONFIGURACAO (CODIGO, SISTEMA, AGENCIA) VALUES (2, 2, 3)",
             "INSERT INTO REACAO_TRANSFUSIONAL (CODIGO, DESCRICAO) VALUES (1, 'FEBRE')",
             // A plasma bag of more than a litre.
             "INSERT INTO BOLSA_ESTOQUE (CODIGO, DOACAO, COMPONENTE_SANGUINEO, VOLUME, VENCIMENTO, CONFERENCIA1, "
             "CONFERENCIA2) VALUES (2301, 22, 3, 1250, '2025-06-01', 5, 6)",
             "INSERT INTO FILTRO (CODIGO, FABRICANTE_CODIGO, FABRICANTE_NOME, FABRICANTE_LOTE, VENCIMENTO, SITUACAO) "
             "VALUES (7, 'F7', 'FILTROS SA', 'L7', '2025-01-01', 'Ativo')",
             // Recipient 71's earlier transfusion (chart 123, a reaction on a received bag);
             // recipient 72 shares the chart number.
             "INSERT INTO BOLSA_MOVIMENTO (CODIGO, DESTINO, SISTEMA, RESERVA, DATA, RECEPTOR, PRONTUARIO, AGENCIA) "
             "VALUES (300, 1, 1, 0, '2024-06-01', 71, '123', 1)",
             "INSERT INTO BOLSA_MOVIMENTO_BOLSA_ESTOQUE (BOLSA_MOVIMENTO, BOLSA_ESTOQUE, REACAO_TRANSFUSIONAL, CONFIRMADO) "
             "VALUES (300, 1101, 1, -1)",
             "INSERT INTO BOLSA_MOVIMENTO (CODIGO, DESTINO, SISTEMA, RESERVA, DATA, RECEPTOR, PRONTUARIO, AGENCIA) "
             "VALUES (301, 1, 1, 0, '2024-05-01', 72, '123', 1)",
         })
        QVERIFY(mSessao->executa(QString::fromUtf8(sql)));
    // Employee 5 may be responsible: its user may add transfusions.
    Conexao seguranca;
    // The users and their rights are in a second database, Security, reached through its own
    // connection. It takes the path and the configuration file of the main connection, so both
    // point to the same test folder.
    seguranca.parSist().setPathConf(gConexao->parSist().PathConf());
    seguranca.parSist().setArqConf(gConexao->parSist().ArqConf());
    QVERIFY(seguranca.Abrir(QStringLiteral("Security")));
    // User 50 is tied to employee 5 and gets the right to include in module 43. That makes 5
    // appear in the list of responsible staff that novo expects and lets preenche choose 5;
    // without these two rows the saves would have no one responsible.
    QVERIFY(seguranca.Ativa()->Execute(QStringLiteral(
        "INSERT INTO USUARIO (CODIGO, LOGIN, NOME, FUNCIONARIO, SITUACAO) VALUES (50, 'resp', 'RESP', 5, 'Ativo')")));
    QVERIFY(seguranca.Ativa()->Execute(
        QStringLiteral("INSERT INTO PERMISSAO (MODULO, USUARIO, INCLUIR) VALUES (43, 50, 1)")));
    // The dialog object is handed over by address, so it is a member that lives as long as the
    // test class. cleanupTestCase takes it out again with a null pointer before the object goes
    // away.
    PesquisaBolsaDialogo::instalar(&mDialogo);
    // The quick additions open the registers by their menu items.
    WindowRegistry::registerAll();
}

// Gives each test, and each data row of a test, the same start: a new frame, no recorded messages,
// unit 1 and all five rights.
void tst_frmTraBolsa::init()
{
    mFrame = std::make_unique<FrameComItens>();
    mSessao->caixas.clear();
    // Questions are answered Yes unless a test says otherwise, so a save that asks about the chart
    // number goes ahead. When a box does not offer Yes, the session's answer is Ok.
    mSessao->resposta = QMessageBox::Yes;
    gUnidade = 1;
    direitos(QStringLiteral("CIAEP"));
}

// Runs after each data row, also after a failed one, so it must cope with a test that stopped
// halfway. The window is destroyed before the frame whose actions and area it works with.
void tst_frmTraBolsa::cleanup()
{
    mJanela.reset();
    mFrame.reset();
    // The functions the tests put here capture their own local variables by reference, which are
    // gone by now. Putting the real exec back keeps a later test from calling into them.
    frmTraBolsa::exibeModal = [](QDialog &dlg) { dlg.exec(); };
    gUnidade = 1;
    // Removes the documents the tests made: those from 1000 up, which include the 90000000 range
    // of muitosReceptores, and 500, which outraEstacao writes. Movements go before the recipients
    // their RECEPTOR column points to. The remaining statements restore the single compatibility
    // rule, the A+ type of recipients 71 and 72, and chart number 123, which some tests change. A
    // test that alters another seeded value must restore it itself.
    for (const char *sql : {"DELETE FROM BOLSA_MOVIMENTO WHERE CODIGO>=1000 OR CODIGO=500",
                            "DELETE FROM RECEPTOR WHERE CODIGO NOT IN (71, 72, 73)",
                            "DELETE FROM COMPATIBILIDADE_CS",
                            "INSERT INTO COMPATIBILIDADE_CS (CODIGO, COMPONENTE_SANGUINEO, TIPO_SANGUINEO_RECEPTOR, "
                            "TIPO_SANGUINEO_DOADOR) VALUES (1, 2, 21, 11)",
                            "UPDATE RECEPTOR SET TIPO_SANGUINEO=21 WHERE CODIGO IN (71, 72)",
                            "UPDATE BOLSA_MOVIMENTO SET PRONTUARIO='123' WHERE CODIGO IN (300, 301)"})
        QVERIFY(mSessao->executa(QString::fromUtf8(sql)));
    // A rejection a test added taken back, typed and conferred again.
    QVERIFY(TestEnv::gravaAssinada(mSessao->db(), 20, [this] {
        // Undoes the rejection cause 3 that one row of reservaConfirmadaRetira gives donation 20.
        // Left in place, it would make the later tests' entries of bag 2001 fail.
        return mSessao->executa(QStringLiteral("UPDATE DOACAO SET CAUSA_REJEICAO=0 WHERE CODIGO=20"));
    }));
    // Looks the trigger up first because dropping one that does not exist is an error in Firebird.
    // It is still there only if falhaNaSegundaBolsaNadaGrava stopped before its own drop, and it
    // would then break each later save of bag 2201.
    if (conta(QStringLiteral("SELECT COUNT(*) FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME='FALHA_SEGUNDA'")) > 0)
        QVERIFY(mSessao->executa(QStringLiteral("DROP TRIGGER FALHA_SEGUNDA")));
}

// Takes the shared pieces down in the order opposite to their use: first the dialog registered by
// address, then the rights, and the session with its database last.
void tst_frmTraBolsa::cleanupTestCase()
{
    PesquisaBolsaDialogo::instalar(nullptr);
    gPermissao.reset();
    mSessao.reset();
}

frmTraBolsa *tst_frmTraBolsa::janela(int documento, int receptor)
{
    // The new window is built before the assignment destroys the previous one, so the two exist
    // together for a moment. Callers may pass values read from the old window as arguments, since
    // they are evaluated before this line runs.
    mJanela = std::make_unique<frmTraBolsa>();
    mJanela->show();
    mJanela->CarregaDados(documento, receptor);
    // The stock is judged on 10/06/2024: a new document is dated so.
    if (documento < 0)
        for (QLineEdit *data : {mJanela->mskData, mJanela->mskDataTransfusao, mJanela->mskDataTermino})
            data->setText(QStringLiteral("10/06/2024"));
    // For an existing document the dates stay as loaded, which lets a test see what was stored. A
    // later call to preenche overwrites them all the same.
    return mJanela.get();
}

// A QVERIFY that fails in here returns from this helper only; the caller goes on, though the test
// is already marked as failed.
void tst_frmTraBolsa::digita(int linha, const QString &texto)
{
    axgrid *g = mJanela->axgBolsa;
    // Work still queued from the window's opening or from the previous entry is finished first, so
    // that it cannot close or move the cell editor opened on the next line.
    QCoreApplication::processEvents();
    g->EditCell(linha, 1);
    auto *editor = static_cast<QLineEdit *>(g->txtEdit());
    QVERIFY(editor->isVisible());
    // Sets the text in one step, without key events for its characters; the Return key that
    // follows is what makes the grid take the value.
    editor->setText(texto);
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
}

// Enters a bag that must be accepted and completes the row so that the document can be saved. The
// same bag can be entered twice only after its first row is marked as a portion, as beneficiamento
// does.
void tst_frmTraBolsa::entra(const QString &bolsa)
{
    axgrid *g = mJanela->axgBolsa;
    // The last row is the free entry row. Its number is taken before typing because an accepted
    // bag adds a new free row below, after which rows() would name the wrong one.
    const int linha = g->rows();
    digita(linha, bolsa);
    // A negative mark is the sign of an accepted bag not yet saved: it is minus the bag's code, as
    // -2001. A refused code leaves the mark at 0, and the messages are then shown in the test's
    // output.
    QVERIFY2(mJanela->grade()->marca(linha) < 0, qPrintable(mensagens().join('|')));
    g->setTextMatrix(linha, 8, QStringLiteral("NEGATIVO"));
}

// The choice leads to the processing dialog, so a test that expects it sets
// frmTraBolsa::exibeModal before calling this. With an empty text the blank entry of the list is
// chosen, which clears an earlier processing.
void tst_frmTraBolsa::escolheBeneficiamento(int linha, const QString &processamento)
{
    axgrid *g = mJanela->axgBolsa;
    g->EditCell(linha, 5);
    QListWidget *lista = g->List1();
    QVERIFY(lista->isVisible());
    // The match is exact so that a text contained in another entry cannot select the wrong one. An
    // entry missing from the list stops the helper before it would use an empty result.
    const auto itens = lista->findItems(processamento, Qt::MatchExactly);
    QVERIFY(!itens.isEmpty());
    lista->setCurrentItem(itens.first());
    QTest::keyClick(lista, Qt::Key_Return);
    QCoreApplication::processEvents();
}

// The function plays the user inside a dialog that never runs its own event loop: it fills the
// boxes, presses OK, and presses Cancel if the values do not hold. Date and volume are set as
// text; the caller gives an empty volume for processings that do not divide the bag.
void tst_frmTraBolsa::respondeBeneficiamento(frmTraFiltro &dlg, const QString &volume, int filtro)
{
    dlg.mskData->setText(QStringLiteral("10/06/2024 09:30"));
    dlg.txtVolume_Final->setText(volume);
    // An invalid QVariant leaves the picker without a choice. That is how the row without a filter
    // gets its refusal, since 0 here means none and is not passed on as a filter code.
    dlg.dcbFiltro->setBoundText(filtro > 0 ? QVariant(filtro) : QVariant());
    dlg.cmdOk->click();
    // A click returns nothing, so the check is asked directly to learn whether OK could be
    // accepted. Without the Cancel the dialog would be left with neither outcome after a refused
    // volume such as 301 out of 300.
    if (!dlg.ValidaCampos())
        dlg.cmdCancelar->click();
}

// Brings the document to a state that passes the checks apart from its bags, so that a test can
// then spoil or change one thing. Tests set their own dates, exams or responsible person after
// this call, because it overwrites those boxes.
void tst_frmTraBolsa::preenche()
{
    frmTraBolsa *w = mJanela.get();
    // A known recipient keeps the loaded name; only an empty box gets the new one. Several tests
    // search for RECEPTOR NOVO in the table to see whether a new recipient was written.
    if (w->txtCampo[0]->text().isEmpty())
        w->txtCampo[0]->setText(QStringLiteral("RECEPTOR NOVO"));
    w->mskNascimento->setText(QStringLiteral("01/01/1980"));
    w->dcbSexo->setBoundText(QStringLiteral("Feminino"));
    // The blood type is open only for a new recipient and the agency only at unit 1, as novo
    // checks. A closed box keeps what the window put there, as a user could not change it either.
    if (w->dcbTipoSanguineo->isEnabled())
        w->dcbTipoSanguineo->setBoundText(21);
    if (w->dcbAgencia->isEnabled())
        w->dcbAgencia->setBoundText(1);
    w->dcbResponsavel->setBoundText(5);
    // With all three exams not done and no transfusion reaction the document passes, as the first
    // row of verificacoes_data shows. On a document with a reaction this same state is refused.
    for (int i : {0, 1, 2})
        w->dcbResultadosReceptor[size_t(i)]->setBoundText(QStringLiteral("NR."));
    // All three dates become 10/06/2024, also on a reopened document. Bag 2101 expires on
    // 12/06/2024, so it is valid on this day and expired on the 13th that other tests use.
    for (QLineEdit *data : {w->mskData, w->mskDataTransfusao, w->mskDataTermino})
        data->setText(QStringLiteral("10/06/2024"));
}

QStringList tst_frmTraBolsa::mensagens() const
{
    return mSessao->textos();
}

int tst_frmTraBolsa::conta(const QString &sql, const QVariantList &params) const
{
    return mSessao->valor(sql, params).toInt();
}

void tst_frmTraBolsa::documentoComPool(int reserva, int bolsa, int pool, int volume)
{
    // The document is written straight into the tables, so none of the window's checks has judged
    // it and the test that opens it meets the pool for the first time. Code 1000 is the lowest
    // that cleanup deletes.
    QVERIFY(mSessao->executa(
        QStringLiteral("INSERT INTO BOLSA_MOVIMENTO (CODIGO, DESTINO, SISTEMA, RESERVA, DATA, DATA_SOLICITACAO, "
                       "DATA_TERMINO, RECEPTOR, AGENCIA, RESPONSAVEL, PAI, COOMBS_DIRETA, AUTO_ANTICORPO) "
                       "VALUES (1000, 1, 1, ?, '2024-06-10', '2024-06-10', '2024-06-10', 72, 1, 5, 'NR.', 'NR.', "
                       "'NR.')"),
        {reserva}));
    // CONFIRMADO stays 0 also when reserva is 0, so a test can start from a document that is no
    // reservation and still has an unconfirmed pooled row.
    QVERIFY(mSessao->executa(QStringLiteral("INSERT INTO BOLSA_MOVIMENTO_BOLSA_ESTOQUE (BOLSA_MOVIMENTO, BOLSA_ESTOQUE, "
                                            "POOL, VOLUME_FINAL, CONFIRMADO) VALUES (1000, ?, ?, ?, 0)"),
                             {bolsa, pool, volume}));
}

// --- Novo

void tst_frmTraBolsa::novo_data()
{
    QTest::addColumn<int>("unidade");
    QTest::addColumn<QStringList>("escolhas"); // recipient names chosen in turn; "" cancels
    QTest::addColumn<int>("receptor");
    QTest::addColumn<QString>("prontuario");
    QTest::addColumn<QString>("mensagem");
    // A cancelled search is not an error: the window goes on with a new recipient, with no code,
    // no chart number and no message.
    QTest::newRow("novo receptor") << 1 << QStringList{""} << -1 << "" << "";
    QTest::newRow("receptor conhecido") << 1 << QStringList{"RECEPTOR UM"} << 71 << "123" << "";
    // The deceased choice brings the message and a second search, which is then cancelled. The
    // list has two entries for that reason, and the outcome is the same as for a new recipient.
    QTest::newRow("falecido recusado") << 1 << QStringList{"RECEPTOR FALECIDO", ""} << -1 << ""
                                       << "Receptor FALECIDO não pode ser selecionado!";
    QTest::newRow("falecido e depois outro") << 1 << QStringList{"RECEPTOR FALECIDO", "RECEPTOR DOIS"} << 72 << "123"
                                             << "Receptor FALECIDO não pode ser selecionado!";
    // At unit 2 the agency is fixed and the box closed. The value expected is 3, the agency of the
    // CONFIGURACAO row added in initTestCase.
    QTest::newRow("agencia: novo receptor") << 2 << QStringList{""} << -1 << "" << "";
    QTest::newRow("agencia: receptor conhecido") << 2 << QStringList{"RECEPTOR UM"} << 71 << "123" << "";
}

void tst_frmTraBolsa::novo()
{
    QFETCH(int, unidade);
    QFETCH(QStringList, escolhas);
    QFETCH(int, receptor);
    QFETCH(QString, prontuario);
    QFETCH(QString, mensagem);
    gUnidade = quint16(unidade);
    // Counts how often the search is shown. For the row "falecido e depois outro" the first
    // showing takes RECEPTOR FALECIDO, the second RECEPTOR DOIS, so the count ends at 2 and the
    // recipient is 72.
    int vez = 0;
    frmTraBolsa::exibeModal = [&](QDialog &d) {
        auto &dlg = static_cast<frmSearchDoadorDoacao &>(d);
        // A showing beyond the end of the list yields an empty name and so cancels, which keeps a
        // window that asks too often from looping; the comparison of the count with the list's
        // size then reports it.
        const QString nome = escolhas.value(vez++);
        if (nome.isEmpty()) {
            dlg.xCodigo = 0;
            return;
        }
        dlg.txtNome->setText(nome);
        dlg.botPesquisar->click();
        // Selects the first line found, because the code is read from the current line. The dialog
        // is not executed, so its result is handed over by setting xCodigo, where 0 stands for
        // cancelled.
        dlg.dgPesquisa->setCurrentIndex(dlg.dgPesquisa->model()->index(0, 1));
        dlg.xCodigo = dlg.getColValue(0).toInt();
    };
    mJanela = std::make_unique<frmTraBolsa>();
    mJanela->Novo();
    QCOMPARE(vez, escolhas.size());
    QCOMPARE(mJanela->Receptor(), receptor);
    QCOMPARE(mJanela->Documento(), -1);
    // Chart number 123 comes from the earlier transfusions 300 and 301 that the setup gave
    // recipients 71 and 72, as this document is new and has none of its own.
    QCOMPARE(mJanela->txtCampo[2]->text(), prontuario);
    QCOMPARE(mensagens(), mensagem.isEmpty() ? QStringList() : QStringList{mensagem});
    QCOMPARE(mJanela->dcbAgencia->isEnabled(), unidade == 1);
    QCOMPARE(mJanela->dcbAgencia->BoundText().toInt(), unidade == 1 ? 0 : 3);
    QCOMPARE(mJanela->dcbTipoSanguineo->isEnabled(), receptor < 1);
    // Only active staff qualified at this unit may be responsible: employee
    // 5's user by its stored right, the administrator's own (1) by holding
    // every right of the modules the unit offers.
    const QStringList qualificados{QStringLiteral("1"), QStringLiteral("5")};
    // The same rows at unit 2 expect an empty list, since nobody was given the right there. The
    // picker's count is compared too, so the list and what the user can choose stay in step.
    QCOMPARE(mJanela->responsaveis(), unidade == 1 ? qualificados : QStringList());
    QCOMPARE(mJanela->dcbResponsavel->count(), unidade == 1 ? 2 : 0);
}

// --- bag entry

void tst_frmTraBolsa::entrada_data()
{
    QTest::addColumn<QStringList>("textos"); // typed one after the other
    QTest::addColumn<QList<int>>("marcas");
    QTest::addColumn<QString>("mensagem"); // end of the only message; empty: none
    // One accepted bag gives two marks: minus its code for the row typed, and 0 for the free row
    // added below. The label 20000000011 is resolved to bag 2001.
    QTest::newRow("etiqueta") << QStringList{"20000000011"} << QList<int>{-2001, 0} << "";
    QTest::newRow("codigo") << QStringList{"2201"} << QList<int>{-2201, 0} << "";
    // The asterisk asks for exactly one message without fixing its text. A refused code adds no
    // row, so the single mark 0 is the entry row itself.
    QTest::newRow("numero de pool inexistente") << QStringList{"1000000099"} << QList<int>{0} << "*";
    // The same bag comes once by its code and once by its label, so the check must compare the
    // bags found and not the typed texts. The first entry stays and the second is refused.
    QTest::newRow("duplicada") << QStringList{"2001", "20000000011"} << QList<int>{-2001, 0}
                               << "[20000000011] já incluída.";
    QTest::newRow("transfundida") << QStringList{"901"} << QList<int>{0} << "(TRANSFUNDIDA)";
    QTest::newRow("autologa de outro receptor") << QStringList{"501"} << QList<int>{0} << "(AUTÓLOGA)";
}

void tst_frmTraBolsa::entrada()
{
    QFETCH(QStringList, textos);
    QFETCH(QList<int>, marcas);
    QFETCH(QString, mensagem);
    janela(-1, 72);
    // The row is asked for again before each text. After an accepted bag it is the new free row,
    // after a refused one it is still the same row.
    for (const QString &t : textos)
        digita(mJanela->axgBolsa->rows(), t);
    // Rows are counted from 1. Reading the marks of all rows, the free one included, also catches
    // a refused bag that left a row behind.
    QList<int> obtidas;
    for (int r = 1; r <= mJanela->axgBolsa->rows(); ++r)
        obtidas << mJanela->grade()->marca(r);
    QCOMPARE(obtidas, marcas);
    if (mensagem.isEmpty())
        QCOMPARE(mensagens(), QStringList());
    else if (mensagem == QLatin1String("*"))
        QCOMPARE(mensagens().size(), 1);
    else
        QVERIFY2(mensagens().size() == 1 && mensagens().first().endsWith(mensagem), qPrintable(mensagens().join('|')));
}

// A refused bag code is told once and leaves the entry cell empty: the
// focus going to another box and back to the grid tells nothing more.
void tst_frmTraBolsa::recusadaDitaUmaVez_data()
{
    QTest::addColumn<QStringList>("textos"); // typed one after the other, the last refused
    QTest::newRow("transfundida") << QStringList{"901"};
    QTest::newRow("numero de pool inexistente") << QStringList{"1000000099"};
    QTest::newRow("duplicada") << QStringList{"2001", "20000000011"};
}

void tst_frmTraBolsa::recusadaDitaUmaVez()
{
    QFETCH(QStringList, textos);
    janela(-1, 72);
    axgrid *g = mJanela->axgBolsa;
    for (const QString &t : textos)
        digita(g->rows(), t);
    // Exactly one message is expected over all texts typed, so in the duplicate case the first,
    // accepted bag must have been silent.
    QCOMPARE(mensagens().size(), 1);
    const int linha = g->rows();
    QCOMPARE(mJanela->grade()->marca(linha), 0);
    QCOMPARE(g->TextMatrix(linha, 1), QString());
    FixtureTransfusao::focoVaiEVolta(g, mJanela->txtCampo[0], linha);
    // A check that fails inside the helper returns from the helper alone. Without this test the
    // function would go on and report further failures that only follow from the first.
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(mensagens().size(), 1);
    QCOMPARE(g->TextMatrix(linha, 1), QString());
    QCOMPARE(mJanela->grade()->marca(linha), 0);
}

// --- processing

void tst_frmTraBolsa::beneficiamento_data()
{
    QTest::addColumn<QString>("processamento");
    QTest::addColumn<QString>("volume");   // typed in the dialog
    QTest::addColumn<int>("filtro");       // chosen in the dialog
    QTest::addColumn<bool>("porcao");      // the row is a further portion
    QTest::addColumn<QString>("celula5");
    QTest::addColumn<bool>("comData");
    QTest::addColumn<QString>("celula7");
    QTest::addColumn<int>("fracionada");
    QTest::addColumn<int>("filtroLinha");
    QTest::addColumn<QString>("mensagem");
    // The bag holds 300 ml and irradiation does not change that, so column 7 keeps 300 while the
    // date is taken from the dialog. The filter expected is 0 although the row began with 7: an
    // earlier filter does not survive a processing without one.
    QTest::newRow("irradiada") << "Irradiada" << "" << 0 << false << "Irradiada" << true << "300" << 0 << 0 << "";
    // The three volumes mark the limit for a portion of a 300 ml bag: 150 and 300 are accepted and
    // set the row's portion flag to 1, while 301 is refused. After the refusal the processing,
    // date and filter are blank and the volume is back at 300.
    QTest::newRow("fracionada") << "Fracionada" << "150" << 0 << false << "Fracionada" << true << "150" << 1 << 0
                                << "";
    QTest::newRow("fracionada igual ao volume") << "Fracionada" << "300" << 0 << false << "Fracionada" << true
                                                << "300" << 1 << 0 << "";
    QTest::newRow("fracionada acima do volume") << "Fracionada" << "301" << 0 << false << "" << false << "300" << 0
                                                << 0 << "Volume final incorreto!";
    QTest::newRow("deleucotizada") << "Deleucotizada" << "" << 7 << false << "Deleucotizada" << true << "300" << 0
                                   << 7 << "";
    QTest::newRow("deleucotizada sem filtro") << "Deleucotizada" << "" << 0 << false << "" << false << "300" << 0
                                              << 0 << "Filtro não pode ser vazio!";
    // Volume 0 is refused, as 301 is, but here the row is a further portion of a bag entered
    // twice. Its flag must remain 1 after the cancel; falling to 0 would lose the fact that this
    // row is part of a divided bag.
    QTest::newRow("cancelada mantem a porcao") << "Fracionada" << "0" << 0 << true << "" << false << "300" << 1 << 0
                                               << "Volume final incorreto!";
    QTest::newRow("em branco limpa data e filtro") << "" << "" << 0 << false << "" << false << "300" << 0 << 0 << "";
}

void tst_frmTraBolsa::beneficiamento()
{
    QFETCH(QString, processamento);
    QFETCH(QString, volume);
    QFETCH(int, filtro);
    QFETCH(bool, porcao);
    QFETCH(QString, celula5);
    QFETCH(bool, comData);
    QFETCH(QString, celula7);
    QFETCH(int, fracionada);
    QFETCH(int, filtroLinha);
    QFETCH(QString, mensagem);
    janela(-1, 72);
    axgrid *g = mJanela->axgBolsa;
    entra(QStringLiteral("2001"));
    int linha = 1;
    // The first row is marked as a portion by hand so that the grid accepts the same bag again;
    // otherwise the second entry would be refused as already included. The processing is then
    // chosen on row 2.
    if (porcao) {
        mJanela->grade()->FracionadaLinha()[1] = 1;
        entra(QStringLiteral("2001"));
        linha = 2;
    }
    // An earlier processing left a date and a filter.
    g->setTextMatrix(linha, 6, QStringLiteral("09/06/2024 08:00"));
    // Filter 7 is the one seeded in the setup. Starting with it and an older date shows which
    // cases overwrite the old values and which clear them.
    mJanela->grade()->FiltroLinha()[linha] = 7;
    frmTraBolsa::exibeModal = [&](QDialog &d) {
        auto &dlg = static_cast<frmTraFiltro &>(d);
        // The dialog must open with the date the row already has. A failure here leaves the
        // function before the dialog is answered, so the comparisons that follow may fail as well.
        QCOMPARE(dlg.mskData->text(), QStringLiteral("09/06/2024 08:00"));
        respondeBeneficiamento(dlg, volume, filtro);
    };
    // Messages from entering the bag are dropped, so the list compared at the end holds what the
    // processing alone said.
    mSessao->caixas.clear();
    escolheBeneficiamento(linha, processamento);
    QCOMPARE(g->TextMatrix(linha, 5), celula5);
    QCOMPARE(g->TextMatrix(linha, 6), comData ? QStringLiteral("10/06/2024 09:30") : QString());
    QCOMPARE(g->TextMatrix(linha, 7), celula7);
    QCOMPARE(int(mJanela->grade()->FracionadaLinha().value(linha)), fracionada);
    QCOMPARE(int(mJanela->grade()->FiltroLinha().value(linha)), filtroLinha);
    QCOMPARE(mensagens(), mensagem.isEmpty() ? QStringList() : QStringList{mensagem});
}

// --- checks

void tst_frmTraBolsa::verificacoes_data()
{
    QTest::addColumn<bool>("reacao"); // the document with a reaction, else a new one
    QTest::addColumn<QString>("pai");
    QTest::addColumn<QString>("cd");
    QTest::addColumn<QString>("aac");
    QTest::addColumn<QString>("campo"); // another field spoilt: "nome", "sexo", "data", "responsavel", "porcao"
    QTest::addColumn<QString>("mensagem"); // empty: passes
    const QString nr = QStringLiteral("NR.");
    // The rows follow one table of rules. Without a reaction, PAI not done or negative requires
    // Coombs and AAC not done, and PAI positive requires both done. With a reaction, PAI and
    // Coombs must be done and AAC must not. When more than one rule is broken a single message is
    // expected, so the order of the checks matters too.
    QTest::newRow("tudo NR") << false << nr << nr << nr << "" << "";
    QTest::newRow("PAI NR com reacao") << true << nr << nr << nr << ""
                                       << "PAI com valor inconsistente!\nTransfusão com Reação Transfusional "
                                          "cadastrada o PAI não pode ser Não Realizada!";
    QTest::newRow("PAI NR, CD feito") << false << nr << "POSITIVO" << nr << ""
                                      << "COOMBS com valor inconsistente!\nTransfusão com PAI não realizada o COOMBS "
                                         "não pode ter valor diferente de Não Realizado!";
    QTest::newRow("PAI NR, AAC feito") << false << nr << nr << "NEGATIVO" << ""
                                       << "AAC com valor inconsistente!\nTransfusão com PAI não realizada o AAC não "
                                          "pode ter valor diferente de Não Realizado!";
    QTest::newRow("negativo com reacao, CD NR") << true << "NEGATIVO" << nr << nr << ""
                                                << "COOMBS com valor inconsistente!\nTransfusão com Reação "
                                                   "Transfusional cadastrada e PAI negativo o COOMBS não pode ser Não "
                                                   "Realizado!";
    // A result with a suffix, such as "NEGATIVO, -20h", has to count as negative: with a reaction
    // and the Coombs done, the document passes.
    QTest::newRow("negativo com reacao, CD feito") << true << "NEGATIVO, -20h" << "NEGATIVO" << nr << "" << "";
    QTest::newRow("negativo sem reacao, CD feito") << false << "NEGATIVO" << "NEGATIVO" << nr << ""
                                                   << "COOMBS com valor inconsistente!\nTransfusão com PAI negativo o "
                                                      "COOMBS não pode ter valor diferente de Não Realizado!";
    QTest::newRow("PAI vazio e negativo, AAC feito") << false << "" << nr << "POSITIVO" << ""
                                                     << "AAC com valor inconsistente!\nTransfusão com PAI negativo ou "
                                                        "com Reação Transfusional, o AAC não pode ter valor diferente "
                                                        "de Não Realizado!";
    // A rule broken by a box left empty asks for that box by its name, the
    // PAI first: the Coombs and the AAC it asks for follow from it.
    QTest::newRow("PAI e CD vazios") << false << "" << "" << nr << "" << "PAI não escolhido!";
    QTest::newRow("negativo, CD vazio") << false << "NEGATIVO" << "" << nr << "" << "COOMBS não escolhido!";
    QTest::newRow("PAI NR, AAC vazio") << false << nr << nr << "" << "" << "AAC não escolhido!";
    QTest::newRow("positivo sem reacao, AAC NR") << false << "POSITIVO" << "POSITIVO" << nr << ""
                                                 << "AAC com valor inconsistente!\nTransfusão com PAI positivo o AAC "
                                                    "não pode ter valor Não Realizado!";
    QTest::newRow("positivo com reacao, AAC feito") << true << "POSITIVO" << "POSITIVO" << "NEGATIVO" << ""
                                                    << "AAC com valor inconsistente!\nTransfusão com Reação "
                                                       "Transfusional cadastrada o AAC não pode ter valor diferente de "
                                                       "Não Realizado!";
    QTest::newRow("positivo, CD NR") << false << "POSITIVO" << nr << "NEGATIVO" << ""
                                     << "COOMBS com valor inconsistente!\nTransfusão com PAI positivo ou com Reação "
                                        "Transfusional, o COOMBS não pode ter valor Não Realizado!";
    QTest::newRow("positivo completo") << false << "POSITIVO" << "POSITIVO" << "NEGATIVO" << "" << "";
    QTest::newRow("sem nome") << false << nr << nr << nr << "nome" << "Nome do Receptor não pode ser vazio!";
    QTest::newRow("sem sexo") << false << nr << nr << nr << "sexo" << "Sexo do Receptor não pode ser vazio!";
    QTest::newRow("data vazia") << false << nr << nr << nr << "data" << "Data da transfusão inválida!";
    QTest::newRow("sem responsavel") << false << nr << nr << nr << "responsavel" << "Responsável não escolhido!";
    // The row is flagged as a portion while its processing column is empty, which is how a bag
    // entered in parts looks before the user chooses the division.
    QTest::newRow("porcao nao fracionada") << false << nr << nr << nr << "porcao"
                                           << "Bolsa 20000000011 deve ser fracionada!";
    QTest::newRow("sem prova cruzada") << false << nr << nr << nr << "prova"
                                       << "Prova Cruzada da bolsa 20000000011 não pode ser vazia!";
}

void tst_frmTraBolsa::verificacoes()
{
    QFETCH(bool, reacao);
    QFETCH(QString, pai);
    QFETCH(QString, cd);
    QFETCH(QString, aac);
    QFETCH(QString, campo);
    QFETCH(QString, mensagem);
    // Document 300 is the seeded transfusion with a reaction on its bag. The other rows use a new
    // document for the same recipient, so the reaction is the only difference the rules see.
    janela(reacao ? 300 : -1, 71);
    QCOMPARE(mJanela->marcaReacao(), reacao);
    preenche();
    // The index runs against the order of dependence: 2 is the PAI, 1 the Coombs and 0 the AAC.
    // They replace the values set by preenche, so this must come after it.
    mJanela->dcbResultadosReceptor[2]->setBoundText(pai);
    mJanela->dcbResultadosReceptor[1]->setBoundText(cd);
    mJanela->dcbResultadosReceptor[0]->setBoundText(aac);
    entra(QStringLiteral("2001"));
    // One field is spoilt after everything else is valid, which ties the single message to that
    // field. The name is set to two blanks and not to nothing, so a check that does not trim would
    // let it pass.
    if (campo == QLatin1String("nome"))
        mJanela->txtCampo[0]->setText(QStringLiteral("  "));
    else if (campo == QLatin1String("sexo"))
        mJanela->dcbSexo->setBoundText(QVariant());
    else if (campo == QLatin1String("data"))
        mJanela->mskDataTermino->setText(QStringLiteral("__/__/____"));
    else if (campo == QLatin1String("responsavel"))
        mJanela->dcbResponsavel->setBoundText(QVariant());
    else if (campo == QLatin1String("porcao"))
        mJanela->grade()->FracionadaLinha()[1] = 1;
    else if (campo == QLatin1String("prova"))
        mJanela->axgBolsa->setTextMatrix(1, 8, QString());
    mSessao->caixas.clear();
    // The result and the message must agree: true with no box, false with exactly one, shown as
    // critical.
    QCOMPARE(mJanela->ValidaDados(), mensagem.isEmpty());
    QCOMPARE(mensagens(), mensagem.isEmpty() ? QStringList() : QStringList{mensagem});
    if (!mensagem.isEmpty())
        QCOMPARE(mSessao->caixas.first().icon, QMessageBox::Critical);
}

// --- saving

void tst_frmTraBolsa::salvaNovoReceptor()
{
    janela(-1, -1);
    preenche();
    entra(QStringLiteral("2001"));
    entra(QStringLiteral("2201"));
    QVERIFY2(mJanela->salva(), qPrintable(mensagens().join('|')));
    // A save gives the window its document number and, for a new recipient, the recipient's code.
    // Both were -1 before, and the queries below use the new values.
    const int documento = mJanela->Documento();
    QVERIFY(documento >= 2012000);
    QVERIFY(mJanela->Receptor() > 0);
    QCOMPARE(conta(QStringLiteral("SELECT RECEPTOR FROM BOLSA_MOVIMENTO WHERE CODIGO=?"), {documento}),
             mJanela->Receptor());
    // For a document that is not a reservation the bags are stored as confirmed, written as -1.
    // The count also proves that the cross-match of both rows went into the table.
    QCOMPARE(conta(QStringLiteral("SELECT COUNT(*) FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE BOLSA_MOVIMENTO=? AND "
                                  "CONFIRMADO=-1 AND PROVA_CRUZADA='NEGATIVO'"),
                   {documento}),
             2);
    QCOMPARE(mSessao->valor(QStringLiteral("SELECT FALECIDO FROM RECEPTOR WHERE CODIGO=?"), {mJanela->Receptor()})
                 .toInt(),
             0);
    // Reloaded as saved: both bags saved, one entry row.
    QCOMPARE(mJanela->grade()->salvas(), (QList<int>{1, 2}));
    // Two saved bags and the free row make three. It shows that the grid was rebuilt after the
    // save without the old rows staying beside the reloaded ones.
    QCOMPARE(mJanela->axgBolsa->rows(), 3);
}

// An hour box shows its form while empty; four digits typed are hours and
// minutes, shown so as the box is left and saved as that time.
void tst_frmTraBolsa::horaEmQuatroDigitos()
{
    janela(-1, -1);
    preenche();
    // These are the three boxes that take an hour. The placeholder shows only while a box is empty
    // and is not part of its text, so an untouched box still counts as empty.
    for (int i : {3, 6, 12})
        QCOMPARE(mJanela->txtCampo[size_t(i)]->placeholderText(), QStringLiteral("hh:mm"));
    QLineEdit *caixa = mJanela->txtCampo[6];
    caixa->setFocus();
    caixa->selectAll();
    TestEnv::digita(caixa, QStringLiteral("0810"), TestEnv::Entrada::Digitada);
    // The signal is sent by hand because the test does not move the focus to another box; the text
    // is laid out in answer to it.
    emit caixa->editingFinished();
    QCOMPARE(caixa->text(), QStringLiteral("08:10"));
    entra(QStringLiteral("2001"));
    QVERIFY2(mJanela->salva(), qPrintable(mensagens().join('|')));
    // The stored time is folded into one number for the comparison: hour 8 times 100 plus minute
    // 10 gives 810. A value read as 8 minutes and 10 seconds, for example, would give 8.
    QCOMPARE(conta(QStringLiteral("SELECT EXTRACT(HOUR FROM HORA) * 100 + EXTRACT(MINUTE FROM HORA) FROM "
                                  "BOLSA_MOVIMENTO WHERE CODIGO=?"),
                   {mJanela->Documento()}),
             810);
}

// The end of a transfusion is the time its person gave: a box left empty
// (the transfusion not over yet) stays empty, in the window and stored.
void tst_frmTraBolsa::horaTerminoSoADigitada_data()
{
    QTest::addColumn<QString>("hora");
    QTest::addColumn<QString>("mensagem"); // empty: saved
    QTest::newRow("vazia") << "" << "";
    QTest::newRow("digitada") << "17:30" << "";
    QTest::newRow("impossível") << "25:10" << "Hora de término inválida!";
}

void tst_frmTraBolsa::horaTerminoSoADigitada()
{
    QFETCH(QString, hora);
    QFETCH(QString, mensagem);
    janela(-1, -1);
    preenche();
    mJanela->txtCampo[12]->setText(hora);
    entra(QStringLiteral("2001"));
    if (!mensagem.isEmpty()) {
        // After the refusal the window has no document number, so the document still counts as new
        // and can be corrected and saved.
        QVERIFY(!mJanela->salva());
        QCOMPARE(mensagens().last(), mensagem);
        QCOMPARE(mJanela->Documento(), -1);
        return;
    }
    QVERIFY2(mJanela->salva(), qPrintable(mensagens().join('|')));
    const QVariant guardada =
        mSessao->valor(QStringLiteral("SELECT HORA_TERMINO FROM BOLSA_MOVIMENTO WHERE CODIGO=?"), {mJanela->Documento()});
    // An empty box must be stored as null and not as midnight, which would be a real time. The
    // null test is made on the QVariant because a conversion would hide the difference.
    QCOMPARE(guardada.isNull(), hora.isEmpty());
    if (!hora.isEmpty())
        QCOMPARE(guardada.toTime(), QTime(17, 30));
    QCOMPARE(mJanela->txtCampo[12]->text(), hora);
}

// A phone typed as digits or pasted is laid out when its box is left, a
// mobile's nine digits kept whole, a letter refused as it is typed; it is
// stored and shown so, and passing through the box of a reloaded document
// leaves it as it is.
void tst_frmTraBolsa::telefones_data()
{
    QTest::addColumn<QString>("digitado");
    QTest::addColumn<bool>("colado");
    QTest::addColumn<QString>("gravado");
    // Ten digits split into area code, four and four: 4133334444 becomes (41)-3333-4444. Eleven
    // split into area code, five and four, so the extra digit of a mobile stays in the first
    // group.
    QTest::newRow("home, ten digits") << "4133334444" << false << "(41)-3333-4444";
    QTest::newRow("mobile, eleven digits") << "41999998888" << false << "(41)-99999-8888";
    QTest::newRow("already laid out") << "(41)-99999-8888" << false << "(41)-99999-8888";
    QTest::newRow("pasted with blanks") << "41 3333-4444" << true << "(41)-3333-4444";
    // With the letter refused, the digits left are 41999998888, eleven of them, so the result is
    // laid out as a mobile. The blank and the dash typed along do not count.
    QTest::newRow("typed with a letter") << "41 9999x9-8888" << false << "(41)-99999-8888";
}

void tst_frmTraBolsa::telefones()
{
    QFETCH(QString, digitado);
    QFETCH(bool, colado);
    QFETCH(QString, gravado);
    // Goes through a box as a user does: focus, select all, enter the text and leave. A null text
    // means passing through without typing, which is used on the reloaded document; the test is
    // for null and not for empty.
    const auto passaPela = [colado](QLineEdit *caixa, const QString &texto) {
        caixa->setFocus();
        caixa->selectAll();
        if (!texto.isNull())
            TestEnv::digita(caixa, texto, colado ? TestEnv::Entrada::Colada : TestEnv::Entrada::Digitada);
        emit caixa->editingFinished();
    };
    janela(-1, -1);
    preenche();
    for (int i : {10, 11})
        passaPela(mJanela->txtCampo[size_t(i)], digitado);
    for (int i : {10, 11})
        QCOMPARE(mJanela->txtCampo[size_t(i)]->text(), gravado);
    entra(QStringLiteral("2001"));
    QVERIFY2(mJanela->salva(), qPrintable(mensagens().join('|')));
    const int documento = mJanela->Documento();
    const int receptor = mJanela->Receptor();
    // In SQL a null on either side makes the whole joined text null. Comparing the joined value
    // thus checks both columns at once and fails if one of them was not written.
    QCOMPARE(mSessao->valor(QStringLiteral("SELECT FONE_RESIDENCIAL || '|' || FONE_CELULAR FROM RECEPTOR WHERE "
                                           "CODIGO=?"),
                            {receptor})
                 .toString(),
             gravado + QLatin1Char('|') + gravado);
    // A second window reads the stored values, so the comparison does not depend on what the first
    // one still showed. Leaving a box must not lay out again a number that already has its form.
    janela(documento, receptor);
    for (int i : {10, 11}) {
        QLineEdit *caixa = mJanela->txtCampo[size_t(i)];
        QCOMPARE(caixa->text(), gravado);
        passaPela(caixa, QString());
        QCOMPARE(caixa->text(), gravado);
    }
}

void tst_frmTraBolsa::vencidaNaDataDaTransfusao()
{
    janela(-1, -1);
    preenche();
    entra(QStringLiteral("2101")); // expires on 12/06/2024
    // The bag was entered while the dates were still 10/06/2024 and was valid then. Moving the
    // dates afterwards shows that the save judges the expiry again at the date of the transfusion.
    mJanela->mskDataTransfusao->setText(QStringLiteral("13/06/2024"));
    mJanela->mskDataTermino->setText(QStringLiteral("13/06/2024"));
    QVERIFY(!mJanela->salva());
    QVERIFY2(mensagens().last().endsWith(QStringLiteral("(VENCIDA)")), qPrintable(mensagens().join('|')));
    // The new recipient belongs to the same transaction as the document, so the refused bag must
    // take the recipient back as well.
    QCOMPARE(conta(QStringLiteral("SELECT COUNT(*) FROM RECEPTOR WHERE NOME='RECEPTOR NOVO'")), 0);
    QCOMPARE(conta(QStringLiteral("SELECT COUNT(*) FROM BOLSA_MOVIMENTO WHERE CODIGO>=1000")), 0);
    // The row is still listed as unsaved, so the user can correct the date and save again without
    // entering the bag anew.
    QCOMPARE(mJanela->grade()->novas(), QList<int>{1});
}

// A saved transfusion re-dated past its bag's expiry: the saved bag is
// judged again as a new one is, refused naming it, and nothing is written.
void tst_frmTraBolsa::redatadaDepoisDoVencimento()
{
    janela(-1, -1);
    preenche();
    entra(QStringLiteral("2101")); // expires on 12/06/2024
    QVERIFY2(mJanela->salva(), qPrintable(mensagens().join('|')));
    const int documento = mJanela->Documento();
    // All three dates move together past the expiry. The bag was saved and confirmed when it was
    // valid, so a check limited to new rows would let this pass.
    for (QLineEdit *data : {mJanela->mskData, mJanela->mskDataTransfusao, mJanela->mskDataTermino})
        data->setText(QStringLiteral("13/06/2024"));
    QVERIFY(!mJanela->salva());
    QVERIFY2(mensagens().last().contains(QStringLiteral("[2101]"))
                 && mensagens().last().endsWith(QStringLiteral("(VENCIDA)")),
             qPrintable(mensagens().join('|')));
    // The stored date is still the 10th and the document still has its one bag row: a refused
    // change leaves the earlier save as it was.
    QCOMPARE(mSessao->valor(QStringLiteral("SELECT DATA FROM BOLSA_MOVIMENTO WHERE CODIGO=?"), {documento}).toDate(),
             QDate(2024, 6, 10));
    QCOMPARE(conta(QStringLiteral("SELECT COUNT(*) FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE BOLSA_MOVIMENTO=?"),
                   {documento}),
             1);
}

void tst_frmTraBolsa::falhaNaSegundaBolsaNadaGrava()
{
    // The second bag's row points at no document: its insert fails.
    QVERIFY(mSessao->executa(QStringLiteral(
        "CREATE TRIGGER FALHA_SEGUNDA FOR BOLSA_MOVIMENTO_BOLSA_ESTOQUE ACTIVE BEFORE INSERT POSITION 5 AS "
        "BEGIN IF (NEW.BOLSA_ESTOQUE=2201) THEN NEW.BOLSA_MOVIMENTO=-1; END")));
    janela(-1, -1);
    preenche();
    // Bag 2001 is entered first so that its row is already inserted when the one of 2201 fails.
    // Only a rollback can then make it disappear, which is what the three counts after the save
    // look for.
    entra(QStringLiteral("2001"));
    entra(QStringLiteral("2201"));
    QVERIFY(!mJanela->salva());
    QCOMPARE(mensagens().last(), QStringLiteral("Não foi possível atualizar a tabela Bolsas movimento do estoque!"));
    QCOMPARE(conta(QStringLiteral("SELECT COUNT(*) FROM RECEPTOR WHERE NOME='RECEPTOR NOVO'")), 0);
    QCOMPARE(conta(QStringLiteral("SELECT COUNT(*) FROM BOLSA_MOVIMENTO WHERE CODIGO>=1000")), 0);
    QCOMPARE(conta(QStringLiteral("SELECT COUNT(*) FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE BOLSA_ESTOQUE=2001")), 0);
    // Both rows are unsaved again, the first included although its insert had worked. If it
    // counted as saved, the next save would not write it.
    QCOMPARE(mJanela->grade()->novas(), (QList<int>{1, 2}));

    // Mended, the same save writes everything once.
    QVERIFY(mSessao->executa(QStringLiteral("DROP TRIGGER FALHA_SEGUNDA")));
    QVERIFY2(mJanela->salva(), qPrintable(mensagens().join('|')));
    // One recipient and one document after two attempts: the failed save left nothing behind that
    // the second would have doubled.
    QCOMPARE(conta(QStringLiteral("SELECT COUNT(*) FROM RECEPTOR WHERE NOME='RECEPTOR NOVO'")), 1);
    QCOMPARE(conta(QStringLiteral("SELECT COUNT(*) FROM BOLSA_MOVIMENTO WHERE CODIGO>=1000")), 1);
    QCOMPARE(conta(QStringLiteral("SELECT COUNT(*) FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE BOLSA_MOVIMENTO=?"),
                   {mJanela->Documento()}),
             2);
}

void tst_frmTraBolsa::volumeDeMaisDeUmLitro_data()
{
    QTest::addColumn<QString>("processamento"); // chosen in the grid; empty: none
    QTest::addColumn<QString>("volume");        // typed in the processing dialog
    QTest::addColumn<double>("gravado");
    // Bag 2301 holds 1250 ml. Read carelessly, the text "1.250" becomes 1.25, so each row states
    // the volume expected in the table as a plain number.
    QTest::newRow("sem beneficiamento") << "" << "" << 1250.0;
    QTest::newRow("irradiada") << "Irradiada" << "" << 1250.0;
    QTest::newRow("fracionada") << "Fracionada" << "600" << 600.0;
    QTest::newRow("fracionada no volume inteiro") << "Fracionada" << "1250" << 1250.0;
}

void tst_frmTraBolsa::volumeDeMaisDeUmLitro()
{
    QFETCH(QString, processamento);
    QFETCH(QString, volume);
    QFETCH(double, gravado);
    janela(-1, 72);
    // As a Brazilian workstation shows numbers: "1.250".
    const QLocale antes;
    // The locale has to be in place before the bag is entered, because the grid writes the volume
    // as text at that moment. antes keeps the default locale that was valid until here.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    // Restores the locale however the function ends, including the early return of a failed check.
    // Otherwise the tests that follow would run with Brazilian number formats.
    const auto volta = qScopeGuard([&] { QLocale::setDefault(antes); });
    preenche();
    entra(QStringLiteral("2301"));
    axgrid *g = mJanela->axgBolsa;
    if (!processamento.isEmpty()) {
        frmTraBolsa::exibeModal = [&](QDialog &d) {
            respondeBeneficiamento(static_cast<frmTraFiltro &>(d), volume, 0);
        };
        // The volume typed in the dialog has no point, while the grid shows the bag's own with
        // one. Dividing at the full 1250 is accepted only if both are read as the same number.
        escolheBeneficiamento(1, processamento);
        QVERIFY2(mensagens().isEmpty(), qPrintable(mensagens().join('|')));
        QCOMPARE(g->TextMatrix(1, 5), processamento);
    }
    QVERIFY2(mJanela->salva(), qPrintable(mensagens().join('|')));
    QCOMPARE(mSessao->valor(QStringLiteral("SELECT VOLUME_FINAL FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE "
                                           "BOLSA_MOVIMENTO=?"),
                            {mJanela->Documento()})
                 .toDouble(),
             gravado);
}

// A chart number is an identifier, not a name: its letters in capitals, its
// digits and signs as typed, on screen, stored and read back (the save drops
// its points).
void tst_frmTraBolsa::prontuarioComoDigitado_data()
{
    QTest::addColumn<QString>("digitado");
    QTest::addColumn<QString>("mostrado");
    QTest::addColumn<QString>("gravado");
    QTest::newRow("capitals") << "PRT123" << "PRT123" << "PRT123";
    QTest::newRow("lower case") << "prt123" << "PRT123" << "PRT123";
    QTest::newRow("two words, dash and slash") << "hc prt-12/3b" << "HC PRT-12/3B" << "HC PRT-12/3B";
    // The point is still on screen after the box is left and goes away at the save, so the shown
    // and the stored value differ in this row alone.
    QTest::newRow("point") << "prt.123" << "PRT.123" << "PRT123";
}

void tst_frmTraBolsa::prontuarioComoDigitado()
{
    QFETCH(QString, digitado);
    QFETCH(QString, mostrado);
    QFETCH(QString, gravado);
    janela(-1, -1);
    preenche();
    QLineEdit *caixa = mJanela->txtCampo[2];
    TestEnv::digita(caixa, digitado);
    TestEnv::sai(caixa);
    QCOMPARE(caixa->text(), mostrado);
    entra(QStringLiteral("2001"));
    QVERIFY2(mJanela->salva(), qPrintable(mensagens().join('|')));
    const int documento = mJanela->Documento();
    QCOMPARE(mSessao->valor(QStringLiteral("SELECT PRONTUARIO FROM BOLSA_MOVIMENTO WHERE CODIGO=?"), {documento})
                 .toString(),
             gravado);
    // The recipient's code is read from the window that this call replaces; arguments are
    // evaluated first, so the old window is still there. After loading, the box shows the stored
    // form, without the point.
    janela(documento, mJanela->Receptor());
    QCOMPARE(mJanela->txtCampo[2]->text(), gravado);
}

void tst_frmTraBolsa::prontuarioSoDoReceptor()
{
    janela(-1, 71);
    QCOMPARE(mJanela->txtCampo[2]->text(), QStringLiteral("123"));
    preenche();
    // The point is kept in the question, which shows the number as typed, and is dropped in the
    // table, where 4.56 becomes 456.
    mJanela->txtCampo[2]->setText(QStringLiteral("4.56"));
    entra(QStringLiteral("2201"));
    QVERIFY2(mJanela->salva(), qPrintable(mensagens().join('|')));
    QCOMPARE(mensagens().first(), QStringLiteral("Prontuário 123 alterado para o valor 4.56\nConfirma essa alteração "
                                                 "para TODAS as transfusões desse receptor ? "));
    QCOMPARE(mSessao->valor(QStringLiteral("SELECT PRONTUARIO FROM BOLSA_MOVIMENTO WHERE CODIGO=?"),
                            {mJanela->Documento()})
                 .toString(),
             QStringLiteral("456"));
    // Answered Yes, the change reaches the recipient's earlier transfusion 300. Transfusion 301
    // has the same old number 123 but belongs to recipient 72, so an update by chart number
    // instead of by recipient would show up in the next comparison.
    QCOMPARE(mSessao->valor(QStringLiteral("SELECT PRONTUARIO FROM BOLSA_MOVIMENTO WHERE CODIGO=300")).toString(),
             QStringLiteral("456"));
    QCOMPARE(mSessao->valor(QStringLiteral("SELECT PRONTUARIO FROM BOLSA_MOVIMENTO WHERE CODIGO=301")).toString(),
             QStringLiteral("123"));
}

void tst_frmTraBolsa::prontuarioPerguntadoSoComOutrasTransfusoes_data()
{
    QTest::addColumn<bool>("reaberta"); // a new recipient's first transfusion, saved and opened again
    QTest::addColumn<int>("receptor");
    QTest::addColumn<QString>("prontuario");
    QTest::addColumn<int>("perguntas");
    QTest::newRow("receptor novo") << false << -1 << "789" << 0;
    QTest::newRow("receptor com transfusões") << false << 71 << "4.56" << 1;
    QTest::newRow("única transfusão do receptor") << true << -1 << "456" << 0;
    // Without its point 1.23 is the 123 already stored, so nothing changes and nothing is asked.
    // The comparison has to be made on the form that is saved.
    QTest::newRow("mesmo prontuário") << false << 71 << "1.23" << 0;
}

void tst_frmTraBolsa::prontuarioPerguntadoSoComOutrasTransfusoes()
{
    // A save refused first (no one responsible), then saved: the question
    // comes only where other transfusions follow the new number, and once.
    QFETCH(bool, reaberta);
    QFETCH(int, receptor);
    QFETCH(QString, prontuario);
    QFETCH(int, perguntas);
    janela(-1, receptor);
    preenche();
    // The first transfusion is saved with number 111 and loaded again into the same window. It is
    // then the recipient's only one, so changing its number affects no other document and no
    // question is due.
    if (reaberta) {
        mJanela->txtCampo[2]->setText(QStringLiteral("111"));
        entra(QStringLiteral("2201"));
        QVERIFY2(mJanela->salva(), qPrintable(mensagens().join('|')));
        mJanela->CarregaDados(mJanela->Documento(), -1);
        QCOMPARE(mJanela->txtCampo[2]->text(), QStringLiteral("111"));
        preenche();
        mSessao->caixas.clear();
    } else {
        entra(QStringLiteral("2201"));
    }
    mJanela->txtCampo[2]->setText(prontuario);
    // The missing responsible person makes the first save fail. If the question were asked before
    // that check, it would come again at the second save and be counted twice.
    mJanela->dcbResponsavel->setBoundText(QVariant());
    QVERIFY(!mJanela->salva());
    QVERIFY2(mensagens().contains(QStringLiteral("Responsável não escolhido!")), qPrintable(mensagens().join('|')));
    mJanela->dcbResponsavel->setBoundText(5);
    QVERIFY2(mJanela->salva(), qPrintable(mensagens().join('|')));
    const auto pergunta = [](const QString &texto) { return texto.contains(QStringLiteral("TODAS as transfusões")); };
    const QStringList caixas = mensagens();
    // The boxes of both saves are counted together, as the list was not cleared between them.
    QVERIFY2(int(std::count_if(caixas.cbegin(), caixas.cend(), pergunta)) == perguntas, qPrintable(caixas.join(QLatin1Char('|'))));
    QString gravado = prontuario;
    gravado.remove(QLatin1Char('.'));
    QCOMPARE(mSessao->valor(QStringLiteral("SELECT PRONTUARIO FROM BOLSA_MOVIMENTO WHERE CODIGO=?"),
                            {mJanela->Documento()})
                 .toString(),
             gravado);
}

void tst_frmTraBolsa::reservaDesmarcadaConfirma()
{
    janela(-1, 72);
    preenche();
    mJanela->chkReserva->setChecked(true);
    entra(QStringLiteral("2001"));
    QVERIFY2(mJanela->salva(), qPrintable(mensagens().join('|')));
    const int documento = mJanela->Documento();
    const QString sql = QStringLiteral("SELECT CONFIRMADO FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE BOLSA_MOVIMENTO=?");
    // A reservation stores its bags unconfirmed, as 0, and cannot be sent yet. Both change when
    // the box is unchecked and the document saved again.
    QCOMPARE(conta(sql, {documento}), 0);
    QVERIFY(mJanela->chkReserva->isChecked());
    QVERIFY(!mJanela->cmdEnviar->isEnabled());
    mJanela->chkReserva->setChecked(false);
    QVERIFY2(mJanela->salva(), qPrintable(mensagens().join('|')));
    QCOMPARE(conta(sql, {documento}), -1);
    // The existing row was updated: one row is left, and not an unconfirmed one beside a confirmed
    // one.
    QCOMPARE(conta(QStringLiteral("SELECT COUNT(*) FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE BOLSA_MOVIMENTO=?"),
                   {documento}),
             1);
    QVERIFY(mJanela->cmdEnviar->isEnabled());
}

void tst_frmTraBolsa::reservaConfirmadaRetira_data()
{
    QTest::addColumn<QString>("bolsa");
    QTest::addColumn<QString>("mudanca"); // run by another workstation after the reservation
    QTest::addColumn<QString>("dia");     // the transfusion date of the confirmation
    QTest::addColumn<QString>("fim");     // the end of the refusal
    // Each row invalidates the reserved bag in a different way: by the later date alone, by a
    // rejection of its donation, and by the loss of its row. The first needs no change from
    // outside, so its statement is empty.
    QTest::newRow("vencida na data da transfusão") << "2101" << "" << "13/06/2024" << "(VENCIDA)";
    QTest::newRow("doação rejeitada depois") << "2001"
                                             << "UPDATE DOACAO SET CAUSA_REJEICAO=3 WHERE CODIGO=20"
                                             << "10/06/2024" << "(REJEITADA)";
    QTest::newRow("linha removida por outra estação")
        << "2001" << "DELETE FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE BOLSA_ESTOQUE=2001" << "10/06/2024"
        << "não foi encontrada: outra estação pode tê-la retirado do documento. Nada foi gravado.";
}

void tst_frmTraBolsa::reservaConfirmadaRetira()
{
    QFETCH(QString, bolsa);
    QFETCH(QString, mudanca);
    QFETCH(QString, dia);
    QFETCH(QString, fim);
    janela(-1, 72);
    preenche();
    mJanela->chkReserva->setChecked(true);
    entra(bolsa);
    QVERIFY2(mJanela->salva(), qPrintable(mensagens().join('|')));
    const int documento = mJanela->Documento();
    if (!mudanca.isEmpty()) {
        // The change comes through a connection of its own while the window stays open, so the
        // window still holds the state of its last load. It is closed before the save, leaving no
        // other user of the rows.
        const auto outra = mSessao->outraEstacao();
        QVERIFY(outra->Execute(mudanca));
        outra->close();
    }
    // The reservation becomes the transfusion: the bag is claimed at its date.
    mJanela->chkReserva->setChecked(false);
    for (QLineEdit *data : {mJanela->mskDataTransfusao, mJanela->mskDataTermino})
        data->setText(dia);
    mSessao->caixas.clear();
    QVERIFY(!mJanela->salva());
    QVERIFY2(!mensagens().isEmpty() && mensagens().last().endsWith(fim), qPrintable(mensagens().join('|')));
    // Nothing saved, the window as the user left it.
    QCOMPARE(conta(QStringLiteral("SELECT RESERVA FROM BOLSA_MOVIMENTO WHERE CODIGO=?"), {documento}), -1);
    // No row may be confirmed, which holds also when the other station deleted the row. The grid
    // must still show row 1 as saved in each case, because a refused save does not reload it.
    QCOMPARE(conta(QStringLiteral("SELECT COUNT(*) FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE BOLSA_MOVIMENTO=? AND "
                                  "CONFIRMADO<>0"),
                   {documento}),
             0);
    QVERIFY(!mJanela->chkReserva->isChecked());
    QCOMPARE(mJanela->mskDataTransfusao->text(), dia);
    QCOMPARE(mJanela->grade()->salvas(), QList<int>{1});
}

void tst_frmTraBolsa::reservaComPoolRetira()
{
    // A reservation whose pool holds the plasma that expires on 12/06/2024.
    documentoComPool(-1, 2101, 78, 50);
    // The document is found by its number alone and brings its recipient along. The pooled bag
    // must be claimed at confirmation like a bag in a row of its own.
    janela(1000, -1);
    QVERIFY(mJanela->chkReserva->isChecked());
    preenche();
    mJanela->chkReserva->setChecked(false);
    for (QLineEdit *data : {mJanela->mskDataTransfusao, mJanela->mskDataTermino})
        data->setText(QStringLiteral("13/06/2024"));
    mSessao->caixas.clear();
    QVERIFY(!mJanela->salva());
    QVERIFY2(!mensagens().isEmpty() && mensagens().last().endsWith(QStringLiteral("(VENCIDA)")),
             qPrintable(mensagens().join('|')));
    QCOMPARE(conta(QStringLiteral("SELECT RESERVA FROM BOLSA_MOVIMENTO WHERE CODIGO=1000")), -1);

    // Given on the 10th, the pool goes with the confirmed document.
    for (QLineEdit *data : {mJanela->mskDataTransfusao, mJanela->mskDataTermino})
        data->setText(QStringLiteral("10/06/2024"));
    // The same window is saved again after nothing but the dates changed, so the refusal must not
    // have left it in a state that blocks a correct save.
    QVERIFY2(mJanela->salva(), qPrintable(mensagens().join('|')));
    QCOMPARE(conta(QStringLiteral("SELECT RESERVA FROM BOLSA_MOVIMENTO WHERE CODIGO=1000")), 0);
}

void tst_frmTraBolsa::poolIncompativel()
{
    // A saved document with a pool of the O+ red cells for recipient 72 (A+).
    documentoComPool(0, 2001, 77, 300);
    janela(1000, -1);
    preenche();
    // The recipient turns out to be B+, whom this register gives B+ red
    // cells only: the pooled red cells no longer fit.
    QVERIFY(mSessao->executa(QStringLiteral("INSERT INTO COMPATIBILIDADE_CS (COMPONENTE_SANGUINEO, "
                                            "TIPO_SANGUINEO_RECEPTOR, TIPO_SANGUINEO_DOADOR) VALUES (2, 31, 31)")));
    // The rule just added is needed for the message expected here. With no rule at all for a B+
    // recipient the refusal would be the other one, that none is registered, as in
    // compatibilidade. The type box is set after preenche, which chooses A+ when the box is open.
    mJanela->dcbTipoSanguineo->setBoundText(31);
    mSessao->caixas.clear();
    QVERIFY(!mJanela->salva());
    QVERIFY2(!mensagens().isEmpty()
                 && mensagens().last()
                        == QStringLiteral("O Tipo sanguíneo da Etiqueta Bolsa: 20000000011 (Pool 77) não é "
                                          "compatível com o tipo sanguíneo do Receptor!"),
             qPrintable(mensagens().join('|')));
    // The new blood type was part of the refused save, so the recipient still has type 21 in the
    // table.
    QCOMPARE(conta(QStringLiteral("SELECT TIPO_SANGUINEO FROM RECEPTOR WHERE CODIGO=72")), 21);
}

void tst_frmTraBolsa::outraEstacao_data()
{
    QTest::addColumn<int>("destino");
    QTest::addColumn<QString>("fim");
    QTest::newRow("transfundida pela outra") << 1 << "(TRANSFUNDIDA)";
    QTest::newRow("descartada pela outra") << 3 << "(INUTILIZAÇÃO)";
}

void tst_frmTraBolsa::outraEstacao()
{
    QFETCH(int, destino);
    QFETCH(QString, fim);
    janela(-1, 72);
    preenche();
    entra(QStringLiteral("2001"));
    // Meanwhile the other workstation saves the same bag.
    const auto outra = mSessao->outraEstacao();
    // The other station claims the bag, writes document 500 with it and commits, all before this
    // window saves. The window accepted the bag earlier, so only a fresh check during the save can
    // notice. The number 500 is below the usual range, and cleanup deletes it by name.
    QVERIFY(outra->BeginTrans());
    RetiradaBolsa retirada(*outra);
    QVERIFY(retirada.retira(2001, destino == 1 ? RetiradaBolsa::Transfusao : RetiradaBolsa::Inutilizacao,
                            FixtureBolsas::hoje, 72));
    QVERIFY(outra->Execute(QStringLiteral("INSERT INTO BOLSA_MOVIMENTO (CODIGO, DESTINO, SISTEMA, RESERVA, DATA) "
                                          "VALUES (500, ?, 1, 0, '2024-06-10')"),
                           {destino}));
    QVERIFY(outra->Execute(QStringLiteral("INSERT INTO BOLSA_MOVIMENTO_BOLSA_ESTOQUE (BOLSA_MOVIMENTO, BOLSA_ESTOQUE, "
                                          "CONFIRMADO) VALUES (500, 2001, -1)")));
    QVERIFY(outra->CommitTrans());
    outra->close();

    QVERIFY(!mJanela->salva());
    QVERIFY2(mensagens().last().endsWith(fim), qPrintable(mensagens().join('|')));
    // The one row left for the bag is the other station's. The window wrote neither a second row
    // nor a document.
    QCOMPARE(conta(QStringLiteral("SELECT COUNT(*) FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE BOLSA_ESTOQUE=2001")), 1);
    QCOMPARE(conta(QStringLiteral("SELECT COUNT(*) FROM BOLSA_MOVIMENTO WHERE CODIGO>=1000")), 0);
}

// The document saved and shown again, another workstation stored a value of
// the recipient, of the document or of its bags, then Salvar: a box the
// person changed too is refused by name and nothing is written; what the
// person left alone keeps the other's value (a bag confirmed meanwhile stays
// confirmed though the window still shows a reservation).
void tst_frmTraBolsa::gravaSobreAlterado_data()
{
    QTest::addColumn<int>("campo"); // txtCampo the person types in, -1 none
    QTest::addColumn<QString>("digitado");
    QTest::addColumn<bool>("reserva");
    QTest::addColumn<QStringList>("outra");
    QTest::addColumn<QString>("consulta");
    QTest::addColumn<QString>("esperado");
    QTest::addColumn<QString>("recusa");
    // In the statements and queries {d} stands for the document number, which is known only after
    // the first save. The value expected is the other station's in each row, whether the window's
    // save is refused or goes through.
    const QString celular = QStringLiteral("SELECT FONE_CELULAR FROM RECEPTOR WHERE CODIGO=72");
    QTest::newRow("celular do receptor nas duas")
        << 11 << "84999990000" << false << QStringList{"UPDATE RECEPTOR SET FONE_CELULAR='(84)-99123-4567' WHERE CODIGO=72"}
        << celular << "(84)-99123-4567" << "\"Celular\"";
    QTest::newRow("celular do receptor só na outra")
        << -1 << "" << false << QStringList{"UPDATE RECEPTOR SET FONE_CELULAR='(84)-99123-4567' WHERE CODIGO=72"}
        << celular << "(84)-99123-4567" << "";
    QTest::newRow("leito nas duas") << 5 << "L2" << false
                                    << QStringList{"UPDATE BOLSA_MOVIMENTO SET LEITO='L9' WHERE CODIGO={d}"}
                                    << "SELECT LEITO FROM BOLSA_MOVIMENTO WHERE CODIGO={d}" << "L9" << "\"Leito\"";
    // The window shows the reservation as still open and the person did not touch it. A save that
    // wrote back all it shows would turn the confirmed bag into a reserved one again.
    QTest::newRow("reserva confirmada na outra")
        << -1 << "" << true
        << QStringList{"UPDATE BOLSA_MOVIMENTO SET RESERVA=0 WHERE CODIGO={d}",
                       "UPDATE BOLSA_MOVIMENTO_BOLSA_ESTOQUE SET CONFIRMADO=-1 WHERE BOLSA_MOVIMENTO={d}"}
        << "SELECT CONFIRMADO FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE BOLSA_MOVIMENTO={d}" << "-1" << "";
}

void tst_frmTraBolsa::gravaSobreAlterado()
{
    QFETCH(int, campo);
    QFETCH(QString, digitado);
    QFETCH(bool, reserva);
    QFETCH(QStringList, outra);
    QFETCH(QString, consulta);
    QFETCH(QString, esperado);
    QFETCH(QString, recusa);
    // cleanup does not reset the phone of recipient 72, who is kept from test to test, so it is
    // done here. The guard also runs when a check returns early.
    const auto restaura = qScopeGuard([&] { mSessao->executa(QStringLiteral("UPDATE RECEPTOR SET FONE_CELULAR=NULL WHERE CODIGO=72")); });
    janela(-1, 72);
    preenche();
    mJanela->chkReserva->setChecked(reserva);
    entra(QStringLiteral("2001"));
    QVERIFY2(mJanela->salva(), qPrintable(mensagens().join('|')));
    const QString d = QString::number(mJanela->Documento());

    QString erro;
    // The replacement changes the list in place and returns it, so the statements reach the other
    // station with the real document number.
    QVERIFY2(TestEnv::gravaDeOutraEstacao(mSessao->db().params(), outra.replaceInStrings(QStringLiteral("{d}"), d), &erro),
             qPrintable(erro));

    if (campo >= 0)
        TestEnv::digita(mJanela->txtCampo[size_t(campo)], digitado, TestEnv::Entrada::Colada);
    // The room is changed in each row of the table, so there is always something of the person's
    // own to save. Finding it in the table, or not, tells whether the save wrote anything.
    mJanela->txtCampo[4]->setText(QStringLiteral("QUARTO DA JANELA"));
    const bool gravou = mJanela->salva();
    const QString quarto = mSessao->valor(QStringLiteral("SELECT AP_QUA_ENF FROM BOLSA_MOVIMENTO WHERE CODIGO=?"), {d}).toString();
    if (recusa.isEmpty()) {
        // No message at all is allowed here, the first save included, since the list was not
        // cleared in between.
        QVERIFY2(gravou && mensagens().isEmpty(), qPrintable(mensagens().join('|')));
        QCOMPARE(quarto, QStringLiteral("QUARTO DA JANELA"));
    } else {
        QVERIFY(!gravou);
        QVERIFY2(TestEnv::recusouAlterado(mensagens(), recusa), qPrintable(mensagens().join('|')));
        QVERIFY(quarto != QStringLiteral("QUARTO DA JANELA"));
    }
    QCOMPARE(mSessao->valor(consulta.replace(QStringLiteral("{d}"), d)).toString(), esperado);
}

// --- compatibility

void tst_frmTraBolsa::compatibilidade_data()
{
    QTest::addColumn<QString>("bolsa");  // 2001 red cells ("Sim"), 2201 plasma ("Não"); donor O+
    QTest::addColumn<QString>("regras"); // the red cells' pairs when checked: "O+ A+", "A+ A+" or none
    QTest::addColumn<bool>("salva");     // the bag is a saved row when checked
    QTest::addColumn<bool>("mudaTipo");  // the recipient became B+ meanwhile
    QTest::addColumn<int>("recusa");     // 0 accepted, 1 not compatible, 2 no rule registered
    const QString OA = QStringLiteral("O+ A+"), AA = QStringLiteral("A+ A+"), nenhuma;
    QTest::newRow("sim, com par, nova") << "2001" << OA << false << false << 0;
    QTest::newRow("sim, par de outro doador, nova") << "2001" << AA << false << false << 1;
    QTest::newRow("sim, sem regras, nova") << "2001" << nenhuma << false << false << 2;
    QTest::newRow("nao, sem regras, nova") << "2201" << nenhuma << false << false << 0;
    // The O+ to A+ rule exists but says nothing about a B+ recipient. The answer is therefore 2,
    // no rule registered, and not 1, which needs at least one rule for the recipient's type and
    // component.
    QTest::newRow("sim, com par, tipo mudado, nova") << "2001" << OA << false << true << 2;
    QTest::newRow("sim, com par, salva") << "2001" << OA << true << false << 0;
    QTest::newRow("sim, par de outro doador, salva") << "2001" << AA << true << false << 1;
    QTest::newRow("sim, com par, tipo mudado, salva") << "2001" << OA << true << true << 2;
    // Plasma is not tested in this fixture, so neither the empty table nor the changed type
    // matters, for a saved row as for a new one.
    QTest::newRow("nao, tipo mudado, salva") << "2201" << nenhuma << true << true << 0;
}

void tst_frmTraBolsa::compatibilidade()
{
    QFETCH(QString, bolsa);
    QFETCH(QString, regras);
    QFETCH(bool, salva);
    QFETCH(bool, mudaTipo);
    QFETCH(int, recusa);
    janela(-1, 72);
    preenche();
    // The bag goes in while the O+ to A+ rule of the setup still stands, and the table is changed
    // afterwards. A refusal therefore comes from the save; at typing the same bag was fine.
    entra(bolsa);
    if (salva) {
        QVERIFY2(mJanela->salva(), qPrintable(mensagens().join('|')));
        QCOMPARE(mJanela->grade()->salvas(), QList<int>{1});
    }
    QVERIFY(mSessao->executa(QStringLiteral("DELETE FROM COMPATIBILIDADE_CS")));
    if (regras == QLatin1String("A+ A+"))
        QVERIFY(mSessao->executa(QStringLiteral("INSERT INTO COMPATIBILIDADE_CS (COMPONENTE_SANGUINEO, "
                                                "TIPO_SANGUINEO_RECEPTOR, TIPO_SANGUINEO_DOADOR) VALUES (2, 21, 21)")));
    else if (!regras.isEmpty())
        QVERIFY(mSessao->executa(QStringLiteral("INSERT INTO COMPATIBILIDADE_CS (COMPONENTE_SANGUINEO, "
                                                "TIPO_SANGUINEO_RECEPTOR, TIPO_SANGUINEO_DOADOR) VALUES (2, 21, 11)")));
    // The type changes in the table and not in the window, which is not loaded again. The message
    // expected later names B Positivo, so the save has to use the stored type and not the one on
    // screen.
    if (mudaTipo)
        QVERIFY(mSessao->executa(QStringLiteral("UPDATE RECEPTOR SET TIPO_SANGUINEO=31 WHERE CODIGO=72")));
    mSessao->caixas.clear();
    // The count is taken after the optional first save and covers the whole table, seeded rows
    // included, so only its staying the same is compared.
    const int antes = conta(QStringLiteral("SELECT COUNT(*) FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE"));
    QCOMPARE(mJanela->salva(), recusa == 0);
    if (recusa == 0)
        return;
    QCOMPARE(conta(QStringLiteral("SELECT COUNT(*) FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE")), antes);
    const QString texto = mensagens().last();
    if (recusa == 1) {
        // The message names the bag by the label in the grid, 20000000011, even though it was
        // entered by its code 2001.
        QCOMPARE(texto, QStringLiteral("O Tipo sanguíneo da Etiqueta Bolsa: ") + mJanela->axgBolsa->TextMatrix(1, 1)
                            + QStringLiteral(" não é compatível com o tipo sanguíneo do Receptor!"));
        return;
    }
    // The register lacks the rule: said so, and where to register it.
    QVERIFY2(texto.startsWith(QStringLiteral("Não há regra de compatibilidade cadastrada para o componente "
                                             "CONCENTRADO DE HEMÁCIAS e o receptor do tipo ")
                              + (mudaTipo ? QStringLiteral("B Positivo") : QStringLiteral("A Positivo"))),
             qPrintable(texto));
    QVERIFY2(texto.contains(QStringLiteral("Parâmetros > Processamento > Componente Sanguíneo")), qPrintable(texto));
    QVERIFY2(!texto.contains(QStringLiteral("não é compatível")), qPrintable(texto));
}

// A bag the recipient's blood type may not receive is refused as its number
// is typed, as a bag not released is, and the entry cell emptied; without
// the recipient's type chosen the save asks for it first, and checks then.
void tst_frmTraBolsa::incompativelRecusadaAoDigitar_data()
{
    QTest::addColumn<int>("receptor");   // 72 (A+), or -1: a new one, no type chosen
    QTest::addColumn<QString>("regras"); // the red cells' pairs: "O+ A+", "A+ A+" or none
    QTest::addColumn<QString>("bolsa");  // 2001 red cells ("Sim"), 2201 plasma ("Não"); donor O+
    QTest::addColumn<int>("recusa");     // 0 accepted, 1 not compatible, 2 no rule registered
    const QString OA = QStringLiteral("O+ A+"), AA = QStringLiteral("A+ A+"), nenhuma;
    QTest::newRow("par do doador") << 72 << OA << "2001" << 0;
    QTest::newRow("par de outro doador") << 72 << AA << "2001" << 1;
    QTest::newRow("sem regras") << 72 << nenhuma << "2001" << 2;
    QTest::newRow("plasma nao testa") << 72 << nenhuma << "2201" << 0;
    QTest::newRow("receptor sem tipo") << -1 << AA << "2001" << 0;
}

void tst_frmTraBolsa::incompativelRecusadaAoDigitar()
{
    QFETCH(int, receptor);
    QFETCH(QString, regras);
    QFETCH(QString, bolsa);
    QFETCH(int, recusa);
    // Here the rules are put in place before the window exists, the reverse of compatibilidade,
    // because the check is meant to happen at typing.
    QVERIFY(mSessao->executa(QStringLiteral("DELETE FROM COMPATIBILIDADE_CS")));
    if (!regras.isEmpty())
        QVERIFY(mSessao->executa(QStringLiteral("INSERT INTO COMPATIBILIDADE_CS (COMPONENTE_SANGUINEO, "
                                                "TIPO_SANGUINEO_RECEPTOR, TIPO_SANGUINEO_DOADOR) VALUES (2, 21, ?)"),
                                 {regras == QLatin1String("O+ A+") ? 11 : 21}));
    janela(-1, receptor);
    // A new recipient has no type chosen, read as 0. preenche is not called in this test, since it
    // would choose A+ and remove the case without a type.
    QCOMPARE(mJanela->dcbTipoSanguineo->BoundText().toInt(), receptor > 0 ? 21 : 0);
    digita(1, bolsa);
    if (recusa == 0) {
        QCOMPARE(mensagens(), QStringList());
        QCOMPARE(mJanela->grade()->marca(1), -bolsa.toInt());
        return;
    }
    // After a refusal the row is as free as before: no mark, no text and a single message, so the
    // next code can be typed into it directly.
    QCOMPARE(mJanela->grade()->marca(1), 0);
    QCOMPARE(mJanela->axgBolsa->TextMatrix(1, 1), QString());
    QCOMPARE(mensagens().size(), 1);
    const QString texto = mensagens().first();
    if (recusa == 1) {
        QCOMPARE(texto, QStringLiteral("O Tipo sanguíneo da Etiqueta Bolsa: 20000000011 não é compatível com o tipo "
                                       "sanguíneo do Receptor!"));
        return;
    }
    QVERIFY2(texto.startsWith(QStringLiteral("Não há regra de compatibilidade cadastrada para o componente "
                                             "CONCENTRADO DE HEMÁCIAS e o receptor do tipo A Positivo")),
             qPrintable(texto));
}

// --- rights

void tst_frmTraBolsa::direitosComandos_data()
{
    QTest::addColumn<QString>("letras");
    QTest::addColumn<bool>("imprime");
    QTest::addColumn<bool>("envia");
    QTest::addColumn<bool>("removeSalva");
    // Printing depends on the letter P, sending and removing on the letter A. The row "sem
    // alterar" still has E, which shows that the right to delete does not by itself allow taking a
    // bag out of a saved document.
    QTest::newRow("todos") << "CIAEP" << true << true << true;
    QTest::newRow("sem imprimir") << "CIAE" << false << true << true;
    QTest::newRow("sem alterar") << "CIEP" << true << false << false;
    QTest::newRow("so consulta") << "C" << false << false << false;
}

void tst_frmTraBolsa::direitosComandos()
{
    QFETCH(QString, letras);
    QFETCH(bool, imprime);
    QFETCH(bool, envia);
    QFETCH(bool, removeSalva);
    janela(-1, 72);
    preenche();
    entra(QStringLiteral("2001"));
    QVERIFY2(mJanela->salva(), qPrintable(mensagens().join('|')));
    // The document is saved with all rights and they are cut only afterwards; with "C" alone the
    // save itself could not be relied on. The buttons are then brought up to date by an explicit
    // call.
    direitos(letras);
    mJanela->AtualizaBotoes();
    for (const char *item : {"mnuArqImprimir", "mnuArqVisImpressao", "botImprimir", "botVisualizar"})
        QCOMPARE(mFrame->acoes.value(QLatin1String(item))->isEnabled(), imprime);
    // This button is hidden where the other four are greyed, so its visibility is compared instead
    // of its enabled state.
    QCOMPARE(mFrame->acoes.value(QStringLiteral("botTraCedencia"))->isVisible(), imprime);
    QCOMPARE(mJanela->cmdEnviar->isEnabled(), envia);
    // removeAtual works on the current row, which has to be set first. Any question it asks gets
    // the Yes of init, so a row that stays does so for lack of the right.
    mJanela->axgBolsa->setRow(1);
    mJanela->grade()->removeAtual();
    QCOMPARE(conta(QStringLiteral("SELECT COUNT(*) FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE BOLSA_MOVIMENTO=?"),
                   {mJanela->Documento()}),
             removeSalva ? 0 : 1);
}

// --- deletion

void tst_frmTraBolsa::excluir_data()
{
    QTest::addColumn<QString>("marca"); // what the bag row carries: "", "devolvida", "reacao", "aceita"
    QTest::addColumn<QList<int>>("respostas"); // to the questions in turn
    QTest::addColumn<int>("perguntas");
    QTest::addColumn<bool>("excluido");
    const int sim = QMessageBox::Yes;
    const int nao = QMessageBox::No;
    // A plain document takes one question. A bag returned, with a reaction or already accepted
    // outside brings a second one, and a No to either leaves everything in place.
    QTest::newRow("simples") << "" << QList<int>{sim} << 1 << true;
    QTest::newRow("simples, nao") << "" << QList<int>{nao} << 1 << false;
    QTest::newRow("devolvida, confirmada") << "devolvida" << QList<int>{sim, sim} << 2 << true;
    QTest::newRow("devolvida, recusada") << "devolvida" << QList<int>{sim, nao} << 2 << false;
    QTest::newRow("com reacao, recusada") << "reacao" << QList<int>{sim, nao} << 2 << false;
    QTest::newRow("aceita pelo SHT, confirmada") << "aceita" << QList<int>{sim, sim} << 2 << true;
}

void tst_frmTraBolsa::excluir()
{
    QFETCH(QString, marca);
    QFETCH(QList<int>, respostas);
    QFETCH(int, perguntas);
    QFETCH(bool, excluido);
    janela(-1, 72);
    preenche();
    entra(QStringLiteral("2001"));
    QVERIFY2(mJanela->salva(), qPrintable(mensagens().join('|')));
    const int documento = mJanela->Documento();
    // Turns the name of a case into the column assignment that marks the saved bag row. The values
    // go straight into the table, after the window's last load, so the deletion must look them up
    // there.
    const QHash<QString, QString> marcas = {{QStringLiteral("devolvida"), QStringLiteral("DATA_DEVOLUCAO='2024-06-11'")},
                                            {QStringLiteral("reacao"), QStringLiteral("REACAO_TRANSFUSIONAL=1")},
                                            {QStringLiteral("aceita"), QStringLiteral("DATA_BMTS='2024-06-11'")}};
    if (!marca.isEmpty())
        QVERIFY(mSessao->executa(QStringLiteral("UPDATE BOLSA_MOVIMENTO_BOLSA_ESTOQUE SET ") + marcas.value(marca)
                                     + QStringLiteral(" WHERE BOLSA_MOVIMENTO=?"),
                                 {documento}));
    QStringList textos;
    // The session gives one answer to all boxes, but here the answers differ by turn, so the test
    // puts its own function in. The text is added first, which makes the first question index 0;
    // boxes beyond the list get Ok.
    Mensagens::setHook([&](QMessageBox::Icon, const QString &, const QString &texto, QMessageBox::StandardButtons) {
        textos << texto;
        return QMessageBox::StandardButton(respostas.value(textos.size() - 1, QMessageBox::Ok));
    });
    mJanela->Excluir();
    // The session's own answering again.
    Mensagens::setHook([this](QMessageBox::Icon icon, const QString &title, const QString &text,
                              QMessageBox::StandardButtons botoes) {
        mSessao->caixas.append({icon, title, text});
        return botoes & mSessao->resposta ? mSessao->resposta : QMessageBox::Ok;
    });
    QCOMPARE(textos.size(), perguntas);
    QCOMPARE(textos.first(), QStringLiteral("Deseja realmente excluir a informação?"));
    QCOMPARE(conta(QStringLiteral("SELECT COUNT(*) FROM BOLSA_MOVIMENTO WHERE CODIGO=?"), {documento}), excluido ? 0 : 1);
    QCOMPARE(conta(QStringLiteral("SELECT COUNT(*) FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE BOLSA_MOVIMENTO=?"),
                   {documento}),
             excluido ? 0 : 1);
    // After a deletion the window stands on a new document, -1. After a No it keeps the number it
    // had.
    QCOMPARE(mJanela->Documento(), excluido ? -1 : documento);
}

void tst_frmTraBolsa::removeSalva_data()
{
    QTest::addColumn<QString>("marca"); // what the saved row carries: "", "reacao", "vinculo", "aceita"
    QTest::addColumn<QString>("recusa"); // start of the refusal; empty: the row goes
    QTest::newRow("simples") << "" << "";
    // Taking out a single bag is stricter than deleting the document: what there brings a second
    // question is here a refusal that names the reason.
    QTest::newRow("com reacao") << "reacao"
                                << "Não é possível remover a bolsa: ela tem a reação transfusional FEBRE registrada.";
    QTest::newRow("so o registro da reacao") << "vinculo"
                                             << "Não é possível remover a bolsa: ela tem a reação transfusional FEBRE "
                                                "registrada.";
    QTest::newRow("aceita pelo SHT") << "aceita"
                                     << "Não é possível remover a bolsa: o SHT Web aceitou o envio desta transfusão em "
                                        "11/06/2024.";
}

void tst_frmTraBolsa::removeSalva()
{
    QFETCH(QString, marca);
    QFETCH(QString, recusa);
    janela(-1, 72);
    preenche();
    entra(QStringLiteral("2001"));
    QVERIFY2(mJanela->salva(), qPrintable(mensagens().join('|')));
    const int documento = mJanela->Documento();
    // The key of the bag's row in the document, which is not the bag's code. The reaction record
    // and the acceptance are attached to this key.
    const int linha = conta(QStringLiteral("SELECT CODIGO FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE BOLSA_MOVIMENTO=?"),
                            {documento});
    // The last argument is true for "reacao" and false for "vinculo", the case where the
    // reaction's own record has to hold the bag back. Both must give the same refusal.
    if (marca == QLatin1String("reacao") || marca == QLatin1String("vinculo")) {
        QVERIFY(FixtureTransfusao::registraReacao(mSessao->db(), documento, linha, marca == QLatin1String("reacao")));
    } else if (marca == QLatin1String("aceita")) {
        QVERIFY(mSessao->executa(QStringLiteral("UPDATE BOLSA_MOVIMENTO_BOLSA_ESTOQUE SET DATA_BMTS='2024-06-11', "
                                                "WS_CODRECEPTOR='R1', WS_CODDESTINO='D1' WHERE CODIGO=?"),
                                 {linha}));
    }
    mSessao->caixas.clear();
    mJanela->axgBolsa->setRow(1);
    mJanela->grade()->removeAtual();
    const bool fica = !recusa.isEmpty();
    QCOMPARE(conta(QStringLiteral("SELECT COUNT(*) FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE BOLSA_MOVIMENTO=?"),
                   {documento}),
             fica ? 1 : 0);
    // The grid has to agree with the table: a row refused stays saved at place 1, and a row
    // removed leaves no saved row.
    QCOMPARE(mJanela->grade()->salvas(), fica ? QList<int>{1} : QList<int>{});
    if (fica)
        QVERIFY2(mensagens().last().startsWith(recusa), qPrintable(mensagens().join('|')));
    // No reaction record is left without its bag.
    QCOMPARE(conta(QStringLiteral("SELECT COUNT(*) FROM BOLSA_MOV_REACAO_TRA R WHERE NOT EXISTS (SELECT 1 FROM "
                                  "B_MOV_R_TRA_B_MOV_B_EST L WHERE L.BOLSA_MOV_REACAO_TRA=R.CODIGO)")),
             0);
}

void tst_frmTraBolsa::abrir()
{
    janela(-1, 72);
    preenche();
    entra(QStringLiteral("2001"));
    entra(QStringLiteral("2201"));
    QVERIFY2(mJanela->salva(), qPrintable(mensagens().join('|')));
    const int documento = mJanela->Documento();
    int linhas = 0;
    frmTraBolsa::exibeModal = [&](QDialog &d) {
        // The search is done on the real dialog: choose the field, type the number, search, and
        // take the code from column 0 of the first line. The two lines found belong to the same
        // document, so either would give the same code.
        auto &dlg = static_cast<frmSearch &>(d);
        dlg.cboCampo->setCurrentIndex(dlg.cboCampo->findText(QStringLiteral("Documento")));
        dlg.txtChave->setText(QString::number(documento));
        QVERIFY(dlg.Procurar());
        linhas = dlg.rsResultado()->RecordCount();
        dlg.rsResultado()->MoveFirst();
        dlg.xCodigo = dlg.rsResultado()->value(0).toInt();
    };
    // Empties the window to a new document first. Without this the comparisons below would pass on
    // what the save had left there, even if Abrir loaded nothing.
    mJanela->CarregaDados(-1, -1);
    mJanela->Abrir();
    // One line per bag of the document.
    QCOMPARE(linhas, 2);
    QCOMPARE(mJanela->Documento(), documento);
    QCOMPARE(mJanela->Receptor(), 72);
    QCOMPARE(mJanela->txtDocumento->text(), QString::number(documento));
    QCOMPARE(mJanela->grade()->salvas(), (QList<int>{1, 2}));
    // The grid shows the label although the bag was entered by its code, so the text comes from
    // the stored bag and not from what was typed.
    QCOMPARE(mJanela->axgBolsa->TextMatrix(1, 1), QStringLiteral("20000000011"));
    QCOMPARE(mJanela->axgBolsa->TextMatrix(1, 8), QStringLiteral("NEGATIVO"));
}

void tst_frmTraBolsa::cadastroRapido_data()
{
    QTest::addColumn<int>("botao");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("grava");    // what the register saves meanwhile
    QTest::addColumn<QString>("oferecido");
    QTest::newRow("convênio") << 0 << "mnuParTraConvenio"
                              << "INSERT INTO CONVENIO (CODIGO, DESCRICAO) VALUES (7777, 'PLANO NOVO')" << "PLANO NOVO";
    QTest::newRow("médico") << 1 << "mnuParTraMedico" << "INSERT INTO MEDICO (CODIGO, NOME) VALUES (7777, 'DRA NOVA')"
                            << "DRA NOVA";
    // The city picker shows the name with its state, so the text looked for differs from the name
    // inserted; state 2 appears as AL.
    QTest::newRow("cidade") << 2 << "mnuDadCadCidade"
                            << "INSERT INTO CIDADE (CODIGO, NOME, ESTADO) VALUES (7777, 'CIDADE NOVA', 2)"
                            << "CIDADE NOVA - AL";
}

void tst_frmTraBolsa::cadastroRapido()
{
    QFETCH(int, botao);
    QFETCH(QString, item);
    QFETCH(QString, grava);
    QFETCH(QString, oferecido);
    janela(-1, 72);
    // The three buttons share one object name with their index in brackets, as "cmdCadastro(0)".
    // The pickers in the array below stand in the same order, so one number selects the pair.
    auto *cmd = mJanela->findChild<QPushButton *>(QStringLiteral("cmdCadastro(%1)").arg(botao));
    QVERIFY(cmd);
    DataCombo *picker = std::array<DataCombo *, 3>{mJanela->dcbConvenio, mJanela->dcbMedico, mJanela->dcbCidade}
        [size_t(botao)];
    // The entry must be missing at first. Otherwise finding it at the end would prove nothing
    // about the refresh.
    QCOMPARE(picker->findText(oferecido), -1);
    cmd->click();
    // The register opened beside the window, as from its menu item.
    QStringList abertas;
    // Looks through the frame's area for document windows and collects their keys; other contents
    // are skipped by the cast. Exactly one is expected, and its key is the menu item's name.
    for (QMdiSubWindow *sub : mFrame->area.subWindowList())
        if (auto *doc = dynamic_cast<DocumentWindow *>(sub->widget()))
            abertas << doc->chavePermissao();
    QCOMPARE(abertas, QStringList{item});
    QVERIFY(mSessao->executa(grava));
    // Called by hand in place of the user returning to the window. The picker must offer the new
    // entry after this, without the document being loaded again.
    mJanela->aoAtivar();
    QVERIFY2(picker->findText(oferecido) >= 0, qPrintable(oferecido));
    // The table is the third word of the INSERT, so "INSERT INTO CONVENIO ..." gives CONVENIO. The
    // row is removed here because cleanup does not know these tables.
    const QString tabela = grava.section(QLatin1Char(' '), 2, 2);
    QVERIFY(mSessao->executa(QStringLiteral("DELETE FROM %1 WHERE CODIGO=7777").arg(tabela)));
}

void tst_frmTraBolsa::buscaCEP()
{
    {
        // The postal codes are in a database file of their own. The connection lives in this inner
        // block and is closed before the window searches, and the rows go from state to city,
        // district and street, each referring to the one before.
        DbConnection cep;
        QVERIFY(cep.open(TestEnv::embedded(gConexao->parSist().PathConf() + QStringLiteral("/KqCep.fdb"))));
        for (const char *sql : {"INSERT INTO ESTADO (SIGLA, DESCRICAO) VALUES ('SP', 'São Paulo')",
                                "INSERT INTO CIDADE (CODIGO, NOME, UF) VALUES (10, 'São Paulo', 'SP')",
                                "INSERT INTO BAIRRO (CODIGO, NOME, CIDADE) VALUES (101, 'Jardim América', 10)",
                                "INSERT INTO LOGRADOURO (CEP, NOME, CIDADE, BAIRRO) VALUES ('01310100', "
                                "'Avenida Paulista', 10, 101)"})
            QVERIFY2(cep.Execute(QString::fromUtf8(sql)), qPrintable(cep.lastError()));
        cep.close();
    }
    janela(-1, 72);
    // Box 7 holds the postal code, 8 the street and 9 the district. The code must come through the
    // search unchanged, without a dash added.
    mJanela->txtCampo[7]->setText(QStringLiteral("01310100"));
    auto *cmd = mJanela->findChild<QPushButton *>(QStringLiteral("cmdCEP"));
    QVERIFY(cmd);
    QCOMPARE(cmd->toolTip(), QStringLiteral("Clique aqui para busca de CEP"));
    cmd->click();
    QCOMPARE(mJanela->txtCampo[8]->text(), QStringLiteral("Avenida Paulista"));
    QCOMPARE(mJanela->txtCampo[9]->text(), QStringLiteral("Jardim América"));
    QCOMPARE(mJanela->txtCampo[7]->text(), QStringLiteral("01310100"));
}

// The recipient search shows the first 100 (recipient, record) rows in name
// order; it reads the recipients up to the 100th and their documents, not
// every matching recipient's.
bool tst_frmTraBolsa::muitosReceptores()
{
    return mSessao->executa(QStringLiteral(
                 "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 600) DO BEGIN "
                 "INSERT INTO RECEPTOR (CODIGO, NOME, CIDADE) VALUES (50000 + :I, 'ZZ RECEPTOR ' || LPAD(:I, 3, '0'), 1); "
                 "INSERT INTO BOLSA_MOVIMENTO (CODIGO, DESTINO, SISTEMA, DATA, RECEPTOR, PRONTUARIO, AGENCIA) "
                 "VALUES (90000000 + :I * 3, 1, 1, CURRENT_DATE, 50000 + :I, 'P' || :I, 1); "
                 "INSERT INTO BOLSA_MOVIMENTO (CODIGO, DESTINO, SISTEMA, DATA, RECEPTOR, PRONTUARIO, AGENCIA) "
                 "VALUES (90000001 + :I * 3, 1, 1, CURRENT_DATE, 50000 + :I, 'P' || :I, 1); "
                 "INSERT INTO BOLSA_MOVIMENTO (CODIGO, DESTINO, SISTEMA, DATA, RECEPTOR, PRONTUARIO, AGENCIA) "
                 "VALUES (90000002 + :I * 3, 1, 1, CURRENT_DATE, 50000 + :I, 'Q' || :I, 1); "
                 "I = I + 1; END END"));
}

void tst_frmTraBolsa::pesquisaReceptorSoDosMostrados()
{
    QVERIFY(muitosReceptores());
    QStringList linhas;
    qint64 lidas = -1;
    frmTraBolsa::exibeModal = [&](QDialog &d) {
        auto &dlg = static_cast<frmSearchDoadorDoacao &>(d);
        dlg.txtNome->setText(QStringLiteral("zz rec"));
        // The counter is created just before the click and read just after it, so that filling the
        // dialog and reading its lines stay outside the measure.
        LeiturasBanco leituras(*ConexaoPrincipal());
        dlg.botPesquisar->click();
        lidas = leituras.lidas();
        const QAbstractItemModel *m = dlg.dgPesquisa->model();
        for (int r = 0; r < m->rowCount(); ++r)
            linhas << m->index(r, 1).data().toString() + QLatin1Char('/') + m->index(r, 3).data().toString() + QLatin1Char('/')
                          + m->index(r, 4).data().toString();
        dlg.xCodigo = 0;
    };
    mJanela = std::make_unique<frmTraBolsa>();
    mJanela->Novo();
    QCOMPARE(linhas.size(), 100);
    QCOMPARE(linhas.first(), QStringLiteral("ZZ RECEPTOR 000/P0/Não"));
    QCOMPARE(linhas.at(1), QStringLiteral("ZZ RECEPTOR 000/Q0/Não"));
    // A recipient has two different chart numbers, P and Q, and the two documents with P make one
    // line. A hundred lines are thus fifty recipients, 000 to 049, and the last line is Q49.
    QCOMPARE(linhas.last(), QStringLiteral("ZZ RECEPTOR 049/Q49/Não"));
    QVERIFY(lidas >= 0);
    // The block wrote 600 recipients and 1800 documents, so a search that reads all of them goes
    // well past 1000. The check before it fails if the count was never taken, as it starts at -1.
    QVERIFY2(lidas < 1000, qPrintable(QString::number(lidas)));
}

// A document typed by its number is found by the number's index among the
// many the recipient search left (a number found nowhere is then looked for
// inside the numbers, as before), in its own entry or in all fields.
void tst_frmTraBolsa::abrirPeloNumeroLeSoODocumento_data()
{
    QTest::addColumn<QString>("campo");
    QTest::newRow("Documento") << QStringLiteral("Documento");
    QTest::newRow("Todos os campos") << QStringLiteral("Todos os campos");
}

void tst_frmTraBolsa::abrirPeloNumeroLeSoODocumento()
{
    QFETCH(QString, campo);
    QVERIFY(muitosReceptores());
    qint64 lidas = -1;
    int linhas = 0;
    QStringList enviados;
    frmTraBolsa::exibeModal = [&](QDialog &d) {
        auto &dlg = static_cast<frmSearch &>(d);
        dlg.cboCampo->setCurrentIndex(dlg.cboCampo->findText(campo));
        QCOMPARE(dlg.cboCampo->currentText(), campo);
        // The number is 90000000 + 3 * 1 + 1, the second document of recipient 50001. It has no
        // bag rows and must be found even so, as a single line.
        dlg.txtChave->setText(QStringLiteral("90000004"));
        LeiturasBanco leituras(*ConexaoPrincipal());
        // Records each statement the main connection completes while the dialog searches; the
        // second argument of the signal is taken as its text. It shows how the number was looked
        // for and not just how much was read.
        QSignalSpy enviado(ConexaoPrincipal(), &DbConnection::ExecuteComplete);
        QVERIFY(dlg.Procurar());
        lidas = leituras.lidas();
        for (const QList<QVariant> &e : enviado)
            enviados << e.at(1).toString();
        linhas = dlg.rsResultado()->RecordCount();
        dlg.rsResultado()->MoveFirst();
        dlg.xCodigo = dlg.rsResultado()->value(0).toInt();
    };
    mJanela = std::make_unique<frmTraBolsa>();
    mJanela->Abrir();
    QCOMPARE(linhas, 1);
    QCOMPARE(mJanela->Documento(), 90000004);
    QVERIFY(lidas >= 0);
    // The limit is far below the 1800 documents present, so a walk through the table cannot pass.
    // It leaves room for the few rows read around the one found.
    QVERIFY2(lidas < 100, qPrintable(QString::number(lidas)));
    // Found by the number alone: nothing looked for inside the columns.
    QCOMPARE(enviados.size(), 1);
    QVERIFY2(!enviados.at(0).contains(QLatin1String(" LIKE ")), qPrintable(enviados.at(0)));
}

// Confirming a reservation reads its pooled rows by the document, not down
// the key of every bag movement: the pages a save that stops at an expired
// pooled bag fetches do not grow with the movements of other documents.
// Last: the many rows stay for the rest of the run.
void tst_frmTraBolsa::confirmacaoDePoolLeSoODocumento()
{
    documentoComPool(-1, 2101, 78, 50);
    janela(1000, -1);
    preenche();
    mJanela->chkReserva->setChecked(false);
    // The 13th is after the pooled bag's expiry, so each save is refused at that bag. Nothing is
    // written, and the same save can be repeated and measured under equal conditions.
    for (QLineEdit *data : {mJanela->mskDataTransfusao, mJanela->mskDataTermino})
        data->setText(QStringLiteral("13/06/2024"));
    // Runs one save and returns the pages it fetched, or -1 when it did not stop at the expired
    // bag. A save that succeeded or failed for another reason took a different path and its cost
    // would say nothing here.
    const auto custo = [this] {
        mSessao->caixas.clear();
        LeiturasBanco leituras(*ConexaoPrincipal());
        if (mJanela->salva() || mensagens().isEmpty() || !mensagens().last().endsWith(QStringLiteral("(VENCIDA)")))
            return qint64(-1);
        return leituras.paginas();
    };
    // Measured once before and once after the many rows are added, in the same way and on the same
    // window, so that the rows are the only difference between the two figures.
    const qint64 antes = medeDepoisDoPreparo(custo);
    QVERIFY2(antes > 0, qPrintable(mensagens().join('|')));
    QString erro;
    QVERIFY2(muitasLinhasDeMovimento(mSessao->db(), 21, 600, 400, 200, &erro), qPrintable(erro));
    const qint64 depois = medeDepoisDoPreparo(custo);
    QVERIFY2(depois > 0, qPrintable(mensagens().join('|')));
    // The difference is judged, not the total, which may vary with the database. Fewer than 30
    // pages more are tolerated; reading through the movements of the other documents would cost
    // more with each row added.
    QVERIFY2(depois - antes < 30, qPrintable(QStringLiteral("%1 -> %2").arg(antes).arg(depois)));
}

// Supplies the main function with the Qt application the widgets need. The class is declared in a
// source file and uses Q_OBJECT, so the generated moc file has to be included after it.
QTEST_MAIN(tst_frmTraBolsa)
#include "tst_frmTraBolsa.moc"
