#pragma once

#include "SettingsInterfaces.h"

// Settings reader and writer over the registry: each object works on one open key at a time.
// One thread at a time.

class reg_load_t final : public base_load_t
{
public:
    reg_load_t(platform::registry::HKEY key, platform::registry::HKEY root);
    ~reg_load_t();
    reg_load_t(const reg_load_t &) = delete;
    reg_load_t &operator=(const reg_load_t &) = delete;

    bool open_xml(const QString &keyPath, const QString &fileName) override;
    // Opens an existing key; a null root re-opens under the remembered one.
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
    // A value larger than the buffer is not read: false, and the count holds its size.
    bool read_binary(const QString &name, void *buffer, std::uint32_t *byteCount) override;
    // Only REG_SZ values of at least one byte; a stored terminator is not part of the text.
    QString read_string(const QString &name, const QString &defaultValue) override;

    platform::registry::HKEY key() const { return m_key; }
    const QString &subKey() const { return m_subKey; }

private:
    platform::registry::HKEY m_key;
    platform::registry::HKEY m_root;
    bool m_ownsKey = false;
    QString m_subKey; // below the root, without a leading backslash
};

class reg_save_t final : public base_save_t
{
public:
    reg_save_t(platform::registry::HKEY key, platform::registry::HKEY root);
    ~reg_save_t();
    reg_save_t(const reg_save_t &) = delete;
    reg_save_t &operator=(const reg_save_t &) = delete;

    bool open_xml(const QString &keyPath, const QString &fileName) override;
    // Opens the key, creating it and every missing key above it.
    bool open_reg(const QString &subKey, platform::registry::HKEY root) override;
    void close() override;
    void delete_key(const QString &name) override;
    bool write_int(const QString &name, std::int32_t value) override;
    bool write_int(const QString &name, std::uint32_t value) override;
    bool write_dword(const QString &name, std::uint32_t value) override;
    // The 8 bytes of the double as REG_BINARY.
    bool write_double(const QString &name, double value) override;
    // The 8 little-endian bytes as REG_BINARY.
    bool write_int64(const QString &name, std::int64_t value) override;
    bool write_binary(const QString &name, const void *bytes, std::uint32_t byteCount) override;
    // REG_SZ of the text's UTF-16 units, without a terminating zero.
    bool write_string(const QString &name, const QString &text) override;

    platform::registry::HKEY root() const { return m_root; }
    const QString &subKey() const { return m_subKey; }

private:
    bool write(const QString &name, std::uint32_t type, const void *data, std::uint32_t size);

    platform::registry::HKEY m_key;
    platform::registry::HKEY m_root;
    bool m_ownsKey = false;
    QString m_subKey;
};
