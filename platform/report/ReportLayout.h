#pragma once

#include <QColor>
#include <QList>
#include <QMarginsF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <memory>

/** One column of a layout table. Record-set columns fill these by position. */
struct LayoutField
{
    enum Type { Text, Number, Date, DateTime, Time, Memo, Picture };
    QString name;
    Type type = Text;
    QString format;   ///< number pattern ("0.00", "#,##0", "#000000") or Qt date format
};

/** A printable object of a band. Positions and sizes are in millimetres,
 *  relative to the band's top-left corner. */
struct LayoutElement
{
    enum Kind { Text, Field, Special, Picture, Line, Box, Barcode, Sum, Subreport };
    enum SpecialKind { Title, Author, Comment, PageNumber, PageCount, PageOfPages, PrintDate,
                       PrintDateTime, RecordNumber, FormulaValue };
    enum SumKind { SumOf, CountOf };

    Kind kind = Text;
    QString name;        ///< object name callers address (Coluna1, dados1, fldDoador …)
    double x = 0, y = 0, w = 0, h = 0;
    double x2 = 0, y2 = 0;          ///< end point of a line
    QString text;                   ///< static text, or the formula named by a FormulaValue
    QString source;                 ///< field name of a table
    int table = 0;                  ///< 1 or 2; 0 looks in table 1 then table 2
    QString file;                   ///< picture file (":/…" or a path)
    SpecialKind special = Title;
    SumKind sum = SumOf;
    int resetGroup = 0;             ///< sums restart at this group's header (0: never)
    QString format;                 ///< overrides the field's format
    QString prefix, suffix;         ///< around a field's text
    QString fontFamily;
    double fontSize = 0;            ///< 0: the report's size
    bool bold = false, italic = false, underline = false;
    int align = 0;                  ///< Qt::Alignment flags; 0: left, top
    bool wrap = true;
    bool grow = false;              ///< the band grows to show all the text
    bool humanReadable = true;      ///< barcode: print the decoded data under the bars
    double lineWidth = 0.25;        ///< millimetres
    QColor color = Qt::black;
    QColor fill;                    ///< box background (invalid: none)
    int borderLeft = 0, borderRight = 0, borderTop = 0, borderBottom = 0; ///< 0 none, 1 single, 2 double
    QString visibleIf;              ///< "Formula='Sim'" or "Formula<>'Sim'"
    QString with;                   ///< a field's name: shown only while that field shows a text (a caption)
    bool visible = true;
    std::shared_ptr<struct ReportLayout> subreport;
};

/** A horizontal band of the page. */
struct LayoutSection
{
    enum Band { ReportHeader, PageHeader, GroupHeader, Detail, GroupFooter, PageFooter, ReportFooter };
    Band band = Detail;
    int group = 0;              ///< 1-based group of a group header/footer
    QString name;               ///< name given to the format hook (Section17 …)
    double height = 0;
    QString visibleIf;
    bool newPageBefore = false;
    bool newPageAfter = false;
    QList<LayoutElement> elements;
};

/** A grouping of the detail rows on a field's value. */
struct LayoutGroup
{
    QString source;
    int table = 1;
    bool newPage = false;   ///< every group but the first starts a page
};

/** Label stock: one detail band per label, across × down labels a page. */
struct LayoutLabels
{
    int across = 1, down = 1;
    double width = 0, height = 0;
    double hgap = 0, vgap = 0;
};

/** A report layout as read from its file: page, tables, formulas, groups and
 *  bands. It holds no data; Report fills and renders it.
 *
 *  The file is XML; lengths are millimetres, positions relative to the band:
 *  @code
 *  <report name="crpX" title="stored title" page="A4|Letter|WxH" orientation="landscape"
 *          margins="left,top,right,bottom" font="Liberation Sans" size="9">
 *    <table number="1|2"> <field name="N" type="text|number|date|datetime|time|memo|picture"
 *                                format="0.00|#,##0|#000000|dd/MM/yyyy"/> … </table>
 *    <formula name="AgruparMeses" value="'Não'"/>          (numbered from 1 in file order)
 *    <group source="FIELD" table="1" newPage="1"/>          (outer group first)
 *    <labels across="2" down="8" width="99" height="34" hgap="2" vgap="0"/>
 *    <section band="reportHeader|pageHeader|groupHeader|detail|groupFooter|pageFooter|reportFooter"
 *             group="1" name="Section17" height="5" visible="AgruparMeses='Sim'"
 *             newPageBefore="1" newPageAfter="1">
 *      <text name="Coluna1" x y w h size bold italic align="left|center|right|justify vcenter|bottom"
 *            border="0|1|2" fill="#eee">Static text</text>
 *      <field name="dados1" source="FIELD" table="1|2" x y w h format prefix suffix grow="1" wrap="0"/>
 *      <special kind="title|author|comment|page|pages|pageOfPages|printDate|printDateTime|recordNumber" …/>
 *      <formula name="AgruparMeses" …/>                     (the formula's text without apostrophes)
 *      <picture source="SLOGAN" | file=":/path.png" x y w h/>
 *      <line x1 y1 x2 y2 width/>   <box x y w h width fill/>
 *      <barcode source="CODE128_TEXT" x y w h text="1"/>    (Code 128 font text drawn as bars)
 *      <sum source="QTDE" op="sum|count" reset="1" format prefix …/>
 *      <subreport name="Questionario" x y> <report>…</report> </subreport>
 *    </section>
 *  </report>
 *  @endcode
 *  Table fields are filled by position from the record set's columns; an
 *  element's source names a field of table 1, else of table 2. A date or
 *  time field without a format shows the parts its type names, never one
 *  its value lacks (a TIME column's value has no day, a DATE's no time).
 *  A bordered text keeps clear of its lines, and its box widens or grows to
 *  hold the text. */
struct ReportLayout
{
    QString name;
    QString title, author, comment;     ///< stored texts
    QSizeF pageSize{210, 297};          ///< millimetres, portrait
    bool landscape = false;
    QMarginsF margins{12, 12, 12, 12};
    QString fontFamily = QStringLiteral("Liberation Sans");
    double fontSize = 9;
    QList<LayoutField> table1, table2;
    QStringList formulaNames;
    QStringList formulaValues;
    QList<LayoutGroup> groups;
    bool hasLabels = false;
    LayoutLabels labels;
    QList<LayoutSection> sections;

    /** Page size with the orientation applied. */
    QSizeF orientedPageSize() const;

    /** Reads a layout from its XML text; false with error set on a malformed
     *  or unknown construct. */
    static bool parse(const QByteArray &xml, ReportLayout *out, QString *error);

    /** Finds an element by object name in the bands, or null. */
    LayoutElement *findElement(const QString &objectName);
};

/** Millimetres from twips (1/1440 inch) and back. */
inline double twipsToMm(double twips) { return twips * 25.4 / 1440.0; }
inline double mmToTwips(double mm) { return mm * 1440.0 / 25.4; }
