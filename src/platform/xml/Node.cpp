/*
 * Gives DOM-style access to pugixml nodes. A Node pairs a raw node pointer with shared ownership
 * of its tree, so the tree lives as long as a Node into it does, though a single node can still be
 * removed while a Node points to it. Calls wrap the pointer in a pugi handle, work in UTF-8 and
 * convert results back to QString; because pugixml accepts null handles, reads on a null Node come
 * back empty. Typed values build on the plain calls: setTypedValue writes a type attribute and
 * then the text, and typedValue reads both back and parses by type.
 */
#include "Node.h"

#include "Tree.h"

#include <QLocale>

#include <cmath>
#include <limits>

namespace platform::xml {

using detail::fromUtf8;
using detail::toUtf8;

namespace {

const QString kNamespace = QString::fromUtf16(kDataTypesNamespace);

bool isXmlSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

QString trimXmlSpace(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isXmlSpace(text[begin]))
        ++begin;
    while (end > begin && isXmlSpace(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

// Strict decimal integer with an optional sign, within [min, max].
template <class T>
std::optional<T> parseInteger(const QString &raw)
{
    const QString text = trimXmlSpace(raw);
    bool ok = false;
    // Parsed as 64 bits and then narrowed, so that for i4 the text 2147483647 is accepted and
    // 2147483648 gives nothing instead of wrapping.
    const qlonglong value = text.toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    if (value < std::numeric_limits<T>::min() || value > std::numeric_limits<T>::max())
        return std::nullopt;
    return static_cast<T>(value);
}

std::optional<double> parseDouble(const QString &raw)
{
    bool ok = false;
    const double value = QLocale::c().toDouble(trimXmlSpace(raw), &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// White space may break the base64 text anywhere and is skipped; other characters outside the
// alphabet make the whole value fail instead of being passed over. Empty text gives an empty
// array, not a failure.
std::optional<QByteArray> parseBase64(const QString &raw)
{
    QByteArray compact;
    compact.reserve(raw.size());
    for (QChar c : raw) {
        if (isXmlSpace(c))
            continue;
        // Checked before the cast, which would otherwise cut a wide character down to a byte that
        // may look like valid base64: U+0141 would become 0x41, the letter A.
        if (c.unicode() > 0x7F)
            return std::nullopt;
        compact.append(static_cast<char>(c.unicode()));
    }
    auto decoded = QByteArray::fromBase64Encoding(compact, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return *decoded;
}

// Joins the text and CDATA of all descendants in document order; comments and processing
// instructions add nothing. For an element holding "a", a child with "b", then "c", the result is
// "abc".
void collectText(pugi::xml_node node, QString &out)
{
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
        if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata)
            out += fromUtf8(c.value());
        else if (c.type() == pugi::node_element)
            collectText(c, out);
    }
}

void collectElements(pugi::xml_node node, const std::string &name, QList<pugi::xml_node> &out)
{
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element)
            continue;
        // Names are compared as written, prefix included, and "*" takes every element. Appending
        // before descending gives document order.
        if (name == "*" || name == c.name())
            out.append(c);
        collectElements(c, name, out);
    }
}

// The dt:dt attribute of an element: a "<prefix>:dt" attribute whose prefix is bound to the data
// types namespace on the element or an ancestor.
pugi::xml_attribute findDataTypeAttribute(pugi::xml_node element)
{
    for (pugi::xml_attribute a = element.first_attribute(); a; a = a.next_attribute()) {
        const std::string name = a.name();
        if (name.size() < 4 || name.compare(name.size() - 3, 3, ":dt") != 0)
            continue;
        // For the attribute x:dt this looks for xmlns:x, going up from the element. The nearest
        // declaration decides: if it names another namespace, the search stops there, since it
        // hides those further out, and the next attribute is tried.
        const std::string binding = "xmlns:" + name.substr(0, name.size() - 3);
        for (pugi::xml_node n = element; n; n = n.parent()) {
            pugi::xml_attribute decl = n.attribute(binding.c_str());
            if (decl) {
                if (fromUtf8(decl.value()) == kNamespace)
                    return a;
                break;
            }
        }
    }
    return {};
}

// A prefix bound to the data types namespace in the element's scope, or empty.
std::string prefixInScope(pugi::xml_node element)
{
    for (pugi::xml_node n = element; n; n = n.parent()) {
        for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute()) {
            const std::string name = a.name();
            if (name.rfind("xmlns:", 0) == 0 && fromUtf8(a.value()) == kNamespace)
                return name.substr(6);
        }
    }
    return {};
}

// A new type has to be added here and in typedValue, typedValueText and typedValueTypeName, which
// handle the same set.
bool isKnownDataType(const QString &type)
{
    return type == u"i4" || type == u"i8" || type == u"r8" || type == u"bin.base64" || type == u"string";
}

bool isNameStart(QChar c)
{
    return c.isLetter() || c == u'_';
}

// The characters are UTF-16 units, so one outside the basic plane arrives as two surrogates, which
// are no letters, and its name is refused.
bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c.isMark() || c == u'_' || c == u'-' || c == u'.' || c == u':' || c == QChar(0xB7);
}

} // namespace

Node::Node(std::shared_ptr<detail::Tree> tree, pugi::xml_node_struct *node) : m_tree(std::move(tree)), m_node(node)
{
    // A null node never holds a tree, so an absent child or parent does not keep a document in
    // memory.
    if (!m_node)
        m_tree.reset();
}

NodeType Node::type() const
{
    switch (pugi::xml_node(m_node).type()) {
    case pugi::node_document:
        return NodeType::Document;
    case pugi::node_element:
        return NodeType::Element;
    case pugi::node_pcdata:
        return NodeType::Text;
    case pugi::node_cdata:
        return NodeType::CData;
    case pugi::node_comment:
        return NodeType::Comment;
    // The declaration is a node type of its own in pugixml but a processing instruction here,
    // named "xml" by nodeName.
    case pugi::node_pi:
    case pugi::node_declaration:
        return NodeType::ProcessingInstruction;
    default:
        return NodeType::Null;
    }
}

QString Node::nodeName() const
{
    const pugi::xml_node n(m_node);
    switch (n.type()) {
    case pugi::node_document:
        return QStringLiteral("#document");
    case pugi::node_pcdata:
        return QStringLiteral("#text");
    case pugi::node_cdata:
        return QStringLiteral("#cdata-section");
    case pugi::node_comment:
        return QStringLiteral("#comment");
    case pugi::node_declaration:
        return QStringLiteral("xml");
    case pugi::node_element:
    case pugi::node_pi:
        return fromUtf8(n.name());
    default:
        return {};
    }
}

QString Node::baseName() const
{
    if (!isElement())
        return {};
    const QString name = nodeName();
    const qsizetype colon = name.indexOf(u':');
    return colon < 0 ? name : name.mid(colon + 1);
}

QString Node::nodeValue() const
{
    const pugi::xml_node n(m_node);
    switch (n.type()) {
    case pugi::node_pcdata:
    case pugi::node_cdata:
    case pugi::node_comment:
    case pugi::node_pi:
        return fromUtf8(n.value());
    case pugi::node_declaration: {
        QString data;
        // pugixml keeps a declaration as attributes, so its data is put together again with double
        // quotes and single spaces, for example version="1.0" encoding="UTF-8".
        for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute()) {
            if (!data.isEmpty())
                data += u' ';
            data += fromUtf8(a.name()) + QStringLiteral("=\"") + fromUtf8(a.value()) + u'"';
        }
        return data;
    }
    default:
        return {};
    }
}

QString Node::text() const
{
    const pugi::xml_node n(m_node);
    if (n.type() == pugi::node_element || n.type() == pugi::node_document) {
        QString out;
        collectText(n, out);
        return out;
    }
    return nodeValue();
}

// Setting an element's text removes all its children, child elements and comments included, and
// frees them, so Nodes that point into them must not be used again. Empty text leaves the element
// with no child at all. Null, document and processing instruction nodes are refused.
bool Node::setText(const QString &text)
{
    pugi::xml_node n(m_node);
    switch (n.type()) {
    case pugi::node_element:
        while (n.first_child())
            n.remove_child(n.first_child());
        return text.isEmpty() || n.append_child(pugi::node_pcdata).set_value(toUtf8(text).c_str());
    case pugi::node_pcdata:
    case pugi::node_cdata:
    case pugi::node_comment:
        return n.set_value(toUtf8(text).c_str());
    default:
        return false;
    }
}

Node Node::parentNode() const
{
    return Node(m_tree, pugi::xml_node(m_node).parent().internal_object());
}

Node Node::firstChild() const
{
    return Node(m_tree, pugi::xml_node(m_node).first_child().internal_object());
}

Node Node::lastChild() const
{
    return Node(m_tree, pugi::xml_node(m_node).last_child().internal_object());
}

Node Node::nextSibling() const
{
    return Node(m_tree, pugi::xml_node(m_node).next_sibling().internal_object());
}

Node Node::previousSibling() const
{
    return Node(m_tree, pugi::xml_node(m_node).previous_sibling().internal_object());
}

// The list is taken up front, so a caller can add or remove children while going through it.
QList<Node> Node::childNodes() const
{
    QList<Node> out;
    for (pugi::xml_node c = pugi::xml_node(m_node).first_child(); c; c = c.next_sibling())
        out.append(Node(m_tree, c.internal_object()));
    return out;
}

int Node::childCount() const
{
    int count = 0;
    for (pugi::xml_node c = pugi::xml_node(m_node).first_child(); c; c = c.next_sibling())
        ++count;
    return count;
}

// Walks from the first child each time, so childNodes() suits a loop over all children better. An
// index past the end gives a null node, as a negative one does.
Node Node::child(int index) const
{
    if (index < 0)
        return {};
    pugi::xml_node c = pugi::xml_node(m_node).first_child();
    for (; c && index > 0; --index)
        c = c.next_sibling();
    return Node(m_tree, c.internal_object());
}

QList<Node> Node::getElementsByTagName(const QString &name) const
{
    QList<pugi::xml_node> found;
    if (m_node)
        collectElements(pugi::xml_node(m_node), toUtf8(name), found);
    QList<Node> out;
    out.reserve(found.size());
    for (const pugi::xml_node &n : found)
        out.append(Node(m_tree, n.internal_object()));
    return out;
}

Node Node::selectSingleNode(const QString &xpath) const
{
    const QList<Node> nodes = selectNodes(xpath);
    return nodes.isEmpty() ? Node() : nodes.first();
}

QList<Node> Node::selectNodes(const QString &xpath) const
{
    QList<Node> out;
    if (!m_node)
        return out;
    try {
        const pugi::xpath_query query(toUtf8(xpath).c_str());
        pugi::xpath_node_set set = query.evaluate_node_set(pugi::xml_node(m_node));
        // The set comes in no promised order; sorting puts it in document order, which also makes
        // selectSingleNode return the first match in the document.
        set.sort();
        for (const pugi::xpath_node &x : set) {
            // Attribute matches, as from @name, are left out because a Node cannot stand for an
            // attribute.
            if (x.node() && !x.attribute())
                out.append(Node(m_tree, x.node().internal_object()));
        }
    } catch (const std::exception &) {
        // A malformed expression or one that does not give nodes selects nothing.
        out.clear();
    }
    return out;
}

QList<Node::Attribute> Node::attributes() const
{
    QList<Attribute> out;
    for (pugi::xml_attribute a = pugi::xml_node(m_node).first_attribute(); a; a = a.next_attribute())
        out.append({fromUtf8(a.name()), fromUtf8(a.value())});
    return out;
}

std::optional<QString> Node::attribute(const QString &name) const
{
    const pugi::xml_attribute a = pugi::xml_node(m_node).attribute(toUtf8(name).c_str());
    if (!a)
        return std::nullopt;
    return fromUtf8(a.value());
}

bool Node::setAttribute(const QString &name, const QString &value)
{
    pugi::xml_node n(m_node);
    if (n.type() != pugi::node_element || !isValidName(name))
        return false;
    const std::string key = toUtf8(name);
    pugi::xml_attribute a = n.attribute(key.c_str());
    if (!a)
        a = n.append_attribute(key.c_str());
    return a && a.set_value(toUtf8(value).c_str());
}

bool Node::removeAttribute(const QString &name)
{
    return pugi::xml_node(m_node).remove_attribute(toUtf8(name).c_str());
}

Node Node::appendElement(const QString &name)
{
    pugi::xml_node n(m_node);
    if (!isValidName(name))
        return {};
    if (n.type() == pugi::node_document) {
        for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) {
            if (c.type() == pugi::node_element)
                return {}; // one document element only
        }
    } else if (n.type() != pugi::node_element) {
        return {};
    }
    pugi::xml_node e = n.append_child(pugi::node_element);
    if (!e)
        return {};
    e.set_name(toUtf8(name).c_str());
    return Node(m_tree, e.internal_object());
}

Node Node::appendText(const QString &text)
{
    pugi::xml_node n(m_node);
    if (n.type() != pugi::node_element)
        return {};
    pugi::xml_node t = n.append_child(pugi::node_pcdata);
    if (!t)
        return {};
    t.set_value(toUtf8(text).c_str());
    return Node(m_tree, t.internal_object());
}

// Only a direct child is accepted. Removal frees the child with its whole subtree, so child and
// other Nodes into it must not be used afterwards; sharing the tree does not keep them valid.
bool Node::removeChild(const Node &child)
{
    if (!m_node || !child.m_node || pugi::xml_node(child.m_node).parent() != pugi::xml_node(m_node))
        return false;
    return pugi::xml_node(m_node).remove_child(pugi::xml_node(child.m_node));
}

QString Node::dataType() const
{
    if (!isElement())
        return {};
    return fromUtf8(findDataTypeAttribute(pugi::xml_node(m_node)).value());
}

bool Node::setDataType(const QString &type)
{
    if (!isElement())
        return false;
    pugi::xml_node n(m_node);
    pugi::xml_attribute existing = findDataTypeAttribute(n);
    if (type.isEmpty()) {
        if (existing)
            n.remove_attribute(existing);
        return true;
    }
    if (!isKnownDataType(type))
        return false;
    if (existing)
        return existing.set_value(toUtf8(type).c_str());
    // A prefix declared on the element or an ancestor is reused, so a file with one declaration at
    // the root does not gain one per typed element.
    std::string prefix = prefixInScope(n);
    if (prefix.empty()) {
        prefix = "dt";
        if (n.attribute("xmlns:dt"))
            return false; // "dt" is bound to another namespace here
        n.append_attribute("xmlns:dt").set_value(toUtf8(kNamespace).c_str());
    }
    return n.append_attribute((prefix + ":dt").c_str()).set_value(toUtf8(type).c_str());
}

// Nothing means not an element, text that does not fit its type, or an unknown type. Without a
// type the text comes back as a string, blanks included; numbers are trimmed first, so an i4 of "
// 42 " gives 42.
std::optional<TypedValue> Node::typedValue() const
{
    if (!isElement())
        return std::nullopt;
    const QString type = dataType();
    const QString value = text();
    if (type.isEmpty() || type == u"string")
        return TypedValue(value);
    if (type == u"i4") {
        if (auto v = parseInteger<std::int32_t>(value))
            return TypedValue(*v);
    } else if (type == u"i8") {
        if (auto v = parseInteger<std::int64_t>(value))
            return TypedValue(*v);
    } else if (type == u"r8") {
        if (auto v = parseDouble(value))
            return TypedValue(*v);
    } else if (type == u"bin.base64") {
        if (auto v = parseBase64(value))
            return TypedValue(*v);
    }
    return std::nullopt;
}

bool Node::setTypedValue(const TypedValue &value)
{
    if (!isElement())
        return false;
    // Tested before anything is changed, because typedValue would refuse the text of an infinity
    // or NaN.
    if (const double *d = std::get_if<double>(&value); d && !std::isfinite(*d))
        return false;
    // The type goes first: if it cannot be set, setText is skipped and the old text stays.
    return setDataType(typedValueTypeName(value)) && setText(typedValueText(value));
}

QString Node::xml() const
{
    if (!m_node)
        return {};
    detail::StringWriter writer;
    pugi::xml_node(m_node).print(writer, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return QString::fromStdString(writer.out);
}

bool isValidName(const QString &name)
{
    if (name.isEmpty() || !isNameStart(name[0]))
        return false;
    for (QChar c : name) {
        if (!isNameChar(c))
            return false;
    }
    return true;
}

QString typedValueText(const TypedValue &value)
{
    struct Visitor
    {
        QString operator()(const QString &v) const { return v; }
        QString operator()(std::int32_t v) const { return QString::number(v); }
        QString operator()(std::int64_t v) const { return QString::number(v); }
        QString operator()(double v) const
        {
            // The shortest form that reads back as the same double, so 0.1 gives 0.1 and not a
            // long run of digits. The exponent letter is made a capital: 1e+30 becomes 1E+30.
            return QString::number(v, 'g', QLocale::FloatingPointShortest).replace(u'e', u'E');
        }
        QString operator()(const QByteArray &v) const { return QString::fromLatin1(v.toBase64()); }
    };
    return std::visit(Visitor{}, value);
}

QString typedValueTypeName(const TypedValue &value)
{
    // Indexed by the variant's alternative, so the order must be that of TypedValue's types;
    // inserting or moving one there means the same change here.
    static const char16_t *const names[] = {u"string", u"i4", u"i8", u"r8", u"bin.base64"};
    return QString::fromUtf16(names[value.index()]);
}

} // namespace platform::xml
