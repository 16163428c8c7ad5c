/*
 * Checks the file helpers against a real file system: finding files by pattern, making and
 * emptying folders, sizes and times, temporary names, free space. The tests build their input in
 * folders from TestEnv::makeTempDir, call a helper and compare its answer with known values or
 * with what Qt and the POSIX calls report. The finder tests share one prepared tree through a
 * fixture; the others set up their own. The temporary name test changes XDG_RUNTIME_DIR for the
 * whole process, so it has to put the old value back.
 */
#include "core/FileSystemUtils.h"

#include "common/TestEnv.h"
#include "common/TestFiles.h"
#include "common/Text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

using clipwright::test::TestEnv;

namespace {

using clipwright::test::q;
using clipwright::test::writeFile;

// Takes the list by value, so the caller's order stays as it was. Sorting both sides of a
// comparison leaves the order of the search results open, while duplicates still count.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

class FindFilesTest : public ::testing::Test
{
protected:
    // Builds a fresh tree for each test. No expected list contains .hidden.mp4 or inner.mp4, so a
    // search that picks up hidden files or enters hidden folders fails.
    void SetUp() override
    {
        root = TestEnv::makeTempDir(q("find"));
        writeFile(root + q("/clip.mp4"), "x");
        writeFile(root + q("/CLIP2.Mp4"), "x");
        writeFile(root + q("/notes.txt"), "x");
        writeFile(root + q("/.hidden.mp4"), "x");
        writeFile(root + q("/sub/deep.mp4"), "x");
        writeFile(root + q("/sub/.secret/inner.mp4"), "x");
        // A link back to the top makes a cycle.
        ASSERT_EQ(::symlink(QFile::encodeName(root).constData(), QFile::encodeName(root + q("/sub/loop")).constData()),
                  0);
    }
    QString root;
};

TEST_F(FindFilesTest, PatternsAndRecursion)
{
    const struct
    {
        // Patterns are separated by semicolons and match without regard to case: *.MP4 finds both
        // clip.mp4 and CLIP2.Mp4.
        const char *patterns;
        bool recurse;
        QStringList expected;
    } rows[] = {
        {"*.MP4", false, {q("/CLIP2.Mp4"), q("/clip.mp4")}},
        {"*.txt;*.mp4", false, {q("/CLIP2.Mp4"), q("/clip.mp4"), q("/notes.txt")}},
        {"*.*", false, {q("/CLIP2.Mp4"), q("/clip.mp4"), q("/notes.txt")}},
        {"*.txt;;*.mp4", false, {q("/notes.txt")}},                             // the list ends at an empty pattern
        {"*.txt;*.txt", false, {q("/notes.txt"), q("/notes.txt")}},             // once per matching pattern
        {"*.mp4", true, {q("/CLIP2.Mp4"), q("/clip.mp4"), q("/sub/deep.mp4")}}, // the cycle is not followed
        {"", true, {}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.patterns);
        QStringList found;
        FindFilesRecursive(root, q(row.patterns), found, row.recurse);
        QStringList expected;
        for (const QString &name : row.expected)
            expected.append(root + name);
        EXPECT_EQ(sorted(found), sorted(expected));
    }
}

TEST_F(FindFilesTest, AppendsToTheList)
{
    // An entry already in the list must survive. The exact comparison needs no sorting, because
    // sub itself holds a single match, deep.mp4.
    QStringList found{q("kept")};
    FindFilesRecursive(root + q("/sub"), q("*.mp4"), found, false);
    EXPECT_EQ(found, QStringList({q("kept"), root + q("/sub/deep.mp4")}));
}

TEST(FileSystemUtils, CreateFolderPathAndFolderTests)
{
    const QString root = TestEnv::makeTempDir(q("folders"));
    EXPECT_TRUE(CreateFolderPath(root + q("/a/b/c")));
    EXPECT_TRUE(FolderExists(root + q("/a/b/c")));
    EXPECT_TRUE(FolderExists(root + q("/a/b/c/")));
    EXPECT_FALSE(CreateFolderPath(root + q("/a/b/c/"))); // exists already
    // Here /a exists from the first call; success depends on the last folder being new, and the
    // trailing slash makes no difference.
    EXPECT_TRUE(CreateFolderPath(root + q("/a/x/")));
    writeFile(root + q("/file"), "x");
    EXPECT_FALSE(FolderExists(root + q("/file")));
    EXPECT_FALSE(FolderExists(QString()));
    // Nothing was put into c, yet the answer is true: an existing folder counts even when empty, a
    // missing one does not.
    EXPECT_TRUE(FolderHasEntries(root + q("/a/b/c")));
    EXPECT_FALSE(FolderHasEntries(root + q("/missing")));
}

TEST(FileSystemUtils, DeleteFilesInFolderKeepsFoldersAndLinkTargets)
{
    for (const char *suffix : {"", "/"}) {
        SCOPED_TRACE(suffix);
        const QString root = TestEnv::makeTempDir(q("delete"));
        const QString outside = TestEnv::makeTempDir(q("outside")) + q("/target.txt");
        writeFile(outside, "x");
        writeFile(root + q("/a.log"), "x");
        writeFile(root + q("/.b"), "x");
        writeFile(root + q("/sub/kept.log"), "x");
        // The link leads to a file in another folder. Deleting has to remove the link itself and
        // leave its target in place.
        ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(), QFile::encodeName(root + q("/link")).constData()),
                  0);
        EXPECT_TRUE(DeleteFilesInFolder(root + q(suffix)));
        // Hidden is needed to see .b, and System to see a link whose target is gone; without them
        // such leftovers would go unnoticed.
        EXPECT_EQ(QDir(root).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                  QStringList{q("sub")});
        EXPECT_TRUE(QFile::exists(root + q("/sub/kept.log")));
        EXPECT_TRUE(QFile::exists(outside));
    }
    EXPECT_FALSE(DeleteFilesInFolder(QString()));
    EXPECT_FALSE(DeleteFilesInFolder(TestEnv::home() + q("/missing")));
}

TEST(FileSystemUtils, FileTests)
{
    const QString root = TestEnv::makeTempDir(q("files"));
    const QString file = root + q("/data.bin");
    writeFile(file, QByteArray(1234, 'z'));
    EXPECT_EQ(GetFileSize64(file), 1234);
    // A missing file and a folder both report 0, so the size alone does not tell them from an
    // empty file.
    EXPECT_EQ(GetFileSize64(root + q("/missing")), 0);
    EXPECT_EQ(GetFileSize64(root), 0);
    EXPECT_TRUE(CanOpenFileForReading(file));
    EXPECT_FALSE(CanOpenFileForReading(root));
    EXPECT_FALSE(CanOpenFileForReading(root + q("/missing")));

    std::int64_t fileTime = 0;
    ASSERT_TRUE(GetFileLastWriteTime(file, fileTime));
    // The time counts 100 ns ticks from 1601, as a Windows FILETIME does. Dividing by 10,000,000
    // gives seconds, and the subtraction moves the start to 1970: 116,444,736,010,000,000 ticks
    // are 11,644,473,601 seconds, which is Unix second 1.
    const std::int64_t unixSeconds = fileTime / 10'000'000 - 11'644'473'600;
    EXPECT_NEAR(static_cast<double>(unixSeconds),
                static_cast<double>(QFileInfo(file).lastModified().toSecsSinceEpoch()), 1.0);
    EXPECT_FALSE(GetFileLastWriteTime(root + q("/missing"), fileTime));

    const struct
    {
        const char *path;
        // A full path starts with a slash and ends in a name with both stem and extension: /a/b
        // lacks the extension, /a/.mp4 the stem.
        bool full;
    } paths[] = {{"/a/b.mp4", true}, {"/b.mp4", true}, {"a/b.mp4", false}, {"/a/b", false}, {"/a/.mp4", false}};
    for (const auto &row : paths) {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(IsFullFilePath(q(row.path)), row.full);
    }
}

TEST(FileSystemUtils, CanCreateFileLeavesExistingFilesAlone)
{
    const QString root = TestEnv::makeTempDir(q("create"));
    const QString existing = root + q("/existing.mp4");
    writeFile(existing, "precious");
    EXPECT_TRUE(CanCreateFile(existing));
    // The check must not truncate or rewrite the file, so its content is read back afterwards.
    QFile file(existing);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("precious"));

    EXPECT_TRUE(CanCreateFile(root + q("/new.mp4")));
    EXPECT_FALSE(QFile::exists(root + q("/new.mp4")));
    EXPECT_FALSE(CanCreateFile(root + q("/missing/new.mp4")));
    EXPECT_FALSE(CanCreateFile(root));

    const QString pipe = root + q("/pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    EXPECT_FALSE(CanCreateFile(pipe)); // no reader: refused at once, not waited for
}

TEST(FileSystemUtils, TempNamesStayInAPrivateFolder)
{
    // qgetenv gives a null array for an unset variable and an empty one for a variable set to
    // nothing; the restore at the end relies on that difference.
    const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    const QString runtime = TestEnv::makeTempDir(q("runtime"));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    const QString first = MakeTempFileName(q(".cwp"));
    const QString second = MakeTempFileName(q(".cwp"));
    EXPECT_TRUE(first.startsWith(runtime + q("/Korvane/{"))) << first.toStdString();
    EXPECT_TRUE(first.endsWith(q("}.cwp")));
    EXPECT_NE(first, second);
    EXPECT_EQ(QFileInfo(first).path(), QFileInfo(second).path());
    EXPECT_TRUE(FolderExists(runtime + q("/Korvane")));

    qunsetenv("XDG_RUNTIME_DIR");
    const QString fallback = GetUserTempFolder();
    EXPECT_EQ(fallback, q("/tmp/clipwright-%1").arg(::getuid()));
    struct stat st
    {};
    // lstat looks at the entry itself and not at what a link points to, so mode and owner belong
    // to the name in /tmp.
    ASSERT_EQ(::lstat(QFile::encodeName(fallback).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, ::getuid());
    if (!savedRuntime.isNull())
        qputenv("XDG_RUNTIME_DIR", savedRuntime);
}

TEST(FileSystemUtils, SystemFigures)
{
    EXPECT_GT(GetFreeDiskSpace(TestEnv::home()), 0);
    // What this user may write, without the blocks kept for the superuser (on a file system that keeps
    // some, the two differ by far more than other writers change them meanwhile).
    struct statvfs fs
    {};
    ASSERT_EQ(::statvfs(QFile::encodeName(TestEnv::home()).constData(), &fs), 0);
    // f_bavail counts blocks of f_frsize bytes: 1,000 blocks of 4,096 bytes give 4,096,000.
    const double available = static_cast<double>(fs.f_bavail) * static_cast<double>(fs.f_frsize);
    EXPECT_NEAR(static_cast<double>(GetFreeDiskSpace(TestEnv::home())), available, 256.0 * 1024 * 1024);
    EXPECT_EQ(GetFreeDiskSpace(TestEnv::home() + q("/missing")), 0);
    // The start values differ from the expected 10 and 0, so the call has to write both.
    std::uint32_t major = 0, minor = 1;
    GetOSVersion(major, minor);
    EXPECT_EQ(major, 10u);
    EXPECT_EQ(minor, 0u);
}

} // namespace
