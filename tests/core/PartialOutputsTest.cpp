#include "core/PartialOutputs.h"

#include "common/Spawn.h"
#include "common/TestEnv.h"
#include "common/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using clipwright::test::endedProcessId;
using clipwright::test::Spawn;
using clipwright::test::TestEnv;
using clipwright::test::writeFile;

TEST(PartialOutputs, TheNameTellsTheProcessThatWritesIt)
{
    EXPECT_EQ(partialOutputPath(QStringLiteral("/out"), 4321, 0xab),
              QStringLiteral("/out/.clipwright-4321-000000ab.part"));
    const struct
    {
        const char *name;
        std::uint32_t writer;
    } cases[] = {
        {"/out/.clipwright-4321-000000ab.part", 4321},
        {".clipwright-1-deadbeef.part", 1},
        {".clipwright-0000abcd.part", 0}, // the older form names no process
        {".clipwright-0-deadbeef.part", 0},
        {".clipwright-4321-DEADBEEF.part", 0},
        {".clipwright-4321-deadbeef.part.mp4", 0},
        {".clipwright-99999999999-deadbeef.part", 0},
        {"clip.mp4", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(partialOutputWriter(QString::fromLatin1(c.name)), c.writer) << c.name;
}

// Only the partial files of runs that ended, which nobody holds, go: never one of a process that
// exists (this one, another program), one a writer still locks, one of the older form, a link, a
// file below the folder or any other file.
TEST(PartialOutputs, OnlyFilesOfEndedRunsThatNobodyHoldsAreRemoved)
{
    const std::uint32_t ended = endedProcessId();
    const Spawn running("sleep", {QStringLiteral("600")}); // killed at the end
    ASSERT_NE(ended, 0u);
    ASSERT_NE(running.id(), 0);
    const QString dir = TestEnv::makeTempDir();
    const auto self = static_cast<std::uint32_t>(::getpid());
    const QString crashed = partialOutputPath(dir, ended, 1);
    const QString held = partialOutputPath(dir, ended, 2);
    const QString link = partialOutputPath(dir, ended, 3);
    const QString ours = partialOutputPath(dir, self, 4);
    const QString other = partialOutputPath(dir, static_cast<std::uint32_t>(running.id()), 5);
    const QString older = dir + QStringLiteral("/.clipwright-0000abcd.part");
    const QString output = dir + QStringLiteral("/clip.mp4");
    ASSERT_TRUE(QDir(dir).mkdir(QStringLiteral("sub")));
    const QString below = partialOutputPath(dir + QStringLiteral("/sub"), ended, 6);
    for (const QString &path : {crashed, held, ours, other, older, output, below})
        writeFile(path, QByteArrayLiteral("partial"));
    ASSERT_TRUE(QFile::link(output, link));

    // A writer elsewhere holds its lock.
    const int holder = ::open(QFile::encodeName(held).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(removeAbandonedPartialOutputs(dir), 1);
    EXPECT_FALSE(QFileInfo::exists(crashed));
    for (const QString &path : {held, ours, other, older, output, below})
        EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    // Let go, it goes the next time.
    ::close(holder);
    EXPECT_EQ(removeAbandonedPartialOutputs(dir), 1);
    EXPECT_FALSE(QFileInfo::exists(held));
    EXPECT_EQ(removeAbandonedPartialOutputs(dir + QStringLiteral("/missing")), 0);
}
