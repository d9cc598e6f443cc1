/*
 * Drives the settings window against copies of the databases made once for the whole run. A case
 * picks its unit through gUnidade before it builds the window, fills the boxes, calls Salvar and
 * reads the CONFIGURACAO row back by SQL. A hook stores the messages and answers Ok, so an empty
 * mMensagens means that nothing was said. The copies are not restored between cases: a case that
 * depends on given values has to write them first.
 */
#include "admin/frmConGerais.h"
#include "admin/frmCorteLiberacao.h"
#include "controls/DataCombo.h"
#include "controls/DataSource.h"
#include "platform/db/GuardaDoLido.h"
#include "session/Conexao.h"
#include "session/FrameServices.h"
#include "session/Mensagens.h"
#include "session/Permissao.h"
#include "session/RunState.h"
#include "tests/support/OutraEstacao.h"
#include "tests/support/Piloto.h"
#include "tests/support/TestEnv.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace {

/** The frame's document items and buttons, as a window sees them. */
class FrameDeTeste : public FrameServices
{
public:
    // The actions are children of mDono, so they end with the frame; the map only borrows them.
    FrameDeTeste()
    {
        for (const char *n : {"mnuArqNovo", "mnuArqAbrir", "mnuArqSalvar", "mnuArqExcluir", "mnuArqFechar",
                              "botNovo", "botAbrir", "botSalvar", "botExcluir"})
            mAcoes.insert(QString::fromLatin1(n), new QAction(QString::fromLatin1(n), &mDono));
    }
    // Stands in for the rights check: a non-empty key switches all the actions on, so one found
    // off afterwards was switched off by the window.
    void PermissaoMenuBotoes(const QString &modulo) override
    {
        for (QAction *a : std::as_const(mAcoes))
            a->setEnabled(!modulo.isEmpty());
    }
    // Menu items and buttons share one map, told apart by their prefixes; a name not listed in the
    // constructor gives null.
    QAction *Item(const QString &nome) const override { return mAcoes.value(nome); }
    QAction *Botao(const QString &chave) const override { return mAcoes.value(chave); }
    bool DefineImpressora(int, bool, int) override { return false; }
    QPrinter *impressora() override { return nullptr; }
    bool BaixaArquivo(const QString &, const QString &, const QString &) override { return false; }
    bool DefineArquivo(const QString &, QString &, const QString &, bool) override { return false; }
    void Help(const QString &) override {}
    QWidget *abreJanela(const QString &) override { return nullptr; }

private:
    QObject mDono;
    QMap<QString, QAction *> mAcoes;
};

/** A 1x1 GIF (Qt reads GIF but does not write it). */
QByteArray gif()
{
    static const unsigned char bytes[] = {
        'G', 'I', 'F', '8', '9', 'a', 0x01, 0x00, 0x01, 0x00, 0x80, 0x00, 0x00, 0xff, 0xff, 0xff,
        0x00, 0x00, 0x00, '!', 0xf9, 0x04, 0x01, 0x00, 0x00, 0x00, 0x00, ',', 0x00, 0x00, 0x00, 0x00,
        0x01, 0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 'D', 0x01, 0x00, ';'};
    // The array is built from single values, so sizeof counts just those bytes, with no
    // terminating zero.
    return QByteArray(reinterpret_cast<const char *>(bytes), sizeof bytes);
}

// Encodes a 40 by 20 picture in memory. The result stays empty when Qt has no writer for the
// format, which logotipo() takes as its reason to skip the row.
QByteArray imagem(const char *formato)
{
    QImage img(40, 20, QImage::Format_RGB32);
    img.fill(Qt::darkRed);
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    img.save(&b, formato);
    return bytes;
}

} // namespace

/** The unit's settings row: created keyed by the unit, kept one per unit,
 *  Enter in the memo boxes, the logo's checks, the commands while active. */
class tst_frmConGerais : public QObject
{
    Q_OBJECT
    QTemporaryDir mDir;
    // The messages of the running case, in order, each as "title|text".
    QStringList mMensagens;

    // Reads one value straight from the database, so that a case compares what was stored and not
    // what the window shows.
    QVariant valor(const QString &sql, const QVariantList &valores = {})
    {
        return gConexao->Ativa()->scalar(sql, valores);
    }

    // For the single-line boxes only: boxes 5 to 7 are QPlainTextEdit, for which the cast gives
    // null.
    static QLineEdit *linha(frmConGerais &w, int i) { return qobject_cast<QLineEdit *>(w.txtCampo[i]); }

private slots:
    void initTestCase()
    {
        QVERIFY(mDir.isValid());
        TestEnv::copyAllDatabases(mDir.path());
        TestEnv::writeIni(mDir.path(), mDir.path());
        // Set before the connection opens, so that a message raised on the way there is stored too
        // instead of waiting for a click.
        Mensagens::setHook([this](QMessageBox::Icon, const QString &title, const QString &text,
                                  QMessageBox::StandardButtons) {
            mMensagens << title + QLatin1Char('|') + text;
            return QMessageBox::Ok;
        });
        gConexao = new Conexao;
        // Folder and file name of the ini written above have to be known before Abrir is called.
        gConexao->parSist().setPathConf(mDir.path());
        gConexao->parSist().setArqConf(QStringLiteral("Zelbo.ini"));
        QVERIFY(gConexao->Abrir(QStringLiteral("Prod")));
        gModo = QStringLiteral("Prod");
        gUsuario = 2;
    }

    void cleanupTestCase()
    {
        // The hook's lambda holds this object, so it is taken out before the object goes.
        Mensagens::setHook({});
        delete gConexao;
        gConexao = nullptr;
    }

    void init()
    {
        // Several cases require that no message was shown; one left over from the case before
        // would fail them.
        mMensagens.clear();
    }

    // Unit 2 starts without a row: the window offers a new one with empty boxes, the first save
    // inserts it and the second changes that same row.
    void unidadeSemLinhaGanhaUmaComOCodigoDaUnidade()
    {
        gUnidade = 2;
        frmConGerais w;
        QVERIFY(w.registro()->isNewRow());
        QVERIFY(linha(w, 0)->text().isEmpty());
        linha(w, 0)->setText(QStringLiteral("Hemocentro Norte"));
        linha(w, 3)->setText(QStringLiteral("12345-678901"));
        // The text set has 12 characters and the box keeps the first 10, so the final "01" is
        // lost.
        QCOMPARE(linha(w, 3)->text(), QStringLiteral("12345-6789"));
        w.Salvar();
        QVERIFY2(mMensagens.isEmpty(), qPrintable(mMensagens.join(QLatin1Char('\n'))));
        QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM CONFIGURACAO WHERE SISTEMA=2")).toInt(), 1);
        // The row is keyed by the unit: CODIGO receives 2 as SISTEMA does.
        QCOMPARE(valor(QStringLiteral("SELECT CODIGO FROM CONFIGURACAO WHERE SISTEMA=2")).toInt(), 2);
        QVERIFY(!w.registro()->isNewRow());
        // Saved again: the same row, changed.
        linha(w, 0)->setText(QStringLiteral("Hemocentro Sul"));
        w.Salvar();
        // LIST joins the names of all the unit's rows, so a second row would show here as two
        // names with a comma between them.
        QCOMPARE(valor(QStringLiteral("SELECT LIST(NOME_FANTASIA) FROM CONFIGURACAO WHERE SISTEMA=2")).toString(),
                 QStringLiteral("Hemocentro Sul"));
    }

    // Both windows are built while unit 3 has no row, so both hold a new one. The first save
    // inserts it; the second must not add another, but tells the user and loads the row that is
    // now stored.
    void duasJanelasInseremUmaUnidade()
    {
        gUnidade = 3;
        frmConGerais primeira;
        frmConGerais segunda;
        linha(primeira, 0)->setText(QStringLiteral("Primeira"));
        linha(segunda, 0)->setText(QStringLiteral("Segunda"));
        primeira.Salvar();
        QVERIFY(mMensagens.isEmpty());
        segunda.Salvar();
        QCOMPARE(mMensagens.size(), 1);
        QVERIFY(mMensagens.first().contains(QStringLiteral("outra estação de trabalho")));
        QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM CONFIGURACAO WHERE SISTEMA=3")).toInt(), 1);
        // The second window now holds the stored row and edits it.
        QCOMPARE(linha(segunda, 0)->text(), QStringLiteral("Primeira"));
        linha(segunda, 0)->setText(QStringLiteral("Segunda"));
        segunda.Salvar();
        // Still the one message from before: the second window now edits a row it has read, so
        // this save goes through without a word.
        QCOMPARE(mMensagens.size(), 1);
        QCOMPARE(valor(QStringLiteral("SELECT NOME_FANTASIA FROM CONFIGURACAO WHERE SISTEMA=3")).toString(),
                 QStringLiteral("Segunda"));
    }

    // For each box: its index in txtCampo, whether Enter breaks the line there or moves on, and
    // what is typed before Enter.
    void enterNasCaixasDeVariasLinhas_data()
    {
        QTest::addColumn<int>("caixa");
        QTest::addColumn<bool>("novaLinha");
        QTest::addColumn<QString>("texto");
        QTest::newRow("Declaração do Doador") << 5 << true << QStringLiteral("ab");
        QTest::newRow("Instruções para Etiqueta da Bolsa") << 6 << true << QStringLiteral("ab");
        QTest::newRow("Sorologias Identificadas na Etiqueta da Bolsa") << 7 << true << QStringLiteral("ab");
        QTest::newRow("Razão Social") << 1 << false << QStringLiteral("ab");
        // A phone box takes digits only.
        QTest::newRow("Telefone") << 4 << false << QStringLiteral("12");
    }

    void enterNasCaixasDeVariasLinhas()
    {
        QFETCH(int, caixa);
        QFETCH(bool, novaLinha);
        QFETCH(QString, texto);
        gUnidade = 1;
        frmConGerais w;
        w.show();
        // Focus and key events need an active window; without the wait, focusWidget() could still
        // be null when the keys are sent.
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QWidget *campo = w.txtCampo[caixa];
        campo->setFocus();
        QTest::keyClicks(campo, texto);
        QTest::keyClick(campo, Qt::Key_Return);
        // Sent to whatever holds the focus after Enter, and not to campo, because where these
        // letters land is what the case finds out.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("cd"));
        if (novaLinha) {
            QCOMPARE(QApplication::focusWidget(), campo);
            // Compares the last two lines only, so lines already stored above them do not matter:
            // "x\nab\ncd" gives "ab\ncd".
            QCOMPARE(qobject_cast<QPlainTextEdit *>(campo)->toPlainText().section(QLatin1Char('\n'), -2),
                     texto + QStringLiteral("\ncd"));
        } else {
            QVERIFY(QApplication::focusWidget() != campo);
            // The box still ends in what was typed before Enter, so "cd" went to another widget.
            QVERIFY(linha(w, caixa)->text().endsWith(texto));
        }
    }

    // The unit's phone and fax are stored as every other phone is, typed or
    // pasted however; what is not a phone beyond doubt stays as typed.
    void telefoneNaFormaDosOutros_data()
    {
        QTest::addColumn<int>("caixa");
        QTest::addColumn<QString>("coluna");
        QTest::addColumn<QString>("digitado");
        QTest::addColumn<QString>("gravado");
        QTest::newRow("Telefone, só dígitos") << 4 << "TELEFONE" << "8131824600" << "(81)-3182-4600";
        QTest::newRow("Telefone, celular") << 4 << "TELEFONE" << "81 99123-4567" << "(81)-99123-4567";
        QTest::newRow("Fax") << 8 << "FAX" << "(81) 3182-4601" << "(81)-3182-4601";
        // It has 11 digits, as many as the mobile number above, yet stays as typed: the digit
        // count alone does not make a number fit the form.
        QTest::newRow("0800 fica como digitado") << 4 << "TELEFONE" << "0800 123 4567" << "0800 123 4567";
    }

    void telefoneNaFormaDosOutros()
    {
        QFETCH(int, caixa);
        QFETCH(QString, coluna);
        QFETCH(QString, digitado);
        QFETCH(QString, gravado);
        gUnidade = 1;
        frmConGerais w;
        w.show();
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QLineEdit *campo = linha(w, caixa);
        campo->setFocus();
        // Selected whole, so that the typed number replaces the stored one instead of joining it.
        campo->selectAll();
        QTest::keyClicks(campo, digitado);
        // Saved with the focus still in the box: the phone's form must not depend on the user
        // leaving the box first.
        w.Salvar();
        QVERIFY2(mMensagens.isEmpty(), qPrintable(mMensagens.join(QLatin1Char('\n'))));
        QCOMPARE(valor(QStringLiteral("SELECT %1 FROM CONFIGURACAO WHERE SISTEMA=1").arg(coluna)).toString(), gravado);
        QCOMPARE(campo->text(), gravado);
    }

    void logotipo_data()
    {
        QTest::addColumn<QByteArray>("conteudo");
        QTest::addColumn<bool>("aceito");
        QByteArray grande = imagem("JPG");
        // Adds 3145728 zero bytes to the picture accepted in the first row. Its start is still
        // that of a JPEG, which leaves the size as the difference that gets it refused.
        grande.append(QByteArray(3 * 1024 * 1024, '\0'));
        QTest::newRow("jpeg") << imagem("JPG") << true;
        QTest::newRow("gif") << gif() << true;
        QTest::newRow("text file") << QByteArray("isto não é uma imagem\n") << false;
        QTest::newRow("png") << imagem("PNG") << false;
        QTest::newRow("3 MB jpeg") << grande << false;
    }

    void logotipo()
    {
        QFETCH(QByteArray, conteudo);
        QFETCH(bool, aceito);
        // An empty content means that imagem() found no writer; there is nothing to judge, so the
        // row is skipped and does not fail.
        if (conteudo.isEmpty())
            QSKIP("this Qt cannot write the format");
        gUnidade = 1;
        const QByteArray antes = valor(QStringLiteral("SELECT SLOGAN FROM CONFIGURACAO WHERE SISTEMA=1")).toByteArray();
        // All rows are written under the same .jpg name, so the verdict has to come from the
        // content: the text and the PNG are refused although the name would fit.
        const QString arquivo = mDir.filePath(QStringLiteral("logo.jpg"));
        TestEnv::writeFile(arquivo, conteudo);
        frmConGerais w;
        QCOMPARE(w.carregaImagem(arquivo), aceito);
        // A refusal comes with a message and an accepted file with none.
        QCOMPARE(mMensagens.isEmpty(), aceito);
        w.Salvar();
        const QByteArray depois = valor(QStringLiteral("SELECT SLOGAN FROM CONFIGURACAO WHERE SISTEMA=1")).toByteArray();
        // Salvar runs after a refusal as well: the refused file must not reach the column, which
        // keeps the logo it had, byte for byte.
        QCOMPARE(depois, aceito ? conteudo : antes);
    }

    // The window switches off the commands that do not suit it, and does so on the actions alone:
    // the rights granted at the start must still be there at the end.
    void comandosDesligadosSemMexerNosDireitos()
    {
        gUnidade = 1;
        gPermissao = std::make_unique<Permissao>();
        gPermissao->Add(QStringLiteral("x"), true, true, true, true, true, QStringLiteral("mnuParConGerais"));
        FrameDeTeste frame;
        FrameServices::setInstance(&frame);
        {
            frmConGerais w;
            // The order counts: the frame first switches everything on, then aoAtivar takes the
            // unsuitable commands off. The other way round, the frame's call would bring them
            // back.
            frame.PermissaoMenuBotoes(w.chavePermissao());
            w.aoAtivar();
            for (const char *n : {"mnuArqNovo", "mnuArqAbrir", "mnuArqExcluir"})
                QVERIFY2(!frame.Item(QString::fromLatin1(n))->isEnabled(), n);
            QVERIFY(frame.Item(QStringLiteral("mnuArqSalvar"))->isEnabled());
            QVERIFY(frame.Item(QStringLiteral("mnuArqFechar"))->isEnabled());
            QVERIFY(!frame.Botao(QStringLiteral("botNovo"))->isEnabled());
        }
        // The frame is a local, so the shared pointer to it is dropped before it goes out of
        // scope, and after the inner block has ended the window that uses it.
        FrameServices::setInstance(nullptr);
        QVERIFY(gPermissao->Verifica(QStringLiteral("mnuParConGerais"),
                                     {QStringLiteral("C"), QStringLiteral("I"), QStringLiteral("E")}));
    }

    /** The site's release cut-off shows here; its button opens the window
     *  that changes it, for whoever may consult the settings. */
    void corteDaLiberacao()
    {
        gUnidade = 1;
        gPermissao = std::make_unique<Permissao>();
        // Only the third flag is granted, and it is enough to open the window. The user is number
        // 2, set in initTestCase(), so the save button in it is expected to be off.
        gPermissao->Add(QStringLiteral("x"), false, false, true, false, false, QStringLiteral("mnuParConGerais"));
        frmConGerais w;
        QCOMPARE(w.lblCorteLiberacao->text(), QStringLiteral("26/09/2017"));
        QString lida;
        // The steps are handed over before the click, because the click does not return while the
        // modal window is open.
        Piloto piloto({[&](QWidget *modal) {
            auto *janela = qobject_cast<frmCorteLiberacao *>(modal);
            QVERIFY(janela);
            lida = janela->lblCorte->text();
            // Not the administrator: seen, not changed.
            QVERIFY(!janela->cmdGravar->isEnabled());
            // Ends the modal window; without it the click that opened it would go on waiting.
            janela->cmdFechar->click();
        }});
        w.cmdCorteLiberacao->click();
        QCOMPARE(lida, QStringLiteral("26/09/2017"));
        // No step left over proves that the window did open and was worked.
        QCOMPARE(piloto.restantes(), 0);
        QVERIFY2(mMensagens.isEmpty(), qPrintable(mMensagens.join(QLatin1Char('\n'))));
        // Without the right to consult the settings it does not open.
        gPermissao = std::make_unique<Permissao>();
        // No step waits for a window this time: a single message is expected in its place.
        w.cmdCorteLiberacao->click();
        QCOMPARE(mMensagens.size(), 1);
    }

    /** Two workstations on the unit's settings: the other stores a name or
     *  the phone after this window loaded them. A save here keeps what it
     *  did not change (a phone stored in a form the box completes included)
     *  and shows it; one over the same box is refused, naming it. */
    void gravaSobreAlterado_data()
    {
        QTest::addColumn<QString>("outra");   // the other workstation's statement; empty: none
        QTest::addColumn<QString>("nome");    // typed here in the name box; empty: nothing
        QTest::addColumn<QString>("recusa");  // the box named by the refusal; empty: saved
        QTest::addColumn<QString>("guardado"); // NOME_FANTASIA|TELEFONE after
        const QString fone = QStringLiteral("UPDATE CONFIGURACAO SET TELEFONE='(81)-3333-4444' WHERE SISTEMA=1");
        const QString nome = QStringLiteral("UPDATE CONFIGURACAO SET NOME_FANTASIA='Lá' WHERE SISTEMA=1");
        QTest::newRow("nada mudado lá") << "" << "Aqui" << "" << "Aqui|8131824600";
        // From "Antes|8131824600" the other station changes the phone and this window the name.
        // The save writes only the name, so both changes survive.
        QTest::newRow("telefone lá, nome aqui") << fone << "Aqui" << "" << "Aqui|(81)-3333-4444";
        QTest::newRow("telefone lá, nada aqui") << fone << "" << "" << "Antes|(81)-3333-4444";
        // The same box changed on both sides: "Lá" stays stored, "Aqui" is not written, and the
        // refusal names the box by its label.
        QTest::newRow("nome lá e aqui") << nome << "Aqui" << "Nome Fantasia do Banco de Sangue" << "Lá|8131824600";
        QTest::newRow("nome lá, nada aqui") << nome << "" << "" << "Lá|8131824600";
    }

    void gravaSobreAlterado()
    {
        QFETCH(QString, outra);
        QFETCH(QString, nome);
        QFETCH(QString, recusa);
        QFETCH(QString, guardado);
        gUnidade = 1;
        // Earlier cases change unit 1's row, so its start is set here. The phone is stored as bare
        // digits on purpose: the box would complete them, and that must not count as a change made
        // by the user.
        QVERIFY(gConexao->Ativa()->Execute(QStringLiteral(
            "UPDATE CONFIGURACAO SET NOME_FANTASIA='Antes', TELEFONE='8131824600' WHERE SISTEMA=1")));
        frmConGerais w;
        QCOMPARE(linha(w, 4)->text(), QStringLiteral("8131824600"));
        if (!outra.isEmpty()) {
            QString erro;
            // Has to run after the window has read its row and before Salvar; at any other moment
            // there would be no conflict to settle.
            QVERIFY2(TestEnv::gravaDeOutraEstacao(gConexao->Ativa()->params(), {outra}, &erro), qPrintable(erro));
        }
        if (!nome.isEmpty())
            linha(w, 0)->setText(nome);
        w.Salvar();
        // In SQL a null on either side makes the whole text null; both columns were given values
        // above.
        const QString lido = valor(QStringLiteral("SELECT NOME_FANTASIA || '|' || TELEFONE FROM CONFIGURACAO "
                                                  "WHERE SISTEMA=1")).toString();
        QCOMPARE(lido, guardado);
        if (recusa.isEmpty()) {
            QVERIFY2(mMensagens.isEmpty(), qPrintable(mMensagens.join(QLatin1Char('\n'))));
            // Shown as stored, the other workstation's values included.
            QCOMPARE(linha(w, 0)->text() + QLatin1Char('|') + linha(w, 4)->text(), guardado);
        } else {
            // Compares the whole list: exactly one message, under the window's title, naming this
            // box and no other.
            QCOMPARE(mMensagens, QStringList{QStringLiteral("Configurações Gerais|") + GuardaDoLido::recusa({recusa})});
        }
    }
};

// Supplies a main() with a QApplication, which the widgets need. The .moc is included after the
// class because a Q_OBJECT class in a .cpp has no header for moc to work from.
QTEST_MAIN(tst_frmConGerais)
#include "tst_frmConGerais.moc"
