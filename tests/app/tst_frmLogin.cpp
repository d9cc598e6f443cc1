/*
 * Drives the login window and the main frame as a user would, against copies of the databases in a
 * temporary directory. A hook takes the place of the message boxes: it records each message and
 * hands back queued answers, so the tests compare exact texts. The tests share one open
 * connection, the run-state globals and the rows inserted at the start; Qt Test runs the slots in
 * the order of declaration, so a test that alters the INI, the connection or the stored users must
 * leave them fit for those after it. The login cases are table-driven, while changes of user and
 * mode go through the frame's menu items.
 */
#include "session/Conexao.h"
#include "session/Mensagens.h"
#include "session/Permissao.h"
#include "session/RunState.h"
#include "session/SenhaUsuario.h"
#include "session/Funcoes.h"
#include "app/frmLogin.h"
#include "app/frmMain.h"
#include "sht/frmSHTWebJSON.h"
#include "controls/DataSource.h"
#include "controls/DataCombo.h"
#include "platform/IniFile.h"
#include "tests/support/Piloto.h"
#include "tests/support/TestEnv.h"

#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// Compared word for word in changeOfUser, after the frame's caption and a bar, so a change of
// wording in the program must be made here too.
const QString kPerguntaTroca = QStringLiteral(
    "As janelas abertas serão fechadas, e o que foi digitado nelas e não foi salvo será perdido. Deseja realmente "
    "trocar de usuário?");

/** A login attempt typed into the window, followed by OK. */
void tenta(frmLogin *login, const QString &usuario, const QString &senha, int unidade = 1)
{
    // A unit of 0 becomes a null value, which leaves the combo without a choice; the "no unit
    // chosen" row depends on it.
    login->dcbUnidade->setBoundText(unidade > 0 ? QVariant(unidade) : QVariant());
    login->txtUserName->setText(usuario);
    login->txtPassword->setText(senha);
    // The click is handled before mouseClick returns, so a caller can check the messages and the
    // run state on its next line.
    QTest::mouseClick(login->cmdOK, Qt::LeftButton);
}

/** A child window that may refuse to close. */
class Filho : public QWidget
{
public:
    // While true, the window stays open. changeOfUser sets it back to false before the frame
    // itself has to close.
    bool recusa = false;

protected:
    // A QMdiSubWindow asks the widget inside it to close first and stays open when that widget
    // ignores the event, so refusing here is enough to keep the whole child window in the frame.
    void closeEvent(QCloseEvent *e) override
    {
        if (recusa)
            e->ignore();
        else
            e->accept();
    }
};

} // namespace

/** The login against a security database: users refused and accepted, the
 *  rights loaded per unit, the units listed, the keys; the change of user and
 *  of mode in the frame. */
class tst_frmLogin : public QObject
{
    Q_OBJECT
    QTemporaryDir mDir;
    // Messages in the order shown, each as "title|text". init empties the list before each test,
    // and a test that checks in stages clears it or takes entries out itself.
    QStringList mMensagens;
    // The answers to the next questions, in order (OK once used up).
    QList<QMessageBox::StandardButton> mRespostas;

    // The same file gConexao is pointed at, so a value written here is what the program reads.
    QString ini() const { return mDir.filePath(QStringLiteral("Zelbo.ini")); }

    // Runs one statement and, on failure, reports the database error followed by the SQL. QVERIFY2
    // returns from this helper only, so the caller's next statements still run, though the test is
    // marked as failed.
    void executa(DbConnection &db, const QString &sql, const QVariantList &valores = {})
    {
        QVERIFY2(db.Execute(sql, valores), qPrintable(db.lastError() + QLatin1Char('\n') + sql));
    }

    // Adds a user with the password stored as its hash, as the login expects it. A null
    // funcionario makes a user linked to no employee, and a null situacao stores NULL instead of
    // the default "Ativo".
    void usuario(DbConnection &db, int codigo, const QString &login, const QString &senha,
                 const QVariant &funcionario, const QVariant &situacao = QStringLiteral("Ativo"))
    {
        executa(db, QStringLiteral("INSERT INTO USUARIO (CODIGO, LOGIN, SENHA, NOME, FUNCIONARIO, SITUACAO) "
                                   "VALUES (?, ?, ?, ?, ?, ?)"),
                {codigo, login, GeraHashSenha(senha), QStringLiteral("Nome ") + login, funcionario, situacao});
    }

    // Writes one rights row from letters: C, A, I, E and P stand for the five columns in the order
    // of the INSERT. A granted right is stored as -1 and a withheld one as 0, so "CP" becomes -1,
    // 0, 0, 0, -1.
    void permissao(DbConnection &db, int usuario, int modulo, const QString &letras)
    {
        auto flag = [&](QChar c) { return letras.contains(c) ? -1 : 0; };
        executa(db, QStringLiteral("INSERT INTO PERMISSAO (MODULO, USUARIO, CONSULTAR, ALTERAR, INCLUIR, EXCLUIR, "
                                   "IMPRIMIR) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                {modulo, usuario, flag(QLatin1Char('C')), flag(QLatin1Char('A')), flag(QLatin1Char('I')),
                 flag(QLatin1Char('E')), flag(QLatin1Char('P'))});
    }

    // Fills the run state with values that no row of login_data expects (99, 98, 97), so that a
    // refused login which wrote even one of them would show. The rights get a new object, whose
    // address login() compares afterwards.
    void estadoAnterior()
    {
        gUsuario = 99;
        gUsuarioNome = QStringLiteral("Anterior");
        gFuncionario = 98;
        gUnidade = 97;
        gPermissao = std::make_unique<Permissao>();
        gPermissao->Add(QStringLiteral("anterior"), true, true, true, true, true, QStringLiteral("anterior"));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(mDir.isValid());
        // The tests insert users, rehash passwords and reset warnings, so they work on copies. The
        // copies must be in place before anything below opens a database.
        TestEnv::copyAllDatabases(mDir.path());
        TestEnv::writeIni(mDir.path(), mDir.path());
        // Without the hook a message would open a modal box and the run would wait for someone to
        // close it.
        Mensagens::setHook([this](QMessageBox::Icon, const QString &title, const QString &text,
                                  QMessageBox::StandardButtons) {
            mMensagens << title + QLatin1Char('|') + text;
            // Each message takes an answer, not only a question, so a notice shown before the
            // question would use up the answer meant for it. Queue answers in the order in which
            // the messages appear.
            return mRespostas.isEmpty() ? QMessageBox::Ok : mRespostas.takeFirst();
        });

        // The units, modules, users and rights go to Kq.fdb through a connection of its own; the
        // employees are inserted further down, through the connection the program uses.
        DbConnection db;
        QVERIFY2(db.open(TestEnv::embedded(mDir.filePath(QStringLiteral("Kq.fdb")))), qPrintable(db.lastError()));
        executa(db, QStringLiteral("INSERT INTO SISTEMA (CODIGO, DESCRICAO, NOME) VALUES (2, 'Agência Norte', 'ZelboAgencia')"));
        // This unit gets no MODULO_SISTEMA row, which is what both refusals in unit 3 rest on.
        executa(db, QStringLiteral("INSERT INTO SISTEMA (CODIGO, DESCRICAO, NOME) VALUES (3, 'Unidade Vazia', 'ZelboVazia')"));
        executa(db, QStringLiteral("INSERT INTO SISTEMA (CODIGO, DESCRICAO, NOME) VALUES (10, 'Remota', 'ZelboRemota')"));
        // A module named as another but for letter case: one entry for both.
        executa(db, QStringLiteral("INSERT INTO MODULO (CODIGO, NOME, DESCRICAO, CONSULTAR) VALUES (200, 'MNUFERTROUSUARIO', 'Duplicado', 0)"));
        // Unit 2 holds only modules 140 and 200, whose names differ just in letter case, so a
        // login there must end with one entry, not two.
        executa(db, QStringLiteral("INSERT INTO MODULO_SISTEMA (MODULO, SISTEMA) VALUES (140, 2)"));
        executa(db, QStringLiteral("INSERT INTO MODULO_SISTEMA (MODULO, SISTEMA) VALUES (200, 2)"));

        // The user of most accepted logins: employee 7, with rights in two modules of unit 1 and
        // in the duplicated one of unit 2.
        usuario(db, 2, QStringLiteral("maria"), QStringLiteral("Segredo1"), 7);
        // No employee at all: the login is still accepted and gFuncionario becomes 0.
        usuario(db, 3, QStringLiteral("jose"), QStringLiteral("senhaJose"), QVariant());
        // The refusal test types this user's right password, so only the situation can be the
        // cause of the message.
        usuario(db, 4, QStringLiteral("inativo"), QStringLiteral("Inativo1"), 4, QStringLiteral("Inativo"));
        // Gets no PERMISSAO row below, so a correct password still ends in the restricted-access
        // message.
        usuario(db, 5, QStringLiteral("semmodulo"), QStringLiteral("nada"), 5);
        usuario(db, 6, QStringLiteral("andré"), QStringLiteral("x"), 6);
        // Situations an older site may have stored: active is "Ativo",
        // trimmed and whatever its case; any other is not.
        usuario(db, 21, QStringLiteral("caixa"), QStringLiteral("x"), 8, QStringLiteral(" ATIVO"));
        // A null QString variant binds as SQL NULL, which is neither active nor inactive and has a
        // message of its own.
        usuario(db, 22, QStringLiteral("nula"), QStringLiteral("x"), 9, QVariant(QMetaType::fromType<QString>()));
        usuario(db, 23, QStringLiteral("licenca"), QStringLiteral("x"), 10, QStringLiteral("Licença"));
        usuario(db, 24, QStringLiteral("inativa"), QStringLiteral("x"), 11, QStringLiteral("INATIVO"));
        // Users of an employee who left (12), of one whose situation an
        // older site left empty (13).
        usuario(db, 25, QStringLiteral("desligado"), QStringLiteral("x"), 12);
        // Employees 12 and 13 are created below in the other database, once gConexao is open; the
        // login joins the two by the employee's code.
        usuario(db, 26, QStringLiteral("semsituacao"), QStringLiteral("x"), 13);
        permissao(db, 2, 140, QStringLiteral("C"));      // mnuFerTroUsuario
        permissao(db, 2, 151, QStringLiteral("CP"));     // mnuHelpAbout
        permissao(db, 2, 200, QStringLiteral("CIAEP"));
        permissao(db, 3, 151, QStringLiteral("C"));
        // The same single right for all six, so that the situation of the user or of the employee
        // alone decides whether each gets in.
        for (int u = 21; u <= 26; ++u)
            permissao(db, u, 151, QStringLiteral("C"));

        // The directory and the INI name have to be set before Abrir, which finds the databases
        // through them. The object lives until cleanupTestCase, though ownerConnectionToldOnce
        // replaces it on the way.
        gConexao = new Conexao;
        gConexao->parSist().setPathConf(mDir.path());
        gConexao->parSist().setArqConf(QStringLiteral("Zelbo.ini"));
        QVERIFY(gConexao->Abrir(QStringLiteral("Prod")));
        executa(*gConexao->Ativa(), QStringLiteral("INSERT INTO FUNCIONARIO (CODIGO, NOME, SITUACAO) VALUES "
                                                   "(12, 'Desligado', 'Inativo')"));
        // SITUACAO is left out on purpose: user 26 must get in, since only an inactive employee is
        // refused.
        executa(*gConexao->Ativa(), QStringLiteral("INSERT INTO FUNCIONARIO (CODIGO, NOME) VALUES (13, 'Antigo')"));
        gModo = QStringLiteral("Prod");
    }

    // The hook holds a pointer to this object and must be taken away before the object goes.
    void cleanupTestCase()
    {
        Mensagens::setHook({});
        delete gConexao;
        gConexao = nullptr;
    }

    // Runs before each test and before each row of a data table. Besides emptying the messages it
    // restores the two INI values that units() rewrites.
    void init()
    {
        mMensagens.clear();
        IniFile::setValue(ini(), QStringLiteral("System"), QStringLiteral("OptionsName"), QStringLiteral("No"));
        // The pattern "%" matches any name, so tenta can choose units 1, 2 and 3 whatever the
        // test.
        IniFile::setValue(ini(), QStringLiteral("System"), QStringLiteral("Name"), QStringLiteral("%"));
    }

    // One row per attempt. When a message is expected the numbers and rights are left at 0 and
    // empty, because login() returns before comparing them.
    void login_data()
    {
        QTest::addColumn<int>("unidade");
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("senha");
        QTest::addColumn<QString>("mensagem");   // empty: accepted
        QTest::addColumn<int>("usuario");
        QTest::addColumn<int>("funcionario");
        // The number of entries in gPermissao after the login, counted by module name: two names
        // that differ only in case count once.
        QTest::addColumn<int>("modulos");
        QTest::addColumn<QStringList>("direitos"); // module=letters granted; module=- none

        const QString naoCadastrado = QStringLiteral("Usuário não cadastrado, tente novamente!");
        const QString restrito = QStringLiteral("Usuário com acesso restrito aos módulos!");
        QTest::newRow("unknown user") << 1 << "ninguem" << "x" << naoCadastrado << 0 << 0 << 0 << QStringList();
        QTest::newRow("inactive") << 1 << "inativo" << "Inativo1"
                                  << "Usuário inativo, consulte o Administrador do sistema!" << 0 << 0 << 0 << QStringList();
        // Stored as " ATIVO", with a leading blank and in capitals; user 21, employee 8, one
        // module.
        QTest::newRow("active in capitals") << 1 << "caixa" << "x" << "" << 21 << 8 << 1 << QStringList{"mnuHelpAbout=C"};
        const QString semSituacao =
            QStringLiteral("A situação do usuário não é Ativo nem Inativo, consulte o Administrador do sistema!");
        // A user who is neither active nor inactive is refused too, with a text that tells the
        // administrator which of the two problems it is.
        QTest::newRow("no situation") << 1 << "nula" << "x" << semSituacao << 0 << 0 << 0 << QStringList();
        QTest::newRow("another situation") << 1 << "licenca" << "x" << semSituacao << 0 << 0 << 0 << QStringList();
        QTest::newRow("inactive in capitals") << 1 << "inativa" << "x"
                                              << "Usuário inativo, consulte o Administrador do sistema!" << 0 << 0 << 0
                                              << QStringList();
        // One person, one employee: who left logs in no more, though his
        // user was not inactivated.
        QTest::newRow("employee inactive")
            << 1 << "desligado" << "x" << "O funcionário deste usuário está inativo, consulte o Administrador do sistema!"
            << 0 << 0 << 0 << QStringList();
        QTest::newRow("employee of no situation") << 1 << "semsituacao" << "x" << "" << 26 << 13 << 1
                                                  << QStringList{"mnuHelpAbout=C"};
        QTest::newRow("wrong password") << 1 << "maria" << "errada" << "Senha inválida, tente novamente!"
                                        << 0 << 0 << 0 << QStringList();
        // Passwords are compared without regard to letter case: "sEGREDO1" opens what was hashed
        // from "Segredo1". The two modules are 140 and 151; module 200 does not belong to unit 1.
        QTest::newRow("password in other letter case") << 1 << "maria" << "sEGREDO1" << "" << 2 << 7 << 2
                                                       << QStringList{"mnuFerTroUsuario=C", "mnuHelpAbout=CP"};
        QTest::newRow("password with blanks around") << 1 << "maria" << "  Segredo1 " << "" << 2 << 7 << 2
                                                     << QStringList{"mnuFerTroUsuario=C", "mnuHelpAbout=CP", "mnuFerTroUsuario=-I"};
        // The module name is in capitals as well, so this row also checks that Verifica ignores
        // case. For mnuFerManSenha maria has no rights row, and the answer must be no.
        QTest::newRow("login in capitals") << 1 << "MARIA" << "Segredo1" << "" << 2 << 7 << 2
                                           << QStringList{"MNUHELPABOUT=P", "mnuFerManSenha=-C"};
        QTest::newRow("login with blanks around") << 1 << " maria  " << "Segredo1" << "" << 2 << 7 << 2
                                                  << QStringList{"mnuHelpAbout=CP"};
        // 25 letters must give the ordinary unknown-user message and not a database error about
        // the length.
        QTest::newRow("login longer than the column") << 1 << QString(25, QLatin1Char('m')) << "x" << naoCadastrado
                                                      << 0 << 0 << 0 << QStringList();
        QTest::newRow("blanks only") << 1 << "   " << "x" << naoCadastrado << 0 << 0 << 0 << QStringList();
        // Typed accents are dropped and case is ignored, so "JOSÉ" finds "jose". The next row is
        // the reverse: "andré" was stored with its accent and is not found.
        QTest::newRow("accent typed, stored without") << 1 << "JOSÉ" << "senhaJose" << "" << 3 << 0 << 1
                                                      << QStringList{"mnuHelpAbout=C", "mnuHelpAbout=-P"};
        QTest::newRow("accent stored") << 1 << "andré" << "x" << naoCadastrado << 0 << 0 << 0 << QStringList();
        // Unit 3 has no modules at all, yet an ordinary user is told that access is restricted;
        // only the administrator, in a row below, is told that the unit is empty.
        QTest::newRow("no right in the unit") << 3 << "maria" << "Segredo1" << restrito << 0 << 0 << 0 << QStringList();
        QTest::newRow("user without rights") << 1 << "semmodulo" << "nada" << restrito << 0 << 0 << 0 << QStringList();
        QTest::newRow("module listed twice") << 2 << "maria" << "Segredo1" << "" << 2 << 7 << 1
                                             << QStringList{"mnuFerTroUsuario=C", "mnuFerTroUsuario=-I", "mnuHelpAbout=-C"};
        // db/create links admin to the administrator's own employee, 1.
        QTest::newRow("administrator") << 1 << "admin" << QString::fromLatin1(TestEnv::adminPassword) << ""
                                       << 1 << 1 << 151 << QStringList{"mnuFerManSenha=CIAEP", "mnuHelpAbout=CIAEP"};
        // No rights row is inserted here for the administrator; he gets all five rights on the
        // modules of the unit. The two modules again make one entry.
        QTest::newRow("administrator, unit of two modules") << 2 << "Admin" << QString::fromLatin1(TestEnv::adminPassword)
                                                            << "" << 1 << 1 << 1 << QStringList{"mnuFerTroUsuario=CIAEP"};
        QTest::newRow("administrator, unit without modules")
            << 3 << "admin" << QString::fromLatin1(TestEnv::adminPassword)
            << "A unidade escolhida não possui módulos, escolha outra unidade!" << 0 << 0 << 0 << QStringList();
        // Unit 0 reaches the window as a null choice, and the missing unit is reported although
        // login and password are right.
        QTest::newRow("no unit chosen") << 0 << "maria" << "Segredo1" << "Escolha a unidade, tente novamente!"
                                        << 0 << 0 << 0 << QStringList();
    }

    // Makes one attempt from a known earlier state. An expected message means a refusal, and then
    // the run state must be untouched; otherwise the new user, unit and rights are checked.
    void login()
    {
        QFETCH(int, unidade);
        QFETCH(QString, login);
        QFETCH(QString, senha);
        QFETCH(QString, mensagem);
        QFETCH(int, usuario);
        QFETCH(int, funcionario);
        QFETCH(int, modulos);
        QFETCH(QStringList, direitos);

        estadoAnterior();
        // Kept only to be compared as an address, never read through: an accepted login replaces
        // the object it points to.
        const Permissao *anterior = gPermissao.get();
        frmLogin janela;
        // Building the window must show nothing, so that a message found later can only come from
        // the attempt.
        QVERIFY(mMensagens.isEmpty());
        tenta(&janela, login, senha, unidade);

        if (!mensagem.isEmpty()) {
            // The whole list is compared, so a second message for the same attempt fails as well.
            QCOMPARE(mMensagens, QStringList{QStringLiteral("Login|") + mensagem});
            QVERIFY(!janela.OK());
            // A refused attempt changes nothing of the run state.
            QCOMPARE(gUsuario, 99);
            QCOMPARE(gUsuarioNome, QStringLiteral("Anterior"));
            QCOMPARE(gFuncionario, 98);
            // The cast gives both sides the type int, which QCOMPARE needs.
            QCOMPARE(int(gUnidade), 97);
            QCOMPARE(gPermissao.get(), anterior);
            return;
        }
        QVERIFY2(mMensagens.isEmpty(), qPrintable(mMensagens.join(QLatin1Char('\n'))));
        QVERIFY(janela.OK());
        QVERIFY(janela.isHidden());
        QCOMPARE(gUsuario, usuario);
        QCOMPARE(gFuncionario, funcionario);
        QCOMPARE(int(gUnidade), unidade);
        QVERIFY(gPermissao.get() != anterior);
        QCOMPARE(gPermissao->Count(), modulos);
        // Each entry splits at "=": "mnuHelpAbout=CP" asks that C and P are both granted, while
        // "mnuFerTroUsuario=-I" gives "-I", whose letters after the dash must each be denied.
        for (const QString &d : std::as_const(direitos)) {
            const QString modulo = d.section(QLatin1Char('='), 0, 0);
            const QString letras = d.section(QLatin1Char('='), 1);
            if (letras.startsWith(QLatin1Char('-'))) {
                for (const QChar c : letras.mid(1))
                    QVERIFY2(!gPermissao->Verifica(modulo, {QString(c)}), qPrintable(d));
            } else {
                for (const QChar c : letras)
                    QVERIFY2(gPermissao->Verifica(modulo, {QString(c)}), qPrintable(d));
            }
        }
    }

    /** A SENHA carried over from before hashing (the numeric digest) lets its
     *  user in once, and is replaced by the hash at that login. */
    void olderDigestIsRehashed()
    {
        // A second connection to the security database, beside the program's own, to plant the
        // user and to look at what the login stored.
        DbConnection db;
        QVERIFY2(db.open(TestEnv::embedded(mDir.filePath(QStringLiteral("Kq.fdb")))), qPrintable(db.lastError()));
        // Stored without its leading zeros, as a number column once kept it.
        const QString digesto = QString::number(
            Funcoes::Calcula(QStringLiteral("Antiga9"), QStringLiteral("C"), QStringLiteral("00000#")).toLongLong());
        executa(db, QStringLiteral("INSERT INTO USUARIO (CODIGO, LOGIN, SENHA, NOME, SITUACAO) "
                                   "VALUES (7, 'antigo', ?, 'Nome antigo', 'Ativo')"), {digesto});
        permissao(db, 7, 151, QStringLiteral("C"));
        // Reads the column anew at each call, so the checks see what the login has just written.
        auto senha = [&] { return db.scalar(QStringLiteral("SELECT SENHA FROM USUARIO WHERE CODIGO=7")).toString(); };

        {
            frmLogin janela;
            tenta(&janela, QStringLiteral("antigo"), QStringLiteral("errada"));
            QCOMPARE(mMensagens, QStringList{QStringLiteral("Login|Senha inválida, tente novamente!")});
            // A wrong password must leave the digest alone; replacing it would store a hash of
            // something the user never chose.
            QCOMPARE(senha(), digesto);
        }
        // The refusal above is already checked; the last line of the test wants no message from
        // the accepted logins.
        mMensagens.clear();
        {
            frmLogin janela;
            // Typed with a blank in front and in small letters: the older digest ignores both, as
            // the hash does.
            tenta(&janela, QStringLiteral("antigo"), QStringLiteral(" antiga9"));
            QVERIFY2(janela.OK(), qPrintable(mMensagens.join(QLatin1Char('\n'))));
            QCOMPARE(gUsuario, 7);
        }
        // An Argon2id hash in its encoded form starts with this text, so the stored value is no
        // longer the number.
        QVERIFY(senha().startsWith(QStringLiteral("$argon2id$")));
        // The hash must go on ignoring letter case, or a user who types the password as before
        // would be locked out after the change.
        QVERIFY(ConfereSenha(QStringLiteral("ANTIGA9"), senha()));
        {
            // The second login goes through the new hash, since the digest is gone.
            frmLogin janela;
            tenta(&janela, QStringLiteral("antigo"), QStringLiteral("Antiga9"));
            QVERIFY(janela.OK());
        }
        QVERIFY(mMensagens.isEmpty());
    }

    // A refusal must not disturb the session of whoever logged in before, whether it happens in
    // another window or in the one that accepted him.
    void refusedAfterAnAcceptedAttempt()
    {
        frmLogin janela;
        tenta(&janela, QStringLiteral("maria"), QStringLiteral("Segredo1"));
        QVERIFY(janela.OK());
        const Permissao *daMaria = gPermissao.get();
        frmLogin outra;
        tenta(&outra, QStringLiteral("jose"), QStringLiteral("errada"));
        QVERIFY(!outra.OK());
        QCOMPARE(gUsuario, 2);
        QCOMPARE(gPermissao.get(), daMaria);
        // Same window: the earlier acceptance does not carry over.
        tenta(&janela, QStringLiteral("admin"), QStringLiteral("errada"));
        QCOMPARE(gUsuario, 2);
        QCOMPARE(gPermissao.get(), daMaria);
    }

    /** A site whose INI still names the databases' owner works, and its
     *  administrator is told once, at his login, that the desks should
     *  connect as the desks' user; no one else is told, nor is he again. */
    void ownerConnectionToldOnce()
    {
        // Written before the new Conexao is opened below, since the connection already open keeps
        // its user.
        IniFile::setValue(ini(), QStringLiteral("MainServer"), QStringLiteral("UserName"), QStringLiteral("SYSDBA"));
        // Runs also when a check fails and returns early, so the later tests get back the desks'
        // user and an open connection.
        const auto volta = qScopeGuard([this] {
            IniFile::setValue(ini(), QStringLiteral("MainServer"), QStringLiteral("UserName"),
                              QString::fromLatin1(TestEnv::usuarioEstacoes));
            delete gConexao;
            gConexao = new Conexao;
            gConexao->parSist().setPathConf(mDir.path());
            gConexao->parSist().setArqConf(QStringLiteral("Zelbo.ini"));
            QVERIFY(gConexao->Abrir(QStringLiteral("Prod")));
        });
        delete gConexao;
        gConexao = new Conexao;
        gConexao->parSist().setPathConf(mDir.path());
        gConexao->parSist().setArqConf(QStringLiteral("Zelbo.ini"));
        QVERIFY(gConexao->Abrir(QStringLiteral("Prod")));
        // Asks the server who is connected, because a wrong setup here would make the checks below
        // pass or fail for no reason. TRIM removes the padding of the name.
        QCOMPARE(gConexao->Ativa()->scalar(QStringLiteral("SELECT TRIM(CURRENT_USER) FROM RDB$DATABASE")).toString(),
                 QStringLiteral("SYSDBA"));
        {
            frmLogin janela;
            // maria logs in first: she is told nothing, and her login must not use up the warning
            // meant for the administrator.
            tenta(&janela, QStringLiteral("maria"), QStringLiteral("Segredo1"));
            QVERIFY(janela.OK());
            QVERIFY2(mMensagens.isEmpty(), qPrintable(mMensagens.join(QLatin1Char('\n'))));
        }
        {
            frmLogin janela;
            tenta(&janela, QStringLiteral("admin"), QString::fromLatin1(TestEnv::adminPassword));
            QVERIFY(janela.OK());
            QCOMPARE(mMensagens.size(), 1);
            // Taking the message out leaves the list empty, so the last check of the test sees
            // only the next login.
            const QString dito = mMensagens.takeFirst();
            QVERIFY2(dito.startsWith(QStringLiteral("Usuário do banco de dados|O programa se conecta aos bancos de "
                                                    "dados como SYSDBA, o dono deles")),
                     qPrintable(dito));
            QVERIFY2(dito.contains(QStringLiteral("com o usuário das estações, ZELBO_ESTACAO, que só lê e grava o que o "
                                                  "programa lê e grava")),
                     qPrintable(dito));
        }
        frmLogin janela;
        tenta(&janela, QStringLiteral("admin"), QString::fromLatin1(TestEnv::adminPassword));
        QVERIFY(janela.OK());
        QVERIFY2(mMensagens.isEmpty(), qPrintable(mMensagens.join(QLatin1Char('\n'))));
    }

    /** A site made before db/create asked for the administrator's name owes
     *  him a warning that employee 1, whom admin is linked to, must be the
     *  person who uses it: told once, at his login and nobody else's, and
     *  remembered in the database (a new program run does not tell it
     *  again). A database db/create made owes nothing. */
    void administradorAvisadoUmaVez()
    {
        const QString zelbo = mDir.filePath(QStringLiteral("Zelbo.fdb"));
        {
            // Opened as the databases' owner, to read the table of warnings and to change it by
            // hand.
            DbConnection dono;
            QVERIFY2(dono.open(TestEnv::dono(zelbo)), qPrintable(dono.lastError()));
            // A new database comes with its one warning already marked as given, which is why the
            // first login of admin is silent.
            QCOMPARE(dono.scalar(QStringLiteral("SELECT COUNT(*) FROM AVISO_ADMINISTRADOR WHERE DADO_EM IS NOT NULL"))
                         .toInt(),
                     1);
            frmLogin janela;
            tenta(&janela, QStringLiteral("admin"), QString::fromLatin1(TestEnv::adminPassword));
            QVERIFY(janela.OK());
            QVERIFY2(mMensagens.isEmpty(), qPrintable(mMensagens.join(QLatin1Char('\n'))));
            // As the upgrade leaves a site made before.
            executa(dono, QStringLiteral("UPDATE AVISO_ADMINISTRADOR SET DADO_EM = NULL, USUARIO = NULL"));
        }
        {
            frmLogin janela;
            // Another user's login comes between, and the warning must still be pending for the
            // administrator afterwards.
            tenta(&janela, QStringLiteral("maria"), QStringLiteral("Segredo1"));
            QVERIFY(janela.OK());
            QVERIFY2(mMensagens.isEmpty(), qPrintable(mMensagens.join(QLatin1Char('\n'))));
        }
        {
            frmLogin janela;
            tenta(&janela, QStringLiteral("admin"), QString::fromLatin1(TestEnv::adminPassword));
            QVERIFY(janela.OK());
            // Exactly one message, so the warning about the owner's connection must not appear
            // with it: gConexao is back on the desks' user.
            QCOMPARE(mMensagens.size(), 1);
            const QString dito = mMensagens.takeFirst();
            QVERIFY2(dito.startsWith(QStringLiteral("Funcionário do administrador|O login admin está ligado ao "
                                                    "funcionário 1 (hoje \"Administrador\")")),
                     qPrintable(dito));
            QVERIFY2(dito.contains(QStringLiteral("Dê ao funcionário 1 o nome da pessoa que usa o admin")),
                     qPrintable(dito));
        }
        // A new connection sees only what was committed, so finding user 1 here shows that the
        // login saved the warning for good.
        DbConnection dono;
        QVERIFY2(dono.open(TestEnv::dono(zelbo)), qPrintable(dono.lastError()));
        QCOMPARE(dono.scalar(QStringLiteral("SELECT USUARIO FROM AVISO_ADMINISTRADOR WHERE CODIGO = 1")).toInt(), 1);
        frmLogin janela;
        tenta(&janela, QStringLiteral("admin"), QString::fromLatin1(TestEnv::adminPassword));
        QVERIFY(janela.OK());
        QVERIFY2(mMensagens.isEmpty(), qPrintable(mMensagens.join(QLatin1Char('\n'))));
    }

    // What the window lists for each pair of INI values, and which unit it chooses by itself. The
    // lists are in order of description, not of code: unit 2, "Agência Norte", comes before unit
    // 1, "Banco de Sangue".
    void units_data()
    {
        QTest::addColumn<QString>("optionsName");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("listadas");
        QTest::addColumn<QString>("escolhida");

        // With "yes" the list is wider than the name given, which only picks the unit chosen at
        // the start. Unit 10, "Remota", stays out of it.
        QTest::newRow("yes in lower case") << "yes" << "ZelboAgencia"
                                           << QStringList{"Agência Norte", "Banco de Sangue", "Unidade Vazia"}
                                           << "Agência Norte";
        // With "No" the name filters the list, and a list of one is chosen at once.
        QTest::newRow("no, one name") << "No" << "ZelboAgencia" << QStringList{"Agência Norte"} << "Agência Norte";
        // Here "%" is the SQL wildcard: all four units match, "Remota" among them, and with
        // several matches none is chosen.
        QTest::newRow("no, a pattern") << "No" << "Zelbo%"
                                       << QStringList{"Agência Norte", "Banco de Sangue", "Remota", "Unidade Vazia"}
                                       << "";
        // An apostrophe would end the text if the name were pasted into the SQL. The window must
        // come up with an empty list and without an error message.
        QTest::newRow("apostrophe in the name") << "No" << "O'Brien" << QStringList() << "";
    }

    void units()
    {
        QFETCH(QString, optionsName);
        QFETCH(QString, name);
        QFETCH(QStringList, listadas);
        QFETCH(QString, escolhida);
        // Both values are written before the window is built, because it fills its list while
        // being constructed.
        IniFile::setValue(ini(), QStringLiteral("System"), QStringLiteral("OptionsName"), optionsName);
        IniFile::setValue(ini(), QStringLiteral("System"), QStringLiteral("Name"), name);

        frmLogin janela;
        QVERIFY2(mMensagens.isEmpty(), qPrintable(mMensagens.join(QLatin1Char('\n'))));
        QStringList vistas;
        // Collected in the order shown, since the comparison below checks the order as well as the
        // names.
        for (int i = 0; i < janela.dcbUnidade->count(); ++i)
            vistas << janela.dcbUnidade->itemText(i);
        QCOMPARE(vistas, listadas);
        QCOMPARE(janela.dcbUnidade->currentText(), escolhida);
    }

    void windowAndKeys()
    {
        frmLogin janela;
        QCOMPARE(janela.windowTitle(), QStringLiteral("Acesso ao Sistema"));
        QCOMPARE(janela.lblLabels[0]->text(), QStringLiteral("Login:"));
        QCOMPARE(janela.lblLabels[1]->text(), QStringLiteral("Senha:"));
        QCOMPARE(janela.txtPassword->echoMode(), QLineEdit::Password);
        // The title bar shows the title whole, on a 1366x768 screen too: the
        // title in a title bar's bold font beside the window's buttons.
        QFont titulo = QApplication::font();
        titulo.setBold(true);
        // At least 11 points, otherwise a fifth larger than the program's font: 9 points give 10.8
        // and so 11, while 10 points give 12.
        titulo.setPointSizeF(qMax(11.0, titulo.pointSizeF() * 1.2));
        // The title needs 120 pixels beyond its own text: 3 * 32 for the buttons and 24 more.
        QVERIFY2(janela.width() >= QFontMetrics(titulo).horizontalAdvance(janela.windowTitle()) + 3 * 32 + 24,
                 qPrintable(QString::number(janela.width())));
        QVERIFY(janela.width() <= 1366);
        // The buttons keep to the corners, the boxes take the width.
        QCOMPARE(janela.cmdOK->geometry(), QRect(7, 123, 87, 24));
        // QRect::right() is the last column inside the rectangle, so width - 11 leaves 10 free
        // pixels: in a window 300 wide it is column 289, and columns 290 to 299 stay free. The
        // password box ends two pixels earlier.
        QCOMPARE(janela.cmdCancel->geometry().right(), janela.width() - 11);
        QCOMPARE(janela.cmdCancel->size(), QSize(87, 24));
        QCOMPARE(janela.txtPassword->geometry().right(), janela.width() - 13);
        janela.show();
        // Without an active window focusWidget() returns null, and the checks of the focus below
        // would fail.
        QVERIFY(QTest::qWaitForWindowActive(&janela));
        janela.txtUserName->setFocus();
        QTest::keyClicks(janela.txtUserName, QStringLiteral("maria"));
        QTest::keyClick(janela.txtUserName, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), janela.txtPassword);
        QTest::keyClicks(janela.txtPassword, QStringLiteral("Segredo1"));
        // Key_Return is the main key and Key_Enter the one on the numeric pad; the test uses one
        // for each box, as both must move the focus.
        QTest::keyClick(janela.txtPassword, Qt::Key_Enter);
        // Enter moves on; it never logs in.
        QCOMPARE(QApplication::focusWidget(), janela.cmdOK);
        QVERIFY(!janela.OK());
        QVERIFY(mMensagens.isEmpty());
        // Escape closes the window as a cancel: hidden, not accepted and without a message,
        // although a valid login is typed in.
        QTest::keyClick(janela.cmdOK, Qt::Key_Escape);
        QVERIFY(janela.isHidden());
        QVERIFY(!janela.OK());
    }

    void changeOfUser()
    {
        // The frame starts with the administrator's rights, so that the items maria lacks can be
        // seen to become disabled after the change.
        frmLogin primeiro;
        tenta(&primeiro, QStringLiteral("admin"), QString::fromLatin1(TestEnv::adminPassword));
        QVERIFY(primeiro.OK());
        frmMain frame;
        frame.Load();
        frame.show();
        QVERIFY(frame.Item(QStringLiteral("mnuFerManSenha"))->isEnabled());
        // A QPointer turns null when its window is destroyed, which is how the closing of the four
        // children is checked.
        QList<QPointer<QMdiSubWindow>> filhos;
        for (int i = 0; i < 4; ++i)
            filhos << frame.adicionaFilho(new Filho);

        // Filled in while the login is open, as the window no longer exists once the change
        // returns.
        QPoint posicao;
        // Windows are open: the change asks first, as the program's close does.
        const QString pergunta = frame.windowTitle() + QLatin1Char('|') + kPerguntaTroca;
        {
            // A scope of its own: a spent Piloto fails any later modal window.
            Piloto piloto({[&](QWidget *m) {
                               // This step runs while trigger() below is still waiting in the
                               // modal login, so it must end with an accepted login or that call
                               // would not return.
                               auto *login = qobject_cast<frmLogin *>(m);
                               QVERIFY(login);
                               posicao = login->frameGeometry().center();
                               tenta(login, QStringLiteral("maria"), QStringLiteral("errada"));
                               QVERIFY(login->isVisible());
                               // The earlier user is already cleared while the new login is being
                               // asked for; admin's code must not remain in force.
                               QCOMPARE(gUsuario, 0);
                               tenta(login, QStringLiteral("maria"), QStringLiteral("Segredo1"));
                           }});
            // The single Yes goes to the question about the open windows. The wrong-password
            // message comes later, finds the queue empty and gets OK.
            mRespostas = {QMessageBox::Yes};
            frame.Item(QStringLiteral("mnuFerTroUsuario"))->trigger();
            // Zero steps left means that the login did open; without this check a change that
            // skipped it could go unnoticed here.
            QCOMPARE(piloto.restantes(), 0);
        }
        // Deferred deletions wait for the event loop, which the test does not run; sending them by
        // hand destroys the closed windows before the pointers are looked at.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (const auto &f : std::as_const(filhos))
            QVERIFY(!f);
        // Centred over the frame, to the pixel that halving leaves.
        QVERIFY(qAbs(posicao.x() - frame.frameGeometry().center().x()) <= 2);
        QVERIFY(qAbs(posicao.y() - frame.frameGeometry().center().y()) <= 2);
        QCOMPARE(mMensagens, (QStringList{pergunta, QStringLiteral("Login|Senha inválida, tente novamente!")}));
        QCOMPARE(gUsuario, 2);
        // The caption names the program as it did before the change, with the unit chosen now.
        QCOMPARE(frame.windowTitle(), frmMain::legendaInicial(QStringLiteral("Banco de Sangue")));
        QVERIFY(frame.windowTitle().startsWith(QStringLiteral("Zelbo versão ")));
        // maria has no right on mnuFerManSenha, which was enabled for admin before the change, and
        // has C on mnuHelpAbout.
        QVERIFY(!frame.Item(QStringLiteral("mnuFerManSenha"))->isEnabled());
        QVERIFY(frame.Item(QStringLiteral("mnuHelpAbout"))->isEnabled());

        // A child that keeps itself open stops the change before any login.
        auto *teimoso = new Filho;
        teimoso->recusa = true;
        frame.adicionaFilho(teimoso);
        {
            // Fails the test if any modal window opens while the stubborn child is there.
            Piloto nenhum({[](QWidget *) { QFAIL("no login expected"); }});
            mRespostas = {QMessageBox::Yes};
            frame.TrocaUsuario();
            // The run state is cleared only after the windows have closed, so a change stopped
            // this early leaves maria logged in.
            QCOMPARE(gUsuario, 2);
        }
        // The frame has to close in the next step, and this child would hold it open.
        teimoso->recusa = false;

        // Cancelling the login ends the program without the exit question.
        mMensagens.clear();
        Piloto cancela({[](QWidget *m) {
            QTest::mouseClick(qobject_cast<frmLogin *>(m)->cmdCancel, Qt::LeftButton);
        }});
        // Built again from the caption of the moment, since the change of user above may have
        // altered it.
        const QString perguntaAgora = frame.windowTitle() + QLatin1Char('|') + kPerguntaTroca;
        mRespostas = {QMessageBox::Yes};
        frame.TrocaUsuario();
        QVERIFY(!frame.isVisible());
        // One message only: the question about changing user. The frame closes after the cancelled
        // login without asking anything more.
        QCOMPARE(mMensagens, QStringList{perguntaAgora});
    }

    // A failed change to the test databases must leave the connection, the mode, the menu marks
    // and the open windows as they were; the changes to "Test" and back to "Prod" then have to
    // work.
    void changeOfMode()
    {
        frmMain frame;
        frame.Load();
        frame.show();
        QVERIFY(frame.Item(QStringLiteral("mnuVieModProducao"))->isChecked());
        // Kept to check that the failed change did not put another Conexao in its place.
        Conexao *antes = gConexao;
        QPointer<QMdiSubWindow> filho = frame.adicionaFilho(new Filho);

        // A group that cannot be opened leaves everything as it was.
        IniFile::setValue(ini(), QStringLiteral("Test"), QStringLiteral("Name"), QStringLiteral("Ausente.fdb"));
        frame.Item(QStringLiteral("mnuVieModTeste"))->trigger();
        QCOMPARE(mMensagens.size(), 1);
        QCOMPARE(gConexao, antes);
        QCOMPARE(gModo, QStringLiteral("Prod"));
        QVERIFY(gConexao->Aberta());
        QVERIFY(frame.Item(QStringLiteral("mnuVieModProducao"))->isChecked());
        QVERIFY(!frame.Item(QStringLiteral("mnuVieModTeste"))->isChecked());
        QVERIFY(filho && filho->isVisible());

        // Corrected between the two attempts without restarting: the INI is read again at each
        // change.
        IniFile::setValue(ini(), QStringLiteral("Test"), QStringLiteral("Name"), QStringLiteral("ZelboTeste.fdb"));
        frame.Item(QStringLiteral("mnuVieModTeste"))->trigger();
        QCOMPARE(gModo, QStringLiteral("Test"));
        QVERIFY(gConexao->Aberta());
        QVERIFY(gConexao->Ativa()->params().path.endsWith(QLatin1String("ZelboTeste.fdb")));
        QVERIFY(frame.Item(QStringLiteral("mnuVieModTeste"))->isChecked());
        QVERIFY(!frame.Item(QStringLiteral("mnuVieModProducao"))->isChecked());
        QCOMPARE(frame.painel(4)->text(), QStringLiteral("Test: ZelboTeste.fdb"));
        // The child may be destroyed already or just hidden, and either counts as closed. The
        // pointer is tested first so that a destroyed window is not used.
        QVERIFY(!filho || !filho->isVisible());

        // Goes back to "Prod", which also leaves the shared connection and gModo as the other
        // tests expect them.
        frame.Item(QStringLiteral("mnuVieModProducao"))->trigger();
        QCOMPARE(gModo, QStringLiteral("Prod"));
        QVERIFY(gConexao->Ativa()->params().path.endsWith(QLatin1String("Zelbo.fdb")));
        // Still the one message of the failed attempt: the two successful changes showed none.
        QCOMPARE(mMensagens.size(), 1);
    }

    // The menu item works as a switch for collecting messages: turning it on creates the log
    // window unseen, turning it off shows what was collected, and turning it on again hides that
    // same window.
    void activeMessages()
    {
        frmMain frame;
        frame.Load();
        frame.show();
        QAction *item = frame.Item(QStringLiteral("mnuVieModMenAtivas"));
        QVERIFY(!item->isChecked());
        item->trigger();
        QVERIFY(item->isChecked());
        // A QPointer, so the last comparison would fail if the window had been destroyed and
        // created again.
        QPointer<frmSHTWebJSON> log = frmSHTWebJSON::instancia();
        QVERIFY(log);
        QVERIFY(!log->isVisible());
        // Recorded while the window is hidden; the text must be there when the window appears.
        frmSHTWebJSON::Registra(QStringLiteral("{\"pedido\":1}"));
        item->trigger();
        QVERIFY(!item->isChecked());
        // The log sits inside another widget, and it is that parent which is shown and hidden.
        QVERIFY(log->parentWidget()->isVisible());
        QVERIFY(log->txtMensagem->toPlainText().contains(QLatin1String("pedido")));
        item->trigger();
        QCOMPARE(frmSHTWebJSON::instancia(), log.data());
        QVERIFY(!log->parentWidget()->isVisible());
    }
};

// Creates the application and runs the private slots. The moc output is included after it because
// the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(tst_frmLogin)
#include "tst_frmLogin.moc"
