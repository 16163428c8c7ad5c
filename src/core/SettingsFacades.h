#pragma once

#include "SettingsInterfaces.h"

#include <memory>

class reg_load_t;
class reg_save_t;
class xml_load_t;
class xml_save_t;

// The reader and writer the settings store holds: each forwards to the back end it owns (registry
// or XML), creating it on the first open_reg or open_xml. Without a back end, reads give their
// default and writes fail. One thread at a time.

class save_t : public base_save_t
{
public:
    save_t();
    ~save_t();
    save_t(const save_t &) = delete;
    save_t &operator=(const save_t &) = delete;

    bool open_xml(const QString &keyPath, const QString &fileName) override;
    bool open_reg(const QString &subKey, platform::registry::HKEY root) override;
    // Closes and destroys the back end.
    void close() override;
    void delete_key(const QString &name) override;
    bool write_int(const QString &name, std::int32_t value) override;
    bool write_int(const QString &name, std::uint32_t value) override;
    bool write_dword(const QString &name, std::uint32_t value) override;
    bool write_double(const QString &name, double value) override;
    bool write_int64(const QString &name, std::int64_t value) override;
    bool write_binary(const QString &name, const void *bytes, std::uint32_t byteCount) override;
    bool write_string(const QString &name, const QString &text) override;

    SettingsBackendKind kind() const { return m_kind; }
    reg_save_t *registryBackend() const;
    xml_save_t *xmlBackend() const;
    // Releases the XML back end's document (nothing for the others).
    void release_document();

private:
    void destroyBackend();

    // At most one of the two is set; m_backend is the one set, or null.
    std::unique_ptr<reg_save_t> m_registry;
    std::unique_ptr<xml_save_t> m_xml;
    base_save_t *m_backend = nullptr;
    SettingsBackendKind m_kind = SettingsBackendKind::None;
};

class load_t : public base_load_t
{
public:
    load_t();
    ~load_t();
    load_t(const load_t &) = delete;
    load_t &operator=(const load_t &) = delete;

    bool open_xml(const QString &keyPath, const QString &fileName) override;
    bool open_reg(const QString &subKey, platform::registry::HKEY root) override;
    void close() override;
    std::int32_t get_subkey_count() override;
    QString get_subkey_name(std::int32_t index) override;
    std::int32_t get_value_size(const QString &name) override;
    std::int32_t read_int(const QString &name, std::int32_t defaultValue) override;
    std::uint32_t read_int(const QString &name, std::uint32_t defaultValue) override;
    std::uint32_t read_dword(const QString &name, std::uint32_t defaultValue) override;
    double read_double(const QString &name, double defaultValue) override;
    std::int64_t read_int64(const QString &name, std::int64_t defaultValue) override;
    bool read_binary(const QString &name, void *buffer, std::uint32_t *byteCount) override;
    QString read_string(const QString &name, const QString &defaultValue) override;

    // Makes this reader read what the writer writes: a registry reader opens the writer's key, an
    // XML reader shares its document. Fails when the writer has no back end or the kinds differ.
    bool attach(const save_t &writer);

    SettingsBackendKind kind() const { return m_kind; }
    void release_document();

private:
    void destroyBackend();

    // At most one of the two is set; m_backend is the one set, or null.
    std::unique_ptr<reg_load_t> m_registry;
    std::unique_ptr<xml_load_t> m_xml;
    base_load_t *m_backend = nullptr;
    SettingsBackendKind m_kind = SettingsBackendKind::None;
};
