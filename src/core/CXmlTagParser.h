#pragma once

#include "core/XmlTagNode.h"
#include "core/XmlTagSchema.h"

#include "platform/base/HResult.h"
#include "platform/xml/Document.h"

#include <QString>

#include <memory>

// Reads an XML file into a tree of XmlTagNode, checking every element against a schema: elements
// of unknown tags are skipped with their subtree, every element needs an id, required attributes
// must be present. Results: S_OK bound, S_FALSE skipped, negative failure (message in
// GetErrorText). A parser serves one read on one thread.
class CXmlTagParser
{
public:
    // The schema may be null (every attribute is then kept); it must outlive the parser.
    explicit CXmlTagParser(const XmlTagSchema *schema);

    // Loads the file and binds every element named rootTag (exact name, anywhere in the document)
    // under parent, in document order. Nodes bound before a failure stay in parent.
    [[nodiscard]] HRESULT ParseFile(const QString &path, XmlTagNode *parent, const QString &rootTag);
    // Loads the file and binds only the first element named rootTag, without its children; the
    // node (null when there is no such element) belongs to the caller.
    [[nodiscard]] HRESULT LoadRootNode(const QString &path, std::unique_ptr<XmlTagNode> &node, const QString &rootTag);

    // The element's base name as written and its attributes; S_FALSE for nodes that are no elements.
    [[nodiscard]] HRESULT EnumAttributes(const platform::xml::Node &domNode, QString &name, XmlAttrMap &attrs) const;

    // The last failure's message; empty until one occurs, never cleared.
    QString GetErrorText() const { return m_errorText; }
    QString GetSourcePath() const { return m_sourcePath; }

private:
    [[nodiscard]] HRESULT LoadDocument(const QString &path);
    [[nodiscard]] HRESULT ParseXML(XmlTagNode *parent, const QString &rootTag);
    [[nodiscard]] HRESULT EnumNodes(const platform::xml::Node &domNode, XmlTagNode *parent);
    [[nodiscard]] HRESULT OnTagAttr(const QString &name, const XmlAttrMap &attrs, XmlTagNode *parent,
                                    std::unique_ptr<XmlTagNode> *outNode);

    QString m_sourcePath;
    QString m_errorText;
    platform::xml::Document m_document;
    const XmlTagSchema *m_schema = nullptr;
};
