/*
 * Gives callers one writer and one reader that work over either the registry or XML. The first
 * open_reg or open_xml creates the matching back end and fixes the kind; later calls are forwarded
 * through m_backend. An open of the other kind fails until close() destroys the back end and
 * resets the kind. load_t::attach links the two sides by pointing a reader at what a writer has
 * open, creating the reader's back end if it has none.
 */
#include "SettingsFacades.h"

#include "RegSettings.h"
#include "XmlSettings.h"

namespace reg = platform::registry;

namespace {
const QString kRootPath = QStringLiteral("/preferences/RegistrySettings");
}

// --- writer ---

save_t::save_t() = default;

// Defined here rather than in the header because unique_ptr needs the complete back-end types to
// delete them.
save_t::~save_t()
{
    close();
}

reg_save_t *save_t::registryBackend() const
{
    return m_registry.get();
}

xml_save_t *save_t::xmlBackend() const
{
    return m_xml.get();
}

// m_backend does not own its target, so it is cleared along with the owners and cannot be left
// dangling. Kind None lets the next open choose either back end.
void save_t::destroyBackend()
{
    m_backend = nullptr;
    m_registry.reset();
    m_xml.reset();
    m_kind = SettingsBackendKind::None;
}

bool save_t::open_xml(const QString &keyPath, const QString &fileName)
{
    if (m_kind == SettingsBackendKind::Registry)
        return false;
    if (m_kind == SettingsBackendKind::None) {
        m_xml = std::make_unique<xml_save_t>(std::nullopt, QString(), QString(), nullptr, kRootPath);
        m_backend = m_xml.get();
        m_kind = SettingsBackendKind::Xml;
    }
    // If this fails, the back end and its kind stay, so a following open_reg still returns false
    // until close() is called.
    return m_backend->open_xml(keyPath, fileName);
}

bool save_t::open_reg(const QString &subKey, reg::HKEY root)
{
    if (m_kind == SettingsBackendKind::Xml)
        return false;
    if (m_kind == SettingsBackendKind::None) {
        // The back end starts without a key; the open_reg call below supplies the sub-key and
        // root.
        m_registry = std::make_unique<reg_save_t>(reg::kNullKey, reg::HKEY_CURRENT_USER);
        m_backend = m_registry.get();
        m_kind = SettingsBackendKind::Registry;
    }
    return m_backend->open_reg(subKey, root);
}

void save_t::close()
{
    if (m_backend)
        m_backend->close();
    destroyBackend();
}

// Releases the document but keeps the back end and its kind, unlike close().
void save_t::release_document()
{
    if (xml_save_t *x = xmlBackend())
        x->release_document();
}

void save_t::delete_key(const QString &name)
{
    if (m_backend)
        m_backend->delete_key(name);
}

bool save_t::write_int(const QString &name, std::int32_t value)
{
    // A missing back end ends the expression early, so the result is false and nothing is written.
    return m_backend && m_backend->write_int(name, value);
}

bool save_t::write_int(const QString &name, std::uint32_t value)
{
    return m_backend && m_backend->write_int(name, value);
}

bool save_t::write_dword(const QString &name, std::uint32_t value)
{
    return m_backend && m_backend->write_dword(name, value);
}

bool save_t::write_double(const QString &name, double value)
{
    return m_backend && m_backend->write_double(name, value);
}

bool save_t::write_int64(const QString &name, std::int64_t value)
{
    return m_backend && m_backend->write_int64(name, value);
}

bool save_t::write_binary(const QString &name, const void *bytes, std::uint32_t byteCount)
{
    return m_backend && m_backend->write_binary(name, bytes, byteCount);
}

bool save_t::write_string(const QString &name, const QString &text)
{
    return m_backend && m_backend->write_string(name, text);
}

// --- reader ---

load_t::load_t() = default;

load_t::~load_t()
{
    close();
}

void load_t::destroyBackend()
{
    m_backend = nullptr;
    m_registry.reset();
    m_xml.reset();
    m_kind = SettingsBackendKind::None;
}

bool load_t::open_xml(const QString &keyPath, const QString &fileName)
{
    if (m_kind == SettingsBackendKind::Registry)
        return false;
    if (m_kind == SettingsBackendKind::None) {
        m_xml = std::make_unique<xml_load_t>(std::nullopt, QString(), QString(), nullptr, kRootPath);
        m_backend = m_xml.get();
        m_kind = SettingsBackendKind::Xml;
    }
    return m_backend->open_xml(keyPath, fileName);
}

bool load_t::open_reg(const QString &subKey, reg::HKEY root)
{
    if (m_kind == SettingsBackendKind::Xml)
        return false;
    if (m_kind == SettingsBackendKind::None) {
        m_registry = std::make_unique<reg_load_t>(reg::kNullKey, reg::HKEY_CURRENT_USER);
        m_backend = m_registry.get();
        m_kind = SettingsBackendKind::Registry;
    }
    return m_backend->open_reg(subKey, root);
}

// Besides closing the key or document, this frees the reader to be opened, or attached, as the
// other kind.
void load_t::close()
{
    if (m_backend)
        m_backend->close();
    destroyBackend();
}

void load_t::release_document()
{
    if (m_xml)
        m_xml->release_document();
}

// A reader with no back end takes the writer's kind; one that has a back end keeps it and must
// already match. To switch kinds, close the reader first.
bool load_t::attach(const save_t &writer)
{
    if (writer.kind() == SettingsBackendKind::None)
        return false;
    if (m_kind != SettingsBackendKind::None && m_kind != writer.kind())
        return false;
    if (m_kind == SettingsBackendKind::None) {
        if (writer.kind() == SettingsBackendKind::Registry) {
            m_registry = std::make_unique<reg_load_t>(reg::kNullKey, reg::HKEY_CURRENT_USER);
            m_backend = m_registry.get();
        } else {
            m_xml = std::make_unique<xml_load_t>(std::nullopt, QString(), QString(), nullptr, kRootPath);
            m_backend = m_xml.get();
        }
        // Set before the key is opened, so a registry attach that fails still leaves the reader as
        // a registry reader.
        m_kind = writer.kind();
    }
    if (m_kind == SettingsBackendKind::Registry) {
        const reg_save_t *w = writer.registryBackend();
        // The reader opens the key for itself by path and root instead of borrowing the writer's
        // handle, so each side closes its own. A key the reader held before is closed first.
        return m_backend->open_reg(w->subKey(), w->root());
    }
    // Both pointers are set at this point: the kinds are equal and are not Registry or None.
    m_xml->attach(*writer.xmlBackend());
    return true;
}

std::int32_t load_t::get_subkey_count()
{
    // -1 tells a reader that was not opened from a key without sub-keys; the registry back end
    // itself answers 0 when it has no key.
    return m_backend ? m_backend->get_subkey_count() : -1;
}

QString load_t::get_subkey_name(std::int32_t index)
{
    return m_backend ? m_backend->get_subkey_name(index) : QString();
}

std::int32_t load_t::get_value_size(const QString &name)
{
    return m_backend ? m_backend->get_value_size(name) : -1;
}

std::int32_t load_t::read_int(const QString &name, std::int32_t defaultValue)
{
    // The type of the default picks the signed or unsigned overload, here and in the back end.
    return m_backend ? m_backend->read_int(name, defaultValue) : defaultValue;
}

std::uint32_t load_t::read_int(const QString &name, std::uint32_t defaultValue)
{
    return m_backend ? m_backend->read_int(name, defaultValue) : defaultValue;
}

std::uint32_t load_t::read_dword(const QString &name, std::uint32_t defaultValue)
{
    return m_backend ? m_backend->read_dword(name, defaultValue) : defaultValue;
}

double load_t::read_double(const QString &name, double defaultValue)
{
    return m_backend ? m_backend->read_double(name, defaultValue) : defaultValue;
}

std::int64_t load_t::read_int64(const QString &name, std::int64_t defaultValue)
{
    return m_backend ? m_backend->read_int64(name, defaultValue) : defaultValue;
}

bool load_t::read_binary(const QString &name, void *buffer, std::uint32_t *byteCount)
{
    // Without a back end, the buffer and the count are left untouched.
    return m_backend && m_backend->read_binary(name, buffer, byteCount);
}

QString load_t::read_string(const QString &name, const QString &defaultValue)
{
    return m_backend ? m_backend->read_string(name, defaultValue) : defaultValue;
}
