/*
 * Turns a template into a printed, PDF or on-screen document. Imprimir and ImprimeMalaDireta make
 * a temporary folder, load the template through openTemplate, fill or merge it, then pass it to
 * ImprimeDocumento or show. The filled document and its PDF are written in that folder, which is
 * deleted as the call returns, so whatever uses them has to finish first. Message boxes, clock and
 * viewer are reached through hooks(), one set shared by all instances. Failures travel up as false
 * with an error text, and the two print methods show it once.
 */
#include "controls/wForm.h"

#include "controls/frmDocumento.h"
#include "platform/docs/ArquivoPdf.h"
#include "platform/docs/MergeData.h"
#include "platform/docs/OdtDocument.h"
#include "platform/docs/OfficeSuite.h"
#include "platform/docs/PrintSpooler.h"
#include "session/Mensagens.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPrinter>
#include <QProgressDialog>
#include <QTemporaryDir>
#include <QWidget>

#include <optional>

namespace {

const QString tituloDocumento = QStringLiteral("Impressão de documento");
const QString tituloMala = QStringLiteral("Impressão da mala direta");

wForm::Hooks defaultHooks()
{
    wForm::Hooks h;
    h.warning = [](QWidget *parent, const QString &title, const QString &text) {
        Mensagens::show(parent, QMessageBox::Warning, title, text);
    };
    h.askYesNo = [](QWidget *parent, const QString &title, const QString &text) {
        // Closing the box without choosing counts as no: only Yes gives true.
        return Mensagens::show(parent, QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No)
               == QMessageBox::Yes;
    };
    h.clock = [] { return QDateTime::currentDateTime(); };
    // Shown by the program itself: a word processor the desktop starts may
    // never show a window (an office suite without its desktop part), and
    // nothing would tell.
    h.openForUser = [](QWidget *parent, const QString &title, const QString &path, QString *error) {
        return frmDocumento::mostra(path, title, parent, error);
    };
    return h;
}

/** Whether the file is an OpenDocument text package whatever its name: a
 *  template re-authored in that format may keep the name the site has
 *  always published (".doc"), and needs no conversion. */
bool pacoteOdf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(512);
    // The fixed part of a ZIP entry header takes 30 bytes; with fewer, the length reads at 26 to
    // 29 would run past the data.
    if (head.size() < 30 || !head.startsWith("PK\x03\x04"))
        return false;
    // The package's first entry is "mimetype", stored, its text right after
    // the entry's name and extra field.
    const auto le16 = [&head](int at) { return int(quint8(head[at])) | int(quint8(head[at + 1])) << 8; };
    // Lengths of the entry's name and extra field. With "mimetype" (8) and no extra field (0), the
    // type text starts at byte 38.
    const int nome = le16(26);
    const int extra = le16(28);
    // A prefix match, so the longer type of a text template ("…opendocument.text-template") passes
    // as well.
    return head.mid(30, nome) == "mimetype"
        && head.mid(30 + nome + extra).startsWith("application/vnd.oasis.opendocument.text");
}

/** The wait over a print while the word processor makes it: not modal
 *  (the conversion lets no input through meanwhile) and with no button, the
 *  print cannot be stopped halfway. */
class EsperaDocumento
{
public:
    // Minimum and maximum are both 0, which makes the bar a busy indicator: the conversion reports
    // no progress to count.
    explicit EsperaDocumento(QWidget *janela)
        : mEspera(QStringLiteral("Preparando o documento no processador de texto. Aguarde…"), QString(), 0, 0, janela)
    {
        mEspera.setObjectName(wForm::NomeEspera);
        mEspera.setWindowTitle(tituloDocumento);
        mEspera.setWindowModality(Qt::NonModal);
        mEspera.setCancelButton(nullptr);
        mEspera.setAutoClose(false);
        mEspera.setAutoReset(false);
        // Without this and the show() below, QProgressDialog holds itself back for a few seconds.
        mEspera.setMinimumDuration(0);
        mEspera.show();
    }

private:
    QProgressDialog mEspera;
};

} // namespace

const QString wForm::NomeEspera = QStringLiteral("prgDocumento");

wForm::Hooks &wForm::hooks()
{
    // Built on first use, and the same object from then on: a replaced hook stays in force for
    // later prints until resetHooks assigns the defaults over it.
    static Hooks h = defaultHooks();
    return h;
}

void wForm::resetHooks()
{
    hooks() = defaultHooks();
}

wForm::wForm(QObject *parent) : QObject(parent)
{
}

void wForm::setSaida(const QPrinter *printer)
{
    if (printer && printer->outputFormat() == QPrinter::PdfFormat && !printer->outputFileName().isEmpty()) {
        // Goes without acrescenta, so an earlier choice to append is dropped and the print
        // replaces that mode too.
        setArquivo(printer->outputFileName());
        mImpressora.clear();
        return;
    }
    // ImprimeDocumento prefers a file to a printer, so a path left from an earlier choice would
    // keep sending prints there.
    mArquivo.clear();
    // No printer, or one in PDF format without a file name, leaves the name empty, which means the
    // default printer.
    mImpressora = printer && printer->outputFormat() == QPrinter::NativeFormat ? printer->printerName() : QString();
}

QWidget *wForm::window() const
{
    // The parent may be no widget at all; the boxes then open without an owner window.
    QWidget *w = qobject_cast<QWidget *>(parent());
    return w ? w->window() : nullptr;
}

bool wForm::Imprimir(bool loImprime, int loCopias, int loPage, bool loCollate,
                     bool loCheckNumberFields)
{
    // Declared first and so destroyed last: the folder outlives the document, the wait and the
    // printing or viewing done below.
    QTemporaryDir work(QDir::tempPath() + QStringLiteral("/zelbo-documento-XXXXXX"));
    OdtDocument doc;
    QString error;
    bool gaveUp = false;
    std::optional<EsperaDocumento> espera;
    if (loImprime)
        espera.emplace(window());
    // Stops at the first step that fails, so error holds the text of that step and nothing is
    // printed from a half-filled document.
    bool ok = work.isValid() && openTemplate(work.path(), &doc, &error)
              && doc.fill(mDados, loCheckNumberFields, &error);
    if (ok) {
        ok = loImprime ? ImprimeDocumento(doc, work.path(), loCopias, loCollate, loPage, &error,
                                          &gaveUp)
                       : show(doc, work.path(), &error);
    }
    // The wait closes before the warning opens; otherwise both would be on screen together.
    espera.reset();
    // After a cancel the user already knows why nothing was printed: the result is still false,
    // but no warning follows.
    if (!ok && !gaveUp)
        hooks().warning(window(), tituloDocumento,
                            QStringLiteral("Ocorreu erro ao imprimir o documento!\n") + error);
    return ok;
}

// Both pointers are written without a check, so neither may be null; campos keeps its old content
// on failure.
bool wForm::CamposDoDocumento(QStringList *campos, QString *error) const
{
    QTemporaryDir work(QDir::tempPath() + QStringLiteral("/zelbo-documento-XXXXXX"));
    OdtDocument doc;
    if (!work.isValid()) {
        *error = QStringLiteral("Não foi possível criar a pasta temporária do documento.");
        return false;
    }
    if (!openTemplate(work.path(), &doc, error))
        return false;
    *campos = doc.formFieldNames();
    return true;
}

bool wForm::ImprimeMalaDireta(const QString &sDados, bool loImprime, int loCopias, bool loCollate)
{
    QTemporaryDir work(QDir::tempPath() + QStringLiteral("/zelbo-mala-XXXXXX"));
    OdtDocument doc;
    MergeData data;
    QString error;
    bool gaveUp = false;
    std::optional<EsperaDocumento> espera;
    if (loImprime)
        espera.emplace(window());
    // The template is opened before the data file is read, so when both are bad the message is
    // about the template.
    bool ok = work.isValid() && openTemplate(work.path(), &doc, &error)
              && MergeData::read(sDados, &data, &error) && doc.merge(data, &error);
    if (ok) {
        // Page 0 means no page choice: the whole set of letters is printed.
        ok = loImprime ? ImprimeDocumento(doc, work.path(), loCopias, loCollate, 0, &error, &gaveUp)
                       : show(doc, work.path(), &error);
    }
    espera.reset();
    if (!ok && !gaveUp)
        hooks().warning(window(), tituloMala,
                            QStringLiteral("Ocorreu erro ao imprimir a mala direta!\n") + error);
    return ok;
}

bool wForm::openTemplate(const QString &workDir, OdtDocument *doc, QString *error) const
{
    // A folder or an empty path is no file either, and ends here with the same message.
    const QFileInfo info(mDocumento);
    if (!info.isFile()) {
        *error = QStringLiteral("O arquivo %1 não existe.").arg(mDocumento);
        return false;
    }
    // Holds the template's own path, and after a conversion the path of the converted file, so
    // load below serves both cases.
    QString odt = info.absoluteFilePath();
    const QString suffix = info.suffix().toLower();
    // The name is checked first and the content only for other suffixes: a "ficha.doc" that is an
    // OpenDocument package inside loads directly, a real Word file is converted.
    if (suffix != QLatin1String("odt") && suffix != QLatin1String("ott") && !pacoteOdf(odt)) {
        // A subfolder of its own keeps the converted template apart from the filled "ficha.odt"
        // that is saved later in workDir itself.
        const QString converted = QDir(workDir).filePath(QStringLiteral("modelo"));
        if (!QDir().mkpath(converted)
            || !OfficeSuite::convert(odt, QStringLiteral("odt"), converted, &odt, error))
            return false;
    }
    if (!doc->load(odt, error))
        return false;
    // Templates come from the network: nothing in them may run.
    doc->removeMacros();
    return true;
}

bool wForm::ImprimeDocumento(const OdtDocument &doc, const QString &workDir, int copies,
                             bool collate, int page, QString *error, bool *gaveUp)
{
    // Drops only the last suffix: "ficha.v2.doc" gives "ficha.v2".
    const QString base = QFileInfo(mDocumento).completeBaseName();
    const QString odt = QDir(workDir).filePath(base + QStringLiteral(".odt"));
    const QString pdfDir = QDir(workDir).filePath(QStringLiteral("pdf"));
    QString pdf;
    if (!doc.save(odt, error) || !QDir().mkpath(pdfDir)
        || !OfficeSuite::convert(odt, QStringLiteral("pdf"), pdfDir, &pdf, error))
        return false;
    // A file set as output wins over the printer. collate plays no part here, and there is no job
    // to wait for.
    if (!mArquivo.isEmpty())
        return ArquivoPdf::grava(pdf, page, copies, mArquivo, mAcrescenta, error);

    PrintSpooler::Options options;
    options.printer = mImpressora;
    options.copies = copies;
    options.collate = collate;
    options.page = page;
    QString job;
    if (!PrintSpooler::submit(pdf, options, &job, error))
        return false;

    PrintSpooler::Wait wait;
    // Read from the hooks at each print, so a changed interval or clock counts from the next one.
    wait.intervalMs = hooks().pollIntervalMs;
    wait.clock = hooks().clock;
    // Answering yes ends the wait with false, which leads to the cancel below.
    wait.giveUp = [this] {
        return hooks().askYesNo(window(), tituloDocumento,
                                QStringLiteral("O sistema está demorando para imprimir o documento! "
                                               "Deseja Cancelar a impressão?"));
    };
    if (PrintSpooler::waitFor(job, wait))
        return true;
    // The user asked to cancel the printing, so the job does not print later.
    PrintSpooler::cancel(job);
    *gaveUp = true;
    return false;
}

bool wForm::show(const OdtDocument &doc, const QString &workDir, QString *error) const
{
    // In the print's own folder, gone with it once the viewer closed.
    const QString path = QDir(workDir).filePath(QFileInfo(mDocumento).completeBaseName() + QStringLiteral(".odt"));
    if (!doc.save(path, error))
        return false;
    // The parent itself, not window(): the caption wanted is that of the calling window, which may
    // sit inside another.
    const auto *caller = qobject_cast<QWidget *>(parent());
    // Without a widget parent, or with an empty caption, the template's base name stands in.
    const QString title = caller && !caller->windowTitle().isEmpty() ? caller->windowTitle()
                                                                      : QFileInfo(mDocumento).completeBaseName();
    QString why;
    // The document is deleted with the work folder after this returns, so a replacement hook must
    // be done with the path by then.
    if (!hooks().openForUser(window(), title, path, &why)) {
        *error = QStringLiteral("Não foi possível mostrar o documento: %1").arg(why);
        return false;
    }
    return true;
}
