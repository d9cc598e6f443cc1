/*
 * Reads XML into a tree of nodes that can be searched and edited, then writes it back with the
 * prefixes it came with. Parsing builds the tree from stream-reader events; a parent owns its
 * children and each child points back at its parent. Lookups go by namespace URI and local name,
 * while prefixes matter when a node is created or written. Inserting and taking nodes move
 * ownership and keep the parent links that the walks climb. Writing recurses from the root and can
 * stop inside one chosen element so that a caller adds content straight to the device.
 */
#include "platform/docs/XmlTree.h"

#include <QBuffer>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

/** Text as XML 1.0 can hold it: a lone half of a surrogate pair (a value cut
 *  in the middle of a character) or a control character other than tab and
 *  line breaks would make the document unreadable; each becomes U+FFFD. */
QString paraXml(const QString &texto)
{
    // A surrogate is judged by its neighbour. In the sequence high, high, low the first high is
    // invalid, because another high follows it, while the second forms a pair with the low.
    const auto invalido = [](const QString &t, qsizetype i) {
        const QChar c = t.at(i);
        if (c.isHighSurrogate())
            return i + 1 >= t.size() || !t.at(i + 1).isLowSurrogate();
        if (c.isLowSurrogate())
            return i == 0 || !t.at(i - 1).isHighSurrogate();
        const char16_t u = c.unicode();
        return (u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r') || u == 0xFFFE || u == 0xFFFF;
    };
    // Finds the first bad character, so valid text is returned as it is, without a copy. The
    // second loop goes on from the same i, since what lies before it has passed.
    qsizetype i = 0;
    while (i < texto.size() && !invalido(texto, i))
        ++i;
    if (i == texto.size())
        return texto;
    QString limpo = texto;
    for (; i < limpo.size(); ++i)
        if (invalido(texto, i))
            limpo[i] = QChar::ReplacementCharacter;
    return limpo;
}

} // namespace

bool XmlNode::hasAttribute(const QString &namespaceUri, const QString &localName) const
{
    for (const Attribute &a : mAttributes) {
        if (a.localName == localName && a.namespaceUri == namespaceUri)
            return true;
    }
    return false;
}

// An absent attribute and one whose value is empty both give an empty string; hasAttribute tells
// them apart.
QString XmlNode::attribute(const QString &namespaceUri, const QString &localName) const
{
    for (const Attribute &a : mAttributes) {
        if (a.localName == localName && a.namespaceUri == namespaceUri)
            return a.value;
    }
    return {};
}

void XmlNode::setAttribute(const QString &namespaceUri, const QString &localName,
                           const QString &value, const QString &defaultPrefix)
{
    // An existing attribute keeps its place and its prefix; only the value changes. The match
    // ignores the prefix, so the same URI under another prefix still counts as the same attribute.
    for (Attribute &a : mAttributes) {
        if (a.localName == localName && a.namespaceUri == namespaceUri) {
            a.value = value;
            return;
        }
    }
    // An attribute without a namespace must not reach prefixFor, which would look up or declare a
    // prefix for the empty URI.
    const QString prefix = namespaceUri.isEmpty() ? QString() : prefixFor(namespaceUri, defaultPrefix);
    mAttributes.append({prefix.isEmpty() ? localName : prefix + u':' + localName, namespaceUri,
                        localName, value});
}

void XmlNode::removeAttribute(const QString &namespaceUri, const QString &localName)
{
    mAttributes.removeIf([&](const Attribute &a) {
        return a.localName == localName && a.namespaceUri == namespaceUri;
    });
}

int XmlNode::indexInParent() const
{
    if (!mParent)
        return -1;
    // Where the node last stood: a walk of an unchanged document finds it
    // there at once, and an insertion or removal next to it moved it only a
    // little, so the search goes outward from there.
    const auto &irmaos = mParent->mChildren;
    const size_t n = irmaos.size();
    if (n == 0)
        return -1;
    // The hint may be stale after siblings were removed, so it is brought back into range before
    // it is used.
    const size_t h = mIndice < n ? mIndice : n - 1;
    // With 5 siblings and a hint of 3 the order tried is 3, 4, 2, 1, 0. The test d <= h keeps the
    // unsigned h - d from wrapping below zero, and a hit refreshes the hint for the next call.
    for (size_t d = 0; d < n; ++d) {
        if (h + d < n && irmaos[h + d].get() == this)
            return int(mIndice = h + d);
        if (d > 0 && d <= h && irmaos[h - d].get() == this)
            return int(mIndice = h - d);
        // Both ends have been passed, so further steps would look at no new sibling. In the
        // example above this happens at d = 3, since 3 >= 3 and 6 >= 5.
        if (d >= h && h + d >= n)
            break;
    }
    return -1;
}

XmlNode *XmlNode::nextSkippingChildren() const
{
    const XmlNode *n = this;
    // Climbs until some ancestor has a following sibling. The climb goes to the top of the whole
    // tree and not to the node where a caller's walk began, so a walk over one subtree needs its
    // own stopping point.
    while (n->mParent) {
        const size_t i = size_t(n->indexInParent());
        if (i + 1 < n->mParent->mChildren.size())
            return n->mParent->mChildren[i + 1].get();
        n = n->mParent;
    }
    return nullptr;
}

XmlNode *XmlNode::next() const
{
    return mChildren.empty() ? nextSkippingChildren() : mChildren.front().get();
}

bool XmlNode::isAncestorOf(const XmlNode *node) const
{
    // Starts at the parent, so a node is not its own ancestor, and a null node gives false.
    for (const XmlNode *p = node ? node->mParent : nullptr; p; p = p->mParent) {
        if (p == this)
            return true;
    }
    return false;
}

XmlNode *XmlNode::insertChild(int index, std::unique_ptr<XmlNode> child)
{
    // The child must not be null. From here the parent owns it, and the raw pointer returned stays
    // good while the node lives.
    child->mParent = this;
    XmlNode *raw = child.get();
    // An index out of range is clamped: -1 inserts at the front and a too large one appends. The
    // siblings pushed along keep their old hints, which indexInParent copes with.
    const int lugar = qBound(0, index, int(mChildren.size()));
    raw->mIndice = size_t(lugar);
    mChildren.insert(mChildren.begin() + lugar, std::move(child));
    return raw;
}

XmlNode *XmlNode::appendChild(std::unique_ptr<XmlNode> child)
{
    return insertChild(int(mChildren.size()), std::move(child));
}

std::unique_ptr<XmlNode> XmlNode::take()
{
    // A node without a parent is owned by someone else, such as the tree for its root, so there is
    // no ownership to hand over and the result is null.
    if (!mParent)
        return {};
    // The index has to be found while mParent is still set. The pointer is then moved out before
    // the erase, which would otherwise destroy the node together with its slot.
    const int i = indexInParent();
    std::unique_ptr<XmlNode> self = std::move(mParent->mChildren[size_t(i)]);
    mParent->mChildren.erase(mParent->mChildren.begin() + i);
    mParent = nullptr;
    return self;
}

std::vector<std::unique_ptr<XmlNode>> XmlNode::takeChildren()
{
    std::vector<std::unique_ptr<XmlNode>> children = std::move(mChildren);
    mChildren.clear();
    // The nodes now belong to the caller, and a parent link left in place would send indexInParent
    // and the walks back to a parent that no longer holds them.
    for (auto &c : children)
        c->mParent = nullptr;
    return children;
}

std::unique_ptr<XmlNode> XmlNode::clone() const
{
    // The copy has no parent and carries only the declarations made on the copied nodes
    // themselves. A prefix declared further up must be in scope wherever the copy is inserted.
    auto copy = std::make_unique<XmlNode>(mKind);
    copy->mQualifiedName = mQualifiedName;
    copy->mNamespaceUri = mNamespaceUri;
    copy->mLocalName = mLocalName;
    copy->mNamespaces = mNamespaces;
    copy->mAttributes = mAttributes;
    copy->mText = mText;
    for (const auto &c : mChildren)
        copy->appendChild(c->clone());
    return copy;
}

QString XmlNode::prefixFor(const QString &namespaceUri, const QString &defaultPrefix)
{
    XmlNode *top = this;
    // The nearest declaration is found first, and its prefix may be empty when the URI is the
    // default namespace. If none matches, top ends as the highest ancestor, which for a detached
    // fragment is the fragment's own top node.
    for (XmlNode *n = this; n; n = n->mParent) {
        for (const auto &decl : n->mNamespaces) {
            if (decl.second == namespaceUri)
                return decl.first;
        }
        top = n;
    }
    // Declaring at the top lets later calls from elsewhere in the tree find this prefix, so it is
    // not declared again for each new node.
    top->declare(defaultPrefix, namespaceUri);
    return defaultPrefix;
}

void XmlNode::declare(const QString &prefix, const QString &namespaceUri)
{
    mNamespaces.append({prefix, namespaceUri});
}

std::unique_ptr<XmlNode> XmlNode::createElement(const QString &namespaceUri,
                                                const QString &localName,
                                                const QString &defaultPrefix)
{
    auto e = std::make_unique<XmlNode>(Kind::Element);
    // The prefix is looked up from this node but the new element is not attached to it. The caller
    // must insert it where that declaration is in scope, normally below this node.
    const QString prefix = prefixFor(namespaceUri, defaultPrefix);
    e->mQualifiedName = prefix.isEmpty() ? localName : prefix + u':' + localName;
    e->mNamespaceUri = namespaceUri;
    e->mLocalName = localName;
    return e;
}

std::unique_ptr<XmlNode> XmlNode::createText(const QString &text)
{
    auto t = std::make_unique<XmlNode>(Kind::Text);
    t->mText = text;
    return t;
}

QList<XmlNode *> XmlNode::elements(const QString &namespaceUri, const QString &localName) const
{
    return elementsWhere([&](const XmlNode *n) { return n->is(namespaceUri, localName); });
}

QList<XmlNode *> XmlNode::elementsWhere(const std::function<bool(const XmlNode *)> &match) const
{
    // Each node's place among its siblings is kept on a stack: asking a node
    // for its index would cost a scan of its siblings, and a merged body has
    // thousands of them.
    QList<XmlNode *> found;
    // The starting node goes on the stack but is not itself offered to match; only its descendants
    // are. The explicit stack also keeps this search from recursing.
    std::vector<std::pair<const XmlNode *, size_t>> stack{{this, 0}};
    while (!stack.empty()) {
        auto &[parent, index] = stack.back();
        if (index >= parent->mChildren.size()) {
            stack.pop_back();
            continue;
        }
        // The index is advanced before a child is pushed, because emplace_back may move the
        // stack's storage and leave the references parent and index dangling.
        XmlNode *n = parent->mChildren[index++].get();
        if (n->isElement() && match(n))
            found.append(n);
        if (!n->mChildren.empty())
            stack.emplace_back(n, 0);
    }
    return found;
}

XmlNode *XmlNode::childElement(const QString &namespaceUri, const QString &localName) const
{
    for (const auto &c : mChildren) {
        if (c->is(namespaceUri, localName))
            return c.get();
    }
    return nullptr;
}

bool XmlTree::parse(const QByteArray &xml, QString *error)
{
    // The old tree goes first, so after a failed parse root() is null and not the previous
    // document.
    mRoot.reset();
    QXmlStreamReader r(xml);
    std::unique_ptr<XmlNode> root;
    // The innermost open element. It is null before the root starts and again after it ends, which
    // is why text outside the root is dropped below.
    XmlNode *current = nullptr;
    int depth = 0;
    while (!r.atEnd()) {
        switch (r.readNext()) {
        case QXmlStreamReader::StartElement: {
            // An element at level 256 is accepted and one at level 257 refused. The check comes
            // before the node is made, so a tree deep enough to exhaust the stack in the recursive
            // methods is never built.
            if (++depth > MaxDepth) {
                if (error)
                    *error = QStringLiteral("XML inválido (linha %1): elementos aninhados em mais de %2 níveis")
                                 .arg(r.lineNumber())
                                 .arg(MaxDepth);
                return false;
            }
            auto e = std::make_unique<XmlNode>(XmlNode::Kind::Element);
            e->mQualifiedName = r.qualifiedName().toString();
            e->mNamespaceUri = r.namespaceUri().toString();
            e->mLocalName = r.name().toString();
            // The reader reports namespace declarations apart from the attributes, so they are
            // stored apart and writeNode puts them back.
            for (const QXmlStreamNamespaceDeclaration &d : r.namespaceDeclarations())
                e->mNamespaces.append({d.prefix().toString(), d.namespaceUri().toString()});
            for (const QXmlStreamAttribute &a : r.attributes())
                e->mAttributes.append({a.qualifiedName().toString(), a.namespaceUri().toString(),
                                       a.name().toString(), a.value().toString()});
            if (current) {
                current = current->appendChild(std::move(e));
            } else {
                root = std::move(e);
                current = root.get();
            }
            break;
        }
        case QXmlStreamReader::EndElement:
            --depth;
            current = current->mParent;
            break;
        case QXmlStreamReader::Characters:
            if (current) {
                // Text can arrive in pieces. In a<!-- x -->b the comment is dropped and the two
                // runs are joined into one text node, "ab", so two text nodes never stand side by
                // side after parsing.
                XmlNode *last = current->mChildren.empty() ? nullptr : current->mChildren.back().get();
                if (last && last->isText())
                    last->mText += r.text();
                else
                    current->appendChild(XmlNode::createText(r.text().toString()));
            }
            break;
        default:
            break;
        }
    }
    // The new tree is handed over only after the whole input was read without error; a partial one
    // is freed on return.
    if (r.hasError() || !root) {
        if (error)
            *error = QStringLiteral("XML inválido (linha %1): %2")
                         .arg(r.lineNumber())
                         .arg(r.errorString());
        return false;
    }
    mRoot = std::move(root);
    return true;
}

QByteArray XmlTree::toXml() const
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    write(&buffer);
    return out;
}

bool XmlTree::write(QIODevice *device, const XmlNode *grown,
                    const std::function<bool(QIODevice *)> &more) const
{
    QXmlStreamWriter w(device);
    w.setAutoFormatting(false);
    w.writeStartDocument();
    // grown is passed on only when more can be called. A null grown matches no node, and a grown
    // that is not in this tree means more is never called, without that counting as a failure.
    const bool ok = !mRoot || writeNode(w, mRoot.get(), more ? grown : nullptr, more);
    w.writeEndDocument();
    return ok && !w.hasError();
}

void XmlTree::writeNode(QXmlStreamWriter &w, const XmlNode *n)
{
    writeNode(w, n, nullptr, {});
}

bool XmlTree::writeNode(QXmlStreamWriter &w, const XmlNode *n, const XmlNode *grown,
                        const std::function<bool(QIODevice *)> &more)
{
    // A text node returns here, before the comparison with grown, so grown has to be an element
    // for more to run.
    if (n->isText()) {
        w.writeCharacters(paraXml(n->mText));
        return true;
    }
    // Names are written as stored, prefix included, and declarations go out as plain attributes,
    // so the writer has no namespaces to work out and invents no prefixes. An empty prefix becomes
    // xmlns, the prefix a becomes xmlns:a.
    w.writeStartElement(n->mQualifiedName);
    for (const auto &decl : n->mNamespaces)
        w.writeAttribute(decl.first.isEmpty() ? QStringLiteral("xmlns") : QStringLiteral("xmlns:") + decl.first,
                         decl.second);
    for (const XmlNode::Attribute &a : n->mAttributes)
        w.writeAttribute(a.qualifiedName, paraXml(a.value));
    bool ok = true;
    // The call stands before && ok so that later children are still written after one has failed.
    for (const auto &c : n->mChildren)
        ok = writeNode(w, c.get(), grown, more) && ok;
    if (n == grown) {
        w.writeCharacters(QString()); // closes the start tag before the device is written
        ok = more(w.device()) && ok;
    }
    w.writeEndElement();
    return ok;
}
