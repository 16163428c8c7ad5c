/*
 * Checks how leftover backups are found at startup and which of them are offered for recovery. A
 * scan gathers files by extension from a folder tree, process ids of this program are collected,
 * and backups whose title carries the id of a running instance are dropped. The stages are tested
 * alone and then together through FindBackupsToRecover, on real temporary folders and real child
 * processes.
 */
#include "shell/StartupChecks.h"

#include "common/TestEnv.h"
#include "common/Text.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using clipwright::test::q;

// Makes an empty file along with its missing parent folders. The ASSERT leaves only this function
// when it fails, so the calling test goes on.
void touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
}

bool contains(const std::vector<std::uint32_t> &ids, std::uint32_t id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

TEST(BackupFolder, LiesUnderTheApplicationDataAndIsMade)
{
    const QString folder = GetBackupFolder();
    EXPECT_EQ(folder, QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                          q("/Quillmarsh/Clipwright/Backup"));
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

TEST(BackupScan, ProjectsThenTaskListsThenJoinListsAtAnyDepth)
{
    const QString dir = clipwright::test::TestEnv::makeTempDir(q("backups"));
    // Four names qualify: extensions match in either case and subfolders are entered. Left out are
    // a hidden file, a file in a hidden folder, a foreign extension and one that merely contains
    // .cwp before its end.
    for (const char *name : {"a/deep/join_11.JXTL", "tasks_12.xtl", "p_13.cwp", "sub/q_14.CWP", ".hidden_15.cwp",
                             ".hid/r_16.cwp", "notes.txt", "x.cwp.bak"})
        touch(dir + u'/' + q(name));
    QStringList files{q("stale entry")};
    ScanBackupFiles(dir, files);
    // Four entries, not five, shows that the scan replaces what the list held. Stopping here also
    // keeps the indexes below in range.
    ASSERT_EQ(files.size(), 4) << files.join(u' ').toStdString();
    // Within a kind the folder listing's order holds; the kinds come in this order.
    QStringList projects = files.mid(0, 2);
    // Sorted because the order of the two projects depends on the folder listing, which the test
    // must not rely on.
    projects.sort();
    EXPECT_EQ(projects, (QStringList{dir + q("/p_13.cwp"), dir + q("/sub/q_14.CWP")}));
    EXPECT_EQ(files.at(2), dir + q("/tasks_12.xtl"));
    EXPECT_EQ(files.at(3), dir + q("/a/deep/join_11.JXTL"));
}

TEST(BackupScan, MissingOrUnreadableFolderOffersNothing)
{
    const QString dir = clipwright::test::TestEnv::makeTempDir(q("locked"));
    touch(dir + q("/p_13.cwp"));
    ASSERT_EQ(::chmod(QFile::encodeName(dir).constData(), 0), 0);
    const bool locked = !QDir(dir).isReadable();
    // The scan has to run between the two chmod calls; its result is kept and judged only after
    // the owner's access is back.
    const QStringList offered = FindBackupsToRecover(true, dir);
    ::chmod(QFile::encodeName(dir).constData(), 0700);
    if (locked) { // a privileged user reads it anyway
        EXPECT_TRUE(offered.isEmpty());
    }
    EXPECT_TRUE(FindBackupsToRecover(true, dir + q("/missing")).isEmpty());
    EXPECT_TRUE(FindBackupsToRecover(true, QString()).isEmpty());
}

TEST(BackupScan, NothingIsScannedWhileAutomaticBackupIsOff)
{
    const QString dir = clipwright::test::TestEnv::makeTempDir(q("off"));
    touch(dir + q("/p_1.cwp"));
    EXPECT_TRUE(FindBackupsToRecover(false, dir).isEmpty());
    // The same folder does offer its file once the flag is on, so the empty answer above comes
    // from the flag and not from the folder.
    EXPECT_EQ(FindBackupsToRecover(true, dir), (QStringList{dir + q("/p_1.cwp")}));
}

TEST(RunningInstances, OnlyProcessesOfThisProgramCount)
{
    QProcess other;
    // A process of another program that lives long enough to be running during the scan.
    other.start(q("sleep"), {q("5")});
    ASSERT_TRUE(other.waitForStarted());
    std::vector<std::uint32_t> ids{7};
    GetRunningProcessIds(ids);
    EXPECT_EQ(ids.front(), 7u); // appended to
    EXPECT_TRUE(contains(ids, static_cast<std::uint32_t>(::getpid())));
    EXPECT_FALSE(contains(ids, static_cast<std::uint32_t>(other.processId())));
    EXPECT_FALSE(contains(ids, 0));
    other.kill();
    other.waitForFinished();
}

TEST(RunningInstances, BackupsOfRunningInstancesAreKeptBack)
{
    // The id is what GetBackupProcessId must read from the title, with 0 for none; offered tells
    // whether the file stays in the list. My_Project_501 gives 501, so an earlier underscore does
    // not end the search, and 99999999999 exceeds the 32-bit maximum of 4294967295 and gives 0.
    const struct
    {
        const char *name;
        std::uint32_t id;
        bool offered;
    } rows[] = {
        {"/b/Project_500.cwp", 500, false},      // a running instance writes it
        {"/b/My_Project_501.cwp", 501, true},    // its instance has ended
        {"/b/Clip_500x.xtl", 500, false},        // digits at the start of the tail count
        {"/b/Clip_final.jxtl", 0, true},         // no digits: always offered
        {"/b/500.cwp", 0, true},                 // a title without "_" was written by no instance
        {"/b/Clip_0.cwp", 0, true},              // id 0 never runs
        {"/b/Clip_99999999999.cwp", 0, true},    // beyond any process id
        {"/b/a_500/Clip.cwp", 0, true},          // the folder's name is no part of the title
    };
    // The 0 is listed on purpose: files without an id also read as 0 and must still not be taken
    // for those of a running instance.
    const std::vector<std::uint32_t> running{500, 0};
    QStringList files, expected;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(GetBackupProcessId(q(row.name)), row.id);
        files.append(q(row.name));
        if (row.offered)
            expected.append(q(row.name));
    }
    // Filters the list in place; the comparison below also requires the remaining files to keep
    // their order.
    FilterBackupsOfRunningInstances(files, running);
    EXPECT_EQ(files, expected);
}

TEST(RunningInstances, OwnBackupsAreNotOfferedButThoseOfEndedInstancesAre)
{
    const QString dir = clipwright::test::TestEnv::makeTempDir(q("own"));
    const QString own = dir + q("/Project_%1.cwp").arg(::getpid());
    touch(own);
    // An id no process of this program holds: a finished child's.
    QProcess ended;
    ended.start(q("true"), {});
    ASSERT_TRUE(ended.waitForFinished());
    // QProcess reports 0 once its process has ended. The title then carries 1, since a 0 would
    // count as no id and the file would be offered without any comparison.
    const QString left = dir + q("/Project_%1.cwp").arg(ended.processId() ? ended.processId() : 1);
    touch(left);
    EXPECT_EQ(FindBackupsToRecover(true, dir), (QStringList{left}));
}

} // namespace
