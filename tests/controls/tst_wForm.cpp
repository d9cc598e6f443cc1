/*
 * Runs wForm's fill, print, merge and preview paths against templates built on the spot, then
 * checks the result from outside: the arguments a fake spooler recorded, the text of the PDF it
 * received, or the document handed over for viewing. wForm's process-wide hooks replace message
 * boxes, questions, the clock and the viewer with lambdas that write into the fixture's members,
 * which init resets before each test. Two tests drop those hooks to exercise the program's own
 * behaviour and put them back through a scope guard that calls initTestCase again. The tests share
 * one temporary directory, so file names in it are a contract between the helpers, the fake
 * commands and the checks.
 */
#include "controls/wForm.h"
#include "session/Mensagens.h"
#include "platform/docs/OdtDocument.h"
#include "platform/docs/OfficeSuite.h"
#include "platform/docs/ZipArchive.h"
#include "tests/support/OdtTemplates.h"
#include "tests/support/TestEnv.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QPrintPreviewWidget>
#include <QTimer>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QTest>

using namespace OdtTemplates;

namespace {

// The letters' data file as the letters' run writes it: Windows-1252, CR LF.
const char *const letterData =
    "Nome\tEndere\xe7o\tBairro\tCEP\tCidade\tEstado\tSexo\tDataDoa\xe7\xe3o\tDataEnvio\r\n"
    "Jos\xe9 Ant\xf4nio\tRua das Flores, 10\tBoa Vista\t50000-000\tRecife\tPE\tM\t01/12/2026\t13/12/2026\r\n"
    "Maria In\xeas\tAv. Concei\xe7\xe3o, 5\tCentro\t01000-000\tS\xe3o Paulo\tSP\tF\t02/12/2026\t13/12/2026\r\n"
    "Jo\xe3o\tTravessa \xc1gua\t\t60000-000\tFortaleza\tCE\tM\t03/12/2026\t13/12/2026\r\n";

// Title and text joined by '|', the same form the askYesNo hook records. The bytes are UTF-8, so
// comparisons go through QString::fromUtf8.
const char *const longPrint =
    "Impressão de documento|O sistema está demorando para imprimir o documento! Deseja Cancelar a impressão?";

// Stored in the template as Basic/Standard/Module1.xml, so that the document has a macro to lose
// before it is shown.
const char *const basicModule =
    "<script:module xmlns:script='http://openoffice.org/2000/script' script:name='Module1'>"
    "Sub Main\nShell(\"rm -rf ~\")\nEnd Sub</script:module>";
// Binds the document's load event to Main of Standard.Module1, the module above. The ampersand is
// written as &amp; because the address sits in an XML attribute.
const char *const loadMacro =
    "<office:scripts><office:event-listeners><script:event-listener script:language='ooo:script' "
    "script:event-name='dom:load' xlink:href='vnd.sun.star.script:Standard.Module1.Main?"
    "language=Basic&amp;location=document'/></office:event-listeners></office:scripts>";
// The smallest set of content types a Word package needs: defaults for rels and xml, and an
// override that marks word/document.xml as the main document.
const char *const wordTypes =
    "<?xml version='1.0' encoding='UTF-8' standalone='yes'?>"
    "<Types xmlns='http://schemas.openxmlformats.org/package/2006/content-types'>"
    "<Default Extension='rels' ContentType='application/vnd.openxmlformats-package.relationships+xml'/>"
    "<Default Extension='xml' ContentType='application/xml'/>"
    "<Override PartName='/word/document.xml' ContentType='application/"
    "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml'/></Types>";
// Leads from the package root to word/document.xml; the target has to match the entry name
// wordTemplateConvertsAndShows stores the body under.
const char *const wordRels =
    "<?xml version='1.0' encoding='UTF-8' standalone='yes'?>"
    "<Relationships xmlns='http://schemas.openxmlformats.org/package/2006/relationships'>"
    "<Relationship Id='rId1' Type='http://schemas.openxmlformats.org/officeDocument/2006/"
    "relationships/officeDocument' Target='word/document.xml'/></Relationships>";
// Opens the body that wordTail closes; the paragraphs from wordField go between the two.
const char *const wordHead =
    "<?xml version='1.0' encoding='UTF-8' standalone='yes'?>"
    "<w:document xmlns:w='http://schemas.openxmlformats.org/wordprocessingml/2006/main'><w:body>";
const char *const wordTail = "</w:body></w:document>";

/** A paragraph: a label, then a legacy text form field showing blanks. */
QByteArray wordField(const char *label, const char *name)
{
    // A legacy field is a run sequence: begin (with the name in ffData), the FORMTEXT instruction,
    // separate, the visible result, end. The result holds two en spaces, which filling has to
    // replace rather than extend. The label keeps its trailing blank only through
    // xml:space='preserve', and the expected plain text relies on that blank.
    return QByteArray("<w:p><w:r><w:t xml:space='preserve'>") + label
           + "</w:t></w:r><w:r><w:fldChar w:fldCharType='begin'><w:ffData><w:name w:val='" + name
           + "'/><w:enabled/><w:calcOnExit w:val='0'/><w:textInput/></w:ffData></w:fldChar></w:r>"
             "<w:r><w:instrText xml:space='preserve'> FORMTEXT </w:instrText></w:r>"
             "<w:r><w:fldChar w:fldCharType='separate'/></w:r><w:r><w:t>\xe2\x80\x82\xe2\x80\x82</w:t></w:r>"
             "<w:r><w:fldChar w:fldCharType='end'/></w:r></w:p>";
}

} // namespace

/** Word-processor documents filled by field name and form letters merged,
 *  printed through a stand-in spooler or handed to the user. */
class tst_wForm : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir mDir;
    // Warnings as "title|text", in the order they were raised.
    QStringList mMessages;
    QStringList mQuestions;
    // Answers still to be given, taken from the front; once the list is empty, a question counts
    // as answered No.
    QList<bool> mAnswers;
    // Paths of the copies kept of shown documents; its size also numbers the next copy.
    QStringList mOpened;
    QDateTime mNow;
    // Seconds the fake clock moves at each reading; 0 freezes it.
    int mClockStep = 0;

    QString path(const QString &name) const { return mDir.filePath(name); }
    // The arguments recorded for lp, one per line. An empty list is how the tests see that nothing
    // was sent to the printer.
    QStringList lpArgs() const { return lines(path(QStringLiteral("lp.args"))); }

    static QString pdfText(const QString &pdf, int page)
    {
        QString out;
        // Giving the same number as first and last page limits the output to that page, and "-"
        // sends it to standard output.
        TestEnv::run(QStringLiteral("pdftotext"),
                     {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                      QString::number(page), pdf, QStringLiteral("-")},
                     &out);
        // Line breaks and runs of blanks collapse into single blanks, so the expected texts don't
        // depend on how the PDF lays out its lines.
        return out.simplified();
    }

    // Reads the count from pdfinfo's "Pages:" line. The result is -1 when there is no such line,
    // so a failed run can't pass for an empty document.
    static int pdfPages(const QString &pdf)
    {
        QString out;
        TestEnv::run(QStringLiteral("pdfinfo"), {pdf}, &out);
        for (const QString &line : out.split(u'\n')) {
            if (line.startsWith(QLatin1String("Pages:")))
                return line.mid(6).trimmed().toInt();
        }
        return -1;
    }

    /** The general report: Nome on page 1, Sexo and Registro on page 2. */
    QString writeReport()
    {
        const QString file = path(QStringLiteral("ovd_recepcao_laudo_geral_do_doador.odt"));
        // Only the Sexo paragraph carries the style with the page break; Registro follows it on
        // page 2. Tests that check the field count depend on there being exactly three fields
        // here.
        write(file,
              paragraph(QStringLiteral("Laudo do doador ") + formField(QStringLiteral("Nome")))
                  + paragraph(QStringLiteral("Sexo: ") + formField(QStringLiteral("Sexo")),
                              QStringLiteral("P2"))
                  + paragraph(QStringLiteral("Registro: ") + formField(QStringLiteral("Registro"))),
              pageBreakStyle(QStringLiteral("P2")));
        return file;
    }

    QString writeLetter()
    {
        const QString file = path(QStringLiteral("ovd_recepcao_carta_receber_laudo.odt"));
        // The merge field names must equal the column headings in letterData. Endereço is the
        // telling one: its heading is stored as Windows-1252 and matches only if the data file is
        // decoded that way.
        write(file, paragraph(QStringLiteral("Prezado(a) ") + mergeField(QStringLiteral("Nome")))
                        + paragraph(mergeField(QStringLiteral("Endereço")) + QStringLiteral(", ")
                                    + mergeField(QStringLiteral("Bairro")))
                        + paragraph(mergeField(QStringLiteral("Cidade")) + QStringLiteral("/")
                                    + mergeField(QStringLiteral("Estado")) + QStringLiteral(" em ")
                                    + mergeField(QStringLiteral("DataEnvio"))));
        return file;
    }

    QString writeData()
    {
        const QString file = path(QStringLiteral("ovd_recepcao_carta_receber_laudo.txt"));
        QFile f(file);
        // The bytes are written raw, without text conversion, so the encoding and the CR LF line
        // ends reach the merge unchanged.
        if (f.open(QIODevice::WriteOnly))
            f.write(letterData);
        return file;
    }

private slots:
    // Also called from the scope guards of refusedPrintIsTold and previewShowsThePages to restore
    // the hooks, so it has to stay repeatable.
    void initTestCase()
    {
        installFakeSpooler(mDir.path());
        wForm::Hooks &h = wForm::hooks();
        h.warning = [this](QWidget *, const QString &title, const QString &text) {
            mMessages.append(title + u'|' + text);
        };
        h.askYesNo = [this](QWidget *, const QString &title, const QString &text) {
            mQuestions.append(title + u'|' + text);
            // The emptiness check comes first because takeFirst must not be called on an empty
            // list.
            return !mAnswers.isEmpty() && mAnswers.takeFirst();
        };
        // The clock steps before it answers: set to 10:00:00 with a step of 30, its first reading
        // is 10:00:30.
        h.clock = [this] {
            mNow = mNow.addSecs(mClockStep);
            return mNow;
        };
        // The document shown is gone once the viewer closed: a copy is kept.
        h.openForUser = [this](QWidget *, const QString &, const QString &file, QString *) {
            // The numbering restarts when init clears mOpened, so an earlier test may have left
            // the same name behind. QFile::copy does not overwrite, hence the removal first.
            const QString copy = path(QStringLiteral("shown-%1.odt").arg(mOpened.size()));
            QFile::remove(copy);
            // If the copy fails, the original path is recorded, and a test that opens it later
            // fails on the missing or unreadable file.
            mOpened.append(QFile::copy(file, copy) ? copy : file);
            return true;
        };
        // Waiting takes a millisecond per check in real time, while the fake clock makes it look
        // like half a minute or more.
        h.pollIntervalMs = 1;
    }

    void init()
    {
        mMessages.clear();
        mQuestions.clear();
        mAnswers.clear();
        mOpened.clear();
        mNow = QDateTime(QDate(2026, 12, 13), QTime(10, 0, 30));
        mClockStep = 0;
        setPendingPolls(mDir.path(), 0);
    }

    void cleanupTestCase()
    {
        // The hooks outlive this object and their lambdas capture it, so they must not stay
        // installed after the last test.
        wForm::resetHooks();
    }

    void printsOnePageOfFilledForm()
    {
        // The job stays queued for four checks, 30 s apart from 10:00:30:
        // quiet at 10:01:00 and 10:01:30, the question (answered No) at
        // 10:02:00 and 10:02:30, printed at 10:03:00.
        setPendingPolls(mDir.path(), 4);
        // Replaces the time set by init, so that the first clock reading falls on 10:00:30.
        mNow = QDateTime(QDate(2026, 12, 13), QTime(10, 0, 0));
        mClockStep = 30;
        wForm form;
        form.setDocumento(writeReport());
        form.setImpressora(QStringLiteral("Recepcao"));
        // The values are added in a different order from the fields in the report, which shows
        // that filling goes by name.
        form.Dados().Add(QStringLiteral("Registro"), QStringLiteral("4711"));
        form.Dados().Add(QStringLiteral("Nome"), QStringLiteral("José Antônio"));
        form.Dados().Add(QStringLiteral("Sexo"), QStringLiteral("Masculino"));
        // Prints three copies of page 2, with the check that the number of values equals the
        // number of fields (three and three).
        QVERIFY(form.Imprimir(true, 3, 2, true, true));
        QCOMPARE(mMessages, QStringList());
        // mAnswers is empty, so both questions are answered No and the wait goes on.
        QCOMPARE(mQuestions, (QStringList{QString::fromUtf8(longPrint), QString::fromUtf8(longPrint)}));
        // Five readings of 30 s each from 10:00:00; the check that finds the job gone doesn't
        // advance the clock again.
        QCOMPARE(mNow, QDateTime(QDate(2026, 12, 13), QTime(10, 2, 30)));
        QCOMPARE(lines(path(QStringLiteral("cancel.args"))), QStringList());

        QStringList args = lpArgs();
        QVERIFY(!args.isEmpty());
        // takeLast removes the file name, whose directory isn't known here, and leaves just the
        // options for the exact comparison below.
        QVERIFY2(args.takeLast().endsWith(QLatin1String("/ovd_recepcao_laudo_geral_do_doador.pdf")),
                 qPrintable(lpArgs().join(u' ')));
        QCOMPARE(args, (QStringList{"-d", "Recepcao", "-n", "3", "-o", "collate=true", "-P", "2"}));
        const QString pdf = path(QStringLiteral("printed.pdf"));
        // The PDF still has both pages: page 2 is selected by lp's -P option, not by cutting the
        // document.
        QCOMPARE(pdfPages(pdf), 2);
        QCOMPARE(pdfText(pdf, 1), QStringLiteral("Laudo do doador José Antônio"));
        QCOMPARE(pdfText(pdf, 2), QStringLiteral("Sexo: Masculino Registro: 4711"));
    }

    void fillFails_data()
    {
        QTest::addColumn<QStringList>("pairs");
        QTest::addColumn<bool>("checkCount");
        QTest::addColumn<QString>("message");
        const QString head = QStringLiteral("Impressão de documento|Ocorreu erro ao imprimir o documento!\n");
        // Two values stand against three fields, but with the count check off the unknown name
        // Idade is what gets reported.
        QTest::newRow("value without field")
            << QStringList{"Nome=Ana", "Idade=30"} << false << head + "O campo Idade não existe no documento!";
        // Both names exist in the report, so the count alone, two against three, makes the fill
        // fail.
        QTest::newRow("count differs")
            << QStringList{"Nome=Ana", "Sexo=F"} << true
            << head + "A quantidade de campos no documento não confere com os inseridos!";
        // The %1 stands for a path known only once the temporary directory exists; fillFails puts
        // it in.
        QTest::newRow("missing template") << QStringList{"Nome=Ana"} << false
                                          << head + "O arquivo %1 não existe.";
    }

    void fillFails()
    {
        QFETCH(QStringList, pairs);
        QFETCH(bool, checkCount);
        QFETCH(QString, message);
        wForm form;
        QString file = writeReport();
        // The placeholder also marks the row that needs a missing template, so the report just
        // written is swapped for a path that was never created.
        if (message.contains(QLatin1String("%1"))) {
            file = path(QStringLiteral("nao-existe.doc"));
            message = message.arg(file);
        }
        form.setDocumento(file);
        // Splits at the first '=': "Idade=30" gives the field Idade and the value 30.
        for (const QString &p : pairs)
            form.Dados().Add(p.section(u'=', 0, 0), p.section(u'=', 1));
        QVERIFY(!form.Imprimir(true, 1, 0, true, checkCount));
        QCOMPARE(mMessages, QStringList{message});
        // A failed fill must stop before the spooler and the viewer alike, with just the one
        // message.
        QCOMPARE(lpArgs(), QStringList());
        QCOMPARE(mOpened, QStringList());
    }

    void refusedPrintIsTold()
    {
        // The spooler does not take the job: the program's warning box says
        // what to check, and the print answers false.
        QList<QMessageBox::Icon> icons;
        Mensagens::setHook([&](QMessageBox::Icon icon, const QString &title, const QString &text,
                               QMessageBox::StandardButtons) {
            icons << icon;
            mMessages.append(title + u'|' + text);
            return QMessageBox::Ok;
        });
        // Removes the recording hooks so that the warning takes the program's own route through
        // Mensagens, where the hook above catches it before a box can block the test.
        wForm::resetHooks();
        // A failed QVERIFY returns from the function at once, so the restoring is left to a guard.
        // It is declared after icons and therefore runs before icons is destroyed, while the
        // Mensagens hook still refers to it.
        const auto volta = qScopeGuard([this] {
            Mensagens::setHook({});
            initTestCase();
        });
        wForm form;
        form.setDocumento(writeReport());
        // The fake spooler turns down jobs for this printer name.
        form.setImpressora(QStringLiteral("Recusa"));
        form.Dados().Add(QStringLiteral("Registro"), QStringLiteral("4711"));
        form.Dados().Add(QStringLiteral("Nome"), QStringLiteral("Ana"));
        form.Dados().Add(QStringLiteral("Sexo"), QStringLiteral("Feminino"));
        QVERIFY(!form.Imprimir(true, 1, 0, true, true));
        QCOMPARE(icons, QList<QMessageBox::Icon>{QMessageBox::Warning});
        QCOMPARE(mMessages.size(), 1);
        QVERIFY2(mMessages.first().startsWith(QStringLiteral(
                     "Impressão de documento|Ocorreu erro ao imprimir o documento!\n"
                     "A impressora Recusa não aceitou o documento. Confira se ela está instalada, ligada e "
                     "conectada.")),
                 qPrintable(mMessages.first()));
        QCOMPARE(lines(path(QStringLiteral("printed.pdf"))), QStringList());
        // The command's own words follow, marked as its own.
        QVERIFY2(mMessages.first().endsWith(
                     QStringLiteral("\nResposta do comando lp: lp: The printer or class does not exist.")),
                 qPrintable(mMessages.first()));
    }

    void showsFilledFormWithoutMacros()
    {
        const QString file = path(QStringLiteral("ovd_recepcao_laudo_exames.odt"));
        // The template carries both the module and the load event, so stripping has to deal with
        // an embedded macro and with the hook that starts it.
        write(file, paragraph(QStringLiteral("Exame: ") + formField(QStringLiteral("EXAME"))), {},
              {{QStringLiteral("Basic/Standard/Module1.xml"), QByteArray(basicModule)}},
              QString::fromLatin1(loadMacro));
        {
            wForm form;
            form.setDocumento(file);
            form.Dados().Add(QStringLiteral("EXAME"), QStringLiteral("Hemoglobina"));
            QVERIFY(form.Imprimir(false, 1, 0, true, true));
        }
        QCOMPARE(mMessages, QStringList());
        QCOMPARE(mOpened.size(), 1);
        QVERIFY(QFileInfo::exists(mOpened.first()));
        OdtDocument shown;
        QString error;
        QVERIFY2(shown.load(mOpened.first(), &error), qPrintable(error));
        QCOMPARE(shown.plainText(), QStringLiteral("Exame: Hemoglobina\n"));
        // The text above shows that the field was filled; this shows that neither the filling nor
        // the saving carried the macros along.
        QVERIFY(!shown.hasMacros());
        QFile::remove(mOpened.first());
    }

    void mergePrintsOneLetterPerRecord()
    {
        // The user gives up the long wait: the job is cancelled, nothing is
        // reported as an error, and the answer is false.
        setPendingPolls(mDir.path(), 1000);
        mClockStep = 60;
        // One Yes, used up by the first question, which is why exactly one question is expected.
        mAnswers = {true};
        wForm form;
        form.setDocumento(writeLetter());
        QVERIFY(!form.ImprimeMalaDireta(writeData(), true, 2, true));
        QCOMPARE(mQuestions, QStringList{QString::fromUtf8(longPrint)});
        // The identifier to cancel is the one the fake lp gave the job.
        QCOMPARE(lines(path(QStringLiteral("cancel.args"))), QStringList{"Fila-42"});
        QCOMPARE(mMessages, QStringList());

        QStringList args = lpArgs();
        QVERIFY(!args.isEmpty());
        // Drops the file name. No printer was set and no page chosen, so neither -d nor -P may
        // appear among the rest.
        args.removeLast();
        QCOMPARE(args, (QStringList{"-n", "2", "-o", "collate=true"}));
        const QString pdf = path(QStringLiteral("printed.pdf"));
        // The fake spooler keeps the file although the job was cancelled, so the merged letters
        // can still be examined: one page for each of the three records.
        QCOMPARE(pdfPages(pdf), 3);
        QCOMPARE(pdfText(pdf, 1), QStringLiteral("Prezado(a) José Antônio Rua das Flores, 10, Boa Vista Recife/PE em 13/12/2026"));
        QCOMPARE(pdfText(pdf, 2), QStringLiteral("Prezado(a) Maria Inês Av. Conceição, 5, Centro São Paulo/SP em 13/12/2026"));
        // This record has no Bairro. The line reads "Travessa Água, " with nothing after the
        // comma, and pdfText folds that blank and the line break into one.
        QCOMPARE(pdfText(pdf, 3), QStringLiteral("Prezado(a) João Travessa Água, Fortaleza/CE em 13/12/2026"));
    }

    void mergeShowsLetters()
    {
        wForm form;
        form.setDocumento(writeLetter());
        QVERIFY(form.ImprimeMalaDireta(writeData(), false, 2, true));
        QCOMPARE(mOpened.size(), 1);
        QCOMPARE(lpArgs(), QStringList());
        OdtDocument doc;
        QString error;
        QVERIFY2(doc.load(mOpened.first(), &error), qPrintable(error));
        // Three letters for three records: the copy count of 2 passed to the merge doesn't repeat
        // letters in the shown document.
        QCOMPARE(doc.plainText().count(QStringLiteral("Prezado(a) ")), 3);
        QVERIFY(doc.plainText().contains(QStringLiteral("Prezado(a) Maria Inês\nAv. Conceição, 5, Centro\n")));
        QFile::remove(mOpened.first());

        // The same form is used again with a data file that doesn't exist; the message must name
        // that file.
        QVERIFY(!form.ImprimeMalaDireta(path(QStringLiteral("sem-dados.txt")), false, 2, true));
        QCOMPARE(mMessages.size(), 1);
        QVERIFY2(mMessages.first().startsWith(
                     QStringLiteral("Impressão da mala direta|Ocorreu erro ao imprimir a mala direta!\n")),
                 qPrintable(mMessages.first()));
        QVERIFY(mMessages.first().contains(QStringLiteral("sem-dados.txt")));
    }

    /** A preview shows the merged letters' pages in the program, whatever
     *  the desktop can start: here an office suite without its desktop part,
     *  which converts documents but never shows one. */
    void previewShowsThePages()
    {
        const QString soffice = path(QStringLiteral("bin/soffice"));
        const QString aberto = path(QStringLiteral("aberto.args"));
        const QString verdadeiro = OfficeSuite::program();
        QVERIFY2(!verdadeiro.isEmpty() && verdadeiro != soffice, qPrintable(verdadeiro));
        // The argument list is padded with blanks so that --convert-to matches as a whole word
        // even at either end. Conversions go to the real suite; other calls only append their
        // arguments to aberto.args, which must stay empty.
        TestEnv::writeFile(soffice, "#!/bin/sh\ncase \" $* \" in *' --convert-to '*) exec '"
                                        + verdadeiro.toLocal8Bit() + "' \"$@\";; esac\n"
                                        "printf '%s\\n' \"$@\" >> '" + aberto.toLocal8Bit() + "'\n");
        QVERIFY(QFile::setPermissions(soffice, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        // Brings back the program's own preview in place of the openForUser hook, which would
        // otherwise just copy the file.
        wForm::resetHooks();
        const auto volta = qScopeGuard([this, soffice, aberto] {
            QFile::remove(soffice);
            QFile::remove(aberto);
            initTestCase();
        });
        // Warnings are still recorded, since a real box would be modal and hold up the test.
        wForm::hooks().warning = [this](QWidget *, const QString &title, const QString &text) {
            mMessages.append(title + u'|' + text);
        };

        QWidget janela;
        janela.setWindowTitle(QStringLiteral("Carta para Recebimento de Laudo"));
        QString legenda;
        // Stays -1 if the preview was never found, which differs from a preview without pages.
        int paginas = -1;
        // The viewer is looked for until it shows, then closed.
        QTimer procura;
        // ImprimeMalaDireta doesn't return while its modal preview is open, so the preview has to
        // be inspected and closed from a timer that fires inside its event loop.
        connect(&procura, &QTimer::timeout, this, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            // Another modal window, or a preview not yet built, gives null here, and the next tick
            // tries again.
            auto *visor = modal ? modal->findChild<QPrintPreviewWidget *>() : nullptr;
            if (!visor)
                return;
            // Stopped before closing, so the handler can't run again on a window that is going
            // away.
            procura.stop();
            legenda = modal->windowTitle();
            paginas = visor->pageCount();
            modal->close();
        });
        procura.start(10);
        wForm form(&janela);
        form.setDocumento(writeLetter());
        QVERIFY(form.ImprimeMalaDireta(writeData(), false, 1, true));
        // Needed when no preview appeared: the timer would otherwise still be running with
        // references to these locals.
        procura.stop();
        QCOMPARE(mMessages, QStringList());
        QCOMPARE(paginas, 3);
        // The preview takes its title from the form's parent window, which is never shown itself.
        QCOMPARE(legenda, QStringLiteral("Carta para Recebimento de Laudo"));
        // An empty record shows that the office suite was not asked to display anything.
        QCOMPARE(lines(aberto), QStringList());
        QCOMPARE(lpArgs(), QStringList());
    }

    void wordTemplateConvertsAndShows()
    {
        // A Word template with legacy text form fields, as Word saves them.
        ZipArchive docx;
        // The entries are built by hand, so the test needs no Word file on disk and the field
        // markup stays visible here.
        docx.setFile(QStringLiteral("[Content_Types].xml"), wordTypes);
        docx.setFile(QStringLiteral("_rels/.rels"), wordRels);
        docx.setFile(QStringLiteral("word/document.xml"),
                     QByteArray(wordHead) + wordField("Prezado(a) ", "Nome")
                         + wordField("Doa\xc3\xa7\xc3\xa3o em ", "DataDoa\xc3\xa7\xc3\xa3o") + wordTail);
        const QString file = path(QStringLiteral("ovd_recepcao_carta_enviar_carteira_doacao.docx"));
        QString error;
        QVERIFY2(docx.save(file, &error), qPrintable(error));

        {
            wForm form;
            form.setDocumento(file);
            form.Dados().Add(QStringLiteral("Nome"), QStringLiteral("Conceição Souza"));
            form.Dados().Add(QStringLiteral("DataDoação"), QStringLiteral("13/12/2026"));
            // Two values for two fields, so the count check passes only if both legacy fields
            // survive the conversion.
            QVERIFY(form.Imprimir(false, 1, 0, true, true));
        }
        QCOMPARE(mMessages, QStringList());
        QCOMPARE(lpArgs(), QStringList());
        QCOMPARE(mOpened.size(), 1);
        OdtDocument shown;
        QVERIFY2(shown.load(mOpened.first(), &error), qPrintable(error));
        // The fields are still there by name after filling, including the accented one, whose name
        // is written as UTF-8 in the package.
        QCOMPARE(shown.formFieldNames(), (QStringList{"Nome", "DataDoação"}));
        QCOMPARE(shown.formFieldText(QStringLiteral("Nome")), QStringLiteral("Conceição Souza"));
        QCOMPARE(shown.plainText(), QStringLiteral("Prezado(a) Conceição Souza\nDoação em 13/12/2026\n"));
        QFile::remove(mOpened.first());
    }
};

QTEST_MAIN(tst_wForm)
#include "tst_wForm.moc"
