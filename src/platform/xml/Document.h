#pragma once

#include "Node.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>

namespace platform::xml {

enum class LoadResult {
    Loaded,
    NotWellFormed, // the text was read but is not well-formed XML (or its encoding is unknown)
    CannotRead,    // the file is missing or cannot be read
};

// Why the last load failed. filePos is the offset in the text handed to the parser.
struct ParseError
{
    QString reason;
    int line = 0;
    int linePos = 0;
    std::int64_t filePos = -1;
};

enum class SaveLayout {
    AsIs,       // serialised without added white space
    TagPerLine, // a line feed between every two adjacent tags, no indentation
};

// An XML document over pugixml, with the DOM operations the settings, preferences, language and
// timelines code use. Copies share one document (like a reference-counted DOM object): a load
// through any copy replaces the tree for all of them. One thread at a time.
//
// Loading drops whitespace-only text between elements (the sole text of an element that declares a
// data type is kept, so a typed value of blanks survives), keeps comments and processing
// instructions, and decodes 8-bit documents whose declaration names an encoding other than UTF-8
// (windows-1251, ISO-8859-5...) before parsing. Entities other than the XML ones are not expanded.
class Document
{
public:
    Document();

    LoadResult load(const QString &path);
    LoadResult loadXml(const QString &text);
    // Bytes in any encoding the document declares or marks with a byte-order mark.
    LoadResult loadBytes(const QByteArray &bytes);
    const ParseError &parseError() const;

    // Replaces the tree by an empty one.
    void clear();

    Node documentNode() const;
    // The root element, or null.
    Node documentElement() const;

    Node selectSingleNode(const QString &xpath) const { return documentNode().selectSingleNode(xpath); }
    QList<Node> selectNodes(const QString &xpath) const { return documentNode().selectNodes(xpath); }
    QList<Node> getElementsByTagName(const QString &name) const { return documentNode().getElementsByTagName(name); }

    // Inserts a processing instruction at document level before the given top-level node (null:
    // at the end). The target "xml" makes the declaration from the data's pseudo-attributes.
    Node insertProcessingInstruction(const QString &target, const QString &data, const Node &before);

    QString xml(SaveLayout layout = SaveLayout::AsIs) const;
    // The bytes a save writes: the declared encoding when it can hold the text (UTF-16 with a
    // byte-order mark), else UTF-8 with the declaration changed to say so.
    QByteArray toBytes(SaveLayout layout = SaveLayout::AsIs) const;
    // Writes through a temporary file renamed over the target, so a failed save leaves the old
    // file whole.
    bool save(const QString &path, SaveLayout layout = SaveLayout::AsIs) const;

    // True when both handles share one document.
    bool sharesWith(const Document &other) const { return m_shared == other.m_shared; }

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
};

} // namespace platform::xml
