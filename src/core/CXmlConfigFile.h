#pragma once

#include "platform/xml/Document.h"

#include <QString>

#include <optional>

// One XML configuration file (preferences, split settings, recent files): loaded, searched by
// slash-separated element paths, changed in memory and saved with one tag per line. Paths are first
// tried as XPath, then walked name by name. A file that exists but cannot be read or parsed is
// never saved over. One thread at a time.
class CXmlConfigFile
{
public:
    CXmlConfigFile() = default;

    // With acceptMissingFile, a file that does not exist gives an empty document to build on; a
    // file that exists but does not load is refused either way.
    bool Load(const QString &path, bool acceptMissingFile);
    // Replaces the file through a temporary file; false without a document, for a document without
    // an element, or when the file that was loaded is one that could not be read.
    bool Save();

    platform::xml::Node SelectNode(const QString &path, bool create);
    platform::xml::Node FindChildElement(const platform::xml::Node &parent, const QString &name, bool create);
    platform::xml::Node CreateChildElement(const platform::xml::Node &parent, const QString &name);
    QString GetAttribute(const platform::xml::Node &node, const QString &name) const;
    bool SetAttribute(const platform::xml::Node &node, const QString &name, const QString &value);
    // Among the same-named siblings at path, the first whose attribute has that value; with create a
    // missing one is appended after them.
    platform::xml::Node FindNodeByAttribute(const QString &path, const QString &attributeName,
                                            const QString &attributeValue, bool create);
    void RemoveNodeByAttribute(const QString &path, const QString &attributeName, const QString &attributeValue);
    void RemoveChildren(const platform::xml::Node &node);

    const QString &fileName() const { return m_fileName; }
    const std::optional<platform::xml::Document> &document() const { return m_doc; }

private:
    QString m_fileName;
    std::optional<platform::xml::Document> m_doc;
    // The file exists but did not load: it must not be replaced.
    bool m_mustNotSave = false;
};
