#include "GraphBuildSupport.h"

#include "components/filters/FilterIds.h"
#include "controls/CSkinStatic.h"
#include "dialogs/CDialogCantRender.h"
#include "platform/graph/MediaGuids.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/ModalHook.h"
#include "timeline/CTimelinesXml.h"

#include <QWidget>

namespace {

using namespace playertest;

const QString kAc3Decoder = QStringLiteral("{E1F1A0B8-BEEE-490D-BA7C-066C40B5E2B9}");

class RenderTest : public GraphBuildEnvironment
{
protected:
    HRESULT open(BuildPlayer &player, const QString &path)
    {
        player.SetPath(path, QString(), nullptr);
        return player.Init();
    }
    static int countNamed(const QStringList &names, const QString &prefix)
    {
        return static_cast<int>(std::count_if(names.begin(), names.end(), [&](const QString &n) { return n.startsWith(prefix); }));
    }
    // The pins of the filter added under the name, connected or not, in enumeration order.
    static std::vector<bool> pinsConnected(BuildPlayer &player, const QString &name)
    {
        std::vector<bool> out;
        std::deque<DSUtils::CDSFilter> all;
        player.GetFilters(all);
        for (DSUtils::CDSFilter &filter : all) {
            if (filter.GetName() != name)
                continue;
            std::deque<DSUtils::CDSPin> pins;
            filter.GetPins(pins);
            for (const DSUtils::CDSPin &pin : pins)
                out.push_back(pin.IsConnected());
        }
        return out;
    }

    ViewDouble view;
};

// The chosen streams are rendered, the view learns their indexes, and only the pins the container
// must not leave open get a "Null" renderer.
TEST_F(RenderTest, ChosenStreamsAndNullRenderersByContainer)
{
    struct Row
    {
        const char *file;
        int video, audio;
        int hasVideo, hasAudio;
        int videoRendered, audioRendered;
        int nulls;
        std::uint32_t frame;
    };
    const Row rows[] = {
        {"mp4_h264_aac.mp4", 0, 0, 1, 1, 0, 0, 0, 400000},
        {"mp4_h264_aac.mp4", 0, -1, 1, 0, 0, -1, 0, 400000},   // MP4 leaves the unchosen pin open
        {"avi_mpeg4_mp3.avi", 0, -1, 1, 0, 0, -1, 1, 400000},  // AVI gives it a "Null" renderer
        {"avi_mpeg4_mp3.avi", -1, 0, 0, 1, -1, 0, 0, 0},       // a video pin only when no audio is chosen
        {"mkv_h264_aac.mkv", -1, -1, 0, 0, -1, -1, 2, 0},      // nothing chosen: every pin
        {"mpeg2_ts_2audio.ts", 0, 1, 1, 1, 0, 1, 0, 400000},   // the chosen second audio stream
        {"mkv_aac_vorbis.mkv", 0, 1, 0, 1, 0, 1, 0, 0},        // no video pin: the check stores 0
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << r.file << " video " << r.video << " audio " << r.audio);
        view.previewVideo = r.video;
        view.previewAudio = r.audio;
        view.videoRendered = view.audioRendered = -1;
        BuildPlayer player(&view);
        ASSERT_EQ(open(player, fixture(QString::fromLatin1(r.file))), S_OK);
        EXPECT_EQ(player.HasVideo(), r.hasVideo);
        EXPECT_EQ(player.HasAudio(), r.hasAudio);
        EXPECT_EQ(view.videoRendered, r.videoRendered);
        EXPECT_EQ(view.audioRendered, r.audioRendered);
        const QStringList names = player.filterNames();
        EXPECT_EQ(countNamed(names, QStringLiteral("Null")), r.nulls) << names.join(u',').toStdString();
        EXPECT_EQ(countNamed(names, QStringLiteral("VMR")), r.hasVideo); // one monitor: the VMR-7
        EXPECT_EQ(countNamed(names, QStringLiteral("Direct Sound Audio Renderer")), r.hasAudio);
        EXPECT_EQ(player.GetAvgTimePerFrame(), r.frame);
        EXPECT_EQ(player.GetVideoMediaType() != nullptr, r.hasVideo == 1);
        EXPECT_EQ(player.GetAudioMediaType() != nullptr, r.hasAudio == 1);
        EXPECT_TRUE(view.cantRender.empty());
    }
}

// AC-3 sound keeps the decoder that hands the probe only PCM out of intelligent connect; the next
// file with other sound takes it off again.
TEST_F(RenderTest, Ac3PutsTheDecoderOnTheBlackListAndOtherSoundTakesItOff)
{
    BuildPlayer player(&view);
    ASSERT_EQ(open(player, fixture(QStringLiteral("mkv_h264_ac3.mkv"))), S_OK);
    EXPECT_EQ(player.blackListCount(kAc3Decoder), 1);
    ASSERT_EQ(open(player, fixture(QStringLiteral("mkv_h264_ac3.mkv"))), S_OK);
    EXPECT_EQ(player.blackListCount(kAc3Decoder), 1); // once, however often it is built
    ASSERT_EQ(open(player, fixture(QStringLiteral("mp4_h264_aac.mp4"))), S_OK);
    EXPECT_FALSE(player.hasBlackListed(kAc3Decoder));
}

// The overlay goes between the video decoder and the renderer for a side subtitle file (which it
// is given) and for a subtitle stream of the file; never for NMEA sentences or a file of subtitles only.
TEST_F(RenderTest, SubtitleOverlayWhereSubtitlesShow)
{
    struct Row
    {
        const char *file;
        const char *side; // the chosen subtitle stream's side file, or none
        bool gps;
        bool overlay;
        std::vector<bool> overlayPins;
    };
    const Row rows[] = {
        {"sides/clip.mp4", "sides/clip.srt", false, true, {true, true, false}},
        {"mkv_vp8_vorbis_srt.mkv", nullptr, false, true, {true, true, true}},
        {"sides/clip.mp4", "clip.txt", true, false, {}},
        {"mkv_srt_only.mkv", nullptr, false, false, {}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.file);
        view.previewSubtitle = 0;
        view.sideFile = r.side ? fixture(QString::fromLatin1(r.side)) : QString();
        view.gpsSideFile = r.gps;
        view.subtitleSettings.clear();
        BuildPlayer player(&view);
        ASSERT_EQ(open(player, fixture(QString::fromLatin1(r.file))), S_OK);
        const QStringList names = player.filterNames();
        EXPECT_EQ(names.contains(QStringLiteral("Subtitle overlay")), r.overlay) << names.join(u',').toStdString();
        EXPECT_EQ(player.HasSubtitles(), r.overlay ? 1 : 0);
        EXPECT_EQ(view.subtitleSettings, r.overlay ? std::vector<bool>{false} : std::vector<bool>{});
        EXPECT_EQ(pinsConnected(player, QStringLiteral("Subtitle overlay")), r.overlayPins);
        if (QLatin1String(r.file) == QLatin1String("mkv_srt_only.mkv")) {
            EXPECT_EQ(countNamed(names, QStringLiteral("Null")), 1);
        }
    }
    view.previewSubtitle = -1;
    view.sideFile.clear();
}

// A view that shows the real cannot-render dialog, as the main view does.
class DialogView final : public IPlayerView
{
public:
    explicit DialogView(ViewDouble &inner) : m_inner(inner) {}
    int GetPreviewStreamIndex() override { return 0; }
    bool HasTwoCameraItem() override { return false; }
    int GetVideoStreamCount() override { return 1; }
    bool GetDisableVideoFrameAlignment() override { return false; }
    bool IsEditingPlaybackRunning() override { return false; }
    void RequestGpsPanelUpdate(REFERENCE_TIME) override {}
    void ForwardTimelinePosition(REFERENCE_TIME) override {}
    platform::ui::WindowHandle GetViewWindow() override { return {}; }
    QObject *GetGuiContext() override { return &m_inner.context; }
    int GetPreviewAudioStreamIndex() override { return 0; }
    bool IsIndexMPEGEnabled() override { return true; }
    bool IsIndexMPAEnabled() override { return true; }
    bool IsNavigateToInterlacedFields() override { return false; }
    bool IsRestoreFramesWithErrorAVC() override { return false; }
    std::int32_t GetProbeFileType() override { return 0; }
    QString GetProbeFilePath() override { return {}; }
    QString GetComponentsRegistryPath() override { return {}; }
    QString GetLocalizedString(const QString &, const QString &defaultText) override { return defaultText; }
    void ShowCantRenderDialog(const QString &first, const QString &second, const QString &link) override
    {
        CDialogCantRender dialog(&window);
        dialog.SetMessage(first, second, link);
        results.push_back(dialog.DoModal());
    }
    void LeaveFullScreen() override {}
    void AttachVideoWindows() override {}

    QWidget window;
    std::vector<int> results;

private:
    ViewDouble &m_inner;
};

// The timeline source's answer about the streams it could not render, as its option interface
// would give it: two records, owned by the answer.
class UndecodableConfig final : public platform::RefCounted<IModuleConfig>
{
public:
    explicit UndecodableConfig(ComPtr<IModuleConfig> inner) : m_inner(std::move(inner))
    {
        m_types.emplace_back(MEDIATYPE_Audio, MEDIASUBTYPE_DOLBY_AC3);
        m_types.emplace_back(MEDIATYPE_Video, GUID::fromString("{31435641-0000-0010-8000-00AA00389B71}"));
        m_types.emplace_back(MEDIATYPE_Text, GUID_NULL); // neither: no dialog
        for (const MediaType &type : m_types)
            m_records.push_back(static_cast<const AM_MEDIA_TYPE &>(type));
    }
    HRESULT QueryInterface(const IID &iid, void **object) override
    {
        return platform::queryInterfaceTable(this, iid, object, {{IID_IModuleConfig, static_cast<IModuleConfig *>(this)}});
    }
    HRESULT SetValue(const GUID *option, const platform::Variant *value) override { return m_inner->SetValue(option, value); }
    HRESULT GetValue(const GUID *option, platform::Variant *value) override
    {
        if (*option != filters::kTimelineUndecodableStreams)
            return m_inner->GetValue(option, value);
        if (value->toInt32() == 0)
            *value = platform::Variant(static_cast<std::int32_t>(m_records.size()));
        else
            *value = platform::Variant(platform::ByteRef{m_records.size() * sizeof(AM_MEDIA_TYPE), m_records.data()});
        return S_OK;
    }
    HRESULT CommitChanges(platform::Variant *reason) override { return m_inner->CommitChanges(reason); }

private:
    ComPtr<IModuleConfig> m_inner;
    std::vector<MediaType> m_types;
    std::vector<AM_MEDIA_TYPE> m_records;
};

class UndecodablePlayer final : public BuildPlayer
{
public:
    using BuildPlayer::BuildPlayer;
    ComPtr<IModuleConfig> GetModuleConfig(IBaseFilter *filter) override
    {
        ComPtr<IModuleConfig> config = BuildPlayer::GetModuleConfig(filter);
        CLSID classId{};
        if (config && SUCCEEDED(filter->GetClassID(&classId)) && classId == filters::CLSID_TimelinePreviewSource)
            return platform::makeCom<UndecodableConfig>(config);
        return config;
    }
};

// Each stream the timeline source could not render gets its own dialog, one after another.
TEST_F(RenderTest, TimelineSourceReportsEachUnrenderedStreamInADialog)
{
    const QString media = fixture(QStringLiteral("mp4_h264_aac.mp4"));
    HRESULT hr = E_FAIL;
    CMediaTypeChecker source(media, 0, &hr, QString::fromUtf16(kDefaultCodecProfile), QString(), 0, kProbeStreams);
    ASSERT_EQ(hr, S_OK);
    KVN_TimeLines root;
    root.timelines.emplace_back();
    root.timelines.back().groups.emplace_back();
    root.timelines.back().groups.back().tracks.emplace_back();
    KVN_TimeLineTrack &track = root.timelines.back().groups.back().tracks.back();
    track.video = 1;
    track.audio = 1;
    track.clips.emplace_back();
    track.clips.back().src = media;
    track.clips.back().stop = 10'000'000;
    const QString project = clipwright::test::TestEnv::makeTempDir() + QStringLiteral("/project.cwp");
    CTimelinesXml xml;
    ASSERT_EQ(xml.Save(project, root, nullptr, true), S_OK);

    DialogView dialogs(view);
    QStringList shown;
    platform::ui::ModalScript script;
    script.answerDialog(500, [&shown](platform::ui::Dialog &d) {
        if (auto *line = dynamic_cast<controls::CSkinStatic *>(d.GetDlgItem(1038)))
            shown << line->GetText();
        return IDOK;
    }).persistent();
    const std::vector<CMediaTypeChecker *> probes{&source};
    UndecodablePlayer player(&dialogs);
    player.SetPath(project, QString(), &probes);
    ASSERT_EQ(player.Init(), S_OK);
    ASSERT_EQ(dialogs.results, (std::vector<int>{1, 1}));
    ASSERT_EQ(shown.size(), 2);
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("Can't render an audio ("))) << shown[0].toStdString();
    EXPECT_TRUE(shown[1].startsWith(QStringLiteral("Can't render a video ("))) << shown[1].toStdString();
    EXPECT_TRUE(script.unanswered().empty());
}

} // namespace
