/*
 * Opens the recipient register inside the main frame, fills or loads a recipient, saves, deletes
 * or prints, and compares the captured messages and the stored rows. One session and database
 * serve the whole class and no cleanup follows a test, so recipients have names or codes of their
 * own, and tests that reuse a code delete it with a scope guard. The rights from direitos() must
 * stand before abre(), as they decide whether the information frame shows and so which checks run.
 * The last tests follow a change of blood group: the question, the record kept by the database,
 * and another workstation saving meanwhile.
 */
#include "app/WindowRegistry.h"
#include "controls/DataCombo.h"
#include "controls/SelectData.h"
#include "session/Permissao.h"
#include "session/RunState.h"
#include "tests/support/Digitacao.h"
#include "tests/support/OutraEstacao.h"
#include "tests/support/RegisterDriver.h"
#include "tests/transfusion/FixtureTransfusao.h"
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
        // abre() asks the frame for the window by its menu name, so the names must be registered
        // first.
        WindowRegistry::registerAll();
        // City 50 shows in the combo as "LONDRINA - PR", the text preenche() looks for; name and
        // state here and the text there must agree.
        mSessao->executa(QStringLiteral(
            "INSERT INTO CIDADE (CODIGO, NOME, ESTADO, MUNICIPIO_SHT, SITUACAO) VALUES (50, 'LONDRINA', 16, 0, 'Ativo')"));
        // Released bags to transfuse: 2001 is red cells of group O Positivo.
        QVERIFY(FixtureTransfusao::semeia(mSessao->db()));
    }
    // The windows close first, while the rights and the session they were opened under still
    // exist.
    void cleanupTestCase()
    {
        mSessao->frame.area.closeAllSubWindows();
        gPermissao.reset();
        mSessao.reset();
    }
    // Runs before a data row too. Full rights are the default; a test that wants fewer calls
    // direitos() again before it opens the window.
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
    void tipoDepoisDaTransfusao_data();
    void tipoDepoisDaTransfusao();
    void tipoRegistradoPeloBanco();
    void transfusaoDuranteAPergunta();

private:
    // Replaces the rights as a whole. incluir is the right to add recipients. alterarTransfusao
    // belongs to the transfusion menu, yet the register shows its information frame by it; with
    // false there, birth date, mother's name and CPF are not demanded at the save.
    void direitos(bool incluir, bool alterarTransfusao)
    {
        gPermissao = std::make_unique<Permissao>();
        gPermissao->Add(QStringLiteral("mnuDadCadReceptor"), incluir, true, true, true, true,
                        QStringLiteral("mnuDadCadReceptor"));
        gPermissao->Add(QStringLiteral("mnuDadLibTraBolsa"), true, true, true, true, alterarTransfusao,
                        QStringLiteral("mnuDadLibTraBolsa"));
    }
    // Null when the window did not open or is of another type, hence the QVERIFY(w) in the
    // callers. They keep it in a QPointer, which turns null if the window is destroyed.
    frmReceptor *abre()
    {
        return dynamic_cast<frmReceptor *>(mSessao->frame.abreJanela(QStringLiteral("mnuDadCadReceptor")));
    }
    /** Fills a recipient that passes every check. */
    static void preenche(frmReceptor &w, const QString &nome)
    {
        // findText() answers -1 for a text it does not find, and index -1 means no choice, so a
        // misspelt item shows up as an empty field at the save. The match is exact, down to the
        // double spaces around the dash in the blood group.
        w.txtCampo(0)->setText(nome);
        w.dcbSexo->setCurrentIndex(w.dcbSexo->findText(QStringLiteral("Feminino")));
        w.dcbCidade->setCurrentIndex(w.dcbCidade->findText(QStringLiteral("LONDRINA - PR")));
        w.txtCampo(2)->setText(QStringLiteral("MARIA"));
        w.txtCampo(3)->setText(QStringLiteral("529.982.247-25"));
        // Without the frame these two stay empty, and verificacoes() expects NASCIMENTO to be NULL
        // then.
        if (w.informacoesVisiveis()) {
            w.mskNascimento->setText(QStringLiteral("10/02/1980"));
            w.dcbTipoSanguineo->setCurrentIndex(w.dcbTipoSanguineo->findText(QStringLiteral("A  -  Positivo")));
        }
    }
    /** Recipient codigo, group A Positivo, complete for the checks. */
    bool receptorTipoA(int codigo, const QString &nome)
    {
        // 21 is A Positivo; the codes 11, 12 and 41 used further down are O Positivo, O Negativo
        // and AB Positivo. The other columns are filled so that the checks do not stop a save
        // before it reaches the question about the group.
        return mSessao->executa(QStringLiteral("INSERT INTO RECEPTOR (CODIGO, NOME, SEXO, CIDADE, NASCIMENTO, NOME_MAE, "
                                               "CPF, TIPO_SANGUINEO) VALUES (?, ?, 'Masculino', 50, '1970-03-04', "
                                               "'MARIA', '52998224725', 21)"),
                                {codigo, nome});
    }
    /** Document documento of recipient on 10/06/2024 with bag 2001: a
     *  transfusion, or a reservation not yet confirmed. */
    bool documentoComBolsa(int documento, int receptor, bool reserva)
    {
        // The flags hold -1 for true and 0 for false: a reservation has RESERVA -1 and CONFIRMADO
        // 0, a transfusion the reverse. The bag's row refers to the document, so it comes second,
        // and && skips it when the first insert failed.
        return mSessao->executa(QStringLiteral("INSERT INTO BOLSA_MOVIMENTO (CODIGO, DESTINO, SISTEMA, RESERVA, DATA, "
                                               "RECEPTOR, AGENCIA, FUNCIONARIO) VALUES (?, 1, 1, ?, '2024-06-10', ?, 1, "
                                               "5)"),
                                {documento, reserva ? -1 : 0, receptor})
               && mSessao->executa(QStringLiteral("INSERT INTO BOLSA_MOVIMENTO_BOLSA_ESTOQUE (BOLSA_MOVIMENTO, "
                                                  "BOLSA_ESTOQUE, CONFIRMADO) VALUES (?, 2001, ?)"),
                                   {documento, reserva ? 0 : -1});
    }
    int contaPorNome(const QString &nome)
    {
        return mSessao->valor(QStringLiteral("SELECT COUNT(*) FROM RECEPTOR WHERE NOME=?"), {nome}).toInt();
    }

    std::unique_ptr<SessaoDeTeste> mSessao;
};

void tst_frmReceptor::verificacoes_data()
{
    // A row spoils or varies one box of a valid recipient, so an expected message can come from
    // that box alone. An empty campo changes nothing.
    QTest::addColumn<bool>("informacoes");
    QTest::addColumn<QString>("campo");  ///< the box changed after a valid fill
    QTest::addColumn<QString>("valor");
    QTest::addColumn<QString>("mensagem"); ///< empty: saved
    QTest::newRow("completo") << true << "" << "" << "";
    // Blanks count as empty: the name is three spaces here, the mother's name further down is one.
    QTest::newRow("sem nome") << true << "nome" << "   " << "Nome não pode ser vazio!";
    QTest::newRow("sem sexo") << true << "sexo" << "" << "Sexo não pode ser vazio!";
    QTest::newRow("cidade em branco") << true << "cidade" << "" << "Cidade não pode ser vazio!";
    QTest::newRow("nascimento vazio") << true << "nascimento" << "" << "Data de nascimento inválida!";
    QTest::newRow("nascimento impossível") << true << "nascimento" << "31/02/1980" << "Data de nascimento inválida!";
    QTest::newRow("sem mãe") << true << "mae" << " " << "Nome da Mãe não pode ser vazio!";
    QTest::newRow("sem CPF") << true << "cpf" << "" << "CPF não pode ser vazio!";
    // The last digit is the second check digit. Weighting 5299822472 with 11 down to 2 gives 347,
    // and 347 x 10 mod 11 is 5, so the number is valid with 25 at the end and not with 24.
    QTest::newRow("CPF errado") << true << "cpf" << "529.982.247-24" << "CPF inválido!";
    // Other characters than digits, dots and the dash would be stored and sent as typed.
    QTest::newRow("CPF com letras") << true << "cpf" << "529X982Y247Z25" << "CPF inválido!";
    QTest::newRow("CPF com barras") << true << "cpf" << "529/982/247/25" << "CPF inválido!";
    QTest::newRow("CPF só dígitos") << true << "cpf" << "52998224725" << "";
    // Today and tomorrow are worked out at run time, so the upper limit is tested whatever the day
    // of the run: today passes, tomorrow does not. The lower limit is 01/01/1900, with the day
    // before it refused.
    QTest::newRow("nascimento amanhã") << true << "nascimento"
                                       << QDate::currentDate().addDays(1).toString(QStringLiteral("dd/MM/yyyy"))
                                       << "Data de nascimento inválida!";
    QTest::newRow("nascimento antes de 1900") << true << "nascimento" << "31/12/1899" << "Data de nascimento inválida!";
    QTest::newRow("nascimento em 1900") << true << "nascimento" << "01/01/1900" << "";
    QTest::newRow("nascimento hoje") << true << "nascimento"
                                     << QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")) << "";
    // The fifteen digits are weighted 15 down to 1 and the sum must divide by 11. Here it is 470,
    // which leaves 8; for 100000000000007 in the next row it is 15 + 7 = 22, which divides.
    QTest::newRow("CNS errado") << true << "cns" << "123456789012345" << "Número da CNS inválido!";
    QTest::newRow("CNS certo") << true << "cns" << "100000000000007" << "";
    // With the frame hidden the CPF is not checked, whether empty or wrong, while the name still
    // is.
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
    // Static, so the count goes on from row to row: saved recipients stay in the database, and
    // contaPorNome() must find the one of this row alone.
    static int caso = 0;
    const QString nome = QStringLiteral("VERIFICA %1").arg(++caso);
    preenche(*w, nome);
    // The sex is cleared with index -1, the city by choosing the blank item of its list: an entry
    // that can be chosen but says nothing must count as no city.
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
        // -1 stands for a record not yet stored. The window has to drop the saved recipient's
        // data, or the next save would store him a second time.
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

// Names are stored trimmed, in capitals and without accents: "joão d'ávila çõ" becomes JOAO D
// AVILA CO, the apostrophe turning into a space, while ü keeps its dots as Ü. The query looks the
// row up by that exact text, so it checks name and postcode together.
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
    // Set again without leaving the box, so Salvar() has to put the postcode into its form by
    // itself.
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
    // caixa is the index for txtCampo(): 3 is the CPF, 10 the home phone, 11 the mobile. The CPF
    // is stored as bare digits, the phones with punctuation: 8432011234 becomes (84)-3201-1234,
    // and the eleven digits of a mobile, 84991234567, become (84)-99123-4567.
    QTest::addColumn<int>("caixa");
    QTest::addColumn<QString>("entrada");
    QTest::addColumn<bool>("colada");
    QTest::addColumn<QString>("coluna");
    QTest::addColumn<QString>("gravado");
    QTest::newRow("CPF typed") << 3 << "27190463887" << false << "CPF" << "27190463887";
    QTest::newRow("CPF pasted") << 3 << "384.715.209-23" << true << "CPF" << "38471520923";
    // Stores the same CPF as the first row for a different recipient, with no message expected:
    // the CPF need not be unique.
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
    // The tag keeps the names of the rows apart. It is put in capitals because the name is stored
    // that way and looked up below by this text.
    const QString nome = QStringLiteral("NUMEROS %1").arg(QString::fromLatin1(QTest::currentDataTag()).toUpper());
    preenche(*w, nome);
    QLineEdit *box = w->txtCampo(caixa);
    TestEnv::digita(box, entrada, colada ? TestEnv::Entrada::Colada : TestEnv::Entrada::Digitada);
    // The letters in the data are lower case, so this pattern finds one that got into the box. It
    // is looked for before Salvar(), which could otherwise hide it by cleaning the value.
    QVERIFY2(!box->text().contains(QRegularExpression(QStringLiteral("[a-z]"))), qPrintable(box->text()));
    w->Salvar();
    QVERIFY2(mSessao->caixas.isEmpty(), qPrintable(mSessao->caixas.value(0).text));
    QCOMPARE(mSessao->valor(QStringLiteral("SELECT %1 FROM RECEPTOR WHERE NOME=?").arg(coluna), {nome}).toString(),
             gravado);
    w->close();
}

// Goes through both kinds of save. After a new recipient the window turns to a blank record, so
// his code is read from the database to load him again; after an existing one he stays loaded.
// FALECIDO holds -1 for checked and 0 for not.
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

// The two recipients differ in one thing: 900 has a movement that refers to him, 901 has none.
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
    // The confirmation, answered Yes, comes first and the refusal is at index 1. For the free
    // recipient further down the confirmation is the sole box.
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
    // The second right is off as well, which hides the information frame: recipient 902 has no
    // birth date, mother's name or CPF, and with the frame shown his save would be refused.
    direitos(false, false);
    QPointer<frmReceptor> w = abre();
    QVERIFY(w);
    preenche(*w, QStringLiteral("NAO GRAVA"));
    w->Salvar();
    QCOMPARE(contaPorNome(QStringLiteral("NAO GRAVA")), 0);
    mSessao->executa(QStringLiteral("INSERT INTO RECEPTOR (CODIGO, NOME, CIDADE, SEXO) VALUES (902, 'ABERTO', 50, 'Masculino')"));
    QVERIFY(TestEnv::pesquisa(*w, QStringLiteral("ABERTO")));
    // The right to add governs new records; a stored one can still be changed, as the other flags
    // on the register stay true. Box 1 goes to the column RG_CPF.
    w->txtCampo(1)->setText(QStringLiteral("RG 1"));
    w->Salvar();
    QVERIFY2(mSessao->caixas.isEmpty(), qPrintable(mSessao->caixas.value(0).text));
    QCOMPARE(mSessao->valor(QStringLiteral("SELECT RG_CPF FROM RECEPTOR WHERE CODIGO=902")).toString(),
             QStringLiteral("RG 1"));
    w->close();
}

void tst_frmReceptor::listagem()
{
    // A code of eight digits, to show that the printed list does not cut it.
    mSessao->executa(QStringLiteral("INSERT INTO RECEPTOR (CODIGO, NOME, CIDADE) VALUES (12345678, 'ZULEIDE GRANDE', 50)"));
    QPointer<frmReceptor> w = abre();
    QVERIFY(w);
    // The list is printed to a PDF in the session's folder and its text compared, where name and
    // city appear joined by a dash.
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
    // Recipient 90 is stored without birth date, mother's name and CPF, so the frame must be
    // hidden for the save to get past the checks.
    direitos(true, false);
    QVERIFY(mSessao->executa(QStringLiteral("INSERT INTO RECEPTOR (CODIGO, NOME, SEXO, CIDADE) VALUES (90, "
                                            "'RECEPTOR ALTERADO', 'Feminino', 50)")));
    // Both data rows insert code 90. The guard deletes it even after an early return; otherwise
    // the second insert would meet the code already there.
    const auto volta = qScopeGuard([&] { mSessao->executa(QStringLiteral("DELETE FROM RECEPTOR WHERE CODIGO=90")); });
    QPointer<frmReceptor> w = abre();
    QVERIFY(w);
    w->AtualizaDados(90);
    QCOMPARE(w->txtCampo(0)->text(), QStringLiteral("RECEPTOR ALTERADO"));
    const auto outra = mSessao->outraEstacao();
    // Stored after the window loaded him, so the value the window read is still the empty mobile.
    QVERIFY2(outra->Execute(QStringLiteral("UPDATE RECEPTOR SET FONE_CELULAR='(43)-99123-4567' WHERE CODIGO=90")),
             qPrintable(outra->lastError()));
    outra->close();
    if (!celular.isEmpty())
        TestEnv::digita(w->txtCampo(11), celular, TestEnv::Entrada::Colada);
    // The district is the probe: this person changes it in both cases and the other station in
    // neither. It is stored when the save passes and stays empty when the mobile is refused, which
    // shows that a save is taken or refused as a whole.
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

// A patient's group changed after his transfusion or reservation: the save
// says first which documents were judged against the group he had (a bag the
// new group refuses said so) and goes on only when confirmed; the database
// records the change with who made it. A change of anything else, or of a
// patient with no document, asks nothing.
void tst_frmReceptor::tipoDepoisDaTransfusao_data()
{
    QTest::addColumn<QString>("documento"); // "", "transfusão", "reserva"
    QTest::addColumn<QString>("campo");     // what the person changes: "tipo" or "bairro"
    QTest::addColumn<int>("tipo");          // the group chosen
    QTest::addColumn<bool>("confirma");
    QTest::addColumn<QString>("pergunta"); // empty: none
    // The bag is red cells of O Positivo. It does not suit O Negativo, and the question says so;
    // for AB Positivo, in the reservation row, it does, and the line ends after the bag. %1 takes
    // the end of the patient's name, which the test derives from the row's tag.
    const QString transfusao = QStringLiteral(
        "O tipo sanguíneo de PACIENTE %1 passa de A Positivo para O Negativo.\n\nEstes documentos foram avaliados com o "
        "tipo anterior:\nTransfusão nº 2012100 de 10/06/2024: bolsa 20000000011 (CONCENTRADO DE HEMÁCIAS, O Positivo), "
        "incompatível com O Negativo\n\nA alteração ficará registrada com o seu nome, a data e os dois tipos.\nConfirma a "
        "alteração do tipo sanguíneo?");
    QTest::newRow("transfundido, confirmada") << "transfusão" << "tipo" << 12 << true
                                              << transfusao.arg(QStringLiteral("TRANSFUNDIDO CONFIRMADA"));
    QTest::newRow("transfundido, desistiu") << "transfusão" << "tipo" << 12 << false
                                            << transfusao.arg(QStringLiteral("TRANSFUNDIDO DESISTIU"));
    QTest::newRow("reservado, confirmada")
        << "reserva" << "tipo" << 41 << true
        << "O tipo sanguíneo de PACIENTE RESERVADO CONFIRMADA passa de A Positivo para AB Positivo.\n\nEstes documentos "
           "foram avaliados com o tipo anterior:\nReserva nº 2012100 de 10/06/2024: bolsa 20000000011 (CONCENTRADO DE "
           "HEMÁCIAS, O Positivo)\n\nA alteração ficará registrada com o seu nome, a data e os dois tipos.\nConfirma a "
           "alteração do tipo sanguíneo?";
    // Without a document the change asks nothing, yet it is still recorded. In the next row a new
    // district for a transfused patient brings neither question nor record.
    QTest::newRow("sem documentos") << "" << "tipo" << 12 << true << "";
    QTest::newRow("transfundido, outro campo") << "transfusão" << "bairro" << 21 << true << "";
}

void tst_frmReceptor::tipoDepoisDaTransfusao()
{
    QFETCH(QString, documento);
    QFETCH(QString, campo);
    QFETCH(int, tipo);
    QFETCH(bool, confirma);
    QFETCH(QString, pergunta);
    gFuncionario = 5;
    // The tag "transfundido, confirmada" gives PACIENTE TRANSFUNDIDO CONFIRMADA, the name in the
    // expected question, so a renamed row needs its text in the data table changed too.
    const QString nome =
        QStringLiteral("PACIENTE ") + QString::fromUtf8(QTest::currentDataTag()).toUpper().remove(QLatin1Char(','));
    QVERIFY(receptorTipoA(910, nome));
    // The documents go first, since a recipient in use cannot be deleted. The data rows share
    // patient 910 and document 2012100, so both must be gone before the next row inserts them.
    const auto volta = qScopeGuard([&] {
        mSessao->executa(QStringLiteral("DELETE FROM BOLSA_MOVIMENTO WHERE RECEPTOR=910"));
        mSessao->executa(QStringLiteral("DELETE FROM RECEPTOR WHERE CODIGO=910"));
    });
    if (!documento.isEmpty())
        QVERIFY(documentoComBolsa(2012100, 910, documento == QLatin1String("reserva")));
    // Records from earlier rows stay, as they cannot be deleted; the test therefore compares with
    // the count it started from.
    const int antes = mSessao->valor(QStringLiteral("SELECT COUNT(*) FROM RECEPTOR_TIPO_ALTERACAO")).toInt();
    QPointer<frmReceptor> w = abre();
    QVERIFY(w);
    w->AtualizaDados(910);
    QCOMPARE(w->codigoAtual(), 910);
    if (campo == QLatin1String("tipo"))
        w->dcbTipoSanguineo->setBoundText(tipo);
    else
        w->txtCampo(9)->setText(QStringLiteral("CENTRO"));
    mSessao->resposta = confirma ? QMessageBox::Yes : QMessageBox::No;
    w->Salvar();
    if (pergunta.isEmpty()) {
        QVERIFY2(mSessao->caixas.isEmpty(), qPrintable(mSessao->textos().join(QLatin1Char('|'))));
    } else {
        // The whole list is compared, so a second box would fail the test, be it after Yes or
        // after No.
        QCOMPARE(mSessao->textos(), QStringList{pergunta});
        QCOMPARE(mSessao->caixas.at(0).icon, QMessageBox::Question);
        QCOMPARE(mSessao->caixas.at(0).title, QStringLiteral("Beneficiário"));
    }
    const int guardado = mSessao->valor(QStringLiteral("SELECT TIPO_SANGUINEO FROM RECEPTOR WHERE CODIGO=910")).toInt();
    // In the district row tipo is 21, the group the patient already had, so the same expression
    // covers it.
    QCOMPARE(guardado, confirma ? tipo : 21);
    const bool registrada = confirma && campo == QLatin1String("tipo");
    QCOMPARE(mSessao->valor(QStringLiteral("SELECT COUNT(*) FROM RECEPTOR_TIPO_ALTERACAO")).toInt(),
             antes + (registrada ? 1 : 0));
    if (registrada) {
        // Newest first, because earlier data rows left records under the same patient code.
        const RecordsetPtr r = mSessao->db().openRecordset(
            QStringLiteral("SELECT ANTES, DEPOIS, ANTES_TEXTO, DEPOIS_TEXTO, USUARIO, USUARIO_NOME, FUNCIONARIO, ORIGEM, "
                           "DOCUMENTOS, DATA FROM RECEPTOR_TIPO_ALTERACAO WHERE RECEPTOR=910 ORDER BY CODIGO DESC"));
        QVERIFY(r && !r->Eof());
        r->MoveFirst();
        QCOMPARE(r->value(0).toInt(), 21);
        QCOMPARE(r->value(1).toInt(), tipo);
        QCOMPARE(r->value(2).toString(), QStringLiteral("A Positivo"));
        QCOMPARE(r->value(4).toInt(), 1);
        QCOMPARE(r->value(5).toString(), QStringLiteral("Administrador"));
        QCOMPARE(r->value(6).toInt(), 5);
        QCOMPARE(r->value(7).toString(), QStringLiteral("Cadastro de Beneficiário"));
        // A transfusion is listed as 2012100 de 10/06/2024, a reservation as 2012100 (reserva) de
        // 10/06/2024, and a patient without documents gives an empty text.
        QCOMPARE(r->value(8).toString(),
                 documento.isEmpty() ? QString()
                                     : QStringLiteral("2012100%1 de 10/06/2024")
                                           .arg(documento == QLatin1String("reserva") ? QStringLiteral(" (reserva)")
                                                                                      : QString()));
        QVERIFY(r->value(9).toDateTime().isValid());
        // The row keeps no author: the record holds it.
        QVERIFY(mSessao->valor(QStringLiteral("SELECT COALESCE(ALTERACAO_USUARIO, ALTERACAO_FUNCIONARIO) FROM RECEPTOR "
                                              "WHERE CODIGO=910"))
                    .isNull());
        // Saved again with nothing changed: nothing asked, nothing recorded.
        mSessao->caixas.clear();
        w->Salvar();
        QVERIFY2(mSessao->caixas.isEmpty(), qPrintable(mSessao->textos().join(QLatin1Char('|'))));
        QCOMPARE(mSessao->valor(QStringLiteral("SELECT COUNT(*) FROM RECEPTOR_TIPO_ALTERACAO")).toInt(), antes + 1);
    }
    w->close();
}

// Whatever program changes a patient's group, the database records it: a
// database tool with the desks' password writes the group alone, or names
// a person that the row does not keep; nobody changes or deletes a record.
void tst_frmReceptor::tipoRegistradoPeloBanco()
{
    // The updates go through a plain connection, without the window, so what is recorded is the
    // database's own doing. Three updates give two records: the last one changes the district and
    // leaves the group alone.
    QVERIFY(receptorTipoA(911, QStringLiteral("PACIENTE DA FERRAMENTA")));
    const auto outra = mSessao->outraEstacao();
    QVERIFY2(outra->Execute(QStringLiteral("UPDATE RECEPTOR SET TIPO_SANGUINEO=12 WHERE CODIGO=911")),
             qPrintable(outra->lastError()));
    // Name and origin travel in the same UPDATE as the group. They end up in the record, and the
    // patient's row reads NULL in ALTERACAO_USUARIO_NOME afterwards.
    QVERIFY2(outra->Execute(QStringLiteral("UPDATE RECEPTOR SET TIPO_SANGUINEO=11, ALTERACAO_USUARIO_NOME='Fulano', "
                                           "ALTERACAO_ORIGEM='ferramenta' WHERE CODIGO=911")),
             qPrintable(outra->lastError()));
    QVERIFY2(outra->Execute(QStringLiteral("UPDATE RECEPTOR SET BAIRRO='CENTRO' WHERE CODIGO=911")),
             qPrintable(outra->lastError()));
    const RecordsetPtr r = mSessao->db().openRecordset(
        QStringLiteral("SELECT ANTES_TEXTO, DEPOIS_TEXTO, USUARIO_NOME, ORIGEM, CONEXAO_USUARIO FROM "
                       "RECEPTOR_TIPO_ALTERACAO WHERE RECEPTOR=911 ORDER BY CODIGO"));
    QVERIFY(r);
    QCOMPARE(r->RecordCount(), 2);
    r->MoveFirst();
    QCOMPARE(r->value(0).toString() + QLatin1Char('>') + r->value(1).toString(), QStringLiteral("A Positivo>O Negativo"));
    // The first update named nobody, so the record has no name, and the user of the connection is
    // what tells who made the change.
    QVERIFY(r->value(2).isNull());
    QCOMPARE(r->value(4).toString().trimmed(), QString::fromLatin1(TestEnv::usuarioEstacoes));
    r->MoveNext();
    QCOMPARE(r->value(0).toString() + QLatin1Char('>') + r->value(1).toString(), QStringLiteral("O Negativo>O Positivo"));
    QCOMPARE(r->value(2).toString(), QStringLiteral("Fulano"));
    QCOMPARE(r->value(3).toString(), QStringLiteral("ferramenta"));
    QVERIFY(mSessao->valor(QStringLiteral("SELECT ALTERACAO_USUARIO_NOME FROM RECEPTOR WHERE CODIGO=911")).isNull());
    // The desks only read the records; not even the owner changes one.
    QVERIFY(!outra->Execute(QStringLiteral("DELETE FROM RECEPTOR_TIPO_ALTERACAO WHERE RECEPTOR=911")));
    // Adding a record by hand is refused like deleting one, so a station cannot make up a change
    // that did not happen.
    QVERIFY(!outra->Execute(QStringLiteral("INSERT INTO RECEPTOR_TIPO_ALTERACAO (DATA, RECEPTOR, TRANSACAO) VALUES "
                                           "(CURRENT_TIMESTAMP, 911, 1)")));
    QString erro;
    // The owner of the database is stopped too, and by a message about these records, so this does
    // not rest on a missing privilege alone. The count of 2 at the end shows that none of the
    // attempts had an effect.
    QVERIFY(!TestEnv::comoDono(mSessao->db(), QStringLiteral("DELETE FROM RECEPTOR_TIPO_ALTERACAO WHERE RECEPTOR=911"),
                               {}, &erro));
    QVERIFY2(erro.contains(QStringLiteral("não se altera nem se apaga")), qPrintable(erro));
    QVERIFY(!TestEnv::comoDono(mSessao->db(), QStringLiteral("UPDATE RECEPTOR_TIPO_ALTERACAO SET DEPOIS=11"), {}, &erro));
    QCOMPARE(mSessao->valor(QStringLiteral("SELECT COUNT(*) FROM RECEPTOR_TIPO_ALTERACAO WHERE RECEPTOR=911")).toInt(), 2);
}

// While the question is open another workstation saves a transfusion of
// the same patient: the save, once confirmed, finds what it named no longer
// all there is and writes nothing; saved again, it names both.
void tst_frmReceptor::transfusaoDuranteAPergunta()
{
    gFuncionario = 5;
    QVERIFY(receptorTipoA(912, QStringLiteral("PACIENTE DA CORRIDA")));
    // Besides the rows, the guard gives the message boxes back to the session's own capture: the
    // hook installed below refers to locals of this function, and caixas is filled through that
    // capture.
    const auto volta = qScopeGuard([&] {
        mSessao->executa(QStringLiteral("DELETE FROM BOLSA_MOVIMENTO WHERE RECEPTOR=912"));
        mSessao->executa(QStringLiteral("DELETE FROM RECEPTOR WHERE CODIGO=912"));
        mSessao->capturaCaixas();
    });
    // This transfusion is there before the window opens, so it is the one the first question can
    // name.
    QVERIFY(documentoComBolsa(2012101, 912, false));
    QPointer<frmReceptor> w = abre();
    QVERIFY(w);
    w->AtualizaDados(912);
    w->dcbTipoSanguineo->setBoundText(12);
    const auto outra = mSessao->outraEstacao();
    QStringList perguntas;
    // The hook runs inside Salvar(), while the question waits for its answer, which lets the other
    // station save at exactly that moment. Just the first message triggers it, so the second save
    // meets no further change.
    Mensagens::setHook([&](QMessageBox::Icon, const QString &, const QString &texto, QMessageBox::StandardButtons) {
        perguntas << texto;
        if (perguntas.size() == 1) {
            // The other workstation's transfusion, saved as the question waits.
            const bool feita =
                outra->Execute(QStringLiteral("INSERT INTO BOLSA_MOVIMENTO (CODIGO, DESTINO, SISTEMA, RESERVA, DATA, "
                                              "RECEPTOR, AGENCIA, FUNCIONARIO) VALUES (2012102, 1, 1, 0, '2024-06-10', "
                                              "912, 1, 5)"))
                && outra->Execute(QStringLiteral("INSERT INTO BOLSA_MOVIMENTO_BOLSA_ESTOQUE (BOLSA_MOVIMENTO, "
                                                 "BOLSA_ESTOQUE, CONFIRMADO) VALUES (2012102, 2201, -1)"));
            // The error text would land at index 1, where the comparison below shows it in place
            // of the expected notice.
            if (!feita)
                perguntas << outra->lastError();
        }
        // Yes goes to the question about the group; the notice that nothing was saved is closed
        // with Ok.
        return texto.endsWith(QStringLiteral("Confirma a alteração do tipo sanguíneo?")) ? QMessageBox::Yes
                                                                                       : QMessageBox::Ok;
    });
    w->Salvar();
    // One Salvar() gives two messages: the question and, after the Yes, the notice. The documents
    // are thus looked up again after the answer and compared with those the question named.
    QCOMPARE(perguntas.size(), 2);
    QVERIFY2(perguntas.at(0).contains(QStringLiteral("Transfusão nº 2012101")), qPrintable(perguntas.at(0)));
    QVERIFY2(!perguntas.at(0).contains(QStringLiteral("2012102")), qPrintable(perguntas.at(0)));
    QCOMPARE(perguntas.at(1), QStringLiteral("Outra estação de trabalho gravou transfusões ou reservas deste "
                                             "beneficiário enquanto a alteração do tipo sanguíneo era confirmada, e "
                                             "nada foi gravado.\nGrave de novo para ver os documentos avaliados com o "
                                             "tipo anterior."));
    // The group is still 21 and no record exists, so the confirmed change left nothing half done.
    QCOMPARE(mSessao->valor(QStringLiteral("SELECT TIPO_SANGUINEO FROM RECEPTOR WHERE CODIGO=912")).toInt(), 21);
    QCOMPARE(mSessao->valor(QStringLiteral("SELECT COUNT(*) FROM RECEPTOR_TIPO_ALTERACAO WHERE RECEPTOR=912")).toInt(), 0);
    // The window has kept the chosen group, so saving again asks once more, now with 2012102 in
    // the text. Nothing changes during this question, and the Yes stores group 12 with one record.
    w->Salvar();
    QCOMPARE(perguntas.size(), 3);
    QVERIFY2(perguntas.at(2).contains(QStringLiteral("Transfusão nº 2012102 de 10/06/2024: bolsa 20000000033")),
             qPrintable(perguntas.at(2)));
    QCOMPARE(mSessao->valor(QStringLiteral("SELECT TIPO_SANGUINEO FROM RECEPTOR WHERE CODIGO=912")).toInt(), 12);
    QCOMPARE(mSessao->valor(QStringLiteral("SELECT COUNT(*) FROM RECEPTOR_TIPO_ALTERACAO WHERE RECEPTOR=912")).toInt(), 1);
    w->close();
}

// Supplies main() with the application object the windows need; the moc output for the class above
// has to follow it in this same .cpp.
QTEST_MAIN(tst_frmReceptor)
#include "tst_frmReceptor.moc"
