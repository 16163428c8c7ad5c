/*
 * Reads and writes typed values under one registry key at a time. An object starts with the key
 * passed to its constructor, which may be null, and open_reg replaces it; after a failed open it
 * holds no key. Without a key, typed reads give the caller's default and writes return false.
 * Integer reads go through read_dword, 8-byte values through read_binary, and writes through one
 * private method, so reader and writer must keep agreeing on types, sizes and byte order.
 */
#include "RegSettings.h"

#include <cstring>
#include <vector>

namespace reg = platform::registry;

namespace {

QString withoutLeadingBackslash(const QString &subKey)
{
    return subKey.startsWith(u'\\') ? subKey.mid(1) : subKey;
}

// Deletes parent\name with everything below it: a key with sub-keys is emptied first, depth first.
bool deleteTree(reg::HKEY parent, const QString &parentPath, reg::HKEY root, const QString &name)
{
    // A key that can be deleted as it stands is done here; otherwise its sub-keys go first and the
    // deletion is tried again.
    if (reg::deleteKey(parent, name) == ERROR_SUCCESS)
        return true;
    reg_load_t reader(reg::kNullKey, root);
    // An empty parent path gives a leading backslash, which open_reg strips: "" and "A" make "\A",
    // opened as "A".
    const QString path = parentPath + u'\\' + name;
    if (reader.open_reg(path, root)) {
        while (reader.key() != reg::kNullKey) {
            std::uint32_t count = 0;
            if (reg::queryInfoKey(reader.key(), &count, nullptr) != ERROR_SUCCESS || count == 0)
                break;
            // Index 0 on every pass, because each deletion moves the next sub-key to the front. A
            // sub-key that cannot be deleted ends the loop, as it would come up again.
            const QString first = reader.get_subkey_name(0);
            if (first.isEmpty() || !deleteTree(reader.key(), reader.subKey(), root, first))
                break;
        }
    }
    const bool deleted = reg::deleteKey(parent, name) == ERROR_SUCCESS;
    reader.close();
    return deleted;
}

} // namespace

reg_load_t::reg_load_t(reg::HKEY key, reg::HKEY root) : m_key(key), m_root(root) {}

reg_load_t::~reg_load_t()
{
    close();
}

bool reg_load_t::open_xml(const QString &, const QString &)
{
    return false;
}

bool reg_load_t::open_reg(const QString &subKey, reg::HKEY root)
{
    // Taken as a copy before close(), which clears m_subKey, so a caller may pass this object's
    // own subKey().
    const QString sub = withoutLeadingBackslash(subKey);
    if (m_key != reg::kNullKey) {
        // The remembered root replaces a null one only while a key is held; otherwise the null
        // goes to openKey as passed.
        const reg::HKEY under = root != reg::kNullKey ? root : m_root;
        close();
        root = under;
    }
    reg::HKEY opened = reg::kNullKey;
    if (reg::openKey(root, sub, &opened) != ERROR_SUCCESS)
        return false;
    m_key = opened;
    m_root = root;
    m_subKey = sub;
    m_ownsKey = true;
    return true;
}

// A key received through the constructor is let go without being closed, as m_ownsKey is set by
// open_reg alone. Calling this twice is harmless.
void reg_load_t::close()
{
    if (m_ownsKey && m_key != reg::kNullKey)
        reg::closeKey(m_key);
    m_key = reg::kNullKey;
    m_ownsKey = false;
    m_subKey.clear();
}

std::int32_t reg_load_t::get_subkey_count()
{
    std::uint32_t count = 0;
    if (m_key == reg::kNullKey || reg::queryInfoKey(m_key, &count, nullptr) != ERROR_SUCCESS)
        return 0;
    return static_cast<std::int32_t>(count);
}

QString reg_load_t::get_subkey_name(std::int32_t index)
{
    QString name;
    if (m_key == reg::kNullKey || index < 0 ||
        reg::enumKey(m_key, static_cast<std::uint32_t>(index), &name) != ERROR_SUCCESS)
        return {};
    return name.left(1023);
}

// Passing no buffer asks for the size alone. -1 means no key or no such value, which keeps it
// apart from 0 for an empty value.
std::int32_t reg_load_t::get_value_size(const QString &name)
{
    std::uint32_t size = 0;
    if (m_key == reg::kNullKey || reg::queryValue(m_key, name, nullptr, nullptr, &size) != ERROR_SUCCESS)
        return -1;
    return static_cast<std::int32_t>(size);
}

std::int32_t reg_load_t::read_int(const QString &name, std::int32_t defaultValue)
{
    // The default travels as its bit pattern and comes back unchanged: -1 becomes 0xFFFFFFFF and
    // then -1 again.
    return static_cast<std::int32_t>(read_dword(name, static_cast<std::uint32_t>(defaultValue)));
}

std::uint32_t reg_load_t::read_int(const QString &name, std::uint32_t defaultValue)
{
    return read_dword(name, defaultValue);
}

std::uint32_t reg_load_t::read_dword(const QString &name, std::uint32_t defaultValue)
{
    if (m_key == reg::kNullKey)
        return defaultValue;
    std::uint32_t value = 0, type = 0, size = sizeof value;
    if (reg::queryValue(m_key, name, &type, &value, &size) != ERROR_SUCCESS || type != reg::REG_DWORD ||
        size != sizeof value)
        return defaultValue;
    return value;
}

double reg_load_t::read_double(const QString &name, double defaultValue)
{
    unsigned char bytes[8];
    std::uint32_t size = sizeof bytes;
    // read_binary does not look at the value's type, so the length is the only check: anything but
    // 8 bytes gives the default.
    if (!read_binary(name, bytes, &size) || size != sizeof bytes)
        return defaultValue;
    double value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

std::int64_t reg_load_t::read_int64(const QString &name, std::int64_t defaultValue)
{
    unsigned char bytes[8];
    std::uint32_t size = sizeof bytes;
    if (!read_binary(name, bytes, &size) || size != sizeof bytes)
        return defaultValue;
    std::uint64_t value = 0;
    // Starts at the highest byte, so the bytes 01 02 followed by six zeros give 0x0201, which is
    // 513, on any machine.
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | bytes[i];
    return static_cast<std::int64_t>(value);
}

bool reg_load_t::read_binary(const QString &name, void *buffer, std::uint32_t *byteCount)
{
    if (m_key == reg::kNullKey || !byteCount)
        return false;
    return reg::queryValue(m_key, name, nullptr, buffer, byteCount) == ERROR_SUCCESS;
}

QString reg_load_t::read_string(const QString &name, const QString &defaultValue)
{
    if (m_key == reg::kNullKey)
        return defaultValue;
    std::uint32_t type = 0, size = 0;
    // The first query learns type and size; the size is in bytes, while the buffer below counts
    // 16-bit units.
    if (reg::queryValue(m_key, name, &type, nullptr, &size) != ERROR_SUCCESS || type != reg::REG_SZ || size == 0)
        return defaultValue;
    // Twice the size, zero-filled: a text stored without its terminator still ends.
    std::vector<char16_t> buffer(size, u'\0');
    std::uint32_t capacity = size * 2;
    // The type is tested again because the value can change between the two queries. The text then
    // ends at the first zero unit.
    if (reg::queryValue(m_key, name, &type, buffer.data(), &capacity) != ERROR_SUCCESS || type != reg::REG_SZ)
        return defaultValue;
    return QString::fromUtf16(buffer.data());
}

reg_save_t::reg_save_t(reg::HKEY key, reg::HKEY root) : m_key(key), m_root(root) {}

reg_save_t::~reg_save_t()
{
    close();
}

bool reg_save_t::open_xml(const QString &, const QString &)
{
    return false;
}

bool reg_save_t::open_reg(const QString &subKey, reg::HKEY root)
{
    const QString sub = withoutLeadingBackslash(subKey);
    if (m_key != reg::kNullKey) {
        close();
        // Unlike the reader, the writer does not fall back on its remembered root: with a key
        // held, a null root closes that key and fails.
        if (root == reg::kNullKey)
            return false;
    }
    reg::HKEY opened = reg::kNullKey;
    if (reg::createKey(root, sub, &opened) != ERROR_SUCCESS)
        return false;
    m_key = opened;
    m_root = root;
    m_subKey = sub;
    m_ownsKey = true;
    return true;
}

// m_subKey and m_root keep their values here, whereas the reader's close() clears its m_subKey.
void reg_save_t::close()
{
    if (m_ownsKey && m_key != reg::kNullKey)
        reg::closeKey(m_key);
    m_key = reg::kNullKey;
    m_ownsKey = false;
}

void reg_save_t::delete_key(const QString &name)
{
    // The result is dropped, so a caller does not learn whether the key, or just some of its
    // sub-keys, went.
    if (m_key != reg::kNullKey)
        deleteTree(m_key, m_subKey, m_root, name);
}

bool reg_save_t::write(const QString &name, std::uint32_t type, const void *data, std::uint32_t size)
{
    return m_key != reg::kNullKey && reg::setValue(m_key, name, type, data, size) == ERROR_SUCCESS;
}

bool reg_save_t::write_int(const QString &name, std::int32_t value)
{
    return write_dword(name, static_cast<std::uint32_t>(value));
}

bool reg_save_t::write_int(const QString &name, std::uint32_t value)
{
    return write_dword(name, value);
}

bool reg_save_t::write_dword(const QString &name, std::uint32_t value)
{
    return write(name, reg::REG_DWORD, &value, sizeof value);
}

bool reg_save_t::write_double(const QString &name, double value)
{
    // Stores the bytes in the machine's own order, matching the memcpy in read_double.
    return write(name, reg::REG_BINARY, &value, sizeof value);
}

bool reg_save_t::write_int64(const QString &name, std::int64_t value)
{
    unsigned char bytes[8];
    // Lowest byte first, the order read_int64 expects: 513 is stored as 01 02 and six zeros.
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<unsigned char>(static_cast<std::uint64_t>(value) >> (8 * i));
    return write(name, reg::REG_BINARY, bytes, sizeof bytes);
}

bool reg_save_t::write_binary(const QString &name, const void *bytes, std::uint32_t byteCount)
{
    return write(name, reg::REG_BINARY, bytes, byteCount);
}

bool reg_save_t::write_string(const QString &name, const QString &text)
{
    // size() counts UTF-16 units and the registry wants bytes, so "abc" is written as 6.
    return write(name, reg::REG_SZ, text.utf16(), static_cast<std::uint32_t>(text.size() * 2));
}
