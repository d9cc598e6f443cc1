/*
 * Exercises the OpenDocument text code end to end: filling form fields, merging letters, removing
 * macros, and the zip and XML layers beneath. Tests with a _data partner run once per row,
 * fetching the row's columns by name with QFETCH. The typical path writes a small template into a
 * temporary folder, loads it, changes it, then saves and reloads it so that the checks run on what
 * reached the disk. Tests share just that folder, and the rows of one test reuse the same file
 * names. The run needs the sh, zip and unzip commands, and a Linux /proc for the memory test.
 */
#include "platform/docs/DadosForm.h"
#include "platform/docs/MergeData.h"
#include "platform/docs/OdtDocument.h"
#include "platform/docs/XmlTree.h"
#include "platform/docs/ZipArchive.h"
#include "tests/support/OdtTemplates.h"
#include "tests/support/TestEnv.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace OdtTemplates;

namespace {

// A Basic module and its binding to the document's load event.
const char *const module = "<script:module xmlns:script='http://openoffice.org/2000/script' "
                           "script:name='Module1'>Sub Main\nShell(\"rm -rf ~\")\nEnd Sub</script:module>";
// The ampersand is written as &amp; because this text is pasted into XML as it stands; a parser
// sees a plain & in the address.
const char *const loadMacro =
    "<office:scripts><office:event-listeners><script:event-listener script:language='ooo:script' "
    "script:event-name='dom:load' xlink:href='vnd.sun.star.script:Standard.Module1.Main?"
    "language=Basic&amp;location=document'/></office:event-listeners></office:scripts>";
// One link runs a script and the other is an ordinary web address. Macro removal has to tell them
// apart: both texts stay, and just the first address goes. The blank after each link keeps the
// words separate in the plain text.
const char *const links =
    "<text:a xlink:type='simple' xlink:href='vnd.sun.star.script:Standard.Module1.Main?"
    "language=Basic&amp;location=document'>Clique</text:a> "
    "<text:a xlink:type='simple' xlink:href='https://exemplo.org/'>site</text:a> ";

using Files = QMap<QString, QByteArray>;

// Already escaped for XML, so it can be spliced directly into an attribute value.
const char *const scriptUrl = "vnd.sun.star.script:Standard.Module1.Main?language=Basic&amp;location=document";

/** An archive whose central directory lists one stored payload under
 *  copies names: the shape of a zip bomb, where each name inflates the
 *  same bytes again. */
QByteArray sharedPayloadArchive(int copies)
{
    // Starts from a sound archive with one entry and then edits its directory by hand, because
    // setFile offers no way to make two names share one payload.
    ZipArchive one;
    one.setFile(QStringLiteral("content.xml"), QByteArray(100000, ' '));
    QByteArray bytes = one.toData();
    // The two signatures mark the first directory record and the end record. With a single entry,
    // the bytes between them are the whole central directory.
    const qsizetype central = bytes.indexOf(QByteArray("PK\x01\x02", 4));
    const qsizetype end = bytes.indexOf(QByteArray("PK\x05\x06", 4));
    const QByteArray record = bytes.mid(central, end - central);
    QByteArray extra;
    for (int i = 1; i < copies; ++i) {
        QByteArray copy = record;
        // Index 10 is the final letter of the 11-letter name, so the name keeps its length and the
        // record's own length fields stay true. The digit scheme holds for up to 9 extra copies.
        // The local header offset is copied unchanged, which is what makes the names share one
        // payload.
        copy[copy.indexOf("content.xml") + 10] = char('0' + i); // content.xm1, content.xm2 ...
        extra += copy;
    }
    // The copies go after the original record, so the directory still begins where the end record
    // says it does. Just the counts and the size need patching below.
    bytes.insert(end, extra);
    const qsizetype eocd = end + extra.size();
    // Zip numbers are little-endian: 0x0102 is written as 02 01.
    auto put16 = [&bytes](qsizetype at, int v) {
        bytes[at] = char(v & 0xff);
        bytes[at + 1] = char(v >> 8);
    };
    // Offsets 8 and 10 of the end record hold the entry count for this disk and for the whole
    // archive; a reader may compare the two, so both are set.
    put16(eocd + 8, copies);
    put16(eocd + 10, copies);
    // The directory size is a 32-bit field at offset 12, written here as two 16-bit halves, low
    // half first. With copies = 1 these writes put back the values already there, which leaves the
    // archive unchanged.
    const int size = int(record.size()) * copies;
    put16(eocd + 12, size & 0xffff);
    put16(eocd + 14, size >> 16);
    return bytes;
}

} // namespace

/** Templates filled by form-field name, form letters merged from a data
 *  file, macros taken out, and the zip packages they travel in. */
class tst_OdtDocument : public QObject
{
    Q_OBJECT

private:
    // Lives as long as the test object and is deleted with it, so files stay available between
    // tests. No test depends on a file left by another.
    QTemporaryDir mDir;

    QString path(const QString &name) const { return mDir.filePath(name); }

    /** Saves and reads the document back, so every check sees what a reader
     *  of the file would. */
    static bool reload(OdtDocument &doc, const QString &file)
    {
        // Loading is tried just when saving worked. On success doc holds what was parsed from the
        // file, no longer the tree that was edited in memory, so node pointers taken earlier must
        // not be used.
        QString error;
        if (!doc.save(file, &error) || !doc.load(file, &error)) {
            qWarning("%s", qPrintable(error));
            return false;
        }
        return true;
    }

private slots:
    void zipReadsWhatZipWrites()
    {
        const QString folder = path(QStringLiteral("z"));
        // mkpath creates the missing parents too, so the outer folder exists before content.xml is
        // opened.
        QDir().mkpath(folder + QStringLiteral("/META-INF"));
        // Long and repetitive, so the zip tool compresses it; the four-byte manifest below gains
        // nothing from compression and is stored as it is. The reader is thus tried on both kinds
        // of entry.
        const QByteArray big = QByteArray("Doação de sangue. ").repeated(2000);
        QFile a(folder + QStringLiteral("/content.xml"));
        QVERIFY(a.open(QIODevice::WriteOnly));
        a.write(big);
        a.close();
        QFile b(folder + QStringLiteral("/META-INF/manifest.xml"));
        QVERIFY(b.open(QIODevice::WriteOnly));
        b.write("<m/>");
        b.close();
        QString out;
        // Changing into the folder first makes the entry names relative, such as
        // META-INF/manifest.xml. The output goes one level up so that the archive does not pick up
        // itself.
        QCOMPARE(TestEnv::run(QStringLiteral("sh"),
                              {QStringLiteral("-c"), QStringLiteral("cd '%1' && zip -q -r ../z.zip .").arg(folder)},
                              &out),
                 0);

        ZipArchive zip;
        QString error;
        QVERIFY2(zip.load(path(QStringLiteral("z.zip")), &error), qPrintable(error));
        QCOMPARE(zip.file(QStringLiteral("content.xml")), big);
        QCOMPARE(zip.file(QStringLiteral("META-INF/manifest.xml")), QByteArray("<m/>"));

        QFile raw(path(QStringLiteral("z.zip")));
        QVERIFY(raw.open(QIODevice::ReadOnly));
        QByteArray bytes = raw.readAll();
        // The stored entry can be found in the raw bytes, and <m/> becomes <x/>. The sizes still
        // agree, so just the checksum can reveal the change; a reader that skips it would fail
        // here.
        bytes[bytes.indexOf("<m/>") + 1] = 'x';
        QVERIFY(!zip.loadData(bytes, &error));
        QVERIFY(!error.isEmpty());
    }

    void zipWritesWhatUnzipReads()
    {
        // The mimetype entry is added last on purpose: the listing below expects it first, so the
        // writer has to move it there whatever the order of the setFile calls.
        ZipArchive zip;
        zip.setFile(QStringLiteral("content.xml"), QByteArray("<a>Endereço</a>").repeated(500));
        zip.setFile(QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.text");
        const QString file = path(QStringLiteral("w.odt"));
        QString error;
        QVERIFY2(zip.save(file, &error), qPrintable(error));

        QString out;
        // The -tq run makes unzip verify the checksums, and -Z1 lists the bare names, one per
        // line, in archive order.
        QCOMPARE(TestEnv::run(QStringLiteral("unzip"), {QStringLiteral("-tq"), file}, &out), 0);
        QCOMPARE(TestEnv::run(QStringLiteral("unzip"), {QStringLiteral("-Z1"), file}, &out), 0);
        QCOMPARE(out.split(u'\n', Qt::SkipEmptyParts).first(), QStringLiteral("mimetype"));
        // OpenDocument readers find the type uncompressed at a fixed offset.
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // A local header takes 30 bytes, then come the 8-byte name and the 39-byte type: 30 + 8 +
        // 39 = 77. The comparison therefore also fails if the entry is compressed or carries an
        // extra field between name and data.
        QCOMPARE(f.read(77).mid(30), QByteArray("mimetypeapplication/vnd.oasis.opendocument.text"));
        QCOMPARE(TestEnv::run(QStringLiteral("unzip"), {QStringLiteral("-p"), file, QStringLiteral("content.xml")}, &out), 0);
        QCOMPARE(out, QString::fromUtf8(QByteArray("<a>Endereço</a>").repeated(500)));
    }

    void zipRefusesWhatOnlyExhaustsMemory_data()
    {
        // A row uses one of two ways to build its archive: a list of entry sizes, or a number of
        // names sharing one payload. The unused column is empty or 0.
        QTest::addColumn<QList<qint64>>("sizes");
        QTest::addColumn<int>("sharedCopies");
        QTest::newRow("entry beyond its limit") << QList<qint64>{ZipArchive::MaxEntrySize + 1} << 0;
        // The division rounds down and 1 is added, so three such entries always pass the total:
        // for a limit of 100 a third is 34, and three make 102.
        const qint64 third = ZipArchive::MaxTotalSize / 3 + 1;
        QTest::newRow("whole beyond its limit") << QList<qint64>{third, third, third} << 0;
        QTest::newRow("one payload under many names") << QList<qint64>{} << 3;
    }

    void zipRefusesWhatOnlyExhaustsMemory()
    {
        QFETCH(QList<qint64>, sizes);
        QFETCH(int, sharedCopies);
        QByteArray bytes;
        if (sharedCopies > 0) {
            bytes = sharedPayloadArchive(sharedCopies);
            // The same bytes listed once are a sound archive.
            ZipArchive single;
            // Shows that the hand-patched directory is well formed, so the refusal further down
            // comes from the sharing and not from a slip in the helper.
            QVERIFY(single.loadData(sharedPayloadArchive(1)));
        } else {
            // Zero bytes compress very well, so the archive stays small although its declared
            // contents are over the limit.
            ZipArchive big;
            for (int i = 0; i < sizes.size(); ++i)
                big.setFile(QStringLiteral("Pictures/%1.bmp").arg(i), QByteArray(sizes[i], '\0'));
            bytes = big.toData();
            // An empty result would be refused by loadData as well, and the test would then pass
            // without reaching the limits.
            QVERIFY(!bytes.isEmpty());
        }
        ZipArchive zip;
        QString error;
        QVERIFY(!zip.loadData(bytes, &error));
        QVERIFY(error.startsWith(QStringLiteral("Arquivo compactado inválido: ")));
        // A refused load must leave no entries behind, not even ones read before the limit was
        // met.
        QVERIFY(zip.names().isEmpty());

        // A template of that kind is refused with the reason.
        const QString file = path(QStringLiteral("bomba.odt"));
        // The same bytes go through OdtDocument, which has to pass on the archive's message
        // instead of replacing it with one of its own.
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        OdtDocument doc;
        QVERIFY(!doc.load(file, &error));
        QVERIFY(error.startsWith(QStringLiteral("Arquivo compactado inválido: ")));
    }

    void deepNesting_data()
    {
        // The accepted column is the expected result of load. The second depth is far beyond
        // ordinary documents, and code that recurses once per level could exhaust the stack on it;
        // the expected outcome is an error message.
        QTest::addColumn<int>("depth");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("as deep as documents go") << 100 << true;
        QTest::newRow("far deeper") << 200000 << false;
    }

    void deepNesting()
    {
        QFETCH(int, depth);
        QFETCH(bool, accepted);
        const QString file = path(QStringLiteral("fundo.odt"));
        // Builds depth spans, one inside the other, around a single x, with matching end tags so
        // that the XML is well formed and depth is the one unusual thing about it.
        write(file, paragraph(QStringLiteral("<text:span>").repeated(depth) + QStringLiteral("x")
                              + QStringLiteral("</text:span>").repeated(depth)));
        OdtDocument doc;
        QString error;
        QCOMPARE(doc.load(file, &error), accepted);
        if (accepted) {
            // An accepted document must also survive being written and parsed again. The plain
            // text ends each paragraph with a line break, hence "x\n".
            QVERIFY(reload(doc, path(QStringLiteral("fundo2.odt"))));
            QCOMPARE(doc.plainText(), QStringLiteral("x\n"));
        } else {
            QVERIFY2(error.contains(QStringLiteral("aninhados")), qPrintable(error));
        }
    }

    void fill_data()
    {
        // The fields column lists the form fields placed in the template, in order, and pairs
        // holds the values as name=value. An empty error column means that filling must succeed;
        // otherwise the text column is not looked at.
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QStringList>("pairs");
        QTest::addColumn<bool>("checkCount");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("text");

        const QString none;
        QTest::newRow("every field") << QStringList{"Nome", "Sexo"}
                                     << QStringList{"Nome=José da Conceição", "Sexo=M"} << true
                                     << none << "Nome: José da Conceição.\nSexo: M.\n";
        // Two values for one name do not spread over two fields of that name: Ana is overwritten
        // by Maria in the first field, and the second keeps its XXXXX.
        QTest::newRow("later value wins, first field only")
            << QStringList{"Nome", "Nome"} << QStringList{"Nome=Ana", "Nome=Maria"} << false << none
            << "Nome: Maria.\nNome: XXXXX.\n";
        QTest::newRow("extra fields keep their text unchecked")
            << QStringList{"Nome", "Sexo"} << QStringList{"Nome=Ana"} << false << none
            << "Nome: Ana.\nSexo: XXXXX.\n";
        // Two fields against one value fails on the count alone, although the value's name does
        // exist. The row before it is the same case with the check off, and passes.
        QTest::newRow("count differs while checked")
            << QStringList{"Nome", "Sexo"} << QStringList{"Nome=Ana"} << true
            << "A quantidade de campos no documento não confere com os inseridos!" << QString();
        QTest::newRow("value without field")
            << QStringList{"Nome"} << QStringList{"Nome=Ana", "Idade=30"} << false
            << "O campo Idade não existe no documento!" << QString();
        QTest::newRow("letter case counts")
            << QStringList{"Nome"} << QStringList{"nome=Ana"} << false
            << "O campo nome não existe no documento!" << QString();
        // Two fields and two values satisfy the count, so the failure has to come from looking up
        // Cidade.
        QTest::newRow("same count, unknown name")
            << QStringList{"Nome", "Sexo"} << QStringList{"Nome=Ana", "Cidade=Recife"} << true
            << "O campo Cidade não existe no documento!" << QString();
        // The \r\n pair counts as one line break, not two, and the double blank and the tab must
        // come back after the XML round trip, where plain runs of blanks would otherwise collapse.
        QTest::newRow("line breaks, tabs and blanks kept")
            << QStringList{"Endereço"} << QStringList{"Endereço=Rua A  nº 5\r\nBloco\t2"} << true
            << none << "Endereço: Rua A  nº 5\nBloco\t2.\n";
    }

    void fill()
    {
        QFETCH(QStringList, fields);
        QFETCH(QStringList, pairs);
        QFETCH(bool, checkCount);
        QFETCH(QString, error);
        QFETCH(QString, text);

        QString body;
        // Gives each field a paragraph of its own, such as "Nome: XXXXX.", so the text around it
        // shows whether filling touched anything outside the field.
        for (const QString &f : fields)
            body += paragraph(f + QStringLiteral(": ") + formField(f) + u'.');
        const QString file = path(QStringLiteral("fill.odt"));
        write(file, body);

        DadosForm dados;
        // The name is what stands before the first = and the value is everything after it, so a
        // value may itself contain an equals sign.
        for (const QString &p : pairs)
            QVERIFY(dados.Add(p.section(u'=', 0, 0), p.section(u'=', 1)));
        OdtDocument doc;
        QString why;
        QVERIFY2(doc.load(file, &why), qPrintable(why));
        // Names come in document order and repeats are kept: two fields called Nome give two
        // entries.
        QCOMPARE(doc.formFieldNames(), fields);
        const bool ok = doc.fill(dados, checkCount, &why);
        // Compared before the result so that a mismatch shows the message. On success why must
        // still be empty, which means fill leaves no message behind when it works.
        QCOMPARE(why, error);
        QCOMPARE(ok, error.isEmpty());
        if (!ok)
            return;
        QVERIFY(reload(doc, path(QStringLiteral("filled.odt"))));
        QCOMPARE(doc.plainText(), text);
        // Filling replaces the shown text and not the field, so a filled document can be filled
        // again.
        QCOMPARE(doc.formFieldNames(), fields);
    }

    void fieldShapes_data()
    {
        QTest::addColumn<QString>("field");
        // The common opening of the hand-written rows: the start mark, which carries the field's
        // name, with one parameter inside it. The rows differ in how the separator, shown text and
        // end mark follow.
        const QString start = QStringLiteral(
            R"(<field:fieldmark-start text:name="Nome" field:type="vnd.oasis.opendocument.field.FORMTEXT">)"
            R"(<field:param field:name="Description" field:value="nome"/></field:fieldmark-start>)");
        QTest::newRow("plain") << formField(QStringLiteral("Nome"));
        // Without a separator the shown text begins directly after the start mark.
        QTest::newRow("no separator")
            << start + QStringLiteral("XXXXX<field:fieldmark-end/>");
        // The shown text is spread over a span, bare text and a text:s element standing for two
        // blanks; all of it has to be replaced by the one value.
        QTest::newRow("shown text in runs")
            << start + QStringLiteral(R"(<field:fieldmark-separator/><text:span text:style-name="T1">XX</text:span>X<text:s text:c="2"/>X<field:fieldmark-end/>)");
        // The separator and end mark sit one level deeper than the start mark, so looking for them
        // among its siblings would not find them.
        QTest::newRow("marks inside a run")
            << start + QStringLiteral(R"(<text:span text:style-name="T1"><field:fieldmark-separator/>XXXXX<field:fieldmark-end/></text:span>)");
        // Here the span closes in the middle of the field, leaving the shown text on two levels.
        // The replacement has to cross the end of the span without breaking the tree.
        QTest::newRow("run ends inside the field")
            << start + QStringLiteral(R"(<text:span text:style-name="T1"><field:fieldmark-separator/>XX</text:span>XXX<field:fieldmark-end/>)");
    }

    void fieldShapes()
    {
        QFETCH(QString, field);
        const QString file = path(QStringLiteral("shape.odt"));
        // The full stop and the second field directly after Nome show that the replacement ends at
        // the field's own end mark: both must come through unchanged.
        write(file, paragraph(QStringLiteral("Nome: ") + field + QStringLiteral(".")
                              + formField(QStringLiteral("Sexo"))));
        OdtDocument doc;
        QString error;
        QVERIFY2(doc.load(file, &error), qPrintable(error));
        QVERIFY(doc.setFormField(QStringLiteral("Nome"), QStringLiteral("Ana Lúcia")));
        QVERIFY(reload(doc, path(QStringLiteral("shape-filled.odt"))));
        QCOMPARE(doc.plainText(), QStringLiteral("Nome: Ana Lúcia.XXXXX\n"));
        QCOMPARE(doc.formFieldText(QStringLiteral("Nome")), QStringLiteral("Ana Lúcia"));
        QCOMPARE(doc.formFieldNames(), (QStringList{"Nome", "Sexo"}));
    }

    void dadosForm()
    {
        DadosForm dados;
        QString error;
        // The optional third argument is a key, distinct from the name. Two entries named Nome are
        // accepted, but K1 is refused because keys are compared without regard to letter case.
        QVERIFY(dados.Add(QStringLiteral("Nome"), QStringLiteral("Ana"), QStringLiteral("k1")));
        QVERIFY(dados.Add(QStringLiteral("Nome"), QStringLiteral("Bia")));
        QVERIFY(!dados.Add(QStringLiteral("Sexo"), QStringLiteral("F"), QStringLiteral("K1"), &error));
        QVERIFY(!error.isEmpty());
        // The refused entry was not added. Positions count from 1, so item(2) is the last one and
        // item(3) gives null.
        QCOMPARE(dados.Count(), 2);
        QCOMPARE(dados.item(QStringLiteral("K1"))->Valor(), QStringLiteral("Ana"));
        QCOMPARE(dados.item(2)->Valor(), QStringLiteral("Bia"));
        QVERIFY(!dados.item(3));
        QVERIFY(dados.Remove(QStringLiteral("k1")));
        // Removing k1 moves the later entries down: Bia goes from position 2 to position 1.
        // Removing a position that does not exist returns false.
        QCOMPARE(dados.item(1)->Valor(), QStringLiteral("Bia"));
        QVERIFY(!dados.Remove(5));
    }

    void mergeDataFile_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // The bytes 0x87 and 0x80 are ‡ and € in Windows-1252 but control characters in Latin-1,
        // so this row tells the two encodings apart. Accented letters alone would not, since both
        // place them at the same codes.
        const QByteArray latin = "Nome\tCidade\r\nJos\xe9\tS\xe3o Paulo\r\nMar\x87o \x80\tBel\xe9m\r\n";
        QTest::newRow("windows-1252") << latin;
        QTest::newRow("utf-8") << QString::fromUtf8("Nome\tCidade\r\nJosé\tSão Paulo\r\nMar‡o €\tBelém\r\n").toUtf8();
        // The byte order mark must not become part of the first field name, and the blank lines at
        // the end must not count as records: the test expects exactly two.
        QTest::newRow("utf-8 with mark, LF, trailing blank lines")
            << QByteArray("\xEF\xBB\xBF") + QString::fromUtf8("Nome\tCidade\nJosé\tSão Paulo\nMar‡o €\tBelém\n\n\n").toUtf8();
    }

    void mergeDataFile()
    {
        QFETCH(QByteArray, bytes);
        const QString file = path(QStringLiteral("dados.txt"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        MergeData data;
        QString error;
        QVERIFY2(MergeData::read(file, &data, &error), qPrintable(error));
        // All rows describe the same table, so one set of checks serves each encoding and line
        // ending.
        QCOMPARE(data.fields, (QStringList{"Nome", "Cidade"}));
        QCOMPARE(data.records.size(), 2);
        QCOMPARE(data.value(0, QStringLiteral("Cidade")), QStringLiteral("São Paulo"));
        QCOMPARE(data.value(1, QStringLiteral("Nome")), QStringLiteral("Mar‡o €"));
        // Records count from 0. An unknown field gives an empty string and not an error, while
        // field names match in any letter case.
        QCOMPARE(data.value(1, QStringLiteral("Bairro")), QString());
        QCOMPARE(data.value(0, QStringLiteral("CIDADE")), QStringLiteral("São Paulo"));
    }

    void mergeDataWrite()
    {
        MergeData data;
        data.fields = {QStringLiteral("Nome"), QStringLiteral("Endereço")};
        // A tab or line break inside a value would split it into a new column or record, so each
        // is written as one blank, with \r\n counting as a single break.
        data.records = {{QStringLiteral("Conceição"), QStringLiteral("Rua\tA\r\nnº 5 – fundos ✓")}};
        const QString file = path(QStringLiteral("saida.txt"));
        QString error;
        QVERIFY2(data.write(file, &error), qPrintable(error));
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The file is written in Windows-1252: the dash becomes 0x96, and the check mark, which
        // that encoding lacks, becomes a question mark. Lines end in \r\n, the last one included.
        QCOMPARE(f.readAll(), QByteArray("Nome\tEndere\xe7o\r\nConcei\xe7\xe3o\tRua A n\xba 5 \x96 fundos ?\r\n"));
    }

    void merge()
    {
        const QString file = path(QStringLiteral("carta.odt"));
        // The template has three paragraphs: one field, two fields in one paragraph, and a field
        // inside a table cell. The count of three matters for the style check further down.
        write(file,
              paragraph(QStringLiteral("Prezado(a) ") + mergeField(QStringLiteral("Nome")) + u',')
                  + paragraph(mergeField(QStringLiteral("Endereço")) + QStringLiteral(" - ")
                              + mergeField(QStringLiteral("Bairro")))
                  + QStringLiteral(R"(<table:table table:name="T"><table:table-column/><table:table-row><table:table-cell>)")
                  + paragraph(QStringLiteral("Doação em ") + mergeField(QStringLiteral("DataDoação")))
                  + QStringLiteral("</table:table-cell></table:table-row></table:table>"));
        MergeData data;
        data.fields = {QStringLiteral("Nome"), QStringLiteral("Endereço"), QStringLiteral("Bairro"),
                       QStringLiteral("DataDoação")};
        // The records differ on purpose: the second has a double blank and an empty Bairro, and
        // the third stops after two of the four values. Missing values print as empty, giving
        // "Travessa - " and "Doação em ".
        data.records = {{QStringLiteral("José Antônio"), QStringLiteral("Rua Ç, 1"),
                         QStringLiteral("Boa Viagem"), QStringLiteral("01/02/2026")},
                        {QStringLiteral("Maria  Inês"), QStringLiteral("Av. Três"), QString(),
                         QStringLiteral("03/04/2026")},
                        {QStringLiteral("Zé"), QStringLiteral("Travessa")}};

        OdtDocument doc;
        QString error;
        QVERIFY2(doc.load(file, &error), qPrintable(error));
        QCOMPARE(doc.mergeFieldNames(), (QStringList{"Nome", "Endereço", "Bairro", "DataDoação"}));
        QVERIFY2(doc.merge(data, &error), qPrintable(error));
        const QString merged = path(QStringLiteral("cartas.odt"));
        QVERIFY(reload(doc, merged));
        QCOMPARE(doc.plainText(),
                 QStringLiteral("Prezado(a) José Antônio,\nRua Ç, 1 - Boa Viagem\nDoação em 01/02/2026\n"
                                "Prezado(a) Maria  Inês,\nAv. Três - \nDoação em 03/04/2026\n"
                                "Prezado(a) Zé,\nTravessa - \nDoação em \n"));
        // Merging turns the fields into plain text, so the saved letters hold no field to merge
        // again.
        QVERIFY(doc.mergeFieldNames().isEmpty());

        // Letters two and three start on a new page: their first paragraph
        // takes a style that breaks before it, made from the original one.
        ZipArchive zip;
        QVERIFY(zip.load(merged));
        QXmlStreamReader xml(zip.file(QStringLiteral("content.xml")));
        QStringList breaking;
        QStringList firstStyles;
        QString style;
        // Walks the raw XML once, noting the most recent style derived from Standard, the styles
        // that break before a page, and the style of each paragraph in order.
        while (!xml.atEnd()) {
            xml.readNext();
            if (!xml.isStartElement())
                continue;
            if (xml.name() == QLatin1String("style")) {
                // A style's properties are nested inside it, so the name kept here is still the
                // enclosing style when paragraph-properties arrives. It is cleared for other
                // parents, so a break style not derived from Standard would show up as an empty
                // name.
                style = xml.attributes().value(QStringLiteral("style:name")).toString();
                if (xml.attributes().value(QStringLiteral("style:parent-style-name")) != QLatin1String("Standard"))
                    style.clear();
            } else if (xml.name() == QLatin1String("paragraph-properties")
                       && xml.attributes().value(QStringLiteral("fo:break-before")) == QLatin1String("page")) {
                breaking.append(style);
            } else if (xml.name() == QLatin1String("p")) {
                firstStyles.append(xml.attributes().value(QStringLiteral("text:style-name")).toString());
            }
        }
        // Letters two and three share a single break style; one style per letter would make the
        // file grow with the number of records.
        QCOMPARE(breaking.size(), 1);
        QVERIFY(!breaking.first().isEmpty());
        // Three letters of three paragraphs make nine entries, and the break style belongs at the
        // fourth and seventh. The first letter has none, which avoids a blank page at the front.
        QCOMPARE(firstStyles, (QStringList{"Standard", "Standard", "Standard", breaking.first(), "Standard",
                                           "Standard", breaking.first(), "Standard", "Standard"}));

        MergeData empty;
        empty.fields = data.fields;
        // The document now holds finished letters, so the template is loaded afresh before merging
        // without records. That must fail with a message instead of giving an empty document.
        QVERIFY(doc.load(file));
        QVERIFY(!doc.merge(empty, &error));
        QVERIFY(!error.isEmpty());
    }

    /** A merged value cut inside a character (half a surrogate pair) or
     *  holding a control character is written as U+FFFD: the saved letters
     *  stay readable. */
    void valorQueXmlNaoComporta_data()
    {
        QTest::addColumn<QString>("valor");
        QTest::addColumn<QString>("lido");
        const QString r(QChar::ReplacementCharacter);
        // U+D83D and U+DE00 are the two halves of U+1F600 in UTF-16. Alone, either one has no
        // valid UTF-8 form; together, as in the third row, they must pass unchanged.
        QTest::newRow("high half alone") << QString(QChar(0xD83D)) + QStringLiteral("Ana") << r + QStringLiteral("Ana");
        QTest::newRow("low half alone") << QStringLiteral("Ana") + QChar(0xDE00) << QStringLiteral("Ana") + r;
        QTest::newRow("whole pair") << QStringLiteral("Ana ") + QString::fromUcs4(U"\U0001F600")
                                    << QStringLiteral("Ana ") + QString::fromUcs4(U"\U0001F600");
        // XML 1.0 does not allow U+0001 even as a character reference, so escaping is no way out.
        // One character is replaced by one, and the text around it stays.
        QTest::newRow("control character") << QStringLiteral("A") + QChar(0x01) + QStringLiteral("na")
                                           << QStringLiteral("A") + r + QStringLiteral("na");
    }

    void valorQueXmlNaoComporta()
    {
        QFETCH(QString, valor);
        const QString file = path(QStringLiteral("surrogate.odt"));
        write(file, paragraph(mergeField(QStringLiteral("Nome"))));
        MergeData data;
        data.fields = {QStringLiteral("Nome")};
        data.records = {{valor}};
        OdtDocument doc;
        QString error;
        QVERIFY2(doc.load(file, &error), qPrintable(error));
        QVERIFY2(doc.merge(data, &error), qPrintable(error));
        // Reloading is the real check here: a bad character written as it is would make the saved
        // content unreadable to an XML parser.
        QVERIFY(reload(doc, path(QStringLiteral("surrogate-cartas.odt"))));
        QFETCH(QString, lido);
        QCOMPARE(doc.plainText(), lido + QLatin1Char('\n'));
    }

    /** A node's place among its siblings stays right while nodes are put in
     *  and taken out around it, and the walk in document order still visits
     *  every node once. */
    void caminhoDepoisDeEdicoes()
    {
        // Each p holds exactly one s, so a full walk meets two nodes per child of the root: 400
        // for the 200 made here.
        QByteArray xml = "<r>";
        for (int i = 0; i < 200; ++i)
            xml += "<p><s/></p>";
        xml += "</r>";
        XmlTree tree;
        QString error;
        QVERIFY2(tree.parse(xml, &error), qPrintable(error));
        XmlNode *raiz = tree.root();
        // Returns true when every child reports its real position and the walk from the first
        // child meets twice as many nodes as there are children. A skipped or repeated node
        // changes that number.
        const auto confere = [raiz] {
            const auto &filhos = raiz->children();
            for (size_t i = 0; i < filhos.size(); ++i)
                if (filhos[i]->indexInParent() != int(i))
                    return false;
            int visitados = 0;
            for (const XmlNode *n = raiz->firstChild(); n; n = n->next())
                ++visitados;
            return visitados == int(filhos.size()) * 2;
        };
        // Run before the edits too, so that any position remembered from this first pass would be
        // caught if it went stale in the second.
        QVERIFY(confere());
        // The new p gets its own s, which keeps the two-nodes-per-child rule that confere counts
        // on.
        raiz->insertChild(0, raiz->createElement(QString(), QStringLiteral("p"), QString()))
            ->appendChild(raiz->createElement(QString(), QStringLiteral("s"), QString()));
        // Goes from 201 children back to 200, then moves one node: taking it out leaves 199 and
        // inserting it makes 200 again. The edits fall at the front, in the middle and across a
        // range, so positions shift in both directions.
        raiz->children()[100]->take();
        raiz->insertChild(150, raiz->children()[10]->take());
        QVERIFY(confere());
        QCOMPARE(int(raiz->children().size()), 200);
    }

    /** A letter with what a real one carries (declarations, a table, a
     *  list, a section, ids, a style of its own) merged with values holding
     *  tabs, line breaks and runs of blanks: the merged content is, byte for
     *  byte, the one this letter has always produced. */
    void mergedContentUnchanged()
    {
        const QString file = path(QStringLiteral("completa.odt"));
        write(file,
              paragraph(QStringLiteral(R"(<text:bookmark text:name="topo"/>Prezado(a) )") + mergeField(QStringLiteral("Nome"))
                            + u',',
                        QStringLiteral("Corpo"))
                  + QStringLiteral(R"(<text:p text:style-name="Standard" xml:id="p1">)") + mergeField(QStringLiteral("Endereço"))
                  + QStringLiteral(" - ") + mergeField(QStringLiteral("Bairro")) + QStringLiteral("</text:p>")
                  + QStringLiteral(R"(<table:table table:name="T"><table:table-column/><table:table-row><table:table-cell>)")
                  + paragraph(QStringLiteral("Doação em ") + mergeField(QStringLiteral("DataDoação")))
                  + QStringLiteral("</table:table-cell></table:table-row></table:table>"
                                   "<text:list><text:list-item>")
                  + paragraph(mergeField(QStringLiteral("Cidade")) + QStringLiteral(R"(<text:database-next text:condition=""/>)"))
                  + QStringLiteral(R"(</text:list-item></text:list><text:section text:name="S">)")
                  + paragraph(QStringLiteral("Atenciosamente, ") + mergeField(QStringLiteral("nome")))
                  + QStringLiteral("</text:section>"),
              QStringLiteral(R"(<style:style style:name="Corpo" style:family="paragraph" )"
                             R"(style:parent-style-name="Standard"><style:text-properties fo:color="#000000"/></style:style>)"));
        MergeData data;
        data.fields = {QStringLiteral("Nome"), QStringLiteral("Endereço"), QStringLiteral("Bairro"),
                       QStringLiteral("DataDoação"), QStringLiteral("Cidade")};
        // Seven complete records, with dates from 01/02/2026 to 07/02/2026. The values carry
        // double and leading blanks, a line break, a tab, and the characters < and &, which have
        // to be escaped in XML.
        for (int r = 0; r < 7; ++r)
            data.records.append({QStringLiteral("Doador  %1").arg(r), QStringLiteral("Rua %1\nFundos\tcasa").arg(r),
                                 QStringLiteral("  Bairro <%1> & cia").arg(r), QStringLiteral("0%1/02/2026").arg(r + 1),
                                 QStringLiteral("Recife")});
        // A record with just the first of five values, so empty fields are part of the fixed
        // output too.
        data.records.append({QStringLiteral("Último")});

        OdtDocument doc;
        QString error;
        QVERIFY2(doc.load(file, &error), qPrintable(error));
        QVERIFY2(doc.merge(data, &error), qPrintable(error));
        const QString merged = path(QStringLiteral("completas.odt"));
        QVERIFY2(doc.save(merged, &error), qPrintable(error));
        ZipArchive zip;
        QVERIFY2(zip.load(merged, &error), qPrintable(error));
        QFile expected(TestEnv::sourceDir() + QStringLiteral("/tests/platform/data/cartas-content.xml"));
        QVERIFY(expected.open(QIODevice::ReadOnly));
        // Compares bytes and not meaning, so a change in attribute order, style naming or escaping
        // fails here even if the document still looks the same. The reference file has to change
        // along with any intended change of output.
        QCOMPARE(zip.file(QStringLiteral("content.xml")), expected.readAll());
        // The order is checked as well: mimetype stays first after a merge.
        QCOMPARE(zip.names(), (QStringList{"mimetype", "content.xml", "styles.xml", "META-INF/manifest.xml"}));
    }

    /** A call-up run of thousands of letters is made in a child process
     *  allowed little more memory than it holds before merging: the merged
     *  document is written as it is made, not held whole. */
    void mergeManyInBoundedMemory()
    {
        // One hundred paragraphs with a field each, merged with 1500 records, make 150,000
        // paragraphs, enough for an unbounded merge to show against the 64 MB allowance.
        QString body;
        for (int i = 0; i < 100; ++i)
            body += paragraph(QStringLiteral("Parágrafo %1 da carta para ").arg(i) + mergeField(QStringLiteral("Nome"))
                              + QStringLiteral(", com algum texto."));
        const QString file = path(QStringLiteral("longa.odt"));
        write(file, body);
        const int records = 1500;
        MergeData data;
        data.fields = {QStringLiteral("Nome")};
        for (int r = 0; r < records; ++r)
            data.records.append({QStringLiteral("Doador %1").arg(r)});
        const QString merged = path(QStringLiteral("longas.odt"));

        // The template and the records are made before the fork, so the child's starting size
        // already includes them and the limit leaves room for the merge alone. The limit applies
        // to the child, and the test process stays unrestricted.
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            long dataKb = 0;
            QFile status(QStringLiteral("/proc/self/status"));
            if (status.open(QIODevice::ReadOnly)) {
                for (const QByteArray &line : status.readAll().split('\n')) {
                    // The line looks like "VmData:   20000 kB"; skipping the 7-character label and
                    // trimming leaves the number first. If it cannot be read, dataKb stays 0 and
                    // the child gives up below.
                    if (line.startsWith("VmData:"))
                        dataKb = line.mid(7).trimmed().split(' ').first().toLong();
                }
            }
            // Present size plus 64 MB, turned into bytes: 20000 kB gives (20000 + 65536) * 1024 =
            // 87,588,864.
            const rlim_t limit = rlim_t(dataKb + 64 * 1024) * 1024;
            const rlimit cap{limit, limit};
            // Code 3 means that the limit could not be set, as opposed to 1 for a failed merge.
            // _exit is used because returning would let the child run on through the test runner
            // and delete the temporary folder the parent still needs.
            if (dataKb == 0 || setrlimit(RLIMIT_DATA, &cap) != 0)
                _exit(3);
            // Running out ends the child at once, without the test's crash report.
            signal(SIGABRT, SIG_DFL);
            // With the default actions restored, a crash ends the child by signal, which the
            // parent can tell from an ordinary exit.
            signal(SIGSEGV, SIG_DFL);
            OdtDocument doc;
            const bool ok = doc.load(file) && doc.merge(data) && doc.save(merged);
            _exit(ok ? 0 : 1);
        }
        int status = 0;
        // Waits for the child, so the merged file is complete before it is read below.
        QCOMPARE(waitpid(child, &status, 0), child);
        // False when a signal ended the child, as happens when a failed allocation goes uncaught
        // and aborts it.
        QVERIFY2(WIFEXITED(status), "the merge ran out of its memory");
        QCOMPARE(WEXITSTATUS(status), 0);

        // Every letter is there, in the records' order.
        ZipArchive zip;
        QString error;
        QVERIFY2(zip.load(merged, &error), qPrintable(error));
        QXmlStreamReader xml(zip.file(QStringLiteral("content.xml")));
        // Counts paragraphs over the whole file; letter and place in the letter both follow from
        // it. Number 250 is paragraph 50 of Doador 2.
        int line = 0;
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != QLatin1String("p"))
                continue;
            // Reads to the paragraph's end tag, including text inside child elements, so the outer
            // loop goes on after it and does not meet nested parts again.
            const QString l = xml.readElementText(QXmlStreamReader::IncludeChildElements);
            const QString expected = QStringLiteral("Parágrafo %1 da carta para Doador %2, com algum texto.")
                                         .arg(line % 100)
                                         .arg(line / 100);
            if (l != expected)
                QFAIL(qPrintable(QStringLiteral("paragraph %1: %2").arg(line).arg(l)));
            ++line;
        }
        // The loop also stops at malformed XML. This check and the count below separate a complete
        // file from one that was cut short.
        QVERIFY(!xml.hasError());
        QCOMPARE(line, 100 * records);
    }

    void nestedMergeFields_data()
    {
        QTest::addColumn<QString>("letter");
        QTest::addColumn<QString>("text");
        // An element that moves on to the next record. The expected texts show that it prints
        // nothing and does not use up a record: each letter still has its own name.
        const QString next = QStringLiteral(R"(<text:database-next text:table-name="" text:condition=""/>)");
        const QString nome = mergeField(QStringLiteral("Nome"));
        // The outer field is replaced together with its contents, so the name appears once per
        // letter and not twice.
        QTest::newRow("field inside a field")
            << paragraph(QStringLiteral(R"(<text:database-display text:column-name="Nome">)") + nome
                         + QStringLiteral("</text:database-display>!"))
            << "Ana!\nBia!\n";
        // The outer element disappears along with the one inside it, leaving just the name and the
        // full stop.
        QTest::newRow("next record inside next record")
            << paragraph(nome + QStringLiteral(R"(<text:database-next text:condition="">)") + next
                         + QStringLiteral("</text:database-next>."))
            << "Ana.\nBia.\n";
        // The row numbers have no effect on which record a letter gets: the first still prints Ana
        // and the second Bia.
        QTest::newRow("row selection inside row selection")
            << paragraph(QStringLiteral(R"(<text:database-row-select text:row-number="1">)"
                                        R"(<text:database-row-select text:row-number="2"/></text:database-row-select>)")
                         + nome)
            << "Ana\nBia\n";
        // The field inside the next-record element goes with it, so just the second nome prints:
        // "Oi Ana" and not "Oi AnaAna".
        QTest::newRow("field inside next record")
            << paragraph(QStringLiteral(R"(Oi <text:database-next text:condition="">)") + nome
                         + QStringLiteral("</text:database-next>") + nome)
            << "Oi Ana\nOi Bia\n";
        QTest::newRow("field inside row selection")
            << paragraph(QStringLiteral(R"(<text:database-row-select text:row-number="1">)") + nome
                         + QStringLiteral("</text:database-row-select>") + nome + next)
            << "Ana\nBia\n";
    }

    void nestedMergeFields()
    {
        QFETCH(QString, letter);
        QFETCH(QString, text);
        const QString file = path(QStringLiteral("aninhada.odt"));
        // The rows share the records Ana and Bia, so each template has to give exactly two
        // letters. Removing an outer element must not leave the merge holding a field that was
        // inside it.
        write(file, letter);
        MergeData data;
        data.fields = {QStringLiteral("Nome")};
        data.records = {{QStringLiteral("Ana")}, {QStringLiteral("Bia")}};
        OdtDocument doc;
        QString error;
        QVERIFY2(doc.load(file, &error), qPrintable(error));
        QVERIFY2(doc.merge(data, &error), qPrintable(error));
        QVERIFY(reload(doc, path(QStringLiteral("aninhadas.odt"))));
        QCOMPARE(doc.plainText(), text);
    }

    void macroForms_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<Files>("files");
        const QByteArray library = "<library/>";
        // The content of an embedded object, with its own load event. Its scripts section is
        // separate from the main document's, so cleaning the main content.xml alone would leave it
        // in place.
        const QByteArray events =
            QByteArray("<office:document-content xmlns:office='urn:oasis:names:tc:opendocument:xmlns:office:1.0' "
                       "xmlns:xlink='http://www.w3.org/1999/xlink' "
                       "xmlns:script='urn:oasis:names:tc:opendocument:xmlns:script:1.0'>"
                       "<office:scripts><office:event-listeners><script:event-listener "
                       "script:event-name='dom:load' xlink:href='")
            + scriptUrl + "'/></office:event-listeners></office:scripts><office:body/></office:document-content>";
        // Every row's body reads as "Texto", which lets the test compare one plain text for all of
        // them.
        const QString plain = paragraph(QStringLiteral("Texto"));
        QTest::newRow("basic folder in lower case")
            << plain << Files{{"basic/Standard/Module1.xml", module}, {"basic/script-lc.xml", library}};
        QTest::newRow("Basic under an embedded object")
            << plain << Files{{"Object 1/Basic/Standard/Module1.xml", module}};
        QTest::newRow("events of an embedded object")
            << plain << Files{{"Object 1/content.xml", events}};
        QByteArray deep = events;
        // Adds 300 nested elements while keeping the load event. As the row's name says, this is
        // too deep to read, yet the event must still be detected and be gone from the saved
        // package.
        deep.replace("<office:body/>", "<office:body>" + QByteArray("<a>").repeated(300)
                                           + QByteArray("</a>").repeated(300) + "</office:body>");
        QTest::newRow("events of an embedded object too deep to read")
            << plain << Files{{"Object 1/content.xml", deep}};
        // Blanks and a tab before the scheme would defeat a plain test of how the address begins.
        QTest::newRow("script link after blanks")
            << paragraph(QStringLiteral("<text:a xlink:href=' \t%1'>Texto</text:a>").arg(QLatin1String(scriptUrl)))
            << Files{};
        // The script address sits on an area of an image and not on a text link. The frame adds
        // nothing to the plain text, so "Texto" alone is expected.
        QTest::newRow("image map area")
            << paragraph(QStringLiteral(
                   "Texto<draw:frame draw:name='f' text:anchor-type='as-char' svg:width='1cm' svg:height='1cm'>"
                   "<draw:image xlink:href='Pictures/x.png'/><draw:image-map><draw:area-rectangle "
                   "svg:x='0cm' svg:y='0cm' svg:width='1cm' svg:height='1cm' xlink:href='%1'/>"
                   "</draw:image-map></draw:frame>").arg(QLatin1String(scriptUrl)))
            << Files{};
        // The binding is in the package's configuration and not in any document content, so it is
        // found just by looking at the other entries.
        QTest::newRow("key binding")
            << plain
            << Files{
                   {"Configurations2/accelerator/current.xml",
                    QByteArray("<accel:acceleratorlist xmlns:accel='http://openoffice.org/2001/accel' "
                               "xmlns:xlink='http://www.w3.org/1999/xlink'><accel:item accel:code='KEY_F5' "
                               "xlink:href='") + scriptUrl + "'/></accel:acceleratorlist>"}};
    }

    void macroForms()
    {
        QFETCH(QString, body);
        QFETCH(Files, files);
        const QString file = path(QStringLiteral("forma.odt"));
        write(file, body, {}, files);
        OdtDocument doc;
        QString error;
        QVERIFY2(doc.load(file, &error), qPrintable(error));
        // Checked before removal, so a row cannot pass merely because its macro went unnoticed.
        QVERIFY(doc.hasMacros());
        doc.removeMacros();
        const QString cleaned = path(QStringLiteral("forma-limpa.odt"));
        QVERIFY(reload(doc, cleaned));
        QVERIFY(!doc.hasMacros());
        QCOMPARE(doc.plainText(), QStringLiteral("Texto\n"));

        ZipArchive zip;
        QVERIFY(zip.load(cleaned));
        for (const QString &name : zip.names()) {
            // Searches anywhere in the name and in either case, which covers both basic/Standard
            // and Object 1/Basic.
            QVERIFY2(!name.contains(QLatin1String("basic/"), Qt::CaseInsensitive), qPrintable(name));
            QVERIFY2(!name.startsWith(QLatin1String("Configurations2/")), qPrintable(name));
            // Looks into the bytes of every remaining entry, so a script address left in an
            // embedded object is caught too.
            QVERIFY2(!zip.file(name).contains("vnd.sun.star.script"), qPrintable(name));
        }
        const QByteArray manifest = zip.file(QStringLiteral("META-INF/manifest.xml"));
        // Leaving out the first letter matches both Basic/ and basic/ in a case-sensitive search.
        // Entries taken out of the package must also leave its manifest, which would otherwise
        // list files that are not there.
        QVERIFY(!manifest.contains("asic/") && !manifest.contains("Configurations2"));
    }

    void macrosRemoved()
    {
        const QString file = path(QStringLiteral("macro.odt"));
        // One template holds a Basic library, a load event and a script link at once, next to a
        // web link and a form field that must outlive the cleaning.
        write(file,
              paragraph(QString::fromLatin1(links)
                        + formField(QStringLiteral("Nome"))),
              {},
              {{QStringLiteral("Basic/Standard/Module1.xml"), module},
               {QStringLiteral("Basic/script-lc.xml"), "<library/>"}},
              QString::fromLatin1(loadMacro));
        OdtDocument doc;
        QString error;
        QVERIFY2(doc.load(file, &error), qPrintable(error));
        QVERIFY(doc.hasMacros());
        doc.removeMacros();
        QVERIFY(reload(doc, path(QStringLiteral("sem-macro.odt"))));
        QVERIFY(!doc.hasMacros());
        // The script link loses its address but keeps its text, "Clique", so the reader sees the
        // same sentence as before.
        QCOMPARE(doc.plainText(), QStringLiteral("Clique site XXXXX\n"));
        QCOMPARE(doc.formFieldNames(), QStringList{"Nome"});

        ZipArchive zip;
        QVERIFY(zip.load(path(QStringLiteral("sem-macro.odt"))));
        for (const QString &name : zip.names())
            QVERIFY2(!name.startsWith(QLatin1String("Basic/")), qPrintable(name));
        const QByteArray manifest = zip.file(QStringLiteral("META-INF/manifest.xml"));
        QVERIFY(!manifest.contains("Basic/"));
        // The manifest must be trimmed and not dropped: the ordinary entries stay listed.
        QVERIFY(manifest.contains("content.xml"));
        const QByteArray content = zip.file(QStringLiteral("content.xml"));
        QVERIFY(!content.contains("vnd.sun.star.script"));
        // Shows that removal goes by the kind of address and does not strip links in general.
        QVERIFY(content.contains("https://exemplo.org/"));
    }

    void notADocument()
    {
        const QString file = path(QStringLiteral("texto.odt"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Plain text under an .odt name: the contents decide, not the extension.
        f.write("isto não é um documento");
        f.close();
        OdtDocument doc;
        QString error;
        QVERIFY(!doc.load(file, &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!doc.load(path(QStringLiteral("nao-existe.odt")), &error));
        // The message has to name the file, so that a user can tell a missing template from a
        // damaged one.
        QVERIFY(error.contains(QStringLiteral("nao-existe.odt")));
    }
};

// Runs the tests on a core application object without a window system, so no display is needed.
// The moc file is included at the end because the Q_OBJECT class is defined in this source file
// and not in a header.
QTEST_GUILESS_MAIN(tst_OdtDocument)
#include "tst_OdtDocument.moc"
