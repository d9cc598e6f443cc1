/*
 * Fills, merges and strips macros from an OpenDocument text. load unpacks the file into mPackage
 * and parses content.xml and styles.xml into the trees mContent and mStyles, which the other
 * methods change in memory. merge moves the letter out of the body and writes one filled copy per
 * record to the temporary file mCopies; save puts those copies back into the content and packs
 * everything. Work on the letter, such as fill or removeMacros, therefore comes before merge.
 */
#include "platform/docs/OdtDocument.h"

#include "platform/docs/DadosForm.h"
#include "platform/docs/MergeData.h"

#include <QHash>
#include <QSet>
#include <QTemporaryFile>
#include <QXmlStreamWriter>

namespace {

// Elements are matched by these namespace names, not by prefix, since a document may bind any
// prefix to them. The prefixes passed when creating elements are separate arguments.
const QString nsOffice = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:office:1.0");
const QString nsText = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:text:1.0");
const QString nsStyle = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:style:1.0");
const QString nsFo = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0");
const QString nsTable = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:table:1.0");
const QString nsScript = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:script:1.0");
const QString nsPresentation =
    QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:presentation:1.0");
const QString nsDraw = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:drawing:1.0");
const QString nsManifest = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:manifest:1.0");
const QString nsXlink = QStringLiteral("http://www.w3.org/1999/xlink");
const QString nsXml = QStringLiteral("http://www.w3.org/XML/1998/namespace");
const QString nsField = QStringLiteral("urn:openoffice:names:experimental:ooo-ms-interop:xmlns:field:1.0");
const QString formTextType = QStringLiteral("vnd.oasis.opendocument.field.FORMTEXT");

/** Folders that hold macro libraries, dialogs and the bindings of keys,
 *  menus and toolbars, in the package or in an embedded object (any letter
 *  case: the office suite finds them so). */
const QStringList macroFolders = {QStringLiteral("basic"), QStringLiteral("scripts"),
                                  QStringLiteral("dialogs"), QStringLiteral("configurations2")};

// The last part of the path is a file name and is not tested. "Basic/Standard/a.xml" and "Object
// 1/Basic/a.xml" match, while a file named "scripts" at the top does not.
bool inMacroFolder(const QString &path)
{
    const QStringList parts = path.split(u'/');
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        if (macroFolders.contains(parts[i].toLower()))
            return true;
    }
    return false;
}

/** An address that runs code when followed. Blanks and control characters
 *  before the scheme do not stop the office suite from following it. */
bool isMacroUrl(const QString &href)
{
    qsizetype start = 0;
    while (start < href.size() && (href[start].isSpace() || href[start] < u' '))
        ++start;
    const QStringView h = QStringView(href).mid(start);
    // Letter case is ignored, so "Macro:" is found as well as "macro:".
    for (const char *scheme : {"vnd.sun.star.script:", "macro:", "service:", ".uno:", "slot:"}) {
        if (h.startsWith(QLatin1String(scheme), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

/** Package files, besides content.xml and styles.xml, whose XML may bind
 *  macros: those of embedded objects. */
bool isEmbeddedXml(const QString &path)
{
    // The slash leaves out the document's own two files, which are handled as mContent and
    // mStyles. "Object 1/content.xml" matches.
    return path.contains(u'/')
        && (path.endsWith(QLatin1String("/content.xml")) || path.endsWith(QLatin1String("/styles.xml")));
}

// Walks the subtree in document order and adds its text to out, turning the elements for blanks,
// tabs and line breaks back into characters. It is the reverse of textNodes.
void appendPlain(const XmlNode *n, QString &out)
{
    if (n->isText()) {
        out += n->text();
        return;
    }
    if (n->is(nsText, QStringLiteral("s"))) {
        const int count = n->hasAttribute(nsText, QStringLiteral("c"))
                              ? n->attribute(nsText, QStringLiteral("c")).toInt()
                              : 1;
        // A missing, zero or unreadable count still stands for one blank.
        out += QString(qMax(count, 1), u' ');
        return;
    }
    if (n->is(nsText, QStringLiteral("tab"))) {
        out += u'\t';
        return;
    }
    if (n->is(nsText, QStringLiteral("line-break"))) {
        out += u'\n';
        return;
    }
    // Deleted text kept for change tracking and comments are not part of what the document says.
    if (n->is(nsText, QStringLiteral("tracked-changes"))
        || n->is(nsOffice, QStringLiteral("annotation")))
        return;
    for (const auto &c : n->children())
        appendPlain(c.get(), out);
    // Each paragraph or heading ends its own line, the last one included.
    if (n->is(nsText, QStringLiteral("p")) || n->is(nsText, QStringLiteral("h")))
        out += u'\n';
}

/** Nodes that show text as a word processor would type it: line breaks,
 *  tabs and runs of blanks become their OpenDocument elements. */
std::vector<std::unique_ptr<XmlNode>> textNodes(XmlNode *context, const QString &value)
{
    std::vector<std::unique_ptr<XmlNode>> nodes;
    QString run;
    // Plain characters gather in run; this turns them into one text node before any element is
    // added, which keeps the order.
    auto flush = [&] {
        if (!run.isEmpty())
            nodes.push_back(XmlNode::createText(run));
        run.clear();
    };
    QString v = value;
    // A CR LF pair must give one line break, and the loop would otherwise make two.
    v.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    for (int i = 0; i < v.size(); ++i) {
        const QChar c = v[i];
        if (c == u'\n' || c == u'\r') {
            flush();
            nodes.push_back(context->createElement(nsText, QStringLiteral("line-break"),
                                                   QStringLiteral("text")));
        } else if (c == u'\t') {
            flush();
            nodes.push_back(context->createElement(nsText, QStringLiteral("tab"),
                                                   QStringLiteral("text")));
        } else if (c == u' ') {
            int n = 1;
            while (i + n < v.size() && v[i + n] == u' ')
                ++n;
            // A single blank between words is kept as typed; any other blank
            // would be collapsed by the reader, so it is counted out.
            int counted = n;
            // "a", three blanks and "b" give n = 3: one blank joins "a" in run, and the other two
            // become one element with a count of 2. Two blanks at the start of the value have no
            // character before them, so both are counted.
            if (i > 0 && v[i - 1] != u' ' && v[i - 1] != u'\n' && v[i - 1] != u'\t') {
                run += u' ';
                --counted;
            }
            if (counted > 0) {
                flush();
                auto s = context->createElement(nsText, QStringLiteral("s"), QStringLiteral("text"));
                if (counted > 1)
                    s->setAttribute(nsText, QStringLiteral("c"), QString::number(counted),
                                    QStringLiteral("text"));
                nodes.push_back(std::move(s));
            }
            // The loop's own step covers the last blank, so only n - 1 are skipped here.
            i += n - 1;
        } else {
            run += c;
        }
    }
    flush();
    return nodes;
}

// index moves on with each node, so the nodes end up in the order of the value. parent also serves
// as the context in which new elements are created.
void insertText(XmlNode *parent, int index, const QString &value)
{
    for (auto &node : textNodes(parent, value))
        parent->insertChild(index++, std::move(node));
}

/** Replaces an element by its own children. */
void unwrap(XmlNode *e)
{
    // Parent and position are read before take, as the element has neither once it is out of the
    // tree.
    XmlNode *parent = e->parent();
    int index = e->indexInParent();
    std::unique_ptr<XmlNode> owned = e->take();
    // The children move to the element's old place in their order, and the emptied element is
    // destroyed on return.
    while (XmlNode *child = owned->firstChild())
        parent->insertChild(index++, child->take());
}

bool isMacroLink(const XmlNode *e)
{
    return isMacroUrl(e->attribute(nsXlink, QStringLiteral("href")));
}

// Takes out scripts, event listeners and links that run code, and keeps the visible content of
// macro fields and text links. A null root is accepted, since a package may have no styles.xml.
void removeMacroBindings(XmlNode *root)
{
    if (!root)
        return;
    const QList<QPair<QString, QString>> dropped = {
        {nsOffice, QStringLiteral("scripts")},
        {nsOffice, QStringLiteral("event-listeners")},
        {nsScript, QStringLiteral("event-listener")},
        {nsPresentation, QStringLiteral("event-listener")},
    };
    // Removed subtrees are kept until the end: a later match may lie inside one.
    std::vector<std::unique_ptr<XmlNode>> removed;
    for (const auto &name : dropped) {
        for (XmlNode *e : root->elements(name.first, name.second)) {
            // The list was made before any removal, so an element whose container has already gone
            // is no longer under root and is skipped.
            if (root->isAncestorOf(e))
                removed.push_back(e->take());
        }
    }
    // Unwrapping moves the children without destroying them, so a field nested in another is still
    // valid when its turn comes.
    for (XmlNode *e : root->elements(nsText, QStringLiteral("execute-macro")))
        unwrap(e);
    // Text and drawing links keep what they show; any other element that
    // points at code (image-map areas, buttons) goes. From the last one back,
    // so a link inside another is handled before its container.
    const QList<XmlNode *> links = root->elementsWhere(isMacroLink);
    for (auto it = links.crbegin(); it != links.crend(); ++it) {
        XmlNode *e = *it;
        if (e->is(nsText, QStringLiteral("a")) || e->is(nsDraw, QStringLiteral("a")))
            unwrap(e);
        else
            removed.push_back(e->take());
    }
}

// Looks for the same elements that removeMacroBindings handles. The two lists must change
// together, because removeMacros cleans an embedded file only when this answers true.
bool hasMacroBindings(const XmlNode *root)
{
    if (!root)
        return false;
    return !root->elementsWhere([](const XmlNode *e) {
                    return e->is(nsOffice, QStringLiteral("scripts"))
                        || e->is(nsOffice, QStringLiteral("event-listeners"))
                        || e->is(nsScript, QStringLiteral("event-listener"))
                        || e->is(nsPresentation, QStringLiteral("event-listener"))
                        || e->is(nsText, QStringLiteral("execute-macro")) || isMacroLink(e);
                }).isEmpty();
}

// An xml:id must be unique in a document, so copies of the letter after the first lose theirs, at
// every depth.
void removeXmlIds(XmlNode *n)
{
    if (!n->isElement())
        return;
    n->removeAttribute(nsXml, QStringLiteral("id"));
    for (const auto &c : n->children())
        removeXmlIds(c.get());
}

// Tells the declarations that stand once at the start of the body from the letter itself. merge
// leaves these in place and repeats everything else.
bool isPrelude(const XmlNode *n)
{
    static const QSet<QString> textDecls = {
        QStringLiteral("variable-decls"), QStringLiteral("sequence-decls"),
        QStringLiteral("user-field-decls"), QStringLiteral("dde-connection-decls"),
        QStringLiteral("alphabetical-index-auto-mark-file"), QStringLiteral("tracked-changes")};
    static const QSet<QString> tableDecls = {QStringLiteral("calculation-settings"),
                                             QStringLiteral("content-validations"),
                                             QStringLiteral("label-ranges")};
    if (!n->isElement())
        return false;
    if (n->namespaceUri() == nsText)
        return textDecls.contains(n->localName());
    if (n->namespaceUri() == nsTable)
        return tableDecls.contains(n->localName());
    // Form controls are declared once as well, in an element of the office namespace.
    return n->is(nsOffice, QStringLiteral("forms"));
}

/** Replaces the merge fields of one copy of the letter by the record's
 *  values and drops its record controls. They are handled from the last in
 *  document order back, so one nested in another is handled (and then
 *  dropped with its container) before the container, never after it. */
void fillCopy(XmlNode *copy, const MergeData &data, int record)
{
    // Collected before anything changes, so the replacements do not disturb the search.
    const QList<XmlNode *> found = copy->elementsWhere([](const XmlNode *e) {
        return e->namespaceUri() == nsText
            && (e->localName() == QLatin1String("database-display")
                || e->localName() == QLatin1String("database-next")
                || e->localName() == QLatin1String("database-row-select"));
    });
    for (auto it = found.crbegin(); it != found.crend(); ++it) {
        XmlNode *e = *it;
        if (e->localName() == QLatin1String("database-display")) {
            XmlNode *parent = e->parent();
            // The position is read before the field is taken out, and the value goes in at the
            // same place. The placeholder text inside the field goes with it.
            const int at = e->indexInParent();
            const QString column = e->attribute(nsText, QStringLiteral("column-name"));
            e->take();
            // An unknown column or a short record gives an empty value, so the field leaves
            // nothing behind.
            insertText(parent, at, data.value(record, column));
        } else {
            e->take();
        }
    }
}

/** Makes the copies of the body start on new pages by giving their first
 *  paragraph or table a style that breaks before it. */
class PageBreaker
{
public:
    explicit PageBreaker(XmlNode *contentRoot) : mRoot(contentRoot) {}

    // Walks in document order from first up to stop, going into sections and lists, and restyles
    // the first paragraph, heading or table it meets. stop keeps the search inside the copy.
    void breakBefore(XmlNode *first, XmlNode *stop)
    {
        for (XmlNode *n = first; n && n != stop; n = n->next()) {
            if (n->is(nsText, QStringLiteral("p")) || n->is(nsText, QStringLiteral("h"))) {
                restyle(n, nsText, QStringLiteral("paragraph"), QStringLiteral("paragraph-properties"));
                return;
            }
            if (n->is(nsTable, QStringLiteral("table"))) {
                restyle(n, nsTable, QStringLiteral("table"), QStringLiteral("table-properties"));
                return;
            }
        }
        // Nothing to carry the break: an empty paragraph does.
        XmlNode *parent = first->parent();
        // Put ahead of first, so the whole copy follows the break.
        auto p = parent->createElement(nsText, QStringLiteral("p"), QStringLiteral("text"));
        XmlNode *added = parent->insertChild(first->indexInParent(), std::move(p));
        restyle(added, nsText, QStringLiteral("paragraph"), QStringLiteral("paragraph-properties"));
    }

private:
    // Gives the element a variant of its own style that adds the page break; the original style
    // stays as it is for its other users.
    void restyle(XmlNode *e, const QString &styleNs, const QString &family,
                 const QString &properties)
    {
        const QString original = e->attribute(styleNs, QStringLiteral("style-name"));
        // The family is part of the key because a paragraph and a table style may share a name.
        // Each pair is made once: with "paragraph/P1" mapped to ZelboQuebra1, later copies of that
        // paragraph reuse it.
        const QString key = family + u'/' + original;
        if (!mMade.contains(key))
            mMade.insert(key, makeStyle(original, family, properties));
        e->setAttribute(styleNs, QStringLiteral("style-name"), mMade.value(key),
                        styleNs == nsText ? QStringLiteral("text") : QStringLiteral("table"));
    }

    // Finds the content's automatic styles, or creates them right before the body, where the
    // format wants them.
    XmlNode *automaticStyles()
    {
        XmlNode *autos = mRoot->childElement(nsOffice, QStringLiteral("automatic-styles"));
        if (!autos) {
            XmlNode *bodyNode = mRoot->childElement(nsOffice, QStringLiteral("body"));
            auto created = mRoot->createElement(nsOffice, QStringLiteral("automatic-styles"),
                                                QStringLiteral("office"));
            autos = mRoot->insertChild(bodyNode ? bodyNode->indexInParent() : 0, std::move(created));
        }
        return autos;
    }

    QString makeStyle(const QString &original, const QString &family, const QString &properties)
    {
        XmlNode *autos = automaticStyles();
        QSet<QString> names;
        XmlNode *source = nullptr;
        for (XmlNode *s : autos->elements(nsStyle, QStringLiteral("style"))) {
            const QString name = s->attribute(nsStyle, QStringLiteral("name"));
            // Names of every family are gathered, so the new name clashes with none; the source
            // must also match in family.
            names.insert(name);
            if (!original.isEmpty() && name == original
                && s->attribute(nsStyle, QStringLiteral("family")) == family)
                source = s;
        }
        QString name;
        // Takes the first free number: if ZelboQuebra1 exists, the second pass gives ZelboQuebra2.
        // The empty name only makes the loop run once.
        for (int i = 1; name.isEmpty() || names.contains(name); ++i)
            name = QStringLiteral("ZelboQuebra%1").arg(i);

        std::unique_ptr<XmlNode> style;
        // An automatic style is copied with its formatting. One not found here, such as a named
        // style from styles.xml, becomes the parent, so its formatting is inherited.
        if (source) {
            style = source->clone();
        } else {
            style = autos->createElement(nsStyle, QStringLiteral("style"), QStringLiteral("style"));
            style->setAttribute(nsStyle, QStringLiteral("family"), family, QStringLiteral("style"));
            if (!original.isEmpty())
                style->setAttribute(nsStyle, QStringLiteral("parent-style-name"), original,
                                    QStringLiteral("style"));
        }
        XmlNode *added = autos->appendChild(std::move(style));
        // A clone still bears the original's name until this line, and two styles of one name in a
        // family would clash.
        added->setAttribute(nsStyle, QStringLiteral("name"), name, QStringLiteral("style"));
        XmlNode *props = added->childElement(nsStyle, properties);
        // Inserted first, ahead of any text properties the cloned style may have.
        if (!props)
            props = added->insertChild(0, added->createElement(nsStyle, properties,
                                                               QStringLiteral("style")));
        props->setAttribute(nsFo, QStringLiteral("break-before"), QStringLiteral("page"),
                            QStringLiteral("fo"));
        return name;
    }

    // The root of content.xml, where the new styles are added; it must outlive this object.
    XmlNode *mRoot;
    // From family and original style name to the name of the style made for it.
    QHash<QString, QString> mMade;
};

} // namespace

bool OdtDocument::load(const QString &path, QString *error)
{
    // Copies merged from an earlier document must not be saved into this one.
    mCopies.reset();
    if (!mPackage.load(path, error))
        return false;
    const QString notText = QStringLiteral("O arquivo %1 não é um documento de texto OpenDocument.").arg(path);
    const QByteArray mime = mPackage.file(QStringLiteral("mimetype")).trimmed();
    // A package without a mimetype entry is accepted. Comparing only the start also lets in
    // variants such as text-template.
    if (!mPackage.contains(QStringLiteral("content.xml"))
        || (!mime.isEmpty() && !mime.startsWith("application/vnd.oasis.opendocument.text"))) {
        if (error)
            *error = notText;
        return false;
    }
    QString why;
    // body is null when the content is not a text document, a spreadsheet for example, and why
    // then stays empty.
    if (!mContent.parse(mPackage.file(QStringLiteral("content.xml")), &why) || !body()) {
        if (error)
            *error = notText + u' ' + why;
        return false;
    }
    // A fresh tree, so that the styles of a document loaded earlier do not remain when this one
    // has no styles.xml.
    mStyles = XmlTree();
    if (mPackage.contains(QStringLiteral("styles.xml"))
        && !mStyles.parse(mPackage.file(QStringLiteral("styles.xml")), &why)) {
        if (error)
            *error = notText + u' ' + why;
        return false;
    }
    return true;
}

// Writes the content to a temporary file and packs it with the other entries. The object itself is
// not changed, so it can be saved again.
bool OdtDocument::save(const QString &path, QString *error) const
{
    QTemporaryFile content;
    if (!content.open()) {
        if (error)
            *error = QStringLiteral("Não foi possível criar o arquivo temporário do documento: %1")
                         .arg(content.errorString());
        return false;
    }
    // The merged copies are copied in as they were written, a block at a time.
    auto copies = [this](QIODevice *out) {
        // Back to the start on every save, as the file is left at its end by the merge or an
        // earlier save.
        if (!mCopies->seek(0))
            return false;
        char block[65536];
        for (qint64 n; (n = mCopies->read(block, sizeof block)) > 0;) {
            if (out->write(block, n) != n)
                return false;
        }
        // read answers zero or less both at the end and on an error; only the end counts as
        // success.
        return mCopies->atEnd();
    };
    // Without merged copies the body is written as it stands in the tree.
    const bool merged = mCopies && mCopies->size() > 0;
    // The flush matters because the package takes the content by file name, not through this
    // object.
    if (!mContent.write(&content, body(), merged ? std::function<bool(QIODevice *)>(copies) : nullptr)
        || !content.flush()) {
        if (error)
            *error = QStringLiteral("Não foi possível gravar o arquivo temporário do documento: %1")
                         .arg(content.errorString());
        return false;
    }
    // The entries are replaced in a copy of the package. content stays in scope until out.save has
    // returned, since its file is removed with it.
    ZipArchive out = mPackage;
    out.setFileFromDisk(QStringLiteral("content.xml"), content.fileName());
    if (mStyles.root())
        out.setFile(QStringLiteral("styles.xml"), mStyles.toXml());
    return out.save(path, error);
}

// Finds office:text inside office:body, or answers null when either is missing. load refuses such
// a document, so after a successful load there is a body.
XmlNode *OdtDocument::body() const
{
    XmlNode *root = mContent.root();
    XmlNode *b = root ? root->childElement(nsOffice, QStringLiteral("body")) : nullptr;
    return b ? b->childElement(nsOffice, QStringLiteral("text")) : nullptr;
}

// Goes through the body once and pairs the start, separator and end marks of the text fields. The
// pointers lead into the tree, so the list is built anew on each call instead of being kept.
QList<OdtDocument::FormField> OdtDocument::formFields() const
{
    QList<FormField> fields;
    // Works as a stack, because fields may nest. For a text field holding another kind it goes
    // from [0] to [0, -1]; the first end mark takes off -1 and the second closes field 0.
    QList<int> open; // index into fields, or -1 for a fieldmark of another kind
    XmlNode *b = body();
    if (!b)
        return fields;
    // The first node after the body, where the walk has to stop.
    const XmlNode *stop = b->nextSkippingChildren();
    for (XmlNode *n = b->firstChild(); n && n != stop; n = n->next()) {
        if (n->is(nsField, QStringLiteral("fieldmark-start"))) {
            if (n->attribute(nsField, QStringLiteral("type")) == formTextType) {
                fields.append({n->attribute(nsText, QStringLiteral("name")), n, nullptr, nullptr});
                open.append(int(fields.size()) - 1);
            } else {
                open.append(-1);
            }
        } else if (n->is(nsField, QStringLiteral("fieldmark-separator"))) {
            // Belongs to the innermost open field, and only its first separator counts.
            if (!open.isEmpty() && open.last() >= 0 && !fields[open.last()].separator)
                fields[open.last()].separator = n;
        } else if (n->is(nsField, QStringLiteral("fieldmark-end"))) {
            // An end mark with no open field is passed over.
            if (!open.isEmpty()) {
                const int i = open.takeLast();
                if (i >= 0)
                    fields[i].end = n;
            }
        }
    }
    return fields;
}

QStringList OdtDocument::formFieldNames() const
{
    QStringList names;
    for (const FormField &f : formFields())
        names.append(f.name);
    return names;
}

// Gathers the text between the separator, or the start mark when there is none, and the end mark
// of the first field with that name. An unknown name gives an empty text.
QString OdtDocument::formFieldText(const QString &name) const
{
    for (const FormField &f : formFields()) {
        if (f.name != name)
            continue;
        QString text;
        XmlNode *n = (f.separator ? f.separator : f.start)->nextSkippingChildren();
        while (n && n != f.end) {
            // The end mark may lie in a later paragraph. A node that contains it is entered, not
            // taken whole, so text after the mark is left out.
            if (n->isAncestorOf(f.end)) {
                n = n->firstChild();
                continue;
            }
            appendPlain(n, text);
            n = n->nextSkippingChildren();
        }
        return text;
    }
    return {};
}

// Replaces what the first field of that name shows. The marks stay, so the field can be found and
// filled again.
bool OdtDocument::setFormField(const QString &name, const QString &value)
{
    for (const FormField &f : formFields()) {
        if (f.name != name)
            continue;
        XmlNode *from = f.separator ? f.separator : f.start;
        // The shown text may span spans and runs; whatever lies wholly between
        // the field's marks goes, and the value is put right after the mark.
        QList<XmlNode *> old;
        // Without an end mark the extent of the old text is unknown, so nothing is removed and the
        // value is only inserted.
        XmlNode *n = f.end ? from->nextSkippingChildren() : nullptr;
        while (n && n != f.end) {
            if (n->isAncestorOf(f.end)) {
                n = n->firstChild();
                continue;
            }
            old.append(n);
            n = n->nextSkippingChildren();
        }
        // Taken out only after the walk is over, since the walk steps from each of these nodes to
        // the next.
        for (XmlNode *o : old)
            o->take();
        // Placed next to the mark, in the same parent, so the value takes the formatting around
        // it.
        insertText(from->parent(), from->indexInParent() + 1, value);
        return true;
    }
    return false;
}

// Fills the fields by name in the order of dados and stops at the first name the document lacks;
// fields filled before it keep their new values.
bool OdtDocument::fill(const DadosForm &dados, bool checkCount, QString *error)
{
    // Compares numbers only; whether the names exist is found out field by field below.
    if (checkCount && formFields().size() != dados.Count()) {
        if (error)
            *error = QStringLiteral("A quantidade de campos no documento não confere com os inseridos!");
        return false;
    }
    for (int i = 1; i <= dados.Count(); ++i) {
        const Campo *c = dados.item(i);
        if (!setFormField(c->Nome(), c->Valor())) {
            if (error)
                *error = QStringLiteral("O campo ") + c->Nome()
                         + QStringLiteral(" não existe no documento!");
            return false;
        }
    }
    return true;
}

// A column used in several places is listed once for each of them.
QStringList OdtDocument::mergeFieldNames() const
{
    QStringList names;
    if (XmlNode *b = body()) {
        for (const XmlNode *e : b->elements(nsText, QStringLiteral("database-display")))
            names.append(e->attribute(nsText, QStringLiteral("column-name")));
    }
    return names;
}

// Writes one copy of the letter per record to a temporary file instead of building them all in the
// tree. Without records it fails before touching the body.
bool OdtDocument::merge(const MergeData &data, QString *error)
{
    XmlNode *b = body();
    if (data.records.isEmpty()) {
        if (error)
            *error = QStringLiteral("O arquivo de dados não tem registros.");
        return false;
    }
    auto copies = std::make_shared<QTemporaryFile>();
    if (!copies->open()) {
        if (error)
            *error = QStringLiteral("Não foi possível criar o arquivo temporário da mala direta: %1")
                         .arg(copies->errorString());
        return false;
    }
    // The letter is the body without its declarations, which stay once.
    std::vector<std::unique_ptr<XmlNode>> letter;
    // From here on the body holds only its declarations. The methods that look for fields in the
    // body no longer find the letter's.
    for (auto &c : b->takeChildren()) {
        if (isPrelude(c.get()))
            b->appendChild(std::move(c));
        else
            letter.push_back(std::move(c));
    }

    QXmlStreamWriter out(copies.get());
    out.setAutoFormatting(false);

    // Each copy is filled in a holder, written out and dropped, so its work
    // and memory do not grow with the copies made before it. The holder is
    // the body's first child while in use: new elements find the document's
    // namespace prefixes through it, and it is found at once among the
    // body's children.
    XmlNode *holder = b->insertChild(
        0, b->createElement(nsText, QStringLiteral("section"), QStringLiteral("text")));
    // One breaker serves all records, so a style made for the second copy is reused by the rest.
    // The styles go into the content tree, which save writes around the copies.
    PageBreaker breaker(mContent.root());
    for (int r = 0; r < data.records.size(); ++r) {
        for (const auto &node : letter) {
            // The letter itself is only cloned, so each record starts from unfilled fields.
            XmlNode *copy = holder->appendChild(node->clone());
            // The first copy keeps its ids, so references to them still have a target.
            if (r > 0)
                removeXmlIds(copy);
        }
        // Runs on the holder, so a field that is itself a direct child of it has a parent to
        // receive its value.
        fillCopy(holder, data, r);
        // A letter made only of fields or record controls may leave nothing to write for this
        // record.
        if (!holder->firstChild())
            continue;
        // The first copy starts where the document does; a break before it would add an empty
        // page. The node after the holder ends the search before the body's declarations.
        if (r > 0)
            breaker.breakBefore(holder->firstChild(), holder->nextSkippingChildren());
        // The children leave the holder here and are destroyed once written, so the next record
        // finds it empty.
        for (const auto &c : holder->takeChildren())
            XmlTree::writeNode(out, c.get());
    }
    // The holder was only a workplace and must not be saved with the body.
    holder->take();
    if (out.hasError() || !copies->flush()) {
        if (error)
            *error = QStringLiteral("Não foi possível gravar o arquivo temporário da mala direta: %1")
                         .arg(copies->errorString());
        return false;
    }
    // Set only after everything is written, so a failed merge never gives save half a set of
    // copies.
    mCopies = std::move(copies);
    return true;
}

// Cleans the package entries, the manifest and the two trees. It does not go through copies
// already written to mCopies, so it belongs before merge.
void OdtDocument::removeMacros()
{
    for (const QString &name : mPackage.names()) {
        if (inMacroFolder(name)) {
            mPackage.remove(name);
        } else if (isEmbeddedXml(name)) {
            // What cannot be read here cannot be cleaned: it goes.
            XmlTree embedded;
            if (!embedded.parse(mPackage.file(name))) {
                mPackage.remove(name);
            } else if (hasMacroBindings(embedded.root())) {
                // Only a file that holds bindings is written anew; the others keep their bytes as
                // they were.
                removeMacroBindings(embedded.root());
                mPackage.setFile(name, embedded.toXml());
            }
        }
    }
    const QString manifestPath = QStringLiteral("META-INF/manifest.xml");
    XmlTree manifest;
    if (manifest.parse(mPackage.file(manifestPath))) {
        bool changed = false;
        // The manifest lists the package's files, so the entries under the macro folders go along
        // with the files removed above.
        for (XmlNode *e : manifest.root()->elements(nsManifest, QStringLiteral("file-entry"))) {
            if (inMacroFolder(e->attribute(nsManifest, QStringLiteral("full-path")))) {
                e->take();
                changed = true;
            }
        }
        if (changed)
            mPackage.setFile(manifestPath, manifest.toXml());
    }
    // content.xml and styles.xml are cleaned in their trees, and save writes them from there.
    removeMacroBindings(mContent.root());
    removeMacroBindings(mStyles.root());
}

// Stops at the first sign of a macro. An embedded file that cannot be parsed counts as one, in
// line with removeMacros, which drops it.
bool OdtDocument::hasMacros() const
{
    for (const QString &name : mPackage.names()) {
        if (inMacroFolder(name))
            return true;
        XmlTree embedded;
        if (isEmbeddedXml(name)
            && (!embedded.parse(mPackage.file(name)) || hasMacroBindings(embedded.root())))
            return true;
    }
    return hasMacroBindings(mContent.root()) || hasMacroBindings(mStyles.root());
}

// Paragraphs come out one per line, without tracked deletions and comments.
QString OdtDocument::plainText() const
{
    QString text;
    if (XmlNode *b = body())
        appendPlain(b, text);
    return text;
}
