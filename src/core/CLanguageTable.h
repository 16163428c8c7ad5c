#pragma once

#include "core/XmlTagNode.h"
#include "core/XmlTagSchema.h"

#include <QString>

#include <map>

// The tags and attributes of the XMLLang format as the language files are read.
class LanguageFileSchema : public XmlTagSchema
{
public:
    LanguageFileSchema();
};

// The texts of one language file in the XMLLang format, by `spl_` key (compared without regard to
// case). Filled once by Load on one thread and only read afterwards: any thread may read a table
// that is no longer being loaded.
class CLanguageTable
{
public:
    CLanguageTable() = default;
    CLanguageTable(const CLanguageTable &) = delete;
    CLanguageTable &operator=(const CLanguageTable &) = delete;

    // Parses the file and builds the text map; false (message in GetLastError) when the file does
    // not load or an element breaks the format. A null path fails at once.
    bool Load(const QString &path);
    bool ParseFile(const QString &path);
    void BuildTextMap();

    // The text stored under the key; empty when the key is missing.
    QString Lookup(const QString &key) const;
    // The text of Lookup, or the default when it is empty.
    QString LookupOrDefault(const QString &key, const QString &defaultText) const;

    // What ReadLanguageName reads from the file a successful Load parsed, without reading it again:
    // the `language` attribute of the first XMLLang element, false (name untouched) when there is none.
    bool LanguageName(QString *name) const;

    QString GetLastError() const { return m_lastError; }
    const XmlTagNode &Root() const { return m_root; }
    std::size_t TextCount() const { return m_texts.size(); }

private:
    std::map<QString, QString> m_texts;
    XmlTagNode m_root;
    QString m_lastError;
};

// Reads only the `language` attribute of the file's first XMLLang element into name (empty when
// the element has none). False, name untouched, when the file does not load, has no XMLLang
// element or that element lacks `id` or `version`.
bool ReadLanguageName(const QString &path, QString *name);
