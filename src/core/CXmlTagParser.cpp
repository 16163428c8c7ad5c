/*
 * Turns a loaded XML document into XmlTagNode objects. ParseFile loads the file and walks each
 * matching root: EnumNodes collects name and attributes, OnTagAttr makes and attaches the node,
 * and the children are then bound beneath it. LoadRootNode takes the same steps for the first
 * match only and does not descend. S_FALSE ends one subtree quietly, while a negative result stops
 * the whole walk.
 */
#include "core/CXmlTagParser.h"

using platform::xml::LoadResult;
using platform::xml::Node;

CXmlTagParser::CXmlTagParser(const XmlTagSchema *schema) : m_schema(schema) {}

HRESULT CXmlTagParser::LoadDocument(const QString &path)
{
    // Stored before the load, so GetSourcePath names the file even when loading fails.
    m_sourcePath = path;
    if (m_document.load(path) != LoadResult::Loaded) {
        m_errorText = m_document.parseError().reason;
        return E_FAIL;
    }
    return S_OK;
}

HRESULT CXmlTagParser::ParseFile(const QString &path, XmlTagNode *parent, const QString &rootTag)
{
    const HRESULT hr = LoadDocument(path);
    if (FAILED(hr))
        return hr;
    return ParseXML(parent, rootTag);
}

HRESULT CXmlTagParser::ParseXML(XmlTagNode *parent, const QString &rootTag)
{
    HRESULT hr = S_OK;
    // Without a matching element the loop does not run and the result is S_OK.
    for (const Node &root : m_document.getElementsByTagName(rootTag)) {
        hr = EnumNodes(root, parent);
        if (FAILED(hr)) {
            if (m_errorText.isEmpty())
                m_errorText = QStringLiteral("Exception occurred in ParseXML");
            return hr;
        }
    }
    return hr;
}

HRESULT CXmlTagParser::EnumNodes(const Node &domNode, XmlTagNode *parent)
{
    if (domNode.isNull()) {
        m_errorText = QStringLiteral("pNode == NULL in EnumNodes");
        return E_FAIL;
    }
    QString name;
    XmlAttrMap attrs;
    HRESULT hr = EnumAttributes(domNode, name, attrs);
    if (hr != S_OK)
        return hr;
    std::unique_ptr<XmlTagNode> created;
    hr = OnTagAttr(name, attrs, parent, &created);
    // S_FALSE returns before the children are visited, which is what skips the whole subtree.
    if (hr != S_OK)
        return hr;
    // Without a parent the node is handed out through `created` and lives until this call ends.
    XmlTagNode *node = parent ? parent->Children().back().get() : created.get();
    for (const Node &child : domNode.childNodes()) {
        hr = EnumNodes(child, node);
        if (FAILED(hr))
            return hr;
    }
    // With children this is the last child's result, so a skipped last child gives S_FALSE; the
    // callers here test with FAILED.
    return hr;
}

HRESULT CXmlTagParser::EnumAttributes(const Node &domNode, QString &name, XmlAttrMap &attrs) const
{
    name = domNode.baseName();
    if (name.isEmpty())
        return S_FALSE;
    for (const Node::Attribute &attr : domNode.attributes()) {
        const qsizetype colon = attr.name.indexOf(u':');
        // An attribute x:ID is stored as id: the prefix goes and the case is lowered, so the
        // lookup in OnTagAttr finds it.
        const QString baseName = colon < 0 ? attr.name : attr.name.mid(colon + 1);
        attrs.emplace(baseName.toLower(), attr.value);
    }
    return S_OK;
}

HRESULT CXmlTagParser::OnTagAttr(const QString &name, const XmlAttrMap &attrs, XmlTagNode *parent,
                                 std::unique_ptr<XmlTagNode> *outNode)
{
    // The id is required before the schema is consulted, so an element without one fails whatever
    // its tag.
    const auto id = attrs.find(QStringLiteral("id"));
    if (id == attrs.end()) {
        m_errorText = QStringLiteral("The tag '") + name + QStringLiteral("' have not a required attribute 'id'");
        return E_FAIL;
    }
    auto node = std::make_unique<XmlTagNode>(name, id->second);
    const HRESULT hr = node->BindAttributes(attrs, m_schema, m_errorText);
    if (hr != S_OK)
        return hr;
    if (parent)
        parent->AppendChild(std::move(node));
    else if (outNode && !*outNode)
        *outNode = std::move(node);
    return S_OK;
}

HRESULT CXmlTagParser::LoadRootNode(const QString &path, std::unique_ptr<XmlTagNode> &node, const QString &rootTag)
{
    const HRESULT hr = LoadDocument(path);
    if (FAILED(hr))
        return hr;
    const QList<Node> roots = m_document.getElementsByTagName(rootTag);
    // The caller's node is left as it was.
    if (roots.isEmpty())
        return S_OK;
    QString name;
    XmlAttrMap attrs;
    const HRESULT attrsHr = EnumAttributes(roots.first(), name, attrs);
    if (attrsHr != S_OK)
        return attrsHr;
    return OnTagAttr(name, attrs, nullptr, &node);
}
