/*
 * Drives the postcode dialog against a small embedded database built from a schema script and the
 * rows below, while a hook collects its messages in mMensagens. A test hands a CEP record to the
 * dialog with setCEP; Procurar then searches by its contents, returns the number of hits and,
 * called with true, completes the record when there is exactly one. Other tests show the window
 * and work its child widgets by object name, because focus changes, clicks and keys trigger the
 * formatting, filtering and confirming. The database and the shared connection are set up once in
 * initTestCase, whereas the last three tests let the dialog find its database through an INI file.
 */
#include "controls/frmConCEP.h"

#include "session/Conexao.h"
#include "session/Mensagens.h"
#include "session/RunState.h"
#include "session/ParConfig.h"
#include "platform/db/DbConnection.h"
#include "tests/controls/BaseDeTeste.h"
#include "tests/support/TestEnv.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTableView>
#include <QTest>

namespace {

// São Paulo (10) and Campinas (12) have several districts; São João d'Água
// (20) has one. Postcode 13000000 covers two streets.
const char *const fixture[] = {
    "INSERT INTO ESTADO (SIGLA, DESCRICAO) VALUES ('SP', 'São Paulo')",
    "INSERT INTO ESTADO (SIGLA, DESCRICAO) VALUES ('MG', 'Minas Gerais')",
    "INSERT INTO CIDADE (CODIGO, NOME, UF) VALUES (10, 'São Paulo', 'SP')",
    "INSERT INTO CIDADE (CODIGO, NOME, UF) VALUES (12, 'Campinas', 'SP')",
    "INSERT INTO CIDADE (CODIGO, NOME, UF) VALUES (20, 'São João d''Água', 'MG')",
    "INSERT INTO BAIRRO (CODIGO, NOME, CIDADE) VALUES (100, 'Centro', 10)",
    "INSERT INTO BAIRRO (CODIGO, NOME, CIDADE) VALUES (101, 'Jardim América', 10)",
    "INSERT INTO BAIRRO (CODIGO, NOME, CIDADE) VALUES (120, 'Cambuí', 12)",
    "INSERT INTO BAIRRO (CODIGO, NOME, CIDADE) VALUES (121, 'Taquaral', 12)",
    "INSERT INTO BAIRRO (CODIGO, NOME, CIDADE) VALUES (200, 'Centro', 20)",
    "INSERT INTO LOGRADOURO (CEP, NOME, CIDADE, BAIRRO) VALUES ('01310100', 'Avenida Paulista', 10, 101)",
    "INSERT INTO LOGRADOURO (CEP, NOME, CIDADE, BAIRRO) VALUES ('01002000', 'Rua A', 10, 100)",
    "INSERT INTO LOGRADOURO (CEP, NOME, CIDADE, BAIRRO) VALUES ('13025000', 'Rua Das Flores', 12, 120)",
    "INSERT INTO LOGRADOURO (CEP, NOME, CIDADE, BAIRRO) VALUES ('13025002', 'RUA DAS FLORES', 12, 121)",
    "INSERT INTO LOGRADOURO (CEP, NOME, CIDADE, BAIRRO) VALUES ('13025001', 'Rua D''Ávila', 12, 121)",
    "INSERT INTO LOGRADOURO (CEP, NOME, CIDADE, BAIRRO) VALUES ('13000000', 'Rua A', 12, 120)",
    "INSERT INTO LOGRADOURO (CEP, NOME, CIDADE, BAIRRO) VALUES ('13000000', 'Rua B', 12, 121)",
    "INSERT INTO LOGRADOURO (CEP, NOME, CIDADE, BAIRRO) VALUES ('37000000', 'Rua Principal', 20, 200)",
};

struct Mensagem
{
    QMessageBox::Icon icone;
    QString titulo;
    QString texto;
};

} // namespace

/** The postcode lookup against a small postcode database: searches by
 *  postcode, city, street and district, the completion of the caller's
 *  record, and the messages. */
class tst_frmConCEP : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void formaEscrita_data();
    void formaEscrita();
    void umLogradouroCompletaSemMostrar();
    void digitarOitoDigitosESair();
    void cidadeComUmBairroIgnoraRuaEBairro();
    void escolherCidadeFiltraBairros();
    void particulasECaixa_data();
    void particulasECaixa();
    void tudoVazioNaoConsultaOBanco();
    void cidadeForaDaListaEIgnorada();
    void confirmarMantemCidadeDoChamador();
    void escolherOutraLinhaEConfirmar();
    void confirmarSemCEP();
    void escapeNaoMexeNoRegistro();
    void bancoFechado();
    void conexaoPropriaPeloIni();
    void conexaoPropriaQueNaoAbre();
    void iniDaConexaoGlobal();

private:
    QTemporaryDir mDir;
    // Dialogs get a pointer to this connection, so it has to outlive them. Declared after mDir, it
    // is destroyed first, before the folder with the database file is removed.
    DbConnection mConexao;
    QList<Mensagem> mMensagens;
};

void tst_frmConCEP::initTestCase()
{
    QVERIFY(mDir.isValid());
    // Test mode and the redirected settings path keep the run away from the user's real files.
    // Both come first because setPath does not affect QSettings objects that already exist.
    QStandardPaths::setTestModeEnabled(true);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, mDir.path());
    // The file name matters: the INI tests point at this folder and expect to find this same
    // database there.
    const QString path = mDir.path() + QStringLiteral("/KqCep.fdb");
    QVERIFY(BaseDeTeste::criar(path, QStringLiteral("postcode.sql"), fixture));
    QVERIFY2(mConexao.open(TestEnv::embedded(path)), qPrintable(mConexao.lastError()));
}

void tst_frmConCEP::init()
{
    mMensagens.clear();
    Mensagens::setHook([this](QMessageBox::Icon icon, const QString &title, const QString &text,
                              QMessageBox::StandardButtons) {
        // Kept whole, since the tests compare icon and title as well as text, and the count shows
        // whether an unexpected message came up.
        mMensagens << Mensagem{icon, title, text};
        return QMessageBox::Ok;
    });
}

void tst_frmConCEP::cleanup()
{
    // The hook captures this test object, so it is taken off after each test and set again by
    // init.
    Mensagens::setHook({});
}

void tst_frmConCEP::formaEscrita_data()
{
    QTest::addColumn<QString>("digitado");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("oito dígitos") << "01310100" << "01.310-100";
    QTest::newRow("já escrito") << "01.310-100" << "01.310-100";
    // Separators are dropped before the digits are grouped: "13025-001" becomes 13025001 and then
    // "13.025-001".
    QTest::newRow("com traço") << "13025-001" << "13.025-001";
    // Short input is filled with zeros on the right: "0100" becomes 01000000, hence "01.000-000".
    QTest::newRow("resto curto") << "0100" << "01.000-000";
    QTest::newRow("zeros no meio") << "13000100" << "13.000-100";
    // Empty input stays empty instead of being filled up to eight zeros.
    QTest::newRow("vazio") << "" << "";
}

void tst_frmConCEP::formaEscrita()
{
    QFETCH(QString, digitado);
    QFETCH(QString, esperado);
    QCOMPARE(frmConCEP::FormataCEP(digitado), esperado);
}

void tst_frmConCEP::umLogradouroCompletaSemMostrar()
{
    CEP cep;
    cep.setZipPostal(QStringLiteral("01.310-100"));
    cep.setAdress(QStringLiteral("Avenida Paulista, 1000"));
    frmConCEP dlg(&mConexao);
    dlg.setCEP(&cep);
    // The return type is qint16, and QCOMPARE needs both sides to have the same type, hence the
    // cast.
    QCOMPARE(dlg.Procurar(true), qint16(1));
    QVERIFY(!dlg.isVisible());
    // The street the caller already had is kept, here with its house number; the empty district,
    // city and state are filled from the row found.
    QCOMPARE(cep.Adress(), QStringLiteral("Avenida Paulista, 1000"));
    QCOMPARE(cep.Adress2(), QStringLiteral("Jardim América"));
    // The city is written back with the state's abbreviation, while the city box lists it with the
    // full name, as in "Campinas - São Paulo". The two forms are not interchangeable.
    QCOMPARE(cep.City(), QStringLiteral("São Paulo - SP"));
    QCOMPARE(cep.State(), QStringLiteral("SP"));
    QCOMPARE(cep.ZipPostal(), QStringLiteral("01.310-100"));
    QVERIFY(mMensagens.isEmpty());
}

void tst_frmConCEP::digitarOitoDigitosESair()
{
    frmConCEP dlg(&mConexao);
    dlg.show();
    // Focus and key events depend on a window that is really on screen, so the test waits for it.
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    auto *mskCEP = dlg.findChild<QLineEdit *>(QStringLiteral("mskCEP"));
    auto *txtEndereco = dlg.findChild<QLineEdit *>(QStringLiteral("txtEndereco"));
    QVERIFY(mskCEP && txtEndereco);
    // The first round types bare digits and leaves the field. The second enters and leaves it
    // without typing, which shows that text already formatted comes through unchanged.
    for (int vez = 0; vez < 2; ++vez) {
        mskCEP->setFocus();
        QTRY_VERIFY(mskCEP->hasFocus());
        if (vez == 0)
            QTest::keyClicks(mskCEP, QStringLiteral("13000000"));
        txtEndereco->setFocus();
        QTRY_VERIFY(txtEndereco->hasFocus());
        QCOMPARE(mskCEP->text(), QStringLiteral("13.000-000"));
    }
    QCOMPARE(dlg.Procurar(false), qint16(2));
    QVERIFY(dlg.isVisible());
}

void tst_frmConCEP::cidadeComUmBairroIgnoraRuaEBairro()
{
    CEP cep;
    // The city is given as the box lists it, with the full state name. Its apostrophe also
    // exercises the quoting in the search.
    cep.setCity(QStringLiteral("São João d'Água - Minas Gerais"));
    cep.setAdress(QStringLiteral("Rua Que Não Existe"));
    cep.setAdress2(QStringLiteral("Bairro Nenhum"));
    frmConCEP dlg(&mConexao);
    dlg.setCEP(&cep);
    // Street and district do not exist, so a search that used them would find 0 rows. With one
    // district in the city they are left out, and its single street is found.
    QCOMPARE(dlg.Procurar(true), qint16(1));
    QCOMPARE(cep.ZipPostal(), QStringLiteral("37.000-000"));
    QCOMPARE(cep.State(), QStringLiteral("MG"));
}

// Leaving the city box with a city chosen lists only its districts and
// empties the district box.
void tst_frmConCEP::escolherCidadeFiltraBairros()
{
    frmConCEP dlg(&mConexao);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    auto *dcbCidade = dlg.findChild<QComboBox *>(QStringLiteral("dcbCidade"));
    auto *dcbBairro = dlg.findChild<QComboBox *>(QStringLiteral("dcbBairro"));
    // The fixture's 3 cities and 5 districts: before a city is chosen, the district box lists them
    // all.
    QCOMPARE(dcbCidade->count(), 3);
    QCOMPARE(dcbBairro->count(), 5);
    // Selects a district first, so that the index of -1 checked later proves the box was emptied.
    dcbBairro->setCurrentIndex(0);
    dcbCidade->setFocus();
    QTRY_VERIFY(dcbCidade->hasFocus());
    QTest::keyClick(dcbCidade, Qt::Key_Down);
    QCOMPARE(dcbCidade->currentText(), QStringLiteral("Campinas - São Paulo"));
    dlg.findChild<QLineEdit *>(QStringLiteral("txtEndereco"))->setFocus();
    // Campinas has districts 120 and 121, hence 2. The check retries because the focus change may
    // take effect later.
    QTRY_COMPARE(dcbBairro->count(), 2);
    QCOMPARE(dcbBairro->currentIndex(), -1);

    dlg.findChild<QLineEdit *>(QStringLiteral("txtEndereco"))->setText(QStringLiteral("rua a"));
    // "Rua A" exists in São Paulo and in Campinas, so a single hit shows that the chosen city
    // narrows the search.
    QCOMPARE(dlg.Procurar(false), qint16(1));
}

void tst_frmConCEP::particulasECaixa_data()
{
    QTest::addColumn<QString>("rua");
    QTest::addColumn<int>("achados");
    QTest::addColumn<QString>("cep");
    // Two Campinas rows carry this name, but the one stored in capitals (13025002) does not match,
    // which leaves 13025000 as the single hit.
    QTest::newRow("das") << "rua das flores" << 1 << "13.025-000";
    // The joining word does not have to agree: with "E", or "de" in the next row, the search still
    // finds "Rua Das Flores".
    QTest::newRow("e, maiúsculas") << "RUA E FLORES" << 1 << "13.025-000";
    QTest::newRow("de") << "Rua de Flores" << 1 << "13.025-000";
    // The letter after the apostrophe has to be raised too, since the stored name is "Rua
    // D'Ávila".
    QTest::newRow("apóstrofo") << "rua d'ávila" << 1 << "13.025-001";
    QTest::newRow("nada") << "rua das pedras" << 0 << "";
}

// Campinas has two districts, so the street counts; stored capitals never match.
void tst_frmConCEP::particulasECaixa()
{
    QFETCH(QString, rua);
    QFETCH(int, achados);
    QFETCH(QString, cep);
    CEP registro;
    registro.setCity(QStringLiteral("Campinas - São Paulo"));
    registro.setAdress(rua);
    frmConCEP dlg(&mConexao);
    dlg.setCEP(&registro);
    QCOMPARE(dlg.Procurar(true), qint16(achados));
    QCOMPARE(registro.ZipPostal(), cep);
    // Holds for the row without a hit as well: Procurar just returns 0, and the "not found"
    // message belongs to the search button.
    QVERIFY(mMensagens.isEmpty());
}

void tst_frmConCEP::tudoVazioNaoConsultaOBanco()
{
    frmConCEP dlg(&mConexao);
    int consultas = 0;
    // Connected after the dialog is built, so queries that fill its boxes are not counted. With
    // the dialog as context, the link to the local counter ends with it although mConexao lives
    // on.
    connect(&mConexao, &DbConnection::ExecuteComplete, &dlg, [&consultas] { ++consultas; });
    dlg.findChild<QPushButton *>(QStringLiteral("cmdProcurar"))->click();
    QCOMPARE(consultas, 0);
    QCOMPARE(mMensagens.size(), 1);
    QCOMPARE(mMensagens.at(0).texto, QStringLiteral("Não foi encontrada nenhuma informação para a chave selecionada!"));
    QCOMPARE(mMensagens.at(0).icone, QMessageBox::Information);
    QCOMPARE(mMensagens.at(0).titulo, dlg.windowTitle());
}

// Not exactly an entry of the city box: no city; "Rua A" lies in two cities.
void tst_frmConCEP::cidadeForaDaListaEIgnorada()
{
    CEP cep;
    cep.setCity(QStringLiteral("campinas - são paulo"));
    cep.setAdress(QStringLiteral("rua a"));
    frmConCEP dlg(&mConexao);
    dlg.setCEP(&cep);
    QCOMPARE(dlg.Procurar(true), qint16(2));
    // With two hits there is no single row to take, so the record stays as it was.
    QVERIFY(cep.ZipPostal().isEmpty());
}

void tst_frmConCEP::confirmarMantemCidadeDoChamador()
{
    CEP cep;
    cep.setCity(QStringLiteral("Campinas - SP"));
    cep.setZipPostal(QStringLiteral("01.310-100"));
    frmConCEP dlg(&mConexao);
    dlg.setCEP(&cep);
    QCOMPARE(dlg.Procurar(true), qint16(1));
    // The postcode lies in São Paulo and decides the search, yet the caller's city text is kept.
    // The empty street is filled from the row found, and "SP" suits both cities.
    QCOMPARE(cep.City(), QStringLiteral("Campinas - SP"));
    QCOMPARE(cep.Adress(), QStringLiteral("Avenida Paulista"));
    QCOMPARE(cep.State(), QStringLiteral("SP"));
}

void tst_frmConCEP::escolherOutraLinhaEConfirmar()
{
    CEP cep;
    frmConCEP dlg(&mConexao);
    dlg.setCEP(&cep);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    auto *mskCEP = dlg.findChild<QLineEdit *>(QStringLiteral("mskCEP"));
    mskCEP->setText(QStringLiteral("13.000-000"));
    dlg.findChild<QPushButton *>(QStringLiteral("cmdProcurar"))->click();
    QVERIFY(mMensagens.isEmpty());
    auto *grd = dlg.findChild<QTableView *>(QStringLiteral("grdResultado"));
    QVERIFY(grd->isEnabled());
    // After a search the first row is current, in the street column, so confirming straight away
    // would take that row.
    QCOMPARE(grd->currentIndex().row(), 0);
    QCOMPARE(grd->currentIndex().column(), 1);
    grd->setCurrentIndex(grd->model()->index(1, 1));
    // Both rows share this postcode, so it cannot tell which one is selected; the street and
    // district checks below do that.
    QCOMPARE(dlg.findChild<QLineEdit *>(QStringLiteral("txtCEP"))->text(), QStringLiteral("13.000-000"));
    dlg.findChild<QPushButton *>(QStringLiteral("cmdConfirmar"))->click();
    QVERIFY(!dlg.isVisible());
    // Compared with the grid's own cells, so the test does not depend on the order in which "Rua
    // A" and "Rua B" are listed. The dialog is hidden but still alive, so its model can be read.
    QCOMPARE(cep.Adress(), grd->model()->index(1, 1).data().toString());
    QCOMPARE(cep.Adress2(), grd->model()->index(1, 2).data().toString());
    QCOMPARE(cep.City(), QStringLiteral("Campinas - SP"));
}

void tst_frmConCEP::confirmarSemCEP()
{
    CEP cep;
    frmConCEP dlg(&mConexao);
    dlg.setCEP(&cep);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    dlg.findChild<QPushButton *>(QStringLiteral("cmdConfirmar"))->click();
    // Confirming without a postcode gives one message, leaves the window open and writes nothing
    // to the record.
    QCOMPARE(mMensagens.size(), 1);
    QCOMPARE(mMensagens.at(0).texto, QStringLiteral("O C.E.P. não pode ser vazio!"));
    QVERIFY(dlg.isVisible());
    QVERIFY(cep.ZipPostal().isEmpty() && cep.City().isEmpty());
}

void tst_frmConCEP::escapeNaoMexeNoRegistro()
{
    CEP cep;
    frmConCEP dlg(&mConexao);
    dlg.setCEP(&cep);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    auto *mskCEP = dlg.findChild<QLineEdit *>(QStringLiteral("mskCEP"));
    // setText skips the formatting done on leaving the field, so the search gets bare digits,
    // while the result field shows them formatted.
    mskCEP->setText(QStringLiteral("01310100"));
    dlg.findChild<QPushButton *>(QStringLiteral("cmdProcurar"))->click();
    QCOMPARE(dlg.findChild<QLineEdit *>(QStringLiteral("txtCEP"))->text(), QStringLiteral("01.310-100"));
    // Return must not close the window, which a QDialog default button could otherwise cause.
    // Escape closes it and discards the hit already on display.
    QTest::keyClick(mskCEP, Qt::Key_Return);
    QVERIFY(dlg.isVisible());
    QTest::keyClick(mskCEP, Qt::Key_Escape);
    QVERIFY(!dlg.isVisible());
    QVERIFY(cep.ZipPostal().isEmpty() && cep.Adress().isEmpty());
}

void tst_frmConCEP::bancoFechado()
{
    DbConnection fechada;
    CEP cep;
    cep.setZipPostal(QStringLiteral("01.310-100"));
    frmConCEP dlg(&fechada);
    QCOMPARE(dlg.findChild<QComboBox *>(QStringLiteral("dcbCidade"))->count(), 0);
    dlg.setCEP(&cep);
    QCOMPARE(dlg.Procurar(true), qint16(0));
    // The failed read is followed by the invalid search value. Procurar is called directly, so the
    // "not found" message of the button does not join them.
    QCOMPARE(mMensagens.size(), 2);
    QVERIFY(mMensagens.at(0).texto.startsWith(QStringLiteral("Falha de leitura de registros!")));
    QCOMPARE(mMensagens.at(1).texto, QStringLiteral("Valor de busca inválido!"));
    QCOMPARE(mMensagens.at(1).icone, QMessageBox::NoIcon);
    QVERIFY(!dlg.findChild<QTableView *>(QStringLiteral("grdResultado"))->isEnabled());
    QCOMPARE(cep.Adress(), QString());
}

// The dialog's own connection reads group CEP of the INI file (KqCep.fdb
// in the folder of MainServer).
void tst_frmConCEP::conexaoPropriaPeloIni()
{
    const auto par = BaseDeTeste::parDoIni(TestEnv::writeIni(mDir.path(), mDir.path()));
    CEP cep;
    cep.setZipPostal(QStringLiteral("37.000-000"));
    {
        frmConCEP dlg(par);
        QVERIFY(dlg.findChild<QComboBox *>(QStringLiteral("dcbCidade"))->count() == 3);
        dlg.setCEP(&cep);
        QCOMPARE(dlg.Procurar(true), qint16(1));
    }
    QCOMPARE(cep.City(), QStringLiteral("São João d'Água - MG"));
    QVERIFY(mMensagens.isEmpty());
}

void tst_frmConCEP::conexaoPropriaQueNaoAbre()
{
    // The INI file points at a folder without a database, so opening already fails in the
    // constructor, with one message and an empty city box.
    QTemporaryDir vazio;
    const auto par = BaseDeTeste::parDoIni(TestEnv::writeIni(vazio.path(), vazio.path()));
    frmConCEP dlg(par);
    QCOMPARE(mMensagens.size(), 1);
    QCOMPARE(mMensagens.at(0).titulo, QStringLiteral("Conexão com o arquivo de dados"));
    QCOMPARE(dlg.findChild<QComboBox *>(QStringLiteral("dcbCidade"))->count(), 0);
    dlg.findChild<QLineEdit *>(QStringLiteral("mskCEP"))->setText(QStringLiteral("37.000-000"));
    dlg.findChild<QPushButton *>(QStringLiteral("cmdProcurar"))->click();
    // One message from the constructor plus three from the click: the one at index 1, which is not
    // compared, the invalid value and, through the button, "not found".
    QCOMPARE(mMensagens.size(), 4);
    QCOMPARE(mMensagens.at(2).texto, QStringLiteral("Valor de busca inválido!"));
    QCOMPARE(mMensagens.at(3).texto, QStringLiteral("Não foi encontrada nenhuma informação para a chave selecionada!"));
}

// As the windows create it: through the INI access of gConexao.
void tst_frmConCEP::iniDaConexaoGlobal()
{
    const auto par = BaseDeTeste::parDoIni(TestEnv::writeIni(mDir.path(), mDir.path()));
    Conexao global;
    global.setParSist(par);
    // Has to be set before the dialog is built, since the constructor without arguments gets its
    // INI access from here.
    gConexao = &global;
    CEP cep;
    cep.setZipPostal(QStringLiteral("01310100"));
    {
        frmConCEP dlg;
        dlg.setCEP(&cep);
        QCOMPARE(dlg.Procurar(true), qint16(1));
    }
    // Reset before the local connection object goes out of scope, or the global would be left
    // pointing at a dead object.
    gConexao = nullptr;
    QCOMPARE(cep.Adress(), QStringLiteral("Avenida Paulista"));
    QVERIFY(mMensagens.isEmpty());
}

QTEST_MAIN(tst_frmConCEP)
#include "tst_frmConCEP.moc"
