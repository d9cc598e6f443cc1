#include "app/WindowRegistry.h"
#include "controls/DataCombo.h"
#include "controls/SelectData.h"
#include "session/Permissao.h"
#include "session/RunState.h"
#include "tests/support/Digitacao.h"
#include "tests/support/OutraEstacao.h"
#include "tests/support/RegisterDriver.h"
#include "transfusion/frmReceptor.h"

#include <QCheckBox>
#include <QDate>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>

using TestEnv::SessaoDeTeste;

/** The recipient register over a fresh main database: the checks with and
 *  without the information frame, names without accents and the written
 *  postcode, the deceased flag, a recipient in use that cannot be deleted,
 *  no record without the right to add, and the listing. */
class tst_frmReceptor : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        mSessao = std::make_unique<SessaoDeTeste>();
        WindowRegistry::registerAll();
        mSessao->executa(QStringLiteral(
            "INSERT INTO CIDADE (CODIGO, NOME, ESTADO, MUNICIPIO_SHT, SITUACAO) VALUES (50, 'LONDRINA', 16, 0, 'Ativo')"));
    }
    void cleanupTestCase()
    {
        mSessao->frame.area.closeAllSubWindows();
        gPermissao.reset();
        mSessao.reset();
    }
    void init()
    {
        mSessao->caixas.clear();
        mSessao->resposta = QMessageBox::Yes;
        direitos(true, true);
    }

    void verificacoes_data();
    void verificacoes();
    void textosGravados();
    void numerosNumaForma_data();
    void numerosNumaForma();
    void falecido();
    void receptorEmUsoNaoSaiDoCadastro();
    void semDireitoDeIncluirNaoHaRegistro();
    void listagem();
    void gravaSobreAlterado_data();
    void gravaSobreAlterado();

private:
    void direitos(bool incluir, bool alterarTransfusao)
    {
        gPermissao = std::make_unique<Permissao>();
        gPermissao->Add(QStringLiteral("mnuDadCadReceptor"), incluir, true, true, true, true,
                        QStringLiteral("mnuDadCadReceptor"));
        gPermissao->Add(QStringLiteral("mnuDadLibTraBolsa"), true, true, true, true, alterarTransfusao,
                        QStringLiteral("mnuDadLibTraBolsa"));
    }
    frmReceptor *abre()
    {
        return dynamic_cast<frmReceptor *>(mSessao->frame.abreJanela(QStringLiteral("mnuDadCadReceptor")));
    }
    /** Fills a recipient that passes every check. */
    static void preenche(frmReceptor &w, const QString &nome)
    {
        w.txtCampo(0)->setText(nome);
        w.dcbSexo->setCurrentIndex(w.dcbSexo->findText(QStringLiteral("Feminino")));
        w.dcbCidade->setCurrentIndex(w.dcbCidade->findText(QStringLiteral("LONDRINA - PR")));
        w.txtCampo(2)->setText(QStringLiteral("MARIA"));
        w.txtCampo(3)->setText(QStringLiteral("529.982.247-25"));
        if (w.informacoesVisiveis()) {
            w.mskNascimento->setText(QStringLiteral("10/02/1980"));
            w.dcbTipoSanguineo->setCurrentIndex(w.dcbTipoSanguineo->findText(QStringLiteral("A  -  Positivo")));
        }
    }
    int contaPorNome(const QString &nome)
    {
        return mSessao->valor(QStringLiteral("SELECT COUNT(*) FROM RECEPTOR WHERE NOME=?"), {nome}).toInt();
    }

    std::unique_ptr<SessaoDeTeste> mSessao;
};

void tst_frmReceptor::verificacoes_data()
{
    QTest::addColumn<bool>("informacoes");
    QTest::addColumn<QString>("campo");  ///< the box changed after a valid fill
    QTest::addColumn<QString>("valor");
    QTest::addColumn<QString>("mensagem"); ///< empty: saved
    QTest::newRow("completo") << true << "" << "" << "";
    QTest::newRow("sem nome") << true << "nome" << "   " << "Nome não pode ser vazio!";
    QTest::newRow("sem sexo") << true << "sexo" << "" << "Sexo não pode ser vazio!";
    QTest::newRow("cidade em branco") << true << "cidade" << "" << "Cidade não pode ser vazio!";
    QTest::newRow("nascimento vazio") << true << "nascimento" << "" << "Data de nascimento inválida!";
    QTest::newRow("nascimento impossível") << true << "nascimento" << "31/02/1980" << "Data de nascimento inválida!";
    QTest::newRow("sem mãe") << true << "mae" << " " << "Nome da Mãe não pode ser vazio!";
    QTest::newRow("sem CPF") << true << "cpf" << "" << "CPF não pode ser vazio!";
    QTest::newRow("CPF errado") << true << "cpf" << "529.982.247-24" << "CPF inválido!";
    // Other characters than digits, dots and the dash would be stored and sent as typed.
    QTest::newRow("CPF com letras") << true << "cpf" << "529X982Y247Z25" << "CPF inválido!";
    QTest::newRow("CPF com barras") << true << "cpf" << "529/982/247/25" << "CPF inválido!";
    QTest::newRow("CPF só dígitos") << true << "cpf" << "52998224725" << "";
    QTest::newRow("nascimento amanhã") << true << "nascimento"
                                       << QDate::currentDate().addDays(1).toString(QStringLiteral("dd/MM/yyyy"))
                                       << "Data de nascimento inválida!";
    QTest::newRow("nascimento antes de 1900") << true << "nascimento" << "31/12/1899" << "Data de nascimento inválida!";
    QTest::newRow("nascimento em 1900") << true << "nascimento" << "01/01/1900" << "";
    QTest::newRow("nascimento hoje") << true << "nascimento"
                                     << QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")) << "";
    QTest::newRow("CNS errado") << true << "cns" << "123456789012345" << "Número da CNS inválido!";
    QTest::newRow("CNS certo") << true << "cns" << "100000000000007" << "";
    QTest::newRow("sem quadro: mãe e CPF livres") << false << "cpf" << "" << "";
    QTest::newRow("sem quadro: CPF errado passa") << false << "cpf" << "111" << "";
    QTest::newRow("sem quadro: sem nome") << false << "nome" << "" << "Nome não pode ser vazio!";
}

void tst_frmReceptor::verificacoes()
{
    QFETCH(bool, informacoes);
    QFETCH(QString, campo);
    QFETCH(QString, valor);
    QFETCH(QString, mensagem);
    direitos(true, informacoes);
    QPointer<frmReceptor> w = abre();
    QVERIFY(w);
    QCOMPARE(w->informacoesVisiveis(), informacoes);
    QCOMPARE(w->fraInformacoes->isVisibleTo(w), informacoes);
    static int caso = 0;
    const QString nome = QStringLiteral("VERIFICA %1").arg(++caso);
    preenche(*w, nome);
    if (campo == QLatin1String("nome"))
        w->txtCampo(0)->setText(valor);
    else if (campo == QLatin1String("sexo"))
        w->dcbSexo->setCurrentIndex(-1);
    else if (campo == QLatin1String("cidade"))
        w->dcbCidade->setCurrentIndex(w->dcbCidade->findText(QStringLiteral(" ")));
    else if (campo == QLatin1String("nascimento"))
        w->mskNascimento->setText(valor);
    else if (campo == QLatin1String("mae"))
        w->txtCampo(2)->setText(valor);
    else if (campo == QLatin1String("cpf"))
        w->txtCampo(3)->setText(valor);
    else if (campo == QLatin1String("cns"))
        w->txtCampo(4)->setText(valor);
    w->Salvar();
    if (mensagem.isEmpty()) {
        QVERIFY2(mSessao->caixas.isEmpty(), qPrintable(mSessao->caixas.value(0).text));
        QCOMPARE(contaPorNome(nome), 1);
        QCOMPARE(w->codigoAtual(), -1); // a fresh record follows a new one saved
        QCOMPARE(w->txtCampo(0)->text(), QString());
        const QVariant nascimento = mSessao->valor(QStringLiteral("SELECT NASCIMENTO FROM RECEPTOR WHERE NOME=?"), {nome});
        QCOMPARE(nascimento.isNull(), !informacoes);
    } else {
        QCOMPARE(mSessao->caixas.size(), 1);
        QCOMPARE(mSessao->caixas.at(0).text, mensagem);
        QCOMPARE(mSessao->caixas.at(0).title, QStringLiteral("Beneficiário"));
        QCOMPARE(mSessao->caixas.at(0).icon, QMessageBox::Critical);
        QCOMPARE(contaPorNome(nome), 0);
    }
    w->close();
}

void tst_frmReceptor::textosGravados()
{
    QPointer<frmReceptor> w = abre();
    QVERIFY(w);
    preenche(*w, QString());
    QLineEdit *nome = w->txtCampo(0);
    QLineEdit *cep = w->txtCampo(7);
    nome->setFocus();
    nome->setText(QStringLiteral("  joão d'ávila çõ ü  "));
    cep->setText(QStringLiteral("86010190"));
    emit cep->editingFinished(); // leaving the postcode box
    QCOMPARE(cep->text(), QStringLiteral("86.010-190"));
    cep->setText(QStringLiteral("86010190"));
    w->Salvar();
    QVERIFY2(mSessao->caixas.isEmpty(), qPrintable(mSessao->caixas.value(0).text));
    QCOMPARE(mSessao->valor(QStringLiteral("SELECT CEP FROM RECEPTOR WHERE NOME=?"), {QStringLiteral("JOAO D AVILA CO Ü")})
                 .toString(),
             QStringLiteral("86.010-190"));
    // A postcode typed with its point stays as typed.
    cep->setText(QStringLiteral("86.01-01"));
    emit cep->editingFinished();
    QCOMPARE(cep->text(), QStringLiteral("86.01-01"));
    QCOMPARE(frmReceptor::formataCEP(QStringLiteral("86010190")), QStringLiteral("86.010-190"));
    w->close();
}

// The CPF and the phones are stored in one form whether typed or pasted,
// as the reception and the transfusion store them; a letter is refused as it
// is typed, not at the save.
void tst_frmReceptor::numerosNumaForma_data()
{
    QTest::addColumn<int>("caixa");
    QTest::addColumn<QString>("entrada");
    QTest::addColumn<bool>("colada");
    QTest::addColumn<QString>("coluna");
    QTest::addColumn<QString>("gravado");
    QTest::newRow("CPF typed") << 3 << "27190463887" << false << "CPF" << "27190463887";
    QTest::newRow("CPF pasted") << 3 << "384.715.209-23" << true << "CPF" << "38471520923";
    QTest::newRow("CPF typed with letters") << 3 << "271a904b638c87" << false << "CPF" << "27190463887";
    QTest::newRow("phone typed") << 10 << "8432011234" << false << "FONE_RESIDENCIAL" << "(84)-3201-1234";
    QTest::newRow("phone pasted") << 10 << "84 3201-1234" << true << "FONE_RESIDENCIAL" << "(84)-3201-1234";
    QTest::newRow("mobile typed with letters") << 11 << "84x99123y4567" << false << "FONE_CELULAR"
                                               << "(84)-99123-4567";
}

void tst_frmReceptor::numerosNumaForma()
{
    QFETCH(int, caixa);
    QFETCH(QString, entrada);
    QFETCH(bool, colada);
    QFETCH(QString, coluna);
    QFETCH(QString, gravado);
    QPointer<frmReceptor> w = abre();
    QVERIFY(w);
    const QString nome = QStringLiteral("NUMEROS %1").arg(QString::fromLatin1(QTest::currentDataTag()).toUpper());
    preenche(*w, nome);
    QLineEdit *box = w->txtCampo(caixa);
    TestEnv::digita(box, entrada, colada ? TestEnv::Entrada::Colada : TestEnv::Entrada::Digitada);
    QVERIFY2(!box->text().contains(QRegularExpression(QStringLiteral("[a-z]"))), qPrintable(box->text()));
    w->Salvar();
    QVERIFY2(mSessao->caixas.isEmpty(), qPrintable(mSessao->caixas.value(0).text));
    QCOMPARE(mSessao->valor(QStringLiteral("SELECT %1 FROM RECEPTOR WHERE NOME=?").arg(coluna), {nome}).toString(),
             gravado);
    w->close();
}

void tst_frmReceptor::falecido()
{
    QPointer<frmReceptor> w = abre();
    QVERIFY(w);
    preenche(*w, QStringLiteral("FALECIDO UM"));
    w->chkCampo_0->setChecked(true);
    w->Salvar();
    const int codigo = mSessao->valor(QStringLiteral("SELECT CODIGO FROM RECEPTOR WHERE NOME='FALECIDO UM'")).toInt();
    QCOMPARE(mSessao->valor(QStringLiteral("SELECT FALECIDO FROM RECEPTOR WHERE CODIGO=?"), {codigo}).toInt(), -1);
    QVERIFY(!w->chkCampo_0->isChecked());
    w->AtualizaDados(codigo);
    QVERIFY(w->chkCampo_0->isChecked());
    w->chkCampo_0->setChecked(false);
    w->Salvar();
    QCOMPARE(w->codigoAtual(), codigo); // an existing record stays loaded
    QCOMPARE(mSessao->valor(QStringLiteral("SELECT FALECIDO FROM RECEPTOR WHERE CODIGO=?"), {codigo}).toInt(), 0);
    w->close();
}

void tst_frmReceptor::receptorEmUsoNaoSaiDoCadastro()
{
    mSessao->executa(QStringLiteral("INSERT INTO RECEPTOR (CODIGO, NOME, CIDADE) VALUES (900, 'EM USO', 50)"));
    mSessao->executa(QStringLiteral("INSERT INTO RECEPTOR (CODIGO, NOME, CIDADE) VALUES (901, 'LIVRE', 50)"));
    mSessao->executa(QStringLiteral(
        "INSERT INTO BOLSA_MOVIMENTO (CODIGO, DESTINO, SISTEMA, RECEPTOR, DATA) VALUES (2012001, 1, 1, 900, CURRENT_DATE)"));
    QPointer<frmReceptor> w = abre();
    QVERIFY(w);
    QVERIFY(TestEnv::pesquisa(*w, QStringLiteral("EM USO")));
    QCOMPARE(w->codigoAtual(), 900);
    w->Excluir();
    QCOMPARE(mSessao->caixas.size(), 2);
    QCOMPARE(mSessao->caixas.at(1).text, QStringLiteral("Não foi possível excluir os dados!\n"
                                                        "O registro está em uso em transfusões, cessões e "
                                                        "inutilizações de bolsas."));
    QCOMPARE(contaPorNome(QStringLiteral("EM USO")), 1);
    QVERIFY(TestEnv::pesquisa(*w, QStringLiteral("LIVRE")));
    mSessao->caixas.clear();
    w->Excluir();
    QCOMPARE(mSessao->caixas.size(), 1);
    QCOMPARE(contaPorNome(QStringLiteral("LIVRE")), 0);
    QCOMPARE(w->codigoAtual(), -1);
    w->close();
}

void tst_frmReceptor::semDireitoDeIncluirNaoHaRegistro()
{
    direitos(false, false);
    QPointer<frmReceptor> w = abre();
    QVERIFY(w);
    preenche(*w, QStringLiteral("NAO GRAVA"));
    w->Salvar();
    QCOMPARE(contaPorNome(QStringLiteral("NAO GRAVA")), 0);
    mSessao->executa(QStringLiteral("INSERT INTO RECEPTOR (CODIGO, NOME, CIDADE, SEXO) VALUES (902, 'ABERTO', 50, 'Masculino')"));
    QVERIFY(TestEnv::pesquisa(*w, QStringLiteral("ABERTO")));
    w->txtCampo(1)->setText(QStringLiteral("RG 1"));
    w->Salvar();
    QVERIFY2(mSessao->caixas.isEmpty(), qPrintable(mSessao->caixas.value(0).text));
    QCOMPARE(mSessao->valor(QStringLiteral("SELECT RG_CPF FROM RECEPTOR WHERE CODIGO=902")).toString(),
             QStringLiteral("RG 1"));
    w->close();
}

void tst_frmReceptor::listagem()
{
    mSessao->executa(QStringLiteral("INSERT INTO RECEPTOR (CODIGO, NOME, CIDADE) VALUES (12345678, 'ZULEIDE GRANDE', 50)"));
    QPointer<frmReceptor> w = abre();
    QVERIFY(w);
    const QString texto = TestEnv::imprimeTexto(*w, mSessao->frame, mSessao->dir() + QStringLiteral("/lista.pdf"));
    QVERIFY2(mSessao->caixas.isEmpty(), qPrintable(mSessao->caixas.value(0).text));
    QVERIFY2(texto.contains(QStringLiteral("ZULEIDE GRANDE-LONDRINA")), qPrintable(texto));
    QVERIFY(texto.contains(QStringLiteral("12345678")));
    QVERIFY(texto.contains(QStringLiteral("Receptor - Cidade")));
    QVERIFY(texto.contains(QStringLiteral("Lista de Beneficiários")));
    w->close();
}

// A recipient loaded, another workstation stored a value of his, then
// Salvar: a box the person changed too is refused by name and nothing is
// written; one the person left alone keeps the other's value.
void tst_frmReceptor::gravaSobreAlterado_data()
{
    QTest::addColumn<QString>("celular"); // the person's; empty: left alone
    QTest::addColumn<QString>("recusa");
    QTest::newRow("celular nas duas") << "43999990000" << "\"Celular\"";
    QTest::newRow("celular só na outra") << "" << "";
}

void tst_frmReceptor::gravaSobreAlterado()
{
    QFETCH(QString, celular);
    QFETCH(QString, recusa);
    direitos(true, false);
    QVERIFY(mSessao->executa(QStringLiteral("INSERT INTO RECEPTOR (CODIGO, NOME, SEXO, CIDADE) VALUES (90, "
                                            "'RECEPTOR ALTERADO', 'Feminino', 50)")));
    const auto volta = qScopeGuard([&] { mSessao->executa(QStringLiteral("DELETE FROM RECEPTOR WHERE CODIGO=90")); });
    QPointer<frmReceptor> w = abre();
    QVERIFY(w);
    w->AtualizaDados(90);
    QCOMPARE(w->txtCampo(0)->text(), QStringLiteral("RECEPTOR ALTERADO"));
    const auto outra = mSessao->outraEstacao();
    QVERIFY2(outra->Execute(QStringLiteral("UPDATE RECEPTOR SET FONE_CELULAR='(43)-99123-4567' WHERE CODIGO=90")),
             qPrintable(outra->lastError()));
    outra->close();
    if (!celular.isEmpty())
        TestEnv::digita(w->txtCampo(11), celular, TestEnv::Entrada::Colada);
    w->txtCampo(9)->setText(QStringLiteral("CENTRO"));
    w->Salvar();
    const QString bairro = mSessao->valor(QStringLiteral("SELECT BAIRRO FROM RECEPTOR WHERE CODIGO=90")).toString();
    if (recusa.isEmpty()) {
        QVERIFY2(mSessao->caixas.isEmpty(), qPrintable(mSessao->caixas.value(0).text));
        QCOMPARE(bairro, QStringLiteral("CENTRO"));
    } else {
        QVERIFY2(TestEnv::recusouAlterado(mSessao->textos(), recusa), qPrintable(mSessao->textos().join(QLatin1Char('|'))));
        QVERIFY(bairro.isEmpty());
    }
    QCOMPARE(mSessao->valor(QStringLiteral("SELECT FONE_CELULAR FROM RECEPTOR WHERE CODIGO=90")).toString(),
             QStringLiteral("(43)-99123-4567"));
    w->close();
}

QTEST_MAIN(tst_frmReceptor)
#include "tst_frmReceptor.moc"
