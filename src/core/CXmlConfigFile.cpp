/*
 * Holds one XML document in memory and finds, creates or removes elements in it by path. Load
 * decides whether the file may later be replaced, and Save obeys that decision. SelectNode tries
 * the path as a query and then walks it through FindChildElement, which adds missing elements
 * through CreateChildElement. The methods that find or remove by attribute build on these, and
 * changes stay in memory until Save.
 */
#include "CXmlConfigFile.h"

#include <QFileInfo>

using platform::xml::Document;
using platform::xml::LoadResult;
using platform::xml::Node;
using platform::xml::SaveLayout;

bool CXmlConfigFile::Load(const QString &path, bool acceptMissingFile)
{
    m_fileName = path;
    m_doc.reset();
    m_mustNotSave = false;
    Document doc;
    // The copy is taken before the load, so the code relies on copies of Document sharing one
    // content; after a failure m_doc is still set.
    m_doc = doc;
    const LoadResult result = doc.load(path);
    if (result == LoadResult::Loaded)
        return true;
    // Only a file that is really absent may be created by Save; one that is there but malformed or
    // unreadable sets the flag.
    const bool missing = result == LoadResult::CannotRead && !QFileInfo::exists(path);
    m_mustNotSave = !missing;
    return acceptMissingFile && missing;
}

bool CXmlConfigFile::Save()
{
    if (!m_doc || m_mustNotSave || m_doc->documentElement().isNull())
        return false;
    return m_doc->save(m_fileName, SaveLayout::TagPerLine);
}

Node CXmlConfigFile::SelectNode(const QString &path, bool create)
{
    if (!m_doc)
        return {};
    if (Node found = m_doc->selectSingleNode(path))
        return found;
    const QStringList names = path.split(u'/', Qt::SkipEmptyParts);
    if (names.isEmpty())
        return {};
    // The walk starts above the root element, so the first name is the root's own.
    Node current = m_doc->documentNode();
    for (const QString &name : names) {
        current = FindChildElement(current, name, create);
        if (!current)
            return {};
    }
    return current;
}

Node CXmlConfigFile::FindChildElement(const Node &parent, const QString &name, bool create)
{
    if (!parent)
        return {};
    for (Node child = parent.firstChild(); child; child = child.nextSibling()) {
        if (child.nodeName() == name)
            return child;
    }
    return create ? CreateChildElement(parent, name) : Node();
}

Node CXmlConfigFile::CreateChildElement(const Node &parent, const QString &name)
{
    if (!parent)
        return {};
    return Node(parent).appendElement(name);
}

QString CXmlConfigFile::GetAttribute(const Node &node, const QString &name) const
{
    return node.attribute(name).value_or(QString());
}

bool CXmlConfigFile::SetAttribute(const Node &node, const QString &name, const QString &value)
{
    return node && Node(node).setAttribute(name, value);
}

Node CXmlConfigFile::FindNodeByAttribute(const QString &path, const QString &attributeName,
                                         const QString &attributeValue, bool create)
{
    const Node first = SelectNode(path, false);
    if (!first) {
        if (!create)
            return {};
        Node made = SelectNode(path, true);
        if (made)
            SetAttribute(made, attributeName, attributeValue);
        return made;
    }
    const QString elementName = first.nodeName();
    for (Node n = first; n; n = n.nextSibling()) {
        if (n.nodeName() == elementName && n.attribute(attributeName) == attributeValue)
            return n;
    }
    if (!create)
        return {};
    // SelectNode would return the existing sibling, so the last name is split off:
    // config/recent/file gives the parent config/recent and a new file element.
    const qsizetype slash = path.lastIndexOf(u'/');
    Node parent;
    QString name;
    if (slash <= 0) {
        parent = m_doc->documentNode();
        name = path;
    } else {
        parent = SelectNode(path.left(slash), true);
        name = path.mid(slash + 1);
    }
    Node created = CreateChildElement(parent, name);
    if (created)
        SetAttribute(created, attributeName, attributeValue);
    return created;
}

void CXmlConfigFile::RemoveNodeByAttribute(const QString &path, const QString &attributeName,
                                           const QString &attributeValue)
{
    const Node found = FindNodeByAttribute(path, attributeName, attributeValue, false);
    if (found)
        found.parentNode().removeChild(found);
}

void CXmlConfigFile::RemoveChildren(const Node &node)
{
    Node n = node;
    // The first child is fetched anew each time because the previous one is gone; stopping on a
    // failed removal prevents an endless loop.
    while (Node child = n.firstChild()) {
        if (!n.removeChild(child))
            break;
    }
}
