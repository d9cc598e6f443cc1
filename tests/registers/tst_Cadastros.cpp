#include "app/WindowRegistry.h"
#include "registers/RegisterWindow.h"
#include "tests/support/RegisterDriver.h"
#include "tests/support/TestEnv.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include <functional>

using TestEnv::SessaoDeTeste;

namespace {

/** How the life-cycle test fills one register: the texts typed (the same
 *  text both times but for a suffix), where the name lands and how it is
 *  stored after the window's text rule. */
struct Registro
{
    QString item;
    QString tabela;
    QString coluna;                                    ///< the column the name is stored in
    std::function<void(RegisterWindow &, const QString &)> preenche;
    std::function<QString(const QString &)> gravado;   ///< the stored form of a typed name
    int campoPesquisa = 0;                             ///< the search chooser's entry for the name
};

void digita(RegisterWindow &w, int indice, const QString &texto)
{
    QLineEdit *caixa = w.txtCampo(indice);
    QVERIFY(caixa);
    caixa->setFocus();
    caixa->setText(texto);
}


QList<Registro> registros()
{
    return {
        {QStringLiteral("mnuParTraAgencia"), QStringLiteral("AGENCIA"), QStringLiteral("NOME"),
         [](RegisterWindow &w, const QString &nome) {
             digita(w, 0, QStringLiteral("1234"));
             digita(w, 1, nome);
         },
         &RegisterWindow::nomeProprio},
    };
}

RegisterWindow *abre(TestEnv::FrameDeTeste &frame, const QString &item)
{
    return dynamic_cast<RegisterWindow *>(frame.abreJanela(item));
}

} // namespace

/** Every register of the lookup tables driven as a user does, over a fresh
 *  database: a new record saved, searched, opened, changed, saved again,
 *  printed and deleted; the pattern's faults mended on the way. */
class tst_Cadastros : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        mSessao = std::make_unique<SessaoDeTeste>();
        WindowRegistry::registerAll();
    }
    void cleanupTestCase()
    {
        mSessao->frame.area.closeAllSubWindows();
        mSessao.reset();
    }
    void init() { mSessao->caixas.clear(); mSessao->resposta = QMessageBox::Yes; }

    void cicloDeVida_data();
    void cicloDeVida();
    void textoMaiorQueACampoRecusado();
    void registroApagadoPorOutraEstacao();
    void regraDaCaixaComFocoAntesDeSalvar();

private:
    std::unique_ptr<SessaoDeTeste> mSessao;
};

void tst_Cadastros::cicloDeVida_data()
{
    QTest::addColumn<int>("indice");
    const QList<Registro> lista = registros();
    for (int i = 0; i < lista.size(); ++i)
        QTest::newRow(qPrintable(lista.at(i).item)) << i;
}

void tst_Cadastros::cicloDeVida()
{
    QFETCH(int, indice);
    const Registro r = registros().at(indice);
    SessaoDeTeste &s = *mSessao;
    QPointer<RegisterWindow> w = abre(s.frame, r.item);
    QVERIFY(w);
    QCOMPARE(w->codigoAtual(), -1);
    const QString legenda = w->windowTitle();
    const QString contagem = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2=?").arg(r.tabela, r.coluna);

    // New, then saved: a fresh empty record stays on screen.
    const QString primeiro = QStringLiteral("zulu CICLO primeiro");
    r.preenche(*w, primeiro);
    w->Salvar();
    QVERIFY2(s.caixas.isEmpty(), qPrintable(s.caixas.value(0).text));
    QCOMPARE(w->codigoAtual(), -1);
    QCOMPARE(s.valor(contagem, {r.gravado(primeiro)}).toInt(), 1);
    const int codigo = s.valor(QStringLiteral("SELECT CODIGO FROM %1 WHERE %2=?").arg(r.tabela, r.coluna),
                               {r.gravado(primeiro)}).toInt();

    // Searched and opened.
    QVERIFY(TestEnv::pesquisa(*w, QStringLiteral("ZULU CICLO"), r.campoPesquisa));
    QCOMPARE(w->codigoAtual(), codigo);
    QCOMPARE(w->ultimaChave(), QStringLiteral("ZULU CICLO"));
    QVERIFY(w->isVisible());

    // Changed and saved: the same record stays on screen.
    const QString segundo = QStringLiteral("zulu CICLO segundo");
    r.preenche(*w, segundo);
    w->Salvar();
    QVERIFY2(s.caixas.isEmpty(), qPrintable(s.caixas.value(0).text));
    QCOMPARE(w->codigoAtual(), codigo);
    QCOMPARE(s.valor(contagem, {r.gravado(segundo)}).toInt(), 1);
    QCOMPARE(s.valor(contagem, {r.gravado(primeiro)}).toInt(), 0);

    // Printed: the listing holds the record under its title.
    const QString texto = TestEnv::imprimeTexto(*w, s.frame, s.dir() + QStringLiteral("/lista.pdf"));
    QVERIFY2(texto.contains(QStringLiteral("Lista de ") + legenda), qPrintable(texto));
    QVERIFY2(texto.contains(r.gravado(segundo)), qPrintable(texto));
    QCOMPARE(TestEnv::visualiza(*w), QStringLiteral("Lista de ") + legenda);

    // Deleted after the question.
    w->Excluir();
    QCOMPARE(s.caixas.size(), 1);
    QCOMPARE(s.caixas.at(0).text, QStringLiteral("Deseja realmente excluir a informação!"));
    QCOMPARE(s.caixas.at(0).title, legenda);
    QCOMPARE(w->codigoAtual(), -1);
    QCOMPARE(s.valor(contagem, {r.gravado(segundo)}).toInt(), 0);
    w->close();
}

void tst_Cadastros::textoMaiorQueACampoRecusado()
{
    SessaoDeTeste &s = *mSessao;
    QPointer<RegisterWindow> w = abre(s.frame, QStringLiteral("mnuParTraAgencia"));
    // A name longer than the column is refused by the binder before the database.
    digita(*w, 1, QString(81, QLatin1Char('a')));
    w->Salvar();
    QCOMPARE(s.caixas.size(), 1);
    QCOMPARE(s.caixas.at(0).icon, QMessageBox::Information);
    QCOMPARE(w->codigoAtual(), -1);
    QCOMPARE(w->txtCampo(1)->text().size(), 81);
    w->close();
}

void tst_Cadastros::registroApagadoPorOutraEstacao()
{
    SessaoDeTeste &s = *mSessao;
    QVERIFY(s.executa(QStringLiteral("INSERT INTO AGENCIA (CODIGO, NOME, CODIGO_SHT) VALUES (901, 'Apagada', '9')")));
    QPointer<RegisterWindow> w = abre(s.frame, QStringLiteral("mnuParTraAgencia"));
    QVERIFY(TestEnv::pesquisa(*w, QStringLiteral("APAGADA")));
    QCOMPARE(w->codigoAtual(), 901);
    {
        auto outra = s.outraEstacao();
        QVERIFY(outra->Execute(QStringLiteral("DELETE FROM AGENCIA WHERE CODIGO=901")));
    }
    // Saved here: the row is gone, said so, and the record stays.
    digita(*w, 1, QStringLiteral("Ainda Aqui"));
    w->Salvar();
    QCOMPARE(s.caixas.size(), 1);
    QCOMPARE(s.caixas.at(0).text, QStringLiteral("O registro a alterar não foi encontrado na tabela AGENCIA."));
    QCOMPARE(w->codigoAtual(), 901);
    QCOMPARE(w->txtCampo(1)->text(), QStringLiteral("Ainda Aqui"));

    // Deleted here: nothing matched, said so, and the record stays.
    s.caixas.clear();
    w->Excluir();
    QCOMPARE(s.caixas.size(), 2);
    QVERIFY(s.caixas.at(1).text.startsWith(QStringLiteral("O registro não foi encontrado")));
    QCOMPARE(w->codigoAtual(), 901);
    QCOMPARE(w->txtCampo(1)->text(), QStringLiteral("Ainda Aqui"));
    w->close();
}

void tst_Cadastros::regraDaCaixaComFocoAntesDeSalvar()
{
    SessaoDeTeste &s = *mSessao;
    QPointer<RegisterWindow> w = abre(s.frame, QStringLiteral("mnuParTraAgencia"));
    QVERIFY(QTest::qWaitForWindowActive(w->window()));
    // Leaving the box for another of the window applies the rule.
    w->txtCampo(0)->setFocus();
    w->txtCampo(0)->setText(QStringLiteral("99"));
    QTest::keyClick(w->txtCampo(0), Qt::Key_Return);
    QVERIFY(w->txtCampo(1)->hasFocus());
    w->txtCampo(1)->setText(QStringLiteral("hOSPITAL  sÃO jOSÉ d'ávila"));
    // Saved from the toolbar with the focus still in the box.
    w->Salvar();
    QVERIFY(s.caixas.isEmpty());
    QCOMPARE(s.valor(QStringLiteral("SELECT COUNT(*) FROM AGENCIA WHERE NOME=?"),
                     {QStringLiteral("Hospital  São José D'ávila")}).toInt(), 1);
    w->close();
}

QTEST_MAIN(tst_Cadastros)
#include "tst_Cadastros.moc"
