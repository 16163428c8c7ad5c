#pragma once

#include "core/XmlTagSchema.h"

#include "platform/base/HResult.h"

#include <QList>
#include <QString>

#include <map>
#include <memory>
#include <vector>

// The attributes of one element while it is bound: lowered name -> value, ordered by name. Of two
// names that lower to the same text only the first one is entered.
using XmlAttrMap = std::map<QString, QString>;

// One element bound by the tag-binding reader: its base name and id (both lowered), the attributes
// the schema keeps and its children in document order. A node owns its subtree. One thread at a time.
class XmlTagNode
{
public:
    XmlTagNode() = default;
    XmlTagNode(const QString &name, const QString &id);
    XmlTagNode(const XmlTagNode &) = delete;
    XmlTagNode &operator=(const XmlTagNode &) = delete;

    // The first direct child with that name (lowered) and, when id is not empty, that id (lowered).
    XmlTagNode *FindChild(const QString &name, const QString &id) const;
    // The attribute with the lowered name, or null.
    const XmlTagAttr *FindAttribute(const QString &name) const;
    // The attribute's value and true; an empty text and false when it is missing.
    bool GetAttribute(const QString &name, QString &value) const;
    QString GetName() const { return m_name; }
    QString GetId() const { return m_id; }

    // Takes ownership of the node as the last child.
    void AppendChild(std::unique_ptr<XmlTagNode> node);
    // Destroys every child with its subtree.
    void ClearChildren();
    const std::vector<std::unique_ptr<XmlTagNode>> &Children() const { return m_children; }
    const QList<XmlTagAttr> &Attributes() const { return m_attributes; }

    // Keeps the attributes the schema describes for this node's tag (defaults for missing optional
    // ones). S_OK bound; S_FALSE when the schema does not know the tag (the element is skipped);
    // E_FAIL with the message in errorText when a required attribute is missing. Without a
    // schema every attribute of the map is kept.
    [[nodiscard]] HRESULT BindAttributes(const XmlAttrMap &attrs, const XmlTagSchema *schema, QString &errorText);

private:
    QString m_name;
    QString m_id;
    QList<XmlTagAttr> m_attributes;
    std::vector<std::unique_ptr<XmlTagNode>> m_children;
};

// A selection of nodes it does not own, with a cursor. One thread at a time.
class XmlTagNodeList
{
public:
    // Empties the list and selects below node by name (lowered). Mode 0: every descendant of that
    // name, depth first, a node before its descendants; mode 2: every direct child whatever its
    // name; any other mode: the direct children of that name. No node, or an empty name outside
    // mode 2, selects nothing. Puts the cursor on the first node; returns the count.
    int Select(const XmlTagNode *node, const QString &name, int mode);
    // The node under the cursor, advancing it; null after the last.
    XmlTagNode *Next();

private:
    std::vector<XmlTagNode *> m_nodes;
    std::size_t m_cursor = 0;
};
