/*
 * Reads the XML description of a report into a ReportLayout in a single forward pass. parse checks
 * the root element and hands it to readReport, which takes in page settings, tables, formulas,
 * groups and labels, and passes sections to readSection and their contents to readElement; a
 * subreport goes back into readReport with a layout of its own. These steps share one Reader,
 * which holds the parser's position and the first error. Because the pass never goes back,
 * formulas and groups must be declared before the sections that refer to them.
 */
#include "platform/report/ReportLayout.h"

#include <QHash>
#include <QPageSize>
#include <QXmlStreamReader>

namespace {

// State of one parse. Each read method is entered with xml on its element's start tag and, on
// success, leaves it on the matching end tag, so the caller's next readNextStartElement moves to
// the following sibling.
struct Reader
{
    QXmlStreamReader xml;
    // First error found in the layout's content, empty while there is none. Malformed XML is
    // recorded by xml itself, not here.
    QString error;

    // Records text with the current line and returns false, so callers can fail and return in one
    // statement. Later errors are dropped, as the first is nearest the cause.
    bool fail(const QString &text)
    {
        if (error.isEmpty())
            error = QStringLiteral("linha %1: %2").arg(xml.lineNumber()).arg(text);
        return false;
    }

    QString attr(const char *name) const { return xml.attributes().value(QLatin1String(name)).toString(); }
    // Tells a missing attribute from an empty one; attr gives an empty string for both.
    bool has(const char *name) const { return xml.attributes().hasAttribute(QLatin1String(name)); }

    // A missing attribute gives def. One that is present but not a number, even an empty one, also
    // gives def but records an error; reading goes on until a caller tests error, so callers must
    // make that test.
    double num(const char *name, double def = 0)
    {
        if (!has(name))
            return def;
        bool ok = false;
        const double v = attr(name).toDouble(&ok);
        if (!ok)
            fail(QStringLiteral("valor numérico inválido em %1").arg(QLatin1String(name)));
        return ok ? v : def;
    }

    // def applies just to a missing attribute. A present value other than 1, true or yes, in any
    // letter case, is false, so wrap="no" turns off a flag whose default is true.
    bool flag(const char *name, bool def = false)
    {
        if (!has(name))
            return def;
        const QString v = attr(name).toLower();
        return v == QLatin1String("1") || v == QLatin1String("true") || v == QLatin1String("yes");
    }

    bool readReport(ReportLayout *out);
    bool readSection(ReportLayout *layout, LayoutSection *section);
    bool readElement(ReportLayout *layout, LayoutElement *e);
};

// An empty type is accepted and becomes Text. An unknown one also returns Text but clears ok, so
// the caller must look at ok before using the result.
LayoutField::Type fieldType(const QString &s, bool *ok)
{
    static const QHash<QString, LayoutField::Type> types = {
        {QStringLiteral("text"), LayoutField::Text},     {QStringLiteral("number"), LayoutField::Number},
        {QStringLiteral("date"), LayoutField::Date},     {QStringLiteral("datetime"), LayoutField::DateTime},
        {QStringLiteral("time"), LayoutField::Time},     {QStringLiteral("memo"), LayoutField::Memo},
        {QStringLiteral("picture"), LayoutField::Picture}};
    *ok = s.isEmpty() || types.contains(s);
    return types.value(s, LayoutField::Text);
}

// Combines space-separated words into Qt alignment flags: "right vcenter" gives AlignRight |
// AlignVCenter. Words not listed here add nothing, so an empty string gives 0.
int alignment(const QString &s)
{
    int a = 0;
    for (const QString &part : s.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (part == QLatin1String("center"))
            a |= Qt::AlignHCenter;
        else if (part == QLatin1String("right"))
            a |= Qt::AlignRight;
        else if (part == QLatin1String("justify"))
            a |= Qt::AlignJustify;
        else if (part == QLatin1String("vcenter"))
            a |= Qt::AlignVCenter;
        else if (part == QLatin1String("bottom"))
            a |= Qt::AlignBottom;
    }
    return a;
}

bool Reader::readElement(ReportLayout *layout, LayoutElement *e)
{
    // The special and formula tags share the Special kind; e->special, set further down, tells
    // them apart.
    static const QHash<QString, LayoutElement::Kind> kinds = {
        {QStringLiteral("text"), LayoutElement::Text},       {QStringLiteral("field"), LayoutElement::Field},
        {QStringLiteral("special"), LayoutElement::Special}, {QStringLiteral("formula"), LayoutElement::Special},
        {QStringLiteral("picture"), LayoutElement::Picture}, {QStringLiteral("line"), LayoutElement::Line},
        {QStringLiteral("box"), LayoutElement::Box},         {QStringLiteral("barcode"), LayoutElement::Barcode},
        {QStringLiteral("sum"), LayoutElement::Sum},         {QStringLiteral("subreport"), LayoutElement::Subreport}};
    static const QHash<QString, LayoutElement::SpecialKind> specials = {
        {QStringLiteral("title"), LayoutElement::Title},
        {QStringLiteral("author"), LayoutElement::Author},
        {QStringLiteral("comment"), LayoutElement::Comment},
        {QStringLiteral("page"), LayoutElement::PageNumber},
        {QStringLiteral("pages"), LayoutElement::PageCount},
        {QStringLiteral("pageOfPages"), LayoutElement::PageOfPages},
        {QStringLiteral("printDate"), LayoutElement::PrintDate},
        {QStringLiteral("printDateTime"), LayoutElement::PrintDateTime},
        {QStringLiteral("recordNumber"), LayoutElement::RecordNumber}};

    // Copied to a QString because xml.name() is a view that changes as the reader advances, and
    // tag is still used after the element has been consumed.
    const QString tag = xml.name().toString();
    if (!kinds.contains(tag))
        return fail(QStringLiteral("elemento desconhecido <%1>").arg(tag));
    e->kind = kinds.value(tag);
    // Attributes belong to the current start tag, so all of them must be read before the content
    // is read or skipped below.
    e->name = attr("name");
    e->x = num("x");
    e->y = num("y");
    e->w = num("w");
    e->h = num("h");
    // A line is given by its two end points, so x and y are taken again from x1 and y1.
    if (e->kind == LayoutElement::Line) {
        e->x = num("x1");
        e->y = num("y1");
        e->x2 = num("x2");
        e->y2 = num("y2");
    }
    e->source = attr("source");
    e->table = int(num("table"));
    e->file = attr("file");
    e->format = attr("format");
    e->prefix = attr("prefix");
    e->suffix = attr("suffix");
    e->fontFamily = attr("font");
    e->fontSize = num("size");
    e->bold = flag("bold");
    e->italic = flag("italic");
    e->underline = flag("underline");
    e->align = alignment(attr("align"));
    e->wrap = flag("wrap", true);
    e->grow = flag("grow");
    e->humanReadable = flag("text", true);
    // The stroke thickness comes from "width", while the element's own extent comes from "w".
    e->lineWidth = num("width", 0.25);
    if (has("color"))
        e->color = QColor(attr("color"));
    if (has("fill"))
        e->fill = QColor(attr("fill"));
    // border is the default for the four sides, and a side's own attribute overrides it:
    // border="1" borderTop="0" gives 1 on the left, right and bottom and 0 on top.
    const int border = int(num("border"));
    e->borderLeft = int(num("borderLeft", border));
    e->borderRight = int(num("borderRight", border));
    e->borderTop = int(num("borderTop", border));
    e->borderBottom = int(num("borderBottom", border));
    e->visibleIf = attr("visible");
    e->with = attr("with");
    e->resetGroup = int(num("reset"));

    if (tag == QLatin1String("special")) {
        const QString k = attr("kind");
        if (!specials.contains(k))
            return fail(QStringLiteral("tipo especial desconhecido \"%1\"").arg(k));
        e->special = specials.value(k);
    } else if (tag == QLatin1String("formula")) {
        e->special = LayoutElement::FormulaValue;
        e->text = e->name;
        // Looks in the layout being read, so a formula inside a subreport must be declared in that
        // subreport, ahead of the section.
        if (!layout->formulaNames.contains(e->text, Qt::CaseInsensitive))
            return fail(QStringLiteral("fórmula desconhecida \"%1\"").arg(e->text));
    } else if (e->kind == LayoutElement::Sum) {
        const QString op = attr("op");
        e->sum = op == QLatin1String("count") ? LayoutElement::CountOf : LayoutElement::SumOf;
    }

    if (e->kind == LayoutElement::Subreport) {
        while (xml.readNextStartElement()) {
            if (xml.name() != QLatin1String("report"))
                return fail(QStringLiteral("um sub-relatório contém um <report>"));
            // The nested report fills its own layout; copies of this element share it through the
            // pointer.
            e->subreport = std::make_shared<ReportLayout>();
            if (!readReport(e->subreport.get()))
                return false;
        }
        if (!e->subreport)
            return fail(QStringLiteral("sub-relatório vazio"));
        return error.isEmpty();
    }
    // Both branches move the reader to the end tag. readElementText raises an XML error if it
    // meets a child element, which parse picks up.
    if (e->kind == LayoutElement::Text)
        e->text = xml.readElementText();
    else
        xml.skipCurrentElement();
    if ((e->kind == LayoutElement::Field || e->kind == LayoutElement::Barcode) && e->source.isEmpty())
        return fail(QStringLiteral("<%1> sem source").arg(tag));
    return error.isEmpty();
}

bool Reader::readSection(ReportLayout *layout, LayoutSection *section)
{
    static const QHash<QString, LayoutSection::Band> bands = {
        {QStringLiteral("reportHeader"), LayoutSection::ReportHeader},
        {QStringLiteral("pageHeader"), LayoutSection::PageHeader},
        {QStringLiteral("groupHeader"), LayoutSection::GroupHeader},
        {QStringLiteral("detail"), LayoutSection::Detail},
        {QStringLiteral("groupFooter"), LayoutSection::GroupFooter},
        {QStringLiteral("pageFooter"), LayoutSection::PageFooter},
        {QStringLiteral("reportFooter"), LayoutSection::ReportFooter}};
    const QString band = attr("band");
    if (!bands.contains(band))
        return fail(QStringLiteral("faixa desconhecida \"%1\"").arg(band));
    section->band = bands.value(band);
    section->group = int(num("group"));
    section->name = attr("name");
    section->height = num("height");
    section->visibleIf = attr("visible");
    section->newPageBefore = flag("newPageBefore");
    section->newPageAfter = flag("newPageAfter");
    // Groups count from 1. With two groups declared, 1 and 2 pass, while 3 or a missing group
    // attribute (0) fails.
    if ((section->band == LayoutSection::GroupHeader || section->band == LayoutSection::GroupFooter)
        && (section->group < 1 || section->group > layout->groups.size()))
        return fail(QStringLiteral("faixa de grupo sem grupo declarado"));
    while (xml.readNextStartElement()) {
        LayoutElement e;
        if (!readElement(layout, &e))
            return false;
        section->elements << e;
    }
    return error.isEmpty();
}

bool Reader::readReport(ReportLayout *out)
{
    out->name = attr("name");
    out->title = attr("title");
    out->author = attr("author");
    out->comment = attr("comment");
    const QString page = attr("page");
    // A custom size is width x height, such as "100x150". If the part after the x is missing it
    // becomes 0 and the size check below rejects it.
    if (page.contains(QLatin1Char('x'))) {
        const QStringList wh = page.split(QLatin1Char('x'));
        out->pageSize = QSizeF(wh.value(0).toDouble(), wh.value(1).toDouble());
    } else if (page == QLatin1String("Letter")) {
        out->pageSize = QPageSize(QPageSize::Letter).size(QPageSize::Millimeter);
    } else if (!page.isEmpty() && page != QLatin1String("A4")) {
        return fail(QStringLiteral("página desconhecida \"%1\"").arg(page));
    }
    // An empty page or "A4" leaves the layout's initial size in place, so this test covers that as
    // well as the sizes set above.
    if (out->pageSize.width() <= 0 || out->pageSize.height() <= 0)
        return fail(QStringLiteral("tamanho de página inválido"));
    out->landscape = attr("orientation") == QLatin1String("landscape");
    if (has("margins")) {
        const QStringList m = attr("margins").split(QLatin1Char(','));
        if (m.size() != 4)
            return fail(QStringLiteral("margens: esquerda,topo,direita,base"));
        out->margins = QMarginsF(m[0].toDouble(), m[1].toDouble(), m[2].toDouble(), m[3].toDouble());
    }
    if (has("font"))
        out->fontFamily = attr("font");
    out->fontSize = num("size", out->fontSize);

    while (xml.readNextStartElement()) {
        // A view into the reader, valid until it advances; the branch is therefore chosen before
        // any nested read, and tag is not used after one.
        const auto tag = xml.name();
        if (tag == QLatin1String("table")) {
            const int number = int(num("number", 1));
            if (number != 1 && number != 2)
                return fail(QStringLiteral("tabela %1 inexistente").arg(number));
            // Fields are appended in document order, which matters because data columns fill them
            // by position.
            QList<LayoutField> &fields = number == 1 ? out->table1 : out->table2;
            while (xml.readNextStartElement()) {
                if (xml.name() != QLatin1String("field"))
                    return fail(QStringLiteral("uma tabela contém apenas <field>"));
                LayoutField f;
                bool ok = false;
                f.name = attr("name");
                f.type = fieldType(attr("type"), &ok);
                f.format = attr("format");
                if (!ok)
                    return fail(QStringLiteral("tipo de campo desconhecido \"%1\"").arg(attr("type")));
                fields << f;
                xml.skipCurrentElement();
            }
        } else if (tag == QLatin1String("formula")) {
            // Names and values are parallel lists: both get an entry for every formula, so one
            // index serves both.
            out->formulaNames << attr("name");
            out->formulaValues << attr("value");
            xml.skipCurrentElement();
        } else if (tag == QLatin1String("group")) {
            LayoutGroup g;
            g.source = attr("source");
            g.table = int(num("table", 1));
            g.newPage = flag("newPage");
            out->groups << g;
            xml.skipCurrentElement();
        } else if (tag == QLatin1String("labels")) {
            out->hasLabels = true;
            // At least one label each way: across="0" becomes 1.
            out->labels.across = qMax(1, int(num("across", 1)));
            out->labels.down = qMax(1, int(num("down", 1)));
            out->labels.width = num("width");
            out->labels.height = num("height");
            out->labels.hgap = num("hgap");
            out->labels.vgap = num("vgap");
            xml.skipCurrentElement();
        } else if (tag == QLatin1String("section")) {
            LayoutSection s;
            if (!readSection(out, &s))
                return false;
            out->sections << s;
        } else {
            return fail(QStringLiteral("elemento desconhecido <%1>").arg(tag.toString()));
        }
        // Catches bad numbers in branches that don't return by themselves, such as group and
        // labels.
        if (!error.isEmpty())
            return false;
    }
    // Malformed XML also ends the loop above and can leave error empty, so true here is not final
    // until parse has checked xml.
    return error.isEmpty();
}

} // namespace

// pageSize stays as written in the layout; landscape swaps it here, so 210 x 297 becomes 297 x
// 210.
QSizeF ReportLayout::orientedPageSize() const
{
    return landscape ? pageSize.transposed() : pageSize;
}

// Clears out first, so a failed parse loses its earlier contents and may leave it partly filled.
// error may be null and is written just on failure.
bool ReportLayout::parse(const QByteArray &text, ReportLayout *out, QString *error)
{
    Reader r;
    r.xml.addData(text);
    *out = ReportLayout();
    bool ok = false;
    if (r.xml.readNextStartElement()) {
        if (r.xml.name() == QLatin1String("report"))
            ok = r.readReport(out);
        else
            r.fail(QStringLiteral("o documento não é um <report>"));
    }
    // The read methods stop quietly at an XML error, so a truncated document is turned into a
    // failure here.
    if (ok && r.xml.hasError())
        ok = false;
    // An error from Reader takes precedence over the parser's own message.
    if (!ok && error)
        *error = r.error.isEmpty() ? QStringLiteral("linha %1: %2").arg(r.xml.lineNumber()).arg(r.xml.errorString())
                                   : r.error;
    return ok;
}

// Returns the first match in section order, ignoring case, without looking inside subreports. The
// pointer refers to an item of this layout's lists, so changing those lists can invalidate it.
LayoutElement *ReportLayout::findElement(const QString &objectName)
{
    for (LayoutSection &s : sections)
        for (LayoutElement &e : s.elements)
            if (e.name.compare(objectName, Qt::CaseInsensitive) == 0)
                return &e;
    return nullptr;
}
