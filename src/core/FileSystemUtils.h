#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

class QWidget;

// Folders, files, temporary names, free space and the system around the program. POSIX paths;
// hidden entries are dot-files. Free functions without state; failure is an empty text, false or 0.
// Any thread, except the dialogs (user-interface thread).

// Creates every missing level of the path; the result is that of creating the last level, so it is
// false also when that folder existed already.
bool CreateFolderPath(const QString &path);
bool FolderExists(const QString &path);
// True when the folder exists and can be listed.
bool FolderHasEntries(const QString &folder);
// Deletes every entry of the folder that is not itself a folder (a link is removed, never its
// target); false for an empty text or a folder that cannot be listed.
bool DeleteFilesInFolder(const QString &folder);

// Appends every file of the folder whose extension matches a pattern of the list ("*.mp4;*.avi",
// "*.*" matches all; once per matching pattern), in the order the file system lists them, descending
// into sub-folders where they are met when recurse is set. Hidden entries are skipped, and a folder
// reached a second time (through a link) is not searched again.
void FindFilesRecursive(const QString &folder, const QString &extensions, QStringList &files, bool recurse);

// 0 when the file cannot be opened for reading.
std::int64_t GetFileSize64(const QString &path);
// The last-write time in 100-ns units since 1601-01-01 UTC; false when the file cannot be read.
bool GetFileLastWriteTime(const QString &path, std::int64_t &fileTime);
bool CanOpenFileForReading(const QString &path);
// True when a file of that path can be written: an existing file is opened for writing and left as
// it was, a missing one is created and removed again.
bool CanCreateFile(const QString &path);
// True when the path is absolute and has a folder, a title and an extension.
bool IsFullFilePath(const QString &path);
// True when both paths name one existing file, through links (symbolic or hard) or not.
bool IsSameFile(const QString &a, const QString &b);

// The user's own temporary folder: $XDG_RUNTIME_DIR, else /tmp/clipwright-<uid> (created with mode
// 0700 and refused when another user owns it or it is not a plain folder). Empty when neither serves.
QString GetUserTempFolder();
// A new unique path: the temporary folder + "Korvane/" (created) + a braced new GUID + the extension
// (such as ".cwp"). Empty when the temporary folder cannot be had or is longer than 260 characters.
QString MakeTempFileName(const QString &extension);
// Free bytes on the volume of the folder; 0 when it cannot be queried.
std::int64_t GetFreeDiskSpace(const QString &folder);
// The version the program reports for the system: 10.0.
void GetOSVersion(std::uint32_t &major, std::uint32_t &minor);
