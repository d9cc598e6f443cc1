/*
 * Drives the print commands with a PDF path that cannot be opened, and checks the box shown and
 * the donation's history count for each. initTestCase builds the database, the frame and the road,
 * takes one bag to release while the path is still good, and then swaps in the bad path. The data
 * rows run in order on that same bag and donation, with imprime opening a fresh window or calling
 * the label function for each command. The last row uses up the bag, so the order of the rows
 * matters.
 */
#include "tests/support/EstradaJanelas.h"

#include "donation/frmDoacao.h"
#include "production/frmColeta.h"
#include "production/frmProcessamento.h"
#include "release/EtiquetaBolsa.h"
#include "transfusion/ImpressaoTransfusao.h"
#include "transfusion/frmTraBolsa.h"

#include "controls/DataCombo.h"
#include "platform/db/DbConnection.h"
#include "session/Mensagens.h"
#include "session/Permissao.h"
#include "session/RunState.h"
#include "tests/release/FakeFrame.h"
#include "tests/support/CaixasRespondidas.h"
#include "tests/support/ShtAmbiente.h"

#include <QFile>
#include <QPushButton>
#include <QTest>

/** A print the printer does not take is told, once, with the warning icon
 *  and what to check, and nothing is recorded as printed: every print
 *  command of the road's windows, with the frame's printer a PDF file in a
 *  folder that does not exist (its painter cannot begin). */
class tst_ImpressoraRecusada : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void avisaENaoRegistra_data();
    void avisaENaoRegistra();

private:
    void imprime(const QString &comando);
    // Counts the donation's rows whatever their kind, so a record of another sort added by a print
    // shows too.
    int registros()
    {
        return mAmb.valor(QStringLiteral("SELECT COUNT(*) FROM HISTORICO_DOACAO WHERE DOACAO=?"), {mDoacao}).toInt();
    }

    // mEstrada is built on this database and on *mFrame, so both must outlive it. Members die in
    // reverse order, which keeps to that even without cleanupTestCase.
    TestEnv::ShtAmbiente mAmb;
    std::unique_ptr<FakeFrame> mFrame;
    std::unique_ptr<EstradaJanelas> mEstrada;
    TestEnv::CaixasRespondidas mCaixas;
    decltype(frmColeta::pedeTexto) mPedeTexto;
    int mDoacao = 0;
    int mBolsa = 0;
};

void tst_ImpressoraRecusada::initTestCase()
{
    QString erro;
    QVERIFY2(mAmb.preparar(&erro), qPrintable(erro));
    QVERIFY2(EstradaJanelas::prepara(mAmb, &erro), qPrintable(erro));
    QVERIFY2(mAmb.exec(QStringLiteral("INSERT INTO CONVENIO (CODIGO, DESCRICAO, CODIGO_SHT) VALUES (1, 'SUS', '1')"),
                       {}, &erro),
             qPrintable(erro));
    mFrame = std::make_unique<FakeFrame>();
    mFrame->pdf = mAmb.pasta() + QStringLiteral("/etiquetas.pdf");
    mEstrada = std::make_unique<EstradaJanelas>(mAmb.db(), *mFrame);
    mAmb.respostasDaEstrada();
    // The tube labels: as many as the unit's setting proposes.
    mPedeTexto = frmColeta::pedeTexto;
    // Accepts without touching the text pointer, so the caller's proposed text stands.
    frmColeta::pedeTexto = [](QWidget *, const QString &, const QString &, QString *) { return true; };
    // The transfusion's chooser takes its first print, the request.
    frmTraBolsa::exibeModal = [](QDialog &d) {
        // The dialog is never executed, so no modal loop waits for a user; a dialog of another
        // type is passed over.
        if (auto *escolha = qobject_cast<frmImpTransfusao *>(&d))
            escolha->cmdImprimir->click();
    };
    mBolsa = mEstrada->bolsaLiberada(QStringLiteral("DOADOR SEM IMPRESSORA"), QStringLiteral("61234"));
    QVERIFY2(mBolsa > 0, qPrintable(mEstrada->falha()));
    mDoacao = mAmb.valor(QStringLiteral("SELECT DOACAO FROM BOLSA_ESTOQUE WHERE CODIGO=?"), {mBolsa}).toInt();
    QVERIFY(mDoacao > 0);
    // A folder that is not there: the printer cannot begin.
    mFrame->pdf = mAmb.pasta() + QStringLiteral("/nao-existe/impressao.pdf");
}

void tst_ImpressoraRecusada::cleanupTestCase()
{
    // These hooks are static and outlast the test object, so they are put back here.
    frmColeta::pedeTexto = mPedeTexto;
    frmTraBolsa::exibeModal = [](QDialog &d) { d.exec(); };
    Mensagens::setHook({});
    mEstrada.reset();
    mFrame.reset();
    gPermissao.reset();
}

void tst_ImpressoraRecusada::imprime(const QString &comando)
{
    // The command is chosen by the ending; the last branch takes what is neither "ficha" nor
    // "etiqueta".
    if (comando.startsWith(QStringLiteral("recepção"))) {
        frmDoacao w;
        w.AtualizaDados(mDoacao, -1, QString());
        if (comando.endsWith(QLatin1String("ficha")))
            w.Imprimir(true);
        else if (comando.endsWith(QLatin1String("etiqueta")))
            w.ImprimirEtiquetaDoador(true);
        else
            w.EmitirCarteira();
    } else if (comando == QLatin1String("coleta")) {
        frmColeta w;
        w.CarregaDados(mDoacao);
        w.Imprimir(true);
    } else if (comando == QLatin1String("processamento")) {
        frmProcessamento w;
        // A failed check leaves just this helper; the calling test still runs its own comparisons.
        QVERIFY(w.CarregaDados(mDoacao));
        w.Imprimir(true);
    } else if (comando == QLatin1String("etiqueta da bolsa")) {
        ImprimeEtiquetaBolsa(true, mBolsa, mDoacao, false, false, nullptr, &mAmb.db());
    } else if (comando == QStringLiteral("transfusão")) {
        frmTraBolsa w;
        w.show();
        EstradaJanelas::preencheReceptor(w, 71);
        w.dcbConvenio->setBoundText(1);
        mCaixas.captura({QMessageBox::Yes});
        QVERIFY(EstradaJanelas::entraBolsa(w, mBolsa) && w.salva());
        // A new capture after saving keeps the Yes box out of the list the caller compares.
        mCaixas.captura();
        w.Imprimir(true);
    } else {
        QFAIL(qPrintable(comando));
    }
}

void tst_ImpressoraRecusada::avisaENaoRegistra_data()
{
    QTest::addColumn<QString>("comando");
    // The bag's label before the transfusion that takes the bag.
    for (const char *c : {"recepção: ficha", "recepção: etiqueta", "recepção: carteira", "coleta", "processamento",
                          "etiqueta da bolsa", "transfusão"})
        QTest::newRow(c) << QString::fromUtf8(c);
}

void tst_ImpressoraRecusada::avisaENaoRegistra()
{
    QFETCH(QString, comando);
    // Taken before imprime, so the transfusion row also requires that saving adds no row for this
    // donation.
    const int antes = registros();
    mCaixas.captura();
    imprime(comando);
    // Comparing the whole list fails on a missing box as well as on a second one.
    QCOMPARE(mCaixas.textos(),
             QStringList{QStringLiteral("A impressão não foi feita.\nNão foi possível gravar o arquivo %1. Confira "
                                        "se a pasta existe e se é permitido gravar nela.")
                             .arg(mFrame->pdf)});
    QCOMPARE(mCaixas.caixas.first().icone, QMessageBox::Warning);
    QVERIFY(!QFile::exists(mFrame->pdf));
    QCOMPARE(registros(), antes);
}

QTEST_MAIN(tst_ImpressoraRecusada)
#include "tst_ImpressoraRecusada.moc"
