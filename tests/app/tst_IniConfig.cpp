/*
 * Exercises INI files through IniFile, SCInitial and ParConfig, mostly by writing known bytes,
 * calling one layer and comparing the file or the value read back. Before each test and data row,
 * init picks a new file name in a shared temporary folder and hooks Mensagens, so that warnings
 * land in mMessages instead of opening a box. The file itself does not exist until a test writes
 * it. Expected text passes through cp() to become Windows-1252 bytes, except where another
 * encoding is the subject. The start-up check, VerifyUpdate, is held against kTemplate for version
 * 1.0.1 and against unchanged bytes for the others tried.
 */
#include "session/Mensagens.h"
#include "session/FileIni.h"
#include "session/ParConfig.h"
#include "session/SCInitial.h"
#include "platform/Cp1252.h"
#include "platform/IniFile.h"
#include "tests/support/TestEnv.h"

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

namespace {

using TestEnv::readFile;
using TestEnv::writeFile;

// Turns readable text into the bytes expected on disk, where an accented letter such as "ã" takes
// one byte. A character outside the code page would become "?".
QByteArray cp(const QString &text)
{
    return Cp1252::encode(text);
}

// The file a first start writes, line by line.
const QString kTemplate = QStringLiteral(
    "[File]\r\n"
    "Version=1.0.2\r\n"
    "\r\n"
    "[System]\r\n"
    "OptionsName =No\r\n"
    "Name        =ZelboRecepção\r\n"
    "ModoOptions =Prod(Produção), Test(Teste)\r\n"
    "Modo        =Prod\r\n"
    "\r\n"
    "[MainServer]\r\n"
    "Description    =Servidor principal\r\n"
    "Directory      =c:\\zelboservices\\zelbodatabase\r\n"
    "UserName       =SYSDBA\r\n"
    "Server         =127.0.0.1\r\n"
    "UserPassword   =Kumbarelodi\r\n"
    "Connect        =ODBCFirebird\r\n"
    "ConnectTimeout =30\r\n"
    "\r\n"
    "[Security]\r\n"
    "Description =Base de dados de usuários\r\n"
    "Name        =Kq.fdb\r\n"
    "\r\n"
    "[Prod]\r\n"
    "Description =Base de dados principal\r\n"
    "Name        =Zelbo.fdb\r\n"
    "\r\n"
    "[Foto]\r\n"
    "Description =Base de dados de fotos\r\n"
    "Name        =ZelboFoto.fdb\r\n"
    "\r\n"
    "[CEP]\r\n"
    "Description =Base de dados de CEPs\r\n"
    "Name        =KqCep.fdb\r\n"
    "\r\n"
    "[Test]\r\n"
    "Description =Base de dados de Testes\r\n"
    "Name        =ZelboTeste.fdb\r\n"
    "\r\n"
    "[Others]\r\n"
    "Description    =Outras configurações\r\n"
    "ZelboUrl       =https://ajuda.zelbo.com.br/zelbo\r\n"
    "DocumentReport =http://127.0.0.1/zelbodocs\r\n"
    "DelTemp        =Sim\r\n"
    "UpdatePath     =ftp://127.0.0.1\r\n"
    "ReportPath     =http://127.0.0.1/zelboreports\r\n");

} // namespace

/** The INI file: the reader's and writer's rules, the INI access object and
 *  the template written or upgraded at start-up. */
class tst_IniConfig : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        QVERIFY(mDir.isValid());
        // The counter runs on across rows, since one object serves them all. A new name keeps a
        // file or ".old" copy left by an earlier row from deciding the next one.
        mFile = mDir.filePath(QStringLiteral("t%1.ini").arg(++mCount));
        mMessages.clear();
        Mensagens::setHook([this](QMessageBox::Icon icon, const QString &title, const QString &text,
                                  QMessageBox::StandardButtons) {
            // Keeps icon, title and text in one string, so a test can compare the whole message;
            // answering Ok at once lets the code under test go on.
            mMessages << QStringLiteral("%1|%2|%3").arg(int(icon)).arg(title, text);
            return QMessageBox::Ok;
        });
    }
    // The hook captures this object, so it must not stay installed after the test.
    void cleanup() { Mensagens::setHook({}); }

    void readingRules_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("found");

        // The sample mixes padded keys, an indented line, a key with no "=" and an accented value,
        // so the rows below can share it.
        const QByteArray base = cp(QStringLiteral(
            "[Foto]\r\nName        =ZelboFoto.fdb\r\n\r\n"
            "[System]\r\n  Modo        =  Prod  \r\nEmpty\r\nDesc=Base de dados de usuários\r\n"
            "Broken=\u00A6\r\n"));
        QTest::newRow("section in other case") << base << "FOTO" << "Name" << "ZelboFoto.fdb" << true;
        QTest::newRow("key in other case") << base << "foto" << "NAME" << "ZelboFoto.fdb" << true;
        QTest::newRow("padded key, blanks around value") << base << "System" << "Modo" << "Prod" << true;
        QTest::newRow("requested key with blanks") << base << "System" << "Modo   " << "Prod" << true;
        // A key without "=" counts as found with an empty value, which sets it apart from a
        // missing key, where the default comes back and the flag is false.
        QTest::newRow("key alone") << base << "System" << "Empty" << "" << true;
        QTest::newRow("accented text") << base << "System" << "Desc" << "Base de dados de usuários" << true;
        QTest::newRow("missing key") << base << "System" << "Nope" << "dflt" << false;
        QTest::newRow("missing section") << base << "Prod" << "Name" << "dflt" << false;
        // Modo exists under [System], so a search that ran past the end of [Foto] would wrongly
        // find "Prod".
        QTest::newRow("key of another section") << base << "Foto" << "Modo" << "dflt" << false;
        QTest::newRow("LF line ends") << QByteArray("[A]\nk = v\n") << "a" << "K" << "v" << true;
        // Of the 1500 characters written, the first 1023 come back, and the key still counts as
        // found.
        QTest::newRow("value cut at 1023")
            << (QByteArray("[A]\r\nk=") + QByteArray(1500, 'x') + "\r\n") << "A" << "k"
            << QString(1023, QLatin1Char('x')) << true;
        // [A] and [a] are the same section when case is ignored, so the answer is 1 from the first
        // and not 2 from the second.
        QTest::newRow("first of two sections")
            << QByteArray("[A]\r\nk=1\r\n[a]\r\nk=2\r\n") << "A" << "k" << "1" << true;
    }
    void readingRules()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        QFETCH(bool, found);
        writeFile(mFile, content);
        // Starts as the opposite of the expected flag, so a call that leaves it untouched fails
        // the comparison below.
        bool wasFound = !found;
        QCOMPARE(IniFile::value(mFile, section, key, QStringLiteral("dflt"), &wasFound), expected);
        QCOMPARE(wasFound, found);
    }

    void missingFileReadsDefault()
    {
        QCOMPARE(IniFile::value(mDir.filePath(QStringLiteral("none.ini")), QStringLiteral("A"),
                                QStringLiteral("k"), QStringLiteral("d")),
                 QStringLiteral("d"));
        // LeIni takes no default, so a missing file gives an empty string. QCOMPARE does not tell
        // a null QString from an empty one.
        QCOMPARE(SCInitial::LeIni(QStringLiteral("k"), QStringLiteral("A"),
                                  mDir.filePath(QStringLiteral("none.ini"))),
                 QString());
    }

    void writingKeepsOtherLines_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("after");

        const QString base = QStringLiteral(
            "; note\r\n[System]\r\nName        =Zelbo\r\nModo        =Prod\r\n\r\n[Others]\r\nDelTemp=Sim\r\n");
        // The key is matched without regard to case, but the line keeps its own spelling and
        // padding; just the part after "=" changes, from Prod to Teste.
        QTest::newRow("change keeps padding and place") << base << "SYSTEM" << "modo" << "Teste"
            << QStringLiteral("; note\r\n[System]\r\nName        =Zelbo\r\nModo        =Teste\r\n\r\n"
                              "[Others]\r\nDelTemp=Sim\r\n");
        // The new key goes after Modo and above the blank line, so the gap before [Others] stays
        // where it was. It is written without padding.
        QTest::newRow("new key before the blank separator") << base << "System" << "Nova" << "São"
            << QStringLiteral("; note\r\n[System]\r\nName        =Zelbo\r\nModo        =Prod\r\nNova=São\r\n\r\n"
                              "[Others]\r\nDelTemp=Sim\r\n");
        // A blank line is put between the old last line and the new section header.
        QTest::newRow("new section at the end") << base << "Prod" << "Name" << "Zelbo.fdb"
            << base + QStringLiteral("\r\n[Prod]\r\nName=Zelbo.fdb\r\n");
        // Changing j rewrites the line ends of the whole file, so the untouched k=1 also ends in
        // CR LF.
        QTest::newRow("LF file comes back CR LF") << QStringLiteral("[A]\nk=1\nj=2\n") << "A" << "j" << "3"
            << QStringLiteral("[A]\r\nk=1\r\nj=3\r\n");
        // A null text means that no file is written first, so this row covers creation; a new file
        // gets no blank line before its first section.
        QTest::newRow("new file") << QString() << "A" << "k" << "v" << QStringLiteral("[A]\r\nk=v\r\n");
    }
    void writingKeepsOtherLines()
    {
        QFETCH(QString, before);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, after);
        // Tests for null and not for empty, so a row with an empty but non-null text would start
        // from an existing empty file.
        if (!before.isNull())
            writeFile(mFile, cp(before));
        // GravaIni takes value, key, section and file, the reverse of the order IniFile uses. All
        // are strings, so the compiler will not notice a swap.
        QVERIFY(SCInitial::GravaIni(value, key, section, mFile));
        QCOMPARE(readFile(mFile), cp(after));
    }

    void emptyValueRemovesKey()
    {
        writeFile(mFile, "[A]\r\nk=1\r\nj=2\r\n\r\n[B]\r\nk=3\r\n");
        // An empty value deletes the whole line, so GravaIni cannot be used to store a key with
        // nothing after it. The key of the same name in [B] must stay.
        QVERIFY(SCInitial::GravaIni(QString(), QStringLiteral("K"), QStringLiteral("a"), mFile));
        QCOMPARE(readFile(mFile), QByteArray("[A]\r\nj=2\r\n\r\n[B]\r\nk=3\r\n"));
        // Removing a key that is not there counts as success and leaves the bytes as they were.
        QVERIFY(SCInitial::GravaIni(QString(), QStringLiteral("absent"), QStringLiteral("a"), mFile));
        QCOMPARE(readFile(mFile), QByteArray("[A]\r\nj=2\r\n\r\n[B]\r\nk=3\r\n"));
    }

    void leIniRemembersSectionAndFile()
    {
        writeFile(mFile, cp(QStringLiteral("[A]\r\nk=1\r\nbar=\u00A6\r\n[B]\r\nk=2\r\n")));
        QCOMPARE(SCInitial::LeIni(QStringLiteral("k"), QStringLiteral("B"), mFile), QStringLiteral("2"));
        // With section and file left out, LeIni uses those of the call before, so k is read from
        // [B] again.
        QCOMPARE(SCInitial::LeIni(QStringLiteral("k")), QStringLiteral("2"));
        // Naming a section alone replaces the remembered section and keeps the remembered file;
        // the two calls after this one therefore read from [A].
        QCOMPARE(SCInitial::LeIni(QStringLiteral("k"), QStringLiteral("A")), QStringLiteral("1"));
        // A value made of the broken bar alone reads as empty through LeIni.
        QCOMPARE(SCInitial::LeIni(QStringLiteral("bar")), QString());
        // An empty key asks for the names of the section's keys, joined by a NUL character with
        // none at the end. For [A] that is k, NUL, bar.
        QCOMPARE(SCInitial::LeIni(QString()), QStringLiteral("k") + QChar(0) + QStringLiteral("bar"));

        // writing remembers its own place
        QVERIFY(SCInitial::GravaIni(QStringLiteral("9"), QStringLiteral("w"), QStringLiteral("B"), mFile));
        // The last LeIni left [A] remembered, but the last write named [B]. Finding x=8 under [B]
        // shows that the two memories are separate.
        QVERIFY(SCInitial::GravaIni(QStringLiteral("8"), QStringLiteral("x")));
        QCOMPARE(SCInitial::LeIni(QStringLiteral("x"), QStringLiteral("B")), QStringLiteral("8"));
    }

    void parConfigDefaults()
    {
        ParConfig p;
        p.setPathConf(mDir.path());
        p.setArqConf(QFileInfo(mFile).fileName());
        p.setGrupo(QStringLiteral("System"));
        p.setChave(QStringLiteral("Modo"));
        // With a value alone, the group and key set above say where it goes, here Modo under
        // [System].
        p.Gravar(QStringLiteral("Test"));
        QCOMPARE(p.Ler(), QStringLiteral("Test"));
        QCOMPARE(p.Ler(QStringLiteral("Other")), QString());
        // Ler also stores what it read, so asking for a missing key empties Valor.
        QCOMPARE(p.Valor(), QString());
        p.setValor(QStringLiteral("Prod"));
        // Writes the stored value to Modo: reading "Other" by name did not replace the key set
        // earlier, or the next Ler would still give Test.
        p.Gravar();
        QCOMPARE(p.Ler(QStringLiteral("modo"), QStringLiteral("SYSTEM")), QStringLiteral("Prod"));
        QCOMPARE(p.Valor(), QStringLiteral("Prod"));
        QVERIFY(mMessages.isEmpty());
    }

    void parConfigWithoutFileName()
    {
        ParConfig p;
        p.setPathConf(mDir.path());
        p.setArqConf(QString());
        p.setValor(QStringLiteral("kept"));
        QCOMPARE(p.Ler(QStringLiteral("Modo"), QStringLiteral("System")), QString());
        // Without a file name Ler gives up before storing anything, so the value set earlier
        // survives, unlike the missing key in parConfigDefaults.
        QCOMPARE(p.Valor(), QStringLiteral("kept"));
        p.Gravar(QStringLiteral("x"), QStringLiteral("Modo"), QStringLiteral("System"));
        // Reading and writing each warn once, in the order of the calls and under their own
        // titles.
        QCOMPARE(mMessages, QStringList({
            QStringLiteral("%1|Leitura de parâmetros|Arquivo de Configuração não pode ser vazio").arg(int(QMessageBox::Warning)),
            QStringLiteral("%1|Gravação de parâmetros|Arquivo de Configuração não pode ser vazio").arg(int(QMessageBox::Warning))}));
    }

    void defaultFileIsBesideTheProgram()
    {
        ParConfig p;
        QCOMPARE(p.PathConf(), QCoreApplication::applicationDirPath());
        // The expected name follows the test program's own, so renaming the build target means
        // changing it here too.
        QCOMPARE(p.ArqConf(), QStringLiteral("app_tst_IniConfig.ini"));
    }

    // Only a file of version "1.0.1" is rewritten (upgradeFrom101…): one
    // missing, empty or without a version is nobody's to write.
    void nothingWrittenUnasked_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("exists");
        QTest::newRow("missing file") << QByteArray() << false;
        QTest::newRow("empty file") << QByteArray() << true;
        QTest::newRow("hand-made, no version")
            << QByteArray("[System]\r\nModo=Test\r\n[File]\r\nOther=1\r\n") << true;
    }
    void nothingWrittenUnasked()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, exists);
        if (exists)
            writeFile(mFile, content);
        ParConfig p = configFor(mFile);
        // A missing or empty file is not a failure here: the check returns true and start-up may
        // go on.
        QVERIFY(p.VerifyUpdate());
        QCOMPARE(QFile::exists(mFile), exists);
        if (exists)
            QCOMPARE(readFile(mFile), content);
        // The ".old" copy belongs to a rewrite, so its absence is a second sign that none took
        // place.
        QVERIFY(!QFile::exists(mFile + QStringLiteral(".old")));
        QVERIFY(mMessages.isEmpty());
        // The first two rows have no content and read as empty; the hand-made file still gives its
        // Modo, Test.
        QCOMPARE(p.Ler(QStringLiteral("Modo"), QStringLiteral("System")),
                 content.isEmpty() ? QString() : QStringLiteral("Test"));
    }

    // The INI is the executable's name and ".ini"; a folder without it may
    // hold it in other letter case (a Windows site's copy), read in its
    // place, the first in character order when there are several.
    void oneNameWins_data()
    {
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("none") << QStringList() << "Zelbo.ini";
        QTest::newRow("Zelbo.ini") << QStringList{QStringLiteral("Zelbo.ini")} << "Zelbo.ini";
        QTest::newRow("Zelbo.INI alone") << QStringList{QStringLiteral("Zelbo.INI")} << "Zelbo.INI";
        // Needs a file system that tells letter case apart; elsewhere the two names would be one
        // file. The exact name wins although "Zelbo.INI" sorts first.
        QTest::newRow("both") << QStringList{QStringLiteral("Zelbo.INI"), QStringLiteral("Zelbo.ini")} << "Zelbo.ini";
        // Capital Z comes before small z in character order, so "ZELBO.INI" is taken whatever the
        // order in which the files were made.
        QTest::newRow("neither exactly") << QStringList{QStringLiteral("zelbo.ini"), QStringLiteral("ZELBO.INI")}
                                         << "ZELBO.INI";
        // The whole name has to match: a longer or shorter one is passed over and the standard
        // name comes back.
        QTest::newRow("other names") << QStringList{QStringLiteral("Zelbo.ini.old"), QStringLiteral("Zelbo.in")}
                                     << "Zelbo.ini";
    }
    void oneNameWins()
    {
        QFETCH(QStringList, present);
        QFETCH(QString, chosen);
        // A folder for each row, since files left by another row would count as candidates.
        QTemporaryDir dir;
        for (const QString &name : present)
            writeFile(dir.filePath(name), "[File]\r\nVersion=1.0.2\r\n");
        QCOMPARE(ParConfig::nomeArquivo(dir.path(), QStringLiteral("Zelbo")), chosen);
    }

    void otherFormsAreRead_data()
    {
        QTest::addColumn<QByteArray>("content");
        const QString text = QStringLiteral(
            "[File]\r\nVersion=1.0.2\r\n\r\n[System]\r\nName        =Agência Cêntrica\r\n\r\n"
            "[MainServer]\r\nServer         =10.0.0.9\r\n");
        // QStringEncoder writes no byte order mark by default, so the rows add the mark by hand
        // and the row without one really has none.
        QStringEncoder le(QStringEncoder::Utf16LE);
        QStringEncoder be(QStringEncoder::Utf16BE);
        QTest::newRow("UTF-8 with its mark") << QByteArray("\xEF\xBB\xBF") + text.toUtf8();
        // Nothing but the bytes shows the encoding here: "ê" is C3 AA in UTF-8, which read as
        // Windows-1252 would give "Ãª" and fail the Name comparison.
        QTest::newRow("UTF-8 without mark") << text.toUtf8();
        QTest::newRow("UTF-16 LE with its mark") << QByteArray("\xFF\xFE") + QByteArray(le.encode(text));
        QTest::newRow("UTF-16 BE with its mark") << QByteArray("\xFE\xFF") + QByteArray(be.encode(text));
        QTest::newRow("UTF-16 LE without mark") << QByteArray(le.encode(text));
        QTest::newRow("CR line ends") << cp(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\r")));
        // NUL bytes stand before and after the header and around the version line. They must not
        // hide the later sections, and they stay in the file.
        QTest::newRow("NUL in [File]")
            << cp(text).replace("[File]\r\nVersion=1.0.2",
                             QByteArray(1, '\0') + "[File]\r\n" + '\0' + "Version=1.0.2" + '\0');
    }
    void otherFormsAreRead()
    {
        QFETCH(QByteArray, content);
        writeFile(mFile, content);
        ParConfig p = configFor(mFile);
        QVERIFY(p.VerifyUpdate());
        // These files carry version 1.0.2, so an unusual encoding or line end alone must not lead
        // to a rewrite.
        QCOMPARE(readFile(mFile), content);
        QVERIFY(!QFile::exists(mFile + QStringLiteral(".old")));
        QVERIFY(mMessages.isEmpty());
        QCOMPARE(p.Ler(QStringLiteral("Name"), QStringLiteral("System")), QStringLiteral("Agência Cêntrica"));
        QCOMPARE(p.Ler(QStringLiteral("Server"), QStringLiteral("MainServer")), QStringLiteral("10.0.0.9"));

        // A write keeps the file's encoding and its other lines.
        p.Gravar(QStringLiteral("Teste ção"), QStringLiteral("Modo"), QStringLiteral("System"));
        // Modo was not in the file, so this adds a key. Reading the accents back shows that the
        // new line was written in the encoding in which the file is read.
        QCOMPARE(p.Ler(QStringLiteral("Modo"), QStringLiteral("System")), QStringLiteral("Teste ção"));
        QCOMPARE(p.Ler(QStringLiteral("Name"), QStringLiteral("System")), QStringLiteral("Agência Cêntrica"));
        for (const QByteArray &mark : {QByteArray("\xEF\xBB\xBF"), QByteArray("\xFF\xFE"), QByteArray("\xFE\xFF")}) {
            // Rows that begin with none of these marks pass through the loop without a check.
            if (content.startsWith(mark))
                QVERIFY(readFile(mFile).startsWith(mark));
        }
    }

    void lineBreaksAreRefused_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        // Written as it stands, this value would end its line and add a [File] section with a
        // version of its own; the rows below try the same with a single LF or CR, and in a key and
        // a section.
        QTest::newRow("CR LF in a value") << "System" << "Name" << "x\r\n[File]\r\nVersion=9";
        QTest::newRow("LF in a value") << "System" << "Name" << "x\nUserPassword=y";
        QTest::newRow("CR in a value") << "System" << "Name" << "x\rModo=Test";
        QTest::newRow("LF in a key") << "System" << "Name\nModo" << "Test";
        QTest::newRow("CR in a section") << "System]\r[MainServer" << "Server" << "x";
    }
    void lineBreaksAreRefused()
    {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        const QByteArray before = "[System]\r\nName=Zelbo\r\n";
        writeFile(mFile, before);
        QString error;
        // The lower layer reports through its result and the error text, while GravaIni gives just
        // the result. Both must refuse before the file is touched.
        QVERIFY(!IniFile::setValue(mFile, section, key, value, &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!SCInitial::GravaIni(value, key, section, mFile));
        QCOMPARE(readFile(mFile), before);
    }

    void upgradeFrom101KeepsPreservedKeys()
    {
        // The values here differ from the template on purpose, so that the result shows which ones
        // are carried over and which are reset.
        const QByteArray old101 = cp(QStringLiteral(
            "[File]\r\nVersion=1.0.1\r\n\r\n[System]\r\noptionsname=YES\r\nName = Agência%\r\nModo=Test\r\n\r\n"
            "[MainServer]\r\nServer=10.0.0.9\r\nUserPassword=Outra\r\n\r\n[Prod]\r\nName=Outra.fdb\r\n"));
        writeFile(mFile, old101);
        // An earlier ".old" copy must not stop the upgrade; it is replaced by the 1.0.1 file.
        writeFile(mFile + QStringLiteral(".old"), "older copy");
        ParConfig p = configFor(mFile);
        QVERIFY(p.VerifyUpdate());

        // The expected file is the template with two values of [System] carried over. Modo, the
        // server, its password and the database name of [Prod] go back to the template's values.
        QString expected = kTemplate;
        // The old key was in small letters: its value is kept, but the line takes the template's
        // spelling and padding.
        expected.replace(QStringLiteral("OptionsName =No"), QStringLiteral("OptionsName =YES"));
        // The search text includes the value because "Name        =" also occurs in other
        // sections, and replace changes every match. The percent sign must come through unchanged.
        expected.replace(QStringLiteral("Name        =ZelboRecepção"), QStringLiteral("Name        =Agência%"));
        QCOMPARE(readFile(mFile), cp(expected));
        QCOMPARE(readFile(mFile + QStringLiteral(".old")), old101);
    }

    void upgradeFrom101WithoutPreservedKey()
    {
        writeFile(mFile, "[File]\r\nVersion=1.0.1\r\n[System]\r\nName=X\r\n");
        ParConfig p = configFor(mFile);
        QVERIFY(p.VerifyUpdate());
        QString expected = kTemplate;
        // When the old file lacks a preserved key, the template's No is not used: the line is left
        // as the bare key with its one blank, which then reads as empty.
        expected.replace(QStringLiteral("OptionsName =No\r\n"), QStringLiteral("OptionsName \r\n"));
        expected.replace(QStringLiteral("Name        =ZelboRecepção"), QStringLiteral("Name        =X"));
        QCOMPARE(readFile(mFile), cp(expected));
        QCOMPARE(p.Ler(QStringLiteral("OptionsName"), QStringLiteral("System")), QString());
    }

    void otherVersionsAreLeftAlone_data()
    {
        QTest::addColumn<QString>("version");
        // The version is compared as a whole. "1.0.10" begins with "1.0.1" and would be upgraded
        // by a prefix test, and the older "1.0.0" is left alone too.
        for (const char *v : {"1.0.0", "0.9", "1.0.3", "2", "1.0.10", "1.0.2"})
            QTest::newRow(v) << QString::fromLatin1(v);
    }
    void otherVersionsAreLeftAlone()
    {
        QFETCH(QString, version);
        const QByteArray content = cp(QStringLiteral("[File]\r\nVersion=%1\r\n[System]\r\nName=X\r\n").arg(version));
        writeFile(mFile, content);
        ParConfig p = configFor(mFile);
        QVERIFY(p.VerifyUpdate());
        QCOMPARE(readFile(mFile), content);
        QVERIFY(!QFile::exists(mFile + QStringLiteral(".old")));
    }

    void cp1252RoundTrip()
    {
        const QString text = QStringLiteral("€ çÇãõáéíóú ‚ƒ„…†‡ˆ‰Š‹ŒŽ‘’“”•–—˜™š›œžŸ ¦ÿ");
        QCOMPARE(Cp1252::decode(Cp1252::encode(text)), text);
        QCOMPARE(Cp1252::encode(QStringLiteral("€ç")), QByteArray("\x80\xe7"));
        // Each character outside the code page gives one "?". The second one here is a surrogate
        // pair in UTF-16, yet it must not give two.
        QCOMPARE(Cp1252::encode(QStringLiteral("a\u4e2d\U0001F600b")), QByteArray("a??b"));
        QByteArray all;
        for (int b = 0; b < 256; ++b)
            all.append(char(b));
        // Every byte value must survive decoding and encoding, including those to which
        // Windows-1252 assigns no character; otherwise rewriting a file could change bytes that
        // nobody edited.
        QCOMPARE(Cp1252::encode(Cp1252::decode(all)), all);
    }

private:
    // Splits the full path into the folder and name ParConfig wants. Group and key are not set, so
    // callers pass them to Ler and Gravar.
    ParConfig configFor(const QString &file)
    {
        ParConfig p;
        const QFileInfo fi(file);
        p.setPathConf(fi.absolutePath());
        p.setArqConf(fi.fileName());
        return p;
    }

    // The folder and what is in it are deleted with the test object, so no test removes its own
    // files.
    QTemporaryDir mDir;
    QString mFile;
    int mCount = 0;
    QStringList mMessages;
};

QTEST_MAIN(tst_IniConfig)
#include "tst_IniConfig.moc"
