#include "GraphBuildSupport.h"

#include "components/filters/FilterIds.h"
#include "components/filters/VideoRenderer.h"
#include "controls/CSkinStatic.h"
#include "player/VideoRendererChoice.h"
#include "dialogs/CDialogCantRender.h"
#include "platform/graph/MediaGuids.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/ModalHook.h"

#include <QCoreApplication>
#include <QDir>
#include <QSet>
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

// A recording with both cameras in one file renders both video streams, the selected camera's as
// the preview stream.
TEST_F(RenderTest, BothCamerasOfOneFileAreRendered)
{
    view.twoCameras = true;
    for (const int tab : {0, 1, -1}) {
        SCOPED_TRACE(tab);
        view.cameraTab = tab;
        view.videoRendered = -1;
        BuildPlayer player(&view);
        ASSERT_EQ(open(player, fixture(QStringLiteral("mkv_2video.mkv"))), S_OK);
        EXPECT_EQ(countNamed(player.filterNames(), QStringLiteral("VMR")), 2);
        EXPECT_EQ(view.videoRendered, std::max(tab, 0));
        EXPECT_EQ(player.HasVideo(), 1);
    }
    view.twoCameras = false;
    view.cameraTab = 0;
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

// The overlay's output refuses the renderer.
class OverlayRefusedPlayer final : public BuildPlayer
{
public:
    using BuildPlayer::BuildPlayer;
    HRESULT ConnectPins(IPin *output, IPin *input) override
    {
        return ++calls == 2 ? VFW_E_TYPE_NOT_ACCEPTED : BuildPlayer::ConnectPins(output, input);
    }
    int calls = 0;
};

// A connection inside the overlay chain that fails takes the overlay out again: the video plays
// on, straight from the decoder to the renderer, without subtitles.
TEST_F(RenderTest, FailedOverlayChainIsUndone)
{
    view.previewSubtitle = 0;
    view.sideFile = fixture(QStringLiteral("sides/clip.srt"));
    view.subtitleSettings.clear();
    OverlayRefusedPlayer player(&view);
    ASSERT_EQ(open(player, fixture(QStringLiteral("sides/clip.mp4"))), S_OK);
    EXPECT_EQ(player.calls, 2);
    EXPECT_FALSE(player.filterNames().contains(QStringLiteral("Subtitle overlay")));
    EXPECT_EQ(player.HasSubtitles(), 0);
    EXPECT_TRUE(view.subtitleSettings.empty());
    EXPECT_EQ(player.HasVideo(), 1);
    EXPECT_EQ(pinsConnected(player, QStringLiteral("VMR")), std::vector<bool>{true});
    view.previewSubtitle = -1;
    view.sideFile.clear();
}

// An overlay without options cannot take the side file: it stays out of the chain and the end of
// the build removes it.
class OverlayWithoutOptionsPlayer final : public BuildPlayer
{
public:
    using BuildPlayer::BuildPlayer;
    ComPtr<IModuleConfig> GetModuleConfig(IBaseFilter *filter) override
    {
        CLSID classId{};
        if (filter && SUCCEEDED(filter->GetClassID(&classId)) &&
            classId == GUID::fromString("{D8823A39-72A4-4F98-9EA3-B977BB983138}"))
            return nullptr;
        return BuildPlayer::GetModuleConfig(filter);
    }
};

TEST_F(RenderTest, OverlayWithoutOptionsIsLeftOut)
{
    view.previewSubtitle = 0;
    view.sideFile = fixture(QStringLiteral("sides/clip.srt"));
    view.subtitleSettings.clear();
    OverlayWithoutOptionsPlayer player(&view);
    ASSERT_EQ(open(player, fixture(QStringLiteral("sides/clip.mp4"))), S_OK);
    EXPECT_FALSE(player.filterNames().contains(QStringLiteral("Subtitle overlay")));
    EXPECT_EQ(player.HasSubtitles(), 0);
    EXPECT_EQ(player.HasVideo(), 1);
    EXPECT_TRUE(player.everyFilterConnected());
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
    const QString project = writeOneClipProject(media);

    DialogView dialogs(view);
    QStringList shown;
    platform::ui::ModalScript script;
    script.answerDialog(500, [&shown](platform::ui::Dialog &d) {
        if (auto *line = dynamic_cast<controls::CSkinStatic *>(d.GetDlgItem(1038)))
            shown << line->GetText();
        return IDOK;
    }).persistent();
    const std::vector<const CMediaTypeChecker *> probes{&source};
    UndecodablePlayer player(&dialogs);
    player.SetPath(project, QString(), &probes);
    ASSERT_EQ(player.Init(), S_OK);
    ASSERT_EQ(dialogs.results, (std::vector<int>{1, 1}));
    ASSERT_EQ(shown.size(), 2);
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("Can't render an audio ("))) << shown[0].toStdString();
    EXPECT_TRUE(shown[1].startsWith(QStringLiteral("Can't render a video ("))) << shown[1].toStdString();
    EXPECT_TRUE(script.unanswered().empty());
}


// The video renderers of the graph, in the order they were added.
std::vector<filters::VideoRenderer *> videoRenderers(BuildPlayer &player)
{
    std::vector<filters::VideoRenderer *> out;
    std::deque<DSUtils::CDSFilter> all;
    player.GetFilters(all);
    for (DSUtils::CDSFilter &filter : all) {
        if (auto *renderer = dynamic_cast<filters::VideoRenderer *>(filter.get()))
            out.push_back(renderer);
    }
    return out;
}

int distinctColours(const QImage &image)
{
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4)
            colours.insert(image.pixel(x, y));
    return colours.size();
}

// A paused frame shown in a window, zoomed twice about a point and panned: the picture is placed
// at the zoomed rectangle and drawn.
TEST_F(RenderTest, PausedFrameZoomedAndPannedInAWindow)
{
    QWidget window;
    window.resize(320, 240);
    window.show();
    BuildPlayer player(&view);
    ASSERT_EQ(open(player, fixture(QStringLiteral("mp4_h264_aac.mp4"))), S_OK);
    player.SetVideoWindow(&window, 0);
    ASSERT_EQ(player.Pause(false), S_OK);
    ASSERT_TRUE(SUCCEEDED(player.SetPosition(10'000'000, 0)));
    const std::vector<filters::VideoRenderer *> renderers = videoRenderers(player);
    ASSERT_EQ(renderers.size(), 1u);
    REFERENCE_TIME shown = -1;
    ASSERT_TRUE(waitFor(
        [&] {
            QImage image;
            return renderers[0]->lastFrame(&image, &shown);
        },
        kWaitBound, "a picture shown"));
    EXPECT_NEAR(static_cast<double>(player.GetPosition()), 10'000'000.0, 400000.0);
    QWidget *picture = renderers[0]->videoWidget();
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->parentWidget(), &window);
    EXPECT_EQ(picture->geometry(), QRect(0, 0, 320, 240));

    EXPECT_EQ(player.SetZoom(2.0, 80, 60), 1);
    player.Pan(-30, -20);
    EXPECT_EQ(player.GetPanOffset(), QPoint(-110, -80));
    EXPECT_EQ(picture->geometry(), QRect(-110, -80, 640, 480));
    for (int i = 0; i < 10; ++i) // the picture is drawn by queued updates
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    const QImage grabbed = window.grab().toImage();
    EXPECT_GT(distinctColours(grabbed), 8); // a picture, not an empty window
    const QString dir = clipwright::test::TestEnv::binDir() + QStringLiteral("/../review");
    QDir().mkpath(dir);
    EXPECT_TRUE(grabbed.save(dir + QStringLiteral("/player_zoomed_paused_frame.png")));
    EXPECT_EQ(player.SetZoom(1.0, 0, 0), 1);
    EXPECT_EQ(picture->geometry(), QRect(0, 0, 320, 240));
}

// The chosen renderer is the one added; the window-less one draws straight into the window.
TEST_F(RenderTest, ChosenRendererAndTheWindowlessCase)
{
    struct Row
    {
        int option;
        const char *name;
        bool windowless;
    };
    const Row rows[] = {{1, "VMR7", false}, {2, "VMR9", false}, {3, "EVR", true}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        view.rendererClsid = player::VideoRendererClsidForOption(r.option);
        QWidget window;
        window.resize(200, 150);
        window.show();
        BuildPlayer player(&view);
        ASSERT_EQ(open(player, fixture(QStringLiteral("mp4_h264_aac.mp4"))), S_OK);
        EXPECT_TRUE(player.filterNames().contains(QLatin1String(r.name)));
        EXPECT_NE(player.FindVideoRenderer(), nullptr);
        EXPECT_EQ(CMpegPlayerAdv::IsEnhancedVideoRenderer(player.FindVideoRenderer()), r.windowless);
        player.SetVideoWindow(&window, 0);
        EXPECT_EQ(player.IsEvrWindowless(), r.windowless);
        const std::vector<filters::VideoRenderer *> renderers = videoRenderers(player);
        ASSERT_EQ(renderers.size(), 1u);
        ASSERT_NE(renderers[0]->videoWidget(), nullptr);
        EXPECT_EQ(renderers[0]->videoWidget()->parentWidget(), &window);
        EXPECT_EQ(player.SetZoom(2.0, 0, 0), 1);
        EXPECT_EQ(renderers[0]->videoWidget()->geometry(), QRect(0, 0, 400, 300));
    }
    view.rendererClsid = CLSID();
}

// The partner file of a two-camera recording plays in the same graph: it resumes as the main
// player was, at its position; zoom and pan reach both pictures; a partner without video leaves the
// second window empty; a torn-down graph is not kept alive by the second camera.
TEST_F(RenderTest, PartnerFileJoinsTheGraphRunningOrPaused)
{
    struct Row
    {
        const char *partner;
        bool running;
        bool video;
    };
    const Row rows[] = {
        {"rec_CAM2_0001.mp4", false, true},
        {"rec_CAM2_0001.mp4", true, true},
        {"audio_pcm.wav", false, false},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << r.partner << (r.running ? " running" : " paused"));
        QWidget main, extra;
        main.resize(320, 240);
        extra.resize(179, 149);
        main.show();
        extra.show();
        BuildPlayer player(&view);
        ASSERT_EQ(open(player, fixture(QStringLiteral("rec_CAM1_0001.mp4"))), S_OK);
        player.SetVideoWindow(&main, 0);
        ASSERT_EQ(player.Pause(false), S_OK);
        ASSERT_TRUE(SUCCEEDED(player.SetPosition(5'000'000, 0)));
        if (r.running) {
            ASSERT_EQ(player.Run(false), S_OK);
        }

        const QString mainsOnly = QStringLiteral("{0F40E1E5-4F79-4988-B1A9-CC98794E6B55}");
        player.AddToBlackList(mainsOnly);
        EXPECT_EQ(player.LoadSecondFile(fixture(QString::fromLatin1(r.partner)), &extra), S_OK);
        CMpegPlayerAdvTwin *twin = player.GetTwinPlayer();
        {
            // The main player's black list still vets intelligent connect in the shared graph.
            ComPtr<IObjectWithSite> site;
            ASSERT_EQ(player->QueryInterface(IID_IObjectWithSite, site.putVoid()), S_OK);
            ComPtr<IAMGraphBuilderCallback> callback;
            ASSERT_EQ(site->GetSite(IID_IAMGraphBuilderCallback, callback.putVoid()), S_OK);
            EXPECT_TRUE(static_cast<CGraphBuilderCallback *>(callback.get())->BlackList().contains(mainsOnly));
        }
        EXPECT_EQ(twin->HasVideo(), r.video ? 1 : 0);
        EXPECT_EQ(player.GetState(3000), r.running ? 2 : 1);
        std::vector<filters::VideoRenderer *> renderers = videoRenderers(player);
        ASSERT_EQ(renderers.size(), r.video ? 2u : 1u);
        // The main camera's chain was built again: find each renderer by its window.
        std::partition(renderers.begin(), renderers.end(), [&](auto *a) { return a->videoWidget()->parentWidget() == &main; });
        EXPECT_EQ(renderers[0]->videoWidget()->parentWidget(), &main);
        if (r.video) {
            EXPECT_EQ(renderers[1]->videoWidget()->parentWidget(), &extra);
            // Both cameras show a picture, at the main position.
            ASSERT_TRUE(waitFor(
                [&] {
                    QImage image;
                    REFERENCE_TIME start = 0;
                    return renderers[0]->lastFrame(&image, &start) && renderers[1]->lastFrame(&image, &start);
                },
                kWaitBound, "a picture in both cameras"));
            if (!r.running) {
                EXPECT_NEAR(static_cast<double>(player.GetPosition()), 5'000'000.0, 400000.0);
            }
            EXPECT_EQ(player.SetZoom(2.0, 20, 10), 1);
            EXPECT_DOUBLE_EQ(twin->GetZoom(), 2.0);
            EXPECT_EQ(twin->GetPanOffset(), QPoint(-20, -10));
            player.Pan(-5, -5);
            EXPECT_EQ(twin->GetPanOffset(), QPoint(-25, -15));
            EXPECT_EQ(renderers[1]->videoWidget()->geometry(), QRect(-25, -15, 358, 298));
        } else {
            EXPECT_TRUE(extra.children().isEmpty()); // nothing bound
        }

        // The graph torn down for the editing engine is freed, not kept by the second camera.
        platform::graph::IGraphBuilder *graph = player.get();
        graph->AddRef();
        (void)player.TemporaryDestroy();
        EXPECT_FALSE(twin->HasGraph());
        EXPECT_EQ(graph->Release(), 0u);
    }
}

} // namespace
