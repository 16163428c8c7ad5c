/*
 * Holds a tree of bound elements and answers lookups in it. A node lowers its name and id once, at
 * construction, so every lookup only has to lower its own argument. BindAttributes fills the
 * attribute list that FindAttribute and GetAttribute later search. XmlTagNodeList keeps plain
 * pointers into such a tree, so they are valid only while the selected nodes live.
 */
#include "core/XmlTagNode.h"

XmlTagNode::XmlTagNode(const QString &name, const QString &id) : m_name(name.toLower()), m_id(id.toLower()) {}

XmlTagNode *XmlTagNode::FindChild(const QString &name, const QString &id) const
{
    const QString lowName = name.toLower();
    const QString lowId = id.toLower();
    for (const auto &child : m_children) {
        // An empty id matches a child whatever its id, so the first child of that name wins.
        if (child->m_name == lowName && (lowId.isEmpty() || child->m_id == lowId))
            return child.get();
    }
    return nullptr;
}

const XmlTagAttr *XmlTagNode::FindAttribute(const QString &name) const
{
    const QString lowName = name.toLower();
    for (const XmlTagAttr &attr : m_attributes) {
        if (attr.name == lowName)
            return &attr;
    }
    return nullptr;
}

bool XmlTagNode::GetAttribute(const QString &name, QString &value) const
{
    const XmlTagAttr *attr = FindAttribute(name);
    value = attr ? attr->value : QString();
    return attr != nullptr;
}

void XmlTagNode::AppendChild(std::unique_ptr<XmlTagNode> node)
{
    if (node)
        m_children.push_back(std::move(node));
}

void XmlTagNode::ClearChildren()
{
    m_children.clear();
}

HRESULT XmlTagNode::BindAttributes(const XmlAttrMap &attrs, const XmlTagSchema *schema, QString &errorText)
{
    if (!schema) {
        for (const auto &[name, value] : attrs)
            m_attributes.append(XmlTagAttr{name, value, false});
        return S_OK;
    }
    QList<XmlTagAttr> described;
    if (!schema->FindTag(m_name, described))
        return S_FALSE;
    // The schema drives the loop: attributes come out in its order, and one that the element has
    // but the schema does not describe is dropped. Those appended before a missing required one
    // stay in the node after E_FAIL.
    for (const XmlTagAttr &desc : described) {
        const auto found = attrs.find(desc.name);
        if (found != attrs.end()) {
            m_attributes.append(XmlTagAttr{desc.name, found->second, false});
        } else if (desc.required) {
            errorText = QStringLiteral("Required attribute '") + desc.name + QStringLiteral("' is not set in tag '") +
                        m_name + QStringLiteral("'");
            return E_FAIL;
        } else {
            m_attributes.append(XmlTagAttr{desc.name, desc.value, false});
        }
    }
    return S_OK;
}

int XmlTagNodeList::Select(const XmlTagNode *node, const QString &name, int mode)
{
    m_nodes.clear();
    m_cursor = 0;
    if (!node || (name.isEmpty() && mode != 2))
        return 0;
    const QString lowName = name.toLower();
    if (mode == 0) {
        // Explicit stack so that a deep tree cannot exhaust the call stack; children are pushed in
        // reverse so that they come out in document order.
        std::vector<XmlTagNode *> pending;
        for (auto it = node->Children().rbegin(); it != node->Children().rend(); ++it)
            pending.push_back(it->get());
        // Taking from the back gives document order: for children A (holding A1) and B the stack
        // starts as B, A; A is popped and pushes A1, so the visits run A, A1, B. The start node
        // itself is never tested.
        while (!pending.empty()) {
            XmlTagNode *current = pending.back();
            pending.pop_back();
            if (current->GetName() == lowName)
                m_nodes.push_back(current);
            for (auto it = current->Children().rbegin(); it != current->Children().rend(); ++it)
                pending.push_back(it->get());
        }
    } else {
        for (const auto &child : node->Children()) {
            if (mode == 2 || child->GetName() == lowName)
                m_nodes.push_back(child.get());
        }
    }
    return static_cast<int>(m_nodes.size());
}

XmlTagNode *XmlTagNodeList::Next()
{
    return m_cursor < m_nodes.size() ? m_nodes[m_cursor++] : nullptr;
}
