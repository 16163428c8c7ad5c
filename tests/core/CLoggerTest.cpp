/*
 * Drives CLogger through real files in temporary folders and compares the bytes left on disk. A
 * logger writes only when m_logging is set and a file is open; opening adds a create marker,
 * closing adds a close marker, and the text between is stored as UTF-8. The tests cover appending
 * and emptying, switching files, several threads on one logger and two loggers on one file. The
 * last two check where the log folder is taken from and which files a clean-up removes. Files are
 * read back after the log is closed, so that both markers are present.
 */
#include "core/CLogger.h"

#include "common/TestEnv.h"
#include "common/Wait.h"
#include "core/CSettingsStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using clipwright::test::TestEnv;

namespace {

// Markers are compared byte for byte, including the carriage return and line feed.
const QByteArray kCreateLine =
    "~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~CLogger::CreateLog~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~\r\n";
const QByteArray kCloseLine =
    "~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~CLogger::CloseLog~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~\r\n";

// The placeholder keeps a file that cannot be opened distinct from an empty one in a failed
// comparison.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

TEST(CLogger, OffWritesNothing)
{
    const QString folder = TestEnv::makeTempDir(QStringLiteral("logoff"));
    CLogger log;
    // With logging off, opening, writing and closing all report success, so callers need no check
    // of their own. No log file appears, and GetLogFilePath gives the folder without a file name.
    EXPECT_TRUE(OpenLogFile(folder + QStringLiteral("/Logs"), QStringLiteral("Clipwright"), log, false));
    EXPECT_EQ(log.Write(u"text\r\n"), 1);
    log << u"more" << 5;
    EXPECT_TRUE(log.CloseLog());
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/Logs/Clipwright.log")));
    EXPECT_EQ(log.GetLogFilePath(), folder + QStringLiteral("/Logs"));

    log.m_logging = 1; // on, but no file open
    EXPECT_EQ(log.Write(u"x"), 0);
}

TEST(CLogger, TwoAppendingRunsAndStreamFormats)
{
    // The subfolders a/b do not exist yet. OpenLogFile creates them, whereas CreateLog fails on a
    // missing folder, as a later test shows.
    const QString folder = TestEnv::makeTempDir(QStringLiteral("logruns")) + QStringLiteral("/a/b");
    const QString path = folder + QStringLiteral("/Clipwright.log");
    for (int run = 1; run <= 2; ++run) {
        CLogger log;
        // Must be set before OpenLogFile, which otherwise succeeds without creating a file.
        log.m_logging = 1;
        ASSERT_TRUE(OpenLogFile(folder, QStringLiteral("Clipwright"), log, false));
        log << u"run " << run << u"\r\n";
        if (run == 2) {
            // Covers hexadecimal in lower case without a prefix (255 gives ff), a negative number,
            // and a value too large for 32 bits.
            log.WriteHex(255).WriteText(u" ").WriteInt(-1).WriteText(u" ").WriteInt64(10'000'000'000LL);
            // The two escaped characters take two and three bytes in UTF-8: U+00E9 becomes c3 a9
            // and U+20AC becomes e2 82 ac.
            log << u" \u00e9\u20ac hr =" << std::int64_t{-5} << u"\r\n";
            ASSERT_TRUE(log.CloseLog());
        }
        // The first run's log closes with the logger.
    }
    EXPECT_EQ(readAll(path), kCreateLine + "run 1\r\n" + kCloseLine + kCreateLine + "run 2\r\n" +
                                 "ff -1 10000000000 \xc3\xa9\xe2\x82\xac hr =-5\r\n" + kCloseLine);

    CLogger fresh;
    fresh.m_logging = 1;
    ASSERT_TRUE(OpenLogFile(folder, QStringLiteral("Clipwright"), fresh, true)); // a new file empties it
    fresh.CloseLog();
    EXPECT_EQ(readAll(path), kCreateLine + kCloseLine);
}

TEST(CLogger, CreateLogOnAnOpenLogClosesTheOldOne)
{
    const QString folder = TestEnv::makeTempDir(QStringLiteral("logswitch"));
    CLogger log;
    log.m_logging = 1;
    ASSERT_TRUE(log.CreateLog(folder, QStringLiteral("one.log"), true));
    log << u"first\r\n";
    // No CloseLog comes first: CreateLog itself must end one.log with its close marker before
    // two.log receives anything.
    ASSERT_TRUE(log.CreateLog(folder, QStringLiteral("two.log"), true));
    log << u"second\r\n";
    log.CloseLog();
    EXPECT_EQ(readAll(folder + QStringLiteral("/one.log")), kCreateLine + "first\r\n" + kCloseLine);
    EXPECT_EQ(readAll(folder + QStringLiteral("/two.log")), kCreateLine + "second\r\n" + kCloseLine);

    // A failed CreateLog leaves logging on but no file open, so the next Write returns 0.
    EXPECT_FALSE(log.CreateLog(folder + QStringLiteral("/missing"), QStringLiteral("x.log"), true));
    EXPECT_EQ(log.Write(u"x"), 0);
}

TEST(CLogger, ManyThreadsWriteWholeLinesWhileTheLogCloses)
{
    const QString folder = TestEnv::makeTempDir(QStringLiteral("logthreads"));
    CLogger log;
    log.m_logging = 1;
    ASSERT_TRUE(log.CreateLog(folder, QStringLiteral("Clipwright.log"), true));
    constexpr int kThreads = 8;
    constexpr int kLines = 300;
    std::atomic<int> written{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&log, &written, t] {
            // The thread's number and its fill letter go together (0 with a, 1 with b), so a line
            // mixed from two threads cannot pass the comparison below.
            const QString line =
                QStringLiteral("thread %1 ").arg(t) + QString(200, QChar(u'a' + t)) + QStringLiteral("\r\n");
            for (int i = 0; i < kLines; ++i) {
                log << line;
                // Counted after the write, so at least this many lines were handed to the log
                // before it is closed.
                ++written;
            }
        });
    }
    // Close while the writers are busy; those that come later find no file.
    EXPECT_TRUE(clipwright::test::waitFor([&] { return written >= kThreads * kLines / 2; },
                                          clipwright::test::kWaitBound, "half the lines written"));
    log.CloseLog();
    // The writers hold references to log and written, so they must end before either goes out of
    // scope.
    for (std::thread &thread : threads)
        thread.join();

    const QList<QByteArray> lines = readAll(folder + QStringLiteral("/Clipwright.log")).split('\n');
    // Half of 8 * 300 is 1200 lines; the other 3 entries are the two markers and the empty piece
    // after the last line feed.
    ASSERT_GE(lines.size(), 3 + kThreads * kLines / 2);
    EXPECT_EQ(lines.front() + '\n', kCreateLine);
    EXPECT_EQ(lines[lines.size() - 2] + '\n', kCloseLine);
    EXPECT_TRUE(lines.back().isEmpty());
    for (qsizetype i = 1; i + 2 < lines.size(); ++i) {
        const QByteArray &line = lines[i];
        // The prefix has 9 characters, the fill 200, and the carriage return is left over from the
        // split: 210. The first fill letter is therefore at index 9.
        ASSERT_EQ(line.size(), 210) << i;
        const char fill = line[9];
        EXPECT_EQ(line, "thread " + QByteArray::number(fill - 'a') + " " + QByteArray(200, fill) + "\r");
    }
}

// Two loggers on one file stand for two running instances: each keeps its own file offset, so only
// appending keeps both sets of lines.
TEST(CLogger, TwoInstancesOnOneFileKeepEveryLine)
{
    const QString folder = TestEnv::makeTempDir(QStringLiteral("loginstances"));
    constexpr int kLines = 2000;
    CLogger logs[2];
    // Both loggers open the file before either writes, so their offsets start near the beginning
    // and a non-appending write would overwrite the other's lines.
    for (CLogger &log : logs) {
        log.m_logging = 1;
        ASSERT_TRUE(log.CreateLog(folder, QStringLiteral("Clipwright.log"), false));
    }
    std::vector<std::thread> writers;
    for (int n = 0; n < 2; ++n) {
        writers.emplace_back([&log = logs[n], n] {
            const QString line = QStringLiteral("instance %1 ").arg(n) + QString(100, QChar(u'a' + n)) + QStringLiteral("\r\n");
            for (int i = 0; i < kLines; ++i)
                log << line;
        });
    }
    for (std::thread &writer : writers)
        writer.join();
    for (CLogger &log : logs)
        log.CloseLog();

    const QList<QByteArray> lines = readAll(folder + QStringLiteral("/Clipwright.log")).split('\n');
    int counts[2] = {0, 0};
    int markers = 0;
    for (const QByteArray &line : lines) {
        if (line.isEmpty())
            continue;
        if (line + '\n' == kCreateLine || line + '\n' == kCloseLine) {
            ++markers;
            continue;
        }
        // The word instance and its space fill indexes 0 to 8, so index 9 holds the digit.
        const int n = line[9] - '0';
        ASSERT_TRUE(n == 0 || n == 1) << line.constData();
        EXPECT_EQ(line, "instance " + QByteArray::number(n) + " " + QByteArray(100, char('a' + n)) + "\r");
        ++counts[n];
    }
    // One create and one close marker from each of the two loggers.
    EXPECT_EQ(markers, 4);
    EXPECT_EQ(counts[0], kLines);
    EXPECT_EQ(counts[1], kLines);
}

TEST(CLogger, ResolveLogFolder)
{
    const QString prefs = TestEnv::makeTempDir(QStringLiteral("logpath")) + QStringLiteral("/machine.xml");
    QFile file(prefs);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<preferences><RegistrySettings/></preferences>");
    file.close();
    CSettingsStore store;
    ASSERT_TRUE(store.Open(prefs));
    // ResolveLogFolder gets no store as an argument; it reads the global one, so the test puts its
    // own file-backed store there.
    CSettingsStore *const previous = replaceGlobalSettingsStore(&store);

    const QString programFolder = QCoreApplication::applicationDirPath();
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString path = QStringLiteral("HKEY_LOCAL_MACHINE\\Software\\Clipwright\\LogPath");
    // The rows without a value must come first, since a value once set stays in the store for the
    // rows after it. A relative value is placed under the program folder, an absolute one is kept
    // as written with its final slash, and an empty one counts as none. An empty company gives a
    // built-in folder name.
    const struct
    {
        const char *value; // null: no value
        const char *company;
        QString expected;
    } rows[] = {
        {nullptr, "Quillmarsh", documents + QStringLiteral("/Quillmarsh/Logs")},
        {nullptr, "", documents + QStringLiteral("/Korvane/Logs")},
        {"Logs", "Quillmarsh", programFolder + QStringLiteral("/Logs")},
        {"/srv/logs/", "Quillmarsh", QStringLiteral("/srv/logs/")},
        {"", "Quillmarsh", documents + QStringLiteral("/Quillmarsh/Logs")},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.value ? row.value : "(none)");
        if (row.value) {
            ASSERT_TRUE(store.SetString(path, QString::fromUtf8(row.value)));
        }
        EXPECT_EQ(ResolveLogFolder(QStringLiteral("Software\\Clipwright"), QString::fromUtf8(row.company)),
                  row.expected);
    }
    // The store is a local object, so the global pointer must stop referring to it before the test
    // returns.
    replaceGlobalSettingsStore(previous);
}

TEST(CLogger, DeleteLogFilesKeepsOtherFiles)
{
    const QString folder = TestEnv::makeTempDir(QStringLiteral("logclear"));
    for (const char *name : {"Clipwright.log", "Clipwright_engine.log", "other.log", "Clipwright.txt", "notes"}) {
        QFile file(folder + u'/' + QString::fromLatin1(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // A folder whose name fits the pattern must survive: only files are deleted.
    QDir(folder).mkdir(QStringLiteral("Clipwright.dir.log"));
    EXPECT_TRUE(DeleteLogFiles(folder));
    QStringList left = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    left.sort();
    EXPECT_EQ(left, QStringList({QStringLiteral("Clipwright.dir.log"), QStringLiteral("Clipwright.txt"),
                                 QStringLiteral("notes"), QStringLiteral("other.log")}));
    // A missing folder is reported as a failure, not as nothing to delete.
    EXPECT_FALSE(DeleteLogFiles(folder + QStringLiteral("/missing")));
}

} // namespace
