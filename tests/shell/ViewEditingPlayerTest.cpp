/*
 * Drives the real view with a loaded media file and checks what the editing player does when the
 * timeline is dragged, stepped or jumped, plus the warning raised when silence cannot be applied.
 * The fixture builds a fresh view for each test, loads the file, takes the player from the view
 * and connects the timeline control to the timeline panel. Tests send mouse events to the control
 * or commands to the view, then read the player's position and state, the renderer's last picture
 * or the modal requests a script has caught. Where the player may still be catching up, the checks
 * poll with a bounded wait.
 */
#include "shell/CSheartailAppView.h"
#include "shell/panels/PlaybackPanel.h"
#include "shell/panels/TimeFieldsPanel.h"
#include "shell/panels/TimelinePanel.h"
#include "shell/panels/EditingTabsPanel.h"

#include "shell/CSheartailAppApp.h"
#include "shell/panels/SourceLoaderPanel.h"

#include "RealViewSupport.h"
#include "SliderViewSupport.h"
#include "common/MediaDecode.h"
#include "common/PictureLuma.h"
#include "common/TestEnv.h"
#include "common/TimeUnits.h"
#include "common/Wait.h"
#include "components/filters/AudioRenderer.h"
#include "components/filters/VideoRenderer.h"
#include "components/slider/SliderWidget.h"

#include "platform/ui/FrameWindow.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/ModalHook.h"
#include "timelineedit/CUndoRedoManager.h"

#include <QApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

// The editing player under the timeline's drags, steps and the silence warning: the real player,
// filters and timeline control on the fixtures.

namespace {

using clipwright::test::kWaitBound;
using clipwright::test::TestEnv;
using mediatest::luma;
using clipwright::test::waitFor;

// A state change on a loaded machine may take over a second; the wait ends once it is done.
const auto kSettle = static_cast<std::uint32_t>(kWaitBound.count());

using DSUtils::CDSPlayer;

using clipwright::test::kFrame;

class PlayerView final : public SliderView
{
public:
    using SliderView::SliderView;
    using CSheartailAppView::SeekEditingPlayer;
    // The silence query answers that no audio stream can take silence.
    bool refuseSilence = false;

    EditedAudioStream GetEditedAudioStream() override
    {
        // The real stream is queried first and only its capability flag is cleared, so the other
        // fields stay filled. The warning test depends on that, as it expects the format name in
        // the message.
        EditedAudioStream stream = CSheartailAppView::GetEditedAudioStream();
        if (refuseSilence)
            stream.silenceCapable = false;
        return stream;
    }
    bool positioning() { return panels().sourceLoader.IsPositioning(); }

protected:
    void SwitchTimeFormat(int) override {}
    // The playback state is the view's; the cursor's following it is left out of these drags.
    void OnTimerEditingPlayback() override {}
};

void mouse(QWidget *w, QEvent::Type type, QPoint p)
{
    // Qt reports the buttons held after the event, so a release has none while a press and a move
    // have the left one. The button that caused the event is a separate argument, and a move has
    // none.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
    QMouseEvent e(type, QPointF(p), QPointF(w->mapToGlobal(p)), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                  held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

class ViewEditingPlayerTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        realview::Suite::SetUp(QStringLiteral("editing-player"));
        filters::AudioRenderer::useNullSinkAlways(true);
    }
    static void TearDownTestSuite() { realview::Suite::TearDown(); }

    void SetUp() override
    {
        // A fatal assertion inside a helper returns only from that helper. The wrapper is what
        // makes SetUp stop too, before it goes on with a frame or view that is not ready.
        ASSERT_NO_FATAL_FAILURE(realview::PrepareFrame(m_frame));
        m_view = std::make_unique<PlayerView>(m_app);
        ASSERT_NO_FATAL_FAILURE(realview::PlaceView(*m_view, m_frame));
        ASSERT_EQ(m_view->LoadComps(), S_OK);
        platform::ui::ModalScript script;
        ASSERT_EQ(m_view->LoadMediaFile(TestEnv::fixture(QStringLiteral("mp4_h264_aac.mp4")), QString()), 1);
        m_player = m_view->GetEditingPlayerAdv();
        ASSERT_NE(m_player, nullptr);
        slider::SliderWidget &c = m_view->control;
        // The time axis maps onto the control's width, so a fixed size gives x() the same scale in
        // each run.
        c.resize(800, 209);
        c.SetEvents(&m_view->panels().timeline);
    }
    void TearDown() override
    {
        // The source is closed while its view still exists. m_player is a raw pointer obtained
        // from that view and must not be used after this.
        m_view->CloseCurrentSource();
        m_view.reset();
    }

    // Rounding to a whole pixel means a click at x(t) may land slightly off t. Tests therefore
    // compare the player with the position the control reports, not with t.
    int x(std::int64_t time) const { return static_cast<int>(std::lround(m_view->control.Axis().toX(time))); }
    int rulerY() const { return m_view->control.RulerRect().center().y() + 4; }
    // The picture the editing player's renderer holds; null before one.
    QImage shown() const
    {
        std::deque<DSUtils::CDSFilter> all;
        m_player->GetFilters(all);
        // The first video renderer decides the result: if it has no frame yet, the search ends
        // with a null image. The filters are listed anew on each call, so a polling caller sees
        // the current graph.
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
    std::unique_ptr<PlayerView> m_view;
    CMpegPlayerAdv *m_player = nullptr;
};

TEST_F(ViewEditingPlayerTest, CursorDragSeeksThroughTheThreadAndTheReleaseLandsExactly)
{
    QWidget &w = m_view->control;
    mouse(&w, QEvent::MouseButtonPress, QPoint(x(4 * kFrame), rulerY()));
    EXPECT_TRUE(m_view->positioning());
    for (const std::int64_t frame : {10, 17, 23}) {
        SCOPED_TRACE(frame);
        mouse(&w, QEvent::MouseMove, QPoint(x(frame * kFrame), rulerY()));
        // Read back from the control because of the pixel rounding. The requested frame is checked
        // within one frame, but the player has to reach this value exactly.
        const std::int64_t target = m_view->control.GetPosition();
        EXPECT_NEAR(static_cast<double>(target), static_cast<double>(frame * kFrame), kFrame);
        EXPECT_TRUE(waitFor([&] { return m_player->GetPosition() == target; }, kWaitBound, "the player at the target"))
            << m_player->GetPosition();
    }
    // No wait follows this move, so the release may arrive while the seek to frame 31 is still
    // under way and has to finish it itself.
    mouse(&w, QEvent::MouseMove, QPoint(x(31 * kFrame), rulerY()));
    mouse(&w, QEvent::MouseButtonRelease, QPoint(x(31 * kFrame), rulerY()));
    EXPECT_FALSE(m_view->positioning());
    // Synchronous: no waiting for the player here.
    EXPECT_EQ(m_player->GetPosition(), m_view->control.GetPosition());
    // A margin of 12 frames lets the landing lie anywhere from frame 19 to frame 43. The exact
    // check is the one between player and control above.
    EXPECT_NEAR(static_cast<double>(m_view->control.GetPosition()), 31.0 * kFrame, 12.0 * kFrame);
}

TEST_F(ViewEditingPlayerTest, PlaybackPausesForADragAndRunsAgainOnRelease)
{
    QWidget &w = m_view->control;
    EXPECT_FALSE(m_view->IsEditingPlayerPlaying());
    m_view->RunEditingPlayer();
    // A busy machine may take a while to start the graph running.
    const auto running = [&] {
        return waitFor([&] { return m_view->IsEditingPlayerPlaying(); }, kWaitBound, "the editing player running");
    };
    ASSERT_TRUE(running());
    // RunEditingPlayer was called directly, so the panel's playback state is set by hand to match,
    // and cleared again before the final pause.
    m_view->panels().playback.setPlaybackState(true);

    // A press and release without a move leave it running.
    mouse(&w, QEvent::MouseButtonPress, QPoint(x(5 * kFrame), rulerY()));
    mouse(&w, QEvent::MouseButtonRelease, QPoint(x(5 * kFrame), rulerY()));
    EXPECT_TRUE(running());

    mouse(&w, QEvent::MouseButtonPress, QPoint(x(5 * kFrame), rulerY()));
    mouse(&w, QEvent::MouseMove, QPoint(x(20 * kFrame), rulerY()));
    // GetState(0) returns the state of the moment without waiting, so waitFor does the polling.
    // The last check of this test passes kSettle instead and lets the player wait.
    EXPECT_TRUE(waitFor([&] { return m_player->GetState(0) == CDSPlayer::kStatePaused; }, kWaitBound,
                        "the player paused by the drag"));
    EXPECT_FALSE(m_view->IsEditingPlayerPlaying());
    mouse(&w, QEvent::MouseButtonRelease, QPoint(x(20 * kFrame), rulerY()));
    EXPECT_TRUE(running());

    m_view->panels().playback.setPlaybackState(false);
    m_view->PauseEditingPlayer();
    EXPECT_EQ(m_player->GetState(kSettle), CDSPlayer::kStatePaused);
    EXPECT_FALSE(m_view->IsEditingPlayerPlaying());
}

TEST_F(ViewEditingPlayerTest, NextKeyFrameFromTheStartShowsFrameTwelve)
{
    const mediatest::Decoded decoded =
        mediatest::decodeFile(TestEnv::fixture(QStringLiteral("mp4_h264_aac.mp4")), {.keepPictures = true});
    // Frames 11, 12 and 13 are read below, so the decoded list must reach past them.
    ASSERT_GT(decoded.frames.size(), 14u);
    // Takes the renderer's picture afresh on each call and compares its brightness with a decoded
    // frame; a higher value means more alike.
    const auto similarity = [&](std::size_t frame) {
        return mediatest::lumaPsnr(luma(shown()), decoded.frames[frame].luma);
    };
    m_view->control.SetPosition(0);
    m_view->markerEditor().StepForward(true);
    EXPECT_EQ(m_view->control.GetPosition(), 12 * kFrame);
    // The still of the paused player is frame 12, told apart from its neighbours.
    EXPECT_TRUE(waitFor([&] { return similarity(12) > 30.0; }, kWaitBound, "the picture of frame 12"))
        << similarity(12);
    // Passing 30 alone could also fit a neighbour in a quiet scene. Frame 12 has to match better
    // than both frames beside it.
    EXPECT_LT(similarity(11), similarity(12));
    EXPECT_LT(similarity(13), similarity(12));
}

TEST_F(ViewEditingPlayerTest, SilenceWarningNamesTheStreamsFormat)
{
    m_view->refuseSilence = true;
    m_view->control.Model().SelectInterval(0);
    // The markers before the command, compared afterwards: a refused silence must change neither
    // them nor the undo list.
    const std::vector<SliderMarkerInfo> before = m_view->panels().timeFields.Markers(false);
    platform::ui::ModalScript script;
    m_view->OnSetAudioSilence();
    ASSERT_EQ(script.asked().size(), 1u);
    EXPECT_TRUE(script.asked()[0].text.endsWith(QStringLiteral("!\nAudio format: AAC")))
        << script.asked()[0].text.toStdString();
    EXPECT_EQ(m_view->panels().timeFields.Markers(false), before);
    EXPECT_EQ(m_view->panels().tabs.undoManager(-1).GetCount(), 0);
}

TEST_F(ViewEditingPlayerTest, JumpsLeaveTheEndAgain)
{
    const std::int64_t length = m_view->GetSourceLength();
    // The rows build on each other, as each command starts where the last one left the player. The
    // final row steps back from the end, so it expects the length less one frame and needs the
    // jump to the end before it.
    const struct
    {
        std::uint32_t command;
        std::int64_t position;
    } rows[] = {{32972, length}, {32973, 0}, {32972, length}, {33046, length - kFrame}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.command);
        m_view->SendMessage(WM_COMMAND, row.command);
        EXPECT_TRUE(waitFor([&] { return m_player->GetPosition() == row.position; }, kWaitBound,
                            "the player at the row's position"))
            << m_player->GetPosition();
    }
}

} // namespace
