#pragma once

#include "platform/db/Recordset.h"
#include "platform/report/ReportLayout.h"

#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

class QPagedPaintDevice;
class QPainter;
class QPrinter;

/** What a per-record format hook sees and changes: the objects of the band
 *  being laid out. Changes last until the hook changes them again, as the
 *  hook runs for every record. Sizes and positions are in twips. */
class ReportSectionFormat
{
public:
    /** The text a field object shows for the current record. */
    virtual QString value(const QString &objectName) const = 0;
    virtual void setFontSize(const QString &objectName, double points) = 0;
    virtual void setText(const QString &objectName, const QString &text) = 0;
    virtual void setLeft(const QString &objectName, int twips) = 0;
    virtual void setWidth(const QString &objectName, int twips) = 0;
    /** Line style of each side: 0 none, 1 single, 2 double. */
    virtual void setBorders(const QString &objectName, int left, int right, int top, int bottom) = 0;
    virtual void setVisible(const QString &objectName, bool visible) = 0;

protected:
    ~ReportSectionFormat() = default;
};

/** A report: a layout (shipped with the program or read from a file) filled
 *  with one or two record sets, whose columns fill the layout's fields by
 *  position, and the caller's texts; rendered to a printer, a PDF file or
 *  images. Texts and data are read when the report is rendered, so they may be
 *  set in any order and changed between outputs. */
class Report
{
public:
    using FormatHook = std::function<void(ReportSectionFormat &)>;

    Report();
    ~Report();
    Report(const Report &) = delete;
    Report &operator=(const Report &) = delete;

    /** Loads a layout: a bare name ("crpListagem") from the program's
     *  layouts, anything with a folder or an extension from that file.
     *  False with errorString() when it is missing or malformed. */
    bool load(const QString &nameOrPath);
    bool loadFromData(const QByteArray &xml, const QString &name = {});
    QString errorString() const;
    QString name() const;
    const ReportLayout &layout() const;

    /** Table 1 (the rows) and table 2 (a one-row header). */
    void setDataSource(RecordsetPtr table1, RecordsetPtr table2 = {});
    void setDataSource(int table, RecordsetPtr data);
    /** Rows of the layout's subreport (empty name: the first one). */
    void setSubreportData(RecordsetPtr data, const QString &subreportName = {});

    /** The stored title is kept when none is set. */
    QString Title() const;
    void setTitle(const QString &title);
    QString Author() const;
    void setAuthor(const QString &author);
    QString Comment() const;
    void setComment(const QString &comment);

    /** Formula field n (from 1) or by name takes a text with its apostrophes
     *  ("'Sim'"); false when the layout has no such formula. */
    bool setFormula(int n, const QString &text);
    bool setFormula(const QString &name, const QString &text);
    QString formula(const QString &name) const;

    /** A named text object's text and, when given (>= 0), its width in twips. */
    bool setTextObject(const QString &objectName, const QString &text, int widthTwips = -1);
    bool setObjectWidth(const QString &objectName, int widthTwips);
    int objectWidth(const QString &objectName) const;   ///< twips; -1 when absent
    bool setObjectFontSize(const QString &objectName, double points);

    /** Runs hook for every record as the named band is laid out. */
    void setFormatHook(const QString &sectionName, FormatHook hook);

    /** The engine's preparation call. Output never depends on it; kept so
     *  that every print follows the same order of calls. */
    void prepare();

    /** The date printed as the print date (now when not set). */
    void setPrintDate(const QDateTime &when);

    /** Pages the report takes (lays it out). */
    int pageCount();

    /** Renders every page to a paged device (QPdfWriter, QPrinter); sets its
     *  page size and zero margins first. */
    bool render(QPagedPaintDevice *device);
    /** Prints copies (collated or not) on printer without any dialog. */
    bool print(QPrinter &printer, int copies = 1, bool collate = true);
    /** Writes a PDF file. */
    bool exportPdf(const QString &path);
    /** One image per page at dpi dots per inch, white background. */
    QList<QImage> toImages(int dpi = 150);

    struct Private;   ///< the engine's state (used by its layout code)

private:
    std::unique_ptr<Private> d;
};
