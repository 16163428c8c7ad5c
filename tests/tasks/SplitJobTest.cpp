/*
 * Checks how a list of source files and one chosen output turn into a split job, from the name
 * first offered to handing the job to the batch. BuildFileTasks makes one timeline per source, in
 * list order, each with a single group that carries the output folder, path, mask and format.
 * Numbering lives in the masks: either each file numbers its own parts, or one counter is passed
 * from timeline to timeline, so their order matters. AddJobToBatch then offers the timelines one
 * by one to a callback that may take or refuse them.
 */
#include "tasks/SplitJob.h"

#include "timeline/TimelineCodes.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

using tasks::BuildFileTasks;
using tasks::SplitSettings;

namespace {

// The type given to a test file unless a row says otherwise; another type is used where a file has
// to differ from the first one.
constexpr int kMp4Type = 5;
constexpr int kWavType = 8;
constexpr int kMatroskaFormat = 9;

SplitFileItem item(const char *path, int type = kMp4Type)
{
    SplitFileItem i;
    i.path = QString::fromUtf8(path);
    i.fileType = type;
    return i;
}

// Builds the user's choice. The mask and its flag are set together, and without a preferences mask
// the name mask stays at its default, so the job has to work out the masks from the typed name.
SplitOutputParams chosen(const char *path, int format = 0, const char *preferencesMask = nullptr)
{
    SplitOutputParams p;
    p.outputPath = QString::fromUtf8(path);
    p.outputFormat = format;
    // The pointer decides, not the text: an empty string would still count as a mask from the
    // preferences.
    p.maskFromPreferences = preferencesMask != nullptr;
    if (preferencesMask)
        p.nameMask = QString::fromUtf8(preferencesMask);
    return p;
}

// Gathers one text field of each timeline's first group, in timeline order, so that a whole column
// is compared at once. The member pointer picks the field.
QStringList field(const tasks::SplitJob &job, QString KVN_TimeLineGroup::*member)
{
    QStringList values;
    for (const KVN_TimeLine &t : job.timelines.timelines)
        values << t.groups.at(0).*member;
    return values;
}

} // namespace

TEST(SplitJob, TheOfferedNameIsThePreviousOneTheMasksOrTheTitleWithAnUnderscore)
{
    struct Row
    {
        const char *previous;
        bool maskEnabled;
        const char *mask;
        const char *expected;
    };
    // An enabled mask wins over the previous name, and the previous name over the title.
    // "[source]_part[n:2]" on "/v/clip one.mp4" gives "clip one" + "_part" + "01". A name made by
    // a mask takes folder and extension from the source, which is why "/out/cut.mkv" leaves no
    // trace in "/v/0001.mp4".
    const Row rows[] = {
        {"", false, "", "/v/clip one_.mp4"},
        {"/out/cut.mkv", false, "", "/out/cut.mkv"},
        {"", true, "[source]_part[n:2]", "/v/clip one_part01.mp4"},
        {"/out/cut.mkv", true, "[n:4]", "/v/0001.mp4"},
        {"", true, "bad[n:4", "/v/clip one_.mp4"}, // a mask that makes no name is left out
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.expected);
        const QString name =
            tasks::DefaultSplitOutputName(QStringLiteral("/v/clip one.mp4"), QString::fromUtf8(row.previous),
                                          row.maskEnabled, QString::fromUtf8(row.mask));
        EXPECT_EQ(name, QString::fromUtf8(row.expected));
    }
}

TEST(SplitJob, CommonFolderPrefixCutsBeforeTheLastSlash)
{
    struct Row
    {
        std::vector<const char *> paths;
        const char *expected;
    };
    // Only whole folder names count as shared: "/m/clips" and "/m/clips2" begin alike, yet the
    // answer is "/m". The result has no closing slash except for the root itself, and bare file
    // names give an empty prefix.
    const Row rows[] = {
        {{"/a/x.mp4", "/b/x.mp4"}, "/"},
        {{"/m/a/x.mp4", "/m/b/x.mp4"}, "/m"},
        {{"/m/clips/x.mp4", "/m/clips2/x.mp4"}, "/m"},
        {{"/m/a/x.mp4", "/m/a/x.mp4"}, "/m/a"},
        {{"x.mp4", "y.mp4"}, ""},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.expected);
        std::vector<QString> paths;
        for (const char *p : row.paths)
            paths.push_back(QString::fromUtf8(p));
        EXPECT_EQ(tasks::CommonFolderPrefix(paths), QString::fromUtf8(row.expected));
    }
}

TEST(SplitJob, NamesMasksAndFoldersOfEachFile)
{
    struct Row
    {
        const char *name;
        std::vector<SplitFileItem> items;
        SplitOutputParams params;
        // One entry per source file, in list order, as is the format list below.
        QStringList outdirs, outputs, masks;
        std::vector<int> outTypes;
    };
    // A typed name equal to the first file's title plus "_" counts as the untouched proposal, so
    // each file is numbered under its own title: "title1_[n:4]", "title2_[n:4]". Any other name is
    // shared, and prev_increment carries the counter on so that parts do not overwrite each other.
    // Two files called x.mp4 would both make "x_" parts, so every file then goes into a sub-folder
    // named by its path below the shared folder: "/m/b/c/x.mp4" goes to "/out/b/c/". A preferences
    // mask gets the running counter unless it names the source.
    const Row rows[] = {
        {"proposed name kept",
         {item("/v/title1.mp4"), item("/w/title2.mp4")},
         chosen("/out/title1_.mp4"),
         {"/out/", "/out/"},
         {"/out/title1_.mp4", "/out/title1_.mp4"},
         {"title1_[n:4]", "title2_[n:4]"},
         {0, 0}},
        {"typed name numbers through all files",
         {item("/v/title1.mp4"), item("/v/title2.mp4"), item("/v/title3.mp4")},
         chosen("/out/cut.mp4"),
         {"/out/", "/out/", "/out/"},
         {"/out/cut.mp4", "/out/cut.mp4", "/out/cut.mp4"},
         {"cut[n:4,n_start=1]", "cut[n:4,n_start=prev_increment]", "cut[n:4,n_start=prev_increment]"},
         {0, 0, 0}},
        {"equal names get sub-folders",
         {item("/a/x.mp4"), item("/b/x.mp4")},
         chosen("/out/x_.mp4"),
         {"/out/a/", "/out/b/"},
         {"/out/x_.mp4", "/out/x_.mp4"},
         {"x_[n:4]", "x_[n:4]"},
         {0, 0}},
        {"sub-folders below the shared folder",
         {item("/m/a/x.mp4"), item("/m/b/c/x.mp4"), item("/m/b/y.mp4")},
         chosen("/out/x_.mp4"),
         {"/out/a/", "/out/b/c/", "/out/b/"},
         {"/out/x_.mp4", "/out/x_.mp4", "/out/x_.mp4"},
         {"x_[n:4]", "x_[n:4]", "y_[n:4]"},
         {0, 0, 0}},
        {"output format only for the first file's type",
         {item("/v/a.mp4"), item("/v/b.wav", kWavType), item("/v/c.mp4")},
         chosen("/out/cut.mkv", kMatroskaFormat),
         {"/out/", "/out/", "/out/"},
         {"/out/cut.mkv", "/out/cut.wav", "/out/cut.mkv"},
         {"cut[n:4,n_start=1]", "cut[n:4,n_start=prev_increment]", "cut[n:4,n_start=prev_increment]"},
         {kMatroskaFormat, 0, kMatroskaFormat}},
        {"no format keeps each file's extension",
         {item("/v/a.mp4"), item("/v/b.wav", kWavType)},
         chosen("/out/a_.mp4"),
         {"/out/", "/out/"},
         {"/out/a_.mp4", "/out/a_.wav"},
         {"a_[n:4]", "b_[n:4]"},
         {0, 0}},
        {"preferences mask with a counter",
         {item("/v/a.mp4"), item("/v/b.mp4")},
         chosen("/out/0001.mp4", 0, "[n:4]"),
         {"/out/", "/out/"},
         {"/out/0001.mp4", "/out/0001.mp4"},
         {"[n:4,n_start=1]", "[n:4,n_start=prev_increment]"},
         {0, 0}},
        {"preferences mask naming the source is kept",
         {item("/v/a.mp4"), item("/v/b.mp4")},
         chosen("/out/a_01.mp4", 0, "[source]_[n:2]"),
         {"/out/", "/out/"},
         {"/out/a_01.mp4", "/out/a_01.mp4"},
         {"[source]_[n:2]", "[source]_[n:2]"},
         {0, 0}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // The last argument would fill in the tracks' streams; it may be left empty, as here.
        const tasks::SplitJob job = BuildFileTasks(row.items, row.params, SplitSettings{}, {});
        // Fatal on a mismatch, because the loop below indexes the timelines by the number of
        // items.
        ASSERT_EQ(job.timelines.timelines.size(), row.items.size());
        // The job's folder is the chosen one even where the groups write into sub-folders of it.
        EXPECT_EQ(job.outputFolder, QStringLiteral("/out/"));
        EXPECT_EQ(field(job, &KVN_TimeLineGroup::outdir), row.outdirs);
        // The output path never gets the sub-folder; only its extension changes, to the source's
        // own when the chosen format does not apply to that file.
        EXPECT_EQ(field(job, &KVN_TimeLineGroup::output), row.outputs);
        EXPECT_EQ(field(job, &KVN_TimeLineGroup::outmask), row.masks);
        // The chosen format holds for files of the first file's type. The WAV between two MP4
        // files gets 0 and keeps ".wav", while the third file gets the format again.
        for (std::size_t i = 0; i < row.items.size(); ++i)
            EXPECT_EQ(job.timelines.timelines[i].groups[0].out_type, row.outTypes[i]) << i;
    }
}

TEST(SplitJob, EachTimelineHoldsOneSplitTaskOfTheTypeAndOneWholeFileClip)
{
    struct Row
    {
        int type;
        std::int64_t value;
        int unit;
    };
    SplitSettings settings;
    // In units of 100 ns this is 3 seconds. All three values are set at once and only the type
    // changes between rows, so the task must pick its value by type and not by which one is
    // filled.
    settings.duration = 30'000'000;
    settings.size = 1'000'000;
    settings.parts = 3;
    const Row rows[] = {
        {SplitSettings::ByDuration, 30'000'000, timeline::TimeUnit::Units100ns},
        {SplitSettings::BySize, 1'000'000, timeline::TimeUnit::Bytes},
        {SplitSettings::IntoParts, 3, timeline::TimeUnit::Parts},
    };
    std::vector<SplitFileItem> items{item("/v/a.mp3", 3)};
    // The index path comes with the item and has to reach the clip unchanged.
    items[0].indexPath = QStringLiteral("/idx/a.mpaidx");
    for (const Row &row : rows) {
        SCOPED_TRACE(row.type);
        settings.type = row.type;
        // Three different numbers, so that streams mixed up on the way would show.
        const tasks::SplitJob job = BuildFileTasks(items, chosen("/out/a_.mp3"), settings, [](KVN_TimeLineTrack &t) {
            t.video = 1;
            t.audio = 2;
            t.text = 0;
        });
        ASSERT_EQ(job.timelines.timelines.size(), 1u);
        const KVN_TimeLine &timeline = job.timelines.timelines[0];
        // The sizes are asserted before each element is used, since a missing one would be read
        // past the end.
        ASSERT_EQ(timeline.groups.size(), 1u);
        const KVN_TimeLineGroup &group = timeline.groups[0];
        ASSERT_EQ(group.tasks.size(), 1u);
        EXPECT_EQ(group.tasks[0].type, timeline::TaskType::Autosplit);
        EXPECT_EQ(group.tasks[0].time, row.value);
        EXPECT_EQ(group.tasks[0].timeFormat, row.unit);
        ASSERT_EQ(group.tracks.size(), 1u);
        const KVN_TimeLineTrack &track = group.tracks[0];
        EXPECT_EQ(track.accuracy, timeline::Accuracy::Gop);
        EXPECT_EQ(track.video, 1);
        EXPECT_EQ(track.audio, 2);
        EXPECT_EQ(track.text, 0);
        ASSERT_EQ(track.clips.size(), 1u);
        EXPECT_EQ(track.clips[0].src, QStringLiteral("/v/a.mp3"));
        EXPECT_EQ(track.clips[0].index, QStringLiteral("/idx/a.mpaidx"));
        // Start and stop are position marks here, not times, so the clip covers the whole file
        // without its length being known.
        EXPECT_EQ(track.clips[0].timeFormat, timeline::TimeUnit::Position);
        EXPECT_EQ(track.clips[0].start, timeline::Position::Begin);
        EXPECT_EQ(track.clips[0].stop, timeline::Position::End);
    }
}

TEST(SplitJob, AddToBatchOffersEveryTimelineInOrderAndDropsTheRefused)
{
    const tasks::SplitJob job = BuildFileTasks({item("/v/a.mp4"), item("/v/b.mp4"), item("/v/c.mp4")},
                                               chosen("/out/cut.mp4"), SplitSettings{}, {});
    QStringList offered;
    std::vector<std::unique_ptr<KVN_TimeLine>> kept;
    // The pointer comes by reference: the callback owns the timeline only if it moves it out.
    const int taken = tasks::AddJobToBatch(job.timelines, [&](std::unique_ptr<KVN_TimeLine> &task) {
        offered << task->groups.at(0).tracks.at(0).clips.at(0).src;
        // Refusing the middle one shows that the offering goes on afterwards and that the refused
        // one is not counted.
        if (offered.size() == 2)
            return -1;
        kept.push_back(std::move(task));
        return 1;
    });
    EXPECT_EQ(taken, 2);
    EXPECT_EQ(offered,
              QStringList({QStringLiteral("/v/a.mp4"), QStringLiteral("/v/b.mp4"), QStringLiteral("/v/c.mp4")}));
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0]->groups[0].outmask, QStringLiteral("cut[n:4,n_start=1]"));
    // This is the third file. Its mask still continues the counter, because masks are fixed when
    // the job is built and not worked out again after a refusal.
    EXPECT_EQ(kept[1]->groups[0].outmask, QStringLiteral("cut[n:4,n_start=prev_increment]"));
    EXPECT_EQ(kept[1]->groups[0].tasks[0].type, timeline::TaskType::Autosplit);
    // The job itself stays whole for the caller.
    EXPECT_EQ(job.timelines.timelines.size(), 3u);
    EXPECT_EQ(job.timelines.timelines[1].groups[0].tracks[0].clips[0].src, QStringLiteral("/v/b.mp4"));
}
