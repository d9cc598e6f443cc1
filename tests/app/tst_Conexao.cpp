/*
 * Takes small INI files through Config::build and Conexao::Abrir to Firebird databases, and checks
 * the resolved parameters, the connection string and the messages the user gets. Two databases
 * made once in a temporary folder hold different numbers in T, so that reading N tells which one a
 * connection reached. The base INI is rewritten and the messages captured anew before each test or
 * data row; a row then sets its own keys before anything reads the file. Most tests open the files
 * embedded, while the last two go through server instances they start themselves. The password
 * digest is checked apart, against fixed results.
 */
#include "session/Conexao.h"
#include "session/Config.h"
#include "session/Mensagens.h"
#include "session/Controle.h"
#include "session/FBDataProvider.h"
#include "session/Funcoes.h"
#include "platform/Cp1252.h"
#include "platform/IniFile.h"
#include "tests/support/Estacao.h"
#include "tests/support/MessageLog.h"
#include "tests/support/PortaRecusada.h"
#include "tests/support/ServidorFirebird.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Start of the expected connection strings. The two blanks at the end count, as the strings are
// compared exactly; after a failed open this text alone is what strConexao() returns.
const QString kDriver = QStringLiteral("driver=Firebird/InterBase(r) driver;  ");

// The form in which a password from the INI is expected in the connection parameters. It is
// computed by the same digest the program uses, so digestFormats compares one result with a
// literal; otherwise a changed digest would go unnoticed here.
QString derived(const QString &password)
{
    return Funcoes::Calcula(password, QStringLiteral("C"), QStringLiteral("#"));
}

// Encodes the text in code page 1252 before writing, so an accented letter takes one byte in the
// file and not the two of UTF-8.
void writeText(const QString &path, const QString &text)
{
    TestEnv::writeFile(path, Cp1252::encode(text));
}

using TestEnv::Message;

} // namespace

/** Connections of the INI database groups: the keys and their fallback to
 *  MainServer, the connection string and its failure message, re-opening,
 *  the password digest, and one open through a real Firebird server. */
class tst_Conexao : public QObject
{
    Q_OBJECT
private slots:
    // Runs once, before the first test. Later tests tell the two databases by the single row of T:
    // 1 in Zelbo.fdb, 2 in ZelboTeste.fdb.
    void initTestCase()
    {
        QVERIFY(mDir.isValid());
        TestEnv::createDatabase(mDir.filePath(QStringLiteral("Zelbo.fdb")),
                                QStringLiteral("CREATE TABLE T (N INTEGER);\nINSERT INTO T VALUES (1);\n"));
        // A file copy brings the table along without running the script again; the update after it
        // is what makes the two databases differ.
        QVERIFY(QFile::copy(mDir.filePath(QStringLiteral("Zelbo.fdb")), mDir.filePath(QStringLiteral("ZelboTeste.fdb"))));
        QVERIFY(execute(mDir.filePath(QStringLiteral("ZelboTeste.fdb")), QStringLiteral("UPDATE T SET N = 2")));
    }

    // Runs before each test function and each data row, so keys set by one row do not reach the
    // next. mIni must be set before writeIni, which writes to that path.
    void init()
    {
        mMessages.capture();
        mIni = mDir.filePath(QStringLiteral("Zelbo.ini"));
        writeIni(QString());
    }
    // Qt Test calls this after a failed check too, so the capture does not outlast the test that
    // started it.
    void cleanup() { mMessages.release(); }

    // Each row gives the lines added to the base INI, the group asked for and the parameters
    // expected. What a row does not set comes from the base: [Prod] has only a Name, and
    // [MainServer] has an empty Server, the user SYSDBA and a time-out of 30.
    void keysOfAGroup_data()
    {
        QTest::addColumn<QString>("extra");       // lines added to the INI
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("timeout");
        QTest::addColumn<QString>("database");   // the database clause

        const QString dir = mDir.path();
        // With an empty host nothing stands between "dbname=" and the colon, but the colon stays.
        QTest::newRow("group with only Name takes MainServer")
            << QString() << "Prod" << "" << dir + "/Zelbo.fdb" << "SYSDBA" << derived("Kumbarelodi") << 30
            << "dbname=:" + dir + "/Zelbo.fdb";
        // The section is written Foto and asked for as FOTO, so group names match whatever their
        // case. Directory and Name are joined with a slash: /srv/db and F.fdb give /srv/db/F.fdb.
        QTest::newRow("group keys win")
            << "Foto/Name=F.fdb\nFoto/Server=10.1.1.1\nFoto/Directory=/srv/db\nFoto/UserName=FOTOS\n"
               "Foto/UserPassword=Outra\nFoto/ConnectTimeout=5"
            << "FOTO" << "10.1.1.1" << "/srv/db/F.fdb" << "FOTOS" << derived("Outra") << 5
            << "dbname=10.1.1.1:/srv/db/F.fdb";
        // A directory written with backslashes is joined to the name with a backslash, even where
        // the tests run on a system that uses slashes. The doubled ones are C++ escapes; the INI
        // gets single ones.
        QTest::newRow("Windows directory keeps the backslash")
            << "CEP/Name=KqCep.fdb\nCEP/Directory=c:\\zelboservices\\zelbodatabase"
            << "CEP" << "" << "c:\\zelboservices\\zelbodatabase\\KqCep.fdb" << "SYSDBA"
            << derived("Kumbarelodi") << 30 << "dbname=:c:\\zelboservices\\zelbodatabase\\KqCep.fdb";
        // The extra line blanks the SYSDBA of the base INI and [X] has no user, so the SYSDBA
        // expected here is the program's own default.
        QTest::newRow("empty user in both sections is SYSDBA")
            << "X/Name=x.fdb\nMainServer/UserName=" << "X" << "" << dir + "/x.fdb" << "SYSDBA"
            << derived("Kumbarelodi") << 30 << "dbname=:" + dir + "/x.fdb";
        // Neither the empty group nor [MainServer] has a Name, so the path is the directory with
        // its separator and nothing after it.
        QTest::newRow("empty group takes everything from MainServer")
            << QString() << "" << "" << dir + "/" << "SYSDBA" << derived("Kumbarelodi") << 30
            << "dbname=:" + dir + "/";
        // The exact word Default stands for the DefaultPassword key, here found through the
        // fallback to [MainServer]. Its value is expected as written, without derived().
        QTest::newRow("Default takes the site password unhashed")
            << "D/Name=d.fdb\nD/UserPassword=Default\nMainServer/DefaultPassword=plumwater"
            << "D" << "" << dir + "/d.fdb" << "SYSDBA" << "plumwater" << 30 << "dbname=:" + dir + "/d.fdb";
        // The word is matched with its case: "default" is an ordinary password, goes through the
        // digest, and DefaultPassword is not looked at.
        QTest::newRow("default in other case is hashed")
            << "D/Name=d.fdb\nD/UserPassword=default\nMainServer/DefaultPassword=plumwater"
            << "D" << "" << dir + "/d.fdb" << "SYSDBA" << derived("default") << 30 << "dbname=:" + dir + "/d.fdb";
        QTest::newRow("time-out with blanks around it")
            << "Z/ConnectTimeout= 12 " << "Z" << "" << dir + "/" << "SYSDBA"
            << derived("Kumbarelodi") << 12 << "dbname=:" + dir + "/";
        // 0 is a value of its own and not an absent key; taken as absent, it would fall back to
        // the 30 of [MainServer].
        QTest::newRow("time-out 0 waits without limit")
            << "Z/ConnectTimeout=0" << "Z" << "" << dir + "/" << "SYSDBA"
            << derived("Kumbarelodi") << 0 << "dbname=:" + dir + "/";
    }
    void keysOfAGroup()
    {
        QFETCH(QString, extra);
        QFETCH(QString, group);
        QFETCH(QString, host);
        QFETCH(QString, path);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(int, timeout);
        QFETCH(QString, database);
        writeIni(extra);
        ParConfig par = parConfig();
        const ConexaoSpec destino = Config::build(par, group, false);
        QVERIFY2(destino.ok(), qPrintable(destino.errorText));
        QCOMPARE(destino.params.host, host);
        QCOMPARE(destino.params.path, path);
        QCOMPARE(destino.params.user, user);
        // A failed QVERIFY prints only the expression, where QCOMPARE would print both passwords
        // in the test log.
        QVERIFY(destino.params.password == password);
        QCOMPARE(destino.params.connectTimeout, timeout);
        // The string carries PWD=*** in place of the password; the real one is found only in
        // params.
        QCOMPARE(destino.connectionString(),
                 kDriver + "UID=" + user + "; PWD=***; " + database);
        // build() records the group in the ParConfig it is given, spelled as asked for: FOTO stays
        // FOTO although the section is Foto.
        QCOMPARE(par.Grupo(), group);
    }

    /** A time-out that is not a whole number of seconds in range is
     *  refused, naming the key, its section and the INI file: read some
     *  other way it would silently mean another wait. Nothing is opened. */
    void timeoutRefused_data()
    {
        // Each row sets one bad value, in [Prod] or in [MainServer], and names the key, section
        // and text that the message must quote. The group opened is Prod in each case.
        QTest::addColumn<QString>("extra");
        QTest::addColumn<QString>("chave");
        QTest::addColumn<QString>("secao");
        QTest::addColumn<QString>("valor");
        QTest::newRow("letters") << "Prod/ConnectTimeout=abc" << "ConnectTimeout" << "Prod" << "abc";
        QTest::newRow("negative") << "Prod/ConnectTimeout=-1" << "ConnectTimeout" << "Prod" << "-1";
        // Cut to a whole number, 0.4 would be 0, which means waiting without limit, the opposite
        // of a short wait.
        QTest::newRow("fraction") << "Prod/ConnectTimeout=0.4" << "ConnectTimeout" << "Prod" << "0.4";
        QTest::newRow("with a unit") << "Prod/ConnectTimeout=2.6 s" << "ConnectTimeout" << "Prod" << "2.6 s";
        // [Prod] has no ConnectTimeout, so the value is reached by the fallback. The message must
        // then name [MainServer], where the user has to correct it, and not the group that was
        // opened.
        QTest::newRow("beyond range") << "MainServer/ConnectTimeout=999999999" << "ConnectTimeout" << "MainServer"
                                      << "999999999";
        QTest::newRow("exponent") << "MainServer/ConnectTimeout=1e9" << "ConnectTimeout" << "MainServer" << "1e9";
        QTest::newRow("statement, fraction") << "Prod/StatementTimeout=0.5" << "StatementTimeout" << "Prod" << "0.5";
        // 3601 is one second more than an hour and already out of range for a statement.
        QTest::newRow("statement, beyond range")
            << "MainServer/StatementTimeout=3601" << "StatementTimeout" << "MainServer" << "3601";
    }
    // The bad value goes through Config::build and then Conexao::Abrir, yet one message is
    // expected: build only returns the error in its spec, and Abrir is what shows it.
    void timeoutRefused()
    {
        QFETCH(QString, extra);
        QFETCH(QString, chave);
        QFETCH(QString, secao);
        QFETCH(QString, valor);
        writeIni(extra);
        ParConfig par = parConfig();
        const ConexaoSpec destino = Config::build(par, QStringLiteral("Prod"), false);
        QVERIFY(!destino.ok());
        Conexao con;
        con.setParSist(std::make_shared<ParConfig>(parConfig()));
        QVERIFY(!con.Abrir(QStringLiteral("Prod")));
        QVERIFY(!con.Aberta());
        QCOMPARE(mMessages.size(), 1);
        const QString texto = mMessages.constFirst().text;
        // Looks for the parts the user needs and not for the whole sentence, so the wording may
        // change as long as key, section, file and quoted value stay.
        for (const QString &parte : {chave, QStringLiteral("[%1]").arg(secao), mIni, QStringLiteral("\"%1\"").arg(valor)})
            QVERIFY2(texto.contains(parte), qPrintable(parte + QStringLiteral(" | ") + texto));
        // The comparison heeds case and the word is Portuguese, so a message naming [MainServer]
        // does not trip it.
        QVERIFY2(!texto.contains(QStringLiteral("servidor")), qPrintable(texto));
    }

    /** How long a call on an open connection waits for the server: 60 s
     *  unless the INI says otherwise, 0 without limit. */
    void statementTimeout_data()
    {
        QTest::addColumn<QString>("extra");
        QTest::addColumn<int>("segundos");
        // The base INI has no StatementTimeout in either section, so 60 comes from the program's
        // default.
        QTest::newRow("absent") << QString() << 60;
        QTest::newRow("none") << "MainServer/StatementTimeout=0" << 0;
        // With 30 in [MainServer] and " 7 " in [Prod], the group's value is taken first and its
        // blanks are dropped, giving 7.
        QTest::newRow("group's own wins") << "MainServer/StatementTimeout=30\nProd/StatementTimeout= 7 " << 7;
    }
    void statementTimeout()
    {
        QFETCH(QString, extra);
        QFETCH(int, segundos);
        writeIni(extra);
        ParConfig par = parConfig();
        const ConexaoSpec destino = Config::build(par, QStringLiteral("Prod"), false);
        QVERIFY2(destino.ok(), qPrintable(destino.errorText));
        QCOMPARE(destino.params.statementTimeout, segundos);
    }

    // Follows one connection through its life: made, opened, read and closed.
    void opensTheGroupsDatabase()
    {
        Conexao con;
        con.setParSist(std::make_shared<ParConfig>(parConfig()));
        QVERIFY(!con.Aberta());
        // Ativa() gives an object even before the first open, so having one says nothing about
        // being connected; Aberta() does.
        QVERIFY(con.Ativa());
        QVERIFY(con.Abrir(QStringLiteral("Prod")));
        QVERIFY(con.Aberta());
        QVERIFY(mMessages.isEmpty());
        // 1 is the number in Zelbo.fdb, the file [Prod] names; 2 would mean the copy had been
        // opened.
        QCOMPARE(readN(con), 1);
        QCOMPARE(con.strConexao(),
                 kDriver + "UID=SYSDBA; PWD=***; dbname=:" + mDir.filePath(QStringLiteral("Zelbo.fdb")));
        QCOMPARE(con.Ativa()->params().password, derived(QStringLiteral("Kumbarelodi")));

        // Fechar() closes the connection but leaves an object behind Ativa(), which is why it can
        // still be asked isOpen() below.
        con.Fechar();
        QVERIFY(!con.Aberta());
        QVERIFY(!con.Ativa()->isOpen());
    }

    // Abrir must not give up the working connection until the new one has opened. The test goes
    // from Prod to a group that fails, then to one that works.
    void failedReopenKeepsTheOldConnection()
    {
        Conexao con;
        con.setParSist(std::make_shared<ParConfig>(parConfig()));
        QVERIFY(con.Abrir(QStringLiteral("Prod")));
        DbConnection *first = con.Ativa();

        // [Missing] names Nada.fdb, a file the fixture does not create, so the keys are in order
        // and it is the open itself that fails.
        QVERIFY(!con.Abrir(QStringLiteral("Missing")));
        QCOMPARE(mMessages.size(), 1);
        QVERIFY(con.Aberta());
        QCOMPARE(con.Ativa(), first);
        QCOMPARE(readN(con), 1);
        // After the failure strConexao() holds only the driver part, though the old connection
        // still works. It follows the last attempt and cannot tell which database is open.
        QCOMPARE(con.strConexao(), kDriver);

        QVERIFY(con.Abrir(QStringLiteral("Test")));
        // A successful re-open may give a new object or use the old one again. The earlier pointer
        // is only compared here, never followed, since its object may be gone.
        QVERIFY(con.Ativa() != first || readN(con) == 2);
        QCOMPARE(readN(con), 2);
    }

    // The expected text begins with the fixed heading, then the connection string as far as it was
    // built, then the error's number and description.
    void failureMessage_data()
    {
        QTest::addColumn<QString>("extra");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("expectedStart");
        QTest::addColumn<QString>("expectedEnd");

        const QString head = QStringLiteral("Não foi possível estabelecer uma conexão com o servidor.\n"
                                            "Entre em contato com o seu fornecedor.\n"
                                            "StringConnection:");
        // The value differs from the base INI's ODBCFirebird only in case and is not recognised.
        // No string is built, so the line breaks right after "StringConnection:".
        QTest::newRow("Connect differs in case")
            << "Prod/Connect=odbcfirebird" << "Prod"
            << head + "\nCódigo do erro: 1. Descrição: String de conexão vazia!" << QString();
        // The base INI has no DefaultPassword, so the word Default finds nothing to stand for. The
        // string shown has the driver and the database but neither user nor password.
        QTest::newRow("Default without the site password")
            << "Prod/UserPassword=Default" << "Prod"
            << head + kDriver + "dbname=:" + mDir.filePath(QStringLiteral("Zelbo.fdb"))
                   + "\nCódigo do erro: 2. Descrição: Senha padrão não definida"
            << QString();
    }
    void failureMessage()
    {
        QFETCH(QString, extra);
        QFETCH(QString, group);
        QFETCH(QString, expectedStart);
        writeIni(extra);
        Conexao con;
        con.setParSist(std::make_shared<ParConfig>(parConfig()));
        QVERIFY(!con.Abrir(group));
        QVERIFY(!con.Aberta());
        QCOMPARE(mMessages.size(), 1);
        const Message &m = mMessages.constFirst();
        QCOMPARE(m.icon, QMessageBox::Information);
        QCOMPARE(m.title, QStringLiteral("Conexão com o arquivo de dados"));
        QVERIFY2(m.text.startsWith(expectedStart), qPrintable(m.text));
        // The message leaves out the user and password clauses altogether, even with the password
        // masked as in strConexao().
        QVERIFY(!m.text.contains(QLatin1String("UID=")));
        QVERIFY(!m.text.contains(QLatin1String("PWD=")));
        QVERIFY(!m.text.contains(derived(QStringLiteral("Kumbarelodi"))));
        // Three line breaks make four lines: two of advice, the connection string and the error. A
        // break more would mean extra text had slipped in.
        QCOMPARE(m.text.count(QLatin1Char('\n')), 3);
    }

    /** Without its INI file a connection says so, naming the file and where
     *  the README shows one, and does not blame the server; the classes
     *  that only build a connection say the same. */
    void missingIniFile()
    {
        QTemporaryDir vazia;
        ParConfig par;
        par.setPathConf(vazia.path());
        par.setArqConf(QStringLiteral("Zelbo.ini"));
        Conexao con;
        con.setParSist(std::make_shared<ParConfig>(par));
        QVERIFY(!con.Abrir(QStringLiteral("Prod")));
        Config config;
        config.ParSist() = par;
        QCOMPARE(config.strConexao(QStringLiteral("Prod")), QString());
        // One message comes from Abrir and one from Config::strConexao, which returns an empty
        // string as well; the loop holds both to the same words.
        QCOMPARE(mMessages.size(), 2);
        for (const Message &m : std::as_const(mMessages)) {
            for (const QString &parte : {QDir::toNativeSeparators(vazia.filePath(QStringLiteral("Zelbo.ini"))),
                                         QStringLiteral("não existe"), QStringLiteral("README")})
                QVERIFY2(m.text.contains(parte), qPrintable(parte + QStringLiteral(" | ") + m.text));
            QVERIFY2(!m.text.contains(QStringLiteral("servidor")), qPrintable(m.text));
        }
        // Asking for keys must not create the INI file, or the next start would find an empty one
        // and report something else.
        QVERIFY(QDir(vazia.path()).isEmpty());
    }

    /** A second copy of the program on the same computer finds the embedded
     *  databases held by the first: it says so, in words a user can act on. */
    void secondCopyOnThisComputer()
    {
        TestEnv::Estacao primeira(mDir.path());
        primeira.inicia(QStringLiteral("fase"), {QStringLiteral("1")}, true);
        // The first copy must be ready before this one tries to open, or the outcome would depend
        // on which of them came first.
        QVERIFY2(primeira.esperaPronto(), qPrintable(primeira.saida()));
        Conexao con;
        con.setParSist(std::make_shared<ParConfig>(parConfig()));
        // The result is kept and checked only after the first copy has been told to finish,
        // because a failed QVERIFY leaves the function at once.
        const bool abriu = con.Abrir(QStringLiteral("Prod"));
        primeira.vai();
        primeira.termina();
        QVERIFY(!abriu);
        QCOMPARE(mMessages.size(), 1);
        const QString texto = mMessages.constFirst().text;
        QVERIFY2(texto.contains(QStringLiteral("já está aberto neste computador")), qPrintable(texto));
        // The engine's own wording and its error code must not reach the user.
        QVERIFY2(!texto.contains(QLatin1String("engine instance")) && !texto.contains(QLatin1String("-902")),
                 qPrintable(texto));
    }

    // Config::strConexao and Conexao must lead to the same database with the same password, the
    // first by the mode in the INI and the second by the group's name.
    void configStringOfTheMode()
    {
        writeIni(QStringLiteral("System/Modo=Test"));
        Config config;
        config.ParSist() = parConfig();
        QCOMPARE(config.Modo(), QStringLiteral("Test"));
        DbConnectParams params;
        // Here an empty group stands for the one in System/Modo, Test in this case; for
        // Config::build an empty group means [MainServer] alone.
        const QString text = config.strConexao(QString(), &params);

        Conexao con;
        con.setParSist(std::make_shared<ParConfig>(parConfig()));
        QVERIFY(con.Abrir(QStringLiteral("Test")));
        QString expected = con.strConexao();
        // The two strings differ in one clause: Config puts "Dialect=3; " between the masked
        // password and dbname. It is added to the other string so that the rest can be compared
        // exactly.
        expected.replace(QStringLiteral("PWD=***; "), QStringLiteral("PWD=***; Dialect=3; "));
        QCOMPARE(text, expected);
        QCOMPARE(params.path, con.Ativa()->params().path);
        QVERIFY(params.password == con.Ativa()->params().password);

        // The INI is rewritten under a Config already in use, and the new Connect must count, so
        // the keys are read at the call and not kept from the first one.
        writeIni(QStringLiteral("Prod/Connect=ADO"));
        QCOMPARE(config.strConexao(QStringLiteral("Prod")), QString());
        QCOMPARE(mMessages.size(), 1);
        QVERIFY2(mMessages.constFirst().text.endsWith(QStringLiteral("String de conexão vazia!")), qPrintable(mMessages.constFirst().text));
    }

    // Pairs of passwords that must give the same digest: case and blanks at either end do not
    // matter.
    void digestInvariants_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::newRow("case") << "abc" << "ABC";
        QTest::newRow("leading blank") << "ABC" << " ABC";
        QTest::newRow("trailing blank") << "abc " << "ABC";
        // Needs case folding beyond ASCII: ç must equal Ç, and ã must equal Ã.
        QTest::newRow("accented case") << "ação" << "AÇÃO";
    }
    void digestInvariants()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        // Both formats are tried, the bare number and the one padded to six digits.
        for (const char *format : {"#", "00000#"}) {
            const QString f = QString::fromLatin1(format);
            QCOMPARE(Funcoes::Calcula(a, QStringLiteral("C"), f), Funcoes::Calcula(b, QStringLiteral("C"), f));
        }
        // One more letter must change the result; without this check a digest that returned the
        // same number for any password would pass.
        QVERIFY(Funcoes::Calcula(a, QStringLiteral("C"), QStringLiteral("#"))
                != Funcoes::Calcula(a + QLatin1Char('x'), QStringLiteral("C"), QStringLiteral("#")));
    }

    // Holds the digest to its number formats, its N mode and two literal results.
    void digestFormats()
    {
        // An empty text counts as zero: six zeros in the padded format, but nothing at all with
        // "#", which shows no digit for zero. Text of blanks only is treated as empty.
        QCOMPARE(Funcoes::Calcula(QString(), QStringLiteral("C"), QStringLiteral("00000#")), QStringLiteral("000000"));
        QCOMPARE(Funcoes::Calcula(QString(), QStringLiteral("C"), QStringLiteral("#")), QString());
        QCOMPARE(Funcoes::Calcula(QStringLiteral("   "), QStringLiteral("C"), QStringLiteral("#")), QString());

        const QString shortText = Funcoes::Calcula(QStringLiteral("a"), QStringLiteral("C"), QStringLiteral("00000#"));
        // The digest of a single letter has at most two digits, so at least four zeros stand
        // before it; read as numbers, both formats agree.
        QCOMPARE(shortText.size(), 6);
        QVERIFY(shortText.startsWith(QLatin1String("0000")));
        QCOMPARE(shortText.toLongLong(),
                 Funcoes::Calcula(QStringLiteral("a"), QStringLiteral("C"), QStringLiteral("#")).toLongLong());

        // mode N: letters count as 0, so only the digits' places matter
        QCOMPARE(Funcoes::Calcula(QStringLiteral("A1"), QStringLiteral("N"), QStringLiteral("#")),
                 Funcoes::Calcula(QStringLiteral("Z1"), QStringLiteral("N"), QStringLiteral("#")));
        // The same digit in the second and in the first place must give different results.
        QVERIFY(Funcoes::Calcula(QStringLiteral("A1"), QStringLiteral("N"), QStringLiteral("#"))
                != Funcoes::Calcula(QStringLiteral("1A"), QStringLiteral("N"), QStringLiteral("#")));

        // Controle has a Calcula of its own, which must agree with the one in Funcoes.
        Controle controle;
        QCOMPARE(controle.Calcula(QStringLiteral("Kumbarelodi"), QStringLiteral("C"), QStringLiteral("#")),
                 derived(QStringLiteral("Kumbarelodi")));
        // stored passwords and server passwords depend on these exact results
        QCOMPARE(derived(QStringLiteral("Kumbarelodi")), QStringLiteral("10039"));
        // The number is 1800, filled up to six digits by the format.
        QCOMPARE(Funcoes::Calcula(QStringLiteral("admin"), QStringLiteral("C"), QStringLiteral("00000#")),
                 QStringLiteral("001800"));
    }

    /** Through a Firebird server instance of the test's own (its own
     *  configuration, security database and port, under the build folder),
     *  stopped and removed afterwards: the system's Firebird is not touched. */
    void opensThroughAFirebirdServer()
    {
        if (!TestEnv::ServidorFirebird::disponivel())
            QSKIP("no Firebird server installed (firebird3.0-server)");
        const QString user = QStringLiteral("ZELBO_TESTE");
        const QString word = QStringLiteral("Servidor-Teste");
        TestEnv::ServidorFirebird servidor;
        QString erro;
        // The server's user gets the digest as its password while the INI below holds the plain
        // word, so the login works only if the program applies the digest itself.
        QVERIFY2(servidor.iniciar(&erro, user, derived(word)), qPrintable(erro));
        const quint16 port = servidor.porta();
        QDir served(servidor.pasta());

        const QString db = served.filePath(QStringLiteral("Servidor.fdb"));
        QVERIFY(QFile::copy(mDir.filePath(QStringLiteral("Zelbo.fdb")), db));
        // 7 is in neither of the fixture's databases, so reading it back shows that this copy was
        // opened.
        QVERIFY(execute(db, QStringLiteral("UPDATE T SET N = 7")));
        // The test's user did not create the table, so it needs this grant before readN can select
        // from it.
        QVERIFY(execute(db, QStringLiteral("GRANT SELECT ON T TO USER %1").arg(user)));
        // The server process may run under another account than the test, and it is the server
        // that opens the file.
        QFile::setPermissions(db, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                      | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther);

        const QString ini = served.filePath(QStringLiteral("Zelbo.ini"));
        // The four values go in by one arg call, which fills the places in a single pass, so a
        // percent sign in the path is not taken for another place. The port follows the host after
        // a slash, as Firebird writes it.
        writeText(ini, QStringLiteral("[MainServer]\r\nDirectory      =%1\r\nUserName       =%2\r\n"
                                      "Server         =127.0.0.1/%4\r\nUserPassword   =%3\r\n"
                                      "Connect        =ODBCFirebird\r\nConnectTimeout =10\r\n\r\n"
                                      "[Prod]\r\nName        =Servidor.fdb\r\n")
                           .arg(served.path(), user, word, QString::number(port)));
        auto par = std::make_shared<ParConfig>();
        par->setPathConf(served.path());
        par->setArqConf(QStringLiteral("Zelbo.ini"));
        Conexao con;
        con.setParSist(par);
        const bool opened = con.Abrir(QStringLiteral("Prod"));
        const QString text = mMessages.isEmpty() ? QString() : mMessages.constFirst().text;
        // Must come before the next check, which prints the text when the open fails and would put
        // the digest in the log.
        QVERIFY(!text.contains(derived(word)));
        QVERIFY2(opened, qPrintable(text));
        QCOMPARE(con.Ativa()->params().host, QStringLiteral("127.0.0.1/%1").arg(port));
        QCOMPARE(readN(con), 7);

        // a wrong password fails, keeps the open connection and shows no secret
        par->Gravar(QStringLiteral("Errada"), QStringLiteral("UserPassword"), QStringLiteral("Prod"));
        // The connection shares par, so it sees the key just written. Set in [Prod], it comes
        // before the correct password in [MainServer].
        QVERIFY(!con.Abrir(QStringLiteral("Prod")));
        QCOMPARE(mMessages.size(), 1);
        QVERIFY(!mMessages.constFirst().text.contains(derived(QStringLiteral("Errada"))));
        QVERIFY(!mMessages.constFirst().text.contains(QLatin1String("PWD=")));
        QCOMPARE(readN(con), 7);
        con.Fechar();
    }

    /** What the server refuses when the program opens a database, or the
     *  database shut down for an upgrade meanwhile (the server's full
     *  shutdown), said in Portuguese with the INI's section and keys to
     *  check; never the engine's English nor a secret. Through the
     *  program's own server instance; embedded, a missing file says the same. */
    void recusaNaAbertura_data()
    {
        // palavras lists the parts the message must contain; fechado shuts the database down
        // before the open.
        QTest::addColumn<QString>("extra");
        QTest::addColumn<bool>("fechado");
        QTest::addColumn<QStringList>("palavras");
        QTest::addColumn<bool>("trocada"); // a desk changed the desks' user's password first
        // The parenthesis is left open on purpose of the match: this is a fragment looked for
        // inside a longer sentence.
        const QString secao = QStringLiteral("seção [Prod] (ou [MainServer]");
        QTest::newRow("refused password")
            << "Prod/UserPassword=Errada" << false
            << QStringList{"recusou o usuário ou a senha", secao, "UserName", "UserPassword=Default",
                           "DefaultPassword"} << false;
        QTest::newRow("refused site password")
            << "Prod/UserPassword=Default\nProd/DefaultPassword=errada" << false
            << QStringList{"recusou o usuário ou a senha", secao, "DefaultPassword"} << false;
        QTest::newRow("refused user")
            << "Prod/UserName=NINGUEM" << false << QStringList{"recusou o usuário ou a senha", secao, "UserName"} << false;
        QTest::newRow("unknown database path")
            << "Prod/Name=Nenhum.fdb" << false
            << QStringList{"arquivo do banco de dados não foi encontrado", secao, "Directory", "Name"} << false;
        // The empty Server replaces the address recusaNaAbertura sets before the row's lines. The
        // same folder is then opened embedded, and the message must not differ.
        QTest::newRow("unknown database path, embedded")
            << "Prod/Name=Nenhum.fdb\nMainServer/Server=" << false
            << QStringList{"arquivo do banco de dados não foi encontrado", secao, "Directory", "Name"} << false;
        QTest::newRow("server refuses the connection")
            << "MainServer/Server=127.0.0.1/" + QString::number(portaFechada()) << false
            << QStringList{"não aceitou a conexão", secao, "a chave Server"} << false;
        QTest::newRow("database closed for an upgrade")
            << QString() << true << QStringList{"fechado para uma atualização", "tente de novo quando ela terminar"} << false;
        QTest::newRow("desks' password changed by a desk")
            << "Prod/UserName=" + QString::fromLatin1(TestEnv::usuarioEstacoes) << false
            << QStringList{"recusou o usuário ou a senha", secao, "UserName", QString::fromLatin1(TestEnv::usuarioEstacoes),
                           "db/upgrade --estacoes-password"}
            << true;
    }
    // Prepares the server, the INI and the row's obstacle, tries the open, removes the obstacle
    // and only then checks the message.
    void recusaNaAbertura()
    {
        QFETCH(QString, extra);
        QFETCH(bool, fechado);
        QFETCH(QStringList, palavras);
        QFETCH(bool, trocada);
        if (!TestEnv::ServidorFirebird::disponivel())
            QSKIP("no Firebird server installed (firebird3.0-server)");
        // The first row starts the server and the later ones use it again, so a row must leave the
        // database and the users as it found them.
        if (!mServidor) {
            mServidor = std::make_unique<TestEnv::ServidorFirebird>();
            QString erro;
            QVERIFY2(mServidor->iniciar(&erro), qPrintable(erro));
        }
        const QString db = QDir(mServidor->pasta()).filePath(QStringLiteral("Zelbo.fdb"));
        if (!QFileInfo::exists(db))
            QVERIFY(QFile::copy(mDir.filePath(QStringLiteral("Zelbo.fdb")), db));
        // The row's lines come last and are set in order, so a Server or Name of its own replaces
        // what is set before it.
        writeIni(QStringLiteral("MainServer/Server=%1\nMainServer/Directory=%2\n").arg(mServidor->host(),
                                                                                      mServidor->pasta())
                 + extra);
        const DbConnectParams params = mServidor->conexao(db);
        // Puts the given options between the login and the database, and is true only when gfix
        // ends with exit code 0.
        const auto gfix = [&](const QStringList &args) {
            return TestEnv::run(QStringLiteral("gfix"), QStringList{QStringLiteral("-user"), params.user,
                                                                    QStringLiteral("-password"), params.password}
                                                            + args + QStringList{params.host + ':' + db})
                   == 0;
        };
        // A full shutdown lets no one connect, and force 0 cuts existing connections without
        // waiting.
        if (fechado)
            QVERIFY(gfix({QStringLiteral("-shut"), QStringLiteral("full"), QStringLiteral("-force"), QStringLiteral("0")}));
        // Every user may change its own password: a desk does, with the
        // password every desk's INI holds; the others are refused then.
        const QString estacoes = QString::fromLatin1(TestEnv::usuarioEstacoes);
        // Logs in as usuario with the password senhaDe, but the password changed is that of the
        // desks' user, whoever logs in.
        const auto poeSenha = [&](const QString &usuario, const QString &senhaDe, const QString &nova) {
            DbConnectParams p = params;
            p.user = usuario;
            p.password = senhaDe;
            DbConnection db;
            QVERIFY2(db.open(p), qPrintable(db.lastError()));
            QVERIFY2(db.Execute(QStringLiteral("ALTER USER %1 SET PASSWORD '%2'").arg(estacoes, nova)),
                     qPrintable(db.lastError()));
        };
        // Set up before the change so that it also runs when a check below fails. It logs in as
        // the server's main user, because the desks' user no longer has the password known here.
        const auto devolve = qScopeGuard([&] {
            if (trocada)
                poeSenha(params.user, params.password, params.password);
        });
        if (trocada)
            poeSenha(estacoes, params.password, QStringLiteral("outra"));
        Conexao con;
        con.setParSist(std::make_shared<ParConfig>(parConfig()));
        const bool abriu = con.Abrir(QStringLiteral("Prod"));
        // Back in use before the first check: a failed one would leave the function with the
        // database still shut for the rows after it.
        if (fechado)
            QVERIFY(gfix({QStringLiteral("-online")}));
        QVERIFY(!abriu);
        QCOMPARE(mMessages.size(), 1);
        const QString texto = mMessages.constFirst().text;
        for (const QString &p : palavras)
            QVERIFY2(texto.contains(p), qPrintable(p + QStringLiteral(" | ") + texto));
        // The engine's English, and the heading and error number of the general failure message,
        // must give way to the explanation.
        for (const char *motor : {"Your user name", "I/O error", "No such file", "Unable to complete", "shutdown",
                                  "StringConnection", "Código do erro", "PWD="})
            QVERIFY2(!texto.contains(QLatin1String(motor)), qPrintable(texto));
        QVERIFY(!texto.contains(derived(QStringLiteral("Kumbarelodi"))) && !texto.contains(QLatin1String("errada")));
    }

private:
    /** A port of 127.0.0.1 no one listens on, kept so while the program
     *  runs (another copy of it included). */
    quint16 portaFechada() const { return mPortaFechada.porta(); }
    const TestEnv::PortaRecusada mPortaFechada;

    /** The base INI plus extra, lines of "Section/Key=Value" set in it. */
    void writeIni(const QString &extra)
    {
        // Writes the whole file again, so keys set by an earlier call or by Gravar are gone.
        writeText(mIni, QStringLiteral(
            "[File]\r\nVersion=1.0.2\r\n\r\n[System]\r\nModo        =Prod\r\n\r\n"
            "[MainServer]\r\nDirectory      =%1\r\nUserName       =SYSDBA\r\nServer         =\r\n"
            "UserPassword   =Kumbarelodi\r\nConnect        =ODBCFirebird\r\nConnectTimeout =30\r\n\r\n"
            "[Prod]\r\nName        =Zelbo.fdb\r\n\r\n[Test]\r\nName        =ZelboTeste.fdb\r\n\r\n"
            "[Missing]\r\nName        =Nada.fdb\r\n").arg(mDir.path()));
        // An empty extra gives no lines and leaves the base as it is; if a key comes twice, the
        // later line wins.
        for (const QString &line : extra.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const qsizetype slash = line.indexOf(QLatin1Char('/'));
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            // Splits at the first slash and the first equals sign, so a value may hold more of
            // both. In "Prod/ConnectTimeout=2.6 s" they are at 4 and 19, and the key is the 14
            // characters from 5. Blanks in the value are passed on.
            QVERIFY(IniFile::setValue(mIni, line.left(slash), line.mid(slash + 1, eq - slash - 1),
                                      line.mid(eq + 1)));
        }
    }

    // Each call gives a separate object pointing at the same INI file, so tests share the file's
    // content but not the group a build recorded.
    ParConfig parConfig() const
    {
        ParConfig par;
        par.setPathConf(mDir.path());
        par.setArqConf(QStringLiteral("Zelbo.ini"));
        return par;
    }

    // Uses a connection of its own that lasts for this call only, and does not try the statement
    // if the open fails.
    static bool execute(const QString &path, const QString &sql)
    {
        DbConnection db;
        return db.open(TestEnv::dono(path)) && db.Execute(sql);
    }

    // Reads through whatever connection is active at the moment of the call. No recordset, or any
    // count of rows but one, gives -1, a number no database here holds.
    static int readN(Conexao &con)
    {
        FBDataProvider data;
        data.setFBConexao(con.Ativa());
        RecordsetPtr rs = data.rsOpen(QStringLiteral("SELECT N FROM T"));
        return rs && rs->RecordCount() == 1 ? rs->value(0).toInt() : -1;
    }

    // Declared before mServidor and so destroyed after it; the folder goes with everything in it.
    QTemporaryDir mDir;
    QString mIni;
    TestEnv::MessageLog mMessages;
    // Empty until a row of recusaNaAbertura finds a Firebird server installed, then kept until the
    // test object ends.
    std::unique_ptr<TestEnv::ServidorFirebird> mServidor;
};

// The moc include below is needed because the class with Q_OBJECT is defined in this source file
// and not in a header.
QTEST_MAIN(tst_Conexao)
#include "tst_Conexao.moc"
