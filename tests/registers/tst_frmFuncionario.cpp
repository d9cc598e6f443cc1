/*
 * Drives the employee window as a user would and then checks what the main and security databases
 * hold and which message boxes came up. One session and one direct connection to the security
 * database last for the whole run. The captured boxes, the canned answer, the logged-in user and
 * the rights are reset before each test function and data row, but the databases are not, so the
 * tests rely on distinct names or delete their rows. A typical test inserts an employee and his
 * users by SQL, sets user and rights, opens the window, searches by name, acts, and compares rows
 * and boxes.
 */
#include "app/WindowRegistry.h"
#include "platform/db/DbConnection.h"
#include "registers/frmFuncionario.h"
#include "session/Mensagens.h"
#include "session/Permissao.h"
#include "session/RunState.h"
#include "controls/DataCombo.h"
#include "controls/DataSource.h"
#include "tests/support/CaixasRespondidas.h"
#include "tests/support/Digitacao.h"
#include "tests/support/RegisterDriver.h"
#include "tests/support/TestEnv.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScopeGuard>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using TestEnv::SessaoDeTeste;

/** The employee register over fresh main and security databases: deleting
 *  an employee with his users (rights, the administrator, the user logged
 *  in, a security database out of reach, a user that cannot go), the
 *  signature file and the printout. */
class tst_frmFuncionario : public QObject
{
    Q_OBJECT
private slots:
    // The session comes first because its directory holds the security database opened here. This
    // second connection lets the tests prepare and inspect users directly, without going through
    // the window under test.
    void initTestCase()
    {
        mSessao = std::make_unique<SessaoDeTeste>();
        WindowRegistry::registerAll();
        mSeguranca = std::make_unique<DbConnection>();
        QVERIFY2(mSeguranca->open(TestEnv::embedded(mSessao->dir() + QStringLiteral("/Kq.fdb"))),
                 qPrintable(mSeguranca->lastError()));
    }
    // Tears down in dependency order: windows first, while the session and rights still exist,
    // then the connection to a database file in the session's directory, and the session last.
    void cleanupTestCase()
    {
        mSessao->frame.area.closeAllSubWindows();
        mSeguranca.reset();
        gPermissao.reset();
        mSessao.reset();
    }
    // Qt Test runs this before each test function and again before each data row, so a test may
    // change the user, the rights or the answer and return early without affecting the next one.
    // Rows already stored are not undone here.
    void init()
    {
        mSessao->caixas.clear();
        mSessao->resposta = QMessageBox::Yes;
        gUsuario = 1;
        direitoDeExcluirUsuarios(true);
    }

    // A slot ending in _data fills the table for the slot of the same name, which then runs once
    // per row and reads its values with QFETCH.
    void excluiComUsuarios_data();
    void excluiComUsuarios();
    void usuarioQueNaoSaiERelatado();
    void segurancaInacessivel();
    void assinatura_data();
    void assinatura();
    void assinaturaNaoGravadaAoFechar();
    // Runs before listagemComoGravada, as Qt Test follows declaration order, and leaves
    // FUNCIONARIO empty. The listing test therefore puts employee 0 back itself.
    void impressao();
    void listagemComoGravada();
    void nomeDeOutroFuncionarioAtivo_data();
    void nomeDeOutroFuncionarioAtivo();
    void inativoSemUsuarioAtivo_data();
    void inativoSemUsuarioAtivo();
    void usuarioDadoDuranteAPergunta();

private:
    // Replaces the whole permission set rather than adding to it, so no right from an earlier row
    // survives. Of the flags passed for the user window only the second varies here;
    // inativoSemUsuarioAtivo varies the fifth one for the right to change users.
    void direitoDeExcluirUsuarios(bool sim)
    {
        gPermissao = std::make_unique<Permissao>();
        gPermissao->Add(QStringLiteral("mnuDadCadFuncionario"), true, true, true, true, true,
                        QStringLiteral("mnuDadCadFuncionario"));
        gPermissao->Add(QStringLiteral("mnuFerManSenha"), true, sim, true, true, true, QStringLiteral("mnuFerManSenha"));
    }
    // Codes are counted in memory from mUltimo, so the first employee gets 101, and a code is not
    // handed out again after its employee is deleted.
    int novoFuncionario(const QString &nome)
    {
        const int codigo = ++mUltimo;
        mSessao->executa(QStringLiteral("INSERT INTO FUNCIONARIO (CODIGO, NOME, SITUACAO) VALUES (?, ?, 'Ativo')"),
                         {codigo, nome});
        return codigo;
    }
    /** An employee has one active user: his others are inactive. */
    void usuario(int codigo, const QString &login, int funcionario, const QString &situacao = QStringLiteral("Ativo"))
    {
        if (!mSeguranca->Execute(QStringLiteral("UPDATE OR INSERT INTO USUARIO (CODIGO, LOGIN, NOME, FUNCIONARIO, "
                                                "SITUACAO) VALUES (?, ?, ?, ?, ?) MATCHING (CODIGO)"),
                                 {codigo, login, login, funcionario, situacao}))
            qWarning("%s", qPrintable(mSeguranca->lastError()));
    }
    /** User 1 made a user of funcionario (0: of none), as only the owner
     *  can, past the trigger that keeps a user's employee once set. */
    void administradorDe(int funcionario)
    {
        // The three statements depend on their order: the update passes only while the trigger is
        // off, and the trigger is switched on again for the tests that follow. The || chain stops
        // at the first one that fails and leaves its message in erro.
        TestEnv::Dono dono;
        QString erro;
        if (!dono.executa(*mSeguranca, QStringLiteral("ALTER TRIGGER USUARIO_FUNCIONARIO_FIXO INACTIVE"), {}, &erro)
            || !dono.executa(*mSeguranca, QStringLiteral("UPDATE USUARIO SET FUNCIONARIO=? WHERE CODIGO=1"),
                             {funcionario}, &erro)
            || !dono.executa(*mSeguranca, QStringLiteral("ALTER TRIGGER USUARIO_FUNCIONARIO_FIXO ACTIVE"), {}, &erro))
            qWarning("%s", qPrintable(erro));
    }
    // Counts active and inactive users alike, so a deletion test notices an inactive one left
    // behind.
    int usuariosDo(int funcionario)
    {
        return mSeguranca->scalar(QStringLiteral("SELECT COUNT(*) FROM USUARIO WHERE FUNCIONARIO=?"), {funcionario})
            .toInt();
    }
    int funcionarios(int codigo)
    {
        return mSessao->valor(QStringLiteral("SELECT COUNT(*) FROM FUNCIONARIO WHERE CODIGO=?"), {codigo}).toInt();
    }
    // Goes through the frame by menu name, as the program does. The cast gives null when the
    // window returned is not a frmFuncionario, which is what the QVERIFY(w) in the callers
    // catches.
    frmFuncionario *abre()
    {
        return dynamic_cast<frmFuncionario *>(mSessao->frame.abreJanela(QStringLiteral("mnuDadCadFuncionario")));
    }

    std::unique_ptr<SessaoDeTeste> mSessao;
    std::unique_ptr<DbConnection> mSeguranca;
    // Incremented before use, so 100 itself is never given to an employee by the tests.
    int mUltimo = 100;
};

void tst_frmFuncionario::excluiComUsuarios_data()
{
    QTest::addColumn<int>("usuarios");
    QTest::addColumn<bool>("direito");
    QTest::addColumn<int>("usuarioUm");        ///< 1: user 1 is one of them
    QTest::addColumn<int>("logado");           ///< the user logged in
    QTest::addColumn<QString>("recusa");       ///< part of the refusal; empty: deleted
    QTest::newRow("sem usuários") << 0 << false << 0 << 1 << "";
    QTest::newRow("dois usuários") << 2 << true << 0 << 1 << "";
    // The expected text is a fragment, matched with contains(), so the rest of the message may
    // change without touching the table.
    QTest::newRow("sem o direito") << 2 << false << 0 << 1 << "direito de excluir usuários";
    // User 1 comes on top of the two created ones, so this employee has three users.
    QTest::newRow("um deles é o usuário 1") << 2 << true << 1 << 1 << "administrador";
    // User codes are given from 31 up, so 31 is the first user created for this employee.
    QTest::newRow("um deles está logado") << 2 << true << 0 << 31 << "usuário em uso";
}

void tst_frmFuncionario::excluiComUsuarios()
{
    QFETCH(int, usuarios);
    QFETCH(bool, direito);
    QFETCH(int, usuarioUm);
    QFETCH(int, logado);
    QFETCH(QString, recusa);
    SessaoDeTeste &s = *mSessao;
    direitoDeExcluirUsuarios(direito);
    // User and rights are set before the window is opened, so whichever moment it reads them it
    // sees those of this row.
    gUsuario = logado;
    const int codigo = novoFuncionario(QStringLiteral("Zeca Exclusao ") + QString::fromLatin1(QTest::currentDataTag()));
    // With two users, i = 0 gives code 31, login zeca1, and i = 1 gives code 32, login zeca2. The
    // first is active unless user 1 is to be linked as well; then both are inactive, which leaves
    // the place of the one active user to user 1.
    for (int i = 0; i < usuarios; ++i)
        usuario(30 + i + 1, QStringLiteral("zeca%1").arg(i + 1), codigo,
                i == 0 && !usuarioUm ? QStringLiteral("Ativo") : QStringLiteral("Inativo"));
    if (usuarioUm)
        administradorDe(codigo);
    // QPointer turns null by itself if the window is destroyed, so a window that deletes itself
    // does not leave a dangling pointer here.
    QPointer<frmFuncionario> w = abre();
    QVERIFY(w);
    // The search text leaves out the row's tag, so it finds the right employee only because
    // earlier rows removed theirs. The check of codigoAtual() confirms that the record about to be
    // deleted is this one.
    QVERIFY(TestEnv::pesquisa(*w, QStringLiteral("ZECA EXCLUSAO")));
    QCOMPARE(w->codigoAtual(), codigo);
    w->Excluir();
    if (recusa.isEmpty()) {
        // The single box is the confirmation, answered Yes as init() set it. The users go along
        // without a second question.
        QCOMPARE(s.caixas.size(), 1);
        QCOMPARE(s.caixas.at(0).text, QStringLiteral("Deseja realmente excluir a informação?"));
        QCOMPARE(funcionarios(codigo), 0);
        QCOMPARE(usuariosDo(codigo), 0);
        // After a deletion the form stands on no record, which it reports as -1.
        QCOMPARE(w->codigoAtual(), -1);
    } else {
        // A refusal is the only box: the confirmation is not asked for a deletion that cannot go
        // ahead.
        QCOMPARE(s.caixas.size(), 1);
        QVERIFY2(s.caixas.at(0).text.contains(recusa), qPrintable(s.caixas.at(0).text));
        QCOMPARE(funcionarios(codigo), 1);
        // No user may be lost in a refused deletion. In the administrator's row this is 2 + 1 = 3.
        QCOMPARE(usuariosDo(codigo), usuarios + usuarioUm);
        QCOMPARE(w->codigoAtual(), codigo);
        // Left as they were for the next rows.
        QVERIFY(s.executa(QStringLiteral("DELETE FROM FUNCIONARIO WHERE CODIGO=?"), {codigo}));
    }
    // User 1 outlives the row, so he is detached again; otherwise he would still point to an
    // employee code that is gone.
    if (usuarioUm)
        administradorDe(0);
    // Codes over 30 belong to the tests; user 1 must stay for the rows and tests that follow.
    QVERIFY(mSeguranca->Execute(QStringLiteral("DELETE FROM USUARIO WHERE CODIGO > 30")));
    w->close();
}

void tst_frmFuncionario::usuarioQueNaoSaiERelatado()
{
    SessaoDeTeste &s = *mSessao;
    const int codigo = novoFuncionario(QStringLiteral("Zeca Trava"));
    usuario(41, QStringLiteral("livre"), codigo);
    usuario(42, QStringLiteral("preso"), codigo, QStringLiteral("Inativo"));
    // Something of the security database holds on to user 42.
    QVERIFY(TestEnv::comoDono(*mSeguranca,
                              QStringLiteral("CREATE TABLE TRAVA_TESTE (U INTEGER REFERENCES USUARIO (CODIGO))")));
    // The foreign key makes the database refuse to delete user 42 while this row exists. User 41
    // has nothing holding him and can go.
    QVERIFY(mSeguranca->Execute(QStringLiteral("INSERT INTO TRAVA_TESTE (U) VALUES (42)")));
    QPointer<frmFuncionario> w = abre();
    QVERIFY(TestEnv::pesquisa(*w, QStringLiteral("ZECA TRAVA")));
    w->Excluir();
    // The deletion is not all or nothing here: the employee and user 41 are gone, and the one user
    // left is 42, whom the second box must name by his login.
    QCOMPARE(funcionarios(codigo), 0);
    QCOMPARE(usuariosDo(codigo), 1);
    QCOMPARE(s.caixas.size(), 2);
    QCOMPARE(s.caixas.at(1).text,
             QStringLiteral("O funcionário foi excluído, mas não foi possível excluir os usuários: preso!"));
    w->close();
    // The referencing row has to go first, or the delete of the users below would fail on the same
    // foreign key.
    QVERIFY(mSeguranca->Execute(QStringLiteral("DELETE FROM TRAVA_TESTE")));
    QVERIFY(mSeguranca->Execute(QStringLiteral("DELETE FROM USUARIO WHERE CODIGO > 30")));
}

void tst_frmFuncionario::segurancaInacessivel()
{
    SessaoDeTeste &s = *mSessao;
    const int codigo = novoFuncionario(QStringLiteral("Zeca Longe"));
    // The security database of the INI file is not there.
    const QString ini = s.dir() + QStringLiteral("/Zelbo.ini");
    // The untouched text is kept to be written back at the end. replace() changes the array it is
    // called on, hence the copy, and it matches the blanks before the equals sign exactly.
    QByteArray texto = TestEnv::readFile(ini);
    TestEnv::writeFile(ini, QByteArray(texto).replace("Name        =Kq.fdb", "Name        =Ausente.fdb"));
    // The INI file has to be changed before this, since opening the window is what brings up the
    // connection error. mSeguranca was opened earlier and still reaches the real database.
    QPointer<frmFuncionario> w = abre();
    QVERIFY(w);
    QVERIFY(!s.caixas.isEmpty()); // the connection said it could not open
    // Cleared so that the checks after Excluir() see the boxes of the deletion and not the one
    // from opening the window.
    s.caixas.clear();
    QVERIFY(TestEnv::pesquisa(*w, QStringLiteral("ZECA LONGE")));
    w->Excluir();
    // When the users cannot be looked up the employee must stay, since deleting him could leave
    // users without their employee.
    QCOMPARE(funcionarios(codigo), 1);
    QVERIFY(!s.caixas.isEmpty());
    QVERIFY2(s.caixas.last().text.contains(QStringLiteral("nada foi excluído")), qPrintable(s.caixas.last().text));
    w->close();
    // Later tests open the window through the same INI file and need the real name in it.
    TestEnv::writeFile(ini, texto);
}

void tst_frmFuncionario::assinatura_data()
{
    QTest::addColumn<QString>("arquivo");
    QTest::addColumn<bool>("aceita");
    QTest::newRow("png") << "assinatura.png" << true;
    QTest::newRow("bmp") << "assinatura.bmp" << true;
    // The extension alone must not be enough: the content has to be readable as an image.
    QTest::newRow("texto com nome de bmp") << "falsa.bmp" << false;
    QTest::newRow("maior que 1 MB") << "grande.bmp" << false;
}

void tst_frmFuncionario::assinatura()
{
    QFETCH(QString, arquivo);
    QFETCH(bool, aceita);
    SessaoDeTeste &s = *mSessao;
    const QString caminho = s.dir() + QLatin1Char('/') + arquivo;
    if (arquivo == QLatin1String("falsa.bmp")) {
        TestEnv::writeFile(caminho, "isto nao e uma imagem");
    } else {
        // BMP pixels are stored uncompressed: even at three bytes each, 800 x 600 gives 1,440,000
        // bytes, over the limit, while 120 x 20 gives 7,200. save() picks the format from the
        // file's extension, so the same image serves for the PNG row.
        const QSize tamanho = arquivo == QLatin1String("grande.bmp") ? QSize(800, 600) : QSize(120, 20);
        QImage imagem(tamanho, QImage::Format_RGB32);
        imagem.fill(Qt::white);
        QVERIFY(imagem.save(caminho));
    }
    const int codigo = novoFuncionario(QStringLiteral("Zeca Assina"));
    QPointer<frmFuncionario> w = abre();
    QVERIFY(TestEnv::pesquisa(*w, QStringLiteral("ZECA ASSINA")));
    QCOMPARE(w->carregaAssinatura(caminho), aceita);
    // Saved in the refused rows too, to show that a rejected file leaves nothing behind in the
    // form that would then be stored.
    w->Salvar();
    const QByteArray gravada =
        s.valor(QStringLiteral("SELECT ASSINATURA FROM FUNCIONARIO WHERE CODIGO=?"), {codigo}).toByteArray();
    if (aceita) {
        QVERIFY2(s.caixas.isEmpty(), qPrintable(s.caixas.value(0).text));
        // Compared byte for byte with the file: the signature is stored as it was read, not
        // encoded again from the picture on screen.
        QCOMPARE(gravada, TestEnv::readFile(caminho));
    } else {
        // The one box comes from the refused file; saving the otherwise unchanged employee adds
        // none.
        QCOMPARE(s.caixas.size(), 1);
        QCOMPARE(s.caixas.at(0).icon, QMessageBox::Critical);
        QVERIFY(gravada.isEmpty());
    }
    w->close();
    // The next row searches for the same name and must find its own employee.
    QVERIFY(s.executa(QStringLiteral("DELETE FROM FUNCIONARIO WHERE CODIGO=?"), {codigo}));
}

void tst_frmFuncionario::assinaturaNaoGravadaAoFechar()
{
    SessaoDeTeste &s = *mSessao;
    const int codigo = novoFuncionario(QStringLiteral("Zeca Fecha"));
    const QString caminho = s.dir() + QStringLiteral("/fecha.png");
    QImage imagem(40, 10, QImage::Format_RGB32);
    imagem.fill(Qt::black);
    QVERIFY(imagem.save(caminho));
    QPointer<frmFuncionario> w = abre();
    QVERIFY(TestEnv::pesquisa(*w, QStringLiteral("ZECA FECHA")));
    QVERIFY(w->carregaAssinatura(caminho));
    // Proves that the picture really was loaded and shown, so the NULL found below means it was
    // not written, not that loading had failed.
    QVERIFY(!w->imgCampo->pixmap().isNull());
    w->close();
    QVERIFY(s.valor(QStringLiteral("SELECT ASSINATURA FROM FUNCIONARIO WHERE CODIGO=?"), {codigo}).isNull());
}

// The list shows the employees as stored, under their own headers: the blank
// placeholder the workflow windows offer as "nobody" is no employee.
void tst_frmFuncionario::listagemComoGravada()
{
    SessaoDeTeste &s = *mSessao;
    const int codigo = novoFuncionario(QStringLiteral("Denise Numerada"));
    QVERIFY(s.executa(QStringLiteral("UPDATE FUNCIONARIO SET NUMERO='4711' WHERE CODIGO=?"), {codigo}));
    // Employee 0 as db/create gives it (a case before may have deleted it).
    QVERIFY(s.executa(QStringLiteral("UPDATE OR INSERT INTO FUNCIONARIO (CODIGO, NOME, SITUACAO) VALUES (0, '', "
                                     "'Inativo') MATCHING (CODIGO)")));
    QPointer<frmFuncionario> w = abre();
    // The list is printed to a PDF and returned as text, which is what the checks below search.
    const QString texto = TestEnv::imprimeTexto(*w, s.frame, s.dir() + QStringLiteral("/lista.pdf"));
    w->close();
    QVERIFY2(texto.contains(QStringLiteral("Número")) && !texto.contains(QStringLiteral("Doação")), qPrintable(texto));
    QVERIFY2(texto.contains(QStringLiteral("4711")), qPrintable(texto));
    const int inativos =
        s.valor(QStringLiteral("SELECT COUNT(*) FROM FUNCIONARIO WHERE CODIGO>0 AND SITUACAO='Inativo'")).toInt();
    // Employee 0 is stored as Inativo, so if he were printed the word would appear once more than
    // the count of inactive employees with a code above 0.
    QCOMPARE(int(texto.count(QStringLiteral("Inativo"))), inativos);
    // After impressao emptied the table, Denise is the one employee above code 0, so the footer
    // should read "Registros: 1"; counting by query keeps the check right when this test runs
    // alone.
    const int funcionarios = s.valor(QStringLiteral("SELECT COUNT(*) FROM FUNCIONARIO WHERE CODIGO>0")).toInt();
    QVERIFY2(texto.contains(QStringLiteral("Registros: %1").arg(funcionarios)), qPrintable(texto));
}

void tst_frmFuncionario::impressao()
{
    SessaoDeTeste &s = *mSessao;
    // Inserted against the alphabet, so Beatriz has the lower code. Alberto coming first in the
    // text proves the list is sorted by name and not by code.
    novoFuncionario(QStringLiteral("Beatriz Lima"));
    novoFuncionario(QStringLiteral("Alberto Souza"));
    QPointer<frmFuncionario> w = abre();
    QString texto = TestEnv::imprimeTexto(*w, s.frame, s.dir() + QStringLiteral("/funcionarios.pdf"));
    QVERIFY2(texto.contains(QStringLiteral("Listagem de Funcionários")), qPrintable(texto));
    const qsizetype alberto = texto.indexOf(QStringLiteral("Alberto Souza"));
    QVERIFY2(alberto >= 0 && alberto < texto.indexOf(QStringLiteral("Beatriz Lima")), qPrintable(texto));
    // An empty table is not printed.
    QVERIFY(s.executa(QStringLiteral("DELETE FROM FUNCIONARIO")));
    s.caixas.clear();
    QVERIFY(TestEnv::imprimeTexto(*w, s.frame, s.dir() + QStringLiteral("/vazia.pdf")).isEmpty());
    QCOMPARE(s.caixas.size(), 1);
    QCOMPARE(s.caixas.at(0).text, QStringLiteral("Não existem dados para serem apresentados!"));
    w->close();
}

/** One person is one employee: saving an active employee named as another
 *  one that is active or has a user, whatever the case, accents and
 *  repeated blanks, asks first, naming the other's code and number (and his
 *  user when inactive), with "Não" the default (Enter keeps the new one
 *  unsaved); an inactive one without a user, or this one inactive, asks
 *  nothing. */
void tst_frmFuncionario::nomeDeOutroFuncionarioAtivo_data()
{
    QTest::addColumn<QString>("situacaoDoOutro");
    QTest::addColumn<QString>("numeroDoOutro");
    QTest::addColumn<QString>("digitado");
    QTest::addColumn<QString>("situacao");
    QTest::addColumn<QString>("resposta"); // "Enter", "Sim"; empty: no question
    QTest::addColumn<QString>("outro");    // how the question names the other
    QTest::addColumn<QString>("usuarioDoOutro"); // his user's situation; empty: none
    // Differs from the stored JOSÉ CARLOS LIMA in case and in the number of blanks between the
    // words; the next row drops the accent.
    QTest::newRow("caixa, acentos e brancos, Enter") << "Ativo" << "123" << "josé  carlos   LIMA" << "Ativo" << "Enter"
                                                     << "número 123" << "";
    QTest::newRow("o mesmo nome, Sim") << "Ativo" << "123" << "Jose Carlos Lima" << "Ativo" << "Sim" << "número 123"
                                       << "";
    QTest::newRow("o outro sem número") << "Ativo" << "" << "JOSE CARLOS LIMA" << "Ativo" << "Enter" << "sem número"
                                        << "";
    // Has no user, so the name is free to be used again; the two rows after it differ by the user
    // and do bring up the question.
    QTest::newRow("o outro inativo") << "Inativo" << "123" << "Jose Carlos Lima" << "Ativo" << "" << "" << "";
    // One inactivated with his user still active (an older site's), or
    // once a user: the same person, who signed as that employee.
    QTest::newRow("o outro inativo, com usuário ativo")
        << "Inativo" << "123" << "Jose Carlos Lima" << "Ativo" << "Enter"
        << "número 123, inativo, do usuário \"jcl\"" << "Ativo";
    QTest::newRow("o outro inativo, com usuário inativo")
        << "Inativo" << "" << "Jose Carlos Lima" << "Ativo" << "Sim" << "sem número, inativo, do usuário \"jcl\""
        << "Inativo";
    QTest::newRow("este inativo") << "Ativo" << "123" << "Jose Carlos Lima" << "Inativo" << "" << "" << "";
    // One letter apart, to show that the names are compared whole and not by their beginning.
    QTest::newRow("outro nome") << "Ativo" << "123" << "Jose Carlos Lins" << "Ativo" << "" << "" << "";
}

void tst_frmFuncionario::nomeDeOutroFuncionarioAtivo()
{
    QFETCH(QString, situacaoDoOutro);
    QFETCH(QString, numeroDoOutro);
    QFETCH(QString, digitado);
    QFETCH(QString, situacao);
    QFETCH(QString, resposta);
    QFETCH(QString, outro);
    QFETCH(QString, usuarioDoOutro);
    const int codigo = ++mUltimo;
    // An empty number in the table becomes NULL in the database, the case the question words as
    // "sem número".
    QVERIFY(mSessao->executa(QStringLiteral("INSERT INTO FUNCIONARIO (CODIGO, NOME, NUMERO, SITUACAO) VALUES (?, "
                                            "'JOSÉ CARLOS LIMA', ?, ?)"),
                             {codigo, numeroDoOutro.isEmpty() ? QVariant() : QVariant(numeroDoOutro), situacaoDoOutro}));
    if (!usuarioDoOutro.isEmpty())
        usuario(60, QStringLiteral("jcl"), codigo, usuarioDoOutro);
    // Runs on every way out, including a failed QVERIFY. The second employee gets his code from
    // the form, so both are removed by name; the prefix 'JOS' stops before the letter that may or
    // may not carry an accent.
    const auto limpa = qScopeGuard([this] {
        mSeguranca->Execute(QStringLiteral("DELETE FROM USUARIO WHERE CODIGO=60"));
        mSessao->executa(QStringLiteral("DELETE FROM FUNCIONARIO WHERE UPPER(NOME) STARTING WITH 'JOS'"));
    });
    // The other employee already counts as 1, so 2 means the new one was stored and 1 that he was
    // not.
    const QString contagem = QStringLiteral("SELECT COUNT(*) FROM FUNCIONARIO WHERE UPPER(NOME) STARTING WITH 'JOS'");
    QPointer<frmFuncionario> w = abre();
    QVERIFY(w);
    // Pasted: its accents are no keys of the test's keyboard.
    TestEnv::digita(w->txtCampo(0), digitado, TestEnv::Entrada::Colada);
    // findText() gives -1 for a text not in the list, which would clear the combo; the next check
    // catches that before anything is saved.
    w->dcbSituacao->setCurrentIndex(w->dcbSituacao->findText(situacao));
    QVERIFY(w->dcbSituacao->currentIndex() >= 0);

    // The question is the real box, answered from the keyboard or its button.
    QStringList vistas;
    bool padraoNao = false;
    {
        // Real boxes are shown only inside this block. Salvar() does not return while such a box
        // is open, so the answer has to come from the timer, which keeps firing in the box's own
        // event loop.
        const TestEnv::CaixasReais reais;
        QTimer responde;
        connect(&responde, &QTimer::timeout, [&] {
            auto *caixa = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            // Nothing to answer yet; the timer tries again 10 ms later.
            if (!caixa || !caixa->isVisible())
                return;
            vistas << caixa->text();
            // A box still there after the first answer is dismissed so the test cannot hang, and
            // the second entry in vistas makes the size check fail.
            if (vistas.size() > 1)
                return caixa->reject();
            // Read before answering, because the click or key below closes the box.
            padraoNao = caixa->defaultButton() == caixa->button(QMessageBox::No);
            if (resposta == QLatin1String("Sim"))
                caixa->button(QMessageBox::Yes)->click();
            else
                QTest::keyClick(caixa, Qt::Key_Return);
        });
        responde.start(10);
        w->Salvar();
    }
    // Back to captured boxes once the real ones are out of scope, so that closing the window
    // cannot stop the run waiting for someone.
    mSessao->capturaCaixas();
    QVERIFY2(mSessao->caixas.isEmpty(), qPrintable(mSessao->caixas.value(0).text));
    if (resposta.isEmpty()) {
        QCOMPARE(vistas, QStringList());
        QCOMPARE(mSessao->valor(contagem).toInt(), 2);
        w->close();
        return;
    }
    QCOMPARE(vistas.size(), 1);
    QVERIFY(padraoNao);
    // For code 101 and number 123 the text must begin: Já existe funcionário com o nome "JOSÉ
    // CARLOS LIMA" (código 101, número 123). The name is the stored one, not the one typed.
    QVERIFY2(vistas.at(0).startsWith(QStringLiteral("Já existe funcionário com o nome \"JOSÉ CARLOS LIMA\" "
                                                    "(código %1, %2).")
                                         .arg(codigo)
                                         .arg(outro)),
             qPrintable(vistas.at(0)));
    QCOMPARE(mSessao->valor(contagem).toInt(), resposta == QLatin1String("Sim") ? 2 : 1);
    w->close();
}

/** One person, one employee, one active user: an employee saved inactive
 *  keeps no active user. His active user goes inactive with him, asked
 *  first ("Não" keeps both as stored); a user the editor may not inactivate
 *  (the administrator, the one logged in, or without the right to change
 *  users) refuses the save, saying why; an inactive user asks nothing. */
void tst_frmFuncionario::inativoSemUsuarioAtivo_data()
{
    QTest::addColumn<QString>("situacaoDoUsuario");
    QTest::addColumn<int>("quem");        // 0 another user, 1 the administrator, 2 the one logged in
    QTest::addColumn<bool>("direito");    // to change users
    QTest::addColumn<int>("resposta");    // to the question; 0: none asked
    QTest::addColumn<QString>("recusa");  // part of the refusal; empty: none
    QTest::addColumn<bool>("inativado");  // the employee, and his user with him
    // The answer is kept as an int so that 0, which is no button, can stand for a row without a
    // question.
    QTest::newRow("Sim") << "Ativo" << 0 << true << int(QMessageBox::Yes) << "" << true;
    QTest::newRow("Não") << "Ativo" << 0 << true << int(QMessageBox::No) << "" << false;
    QTest::newRow("usuário já inativo") << "Inativo" << 0 << true << 0 << "" << true;
    QTest::newRow("o administrador") << "Ativo" << 1 << true << 0 << "que não pode ser inativado (administrador)"
                                     << false;
    QTest::newRow("o usuário logado") << "Ativo" << 2 << true << 0 << "que não pode ser inativado (usuário em uso)"
                                      << false;
    QTest::newRow("sem o direito de alterar usuários") << "Ativo" << 0 << false << 0
                                                       << "você não tem o direito de alterar usuários" << false;
}

void tst_frmFuncionario::inativoSemUsuarioAtivo()
{
    QFETCH(QString, situacaoDoUsuario);
    QFETCH(int, quem);
    QFETCH(bool, direito);
    QFETCH(int, resposta);
    QFETCH(QString, recusa);
    QFETCH(bool, inativado);
    SessaoDeTeste &s = *mSessao;
    // The tag makes the name unique to the row, and the search uses it in full, so employees left
    // by earlier rows do not get in the way.
    const QString nome = QStringLiteral("Zeca Saida ") + QString::fromUtf8(QTest::currentDataTag());
    const int codigo = novoFuncionario(nome);
    // User 1 is shared by the whole run, so his employee is remembered and put back by the guard.
    // A NULL comes back as 0, meaning none.
    const QVariant doAdministrador =
        mSeguranca->scalar(QStringLiteral("SELECT FUNCIONARIO FROM USUARIO WHERE CODIGO=1"));
    const int usuarioDele = quem == 1 ? 1 : 70;
    if (quem == 1)
        administradorDe(codigo);
    else
        usuario(70, QStringLiteral("zeca"), codigo, situacaoDoUsuario);
    // The logged-in user is the employee's own, so saving would shut out the very person using the
    // program.
    if (quem == 2)
        gUsuario = 70;
    gPermissao = std::make_unique<Permissao>();
    gPermissao->Add(QStringLiteral("mnuDadCadFuncionario"), true, true, true, true, true,
                    QStringLiteral("mnuDadCadFuncionario"));
    // The fifth flag carries the row's right. The second stays true, so the refusal cannot come
    // from the right to delete users.
    gPermissao->Add(QStringLiteral("mnuFerManSenha"), true, true, true, true, direito, QStringLiteral("mnuFerManSenha"));
    const auto limpa = qScopeGuard([&] {
        if (quem == 1)
            administradorDe(doAdministrador.toInt());
        mSeguranca->Execute(QStringLiteral("DELETE FROM USUARIO WHERE CODIGO=70"));
    });
    const QString situacaoDo = QStringLiteral("SELECT SITUACAO FROM FUNCIONARIO WHERE CODIGO=?");
    const QString situacaoDoUsuarioGravada = QStringLiteral("SELECT SITUACAO FROM USUARIO WHERE CODIGO=?");

    QPointer<frmFuncionario> w = abre();
    QVERIFY(w);
    QVERIFY(TestEnv::pesquisa(*w, nome.toUpper()));
    QCOMPARE(w->codigoAtual(), codigo);
    w->dcbSituacao->setCurrentIndex(w->dcbSituacao->findText(QStringLiteral("Inativo")));
    QVERIFY(w->dcbSituacao->currentIndex() >= 0);
    // A refusal box has nothing to choose, so it is answered with Ok; init()'s Yes would not fit
    // it.
    s.resposta = resposta ? QMessageBox::StandardButton(resposta) : QMessageBox::Ok;
    w->Salvar();
    const QString login = quem == 1 ? QStringLiteral("admin") : QStringLiteral("zeca");
    if (resposta) {
        QVERIFY(!s.caixas.isEmpty());
        QCOMPARE(s.caixas.at(0).icon, QMessageBox::Question);
        QCOMPARE(s.caixas.at(0).text,
                 QStringLiteral("O funcionário tem o usuário ativo \"%1\".\nUm funcionário inativo não tem usuário "
                                "ativo: quem não trabalha mais aqui não entra no programa.\n\nInativar também o "
                                "usuário?")
                     .arg(login));
        QCOMPARE(s.caixas.size(), 1);
    } else if (!recusa.isEmpty()) {
        QCOMPARE(s.caixas.size(), 1);
        QVERIFY2(s.caixas.at(0).text.contains(recusa), qPrintable(s.caixas.at(0).text));
        QVERIFY2(s.caixas.at(0).text.contains(QStringLiteral("\"%1\"").arg(login)), qPrintable(s.caixas.at(0).text));
    } else {
        QVERIFY2(s.caixas.isEmpty(), qPrintable(s.textos().join(QLatin1Char('|'))));
    }
    // Employee and user are checked together because they must change together: after "Não" or a
    // refusal both are still Ativo, after "Sim" both are Inativo.
    QCOMPARE(s.valor(situacaoDo, {codigo}).toString(), inativado ? QStringLiteral("Inativo") : QStringLiteral("Ativo"));
    QCOMPARE(mSeguranca->scalar(situacaoDoUsuarioGravada, {usuarioDele}).toString().trimmed(),
             inativado ? QStringLiteral("Inativo") : QStringLiteral("Ativo"));
    gUsuario = 1;
    // After a refused save the form still holds the unsaved change; whatever it may ask on closing
    // is answered No, not with the row's Yes.
    s.resposta = QMessageBox::No;
    w->close();
}

/** The employee's users are read again inside the save: another
 *  workstation that, while the question was open, inactivated the user it
 *  names and gave the employee another active one refuses the save, naming
 *  the new user; nothing of the employee is stored, and the new user is
 *  left active. */
void tst_frmFuncionario::usuarioDadoDuranteAPergunta()
{
    SessaoDeTeste &s = *mSessao;
    const int codigo = novoFuncionario(QStringLiteral("Zeca Corrida"));
    usuario(71, QStringLiteral("zeca1"), codigo);
    // On an early return the hook set below would still refer to locals of this method, so the
    // session's own capture is put back before anything else can show a box.
    const auto limpa = qScopeGuard([&] {
        s.capturaCaixas();
        mSeguranca->Execute(QStringLiteral("DELETE FROM USUARIO WHERE CODIGO IN (71, 72)"));
    });
    QPointer<frmFuncionario> w = abre();
    QVERIFY(w);
    QVERIFY(TestEnv::pesquisa(*w, QStringLiteral("ZECA CORRIDA")));
    w->dcbSituacao->setCurrentIndex(w->dcbSituacao->findText(QStringLiteral("Inativo")));
    QStringList textos;
    // Takes the place of the canned answer because this test must act at the moment the question
    // is asked. A box that is not a question is just recorded and answered Ok.
    Mensagens::setHook([&](QMessageBox::Icon icone, const QString &, const QString &texto,
                           QMessageBox::StandardButtons) {
        textos << texto;
        if (icone != QMessageBox::Question)
            return QMessageBox::Ok;
        // The other workstation, while the box is open.
        usuario(71, QStringLiteral("zeca1"), codigo, QStringLiteral("Inativo"));
        // Comes after user 71 was made inactive, so the employee does not have two active users at
        // any moment.
        usuario(72, QStringLiteral("zeca2"), codigo);
        // This Yes was given for zeca1. It must not be taken as consent to inactivate zeca2, who
        // was not there when the question was put.
        return QMessageBox::Yes;
    });
    w->Salvar();
    // First the question about zeca1, then the refusal naming zeca2; a third box would mean the
    // save went on to ask again by itself.
    QCOMPARE(textos.size(), 2);
    QVERIFY2(textos.at(0).startsWith(QStringLiteral("O funcionário tem o usuário ativo \"zeca1\".")),
             qPrintable(textos.at(0)));
    QCOMPARE(textos.at(1), QStringLiteral("O funcionário tem o usuário ativo \"zeca2\" (dado em outra estação de "
                                          "trabalho depois da pergunta), e nada foi gravado. Grave de novo para "
                                          "responder por ele."));
    QCOMPARE(s.valor(QStringLiteral("SELECT SITUACAO FROM FUNCIONARIO WHERE CODIGO=?"), {codigo}).toString(),
             QStringLiteral("Ativo"));
    QCOMPARE(mSeguranca->scalar(QStringLiteral("SELECT SITUACAO FROM USUARIO WHERE CODIGO=72")).toString().trimmed(),
             QStringLiteral("Ativo"));
    // The hook is replaced before closing, so that a question from the form gets No instead of
    // running the other workstation's changes again.
    s.capturaCaixas();
    s.resposta = QMessageBox::No;
    w->close();
}

QTEST_MAIN(tst_frmFuncionario)
#include "tst_frmFuncionario.moc"
