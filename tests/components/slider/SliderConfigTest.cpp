/*
 * Checks the configuration interface that a SliderModel hands out for its current source: frame
 * and key-frame steps, the duration, the last key frame and lists of frame starts. A test sets a
 * source, for a project after loading its timeline, takes the interface from GetConfig and queries
 * it through a Variant that carries the question in and the answer out. Key-frame lists are mostly
 * compared with the packets ffprobe reports, so that program must be runnable. An option set
 * through SetValue holds for later queries, and setting a new source retires an interface taken
 * before. Times are in 100-ns units.
 */
#include "components/editengine/IndexTask.h"
#include "mediaindex/MediaIndex.h"
#include "components/slider/FrameIndexSet.h"
#include "components/slider/SliderModel.h"

#include "OneTrackTimeline.h"

#include "../../common/TestEnv.h"
#include "common/TimeUnits.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

using clipwright::test::TestEnv;
using platform::Variant;
using slider::SliderModel;
namespace Config = slider::Config;

namespace {

using clipwright::test::kFrame;
using clipwright::test::kSecond;

// Returns whatever GetConfig gives, which is null for a source without usable video.
// SetSourceDescription is expected to succeed even for such a source, so callers must test the
// pointer before using it.
platform::ComPtr<platform::graph::IModuleConfig> configFor(SliderModel &model, const QString &path, int type)
{
    SliderSourceDescription source;
    source.sourcePath = path;
    source.fileType = type;
    EXPECT_EQ(model.SetSourceDescription(&source), S_OK);
    return model.GetConfig();
}

// One Variant serves as question and answer: it goes in holding `in` and GetValue overwrites it.
// On failure `out` keeps its old value, so a caller that ignores the result would read a stale
// time.
bool ask(platform::graph::IModuleConfig *config, const GUID &parameter, std::int64_t in, std::int64_t &out)
{
    Variant value(in);
    if (FAILED(config->GetValue(&parameter, &value)))
        return false;
    out = value.toInt64();
    return true;
}

// Walks the whole list by feeding each answer back in as the next question until NextKeyFrame
// fails after the last key. Keys at frames 0, 12 and 24 are found by asking from -1, frame 0 and
// frame 12; asking from frame 24 then fails. Snapping is left switched on in the configuration.
std::vector<std::int64_t> allKeyFrames(platform::graph::IModuleConfig *config)
{
    const Variant on(std::int32_t{1});
    EXPECT_EQ(config->SetValue(&Config::KeyFrameSnapping, &on), S_OK);
    std::vector<std::int64_t> keys;
    // The step is strictly forward, so asking from 0 would miss a key frame at 0.
    std::int64_t t = -1;
    std::int64_t next = 0;
    // The cap ends the loop if the answers never stop, for instance when the same time keeps
    // coming back.
    while (keys.size() < 1000 && ask(config, Config::NextKeyFrame, t, next)) {
        keys.push_back(next);
        t = next;
    }
    return keys;
}

// Key-frame times of the first video stream as ffprobe lists its packets, from the file's start.
std::vector<std::int64_t> probeKeyFrames(const QString &path)
{
    // A packet prints as three fields, pts, dts and flags, while the container's start time prints
    // alone on its line. The field count tells them apart below.
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                 QStringLiteral("format=start_time:packet=pts_time,dts_time,flags"), QStringLiteral("-select_streams"),
                 QStringLiteral("v:0"), QStringLiteral("-of"), QStringLiteral("csv=p=0"), path});
    EXPECT_TRUE(probe.waitForFinished(30000));
    const QStringList lines = QString::fromUtf8(probe.readAllStandardOutput()).split(QLatin1Char('\n'));
    std::vector<double> keys;
    double start = 0.0;
    for (const QString &line : lines) {
        const QStringList fields = line.trimmed().split(QLatin1Char(','));
        // A start below zero counts as zero, so the keys are then not shifted. The text after the
        // last line break gives one empty field and is skipped.
        if (fields.size() == 1 && !fields[0].isEmpty())
            start = std::max(0.0, fields[0].toDouble());
        if (fields.size() >= 3 && fields[2].contains(QLatin1Char('K'))) {
            // A packet without a presentation time falls back to its decode time.
            const QString t = fields[0] != QLatin1String("N/A") ? fields[0] : fields[1];
            keys.push_back(t.toDouble());
        }
    }
    // The start is subtracted only now because its line may come after the packets. With a start
    // of 1.4 s, a key at 1.88 s becomes 0.48 s, or 4,800,000 units.
    std::vector<std::int64_t> times;
    for (const double k : keys)
        times.push_back(std::llround((k - start) * kSecond));
    // Packets come in file order, which need not be the order of their times, while allKeyFrames
    // collects rising times.
    std::sort(times.begin(), times.end());
    return times;
}

// Allows 20 units, which is 2 microseconds, because ffprobe prints its times as rounded decimals.
// The size check comes first and leaves the function on a mismatch, so the loop can index both
// lists.
void expectNear(const std::vector<std::int64_t> &got, const std::vector<std::int64_t> &want)
{
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(static_cast<double>(got[i]), static_cast<double>(want[i]), 20.0) << "key " << i;
}

} // namespace

// For each container, the list walked with NextKeyFrame must agree with ffprobe's, and
// LastKeyFrame must name the final entry of that same walk.
TEST(SliderConfig, KeyFramesMatchTheProbesInEveryContainer)
{
    // The second string is the file type number for the source description. It goes with the
    // container, not the codecs: H.264 with AAC appears here under 12, 11, 5 and 14.
    const char *files[][2] = {{"mp4_h264_aac.mp4", "12"},  {"mkv_h264_aac.mkv", "11"},     {"ts_h264_aac.ts", "5"},
                              {"mpeg2_ps.vob", "4"},       {"avi_mpeg4_mp3.avi", "1"},     {"webm_vp8_vorbis.webm", "11"},
                              {"flv_h264_aac.flv", "14"},  {"ts_h264_aac_long.ts", "5"}};
    for (const auto &file : files) {
        SCOPED_TRACE(file[0]);
        const QString path = TestEnv::fixture(QString::fromLatin1(file[0]));
        SliderModel model;
        // Queries right after the source is set run ahead of the scan; the complete list must agree.
        const auto config = configFor(model, path, QString::fromLatin1(file[1]).toInt());
        ASSERT_TRUE(config);
        // With an index file that lists every frame, the index answers.
        if (QString::fromLatin1(file[0]).endsWith(QLatin1String(".vob"))) {
            // The index is filled by scanning the media itself, so its key frames must agree with
            // ffprobe's too.
            mediaindex::MediaIndexFile index;
            QString errorText;
            ASSERT_EQ(editengine::scanMediaIndex(path, index, {}, {}, errorText), S_OK);
            const QString indexPath = TestEnv::makeTempDir() + QStringLiteral("/ps.mlmix");
            ASSERT_EQ(mediaindex::write(indexPath, index, errorText), S_OK);
            // A second model takes the index, so `config`, made without one, still covers the same
            // file below.
            SliderModel indexed;
            SliderSourceDescription source;
            source.sourcePath = path;
            source.fileType = 4;
            source.indexPath = indexPath;
            ASSERT_EQ(indexed.SetSourceDescription(&source), S_OK);
            const auto fromIndex = indexed.GetConfig();
            ASSERT_TRUE(fromIndex);
            expectNear(allKeyFrames(fromIndex.get()), probeKeyFrames(path));
        }
        const std::vector<std::int64_t> early = allKeyFrames(config.get());
        expectNear(early, probeKeyFrames(path));
        std::int64_t last = 0;
        ASSERT_TRUE(ask(config.get(), Config::LastKeyFrame, 0, last));
        EXPECT_EQ(last, early.back());
    }
}

// The clip runs at 25 frames a second and has 50 frames, numbered 0 to 49, with key frames at 12,
// 24 and 48 among others.
TEST(SliderConfig, FrameStepsNearestKeysAndFrameStarts)
{
    SliderModel model;
    const auto config = configFor(model, TestEnv::fixture(QStringLiteral("mp4_h264_aac.mp4")), 12);
    ASSERT_TRUE(config);
    const Variant off(std::int32_t{0});
    const Variant on(std::int32_t{1});
    struct Row
    {
        bool snapping;
        const GUID *parameter;
        std::int64_t in;
        std::int64_t out; // -1: fails
    };
    // Steps are strict in both directions: from frame 10 exactly, the previous is 9, but from 5
    // units later it is 10. A tie for the nearest goes to the earlier frame, so 10.5 gives 10.
    // With snapping, 17 goes back to 12 (5 frames away against 7) and 19 goes on to 24. Frame 49
    // follows 48 but is no key frame, so the last row fails.
    const Row rows[] = {
        {false, &Config::NextKeyFrame, 0, kFrame},
        {false, &Config::NextKeyFrame, 10 * kFrame + 5, 11 * kFrame},
        {false, &Config::PreviousKeyFrame, 10 * kFrame, 9 * kFrame},
        {false, &Config::PreviousKeyFrame, 10 * kFrame + 5, 10 * kFrame},
        {false, &Config::NearestKeyFrame, 10 * kFrame + kFrame / 2, 10 * kFrame},
        {false, &Config::PreviousKeyFrame, 0, -1},
        {false, &Config::NextKeyFrame, 49 * kFrame, -1},
        {true, &Config::NextKeyFrame, 12 * kFrame, 24 * kFrame},
        {true, &Config::NextKeyFrame, 13 * kFrame, 24 * kFrame},
        {true, &Config::PreviousKeyFrame, 24 * kFrame, 12 * kFrame},
        {true, &Config::PreviousKeyFrame, 25 * kFrame, 24 * kFrame},
        {true, &Config::NearestKeyFrame, 17 * kFrame, 12 * kFrame},
        {true, &Config::NearestKeyFrame, 19 * kFrame, 24 * kFrame},
        {true, &Config::NextKeyFrame, 48 * kFrame, -1},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.in);
        SCOPED_TRACE(row.snapping ? "snapping" : "frames");
        ASSERT_EQ(config->SetValue(&Config::KeyFrameSnapping, row.snapping ? &on : &off), S_OK);
        // Each row gets its own Variant, so the failure branch can see that the question was left
        // in place.
        Variant value(row.in);
        const HRESULT hr = config->GetValue(row.parameter, &value);
        if (row.out < 0) {
            EXPECT_TRUE(FAILED(hr));
            EXPECT_EQ(value.toInt64(), row.in); // untouched
        } else {
            EXPECT_EQ(hr, S_OK);
            EXPECT_EQ(value.toInt64(), row.out);
        }
    }

    for (const std::int64_t second : {std::int64_t{0}, kSecond}) {
        SliderTimeRange range;
        range.start = second;
        range.end = second + kSecond;
        // The leftover entries show that the answer replaces the list instead of adding to it: 25
        // entries must come back, not 28.
        range.times = {1, 2, 3};
        Variant ref(platform::ByteRef{sizeof range, &range});
        ASSERT_EQ(config->GetValue(&Config::FrameStarts, &ref), S_OK);
        // The end is exclusive. From 0 to 1 s the last start is frame 24 at 0.96 s, and the frame
        // at exactly 1 s belongs to the next range.
        ASSERT_EQ(range.times.size(), 25u);
        EXPECT_EQ(range.times.front(), second);
        EXPECT_EQ(range.times.back(), second + 24 * kFrame);
    }
    // FrameStarts works on a record passed as raw bytes, so a reference whose size does not fit
    // SliderTimeRange is refused.
    std::uint64_t small = 0;
    Variant wrong(platform::ByteRef{sizeof small, &small});
    EXPECT_EQ(config->GetValue(&Config::FrameStarts, &wrong), E_INVALIDARG);

    std::int64_t duration = 0;
    ASSERT_TRUE(ask(config.get(), Config::Duration, 0, duration));
    EXPECT_NEAR(static_cast<double>(duration), 2.0 * kSecond, static_cast<double>(kFrame));

    // A reload retires the interface held before it.
    (void)configFor(model, TestEnv::fixture(QStringLiteral("mp4_h264_aac.mp4")), 12);
    // `config` still holds its reference, so the object can be called, but it answers reads and
    // writes with E_UNEXPECTED and leaves the Variant as it was.
    Variant value(std::int64_t{0});
    EXPECT_EQ(config->GetValue(&Config::NextKeyFrame, &value), E_UNEXPECTED);
    EXPECT_EQ(config->SetValue(&Config::KeyFrameSnapping, &on), E_UNEXPECTED);
    EXPECT_EQ(value.toInt64(), 0);
}

// Field steps halve the frame step, and only for interlaced video: two fields share one 40 ms
// frame, so the steps go 0, 20 ms, 40 ms.
TEST(SliderConfig, FieldCodedVideoStepsByFieldWhenAsked)
{
    SliderModel model;
    const auto config = configFor(model, TestEnv::fixture(QStringLiteral("mp4_h264_interlaced.mp4")), 12);
    ASSERT_TRUE(config);
    std::int64_t next = 0;
    // Until the option is set the step is a whole frame, although the video is interlaced.
    ASSERT_TRUE(ask(config.get(), Config::NextKeyFrame, 0, next));
    EXPECT_EQ(next, kFrame);
    const Variant on(std::int32_t{1});
    ASSERT_EQ(config->SetValue(&Config::InterlacedFieldSteps, &on), S_OK);
    ASSERT_TRUE(ask(config.get(), Config::NextKeyFrame, 0, next));
    EXPECT_EQ(next, kFrame / 2);
    ASSERT_TRUE(ask(config.get(), Config::NextKeyFrame, kFrame / 2, next));
    EXPECT_EQ(next, kFrame);

    // Progressive video ignores the option.
    SliderModel progressive;
    const auto other = configFor(progressive, TestEnv::fixture(QStringLiteral("mp4_h264_aac.mp4")), 12);
    ASSERT_EQ(other->SetValue(&Config::InterlacedFieldSteps, &on), S_OK);
    ASSERT_TRUE(ask(other.get(), Config::NextKeyFrame, 0, next));
    EXPECT_EQ(next, kFrame);
}

// Lays two one-second clips end to end: 0.5 to 1.5 s of the first file fills 0 to 1 s of the
// timeline, and the first second of the second file fills 1 to 2 s.
TEST(SliderConfig, ProjectsOffsetEachFileByTheClipsBeforeIt)
{
    const std::vector<KVN_TimeLineClip> clips = {
        slidertest::clipOf(TestEnv::fixture(QStringLiteral("rec_CAM1_0001.mp4")), kSecond / 2, 3 * kSecond / 2),
        slidertest::clipOf(TestEnv::fixture(QStringLiteral("rec_CAM2_0001.mp4")), 0, kSecond)};
    const QString text = slidertest::oneTrackTimeline(clips);
    ASSERT_FALSE(text.isEmpty());

    SliderModel model;
    // The clips come from this text. The project path set next only names the source, since the
    // test writes no file there.
    ASSERT_EQ(model.LoadTimelineXml(text, false), S_OK);
    const auto config = configFor(model, QStringLiteral("/tmp/project.cwp"), 20);
    ASSERT_TRUE(config);
    // Each file's key frames inside its clip, moved to where the clip lies on the timeline.
    std::vector<std::int64_t> expected;
    // A key at 1 s in the first file moves back by the clip's start to 0.5 s, and one at 0.48 s in
    // the second moves on by the first clip's length to 1.48 s. A key at or past its clip's stop
    // is left out.
    for (const std::int64_t k : probeKeyFrames(clips[0].src)) {
        if (k >= kSecond / 2 && k < 3 * kSecond / 2)
            expected.push_back(k - kSecond / 2);
    }
    for (const std::int64_t k : probeKeyFrames(clips[1].src)) {
        if (k < kSecond)
            expected.push_back(k + kSecond);
    }
    expectNear(allKeyFrames(config.get()), expected);
    std::int64_t value = 0;
    ASSERT_TRUE(ask(config.get(), Config::Duration, 0, value));
    EXPECT_EQ(value, 2 * kSecond);
    ASSERT_TRUE(ask(config.get(), Config::LastKeyFrame, 0, value));
    EXPECT_EQ(value, expected.back());
    SliderTimeRange range;
    // The range, 0.92 to 1.08 s, spans the join so that both clips contribute: 0.94 and 0.98 s
    // from the first, 1.00 and 1.04 s from the second. The frame at 1.08 s is the excluded end.
    range.start = kSecond - 2 * kFrame;
    range.end = kSecond + 2 * kFrame;
    Variant ref(platform::ByteRef{sizeof range, &range});
    ASSERT_EQ(config->GetValue(&Config::FrameStarts, &ref), S_OK);
    // The first clip starts half a second in: its frames lie at odd multiples of 20 ms.
    EXPECT_EQ(range.times, (std::vector<std::int64_t>{kSecond - 3 * kFrame / 2, kSecond - kFrame / 2, kSecond,
                                                      kSecond + kFrame}));
}

// Sources that cannot give a video timeline are still accepted by SetSourceDescription; they show
// up only as a null result from GetConfig.
TEST(SliderConfig, NoConfigurationWithoutSourceOrVideo)
{
    const QString dir = TestEnv::makeTempDir();
    QByteArray noise(30000, '\0');
    // The fixed seed gives the same bytes in each run, so a failure can be repeated. The 32-bit
    // product wraps, which is well defined for unsigned types.
    std::uint32_t seed = 99;
    for (char &c : noise) {
        seed = seed * 1103515245u + 12345u;
        c = static_cast<char>(seed >> 16);
    }
    // `f` closes its file when it goes out of scope, so the data is written out before a caller
    // uses the returned name.
    auto write = [&](const QString &name, const QByteArray &data) {
        QFile f(dir + QLatin1Char('/') + name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
        return f.fileName();
    };
    QFile good(TestEnv::fixture(QStringLiteral("mp4_h264_aac.mp4")));
    ASSERT_TRUE(good.open(QIODevice::ReadOnly));

    SliderModel model;
    EXPECT_FALSE(model.GetConfig());
    EXPECT_FALSE(configFor(model, TestEnv::fixture(QStringLiteral("audio_pcm.wav")), 9));
    EXPECT_FALSE(configFor(model, dir + QStringLiteral("/missing.mp4"), 12));
    EXPECT_FALSE(configFor(model, write(QStringLiteral("random.mp4"), noise), 12));
    EXPECT_FALSE(configFor(model, write(QStringLiteral("truncated.mp4"), good.read(2000)), 12));

    // A damaged index file is passed over: the packet scan answers.
    SliderSourceDescription source;
    source.sourcePath = TestEnv::fixture(QStringLiteral("mp4_h264_aac.mp4"));
    source.fileType = 12;
    source.indexPath = write(QStringLiteral("damaged.mlmix"), noise.left(700));
    ASSERT_EQ(model.SetSourceDescription(&source), S_OK);
    const auto config = model.GetConfig();
    ASSERT_TRUE(config);
    expectNear(allKeyFrames(config.get()), probeKeyFrames(source.sourcePath));
    // A null description takes the source away, so the model that had a configuration a moment ago
    // gives none.
    ASSERT_EQ(model.SetSourceDescription(nullptr), S_OK);
    EXPECT_FALSE(model.GetConfig());
}

// Index files whose frame times lie at the end of their type (the index states them; the media
// still matches it) in the second clip of a project: frame steps answer without overflowing.
TEST(SliderConfig, IndexedFrameTimesAtTheEndOfTheirTypeStepWithoutOverflow)
{
    // About 9.22e18. Moving a time this close to the limit by even one second overflows.
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    // More than half of kMax, so a clip placed here passes the limit when half of kMax is added:
    // 5.0e18 + 4.6e18 is about 9.6e18. The second row therefore expects the answer to be held at
    // kMax.
    constexpr std::int64_t kHuge = 5'000'000'000'000'000'000;
    const struct
    {
        const char *name;
        std::int64_t firstClipStop;
        const char *secondFile;
        std::vector<mediaindex::SeekEntry> entries;
        bool fieldSteps;
        std::int64_t from;
        // False means that the query must fail; `next` is then not compared.
        bool answers;
        std::int64_t next;
    } rows[] = {
        // The file's first frame, which the clip's start shows, lies past the timeline.
        {"a first frame at the latest time",
         kSecond,
         "mp4_h264_aac.mp4",
         {{kMax - 10, kMax - 10, 0, true}, {kMax - 5, kMax - 5, 0, false}},
         false,
         kSecond,
         false,
         0},
        // The second field of the clip's frame starts halfway to a next frame past the latest time.
        {"a next frame at the latest time, stepping by field",
         kHuge,
         "mp4_h264_interlaced.mp4",
         {{0, 0, 0, true}, {kMax, kMax, 0, false}},
         true,
         kHuge,
         true,
         kMax},
    };
    const QString dir = TestEnv::makeTempDir(QStringLiteral("extreme"));
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const QString second = TestEnv::fixture(QString::fromLatin1(row.secondFile));
        mediaindex::MediaIndexFile index;
        // The identity is taken from the real file, so the index counts as belonging to it
        // although the frame times are made up.
        ASSERT_EQ(mediaindex::identify(second, index.media), S_OK);
        mediaindex::StreamIndex &video = index.streams.emplace_back();
        video.type = QString::fromUtf16(mediaindex::kVideoIndexType);
        video.entries = row.entries;
        const QString indexPath = dir + QLatin1Char('/') + QString::fromLatin1(row.secondFile) + QStringLiteral(".mlmix");
        QString errorText;
        ASSERT_EQ(mediaindex::write(indexPath, index, errorText), S_OK) << errorText.toStdString();

        std::vector<KVN_TimeLineClip> clips = {
            slidertest::clipOf(TestEnv::fixture(QStringLiteral("mp4_h264_aac.mp4")), 0, row.firstClipStop),
            slidertest::clipOf(second, 0, kSecond)};
        // In a project the index path travels with the clip, not with the source description.
        clips[1].index = indexPath;
        const QString text = slidertest::oneTrackTimeline(std::move(clips));
        ASSERT_FALSE(text.isEmpty());
        SliderModel model;
        ASSERT_EQ(model.LoadTimelineXml(text, false), S_OK);
        const auto config = configFor(model, QStringLiteral("/tmp/project.cwp"), 20);
        ASSERT_TRUE(config);
        // The option is written in both rows; 0 keeps the steps at whole frames.
        const Variant on(std::int32_t{row.fieldSteps ? 1 : 0});
        ASSERT_EQ(config->SetValue(&Config::InterlacedFieldSteps, &on), S_OK);
        std::int64_t next = 0;
        ASSERT_EQ(ask(config.get(), Config::NextKeyFrame, row.from, next), row.answers);
        if (row.answers) {
            EXPECT_EQ(next, row.next);
        }
    }
}

// Windows Media files as other muxers write them: one whose header states the start of its last
// object as its length, and one whose video is stamped 1000 hours after its sound. Opened as the
// edited file, the timeline reaches the end of the last of their 250 pictures.
TEST(SliderConfig, WindowsMediaLengthCoversTheLastPicture)
{
    for (const char *name : {"wmv_wmv2_wmav2_header_short.wmv", "wmv_far_video.wmv"}) {
        SCOPED_TRACE(name);
        SliderModel model;
        const auto config = configFor(model, TestEnv::fixture(QString::fromLatin1(name)), 2);
        ASSERT_TRUE(config);
        std::int64_t length = 0;
        ASSERT_TRUE(ask(config.get(), Config::Duration, 0, length));
        // 250 pictures of 40 ms make 10 s. Exact equality rules out a length that stops where the
        // last picture starts, at 9.96 s, as well as one that counts the 1000-hour gap.
        EXPECT_EQ(length, 250 * kFrame);
    }
}
