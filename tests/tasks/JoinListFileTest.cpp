/*
 * Checks that a join list survives being written to disk and read back, and that unusable files
 * are refused. A timeline built by hand goes through WriteJoinListFile and ReadJoinListFile, and
 * what comes back is just the output path and the sources of its first group. The same text can be
 * written to a memory buffer, which lets two states of a list be compared. Further tests feed the
 * reader hand-made files, and the last one checks the name given to a backup list.
 */
#include "tasks/JoinListFile.h"

#include "platform/base/Text.h"

#include "common/TestEnv.h"
#include "common/TestFiles.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <unistd.h>

using clipwright::test::TestEnv;

TEST(JoinListFile, ListFileKeepsTheClipOrderAndTheOutput)
{
    const QString dir = TestEnv::makeTempDir(QStringLiteral("jxtl"));
    // The joined files, then a group of the first file's side file.
    KVN_TimeLine timeline;
    timeline.SetGroupCount(2);
    timeline.groups[0].output = dir + QStringLiteral("/out.mp4");
    timeline.groups[0].SetTrackCount(1);
    // These names are in the reverse of sorted order, with or without regard to case, so a sort
    // while writing or reading would show.
    for (const char *name : {"/z.mp4", "/b.mp4", "/A.mp4"}) {
        KVN_TimeLineClip clip;
        clip.src = dir + QString::fromLatin1(name);
        timeline.groups[0].tracks[0].clips.push_back(clip);
    }
    timeline.groups[1].output = dir + QStringLiteral("/out.srt");
    timeline.groups[1].SetTrackCount(1);
    timeline.groups[1].tracks[0].SetClipCount(1);
    timeline.groups[1].tracks[0].clips[0].src = dir + QStringLiteral("/z.srt");
    const QString path = dir + QStringLiteral("/list.jxtl");
    ASSERT_TRUE(tasks::WriteJoinListFile(timeline, path));
    const QByteArray bytes = clipwright::test::readFile(path);
    ASSERT_GE(bytes.size(), 2);
    // FF FE is the byte order mark of little-endian UTF-16.
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xFFu);
    EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 0xFEu);

    // Two buffers can only tell whether a list has changed if equal timelines give equal text, so
    // nothing that varies from one write to the next may enter it.
    CXmlTextBuffer buffer;
    ASSERT_TRUE(tasks::WriteJoinListBuffer(timeline, buffer));
    CXmlTextBuffer again;
    ASSERT_TRUE(tasks::WriteJoinListBuffer(timeline, again));
    EXPECT_TRUE(buffer == again) << "an unchanged list writes the same text";

    tasks::JoinListContent content;
    ASSERT_TRUE(tasks::ReadJoinListFile(path, content));
    EXPECT_EQ(content.output, dir + QStringLiteral("/out.mp4"));
    EXPECT_EQ(content.sources, (QStringList{dir + QStringLiteral("/z.mp4"), dir + QStringLiteral("/b.mp4"),
                                            dir + QStringLiteral("/A.mp4")}))
        << "group 0 only, in the saved order";
}

// The older format has a single timeline element as its root, without the versioned timelines
// element around it that the broken samples below use.
TEST(JoinListFile, OlderFormatLoadsAndBrokenFilesAreRefused)
{
    const QString dir = TestEnv::makeTempDir(QStringLiteral("jxtl"));
    const QString legacy = dir + QStringLiteral("/old.jxtl");
    clipwright::test::writeFile(
        legacy, platform::toUtf16Le(QStringLiteral("<timeline><group name=\"/o/old.avi\"><track>"
                                                   "<clip timeFormat=\"position\" start=\"begin\" stop=\"end\" "
                                                   "src=\"/m/2.avi\"/>"
                                                   "<clip timeFormat=\"position\" start=\"begin\" stop=\"end\" "
                                                   "src=\"/m/1.avi\"/>"
                                                   "</track></group></timeline>"),
                                    true));
    tasks::JoinListContent content;
    ASSERT_TRUE(tasks::ReadJoinListFile(legacy, content));
    EXPECT_EQ(content.output, u"/o/old.avi");
    EXPECT_EQ(content.sources, (QStringList{QStringLiteral("/m/2.avi"), QStringLiteral("/m/1.avi")}));

    // The samples fail at different depths: no bytes, no markup, markup cut off inside a tag, and
    // well-formed markup whose timeline has no group.
    const struct
    {
        const char *name;
        QByteArray bytes;
    } kBroken[] = {
        {"empty.jxtl", QByteArray()},
        {"text.jxtl", "not a list"},
        {"cut.jxtl", platform::toUtf16Le(QStringLiteral("<timelines version=\"2\"><timeline><group"), true)},
        {"nogroup.jxtl", platform::toUtf16Le(QStringLiteral("<timelines version=\"2\"><timeline/></timelines>"), true)},
    };
    for (const auto &b : kBroken) {
        const QString path = dir + u'/' + QString::fromLatin1(b.name);
        clipwright::test::writeFile(path, b.bytes);
        // Filled beforehand to show that a refused file leaves the caller's output path as it was.
        tasks::JoinListContent untouched{QStringLiteral("/keep"), {QStringLiteral("/keep.mp4")}};
        EXPECT_FALSE(tasks::ReadJoinListFile(path, untouched)) << b.name;
        EXPECT_EQ(untouched.output, u"/keep") << b.name;
    }
    tasks::JoinListContent missing;
    EXPECT_FALSE(tasks::ReadJoinListFile(dir + QStringLiteral("/missing.jxtl"), missing));
}

// The folder and extension are dropped and the process id is added, so process 4321 turns
// /lists/MyList.jxtl into MyList_4321.jxtl. A list without a name uses Last_Project. Two programs
// running at once therefore get different names for the same list.
TEST(JoinListFile, BackupNameIsTheListsNameMadePerProcess)
{
    const QString pid = QString::number(::getpid());
    EXPECT_EQ(tasks::JoinBackupName(QString()), QStringLiteral("Last_Project_") + pid + QStringLiteral(".jxtl"));
    EXPECT_EQ(tasks::JoinBackupName(QStringLiteral("/lists/MyList.jxtl")),
              QStringLiteral("MyList_") + pid + QStringLiteral(".jxtl"));
}
