#include "shell/CSheartailAppView.h"
#include "shell/panels/SourceLoaderPanel.h"
#include "shell/panels/TimelinePanel.h"

#include "shell/CSheartailAppApp.h"

#include "RealViewSupport.h"
#include "SliderViewSupport.h"
#include "common/MediaDecode.h"
#include "common/PictureLuma.h"
#include "common/TestEnv.h"
#include "common/TimeUnits.h"
#include "common/Wait.h"
#include "common/WindowLookup.h"
#include "components/filters/AudioRenderer.h"
#include "components/filters/SubtitleOverlay.h"
#include "components/filters/VideoRenderer.h"
#include "components/slider/SliderWidget.h"
#include "controls/CSkinEditFramesEx.h"
#include "controls/CSkinMapTab.h"
#include "controls/ControlIds.h"
#include "dialogs/CIndexerWindow.h"
#include "medialib/MLCThumbnailsItem.h"

#include "platform/graph/FilterRegistry.h"
#include "platform/ui/FrameWindow.h"
#include "platform/ui/ModalHook.h"

#include <QApplication>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

// What the user reads and sees around the frames of a 25 fps file: the ruler's frame labels, the
// picture, position field and cursor after Play and Pause and a frame step, and what the players
// ask of the view through their interface. The real player, filters and timeline control on the
// fixtures.

class ViewPlaybackFramesDriver
{
public:
    static controls::CSkinEditFramesEx &position(CSheartailAppView &view)
    {
        return *clipwright::test::dialogControl<controls::CSkinEditFramesEx>(view, controls::kCtlPositionField);
    }
    // The camera switch, a window of its own in this view without its first update: the only map tab
    // strip that is one once the template's controls are bound.
    static controls::CSkinMapTab *cameraSwitch(CSheartailAppView &view)
    {
        view.DoDataExchange();
        return realview::UnplacedCameraSwitch();
    }
    static void refuseSilence(CSheartailAppView &view) { view.panels().sourceLoader.SetSilenceCapableStreams({}); }
    static std::pair<int, int> renderStates(const CSheartailAppView &view) { return view.renderStates(); }
    // The subtitle look of the preferences.
    static void overrideSubtitleColour(CSheartailAppView &view, std::int32_t colour)
    {
        view.options().m_OverrideSubsFont = 1;
        view.options().m_SubsColor = colour;
    }
};

namespace {

using clipwright::test::kWaitBound;
using clipwright::test::TestEnv;
using mediatest::luma;
using clipwright::test::waitFor;
using Access = ViewPlaybackFramesDriver;

using clipwright::test::kFrame;
using clipwright::test::kSecond;
constexpr UINT kPlay = 32794, kPause = 32795, kNextFrame = 32948, kNextKeyFrame = 33045, kTimeAndFrames = 33144,
               kJumpToEnd = 32972, kJumpToStart = 32973;

using FramesView = SliderView;

class ViewPlaybackFramesTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        realview::Suite::SetUp(QStringLiteral("playback-frames"));
        filters::AudioRenderer::useNullSinkAlways(true);
    }
    static void TearDownTestSuite() { realview::Suite::TearDown(); }

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(realview::PrepareFrame(m_frame));
        m_view = std::make_unique<FramesView>(m_app);
        ASSERT_NO_FATAL_FAILURE(realview::PlaceView(*m_view, m_frame));
        ASSERT_EQ(m_view->LoadComps(), S_OK);
        slider::SliderWidget &c = m_view->control;
        c.resize(800, 209);
        c.SetEvents(&m_view->panels().timeline);
    }
    void TearDown() override
    {
        m_view->CloseCurrentSource();
        m_view.reset();
    }

    // A new view, for a table's row: the library takes only files of the format it holds.
    void openFreshView()
    {
        TearDown();
        SetUp();
    }

    // Opens the file as the Open command does.
    void load(const char *fixture)
    {
        platform::ui::ModalScript script;
        m_view->LoadFile(TestEnv::fixture(QString::fromLatin1(fixture)), false, false);
        ASSERT_TRUE(m_view->IsSourceLoaded());
        ASSERT_NE(m_view->GetEditingPlayerAdv(), nullptr);
    }

    // Opens a Windows Media file as the Open command does; one without an index of its video is
    // indexed in place when asked.
    void loadIndexing(const QString &path)
    {
        platform::ui::ModalScript script;
        script.answerDialog(dialogs::kIndexerTemplate, [](platform::ui::Dialog &d) {
            d.SendMessage(WM_COMMAND, MAKEWPARAM(dialogs::kIndexerOkId, BN_CLICKED), 0);
            return IDCANCEL;
        });
        m_view->LoadFile(path, false, false);
        ASSERT_TRUE(m_view->IsSourceLoaded());
        ASSERT_NE(m_view->GetEditingPlayerAdv(), nullptr);
    }

    // The picture the editing player's renderer holds; null before one.
    QImage shown() const
    {
        std::deque<DSUtils::CDSFilter> all;
        m_view->GetEditingPlayerAdv()->GetFilters(all);
        for (DSUtils::CDSFilter &filter : all) {
            if (auto *renderer = dynamic_cast<filters::VideoRenderer *>(filter.get())) {
                QImage image;
                platform::graph::REFERENCE_TIME start = 0;
                return renderer->lastFrame(&image, &start) ? image : QImage();
            }
        }
        return {};
    }

    CSheartailAppApp m_app;
    platform::ui::FrameWindow m_frame;
    std::unique_ptr<FramesView> m_view;
};

// The frame part of each ruler label (";NN") read as a number.
std::vector<int> labelFrames(const std::vector<QString> &labels)
{
    static const QRegularExpression frames(QStringLiteral(";(\\d+)$"));
    std::vector<int> out;
    for (const QString &label : labels) {
        const QRegularExpressionMatch match = frames.match(label);
        out.push_back(match.hasMatch() ? match.captured(1).toInt() : -1);
    }
    return out;
}

// Right after the file opens, before its frame scan has answered, and at every zoom the ruler
// counts frames of 40 ms: a label at time t names frame (t mod 1 s) / 40 ms, never one past 24.
TEST_F(ViewPlaybackFramesTest, RulerLabelsCountTheSourcesFrames)
{
    load("mp4_h264_aac.mp4");
    m_view->SendMessage(WM_COMMAND, kTimeAndFrames);
    slider::SliderWidget &control = m_view->control;
    for (const double zoom : {1.0, 4.0, 16.0}) {
        SCOPED_TRACE(zoom);
        control.SetZoom(zoom);
        const std::vector<std::pair<std::int64_t, QString>> labels = control.RulerLabels();
        ASSERT_GE(labels.size(), 2u);
        std::vector<QString> texts;
        for (const auto &[time, text] : labels)
            texts.push_back(text);
        const std::vector<int> frames = labelFrames(texts);
        for (std::size_t i = 0; i < labels.size(); ++i) {
            SCOPED_TRACE(texts[i].toStdString());
            EXPECT_EQ(frames[i], static_cast<int>(labels[i].first % 10'000'000 / kFrame));
            EXPECT_LT(frames[i], 25);
        }
    }
    // A frame step moves the cursor and the field by one frame of the file.
    control.SetZoom(1.0);
    control.SetPosition(0);
    m_view->SendMessage(WM_COMMAND, kNextFrame);
    EXPECT_EQ(control.GetPosition(), kFrame);
    controls::CSkinEditFramesEx &field = Access::position(*m_view);
    EXPECT_EQ(field.GetTime(), kFrame);
    EXPECT_TRUE(field.FormatTime(field.GetTime(), 1).endsWith(QStringLiteral(";01")))
        << field.FormatTime(field.GetTime(), 1).toStdString();
}

// Files of one length get one ruler at every width: containers state a 10-s file's end a few
// milliseconds apart (10.000 s in MP4, 10.008 s in WebM, 10.023 s in Matroska), and the labels'
// step does not tell them apart.
TEST_F(ViewPlaybackFramesTest, FilesOfOneLengthInSecondsGetOneRuler)
{
    const auto stepOf = [](const std::vector<std::pair<std::int64_t, QString>> &labels) {
        std::int64_t step = 0;
        for (std::size_t i = 1; i < labels.size(); ++i)
            if (const std::int64_t gap = labels[i].first - labels[i - 1].first; step == 0 || gap < step)
                step = gap;
        return step;
    };
    std::map<int, std::int64_t> steps; // by width, the first file's
    std::set<std::int64_t> seen;
    for (const char *fixture : {"mp4_h264_aac_10s_front.mp4", "webm_vp9_opus_30.webm", "split_h264_aac_gop2s.mkv"}) {
        SCOPED_TRACE(fixture);
        openFreshView();
        load(fixture);
        slider::SliderWidget &control = m_view->control;
        control.show(); // a hidden control takes its width only when shown
        for (int width = 600; width <= 1600; width += 5) {
            control.resize(width, 209);
            const std::int64_t step = stepOf(control.RulerLabels());
            seen.insert(step);
            if (const auto [at, added] = steps.emplace(width, step); !added) {
                EXPECT_EQ(step, at->second) << "at " << width << " px";
            }
        }
    }
    // The widths cover both half-second and whole-second labels.
    EXPECT_TRUE(seen.count(kSecond / 2) && seen.count(kSecond)) << seen.size();
}

// After Play and Pause the picture, the position field and the cursor name the same frame, and
// a frame step moves all three by one. Several pauses, at whatever frame playback reached. The
// rows: FFmpeg's MP4, and B-pictures whose composition offsets another muxer wrote (GStreamer's MP4
// and a Matroska copy of it).
TEST_F(ViewPlaybackFramesTest, PauseShowsTheFrameTheFieldNames)
{
    for (const char *fixture : {"mp4_h264_aac.mp4", "mp4_h264_aac_gst.mp4", "mkv_h264_aac_gst.mkv"}) {
        SCOPED_TRACE(fixture);
        openFreshView();
        load(fixture);
        const mediatest::Decoded decoded =
            mediatest::decodeFile(TestEnv::fixture(QString::fromLatin1(fixture)), {.keepPictures = true});
        ASSERT_GT(decoded.frames.size(), 40u);
        const auto similarity = [&](std::int64_t frame) {
            if (frame < 0 || frame >= static_cast<std::int64_t>(decoded.frames.size()))
                return 0.0;
            return mediatest::lumaPsnr(luma(shown()), decoded.frames[static_cast<std::size_t>(frame)].luma);
        };
        // The frame shown is the one most like the picture, and it is told apart from its neighbours.
        const auto showsFrame = [&](std::int64_t frame) {
            return similarity(frame) > 30.0 && similarity(frame) > similarity(frame - 1) &&
                   similarity(frame) > similarity(frame + 1);
        };
        slider::SliderWidget &control = m_view->control;
        controls::CSkinEditFramesEx &field = Access::position(*m_view);
        control.SetPosition(0);
        for (const std::int64_t playedTo : {6, 16, 26}) {
            SCOPED_TRACE(playedTo);
            m_view->SendMessage(WM_COMMAND, kPlay);
            ASSERT_TRUE(waitFor([&] { return control.GetPosition() >= playedTo * kFrame; }, kWaitBound,
                                "playback reaching the row's frame"));
            m_view->SendMessage(WM_COMMAND, kPause);
            ASSERT_FALSE(m_view->IsEditingPlayerPlaying());
            // The field names the frame that holds its time.
            const std::int64_t named = field.GetTime();
            EXPECT_EQ(control.GetPosition(), named);
            const std::int64_t frame = named / kFrame;
            EXPECT_TRUE(waitFor([&] { return showsFrame(frame); }, kWaitBound, "the picture of the field's frame"))
                << "frame " << frame << ": " << similarity(frame - 1) << " " << similarity(frame) << " "
                << similarity(frame + 1);

            m_view->SendMessage(WM_COMMAND, kNextFrame);
            EXPECT_EQ(field.GetTime(), (frame + 1) * kFrame);
            EXPECT_EQ(control.GetPosition(), (frame + 1) * kFrame);
            EXPECT_TRUE(waitFor([&] { return showsFrame(frame + 1); }, kWaitBound, "the picture of the next frame"))
                << "frame " << frame + 1 << ": " << similarity(frame) << " " << similarity(frame + 1) << " "
                << similarity(frame + 2);
        }
    }
}

// The editor's time correction asks the editing player for its frame grid, then rounds up to
// hundredths: nothing without a player or at the movie's length. The editing player plays the
// source's project, which keeps the times it is given.
TEST_F(ViewPlaybackFramesTest, CorrectTimeAsksTheEditingPlayer)
{
    std::int64_t time = 10 * kFrame + 123;
    EXPECT_EQ(m_view->CorrectTime(time, true), 0);
    EXPECT_EQ(time, 10 * kFrame + 123);
    load("avi_xvid_mp3.avi");
    const struct
    {
        std::int64_t time, corrected;
        int answer;
    } rows[] = {
        {10 * kFrame + 123, 4'100'000, 1},
        {10 * kFrame, 10 * kFrame, 0},
        {m_view->control.GetLength(), m_view->control.GetLength(), 0},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.time);
        time = row.time;
        EXPECT_EQ(m_view->CorrectTime(time, true), row.answer);
        EXPECT_EQ(time, row.corrected);
    }
}

// Jump to Movie End shows the last picture (nothing follows it), Jump to Movie Start the first,
// in a file with B-pictures and in one without.
TEST_F(ViewPlaybackFramesTest, JumpsToTheEndsShowTheirPictures)
{
    for (const char *name : {"mp4_h264_aac.mp4", "wmv_wmv2_wmav2_header_short.wmv"}) {
        SCOPED_TRACE(name);
        openFreshView();
        load(name);
        const mediatest::Decoded decoded =
            mediatest::decodeFile(TestEnv::fixture(QString::fromLatin1(name)), {.keepPictures = true});
        ASSERT_GT(decoded.frames.size(), 2u);
        const auto similarity = [&](std::size_t frame) {
            const QImage picture = shown();
            return picture.isNull() ? 0.0 : mediatest::lumaPsnr(luma(picture), decoded.frames[frame].luma);
        };
        const std::size_t last = decoded.frames.size() - 1;
        m_view->SendMessage(WM_COMMAND, kJumpToEnd);
        EXPECT_EQ(m_view->control.GetPosition(), m_view->control.GetLength());
        EXPECT_TRUE(waitFor([&] { return similarity(last) > 30.0 && similarity(last) > similarity(last - 1); },
                            kWaitBound, "the last picture"))
            << similarity(last - 1) << " " << similarity(last);
        m_view->SendMessage(WM_COMMAND, kJumpToStart);
        EXPECT_EQ(m_view->control.GetPosition(), 0);
        EXPECT_TRUE(waitFor([&] { return similarity(0) > 30.0 && similarity(0) > similarity(1); }, kWaitBound,
                            "the first picture"))
            << similarity(0) << " " << similarity(1);
    }
}

// Windows Media files as other muxers write them: one whose header gives the start of its last
// object as its length, one whose video is stamped 1000 hours after its sound, and one GStreamer wrote
// (video stamped 3,600,000 s after its sound, several payloads a packet). The length shown is the
// probe's, that of the pictures FFmpeg decodes, in the position field's frames and on the library
// tile, and the preview shows the picture at the cursor: the first, one in the middle, the one after
// it and the next key frame, and the last.
TEST_F(ViewPlaybackFramesTest, WindowsMediaFileShowsItsPicturesAndItsWholeLength)
{
    for (const char *name : {"wmv_wmv2_wmav2_header_short.wmv", "wmv_far_video.wmv", "wmv_gst_wmv2_wmav2.wmv"}) {
        SCOPED_TRACE(name);
        openFreshView();
        const QString path = TestEnv::makeTempDir(QStringLiteral("wmv-frames")) + u'/' + QString::fromLatin1(name);
        ASSERT_TRUE(QFile::copy(TestEnv::fixture(QString::fromLatin1(name)), path));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        loadIndexing(path);
        // (FFmpeg, and the probe, read GStreamer's last packet short by three pictures.)
        const mediatest::Decoded decoded = mediatest::decodeFile(path, {.keepPictures = true, .madeElsewhere = true});
        ASSERT_GE(decoded.frames.size(), 247u);
        const std::size_t last = decoded.frames.size() - 1;
        const std::int64_t length = static_cast<std::int64_t>(decoded.frames.size()) * kFrame;
        const MediaLibraryItemInfo *item = m_view->FindMediaFileByPath(path);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->m_probe.GetDuration(), length);
        EXPECT_EQ(MLCThumbnailsItem::FormatDurationMs(item->m_probe.GetDuration()),
                  length == 250 * kFrame ? QStringLiteral("0:10") : QStringLiteral("0:09"));
        slider::SliderWidget &control = m_view->control;
        controls::CSkinEditFramesEx &field = Access::position(*m_view);
        EXPECT_EQ(control.GetLength(), length);
        m_view->SendMessage(WM_COMMAND, kTimeAndFrames);
        EXPECT_EQ(field.FormatTime(control.GetLength(), 1),
                  length == 250 * kFrame ? QStringLiteral("00:00:10;00") : QStringLiteral("00:00:09;22"));

        const auto similarity = [&](std::size_t frame) {
            const QImage picture = shown();
            return picture.isNull() ? 0.0 : mediatest::lumaPsnr(luma(picture), decoded.frames[frame].luma);
        };
        EXPECT_TRUE(waitFor([&] { return similarity(0) > 30.0; }, kWaitBound, "the first picture")) << similarity(0);
        control.SetPosition(119 * kFrame);
        m_view->SendMessage(WM_COMMAND, kNextFrame);
        EXPECT_EQ(field.GetTime(), 120 * kFrame);
        EXPECT_TRUE(waitFor([&] { return similarity(120) > 30.0 && similarity(120) > similarity(0); }, kWaitBound,
                            "the picture at the cursor"))
            << similarity(120) << " " << similarity(0);
        m_view->SendMessage(WM_COMMAND, kNextFrame);
        EXPECT_EQ(field.GetTime(), 121 * kFrame);
        EXPECT_TRUE(waitFor([&] { return similarity(121) > 30.0 && similarity(121) > similarity(120); }, kWaitBound,
                            "the next picture"))
            << similarity(121) << " " << similarity(120);
        // A key-frame step lands on the next key frame the decoder finds, and shows it.
        std::size_t key = 122;
        while (key < last && !decoded.frames[key].key)
            ++key;
        m_view->SendMessage(WM_COMMAND, kNextKeyFrame);
        EXPECT_EQ(field.GetTime(), static_cast<std::int64_t>(key) * kFrame);
        EXPECT_TRUE(waitFor([&] { return similarity(key) > 30.0 && similarity(key) > similarity(121); }, kWaitBound,
                            "the next key frame"))
            << similarity(key) << " " << similarity(121);
        control.SetPosition(static_cast<std::int64_t>(last - 1) * kFrame);
        m_view->SendMessage(WM_COMMAND, kNextFrame);
        EXPECT_EQ(field.GetTime(), static_cast<std::int64_t>(last) * kFrame);
        EXPECT_TRUE(waitFor([&] { return similarity(last) > 30.0; }, kWaitBound, "the last picture"))
            << similarity(last - 1) << " " << similarity(last);
        EXPECT_GT(similarity(last), similarity(last - 1));
    }
}

// The silence warning of a file opened as the user opens it (its timeline's pins carry decoded
// sound) names the stream's format as the probe knows it, without identifiers.
TEST_F(ViewPlaybackFramesTest, SilenceWarningNamesTheFilesSoundFormat)
{
    load("mp4_h264_aac.mp4");
    Access::refuseSilence(*m_view);
    m_view->control.Model().SelectInterval(0);
    platform::ui::ModalScript script;
    m_view->OnSetAudioSilence();
    ASSERT_EQ(script.asked().size(), 1u);
    const QString text = script.asked()[0].text;
    EXPECT_TRUE(text.endsWith(QStringLiteral("!\nAudio format: AAC"))) << text.toStdString();
    EXPECT_FALSE(text.contains(u'{')) << text.toStdString();
}

// The players reach the view's own answers through their interface: the selected camera, the
// streams they rendered, and the subtitle look on the overlay they built.
TEST_F(ViewPlaybackFramesTest, ThePlayersInterfaceReachesTheView)
{
    IPlayerView &asPlayerView = *m_view;
    controls::CSkinMapTab *switchWindow = Access::cameraSwitch(*m_view);
    ASSERT_NE(switchWindow, nullptr);
    controls::CSkinMapTab &cameras = *switchWindow;
    if (cameras.GetTabCount() < 2) {
        cameras.AddTab(457, QString(), -1, -1);
        cameras.AddTab(458, QString(), -1, -1);
    }
    for (const int tab : {1, 0}) {
        SCOPED_TRACE(tab);
        cameras.SetCurSel(tab);
        EXPECT_EQ(asPlayerView.GetCameraTabIndex(), tab);
    }

    EXPECT_EQ(Access::renderStates(*m_view), std::make_pair(-1, -1));
    load("mkv_vp8_vorbis_srt.mkv");
    EXPECT_EQ(Access::renderStates(*m_view), std::make_pair(0, 0));

    // The overlay the editing player puts in its graph for subtitles takes the view's look.
    Access::overrideSubtitleColour(*m_view, 0x00123456);
    platform::ComPtr<platform::graph::IBaseFilter> overlay;
    ASSERT_EQ(platform::graph::FilterRegistry::instance().create(filters::CLSID_KvnSubtitleOverlay, overlay.put()),
              S_OK);
    ASSERT_EQ(m_view->GetEditingPlayerAdv()->get()->AddFilter(overlay.get(), u"Subtitle overlay"), S_OK);
    asPlayerView.ApplySubtitleSettingsToPlayer(false);
    platform::ComPtr<platform::graph::IModuleConfig> config;
    ASSERT_EQ(overlay->QueryInterface(platform::graph::IID_IModuleConfig, config.putVoid()), S_OK);
    platform::Variant colour;
    ASSERT_EQ(config->GetValue(&filters::kSubtitleColor, &colour), S_OK);
    EXPECT_EQ(colour.toUInt32(), 0x00123456u);
    m_view->CloseCurrentSource();
    EXPECT_EQ(Access::renderStates(*m_view), std::make_pair(-1, -1));
}

} // namespace
