/*
 * Writes small project files, loads them into the timeline source filter and checks what the
 * filter then answers, without running a graph. Each test registers the filters, creates a source,
 * loads a project and only then reads values through IModuleConfig, because the answers describe
 * the loaded project. The success test compares the source's output pins with those of its inner
 * demultiplexer; the failure test checks that neither values nor pins are left behind.
 */
#include "components/filters/FilterIds.h"
#include "components/filters/FiltersModule.h"
#include "components/filters/PinList.h"

#include "../../common/TestEnv.h"

#include "platform/graph/FilterRegistry.h"
#include "timeline/CTimelinesXml.h"

#include <gtest/gtest.h>

using namespace filters;
using namespace platform::graph;
using clipwright::test::TestEnv;
using platform::ComPtr;
using platform::Variant;

namespace {

// A project whose one clip takes the first second of the media file.
QString writeOneSecondProject(const QString &mediaPath)
{
    KVN_TimeLines root;
    root.timelines.emplace_back();
    KVN_TimeLine &timeline = root.timelines.back();
    timeline.groups.emplace_back();
    timeline.groups.back().tracks.emplace_back();
    KVN_TimeLineTrack &track = timeline.groups.back().tracks.back();
    track.video = 1;
    track.audio = 1;
    track.clips.emplace_back();
    // The path is stored as given and never checked here, which lets a test write a project whose
    // media does not exist.
    track.clips.back().src = mediaPath;
    track.clips.back().stop = platform::kUnitsPerSecond;
    const QString path = TestEnv::makeTempDir() + QStringLiteral("/project.cwp");
    CTimelinesXml xml;
    // EXPECT rather than ASSERT, because a fatal assertion needs a function returning void and
    // this one returns the path.
    EXPECT_EQ(xml.Save(path, root, nullptr, true), S_OK);
    return path;
}

// The probe's questions: the media's type and path, and an inner demultiplexer whose connected
// pins carry the streams' types.
TEST(TimelinePreviewSourceTest, AnswersTheMediaOfTheFirstClip)
{
    registerFilters();
    // The streams number is checked twice: against the connected pins of the inner demultiplexer
    // and against the source's own output pins. The transport stream, for example, must show 3 on
    // both sides.
    const struct
    {
        const char *media;
        int fileType;
        std::size_t streams;
    } cases[] = {{"mp4_h264_aac.mp4", 12, 2},
                 {"mpeg2_ts_2audio.ts", 5, 3},
                 {"wmv_wmv2_wmav2.wmv", 2, 2},
                 {"audio_noid3.mp3", 3, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.media);
        const QString media = TestEnv::fixture(QString::fromLatin1(c.media));
        ComPtr<IBaseFilter> source;
        ASSERT_EQ(createFilter(CLSID_TimelinePreviewSource, IID_IBaseFilter, source.putVoid()), S_OK);
        auto config = source.as<IModuleConfig>(IID_IModuleConfig);
        const Variant off{false};
        EXPECT_EQ(config->SetValue(&kTimelineSourceSetup, &off), S_OK);
        auto load = source.as<IFileSourceFilter>(IID_IFileSourceFilter);
        const std::u16string project = writeOneSecondProject(media).toStdU16String();
        ASSERT_EQ(load->Load(project.c_str(), nullptr), S_OK);

        Variant type;
        ASSERT_EQ(config->GetValue(&kTimelineFileType, &type), S_OK);
        EXPECT_EQ(type.toInt32(), c.fileType);
        Variant path;
        ASSERT_EQ(config->GetValue(&kTimelineMediaPath, &path), S_OK);
        EXPECT_EQ(path.toText(), media);
        Variant inner;
        ASSERT_EQ(config->GetValue(&kTimelineInnerDemuxer, &inner), S_OK);
        auto demux = inner.toInterface().as<IBaseFilter>(IID_IBaseFilter);
        ASSERT_TRUE(demux);
        const auto innerPins = pinsOf(demux.get(), PINDIR_OUTPUT);
        ASSERT_EQ(innerPins.size(), c.streams);
        const auto ownPins = pinsOf(source.get(), PINDIR_OUTPUT);
        ASSERT_EQ(ownPins.size(), c.streams);
        // Pins are paired by index, so both filters have to list their streams in the same order;
        // a swapped pair fails the type comparison even though the counts match.
        for (std::size_t i = 0; i < innerPins.size(); ++i) {
            MediaType connected;
            ASSERT_EQ(innerPins[i]->ConnectionMediaType(&connected), S_OK);
            ComPtr<IEnumMediaTypes> types;
            ownPins[i]->EnumMediaTypes(types.put());
            AM_MEDIA_TYPE *own = nullptr;
            // Only the first type each pin offers is compared. The enumerator allocates it for the
            // caller, who must free it.
            ASSERT_EQ(types->Next(1, &own, nullptr), S_OK);
            // A non-fatal check, so the type is still freed below when the two differ.
            EXPECT_TRUE(sameMediaType(connected, *own));
            DeleteMediaType(own);
        }
    }
}

// Both bad loads go to the same source, so the checks at the end cover its state after repeated
// failures, not just that of a fresh filter.
TEST(TimelinePreviewSourceTest, RefusesWhatIsNotAPlayableProject)
{
    registerFilters();
    ComPtr<IBaseFilter> source;
    ASSERT_EQ(createFilter(CLSID_TimelinePreviewSource, IID_IBaseFilter, source.putVoid()), S_OK);
    auto load = source.as<IFileSourceFilter>(IID_IFileSourceFilter);
    // A media file is no project; a project whose media is gone fails to load it.
    const std::u16string media = TestEnv::fixture(QStringLiteral("mp4_h264_aac.mp4")).toStdU16String();
    EXPECT_TRUE(FAILED(load->Load(media.c_str(), nullptr)));
    const std::u16string orphan =
        writeOneSecondProject(TestEnv::makeTempDir() + QStringLiteral("/gone.mp4")).toStdU16String();
    EXPECT_EQ(load->Load(orphan.c_str(), nullptr), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    auto config = source.as<IModuleConfig>(IID_IModuleConfig);
    Variant value;
    // A failed load must leave nothing half built: no inner demultiplexer, no media path and no
    // output pins.
    EXPECT_EQ(config->GetValue(&kTimelineInnerDemuxer, &value), E_FAIL);
    EXPECT_EQ(config->GetValue(&kTimelineMediaPath, &value), E_FAIL);
    EXPECT_TRUE(pinsOf(source.get(), PINDIR_OUTPUT).empty());
}

} // namespace
