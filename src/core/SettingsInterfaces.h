#pragma once

#include "platform/registry/Registry.h"

#include <QString>

#include <cstdint>

// The reader and writer interfaces of the settings back ends (registry or XML file). Values are
// named by text; key path and sub-key are the registry's words, which the XML back end maps onto
// elements. A read that finds nothing returns the default it was given. Objects are not
// destroyed through these interfaces: each implementation has its own plain destroy step.
// One thread at a time (the settings store serialises its calls).

class base_load_t
{
public:
    virtual bool open_xml(const QString &keyPath, const QString &fileName) = 0;
    virtual bool open_reg(const QString &subKey, platform::registry::HKEY root) = 0;
    virtual void close() = 0;
    virtual std::int32_t get_subkey_count() = 0;
    virtual QString get_subkey_name(std::int32_t index) = 0;
    // The value's size in bytes, or -1.
    virtual std::int32_t get_value_size(const QString &name) = 0;
    // Both overloads of read_int behave exactly as read_dword.
    virtual std::int32_t read_int(const QString &name, std::int32_t defaultValue) = 0;
    virtual std::uint32_t read_int(const QString &name, std::uint32_t defaultValue) = 0;
    virtual std::uint32_t read_dword(const QString &name, std::uint32_t defaultValue) = 0;
    virtual double read_double(const QString &name, double defaultValue) = 0;
    virtual std::int64_t read_int64(const QString &name, std::int64_t defaultValue) = 0;
    // byteCount holds the buffer's capacity on entry and the value's size on return.
    virtual bool read_binary(const QString &name, void *buffer, std::uint32_t *byteCount) = 0;
    virtual QString read_string(const QString &name, const QString &defaultValue) = 0;

protected:
    ~base_load_t() = default;
};

class base_save_t
{
public:
    virtual bool open_xml(const QString &keyPath, const QString &fileName) = 0;
    virtual bool open_reg(const QString &subKey, platform::registry::HKEY root) = 0;
    virtual void close() = 0;
    // Deletes the named sub-key of the open key with everything below it.
    virtual void delete_key(const QString &name) = 0;
    // Both overloads of write_int behave exactly as write_dword.
    virtual bool write_int(const QString &name, std::int32_t value) = 0;
    virtual bool write_int(const QString &name, std::uint32_t value) = 0;
    virtual bool write_dword(const QString &name, std::uint32_t value) = 0;
    virtual bool write_double(const QString &name, double value) = 0;
    virtual bool write_int64(const QString &name, std::int64_t value) = 0;
    virtual bool write_binary(const QString &name, const void *bytes, std::uint32_t byteCount) = 0;
    virtual bool write_string(const QString &name, const QString &text) = 0;

protected:
    ~base_save_t() = default;
};

// Which back end a reader or writer facade holds.
enum class SettingsBackendKind { None, Registry, Xml };
