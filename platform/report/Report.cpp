/*
 * Turns a report design and its record sets into pages of drawing instructions in millimetres,
 * then paints those pages on a printer, a PDF file or images. Report keeps the design and the
 * caller's settings; for an output, Private::compose() applies the settings to a working copy,
 * Composer walks the rows, breaks pages and emits Op records, and paintPage() scales them to the
 * device. Page numbers stay open until painting, when the page count is known. The pages are laid
 * out anew for each output, so data, formulas and hooks must be set before it. A design must be
 * loaded before formulas or objects are set, because those names are looked up in it.
 */
#include "platform/report/Report.h"
#include "platform/report/NomeDoDocumento.h"

#include "platform/report/Code128Bars.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QLocale>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QRegularExpression>
#include <QTextLayout>
#include <QTextOption>

#include <cmath>

// Declared at global scope because the definition lies outside this file's unnamed namespaces;
// load() calls it before it opens a ":/layouts/" path.
void initReportLayoutsResource();

namespace {

/** The rows of one table, read from its record set when the report renders. */
struct TableData
{
    // Kept apart from rows so that raw() can check a column index without looking at a row.
    int columns = 0;
    QList<QList<QVariant>> rows;
};

// Copies a whole record set into memory, so that layout can read a row again (group footers look
// back at the previous one) without moving a cursor. A null record set gives a table with no
// columns and no rows.
TableData snapshot(const RecordsetPtr &rs)
{
    TableData t;
    if (!rs)
        return t;
    // The clone has its own position, so the caller's cursor stays where it was. Only when no
    // clone is given is the caller's record set walked itself.
    RecordsetPtr cursor = rs->Clone();
    const bool own = !cursor;
    if (own)
        cursor = rs;
    // Read before MoveFirst() changes it; it is put back at the end when the caller's own record
    // set was walked.
    const int keep = cursor->AbsolutePosition();
    t.columns = cursor->FieldCount();
    for (cursor->MoveFirst(); !cursor->Eof(); cursor->MoveNext()) {
        QList<QVariant> row(t.columns);
        for (int i = 0; i < t.columns; ++i) {
            Field f = cursor->Fields(i);
            // Long binary columns are taken as bytes, the form picture() decodes images from;
            // other columns keep the variant type that formatValue() later switches on.
            row[i] = f.Type() == FieldTypes::adLongVarBinary ? QVariant(f.toBytes()) : f.Value();
        }
        t.rows << row;
    }
    if (own && keep > 0)
        cursor->setAbsolutePosition(keep);
    return t;
}

// Strips outer blanks and one pair of matching quotes: 'Sim' in quotes becomes Sim, and blanks
// inside the quotes stay. The size test keeps a lone quote character, which both starts and ends
// the text, from being taken as a pair.
QString unquote(QString s)
{
    s = s.trimmed();
    if (s.size() >= 2 && ((s.startsWith(QLatin1Char('\'')) && s.endsWith(QLatin1Char('\'')))
                          || (s.startsWith(QLatin1Char('"')) && s.endsWith(QLatin1Char('"')))))
        s = s.mid(1, s.size() - 2);
    return s;
}

// The one locale for numbers, fixed rather than taken from the system, so that a report prints the
// same on any machine.
const QLocale &brLocale()
{
    static const QLocale l(QLocale::Portuguese, QLocale::Brazil);
    return l;
}

/** A number written after a pattern such as "0", "0.00", "#,##0.00", "#000000". */
QString formatNumber(double v, const QString &pattern)
{
    // Without a pattern a whole number prints bare and anything else with two decimals: 3 gives
    // "3" and 2.5 gives "2,50". The tolerance lets a value such as 2.9999999999 count as 3.
    if (pattern.isEmpty()) {
        if (std::fabs(v - std::round(v)) < 1e-9)
            return QString::number(qint64(std::llround(v)));
        QString s = brLocale().toString(v, 'f', 2);
        return s;
    }
    // The pattern is written with "." for decimals and "," for grouping, while the result uses the
    // Brazilian marks: 1234.5 after "#,##0.00" has two decimals, one required digit and grouping,
    // and gives "1.234,50".
    const qsizetype dot = pattern.indexOf(QLatin1Char('.'));
    const QString intPart = dot < 0 ? pattern : pattern.left(dot);
    const int decimals = dot < 0 ? 0 : int(pattern.size() - dot - 1);
    const int minDigits = int(intPart.count(QLatin1Char('0')));
    const bool grouping = intPart.contains(QLatin1Char(','));
    QLocale l = brLocale();
    if (!grouping)
        l.setNumberOptions(QLocale::OmitGroupSeparator);
    // The absolute value is formatted so that zeros can be put in front of the digits; the sign is
    // added last.
    QString s = l.toString(std::fabs(v), 'f', decimals);
    qsizetype intLen = s.indexOf(l.decimalPoint());
    if (intLen < 0)
        intLen = s.size();
    QString digits = s.left(intLen);
    // Pads the whole part to the number of zeros in the pattern: 42 after "000000" has two digits,
    // gets four zeros and gives "000042".
    if (!grouping && digits.size() < minDigits)
        s = QString(minDigits - digits.size(), QLatin1Char('0')) + s;
    // A pattern with no zero before the point drops a lone leading zero: 0.5 after "#.00" gives
    // ",50".
    if (minDigits == 0 && digits == QLatin1String("0"))
        s = s.mid(1);
    // The sign is written only when a digit other than zero is left after rounding, so -0.001
    // after "0.00" prints "0,00" and not "-0,00".
    return (v < 0 && s.contains(QRegularExpression(QStringLiteral("[1-9]"))) ? QStringLiteral("-") : QString()) + s;
}

/** A date or time value and the parts it holds: a DATE column has no time of
 *  day, a TIME column no day (the day 01/01/1900 only carries it). */
struct DateValue
{
    // Holds a full date and time in all cases; the flags say which parts are real and which are
    // fillers.
    QDateTime when;
    bool hasDate = false, hasTime = false;
    bool isValid() const { return when.isValid(); }
};

// Reads a date or time from a typed variant or from text, and records which parts the source
// really had. The result is invalid when nothing matches, and callers then show the value as plain
// text.
DateValue toDateValue(const QVariant &v)
{
    switch (v.metaType().id()) {
    case QMetaType::QDateTime: return {v.toDateTime(), true, true};
    case QMetaType::QDate: return {QDateTime(v.toDate(), QTime(0, 0)), true, false};
    case QMetaType::QTime: return {QDateTime(QDate(1900, 1, 1), v.toTime()), false, true};
    default: break;
    }
    const QString s = v.toString().trimmed();
    struct Form { const char *format; bool date, time; };
    // Each form must match the whole text, so the order matters little between them, but they must
    // come before the ISO reading below: that one reports a time of day even for a bare
    // "2010-03-05".
    for (const Form &f : {Form{"dd/MM/yyyy hh:mm:ss", true, true}, Form{"dd/MM/yyyy hh:mm", true, true},
                          Form{"dd/MM/yyyy", true, false}, Form{"d/M/yyyy", true, false},
                          Form{"yyyy-MM-ddThh:mm:ss", true, true}, Form{"yyyy-MM-dd hh:mm:ss", true, true},
                          Form{"yyyy-MM-dd", true, false}, Form{"hh:mm:ss", false, true}, Form{"hh:mm", false, true}}) {
        const QLatin1String format(f.format);
        // Forms without a day are parsed as QTime and put on the filler day, so that the day is
        // never reported as part of the value.
        if (!f.date) {
            const QTime t = QTime::fromString(s, format);
            if (t.isValid())
                return {QDateTime(QDate(1900, 1, 1), t), false, true};
            continue;
        }
        const QDateTime dt = QDateTime::fromString(s, format);
        if (dt.isValid())
            return {dt, true, f.time};
    }
    // Catches what the fixed forms leave, such as ISO text with milliseconds or a zone offset.
    const QDateTime iso = QDateTime::fromString(s, Qt::ISODateWithMs);
    if (iso.isValid())
        return {iso, true, true};
    return {};
}

/** The text a value shows in a field of the given type. */
QString formatValue(const QVariant &v, const LayoutField &f, const QString &formatOverride)
{
    // Null gives empty text, which the callers take as "nothing to show": no prefix or suffix is
    // added, and a caption tied to the field is left out.
    if (v.isNull() || !v.isValid())
        return {};
    // The format of the element wins over the one its field declares.
    const QString format = formatOverride.isEmpty() ? f.format : formatOverride;
    switch (f.type) {
    case LayoutField::Number: {
        // Numbers may arrive as text. The form with a decimal point is tried first; "1.234,50"
        // fails there and is then read with Brazilian marks as 1234.5. Text that is no number at
        // all is shown unchanged.
        if (v.metaType().id() == QMetaType::QString || v.metaType().id() == QMetaType::QByteArray) {
            const QString s = v.toString().trimmed();
            if (s.isEmpty())
                return {};
            bool ok = false;
            double d = s.toDouble(&ok);
            if (!ok)
                d = brLocale().toDouble(s, &ok);
            return ok ? formatNumber(d, format) : s;
        }
        bool ok = false;
        const double d = v.toDouble(&ok);
        // A date in a numeric field does not convert to a number, so it prints as a day instead of
        // as zero.
        if (!ok) {
            const DateValue dt = toDateValue(v);
            return dt.isValid() ? dt.when.toString(QStringLiteral("dd/MM/yyyy")) : v.toString();
        }
        return formatNumber(d, format);
    }
    case LayoutField::Date:
    case LayoutField::DateTime:
    case LayoutField::Time: {
        const DateValue dt = toDateValue(v);
        if (!dt.isValid())
            return v.toString();   // a month written as text ("3/2010") shows as it is
        if (!format.isEmpty())
            return dt.when.toString(format);
        // Without a format the field shows the parts its type names, but never
        // a part the value lacks: a time of day alone has no date, a date alone
        // no midnight.
        bool date = f.type != LayoutField::Time, time = f.type != LayoutField::Date;
        // A value that lacks a part decides by itself what is shown: a DATE value in a DateTime
        // field prints "05/03/2010", without "00:00".
        if (!dt.hasDate || !dt.hasTime) {
            date = dt.hasDate;
            time = dt.hasTime;
        }
        return dt.when.toString(date && time ? QStringLiteral("dd/MM/yyyy hh:mm")
                                : date       ? QStringLiteral("dd/MM/yyyy")
                                             : QStringLiteral("hh:mm"));
    }
    // A picture has no text form; its bytes are drawn through picture().
    case LayoutField::Picture:
        return {};
    case LayoutField::Text:
    case LayoutField::Memo:
        break;
    }
    switch (v.metaType().id()) {
    case QMetaType::QString: {
        QString s = v.toString();
        // Lines broken with CR alone (or CR LF) break on the page too.
        if (s.contains(QLatin1Char('\r')))
            s.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
        return s;
    }
    case QMetaType::QDate: return v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case QMetaType::QDateTime: return v.toDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm"));
    case QMetaType::QTime: return v.toTime().toString(QStringLiteral("hh:mm"));
    case QMetaType::Double:
    case QMetaType::Float: {
        if (!format.isEmpty())
            return formatNumber(v.toDouble(), format);
        // A decimal in a text field prints in the Brazilian form, as shown.
        QLocale l = brLocale();
        // A text field shows the number as such, so 1234.5 prints "1234,5" with the shortest
        // digits that identify it and no grouping.
        l.setNumberOptions(QLocale::OmitGroupSeparator);
        return l.toString(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    }
    default: return v.toString();
    }
}

/** A drawing instruction of a laid-out page; geometry in millimetres. */
struct Op
{
    // The kind decides which of the fields below paintPage() reads; the others keep their
    // defaults.
    enum Kind { Text, Line, Rect, Image, Bars };
    Kind kind = Text;
    // The box of the drawing. For a line only its top left corner counts, as the start point, and
    // p2 is the end.
    QRectF r;
    QPointF p2;
    QString text;
    QFont font;
    int flags = 0;
    QColor color = Qt::black;
    QColor fill;
    double pen = 0.25;
    int special = -1;               // page number texts, resolved when painted
    // The number of lines on each side: 0 for none, 1 for a single line, 2 or more for a double
    // one. paintPage() and encloseText() index the sides in this same order.
    int borders[4] = {0, 0, 0, 0};  // left, right, top, bottom
    QMarginsF pad;                  // text kept clear of its borders
    bool clip = false;              // text kept inside its box even at the smallest size
    QImage image;
    QList<int> bars;
};

// One finished page. Its instructions are painted in list order, so later ones cover earlier ones.
struct Page
{
    QList<Op> ops;
};

/** A device used only to measure text: 1200 dpi, as the PDF writer. */
const QPaintDevice *measureDevice()
{
    // Font metrics take the resolution from the device they are given, so a tiny image is enough:
    // 1200 dots per inch is 1200 / 0.0254, or 47244 dots per metre.
    static QImage img = [] {
        QImage i(4, 4, QImage::Format_RGB32);
        i.setDotsPerMeterX(int(std::lround(1200 / 0.0254)));
        i.setDotsPerMeterY(int(std::lround(1200 / 0.0254)));
        return i;
    }();
    return &img;
}

// Must agree with the resolution of measureDevice(): text sizes come back in its pixels and are
// turned into millimetres as pixels * 25.4 / 1200.
constexpr double measureDpi = 1200;

} // namespace

// What the caller has set, and the pages of the last layout. The settings are kept apart from the
// design and applied to a copy of it, so they survive from one output to the next and also the
// loading of another design.
struct Report::Private
{
    ReportLayout layout;
    QString error;
    bool loaded = false;
    // Index 0 is table 1 and index 1 is table 2. The record sets are read in compose(), not when
    // they are set.
    RecordsetPtr tables[2];
    QHash<QString, RecordsetPtr> subData;   // lower-case subreport name ("" = first)
    QString title, author, comment;
    // The flags tell an empty text set by the caller from one never set: an empty title that was
    // set still replaces the design's.
    bool titleSet = false, authorSet = false, commentSet = false;
    QHash<QString, QString> formulas;       // lower-case name -> text
    // A width of -1 and a font size of 0 mean "not set" and leave the design's value alone; width
    // is in millimetres.
    struct ObjectSetting { QString text; bool hasText = false; double width = -1; double fontSize = 0; };
    QHash<QString, ObjectSetting> objects;  // lower-case object name
    QHash<QString, FormatHook> hooks;       // lower-case section name
    QDateTime printDate;
    QList<Page> pages;
    QSizeF pageSize;

    // The caller's text comes first, then the design's default, found without regard to case. An
    // unknown name, or one with no value beside it, gives empty text, so conditions on it compare
    // with an empty string.
    QString formulaValue(const ReportLayout &l, const QString &name) const
    {
        const auto it = formulas.constFind(name.toLower());
        if (it != formulas.constEnd())
            return *it;
        for (qsizetype i = 0; i < l.formulaNames.size(); ++i)
            if (l.formulaNames[i].compare(name, Qt::CaseInsensitive) == 0)
                return l.formulaValues.value(i);
        return {};
    }

    void compose();
};

namespace {

/** Lays a filled report out into pages of drawing instructions. */
class Composer
{
public:
    explicit Composer(Report::Private &d) : d(d) {}

    // One pass over a table with one design: the main report, or one appearance of a subreport.
    // Totals live here, so a subreport starts from zero each time it is placed.
    struct Run
    {
        ReportLayout *layout = nullptr;
        TableData t1, t2;
        double x0 = 0;                       // left edge of the (sub)report on the page
        // Total and count for each sum element, keyed by its address; the element lists of the
        // layout must therefore not be reallocated while a run is alive.
        QHash<const LayoutElement *, std::pair<double, int>> sums;
        QList<const LayoutElement *> sumElements;
    };

    void compose(ReportLayout &main);

private:
    Report::Private &d;
    ReportLayout *main = nullptr;
    // Points at a local of compose() and is valid only while that runs. Page headers and footers
    // always use this run, even when a subreport causes the page break.
    Run *mainRun = nullptr;
    QList<Page> pages;
    // Millimetres from the top edge of the page: where the next band goes, and the lowest line
    // that bands may reach. Nested runs share both, which is how a subreport continues down its
    // parent's page.
    double y = 0, bottom = 0;
    bool fresh = true;       // nothing but headers on the page yet
    // The latest row of the main table reached, or -1 before the first; page headers and footers
    // show their fields from it.
    int lastRow = -1;
    QHash<QString, QImage> fileImages;
    QHash<quint64, QImage> dataImages;

    friend class FormatContext;

public:
    // --- values
    struct Binding { int table = 0; int index = -1; const LayoutField *field = nullptr; };
    // Finds the column an element names. Table 2 looks only there, table 1 only in table 1, and 0
    // tries table 1 and then table 2. The index is the position in the design's field list and
    // raw() uses it as the record set's column, so both must have the same order. With no match,
    // field stays null.
    static Binding bind(const Run &run, const QString &source, int table)
    {
        Binding b;
        auto look = [&](int t) {
            const QList<LayoutField> &fields = t == 1 ? run.layout->table1 : run.layout->table2;
            for (qsizetype i = 0; i < fields.size(); ++i)
                if (fields[i].name.compare(source, Qt::CaseInsensitive) == 0) {
                    b = {t, int(i), &fields[i]};
                    return true;
                }
            return false;
        };
        if (table == 2)
            look(2);
        else if (!look(1) && table == 0)
            look(2);
        return b;
    }

    // Table 2 is read at its first row whatever the row asked for, so it acts as a single record
    // beside the rows of table 1. A row of -1 (no data) or an index out of range gives a null
    // value, not an error.
    static QVariant raw(const Run &run, const Binding &b, int row)
    {
        const TableData &t = b.table == 2 ? run.t2 : run.t1;
        const int r = b.table == 2 ? 0 : row;
        if (b.index < 0 || r < 0 || r >= t.rows.size() || b.index >= t.columns)
            return {};
        return t.rows[r][b.index];
    }

    QString fieldText(const Run &run, const LayoutElement &e, int row) const
    {
        const Binding b = bind(run, e.source, e.table);
        if (!b.field)
            return {};
        const QString s = formatValue(raw(run, b, row), *b.field, e.format);
        // Prefix and suffix belong to a value: an empty field prints neither.
        return s.isEmpty() ? s : e.prefix + s + e.suffix;
    }

    /** Whether a caption goes with a field that shows nothing for the row:
     *  a heading with nothing under it is left out. */
    bool semCampo(const Run &run, const LayoutElement &e, int row) const
    {
        if (e.with.isEmpty())
            return false;
        const Binding b = bind(run, e.with, e.table);
        // A name that matches no column counts as a field with nothing to show, so its caption is
        // left out too.
        return !b.field || formatValue(raw(run, b, row), *b.field, {}).trimmed().isEmpty();
    }

    // Evaluates a condition of the form name = 'value' or name <> 'value', where the name is a
    // formula. Quotes are stripped from both sides and case is ignored. An empty condition, or one
    // that does not split into exactly two parts, leaves the item visible.
    bool visible(const ReportLayout &l, const QString &cond) const
    {
        if (cond.isEmpty())
            return true;
        const bool negate = cond.contains(QLatin1String("<>"));
        const QStringList parts = cond.split(negate ? QStringLiteral("<>") : QStringLiteral("="));
        if (parts.size() != 2)
            return true;
        const bool equal = unquote(d.formulaValue(l, parts[0].trimmed()))
                               .compare(unquote(parts[1]), Qt::CaseInsensitive) == 0;
        return negate ? !equal : equal;
    }

    // Family and size fall back to the design's defaults when the element gives none; the style
    // hint steers the substitute when the family is not installed.
    QFont fontOf(const ReportLayout &l, const LayoutElement &e) const
    {
        QFont f(e.fontFamily.isEmpty() ? l.fontFamily : e.fontFamily);
        f.setStyleHint(QFont::SansSerif);
        f.setPointSizeF(e.fontSize > 0 ? e.fontSize : l.fontSize);
        f.setBold(e.bold);
        f.setItalic(e.italic);
        f.setUnderline(e.underline);
        return f;
    }

    // Texts that do not come from a column. Those for page number and page count fall to the
    // default and stay empty here, since paintPage() writes them.
    QString specialText(const Run &run, const LayoutElement &e, int row) const
    {
        switch (e.special) {
        case LayoutElement::Title: return d.titleSet ? d.title : d.layout.title;
        case LayoutElement::Author: return d.authorSet ? d.author : d.layout.author;
        case LayoutElement::Comment: return d.commentSet ? d.comment : d.layout.comment;
        case LayoutElement::PrintDate: return d.printDate.toString(QStringLiteral("dd/MM/yyyy"));
        case LayoutElement::PrintDateTime: return d.printDate.toString(QStringLiteral("dd/MM/yyyy hh:mm"));
        // Counted from 1 for the reader; with no row the number is left blank.
        case LayoutElement::RecordNumber: return row >= 0 ? QString::number(row + 1) : QString();
        case LayoutElement::FormulaValue: return unquote(d.formulaValue(*run.layout, e.text));
        default: return {};
        }
    }

    // Height in millimetres that the text takes when laid out in the given width. The measuring
    // box is practically endless downwards so that nothing limits the height, and 0.3 mm of slack
    // keeps the last line from touching the band below.
    double textHeight(const QFont &font, double widthMm, int flags, const QString &text) const
    {
        const QFontMetricsF fm(font, measureDevice());
        const double px = widthMm * measureDpi / 25.4;
        const QRectF br = fm.boundingRect(QRectF(0, 0, px, 1e9), flags, text);
        return br.height() * 25.4 / measureDpi + 0.3;
    }

    /** A box drawn around a text holds it whole: the text keeps clear of the
     *  lines (of a double line too), the box widens to hold a line of text
     *  that does not fit, away from the side the text is aligned to and
     *  within left..right, and grows downwards for text that is taller. */
    static void encloseText(Op &op, double left, double right)
    {
        // A single line keeps the text 0.4 mm away, a double one 0.9 mm, because its second line
        // is painted 0.5 mm further in.
        auto pad = [&](int side) { return op.borders[side] ? 0.4 + (op.borders[side] > 1 ? 0.5 : 0.0) : 0.0; };
        op.pad = QMarginsF(pad(0), pad(2), pad(1), pad(3));
        const QFontMetricsF fm(op.font, measureDevice());
        const double mm = 25.4 / measureDpi;
        // The width still missing for the text on one line, with 0.1 mm to spare: a 30 mm text
        // with single lines left and right needs 30.9 mm, so a 25 mm box must grow by 5.9 mm.
        const double grow = fm.horizontalAdvance(op.text) * mm + op.pad.left() + op.pad.right() + 0.1 - op.r.width();
        if (grow > 0 && !op.text.contains(QLatin1Char('\n'))) {
            const int h = op.flags & Qt::AlignHorizontal_Mask;
            if (h & Qt::AlignRight) {
                // The inner qMax stops at the allowed edge and the outer qMin keeps the box from
                // shrinking when it already reaches past that edge.
                op.r.setLeft(qMin(op.r.left(), qMax(left, op.r.left() - grow)));
            } else if (h & Qt::AlignHCenter) {
                op.r.setLeft(qMin(op.r.left(), qMax(left, op.r.left() - grow / 2)));
                op.r.setRight(qMax(op.r.right(), qMin(right, op.r.right() + grow / 2)));
            } else {
                op.r.setRight(qMax(op.r.right(), qMin(right, op.r.right() + grow)));
            }
        }
        // Measured only after the widening, since the final width decides how many lines the text
        // wraps into.
        const double inner = (op.r.width() - op.pad.left() - op.pad.right()) / mm;
        const double tall = fm.boundingRect(QRectF(0, 0, qMax(1.0, inner), 1e9), op.flags, op.text).height() * mm
                          + op.pad.top() + op.pad.bottom();
        if (tall > op.r.height())
            op.r.setHeight(tall);
    }

    /** A field's text that does not fit its box would print over the field
     *  beside or the line below: it wraps where the box holds more lines,
     *  else it shrinks (to 5 pt at least, still read on a label) until it
     *  fits. What does not fit even then prints the lines the box holds,
     *  the last one ending in "…": a cut text shows that it was cut, and
     *  whatever its length a field never prints empty. Text that fits
     *  keeps its size. */
    static void fitText(Op &op)
    {
        // Page number texts are not known yet, so there is nothing to measure.
        if (op.text.isEmpty() || op.special >= 0)
            return;
        const double mm = 25.4 / measureDpi;
        const QRectF inner = op.r.marginsRemoved(op.pad);
        if (inner.width() <= 0 || inner.height() <= 0)
            return;
        // Tests one font and one set of flags. The width is checked even when wrapping, because a
        // single word longer than the box still sticks out; 0.05 mm is allowed for rounding.
        const auto fits = [&](const QFont &f, int flags) {
            const QFontMetricsF fm(f, measureDevice());
            const QRectF br = fm.boundingRect(QRectF(0, 0, inner.width() / mm, 1e9), flags, op.text);
            // One line always fits in height: a box drawn a little short of
            // its font's line has always printed its line.
            const double lines = qMax(inner.height(), fm.height() * mm * (op.text.count(QLatin1Char('\n')) + 1));
            return br.width() * mm <= inner.width() + 0.05 && br.height() * mm <= lines + 0.05;
        };
        if (fits(op.font, op.flags))
            return;
        const int wrap = op.flags | Qt::TextWordWrap;
        QFont f = op.font;
        double size = f.pointSizeF();
        // At each size the text is tried as it stands and then wrapped, and the first success is
        // the largest size that works. Starting at 6 pt that is: 6 wrapped, 5.5 plain, 5.5
        // wrapped, 5 plain, 5 wrapped, and then the text is cut.
        for (;;) {
            if (fits(f, wrap)) {
                op.font = f;
                op.flags = wrap;
                return;
            }
            if (size <= minimumPoints)
                break;
            size = qMax(minimumPoints, size - 0.5);
            f.setPointSizeF(size);
            if (fits(f, op.flags)) {
                op.font = f;
                return;
            }
        }
        op.font = f;
        // The cut text carries its own line breaks, so wrapping is switched off below; otherwise a
        // line that just fits could be broken a second time when painted.
        op.text = cutToBox(op.text, f, inner.size() / mm);
        op.flags &= ~Qt::TextWordWrap;
        op.clip = true;
    }

    // Shared floor of fitText() and growFont(), so fixed and growing fields shrink to the same
    // limit.
    static constexpr double minimumPoints = 5;

    /** The lines of text that a box of size (in measuring pixels) holds in
     *  font, broken between words where it can, the last one cut short and
     *  ending in "…"; at least the mark. */
    static QString cutToBox(const QString &text, const QFont &font, const QSizeF &size)
    {
        const QFontMetricsF fm(font, measureDevice());
        // Whole lines that fit, at least one. The 0.01 forgives rounding, so a height of 2.995
        // lines still counts as 3.
        const int lines = qMax(1, int(std::floor(size.height() / fm.height() + 0.01)));
        QString flat = text;
        // QTextLayout lays out a single paragraph, so line breaks become blanks; the replacement
        // keeps the length, and positions in flat stay in step.
        flat.replace(QLatin1Char('\n'), QLatin1Char(' '));
        QTextLayout layout(flat, font, measureDevice());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        QStringList kept;
        for (;;) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            // The line is filled only once its width is set; its start and length must not be read
            // before that.
            line.setLineWidth(size.width());
            // On the last line allowed, all the remaining text is passed on to be elided, not just
            // this line's share. If the remainder fits, it comes back without a mark.
            if (kept.size() == lines - 1) {
                // The rest goes on the last line the box holds, cut.
                const QString rest = flat.mid(line.textStart());
                const QString mark(QChar(0x2026));
                QString cut = fm.elidedText(rest.trimmed(), Qt::ElideRight, size.width());
                // A box too narrow even for the mark gives an empty result; the mark is put there
                // all the same, so the field does not print empty.
                if (cut.isEmpty())
                    cut = mark;
                else if (cut.endsWith(mark))   // the mark closes the last word, not a blank
                    cut = cut.chopped(1).trimmed() + mark;
                kept << cut;
                break;
            }
            kept << flat.mid(line.textStart(), line.textLength()).trimmed();
        }
        layout.endLayout();
        return kept.join(QLatin1Char('\n'));
    }

    /** A growing field takes the lines its text needs, but a word wider
     *  than its column would print over the next one: the font shrinks
     *  (to the same floor) until its widest word fits, and a word wider
     *  even then is broken where the column ends. */
    static QFont growFont(QFont font, double widthMm, const QString &text, int *flags)
    {
        // Text that does not wrap, or that fits on one line as a whole, keeps its font without any
        // look at single words.
        const double width = widthMm * measureDpi / 25.4;
        if (!(*flags & Qt::TextWordWrap) || text.isEmpty()
            || QFontMetricsF(font, measureDevice()).horizontalAdvance(text) <= width)
            return font;
        static const QRegularExpression blanks(QStringLiteral("\\s+"));
        const QStringList words = text.split(blanks, Qt::SkipEmptyParts);
        const auto widest = [&](const QFont &f) {
            const QFontMetricsF fm(f, measureDevice());
            double w = 0;
            for (const QString &word : words)
                w = qMax(w, fm.horizontalAdvance(word));
            return w;
        };
        if (widest(font) <= width)
            return font;
        double size = font.pointSizeF();
        // Takes half a point at a time and never goes below the floor: 6.2 pt becomes 5.7, 5.2 and
        // then 5. A font already at or under the floor is left as it is.
        while (size > minimumPoints && widest(font) > width) {
            size = qMax(minimumPoints, size - 0.5);
            font.setPointSizeF(size);
        }
        // The flag goes back through the pointer because the caller must measure and paint with
        // the same flags, or the height reserved would not match the lines drawn.
        if (widest(font) > width)
            *flags |= Qt::TextWrapAnywhere;
        return font;
    }

    // Fills in what the design leaves out: left when no horizontal alignment is given, top when no
    // vertical one is.
    static int textFlags(const LayoutElement &e)
    {
        int f = e.align ? e.align : 0;
        if (!(f & Qt::AlignHorizontal_Mask))
            f |= Qt::AlignLeft;
        if (!(f & Qt::AlignVertical_Mask))
            f |= Qt::AlignTop;
        if (e.wrap)
            f |= Qt::TextWordWrap;
        return f;
    }

    // The text an element shows for a row, also used for the values a format hook asks for. Kinds
    // without text, such as lines and pictures, give an empty string.
    QString elementText(const Run &run, const LayoutElement &e, int row) const
    {
        switch (e.kind) {
        case LayoutElement::Text: return e.text;
        case LayoutElement::Field: return fieldText(run, e, row);
        case LayoutElement::Special: {
            const QString s = specialText(run, e, row);
            return s.isEmpty() ? s : e.prefix + s + e.suffix;
        }
        case LayoutElement::Sum: {
            // A sum shows what has been added up when its band is placed, so in a detail band it
            // is a running total and in a footer the total of the group.
            const auto acc = run.sums.value(&e);
            return e.prefix + (e.sum == LayoutElement::CountOf ? QString::number(acc.second)
                                                               : formatNumber(acc.first, e.format)) + e.suffix;
        }
        default: return {};
        }
    }

    // Gives the image of an element from its file or from the bytes of its column. Both are
    // decoded once and kept, so a logo repeated on many pages is not read again; a file that fails
    // to load is kept as a null image, and place() then leaves the element out.
    QImage picture(const Run &run, const LayoutElement &e, int row)
    {
        if (!e.file.isEmpty()) {
            auto it = fileImages.find(e.file);
            if (it == fileImages.end())
                it = fileImages.insert(e.file, QImage(e.file));
            return *it;
        }
        const Binding b = bind(run, e.source, e.table);
        const QVariant v = raw(run, b, row);
        if (v.isNull())
            return {};
        const QByteArray bytes = v.toByteArray();
        if (bytes.isEmpty())
            return {};
        const quint64 key = (quint64(qHash(bytes)) << 32) ^ quint64(bytes.size());
        auto it = dataImages.find(key);
        if (it == dataImages.end())
            it = dataImages.insert(key, QImage::fromData(bytes));
        return *it;
    }

    // --- layout
    void startPage();
    void finishPage();
    void place(Run &run, LayoutSection &s, int row, QPointF origin = {}, bool labelCell = false);
    void flow(Run &run, bool isMain);
    void labels(Run &run);
    void accumulate(Run &run, int row);
    void runHook(Run &run, LayoutSection &s, int row);
    QList<Page> takePages() { return std::move(pages); }

    // The bands of one kind in design order; group 0 takes them whatever their group. The pointers
    // lead into l.sections, so they hold only while that list is left alone.
    QList<LayoutSection *> bands(ReportLayout &l, LayoutSection::Band band, int group = 0)
    {
        QList<LayoutSection *> out;
        for (LayoutSection &s : l.sections)
            if (s.band == band && (group == 0 || s.group == group))
                out << &s;
        return out;
    }

    // The designed height, or more when a growing text needs it: in a 10 mm band, a text at 2 mm
    // that takes 14 mm makes the band 16 mm. Hidden elements do not count. It uses the same font
    // and flags as place(), so the space reserved matches the text painted.
    double sectionHeight(Run &run, LayoutSection &s, int row)
    {
        double h = s.height;
        for (const LayoutElement &e : s.elements) {
            if (!e.grow || !e.visible || !visible(*run.layout, e.visibleIf) || semCampo(run, e, row))
                continue;
            const QString text = elementText(run, e, row);
            if (text.isEmpty())
                continue;
            int flags = textFlags(e);
            const QFont font = growFont(fontOf(*run.layout, e), e.w, text, &flags);
            h = qMax(h, e.y + textHeight(font, e.w, flags, text));
        }
        return h;
    }
};

/** The format hook's view of one band while it is laid out. */
class FormatContext final : public ReportSectionFormat
{
public:
    // Holds references only and lives for a single call of the hook.
    FormatContext(Composer &c, Composer::Run &run, int row) : c(c), run(run), row(row) {}
    // Gives the text as it would print for the current row, with prefix and suffix; an unknown
    // name gives empty text.
    QString value(const QString &name) const override
    {
        const LayoutElement *e = run.layout->findElement(name);
        return e ? c.elementText(run, *e, row) : QString();
    }
    // The setters write into the working copy of the design, so a change also holds for later rows
    // until the hook sets it again; a hook that alters something for some rows must restore it for
    // the others. Unknown names are ignored.
    void setFontSize(const QString &name, double pt) override { if (auto e = find(name)) e->fontSize = pt; }
    void setText(const QString &name, const QString &text) override { if (auto e = find(name)) e->text = text; }
    // Callers give positions and widths in twips (1440 to the inch); the layout works in
    // millimetres.
    void setLeft(const QString &name, int twips) override { if (auto e = find(name)) e->x = twipsToMm(twips); }
    void setWidth(const QString &name, int twips) override { if (auto e = find(name)) e->w = twipsToMm(twips); }
    void setBorders(const QString &name, int l, int r, int t, int b) override
    {
        if (auto e = find(name)) {
            e->borderLeft = l;
            e->borderRight = r;
            e->borderTop = t;
            e->borderBottom = b;
        }
    }
    void setVisible(const QString &name, bool v) override { if (auto e = find(name)) e->visible = v; }

private:
    LayoutElement *find(const QString &name) { return run.layout->findElement(name); }
    Composer &c;
    Composer::Run &run;
    int row;
};

// Calls the hook set for a band by the caller, each time the band is placed. Only named bands of
// the main report have one; a band of the same name in a subreport does not trigger it.
void Composer::runHook(Run &run, LayoutSection &s, int row)
{
    if (s.name.isEmpty() || run.layout != main)
        return;
    const auto it = d.hooks.constFind(s.name.toLower());
    if (it == d.hooks.constEnd() || !*it)
        return;
    FormatContext ctx(*this, run, row);
    (*it)(ctx);
}

// Opens a page, works out how far down bands may go and places the headers. Label sheets have
// neither headers nor footers.
void Composer::startPage()
{
    pages.append(Page());
    const QSizeF size = main->orientedPageSize();
    y = main->margins.top();
    double footer = 0;
    if (!main->hasLabels)
        for (LayoutSection *s : bands(*main, LayoutSection::PageFooter))
            if (visible(*main, s->visibleIf))
                footer += s->height;
    // Room for the visible footers is kept from the start: on a 297 mm page with a 10 mm bottom
    // margin and a 15 mm footer, bands end at 272 mm.
    bottom = size.height() - main->margins.bottom() - footer;
    // The report header comes once, above the page header of the first page. Row -1 stands for an
    // empty table, so its fields print blank.
    if (pages.size() == 1 && !main->hasLabels)
        for (LayoutSection *s : bands(*main, LayoutSection::ReportHeader))
            place(*mainRun, *s, mainRun->t1.rows.isEmpty() ? -1 : 0);
    if (!main->hasLabels)
        for (LayoutSection *s : bands(*main, LayoutSection::PageHeader))
            place(*mainRun, *s, lastRow >= 0 ? lastRow : mainRun->t1.rows.isEmpty() ? -1 : 0);
    // Must come after the headers, since place() clears the flag for each band it puts down.
    fresh = true;
}

void Composer::finishPage()
{
    if (main->hasLabels)
        return;
    // The footers go through place() like other bands, which reads and moves y. Position and limit
    // are borrowed for that and put back afterwards; the huge limit leaves a footer room to grow
    // without asking for a new page.
    const double keepY = y, keepBottom = bottom;
    y = bottom;
    bottom = 1e9;
    for (LayoutSection *s : bands(*main, LayoutSection::PageFooter))
        place(*mainRun, *s, lastRow);
    y = keepY;
    bottom = keepBottom;
}

// Puts one band on the page for one row and then runs its subreports. In a label cell the caller
// gives the origin, and there are no page breaks, no change of y and no subreports.
void Composer::place(Run &run, LayoutSection &s, int row, QPointF origin, bool labelCell)
{
    if (!visible(*run.layout, s.visibleIf))
        return;
    // The hook runs before the height is measured, because it may change texts, fonts and widths
    // that decide it.
    runHook(run, s, row);
    const double h = sectionHeight(run, s, row);
    if (!labelCell) {
        if (s.newPageBefore && !fresh) {
            finishPage();
            startPage();
        }
        // The band moves whole to a new page when it does not fit. On a fresh page it is placed
        // even if too tall, otherwise it would ask for new pages without end. The small tolerance
        // lets a band that ends exactly at the limit stay.
        if (y + h > bottom + 1e-6 && !fresh && s.band != LayoutSection::PageFooter) {
            finishPage();
            startPage();
        }
        // Taken only now, because a page break above moves y.
        origin = QPointF(main->margins.left() + run.x0, y);
    }
    // Also taken after the breaks: startPage() appends to the list, which can move its pages in
    // memory. The reference is not used once the subreports below start adding pages.
    Page &page = pages.last();
    for (const LayoutElement &e : s.elements) {
        if (!e.visible || !visible(*run.layout, e.visibleIf) || e.kind == LayoutElement::Subreport
            || semCampo(run, e, row))
            continue;
        Op op;
        op.r = QRectF(origin.x() + e.x, origin.y() + e.y, e.w, e.h);
        op.color = e.color;
        op.pen = e.lineWidth;
        op.borders[0] = e.borderLeft;
        op.borders[1] = e.borderRight;
        op.borders[2] = e.borderTop;
        op.borders[3] = e.borderBottom;
        switch (e.kind) {
        case LayoutElement::Line:
            op.kind = Op::Line;
            op.r = QRectF(QPointF(origin.x() + e.x, origin.y() + e.y), QSizeF());
            op.p2 = QPointF(origin.x() + e.x2, origin.y() + e.y2);
            break;
        case LayoutElement::Box:
            op.kind = Op::Rect;
            op.fill = e.fill;
            break;
        case LayoutElement::Picture:
            op.kind = Op::Image;
            op.image = picture(run, e, row);
            // A missing or unreadable picture leaves no instruction behind.
            if (op.image.isNull())
                continue;
            break;
        case LayoutElement::Barcode: {
            const QString fontText = fieldText(run, e, row);
            const QList<int> values = Code128Bars::decode(fontText);
            op.bars = Code128Bars::modules(values);
            if (op.bars.isEmpty()) {
                if (fontText.isEmpty())
                    continue;
                op.kind = Op::Text;   // not barcode text: shown as it is rather than lost
                op.text = fontText;
                op.font = fontOf(*run.layout, e);
                op.flags = Qt::AlignCenter;
                fitText(op);
                break;
            }
            op.kind = Op::Bars;
            if (e.humanReadable) {
                QFont f = fontOf(*run.layout, e);
                // The readable line takes the height of its font but at most a third of the
                // element: in 12 mm, a 3.5 mm line leaves 8.5 mm for the bars, while a 5 mm line
                // is held to 4 mm.
                const double th = qMin(e.h / 3, QFontMetricsF(f, measureDevice()).height() * 25.4 / measureDpi);
                op.r.setHeight(e.h - th);
                Op text;
                text.kind = Op::Text;
                text.r = QRectF(op.r.left(), op.r.bottom(), e.w, th);
                text.text = Code128Bars::data(values);
                text.font = f;
                text.flags = Qt::AlignHCenter | Qt::AlignTop;
                // This element gives two instructions: the bars are stored here, and op then
                // becomes the text that the common line at the end of the loop stores.
                page.ops << op;
                op = text;
            }
            break;
        }
        case LayoutElement::Special:
            // Only the kind is noted; the text stays empty until paintPage() knows the number and
            // the count.
            if (e.special == LayoutElement::PageNumber || e.special == LayoutElement::PageCount
                || e.special == LayoutElement::PageOfPages)
                op.special = e.special;
            Q_FALLTHROUGH();
        default:
            op.kind = Op::Text;
            if (op.special < 0)
                op.text = elementText(run, e, row);
            op.font = fontOf(*run.layout, e);
            op.flags = textFlags(e);
            if (e.grow)
                op.font = growFont(op.font, e.w, op.text, &op.flags);
            op.fill = e.fill;
            // A growing element reaches down to the end of its band, so boxes that stand side by
            // side end level although their texts differ in length.
            if (e.grow)
                op.r.setHeight(qMax(e.h, h - e.y));
            const bool boxed = op.borders[0] | op.borders[1] | op.borders[2] | op.borders[3];
            // An empty text is dropped unless its borders or background must be drawn, or its text
            // is still to come as a page number.
            if (op.text.isEmpty() && op.special < 0 && !boxed && !op.fill.isValid())
                continue;
            if (boxed && !op.text.isEmpty()) {
                // The widening of a bordered box stops at the edge of the label or at the page
                // margins.
                const double left = labelCell ? origin.x() : main->margins.left();
                const double right = labelCell ? origin.x() + main->labels.width
                                               : main->orientedPageSize().width() - main->margins.right();
                encloseText(op, left, right);
            }
            // Comes after encloseText(), because the padding and the new width decide what fits.
            // Growing fields have had their font settled by growFont() and do not pass here.
            if (!e.grow)
                fitText(op);
            break;
        }
        page.ops << op;
    }
    if (labelCell)
        return;
    // From here on y is the lower edge of the band, and subreports start below it.
    y += h;
    fresh = false;
    for (LayoutElement &e : s.elements) {
        if (e.kind != LayoutElement::Subreport || !e.subreport || !visible(*run.layout, e.visibleIf))
            continue;
        Run sub;
        sub.layout = e.subreport.get();
        const QString key = e.name.toLower();
        // Uses the data given under the subreport's own name, or else the set given without a
        // name. With neither, the table is empty and only the subreport's header and footer bands
        // can print.
        sub.t1 = snapshot(d.subData.contains(key) ? d.subData.value(key) : d.subData.value(QString()));
        sub.t2 = run.t2;
        // Offsets add up, so a subreport inside another is indented from its parent's left edge.
        sub.x0 = run.x0 + e.x;
        y += e.y;
        flow(sub, false);
    }
    if (s.newPageAfter && s.band != LayoutSection::PageFooter) {
        finishPage();
        startPage();
    }
}

// Adds one row to the sums. A sum without a source counts rows. With a source, nulls and blank
// texts are skipped, and text that is no number raises the count only: 10, null, "x" and 5 give a
// count of 3 and a total of 15.
void Composer::accumulate(Run &run, int row)
{
    for (const LayoutElement *e : run.sumElements) {
        auto &acc = run.sums[e];
        QVariant v;
        if (!e->source.isEmpty())
            v = raw(run, bind(run, e->source, e->table), row);
        if (e->source.isEmpty() || !(v.isNull() || (v.metaType().id() == QMetaType::QString && v.toString().trimmed().isEmpty()))) {
            ++acc.second;
            bool ok = false;
            const double n = v.toDouble(&ok);
            if (ok)
                acc.first += n;
        }
    }
}

// Runs a report down the pages: for each row it closes the groups that ended, opens the new ones
// and places the detail bands, with the report footer at the end. It also serves subreports, whose
// page headers and footers are not used.
void Composer::flow(Run &run, bool isMain)
{
    ReportLayout &l = *run.layout;
    for (LayoutSection &s : l.sections)
        for (LayoutElement &e : s.elements)
            if (e.kind == LayoutElement::Sum)
                run.sumElements << &e;
    // The main report's header has already been placed by startPage().
    if (!isMain)
        for (LayoutSection *s : bands(l, LayoutSection::ReportHeader))
            place(run, *s, run.t1.rows.isEmpty() ? -1 : 0);

    const int groups = int(l.groups.size());
    QList<Binding> groupBinds;
    for (const LayoutGroup &g : l.groups)
        groupBinds << bind(run, g.source, g.table);
    // Groups compare the text shown, not the raw value, so rows that print alike stay together. A
    // source that matches no column gives the same empty text for all rows and so a single group.
    auto key = [&](int row, int g) {
        const Binding &b = groupBinds[g];
        return b.field ? formatValue(raw(run, b, row), *b.field, QString()) : QString();
    };
    // Clears the sums that belong to this group level or a deeper one; a sum with reset level 0 is
    // not cleared and runs through the whole report.
    auto resetSums = [&](int level) {
        for (const LayoutElement *e : run.sumElements)
            if (e->resetGroup >= level)
                run.sums[e] = {0.0, 0};
    };

    const int rows = int(run.t1.rows.size());
    for (int row = 0; row < rows; ++row) {
        if (isMain)
            lastRow = row;   // the row page headers and footers show
        // Starts at "none changed". The outermost change wins, and all levels inside it are closed
        // and opened again even if their own values are the same.
        int changed = groups;   // first group level (0-based) whose value changed
        if (row == 0) {
            changed = 0;
        } else {
            for (int g = 0; g < groups; ++g)
                if (key(row, g) != key(row - 1, g)) {
                    changed = g;
                    break;
                }
        }
        if (changed < groups) {
            // The footers go from the innermost level outwards and show the previous row, the last
            // of the group that ended. They must come before the sums are reset, or they would
            // print zeros.
            if (row > 0)
                for (int g = groups - 1; g >= changed; --g)
                    for (LayoutSection *s : bands(l, LayoutSection::GroupFooter, g + 1))
                        place(run, *s, row - 1);
            // Levels are 0-based here and 1-based in the design: when the second of two groups
            // changes, changed is 1 and sums of level 2 and deeper start again while those of
            // level 1 go on.
            resetSums(changed + 1);
            for (int g = changed; g < groups; ++g) {
                // Not for the first row, which already stands on the first page, and not while the
                // page holds only headers, as that would leave an empty page.
                if (row > 0 && l.groups[g].newPage && isMain && !fresh) {
                    finishPage();
                    startPage();
                }
                for (LayoutSection *s : bands(l, LayoutSection::GroupHeader, g + 1))
                    place(run, *s, row);
            }
        }
        // Before the detail bands, so that a running total includes its own row.
        accumulate(run, row);
        for (LayoutSection *s : bands(l, LayoutSection::Detail))
            place(run, *s, row);
    }
    // The last groups have no following row to close them, so it is done here. With no rows no
    // group was opened and nothing is closed.
    if (rows > 0)
        for (int g = groups - 1; g >= 0; --g)
            for (LayoutSection *s : bands(l, LayoutSection::GroupFooter, g + 1))
                place(run, *s, rows - 1);
    // With an empty table the row is -1: the footer still prints, its table 1 fields blank.
    for (LayoutSection *s : bands(l, LayoutSection::ReportFooter))
        place(run, *s, rows - 1);
}

// Fills sheets of labels, across first and then down. With 3 across and 8 down, row 28 (from 0) is
// cell 4 of the second sheet: second column (4 % 3 = 1), second line (4 / 3 = 1).
void Composer::labels(Run &run)
{
    const LayoutLabels &lb = main->labels;
    // Divides the row number below, so across and down must both be at least 1.
    const int perPage = lb.across * lb.down;
    const int rows = int(run.t1.rows.size());
    for (LayoutSection &s : main->sections)
        for (LayoutElement &e : s.elements)
            if (e.kind == LayoutElement::Sum)
                run.sumElements << &e;
    for (int row = 0; row < rows; ++row) {
        const int cell = row % perPage;
        if (cell == 0 && row > 0)
            startPage();
        accumulate(run, row);
        lastRow = row;
        QPointF origin(main->margins.left() + (cell % lb.across) * (lb.width + lb.hgap),
                       main->margins.top() + (cell / lb.across) * (lb.height + lb.vgap));
        for (LayoutSection *s : bands(*main, LayoutSection::Detail)) {
            // Checked here as well as in place(), so that a hidden band takes no height within the
            // label.
            if (!visible(*main, s->visibleIf))
                continue;
            place(run, *s, row, origin, true);
            // Several detail bands stack within one label. The height is read after place(), when
            // the band's hook has made its changes.
            origin.ry() += sectionHeight(run, *s, row);
        }
    }
}

void Composer::compose(ReportLayout &layout)
{
    main = &layout;
    Run run;
    run.layout = &layout;
    run.t1 = snapshot(d.tables[0]);
    run.t2 = snapshot(d.tables[1]);
    mainRun = &run;
    // Needs main and mainRun, which is why they are set first. The first page is opened even
    // without rows, so a layout has at least one page.
    startPage();
    if (layout.hasLabels) {
        labels(run);
    } else {
        flow(run, true);
        finishPage();
    }
    mainRun = nullptr;
}

// Paints one page, scaling millimetres to device dots separately for each axis. Fonts stay in
// points and are scaled by the device itself, so its resolution must agree with dpiX and dpiY.
void paintPage(QPainter &p, const Page &page, double dpiX, double dpiY, int number, int count)
{
    const double sx = dpiX / 25.4, sy = dpiY / 25.4;
    auto px = [&](const QRectF &r) { return QRectF(r.x() * sx, r.y() * sy, r.width() * sx, r.height() * sy); };
    for (const Op &op : page.ops) {
        // At least one dot wide, so that thin lines do not vanish at low resolutions.
        QPen pen(op.color, std::max(1.0, op.pen * sx));
        switch (op.kind) {
        case Op::Line:
            p.setPen(pen);
            p.drawLine(QPointF(op.r.x() * sx, op.r.y() * sy), QPointF(op.p2.x() * sx, op.p2.y() * sy));
            break;
        case Op::Rect:
            // A pen width of 0 means a filled area without an outline.
            p.setPen(op.pen > 0 ? pen : QPen(Qt::NoPen));
            p.setBrush(op.fill.isValid() ? QBrush(op.fill) : QBrush(Qt::NoBrush));
            p.drawRect(px(op.r));
            p.setBrush(Qt::NoBrush);
            break;
        case Op::Image: {
            const QRectF target = px(op.r);
            QSizeF size = op.image.size();
            // The picture keeps its proportions and sits in the top left corner; the rest of the
            // box stays empty.
            size.scale(target.size(), Qt::KeepAspectRatio);
            p.drawImage(QRectF(target.topLeft(), size), op.image);
            break;
        }
        case Op::Bars: {
            const QRectF target = px(op.r);
            // Counts 20 modules besides the bars, 10 for the blank zone that Code 128 needs on
            // each side.
            int total = 20;
            for (int w : op.bars)
                total += w;
            double module = target.width() / total;
            // Whole dots keep the bars in exact proportion. For 101 modules in 500 dots, 500 / 121
            // is 4.13, rounded down to 4. Below 2 dots the loss would be too great (1.9 would
            // become 1), so the fraction stays.
            if (module >= 2)
                module = std::floor(module);
            // Centres the bars: 101 modules of 4 dots take 404 of 500, leaving 48 dots on each
            // side.
            double x = target.left() + (target.width() - module * (total - 20)) / 2;
            // Widths alternate between bar and space, starting with a bar; spaces are only stepped
            // over.
            bool bar = true;
            for (int w : op.bars) {
                if (bar)
                    p.fillRect(QRectF(x, target.top(), w * module, target.height()), Qt::black);
                x += w * module;
                bar = !bar;
            }
            break;
        }
        case Op::Text: {
            const QRectF r = px(op.r);
            if (op.fill.isValid())
                p.fillRect(r, op.fill);
            QString text = op.text;
            if (op.special == LayoutElement::PageNumber)
                text = QString::number(number);
            else if (op.special == LayoutElement::PageCount)
                text = QString::number(count);
            else if (op.special == LayoutElement::PageOfPages)
                text = QStringLiteral("Página %1 de %2").arg(number).arg(count);
            if (!text.isEmpty()) {
                p.setPen(op.color);
                p.setFont(op.font);
                if (op.clip) {
                    p.save();
                    // Clips to the whole box, not the padded one, and is undone at once so that
                    // the borders below are not clipped.
                    p.setClipRect(r);
                }
                p.drawText(px(op.r.marginsRemoved(op.pad)), op.flags, text);
                if (op.clip)
                    p.restore();
            }
            // Borders are drawn after the background and the text, in black whatever the colour of
            // the text.
            for (int side = 0; side < 4; ++side) {
                if (!op.borders[side])
                    continue;
                p.setPen(QPen(Qt::black, std::max(1.0, 0.2 * sx)));
                const double gap = 0.5 * sx;
                for (int k = 0; k < op.borders[side] && k < 2; ++k) {
                    // The second line lies half a millimetre inside the first, so a double border
                    // does not reach beyond the box. encloseText() allows for the same distance.
                    const double o = k * gap;
                    switch (side) {
                    case 0: p.drawLine(QPointF(r.left() + o, r.top()), QPointF(r.left() + o, r.bottom())); break;
                    case 1: p.drawLine(QPointF(r.right() - o, r.top()), QPointF(r.right() - o, r.bottom())); break;
                    case 2: p.drawLine(QPointF(r.left(), r.top() + o), QPointF(r.right(), r.top() + o)); break;
                    default: p.drawLine(QPointF(r.left(), r.bottom() - o), QPointF(r.right(), r.bottom() - o)); break;
                    }
                }
            }
            break;
        }
        }
    }
}

} // namespace

namespace {
// The layout code keeps pointers to elements (sums, hooks): the working copy
// must own its lists before any is taken, subreports included.
void detach(ReportLayout &l)
{
    for (LayoutSection &s : l.sections)
        for (LayoutElement &e : s.elements)
            if (e.subreport) {
                // The subreport is held by a shared pointer, so a copy of the parent alone would
                // still lead to the loaded design; it gets its own copy, and so do the subreports
                // inside it.
                e.subreport = std::make_shared<ReportLayout>(*e.subreport);
                detach(*e.subreport);
            }
}
} // namespace

void Report::Private::compose()
{
    // A working copy: the caller's object settings and the format hooks change
    // it, never the loaded design.
    ReportLayout work = layout;
    // Must come before findElement(), whose pointers, like those the composer takes later, lead
    // into these lists.
    detach(work);
    for (auto it = objects.cbegin(); it != objects.cend(); ++it) {
        LayoutElement *e = work.findElement(it.key());
        // Settings may name an object that this design lacks, since they outlive the design they
        // were made for.
        if (!e)
            continue;
        if (it->hasText)
            e->text = it->text;
        if (it->width >= 0)
            e->w = it->width;
        if (it->fontSize > 0)
            e->fontSize = it->fontSize;
    }
    // Fixed at the first layout and then kept, so a page count and the printing after it show the
    // same moment.
    if (!printDate.isValid())
        printDate = QDateTime::currentDateTime();
    Composer c(*this);
    c.compose(work);
    pages = c.takePages();
    pageSize = work.orientedPageSize();
}

Report::Report() : d(std::make_unique<Private>()) {}
Report::~Report() = default;

// Takes either a file path or the bare name of a built-in layout. A slash or a dot marks a path,
// so a built-in name must contain neither.
bool Report::load(const QString &nameOrPath)
{
    initReportLayoutsResource();
    const bool isFile = nameOrPath.contains(QLatin1Char('/')) || nameOrPath.contains(QLatin1Char('.'));
    const QString path = isFile ? nameOrPath : QStringLiteral(":/layouts/%1.xml").arg(nameOrPath);
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        d->error = isFile ? QStringLiteral("Não foi possível abrir o relatório %1: %2").arg(path, f.errorString())
                          : QStringLiteral("Relatório inexistente: %1").arg(nameOrPath);
        // The earlier design stays in memory, but pageCount(), render() and the other outputs
        // refuse to run until a load succeeds.
        d->loaded = false;
        return false;
    }
    return loadFromData(f.readAll(), QFileInfo(path).completeBaseName());
}

// Parses into a local layout and replaces the current one only on success. Formulas, object
// settings, hooks and data set earlier are kept.
bool Report::loadFromData(const QByteArray &xml, const QString &name)
{
    QString error;
    ReportLayout l;
    if (!ReportLayout::parse(xml, &l, &error)) {
        d->error = QStringLiteral("Relatório %1 inválido: %2").arg(name, error);
        d->loaded = false;
        return false;
    }
    // The file's base name stands in when the design gives no name of its own.
    if (l.name.isEmpty())
        l.name = name;
    d->layout = std::move(l);
    d->error.clear();
    d->loaded = true;
    d->pages.clear();
    return true;
}

QString Report::errorString() const { return d->error; }
QString Report::name() const { return d->layout.name; }
const ReportLayout &Report::layout() const { return d->layout; }

void Report::setDataSource(RecordsetPtr table1, RecordsetPtr table2)
{
    d->tables[0] = std::move(table1);
    d->tables[1] = std::move(table2);
}

// Sets one table and leaves the other; numbers other than 1 and 2 are ignored.
void Report::setDataSource(int table, RecordsetPtr data)
{
    if (table == 1 || table == 2)
        d->tables[table - 1] = std::move(data);
}

// With an empty name the data serves the subreports that have none under their own name. A second
// call for the same name replaces the first.
void Report::setSubreportData(RecordsetPtr data, const QString &subreportName)
{
    d->subData.insert(subreportName.toLower(), std::move(data));
}

QString Report::Title() const { return d->titleSet ? d->title : d->layout.title; }
void Report::setTitle(const QString &title) { d->title = title; d->titleSet = true; }
QString Report::Author() const { return d->authorSet ? d->author : d->layout.author; }
void Report::setAuthor(const QString &author) { d->author = author; d->authorSet = true; }
QString Report::Comment() const { return d->commentSet ? d->comment : d->layout.comment; }
void Report::setComment(const QString &comment) { d->comment = comment; d->commentSet = true; }

// Formulas are numbered from 1 in the order of the design; a number outside that range changes
// nothing and returns false.
bool Report::setFormula(int n, const QString &text)
{
    if (n < 1 || n > d->layout.formulaNames.size())
        return false;
    d->formulas.insert(d->layout.formulaNames[n - 1].toLower(), text);
    return true;
}

// Accepts only names the design declares, ignoring case, so a false result shows a misspelt name.
// The text may be quoted; the quotes are dropped when it is shown or compared.
bool Report::setFormula(const QString &name, const QString &text)
{
    if (!d->layout.formulaNames.contains(name, Qt::CaseInsensitive))
        return false;
    d->formulas.insert(name.toLower(), text);
    return true;
}

QString Report::formula(const QString &name) const { return d->formulaValue(d->layout, name); }

// Replaces the text of an object and, if a width is given, its width; a negative width leaves the
// present one. It returns false when the design has no such object.
bool Report::setTextObject(const QString &objectName, const QString &text, int widthTwips)
{
    if (!d->layout.findElement(objectName))
        return false;
    auto &o = d->objects[objectName.toLower()];
    o.text = text;
    o.hasText = true;
    if (widthTwips >= 0)
        o.width = twipsToMm(widthTwips);
    return true;
}

bool Report::setObjectWidth(const QString &objectName, int widthTwips)
{
    if (!d->layout.findElement(objectName) || widthTwips < 0)
        return false;
    d->objects[objectName.toLower()].width = twipsToMm(widthTwips);
    return true;
}

// The width in twips that the next output starts from: the caller's if set, else the design's; -1
// for an unknown object. Changes made by a format hook do not show here.
int Report::objectWidth(const QString &objectName) const
{
    const LayoutElement *e = d->layout.findElement(objectName);
    if (!e)
        return -1;
    const auto it = d->objects.constFind(objectName.toLower());
    const double mm = it != d->objects.constEnd() && it->width >= 0 ? it->width : e->w;
    return int(std::lround(mmToTwips(mm)));
}

bool Report::setObjectFontSize(const QString &objectName, double points)
{
    if (!d->layout.findElement(objectName) || points <= 0)
        return false;
    d->objects[objectName.toLower()].fontSize = points;
    return true;
}

// One hook for each section name, in any case; a new one replaces the old, and an empty one
// switches it off.
void Report::setFormatHook(const QString &sectionName, FormatHook hook)
{
    d->hooks.insert(sectionName.toLower(), std::move(hook));
}

void Report::prepare() {}

void Report::setPrintDate(const QDateTime &when) { d->printDate = when; }

// Lays the whole report out to count its pages, reading the record sets and running the hooks; a
// later output does so again. Gives 0 when no report is loaded.
int Report::pageCount()
{
    if (!d->loaded)
        return 0;
    d->compose();
    return int(d->pages.size());
}

namespace {
// The margins are zero because the positions of the instructions already include the design's
// margins, measured from the edge of the paper.
QPageLayout pageLayoutOf(const ReportLayout &l)
{
    return QPageLayout(QPageSize(l.pageSize, QPageSize::Millimeter), l.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}
} // namespace

bool Report::render(QPagedPaintDevice *device)
{
    if (!d->loaded) {
        d->error = QStringLiteral("Nenhum relatório carregado");
        return false;
    }
    d->compose();
    // Set before the painter begins, so that the first page already has the right size and
    // orientation.
    device->setPageLayout(pageLayoutOf(d->layout));
    QPainter p;
    if (!p.begin(device)) {
        d->error = QStringLiteral("Não foi possível iniciar a impressão");
        return false;
    }
    const int count = int(d->pages.size());
    for (int i = 0; i < count; ++i) {
        // The device starts with a page open, so a new one is asked for only from the second page
        // on.
        if (i > 0)
            device->newPage();
        paintPage(p, d->pages[i], device->logicalDpiX(), device->logicalDpiY(), i + 1, count);
    }
    return p.end();
}

namespace {

/** Why a file of the report could not be written, and what to check. */
QString fileFailure(const QString &path)
{
    return QStringLiteral("Não foi possível gravar o arquivo %1. Confira se a pasta existe e se é permitido gravar "
                          "nela.")
        .arg(QDir::toNativeSeparators(path));
}

/** Why printer did not take a job, and what the user should check. */
QString printFailure(const QPrinter &printer)
{
    const bool pdf = printer.outputFormat() == QPrinter::PdfFormat;
    if (pdf && !printer.outputFileName().isEmpty())
        return fileFailure(printer.outputFileName());
    if (pdf || !printer.isValid() || printer.printerName().isEmpty())
        return QStringLiteral("Nenhuma impressora está disponível. Confira se há uma impressora instalada e "
                              "escolha-a em Arquivo, Configurar Impressora.");
    return QStringLiteral("A impressora %1 recusou a impressão. Confira se ela está ligada, conectada e com papel.")
        .arg(printer.printerName());
}

} // namespace

// Prints through the printer's own copy function where it has one, and otherwise paints the pages
// as often as needed. On failure the error text tells the user what to check.
bool Report::print(QPrinter &printer, int copies, bool collate)
{
    if (!d->loaded) {
        d->error = QStringLiteral("Nenhum relatório carregado");
        return false;
    }
    d->error.clear();
    copies = qMax(1, copies);
    // Puts the origin at the corner of the paper rather than of the printable area, as the page
    // geometry expects.
    printer.setFullPage(true);
    printer.setDocName(nomeDoDocumento(*this));
    if (printer.outputFormat() == QPrinter::NativeFormat && printer.supportsMultipleCopies()) {
        printer.setCopyCount(copies);
        printer.setCollateCopies(collate);
        if (render(&printer))
            return true;
        // Replaces the general message of render() with one that names the likely cause.
        d->error = printFailure(printer);
        return false;
    }
    // Devices that cannot repeat pages themselves (PDF) get the copies painted.
    d->compose();
    printer.setPageLayout(pageLayoutOf(d->layout));
    // The copies are painted below, so the device must not multiply them again.
    printer.setCopyCount(1);
    QPainter p;
    if (!p.begin(&printer)) {
        d->error = printFailure(printer);
        return false;
    }
    const int count = int(d->pages.size());
    bool first = true;
    // Asks for a new page before all but the very first one, across copies as well. The numbering
    // starts again in each copy, since it depends on i alone.
    auto emitPage = [&](int i) {
        if (!first)
            printer.newPage();
        first = false;
        paintPage(p, d->pages[i], printer.logicalDpiX(), printer.logicalDpiY(), i + 1, count);
    };
    // For 2 pages in 3 copies, collated gives 1 2 1 2 1 2 and uncollated gives 1 1 1 2 2 2.
    if (collate) {
        for (int c = 0; c < copies; ++c)
            for (int i = 0; i < count; ++i)
                emitPage(i);
    } else {
        for (int i = 0; i < count; ++i)
            for (int c = 0; c < copies; ++c)
                emitPage(i);
    }
    if (p.end())
        return true;
    d->error = printFailure(printer);
    return false;
}

bool Report::exportPdf(const QString &path)
{
    QPdfWriter writer(path);
    // The same resolution the text was measured at, so lines break and fit in the file as the
    // layout worked out.
    writer.setResolution(1200);
    writer.setTitle(Title());
    writer.setCreator(QStringLiteral("Zelbo"));
    if (!render(&writer)) {
        // Without a loaded report the message of render() is the right one and stays; any other
        // failure is put down to the file.
        if (d->loaded)
            d->error = fileFailure(path);
        return false;
    }
    return true;
}

// Paints the pages as images for the given resolution; the list is empty when no report is loaded.
QList<QImage> Report::toImages(int dpi)
{
    QList<QImage> images;
    if (!d->loaded)
        return images;
    d->compose();
    const QSizeF mm = d->pageSize;
    const int count = int(d->pages.size());
    for (int i = 0; i < count; ++i) {
        // At 96 dpi an A4 page of 210 by 297 mm gives 794 by 1123 dots.
        QImage img(int(std::lround(mm.width() * dpi / 25.4)), int(std::lround(mm.height() * dpi / 25.4)),
                   QImage::Format_RGB32);
        // Font sizes in points follow the image's own resolution, so without this the text would
        // not match the scaled boxes.
        img.setDotsPerMeterX(int(std::lround(dpi / 0.0254)));
        img.setDotsPerMeterY(int(std::lround(dpi / 0.0254)));
        // A new image holds undefined pixels, and the instructions do not cover the whole paper.
        img.fill(Qt::white);
        QPainter p(&img);
        paintPage(p, d->pages[i], dpi, dpi, i + 1, count);
        // The painter must let go of the image before it is copied into the list.
        p.end();
        images << img;
    }
    return images;
}
