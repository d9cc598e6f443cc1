/*
 * Drives the report viewer and the three ways a report goes out (preview, print dialog, direct
 * print) through real Qt windows, and checks what the user would see or find on disk. Tests that
 * build a report load it by name, fill it with generated rows, then either show frmRelatorio
 * themselves or call outputReport or frmRelatorio::preview. A modal window blocks the test that
 * opened it, so a ProximoModal callback is set up beforehand to inspect and close it from inside
 * its own event loop. Whatever the callback sees goes into locals of the test, which are checked
 * once the blocking call has returned.
 */
#include "app/MainMod.h"
#include "controls/ReportOutput.h"
#include "controls/frmRelatorio.h"
#include "platform/report/Report.h"
#include "tests/release/FakeFrame.h"
#include "tests/support/CaixasRespondidas.h"
#include "tests/support/ProximoModal.h"
#include "tests/support/TestEnv.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGraphicsView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

/** The report viewer and the output modes of the printing windows. */
class tst_frmRelatorio : public QObject
{
    Q_OBJECT
private:
    // Gives the report a data source of its own, with no database: rows = 3 yields codes 1 to 3
    // named "Agência 1" to "Agência 3". The row count is how the tests steer the number of pages,
    // so changing the layout of a report may call for other counts.
    static void fill(Report &r, int rows)
    {
        // The order of the columns matters, because the loop below sets values by index: 0 is
        // CODIGO, 1 is NOME. CODIGO_SHT is declared but gets no value.
        RecordsetPtr rs = Recordset::create({{QStringLiteral("CODIGO"), FieldTypes::adInteger},
                                             {QStringLiteral("NOME"), FieldTypes::adVarChar},
                                             {QStringLiteral("CODIGO_SHT"), FieldTypes::adVarChar}});
        for (int i = 1; i <= rows; ++i) {
            rs->AddNew();
            rs->setValue(0, i);
            rs->setValue(1, QStringLiteral("Agência %1").arg(i));
            rs->Update();
        }
        r.setDataSource(rs);
    }

    // Holds plain copies of the viewer's state, since the checks run after the modal call has
    // returned and the viewer is closed. If no viewer came up, found stays false and the other
    // values keep their defaults.
    struct Seen
    {
        bool found = false, modal = false, maximised = false, topLevel = false, callerMinimised = false;
        QString title;
        int pages = 0;
    };

    /** Inspects the viewer while it runs modally, then closes it. */
    static std::unique_ptr<ProximoModal> inspectViewer(Seen *seen, QWidget *callerWindow)
    {
        // The callback keeps the two pointers, not copies, so both targets must outlive the
        // returned object. The tests get this by declaring Seen and the caller window before it.
        return std::make_unique<ProximoModal>([seen, callerWindow] {
            auto *viewer = qobject_cast<frmRelatorio *>(QApplication::activeModalWidget());
            if (!viewer)
                return;
            seen->found = true;
            seen->modal = viewer->isModal();
            seen->maximised = viewer->windowState().testFlag(Qt::WindowMaximized);
            // isWindow() alone is also true of a dialog that has a parent, so the missing parent
            // is checked as well.
            seen->topLevel = viewer->isWindow() && !viewer->parentWidget();
            seen->title = viewer->windowTitle();
            seen->pages = viewer->CRViewer1->pageCount();
            // Has to be read here, while the viewer is still open: the caller is restored by the
            // time the tests look at it themselves.
            seen->callerMinimised = callerWindow->isMinimized();
            // Ends the viewer's modal loop, which lets the blocked preview call return to the
            // test.
            viewer->accept();
        });
    }

private slots:
    void previewMinimisesTheCallerAndRestoresIt()
    {
        Report r;
        QVERIFY(r.load(QStringLiteral("crpListagem")));
        // Enough rows to spill over one page, as the check for at least two pages below needs.
        fill(r, 120);
        r.setTitle(QStringLiteral("Lista de Agências"));
        QWidget caller;
        caller.show();
        QVERIFY(QTest::qWaitForWindowExposed(&caller));
        Seen seen;
        const auto inspects = inspectViewer(&seen, &caller);
        QVERIFY(outputReport(r, ReportOutput::Preview, &caller));
        QVERIFY(seen.found);
        QVERIFY(seen.modal);
        QVERIFY(seen.maximised);
        QVERIFY(seen.topLevel);
        QCOMPARE(seen.title, QStringLiteral("Lista de Agências"));
        QCOMPARE(seen.pages, r.pageCount());
        QVERIFY(seen.pages >= 2);
        QVERIFY(seen.callerMinimised);
        QVERIFY(!caller.isMinimized());
    }

    void previewFromAnMdiChildMinimisesItsSubWindow()
    {
        Report r;
        QVERIFY(r.load(QStringLiteral("crpProfissao")));
        fill(r, 3);
        QMdiArea area;
        // Has no delete, because the subwindow made by addSubWindow becomes its parent and area
        // owns them both.
        auto *child = new QWidget;
        QMdiSubWindow *sub = area.addSubWindow(child);
        area.show();
        sub->show();
        Seen seen;
        // Watches the subwindow although preview is given the inner widget: inside an MDI area it
        // is the subwindow that carries the minimised state.
        const auto inspects = inspectViewer(&seen, sub);
        frmRelatorio::preview(r, child);
        QVERIFY(seen.found);
        QVERIFY(seen.callerMinimised);
        QVERIFY(!sub->isMinimized());
        // The stored title is the caption when the caller sets none.
        QCOMPARE(seen.title, r.Title());
    }

    /** The preview opens at its first page, its top in view, whatever size
     *  the window has when shown and whatever size a window manager gives it
     *  later (a maximised window is sized after it shows). */
    void opensAtTheTopOfPageOne_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<QSize>("shown");  // invalid: maximised
        QTest::addColumn<QSize>("later");  // invalid: left as shown
        QTest::newRow("many pages, maximised") << 400 << QSize() << QSize();
        QTest::newRow("many pages, small") << 400 << QSize(500, 380) << QSize();
        QTest::newRow("many pages, tall") << 400 << QSize(900, 1400) << QSize();
        QTest::newRow("many pages, grown after showing") << 400 << QSize(500, 380) << QSize(1300, 1000);
        QTest::newRow("one page, maximised") << 3 << QSize() << QSize();
        QTest::newRow("one page, grown after showing") << 3 << QSize(500, 380) << QSize(1300, 1000);
    }

    void opensAtTheTopOfPageOne()
    {
        QFETCH(int, rows);
        QFETCH(QSize, shown);
        QFETCH(QSize, later);
        Report r;
        QVERIFY(r.load(QStringLiteral("crpListagem")));
        fill(r, rows);
        // As every window calls it: the report first, then the window shown.
        frmRelatorio viewer;
        viewer.MontaRelatorio(r);
        if (shown.isValid()) {
            // The size only counts for a window in its normal state, so a maximised state is
            // cleared before the resize. A default QSize() is -1 by -1, hence invalid, and skips
            // this branch.
            viewer.setWindowState(Qt::WindowNoState);
            viewer.resize(shown);
        }
        viewer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&viewer));
        if (later.isValid()) {
            viewer.resize(later);
            // Lets the resize and what it triggers be handled before the scroll position is read.
            QCoreApplication::processEvents();
        }
        auto *view = viewer.CRViewer1->findChild<QGraphicsView *>();
        QVERIFY(view);
        QCOMPARE(viewer.CRViewer1->pageCount(), r.pageCount());
        QCOMPARE(viewer.CRViewer1->currentPage(), 1);
        // Being on page 1 is not enough, as that page can be current with its top scrolled out of
        // view. The comparison is with the bar's minimum because a graphics view's scroll range
        // need not start at 0.
        QCOMPARE(view->verticalScrollBar()->value(), view->verticalScrollBar()->minimum());
    }

    /** Once the user turns a page, the view stays where he took it. */
    void pageTurnedStaysOnResize()
    {
        Report r;
        QVERIFY(r.load(QStringLiteral("crpListagem")));
        fill(r, 400);
        frmRelatorio viewer;
        viewer.MontaRelatorio(r);
        viewer.setWindowState(Qt::WindowNoState);
        viewer.resize(600, 450);
        viewer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&viewer));
        QAction *proxima = nullptr;
        // The action is found by its caption, so renaming it in the viewer breaks this test at the
        // QVERIFY below.
        for (QAction *a : viewer.findChildren<QAction *>())
            if (a->text() == QStringLiteral("Próxima página"))
                proxima = a;
        QVERIFY(proxima);
        proxima->trigger();
        QCOMPARE(viewer.CRViewer1->currentPage(), 2);
        // The same kind of growth that must keep an untouched preview at page 1 must not pull this
        // one back from page 2.
        viewer.resize(1000, 800);
        QCoreApplication::processEvents();
        QCOMPARE(viewer.CRViewer1->currentPage(), 2);
    }

    void viewerFollowsTheWindowSize()
    {
        Report r;
        QVERIFY(r.load(QStringLiteral("crpListagem")));
        fill(r, 5);
        frmRelatorio viewer;
        viewer.MontaRelatorio(r);
        viewer.setWindowState(Qt::WindowNoState);
        viewer.show();
        for (const QSize &size : {QSize(640, 480), QSize(900, 700)}) {
            viewer.resize(size);
            QCoreApplication::processEvents();
            // QRect::right() is left + width - 1, so a viewer filling a window 640 wide from x = 0
            // ends at 639. The same holds for bottom(): 479 for a height of 480.
            QCOMPARE(viewer.CRViewer1->geometry().right(), viewer.width() - 1);
            QCOMPARE(viewer.CRViewer1->geometry().bottom(), viewer.height() - 1);
            QCOMPARE(viewer.CRViewer1->x(), 0);
        }
    }

    void promptCancelledPrintsNothing()
    {
        Report r;
        QVERIFY(r.load(QStringLiteral("crpListagem")));
        fill(r, 2);
        bool dialogShown = false;
        // Must exist before outputReport is called, since that call does not return until the
        // dialog is closed.
        const ProximoModal aoAbrir([&dialogShown] {
            if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
                dialogShown = true;
                dialog->reject();
            }
        });
        QVERIFY(!outputReport(r, ReportOutput::Prompt, nullptr));
        QVERIFY(dialogShown);
    }

    void directPrintsTheCopies()
    {
        QTemporaryDir dir;
        Report r;
        QVERIFY(r.load(QStringLiteral("crpListagem")));
        fill(r, 3);
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath(QStringLiteral("direct.pdf")));
        // Three rows fit on one page, so three copies make a PDF of 3 pages, which pdfinfo then
        // counts.
        QVERIFY(outputReport(r, ReportOutput::Direct, nullptr, &printer, 3));
        QString info;
        TestEnv::run(QStringLiteral("pdfinfo"), {printer.outputFileName()}, &info);
        // The word boundary keeps a count such as 30 from passing as 3.
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+3\\b"))), qPrintable(info));
    }

    /** A print without a dialog into a file: a file there is replaced only
     *  when the user says so, and where the print went is told. */
    void directPrintToAFile_data()
    {
        QTest::addColumn<bool>("exists");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("printedThere");
        // NoButton means that no question is expected; it turns into an empty list of answers in
        // the test.
        QTest::newRow("new file") << false << int(QMessageBox::NoButton) << true;
        QTest::newRow("file kept") << true << int(QMessageBox::No) << false;
        QTest::newRow("file replaced") << true << int(QMessageBox::Yes) << true;
    }
    void directPrintToAFile()
    {
        QFETCH(bool, exists);
        QFETCH(int, answer);
        QFETCH(bool, printedThere);
        QTemporaryDir dir;
        FakeFrame frame;
        frame.pdf = dir.filePath(QStringLiteral("etiqueta.pdf"));
        frame.guardaArquivo = true;
        if (exists) {
            QFile before(frame.pdf);
            QVERIFY(before.open(QIODevice::WriteOnly));
            // This text does not start with "%PDF", so the first bytes read at the end tell
            // whether the file was replaced or kept.
            before.write("etiqueta do doador");
        }
        Report r;
        QVERIFY(r.load(QStringLiteral("crpListagem")));
        fill(r, 1);
        TestEnv::CaixasRespondidas boxes;
        boxes.captura(answer == QMessageBox::NoButton ? QList<QMessageBox::StandardButton>{}
                                                      : QList<QMessageBox::StandardButton>{QMessageBox::StandardButton(answer)});
        const bool done = outputReport(r, ReportOutput::Direct, nullptr, frame.impressora());
        // Cleared before the first comparison: a failed QCOMPARE leaves the function at once, and
        // the hook would stay set for the tests that follow.
        Mensagens::setHook({});
        QCOMPARE(done, printedThere);
        const QString path = QDir::toNativeSeparators(frame.pdf);
        QCOMPARE(boxes.textos(), exists ? QStringList{QStringLiteral("O arquivo %1 já existe.\nDeseja substituí-lo?").arg(path)}
                                        : QStringList());
        // Only a row with an existing file has a box at index 0; the comparison above has already
        // ended the test if none was shown.
        if (exists)
            QCOMPARE(boxes.caixas[0].botoes, QMessageBox::Yes | QMessageBox::No);
        QFile after(frame.pdf);
        QVERIFY(after.open(QIODevice::ReadOnly));
        QCOMPARE(after.readAll().startsWith("%PDF"), printedThere);
        QCOMPARE(frame.status, printedThere ? QStringList{QStringLiteral("Impressão gravada no arquivo %1.").arg(path)}
                                            : QStringList());
    }

    // Qt's own print and file dialogs ask before replacing a file that
    // exists in the program's words, as a print without a dialog does. Last:
    // it installs the program's translations.
    void replaceQuestionReadsOneWay_data()
    {
        QTest::addColumn<bool>("printDialog");
        QTest::newRow("print dialog") << true;
        QTest::newRow("file dialog") << false;
    }
    void replaceQuestionReadsOneWay()
    {
        QFETCH(bool, printDialog);
        QVERIFY(MainMod::carregaTraducoesQt());
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("etiqueta.pdf"));
        {
            QFile before(path);
            QVERIFY(before.open(QIODevice::WriteOnly));
            before.write("etiqueta do doador");
        }
        QString question;
        // Runs inside the message box's own loop. Answering No closes only the box and leaves the
        // dialog beneath it open, which is why both branches reject that dialog afterwards.
        const auto answerNo = [&question] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            QVERIFY(box);
            question = box->text();
            box->button(QMessageBox::No)->click();
        };
        bool asked = false;
        if (printDialog) {
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            QPrintDialog dialog(&printer);
            const ProximoModal up([&] {
                auto *printers = dialog.findChild<QComboBox *>(QStringLiteral("printers"));
                auto *name = dialog.findChild<QLineEdit *>(QStringLiteral("filename"));
                auto *buttons = dialog.findChild<QDialogButtonBox *>();
                QVERIFY(printers && name && buttons);
                // The last entry is taken as the one that prints to a file, where the file name
                // field applies. The object names used above belong to Qt's own dialog, so this
                // branch depends on its internals.
                printers->setCurrentIndex(printers->count() - 1);
                name->setText(path);
                // A second callback nested in the first: click() does not return until the
                // question is answered, so the answer has to be ready before it. Only after the
                // click does viu() tell whether a box appeared.
                const ProximoModal box(answerNo);
                buttons->button(QDialogButtonBox::Ok)->click();
                asked = box.viu();
                dialog.reject();
            });
            dialog.exec();
            QVERIFY(up.viu());
        } else {
            QFileDialog dialog(nullptr, QStringLiteral("Salvar"), dir.path());
            // A native dialog has no Qt widgets to find, so the button box below is reachable only
            // in Qt's own one.
            dialog.setOption(QFileDialog::DontUseNativeDialog);
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            const ProximoModal up([&] {
                dialog.selectFile(path);
                auto *buttons = dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
                QVERIFY(buttons);
                QAbstractButton *save = nullptr;
                // Looked up by role and not by caption, which changes with the translations
                // installed above.
                for (QAbstractButton *b : buttons->buttons())
                    if (buttons->buttonRole(b) == QDialogButtonBox::AcceptRole)
                        save = b;
                // click() does nothing on a disabled button, and the missing question would then
                // look like a wrong answer from the dialog.
                QVERIFY(save && save->isEnabled());
                const ProximoModal box(answerNo);
                save->click();
                asked = box.viu();
                dialog.reject();
            });
            dialog.exec();
            QVERIFY(up.viu());
        }
        QVERIFY(asked);
        // The wording is shared but the name is not: the print dialog gives the full path with
        // native separators, the file dialog just "etiqueta.pdf".
        QCOMPARE(question, QStringLiteral("O arquivo %1 já existe.\nDeseja substituí-lo?")
                               .arg(printDialog ? QDir::toNativeSeparators(path) : QStringLiteral("etiqueta.pdf")));
    }
};

// Creates the QApplication and runs the private slots in the order they are declared, which is
// what makes the position of the translation test count. The moc include after it is needed
// because the Q_OBJECT class is defined in a .cpp.
QTEST_MAIN(tst_frmRelatorio)
#include "tst_frmRelatorio.moc"
