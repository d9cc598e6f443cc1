#include "app/WindowRegistry.h"
#include "controls/CodeBar128Nox.h"
#include "controls/DataCombo.h"
#include "controls/SelectData.h"
#include "registers/RegisterWindow.h"
#include "registers/frmCauRejeicao.h"
#include "registers/frmCidade.h"
#include "registers/frmConvenio.h"
#include "registers/frmIndReceptora.h"
#include "registers/frmIntercorrencia.h"
#include "registers/frmMedico.h"
#include "registers/frmReacaoAdversa.h"
#include "tests/support/RegisterDriver.h"
#include "tests/support/TestEnv.h"

#include <QApplication>
#include <QCheckBox>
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
    bool imprime = true;
};

void digita(RegisterWindow &w, int indice, const QString &texto)
{
    QLineEdit *caixa = w.txtCampo(indice);
    QVERIFY(caixa);
    caixa->setFocus();
    caixa->setText(texto);
}


QString maiusculas(const QString &t) { return t.toUpper(); }
QString semAcentos(const QString &t) { return RemoveAcentos(t.trimmed(), CodeBar128Nox::vbUpperCase); }
QString comoDigitado(const QString &t) { return t; }

void escolhe(DataCombo *combo, const QVariant &valor)
{
    QVERIFY(combo);
    combo->setBoundText(valor);
    QVERIFY2(combo->currentIndex() >= 0, qPrintable(valor.toString()));
}

template <typename W>
W &como(RegisterWindow &w)
{
    return dynamic_cast<W &>(w);
}

QList<Registro> registros()
{
    using W = RegisterWindow;
    return {
        {"mnuParTraAgencia", "AGENCIA", "NOME",
         [](W &w, const QString &nome) { digita(w, 0, "1234"); digita(w, 1, nome); }, &W::nomeProprio},
        {"mnuParDoaBanSangue", "BANCO_SANGUE", "NOME",
         [](W &w, const QString &nome) { digita(w, 0, "7001"); digita(w, 1, nome); }, &W::nomeProprio},
        {"mnuParTraConvenio", "CONVENIO", "DESCRICAO",
         [](W &w, const QString &nome) {
             escolhe(como<frmConvenio>(w).DataCombo1, QStringLiteral("2 - Convênio"));
             digita(w, 1, nome);
         },
         &maiusculas},
        {"mnuParTraDestino", "DESTINO", "DESCRICAO",
         [](W &w, const QString &nome) { digita(w, 0, "02"); digita(w, 1, nome); digita(w, 2, "9"); },
         &comoDigitado},
        {"mnuParLibMotInutilizacao", "MOTIVO_INUTILIZACAO", "DESCRICAO",
         [](W &w, const QString &nome) { digita(w, 0, "77"); digita(w, 1, nome); }, &W::nomeProprio},
        {"mnuParProOcorrencia", "OCORRENCIA", "DESCRICAO",
         [](W &w, const QString &nome) { digita(w, 0, nome); }, &comoDigitado},
        {"mnuDadCadProfissao", "PROFISSAO", "NOME",
         [](W &w, const QString &nome) { digita(w, 0, nome); }, &comoDigitado},
        {"mnuParTraReaTransfusional", "REACAO_TRANSFUSIONAL", "DESCRICAO",
         [](W &w, const QString &nome) { digita(w, 0, "12"); digita(w, 1, nome); }, &W::nomeProprio},
        {"mnuParDoaCauRejeicao", "CAUSA_REJEICAO", "DESCRICAO",
         [](W &w, const QString &nome) {
             auto &c = como<frmCauRejeicao>(w);
             digita(w, 0, "55");
             escolhe(c.dbcTempo, QStringLiteral("Temporário"));
             escolhe(c.dbcGrupo, QStringLiteral("Coleta"));
             c.chkCampo->setCheckState(Qt::Checked);
             digita(w, 1, nome);
         },
         &comoDigitado},
        {"mnuParColIntercorrencia", "INTERCORRENCIA", "DESCRICAO",
         [](W &w, const QString &nome) {
             escolhe(como<frmIntercorrencia>(w).dcbCausaRejeicao, 9);
             digita(w, 0, nome);
         },
         &comoDigitado},
        {"mnuDadCadCidade", "CIDADE", "NOME",
         [](W &w, const QString &nome) { digita(w, 0, nome); }, &semAcentos},
        {"mnuParTraMedico", "MEDICO", "NOME",
         [](W &w, const QString &nome) { digita(w, 0, "12.345-6"); escolhe(como<frmMedico>(w).dacCampo, 13);
                                         digita(w, 1, nome); },
         &semAcentos},
        {"mnuParColReaAdversa", "REACAO_ADVERSA", "DESCRICAO",
         [](W &w, const QString &nome) {
             escolhe(como<frmReacaoAdversa>(w).dcbReacaoVagal, QStringLiteral("Sim"));
             digita(w, 0, nome);
         },
         &comoDigitado},
        {"mnuParLibIndReceptora", "INDUSTRIA_RECEPTORA", "NOME",
         [](W &w, const QString &nome) {
             escolhe(como<frmIndReceptora>(w).dacCampo_0, 2);
             digita(w, 0, nome);
         },
         &semAcentos, 0, false},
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
    if (!r.imprime) {
        QVERIFY(!w->oferece(DocCommand::Imprimir));
    } else {
    const QString texto = TestEnv::imprimeTexto(*w, s.frame, s.dir() + QStringLiteral("/lista.pdf"));
    QVERIFY2(texto.contains(QStringLiteral("Lista de ") + legenda), qPrintable(texto));
    QVERIFY2(texto.contains(r.gravado(segundo)), qPrintable(texto));
    QCOMPARE(TestEnv::visualiza(*w), QStringLiteral("Lista de ") + legenda);
    }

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
