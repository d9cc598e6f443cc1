#include "production/frmColeta.h"

#include "production/Coleta.h"
#include "production/EtiquetaNumero.h"

#include "controls/CodeBar128Nox.h"
#include "controls/DataCombo.h"
#include "controls/DataSource.h"
#include "controls/frmListagem.h"
#include "platform/db/DbConnection.h"
#include "platform/db/TravaSemEspera.h"
#include "session/Mensagens.h"
#include "session/Permissao.h"
#include "session/RunState.h"
#include "tests/release/FakeFrame.h"
#include "tests/support/OutraEstacao.h"
#include "tests/support/PontoDoRegistro.h"
#include "tests/support/ShtAmbiente.h"
#include "tests/support/TransacaoRival.h"
#include "tests/support/TestEnv.h"

#include <QAction>
#include <QApplication>
#include <QFocusEvent>
#include <QDialog>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using TestEnv::FakeShtServer;
using TestEnv::ShtAmbiente;

namespace {

// The tests rely on these exact rows. Donor 1 is a woman and donor 2 a man, which selects the
// MULHER or HOMEM rules. Causes 60 and 61 belong to the group Coleta, 62 to Triagem and 63 to
// Sorologia, and estados() depends on that split. Bag 2 and needle 2 are expired, bag 3 is of
// another kind, and bag 2 and needle 1 have an apostrophe in the batch. Rows stand before the ones
// that name them, such as city 10 before its donors, so keep the order.
const QStringList fixture = {
    "INSERT INTO CIDADE (CODIGO, NOME, ESTADO, MUNICIPIO_SHT, SITUACAO) VALUES (10, 'CURITIBA', 16, 4106902, 'Ativo')",
    "INSERT INTO FUNCIONARIO (CODIGO, NOME, SITUACAO) VALUES (5, 'COLETADORA', 'Ativo')",
    "INSERT INTO DOADOR (CODIGO, NOME, SEXO, NASCIMENTO, MAE, NACIONALIDADE, PAIS, NATURALIDADE, INICIAIS, CODIGO_NR, "
    "CODIGO_ANO) VALUES (1, 'ANA LIMA', 'Feminino', '1980-03-05', 'ROSA', '1 - Brasileira', 1, 10, 'AL', 321, 19)",
    "INSERT INTO DOADOR (CODIGO, NOME, SEXO, NASCIMENTO, MAE, NACIONALIDADE, PAIS, NATURALIDADE, INICIAIS, CODIGO_NR, "
    "CODIGO_ANO) VALUES (2, 'JOSE REIS', 'Masculino', '1975-01-02', 'LUZIA', '1 - Brasileira', 1, 10, 'JR', 654, 20)",
    "INSERT INTO CAUSA_REJEICAO (CODIGO, DESCRICAO, CODIGO_SHT, TEMPO, GRUPO) VALUES (60, 'Baixo hematocrito', '9', "
    "'Temporário', 'Coleta')",
    "INSERT INTO CAUSA_REJEICAO (CODIGO, DESCRICAO, CODIGO_SHT, TEMPO, GRUPO) VALUES (61, 'Desistencia', '07', "
    "'Temporário', 'Coleta')",
    "INSERT INTO CAUSA_REJEICAO (CODIGO, DESCRICAO, CODIGO_SHT, TEMPO, GRUPO) VALUES (62, 'Triagem X', '10', "
    "'Definitivo', 'Triagem')",
    "INSERT INTO CAUSA_REJEICAO (CODIGO, DESCRICAO, CODIGO_SHT, TEMPO, GRUPO) VALUES (63, 'Sorologia X', '11', "
    "'Definitivo', 'Sorologia')",
    "INSERT INTO INTERCORRENCIA (CODIGO, DESCRICAO, CAUSA_REJEICAO) VALUES (5, 'Hematoma', 61)",
    "INSERT INTO INTERCORRENCIA (CODIGO, DESCRICAO, CAUSA_REJEICAO) VALUES (6, 'Lipotimia', 60)",
    "UPDATE RESTRICAO SET CAUSA_REJEICAO=60 WHERE VARIAVEL IN ('HOMEM_HEMATOCRITO_BAIXO', 'HOMEM_HEMATOCRITO_ALTO')",
    "INSERT INTO BOLSA (CODIGO, TIPO, FABRICANTE_CODIGO, FABRICANTE_NOME, FABRICANTE_LOTE, FABRICANTE_DATA, VENCIMENTO, "
    "ANTI_COAGULANTE, ANTI_COAGULANTE_VOLUME) VALUES (1, 'Tripla', 'FAB1', 'FABRICA', 'L1', '2020-01-01', '2090-01-01', "
    "'CPDA-1', 63)",
    "INSERT INTO BOLSA (CODIGO, TIPO, FABRICANTE_CODIGO, FABRICANTE_NOME, FABRICANTE_LOTE, FABRICANTE_DATA, VENCIMENTO, "
    "ANTI_COAGULANTE, ANTI_COAGULANTE_VOLUME) VALUES (2, 'Tripla', 'FAB1', 'FABRICA', 'L''2', '2020-01-01', '2021-06-30', "
    "'CPDA-1', 63)",
    "INSERT INTO BOLSA (CODIGO, TIPO, FABRICANTE_CODIGO, FABRICANTE_NOME, FABRICANTE_LOTE, FABRICANTE_DATA, VENCIMENTO, "
    "ANTI_COAGULANTE, ANTI_COAGULANTE_VOLUME) VALUES (3, 'Dupla', 'FAB1', 'FABRICA', 'L3', '2020-01-01', '2090-01-01', "
    "'CPDA-1', 63)",
    "INSERT INTO AGULHA (CODIGO, FABRICANTE_CODIGO, FABRICANTE_NOME, FABRICANTE_LOTE, VENCIMENTO) VALUES (1, 'AG', "
    "'AGULHAS', 'A''1', '2090-01-01')",
    "INSERT INTO AGULHA (CODIGO, FABRICANTE_CODIGO, FABRICANTE_NOME, FABRICANTE_LOTE, VENCIMENTO) VALUES (2, 'AG', "
    "'AGULHAS', 'VELHO', '2021-01-01')",
    "UPDATE CONFIGURACAO SET RAZAO_SOCIAL='HEMOCENTRO ZELBO LTDA.', ENDERECO='RUA XV, 100', CIDADE=10, "
    "NR_IMUNOLAB='12345', NR_ETIQ_COLETA=4 WHERE SISTEMA=1",
};

// Builds a bag label for the current year: the year fills the leading four digits and n the next
// six, so in 2024 an n of 730 gives 2024000730, which DigitoEtiqueta then completes. n has to stay
// below 1000000 or it would spill into the year. The database refuses a label used twice, so tests
// that save take a number of their own or add the donation code to a base.
QString etiquetaDoAno(qint64 n)
{
    return DigitoEtiqueta(qint64(QDate::currentDate().year()) * 1000000 + n);
}

} // namespace

/** The collection window on a fresh main database with the local
 *  state-system server: loading, the save and its phases, the checks, the
 *  command states, the supply entry, the delete and the sample labels. */
class tst_frmColeta : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs the slots in the order declared here, apart from initTestCase, cleanupTestCase,
    // init and cleanup, which it calls by name around the others. A slot ending in _data fills the
    // table for the slot of the same name without that ending.
    void registroComPonto();
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void carregaAferese();
    void celulaTroncoRecebeEtiqueta();
    void celulaTroncoSemHematocrito_data();
    void celulaTroncoSemHematocrito();
    void salva_data();
    void salva();
    void processamentoNaoGrava();
    void encerradaNaoReabre();
    void historicoFalhaNadaGrava();
    void faseMudadaEmOutraEstacao();
    void duasEstacoesUmaEtiqueta();
    void duasJanelasUmaDoacao();
    void duasEstacoesAoMesmoTempo();
    void gravaSobreAlterado_data();
    void gravaSobreAlterado();
    void encerradaEnviadaUmaVez();
    void encerradaEmEnvioPorOutraEstacao();
    void restricoes_data();
    void restricoes();
    void limitesNoNumeroGravado_data();
    void limitesNoNumeroGravado();
    void segmentoMaiusculas();
    void intercorrencia_data();
    void intercorrencia();
    void estados_data();
    void estados();
    void entradaBolsa_data();
    void entradaBolsa();
    void entradaAgulha_data();
    void entradaAgulha();
    void excluir_data();
    void excluir();
    void listaDeEspera();
    void etiquetas_data();
    void etiquetas();
    void etiquetasSemQuebrar_data();
    void etiquetasSemQuebrar();

private:
    // The defaults give donor 1, the woman, no cause of rejection and a donation dated today.
    int doacao(const QString &fase, const QString &tipo, int doador = 1, int causa = 0, int diasAtras = 0);
    QVariant valor(const QString &sql, const QVariantList &params = {}) { return mAmb.valor(sql, params); }
    // Counts the history rows of one donation. Tests use it to prove both that a save left its
    // single row and that a refused save left none.
    int historicos(int doacao) { return valor(QStringLiteral("SELECT COUNT(*) FROM HISTORICO_DOACAO WHERE DOACAO=?"), {doacao}).toInt(); }
    void direitos(const QString &letras);
    // Sets the answers for the questions to come and forgets the boxes recorded so far, so a test
    // also calls it to start counting messages afresh.
    void responde(QList<QMessageBox::StandardButton> respostas);
    QStringList textos() const;
    void preencheBolsa(frmColeta &w, const QString &etiqueta);

    // Holds the database, its folder and the state-system server for the whole run. valor() and
    // the inserts go through its connection, which is separate from the ones some tests open to
    // play another workstation.
    ShtAmbiente mAmb;
    // Rebuilt by init() and released by cleanup(), so command states and the PDF path set by one
    // test do not carry over to the next.
    std::unique_ptr<FakeFrame> mFrame;
    struct Caixa
    {
        QString titulo;
        QString texto;
    };
    // Boxes in the order they were shown, questions included. A test that answers a question
    // therefore finds that question here as well as the message that may follow it.
    QList<Caixa> mCaixas;
    // Answers still waiting to be used. They are taken from the front, so a list that is empty
    // after a save proves that as many questions were asked as the test expected.
    QList<QMessageBox::StandardButton> mRespostas;
    QStringList mEntradas; // answers of the input box ("\x1b" cancels)
    // Last donation code given out; the first donation gets 101. It is not reset between tests
    // because the rows of earlier tests stay in the database.
    int mProxima = 100;
};

// Runs once, before the first test. It prepares the database and the folder, applies the fixture
// and replaces the window's static input and dialog functions. A failure here makes Qt Test skip
// the tests, so the statement that failed is put in the message with the database's own error.
void tst_frmColeta::initTestCase()
{
    QString erro;
    QVERIFY2(mAmb.preparar(&erro), qPrintable(erro));
    TestEnv::copyDatabase(QStringLiteral("ZelboFoto.fdb"), mAmb.pasta());
    // Statements run one at a time and in list order, so a failure names the statement that caused
    // it and later rows find the ones they refer to.
    for (const QString &sql : fixture)
        QVERIFY2(mAmb.exec(sql, {}, &erro), qPrintable(sql + QStringLiteral(": ") + erro));
    gUnidade = 1;
    // Takes the place of the input box. With no scripted entry it accepts the text the window
    // proposed, otherwise it returns the next entry. The escape character stands for Cancel: the
    // result is false and the caller's text stays untouched.
    frmColeta::pedeTexto = [this](QWidget *, const QString &, const QString &, QString *texto) {
        const QString r = mEntradas.isEmpty() ? *texto : mEntradas.takeFirst();
        if (r == QLatin1String("\x1b"))
            return false;
        *texto = r;
        return true;
    };
    // Dialogs return at once, as a modal one would otherwise block the run. listaDeEspera() swaps
    // this function for its own and puts this one back.
    frmColeta::exibeModal = [](QDialog &) {};
}

void tst_frmColeta::cleanupTestCase()
{
    // The hook captures this test object, so it is removed before the object goes away.
    Mensagens::setHook({});
    gPermissao.reset();
}

// Restores what a test may have changed, even one that stopped halfway at a failed check:
// historicoFalhaNadaGrava() changes the employee and estados() the rights. The code given to
// gFuncionario must exist in FUNCIONARIO, because the history row of a save carries it.
void tst_frmColeta::init()
{
    mFrame = std::make_unique<FakeFrame>();
    gFuncionario = 5;
    direitos(QStringLiteral("IAECP"));
    responde({});
    mEntradas.clear();
    // The reset comes before the token and the donation reply are set up, so a test starts with
    // just these two and with no requests counted from the test before.
    mAmb.servidor().reset();
    mAmb.tokenOk();
    mAmb.servidor().script(ShtAmbiente::api("/doacao/v2/dados"),
                           FakeShtServer::json("{\"codDoador\":\"1\",\"codDoacao\":\"2\"}"));
}

void tst_frmColeta::cleanup()
{
    mFrame.reset();
}

// Inserts a donation in the phase and of the kind asked for and returns its code. The donation
// number is the year followed by five digits for the code, so code 101 in 2024 gives 202400101;
// the stem cell label and the screening bar code are checked against that same sum. An empty kind
// is stored as null, while a cause of 0 is stored as 0.
int tst_frmColeta::doacao(const QString &fase, const QString &tipo, int doador, int causa, int diasAtras)
{
    const int codigo = ++mProxima;
    QString erro;
    const bool ok = mAmb.exec(
        QStringLiteral("INSERT INTO DOACAO (CODIGO, DOADOR, NUMERO, DATA, CATEGORIA, DOCUMENTO_TIPO, DOCUMENTO, "
                       "ORGAO_EMISSOR, DOCUMENTO_ESTADO, FASE, CAUSA_REJEICAO, TIPO_BOLSA, TIPO_SANGUINEO) "
                       "VALUES (?, ?, ?, ?, 'VO - Voluntário', '1 - RG', '12.345.678-9', 1, 16, ?, ?, ?, 11)"),
        {codigo, doador, QDate::currentDate().year() * 100000 + codigo, QDate::currentDate().addDays(-diasAtras), fase, causa,
         tipo.isEmpty() ? QVariant() : QVariant(tipo)},
        &erro);
    // A failed insert is logged instead of checked with QVERIFY2, because that macro returns
    // without a value and cannot stand in a function that returns an int.
    if (!ok)
        qWarning("%s", qPrintable(erro));
    return codigo;
}

// Replaces the whole permission object, so a right whose letter is missing is off whatever was set
// before. The letters may come in any order in the text; the order in which Add takes them is I,
// E, C, P, A.
void tst_frmColeta::direitos(const QString &letras)
{
    gPermissao = std::make_unique<Permissao>();
    gPermissao->Add(QStringLiteral("Coleta"), letras.contains(QLatin1Char('I')), letras.contains(QLatin1Char('E')),
                    letras.contains(QLatin1Char('C')), letras.contains(QLatin1Char('P')),
                    letras.contains(QLatin1Char('A')), frmColeta::Chave);
}

void tst_frmColeta::responde(QList<QMessageBox::StandardButton> respostas)
{
    mCaixas.clear();
    mRespostas = respostas;
    // Records each box before choosing its answer. A box without a Yes button gets Ok and uses up
    // no scripted answer, so a plain message between two questions does not shift the answers. A
    // question asked after the list has run out also gets Ok, which is neither Yes nor No.
    Mensagens::setHook([this](QMessageBox::Icon, const QString &titulo, const QString &texto,
                              QMessageBox::StandardButtons botoes) {
        mCaixas.append({titulo, texto});
        // Only questions take the scripted answers.
        if ((botoes & QMessageBox::Yes) && !mRespostas.isEmpty())
            return mRespostas.takeFirst();
        return QMessageBox::Ok;
    });
}

// Gives the texts without the titles, in the order shown, for comparing with an expected list or
// joining into a failure message.
QStringList tst_frmColeta::textos() const
{
    QStringList t;
    for (const Caixa &c : mCaixas)
        t << c.texto;
    return t;
}

// Fills the bag boxes by choosing bag 1 in its list directly. No key is pressed in the batch box,
// so the lookup tested by entradaBolsa() is not what selects the bag. An empty label clears the
// label box, which is how a test asks for a save without a label, even for a stem cell whose label
// was filled in by the load.
void tst_frmColeta::preencheBolsa(frmColeta &w, const QString &etiqueta)
{
    w.txtFabricanteCodigo->setText(QStringLiteral("FAB1"));
    w.txtFabricanteLote->setText(QStringLiteral("L1"));
    w.dcbCampo[4]->setBoundText(1);
    w.txtCampo[1]->setText(etiqueta);
    w.txtCampo[2]->setText(QStringLiteral("S1"));
}

// An apheresis donation's new collection row is dated today; the donor and
// the screening values are shown.
void tst_frmColeta::carregaAferese()
{
    const int d = doacao(QStringLiteral("Aguardando Hematócrito"), QStringLiteral("Plaquetaferese"));
    frmColeta w;
    w.CarregaDados(d);
    QCOMPARE(w.Codigo(), d);
    // With no collection saved yet Marcador() is -1; after the save at the end of this test it
    // equals the donation's code.
    QCOMPARE(w.Marcador(), -1);
    QCOMPARE(w.lblFase->text(), QStringLiteral("Aguardando Hematócrito"));
    QCOMPARE(w.labDoador[1]->text(), QStringLiteral("ANA LIMA"));
    QCOMPARE(w.txtCodigoNr->text(), QStringLiteral("321"));
    QCOMPARE(w.labDoacao[10]->text(), QStringLiteral("Plaquetaferese"));
    // For an apheresis in this phase the hematocrit and pre-apheresis frames are open while the
    // bag frame stays closed. That is why just the hematocrit and the platelets are typed before
    // the save, which then moves the donation on to the bag step.
    QVERIFY(w.fraHematocrito->isEnabled());
    QVERIFY(w.fraPreAferese->isEnabled());
    QVERIFY(!w.fraBolsaColeta->isEnabled());
    w.txtHematocrito->setText(QStringLiteral("40"));
    w.txtPlaqueta[0]->setText(QStringLiteral("200"));
    w.Salvar();
    QVERIFY2(mCaixas.isEmpty(), qPrintable(textos().join('|')));
    QCOMPARE(valor(QStringLiteral("SELECT DATA_COLETA FROM COLETA WHERE DOACAO=?"), {d}).toDate(), QDate::currentDate());
    QCOMPARE(w.lblFase->text(), QStringLiteral("Aguardando Coleta"));
    QCOMPARE(w.Marcador(), d);
}

// A stem cell waiting for collection gets its label from the donation number as soon as it is
// loaded, so the button that makes a label is hidden. The label is shown but not yet stored, hence
// the empty EtiquetaGravada().
void tst_frmColeta::celulaTroncoRecebeEtiqueta()
{
    const int aguarda = doacao(QStringLiteral("Aguardando Coleta"), QStringLiteral("Stem Cell"));
    const int hemato = doacao(QStringLiteral("Aguardando Hematócrito"), QStringLiteral("Stem Cell"));
    frmColeta w;
    w.CarregaDados(aguarda);
    QCOMPARE(w.txtCampo[1]->text(),
             EtiquetaNumero::EtiquetaCelulaTronco(QDate::currentDate().year() * 100000 + aguarda));
    QVERIFY(w.EtiquetaGravada().isEmpty());
    // isHidden() is asked because the window is never shown: isVisible() would be false for the
    // button in any case and the check would prove nothing.
    QVERIFY(w.cmdGerarEtiqueta->isHidden());
    // Loading a second donation into the same window must clear the label left by the first, since
    // this one has not reached the bag step.
    w.CarregaDados(hemato);
    QVERIFY(w.txtCampo[1]->text().isEmpty());
}

// A stem cell has no hematocrit step (the processing measures it): saved
// without hematocrit or haemoglobin it goes on, never to "Hematócrito",
// where no window saves a stem cell.
void tst_frmColeta::celulaTroncoSemHematocrito_data()
{
    QTest::addColumn<bool>("etiqueta");
    QTest::addColumn<QString>("nova");
    QTest::newRow("with its label") << true << "Aguardando Processamento";
    QTest::newRow("label cleared") << false << "Aguardando Coleta";
}

void tst_frmColeta::celulaTroncoSemHematocrito()
{
    QFETCH(bool, etiqueta);
    QFETCH(QString, nova);
    QString erro;
    // This runs for both data rows against the same database, so UPDATE OR INSERT lets the second
    // pass reuse supply 7 where a plain insert would repeat its code.
    for (const char *sql :
         {"UPDATE OR INSERT INTO ANTI_COAGULANTE (CODIGO, FABRICANTE_CODIGO, FABRICANTE_NOME, FABRICANTE_LOTE, "
          "VENCIMENTO) VALUES (7, 'AC', 'ANTICOAGULANTES', 'AC7', '2090-01-01') MATCHING (CODIGO)",
          "UPDATE OR INSERT INTO SOLUCAO_FISIOLOGICA (CODIGO, FABRICANTE_CODIGO, FABRICANTE_NOME, FABRICANTE_LOTE, "
          "VENCIMENTO) VALUES (7, 'SF', 'SOLUCOES', 'SF7', '2090-01-01') MATCHING (CODIGO)"})
        QVERIFY2(mAmb.exec(QString::fromUtf8(sql), {}, &erro), qPrintable(erro));
    const int d = doacao(QStringLiteral("Aguardando Coleta"), QStringLiteral("Stem Cell"));
    frmColeta w;
    w.CarregaDados(d);
    // The label filled in by the load is read back and typed again unchanged, or cleared when the
    // row asks for no label.
    preencheBolsa(w, etiqueta ? w.txtCampo[1]->text() : QString());
    w.dcbCampo[0]->setBoundText(7);
    w.dcbCampo[1]->setBoundText(7);
    w.dcbCampo[2]->setBoundText(1);
    QVERIFY(w.txtHematocrito->text().isEmpty() && w.txtHemoglobina[0]->text().isEmpty());
    w.Salvar();
    QVERIFY2(mCaixas.isEmpty(), qPrintable(textos().join('|')));
    const QString fase = valor(QStringLiteral("SELECT FASE FROM DOACAO WHERE CODIGO=?"), {d}).toString();
    QCOMPARE(fase, nova);
    // Guards against a dead end whatever phase the table expects: the donation is either ready for
    // processing or in a phase from which Coleta::PodeSalvar still lets a stem cell be saved.
    QVERIFY(fase == Coleta::AguardandoProcessamento
            || Coleta::PodeSalvar(fase, QStringLiteral("Stem Cell"), QString()));
}

// The historico column carries three meanings. A positive number is the code expected in the one
// history row, 0 means the save was stored without a history row, and -1 means nothing was stored.
// In these rows code 8 goes with a change of phase and code 1 with a save that leaves the phase as
// it was.
void tst_frmColeta::salva_data()
{
    QTest::addColumn<QString>("fase");
    QTest::addColumn<int>("doador");
    QTest::addColumn<int>("causaAntes");
    QTest::addColumn<int>("causa");
    QTest::addColumn<QString>("hemato");
    QTest::addColumn<QString>("hemoglobina");
    QTest::addColumn<bool>("etiqueta");
    QTest::addColumn<QList<QMessageBox::StandardButton>>("respostas");
    QTest::addColumn<QString>("nova");
    QTest::addColumn<int>("historico");
    QTest::addColumn<QString>("tipagem");

    using L = QList<QMessageBox::StandardButton>;
    const QString agHem = QStringLiteral("Aguardando Hematócrito");
    const QString agCol = QStringLiteral("Aguardando Coleta");
    const QString agProc = QStringLiteral("Aguardando Processamento");
    // An empty form still saves a collection row and moves the donation one step, from waiting for
    // the hematocrit to the hematocrit itself, without writing history.
    QTest::newRow("nothing typed") << agHem << 1 << 0 << 0 << "" << "" << false << L{} << "Hematócrito" << 0 << "";
    QTest::newRow("hematocrit, no label") << "Hematócrito" << 1 << 0 << 0 << "40" << "" << false << L{} << agCol
                                          << 8 << "";
    QTest::newRow("haemoglobin counts like a hematocrit") << "Hematócrito" << 1 << 0 << 0 << "" << "13" << false
                                                          << L{} << agCol << 8 << "";
    // With both the hematocrit and the label present one save skips the bag step: the donation
    // goes straight to waiting for processing and gets a single history row, not one for each
    // step.
    QTest::newRow("hematocrit and label") << agHem << 1 << 0 << 0 << "40" << "" << true << L{} << agProc << 8 << "";
    QTest::newRow("label at the bag step") << agCol << 1 << 0 << 0 << "40" << "" << true << L{} << agProc << 8 << "";
    QTest::newRow("processing again") << agProc << 1 << 0 << 0 << "40" << "" << true << L{} << agProc << 1 << "";
    // The typing text depends on the state code of the cause. Cause 60 has code 9 in the fixture
    // and gives the text beginning with 2, while cause 61 in the next row has code 07 and gives
    // the one beginning with 9.
    QTest::newRow("cause of state code 9") << agCol << 1 << 0 << 60 << "" << "" << false << L{QMessageBox::Yes}
                                           << "Encerrada" << 8 << "2 - Material insuficiente";
    QTest::newRow("cause of state code 07") << agCol << 1 << 0 << 61 << "" << "" << false << L{QMessageBox::Yes}
                                            << "Encerrada" << 8 << "9 - Doação não realizada";
    QTest::newRow("cause refused") << agCol << 1 << 0 << 61 << "" << "" << false << L{QMessageBox::No} << agCol << -1
                                   << "";
    // Donor 2 is a man and 35 is below his limit, so the rule proposes cause 60 and Yes closes the
    // donation. Here the typing text stays empty, although the same cause chosen by hand at the
    // bag step fills it in.
    QTest::newRow("man's low hematocrit accepted") << agHem << 2 << 0 << 0 << "35" << "" << false
                                                   << L{QMessageBox::Yes} << "Encerrada" << 8 << "";
    QTest::newRow("man's low hematocrit refused") << agHem << 2 << 0 << 0 << "35" << "" << false
                                                  << L{QMessageBox::No} << agHem << -1 << "";
    // A closed donation whose cause is left alone can still be saved. No question is asked, the
    // phase stays and the history code is 1.
    QTest::newRow("closed, cause kept") << "Encerrada" << 1 << 61 << 61 << "" << "" << false << L{} << "Encerrada"
                                        << 1 << "";
}

// Loads, types and saves one row of the table, then compares the donation, its history and its
// collection with the expected result. The answers are set after the load, so boxes shown while
// loading are not counted.
void tst_frmColeta::salva()
{
    QFETCH(QString, fase);
    QFETCH(int, doador);
    QFETCH(int, causaAntes);
    QFETCH(int, causa);
    QFETCH(QString, hemato);
    QFETCH(QString, hemoglobina);
    QFETCH(bool, etiqueta);
    QFETCH(QList<QMessageBox::StandardButton>, respostas);
    QFETCH(QString, nova);
    QFETCH(int, historico);
    QFETCH(QString, tipagem);
    const int d = doacao(fase, QStringLiteral("Tripla"), doador, causaAntes);
    frmColeta w;
    w.CarregaDados(d);
    w.txtHematocrito->setText(hemato);
    w.txtHemoglobina[0]->setText(hemoglobina);
    // The donation code is part of the label number, so no two rows of the table save the same
    // label.
    preencheBolsa(w, etiqueta ? etiquetaDoAno(500 + d) : QString());
    w.dcbCausaRejeicao->setBoundText(causa);
    responde(respostas);
    w.Salvar();
    QVERIFY2(mRespostas.isEmpty(), "every question asked");
    QCOMPARE(valor(QStringLiteral("SELECT FASE FROM DOACAO WHERE CODIGO=?"), {d}).toString(), nova);
    // COALESCE turns a null into an empty text, so a row expecting no typing need not tell the two
    // apart.
    QCOMPARE(valor(QStringLiteral("SELECT COALESCE(TIPAGEM_NR, '') FROM DOACAO WHERE CODIGO=?"), {d}).toString(),
             tipagem);
    QCOMPARE(historicos(d), historico > 0 ? 1 : 0);
    // Code and employee are read as one text, so 8/5 means history code 8 written by employee 5,
    // the one set in init().
    if (historico > 0)
        QCOMPARE(valor(QStringLiteral("SELECT HISTORICO || '/' || FUNCIONARIO FROM HISTORICO_DOACAO WHERE DOACAO=?"), {d})
                     .toString(),
                 QStringLiteral("%1/5").arg(historico));
    const bool gravou = historico >= 0;
    QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM COLETA WHERE DOACAO=?"), {d}).toInt(), gravou ? 1 : 0);
    // The label is compared just for rows that saved; after a refusal the table's phase is checked
    // in the database alone.
    if (gravou)
        QCOMPARE(w.lblFase->text(), nova);
}

// A donation already in processing is not saved back by the collection.
void tst_frmColeta::processamentoNaoGrava()
{
    const int d = doacao(QStringLiteral("Processamento"), QStringLiteral("Tripla"));
    frmColeta w;
    w.CarregaDados(d);
    w.txtHematocrito->setText(QStringLiteral("40"));
    preencheBolsa(w, etiquetaDoAno(700));
    w.Salvar();
    QCOMPARE(textos().size(), 1);
    QCOMPARE(valor(QStringLiteral("SELECT FASE FROM DOACAO WHERE CODIGO=?"), {d}).toString(),
             QStringLiteral("Processamento"));
    QCOMPARE(historicos(d), 0);
    QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM COLETA WHERE DOACAO=?"), {d}).toInt(), 0);
}

// Clearing the cause and typing a good hematocrit must not bring a closed donation back. One
// message is shown, no history is written and the stored cause stays.
void tst_frmColeta::encerradaNaoReabre()
{
    const int d = doacao(QStringLiteral("Encerrada"), QStringLiteral("Tripla"), 1, 61);
    frmColeta w;
    w.CarregaDados(d);
    w.dcbCausaRejeicao->setBoundText(0);
    w.txtHematocrito->setText(QStringLiteral("40"));
    w.Salvar();
    QCOMPARE(textos().size(), 1);
    // Phase and cause are joined into one text, so a change of either one fails the comparison.
    QCOMPARE(valor(QStringLiteral("SELECT FASE || CAUSA_REJEICAO FROM DOACAO WHERE CODIGO=?"), {d}).toString(),
             QStringLiteral("Encerrada61"));
    QCOMPARE(historicos(d), 0);
}

// A history row the database refuses undoes the donation and the collection.
void tst_frmColeta::historicoFalhaNadaGrava()
{
    const int d = doacao(QStringLiteral("Aguardando Coleta"), QStringLiteral("Tripla"));
    // Employee 999 is not in the fixture, so the database refuses the history row. The donation
    // and the collection belong to the same save and have to be undone with it.
    gFuncionario = 999;
    frmColeta w;
    w.CarregaDados(d);
    w.txtHematocrito->setText(QStringLiteral("40"));
    preencheBolsa(w, etiquetaDoAno(710));
    w.Salvar();
    QCOMPARE(textos(), QStringList{QStringLiteral("Não foi possível registrar o histórico!")});
    QCOMPARE(valor(QStringLiteral("SELECT FASE FROM DOACAO WHERE CODIGO=?"), {d}).toString(),
             QStringLiteral("Aguardando Coleta"));
    QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM COLETA WHERE DOACAO=?"), {d}).toInt(), 0);
    // The same values save once the cause is gone.
    gFuncionario = 5;
    // Forgets the message of the failed save. The window is not loaded again: the values typed
    // before must still be there and the second Salvar must store them.
    responde({});
    w.Salvar();
    QVERIFY2(mCaixas.isEmpty(), qPrintable(textos().join('|')));
    QCOMPARE(valor(QStringLiteral("SELECT FASE FROM DOACAO WHERE CODIGO=?"), {d}).toString(),
             QStringLiteral("Aguardando Processamento"));
}

// The phase changes in the database after the window has loaded it. The save has to notice that
// the stored phase is no longer the loaded one, show one message and leave the other phase in
// place.
void tst_frmColeta::faseMudadaEmOutraEstacao()
{
    const int d = doacao(QStringLiteral("Aguardando Coleta"), QStringLiteral("Tripla"));
    frmColeta w;
    w.CarregaDados(d);
    QVERIFY(mAmb.exec(QStringLiteral("UPDATE DOACAO SET FASE='Processamento' WHERE CODIGO=?"), {d}));
    w.txtHematocrito->setText(QStringLiteral("40"));
    preencheBolsa(w, etiquetaDoAno(720));
    w.Salvar();
    QCOMPARE(textos().size(), 1);
    QCOMPARE(valor(QStringLiteral("SELECT FASE FROM DOACAO WHERE CODIGO=?"), {d}).toString(),
             QStringLiteral("Processamento"));
    QCOMPARE(historicos(d), 0);
}

// Two workstations with the same label: the one that saves second is
// refused by the database and writes nothing.
void tst_frmColeta::duasEstacoesUmaEtiqueta()
{
    const int a = doacao(QStringLiteral("Aguardando Coleta"), QStringLiteral("Tripla"));
    const int b = doacao(QStringLiteral("Aguardando Coleta"), QStringLiteral("Tripla"));
    const QString etiqueta = etiquetaDoAno(730);
    frmColeta w;
    w.CarregaDados(a);
    w.txtHematocrito->setText(QStringLiteral("40"));
    preencheBolsa(w, {});
    // The first ten characters are the year and the number without what DigitoEtiqueta added. The
    // button must complete them to the same label that etiquetaDoAno() built, and
    // EtiquetaGravada() then returns it.
    w.txtCampo[1]->setText(etiqueta.left(10));
    w.cmdGerarEtiqueta->click();
    QCOMPARE(w.txtCampo[1]->text(), etiqueta);
    QCOMPARE(w.EtiquetaGravada(), etiqueta);
    // The other donation takes the label after this window has already accepted it, so the clash
    // can first show up at the save.
    QVERIFY(mAmb.exec(QStringLiteral("INSERT INTO COLETA (DOACAO, ETIQUETA_BOLSA) VALUES (?, ?)"), {b, etiqueta}));
    w.Salvar();
    QCOMPARE(textos(), QStringList{QStringLiteral("Número Etiqueta Bolsa já utilizada!")});
    QCOMPARE(valor(QStringLiteral("SELECT FASE FROM DOACAO WHERE CODIGO=?"), {a}).toString(),
             QStringLiteral("Aguardando Coleta"));
    QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM COLETA WHERE DOACAO=?"), {a}).toInt(), 0);
    QCOMPARE(historicos(a), 0);
}

// Two windows holding one donation: the second save finds the phase moved
// on and writes nothing.
void tst_frmColeta::duasJanelasUmaDoacao()
{
    const int d = doacao(QStringLiteral("Aguardando Coleta"), QStringLiteral("Tripla"));
    frmColeta primeira;
    frmColeta segunda;
    primeira.CarregaDados(d);
    segunda.CarregaDados(d);
    for (frmColeta *w : {&primeira, &segunda}) {
        w->txtHematocrito->setText(QStringLiteral("40"));
        // The two windows use different labels, 740 and 741, so the second save is refused because
        // of the phase and not because of a repeated label.
        preencheBolsa(*w, etiquetaDoAno(w == &primeira ? 740 : 741));
    }
    primeira.Salvar();
    QVERIFY2(mCaixas.isEmpty(), qPrintable(textos().join('|')));
    segunda.Salvar();
    // The count covers both saves, as the list of boxes is not cleared between them: the first
    // shows none and the second shows one.
    QCOMPARE(textos().size(), 1);
    QCOMPARE(historicos(d), 1);
    QCOMPARE(valor(QStringLiteral("SELECT ETIQUETA_BOLSA FROM COLETA WHERE DOACAO=?"), {d}).toString(), etiquetaDoAno(740));
}

// Two workstations saving the collection of one donation at the same moment:
// the one that waited on the other's row loses with the window's own words,
// writes nothing and can save once the donation is loaded again.
void tst_frmColeta::duasEstacoesAoMesmoTempo()
{
    const int d = doacao(QStringLiteral("Aguardando Coleta"), QStringLiteral("Tripla"));
    frmColeta w;
    w.CarregaDados(d);
    w.txtHematocrito->setText(QStringLiteral("40"));
    preencheBolsa(w, etiquetaDoAno(750));
    {
        // The rival's update sets FASE to its own value, so the refusal can come from the
        // contested row alone and not from a different phase. The rival lives in this block, so it
        // is gone before the donation is loaded and saved again.
        TestEnv::TransacaoRival outra(mAmb.db().params(), QStringLiteral("UPDATE DOACAO SET FASE=FASE WHERE CODIGO=?"),
                                      {d}, QStringLiteral("UPDATE DOACAO"));
        QVERIFY2(outra.pronta(), qPrintable(outra.erro()));
        w.Salvar();
        QVERIFY2(outra.terminou(), qPrintable(outra.erro()));
    }
    QCOMPARE(textos(), QStringList{QStringLiteral("A doação foi alterada em outra estação de trabalho. Abra-a "
                                                  "novamente antes de gravar!")});
    QCOMPARE(historicos(d), 0);
    QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM COLETA WHERE DOACAO=?"), {d}).toInt(), 0);
    // The refusal is dropped from the record so that the second save can be checked for showing no
    // box. The same label 750 is free to use, because the save that lost stored no collection.
    mCaixas.clear();
    w.CarregaDados(d);
    w.txtHematocrito->setText(QStringLiteral("40"));
    preencheBolsa(w, etiquetaDoAno(750));
    w.Salvar();
    QVERIFY2(mCaixas.isEmpty(), qPrintable(textos().join('|')));
    QCOMPARE(historicos(d), 1);
}

// Closed at collection: reported once, after the commit; a later save of the
// closed donation sends nothing.
// The collection saved and shown again, another workstation stored a value
// of the donation or of its collection, then Salvar: a box the person
// changed too is refused by name and nothing is written; one the person
// left alone keeps the other's value.
void tst_frmColeta::gravaSobreAlterado_data()
{
    QTest::addColumn<QString>("caixa");
    QTest::addColumn<QString>("digitado");
    QTest::addColumn<QString>("outra");
    QTest::addColumn<QString>("consulta");
    QTest::addColumn<QString>("esperado");
    QTest::addColumn<QString>("recusa");
    const QString segmento = QStringLiteral("SELECT SEGMENTO_BOLSA FROM COLETA WHERE DOACAO={d}");
    QTest::newRow("segmento nas duas") << "segmento" << "S2" << "UPDATE COLETA SET SEGMENTO_BOLSA='S9' WHERE DOACAO={d}"
                                       << segmento << "S9" << "\"Segmento\"";
    QTest::newRow("segmento só na outra") << "" << "" << "UPDATE COLETA SET SEGMENTO_BOLSA='S9' WHERE DOACAO={d}"
                                          << segmento << "S9" << "";
    QTest::newRow("hematócrito nas duas") << "hematocrito" << "42" << "UPDATE DOACAO SET HEMATOCRITO=45 WHERE CODIGO={d}"
                                          << "SELECT HEMATOCRITO FROM DOACAO WHERE CODIGO={d}" << "45"
                                          << "\"Hematócrito\"";
}

void tst_frmColeta::gravaSobreAlterado()
{
    QFETCH(QString, caixa);
    QFETCH(QString, digitado);
    QFETCH(QString, outra);
    QFETCH(QString, consulta);
    QFETCH(QString, esperado);
    QFETCH(QString, recusa);
    // The first save stores segment S1 and hematocrit 40 and leaves the donation waiting for
    // processing. These are the values the window then takes as its starting point.
    const int d = doacao(QStringLiteral("Aguardando Coleta"), QStringLiteral("Tripla"));
    const QString chave = QString::number(d);
    frmColeta w;
    w.CarregaDados(d);
    w.txtHematocrito->setText(QStringLiteral("40"));
    preencheBolsa(w, etiquetaDoAno(800 + d));
    w.Salvar();
    QVERIFY2(mCaixas.isEmpty(), qPrintable(textos().join(QLatin1Char('|'))));
    QCOMPARE(w.lblFase->text(), QStringLiteral("Aguardando Processamento"));

    QString erro;
    QVERIFY2(TestEnv::gravaDeOutraEstacao(mAmb.db().params(), {outra.replace(QStringLiteral("{d}"), chave)}, &erro),
             qPrintable(erro));
    if (caixa == QLatin1String("segmento"))
        w.txtCampo[2]->setText(digitado);
    else if (caixa == QLatin1String("hematocrito"))
        w.txtHematocrito->setText(digitado);
    // The centrifuge position is changed in each row of the table and by nobody else, so it shows
    // whether the second save wrote anything. In the first row the person types S2 while S9 was
    // stored elsewhere: the save is refused and 7 must not arrive. In the second the segment still
    // reads S1 here, so S9 stays and 7 is stored.
    w.txtPosicao->setText(QStringLiteral("7"));
    w.Salvar();
    const QVariant posicao = valor(QStringLiteral("SELECT POSICAO_CENTRIFUGA FROM COLETA WHERE DOACAO=?"), {d});
    if (recusa.isEmpty()) {
        QVERIFY2(mCaixas.isEmpty(), qPrintable(textos().join(QLatin1Char('|'))));
        QCOMPARE(posicao.toString(), QStringLiteral("7"));
    } else {
        QCOMPARE(textos().size(), 1);
        QVERIFY2(textos().at(0).contains(recusa) && textos().at(0).contains(QStringLiteral("alterado em outra estação")),
                 qPrintable(textos().at(0)));
        QVERIFY(posicao.toString() != QStringLiteral("7"));
    }
    // The other workstation's value must be there after a refusal as well as after a save that
    // passed.
    QCOMPARE(valor(consulta.replace(QStringLiteral("{d}"), chave)).toString(), esperado);
}

void tst_frmColeta::encerradaEnviadaUmaVez()
{
    const int d = doacao(QStringLiteral("Aguardando Coleta"), QStringLiteral("Tripla"));
    frmColeta w;
    w.CarregaDados(d);
    w.dcbCausaRejeicao->setBoundText(61);
    responde({QMessageBox::Yes});
    w.Salvar();
    // Counts the requests made to the donation address alone, since the server also answers the
    // token request.
    auto envios = [this] {
        int n = 0;
        for (const FakeShtServer::Request &r : mAmb.servidor().requests())
            n += r.path() == ShtAmbiente::api("/doacao/v2/dados");
        return n;
    };
    QCOMPARE(envios(), 1);
    QCOMPARE(valor(QStringLiteral("SELECT DATA_BDDS FROM DOACAO WHERE CODIGO=?"), {d}).toDate(), QDate::currentDate());
    // The sending date shows in the window at once, without loading the donation again.
    QCOMPARE(w.Label17->text(), QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
    responde({});
    w.Salvar();
    QCOMPARE(envios(), 1);
    // The second save is stored and adds its own history row. What it must not do is send the
    // donation again.
    QCOMPARE(historicos(d), 2);
}

// A batch run on another workstation holds the donation's claim when the
// collection closes it: nothing is sent from here, the user is told, and the
// donation stays unsent for that run.
void tst_frmColeta::encerradaEmEnvioPorOutraEstacao()
{
    const int d = doacao(QStringLiteral("Aguardando Coleta"), QStringLiteral("Tripla"));
    DbConnection outra;
    QVERIFY(outra.open(mAmb.db().params()));
    TravaSemEspera trava;
    // The claim is taken on a second connection, under a name made of DOACAO: and the code.
    // Connection and claim are both kept until the end of the test, so the donation is still
    // claimed when Salvar tries to send it.
    QCOMPARE(trava.obtem(outra, QStringLiteral("DOACAO:") + QString::number(d)), TravaSemEspera::Obtida);
    frmColeta w;
    w.CarregaDados(d);
    w.dcbCausaRejeicao->setBoundText(61);
    responde({QMessageBox::Yes});
    w.Salvar();
    // Being unable to send does not undo the save: the donation is closed and committed, and its
    // empty DATA_BDDS marks it as still to be sent.
    QCOMPARE(valor(QStringLiteral("SELECT FASE FROM DOACAO WHERE CODIGO=?"), {d}).toString(), QStringLiteral("Encerrada"));
    int envios = 0;
    for (const FakeShtServer::Request &r : mAmb.servidor().requests())
        envios += r.path() == ShtAmbiente::api("/doacao/v2/dados");
    QCOMPARE(envios, 0);
    QVERIFY(valor(QStringLiteral("SELECT DATA_BDDS FROM DOACAO WHERE CODIGO=?"), {d}).isNull());
    QVERIFY2(textos().join(QLatin1Char('|')).contains(QStringLiteral("outra estação")), qPrintable(textos().join('|')));
}

void tst_frmColeta::restricoes_data()
{
    QTest::addColumn<int>("doador");
    QTest::addColumn<QString>("hemato");
    QTest::addColumn<QString>("hemoglobina");
    QTest::addColumn<QString>("plaquetas");
    // The value is the name of a rule in RESTRICAO. restricoes() puts an X in front of that name
    // so that the rule is not found, and takes it off again after the check.
    QTest::addColumn<QString>("antes"); // a statement run first and undone after
    QTest::addColumn<QMessageBox::StandardButton>("resposta");
    QTest::addColumn<bool>("segue");
    QTest::addColumn<int>("causa");
    QTest::addColumn<int>("caixas");
    // A man's hematocrit of 35 is too low and 56 too high, while 45 passes. Yes keeps the proposed
    // cause 60 and lets the save go on; No in the next row leaves no cause chosen and stops it.
    QTest::newRow("man's low hematocrit, Yes") << 2 << "35" << "" << "" << "" << QMessageBox::Yes << true << 60 << 1;
    QTest::newRow("man's low hematocrit, No") << 2 << "35" << "" << "" << "" << QMessageBox::No << false << 0 << 1;
    QTest::newRow("man's high hematocrit") << 2 << "56" << "" << "" << "" << QMessageBox::Yes << true << 60 << 1;
    QTest::newRow("man's low haemoglobin, cause of another group")
        << 2 << "" << "12" << "" << "" << QMessageBox::Yes << true << 10 << 1;
    QTest::newRow("woman within every rule") << 1 << "40" << "13" << "200" << "" << QMessageBox::Yes << true << 0
                                             << 0;
    // An unreadable rule stops the save after its message, as screening does.
    QTest::newRow("no rule for women's platelets")
        << 1 << "40" << "" << "100" << "MULHER_PLAQUETA_BAIXO" << QMessageBox::Yes << false << 0 << 1;
    // The values 45, 14 and 200 break no rule, so the result can come from the missing rule alone:
    // the check must stop there and not go on to the later rules that would pass.
    QTest::newRow("no rule for men's low hematocrit, the later rules pass")
        << 2 << "45" << "14" << "200" << "HOMEM_HEMATOCRITO_BAIXO" << QMessageBox::Yes << false << 0 << 1;
}

void tst_frmColeta::restricoes()
{
    QFETCH(int, doador);
    QFETCH(QString, hemato);
    QFETCH(QString, hemoglobina);
    QFETCH(QString, plaquetas);
    QFETCH(QString, antes);
    QFETCH(QMessageBox::StandardButton, resposta);
    QFETCH(bool, segue);
    QFETCH(int, causa);
    QFETCH(int, caixas);
    if (!antes.isEmpty())
        QVERIFY(mAmb.exec(QStringLiteral("UPDATE RESTRICAO SET VARIAVEL='X' || VARIAVEL WHERE VARIAVEL=?"), {antes}));
    const int d = doacao(QStringLiteral("Hematócrito"), QStringLiteral("Plaquetaferese"), doador);
    frmColeta w;
    w.CarregaDados(d);
    w.txtHematocrito->setText(hemato);
    w.txtHemoglobina[0]->setText(hemoglobina);
    w.txtPlaqueta[0]->setText(plaquetas);
    responde({resposta});
    // The check is called directly, without Salvar, so the result, the chosen cause and the number
    // of boxes can be seen before anything is stored.
    const bool seguiu = w.VerificaRestricoes();
    // The rule gets its name back before the comparisons, because a failed comparison leaves the
    // function at once and the later tests need the rule.
    if (!antes.isEmpty())
        QVERIFY(mAmb.exec(QStringLiteral("UPDATE RESTRICAO SET VARIAVEL=? WHERE VARIAVEL='X' || ?"), {antes, antes}));
    QCOMPARE(seguiu, segue);
    QCOMPARE(w.dcbCausaRejeicao->BoundText().toInt(), causa);
    QCOMPARE(mCaixas.size(), caixas);
    // The question must name the cause it is about to set, in the same words the list shows.
    if (causa > 0)
        QVERIFY2(mCaixas.first().texto.contains(w.dcbCausaRejeicao->currentText()), qPrintable(mCaixas.first().texto));
}

// The rules judge the number the save stores, read once for both: a
// Brazilian's thousands are thousands in the check as in the column.
void tst_frmColeta::limitesNoNumeroGravado_data()
{
    QTest::addColumn<int>("caixa"); // 0 hematocrit, 1 haemoglobin, 2 platelets
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("coluna");
    QTest::addColumn<QStringList>("caixas");
    QTest::addColumn<QVariant>("gravado"); // null: nothing saved
    const QString hemato = QStringLiteral("SELECT HEMATOCRITO FROM DOACAO WHERE CODIGO=?");
    const QString hemoglobina = QStringLiteral("SELECT HEMOGLOBINA_PRE FROM COLETA WHERE DOACAO=?");
    const QString plaquetas = QStringLiteral("SELECT PLAQUETA_PRE FROM COLETA WHERE DOACAO=?");
    // The point separates thousands and the comma decimals, so 100.000,00 is a hundred thousand.
    // The next row has no comma, and 1.000 must still be read as a thousand and not as one.
    QTest::newRow("plaquetas de cem mil") << 2 << "100.000,00" << plaquetas << QStringList{} << QVariant(100000.0);
    QTest::newRow("mil plaquetas sem vírgula") << 2 << "1.000" << plaquetas << QStringList{} << QVariant(1000.0);
    // Read as a thousand and more, it is beyond the digits its column declares.
    QTest::newRow("hemoglobina em milhares")
        << 1 << "1.250,0" << hemoglobina
        << QStringList{QStringLiteral("O valor informado em Hemoglobina (g/dL) está fora do intervalo que o campo "
                                      "aceita (de -999,99 a 999,99): 1.250,0")}
        << QVariant();
    QTest::newRow("hemoglobina no maior que o campo aceita")
        << 1 << "999,99" << hemoglobina << QStringList{} << QVariant(999.99);
    // 5.500,0 is read as 5500, outside 0 to 100 %. The message quotes the text as typed next to
    // the number it was read as, so the person can see how the point was taken.
    QTest::newRow("hematócrito em milhares")
        << 0 << "5.500,0" << hemato
        << QStringList{QStringLiteral("Hematócrito com valor incorreto: \"5.500,0\" foi lido como 5500 %, fora de 0 a "
                                      "100 %. Confira o valor digitado.")}
        << QVariant();
}

void tst_frmColeta::limitesNoNumeroGravado()
{
    QFETCH(int, caixa);
    QFETCH(QString, texto);
    QFETCH(QString, coluna);
    QFETCH(QStringList, caixas);
    QFETCH(QVariant, gravado);
    // A man within every rule, but for the box typed.
    const int d = doacao(QStringLiteral("Hematócrito"), QStringLiteral("Tripla"), 2);
    frmColeta w;
    w.CarregaDados(d);
    // The order matches the caixa column: 0 hematocrit, 1 haemoglobin, 2 platelets. The other two
    // boxes get the values 45, 14 or 200, which pass a man's rules, so a message can come from the
    // box under test alone.
    QLineEdit *medidas[] = {w.txtHematocrito, w.txtHemoglobina[0], w.txtPlaqueta[0]};
    const QString dentro[] = {QStringLiteral("45"), QStringLiteral("14"), QStringLiteral("200")};
    for (int i = 0; i < 3; ++i)
        medidas[i]->setText(i == caixa ? texto : dentro[i]);
    preencheBolsa(w, QString());
    if (caixas.isEmpty())
        Mensagens::setHook({}); // any box fails the test at once
    else
        responde({});
    w.Salvar();
    // With the hook removed nothing is recorded, so the list is still empty from init() and equals
    // the empty list expected.
    QCOMPARE(textos(), caixas);
    if (gravado.isNull()) {
        QVERIFY(valor(coluna, {d}).isNull());
        QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM COLETA WHERE DOACAO=?"), {d}).toInt(), 0);
    } else {
        QCOMPARE(valor(coluna, {d}).toDouble(), gravado.toDouble());
    }
}

void tst_frmColeta::segmentoMaiusculas()
{
    const int d = doacao(QStringLiteral("Aguardando Coleta"), QStringLiteral("Tripla"));
    frmColeta w;
    w.CarregaDados(d);
    w.txtCampo[2]->setText(QStringLiteral("ab12"));
    // The change to capitals happens when the box loses the focus. The window is never shown and
    // has no real focus to lose, so the event is sent by hand.
    QFocusEvent saida(QEvent::FocusOut);
    QApplication::sendEvent(w.txtCampo[2], &saida);
    QCOMPARE(w.txtCampo[2]->text(), QStringLiteral("AB12"));
}

void tst_frmColeta::intercorrencia_data()
{
    QTest::addColumn<int>("intercorrencia");
    QTest::addColumn<QStringList>("entradas");
    QTest::addColumn<int>("causa");
    QTest::addColumn<int>("final");
    QTest::addColumn<QString>("dias");
    // Occurrence 6 leads to cause 60, whose state code 9 asks for no days. Occurrence 5 leads to
    // cause 61, with code 07, which needs them. Cancelling the days or giving 0 clears both the
    // occurrence and the cause, so no cause is left standing without its days.
    QTest::newRow("state code 9: no days") << 6 << QStringList{} << 60 << 6 << "";
    QTest::newRow("state code 07: 15 days") << 5 << QStringList{"15"} << 61 << 5 << "15";
    QTest::newRow("days cancelled") << 5 << QStringList{"\x1b"} << 0 << 0 << "";
    QTest::newRow("no days") << 5 << QStringList{"0"} << 0 << 0 << "";
}

void tst_frmColeta::intercorrencia()
{
    QFETCH(int, intercorrencia);
    QFETCH(QStringList, entradas);
    QFETCH(int, causa);
    QFETCH(int, final);
    QFETCH(QString, dias);
    const int d = doacao(QStringLiteral("Aguardando Coleta"), QStringLiteral("Tripla"));
    frmColeta w;
    w.CarregaDados(d);
    mEntradas = entradas;
    w.dcbIntercorrencia->setBoundText(intercorrencia);
    // The signal is sent by hand so that the window reacts as it does to a choice made in the
    // list.
    emit w.dcbIntercorrencia->Change();
    // An entry left over would mean that the days were not asked for.
    QVERIFY(mEntradas.isEmpty());
    QCOMPARE(w.dcbCausaRejeicao->BoundText().toInt(), causa);
    QCOMPARE(w.dcbIntercorrencia->BoundText().toInt(), final);
    QCOMPARE(w.txtCampo[6]->text(), dias);
}

void tst_frmColeta::estados_data()
{
    QTest::addColumn<QString>("fase");
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<int>("causa");
    QTest::addColumn<bool>("linha");
    QTest::addColumn<QString>("direitos");
    // One digit for each state, 1 for enabled, in the order given here. So 1110 means save, delete
    // and print are on and the bag frame is closed.
    QTest::addColumn<QString>("esperado"); // salvar excluir imprimir bolsa

    QTest::newRow("AgHem whole blood, no row") << "Aguardando Hematócrito" << "Tripla" << 0 << false << "IAECP"
                                               << "1000";
    QTest::newRow("AgHem stem cell, no row") << "Aguardando Hematócrito" << "Stem Cell" << 0 << false << "IAECP"
                                             << "0010";
    QTest::newRow("AgProc with labelled row") << "Aguardando Processamento" << "Tripla" << 0 << true << "IAECP"
                                              << "1111";
    QTest::newRow("AgProc without the rights") << "Aguardando Processamento" << "Tripla" << 0 << true << "IC"
                                               << "0001";
    QTest::newRow("Processamento") << "Processamento" << "Tripla" << 0 << true << "IAECP" << "0010";
    // For a closed donation the group of the cause decides. A cause from Coleta allows save,
    // delete and print, one from Triagem allows delete and print, and one from Sorologia allows
    // print alone.
    QTest::newRow("Encerrada, Coleta cause") << "Encerrada" << "Tripla" << 61 << true << "IAECP" << "1110";
    QTest::newRow("Encerrada, Triagem cause") << "Encerrada" << "Tripla" << 62 << true << "IAECP" << "0110";
    QTest::newRow("Encerrada, Sorologia cause") << "Encerrada" << "Tripla" << 63 << true << "IAECP" << "0010";
}

void tst_frmColeta::estados()
{
    QFETCH(QString, fase);
    QFETCH(QString, tipo);
    QFETCH(int, causa);
    QFETCH(bool, linha);
    QFETCH(QString, direitos);
    QFETCH(QString, esperado);
    // The fetched text has the same name as the method and hides it, so this-> is needed. The
    // rights are replaced before the window is made.
    this->direitos(direitos);
    const int d = doacao(fase, tipo, 1, causa);
    if (linha)
        QVERIFY(mAmb.exec(QStringLiteral("INSERT INTO COLETA (DOACAO, ETIQUETA_BOLSA) VALUES (?, ?)"),
                          {d, etiquetaDoAno(800 + d)}));
    frmColeta w;
    w.CarregaDados(d);
    // The states are read after both calls, because they depend on the user's rights as well as on
    // the donation loaded in the window.
    mFrame->PermissaoMenuBotoes(frmColeta::Chave);
    w.aoAtivar();
    auto on = [this](const char *nome) { return QString::number(int(mFrame->acao(QLatin1String(nome))->isEnabled())); };
    QCOMPARE(on("botSalvar") + on("botExcluir") + on("botImprimir") + QString::number(int(w.fraBolsaColeta->isEnabled())),
             esperado);
    // The menu entries must agree with the toolbar buttons. The fourth digit is left out, as the
    // bag frame has no menu entry.
    QCOMPARE(on("mnuArqSalvar") + on("mnuArqExcluir") + on("mnuArqVisImpressao"), esperado.left(3));
    QVERIFY(mFrame->acao(QStringLiteral("botHistorico"))->isVisible());
}

void tst_frmColeta::entradaBolsa_data()
{
    QTest::addColumn<QString>("lote");
    QTest::addColumn<int>("bolsa");
    QTest::addColumn<QStringList>("mensagens");
    // Besides the message, the rows tell whether the bag stays chosen. An unknown or expired batch
    // leaves the list at 0, while a bag of another kind than the screening asked for is chosen all
    // the same, with a warning. The batch with the apostrophe must be found, since its message
    // gives the expiry date of that bag.
    QTest::newRow("known batch") << "L1" << 1 << QStringList{};
    QTest::newRow("unknown batch") << "NADA" << 0 << QStringList{"Código e Lote do Fabricante inválido!"};
    QTest::newRow("expired, apostrophe in the batch")
        << "L'2" << 0 << QStringList{"Bolsa vencida em: 30/06/2021. Providencie nova bolsa!"};
    QTest::newRow("another kind") << "L3" << 3
                                  << QStringList{"O Tipo da bolsa escolhido não confere com o tipo definido na triagem!"};
}

void tst_frmColeta::entradaBolsa()
{
    QFETCH(QString, lote);
    QFETCH(int, bolsa);
    QFETCH(QStringList, mensagens);
    const int d = doacao(QStringLiteral("Aguardando Coleta"), QStringLiteral("Tripla"));
    frmColeta w;
    w.CarregaDados(d);
    w.txtFabricanteCodigo->setText(QStringLiteral("FAB1"));
    w.txtFabricanteLote->setText(lote);
    // Return in the batch box starts the lookup by manufacturer code and batch, so both boxes are
    // filled first.
    QTest::keyClick(w.txtFabricanteLote, Qt::Key_Return);
    QCOMPARE(textos(), mensagens);
    QCOMPARE(w.dcbCampo[4]->BoundText().toInt(), bolsa);
    // The bag list is not narrowed to the batch typed.
    QCOMPARE(w.dcbCampo[4]->count(), 3);
}

void tst_frmColeta::entradaAgulha_data()
{
    QTest::addColumn<QString>("lote");
    QTest::addColumn<int>("agulha");
    QTest::addColumn<QString>("titulo");
    QTest::addColumn<QString>("mensagem");
    QTest::newRow("apostrophe in the batch") << "A'1" << 1 << "" << "";
    QTest::newRow("unknown") << "X" << 0 << "Agulha" << "Código e Lote do Fabricante inválido!";
    QTest::newRow("expired") << "VELHO" << 0 << "Coleta..."
                             << "Agulha vencido(a) em: 01/01/2021. Providencie novo(a) Agulha!";
}

void tst_frmColeta::entradaAgulha()
{
    QFETCH(QString, lote);
    QFETCH(int, agulha);
    QFETCH(QString, titulo);
    QFETCH(QString, mensagem);
    const int d = doacao(QStringLiteral("Aguardando Coleta"), QStringLiteral("Plaquetaferese"));
    frmColeta w;
    w.CarregaDados(d);
    // Index 2 is the needle in the manufacturer, batch and list boxes alike. The lookup is started
    // with the keypad's Enter here and with Return in entradaBolsa(), so both keys are covered.
    w.txtComFabricante[2]->setText(QStringLiteral("AG"));
    w.txtComLote[2]->setText(lote);
    QTest::keyClick(w.txtComLote[2], Qt::Key_Enter);
    QCOMPARE(w.dcbCampo[2]->BoundText().toInt(), agulha);
    QCOMPARE(mCaixas.size(), mensagem.isEmpty() ? 0 : 1);
    if (!mensagem.isEmpty()) {
        QCOMPARE(mCaixas.first().titulo, titulo);
        QCOMPARE(mCaixas.first().texto, mensagem);
    }
}

void tst_frmColeta::excluir_data()
{
    QTest::addColumn<QString>("obstaculo");
    QTest::addColumn<bool>("excluida");
    QTest::newRow("plain collection") << "" << true;
    QTest::newRow("processing row") << "INSERT INTO PROCESSAMENTO (DOACAO, DATA) VALUES (?, CURRENT_DATE)" << false;
    QTest::newRow("component in stock")
        << "INSERT INTO BOLSA_ESTOQUE (DOACAO, COMPONENTE_SANGUINEO) VALUES (?, 2)" << false;
}

// Deletes a collection, or tries to when later work depends on it. The obstacle is inserted after
// the window has loaded the donation, so Excluir has to find it at the moment of deleting. Whether
// or not the collection goes, the donation itself stays in its phase.
void tst_frmColeta::excluir()
{
    QFETCH(QString, obstaculo);
    QFETCH(bool, excluida);
    const int d = doacao(QStringLiteral("Aguardando Processamento"), QStringLiteral("Tripla"));
    QVERIFY(mAmb.exec(QStringLiteral("INSERT INTO COLETA (DOACAO, ETIQUETA_BOLSA) VALUES (?, ?)"),
                      {d, etiquetaDoAno(900 + d)}));
    frmColeta w;
    w.CarregaDados(d);
    QString erro;
    if (!obstaculo.isEmpty())
        QVERIFY2(mAmb.exec(obstaculo, {d}, &erro), qPrintable(erro));
    responde({QMessageBox::Yes});
    w.Excluir();
    QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM COLETA WHERE DOACAO=?"), {d}).toInt(), excluida ? 0 : 1);
    // After a successful delete the window holds no donation, which Codigo() reports as -1; after
    // a refused one it still holds the same donation.
    QCOMPARE(w.Codigo(), excluida ? -1 : d);
    QCOMPARE(valor(QStringLiteral("SELECT FASE FROM DOACAO WHERE CODIGO=?"), {d}).toString(),
             QStringLiteral("Aguardando Processamento"));
    // The last text is taken because the first box is the question that asks for confirmation.
    if (!excluida)
        QCOMPARE(textos().last(), QStringLiteral("Não foi possível excluir os dados!"));
}

// The waiting list is offered while nothing is loaded, until the user
// cancels it.
void tst_frmColeta::listaDeEspera()
{
    const int d = doacao(QStringLiteral("Coleta"), QStringLiteral("Tripla"));
    int listas = 0;
    int escolha = d;
    // Stands for the person in the waiting list: it counts how often the list is offered and picks
    // the donation in escolha, where 0 means cancelled. Other dialogs pass without being counted.
    frmColeta::exibeModal = [&](QDialog &dlg) {
        if (auto *l = qobject_cast<frmListagem *>(&dlg)) {
            ++listas;
            l->xCodigo = escolha;
        }
    };
    frmColeta w;
    w.aoAtivar();
    QCOMPARE(listas, 1);
    QCOMPARE(w.Codigo(), d);
    // A donation is loaded by now, so activating the window again must not offer the list a second
    // time.
    w.aoAtivar();
    QCOMPARE(listas, 1);
    // Unloads the donation so that the list is offered again. The first activation shows it and
    // gets the cancel, which makes two lists in all; the second activation must leave the count at
    // two.
    w.CarregaDados(-1);
    escolha = 0;
    w.aoAtivar();
    w.aoAtivar();
    QCOMPARE(listas, 2);
    QVERIFY(!w.ListaEspera());
    // The function above refers to local variables of this test, so it has to be replaced before
    // they go out of scope.
    frmColeta::exibeModal = [](QDialog &) {};
}

void tst_frmColeta::etiquetas_data()
{
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<QString>("categoria");
    QTest::addColumn<int>("diasAtras");
    QTest::addColumn<bool>("coletada");
    QTest::addColumn<QList<QMessageBox::StandardButton>>("respostas");
    QTest::addColumn<QStringList>("partes");
    QTest::addColumn<QStringList>("ausentes");
    // Tells which number the bar code carries: the donation number when true, the bag label when
    // false.
    QTest::addColumn<bool>("triagem");

    using L = QList<QMessageBox::StandardButton>;
    // The company is stored as HEMOCENTRO ZELBO LTDA. and must be printed without its ending. The
    // registration shows number and year, 321.19, and the initials come from the donor's row.
    QTest::newRow("collected today") << "Tripla" << "VO - Voluntário" << 0 << true << L{}
                                     << QStringList{"HEMOCENTRO ZELBO", "Segmento:S1 - NAT", "Reg.:321.19", "Ini.:AL",
                                                    "Doação:", "HSC:"}
                                     << QStringList{"LTDA.", "S E G U N D A"} << false;
    // For a donation of three days ago the window asks whether this is a second sample. Yes prints
    // the spaced heading and leaves the segment out.
    QTest::newRow("second sample") << "Tripla" << "VO - Voluntário" << 3 << true << L{QMessageBox::Yes}
                                   << QStringList{"S E G U N D A   A M O S T R A"} << QStringList{"Segmento:"}
                                   << false;
    // Before collection there is no bag label or segment, so the label shows the address with city
    // and state, and its bar code carries the donation number.
    QTest::newRow("stem cell before collection") << "Stem Cell" << "Específica" << 0 << false << L{}
                                                 << QStringList{"Coleta:", " NAT", "-ESPECÍFICA", "RUA XV, 100 - CURITIBA - PR"}
                                                 << QStringList{"HSC:"} << true;
    QTest::newRow("AU category printed") << "Tripla" << "AU - Autóloga" << 0 << true << L{}
                                                 << QStringList{"-AU - AUTÓLOGA"} << QStringList{} << false;
}

void tst_frmColeta::etiquetas()
{
    QFETCH(QString, tipo);
    QFETCH(QString, categoria);
    QFETCH(int, diasAtras);
    QFETCH(bool, coletada);
    QFETCH(QList<QMessageBox::StandardButton>, respostas);
    QFETCH(QStringList, partes);
    QFETCH(QStringList, ausentes);
    QFETCH(bool, triagem);
    const int d = doacao(QStringLiteral("Aguardando Hematócrito"), tipo, 1, 0, diasAtras);
    QVERIFY(mAmb.exec(QStringLiteral("UPDATE DOACAO SET CATEGORIA=? WHERE CODIGO=?"), {categoria, d}));
    const QString etiqueta = etiquetaDoAno(950 + d);
    if (coletada)
        QVERIFY(mAmb.exec(QStringLiteral("INSERT INTO COLETA (DOACAO, ETIQUETA_BOLSA, SEGMENTO_BOLSA) VALUES (?, ?, 'S1')"),
                          {d, etiqueta}));
    mFrame->pdf = mAmb.pasta() + QStringLiteral("/coleta.pdf");
    // An earlier row leaves a file of the same name. It is removed so that finding the file proves
    // that this call printed it.
    QFile::remove(mFrame->pdf);
    frmColeta w;
    w.CarregaDados(d);
    responde(respostas);
    // The scripted 4 answers the question of how many labels to print.
    mEntradas = {QStringLiteral("4")};
    w.Imprimir(true);
    QVERIFY2(QFile::exists(mFrame->pdf), qPrintable(textos().join('|')));
    QString texto;
    TestEnv::run(QStringLiteral("pdftotext"), {mFrame->pdf, QStringLiteral("-")}, &texto);
    // Blanks are the PDF reader's guess (letter-spaced text comes back joined).
    auto semBrancos = [](QString t) { return t.remove(QLatin1Char(' ')).remove(QLatin1Char('\n')); };
    const QString lido = semBrancos(texto);
    for (const QString &p : partes)
        QVERIFY2(lido.contains(semBrancos(p)), qPrintable(p + QStringLiteral(" in\n") + texto));
    for (const QString &p : ausentes)
        QVERIFY2(!lido.contains(semBrancos(p)), qPrintable(p));

    // The bars are checked by reading them back from a picture: pdftoppm draws page 1 at 300 dots
    // per inch, and zbarimg returns the plain number. With -singlefile the picture is named
    // pagina.png, without a page number added.
    const QString base = mAmb.pasta() + QStringLiteral("/pagina");
    TestEnv::run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-png"),
                                              QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-singlefile"),
                                              mFrame->pdf, base});
    QString barras;
    TestEnv::run(QStringLiteral("zbarimg"), {QStringLiteral("-q"), QStringLiteral("--raw"), base + QStringLiteral(".png")},
                 &barras);
    const QString numero = triagem ? QString::number(QDate::currentDate().year() * 100000 + d) : etiqueta;
    // The code starts with the 12345 stored in NR_IMUNOLAB. Code 128 packs digits in pairs, so a
    // number with an odd count of digits gets a zero in front. With the donation number there are
    // 5 + 9 = 14 digits and none is added.
    QString esperado = QStringLiteral("12345") + numero;
    if (esperado.size() % 2)
        esperado.prepend(QLatin1Char('0'));
    QVERIFY2(barras.contains(esperado), qPrintable(barras + QStringLiteral(" / ") + esperado));
}

// A bad count, a cancelled one or a company name shorter than what is cut
// from it never stop the window.
void tst_frmColeta::etiquetasSemQuebrar_data()
{
    QTest::addColumn<QString>("quantidade");
    QTest::addColumn<QString>("razao");
    QTest::addColumn<QStringList>("mensagens");
    QTest::addColumn<bool>("impresso");
    // A count that is not a number gives a message and no file, while a cancelled one gives
    // neither. The name ABC is shorter than the ending cut from it, and the labels must still be
    // printed.
    QTest::newRow("count not a number") << "abc" << "" << QStringList{"Quantidade de etiquetas inválida!"} << false;
    QTest::newRow("count cancelled") << "\x1b" << "" << QStringList{} << false;
    QTest::newRow("short company name") << "2" << "ABC" << QStringList{} << true;
}

void tst_frmColeta::etiquetasSemQuebrar()
{
    QFETCH(QString, quantidade);
    QFETCH(QString, razao);
    QFETCH(QStringList, mensagens);
    QFETCH(bool, impresso);
    if (!razao.isEmpty())
        QVERIFY(mAmb.exec(QStringLiteral("UPDATE CONFIGURACAO SET RAZAO_SOCIAL=? WHERE SISTEMA=1"), {razao}));
    const int d = doacao(QStringLiteral("Aguardando Processamento"), QStringLiteral("Tripla"));
    QVERIFY(mAmb.exec(QStringLiteral("INSERT INTO COLETA (DOACAO, ETIQUETA_BOLSA) VALUES (?, ?)"), {d, etiquetaDoAno(2000 + d)}));
    mFrame->pdf = mAmb.pasta() + QStringLiteral("/limites.pdf");
    QFile::remove(mFrame->pdf);
    frmColeta w;
    w.CarregaDados(d);
    mEntradas = {quantidade};
    w.Imprimir(true);
    // The company name is put back before the checks, so a failed check does not leave ABC stored
    // for what runs later.
    if (!razao.isEmpty())
        QVERIFY(mAmb.exec(QStringLiteral("UPDATE CONFIGURACAO SET RAZAO_SOCIAL='HEMOCENTRO ZELBO LTDA.' WHERE SISTEMA=1")));
    QCOMPARE(textos(), mensagens);
    QCOMPARE(QFile::exists(mFrame->pdf), impresso);
    if (impresso) {
        QString texto;
        TestEnv::run(QStringLiteral("pdftotext"), {mFrame->pdf, QStringLiteral("-")}, &texto);
        // The rest of the label is still there although nothing is left of the short name, so
        // cutting it neither stopped the printing nor left a piece behind.
        QVERIFY(texto.contains(QLatin1String("Segmento:")));
        QVERIFY(!texto.contains(QLatin1String("ABC")));
    }
}

// The registration number reads number "." year.
void tst_frmColeta::registroComPonto()
{
    frmColeta w;
    const QString falta = TestEnv::registroSemPonto(&w, w.txtCodigoNr, w.txtCodigoAno);
    QVERIFY2(falta.isEmpty(), qPrintable(falta));
}

// Supplies main() with the QApplication that the widgets need. The moc file is included after it
// because the class with Q_OBJECT is declared in a source file and not in a header.
QTEST_MAIN(tst_frmColeta)
#include "tst_frmColeta.moc"
