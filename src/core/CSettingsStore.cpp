/*
 * Maps a settings path onto a registry key or a section of a preferences file and reads or writes
 * one value there. An access takes the lock, splits the path, opens the key on the reader or
 * writer for the current back end, transfers the value and then lets AfterRead or AfterWrite
 * release the loaded document. Open has to choose the back end first, since the key-opening
 * helpers refuse any other kind. The last functions pick the store the program shares, either the
 * built-in one or a replacement.
 */
#include "CSettingsStore.h"

#include <atomic>
#include <cstring>

namespace reg = platform::registry;

namespace {

constexpr qsizetype kMaxPartLength = 260;
const QString kMissingText = QStringLiteral("#?#?");
constexpr std::uint32_t kMissingDword = 0xFFFFFFFFu;

// Null selects the built-in store. The pointer is not owned, so a replacement must outlive its use
// here.
std::atomic<CSettingsStore *> g_replacement{nullptr};

} // namespace

bool SplitSettingsPath(const QString &path, QString *rootText, QString *keyText, QString *valueName)
{
    const qsizetype first = path.indexOf(u'\\');
    if (first < 0)
        return false;
    const qsizetype last = path.lastIndexOf(u'\\');
    const QString root = path.left(first);
    // The key keeps its leading backslash but not the last one: HKCU\Software\LNG has first 4 and
    // last 13, giving the key \Software and the name LNG. With a single backslash both positions
    // agree and the key is empty.
    const QString key = path.mid(first, last - first);
    const QString name = path.mid(last + 1);
    if (root.size() >= kMaxPartLength || key.size() >= kMaxPartLength || name.size() >= kMaxPartLength)
        return false;
    *rootText = root;
    *keyText = key;
    *valueName = name;
    return true;
}

bool ParseRegistryRoot(const QString &rootText, reg::HKEY *root)
{
    if (rootText == u"HKLM" || rootText == u"HKEY_LOCAL_MACHINE")
        *root = reg::HKEY_LOCAL_MACHINE;
    else if (rootText == u"HKCU" || rootText == u"HKEY_CURRENT_USER")
        *root = reg::HKEY_CURRENT_USER;
    else if (rootText == u"HKCR" || rootText == u"HKEY_CLASSES_ROOT")
        *root = reg::HKEY_CLASSES_ROOT;
    else
        return false;
    return true;
}

CSettingsStore::CSettingsStore() = default;

CSettingsStore::~CSettingsStore()
{
    platform::ScopedLock lock(m_lock);
    m_reader.close();
    m_writer.close();
}

bool CSettingsStore::Open(const QString &fileName)
{
    platform::ScopedLock lock(m_lock);
    m_reader.close();
    m_writer.close();
    if (!fileName.isEmpty()) {
        // The reader attaches to the writer instead of opening the file itself, and the file name
        // is stored only when both steps succeed.
        if (!m_writer.open_xml(QString(), fileName) || !m_reader.attach(m_writer))
            return false;
        // The next access loads the file again.
        m_writer.release_document();
        m_reader.release_document();
        m_fileName = fileName;
        return true;
    }
    m_fileName.clear();
    // Each facade gets a registry back end with no key open yet.
    m_writer.open_reg(QString(), reg::kNullKey);
    m_reader.open_reg(QString(), reg::kNullKey);
    // No key is open yet, so success is judged by the kind of back end and not by what open_reg
    // returned.
    return m_writer.kind() == SettingsBackendKind::Registry && m_reader.kind() == SettingsBackendKind::Registry;
}

bool CSettingsStore::OpenKeyForRead(const QString &rootText, const QString &keyText)
{
    switch (m_reader.kind()) {
    case SettingsBackendKind::Registry: {
        reg::HKEY root;
        return ParseRegistryRoot(rootText, &root) && m_reader.open_reg(keyText, root);
    }
    case SettingsBackendKind::Xml:
        // Root and key join without a separator because the key starts with its own backslash; the
        // root text is not checked here, unlike in the registry case.
        return m_reader.open_xml(rootText + keyText, m_fileName);
    default:
        return false;
    }
}

bool CSettingsStore::OpenKeyForWrite(const QString &rootText, const QString &keyText)
{
    switch (m_writer.kind()) {
    case SettingsBackendKind::Registry: {
        reg::HKEY root;
        return ParseRegistryRoot(rootText, &root) && m_writer.open_reg(keyText, root);
    }
    case SettingsBackendKind::Xml:
        return m_writer.open_xml(rootText + keyText, m_fileName);
    default:
        return false;
    }
}

void CSettingsStore::AfterRead()
{
    if (m_closeAfterAccess)
        m_reader.release_document();
}

void CSettingsStore::AfterWrite()
{
    if (m_closeAfterAccess)
        m_writer.release_document();
}

bool CSettingsStore::GetDWORD(const QString &path, std::uint32_t *value)
{
    platform::ScopedLock lock(m_lock);
    QString root, key, name;
    if (!SplitSettingsPath(path, &root, &key, &name) || !OpenKeyForRead(root, key))
        return false;
    const std::uint32_t read = m_reader.read_dword(name, kMissingDword);
    AfterRead();
    if (read == kMissingDword || !value)
        return false;
    *value = read;
    return true;
}

bool CSettingsStore::GetBinary(const QString &path, void *buffer, std::uint32_t *byteCount)
{
    platform::ScopedLock lock(m_lock);
    QString root, key, name;
    if (!byteCount || !SplitSettingsPath(path, &root, &key, &name) || !OpenKeyForRead(root, key))
        return false;
    bool ok;
    if (!buffer) {
        const std::int32_t size = m_reader.get_value_size(name);
        ok = size != -1;
        if (ok)
            *byteCount = static_cast<std::uint32_t>(size);
    } else {
        ok = m_reader.read_binary(name, buffer, byteCount);
    }
    AfterRead();
    return ok;
}

bool CSettingsStore::GetString(const QString &path, char16_t *buffer, std::uint32_t *charCount)
{
    platform::ScopedLock lock(m_lock);
    QString root, key, name;
    if (!charCount || !SplitSettingsPath(path, &root, &key, &name) || !OpenKeyForRead(root, key))
        return false;
    bool ok = false;
    if (!buffer) {
        // The size is in bytes and a character takes two, so 6 bytes give 6 / 2 + 1 = 4 characters
        // with the terminating zero.
        const std::int32_t size = m_reader.get_value_size(name);
        if (size != -1) {
            *charCount = static_cast<std::uint32_t>(size / 2 + 1);
            ok = true;
        }
    } else {
        const QString text = m_reader.read_string(name, kMissingText);
        // Three characters need a capacity of 4. The sum is made in 64 bits so that a very long
        // text cannot wrap round and seem to fit. charCount is not updated on this path.
        if (text != kMissingText && static_cast<std::uint64_t>(text.size()) + 1 <= *charCount) {
            std::memcpy(buffer, text.utf16(), text.size() * sizeof(char16_t));
            buffer[text.size()] = u'\0';
            ok = true;
        }
    }
    AfterRead();
    return ok;
}

bool CSettingsStore::SetString(const QString &path, const QString &text)
{
    platform::ScopedLock lock(m_lock);
    QString root, key, name;
    if (!SplitSettingsPath(path, &root, &key, &name) || !OpenKeyForWrite(root, key))
        return false;
    // The result is kept because AfterWrite has to run after a failed write too.
    const bool ok = m_writer.write_string(name, text);
    AfterWrite();
    return ok;
}

bool CSettingsStore::SetDWORD(const QString &path, std::uint32_t value)
{
    platform::ScopedLock lock(m_lock);
    QString root, key, name;
    if (!SplitSettingsPath(path, &root, &key, &name) || !OpenKeyForWrite(root, key))
        return false;
    const bool ok = m_writer.write_dword(name, value);
    AfterWrite();
    return ok;
}

bool CSettingsStore::SetBinary(const QString &path, const void *bytes, std::uint32_t byteCount)
{
    platform::ScopedLock lock(m_lock);
    QString root, key, name;
    if (!SplitSettingsPath(path, &root, &key, &name) || !OpenKeyForWrite(root, key))
        return false;
    const bool ok = m_writer.write_binary(name, bytes, byteCount);
    AfterWrite();
    return ok;
}

void CSettingsStore::SetCloseAfterAccess(int flag)
{
    platform::ScopedLock lock(m_lock);
    m_closeAfterAccess = flag;
    // A document kept loaded while the flag was 0 is dropped at once rather than after the next
    // access.
    if (flag == 1) {
        m_writer.release_document();
        m_reader.release_document();
    }
}

namespace {

CSettingsStore &builtInStore()
{
    // Built on first use, so code running during static initialisation can call it; the language
    // makes that first construction thread-safe.
    static CSettingsStore store;
    return store;
}

} // namespace

CSettingsStore &globalSettingsStore()
{
    if (CSettingsStore *replacement = g_replacement.load())
        return *replacement;
    return builtInStore();
}

CSettingsStore *replaceGlobalSettingsStore(CSettingsStore *store)
{
    CSettingsStore *previous = g_replacement.exchange(store);
    // Never null: without an earlier replacement the built-in store is returned, and a caller can
    // pass the result back to restore what was there.
    return previous ? previous : &builtInStore();
}
