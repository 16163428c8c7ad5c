#pragma once

#include "ValueTypes.h"

#include "platform/base/HResult.h"

#include <QString>

#include <cstdint>

// The registry, kept in text files in the .reg export format (UTF-8):
//   HKEY_CURRENT_USER                       $XDG_CONFIG_HOME/Clipwright/user.reg (read and write)
//   HKEY_LOCAL_MACHINE, HKEY_CLASSES_ROOT   machine.reg beside the program (read-only)
// Key and value names are case-insensitive and keep the case they were created with. Every change
// rewrites the user file at once through a temporary file and a rename, under a file lock that
// serialises writers of all processes; opening a key picks up what another process wrote.
// A user file that does not parse whole is renamed aside (and reported on stderr) before anything
// is written back, so it is never replaced by less than it held.
// Every function may be called from any thread; each call is atomic.
namespace platform::registry {

// A key handle: the three predefined roots, or a key opened by openKey/createKey.
enum class HKEY : std::uint32_t {};
inline constexpr HKEY kNullKey{0};
inline constexpr HKEY HKEY_CLASSES_ROOT{0x80000000u};
inline constexpr HKEY HKEY_CURRENT_USER{0x80000001u};
inline constexpr HKEY HKEY_LOCAL_MACHINE{0x80000002u};

// Win32 error codes (ERROR_SUCCESS, ERROR_FILE_NOT_FOUND, ERROR_MORE_DATA...).
using LSTATUS = std::uint32_t;

// Opens an existing key below parent (an empty sub-key opens parent itself). Sub-keys are names
// separated by "\"; each name is 1 to 255 characters.
[[nodiscard]] LSTATUS openKey(HKEY parent, const QString &subKey, HKEY *result);
// Opens the key, creating it and every missing key above it. Under HKEY_LOCAL_MACHINE and
// HKEY_CLASSES_ROOT: ERROR_ACCESS_DENIED.
[[nodiscard]] LSTATUS createKey(HKEY parent, const QString &subKey, HKEY *result, bool *created = nullptr);
// Closing a predefined root does nothing.
LSTATUS closeKey(HKEY key);

[[nodiscard]] LSTATUS queryInfoKey(HKEY key, std::uint32_t *subKeyCount, std::uint32_t *valueCount);
// Sub-keys in case-insensitive name order; ERROR_NO_MORE_ITEMS past the last.
[[nodiscard]] LSTATUS enumKey(HKEY key, std::uint32_t index, QString *name);
// Values in the order they were created.
[[nodiscard]] LSTATUS enumValue(HKEY key, std::uint32_t index, QString *name, std::uint32_t *type);

// As RegQueryValueEx: with data null, size receives the value's size; with a buffer of *size bytes
// that is too small, ERROR_MORE_DATA and the size needed; a missing value ERROR_FILE_NOT_FOUND.
// The empty name is the key's default value. A REG_SZ written by setValue has exactly the bytes
// given (UTF-16 units, no terminator unless the writer put one).
[[nodiscard]] LSTATUS queryValue(HKEY key, const QString &name, std::uint32_t *type, void *data, std::uint32_t *size);
[[nodiscard]] LSTATUS setValue(HKEY key, const QString &name, std::uint32_t type, const void *data, std::uint32_t size);
[[nodiscard]] LSTATUS deleteValue(HKEY key, const QString &name);
// Deletes a sub-key that has no sub-keys of its own (ERROR_ACCESS_DENIED otherwise, as on Windows).
[[nodiscard]] LSTATUS deleteKey(HKEY parent, const QString &subKey);

// The hive files. By default $XDG_CONFIG_HOME/Clipwright/user.reg and machine.reg in the program's
// folder (QCoreApplication::applicationDirPath()); tests point them elsewhere before use or between
// tests. Setting them drops every open handle's cached tree (handles stay valid).
void setHiveFiles(const QString &userFile, const QString &machineFile);
QString userHiveFile();
QString machineHiveFile();

} // namespace platform::registry
