#include "tests/support/EstradaJanelas.h"

#include "donation/frmDoacao.h"
#include "production/frmColeta.h"
#include "reports/PeriodoDatas.h"
#include "reports/frmLivro2.h"
#include "transfusion/frmTraBolsa.h"

#include "controls/DataCombo.h"
#include "controls/axgrid.h"
#include "platform/db/DbConnection.h"
#include "platform/report/Report.h"
#include "session/Mensagens.h"
#include "session/Permissao.h"
#include "session/RunState.h"
#include "tests/release/FakeFrame.h"
#include "tests/support/CaixasRespondidas.h"
#include "tests/support/ShtAmbiente.h"
#include "tests/support/TestEnv.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QSignalSpy>
#include <QTest>

/** On a machine whose locale is C (a server's LANG=C), decimals typed with a
 *  comma come back in the Brazilian form wherever they are shown or printed:
 *  the collection's weight to collect and its interview panel, the
 *  transfusion's bag grid and the transfusion book. */
class tst_NumerosBrasileiros : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void coleta();
    void gradeDaTransfusao();
    void livroDeTransfusao();

private:
    QVariant valor(const QString &sql, const QVariantList &params = {}) { return mAmb.valor(sql, params); }

    TestEnv::ShtAmbiente mAmb;
    std::unique_ptr<FakeFrame> mFrame;
    std::unique_ptr<EstradaJanelas> mEstrada;
    TestEnv::CaixasRespondidas mCaixas;
    int mDoacao = 0;
    int mBolsa = 0;
    int mDocumento = 0;
};

void tst_NumerosBrasileiros::initTestCase()
{
    QString erro;
    QVERIFY2(mAmb.preparar(&erro), qPrintable(erro));
    QVERIFY2(EstradaJanelas::prepara(mAmb, &erro), qPrintable(erro));
    QVERIFY2(mAmb.exec(QStringLiteral("INSERT INTO CONVENIO (CODIGO, DESCRICAO, CODIGO_SHT) VALUES (1, 'SUS', '1')"),
                       {}, &erro),
             qPrintable(erro));
    // The road's set-up chose the Brazilian default; the machine's own is C.
    QLocale::setDefault(QLocale::system());
    QCOMPARE(QLocale().decimalPoint(), QStringLiteral("."));
    mFrame = std::make_unique<FakeFrame>();
    mFrame->pdf = mAmb.pasta() + QStringLiteral("/etiquetas.pdf");
    mEstrada = std::make_unique<EstradaJanelas>(mAmb.db(), *mFrame);
    mAmb.respostasDaEstrada();
    // The screening types a temperature of "36,5" and 75 kg: 450 ml to collect, 472,5 g.
    mBolsa = mEstrada->bolsaLiberada(QStringLiteral("DOADOR DE VIRGULA"), QStringLiteral("62345"));
    QVERIFY2(mBolsa > 0, qPrintable(mEstrada->falha()));
    mDoacao = valor(QStringLiteral("SELECT DOACAO FROM BOLSA_ESTOQUE WHERE CODIGO=?"), {mBolsa}).toInt();
    QCOMPARE(valor(QStringLiteral("SELECT COLETA_PESO FROM DOACAO WHERE CODIGO=?"), {mDoacao}).toDouble(), 472.5);
    QCOMPARE(valor(QStringLiteral("SELECT TEMPERATURA FROM DOACAO WHERE CODIGO=?"), {mDoacao}).toDouble(), 36.5);
    QVERIFY2(mAmb.exec(QStringLiteral("UPDATE DOACAO SET PESO=72.5 WHERE CODIGO=?"), {mDoacao}, &erro),
             qPrintable(erro));
    // A new volume takes the release checks away: they are given again, as
    // the release window would, to what the label now says.
    QVERIFY2(TestEnv::gravaConferida(
                 mAmb.db(), mBolsa,
                 [&] {
                     return mAmb.exec(QStringLiteral("UPDATE BOLSA_ESTOQUE SET VOLUME=259.26 WHERE CODIGO=?"), {mBolsa});
                 },
                 &erro),
             qPrintable(erro));
}

void tst_NumerosBrasileiros::cleanupTestCase()
{
    SaidaRelatorio::setHook({});
    Mensagens::setHook({});
    mEstrada.reset();
    mFrame.reset();
    gPermissao.reset();
}

void tst_NumerosBrasileiros::coleta()
{
    frmColeta w;
    w.CarregaDados(mDoacao);
    QCOMPARE(w.lblColetaPeso->text(), QStringLiteral("472,5"));
    // The interview panel: temperature and weight.
    QCOMPARE(w.labDoacao[7]->text(), QStringLiteral("36,5"));
    QCOMPARE(w.labDoacao[9]->text(), QStringLiteral("72,5"));
}

void tst_NumerosBrasileiros::gradeDaTransfusao()
{
    {
        frmTraBolsa w;
        w.show();
        EstradaJanelas::preencheReceptor(w, 71);
        w.dcbConvenio->setBoundText(1);
        mCaixas.captura({QMessageBox::Yes});
        QVERIFY2(EstradaJanelas::entraBolsa(w, mBolsa) && w.salva(), qPrintable(mCaixas.textos().join(u'|')));
        mDocumento = w.Documento();
    }
    QVERIFY(mDocumento > 0);
    QCOMPARE(valor(QStringLiteral("SELECT VOLUME_FINAL FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE BOLSA_ESTOQUE=?"),
                   {mBolsa})
                 .toDouble(),
             259.26);
    frmTraBolsa w;
    w.CarregaDados(mDocumento, -1);
    QCOMPARE(w.axgBolsa->TextMatrix(1, 1), valor(QStringLiteral("SELECT ETIQUETA_BOLSA FROM COLETA WHERE DOACAO=?"),
                                                 {mDoacao}).toString());
    QCOMPARE(w.axgBolsa->TextMatrix(1, 7), QStringLiteral("259,26"));
}

void tst_NumerosBrasileiros::livroDeTransfusao()
{
    QVERIFY(mDocumento > 0);
    const QString pdf = mAmb.pasta() + QStringLiteral("/livro.pdf");
    SaidaRelatorio::setHook([&pdf](Report &r, bool, QWidget *, const QString &) { QVERIFY(r.exportPdf(pdf)); });
    mCaixas.captura();
    frmLivro2 w;
    w.setGuardaPosicao(false);
    w.setLivro(QStringLiteral("Transfusão"));
    const QString hoje = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
    w.mskDataInicial->setText(hoje);
    w.mskDataFinal->setText(hoje);
    QSignalSpy fim(&w, &frmPeriodo::execucaoConcluida);
    w.Imprimir(false);
    QVERIFY(TestEnv::ate([&] { return !fim.isEmpty(); }));
    QVERIFY2(mCaixas.caixas.isEmpty(), qPrintable(mCaixas.textos().join(u'|')));
    QString texto;
    TestEnv::run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}, &texto);
    QVERIFY2(texto.contains(QStringLiteral("259,26")), qPrintable(texto));
    QVERIFY2(!texto.contains(QStringLiteral("259.26")), qPrintable(texto));
}

int main(int argc, char *argv[])
{
    // A server's locale, nothing Brazilian about it, for the program only:
    // the tools the test runs (isql making the databases) keep the caller's.
    const QByteArray lang = qgetenv("LANG"), lcAll = qgetenv("LC_ALL");
    qputenv("LANG", "C");
    qputenv("LC_ALL", "C");
    QApplication app(argc, argv);
    const QLocale maquina = QLocale::system();
    const auto volta = [](const char *nome, const QByteArray &valor) {
        if (valor.isNull())
            qunsetenv(nome);
        else
            qputenv(nome, valor);
    };
    volta("LANG", lang);
    volta("LC_ALL", lcAll);
    if (maquina.decimalPoint() != QStringLiteral("."))
        qFatal("the machine's locale should be C here");
    tst_NumerosBrasileiros teste;
    return QTest::qExec(&teste, argc, argv);
}

#include "tst_NumerosBrasileiros.moc"
