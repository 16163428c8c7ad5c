#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <variant>

namespace pugi {
struct xml_node_struct;
}

namespace platform::xml {

namespace detail {
struct Tree;
}

enum class NodeType { Null, Document, Element, Text, CData, Comment, ProcessingInstruction };

// A node value in the type its element declares with dt:dt: "string" (or no type) as text,
// "i4" as int32, "i8" as int64, "r8" as double, "bin.base64" as bytes.
using TypedValue = std::variant<QString, std::int32_t, std::int64_t, double, QByteArray>;

// The namespace of the data-type attribute dt:dt.
inline constexpr char16_t kDataTypesNamespace[] = u"urn:schemas-microsoft-com:datatypes";

// A handle to one node of a Document. The handle keeps the node's tree alive (a later load of the
// document does not invalidate it); removing the node from its tree does. Whitespace-only text
// between elements is not part of the tree. Use on the thread that owns the document.
class Node
{
public:
    struct Attribute
    {
        QString name;
        QString value;
    };

    Node() = default;

    bool isNull() const { return m_node == nullptr; }
    explicit operator bool() const { return !isNull(); }
    NodeType type() const;
    bool isElement() const { return type() == NodeType::Element; }

    // The element's qualified name, "#text", "#cdata-section", "#comment", "#document", or the
    // target of a processing instruction ("xml" for the declaration).
    QString nodeName() const;
    // The name without its namespace prefix; empty for anything but elements.
    QString baseName() const;
    // Content of a text, CDATA, comment or processing-instruction node; empty for the others.
    QString nodeValue() const;
    // All text below the node, concatenated in document order.
    QString text() const;
    // Replaces the element's children by one text node (none for an empty text).
    bool setText(const QString &text);

    Node parentNode() const;
    Node firstChild() const;
    Node lastChild() const;
    Node nextSibling() const;
    Node previousSibling() const;
    QList<Node> childNodes() const;
    int childCount() const;
    Node child(int index) const;

    // Descendant elements of that exact name ("*" for all), in document order.
    QList<Node> getElementsByTagName(const QString &name) const;
    // XPath 1.0 from this node; only nodes (not attributes) are returned. A malformed
    // expression selects nothing.
    Node selectSingleNode(const QString &xpath) const;
    QList<Node> selectNodes(const QString &xpath) const;

    QList<Attribute> attributes() const;
    // The value of the attribute with exactly that name, or nullopt.
    std::optional<QString> attribute(const QString &name) const;
    bool setAttribute(const QString &name, const QString &value);
    bool removeAttribute(const QString &name);

    // Creates an element (no namespace) and appends it as the last child. Fails (null) for an
    // invalid XML name, a parent that cannot hold elements, or a second document element.
    Node appendElement(const QString &name);
    // Appends a text node to an element.
    Node appendText(const QString &text);
    // Removes a direct child with its subtree; handles to the removed nodes become invalid.
    bool removeChild(const Node &child);

    // The element's dt:dt data type name; empty when untyped.
    QString dataType() const;
    // Sets dt:dt (declaring the namespace on the element when no ancestor does); an empty name
    // removes the type.
    bool setDataType(const QString &type);
    // The value read by the declared data type; nullopt when the text does not fit the type.
    std::optional<TypedValue> typedValue() const;
    // Sets the data type that matches the value's kind and the value's text.
    bool setTypedValue(const TypedValue &value);

    // The node serialised as it stands (no layout added).
    QString xml() const;

    friend bool operator==(const Node &a, const Node &b) { return a.m_node == b.m_node; }

    // For the document layer.
    Node(std::shared_ptr<detail::Tree> tree, pugi::xml_node_struct *node);
    pugi::xml_node_struct *internal() const { return m_node; }

private:
    std::shared_ptr<detail::Tree> m_tree;
    pugi::xml_node_struct *m_node = nullptr;
};

// Whether a text is a valid XML element or attribute name.
bool isValidName(const QString &name);

// The text form of a typed value as it is stored ("r8" in the shortest form that reads back).
QString typedValueText(const TypedValue &value);
// The data type name of a value's kind.
QString typedValueTypeName(const TypedValue &value);

} // namespace platform::xml
