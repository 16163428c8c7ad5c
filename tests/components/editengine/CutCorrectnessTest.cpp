#include "MediaCheck.h"

#include "components/editengine/CEditEngineControl.h"

#include "common/TestEnv.h"
#include "common/TimeUnits.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>
#include <thread>

using namespace editengine;
using clipwright::test::TestEnv;
using enginetest::Decoded;
using enginetest::Recorder;
using platform::ComPtr;
using platform::Variant;

namespace {

using clipwright::test::kFrame;
using clipwright::test::kMs;
constexpr std::int64_t kHour = 3600 * 1000 * kMs;

// Source frame index of each output frame, by picture; -1 for a picture the source never shows.
std::vector<int> matchFrames(const Decoded &source, const Decoded &output)
{
    std::map<std::uint64_t, int> index;
    for (int i = static_cast<int>(source.frames.size()) - 1; i >= 0; --i)
        index[source.frames[i].hash] = i;
    std::vector<int> out;
    for (const enginetest::Frame &f : output.frames) {
        const auto it = index.find(f.hash);
        out.push_back(it == index.end() ? -1 : it->second);
    }
    return out;
}

// The time between pictures of a source of a constant rate.
std::int64_t pictureStep(const Decoded &in)
{
    if (in.frames.size() < 2)
        return kFrame;
    const std::int64_t step =
        (in.frames.back().time - in.frames.front().time) / static_cast<std::int64_t>(in.frames.size() - 1);
    return step > kFrame / 4 && step < 4 * kFrame ? step : kFrame;
}

// The source frame indexes a cut must begin and end with: the key frame at or before the start,
// and the last frame before the stop (times from the file's start).
std::pair<int, int> plannedFrames(const QString &source, const Decoded &in, std::int64_t start, std::int64_t stop)
{
    const std::int64_t fileStart = enginetest::fileStartTime(source);
    // Elementary streams carry no times of their own: their frames follow the frame rate.
    const bool elementary = QStringList{QStringLiteral("m1v"), QStringLiteral("m2v"), QStringLiteral("h264")}.contains(
        QFileInfo(source).suffix());
    // A video stream stamped far from the file's start (hours) starts with the file, as players show it.
    const std::int64_t farOrigin =
        !in.frames.empty() && in.frames.front().time - fileStart > kHour ? in.frames.front().time - fileStart : 0;
    std::vector<std::int64_t> times;
    for (std::size_t i = 0; i < in.frames.size(); ++i)
        times.push_back(elementary || farOrigin || in.frames[i].time < -(1LL << 60)
                            ? static_cast<std::int64_t>(i) * kFrame
                            : in.frames[i].time - fileStart);
    // A key frame less than half a frame after the start is the one a marker on the frame grid
    // stands on.
    const std::int64_t halfFrame = pictureStep(in) / 2;
    std::int64_t anchor = 0;
    for (std::int64_t k : enginetest::keyFrameTimes(source))
        if (k - farOrigin < start + halfFrame)
            anchor = k - farOrigin;
    int first = 0, last = 0;
    for (std::size_t i = 0; i < times.size(); ++i) {
        if (std::llabs(times[i] - anchor) < kFrame / 2)
            first = static_cast<int>(i);
        if (times[i] < stop)
            last = static_cast<int>(i);
    }
    return {first, last};
}

// The last source picture a fragment whose last picture before its stop is `last` ends with: none
// at or after the stop is written, nor one stored after the first of those (a B-picture, which
// needs it). -1 when the source does not tell the order its pictures are stored in.
int plannedEnd(const Decoded &in, int last)
{
    // The order of the pictures around the stop must be known, all of it.
    constexpr int kAround = 8;
    const int count = static_cast<int>(in.frames.size());
    for (int i = std::max(0, last - kAround); i < std::min(count, last + kAround); ++i)
        if (in.frames[static_cast<std::size_t>(i)].decodeOrder < 0)
            return -1;
    int firstPast = INT_MAX;
    for (std::size_t i = static_cast<std::size_t>(last) + 1; i < in.frames.size(); ++i)
        if (in.frames[i].decodeOrder >= 0)
            firstPast = std::min(firstPast, in.frames[i].decodeOrder);
    int end = last;
    while (end >= 0 && in.frames[static_cast<std::size_t>(end)].decodeOrder > firstPast)
        --end;
    return end >= 0 && in.frames[static_cast<std::size_t>(end)].decodeOrder >= 0 ? end : -1;
}

struct CutCase
{
    const char *fixture;
    int outType;
    const char *extension;
    // Frames a cut may end before the stop where the source does not tell the order its pictures
    // are stored in: the B-frames stored after the first picture at or after the stop.
    int reorderFrames;
    bool audio;
};

const CutCase kCutCases[] = {
    {"mp4_h264_aac.mp4", 0, "mp4", 3, true},
    {"mp4_h264_aac.mp4", 11, "mkv", 3, true},
    {"mp4_h264_aac.mp4", 5, "ts", 3, true},
    {"mp4_h264_aac.mp4", 14, "flv", 3, true},
    {"mp4_h264_aac.mp4", 1, "avi", 3, true},
    {"mp4_h264_aac.mp4", 4, "mpg", 3, false}, // a program stream cannot hold AAC
    {"mp4_h264_aac.mp4", 10, "h264", 3, false},
    // Containers that flag every picture as a key frame, or only the first: the pictures tell.
    {"mp4_h264_nostss.mp4", 0, "mp4", 3, true},
    {"mkv_h264_allkey.mkv", 0, "mkv", 3, true},
    {"mp4_h264_onekey.mp4", 0, "mp4", 3, true},
    {"mkv_vp8_vorbis_srt.mkv", 0, "mkv", 0, true},
    {"webm_vp8_vorbis.webm", 0, "webm", 0, true},
    {"flv_h264_aac.flv", 0, "flv", 3, true},
    {"flv_h264_aac.flv", 12, "mp4", 3, true},
    {"mpeg2_ps.vob", 0, "vob", 0, true},
    {"mpeg2_ts_2audio.ts", 0, "ts", 0, true},
    {"mpeg2_ts_2audio.ts", 4, "mpg", 0, true},
    {"mpeg2_ts_2audio.ts", 11, "mkv", 0, true},
    {"mpeg1_system.mpeg", 0, "mpeg", 0, true},
    {"mpeg2_video.m2v", 0, "m2v", 0, false},
    {"mpeg1_video.m1v", 0, "m1v", 0, false},
    {"h264_es.h264", 0, "h264", 3, false},
    {"avi_mpeg4_mp3.avi", 0, "avi", 0, true},
    {"avi_mpeg4_mp3.avi", 12, "mp4", 0, true},
    {"wmv_wmv2_wmav2.wmv", 0, "wmv", 0, true},
    {"wmv_wmv2_wmav2.wmv", 2, "asf", 0, true},
};

// Cuts [start, stop) of the case's fixture and matches every output picture with the source's.
void expectGopAccurateCut(const QString &dir, const CutCase &c, std::int64_t start, std::int64_t stop)
{
    const QString source = TestEnv::fixture(QString::fromLatin1(c.fixture));
    const QString output = dir + QStringLiteral("/%1_%2_%3_%4.%5")
                                     .arg(QFileInfo(source).baseName())
                                     .arg(c.outType)
                                     .arg(start / kMs)
                                     .arg(stop / kMs)
                                     .arg(QString::fromLatin1(c.extension));
    SCOPED_TRACE(output.toStdString());
    KVN_TimeLines root;
    root.timelines.push_back(enginetest::trimTask(source, output, start, stop, c.outType));
    const enginetest::JobRun run = enginetest::runJob(root);
    ASSERT_EQ(run.sequence, QStringLiteral("ST")) << run.errorText.toStdString();

    const Decoded in = enginetest::decodeFile(source, enginetest::kFixture);
    const Decoded out = enginetest::decodeFile(output);
    ASSERT_TRUE(out.ok);
    ASSERT_FALSE(out.frames.empty());
    const std::vector<int> frames = matchFrames(in, out);

    // The first frame is the clean key frame at or before the start.
    const auto [expectedFirst, lastBeforeStop] = plannedFrames(source, in, start, stop);
    EXPECT_EQ(frames.front(), expectedFirst);
    // Contiguous: no duplicates, no gaps, nothing foreign.
    for (std::size_t i = 1; i < frames.size(); ++i)
        ASSERT_EQ(frames[i], frames[i - 1] + 1) << "at output frame " << i;
    // The end: the last frame before the stop, but for B-frames that need the picture after it.
    if (const int end = plannedEnd(in, lastBeforeStop); end >= 0) {
        EXPECT_EQ(frames.back(), end) << "the last frame before the stop is " << lastBeforeStop;
    } else {
        EXPECT_LE(frames.back(), lastBeforeStop);
        EXPECT_GE(frames.back(), lastBeforeStop - c.reorderFrames);
    }
    EXPECT_TRUE(out.monotonic);
    if (c.audio) {
        ASSERT_GT(out.audioStreams, 0);
        ASSERT_NE(out.firstAudio, INT64_MIN);
        // Containers without presentation times (AVI) time the first frame by its decode time.
        const std::int64_t tolerance = out.audioFrame + kMs;
        const std::int64_t firstVideo = out.frames.front().time;
        EXPECT_TRUE(std::llabs(out.firstAudio - firstVideo) <= tolerance ||
                    std::llabs(out.firstAudio - out.firstVideo) <= tolerance)
            << "audio " << out.firstAudio << " video " << firstVideo << " / " << out.firstVideo;
        // And lasts as long as the pictures, those kept past the stop included (each end may
        // overlap by up to a frame of audio).
        const auto videoDuration = static_cast<std::int64_t>(out.frames.size()) * pictureStep(in);
        EXPECT_LE(std::llabs(out.audioDuration - videoDuration), 2 * tolerance)
            << "audio " << out.audioDuration << " video " << videoDuration;
    }
}

} // namespace

TEST(EditEngineCut, GopAccurateCutsPlayRightInEveryContainer)
{
    const QString dir = TestEnv::makeTempDir();
    // Between the key frames at 0.48 s and 0.96 s.
    for (const CutCase &c : kCutCases)
        expectGopAccurateCut(dir, c, 700 * kMs, 1500 * kMs);
}

// Ten-second sources cut from and to points between their key frames, early and late in the file.
TEST(EditEngineCut, GopAccurateCutsOfLongerStreams)
{
    const CutCase cases[] = {
        {"h264_es_long.h264", 0, "h264", 3, false},
        {"h264_es_long.h264", 12, "mp4", 3, false},
        {"h264_es_long_pyramid.h264", 0, "h264", 3, false},
        {"h264_es_open_cut.h264", 0, "h264", 3, false},
        {"mpeg2_video_open.m2v", 0, "m2v", 2, false},
        {"wmv_far_video.wmv", 0, "wmv", 0, true},
        // Several pictures to a PES packet: those begun inside one carry no time in the source.
        {"mpeg2_lowrate.vob", 0, "vob", 2, true},
        {"mpeg2_lowrate.ts", 0, "ts", 2, true},
        {"mpeg2_lowrate.ts", 4, "mpg", 2, true},
        // HEVC at 30 pictures a second whose key pictures are followed in the stream by pictures
        // shown before them, which refer to the group before and are left out.
        {"mp4_hevc_aac_open.mp4", 0, "mp4", 4, true},
        {"mp4_hevc_aac_open.mp4", 11, "mkv", 4, true},
        {"mp4_hevc_aac_open.mp4", 5, "ts", 4, true},
    };
    const std::pair<std::int64_t, std::int64_t> ranges[] = {
        {5050 * kMs, 9900 * kMs}, {6100 * kMs, 9000 * kMs}, {8200 * kMs, 9500 * kMs},
        {1300 * kMs, 4700 * kMs}, {0, 3100 * kMs},
    };
    const QString dir = TestEnv::makeTempDir();
    for (const CutCase &c : cases)
        for (const auto &[start, stop] : ranges)
            expectGopAccurateCut(dir, c, start, stop);
}

// A begin marker on a key frame that the program shows on its frame grid, a little before the
// picture's own time (VP9 whose pictures stand 7 ms off the grid): the fragment starts at that key
// frame, not a group earlier.
TEST(EditEngineCut, AFragmentMarkedOnAKeyFrameStartsAtIt)
{
    const CutCase cases[] = {
        {"webm_vp9_opus_30.webm", 0, "webm", 0, true},
        {"webm_vp9_opus_30.webm", timeline::OutType::Matroska, "mkv", 0, true},
        {"webm_vp9_opus_30.webm", timeline::OutType::Mp4, "mp4", 0, true},
    };
    // Key frames every second: on the grid at 1, 4 and 7 s.
    const std::pair<std::int64_t, std::int64_t> ranges[] = {
        {1000 * kMs, 2500 * kMs}, {4000 * kMs, 6000 * kMs}, {7000 * kMs, 9900 * kMs}};
    const QString dir = TestEnv::makeTempDir();
    for (const CutCase &c : cases)
        for (const auto &[start, stop] : ranges)
            expectGopAccurateCut(dir, c, start, stop);
}

namespace {

using Span = std::pair<std::int64_t, std::int64_t>;

// A job of key-frame cuts on one road: fragments of one source in one output (the whole file twice
// is a join of it to itself), or one output each.
struct RoadCase
{
    const char *fixture;
    int outType;
    const char *extension;
    std::vector<Span> fragments; // one output for all of them, or one each
    bool perFragment = false;
};

// Runs the case's job and checks each output: every picture timed, decode times rising, the
// pictures of each fragment an unbroken run of the source's from the key frame at or before its
// start to the last picture before its stop (or up to `reorderFrames` fewer, B-pictures that need
// the picture at the stop), and the sound as long as the pictures.
void expectRoad(const QString &dir, const RoadCase &c, int reorderFrames, int &made)
{
    const QString source = TestEnv::fixture(QString::fromLatin1(c.fixture));
    SCOPED_TRACE(QStringLiteral("%1 to %2%3")
                     .arg(QString::fromLatin1(c.fixture), QString::fromLatin1(c.extension),
                          c.perFragment ? QStringLiteral(" per fragment") : QString())
                     .toStdString());
    const Decoded in = enginetest::decodeFile(source, enginetest::kFixture);
    ASSERT_FALSE(in.frames.empty());
    const std::int64_t step = pictureStep(in);
    // Each output with the fragments it holds.
    std::vector<std::pair<QString, std::vector<Span>>> outputs;
    KVN_TimeLines root;
    for (std::size_t i = 0; i < c.fragments.size(); ++i) {
        const Span &f = c.fragments[i];
        if (i == 0 || c.perFragment) {
            outputs.push_back({dir + QStringLiteral("/out%1.%2").arg(made++).arg(QString::fromLatin1(c.extension)),
                               {}});
            root.timelines.push_back(enginetest::trimTask(source, outputs.back().first, f.first, f.second,
                                                          c.outType));
        } else {
            KVN_TimeLineTrack &track = root.timelines.back().groups[0].tracks[0];
            std::vector<std::pair<QString, Span>> clips;
            for (const KVN_TimeLineClip &clip : track.clips)
                clips.push_back({clip.src, {clip.start, clip.stop}});
            clips.push_back({source, f});
            track.SetClipCount(static_cast<std::int32_t>(clips.size()));
            for (std::size_t k = 0; k < clips.size(); ++k) {
                track.clips[k].src = clips[k].first;
                track.clips[k].start = clips[k].second.first;
                track.clips[k].stop = clips[k].second.second;
            }
        }
        outputs.back().second.push_back(f);
    }
    const enginetest::JobRun run = enginetest::runJob(root);
    ASSERT_EQ(run.sequence, QStringLiteral("S") + QString(static_cast<int>(outputs.size()), u'T'))
        << run.errorText.toStdString();
    for (const auto &[output, fragments] : outputs) {
        SCOPED_TRACE(output.toStdString());
        // Refuses, with a message, a picture without a time.
        const Decoded out = enginetest::decodeFile(output, {.everyPacketTimed = true});
        EXPECT_TRUE(out.ok);
        EXPECT_TRUE(out.monotonic);
        const std::vector<int> frames = matchFrames(in, out);
        std::size_t at = 0;
        for (const Span &f : fragments) {
            const std::int64_t stop = f.second ? f.second : static_cast<std::int64_t>(in.frames.size()) * step;
            const auto [first, last] = plannedFrames(source, in, f.first, stop);
            ASSERT_LT(at, frames.size());
            EXPECT_EQ(frames[at], first) << "the first picture of the fragment at output frame " << at;
            while (at + 1 < frames.size() && frames[at + 1] == frames[at] + 1)
                ++at;
            // The last picture before the stop, but for B pictures that need the picture after it;
            // the file's last to the end.
            if (!f.second) {
                EXPECT_EQ(frames[at], static_cast<int>(in.frames.size()) - 1) << "the end at output frame " << at;
            } else if (const int end = plannedEnd(in, last); end >= 0) {
                EXPECT_EQ(frames[at], end) << "the fragment's end at output frame " << at;
            } else {
                EXPECT_LE(frames[at], last) << "the fragment's end at output frame " << at;
                EXPECT_GE(frames[at], last - reorderFrames) << "the fragment's end at output frame " << at;
            }
            ++at;
        }
        EXPECT_EQ(at, frames.size()) << "pictures beyond the fragments";
        ASSERT_GT(out.audioStreams, 0);
        const auto videoLength = static_cast<std::int64_t>(out.frames.size()) * step;
        // Each end of each fragment may overlap by up to a frame of audio.
        EXPECT_LE(std::llabs(out.audioDuration - videoLength),
                  2 * static_cast<std::int64_t>(fragments.size()) * (out.audioFrame + kMs))
            << "audio " << out.audioDuration << " video " << videoLength;
    }
}

} // namespace

// A low-rate MPEG-2 source packs several pictures in a PES packet, and those begun inside one have no
// time in the container. Every road writes each picture with a time and rising decode times; the
// pictures of each fragment are an unbroken run of the source's, and the sound lasts as long.
TEST(EditEngineCut, PicturesTheSourceLeavesUntimedAreTimedInEveryRoad)
{
    const Span early{1300 * kMs, 3500 * kMs}, late{6100 * kMs, 8300 * kMs}, whole{0, 0};
    const Span across{3900 * kMs, 6300 * kMs};
    const RoadCase cases[] = {
        {"mpeg2_lowrate.vob", 0, "vob", {early, late}},
        {"mpeg2_lowrate.ts", 0, "ts", {early, late}},
        {"mpeg2_lowrate.ts", 4, "mpg", {early, late}},
        {"mpeg2_lowrate.vob", 0, "vob", {early, late}, true},
        {"mpeg2_lowrate.ts", 0, "ts", {early, late}, true},
        {"mpeg2_lowrate.vob", 0, "vob", {whole, whole}}, // the file joined to itself
        {"mpeg2_lowrate.ts", 0, "ts", {whole, whole}},
        // A sequence end code at 5 s, in the middle of the stream.
        {"mpeg2_seqend.vob", 0, "vob", {early, across}},
        {"mpeg2_seqend.vob", 0, "vob", {across, late}, true},
        {"mpeg2_seqend.vob", 0, "vob", {whole, whole}},
    };
    const QString dir = TestEnv::makeTempDir();
    int made = 0;
    for (const RoadCase &c : cases) {
        ASSERT_EQ(enginetest::decodeFile(TestEnv::fixture(QString::fromLatin1(c.fixture)), enginetest::kFixture)
                      .frames.size(),
                  250u);
        expectRoad(dir, c, 2, made);
    }
}

// HEVC whose key pictures open groups: the pictures after each key picture in the stream but shown
// before it are left out, and every picture from the key picture on is written once, in every road.
TEST(EditEngineCut, OpenHevcGroupsInEveryRoad)
{
    const Span first{1300 * kMs, 4700 * kMs}, second{5050 * kMs, 9900 * kMs}, whole{0, 0};
    const RoadCase cases[] = {
        {"mp4_hevc_aac_open.mp4", 0, "mp4", {first, second}},
        {"mp4_hevc_aac_open.mp4", 0, "mp4", {first, second}, true},
        {"mp4_hevc_aac_open.mp4", 0, "mp4", {whole, whole}},
        {"mp4_hevc_aac_open.mp4", timeline::OutType::MpgTs, "ts", {first, second}},
    };
    const QString dir = TestEnv::makeTempDir();
    int made = 0;
    for (const RoadCase &c : cases)
        expectRoad(dir, c, 4, made);
}

// Another muxer's WMV (video stamped 3,600,000 s after its sound, several payloads a packet): two
// fragments in one output, one output per fragment, and the file joined to itself. Decode times rise
// at every seam, each fragment is an unbroken run of the source's pictures, and its sound is every
// packet of its range, once: as long as its pictures to within a packet, and in the join the whole
// file's, the first time up to the seam.
TEST(EditEngineCut, AnotherMuxersWindowsMediaFile)
{
    using Range = std::pair<std::int64_t, std::int64_t>;
    const QString source = TestEnv::fixture(QStringLiteral("wmv_gst_wmv2_wmav2.wmv"));
    const Decoded in = enginetest::decodeFile(source, enginetest::kFixture);
    ASSERT_GE(in.frames.size(), 247u);
    const std::int64_t end = static_cast<std::int64_t>(in.frames.size()) * kFrame;
    // The sound of a whole clip followed by another reaches its last picture's end, that of the last
    // clip the file's end. (FFmpeg reads the source's last packet three pictures short: two sound
    // packets lie past its last picture.)
    const std::vector<std::int64_t> sourceTimes = enginetest::readAudioPackets(source).times;
    ASSERT_GT(sourceTimes.size(), 200u);
    const auto beforeLastPicture = static_cast<std::size_t>(std::count_if(
        sourceTimes.begin(), sourceTimes.end(), [&](std::int64_t t) { return t - sourceTimes.front() < end; }));
    const Range early{1300 * kMs, 4700 * kMs}, late{5100 * kMs, 9000 * kMs}, whole{0, 0};
    const struct
    {
        const char *what;
        std::vector<Range> fragments;
        bool perFragment;
    } cases[] = {
        {"two fragments", {early, late}, false},
        {"per fragment", {early, late}, true},
        {"joined to itself", {whole, whole}, false},
    };
    const QString dir = TestEnv::makeTempDir();
    int made = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::pair<QString, std::vector<Range>>> outputs;
        KVN_TimeLines root;
        for (std::size_t i = 0; i < c.fragments.size(); ++i) {
            const Range &f = c.fragments[i];
            if (i == 0 || c.perFragment) {
                outputs.push_back({dir + QStringLiteral("/out%1.wmv").arg(made++), {}});
                root.timelines.push_back(enginetest::trimTask(source, outputs.back().first, f.first, f.second, 0));
            } else {
                // The clips are laid anew: a new count resets them.
                KVN_TimeLineTrack &track = root.timelines.back().groups[0].tracks[0];
                std::vector<Range> ranges;
                for (const KVN_TimeLineClip &clip : track.clips)
                    ranges.push_back({clip.start, clip.stop});
                ranges.push_back(f);
                track.SetClipCount(static_cast<std::int32_t>(ranges.size()));
                for (std::size_t k = 0; k < ranges.size(); ++k) {
                    track.clips[k].src = source;
                    track.clips[k].start = ranges[k].first;
                    track.clips[k].stop = ranges[k].second;
                }
            }
            outputs.back().second.push_back(f);
        }
        const enginetest::JobRun run = enginetest::runJob(root);
        ASSERT_EQ(run.sequence, QStringLiteral("S") + QString(static_cast<int>(outputs.size()), u'T'))
            << run.errorText.toStdString();
        for (const auto &[output, fragments] : outputs) {
            SCOPED_TRACE(output.toStdString());
            const Decoded out = enginetest::decodeFile(output, {.everyPacketTimed = true});
            ASSERT_TRUE(out.ok);
            EXPECT_TRUE(out.monotonic);
            const std::vector<int> frames = matchFrames(in, out);
            std::size_t at = 0;
            for (const Range &f : fragments) {
                const std::int64_t stop = f.second ? f.second : end;
                const auto [first, last] = plannedFrames(source, in, f.first, stop);
                ASSERT_LT(at, frames.size()) << "a fragment without pictures";
                EXPECT_EQ(frames[at], first) << "the first picture of the fragment at output frame " << at;
                while (at + 1 < frames.size() && frames[at + 1] == frames[at] + 1)
                    ++at;
                EXPECT_EQ(frames[at], last) << "the fragment's end at output frame " << at;
                ++at;
            }
            EXPECT_EQ(at, frames.size()) << "pictures beyond the fragments";
            const auto sound = enginetest::readAudioPackets(output);
            ASSERT_FALSE(sound.times.empty());
            for (std::size_t i = 1; i < sound.times.size(); ++i)
                ASSERT_GT(sound.times[i], sound.times[i - 1]) << "sound packet " << i;
            if (fragments.front() == whole) {
                EXPECT_EQ(sound.times.size(), beforeLastPicture * (fragments.size() - 1) + sourceTimes.size());
            } else {
                const auto videoLength = static_cast<std::int64_t>(out.frames.size()) * kFrame;
                EXPECT_LE(std::llabs(out.audioDuration - videoLength),
                          static_cast<std::int64_t>(fragments.size()) * (out.audioFrame + kMs))
                    << "audio " << out.audioDuration << " video " << videoLength;
            }
        }
    }
}

// Every fragment of an output holds the pictures from its begin marker's key frame up to its end
// marker; the picture at the end marker begins the next fragment and is never written. Where the
// source stores that picture ahead of pictures shown before it (B-pictures), those need it and are
// left out with it.
TEST(EditEngineCut, NoFragmentWritesThePictureAtItsEndMarker)
{
    struct Case
    {
        const char *fixture;
        int outType;
        const char *extension;
    };
    const Case cases[] = {
        {"mpeg2_ps.vob", 0, "vob"},           {"mpeg2_ts_2audio.ts", 0, "ts"}, {"avi_mpeg4_mp3.avi", 0, "avi"},
        {"mkv_vp8_vorbis_srt.mkv", 0, "mkv"}, {"mpeg2_ts_2audio.ts", 11, "mkv"},
        // B-pictures: the picture at 0.8 s (an end marker) is stored before the one at 0.76 s, and
        // 1.6 s before 1.56 s.
        {"mp4_h264_aac.mp4", 0, "mp4"},       {"mkv_h264_aac.mkv", 0, "mkv"},  {"mp4_h264_aac.mp4", 5, "ts"},
    };
    // Two kept fragments, their markers at frame starts.
    const std::pair<std::int64_t, std::int64_t> kept[] = {{5 * kFrame, 20 * kFrame}, {30 * kFrame, 40 * kFrame}};
    const QString dir = TestEnv::makeTempDir();
    for (const Case &c : cases) {
        const QString source = TestEnv::fixture(QString::fromLatin1(c.fixture));
        const QString output = dir + QStringLiteral("/%1_%2.%3")
                                         .arg(QFileInfo(source).baseName())
                                         .arg(c.outType)
                                         .arg(QString::fromLatin1(c.extension));
        SCOPED_TRACE(output.toStdString());
        KVN_TimeLines root;
        root.timelines.push_back(enginetest::trimTask(source, output, kept[0].first, kept[0].second, c.outType));
        KVN_TimeLineTrack &track = root.timelines[0].groups[0].tracks[0];
        track.SetClipCount(2);
        for (int i = 0; i < 2; ++i) {
            track.clips[i].src = source;
            track.clips[i].start = kept[i].first;
            track.clips[i].stop = kept[i].second;
        }
        const enginetest::JobRun run = enginetest::runJob(root);
        ASSERT_EQ(run.sequence, QStringLiteral("ST")) << run.errorText.toStdString();
        const Decoded in = enginetest::decodeFile(source, enginetest::kFixture);
        const std::vector<int> frames = matchFrames(in, enginetest::decodeFile(output));
        std::vector<int> ends; // the last picture of each run of the source's
        for (std::size_t i = 0; i < frames.size(); ++i)
            if (i + 1 == frames.size() || frames[i + 1] != frames[i] + 1)
                ends.push_back(frames[i]);
        // The last picture shown before each end marker by the source's times that is stored
        // before the picture at the marker.
        std::vector<int> expected;
        for (const auto &[start, stop] : kept) {
            const int last = plannedFrames(source, in, start, stop).second;
            expected.push_back(plannedEnd(in, last));
            EXPECT_EQ(std::count(frames.begin(), frames.end(), last + 1), 0)
                << "the picture at the end marker " << stop << " is written";
        }
        EXPECT_EQ(ends, expected);
    }
}

// Matroska gives the first packets read of a stream with B-frames no decode time: the cut keeps
// their presentation times and so the frames' order.
TEST(EditEngineCut, PacketsWithoutDecodeTimesKeepTheirOrder)
{
    const QString dir = TestEnv::makeTempDir();
    const QString source = TestEnv::fixture(QStringLiteral("mkv_h264_aac.mkv"));
    const Decoded in = enginetest::decodeFile(source, enginetest::kFixture);
    for (const char *extension : {"mkv", "mp4", "ts"}) {
        SCOPED_TRACE(extension);
        const QString output = dir + QStringLiteral("/cut.") + QString::fromLatin1(extension);
        KVN_TimeLines root;
        root.timelines.push_back(enginetest::trimTask(source, output, 0, 1000 * kMs));
        root.timelines[0].groups[0].out_type = QByteArray(extension) == "mkv"   ? 0
                                               : QByteArray(extension) == "mp4" ? timeline::OutType::Mp4
                                                                                : timeline::OutType::MpgTs;
        const enginetest::JobRun run = enginetest::runJob(root);
        ASSERT_EQ(run.sequence, QStringLiteral("ST")) << run.errorText.toStdString();
        const Decoded out = enginetest::decodeFile(output);
        const std::vector<int> frames = matchFrames(in, out);
        ASSERT_GE(frames.size(), 25u);
        for (std::size_t i = 0; i < frames.size(); ++i) {
            ASSERT_EQ(frames[i], static_cast<int>(i)) << "at output frame " << i;
            if (i > 0) {
                ASSERT_NEAR(static_cast<double>(out.frames[i].time - out.frames[i - 1].time),
                            static_cast<double>(kFrame), kMs)
                    << "at output frame " << i;
            }
        }
        EXPECT_TRUE(out.monotonic);
    }
}

TEST(EditEngineCut, AMutedFragmentCarriesSilenceOfItsLength)
{
    const QString dir = TestEnv::makeTempDir();
    struct Case
    {
        const char *fixture;
        const char *extension;
    };
    const Case cases[] = {{"mp4_h264_aac.mp4", "mp4"}, {"mpeg2_ps.vob", "vob"}, {"audio_pcm.wav", "wav"}};
    for (const Case &c : cases) {
        const QString source = TestEnv::fixture(QString::fromLatin1(c.fixture));
        SCOPED_TRACE(c.fixture);
        const Decoded in = enginetest::decodeFile(source, enginetest::kFixture);
        ASSERT_GT(in.audioPeak, 0.05) << "the source has sound";
        for (const bool muted : {false, true}) {
            const QString output = dir + QStringLiteral("/%1_%2.%3")
                                             .arg(QFileInfo(source).baseName())
                                             .arg(muted)
                                             .arg(QString::fromLatin1(c.extension));
            KVN_TimeLines root;
            root.timelines.push_back(enginetest::trimTask(source, output, 500 * kMs, 1500 * kMs));
            if (muted)
                root.timelines[0].groups[0].tracks[0].clips[0].flags = timeline::TrackFlag::AudioSilence;
            const enginetest::JobRun run = enginetest::runJob(root);
            ASSERT_EQ(run.sequence, QStringLiteral("ST")) << run.errorText.toStdString();
            const Decoded out = enginetest::decodeFile(output);
            ASSERT_GE(out.audioPeak, 0.0);
            if (muted)
                EXPECT_LT(out.audioPeak, 0.001);
            else
                EXPECT_GT(out.audioPeak, 0.05);
            // The sound, silent or not, lasts as long as the fragment's video (or the range, for audio).
            const std::int64_t length =
                out.frames.empty() ? 1000 * kMs : static_cast<std::int64_t>(out.frames.size()) * kFrame;
            EXPECT_NEAR(static_cast<double>(out.audioDuration), static_cast<double>(length), 60.0 * kMs);
        }
    }
}

// ASF cuts of two fragments, into one output and one output per fragment, of files whose times are
// evenly spaced, spaced by rounding and spaced with gaps: decode times rise across every seam, and
// the sound of each output ends within one audio packet of its pictures.
TEST(EditEngineCutCorrectness, AsfTrimsKeepTimesRisingAndSoundWithThePictures)
{
    struct Span
    {
        std::int64_t start, stop;
    };
    const Span fragments[] = {{300 * kMs, 900 * kMs}, {1200 * kMs, 1800 * kMs}};
    for (const char *fixture : {"wmv_wmv2_wmav2.wmv", "wmv_wmv2_wmav2_uneven.wmv", "wmv_wmv2_wmav2_gaps.wmv"}) {
        const QString source = TestEnv::fixture(QString::fromLatin1(fixture));
        for (const bool perFragment : {false, true}) {
            SCOPED_TRACE(std::string(fixture) + (perFragment ? " one output per fragment" : " one output"));
            const QString dir = TestEnv::makeTempDir();
            KVN_TimeLine task = enginetest::trimTask(source, dir + QStringLiteral("/cut.wmv"), 0, 0);
            QStringList outputs;
            if (perFragment) {
                task.SetGroupCount(2);
                for (int g = 0; g < 2; ++g) {
                    outputs << dir + QStringLiteral("/cut_%1.wmv").arg(g);
                    KVN_TimeLine one =
                        enginetest::trimTask(source, outputs.back(), fragments[g].start, fragments[g].stop);
                    task.groups[g] = std::move(one.groups[0]);
                }
            } else {
                outputs << task.groups[0].output;
                KVN_TimeLineTrack &track = task.groups[0].tracks[0];
                track.SetClipCount(2);
                for (int c = 0; c < 2; ++c) {
                    track.clips[c].src = source;
                    track.clips[c].start = fragments[c].start;
                    track.clips[c].stop = fragments[c].stop;
                }
            }
            KVN_TimeLines job;
            job.timelines.push_back(std::move(task));
            const enginetest::JobRun run = enginetest::runJob(job);
            ASSERT_EQ(run.sequence, QStringLiteral("ST")) << run.errorText.toStdString();
            for (const QString &output : outputs) {
                SCOPED_TRACE(QFileInfo(output).fileName().toStdString());
                const Decoded out = enginetest::decodeFile(output);
                ASSERT_TRUE(out.ok);
                ASSERT_FALSE(out.frames.empty());
                EXPECT_TRUE(out.monotonic);
                EXPECT_EQ(enginetest::decodeErrors(output), 0);
                const enginetest::AudioPackets audio = enginetest::readAudioPackets(output);
                ASSERT_FALSE(audio.times.empty());
                for (std::size_t i = 1; i < audio.times.size(); ++i)
                    EXPECT_GT(audio.times[i], audio.times[i - 1]) << "at audio packet " << i;
                const std::int64_t frame = out.frames.size() > 1 ? (out.frames.back().time - out.frames.front().time) /
                                                                       static_cast<std::int64_t>(out.frames.size() - 1)
                                                                 : kFrame;
                const std::int64_t videoEnd = out.frames.back().time + frame;
                EXPECT_LE(std::abs(audio.end - videoEnd), audio.frame)
                    << "sound ends at " << audio.end / kMs << " ms, pictures at " << videoEnd / kMs << " ms";
            }
        }
    }
}
