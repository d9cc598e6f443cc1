#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

class QIODevice;
class QXmlStreamWriter;

#include <functional>
#include <memory>
#include <vector>

/** One node of an XmlTree: an element or a run of text. Elements keep their
 *  prefixed names and namespace declarations as read, so a document written
 *  back differs from the original only where it was changed. */
class XmlNode
{
public:
    enum class Kind { Element, Text };

    struct Attribute
    {
        QString qualifiedName;
        QString namespaceUri;
        QString localName;
        QString value;
    };

    explicit XmlNode(Kind kind) : mKind(kind) {}

    bool isElement() const { return mKind == Kind::Element; }
    bool isText() const { return mKind == Kind::Text; }
    bool is(const QString &namespaceUri, const QString &localName) const
    {
        return isElement() && mLocalName == localName && mNamespaceUri == namespaceUri;
    }

    QString localName() const { return mLocalName; }
    QString namespaceUri() const { return mNamespaceUri; }
    QString text() const { return mText; }
    void setText(const QString &text) { mText = text; }

    bool hasAttribute(const QString &namespaceUri, const QString &localName) const;
    QString attribute(const QString &namespaceUri, const QString &localName) const;
    /** Sets an attribute, declaring its namespace with defaultPrefix on the
     *  root when no prefix for it is in scope. */
    void setAttribute(const QString &namespaceUri, const QString &localName,
                      const QString &value, const QString &defaultPrefix);
    void removeAttribute(const QString &namespaceUri, const QString &localName);

    XmlNode *parent() const { return mParent; }
    const std::vector<std::unique_ptr<XmlNode>> &children() const { return mChildren; }
    XmlNode *firstChild() const { return mChildren.empty() ? nullptr : mChildren.front().get(); }
    /** The node's place among its parent's children, -1 without a parent;
     *  at once for a document walked as it stands. */
    int indexInParent() const;
    /** The next node after this one and its descendants, in document order. */
    XmlNode *nextSkippingChildren() const;
    /** The next node in document order, descending first. */
    XmlNode *next() const;
    bool isAncestorOf(const XmlNode *node) const;

    XmlNode *insertChild(int index, std::unique_ptr<XmlNode> child);
    XmlNode *appendChild(std::unique_ptr<XmlNode> child);
    std::unique_ptr<XmlNode> take();
    /** Removes and answers every child, in order. */
    std::vector<std::unique_ptr<XmlNode>> takeChildren();
    std::unique_ptr<XmlNode> clone() const;

    /** A new element in namespaceUri, named with the prefix in scope here
     *  (or defaultPrefix, declared on the root when none is). */
    std::unique_ptr<XmlNode> createElement(const QString &namespaceUri, const QString &localName,
                                           const QString &defaultPrefix);
    static std::unique_ptr<XmlNode> createText(const QString &text);

    /** Every descendant element with that name, in document order. */
    QList<XmlNode *> elements(const QString &namespaceUri, const QString &localName) const;
    /** Every descendant element that match accepts, in document order. */
    QList<XmlNode *> elementsWhere(const std::function<bool(const XmlNode *)> &match) const;
    /** The first child element with that name, or nullptr. */
    XmlNode *childElement(const QString &namespaceUri, const QString &localName) const;

private:
    friend class XmlTree;
    QString prefixFor(const QString &namespaceUri, const QString &defaultPrefix);
    void declare(const QString &prefix, const QString &namespaceUri);

    Kind mKind;
    QString mQualifiedName;
    QString mNamespaceUri;
    QString mLocalName;
    QList<QPair<QString, QString>> mNamespaces; // prefix, URI
    QList<Attribute> mAttributes;
    QString mText;
    XmlNode *mParent = nullptr;
    /** Where the node last stood among its parent's children (a hint). */
    mutable size_t mIndice = 0;
    std::vector<std::unique_ptr<XmlNode>> mChildren;
};

/** A whole XML document held as an editable tree. Comments and processing
 *  instructions are not kept. Writing, copying and freeing a tree recurse
 *  once per level, so parsing refuses elements nested deeper than MaxDepth
 *  (real documents stay far below it). */
class XmlTree
{
public:
    static constexpr int MaxDepth = 256;

    bool parse(const QByteArray &xml, QString *error = nullptr);
    QByteArray toXml() const;
    /** Writes the document to device. When more is given, it is called once
     *  the children of grown are written, to add what else that element
     *  holds straight to the device (its start tag is then closed); false
     *  when more or the device fails. */
    bool write(QIODevice *device, const XmlNode *grown = nullptr,
               const std::function<bool(QIODevice *)> &more = {}) const;
    XmlNode *root() const { return mRoot.get(); }

    /** Writes a node and what it holds, as it reads inside the document. */
    static void writeNode(QXmlStreamWriter &w, const XmlNode *n);

private:
    static bool writeNode(QXmlStreamWriter &w, const XmlNode *n, const XmlNode *grown,
                          const std::function<bool(QIODevice *)> &more);

    std::unique_ptr<XmlNode> mRoot;
};
