/*
 * Checks how files dropped on the task list become tasks. A file is first recognised as a list or
 * not by its name and size; a list is then read into one timeline per task, and a media file gets
 * a task of its own with an output name derived from its path. The tests write their input to
 * temporary folders, partly as raw bytes, since the older layout and the unreadable file cannot
 * come from the current writer.
 */
#include "../common/TestEnv.h"

#include "editing/TaskListFiles.h"
#include "timeline/CTimelinesXml.h"

#include "platform/base/Text.h"

#include <QFile>

#include <gtest/gtest.h>

using clipwright::test::TestEnv;

namespace {

// The file is closed, and its bytes flushed, when the local QFile goes out of scope, so the
// content is complete once the path is returned.
QString writeBytes(const QString &folder, const QString &name, const QByteArray &bytes)
{
    const QString path = folder + u'/' + name;
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

} // namespace

TEST(TaskListFiles, TaskListsAreSmallXtlFilesInAnyCase)
{
    const QString folder = TestEnv::makeTempDir();
    // The limit of 1 MiB (1'048'576 bytes) is exclusive: one byte less still counts as a list. A
    // missing file counts by its name alone, so a true result does not promise that the file can
    // be read. The whole last extension must match, which rules out "jxtl" and "xtl.mp4".
    const struct
    {
        const char *name;
        qint64 size; // -1: no file
        bool taskList;
    } rows[] = {
        {"a.XTL", 1'048'575, true}, {"b.xtl", 1'048'576, false}, {"c.xtl", -1, true},
        {"d.jxtl", 10, false},      {"e.xtl.mp4", 10, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const QString path = folder + u'/' + QString::fromLatin1(row.name);
        if (row.size >= 0)
            writeBytes(folder, QString::fromLatin1(row.name), QByteArray(row.size, 'x'));
        EXPECT_EQ(editing::IsTaskListFile(path), row.taskList);
    }
}

TEST(TaskListFiles, TrimmedGoesBeforeTheFileNamesExtension)
{
    // Only a dot in the file name starts an extension. For "/m.d/clip" the dot belongs to the
    // folder, so the suffix goes to the very end.
    const struct
    {
        const char *path;
        const char *output;
    } rows[] = {
        {"/m/clip.mp4", "/m/clip_Trimmed.mp4"},
        {"/m/a.b.clip.mkv", "/m/a.b.clip_Trimmed.mkv"},
        {"/m.d/clip", "/m.d/clip_Trimmed"},
        {"/m/clip", "/m/clip_Trimmed"},
    };
    for (const auto &row : rows)
        EXPECT_EQ(editing::TrimmedOutputName(QString::fromLatin1(row.path)), QString::fromLatin1(row.output))
            << row.path;
}

TEST(TaskListFiles, AMediaFileMakesOneWholeClipTask)
{
    KVN_TimeLine task;
    // The duration is given in seconds and stored in units of 100 ns: 2.5 becomes a stop of
    // 25'000'000.
    editing::MakeMediaFileTask(QStringLiteral("/m.d/clip"), 2.5, task);
    ASSERT_EQ(task.groupCount(), 1);
    EXPECT_EQ(task.groups[0].output, QStringLiteral("/m.d/clip_Trimmed"));
    const KVN_TimeLineTrack &track = task.groups[0].tracks.at(0);
    EXPECT_EQ(std::make_tuple(track.video, track.audio), std::make_tuple(1, 1));
    ASSERT_EQ(track.clipCount(), 1);
    EXPECT_EQ(std::make_tuple(track.clips[0].start, track.clips[0].stop, track.clips[0].src),
              std::make_tuple(std::int64_t{0}, std::int64_t{25'000'000}, QStringLiteral("/m.d/clip")));
    // Stops the test here if one of these is null, because the next two lines dereference them.
    ASSERT_TRUE(task.view && task.view->timelineFiles && task.view->mediaLibrary);
    EXPECT_EQ(task.view->timelineFiles->entries.at(0).src, QStringLiteral("/m.d/clip"));
    EXPECT_EQ(task.view->mediaLibrary->entries.at(0).src, QStringLiteral("/m.d/clip"));
}

TEST(TaskListFiles, DroppedListsGiveOneTaskPerTimelineOrOlderGroup)
{
    const QString folder = TestEnv::makeTempDir();
    KVN_TimeLines root;
    root.SetCount(2);
    for (int i = 0; i < 2; ++i) {
        root.timelines[i].SetGroupCount(1);
        root.timelines[i].groups[0].output = QStringLiteral("/out/%1.mp4").arg(i);
    }
    CTimelinesXml writer;
    ASSERT_EQ(writer.Save(folder + QStringLiteral("/current.xtl"), root, nullptr, true), S_OK);
    // In the older layout the timeline element is the root and its groups are separate tasks, so
    // this file gives two tasks where the current layout gives one per timeline.
    writeBytes(folder, QStringLiteral("older.xtl"),
               platform::toUtf16Le(QStringLiteral("<timeline><group name=\"/a.avi\"/><group name=\"/b.avi\"/>"
                                                  "</timeline>"),
                                   true));
    writeBytes(folder, QStringLiteral("neither.xtl"), "plain text");

    // The same vector goes to the three calls and results are appended: two timelines, then two
    // groups, then nothing from the plain text. That makes four, with the older file's second
    // group at index 3.
    std::vector<KVN_TimeLine> tasks;
    EXPECT_TRUE(editing::ReadDroppedTaskList(folder + QStringLiteral("/current.xtl"), tasks));
    EXPECT_TRUE(editing::ReadDroppedTaskList(folder + QStringLiteral("/older.xtl"), tasks));
    EXPECT_FALSE(editing::ReadDroppedTaskList(folder + QStringLiteral("/neither.xtl"), tasks));
    ASSERT_EQ(tasks.size(), 4u);
    EXPECT_EQ(tasks[1].groups.at(0).output, QStringLiteral("/out/1.mp4"));
    EXPECT_EQ(tasks[3].groupCount(), 1);
    EXPECT_EQ(tasks[3].groups[0].output, QStringLiteral("/b.avi"));
}
