/*
 * Loads, edits and saves XML held in pugixml trees. Loading is a chain: load reads the file,
 * loadBytes decodes it to text, and loadXml parses that as UTF-8, checks it and installs the new
 * tree as its last step. Each of the three clears the document first, so a failed load leaves it
 * empty with the error set. Saving runs the other way, from save through toBytes to serialize,
 * which prints the tree. Copies of a document share one Shared block, while nodes hold the tree
 * itself, so nodes taken before a reload keep the old tree alive.
 */
#include "Document.h"

#include "Tree.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

namespace platform::xml {

using detail::fromUtf8;
using detail::toUtf8;

// Copies point at this block rather than at the tree, so that a load can swap the tree and reach
// them all.
struct Document::Shared
{
    std::shared_ptr<detail::Tree> tree = std::make_shared<detail::Tree>();
    ParseError error;
};

namespace {

// parse_ws_pcdata keeps blank text through the parse, since dropLayoutText has to see it to tell
// layout from a typed value made of blanks.
constexpr unsigned kParseOptions =
    pugi::parse_default | pugi::parse_declaration | pugi::parse_comments | pugi::parse_pi | pugi::parse_ws_pcdata;

// Documents nested deeper are refused: the walks over a loaded tree, here and in its readers,
// recurse once per level, and a crafted file must not exhaust the stack.
constexpr int kMaxNestingDepth = 1000;

// pugixml walks without recursion.
struct DepthProbe : pugi::xml_tree_walker
{
    bool tooDeep = false;
    bool for_each(pugi::xml_node &node) override
    {
        // Returning false ends the traversal, so the flag keeps the value set by the last node
        // seen. The root element has depth 0: 1000 nested elements pass and the 1001st is refused.
        tooDeep = node.type() == pugi::node_element && depth() >= kMaxNestingDepth;
        return !tooDeep;
    }
};

bool isBlank(const char *text)
{
    for (; *text; ++text) {
        if (*text != ' ' && *text != '\t' && *text != '\r' && *text != '\n')
            return false;
    }
    return true;
}

bool hasDataTypeAttribute(pugi::xml_node element)
{
    for (pugi::xml_attribute a = element.first_attribute(); a; a = a.next_attribute()) {
        const std::string name = a.name();
        if (name.size() > 3 && name.compare(name.size() - 3, 3, ":dt") == 0)
            return true;
    }
    return false;
}

// Whitespace-only text is layout, not content: drop it, except as the sole text of a typed value.
void dropLayoutText(pugi::xml_node node)
{
    pugi::xml_node c = node.first_child();
    while (c) {
        pugi::xml_node next = c.next_sibling();
        if (c.type() == pugi::node_pcdata && isBlank(c.value())) {
            // In a typed element that holds only two spaces they stay; with a child element or
            // comment beside them they have a sibling and go.
            const bool soleTypedValue = node.type() == pugi::node_element && !c.previous_sibling() &&
                                        !c.next_sibling() && hasDataTypeAttribute(node);
            if (!soleTypedValue)
                node.remove_child(c);
        } else if (c.type() == pugi::node_element) {
            dropLayoutText(c);
        }
        c = next;
    }
}

bool isMarkup(pugi::xml_node n)
{
    return n.type() != pugi::node_pcdata && n.type() != pugi::node_null;
}

// Inserts a line feed wherever one tag would directly follow another.
void insertLineBreaks(pugi::xml_node node)
{
    const bool element = node.type() == pugi::node_element;
    pugi::xml_node c = node.first_child();
    // Text beside a tag already parts it from the next one, and a break there would change the
    // content, so only adjacent tags get one. An element a holding just empty b and c, with no
    // text, prints on four lines: a's start tag, b, c, a's end tag.
    if (element && c && isMarkup(c))
        node.insert_child_before(pugi::node_pcdata, c).set_value("\n");
    while (c) {
        pugi::xml_node next = c.next_sibling();
        if (c.type() == pugi::node_element)
            insertLineBreaks(c);
        if (next && isMarkup(c) && isMarkup(next))
            node.insert_child_after(pugi::node_pcdata, c).set_value("\n");
        if (!next && element && isMarkup(c))
            node.append_child(pugi::node_pcdata).set_value("\n");
        c = next;
    }
}

// Without a declaration the result is a null node, whose attributes pugixml reads as null and
// empty, so callers need no check.
pugi::xml_node declarationOf(const pugi::xml_document &doc)
{
    for (pugi::xml_node c = doc.first_child(); c; c = c.next_sibling()) {
        if (c.type() == pugi::node_declaration)
            return c;
    }
    return {};
}

QString serialize(const pugi::xml_document &source, SaveLayout layout, const char *encodingOverride)
{
    const pugi::xml_document *doc = &source;
    pugi::xml_document copy;
    // Changes go into a copy, so that saving leaves the live tree as it was; a plain save prints
    // the source directly.
    if (layout == SaveLayout::TagPerLine || encodingOverride) {
        copy.reset(source);
        if (layout == SaveLayout::TagPerLine)
            insertLineBreaks(copy);
        if (encodingOverride) {
            if (pugi::xml_attribute a = declarationOf(copy).attribute("encoding"))
                a.set_value(encodingOverride);
        }
        doc = &copy;
    }
    detail::StringWriter writer;
    // format_no_declaration only stops pugixml from adding a declaration of its own; one that is
    // in the tree is still printed.
    doc->save(writer, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return QString::fromStdString(writer.out);
}

bool isUtf8Name(const QString &name)
{
    return name.compare(u"utf-8", Qt::CaseInsensitive) == 0 || name.compare(u"utf8", Qt::CaseInsensitive) == 0;
}

bool isUtf16Name(const QString &name)
{
    return name.compare(u"utf-16", Qt::CaseInsensitive) == 0 || name.compare(u"unicode", Qt::CaseInsensitive) == 0;
}

// The encoding named by an 8-bit document's declaration, or empty.
QString declaredEncoding(const QByteArray &bytes)
{
    if (!bytes.startsWith("<?xml"))
        return {};
    const qsizetype end = bytes.indexOf("?>");
    if (end < 0)
        return {};
    static const QRegularExpression pattern(QStringLiteral(R"(encoding\s*=\s*["']([A-Za-z0-9._:-]+)["'])"));
    // Latin-1 gives every byte a character, so the ASCII declaration can be searched before the
    // real encoding is known.
    const QRegularExpressionMatch m = pattern.match(QString::fromLatin1(bytes.left(end)));
    return m.hasMatch() ? m.captured(1) : QString();
}

} // namespace

Document::Document() : m_shared(std::make_shared<Shared>()) {}

const ParseError &Document::parseError() const
{
    return m_shared->error;
}

void Document::clear()
{
    // A fresh tree, not an emptied one: nodes handed out earlier share the old tree and would be
    // left pointing at freed memory.
    m_shared->tree = std::make_shared<detail::Tree>();
    m_shared->error = {};
}

LoadResult Document::load(const QString &path)
{
    clear();
    QFile file(path);
    if (path.isEmpty() || !QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        m_shared->error.reason = QStringLiteral("The system cannot locate the object specified.");
        return LoadResult::CannotRead;
    }
    const QByteArray bytes = file.readAll();
    // readAll returns whatever it got before a failure, so the error state has to be checked or a
    // cut-off file would be parsed.
    if (file.error() != QFileDevice::NoError) {
        m_shared->error.reason = file.errorString();
        return LoadResult::CannotRead;
    }
    return loadBytes(bytes);
}

LoadResult Document::loadBytes(const QByteArray &bytes)
{
    clear();
    // Everything is decoded to text first, so the parser always sees UTF-8.
    std::optional<QStringConverter::Encoding> detected = QStringConverter::encodingForData(bytes, char16_t(u'<'));
    QStringDecoder decoder;
    // A byte-order mark, or a leading '<' in UTF-16 or UTF-32 form, outranks the declaration.
    if (detected) {
        decoder = QStringDecoder(*detected);
    } else {
        const QString declared = declaredEncoding(bytes);
        // A UTF-16 name cannot be true here, because such bytes would have been detected above;
        // the text is read as UTF-8.
        if (declared.isEmpty() || isUtf8Name(declared) || isUtf16Name(declared)) {
            decoder = QStringDecoder(QStringConverter::Utf8);
        } else {
            decoder = QStringDecoder(declared.toLatin1().constData());
            if (!decoder.isValid()) {
                m_shared->error.reason = QStringLiteral("System does not support the specified encoding.");
                return LoadResult::NotWellFormed;
            }
        }
    }
    const QString text = decoder.decode(bytes);
    // Tested after the conversion to QString, because decode() does its work only then.
    if (decoder.hasError()) {
        m_shared->error.reason = QStringLiteral("An invalid character was found in text content.");
        return LoadResult::NotWellFormed;
    }
    return loadXml(text);
}

LoadResult Document::loadXml(const QString &text)
{
    clear();
    const std::string utf8 = toUtf8(text);
    auto tree = std::make_shared<detail::Tree>();
    const pugi::xml_parse_result result =
        tree->doc.load_buffer(utf8.data(), utf8.size(), kParseOptions, pugi::encoding_utf8);
    // Offsets and columns count UTF-8 bytes, not characters. With line feeds at bytes 3 and 7 and
    // an error at byte 10, line is 3, lineStart is 8 and linePos is 3.
    if (!result) {
        ParseError &error = m_shared->error;
        error.reason = fromUtf8(result.description());
        error.filePos = result.offset;
        error.line = 1;
        qsizetype lineStart = 0;
        for (qsizetype i = 0; i < static_cast<qsizetype>(utf8.size()) && i < result.offset; ++i) {
            if (utf8[i] == '\n') {
                ++error.line;
                lineStart = i + 1;
            }
        }
        error.linePos = static_cast<int>(result.offset - lineStart) + 1;
        return LoadResult::NotWellFormed;
    }
    // Must come before dropLayoutText, which recurses once per element level.
    DepthProbe probe;
    tree->doc.traverse(probe);
    if (probe.tooDeep) {
        m_shared->error.reason = QStringLiteral("The document's elements are nested too deeply.");
        return LoadResult::NotWellFormed;
    }
    dropLayoutText(tree->doc);
    int elements = 0;
    for (pugi::xml_node c = tree->doc.first_child(); c; c = c.next_sibling()) {
        if (c.type() == pugi::node_element)
            ++elements;
        // Character data at top level pushes the count past one for good, as later steps set it to
        // 2 or raise it.
        if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata)
            elements = 2;
    }
    if (elements != 1) {
        m_shared->error.reason = QStringLiteral("Only one top level element is allowed in an XML document.");
        return LoadResult::NotWellFormed;
    }
    m_shared->tree = std::move(tree);
    return LoadResult::Loaded;
}

Node Document::documentNode() const
{
    return Node(m_shared->tree, m_shared->tree->doc.internal_object());
}

Node Document::documentElement() const
{
    return Node(m_shared->tree, m_shared->tree->doc.document_element().internal_object());
}

Node Document::insertProcessingInstruction(const QString &target, const QString &data, const Node &before)
{
    pugi::xml_document &doc = m_shared->tree->doc;
    const pugi::xml_node ref(before.internal());
    // A reference node from another tree, such as one taken before a reload, has a different
    // parent and is refused, as is one below the top level.
    if (ref && ref.parent() != doc)
        return {};
    if (!isValidName(target))
        return {};
    const bool declaration = target == u"xml";
    const pugi::xml_node_type type = declaration ? pugi::node_declaration : pugi::node_pi;
    if (declaration && declarationOf(doc))
        return {};
    pugi::xml_node pi = ref ? doc.insert_child_before(type, ref) : doc.append_child(type);
    if (!pi)
        return {};
    if (declaration) {
        pugi::xml_document parsed;
        const std::string probe = "<?xml" + toUtf8(data) + "?><r/>";
        if (!parsed.load_string(probe.c_str(), pugi::parse_declaration)) {
            doc.remove_child(pi);
            return {};
        }
        for (pugi::xml_attribute a = parsed.first_child().first_attribute(); a; a = a.next_attribute())
            pi.append_attribute(a.name()).set_value(a.value());
    } else {
        pi.set_name(toUtf8(target).c_str());
        pi.set_value(toUtf8(data.trimmed()).c_str());
    }
    return Node(m_shared->tree, pi.internal_object());
}

QString Document::xml(SaveLayout layout) const
{
    return serialize(m_shared->tree->doc, layout, nullptr);
}

QByteArray Document::toBytes(SaveLayout layout) const
{
    const pugi::xml_document &doc = m_shared->tree->doc;
    const QString declared = fromUtf8(declarationOf(doc).attribute("encoding").value());
    if (declared.isEmpty() || isUtf8Name(declared))
        return serialize(doc, layout, nullptr).toUtf8();
    if (isUtf16Name(declared)) {
        QStringEncoder encoder(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
        return encoder.encode(serialize(doc, layout, nullptr));
    }
    QStringEncoder encoder(declared.toLatin1().constData());
    // Unknown encoding names and text with characters the encoding lacks both end in the UTF-8
    // fallback.
    if (encoder.isValid()) {
        QByteArray bytes = encoder.encode(serialize(doc, layout, nullptr));
        if (!encoder.hasError())
            return bytes;
    }
    // The declared encoding cannot hold the text: write UTF-8 and say so.
    return serialize(doc, layout, "UTF-8").toUtf8();
}

bool Document::save(const QString &path, SaveLayout layout) const
{
    if (path.isEmpty())
        return false;
    const QByteArray bytes = toBytes(layout);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace platform::xml
