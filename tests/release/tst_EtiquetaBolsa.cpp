/*
 * Prints blood bag labels through ImprimeEtiquetaBolsa into a PDF file and judges the result from
 * outside: by its text, its bar codes and, for the volume's box, its pixels. One fixture database
 * serves the whole run, while each test gets a fresh FakeFrame, an absent PDF and a captured
 * message log. A refused label shows as one message and no file. Tests that change rows put them
 * back through scope guards, because later tests read the same rows. FormataSection17 is tested
 * apart, against a recording format object that needs no report.
 */
#include "release/EtiquetaBolsa.h"

#include "tests/release/FakeFrame.h"
#include "tests/release/FixtureEtiqueta.h"
#include "tests/support/MessageLog.h"
#include "tests/support/ProximoModal.h"
#include "tests/support/TestEnv.h"

#include "platform/db/DbConnection.h"
#include "platform/report/Report.h"
#include "session/RunState.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QScopeGuard>
#include <QScopeGuard>
#include <QImage>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QtMath>

#include <functional>

class tst_EtiquetaBolsa : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void etiquetaPadrao();
    void autologaEditaSorologia();
    void celulaTronco_data();
    void celulaTronco();
    void recusada_data();
    void recusada();
    void semDialogoDeImpressora();
    void regraSection17_data();
    void regraSection17();
    void datasNaEtiqueta_data();
    void datasNaEtiqueta();
    void caixaDoVolume_data();
    void caixaDoVolume();
    void cabecalhosEUnidades_data();
    void cabecalhosEUnidades();
    void paiNaoRealizado();

private:
    QString imprime(int componente, bool autologa, bool aferese);
    QStringList barras();

    QTemporaryDir mDir;
    DbConnection mCon;
    TestEnv::MessageLog mLog;
    // Replaced before each test, so a dialog count or an aceita switch does not reach the next
    // one. It is not passed to the print call, so it has to exist beforehand.
    std::unique_ptr<FakeFrame> mFrame;
};

void tst_EtiquetaBolsa::initTestCase()
{
    QVERIFY(FixtureEtiqueta::abre(mCon, mDir.path()));
    gUsuarioNome = QStringLiteral("Operador");
}

void tst_EtiquetaBolsa::init()
{
    mFrame = std::make_unique<FakeFrame>();
    mFrame->pdf = mDir.filePath(QStringLiteral("etiqueta.pdf"));
    // All tests print to the same file name. A label left by the previous test would make a
    // refused print look successful, since imprime takes the file's existence as the sign that
    // something was printed.
    QFile::remove(mFrame->pdf);
    mLog.capture();
}

void tst_EtiquetaBolsa::cleanup()
{
    mLog.release();
    mFrame.reset();
}

void tst_EtiquetaBolsa::cleanupTestCase()
{
    mCon.close();
}

/** Prints the label to the frame's PDF printer and answers its text. */
QString tst_EtiquetaBolsa::imprime(int componente, bool autologa, bool aferese)
{
    ImprimeEtiquetaBolsa(true, componente, 0, autologa, aferese, nullptr, &mCon);
    // No file means that the label was refused. The empty answer is what recusada checks for.
    if (!QFile::exists(mFrame->pdf))
        return {};
    QString out;
    TestEnv::run(QStringLiteral("pdftotext"), {mFrame->pdf, QStringLiteral("-")}, &out);
    return out;
}

QStringList tst_EtiquetaBolsa::barras()
{
    QStringList lidas = TestEnv::codigosDeBarras(mFrame->pdf);
    // Sorted as text, so the expected list does not depend on where the codes stand on the page:
    // "000042" comes before "10000000011" because '0' sorts before '1'.
    lidas.sort();
    return lidas;
}

void tst_EtiquetaBolsa::etiquetaPadrao()
{
    const QString texto = imprime(42, false, false);
    QVERIFY2(mLog.isEmpty(), qPrintable(mLog.value(0).text));
    // The program's printer, with no dialog of its own.
    QCOMPARE(mFrame->dialogos, 0);
    // The donor appears by the initials MDS; the check after the loop makes sure that the first
    // name is not printed.
    for (const char *parte : {"Hemocentro Zelbo", "10000000011", "CONCENTRADO DE HEMÁCIAS", "MDS", "NEGATIVO",
                              "Hemol +", "C+ E- c' K-", "FABRICANTE X", "Transfundir com equipo.",
                              "Sorologia não reagente.", "1234.24"})
        QVERIFY2(texto.contains(QString::fromUtf8(parte)), parte);
    QVERIFY(!texto.contains(QLatin1String("MARIA")));
    QCOMPARE(barras(), (QStringList{QStringLiteral("000042"), QStringLiteral("10000000011")}));
}

void tst_EtiquetaBolsa::autologaEditaSorologia()
{
    QString oferecido;
    QStringList rotulos;
    // Armed before printing, because imprime does not return until the modal dialog is closed. The
    // lambda writes to the locals above by reference while the dialog is open.
    const ProximoModal aoAbrir([&] {
        auto *d = qobject_cast<frmConBolDoaAutologa *>(QApplication::activeModalWidget());
        if (!d)
            return;
        oferecido = d->txtCampo->toPlainText();
        for (const QLabel *l : d->findChildren<QLabel *>())
            rotulos << l->text();
        d->txtCampo->setPlainText(QStringLiteral("TEXTO DA BOLSA EDITADO"));
        d->cmdOk->click();
    });
    const QString texto = imprime(46, true, false);
    QCOMPARE(oferecido, QStringLiteral("Sorologia não reagente.APENAS PARA USO AUTÓLOGO"));
    QVERIFY2(rotulos.contains(QStringLiteral("Esta é uma doação AUTÓLOGA com sorologia positiva: Digite e/ou altere as "
                                             "informações que deverão ser impressas na bolsa.")),
             qPrintable(rotulos.join(QLatin1Char('|'))));
    // What the dialog returns replaces the proposed text as a whole: the edited words are printed
    // and the notice is not added again after them.
    QVERIFY(texto.contains(QLatin1String("TEXTO DA BOLSA EDITADO")));
    QVERIFY(texto.contains(QLatin1String("MARIA DA SILVA")));
    QVERIFY(!texto.contains(QLatin1String("APENAS PARA USO")));
}

void tst_EtiquetaBolsa::celulaTronco_data()
{
    QTest::addColumn<int>("componente");
    QTest::addColumn<bool>("autologa");
    QTest::addColumn<QStringList>("partes");
    QTest::addColumn<QStringList>("ausentes");
    QTest::newRow("autóloga") << 47 << true
        << QStringList{QStringLiteral("MARIA DA SILVA - Nasc.:04/05/1980"), QStringLiteral("10% DMSO + PLASMA"),
                       QStringLiteral("ALIQUOTADO"), QStringLiteral("Transfundir com equipo.APENAS PARA USO AUTÓLOGO"),
                       QStringLiteral("04/06/2024")}
        << QStringList{QStringLiteral("CPDA-1")};
    QTest::newRow("não autóloga") << 48 << false
        << QStringList{QStringLiteral("MDS"), QStringLiteral("CPDA-1")}
        << QStringList{QStringLiteral("DMSO"), QStringLiteral("CRIOPRESERVADO")};
}

void tst_EtiquetaBolsa::celulaTronco()
{
    QFETCH(int, componente);
    QFETCH(bool, autologa);
    QFETCH(QStringList, partes);
    QFETCH(QStringList, ausentes);
    // Single spaces replace line breaks, so a phrase that wraps on the label is still found. No
    // ProximoModal is armed, so the autologous row relies on printing without a dialog to answer.
    const QString texto = imprime(componente, autologa, true).simplified();
    QVERIFY2(mLog.isEmpty(), qPrintable(mLog.value(0).text));
    for (const QString &p : partes)
        QVERIFY2(texto.contains(p), qPrintable(p + QStringLiteral(" in\n") + texto));
    for (const QString &p : ausentes)
        QVERIFY2(!texto.contains(p), qPrintable(p));
}

void tst_EtiquetaBolsa::recusada_data()
{
    QTest::addColumn<int>("componente");
    QTest::addColumn<QString>("antiHcv"); // stored on the donation meanwhile; empty: none
    QTest::addColumn<QString>("mensagem");
    QTest::addColumn<QString>("motivo");
    const QString naoLiberado = QStringLiteral("Etiqueta não impressa: o componente não está liberado para uso!");
    QTest::newRow("sem conferências") << 43 << QString() << naoLiberado << QString();
    QTest::newRow("vencida") << 45 << QString() << naoLiberado << QString();
    QTest::newRow("nenhum") << -1 << QString() << "Não existem dados para serem apresentados!" << QString();
    // Component 42 prints normally in etiquetaPadrao, so in these two rows the refusal comes from
    // the stored exam alone: POS rejects the donation, while NR. leaves it waiting for serology
    // and is worded as an exam not done.
    QTest::newRow("reagente") << 42 << "POS" << naoLiberado << "\n(REJEITADA)\nAnti-HCV: POS";
    QTest::newRow("não realizado") << 42 << "NR." << naoLiberado << "\n(AGUARDANDO SOROLOGIA)\nExame Anti-HCV não realizado";
}

void tst_EtiquetaBolsa::recusada()
{
    QFETCH(int, componente);
    QFETCH(QString, antiHcv);
    QFETCH(QString, mensagem);
    QFETCH(QString, motivo);
    const int doacao = mCon.scalar(QStringLiteral("SELECT DOACAO FROM BOLSA_ESTOQUE WHERE CODIGO=?"), {componente}).toInt();
    // The panel's anti-HCV, marked as rejecting, and its result.
    // Stored and removed as the donation's typist and checker would leave
    // it: typed and conferred again.
    auto limpa = qScopeGuard([&] {
        // The guard is set before the inserts, since a failed check returns at once and would
        // leave the exam for the next row. Results go before the exam they refer to.
        TestEnv::gravaAssinada(mCon, doacao, [&] {
            return mCon.Execute(QStringLiteral("DELETE FROM SOROLOGIA_REAGENTE WHERE EXAME=4"));
        });
        mCon.Execute(QStringLiteral("DELETE FROM EXAME WHERE CODIGO=4"));
    });
    if (!antiHcv.isEmpty()) {
        QVERIFY2(mCon.Execute(QStringLiteral("INSERT INTO EXAME (CODIGO, ORDEM, DESCRICAO, RESULTADO_PADRAO, SITUACAO, "
                                             "BLOQUEIA_CARTEIRA) VALUES (4, 4, 'Anti-HCV', 'NEG', 'Ativo', 1)")),
                 qPrintable(mCon.lastError()));
        QString erro;
        // The exam must exist before a result can name it. Saving through gravaAssinada keeps the
        // donation conferred, so the refusal is due to the result and not to a missing conference.
        QVERIFY2(TestEnv::gravaAssinada(mCon, doacao, [&] {
                     return mCon.Execute(QStringLiteral("INSERT INTO SOROLOGIA_REAGENTE (CODIGO, DOACAO, EXAME, "
                                                        "RESULTADO) VALUES (900, ?, 4, ?)"),
                                         {doacao, antiHcv});
                 }, &erro),
                 qPrintable(erro));
    }
    QVERIFY(imprime(componente, false, false).isEmpty());
    if (!motivo.isEmpty())
        QVERIFY2(mLog.value(0).text.endsWith(motivo), qPrintable(mLog.value(0).text));
    QCOMPARE(mFrame->dialogos, 0);
    QCOMPARE(mLog.size(), 1);
    QVERIFY2(mLog.first().text.startsWith(mensagem), qPrintable(mLog.first().text));
}

// The label asks no printer: a dialog the frame would cancel is never shown,
// and the label goes to the program's printer.
void tst_EtiquetaBolsa::semDialogoDeImpressora()
{
    mFrame->aceita = false;
    QVERIFY(imprime(42, false, false).contains(QLatin1String("10000000011")));
    QCOMPARE(mFrame->dialogos, 0);
    QVERIFY(mLog.isEmpty());
}

namespace {
// Records what FormataSection17 sets, keyed by the name of the report object. value() gives the
// same text whatever field is asked for, so the test does not show which field the rule watches.
// Left positions and visibility are dropped, thus unchecked.
struct FormatoFalso : ReportSectionFormat
{
    QString vigiado;
    QHash<QString, double> tamanhos;
    QHash<QString, QString> textos;
    QHash<QString, int> larguras;
    QHash<QString, QList<int>> bordas;
    QString value(const QString &) const override { return vigiado; }
    void setFontSize(const QString &o, double p) override { tamanhos[o] = p; }
    void setText(const QString &o, const QString &t) override { textos[o] = t; }
    void setLeft(const QString &, int) override {}
    void setWidth(const QString &o, int t) override { larguras[o] = t; }
    void setBorders(const QString &o, int l, int r, int t, int b) override { bordas[o] = {l, r, t, b}; }
    void setVisible(const QString &, bool) override {}
};
} // namespace

void tst_EtiquetaBolsa::regraSection17_data()
{
    // A watched text made of spaces counts as empty: the caption is spelled out and the field is
    // 760 wide. Real text shortens the caption to "Vol.:" and widens the field to 930, without
    // borders.
    QTest::addColumn<QString>("vigiado");
    QTest::addColumn<double>("tamanho");
    QTest::addColumn<QString>("legenda");
    QTest::addColumn<int>("largura");
    QTest::addColumn<QList<int>>("bordas");
    // The volume's box is closed on its four sides.
    QTest::newRow("vazio") << "   " << 9.0 << "Volume:" << 760 << QList<int>{1, 1, 1, 1};
    // The two lengths sit on each side of the limit: 40 characters keep the font size at 9, 41
    // bring it down to 8, and nothing else changes.
    QTest::newRow("40") << QString(40, QLatin1Char('A')) << 9.0 << "Vol.:" << 930 << QList<int>{0, 0, 0, 0};
    QTest::newRow("41") << QString(41, QLatin1Char('A')) << 8.0 << "Vol.:" << 930 << QList<int>{0, 0, 0, 0};
}

void tst_EtiquetaBolsa::regraSection17()
{
    QFETCH(QString, vigiado);
    QFETCH(double, tamanho);
    QFETCH(QString, legenda);
    QFETCH(int, largura);
    QFETCH(QList<int>, bordas);
    FormatoFalso f;
    f.vigiado = vigiado;
    FormataSection17(f);
    // A property the rule never set reads as 0 or as an empty value from these hashes, which
    // matches no expected value, so leaving one out fails as well.
    QCOMPARE(f.tamanhos.value(QStringLiteral("fldBeneficiamento")), tamanho);
    QCOMPARE(f.textos.value(QStringLiteral("txtVolume")), legenda);
    QCOMPARE(f.larguras.value(QStringLiteral("fldVolume")), largura);
    QCOMPARE(f.bordas.value(QStringLiteral("fldVolume")), bordas);
}

/** Each date and time of the label in the form its column holds: the
 *  collection's date without a midnight, its start as a time of day with
 *  no date of 1900, the expiries as dates. */
void tst_EtiquetaBolsa::datasNaEtiqueta_data()
{
    QTest::addColumn<int>("componente");
    QTest::addColumn<bool>("celulaTronco");
    QTest::addColumn<QStringList>("linhas");
    // Each line is a regular expression: " +" takes the run of spaces that -layout puts between
    // columns. As it matches no line break, both dates of the first pattern must share a line.
    QTest::newRow("padrão") << 42 << false
        << QStringList{QStringLiteral("Coleta: +01/06/2024 +Vencimento: +01/07/2024"),
                       QStringLiteral("Início: +08:15"), QStringLiteral("Venc\\. bolsa: +01/01/2026")};
    QTest::newRow("célula-tronco") << 47 << true
        << QStringList{QStringLiteral("Coleta: +04/06/2024 +Vencimento: +01/07/2026"),
                       QStringLiteral("Término: +13:45"), QStringLiteral("Venc\\. bolsa: +01/01/2026")};
}

void tst_EtiquetaBolsa::datasNaEtiqueta()
{
    QFETCH(int, componente);
    QFETCH(bool, celulaTronco);
    QFETCH(QStringList, linhas);
    ImprimeEtiquetaBolsa(true, componente, 0, celulaTronco, celulaTronco, nullptr, &mCon);
    QVERIFY2(mLog.isEmpty(), qPrintable(mLog.value(0).text));
    QString texto;
    QCOMPARE(TestEnv::run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), mFrame->pdf, QStringLiteral("-")},
                          &texto), 0);
    for (const QString &l : linhas)
        QVERIFY2(texto.contains(QRegularExpression(l)), qPrintable(l + QStringLiteral(" in\n") + texto));
    QVERIFY2(!texto.contains(QLatin1String("1900")), qPrintable(texto));
    QVERIFY2(!texto.contains(QLatin1String("00:00")), qPrintable(texto));
}

/** The volume's box encloses its text on the printed label: a line on each
 *  side of the words, outside them and as long as they are. */
void tst_EtiquetaBolsa::caixaDoVolume_data()
{
    // The texts grow in width to try the box. Whole values print without decimals, others with
    // two: 1234.5 gives 1.234,50, with a point for the thousands.
    QTest::addColumn<double>("volume");
    QTest::addColumn<QString>("numero");
    QTest::newRow("whole") << 280.0 << "280";
    QTest::newRow("decimals") << 259.26 << "259,26";
    QTest::newRow("thousands") << 1234.5 << "1.234,50";
}

void tst_EtiquetaBolsa::caixaDoVolume()
{
    QFETCH(double, volume);
    QFETCH(QString, numero);
    // A new volume takes the release checks away: given again, as the
    // release window would, and back.
    const auto volume42 = [this](double v) {
        return TestEnv::gravaConferida(mCon, 42, [this, v] {
            return mCon.Execute(QStringLiteral("UPDATE BOLSA_ESTOQUE SET VOLUME=? WHERE CODIGO=42"), {v});
        });
    };
    // Set before the change, so the volume comes back even when a check below returns early.
    // cabecalhosEUnidades later expects 280 mL on the same component.
    const auto volta = qScopeGuard([&volume42] { volume42(280); });
    QVERIFY(volume42(volume));
    ImprimeEtiquetaBolsa(true, 42, 0, false, false, nullptr, &mCon);
    QVERIFY2(mLog.isEmpty(), qPrintable(mLog.value(0).text));

    // The words of the volume, in points.
    QString html;
    // With -bbox the tool gives the corners of each word in points, measured from the top left of
    // the page, so they scale directly to pixels below.
    QCOMPARE(TestEnv::run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), mFrame->pdf, QStringLiteral("-")},
                          &html), 0);
    static const QRegularExpression palavra(QStringLiteral(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    QList<QPair<QString, QRectF>> palavras;
    for (auto it = palavra.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        palavras.append({m.captured(5), QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                                               QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()))});
    }
    QRectF texto;
    // The volume is known by its neighbour: the number directly followed by "mL". The rectangle
    // joins both words and stays invalid when no such pair exists.
    for (qsizetype i = 0; i + 1 < palavras.size(); ++i)
        if (palavras[i].first == numero && palavras[i + 1].first == QLatin1String("mL"))
            texto = palavras[i].second.united(palavras[i + 1].second);
    QVERIFY2(texto.isValid(), qPrintable(numero + QStringLiteral(" mL not found in\n") + html));

    // The page at 600 dpi: the nearest lines above and below the words, and
    // two upright lines joining them, one on each side; no line crosses them.
    QTemporaryDir pasta;
    const QString base = pasta.filePath(QStringLiteral("pagina"));
    QCOMPARE(TestEnv::run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("600"), QStringLiteral("-gray"),
                                                      QStringLiteral("-png"), QStringLiteral("-singlefile"), mFrame->pdf, base}),
             0);
    const QImage pagina(base + QStringLiteral(".png"));
    QVERIFY(!pagina.isNull());
    // A point is 1/72 inch, so one point is about 8.33 pixels at 600 dpi.
    const double px = 600.0 / 72.0;
    // The cast cuts 188.97 down to 188 pixels; a line farther away than that is not taken for part
    // of the box.
    const int alcance = int(8.0 / 25.4 * 600.0);   // 8 mm
    // Rounded outwards so that the rectangle covers the words: 100.5 points is 837.5 pixels, which
    // becomes 837 on the left and 838 on the right. QRect includes both corner points, hence the
    // <= in the loops.
    const QRect t(QPoint(qFloor(texto.left() * px), qFloor(texto.top() * px)),
                  QPoint(qCeil(texto.right() * px), qCeil(texto.bottom() * px)));
    // Pixels outside the page count as not dark, so the searches may run past its edge. Grey
    // levels below 160 are accepted, which lets a softened line edge pass as a line.
    auto escuro = [&](int x, int y) { return pagina.valid(x, y) && qGray(pagina.pixel(x, y)) < 160; };
    // A row is a line only if it is dark over the full width of the words; a gap, or a border
    // shorter than the text, does not qualify.
    auto linha = [&](int y) {
        for (int x = t.left(); x <= t.right(); ++x)
            if (!escuro(x, y))
                return false;
        return true;
    };
    // Walks away from the words, beginning one pixel outside them, to the nearest coordinate where
    // ha holds. The result -1 cannot be mistaken for a position, because nothing outside the page
    // is dark.
    auto primeira = [&](int de, int passo, const std::function<bool(int)> &ha) {
        for (int k = 1; k <= alcance; ++k)
            if (ha(de + passo * k))
                return de + passo * k;
        return -1;
    };
    const int acima = primeira(t.top(), -1, linha), abaixo = primeira(t.bottom(), 1, linha);
    QVERIFY2(acima >= 0, "no line above the volume");
    QVERIFY2(abaixo >= 0, "no line below the volume");
    auto coluna = [&](int x, int de, int ate) {
        for (int y = de; y <= ate; ++y)
            if (!escuro(x, y))
                return false;
        return true;
    };
    // A side has to be dark without a break from the upper line to the lower one, so both must be
    // found first.
    auto lado = [&](int x) { return coluna(x, acima, abaixo); };
    QVERIFY2(primeira(t.left(), -1, lado) >= 0, "no side on the left joins the lines");
    QVERIFY2(primeira(t.right(), 1, lado) >= 0, "no side on the right joins the lines");
    // Only a column or row that is dark from edge to edge of the rectangle counts, so the strokes
    // of the digits, with blank space around them, do not.
    for (int x = t.left(); x <= t.right(); ++x)
        QVERIFY2(!coluna(x, t.top(), t.bottom()), "a line crosses the volume");
    for (int y = t.top(); y <= t.bottom(); ++y)
        QVERIFY2(!linha(y), "a line crosses the volume");
}

// Each heading stands over a value, or is left out; every quantity has its
// unit, in one spelling ("mL"); the whole blood's line says it is a volume.
void tst_EtiquetaBolsa::cabecalhosEUnidades_data()
{
    QTest::addColumn<int>("componente");
    QTest::addColumn<QStringList>("presentes");
    QTest::addColumn<QStringList>("ausentes");
    // Donation 1: its antibody screen, hemolysins and phenotype typed; no
    // screening class, not of specific use.
    QTest::newRow("com exames") << 42 << QStringList{"PAI:", "Hemolisinas:", "Fenotipagem:", "Vol. ST:", "390 mL",
                                                    "63 mL", "280 mL"}
                                << QStringList{"Triagem:", "Uso específico:", "Peso ST", " ml"};
    // Donation 4: none of them; of specific use, screening class "a".
    QTest::newRow("sem exames") << 48 << QStringList{"Triagem:", "Uso específico:", "Sim", "Vol. ST:", "63 mL"}
                                << QStringList{"Hemolisinas:", "Fenotipagem:", "Peso ST", " ml"};
}

void tst_EtiquetaBolsa::cabecalhosEUnidades()
{
    QFETCH(int, componente);
    QFETCH(QStringList, presentes);
    QFETCH(QStringList, ausentes);
    // Typed and conferred so, and back.
    QVERIFY(TestEnv::gravaAssinada(mCon, 4, [this] {
        return mCon.Execute(QStringLiteral("UPDATE DOACAO SET USO_ESPECIFICO=1, CLASSIFICACAO_TRIAGEM='a' "
                                           "WHERE CODIGO=4"));
    }));
    // Set once the update has worked; from here on an early return also gives the two columns back
    // as NULL.
    const auto volta = qScopeGuard([this] {
        TestEnv::gravaAssinada(mCon, 4, [this] {
            return mCon.Execute(QStringLiteral("UPDATE DOACAO SET USO_ESPECIFICO=NULL, CLASSIFICACAO_TRIAGEM=NULL "
                                               "WHERE CODIGO=4"));
        });
    });
    const QString texto = imprime(componente, false, false);
    QVERIFY2(mLog.isEmpty(), qPrintable(mLog.value(0).text));
    for (const QString &p : presentes)
        QVERIFY2(texto.contains(p), qPrintable(p + QStringLiteral(" not in ") + texto));
    for (const QString &a : ausentes)
        QVERIFY2(!texto.contains(a), qPrintable(a + QStringLiteral(" in ") + texto));
}

// A donation typed before its antibody screen had a default (an exam whose
// default came after the typing) holds no result of it: the label says the
// test was not done, never the default.
void tst_EtiquetaBolsa::paiNaoRealizado()
{
    // Exam 1 gets its default only now, after donation 4 was typed, so a label that fell back on
    // the default would print NEG.
    QVERIFY(mCon.Execute(QStringLiteral("UPDATE EXAME SET RESULTADO_PADRAO='NEG' WHERE CODIGO=1")));
    const auto volta = qScopeGuard([this] {
        mCon.Execute(QStringLiteral("UPDATE EXAME SET RESULTADO_PADRAO=NULL WHERE CODIGO=1"));
    });
    // Simplified so that "PAI: NEG" would be found even with several spaces or a line break
    // between heading and value; otherwise the negative check could pass for the wrong reason.
    const QString texto = imprime(48, false, false).simplified();
    QVERIFY2(mLog.isEmpty(), qPrintable(mLog.value(0).text));
    QVERIFY2(texto.contains(QStringLiteral("NÃO REALIZADO")), qPrintable(texto));
    QVERIFY2(!texto.contains(QStringLiteral("PAI: NEG")), qPrintable(texto));
}

QTEST_MAIN(tst_EtiquetaBolsa)
#include "tst_EtiquetaBolsa.moc"
