/*
 * Reads language files into a tag tree and serves their texts by key. Load parses first and builds
 * the map only from a successful parse, so lookups depend on both steps having run. The schema
 * says which attributes the parser knows, and the same schema serves ReadLanguageName, which
 * fetches just the root element and needs no table.
 */
#include "core/CLanguageTable.h"

#include "core/CXmlTagParser.h"

namespace {

const QString kRootTag = QStringLiteral("XMLLang");

} // namespace

LanguageFileSchema::LanguageFileSchema()
{
    AddAttribute(kRootTag, QStringLiteral("language"), QString(), false);
    AddAttribute(kRootTag, QStringLiteral("version"), QStringLiteral("1.0"), true);
    AddAttribute(QStringLiteral("Text"), QStringLiteral("count"), QString(), false);
    AddAttribute(QStringLiteral("Text"), QStringLiteral("text"), QString(), true);
}

bool CLanguageTable::Load(const QString &path)
{
    if (path.isNull())
        return false;
    const bool parsed = ParseFile(path);
    if (parsed)
        BuildTextMap();
    return parsed;
}

bool CLanguageTable::ParseFile(const QString &path)
{
    const LanguageFileSchema schema;
    CXmlTagParser parser(&schema);
    // The tree is emptied before parsing, so a second file does not add to the first. If parsing
    // then fails, Load leaves the text map as it was.
    m_root.ClearChildren();
    if (FAILED(parser.ParseFile(path, &m_root, kRootTag))) {
        m_lastError = parser.GetErrorText();
        return false;
    }
    return true;
}

void CLanguageTable::BuildTextMap()
{
    m_texts.clear();
    // Without this element the map stays empty, yet Load still reports success.
    const XmlTagNode *language = m_root.FindChild(QStringLiteral("xmllang"), QStringLiteral("0"));
    if (!language)
        return;
    XmlTagNodeList texts;
    texts.Select(language, QStringLiteral("text"), 0);
    while (const XmlTagNode *node = texts.Next()) {
        QString text;
        node->GetAttribute(QStringLiteral("text"), text);
        // A single pass equals searching again from the start after each replacement: a
        // replacement never creates a new backslash-n pair.
        text.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
        // emplace keeps the entry already there, so the first of several texts with the same id
        // wins.
        m_texts.emplace(node->GetId(), text);
    }
}

bool CLanguageTable::LanguageName(QString *name) const
{
    // The parse binds every XMLLang element in document order, the first one first.
    if (m_root.Children().empty())
        return false;
    if (name)
        m_root.Children().front()->GetAttribute(QStringLiteral("language"), *name);
    return true;
}

QString CLanguageTable::Lookup(const QString &key) const
{
    // Only the requested key is lowered here; the map must already hold its ids in lower case.
    const auto found = m_texts.find(key.toLower());
    return found != m_texts.end() ? found->second : QString();
}

QString CLanguageTable::LookupOrDefault(const QString &key, const QString &defaultText) const
{
    const QString text = Lookup(key);
    // A text stored as empty is treated like a missing key and also gives the default.
    return text.isEmpty() ? defaultText : text;
}

bool ReadLanguageName(const QString &path, QString *name)
{
    const LanguageFileSchema schema;
    CXmlTagParser parser(&schema);
    std::unique_ptr<XmlTagNode> node;
    // A successful call can still leave no node, so both are checked before the attribute is read.
    if (FAILED(parser.LoadRootNode(path, node, kRootTag)) || !node)
        return false;
    if (name)
        node->GetAttribute(QStringLiteral("language"), *name);
    return true;
}
