#pragma once

#include "SettingsFacades.h"

#include "platform/base/Sync.h"
#include "platform/registry/Registry.h"

#include <QString>

#include <cstdint>

// Reads and writes scalar settings (32-bit values, bytes, texts) by a full registry-style path such
// as "HKEY_CURRENT_USER\Software\Clipwright\View\LNG", in the registry or, once opened on a
// preferences file, in that file's preferences/RegistrySettings section. Any thread: every call
// runs under the store's own re-entrant lock. A missing value, a value of another type and the
// reading sentinels (0xFFFFFFFF, "#?#?") are false results that leave the caller's output alone.
//
// The program's one global store is reached only through globalSettingsStore(): the application
// opens it on the registry at start-up (Open with no file) and every subsystem reads and writes its
// settings through it. Tests install a store of their own with replaceGlobalSettingsStore and put the
// built-in one back with replaceGlobalSettingsStore(nullptr). Short-lived stores opened on a
// preferences file (import and export of preferences) are ordinary objects.
class CSettingsStore
{
public:
    CSettingsStore();
    ~CSettingsStore();
    CSettingsStore(const CSettingsStore &) = delete;
    CSettingsStore &operator=(const CSettingsStore &) = delete;

    // Null or empty: the registry. Otherwise the preferences file (which must exist to hold values).
    bool Open(const QString &fileName = QString());

    bool GetDWORD(const QString &path, std::uint32_t *value);
    // Without a buffer: the value's size in bytes. With one: byteCount is its capacity on entry and
    // the value's size on return.
    bool GetBinary(const QString &path, void *buffer, std::uint32_t *byteCount);
    // Without a buffer: the characters needed, terminating zero included. With one: charCount is
    // its capacity (terminating zero included); a text that does not fit is not copied.
    bool GetString(const QString &path, char16_t *buffer, std::uint32_t *charCount);
    bool SetString(const QString &path, const QString &text);
    bool SetDWORD(const QString &path, std::uint32_t value);
    bool SetBinary(const QString &path, const void *bytes, std::uint32_t byteCount);
    // 0 keeps a preferences file loaded between accesses; 1 (the default) releases it after each.
    void SetCloseAfterAccess(int flag);

private:
    bool OpenKeyForRead(const QString &rootText, const QString &keyText);
    bool OpenKeyForWrite(const QString &rootText, const QString &keyText);
    void AfterRead();
    void AfterWrite();

    load_t m_reader;
    save_t m_writer;
    QString m_fileName;
    int m_closeAfterAccess = 1;
    platform::CriticalSection m_lock;
};

// Splits "root\key...\name": the root is the text before the first "\", the key runs from that "\"
// up to the last one, the name follows the last one. Each part must be shorter than 260 characters.
bool SplitSettingsPath(const QString &path, QString *rootText, QString *keyText, QString *valueName);
// "HKLM"/"HKEY_LOCAL_MACHINE", "HKCU"/"HKEY_CURRENT_USER", "HKCR"/"HKEY_CLASSES_ROOT", exactly.
bool ParseRegistryRoot(const QString &rootText, platform::registry::HKEY *root);

// The program's settings store (see above).
CSettingsStore &globalSettingsStore();
// Makes store the global one (null: the built-in one again); returns the one it replaces. For
// tests, before other threads use the store.
CSettingsStore *replaceGlobalSettingsStore(CSettingsStore *store);
