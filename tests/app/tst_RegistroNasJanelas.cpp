/*
 * Checks that one registration, stored as 301 and 7, is shown as 301.07 wherever a donor is named.
 * initTestCase takes a donor through reception, collection and processing, keeps the keys of what
 * that created, and then rewrites his registration in the database. Each data row opens one
 * window, loads it by the donor, donation, bag or label, or runs its search, and puts what it
 * reads into visto. A single comparison at the end serves all the rows, so a new window needs only
 * a row name and a branch that fills visto.
 */
#include "tests/support/EstradaJanelas.h"

#include "donation/frmAutExcDoacao.h"
#include "donation/frmDoacao.h"
#include "donation/frmDoador.h"
#include "donation/frmSearchDoadorDoacao.h"
#include "donation/frmTriagem.h"
#include "movements/frmBolInutilizacao.h"
#include "production/frmColeta.h"
#include "release/frmSorResultado.h"

#include "controls/axgrid.h"
#include "platform/db/DbConnection.h"
#include "platform/db/Recordset.h"
#include "session/Permissao.h"
#include "session/RunState.h"
#include "tests/release/FakeFrame.h"
#include "tests/support/CaixasRespondidas.h"
#include "tests/support/ShtAmbiente.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>

/** The donor's registration reads one way in every window that shows it:
 *  a donor of the road, numbered 301 of year 7, as reception, the register,
 *  screening, collection, serology, self-exclusion, discard and the
 *  searches show him, and as the database names him when another donor is
 *  given his number. */
class tst_RegistroNasJanelas : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void umaForma_data();
    void umaForma();

private:
    /** What the search of a window (its Abrir) lists as the donor's
     *  registration, searched by it. */
    template <class Janela>
    QString naPesquisa(Janela &w)
    {
        // The placeholders tell a failure's stage: this one stays if Abrir never shows the search,
        // the next if Procurar finds nothing.
        QString visto = QStringLiteral("(no search)");
        // exibeModal belongs to the class, not to the window, and this lambda holds a reference to
        // the local visto. It must therefore run within Abrir and be replaced before this method
        // returns.
        Janela::exibeModal = [&visto](QDialog &d) {
            // The cast is unchecked: Janela's Abrir has to pass a frmSearchDoadorDoacao.
            auto &pesquisa = static_cast<frmSearchDoadorDoacao &>(d);
            pesquisa.txtRegistro->setText(QStringLiteral("301.07"));
            visto = QStringLiteral("(nothing found)");
            if (!pesquisa.Procurar())
                return;
            const RecordsetPtr rs = pesquisa.rsResultado();
            rs->MoveFirst();
            visto = rs->value(QStringLiteral("Registro")).toString();
        };
        w.Abrir();
        // Leaves a function that does nothing, so a later window of this class neither blocks on a
        // dialog nor writes to a visto that is gone.
        Janela::exibeModal = [](QDialog &) {};
        return visto;
    }
    // Joins the two boxes exactly as shown: "301" and "07" give 301.07, while a year shown as "7"
    // would give 301.7 and fail.
    static QString caixas(QLineEdit *numero, QLineEdit *ano)
    {
        return numero->text() + QLatin1Char('.') + ano->text();
    }

    TestEnv::ShtAmbiente mAmb;
    std::unique_ptr<FakeFrame> mFrame;
    std::unique_ptr<EstradaJanelas> mEstrada;
    int mDoador = 0;
    int mDoacao = 0;
    int mBolsa = 0;
    // Label of the collected bag, typed into the self-exclusion grid to find the donation.
    QString mEtiqueta;
    // The boxes of the windows outside the row that reads one.
    QStringList mOutrasCaixas;
    // Handed to respondeCaixas together with mOutrasCaixas.
    QList<QMessageBox::StandardButton> mRespostas;
};

void tst_RegistroNasJanelas::initTestCase()
{
    QString erro;
    QVERIFY2(mAmb.preparar(&erro), qPrintable(erro));
    QVERIFY2(EstradaJanelas::prepara(mAmb, &erro), qPrintable(erro));
    gPermissao->Add(QStringLiteral("Doador"), true, true, true, true, true, frmDoador::Chave);
    gPermissao->Add(QStringLiteral("Auto-exclusão"), true, false, true, false, true, frmAutExcDoacao::Chave);
    mFrame = std::make_unique<FakeFrame>();
    mFrame->pdf = mAmb.pasta() + QStringLiteral("/etiquetas.pdf");
    mEstrada = std::make_unique<EstradaJanelas>(mAmb.db(), *mFrame);
    // Each step needs the one before: the donation is collected, which gives the label, and then
    // processed, which gives the bag. Whichever fails, falha() tells why.
    mDoacao = mEstrada->aguardandoColeta(QStringLiteral("DOADOR DO REGISTRO"), QStringLiteral("81234"));
    QVERIFY2(mDoacao > 0, qPrintable(mEstrada->falha()));
    mEtiqueta = mEstrada->coleta(mDoacao);
    QVERIFY2(!mEtiqueta.isEmpty(), qPrintable(mEstrada->falha()));
    mBolsa = mEstrada->processamento(mDoacao);
    QVERIFY2(mBolsa > 0, qPrintable(mEstrada->falha()));
    mDoador = mAmb.valor(QStringLiteral("SELECT DOADOR FROM DOACAO WHERE CODIGO=?"), {mDoacao}).toInt();
    // A year of one digit: written with its 0, as a label prints it.
    QVERIFY2(mAmb.exec(QStringLiteral("UPDATE DOADOR SET CODIGO_NR=301, CODIGO_ANO=7 WHERE CODIGO=?"), {mDoador},
                       &erro),
             qPrintable(erro));
}

void tst_RegistroNasJanelas::cleanupTestCase()
{
    mEstrada.reset();
    mFrame.reset();
    gPermissao.reset();
}

void tst_RegistroNasJanelas::umaForma_data()
{
    QTest::addColumn<QString>("janela");
    // The row's name is also its value, and umaForma compares it literally: a name changed here
    // must change there too.
    for (const char *j : {"reception", "donor register", "screening", "collection", "serology", "self-exclusion",
                          "discard", "donor search", "screening search", "collection search",
                          "refusal of another's registration"})
        QTest::newRow(j) << QString::fromLatin1(j);
}

// Sends each row to its window. A name that matches no branch leaves visto empty and fails the
// comparison.
void tst_RegistroNasJanelas::umaForma()
{
    QFETCH(QString, janela);
    QString visto;
    if (janela == QLatin1String("reception")) {
        frmDoacao w;
        w.AtualizaDados(mDoacao, -1, QString());
        visto = caixas(w.txtCodigoNr, w.txtCodigoAno);
    } else if (janela == QLatin1String("donor register")) {
        frmDoador w;
        w.AtualizaDados(mDoador);
        visto = caixas(w.txtCodigoNr, w.txtCodigoAno);
    } else if (janela == QLatin1String("screening")) {
        frmTriagem w;
        w.CarregaDados(mDoacao);
        visto = caixas(w.txtCodigoNr, w.txtCodigoAno);
    } else if (janela == QLatin1String("collection")) {
        frmColeta w;
        w.CarregaDados(mDoacao);
        visto = caixas(w.txtCodigoNr, w.txtCodigoAno);
    } else if (janela == QLatin1String("serology")) {
        frmSorResultado w;
        w.CarregaDoacao(mDoacao);
        visto = caixas(w.txtCodigoNr, w.txtCodigoAno);
    } else if (janela == QLatin1String("self-exclusion")) {
        frmAutExcDoacao w;
        w.show();
        w.aoAtivar();
        axgrid *g = w.axgAutoExclusao;
        QCoreApplication::processEvents();
        // The label is typed into column 1 of the first row and confirmed with Return; the grid
        // then shows the registration in column 3 of that row.
        g->EditCell(1, 1);
        auto *editor = qobject_cast<QLineEdit *>(g->txtEdit());
        // The cast gives null when the cell's editor is not a QLineEdit, and the test stops here
        // before using it.
        QVERIFY(editor);
        editor->setText(mEtiqueta);
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();
        visto = g->TextMatrix(1, 3);
    } else if (janela == QLatin1String("discard")) {
        frmBolInutilizacao w;
        w.AtualizaDados(-1, mBolsa, -1);
        // This window has one box for the whole registration, so it is compared as it stands,
        // without caixas().
        visto = w.txtRegistro->text();
    } else if (janela == QLatin1String("donor search")) {
        frmDoador w;
        visto = naPesquisa(w);
    } else if (janela == QLatin1String("screening search")) {
        frmTriagem w;
        visto = naPesquisa(w);
    } else if (janela == QLatin1String("collection search")) {
        frmColeta w;
        visto = naPesquisa(w);
    } else if (janela == QLatin1String("refusal of another's registration")) {
        // Within this branch the name hides the static method caixas().
        TestEnv::CaixasRespondidas caixas;
        caixas.captura();
        {
            // The inner block destroys the window while the boxes are still being collected, so
            // one shown as it closes is caught too.
            frmDoacao w;
            EstradaJanelas::preencheDoador(w, QStringLiteral("OUTRO DOADOR"), QStringLiteral("81299"));
            // Typed after the donor's data, so the save carries the number already held by the
            // road's donor. The document differs from his, which makes this another person.
            w.txtCodigoNr->setText(QStringLiteral("301"));
            w.txtCodigoAno->setText(QStringLiteral("07"));
            w.Salvar();
        }
        // The local collector is about to go out of scope, so the boxes are handed back to the
        // members, which outlive this row.
        EstradaJanelas::respondeCaixas(&mOutrasCaixas, &mRespostas);
        // Captures the word between "O registro" and "já é do doador". If no box says this,
        // captured(1) is empty and the comparison fails.
        static const QRegularExpression nomeado(QStringLiteral("O registro (\\S+) já é do doador"));
        visto = nomeado.match(caixas.textos().join(QLatin1Char('|'))).captured(1);
    }
    QCOMPARE(visto, QStringLiteral("301.07"));
}

// The class with Q_OBJECT is declared in this .cpp, so its moc output has to be included here.
QTEST_MAIN(tst_RegistroNasJanelas)
#include "tst_RegistroNasJanelas.moc"
