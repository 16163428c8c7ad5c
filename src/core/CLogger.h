#pragma once

#include "platform/base/Sync.h"

#include <QString>
#include <QByteArray>
#include <QStringView>

#include <atomic>
#include <cstdint>

// The program's one diagnostic log: a UTF-8 text file to which every subsystem appends what it
// runs. Nothing is written until the logging flag is on and a file is open. Any thread: every write,
// open and close runs under the logger's lock, so each text reaches the file whole and no write ever
// meets a file that is being closed. Several running instances may share the file: it is opened
// for appending and every text is written under an advisory lock on it.
class CLogger
{
public:
    CLogger();
    virtual ~CLogger();
    CLogger(const CLogger &) = delete;
    CLogger &operator=(const CLogger &) = delete;

    // Opens folder + "/" + file name (emptied when newFile, else appended to) after closing the open
    // one, and writes the CreateLog line. True without opening anything while logging is off; false
    // when the file cannot be opened.
    bool CreateLog(const QString &folder, const QString &fileName, bool newFile);
    // Writes the CloseLog line and closes the file when logging is on and a file is open. Always true.
    bool CloseLog();
    // 1 at once while logging is off; 0 when no file is open or the write failed; else non-zero.
    int Write(QStringView text);

    CLogger &WriteText(QStringView text);
    CLogger &WriteInt(std::int32_t value);
    CLogger &WriteHex(std::uint32_t value); // lower-case, no prefix
    CLogger &WriteInt64(std::int64_t value);

    CLogger &operator<<(QStringView text) { return WriteText(text); }
    CLogger &operator<<(const QString &text) { return WriteText(text); }
    CLogger &operator<<(const char16_t *text) { return WriteText(text); }
    CLogger &operator<<(const char *utf8) { return WriteText(QString::fromUtf8(utf8)); }
    CLogger &operator<<(int value) { return WriteInt(value); }
    CLogger &operator<<(long value) { return WriteInt64(value); }
    CLogger &operator<<(long long value) { return WriteInt64(value); }

    // The folder given to the last CreateLog.
    QString GetLogFilePath() const;

    // 0 off, non-zero on. Start-up sets it to 1 before opening the log and then to the result of
    // the open; the view switches it off and on when it restarts the log.
    std::atomic<int> m_logging{0};

private:
    bool writeLocked(QStringView text);
    static bool writeAll(int fd, const QByteArray &bytes);

    mutable platform::CriticalSection m_lock;
    int m_fd = -1;    // guarded by m_lock
    QString m_folder; // guarded by m_lock
};

// Creates the folder with its missing parents, then CreateLog(folder, productName + ".log", newFile).
bool OpenLogFile(const QString &folder, const QString &productName, CLogger &logger, bool newFile);

// The log folder: the machine value LogPath under the product key ("Software\\Clipwright"), taken
// relative to the program's folder unless it starts with "/"; without it <documents>/<company>/Logs
// ("Korvane" for an empty company name), or the program's folder when there is no documents folder.
// Reads the global settings store; call it before taking the logger's lock.
QString ResolveLogFolder(const QString &productKey, const QString &companyFolder);

// Deletes the program's own log files in the folder ("Clipwright*.log", plain files only) and
// nothing else, since the log folder can be any folder. False when the folder cannot be listed.
bool DeleteLogFiles(const QString &folder);
