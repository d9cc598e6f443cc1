/*
 * Runs the donor letter form against a test database, a scripted HTTP server and a fake print
 * spooler, then checks the grid, the message boxes, the data file and the stored rows. The test
 * case is set up once with twelve awaiting donations and one donor who has three settled ones;
 * init() then puts the changed rows, hooks' answers and leftover files back before each test. A
 * test fills the form, makes a list, marks rows and calls Imprimir(). The frame's download of the
 * template is the point where tests look in or interfere, through the durante callback. Results
 * come back through mAbertos, mAvisos, the session's caixas and gravado().
 */
#include "controls/DataCombo.h"
#include "controls/DataSource.h"
#include "controls/axgrid.h"
#include "controls/wForm.h"
#include "reports/frmCarRecLaudo.h"
#include "session/FileFetch.h"
#include "session/RunState.h"
#include "tests/support/FakeShtServer.h"
#include "tests/support/OdtTemplates.h"
#include "tests/support/RegisterDriver.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>

#include <functional>

namespace {

// Compared whole with the form's question in execucao(), so the wording, the quotes and the line
// breaks have to match the form's text exactly.
const QString kConfirma = QStringLiteral(
    "A impressão marcará como já enviadas somente as cartas dos doadores marcados com \"Sim\" na coluna Imprimir!\n"
    "Após essa operação esses nomes não aparecerão mais na listagem!\n"
    "Deseja continuar?");
const QString kVazio = QStringLiteral("Não existe doador selecionado para ser impresso! Para imprimir defina como SIM na "
                                      "coluna Imprimir.");

/** The stand-in frame fetching templates over HTTP as the main window does
 *  (into the program's temporary folder when given none); durante runs
 *  first, standing for other windows' work while the run waits. */
class FrameCarta : public TestEnv::FrameDeTeste
{
public:
    bool BaixaArquivo(const QString &arquivo, const QString &url, const QString &local) override
    {
        // Counted before the fetch is tried, so a download that fails still counts as one;
        // execucao() expects 1 even when the server has no template.
        ++baixas;
        // Runs before the request, so the callback's work happens even when the fetch then fails.
        if (durante)
            durante();
        // The folder address may come without its final slash: "…/modelos" becomes "…/modelos/"
        // and, with the file name added, matches the path init() scripts on the server.
        QString endereco = url;
        if (!endereco.endsWith(QLatin1Char('/')))
            endereco += QLatin1Char('/');
        QByteArray corpo;
        QString erro;
        if (!FileFetch::fetch(endereco + arquivo, &corpo, &erro))
            return false;
        QFile f(QDir(local.isEmpty() ? AppTemp::folder() : local).filePath(arquivo));
        // A short write counts as failure, and flush() brings out an error in the buffered bytes
        // here, where it can still be returned; closing in the destructor would lose it.
        return f.open(QIODevice::WriteOnly) && f.write(corpo) == corpo.size() && f.flush();
    }

    // Left empty by init(); a test that sets it with references to its own locals relies on init()
    // clearing it before the next run.
    std::function<void()> durante;
    int baixas = 0;
};

} // namespace

/** Letters asking donors to collect their exam report: the two lists, the
 *  run's all-or-nothing writes on a connection of its own, and the merge
 *  data file. */
class tst_frmCarRecLaudo : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestEnv::SessaoDeTeste> mSessao;
    // Made after the session and released before it in cleanupTestCase().
    std::unique_ptr<FrameCarta> mFrame;
    TestEnv::FakeShtServer mServidor;
    QByteArray mModelo;
    // Files handed to the openForUser hook, which is how a preview reaches the user. A preview
    // that fails to open is listed too, since the hook adds the name before it answers.
    QStringList mAbertos;
    // Texts sent to the warning hook. They are kept apart from mSessao->caixas, so a test on one
    // says nothing about the other.
    QStringList mAvisos;
    // The answer the askYesNo hook gives; true gives up the wait for the printer.
    bool mDesiste = false;
    bool mAbre = true;
    // The time told by the clock hook, moved on by the hook itself and not by real time.
    QDateTime mAgora;

    bool executa(const QString &sql, const QVariantList &v = {}) { return mSessao->executa(sql, v); }
    /** The list of five letters made in w, the first and the third marked. */
    static void marcaDuasCartas(frmCarRecLaudo &w)
    {
        w.nrLinhas->setText(QStringLiteral("5"));
        w.cmdGerarLista->click();
        // Column 8 holds the Imprimir mark. Rows 1 and 3 are donors 1001 and 1003, with the
        // unmarked 1002 between them, so a run that printed a whole range instead of the marked
        // rows would show.
        w.axgLista->setTextMatrix(1, 8, QStringLiteral("Sim"));
        w.axgLista->setTextMatrix(3, 8, QStringLiteral("Sim"));
    }
    QVariant valor(const QString &sql, const QVariantList &v = {}) { return mSessao->valor(sql, v); }
    QString caixas() const
    {
        // Joined only for failure messages, so that an unexpected number of boxes shows what they
        // said.
        QStringList out;
        for (const TestEnv::Caixa &c : mSessao->caixas)
            out << c.text;
        return out.join(QStringLiteral(" | "));
    }
    QString spool() const { return mSessao->dir() + QStringLiteral("/spool"); }

    void doador(int codigo, const QString &nome, const QVariant &cidade, const QString &endereco = QStringLiteral("Rua A"),
                const QString &bairro = QStringLiteral("Centro"))
    {
        // QVERIFY returns from this helper alone: a refused insert marks the test as failed, but
        // the caller goes on to its next statement.
        QVERIFY(executa(QStringLiteral("INSERT INTO DOADOR (CODIGO, NOME, SEXO, CIDADE, ENDERECO, BAIRRO, CEP) "
                                       "VALUES (?, ?, 'Feminino', ?, ?, ?, '13560-000')"),
                        {codigo, nome, cidade, endereco, bairro}));
    }
    void doacao(int codigo, int doador, int numero, const QDate &data, const QString &carta)
    {
        QVERIFY(executa(QStringLiteral("INSERT INTO DOACAO (CODIGO, DOADOR, NUMERO, DATA, FASE, ENVIAR_CARTA) "
                                       "VALUES (?, ?, ?, ?, 'Encerrada', ?)"),
                        {codigo, doador, numero, data, carta}));
    }
    /** The grid's rows as "date|name|city|state|mark". */
    static QStringList grade(const frmCarRecLaudo &w)
    {
        QStringList out;
        // Grid rows count from 1 and rows() is the last valid index, hence the inclusive bound. An
        // empty grid gives an empty list.
        for (int i = 1; i <= w.axgLista->rows(); ++i) {
            QStringList cols;
            for (int c : {1, 2, 6, 7, 8})
                cols << w.axgLista->TextMatrix(i, c);
            out << cols.join(QLatin1Char('|'));
        }
        return out;
    }
    /** The donations whose letter was recorded, and those no longer awaiting one, among the awaiting twelve. */
    QString gravado()
    {
        // Builds "donation/employee,…;donation,…". With donations 2 and 4 recorded by employee 0
        // and both no longer awaiting, the result is "2/0,4/0;2,4"; a lone ";" means neither table
        // was touched. Reading both tables in one string shows a half-done write as a mismatch.
        QStringList historico;
        const RecordsetPtr h = mSessao->db().openRecordset(QStringLiteral(
            "SELECT DOACAO, FUNCIONARIO FROM HISTORICO_DOACAO WHERE HISTORICO=11 ORDER BY DOACAO"));
        for (h->MoveFirst(); !h->Eof(); h->MoveNext())
            historico << h->value(0).toString() + QLatin1Char('/') + h->value(1).toString();
        QStringList enviadas;
        // The limit of 12 leaves out donations 20 to 22, which hold 'Não' from the start and would
        // otherwise look like letters sent.
        const RecordsetPtr d = mSessao->db().openRecordset(
            QStringLiteral("SELECT CODIGO FROM DOACAO WHERE CODIGO<=12 AND ENVIAR_CARTA='Não' ORDER BY CODIGO"));
        for (d->MoveFirst(); !d->Eof(); d->MoveNext())
            enviadas << d->value(0).toString();
        return historico.join(QLatin1Char(',')) + QLatin1Char(';') + enviadas.join(QLatin1Char(','));
    }

private slots:
    void initTestCase()
    {
        mSessao = std::make_unique<TestEnv::SessaoDeTeste>();
        mFrame = std::make_unique<FrameCarta>();
        // The employee written with each history row, seen as "/0" in gravado().
        gFuncionario = 0;
        QVERIFY(executa(QStringLiteral(
            "INSERT INTO CIDADE (CODIGO, NOME, ESTADO, SITUACAO) VALUES (9001, 'SÃO CARLOS', 25, 'Ativo')")));
        // The unit that signs the letters, as Parâmetros > Configurações Gerais holds it.
        gUnidade = 1;
        QVERIFY(executa(QStringLiteral(
            "UPDATE CONFIGURACAO SET NOME_FANTASIA='Hemocentro de São Carlos', ENDERECO='Rua Episcopal, 1', "
            "CEP='13560-000', CIDADE=9001, TELEFONE='(16)-3333-4444' WHERE SISTEMA=1")));
        // Twelve awaiting, numbered out of order; the third lowest has no city.
        const int numeros[] = {1007, 1003, 1011, 1001, 1009, 1005, 1012, 1002, 1010, 1004, 1008, 1006};
        // Donation i belongs to donor i and takes numeros[i - 1], so code order and number order
        // differ: number 1001 is donation 4, 1002 is 8, 1003 is 2. A list sorted by code would
        // fail listas(). Donor 2 gets a null city, which puts the blank city and state in the
        // third row.
        for (int i = 1; i <= 12; ++i) {
            doador(i, QStringLiteral("DOADOR %1").arg(numeros[i - 1]), i == 2 ? QVariant() : QVariant(9001));
            doacao(i, i, numeros[i - 1], QDate(2026, 1, i), QStringLiteral("Sim"));
        }
        // The tab in the address and the line break in the district would split a tab-separated
        // record; arquivoDeDados() expects a single space in place of each.
        doador(20, QStringLiteral("MARIA CONCEIÇÃO"), 9001, QStringLiteral("Rua São João,\t10"),
               QStringLiteral("Jardim Ipê\r\nSul"));
        // Inserted as 2001, 2003, 2002, so the order of insertion cannot pass for the descending
        // order by number that listas() expects.
        doacao(20, 20, 2001, QDate(2025, 2, 3), QStringLiteral("Não"));
        doacao(21, 20, 2003, QDate(2025, 11, 4), QStringLiteral("Não"));
        doacao(22, 20, 2002, QDate(2025, 6, 5), QStringLiteral("Não"));

        // The template is built once and kept as bytes, which init() serves again for each test.
        // Its merge fields have to be among the column names of the data file.
        const QString odt = mSessao->dir() + QStringLiteral("/carta.odt");
        using namespace OdtTemplates;
        write(odt, paragraph(QStringLiteral("Prezado(a) ") + mergeField(QStringLiteral("Nome")))
                       + paragraph(mergeField(QStringLiteral("Cidade")) + QStringLiteral(" em ")
                                   + mergeField(QStringLiteral("DataEnvio"))));
        mModelo = TestEnv::readFile(odt);
        QVERIFY(!mModelo.isEmpty());
        gDocumentReport = mServidor.baseUrl() + QStringLiteral("/modelos");
        QDir().mkpath(spool());
        installFakeSpooler(spool());

        // The hooks are global and these lambdas capture this, so they must be reset before the
        // object goes away.
        wForm::Hooks &h = wForm::hooks();
        h.warning = [this](QWidget *, const QString &, const QString &texto) { mAvisos << texto; };
        h.askYesNo = [this](QWidget *, const QString &, const QString &) { return mDesiste; };
        // Each reading moves the clock on by a minute, so a wait measured by it runs out after a
        // few readings without real delay.
        h.clock = [this] { return mAgora = mAgora.addSecs(60); };
        h.openForUser = [this](QWidget *, const QString &, const QString &arquivo, QString *erro) {
            mAbertos << arquivo;
            if (!mAbre)
                *erro = QStringLiteral("não abre");
            return mAbre;
        };
        h.pollIntervalMs = 1;
    }

    void cleanupTestCase()
    {
        // First, because the hooks point into this object; then the frame and the session go in
        // the reverse of the order they were made.
        wForm::resetHooks();
        mFrame.reset();
        mSessao.reset();
        AppTemp::cleanUp();
    }

    void init()
    {
        QVERIFY(executa(QStringLiteral("DELETE FROM HISTORICO_DOACAO")));
        // Only the twelve go back to 'Sim'. Donations 20 to 22 keep 'Não', which is what puts them
        // in the donor's own list.
        QVERIFY(executa(QStringLiteral("UPDATE DOACAO SET ENVIAR_CARTA='Sim' WHERE CODIGO<=12")));
        QVERIFY(executa(QStringLiteral("UPDATE DOACAO SET DATA_BDDS=NULL")));
        // Clears the script of the previous test before the template is offered again; execucao()
        // calls reset() alone to make the template missing.
        mServidor.reset();
        mServidor.script("/modelos/" + frmCarRecLaudo::modelo().toUtf8(),
                         TestEnv::FakeShtServer::status(200, "OK", mModelo));
        OdtTemplates::setPendingPolls(spool(), 0);
        // Both files are removed so that finding one later can only be the work of the current
        // test. The data file's name must also be free for the link made in
        // arquivoDeDadosProtegido().
        QFile::remove(spool() + QStringLiteral("/lp.args"));
        QFile::remove(frmCarRecLaudo::arquivoDados());
        mSessao->caixas.clear();
        mSessao->resposta = QMessageBox::Yes;
        mFrame->durante = {};
        mFrame->baixas = 0;
        mAbertos.clear();
        mAvisos.clear();
        mDesiste = false;
        mAbre = true;
        mAgora = QDateTime::currentDateTime();
        // The program's printer: none chosen, the system's default.
        mFrame->printer.setOutputFormat(QPrinter::PdfFormat);
        mFrame->printer.setOutputFileName(QString());
    }

    void listas_data()
    {
        QTest::addColumn<bool>("doDoador");
        QTest::addColumn<QString>("limite");
        QTest::addColumn<QString>("contagem");
        QTest::addColumn<QStringList>("linhas");
        QTest::addColumn<QString>("mensagem");
        // The leading blank in " 5" is accepted. The count shows the twelve donations awaiting,
        // not the five rows listed.
        QTest::newRow("awaiting, limit 5, lowest numbers first")
            << false << " 5" << "000012"
            << QStringList{"04/01/2026|DOADOR 1001|SÃO CARLOS|SP|Não", "08/01/2026|DOADOR 1002|SÃO CARLOS|SP|Não",
                           "02/01/2026|DOADOR 1003|||Não", "10/01/2026|DOADOR 1004|SÃO CARLOS|SP|Não",
                           "06/01/2026|DOADOR 1005|SÃO CARLOS|SP|Não"}
            << "";
        // Empty, zero and partly numeric limits are refused alike, and the count stays at
        // "000000". The empty row list tells listas() to expect an unchanged grid.
        for (const char *limite : {"", "0", "5x"})
            QTest::addRow("awaiting, limit '%s' refused", limite)
                << false << limite << "000000" << QStringList{} << "O número de registros não pode ser vazio!";
        // Unlike the awaiting list, the donor's list takes an empty limit and then gives one row,
        // number 2003, while still counting the three donations.
        QTest::newRow("donor, empty limit: the highest number")
            << true << "" << "000003" << QStringList{"04/11/2025|MARIA CONCEIÇÃO|SÃO CARLOS|SP|Não"} << "";
        QTest::newRow("donor, limit 2")
            << true << "2" << "000003"
            << QStringList{"04/11/2025|MARIA CONCEIÇÃO|SÃO CARLOS|SP|Não",
                           "05/06/2025|MARIA CONCEIÇÃO|SÃO CARLOS|SP|Não"}
            << "";
    }

    void listas()
    {
        QFETCH(bool, doDoador);
        QFETCH(QString, limite);
        QFETCH(QString, contagem);
        QFETCH(QStringList, linhas);
        QFETCH(QString, mensagem);
        frmCarRecLaudo w;
        w.nrLinhas->setText(limite);
        if (linhas.isEmpty())
            linhas = grade(w); // a refused list leaves the grid as it was
        if (doDoador) {
            w.cboDoador->setBoundText(20);
            w.cmdGerarListaDoador->click();
        } else {
            w.cmdGerarLista->click();
        }
        QCOMPARE(w.lblNrRegistros->text(), contagem);
        QCOMPARE(grade(w), linhas);
        // Checked after refusals as well: the button must be usable again however the click ended.
        QCOMPARE(w.cmdGerarLista->isEnabled(), true);
        if (mensagem.isEmpty()) {
            QVERIFY(mSessao->caixas.isEmpty());
        } else {
            QCOMPARE(mSessao->caixas.size(), 1);
            QCOMPARE(mSessao->caixas[0].text, mensagem);
            QCOMPARE(mSessao->caixas[0].title, QStringLiteral("Carta para Recebimento de Laudo"));
        }
    }

    // The donor box lists every donor who ever gave: read only when the user
    // reaches it; a donor chosen by the program is read alone. The list of
    // letters to print finds its donations by an index.
    void doadoresSobDemanda()
    {
        // The order of steps matters: the box starts empty, then holds the one donor set by the
        // program, then the full list. Completing the list must keep the choice made before it.
        frmCarRecLaudo w;
        QCOMPARE(w.cboDoador->count(), 0);
        QVERIFY(!w.cboDoador->listaCompleta());
        w.cboDoador->setBoundText(20);
        QCOMPARE(w.cboDoador->count(), 1);
        QCOMPARE(w.cboDoador->currentText(), QStringLiteral("MARIA CONCEIÇÃO"));
        w.cboDoador->completaLista();
        QCOMPARE(w.cboDoador->count(),
                 valor(QStringLiteral("SELECT COUNT(DISTINCT DOADOR) FROM DOACAO WHERE ENVIAR_CARTA='Não'")).toInt());
        QCOMPARE(w.cboDoador->BoundText().toInt(), 20);
        // Reads Firebird's system tables. Position 0 is the first column of an index, the only
        // place from which a search on ENVIAR_CARTA alone can use it; exactly one such index is
        // expected.
        QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM RDB$INDICES I JOIN RDB$INDEX_SEGMENTS S ON "
                                      "S.RDB$INDEX_NAME=I.RDB$INDEX_NAME WHERE I.RDB$RELATION_NAME='DOACAO' AND "
                                      "S.RDB$FIELD_NAME='ENVIAR_CARTA' AND S.RDB$FIELD_POSITION=0"))
                     .toInt(),
                 1);
    }

    void doadorSemEscolha()
    {
        frmCarRecLaudo w;
        w.cmdGerarListaDoador->click();
        QCOMPARE(mSessao->caixas.size(), 1);
        QCOMPARE(mSessao->caixas[0].text, QStringLiteral("Favor escolher um doador na lista acima!"));
        QCOMPARE(w.lblNrRegistros->text(), QStringLiteral("000000"));
    }

    void execucao_data()
    {
        // caso names the trouble execucao() brings about; an empty one is a normal run. grava is
        // whether the letters must be recorded, true only for the print that completes.
        QTest::addColumn<QString>("caso");
        QTest::addColumn<bool>("imprime");
        QTest::addColumn<bool>("grava");
        QTest::newRow("printed") << "" << true << true;
        // A preview is no letter sent: nothing recorded, the marks stay.
        QTest::newRow("shown") << "" << false << false;
        QTest::newRow("template missing on the server") << "sem modelo" << true << false;
        QTest::newRow("print given up") << "desiste" << true << false;
        QTest::newRow("word processor does not open") << "nao abre" << false << false;
        QTest::newRow("copies not a number") << "copias" << false << false;
    }

    void execucao()
    {
        QFETCH(QString, caso);
        QFETCH(bool, imprime);
        QFETCH(bool, grava);
        if (caso == QLatin1String("sem modelo"))
            mServidor.reset();
        if (caso == QLatin1String("desiste")) {
            // Keeps the job pending for 1000 polls, so the run is still waiting when it asks and
            // the hook answers that the user gives up.
            OdtTemplates::setPendingPolls(spool(), 1000);
            mDesiste = true;
        }
        mAbre = caso != QLatin1String("nao abre");
        // Another window writes on the shared connection, on a donation being
        // printed, while the run waits.
        mFrame->durante = [this] {
            // Firebird refuses or holds back a second write to a row with an uncommitted change,
            // so this succeeds only if the run has not yet written donation 4 at the time of the
            // download.
            QVERIFY(mSessao->db().Execute(QStringLiteral("UPDATE DOACAO SET DATA_BDDS='2026-12-01' WHERE CODIGO=4")));
        };
        frmCarRecLaudo w;
        w.nrLinhas->setText(QStringLiteral("5"));
        if (caso == QLatin1String("copias"))
            w.nrCopias->setText(QStringLiteral("duas"));
        w.cmdGerarLista->click();
        w.axgLista->setTextMatrix(1, 8, QStringLiteral("Sim"));
        w.axgLista->setTextMatrix(3, 8, QStringLiteral("Sim"));
        // Taken after marking, so the later comparison covers the marks too: the run leaves the
        // grid alone, even after a successful print.
        const QStringList antes = grade(w);

        w.Imprimir(imprime);

        // A print asks to confirm, and says nothing more; a preview marks
        // nothing and asks nothing.
        QVERIFY2(mSessao->caixas.size() == (imprime ? 1 : 0), qPrintable(caixas()));
        if (imprime) {
            QCOMPARE(mSessao->caixas[0].icon, QMessageBox::Question);
            // It says what the print marks: the rows marked "Sim", not every one listed.
            QCOMPARE(mSessao->caixas[0].text, kConfirma);
        }
        // Row 1 is number 1001, donation 4, and row 3 is number 1003, donation 2; gravado() sorts
        // by donation, hence 2 before 4.
        QCOMPARE(gravado(), grava ? QStringLiteral("2/0,4/0;2,4") : QStringLiteral(";"));
        QCOMPARE(grade(w), antes);
        if (caso != QLatin1String("copias")) {
            QCOMPARE(mFrame->baixas, 1);
            // The other window's date must outlive the run, both when the run records the same
            // donation and when it records nothing.
            QCOMPARE(valor(QStringLiteral("SELECT DATA_BDDS FROM DOACAO WHERE CODIGO=4")).toDate(),
                     QDate(2026, 12, 1));
        }
        const QString modeloBaixado = QDir(AppTemp::folder()).filePath(frmCarRecLaudo::modelo());
        // The donors' data is gone once the merge read it, whatever happened.
        QVERIFY(!QFile::exists(frmCarRecLaudo::arquivoDados()));
        if (caso.isEmpty()) {
            QCOMPARE(mAvisos, QStringList());
            // Nothing holds the template once the run is over.
            QVERIFY(!QFile::exists(modeloBaixado));
            if (imprime) {
                QString texto;
                TestEnv::run(QStringLiteral("pdftotext"),
                             {QStringLiteral("-layout"), spool() + QStringLiteral("/printed.pdf"), QStringLiteral("-")},
                             &texto);
                QVERIFY2(texto.contains(QStringLiteral("Prezado(a) DOADOR 1001")), qPrintable(texto));
                QVERIFY2(texto.contains(QStringLiteral("Prezado(a) DOADOR 1003")), qPrintable(texto));
                QVERIFY(!texto.contains(QStringLiteral("DOADOR 1002")));
                // The form's own default of two copies reaches the spooler as an option, since the
                // test never fills nrCopias.
                const QStringList args = OdtTemplates::lines(spool() + QStringLiteral("/lp.args"));
                QVERIFY2(args.mid(0, 4) == (QStringList{"-n", "2", "-o", "collate=true"}), qPrintable(args.join(' ')));
            } else {
                QCOMPARE(mAbertos.size(), 1);
            }
        }
        // A preview that cannot show the letters says why.
        if (caso == QLatin1String("nao abre"))
            QCOMPARE(mAvisos, QStringList{QStringLiteral("Ocorreu erro ao imprimir a mala direta!\n"
                                                         "Não foi possível mostrar o documento: não abre")});
    }

    /** The letters go where the program's printer was set: to a PDF file
     *  chosen, without the spooler. */
    void cartasNoArquivoEscolhido()
    {
        const QString escolhido = mSessao->dir() + QStringLiteral("/cartas.pdf");
        mFrame->imprimeEm(escolhido);
        frmCarRecLaudo w;
        marcaDuasCartas(w);
        w.Imprimir(true);
        QVERIFY2(mSessao->caixas.size() == 1, qPrintable(caixas()));
        QCOMPARE(mAvisos, QStringList());
        // init() removed this file, so its absence shows the spooler was not called. The two
        // copies therefore have to be in the PDF itself.
        QVERIFY(!QFile::exists(spool() + QStringLiteral("/lp.args")));
        QString texto;
        TestEnv::run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), escolhido, QStringLiteral("-")}, &texto);
        // Both letters in each of the two copies asked for.
        QCOMPARE(texto.count(QStringLiteral("Prezado(a) DOADOR 1001")), 2);
        QCOMPARE(texto.count(QStringLiteral("Prezado(a) DOADOR 1003")), 2);
        QCOMPARE(gravado(), QStringLiteral("2/0,4/0;2,4"));
    }

    void semMarca_data()
    {
        QTest::addColumn<bool>("comLista");
        QTest::newRow("no list") << false;
        QTest::newRow("list, no row marked") << true;
    }

    void semMarca()
    {
        QFETCH(bool, comLista);
        frmCarRecLaudo w;
        if (comLista) {
            w.nrLinhas->setText(QStringLiteral("12"));
            w.cmdGerarLista->click();
            QCOMPARE(w.axgLista->rows(), 12);
        }
        w.Imprimir(true);
        // The confirmation comes first, even with nothing marked or no list at all; the notice is
        // the second box.
        QCOMPARE(mSessao->caixas.size(), 2);
        QCOMPARE(mSessao->caixas[1].icon, QMessageBox::Information);
        QCOMPARE(mSessao->caixas[1].text, kVazio);
        QCOMPARE(gravado(), QStringLiteral(";"));
        QCOMPARE(mFrame->baixas, 0);
        QVERIFY(!QFile::exists(frmCarRecLaudo::arquivoDados()));
    }

    void recusaConfirmacao()
    {
        mSessao->resposta = QMessageBox::No;
        frmCarRecLaudo w;
        w.nrLinhas->setText(QStringLiteral("5"));
        w.cmdGerarLista->click();
        // Marks the five rows, so the refusal is the only thing that can stop the run.
        w.cmdSimNao->click();
        w.Imprimir(true);
        QCOMPARE(mSessao->caixas.size(), 1);
        QCOMPARE(gravado(), QStringLiteral(";"));
        QCOMPARE(mFrame->baixas, 0);
    }

    void arquivoDeDados()
    {
        frmCarRecLaudo w;
        w.cboDoador->setBoundText(20);
        w.nrLinhas->setText(QStringLiteral("2"));
        w.cmdGerarListaDoador->click();
        w.cmdSimNao->click();
        QCOMPARE(w.cmdSimNao->text(), QStringLiteral("Marcar todos com \"Não\""));
        // Read while the run waits for the template, before the merge.
        QByteArray conteudo;
        // The file exists only during the run, so its bytes are copied at the download; after
        // Imprimir() there would be nothing to read.
        mFrame->durante = [&conteudo] { conteudo = TestEnv::readFile(frmCarRecLaudo::arquivoDados()); };
        w.Imprimir(false);
        QCOMPARE(mAbertos.size(), 1);
        const QByteArray hoje = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")).toLatin1();
        // The bytes are Latin-1, one per accented letter, such as \xc3 for Ã. The state is written
        // out as SÃO PAULO here, while the grid shows SP.
        const QByteArray linha = "MARIA CONCEI\xc7\xc3O\tRua S\xe3o Jo\xe3o, 10\tJardim Ip\xea Sul\t13560-000\t"
                                 "S\xc3O CARLOS\tS\xc3O PAULO\tFeminino\t";
        // Each letter is signed by the unit: its name, address and phone.
        const QByteArray unidade = "\tHemocentro de S\xe3o Carlos\tRua Episcopal, 1 - CEP 13560-000 - S\xc3O CARLOS - SP\t"
                                   "(16)-3333-4444";
        // One header and one line per letter, twelve tab-separated fields each, with CRLF endings.
        // The unit's street, postcode, city and state are joined into a single field. The order
        // follows the grid: 04/11/2025 before 05/06/2025.
        QCOMPARE(conteudo,
                 QByteArray("Nome\tEndere\xe7o\tBairro\tCEP\tCidade\tEstado\tSexo\tDataDoa\xe7\xe3o\tDataEnvio\t"
                            "UNIDADE\tUNIDADE_ENDERECO\tUNIDADE_TELEFONE\r\n")
                     + linha + "04/11/2025\t" + hoje + unidade + "\r\n" + linha + "05/06/2025\t" + hoje + unidade
                     + "\r\n");
        QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM HISTORICO_DOACAO WHERE HISTORICO=11 AND DOACAO IN (21, 22)"))
                     .toInt(),
                 0);
    }

    /** The donors' data file: in the program's private folder, readable by
     *  its owner only while the merge needs it, written over no link planted
     *  at its name, and gone once the merge read it. */
    void arquivoDeDadosProtegido_data()
    {
        QTest::addColumn<bool>("imprime");
        QTest::newRow("printed") << true;
        QTest::newRow("shown") << false;
    }

    void arquivoDeDadosProtegido()
    {
        QFETCH(bool, imprime);
        const QString dados = frmCarRecLaudo::arquivoDados();
        QCOMPARE(QFileInfo(dados).absolutePath(), QFileInfo(AppTemp::folder()).absoluteFilePath());
        QCOMPARE(QFileInfo(AppTemp::folder()).permissions() & (QFile::ReadOther | QFile::ReadGroup),
                 QFileDevice::Permissions());
        const QString vitima = mSessao->dir() + QStringLiteral("/vitima.txt");
        QFile::remove(vitima);
        TestEnv::writeFile(vitima, "intocado");
        // Puts a link at the data file's name, pointing to vitima.txt. Writing through it would
        // replace "intocado", which is checked after the run.
        QVERIFY(QFile::link(vitima, dados));

        QFileDevice::Permissions permissoes;
        bool existia = false;
        // Looked at during the download, while the data file is in place: it must be a regular
        // file that took the link's place.
        mFrame->durante = [&] {
            existia = QFileInfo(dados).isFile() && !QFileInfo(dados).isSymLink();
            permissoes = QFileInfo(dados).permissions();
        };
        frmCarRecLaudo w;
        w.nrLinhas->setText(QStringLiteral("2"));
        w.cmdGerarLista->click();
        w.cmdSimNao->click();
        w.Imprimir(imprime);
        QVERIFY2(existia, qPrintable(caixas()));
        // Masks out the owner's read and write bits, plus the User bits, which describe the same
        // rights for the current user; anything left over is a right too many.
        QCOMPARE(permissoes & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
                 QFileDevice::Permissions());
        QCOMPARE(TestEnv::readFile(vitima), QByteArray("intocado"));
        // exists() follows links, so the second test is needed to notice a link whose target is
        // gone.
        QVERIFY(!QFileInfo::exists(dados) && !QFileInfo(dados).isSymLink());
        QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM HISTORICO_DOACAO WHERE HISTORICO=11")).toInt(),
                 imprime ? 2 : 0);
    }

    /** Letters out, their record refused: the user is told how many went
     *  out and that the donations stay marked. */
    void registroFalhaDepoisDaImpressao()
    {
        QVERIFY(executa(QStringLiteral("CREATE EXCEPTION EX_TESTE_CARTA 'registro recusado'")));
        // Only history rows of kind 11, the letters, are refused, and only at the insert, so the
        // printing itself goes through first.
        QVERIFY(executa(QStringLiteral("CREATE TRIGGER TESTE_CARTA FOR HISTORICO_DOACAO BEFORE INSERT AS BEGIN "
                                       "IF (NEW.HISTORICO=11) THEN EXCEPTION EX_TESTE_CARTA; END")));
        // Runs also when a check fails, since QVERIFY and QCOMPARE return early; a trigger left
        // behind would break the later tests. The trigger goes first because it depends on the
        // exception.
        const auto limpa = qScopeGuard([this] {
            executa(QStringLiteral("DROP TRIGGER TESTE_CARTA"));
            executa(QStringLiteral("DROP EXCEPTION EX_TESTE_CARTA"));
        });
        frmCarRecLaudo w;
        marcaDuasCartas(w);
        w.Imprimir(true);
        // Only the history insert is refused, yet the donations must still be awaiting as well:
        // the two writes stand or fall together.
        QCOMPARE(gravado(), QStringLiteral(";"));
        QVERIFY2(mSessao->caixas.size() == 2, qPrintable(caixas()));
        const QString aviso = mSessao->caixas[1].text;
        QVERIFY2(aviso.startsWith(QStringLiteral("2 carta(s) emitida(s), mas não foi possível registrar o envio!")),
                 qPrintable(aviso));
        QVERIFY2(aviso.contains(QStringLiteral("continuam marcadas")), qPrintable(aviso));
    }
};

QTEST_MAIN(tst_frmCarRecLaudo)
#include "tst_frmCarRecLaudo.moc"
