#pragma once

#include "SettingsInterfaces.h"

#include "platform/xml/Document.h"

#include <QStringList>

#include <optional>

// Settings reader and writer over an XML file that mirrors the registry's tree below a root path
// (the store uses "/preferences/RegistrySettings"): each key is an element, each value an element
// whose text is the value and whose dt:dt attribute is its type ("i4", "r8", "i8", "bin.base64",
// "string"). Blanks in names become "_". Every change is saved to the file at once (one tag per line,
// through a temporary file and a rename). One thread at a time.

// State and name rules shared by the reader and the writer.
class xml_base_t
{
public:
    // Releases the document; the file name stays, so the next open_xml loads the file again.
    void release_document();
    bool hasDocument() const { return m_doc.has_value(); }
    const std::optional<platform::xml::Document> &document() const { return m_doc; }
    const QString &fileName() const { return m_fileName; }
    const QString &currentPath() const { return m_currentPath; }
    const QString &rootPath() const { return m_rootPath; }

protected:
    xml_base_t(const std::optional<platform::xml::Document> &doc, const QString &fileName, const QString &keyText,
               const QString &rootPath);
    ~xml_base_t() = default;

    // With a document loaded, open_xml only moves the current path, and only for the same file.
    bool moveInLoadedDocument(const QString &normalizedKey, const QString &fileName);
    // "\" becomes "/", a blank "_", and the path begins with "/".
    static QString normalizeKeyPath(const QString &keyPath);
    // One leading "/" dropped, blanks become "_".
    static QString normalizeValueName(const QString &name);
    // The element of a value: the current path, "/" and the name.
    platform::xml::Node selectValue(const QString &name) const;
    platform::xml::Node select(const QString &path) const;

    std::optional<platform::xml::Document> m_doc;
    QString m_fileName;
    QString m_currentPath;
    QString m_rootPath;
    // The document is the built-in template, not the file's contents.
    bool m_fromTemplate = false;
};

class xml_save_t;

class xml_load_t final : public base_load_t, public xml_base_t
{
public:
    xml_load_t(const std::optional<platform::xml::Document> &doc, const QString &fileName, const QString &keyText,
               int *ok, const QString &rootPath);
    // Opens the file at once (open_xml); the result goes to ok.
    xml_load_t(const QString &fileName, const QString &keyPath, int *ok, const QString &rootPath);
    ~xml_load_t();
    xml_load_t(const xml_load_t &) = delete;
    xml_load_t &operator=(const xml_load_t &) = delete;

    bool open_xml(const QString &keyPath, const QString &fileName) override;
    bool open_reg(const QString &subKey, platform::registry::HKEY root) override;
    void close() override;
    // Child nodes of the current element, text nodes included.
    std::int32_t get_subkey_count() override;
    // "#text" for a text node.
    QString get_subkey_name(std::int32_t index) override;
    std::int32_t get_value_size(const QString &name) override;
    std::int32_t read_int(const QString &name, std::int32_t defaultValue) override;
    std::uint32_t read_int(const QString &name, std::uint32_t defaultValue) override;
    std::uint32_t read_dword(const QString &name, std::uint32_t defaultValue) override;
    double read_double(const QString &name, double defaultValue) override;
    std::int64_t read_int64(const QString &name, std::int64_t defaultValue) override;
    // Copies what fits, reports the full decoded length, true whenever there is a text.
    bool read_binary(const QString &name, void *buffer, std::uint32_t *byteCount) override;
    QString read_string(const QString &name, const QString &defaultValue) override;

    bool get_value_text(const QString &name, QString *text) const;
    QString get_value_type(const QString &name) const;
    // Appends the paths of the elements at or below path that carry text, in document order.
    void collect_value_paths(QStringList &list, const QString &path) const;
    // Shares the writer's document, file name and paths.
    void attach(const xml_save_t &writer);
};

class xml_save_t final : public base_save_t, public xml_base_t
{
public:
    xml_save_t(const std::optional<platform::xml::Document> &doc, const QString &fileName, const QString &keyText,
               int *ok, const QString &rootPath);
    // Saves what was not saved yet, then releases the document.
    ~xml_save_t();
    xml_save_t(const xml_save_t &) = delete;
    xml_save_t &operator=(const xml_save_t &) = delete;

    bool open_xml(const QString &keyPath, const QString &fileName) override;
    bool open_reg(const QString &subKey, platform::registry::HKEY root) override;
    void close() override;
    void delete_key(const QString &name) override;
    bool write_int(const QString &name, std::int32_t value) override;
    bool write_int(const QString &name, std::uint32_t value) override;
    bool write_dword(const QString &name, std::uint32_t value) override;
    bool write_double(const QString &name, double value) override;
    bool write_int64(const QString &name, std::int64_t value) override;
    bool write_binary(const QString &name, const void *bytes, std::uint32_t byteCount) override;
    bool write_string(const QString &name, const QString &text) override;

    // setType false writes the text without a data type (key elements).
    bool write_value(const QString &name, const platform::xml::TypedValue &value, bool setType);
    bool set_value_type(platform::xml::Node element, const platform::xml::TypedValue &value);
    bool create_key_path(const QString &keyPath);
    bool save_document();

private:
    friend class xml_load_t;
    // A change that is not on disk yet.
    bool m_unsaved = false;
};
