/*
 * Drives the report engine from outside: a test loads a layout, hands it records built in memory,
 * renders it, and judges the text, word boxes, page count or pixels that come out. Loading comes
 * first and data second; texts, formulas, hooks and subreport records have to be set before the
 * render that should show them. PDFs go to one temporary folder held by the test object and are
 * read back with the external programs pdftotext and pdfinfo, while barcodes are decoded from an
 * image by zbarimg, so these must be installed. Several tests take a set of records for table 1
 * and another for table 2 of the layout.
 */
#include "controls/CodeBar128Nox.h"
#include "platform/report/Report.h"
#include "tests/support/TestEnv.h"

#include <QBuffer>
#include <QDir>
#include <QPrinter>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

/** The report engine: shipped and fetched layouts filled by position from
 *  program-built record sets, rendered to PDF and images and read back. */
class tst_Report : public QObject
{
    Q_OBJECT
private:
    // Shared by the tests and deleted with its contents when the test object goes. File names are
    // reused within it, for example by the rows of one data-driven test, so a PDF must be read
    // before the next render under the same name.
    QTemporaryDir mDir;

    // Builds a record set in memory, one inner list per record, with values matched to the columns
    // by position. A row may be shorter than the field list, and its remaining columns are then
    // not assigned; it must not be longer, as each index is passed straight to setValue.
    static RecordsetPtr makeSet(const QList<FieldDef> &fields, const QList<QVariantList> &rows)
    {
        RecordsetPtr rs = Recordset::create(fields);
        for (const QVariantList &row : rows) {
            // AddNew opens the record and Update closes it, so the values have to be set between
            // the two.
            rs->AddNew();
            for (int i = 0; i < row.size(); ++i)
                rs->setValue(i, row[i]);
            rs->Update();
        }
        return rs;
    }

    // Makes plain text columns named by prefix and a number from 1: a count of 3 gives C1, C2, C3.
    // The names mean nothing to the layouts, which take their values by position. Numbers and
    // dates put in such columns reach the engine through a text column.
    static QList<FieldDef> textFields(int count, const QString &prefix = QStringLiteral("C"))
    {
        QList<FieldDef> f;
        for (int i = 0; i < count; ++i)
            f << FieldDef{prefix + QString::number(i + 1), FieldTypes::adVarChar, 0};
        return f;
    }

    // Renders the report to a file in the temporary folder and returns its path. A failed export
    // is logged with the engine's reason but still returns the path, so the failure surfaces in
    // whatever the caller checks in the PDF.
    QString pdf(Report &r, const QString &name)
    {
        const QString path = mDir.filePath(name + QStringLiteral(".pdf"));
        if (!r.exportPdf(path))
            qWarning() << r.errorString();
        return path;
    }

    // With layout set, pdftotext keeps the columns of the page, so the cells of one printed line
    // stay on one line of text. Without it the text comes in reading order, which suits a search
    // that ignores spacing. Pages are separated by form feeds, which some tests split on.
    static QString pdfText(const QString &path, bool layout = true)
    {
        QString out;
        QStringList args;
        if (layout)
            args << QStringLiteral("-layout");
        // The dash as output name sends the text to standard output, where the test picks it up,
        // instead of a file beside the PDF.
        args << path << QStringLiteral("-");
        TestEnv::run(QStringLiteral("pdftotext"), args, &out);
        return out;
    }

    struct PdfWord
    {
        QString text;
        QRectF box; // in points
    };
    /** The words of a PDF with their boxes (pdftotext -bbox); pdftotext's exit code. */
    static int pdfWords(const QString &path, QList<PdfWord> *words)
    {
        QString html;
        // The exit code goes back to the caller, who compares it with 0; an empty word list alone
        // would not tell a failed program from a blank page.
        const int code =
            TestEnv::run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")}, &html);
        // Captures 1 to 4 are the left, top, right and bottom edges and capture 5 the word. The
        // word is taken as it stands in the markup, so a character such as an ampersand stays
        // escaped and would not compare equal to plain text.
        static const QRegularExpression word(QStringLiteral(
            "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
        for (auto it = word.globalMatch(html); it.hasNext();) {
            // The two corners are the top left and bottom right one, measured from the top left of
            // the page with y growing downwards, the same direction in which the layout places its
            // elements.
            const auto m = it.next();
            *words << PdfWord{m.captured(5), QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                                                    QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()))};
        }
        return code;
    }

    /** The layout's field printing source, or null. */
    static const LayoutElement *fieldOf(const ReportLayout &l, const QString &source)
    {
        // The search goes on after a match, so the last field with this source wins when a layout
        // prints it more than once. The name is compared with its case, and elements of another
        // kind, such as barcodes, are not considered. The pointer leads into the layout and lives
        // no longer than it.
        const LayoutElement *field = nullptr;
        for (const LayoutSection &s : l.sections)
            for (const LayoutElement &e : s.elements)
                if (e.kind == LayoutElement::Field && e.source == source)
                    field = &e;
        return field;
    }

    /** The table an element's source is read from, as the engine binds it. */
    static int tableOf(const ReportLayout &l, const LayoutElement &e)
    {
        // An explicit 2 is final, even when table 1 has a field of the same name.
        if (e.table == 2)
            return 2;
        // A name found in table 1 binds there whether the element says 1 or leaves the table open
        // as 0.
        for (const LayoutField &f : l.table1)
            if (f.name.compare(e.source, Qt::CaseInsensitive) == 0)
                return 1;
        // The name is not in table 1 here: an element that left its table open falls to table 2,
        // one that says 1 stays with table 1.
        return e.table == 0 ? 2 : 1;
    }

    // Counts the pages as pdfinfo reports them, independently of the engine's own count. It
    // returns -1 when there is no page line to read, which no comparison with a real count can
    // match.
    static int pdfPages(const QString &path)
    {
        QString out;
        TestEnv::run(QStringLiteral("pdfinfo"), {path}, &out);
        const auto m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(out);
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    }

    /** Texts appear in this order in text (each after the previous one). */
    static bool inOrder(const QString &text, const QStringList &parts, QString *missing)
    {
        // Each search starts where the last match ended. With the parts "7" and "12" the text "7
        // Primeira 12" passes and "12 7" fails, reporting "12". A short part can be met by any
        // later occurrence, so the longer neighbours in a list are what pin the position down.
        qsizetype from = 0;
        for (const QString &p : parts) {
            const qsizetype at = text.indexOf(p, from);
            // Only a failure writes to missing; it names the first part that could not be found
            // after its predecessors, and the callers print it in their message.
            if (at < 0) {
                *missing = p;
                return false;
            }
            from = at + p.size();
        }
        return true;
    }

private slots:
    // Qt Test runs this before the other test functions and runs none of them if it fails, so the
    // others can write to the folder without checking it.
    void initTestCase() { QVERIFY(mDir.isValid()); }

    // Renders each shipped layout once with a distinct marker in each text field, then looks for
    // the markers of those fields that some element of the layout prints. A field bound to the
    // wrong column or dropped from the page shows up as a missing marker.
    void everyShippedLayoutRendersItsFields()
    {
        // Resources register on the first load, so look the list up after one.
        Report probe;
        QVERIFY2(probe.load(QStringLiteral("crpListagem")), qPrintable(probe.errorString()));
        const QStringList all = QDir(QStringLiteral(":/layouts")).entryList();
        // The exact count guards against a layout missing from the resources, which the loop below
        // could not notice. Adding or removing a layout means changing this number.
        QCOMPARE(all.size(), 44);
        for (const QString &file : all) {
            const QString name = QFileInfo(file).completeBaseName();
            Report r;
            QVERIFY2(r.load(name), qPrintable(r.errorString()));
            const ReportLayout &l = r.layout();
            QVERIFY(!l.table1.isEmpty());
            // Every text field gets a short marker by position: v<table>_<position>.
            auto fill = [](const QList<LayoutField> &fields, int table) {
                QList<FieldDef> defs;
                QVariantList row;
                for (int i = 0; i < fields.size(); ++i) {
                    defs << FieldDef{QStringLiteral("X%1").arg(i), FieldTypes::adVarChar, 0};
                    // Fields of other types stay null, since a marker like v1_3 is neither a
                    // number nor a date. They are therefore not looked for further down either.
                    const bool text = fields[i].type == LayoutField::Text || fields[i].type == LayoutField::Memo;
                    row << (text ? QVariant(QStringLiteral("v%1_%2").arg(table).arg(i + 1)) : QVariant());
                }
                return makeSet(defs, {row});
            };
            // A layout without a second table gets a null record set in its place, not an empty
            // one.
            r.setDataSource(fill(l.table1, 1), l.table2.isEmpty() ? RecordsetPtr() : fill(l.table2, 2));
            // One question in the column order the questions use throughout this class: group
            // number, group title, question number, question text. It is set for each layout
            // without asking whether the layout has a subreport.
            r.setSubreportData(makeSet(textFields(4), {{1, QStringLiteral("Grupo"), 1, QStringLiteral("Pergunta?")}}));
            r.prepare();
            QVERIFY2(r.pageCount() >= 1, qPrintable(name));
            // Taking out the spaces and line breaks joins a marker that was wrapped in a narrow
            // field: "v1_1" and "2" on two lines become "v1_12" again.
            const QString text = pdfText(pdf(r, name), false).simplified().remove(QLatin1Char(' '));
            for (int t = 1; t <= 2; ++t) {
                const QList<LayoutField> &fields = t == 1 ? l.table1 : l.table2;
                for (int i = 0; i < fields.size(); ++i) {
                    if (fields[i].type != LayoutField::Text && fields[i].type != LayoutField::Memo)
                        continue;
                    bool shown = false;
                    // Together with the line that uses it this follows the same binding rule as
                    // tableOf: an explicit table counts, otherwise table 1 is tried by name before
                    // table 2.
                    auto inTable1 = [&](const QString &n) {
                        for (const LayoutField &f : l.table1)
                            if (f.name.compare(n, Qt::CaseInsensitive) == 0)
                                return true;
                        return false;
                    };
                    for (const LayoutSection &s : l.sections)
                        for (const LayoutElement &e : s.elements) {
                            if (e.kind != LayoutElement::Field
                                || e.source.compare(fields[i].name, Qt::CaseInsensitive) != 0)
                                continue;
                            const int table = e.table ? e.table : inTable1(e.source) ? 1 : 2;
                            // One matching element anywhere in the layout is enough. The table has
                            // to agree as well, since both tables may hold a field of the same
                            // name and only one of them is printed by this element.
                            shown |= table == t;
                        }
                    // A layout may declare a field it never prints; its marker cannot be expected
                    // on the page.
                    if (!shown)
                        continue;
                    const QString marker = QStringLiteral("v%1_%2").arg(t).arg(i + 1);
                    QVERIFY2(text.contains(marker), qPrintable(name + QStringLiteral(": ") + fields[i].name));
                }
            }
        }
    }

    // Covers what a caller can set on a plain listing: title, author, and column headings by
    // object name. The order of the checked texts also fixes where they stand: headings before the
    // rows, record count and author after them.
    void listingFillsByPositionWithTexts()
    {
        Report r;
        QVERIFY(r.load(QStringLiteral("crpListagem")));
        // Names differ from the layout's, an extra column is ignored.
        r.setDataSource(makeSet({{QStringLiteral("ID"), FieldTypes::adInteger},
                                 {QStringLiteral("DESCR"), FieldTypes::adVarChar},
                                 {QStringLiteral("SHT"), FieldTypes::adVarChar},
                                 {QStringLiteral("EXTRA"), FieldTypes::adVarChar}},
                                {{7, QStringLiteral("Primeira Linha"), QStringLiteral("S-01"), QStringLiteral("NUNCA")},
                                 {12, QStringLiteral("Segunda Linha"), QStringLiteral("S-02"), QStringLiteral("NUNCA")}}));
        r.setTitle(QStringLiteral("Lista de Agências"));
        r.setAuthor(QStringLiteral("Maria Souza"));
        // The optional last argument sets the width of the object along with its text, and
        // objectWidth gives the same number back. Leaving it out, as on the next line, sets the
        // text alone.
        QVERIFY(r.setTextObject(QStringLiteral("Coluna1"), QStringLiteral("Lote - Fabricante"), 4000));
        QVERIFY(r.setTextObject(QStringLiteral("Coluna2"), QStringLiteral("Cód. Fab.")));
        QCOMPARE(r.objectWidth(QStringLiteral("Coluna1")), 4000);
        // An object name the layout does not know is answered with false rather than passing
        // unnoticed.
        QVERIFY(!r.setTextObject(QStringLiteral("NaoExiste"), QStringLiteral("x")));
        const QString text = pdfText(pdf(r, QStringLiteral("listagem")));
        QString missing;
        QVERIFY2(inOrder(text, {QStringLiteral("Lista de Agências"), QStringLiteral("Lote - Fabricante"),
                                QStringLiteral("Cód. Fab."), QStringLiteral("7"), QStringLiteral("Primeira Linha"),
                                QStringLiteral("S-01"), QStringLiteral("12"), QStringLiteral("Segunda Linha"),
                                QStringLiteral("S-02"), QStringLiteral("Registros: 2"), QStringLiteral("Maria Souza")},
                         &missing), qPrintable(missing + QStringLiteral("\n") + text));
        QVERIFY(!text.contains(QStringLiteral("NUNCA")));
        QCOMPARE(r.Title(), QStringLiteral("Lista de Agências"));

        // Fewer columns fill only the first fields.
        Report two;
        QVERIFY(two.load(QStringLiteral("crpListagem")));
        two.setDataSource(makeSet(textFields(2), {{QStringLiteral("1"), QStringLiteral("Só duas")}}));
        QVERIFY(pdfText(pdf(two, QStringLiteral("two"))).contains(QStringLiteral("Só duas")));
        // The stored title stays when none is set.
        QCOMPARE(two.Title(), QStringLiteral("Listagem"));
    }

    // Each row names a layout field type, a format, a value with the type of its column, and the
    // text expected on paper. The square brackets are the field's prefix and suffix: by including
    // them "[42]" rules out "42,0" or a stray time after a date.
    void valuesConvertToTheFieldType_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("columnType");
        QTest::addColumn<QString>("shown");
        QTest::newRow("number into text") << "text" << "" << QVariant(42) << int(FieldTypes::adDouble) << "[42]";
        QTest::newRow("date into text") << "text" << "" << QVariant(QDate(2024, 3, 5)) << int(FieldTypes::adDBDate) << "[05/03/2024]";
        // An empty text in a number field is no value, so it must not print as 0.
        QTest::newRow("empty into number") << "number" << "" << QVariant(QString()) << int(FieldTypes::adVarChar) << "[]";
        // The pattern is written with a comma for thousands and a point for decimals, but the
        // output follows Portuguese usage: 1234.5 prints as 1.234,50.
        QTest::newRow("number pattern") << "number" << "#,##0.00" << QVariant(1234.5) << int(FieldTypes::adDouble) << "[1.234,50]";
        // The six zeros are places that must be filled, so 42 becomes 000042; the leading # is
        // optional and adds nothing for so small a number.
        QTest::newRow("zero padded") << "number" << "#000000" << QVariant(42) << int(FieldTypes::adDouble) << "[000042]";
        // The value arrives as text with a decimal comma and has to be understood as twelve and a
        // half before the pattern is applied.
        QTest::newRow("decimal text") << "number" << "0.0" << QVariant(QStringLiteral("12,5")) << int(FieldTypes::adVarChar) << "[12,5]";
        QTest::newRow("date") << "date" << "" << QVariant(QDateTime(QDate(2023, 12, 31), QTime(10, 20))) << int(FieldTypes::adDBTimeStamp) << "[31/12/2023]";
        // A month and year make no full date, so the text is printed as it came instead of being
        // dropped or given a day.
        QTest::newRow("month text in a date") << "date" << "" << QVariant(QStringLiteral("3/2010")) << int(FieldTypes::adVarChar) << "[3/2010]";
        QTest::newRow("date-time") << "datetime" << "" << QVariant(QDateTime(QDate(2023, 1, 2), QTime(8, 5))) << int(FieldTypes::adDBTimeStamp) << "[02/01/2023 08:05]";
        QTest::newRow("null date") << "date" << "" << QVariant() << int(FieldTypes::adVarChar) << "[]";
        // Without a format a value shows what its column holds: a time is no
        // date of 1900, a date has no midnight, a date and time keeps both.
        const QDate dia(2026, 12, 15);
        const QTime hora(9, 5);
        QTest::newRow("time into date-time") << "datetime" << "" << QVariant(hora) << int(FieldTypes::adDBTime) << "[09:05]";
        QTest::newRow("date into date-time") << "datetime" << "" << QVariant(dia) << int(FieldTypes::adDBDate) << "[15/12/2026]";
        QTest::newRow("midnight kept") << "datetime" << "" << QVariant(QDateTime(dia, QTime(0, 0))) << int(FieldTypes::adDBTimeStamp) << "[15/12/2026 00:00]";
        QTest::newRow("time into date") << "date" << "" << QVariant(hora) << int(FieldTypes::adDBTime) << "[09:05]";
        QTest::newRow("date into time") << "time" << "" << QVariant(dia) << int(FieldTypes::adDBDate) << "[15/12/2026]";
        QTest::newRow("date-time into time") << "time" << "" << QVariant(QDateTime(dia, hora)) << int(FieldTypes::adDBTimeStamp) << "[09:05]";
        QTest::newRow("time text into date-time") << "datetime" << "" << QVariant(QStringLiteral("09:05")) << int(FieldTypes::adVarChar) << "[09:05]";
        QTest::newRow("date text into date-time") << "datetime" << "" << QVariant(QStringLiteral("15/12/2026")) << int(FieldTypes::adVarChar) << "[15/12/2026]";
        // An explicit format overrides what the column holds: the time 09:05 is in the value, yet
        // only the day is printed, with a two-digit year.
        QTest::newRow("the format rules") << "datetime" << "dd/MM/yy" << QVariant(QDateTime(dia, hora)) << int(FieldTypes::adDBTimeStamp) << "[15/12/26]";
    }

    // Puts a layout with one table field and one detail field together from the type and format of
    // the row, so a failure points at the conversion and not at a shipped layout.
    void valuesConvertToTheFieldType()
    {
        QFETCH(QString, type);
        QFETCH(QString, format);
        QFETCH(QVariant, value);
        QFETCH(int, columnType);
        QFETCH(QString, shown);
        // The field is 120 wide, ample for the longest expected text, so the result is neither cut
        // nor wrapped and can be searched as one string.
        const QByteArray xml = QStringLiteral(
            "<report><table number=\"1\"><field name=\"V\" type=\"%1\" format=\"%2\"/></table>"
            "<section band=\"detail\" height=\"6\"><field x=\"0\" y=\"0\" w=\"120\" h=\"5\" source=\"V\" prefix=\"[\" suffix=\"]\"/>"
            "<text x=\"0\" y=\"0\" w=\"0\" h=\"0\">x</text></section></report>").arg(type, format).toUtf8();
        Report r;
        QVERIFY2(r.loadFromData(xml, QStringLiteral("conv")), qPrintable(r.errorString()));
        r.setDataSource(makeSet({{QStringLiteral("A"), columnType}}, {{value}}));
        const QString text = pdfText(pdf(r, QStringLiteral("conv"))).trimmed();
        // Here "[]" stands for a field that prints nothing at all: without a value the prefix and
        // suffix stay away too, so not even the opening bracket may appear.
        if (shown == QLatin1String("[]"))
            QVERIFY2(!text.contains(QLatin1Char('[')), qPrintable(text));
        else
            QVERIFY2(text.contains(shown), qPrintable(text));
    }

    // Three groups of 40 questions are enough to run over several pages, which puts the group
    // headings, the page heading and the page numbering to work together.
    void groupedLayoutPagesAndHeaders()
    {
        Report r;
        QVERIFY(r.load(QStringLiteral("crpPerguntaTriagem")));
        QList<QVariantList> rows;
        for (int g = 1; g <= 3; ++g)
            for (int q = 1; q <= 40; ++q)
                rows << QVariantList{g, QStringLiteral("Grupo de perguntas %1").arg(g), q,
                                     QStringLiteral("Pergunta %1.%2 do questionário?").arg(g).arg(q)};
        r.setDataSource(makeSet(textFields(4), rows));
        const QString path = pdf(r, QStringLiteral("triagem"));
        const int pages = pdfPages(path);
        QVERIFY(pages >= 3);
        // The engine's own count has to agree with the finished file, as the numbering "Página 1
        // de N" is printed from it.
        QCOMPARE(r.pageCount(), pages);
        const QString text = pdfText(path);
        QString missing;
        // The space after the question number matters: without it "Pergunta 1.1" would already be
        // found in "Pergunta 1.10".
        QVERIFY2(inOrder(text, {QStringLiteral("Perguntas da Triagem"), QStringLiteral("Grupo de perguntas 1"),
                                QStringLiteral("Pergunta 1.1 "), QStringLiteral("Pergunta 1.40 "),
                                QStringLiteral("Grupo de perguntas 2"), QStringLiteral("Pergunta 2.1 "),
                                QStringLiteral("Grupo de perguntas 3"), QStringLiteral("Pergunta 3.40 ")},
                         &missing), qPrintable(missing));
        // A group heading is printed once for its group, not again for each of its questions.
        QCOMPARE(text.count(QStringLiteral("Grupo de perguntas 2")), 1);
        QVERIFY(text.contains(QStringLiteral("Página 1 de %1").arg(pages)));
        // A single arg call fills both places, since QString replaces each occurrence of the
        // lowest numbered marker. With 4 pages this looks for "Página 4 de 4", the last page.
        QVERIFY(text.contains(QStringLiteral("Página %1 de %1").arg(pages)));
        // The page heading comes once per page, so its count equals the number of pages.
        QCOMPARE(text.count(QStringLiteral("Perguntas da Triagem")), pages);
    }

    // Loads a layout from a file path instead of by its shipped name, and renders it twice, once
    // for each value of its formula.
    void fetchedLayoutWithSumsAndFormula()
    {
        const QString fixture = TestEnv::sourceDir() + QStringLiteral("/tests/platform/data/crpEstTipBolsa.rpt");
        // The inner quotes belong to the value: the formula is handed a quoted text literal, not
        // the bare word.
        for (const QString &grouping : {QStringLiteral("'Sim'"), QStringLiteral("'Não'")}) {
            Report r;
            QVERIFY2(r.load(fixture), qPrintable(r.errorString()));
            // Formulas are addressed by number from 1. Number 2 does not exist in this layout and
            // has to be refused instead of being ignored.
            QVERIFY(r.setFormula(1, grouping));
            QVERIFY(!r.setFormula(2, grouping));
            r.setTitle(QStringLiteral("Estatística: TIPO DE BOLSA COLETADA"));
            r.setComment(QStringLiteral("Período de 01/01/2024 a 31/03/2024"));
            // The amounts are chosen to tell the sums apart: 3 and 4 give the subtotal 7 for
            // Dupla, 10 stands alone for Tripla, and the total is 17. The dates come as short
            // text, 1/1/2024, and print as 01/01/2024. The second record set supplies the name of
            // the unit.
            r.setDataSource(makeSet(textFields(3), {{QStringLiteral("Dupla"), QStringLiteral("1/1/2024"), 3},
                                                    {QStringLiteral("Dupla"), QStringLiteral("1/2/2024"), 4},
                                                    {QStringLiteral("Tripla"), QStringLiteral("1/2/2024"), 10}}),
                            makeSet(textFields(1), {{QStringLiteral("Hemocentro Regional")}}));
            const QString text = pdfText(pdf(r, QStringLiteral("est")));
            QString missing;
            QVERIFY2(inOrder(text, {QStringLiteral("Hemocentro Regional"), QStringLiteral("TIPO DE BOLSA COLETADA"),
                                    QStringLiteral("Período de 01/01/2024 a 31/03/2024"), QStringLiteral("Dupla"),
                                    QStringLiteral("01/01/2024"), QStringLiteral("3"), QStringLiteral("Subtotal 7"),
                                    QStringLiteral("Tripla"), QStringLiteral("Subtotal 10"), QStringLiteral("Total 17")},
                             &missing), qPrintable(missing + QStringLiteral("\n") + text));
            // The line about grouping by month depends on the formula alone, so it must appear in
            // the first pass and be absent from the second.
            QCOMPARE(text.contains(QStringLiteral("Resumido por mês")), grouping == QLatin1String("'Sim'"));
        }
    }

    // Each row breaks the layout at another stage: the document itself, a band name, a group that
    // was never declared, a field type, and input that ends in the middle of a closing tag.
    void badLayoutsAreRefused_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::newRow("not xml") << QByteArray("<!DOCTYPE HTML><html>");
        QTest::newRow("unknown band") << QByteArray("<report><section band=\"x\"/></report>");
        QTest::newRow("group band without group") << QByteArray("<report><section band=\"groupHeader\" group=\"1\"/></report>");
        QTest::newRow("unknown type") << QByteArray("<report><table><field name=\"A\" type=\"blob\"/></table></report>");
        QTest::newRow("truncated") << QByteArray("<report><section band=\"detail\"><text>a</te");
    }

    void badLayoutsAreRefused()
    {
        QFETCH(QByteArray, xml);
        Report r;
        // A refused layout must leave a reason behind and make the report unfit for export, so a
        // caller that overlooks the result still gets no file.
        QVERIFY(!r.loadFromData(xml, QStringLiteral("bad")));
        QVERIFY(!r.errorString().isEmpty());
        QVERIFY(!r.exportPdf(mDir.filePath(QStringLiteral("bad.pdf"))));
        Report missing;
        // A name that was never shipped and a path to a file that does not exist are both refused.
        QVERIFY(!missing.load(QStringLiteral("crpNaoExiste")));
        QVERIFY(!missing.load(mDir.filePath(QStringLiteral("nada.rpt"))));
    }

    /** A printed field holds its text in its own box: a long hospital's
     *  name in the transfusion book shrinks to its line rather than print
     *  over the line below or the field beside. */
    void aLongFieldKeepsToItsBox()
    {
        Report r;
        QVERIFY2(r.load(QStringLiteral("crpLivTransfusao")), qPrintable(r.errorString()));
        const ReportLayout &l = r.layout();
        const LayoutElement *field = fieldOf(l, QStringLiteral("HOSPITAL"));
        QVERIFY(field);
        const QString nome = QStringLiteral("HOSPITAL REGIONAL DE URGENCIA E EMERGENCIA DO SERTAO CENTRAL "
                                            "PROFESSOR DOUTOR ANTONIO CARLOS MAGALHAES");
        // The columns are called X0, X1 and so on, so the long name reaches its field purely by
        // standing at the same position as HOSPITAL in the layout. The other fields get short
        // markers, which become the neighbours it must not touch.
        QList<FieldDef> defs;
        QVariantList row;
        for (int i = 0; i < l.table1.size(); ++i) {
            defs << FieldDef{QStringLiteral("X%1").arg(i), FieldTypes::adVarChar, 0};
            row << (l.table1[i].name == QLatin1String("HOSPITAL") ? nome : QStringLiteral("v%1").arg(i + 1));
        }
        r.setDataSource(makeSet(defs, {row}), makeSet({FieldDef{QStringLiteral("R"), FieldTypes::adVarChar, 0}},
                                                      {{QStringLiteral("HEMOCENTRO")}}));
        QList<PdfWord> palavrasNaPagina;
        QCOMPARE(pdfWords(pdf(r, QStringLiteral("hospital")), &palavrasNaPagina), 0);

        // Layout measures are in millimetres and the PDF's in points: 72 / 25.4 is about 2.83
        // points to the millimetre. The tolerance of 0.3 mm, about 0.85 points, absorbs rounding
        // and the difference between a font's box and its ink.
        const double pt = 72.0 / 25.4, slack = 0.3 * pt;
        const QStringList palavras = nome.split(QLatin1Char(' '));
        QList<QRectF> doNome;
        QList<QRectF> outras;
        QRectF legenda;
        for (const auto &[text, w] : palavrasNaPagina) {
            // The printed caption gives the height of the line on the page. The field's own y
            // cannot, as it counts from the top of its section and where the section lands is
            // known only after rendering.
            if (text == QLatin1String("Hospital:"))
                legenda = w;
            // The comparison minds the case, so the caption "Hospital:" falls among the other
            // words and is itself something the name must not cover. A word such as DE printed
            // elsewhere on the page in capitals would count as part of the name.
            if (palavras.contains(text))
                doNome << w;
            else
                outras << w;
        }
        // The name has 14 words, and 14 have to be found: none cut off, broken in two or printed
        // twice.
        QCOMPARE(doNome.size(), palavras.size());
        // A rectangle that was never assigned is invalid, so this stops the test when the caption
        // is not found and the vertical check below has nothing to measure from.
        QVERIFY(legenda.isValid());
        // The field's x counts from the left margin, the PDF's from the edge of the paper, hence
        // the sum.
        const double esquerda = (l.margins.left() + field->x) * pt;
        for (const QRectF &w : doNome) {
            QVERIFY2(w.left() >= esquerda - slack && w.right() <= esquerda + field->w * pt + slack,
                     qPrintable(QStringLiteral("%1..%2 outside its field").arg(w.left()).arg(w.right())));
            QVERIFY2(w.top() >= legenda.top() - slack && w.bottom() <= legenda.top() + field->h * pt + slack,
                     qPrintable(QStringLiteral("%1..%2 below its line").arg(w.top()).arg(w.bottom())));
            // The box is drawn in by the tolerance on each side, so words that merely touch at
            // their edges do not count as overlapping.
            for (const QRectF &o : outras)
                QVERIFY(!w.adjusted(slack, slack, -slack, -slack).intersects(o));
        }
    }

    /** Every text field of every shipped layout given a long value (a
     *  hundred characters, as the longest names and addresses): it prints
     *  from its start, inside its own column, whole or cut with "…" at
     *  its end, never empty. Each word names its field and place. */
    // Every printout with a heading (labels and the donor's card have
    // none) names the unit there: a field of its trade name at the top.
    void everyHeadingNamesTheUnit_data()
    {
        // One row per shipped layout, so that a failure names the layout and the others still run.
        // As in the first test, the resources can be listed only after a load.
        QTest::addColumn<QString>("layout");
        Report probe;
        QVERIFY(probe.load(QStringLiteral("crpListagem")));
        for (const QString &file : QDir(QStringLiteral(":/layouts")).entryList())
            QTest::newRow(qPrintable(QFileInfo(file).completeBaseName())) << QFileInfo(file).completeBaseName();
    }
    // Walks the page and report header sections and notes two things: whether there is a heading
    // at all, and whether a field in one of them prints NOME_FANTASIA. It examines the layout
    // alone, so no data is needed.
    void everyHeadingNamesTheUnit()
    {
        QFETCH(QString, layout);
        Report r;
        QVERIFY2(r.load(layout), qPrintable(r.errorString()));
        const ReportLayout &l = r.layout();
        bool cabecalho = false, unidade = false;
        for (const LayoutSection &s : l.sections) {
            if (s.band != LayoutSection::PageHeader && s.band != LayoutSection::ReportHeader)
                continue;
            // One header section is enough to demand the name, and any one of them may carry it;
            // it need not be in each.
            cabecalho = true;
            for (const LayoutElement &e : s.elements)
                unidade = unidade || (e.kind == LayoutElement::Field
                                      && e.source.compare(QLatin1String("NOME_FANTASIA"), Qt::CaseInsensitive) == 0);
        }
        // Skipping keeps these layouts visible in the results as not applicable, where a plain
        // return would count them as passed.
        if (l.hasLabels || !cabecalho)
            QSKIP("a label, or a printout without a heading");
        QVERIFY2(unidade, qPrintable(layout + QStringLiteral(": a heading without the unit's name")));
    }

    void aLongTextPrintsWholeOrMarked_data()
    {
        QTest::addColumn<QString>("layout");
        Report probe;
        QVERIFY(probe.load(QStringLiteral("crpListagem")));
        for (const QString &file : QDir(QStringLiteral(":/layouts")).entryList())
            QTest::newRow(qPrintable(QFileInfo(file).completeBaseName())) << QFileInfo(file).completeBaseName();
    }

    // Renders the layout once with a long value in each text field, then takes the fields one at a
    // time and collects from the page the words and broken pieces that belong to it. From these it
    // decides whether the beginning was printed and whether anything was lost without a mark.
    void aLongTextPrintsWholeOrMarked()
    {
        QFETCH(QString, layout);
        Report r;
        QVERIFY2(r.load(layout), qPrintable(r.errorString()));
        const ReportLayout &l = r.layout();
        // Each word carries its table, field and place, so it can be traced back wherever it
        // lands. For table 1, field 0 the words run from t1f0w0 to t1f0w13: after 13 of them the
        // text has 93 characters, so one more is added and it ends at 101. The same call later
        // reproduces the value for comparison, so it must depend on nothing but its arguments.
        const auto words = [](int table, int field) {
            QStringList w;
            while (w.join(QLatin1Char(' ')).size() < 100)
                w << QStringLiteral("t%1f%2w%3").arg(table).arg(field).arg(w.size());
            return w;
        };
        auto fill = [&](const QList<LayoutField> &fields, int table) {
            QList<FieldDef> defs;
            QVariantList row;
            for (int i = 0; i < fields.size(); ++i) {
                defs << FieldDef{QStringLiteral("X%1").arg(i), FieldTypes::adVarChar, 0};
                const bool text = fields[i].type == LayoutField::Text || fields[i].type == LayoutField::Memo;
                row << (text ? QVariant(words(table, i).join(QLatin1Char(' '))) : QVariant());
            }
            return makeSet(defs, {row});
        };
        r.setDataSource(fill(l.table1, 1), l.table2.isEmpty() ? RecordsetPtr() : fill(l.table2, 2));
        r.setSubreportData(makeSet(textFields(4), {{1, QStringLiteral("Grupo"), 1, QStringLiteral("Pergunta?")}}));
        QList<PdfWord> onPage;
        QCOMPARE(pdfWords(pdf(r, layout), &onPage), 0);

        // The tolerance is 0.5 mm, about 1.4 points, added to the outer edges of the column below.
        const double pt = 72.0 / 25.4, slack = 0.5 * pt;
        const QChar mark(0x2026);
        for (int t = 1; t <= 2; ++t) {
            const QList<LayoutField> &fields = t == 1 ? l.table1 : l.table2;
            for (int i = 0; i < fields.size(); ++i) {
                if (fields[i].type != LayoutField::Text && fields[i].type != LayoutField::Memo)
                    continue;
                // The columns the field prints in, across the page.
                double left = 1e9, right = -1e9;
                QString suffix;   // a text the layout runs on after the field's (the certificate's sentence)
                for (const LayoutSection &s : l.sections)
                    for (const LayoutElement &e : s.elements)
                        if ((e.kind == LayoutElement::Field || e.kind == LayoutElement::Barcode)
                            && e.source.compare(fields[i].name, Qt::CaseInsensitive) == 0 && tableOf(l, e) == t) {
                            // A field printed by several elements gets the span from the leftmost
                            // edge to the rightmost one. Barcodes count as well, since the text
                            // they print comes from the same source.
                            left = qMin(left, (l.margins.left() + e.x) * pt - slack);
                            right = qMax(right, (l.margins.left() + e.x + e.w) * pt + slack);
                            suffix = e.suffix;
                        }
                // The limits are still at their starting values, so no element prints this field
                // and there is nothing to look for.
                if (left > right)
                    continue;
                const QStringList value = words(t, i);
                const QString all = value.join(QLatin1Char(' '));
                const QString name = layout + QStringLiteral(": ") + fields[i].name;
                // Its words, and the pieces of them in its column: a cut one
                // ends in the mark, a word wider than a narrow column breaks.
                QSet<QString> drawn;
                // The pieces are strung together in the order they stand on the page, without
                // spaces, so that a word broken over two lines closes up again.
                QString pieces;
                bool marked = false;
                // The last word runs into the suffix's first one, as the layout
                // continues the field's text.
                const QString glued = suffix.isEmpty() || suffix.startsWith(QLatin1Char(' '))
                                          ? QString()
                                          : value.last() + suffix.section(QLatin1Char(' '), 0, 0);
                for (const auto &[text, w] : onPage) {
                    // The mark is taken off for comparing and remembered separately, so a
                    // shortened "t1f0w…" can still be recognised as a part of the value.
                    QString bare = text.endsWith(mark) ? text.chopped(1) : text;
                    // With a suffix that begins ", a" the last word prints as "t1f0w13,". It is
                    // put back to the plain word here, or it would be taken for foreign text and
                    // the value would seem incomplete. A suffix starting with a space needs none
                    // of this.
                    if (!glued.isEmpty() && bare == glued)
                        bare = value.last();
                    // A whole word can belong to no other field, so it must lie in the column and
                    // fails the test if it does not. A fragment may occur in other values too, so
                    // it is taken only when its centre is in this column and is passed over
                    // otherwise.
                    if (value.contains(text))
                        QVERIFY2(w.left() >= left && w.right() <= right,
                                 qPrintable(name + QStringLiteral(": ") + text + QStringLiteral(" outside its column")));
                    else if (!(w.center().x() >= left && w.center().x() <= right && !bare.isEmpty() && all.contains(bare)))
                        continue;
                    drawn << bare;
                    pieces += bare;
                    marked |= text.endsWith(mark);
                }
                // A piece counts as the start when the first word begins with it, so "t1f0" is
                // accepted where a narrow column broke "t1f0w0".
                const bool starts = std::any_of(drawn.cbegin(), drawn.cend(),
                                                [&](const QString &d) { return value.first().startsWith(d); });
                QVERIFY2(starts, qPrintable(name + QStringLiteral(" printed without its start")));
                // Searching the joined pieces finds "t1f0w12" even when it was printed as "t1f0w1"
                // and "2". If any word is still missing, the mark has to be there to tell the
                // reader that text was cut.
                const bool whole = std::all_of(value.cbegin(), value.cend(), [&](const QString &w) { return pieces.contains(w); });
                QVERIFY2(whole || marked, qPrintable(name + QStringLiteral(" cut without a mark: ") + pieces));
            }
        }
    }

    /** A label's component name, the longest ones of the seeded register
     *  included: every word inside its field, no other text in it. */
    void labelHoldsTheComponentName_data()
    {
        // Pairs each label layout with each name, 6 by 6, which makes 36 rows named after both.
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("name");
        // The second entry is the source of the field that prints the component's name, which is
        // not called the same in each layout.
        const char *layouts[][2] = {
            {"crpEtiquetaProComponente", "DESCRICAO"}, {"crpEtiquetaBolsa", "COMPONENTE"},
            {"crpEtiquetaBolsaSC", "COMPONENTE"},      {"crpEtiquetaBolsaBeneficiada", "COMPONENTE"},
            {"crpEtiquetaPool", "COMPONENTE"},         {"crpEtiquetaTransfusao", "COMPONENTE"},
        };
        const char *names[] = {"CONCENTRADO DE HEMÁCIAS", "PLASMA FRESCO CONGELADO", "CONCENTRADO DE PLAQUETAS",
                               "PLASMA ISENTO DE CRIOPRECIPITADO", "CÉLULAS PROGENITORAS HEMATOPOÉTICAS",
                               "ALÍQUOTA DE CÉLULAS PROGENITORAS HEMATOPOÉTICAS"};
        // The names hold accented letters, so they are converted explicitly from UTF-8 to the
        // string that will be compared with the words in the PDF.
        for (const auto &l : layouts)
            for (const char *n : names)
                QTest::addRow("%s %s", l[0], n) << l[0] << l[1] << QString::fromUtf8(n);
    }

    // Fills one label, works out where the name's field lies on the page, and sorts the printed
    // words into those of the name, which must be inside, and the rest, which must stay out.
    void labelHoldsTheComponentName()
    {
        QFETCH(QString, layout);
        QFETCH(QString, source);
        QFETCH(QString, name);
        Report r;
        QVERIFY2(r.load(layout), qPrintable(r.errorString()));
        const ReportLayout &l = r.layout();
        const LayoutElement *field = fieldOf(l, source);
        QVERIFY(field);
        // Every other text gets a marker of the size of a short value.
        auto fill = [&](const QList<LayoutField> &fields, int table) {
            QList<FieldDef> defs;
            QVariantList row;
            for (int i = 0; i < fields.size(); ++i) {
                defs << FieldDef{QStringLiteral("X%1").arg(i), FieldTypes::adVarChar, 0};
                const bool text = fields[i].type == LayoutField::Text || fields[i].type == LayoutField::Memo;
                // The name goes to the field whose source the row gives; comparing by name here
                // only picks the position, as the columns themselves are again called X0, X1 and
                // so on.
                row << (fields[i].name == source ? QVariant(name)
                        : text ? QVariant(QStringLiteral("v%1_%2").arg(table).arg(i + 1)) : QVariant());
            }
            return makeSet(defs, {row});
        };
        r.setDataSource(fill(l.table1, 1), l.table2.isEmpty() ? RecordsetPtr() : fill(l.table2, 2));
        QList<PdfWord> onPage;
        QCOMPARE(pdfWords(pdf(r, QStringLiteral("nome")), &onPage), 0);

        // The field on the page in points; the first label sits at the margins.
        const double pt = 72.0 / 25.4, slack = 0.3 * pt;
        // The height can be computed directly here, unlike for a field further down a page of
        // records: the first label begins at the top margin, so margin plus the field's y is its
        // place on the paper.
        const QRectF box((l.margins.left() + field->x) * pt, (l.margins.top() + field->y) * pt, field->w * pt,
                         field->h * pt);
        const QStringList words = name.split(QLatin1Char(' '));
        QStringList inside;
        for (const auto &[text, w] : onPage) {
            // A caption on the label that happens to share a word with the name, such as DE, would
            // be held to the same box.
            if (words.contains(text)) {
                // The box is widened by the tolerance for the name's own words and narrowed by it
                // for the others, so rounding at the edge fails neither check.
                QVERIFY2(box.adjusted(-slack, -slack, slack, slack).contains(w),
                         qPrintable(text + QStringLiteral(" outside its field")));
                inside << text;
            } else {
                QVERIFY2(!box.adjusted(slack, slack, -slack, -slack).intersects(w),
                         qPrintable(text + QStringLiteral(" over the name")));
            }
        }
        // Comparing the lists, not just their sizes, demands each word whole, once, and in reading
        // order. A name wrapped over two lines passes, one that lost its last word does not.
        QCOMPARE(inside, words);
    }

    // Each row gives the layout, the position from 0 of the barcode's column, the number of
    // columns, the text in the barcode font's characters, and the digits a scanner should read
    // from it.
    void barcodeScansBack_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("columns");
        QTest::addColumn<QString>("fontText");
        QTest::addColumn<QString>("number");
        QTest::newRow("set B component") << "crpEtiquetaProComponente" << 5 << 7 << Code128B(QStringLiteral("000042")) << "000042";
        QTest::newRow("set B bag label") << "crpEtiquetaProComponente" << 5 << 7 << Code128B(QStringLiteral("HB2024-0013")) << "HB2024-0013";
        QTest::newRow("set C sample") << "crpEtiquetaColeta" << 2 << 7 << Code128C(QStringLiteral("2024001234")) << "2024001234";
        // Set C codes digits in pairs, so an odd number gets a leading zero: 123 scans as 0123.
        QTest::newRow("set C odd") << "crpEtiquetaColeta" << 2 << 7 << Code128C(QStringLiteral("123")) << "0123";
        QTest::newRow("set C check 0 as 128") << "crpEtiquetaColeta" << 2 << 7 << Code128C(QStringLiteral("0000")) << "0000";
        // The same font text written with its cp1252 codes as Latin-1 characters.
        QString latin1 = Code128C(QStringLiteral("9512"));
        // These are the characters that cp1252 keeps between 128 and 159 and Unicode elsewhere;
        // the euro sign, for instance, is U+20AC but byte 128. The list covers what this number
        // may need, so another number could call for further characters.
        latin1.replace(QChar(0x203A), QChar(155)).replace(QChar(0x2018), QChar(145)).replace(QChar(0x0153), QChar(156));
        latin1.replace(QChar(0x2019), QChar(146)).replace(QChar(0x201C), QChar(147)).replace(QChar(0x20AC), QChar(128));
        QTest::newRow("set C as code points") << "crpEtiquetaColeta" << 2 << 7 << latin1 << "9512";
    }

    // Checks the bars by decoding them from the rendered image, not by comparing them with an
    // expected pattern, so any drawing that a reader accepts will do.
    void barcodeScansBack()
    {
        QFETCH(QString, layout);
        QFETCH(int, column);
        QFETCH(int, columns);
        QFETCH(QString, fontText);
        QFETCH(QString, number);
        Report r;
        QVERIFY(r.load(layout));
        QVariantList row;
        for (int i = 0; i < columns; ++i)
            row << (i == column ? QVariant(fontText) : QVariant(QStringLiteral("x")));
        r.setDataSource(makeSet(textFields(columns), {row}));
        // The argument is the resolution in dots per inch; thin bars need a fine one to stay
        // distinct in the image. One record gives one label, and so one page.
        const QList<QImage> pages = r.toImages(300);
        QCOMPARE(pages.size(), 1);
        const QString png = mDir.filePath(QStringLiteral("bar.png"));
        QVERIFY(pages.first().save(png));
        QString out;
        // The raw option prints the bare data without the name of the code type. The exit code is
        // 0 only when a code was found, so unreadable bars fail here before any text is compared.
        QCOMPARE(TestEnv::run(QStringLiteral("zbarimg"), {QStringLiteral("-q"), QStringLiteral("--raw"), png}, &out), 0);
        // zbarimg may print a D-Bus complaint before the data.
        QCOMPARE(out.trimmed().split(QLatin1Char('\n')).last(), number);
        // The human-readable line under the bars shows the data too.
        QVERIFY(pdfText(pdf(r, QStringLiteral("bar"))).contains(number));
    }

    // Two labels, one with a picture and one without, show that each record gets a page of its own
    // and that a picture does not carry over to the next one.
    void labelStockOnePagePerLabel()
    {
        Report r;
        QVERIFY(r.load(QStringLiteral("crpEtiquetaDoador")));
        QImage red(40, 20, QImage::Format_RGB32);
        red.fill(Qt::red);
        QByteArray bytes;
        QBuffer buf(&bytes);
        buf.open(QIODevice::WriteOnly);
        // BMP stores the pixels unchanged, so the picture keeps the exact red that is searched for
        // below.
        red.save(&buf, "BMP");
        QList<FieldDef> defs = textFields(6);
        // The picture and the birth date need real column types; the other columns can stay text.
        defs[1].type = FieldTypes::adLongVarBinary;
        defs[4].type = FieldTypes::adDBDate;
        r.setDataSource(makeSet(defs, {{QStringLiteral("Hemocentro"), bytes, QStringLiteral("2024/15"),
                                        QStringLiteral("João da Silva"), QDate(1980, 2, 1), QStringLiteral("M")},
                                       {QStringLiteral("Hemocentro"), QByteArray(), QStringLiteral("2024/16"),
                                        QStringLiteral("Ana Lima"), QDate(1990, 7, 9), QStringLiteral("F")}}));
        const QList<QImage> images = r.toImages(100);
        QCOMPARE(images.size(), 2);
        // The label is 90 mm wide, which at 100 dots per inch is 354.3 and rounds to 354 pixels.
        QCOMPARE(images[0].width(), qRound(90 / 25.4 * 100));
        // Looks for one pixel of pure red. Blended edges do not count, but a filled area leaves
        // enough untouched pixels inside.
        auto hasRed = [](const QImage &img) {
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x)
                    if (img.pixel(x, y) == qRgb(255, 0, 0))
                        return true;
            return false;
        };
        QVERIFY(hasRed(images[0]));
        QVERIFY(!hasRed(images[1]));   // an empty picture draws nothing
        const QString text = pdfText(pdf(r, QStringLiteral("doador")));
        QString missing;
        QVERIFY2(inOrder(text, {QStringLiteral("2024/15"), QStringLiteral("João da Silva"), QStringLiteral("01/02/1980"),
                                QStringLiteral("2024/16"), QStringLiteral("Ana Lima")}, &missing), qPrintable(missing));
    }

    // Lays out seven labels on a sheet that takes two across and three down, so six fill the first
    // page and the seventh opens a second.
    void labelSheetAcrossAndDown()
    {
        // The measures fit an A4 sheet: two labels of 90 with a gap of 5 take 185 between the
        // margins, and three of 80 with two gaps take 250.
        const QByteArray xml =
            "<report page=\"A4\" margins=\"10,10,10,10\"><table><field name=\"N\"/></table>"
            "<labels across=\"2\" down=\"3\" width=\"90\" height=\"80\" hgap=\"5\" vgap=\"5\"/>"
            "<section band=\"detail\" height=\"80\"><field x=\"5\" y=\"5\" w=\"80\" h=\"6\" source=\"N\"/></section>"
            "</report>";
        Report r;
        QVERIFY2(r.loadFromData(xml, QStringLiteral("sheet")), qPrintable(r.errorString()));
        QList<QVariantList> rows;
        for (int i = 1; i <= 7; ++i)
            rows << QVariantList{QStringLiteral("Etiqueta-%1").arg(i)};
        r.setDataSource(makeSet(textFields(1), rows));
        QCOMPARE(r.pageCount(), 2);
        // Each page ends with a form feed, the last one too, so the empty part after it is
        // skipped; otherwise there would seem to be a third page.
        const QStringList pages = pdfText(pdf(r, QStringLiteral("sheet"))).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
        QCOMPARE(pages.size(), 2);
        // Across first: 1 and 2 share a line, 3 and 4 the next.
        const QStringList lines = pages[0].split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.value(0).simplified(), QStringLiteral("Etiqueta-1 Etiqueta-2"));
        QCOMPARE(lines.value(2).simplified(), QStringLiteral("Etiqueta-5 Etiqueta-6"));
        QCOMPARE(pages[1].simplified(), QStringLiteral("Etiqueta-7"));
    }

    // Shows that a hook can change a section for each record: two bags, one without a treatment
    // and one irradiated, must print with different captions for the volume.
    void formatHookAndObjectSettings()
    {
        Report r;
        QVERIFY(r.load(QStringLiteral("crpEtiquetaBolsa")));
        QList<QVariantList> rows;
        for (const QString &benef : {QString(), QStringLiteral("IRRADIADO")}) {
            QVariantList row;
            for (int i = 0; i < r.layout().table1.size(); ++i)
                row << QVariant();
            // The positions count from 0 in table 1 of the layout. Inserting a field ahead of them
            // there shifts these values into the wrong fields.
            row[35] = benef;   // BENEFICIAMENTO
            row[20] = QStringLiteral("J.S.");
            rows << row;
        }
        r.setDataSource(makeSet(textFields(int(r.layout().table1.size())), rows));
        QVERIFY(r.setObjectFontSize(QStringLiteral("fldDoador"), 7));
        QStringList seen;
        // The hook is only stored here and runs during the render further down. It keeps
        // references to local variables, so they have to live until that is done.
        r.setFormatHook(QStringLiteral("Section17"), [&](ReportSectionFormat &f) {
            // The hook reads what the field is about to print for the current record and decides
            // the sizes, caption and width from it.
            const QString watched = f.value(QStringLiteral("fldBeneficiamento"));
            seen << watched;
            f.setFontSize(QStringLiteral("fldBeneficiamento"), watched.size() > 40 ? 8 : 9);
            f.setText(QStringLiteral("txtVolume"), watched.trimmed().isEmpty() ? QStringLiteral("Volume:")
                                                                               : QStringLiteral("Vol.:"));
            f.setWidth(QStringLiteral("fldVolume"), watched.trimmed().isEmpty() ? 760 : 930);
        });
        const QString text = pdfText(pdf(r, QStringLiteral("bolsa")));
        // One entry per record, in record order, proves that the hook ran exactly once for each.
        // An extra formatting pass would add entries and fail here.
        QCOMPARE(seen, (QStringList{QString(), QStringLiteral("IRRADIADO")}));
        QString missing;
        // Finding "Volume:" before "Vol.:" shows that the text set for the first record did not
        // stay in force for the second.
        QVERIFY2(inOrder(text, {QStringLiteral("Volume:"), QStringLiteral("Vol.:"), QStringLiteral("IRRADIADO")},
                         &missing), qPrintable(missing + QStringLiteral("\n") + text));
    }

    // Prints one donation form with 70 questions in its subreport, more than fit on the page, and
    // checks that the main report goes on after them.
    void subreportFollowsTheRecord()
    {
        Report r;
        QVERIFY(r.load(QStringLiteral("crpFichaDoacao")));
        QVariantList row;
        for (int i = 0; i < r.layout().table1.size(); ++i)
            row << QVariant();
        // As in the hook test, these are positions from 0 in the layout's first table, and the
        // remaining values stay null.
        row[13] = QStringLiteral("Carlos Pereira");   // NOME
        row[6] = QStringLiteral("Declaro que as informações são verdadeiras.");
        r.setDataSource(makeSet(textFields(int(row.size())), {row}));
        QList<QVariantList> questions;
        // Questions 1 to 35 belong to the first group and 36 to 70 to the second, so the change of
        // group falls in the middle.
        for (int q = 1; q <= 70; ++q)
            questions << QVariantList{q <= 35 ? 1 : 2, q <= 35 ? QStringLiteral("Saúde geral") : QStringLiteral("Viagens"),
                                      q, QStringLiteral("Questão número %1?").arg(q)};
        r.setSubreportData(makeSet(textFields(4), questions));
        r.setAuthor(QStringLiteral("Recepção"));
        const QString path = pdf(r, QStringLiteral("ficha"));
        QVERIFY(pdfPages(path) >= 2);
        const QString text = pdfText(path);
        QString missing;
        // The question mark separates number 1 from 10 to 19. The signature line comes last in the
        // list: what follows the subreport has to move down below its final question, however long
        // it grows.
        QVERIFY2(inOrder(text, {QStringLiteral("Carlos Pereira"), QStringLiteral("Declaro que"),
                                QStringLiteral("Saúde geral"), QStringLiteral("Questão número 1?"),
                                QStringLiteral("Viagens"), QStringLiteral("Questão número 70?"),
                                QStringLiteral("Assinatura do doador")}, &missing), qPrintable(missing));
    }

    // Prints a listing of two pages twice over, which gives four pages, and reads the order of the
    // copies from the page numbers in the footers.
    void printsCopiesCollatedOrNot()
    {
        for (bool collate : {true, false}) {
            Report r;
            QVERIFY(r.load(QStringLiteral("crpListagem")));
            QList<QVariantList> rows;
            for (int i = 1; i <= 80; ++i)
                rows << QVariantList{i, QStringLiteral("Linha %1").arg(i), QString()};
            r.setDataSource(makeSet(textFields(3), rows));
            // Printing into a PDF file stands in for a real printer, so the copies have to appear
            // as pages of their own to be counted.
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            const QString path = mDir.filePath(QStringLiteral("copies.pdf"));
            printer.setOutputFileName(path);
            QVERIFY(r.print(printer, 2, collate));
            QCOMPARE(pdfPages(path), 4);
            QStringList order;
            // Joins the page number of each sheet: 1212 is one full copy after the other, 1122 is
            // each page repeated. A sheet without its footer would add nothing and shorten the
            // result.
            for (const QString &page : pdfText(path).split(QLatin1Char('\f'), Qt::SkipEmptyParts))
                order << QRegularExpression(QStringLiteral("Página (\\d) de 2")).match(page).captured(1);
            QCOMPARE(order.join(QString()), collate ? QStringLiteral("1212") : QStringLiteral("1122"));
        }
    }

    // Gives the file to print into and the message expected when that fails. The %1 in a message
    // stands for the full path, which is known only once the temporary folder exists.
    void printNotTakenSaysWhatToCheck_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("reason");
        QTest::newRow("folder missing") << "nao-existe/saida.pdf"
                                        << "Não foi possível gravar o arquivo %1. Confira se a pasta existe e se é "
                                           "permitido gravar nela.";
        // What Qt falls back to where no printer is installed.
        QTest::newRow("no printer") << "" << "Nenhuma impressora está disponível. Confira se há uma impressora "
                                            "instalada e escolha-a em Arquivo, Configurar Impressora.";
    }
    // A print that cannot start must return false and leave a message the user can act on. The
    // report itself is in order here, so the failure can come only from the output.
    void printNotTakenSaysWhatToCheck()
    {
        QFETCH(QString, file);
        QFETCH(QString, reason);
        Report r;
        QVERIFY(r.load(QStringLiteral("crpListagem")));
        r.setDataSource(makeSet(textFields(3), {QVariantList{1, QStringLiteral("Linha"), QString()}}));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        // The row with a folder points below the temporary folder at one that is never created;
        // the row without a file passes an empty name on.
        const QString path = file.isEmpty() ? QString() : mDir.filePath(file);
        printer.setOutputFileName(path);
        // Qt prints this warning when painting cannot begin. It has to be announced before the
        // print, and the test fails if the warning does not come, so it also confirms that the
        // failure happened at that point.
        QTest::ignoreMessage(QtWarningMsg, "QPainter::begin(): Returned false");
        QVERIFY(!r.print(printer));
        // Only the message about the file has a place for the path, so the other is compared as it
        // stands.
        QCOMPARE(r.errorString(), reason.contains(QLatin1String("%1")) ? reason.arg(path) : reason);
        // Direct export meets the same missing folder without a printer in between and must
        // explain itself with the same opening words.
        QVERIFY(!r.exportPdf(mDir.filePath(QStringLiteral("nao-existe/direto.pdf"))));
        QVERIFY(r.errorString().startsWith(QStringLiteral("Não foi possível gravar o arquivo ")));
    }
};

// Supplies the main function with the application object that fonts and painting need. The
// generated moc file has to be included after it because the class with Q_OBJECT is declared in
// this source file and not in a header.
QTEST_MAIN(tst_Report)
#include "tst_Report.moc"
