/*
 * Renders the transfusion printouts to PDF and checks what can be read back from the files.
 * paginas() is the common path: it builds a report for one document, exports it, turns it into
 * text and splits that into pages; codigos() then decodes the barcodes of the file it left. The
 * data is seeded once in initTestCase() and shared, so the expected counts rest on the same eight
 * bags of document 800. The choosers and editors that would wait for a user are replaced through
 * the static hooks editaSorologia and exibeModal.
 */
#include "transfusion/ImpressaoTransfusao.h"
#include "transfusion/frmTraBolsa.h"
#include "session/Permissao.h"

#include "platform/db/DbConnection.h"
#include "platform/report/Report.h"
#include "session/RunState.h"

#include "tests/support/LeiturasBanco.h"
#include "tests/support/ProximoModal.h"
#include "tests/support/RegisterDriver.h"
#include "tests/transfusion/FixtureTransfusao.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTimer>
#include <QTemporaryDir>
#include <QTest>

using TestEnv::SessaoDeTeste;

/** The transfusion printouts of one document rendered to PDF and read back:
 *  the request without physician or health plan, the transfusion labels of a
 *  uniform and a mixed pool, the pool labels' expiry and barcodes, and the
 *  processed-bag labels of two autologous donations and a haemolysin. */
class tst_ImpressaoTransfusao : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void pedidoSemMedico();
    void etiquetasDePool_data();
    void etiquetasDePool();
    void etiquetasDePoolValidadeECodigo();
    void beneficiadas();
    void semDados();
    void comandoDaJanela_data();
    void comandoDaJanela();
    void beneficiadasLeSoODocumento();

private:
    /** The barcodes of the last PDF, decoded, sorted. */
    QStringList codigos();
    /** The PDF text of printout escolha of document 800, page by page. */
    QStringList paginas(int escolha, int documento = 800);
    // Written by paginas() and read by codigos(), so a case has to call paginas() for the printout
    // it means before it asks for the barcodes.
    QString mPdf;
    std::unique_ptr<SessaoDeTeste> mSessao;
    QTemporaryDir mDir;
};

void tst_ImpressaoTransfusao::initTestCase()
{
    mSessao = std::make_unique<SessaoDeTeste>();
    QVERIFY(FixtureTransfusao::semeia(mSessao->db()));
    QString erro;
    // The two validity settings feed the expected dates: 4 hours for a pool, and 24 hours for a
    // processed bag. Bag 3001 of donation 30 gives the document a second autologous donation
    // beside the one of bag 501.
    QVERIFY2(TestEnv::semeia(mSessao->db(), {
             "UPDATE CONFIGURACAO SET RAZAO_SOCIAL='HEMOCENTRO SA', SOROLOGIA_BOLSA='HIV, HCV', VALIDADE_POOL=4, "
             "VALIDADE_BENEFICIAMENTO=24 WHERE SISTEMA=1",
             "UPDATE RECEPTOR SET TIPO_SANGUINEO=21 WHERE CODIGO=71",
             // A second autologous donation, released (recorded whole with its results).
             "INSERT INTO DOACAO (CODIGO, DOADOR, NUMERO, DATA, FASE, CATEGORIA, CAUSA_REJEICAO, RECEPTOR, "
             "TIPO_SANGUINEO, DIGITADOR, SOROLOGIA_CONFERENTE) VALUES (30, 1, 30, '2024-06-05', 'Encerrada', "
             "'AU - Autóloga', 3, 71, 11, 5, 6)",
             "INSERT INTO COLETA (DOACAO, ETIQUETA_BOLSA) VALUES (30, '30000000011')",
             "INSERT INTO BOLSA_ESTOQUE (CODIGO, DOACAO, COMPONENTE_SANGUINEO, VOLUME, VENCIMENTO, CONFERENCIA1, "
             "CONFERENCIA2) VALUES (3001, 30, 2, 250, '2024-07-01', 5, 6)",
             "INSERT INTO EXAME (CODIGO, ORDEM, DESCRICAO, LEGENDA_LAUDO, SITUACAO) VALUES (90, 90, 'HEMOLISINA', "
             "'HEMOLISINAS', 'Ativo')",
             TestEnv::resultadosDigitados}, &erro),
             qPrintable(erro));
    // A positive haemolysin on donation 20, typed and conferred again; donation
    // 3's serology conferred: each bag of the document released.
    QVERIFY2(TestEnv::gravaAssinada(mSessao->db(), 20, [this] {
                 return mSessao->executa(QStringLiteral("INSERT INTO SOROLOGIA_REAGENTE (CODIGO, DOACAO, EXAME, "
                                                        "RESULTADO) VALUES (90, 20, 90, 'POS')"));
             }, &erro),
             qPrintable(erro));
    QVERIFY(mSessao->executa(QStringLiteral("UPDATE DOACAO SET SOROLOGIA_CONFERENTE=6 WHERE CODIGO=3")));
    // Document 800 gets four single bags, 2001, 501, 3001 and 1101, and two pools of two bags
    // each. The first three single bags have a processing text, 1101 has none and the pool rows
    // have an empty one; the label counts of the cases follow from this. Document 801 gets no
    // bags, which is what semDados needs.
    for (const char *sql : {
             // Document 800: no physician, health plan or antibodies.
             "INSERT INTO BOLSA_MOVIMENTO (CODIGO, DESTINO, SISTEMA, RESERVA, DATA, RECEPTOR, AGENCIA, RESPONSAVEL) "
             "VALUES (800, 1, 1, 0, '2024-06-10', 71, 1, 5)",
             "INSERT INTO BOLSA_MOVIMENTO_BOLSA_ESTOQUE (BOLSA_MOVIMENTO, BOLSA_ESTOQUE, BENEFICIAMENTO, "
             "DATA_HORA_BENEFICIAMENTO) VALUES (800, 2001, 'Irradiada', '2024-06-10 09:00')",
             "INSERT INTO BOLSA_MOVIMENTO_BOLSA_ESTOQUE (BOLSA_MOVIMENTO, BOLSA_ESTOQUE, BENEFICIAMENTO, "
             "DATA_HORA_BENEFICIAMENTO) VALUES (800, 501, 'Irradiada', '2024-06-10 09:00')",
             "INSERT INTO BOLSA_MOVIMENTO_BOLSA_ESTOQUE (BOLSA_MOVIMENTO, BOLSA_ESTOQUE, BENEFICIAMENTO, "
             "DATA_HORA_BENEFICIAMENTO) VALUES (800, 3001, 'Irradiada', '2024-06-10 09:00')",
             "INSERT INTO BOLSA_MOVIMENTO_BOLSA_ESTOQUE (BOLSA_MOVIMENTO, BOLSA_ESTOQUE) VALUES (800, 1101)",
             // Pool 7000001 mixes AB+ and O+ plasma; pool 7000002 holds two O+ bags.
             "INSERT INTO BOLSA_MOVIMENTO_BOLSA_ESTOQUE (BOLSA_MOVIMENTO, BOLSA_ESTOQUE, POOL, VOLUME_FINAL, "
             "DATA_HORA_POOL, BENEFICIAMENTO) VALUES (800, 2201, 7000001, 400, '2024-06-10 08:00', '')",
             "INSERT INTO BOLSA_MOVIMENTO_BOLSA_ESTOQUE (BOLSA_MOVIMENTO, BOLSA_ESTOQUE, POOL, VOLUME_FINAL, "
             "DATA_HORA_POOL, BENEFICIAMENTO) VALUES (800, 902, 7000001, 400, '2024-06-10 08:00', '')",
             "INSERT INTO BOLSA_MOVIMENTO_BOLSA_ESTOQUE (BOLSA_MOVIMENTO, BOLSA_ESTOQUE, POOL, VOLUME_FINAL, "
             "DATA_HORA_POOL, BENEFICIAMENTO) VALUES (800, 101, 7000002, 300, '2024-06-10 10:30', '')",
             "INSERT INTO BOLSA_MOVIMENTO_BOLSA_ESTOQUE (BOLSA_MOVIMENTO, BOLSA_ESTOQUE, POOL, VOLUME_FINAL, "
             "DATA_HORA_POOL, BENEFICIAMENTO) VALUES (800, 301, 7000002, 300, '2024-06-10 10:30', '')",
             "INSERT INTO BOLSA_MOVIMENTO (CODIGO, DESTINO, SISTEMA, RESERVA, DATA, RECEPTOR, AGENCIA) "
             "VALUES (801, 1, 1, 0, '2024-06-10', 71, 1)",
         })
        QVERIFY2(mSessao->executa(QString::fromUtf8(sql)), sql);
    gUsuarioNome = QStringLiteral("Administrador");
}

void tst_ImpressaoTransfusao::cleanupTestCase()
{
    mSessao.reset();
}

// A failure to build or export is written as a warning and gives an empty list, so a caller
// notices it by the number of pages. The file is named after the choice, and printing the same
// choice again replaces it.
QStringList tst_ImpressaoTransfusao::paginas(int escolha, int documento)
{
    ImpressaoTransfusao impressao(mSessao->db(), documento, nullptr);
    Report r;
    if (!impressao.monta(escolha, r)) {
        qWarning() << impressao.msgErro();
        return {};
    }
    mPdf = mDir.filePath(QStringLiteral("p%1.pdf").arg(escolha));
    if (!r.exportPdf(mPdf)) {
        qWarning() << r.errorString();
        return {};
    }
    QString texto;
    // The -layout option keeps a caption and its value on the same line, which the patterns for
    // "Grupo bolsa:" and "Rh bolsa:" depend on.
    TestEnv::run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), mPdf, QStringLiteral("-")}, &texto);
    QStringList lidas;
    // pdftotext ends each page with a form feed, the last one too, so the split leaves an empty
    // piece at the end; blank pieces are skipped to keep the size equal to the number of printed
    // pages.
    for (const QString &p : texto.split(QLatin1Char('\f')))
        if (!p.trimmed().isEmpty())
            lidas << p;
    return lidas;
}

void tst_ImpressaoTransfusao::pedidoSemMedico()
{
    // The pages are joined because it does not matter on which of them a bag is printed.
    const QString texto = paginas(ImpressaoTransfusao::Pedido).join('\n');
    // Every bag of the document is on the request, the received one with its
    // own label.
    for (const char *esperado : {"RECEPTOR UM", "20000000011", "10000000055", "30000000011", "99999999999",
                                 "20000000033", "10000000011", "(Pool:7000002)",
                                 "sorologia negativa para: HIV, HCV"})
        QVERIFY2(texto.contains(QString::fromUtf8(esperado)), qPrintable(QString::fromUtf8(esperado) + '\n' + texto));
}

void tst_ImpressaoTransfusao::etiquetasDePool_data()
{
    QTest::addColumn<QString>("pool");
    QTest::addColumn<QString>("grupo");
    QTest::addColumn<QString>("fator");
    // Pool 7000001 holds plasma of AB+ and O+, so its label cannot name one type and carries the
    // fixed texts for mixed pools. Both bags of 7000002 are O+, and that type is printed.
    QTest::newRow("tipos diferentes") << "7000001" << ImpressaoTransfusao::GrupoMisto << ImpressaoTransfusao::FatorMisto;
    QTest::newRow("um tipo") << "7000002" << "O" << "Positivo";
}

void tst_ImpressaoTransfusao::etiquetasDePool()
{
    QFETCH(QString, pool);
    QFETCH(QString, grupo);
    QFETCH(QString, fator);
    const QStringList todas = paginas(ImpressaoTransfusao::EtiquetaTransfusao);
    // Four single bags and two pools: one label each.
    QCOMPARE(todas.size(), 6);
    QStringList dele;
    for (const QString &p : todas)
        if (p.contains(pool))
            dele << p;
    // A pool gets one label and not one per bag, so its number must be found on exactly one page.
    QCOMPARE(dele.size(), 1);
    QVERIFY2(dele[0].contains(QStringLiteral("POOL DE")), qPrintable(dele[0]));
    // The expected group is placed in the pattern as it is, so it must hold no characters special
    // to patterns and must end in a letter or digit for the closing \b to match. That \b keeps the
    // group O from being satisfied by a longer word that begins with O.
    QVERIFY2(dele[0].contains(QRegularExpression(QStringLiteral("Grupo bolsa:\\s+") + grupo + QStringLiteral("\\b"))),
             qPrintable(dele[0]));
    QVERIFY2(dele[0].contains(QRegularExpression(QStringLiteral("Rh bolsa:\\s+") + fator)), qPrintable(dele[0]));
}

void tst_ImpressaoTransfusao::etiquetasDePoolValidadeECodigo()
{
    const QStringList todas = paginas(ImpressaoTransfusao::EtiquetaPool);
    QCOMPARE(todas.size(), 2);
    const QString texto = todas.join('\n');
    // Preparation plus four hours.
    QVERIFY2(texto.contains(QStringLiteral("10/06/2024 12:00")), qPrintable(texto));
    QVERIFY2(texto.contains(QStringLiteral("10/06/2024 14:30")), qPrintable(texto));
    QVERIFY2(texto.contains(QStringLiteral(" 10000000011[O +]")), qPrintable(texto));
    // The barcodes read back as the pool numbers.
    QCOMPARE(codigos(), (QStringList{QStringLiteral("7000001"), QStringLiteral("7000002")}));
}

QStringList tst_ImpressaoTransfusao::codigos()
{
    QStringList lidas = TestEnv::codigosDeBarras(mPdf);
    // Sorted so that the comparison does not depend on the order in which the decoder finds the
    // codes. It is a text order: "000501" comes before "10000000055".
    lidas.sort();
    return lidas;
}

void tst_ImpressaoTransfusao::beneficiadas()
{
    QStringList pedidos;
    // Takes the place of the editor that would ask the user for the serology text. The answers are
    // numbered by the requests so far, which lets the case see on the finished labels which answer
    // went where.
    ImpressaoTransfusao::editaSorologia = [&](QWidget *, const QString &texto) {
        pedidos << texto;
        return QStringLiteral("SOROLOGIA EDITADA %1").arg(pedidos.size());
    };
    const QStringList todas = paginas(ImpressaoTransfusao::EtiquetaBeneficiada);
    // Own bags with a processing text only: the received bag and the pools have none.
    QCOMPARE(todas.size(), 3);
    // In the order the bags were entered in the document.
    QStringList ordem;
    // The outer loop follows the pages and the inner one the labels, so the list shows the
    // printing order, not the order in which the labels are named here.
    for (const QString &p : todas)
        for (const char *etiqueta : {"20000000011", "10000000055", "30000000011"})
            if (p.contains(QLatin1String(etiqueta)))
                ordem << QLatin1String(etiqueta);
    QCOMPARE(ordem, (QStringList{QStringLiteral("20000000011"), QStringLiteral("10000000055"),
                                 QStringLiteral("30000000011")}));
    // Each autologous donation is asked for its own text.
    QCOMPARE(pedidos.size(), 2);
    QString autologa5, autologa30, homologa;
    for (const QString &p : todas) {
        if (p.contains(QStringLiteral("10000000055")))
            autologa5 = p;
        else if (p.contains(QStringLiteral("30000000011")))
            autologa30 = p;
        else
            homologa = p;
    }
    QVERIFY2(autologa5.contains(QStringLiteral("SOROLOGIA EDITADA")), qPrintable(autologa5));
    QVERIFY2(autologa30.contains(QStringLiteral("SOROLOGIA EDITADA")), qPrintable(autologa30));
    // Exactly one of the two labels may carry the first answer. If one answer were used for both
    // donations, both sides would be equal and the check would fail.
    QVERIFY(autologa5.contains(QStringLiteral("EDITADA 1")) != autologa30.contains(QStringLiteral("EDITADA 1")));
    // Comes from the positive haemolysin that initTestCase() recorded on donation 20. The
    // remaining page is the label of bag 2001, the one whose donation is not autologous and for
    // which no text was asked.
    QVERIFY2(homologa.contains(QStringLiteral("Hemol +")), qPrintable(homologa));
    QVERIFY2(homologa.contains(QStringLiteral("(Irradiada)")), qPrintable(homologa));
    // Processing time plus 24 hours.
    QVERIFY2(homologa.contains(QStringLiteral("11/06/2024")), qPrintable(homologa));
    // Label numbers and component codes (six digits) read back.
    QCOMPARE(codigos(),
             (QStringList{QStringLiteral("000501"), QStringLiteral("002001"), QStringLiteral("003001"),
                          QStringLiteral("10000000055"), QStringLiteral("20000000011"), QStringLiteral("30000000011")}));
}

// Document 801 exists but has no bags. Each of the choices 1 to 4 has to be refused with the same
// message, and the object can be asked again after a refusal.
void tst_ImpressaoTransfusao::semDados()
{
    ImpressaoTransfusao impressao(mSessao->db(), 801, nullptr);
    for (int escolha = 1; escolha <= 4; ++escolha) {
        Report r;
        QVERIFY(!impressao.monta(escolha, r));
        QCOMPARE(impressao.msgErro(), QStringLiteral("Não existem dados para serem apresentados!"));
    }
}

void tst_ImpressaoTransfusao::comandoDaJanela_data()
{
    QTest::addColumn<int>("opcao"); // -1 cancels the chooser
    QTest::addColumn<QString>("titulo");
    QTest::newRow("cancelado") << -1 << "";
    QTest::newRow("pedido") << 0 << "PEDIDO DE TRANSFUSÕES SANGUÍNEAS";
    // Option numbers are positions in optImprimir and start at 0, while monta() takes choices from
    // 1. The asterisk asks just that a preview opens, whatever its title; an empty title means
    // that none may open.
    QTest::newRow("etiquetas de pool") << 2 << "*";
}

// Follows the window's print command from the chooser to the preview without a user. The chooser
// is answered through exibeModal, and the preview, which would hold Imprimir() until it is closed,
// is answered by the ProximoModal set up beforehand.
void tst_ImpressaoTransfusao::comandoDaJanela()
{
    QFETCH(int, opcao);
    QFETCH(QString, titulo);
    gPermissao = std::make_unique<Permissao>();
    gPermissao->Add(QStringLiteral("Transfusão"), true, true, true, true, true, frmTraBolsa::Chave);
    frmTraBolsa janela;
    janela.CarregaDados(800, -1);
    // Gets the chooser instead of having it run with exec(), and clicks its buttons directly. For
    // a print it must first check the option, because the button acts on the one that is chosen.
    frmTraBolsa::exibeModal = [&](QDialog &d) {
        auto &dlg = static_cast<frmImpTransfusao &>(d);
        if (opcao < 0) {
            dlg.cmdCancelar->click();
            return;
        }
        dlg.optImprimir[size_t(opcao)]->setChecked(true);
        dlg.cmdImprimir->click();
    };
    QString mostrado;
    bool abriu = false;
    // Has to exist before Imprimir() is called, as its function runs while that call is waiting.
    // It notes the title and closes the preview so that the call can return; if nothing modal
    // opens, abriu stays false.
    const ProximoModal aoAbrir([&] {
        if (auto *viewer = QApplication::activeModalWidget()) {
            abriu = true;
            mostrado = viewer->windowTitle();
            viewer->close();
        }
    });
    janela.Imprimir(false);
    // The hook is static and the function set above refers to variables of this case, so the
    // normal exec() is put back before the comparisons, which leave the function when they fail.
    frmTraBolsa::exibeModal = [](QDialog &dlg) { dlg.exec(); };
    gPermissao.reset();
    QCOMPARE(abriu, !titulo.isEmpty());
    if (titulo != QLatin1String("*"))
        QCOMPARE(mostrado, titulo);
}

// The processed-bag labels read the document's rows, not every bag
// movement: pages fetched do not grow with the movements of other documents.
// Last: the many rows stay for the rest of the run.
void tst_ImpressaoTransfusao::beneficiadasLeSoODocumento()
{
    // Returns the text unchanged, so no editor opens and the measured work is the same both times.
    ImpressaoTransfusao::editaSorologia = [](QWidget *, const QString &texto) { return texto; };
    // Counts the pages read while one set of labels is built. The counter is made right before
    // monta(), after the printing object, so that just the building is measured; a failed build
    // gives -1.
    const auto custo = [this] {
        ImpressaoTransfusao impressao(mSessao->db(), 800, nullptr);
        Report r;
        LeiturasBanco leituras(mSessao->db());
        if (!impressao.monta(ImpressaoTransfusao::EtiquetaBeneficiada, r)) {
            qWarning() << impressao.msgErro();
            return qint64(-1);
        }
        return leituras.paginas();
    };
    const qint64 antes = medeDepoisDoPreparo(custo);
    // Rules out the -1 of a failed build and also a count of 0, with which the later comparison
    // would say nothing.
    QVERIFY(antes > 0);
    QString erro;
    QVERIFY2(muitasLinhasDeMovimento(mSessao->db(), 21, 100000, 12000, 10, &erro), qPrintable(erro));
    const qint64 depois = medeDepoisDoPreparo(custo);
    // The growth is limited, not the total: a few pages more are allowed, as larger tables can
    // cost some extra reads even when rows are found directly. Reading through all the added rows
    // would go far beyond 30.
    QVERIFY2(depois - antes < 30, qPrintable(QStringLiteral("%1 -> %2").arg(antes).arg(depois)));
}

QTEST_MAIN(tst_ImpressaoTransfusao)
#include "tst_ImpressaoTransfusao.moc"
