/*
 * Keeps registry-like settings in an XML document, where keys are nested elements and a value is
 * an element with a data type and a text. Reader and writer resolve names below m_currentPath,
 * which starts with m_rootPath, so a document has to be opened, passed in or attached first. Reads
 * fetch the element's text, parse it and fall back to the caller's default. Writes meet in
 * write_value, which has create_key_path add missing keys and saves the file after each change;
 * close tries once more for whatever is still unsaved.
 */
#include "XmlSettings.h"

#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>

#include <cmath>
#include <cstring>
#include <limits>

using platform::xml::Document;
using platform::xml::LoadResult;
using platform::xml::Node;
using platform::xml::SaveLayout;
using platform::xml::TypedValue;

namespace {

const QString kTemplate = QStringLiteral("<XMLSettings version=\"1.0\"></XMLSettings>");
const QString kTemplateDeclaration = QStringLiteral(" version=\"1.0\" encoding=\"UTF-8\"");

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Stored integers: an optional sign, decimal digits and at most one "."; the value is that of the
// digits before the "." (the empty text is 0). Anything else is not a number.
std::optional<std::int64_t> parseStoredInteger(const QString &text)
{
    QStringView s(text);
    bool negative = false;
    if (!s.isEmpty() && (s.front() == u'-' || s.front() == u'+')) {
        negative = s.front() == u'-';
        s = s.mid(1);
        if (s.isEmpty())
            return std::nullopt;
    }
    // Digits after the dot are checked but not used: "-12.9" gives -12, "." gives 0, and "1.2.3"
    // is refused at its second dot.
    qsizetype dot = -1;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] == u'.' && dot < 0)
            dot = i;
        else if (!isAsciiDigit(s[i]))
            return std::nullopt;
    }
    const QStringView digits = dot < 0 ? s : s.left(dot);
    std::uint64_t magnitude = 0;
    for (QChar c : digits) {
        const std::uint64_t digit = c.unicode() - u'0';
        if (magnitude > (std::numeric_limits<std::uint64_t>::max() - digit) / 10)
            return std::nullopt;
        magnitude = magnitude * 10 + digit;
    }
    // Negative numbers reach one further than positive ones, so the text of INT64_MIN is accepted
    // while the same digits without the sign are not.
    const std::uint64_t limit = negative ? std::uint64_t(std::numeric_limits<std::int64_t>::max()) + 1
                                         : std::uint64_t(std::numeric_limits<std::int64_t>::max());
    if (magnitude > limit)
        return std::nullopt;
    // Negating as unsigned avoids the signed overflow that the magnitude 2^63 would cause.
    return negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
}

// Stored doubles: the integer form above, or a signed decimal with an exponent as write_double
// writes it.
std::optional<double> parseStoredDouble(const QString &text)
{
    static const QRegularExpression plain(QStringLiteral(R"(^[0-9]*\.?[0-9]*$)"));
    static const QRegularExpression full(QStringLiteral(R"(^[+-]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][+-]?[0-9]+)?$)"));
    const bool isPlain = plain.match(text).hasMatch();
    if (isPlain && std::none_of(text.begin(), text.end(), isAsciiDigit))
        return 0.0;
    if (!isPlain && !full.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    // The C locale keeps "." as the decimal point whatever the user's language settings are.
    const double value = QLocale::c().toDouble(text, &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Standard base64, skipping every character outside the alphabet ("=" included).
QByteArray decodeLenientBase64(const QString &text)
{
    QByteArray out;
    std::uint32_t bits = 0;
    int count = 0;
    for (QChar qc : text) {
        const char16_t c = qc.unicode();
        int v;
        if (c >= u'A' && c <= u'Z')
            v = c - u'A';
        else if (c >= u'a' && c <= u'z')
            v = c - u'a' + 26;
        else if (c >= u'0' && c <= u'9')
            v = c - u'0' + 52;
        else if (c == u'+')
            v = 62;
        else if (c == u'/')
            v = 63;
        else
            continue;
        // Each character adds 6 bits, so four of them fill the 24 bits that are written out as
        // three bytes, highest first.
        bits = (bits << 6) | static_cast<std::uint32_t>(v);
        if (++count == 4) {
            out.append(static_cast<char>(bits >> 16));
            out.append(static_cast<char>(bits >> 8));
            out.append(static_cast<char>(bits));
            bits = 0;
            count = 0;
        }
    }
    // Two left-over characters hold 12 bits, of which the top 8 are a byte; three hold 18 bits and
    // give two bytes, so "QUI=" decodes to "AB". A single left-over character has too few bits for
    // a byte and is dropped.
    if (count == 2) {
        out.append(static_cast<char>(bits >> 4));
    } else if (count == 3) {
        out.append(static_cast<char>(bits >> 10));
        out.append(static_cast<char>(bits >> 2));
    }
    return out;
}

// The comparison covers the type as well as the content, so the integer 5 and the text "5" differ
// and the element is written again with its new type.
bool sameValue(const TypedValue &stored, const TypedValue &value)
{
    if (std::holds_alternative<QByteArray>(value))
        return false; // byte arrays are always written
    return stored == value;
}

// Tells a key from a value: text alone does not make an element a key.
bool hasChildElements(const Node &node)
{
    for (Node c = node.firstChild(); c; c = c.nextSibling()) {
        if (c.isElement())
            return true;
    }
    return false;
}

} // namespace

// --- shared ---

xml_base_t::xml_base_t(const std::optional<Document> &doc, const QString &fileName, const QString &keyText,
                       const QString &rootPath)
    : m_doc(doc), m_fileName(fileName), m_currentPath(rootPath + keyText), m_rootPath(rootPath)
{}

// The file name and the root path survive this call; close clears the file name itself.
void xml_base_t::release_document()
{
    m_doc.reset();
    m_currentPath = m_rootPath;
    m_fromTemplate = false;
}

// An empty file name stands for the file already loaded. Another file is refused until close has
// released the document. The path is set without checking that its element exists.
bool xml_base_t::moveInLoadedDocument(const QString &key, const QString &fileName)
{
    if (!fileName.isEmpty() && fileName != m_fileName)
        return false;
    m_currentPath = m_rootPath + key;
    return true;
}

// "Software\My App" becomes "/Software/My_App", since element names cannot hold spaces and paths
// are split at "/".
QString xml_base_t::normalizeKeyPath(const QString &keyPath)
{
    QString path = keyPath;
    path.replace(u'\\', u'/').replace(u' ', u'_');
    if (!path.startsWith(u'/'))
        path.prepend(u'/');
    return path;
}

// Takes off one leading slash because selectValue adds its own. Backslashes are left as they are,
// unlike in key paths.
QString xml_base_t::normalizeValueName(const QString &name)
{
    QString n = name.startsWith(u'/') ? name.mid(1) : name;
    return n.replace(u' ', u'_');
}

// Without a document the result is an empty node, which callers test as they do for a path that is
// not found.
Node xml_base_t::select(const QString &path) const
{
    return m_doc ? m_doc->selectSingleNode(path) : Node();
}

Node xml_base_t::selectValue(const QString &name) const
{
    return select(m_currentPath + u'/' + normalizeValueName(name));
}

// --- reader ---

xml_load_t::xml_load_t(const std::optional<Document> &doc, const QString &fileName, const QString &keyText, int *ok,
                       const QString &rootPath)
    : xml_base_t(doc, fileName, keyText, rootPath)
{
    if (ok)
        *ok = 1;
}

xml_load_t::xml_load_t(const QString &fileName, const QString &keyPath, int *ok, const QString &rootPath)
    : xml_base_t(std::nullopt, QString(), QString(), rootPath)
{
    // The base constructor has set the path to the root; clearing it means that a failed open
    // leaves no current path behind.
    m_currentPath.clear();
    const bool opened = open_xml(keyPath, fileName);
    if (ok)
        *ok = opened ? 1 : 0;
}

xml_load_t::~xml_load_t()
{
    close();
}

bool xml_load_t::open_xml(const QString &keyPath, const QString &fileName)
{
    const QString key = normalizeKeyPath(keyPath);
    if (m_doc)
        return moveInLoadedDocument(key, fileName);
    m_doc = Document();
    // A failed load leaves the empty document in place: later opens of another file fail until
    // the document is released.
    if (m_doc->load(fileName) != LoadResult::Loaded)
        return false;
    m_fromTemplate = false;
    m_fileName = fileName;
    m_currentPath = m_rootPath + key;
    return true;
}

// This back end works on files only, so opening a registry key reports failure.
bool xml_load_t::open_reg(const QString &, platform::registry::HKEY)
{
    return false;
}

void xml_load_t::close()
{
    release_document();
    m_fileName.clear();
    // Has to follow release_document, which sets the path back to the root.
    m_currentPath.clear();
}

std::int32_t xml_load_t::get_subkey_count()
{
    const Node current = select(m_currentPath);
    return current ? current.childCount() : 0;
}

QString xml_load_t::get_subkey_name(std::int32_t index)
{
    return select(m_currentPath).child(index).nodeName();
}

// Probes the value by reading it with a marker as the default: getting the marker back means there
// is nothing usable, and the result is -1. Strings are counted in UTF-16 bytes with a terminating
// zero, so "abc" gives 8. For base64 the result is the length of the encoded text, an upper bound
// for the decoded bytes: "QUI=" gives 4 but decodes to 2.
std::int32_t xml_load_t::get_value_size(const QString &name)
{
    const QString type = get_value_type(name);
    const QString missing = QStringLiteral("#?#?");
    if (type == u"i4")
        return read_dword(name, 0x7FFFFFFFu) == 0x7FFFFFFFu ? -1 : 4;
    if (type == u"i8")
        return read_int64(name, std::numeric_limits<std::int64_t>::max()) == std::numeric_limits<std::int64_t>::max()
                   ? -1
                   : 8;
    if (type == u"r8")
        return std::isnan(read_double(name, std::nan(""))) ? -1 : 8;
    if (type == u"string") {
        const QString text = read_string(name, missing);
        return text == missing ? -1 : static_cast<std::int32_t>(text.size() * 2 + 2);
    }
    if (type == u"bin.base64") {
        const QString text = read_string(name, missing);
        return text == missing ? -1 : static_cast<std::int32_t>(text.size());
    }
    return -1;
}

std::int32_t xml_load_t::read_int(const QString &name, std::int32_t defaultValue)
{
    return static_cast<std::int32_t>(read_dword(name, static_cast<std::uint32_t>(defaultValue)));
}

std::uint32_t xml_load_t::read_int(const QString &name, std::uint32_t defaultValue)
{
    return read_dword(name, defaultValue);
}

std::uint32_t xml_load_t::read_dword(const QString &name, std::uint32_t defaultValue)
{
    // The default is sign-extended to match how write_dword stores values: 0xFFFFFFFF is written
    // as -1, and reading -1 back and keeping the low 32 bits gives 0xFFFFFFFF again.
    const std::int64_t widened = static_cast<std::int32_t>(defaultValue);
    return static_cast<std::uint32_t>(read_int64(name, widened));
}

double xml_load_t::read_double(const QString &name, double defaultValue)
{
    QString text;
    if (!get_value_text(name, &text))
        return defaultValue;
    return parseStoredDouble(text).value_or(defaultValue);
}

std::int64_t xml_load_t::read_int64(const QString &name, std::int64_t defaultValue)
{
    QString text;
    if (!get_value_text(name, &text))
        return defaultValue;
    return parseStoredInteger(text).value_or(defaultValue);
}

// Copies no more than the capacity given in byteCount but reports the full decoded length. With
// room for 2 bytes and 3 decoded, it copies 2, sets 3 and still returns true, so the caller must
// compare the two to notice a cut. A null buffer only asks for the length. An empty text counts as
// a failure.
bool xml_load_t::read_binary(const QString &name, void *buffer, std::uint32_t *byteCount)
{
    QString text;
    if (!byteCount || !get_value_text(name, &text) || text.isEmpty())
        return false;
    const QByteArray bytes = decodeLenientBase64(text);
    const auto length = static_cast<std::uint32_t>(bytes.size());
    if (buffer)
        std::memcpy(buffer, bytes.constData(), std::min(length, *byteCount));
    *byteCount = length;
    return true;
}

QString xml_load_t::read_string(const QString &name, const QString &defaultValue)
{
    QString text;
    return get_value_text(name, &text) ? text : defaultValue;
}

// An element with an empty text is found and yields that text; only a missing element makes
// callers use their default.
bool xml_load_t::get_value_text(const QString &name, QString *text) const
{
    const Node element = selectValue(name);
    if (!element)
        return false;
    *text = element.text();
    return true;
}

QString xml_load_t::get_value_type(const QString &name) const
{
    return selectValue(name).dataType();
}

// Walks the tree depth first. An element counts as a value as soon as a text node turns up among
// its children; its path is then added once and its remaining children are not visited. Elements
// without any text below them add nothing.
void xml_load_t::collect_value_paths(QStringList &list, const QString &path) const
{
    const Node element = select(path);
    if (!element)
        return;
    for (const Node &child : element.childNodes()) {
        if (child.nodeName() == u"#text") {
            list.append(path);
            return;
        }
        collect_value_paths(list, path + u'/' + child.nodeName());
    }
}

// Takes the file name and both paths along with the document, so that a name resolves here as it
// does in the writer.
void xml_load_t::attach(const xml_save_t &writer)
{
    m_doc = writer.m_doc;
    m_fileName = writer.m_fileName;
    m_currentPath = writer.m_currentPath;
    m_rootPath = writer.m_rootPath;
    m_fromTemplate = writer.m_fromTemplate;
}

// --- writer ---

xml_save_t::xml_save_t(const std::optional<Document> &doc, const QString &fileName, const QString &keyText, int *ok,
                       const QString &rootPath)
    : xml_base_t(doc, fileName, keyText, rootPath)
{
    if (ok)
        *ok = 1;
}

xml_save_t::~xml_save_t()
{
    close();
}

bool xml_save_t::open_xml(const QString &keyPath, const QString &fileName)
{
    const QString key = normalizeKeyPath(keyPath);
    // Moving within a loaded document creates no keys; write_value does that when the first value
    // is written there.
    if (m_doc)
        return moveInLoadedDocument(key, fileName);
    // The file is loaded into a local document, so when even the template cannot be set up the
    // writer still has none and a later open can try again.
    Document doc;
    if (doc.load(fileName) == LoadResult::Loaded) {
        m_fromTemplate = false;
    } else {
        // Start from the template. It is saved only to create a file that does not exist: a file
        // that exists but could not be read is never replaced by it.
        if (doc.loadXml(kTemplate) != LoadResult::Loaded ||
            doc.insertProcessingInstruction(QStringLiteral("xml"), kTemplateDeclaration, doc.documentElement())
                .isNull())
            return false;
        m_fromTemplate = true;
    }
    // create_key_path and the saves it triggers work on m_doc, so the document must be in place
    // before the keys are created.
    m_doc = doc;
    // Saves made while the key path is created go to the file the document came from.
    m_fileName = fileName;
    if (!create_key_path(key))
        return false;
    m_currentPath = m_rootPath + key;
    return true;
}

bool xml_save_t::open_reg(const QString &, platform::registry::HKEY)
{
    return false;
}

// Saves before releasing, because save_document needs both the document and the file name. A
// document still marked as coming from the template is saved even without pending changes, so that
// the new file gets created. The destructor comes through here too.
void xml_save_t::close()
{
    if (m_doc && (m_unsaved || m_fromTemplate))
        save_document();
    m_unsaved = false;
    release_document();
    m_fileName.clear();
    m_currentPath.clear();
}

void xml_save_t::delete_key(const QString &name)
{
    const Node current = select(m_currentPath);
    if (!current)
        return;
    const QString wanted = normalizeValueName(name);
    // Only direct child elements are compared, and the first match ends the search, so the loop
    // does not step on from a removed node.
    for (Node child = current.firstChild(); child; child = child.nextSibling()) {
        if (child.isElement() && child.nodeName() == wanted) {
            if (Node(current).removeChild(child)) {
                m_unsaved = true;
                save_document();
            }
            return;
        }
    }
}

bool xml_save_t::write_int(const QString &name, std::int32_t value)
{
    return write_value(name, TypedValue(value), true);
}

bool xml_save_t::write_int(const QString &name, std::uint32_t value)
{
    return write_dword(name, value);
}

// Stored as a signed 32-bit number, so 0x80000000 appears in the file as -2147483648; read_dword
// turns it back.
bool xml_save_t::write_dword(const QString &name, std::uint32_t value)
{
    return write_value(name, TypedValue(static_cast<std::int32_t>(value)), true);
}

bool xml_save_t::write_double(const QString &name, double value)
{
    return write_value(name, TypedValue(value), true);
}

bool xml_save_t::write_int64(const QString &name, std::int64_t value)
{
    return write_value(name, TypedValue(value), true);
}

bool xml_save_t::write_binary(const QString &name, const void *bytes, std::uint32_t byteCount)
{
    // A null pointer is accepted only together with a zero count, which stores an empty array.
    if (!bytes && byteCount)
        return false;
    return write_value(name, TypedValue(QByteArray(static_cast<const char *>(bytes), byteCount)), true);
}

bool xml_save_t::write_string(const QString &name, const QString &text)
{
    return write_value(name, TypedValue(text), true);
}

bool xml_save_t::set_value_type(Node element, const TypedValue &value)
{
    return element.setDataType(platform::xml::typedValueTypeName(value));
}

// Updates the element when it exists and otherwise appends a new one, creating the parent keys if
// needed. With setType false only the text is stored and no data type is set, which is how
// create_key_path makes keys. The result is that of the save, so false can also mean that the
// document was changed but the file was not.
bool xml_save_t::write_value(const QString &name, const TypedValue &value, bool setType)
{
    const QString valueName = normalizeValueName(name);
    if (!m_doc)
        return false;
    auto store = [&](Node element) {
        if (setType)
            return set_value_type(element, value) && element.setTypedValue(value);
        return element.setText(platform::xml::typedValueText(value));
    };

    Node element = selectValue(valueName);
    if (element) {
        // An unchanged value returns early and spares the file a rewrite.
        if (const auto stored = element.typedValue(); stored && sameValue(*stored, value))
            return true;
        // A key element of the same name is not overwritten (that would drop its whole subtree).
        if (hasChildElements(element))
            return false;
        if (!store(element))
            return false;
        // Set before saving: save_document clears it only on success, so after a failure close
        // knows there is still something to write.
        m_unsaved = true;
        return save_document();
    }

    if (!platform::xml::isValidName(valueName))
        return false;
    // An empty current path means the document itself, which is selected by "/".
    const QString parentPath = m_currentPath.isEmpty() ? QStringLiteral("/") : m_currentPath;
    Node parent = select(parentPath);
    if (!parent) {
        // Create the missing keys from the document's top: the root path is part of what is missing.
        const QString savedRoot = m_rootPath;
        const QString savedCurrent = m_currentPath;
        // savedCurrent already begins with the root path. With m_rootPath still set,
        // create_key_path would put the root in front of it a second time.
        m_rootPath.clear();
        create_key_path(savedCurrent);
        m_rootPath = savedRoot;
        m_currentPath = savedCurrent;
        parent = select(parentPath);
        if (!parent)
            return false;
    }
    Node created = parent.appendElement(valueName);
    if (!created)
        return false;
    // An element whose type or value could not be stored is taken out again, so no half-made value
    // stays in the document.
    if (!store(created)) {
        parent.removeChild(created);
        return false;
    }
    m_unsaved = true;
    return save_document();
}

// Creates the path from the top down, one component at a time: for "/Software/My_App" it first
// makes sure of "/Software" and then of "/Software/My_App". Components that exist are passed over,
// and a lone "/" needs nothing.
bool xml_save_t::create_key_path(const QString &keyPath)
{
    if (!m_doc || keyPath.isEmpty())
        return false;
    if (keyPath == u"/")
        return true;
    QString prefix;
    for (const QString &component : keyPath.split(u'/', Qt::SkipEmptyParts)) {
        const QString parentPrefix = prefix;
        prefix += u'/' + component;
        if (select(m_rootPath + prefix))
            continue;
        const QString savedCurrent = m_currentPath;
        // write_value appends below m_currentPath, so the path points at the parent for this one
        // call and is then put back.
        m_currentPath = m_rootPath + parentPrefix;
        write_value(component, TypedValue(QString()), false);
        m_currentPath = savedCurrent;
        // Looks for the element instead of using write_value's result, which is also false when
        // the key was added but the file could not be saved.
        if (!select(m_rootPath + prefix))
            return false;
    }
    return true;
}

bool xml_save_t::save_document()
{
    if (!m_doc || m_fileName.isEmpty())
        return false;
    // Checked at each save, since the file may have appeared after the template was chosen.
    if (m_fromTemplate && QFileInfo::exists(m_fileName))
        return false;
    if (!m_doc->save(m_fileName, SaveLayout::TagPerLine))
        return false;
    // From here on the file is this document's own, so later saves may overwrite it.
    m_fromTemplate = false;
    m_unsaved = false;
    return true;
}
