/*
 * Checks the conversion between a stored split task and the split settings, in both directions and
 * without running an engine. LoadSplitTask reads the kind, the value and the source paths out of a
 * timeline. FillSplitTask writes settings into a new timeline based on the stored one, and
 * MakeSplitTask builds just the task. The unit of the task's time tells which kind of split it is.
 */
#include "tasks/SplitTask.h"

#include "timeline/TimelineCodes.h"

#include <gtest/gtest.h>

using tasks::SplitSettings;

TEST(SplitTask, ASplitTaskLoadsItsKindAndValueAndIsFilledFromTheSettings)
{
    // Shared by all rows, which change only the unit and the time of its single task.
    KVN_TimeLine stored;
    stored.SetGroupCount(1);
    stored.groups[0].output = QStringLiteral("/out/a_.mp4");
    stored.groups[0].SetTaskCount(1);
    stored.groups[0].tasks[0].type = timeline::TaskType::Autosplit;
    stored.groups[0].SetTrackCount(1);
    stored.groups[0].tracks[0].SetClipCount(2);
    stored.groups[0].tracks[0].clips[0].src = QStringLiteral("/v/a.mp4");
    stored.groups[0].tracks[0].clips[1].src = QStringLiteral("/v/b.mp4");

    struct Row
    {
        int unit;
        std::int64_t value;
        int type;
        std::int64_t duration, size;
        int parts;
    };
    // Only the field of the row's kind may change; the others keep their starting values 1, 1 and
    // 3. Bytes with 4096 therefore gives 1, 4096 and 3, and a single part is raised to 2. A
    // Position unit is read as a duration.
    const Row rows[] = {
        {timeline::TimeUnit::Parts, 5, SplitSettings::IntoParts, 1, 1, 5},
        {timeline::TimeUnit::Parts, 1, SplitSettings::IntoParts, 1, 1, 2},
        {timeline::TimeUnit::Bytes, 4096, SplitSettings::BySize, 1, 4096, 3},
        {timeline::TimeUnit::Units100ns, 70'000'000, SplitSettings::ByDuration, 70'000'000, 1, 3},
        {timeline::TimeUnit::Position, 9, SplitSettings::ByDuration, 9, 1, 3},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(testing::Message() << "unit " << row.unit << " value " << row.value);
        stored.groups[0].tasks[0].timeFormat = row.unit;
        stored.groups[0].tasks[0].time = row.value;
        SplitSettings settings;
        settings.duration = settings.size = 1;
        settings.parts = 3;
        QStringList sources;
        ASSERT_TRUE(tasks::LoadSplitTask(stored, settings, sources));
        EXPECT_EQ(settings.type, row.type);
        EXPECT_EQ(settings.duration, row.duration);
        EXPECT_EQ(settings.size, row.size);
        EXPECT_EQ(settings.parts, row.parts);
        EXPECT_EQ(sources, QStringList({QStringLiteral("/v/a.mp4"), QStringLiteral("/v/b.mp4")}));
    }

    // The stored task still holds the Position unit and value 9 of the last row, so finding Parts
    // and 4 proves that the task comes from the settings. The output name and the clips come from
    // the stored timeline.
    SplitSettings settings;
    settings.type = SplitSettings::IntoParts;
    settings.parts = 4;
    KVN_TimeLine filled;
    tasks::FillSplitTask(stored, settings, filled);
    ASSERT_EQ(filled.groups.size(), 1u);
    EXPECT_EQ(filled.groups[0].output, QStringLiteral("/out/a_.mp4"));
    EXPECT_EQ(filled.groups[0].tasks[0].type, timeline::TaskType::Autosplit);
    EXPECT_EQ(filled.groups[0].tasks[0].timeFormat, timeline::TimeUnit::Parts);
    EXPECT_EQ(filled.groups[0].tasks[0].time, 4);
    EXPECT_EQ(filled.groups[0].tracks[0].clips.size(), 2u);

    // A type no editor offers, and too few parts, never reach a task.
    settings.type = 7;
    EXPECT_EQ(tasks::MakeSplitTask(settings).timeFormat, timeline::TimeUnit::Units100ns);
    settings.type = SplitSettings::IntoParts;
    settings.parts = 1;
    EXPECT_EQ(tasks::MakeSplitTask(settings).time, 2);

    // Its task isn't marked as Autosplit, so loading must refuse it.
    KVN_TimeLine trim;
    trim.SetGroupCount(1);
    trim.groups[0].SetTaskCount(1);
    QStringList sources;
    EXPECT_FALSE(tasks::LoadSplitTask(trim, settings, sources));
}
