/*
 * Drives a view holding a real timeline control with mouse events, menu commands, key events and
 * direct panel calls, then checks what became of the markers, the position, the undo history and
 * the tab texts. The control passes its events to the view's timeline panel, and the view's
 * player, tab and time-format calls are overridden to record what was asked instead of acting. The
 * fixture must open the settings store, create the view, fill the control and connect the panel
 * before a test sends input. Most expected numbers follow from its 100-second timeline with inner
 * markers at 20, 40 and 60 s.
 */
#include "shell/CSheartailAppView.h"
#include "shell/panels/EditingTabsPanel.h"
#include "shell/panels/PlaybackPanel.h"
#include "shell/panels/SourceLoaderPanel.h"
#include "shell/panels/TimeFieldsPanel.h"
#include "shell/panels/TimelinePanel.h"

#include "shell/CSheartailAppApp.h"

#include "components/slider/SliderWidget.h"
#include "controls/CSimpleSlider.h"
#include "controls/CSkinEditFramesEx.h"
#include "controls/ControlIds.h"
#include "core/CSettingsStore.h"
#include "core/SettingsTestSupport.h"
#include "timeline/CTimelinesXml.h"
#include "timelineedit/CURActionAddFileToSlider.h"
#include "timeline/CXmlTextBuffer.h"
#include "timelineedit/CUndoRedoManager.h"
#include "prefs/PrefsIds.h"
#include "shell/CommandIds.h"

#include "platform/ui/Clipboard.h"
#include "platform/ui/FrameWindow.h"
#include "platform/ui/ModalHook.h"

#include "SliderViewSupport.h"
#include "common/TimeUnits.h"
#include "common/WindowLookup.h"
#include "shell/EditingTabs.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QtTest/qtestspontaneevent.h>

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

// Reaches the view's panels, options and child windows for the tests, so that they change one
// piece of state at a time without going through menus or file loading.
class ViewTimelineDriver
{
public:
    // Changes the length held by the source loader and leaves the control's own length alone, so a
    // test can make the movie shorter than the timeline it is shown on.
    static void setMovieLength(CSheartailAppView &view, std::int64_t length)
    {
        view.panels().sourceLoader.SetLength(length);
    }
    static void setPlayback(CSheartailAppView &view, bool on) { view.panels().playback.setEditingPlayback(on); }
    static void setSync(CSheartailAppView &view, bool on) { view.options().m_SyncMedialibraryAndTimeline = on ? 1 : 0; }
    static void setActiveTab(CSheartailAppView &view, int tab) { view.panels().tabs.setActiveTab(tab); }
    // Gives an empty string when the tab has no text, so a caller cannot tell a missing text from
    // an empty one.
    static QString tabText(CSheartailAppView &view, int tab)
    {
        const QString *text = view.panels().tabs.tabs().FindTimelineText(tab);
        return text ? *text : QString();
    }
    static controls::CSkinEditFramesEx *positionField(CSheartailAppView &view)
    {
        return clipwright::test::dialogControl<controls::CSkinEditFramesEx>(view, controls::kCtlPositionField);
    }
    static controls::CFixedTicksSlider *zoomSlider(CSheartailAppView &view)
    {
        return clipwright::test::placedOrOwnWindow<controls::CFixedTicksSlider>(view);
    }
};

namespace {

using clipwright::test::kSecond;
// SetUp gives this length to both the control and the loader, so positions on the timeline and in
// the movie agree until a test shortens the movie.
constexpr std::int64_t kLength = 100 * kSecond;

// A view on a real timeline control of 800 pixels, with the editing player's calls counted.
class TimelineView final : public SliderView
{
public:
    using SliderView::SliderView;
    // Counted, not just flagged, so that a drag of several moves can be shown to pause and resume
    // exactly once.
    int pauses = 0, runs = 0;
    bool audio = true;
    // Both seek overrides append here, so the last entry is the latest seek by either route;
    // PositionEditingPlayer leaves no trace.
    std::vector<std::int64_t> syncSeeks;
    std::vector<int> timeFormats;
    // The override records the tab without switching to it, so the active tab stays the one a test
    // set through the driver.
    std::vector<int> activated;
    // What the silence command sees as the current stream. The tests fill it as: a stream exists,
    // it can be silenced, and the format name for the warning.
    EditedAudioStream audioStream;
    EditedAudioStream GetEditedAudioStream() override { return audioStream; }
    void ActivateEditingTab(int tab) override { activated.push_back(tab); }

    void PauseEditingPlayer() override { ++pauses; }
    void RunEditingPlayer() override { ++runs; }
    void SeekEditingPlayer(std::int64_t time) override { syncSeeks.push_back(time); }
    void SeekEditingPlayerNow(std::int64_t time) override { syncSeeks.push_back(time); }
    void PositionEditingPlayer(std::int64_t) override {}
    bool EditingPlayerHasAudio() const override { return audio; }

protected:
    // Records the mode and does not apply it; an empty list therefore proves that a refused switch
    // never got as far as the fields.
    void SwitchTimeFormat(int mode) override { timeFormats.push_back(mode); }
};

// Sends one left-button event at a point in the widget's own coordinates. As Qt does for real
// input, a move names no changed button but reports the left one as held, and a release names the
// left button but reports none held. The event is delivered before this returns, so callers can
// check results at once.
void mouse(QWidget *w, QEvent::Type type, QPoint p)
{
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
    QMouseEvent e(type, QPointF(p), QPointF(w->mapToGlobal(p)), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                  held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

class ViewTimelineTest : public settings_test::HiveFixture
{
protected:
    void SetUp() override
    {
        HiveFixture::SetUp();
        ASSERT_TRUE(globalSettingsStore().Open());
        m_view = std::make_unique<TimelineView>(m_app);
        ASSERT_TRUE(m_view->CreateView(&m_frame));
        slider::SliderWidget &c = m_view->control;
        c.resize(800, 209);
        SliderSourceDescription description;
        description.sourcePath = QStringLiteral("/media/none.mp4");
        ASSERT_EQ(c.SetSourceDescription(&description), S_OK);
        c.SetLength(kLength);
        // Together with the two end markers this makes five, at 0, 20, 40, 60 and 100 s. Hence the
        // marker at 40 s has index 2, and interval 1 runs from 20 to 40 s.
        for (const std::int64_t t : {20, 40, 60})
            c.AddMarkerAt(t * kSecond);
        c.MakeActive(true);
        // The mouse tests depend on this link: they press on the control but check effects that
        // the panel produces in the view.
        c.SetEvents(&m_view->panels().timeline);
        m_view->SetSourcePath(QStringLiteral("/media/none.mp4"));
        m_view->panels().sourceLoader.SetLoaded(true);
        ViewTimelineDriver::setMovieLength(*m_view, kLength);
    }
    // Rounds to a whole pixel. With 100 s on about 800 pixels, one pixel is roughly an eighth of a
    // second, so times that come back from a mouse position are compared with a tolerance.
    int x(std::int64_t time) const { return static_cast<int>(std::lround(m_view->control.Axis().toX(time))); }
    // A press at this height moves the cursor, whereas one at bandY() takes hold of a marker.
    int rulerY() const { return m_view->control.RulerRect().center().y() + 4; }
    int bandY() const { return m_view->control.BandRect().center().y(); }
    CUndoRedoManager &history() { return m_view->panels().tabs.undoManager(-1); }

    CSheartailAppApp m_app;
    platform::ui::FrameWindow m_frame;
    std::unique_ptr<TimelineView> m_view;
};

TEST_F(ViewTimelineTest, CursorDragsPauseAndResumeOnlyWhenTheCursorMoved)
{
    QWidget &w = m_view->control;
    // Playback has to count as on, or there would be nothing for the drag to pause and resume.
    ViewTimelineDriver::setPlayback(*m_view, true);
    // A press on the timeline also drops the media library's selection.
    CMediaLibraryCtrlThumbnails *library = m_view->GetMediaLibraryControl();
    static MediaLibraryItemInfo item; // outlives the view's tiles
    item.m_path = QStringLiteral("/media/a.mp4");
    library->AttachItemInfo(library->AddItem(item.m_path, false), &item);
    library->SelectIndex(0);
    // Makes sure there is a selection to lose; otherwise the -1 after the press would prove
    // nothing.
    ASSERT_EQ(library->GetFirstSelectedIndex(), 0);
    mouse(&w, QEvent::MouseButtonPress, QPoint(x(10 * kSecond), rulerY()));
    EXPECT_EQ(library->GetFirstSelectedIndex(), -1);
    mouse(&w, QEvent::MouseButtonRelease, QPoint(x(10 * kSecond), rulerY()));
    EXPECT_EQ(m_view->pauses, 0);
    EXPECT_EQ(m_view->runs, 0);

    mouse(&w, QEvent::MouseButtonPress, QPoint(x(10 * kSecond), rulerY()));
    // Two moves in one drag: the pause must come once, not with each move.
    mouse(&w, QEvent::MouseMove, QPoint(x(15 * kSecond), rulerY()));
    mouse(&w, QEvent::MouseMove, QPoint(x(18 * kSecond), rulerY()));
    mouse(&w, QEvent::MouseButtonRelease, QPoint(x(18 * kSecond), rulerY()));
    EXPECT_EQ(m_view->pauses, 1);
    EXPECT_EQ(m_view->runs, 1);
    ASSERT_FALSE(m_view->syncSeeks.empty()) << "the release seeks synchronously";
    EXPECT_NEAR(static_cast<double>(m_view->syncSeeks.back()), 18.0 * kSecond, 0.2 * kSecond);
}

TEST_F(ViewTimelineTest, ReleaseBeyondTheMovieEndShowsTheEndUnsnapped)
{
    // The source is shorter than the control's timeline; key-frame positioning is on (no menu).
    ViewTimelineDriver::setMovieLength(*m_view, 50 * kSecond);
    QWidget &w = m_view->control;
    // 70 s lies within the control's 100 s but past the movie's 50 s. The result is compared
    // exactly because it is the movie's length and not a time computed from a pixel.
    mouse(&w, QEvent::MouseButtonPress, QPoint(x(70 * kSecond), rulerY()));
    mouse(&w, QEvent::MouseButtonRelease, QPoint(x(70 * kSecond), rulerY()));
    EXPECT_EQ(m_view->control.GetPosition(), 50 * kSecond);
    EXPECT_EQ(ViewTimelineDriver::positionField(*m_view)->GetTime(), 50 * kSecond);
}

TEST_F(ViewTimelineTest, MarkerDropPushesAMoveOnlyWhenTheTimeChanged)
{
    QWidget &w = m_view->control;
    mouse(&w, QEvent::MouseButtonPress, QPoint(x(40 * kSecond), bandY()));
    mouse(&w, QEvent::MouseButtonRelease, QPoint(x(40 * kSecond), bandY()));
    EXPECT_EQ(history().GetCount(), 0) << "dropped where it started";

    mouse(&w, QEvent::MouseButtonPress, QPoint(x(40 * kSecond), bandY()));
    mouse(&w, QEvent::MouseMove, QPoint(x(45 * kSecond), bandY()));
    mouse(&w, QEvent::MouseButtonRelease, QPoint(x(45 * kSecond), bandY()));
    ASSERT_EQ(history().GetCount(), 1);
    SliderMarkerInfo info;
    ASSERT_EQ(m_view->control.GetMarker(2, info), S_OK);
    // The drop time went through pixel rounding, so it is kept as found and redo is compared with
    // this value, not with 45 s.
    const std::int64_t dropped = info.timelineTime;
    EXPECT_GT(dropped, 44 * kSecond);
    m_view->OnEditUndo();
    ASSERT_EQ(m_view->control.GetMarker(2, info), S_OK);
    EXPECT_EQ(info.timelineTime, 40 * kSecond);
    m_view->OnEditRedo();
    ASSERT_EQ(m_view->control.GetMarker(2, info), S_OK);
    EXPECT_EQ(info.timelineTime, dropped) << "redo finds the marker at its old time";
}

TEST_F(ViewTimelineTest, TextRequestsAndContextMenuStates)
{
    // The text is both the key and the answer: a known key is replaced by its wording, "frames"
    // stays as it is, and an unknown key comes back empty.
    QString text = QStringLiteral("drag_files_here");
    m_view->panels().timeline.OnTextRequest(text);
    EXPECT_EQ(text, QStringLiteral("Drag file here to start"));
    text = QStringLiteral("frames");
    m_view->panels().timeline.OnTextRequest(text);
    EXPECT_EQ(text, QStringLiteral("frames"));
    text = QStringLiteral("other");
    m_view->panels().timeline.OnTextRequest(text);
    EXPECT_TRUE(text.isEmpty());

    m_view->panels().timeline.localiseContextMenu();
    platform::ui::Menu *menu = m_view->GetTimelineContextMenu()->GetSubMenu(0);
    ASSERT_NE(menu, nullptr);
    const auto greyed = [menu](UINT id) { return (menu->GetMenuState(id, MF_BYCOMMAND) & MF_GRAYED) != 0; };
    const struct
    {
        bool twoMarkers, sync, audio;
    } rows[] = {{false, false, true}, {true, true, false}};
    for (const auto &row : rows) {
        if (row.twoMarkers)
            m_view->control.RemoveAllMarkers();
        ViewTimelineDriver::setSync(*m_view, row.sync);
        m_view->audio = row.audio;
        // Selected afresh for each row, because the last two checks need a selected interval.
        // OnMenuInit must follow all these settings, as it works out the grey states from them.
        m_view->control.Model().SelectInterval(0);
        m_view->panels().timeline.OnMenuInit();
        EXPECT_EQ(greyed(32790), row.twoMarkers);
        EXPECT_EQ(greyed(32783), row.twoMarkers);
        EXPECT_EQ(greyed(33260), row.sync);
        EXPECT_EQ(greyed(33265), row.sync);
        EXPECT_EQ(greyed(33168), !row.audio);
        EXPECT_FALSE(greyed(33012)) << "an interval is selected";
        EXPECT_FALSE(greyed(33048));
    }
}

TEST_F(ViewTimelineTest, TimeModeWarningAnsweredNoKeepsTheMode)
{
    // The warning's option on, as the View menu's item shows it checked.
    m_view->options().m_ShowTimeSwitchWarnings1 = 1;

    // A drag of the zoom slider under way ends before the box opens.
    controls::CFixedTicksSlider *zoom = ViewTimelineDriver::zoomSlider(*m_view);
    // No button-up message is ever sent, so a drag that has ended below was ended by the mode
    // switch itself.
    zoom->SendMessage(WM_LBUTTONDOWN, 0, MAKEPOINTLPARAM(20, 5));
    ASSERT_TRUE(zoom->IsDragging());
    // Starts as true so that the No answer has to write false; the Yes round then starts from that
    // false and has to write true.
    bool accepted = true;
    {
        platform::ui::ModalScript script;
        script.answerDialog(396, IDNO);
        m_view->panels().timeline.OnTimeModeSwitch(0, true, accepted);
    }
    EXPECT_FALSE(zoom->IsDragging());
    EXPECT_FALSE(accepted);
    EXPECT_TRUE(m_view->timeFormats.empty()) << "the fields keep their mode";

    {
        platform::ui::ModalScript script;
        script.answerDialog(396, IDYES);
        m_view->panels().timeline.OnTimeModeSwitch(0, true, accepted);
    }
    EXPECT_TRUE(accepted);
    EXPECT_EQ(m_view->timeFormats, std::vector<int>{0});
}

TEST_F(ViewTimelineTest, CommandsEditTheTimelineAndUndoStaysWithItsTab)
{
    ViewTimelineDriver::setActiveTab(*m_view, 1);
    m_view->control.SetPosition(30 * kSecond);
    EXPECT_FALSE(m_view->IsProjectModified());
    m_view->panels().timeline.OnMenuCommand(33048); // Add Begin Marker from the context menu
    EXPECT_EQ(m_view->control.GetMarkerCount(), 6);
    EXPECT_TRUE(m_view->IsProjectModified());
    // Undo goes to the active tab's history. Switching tabs here leaves the control's markers in
    // place, so an undo reaching the wrong history would show as a count of 5.
    ViewTimelineDriver::setActiveTab(*m_view, 2);
    m_view->OnEditUndo();
    EXPECT_EQ(m_view->control.GetMarkerCount(), 6) << "tab 2 has no history";
    ViewTimelineDriver::setActiveTab(*m_view, 1);
    m_view->OnEditUndo();
    EXPECT_EQ(m_view->control.GetMarkerCount(), 5);

    // With the focus in a time field, Ctrl+C copies the field's text and leaves the markers; Clear
    // All Markers' hotkey (here reassigned to K) clears them as the menu does.
    m_frame.GetWidget()->show();
    // The window must be shown and active for the field to take the keyboard focus; the events are
    // processed before the focus is checked.
    m_frame.GetWidget()->activateWindow();
    controls::CSkinEditFramesEx *field = ViewTimelineDriver::positionField(*m_view);
    field->Edit().setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(field->isAncestorOf(QApplication::focusWidget()));
    // Emptied first, so that any text found afterwards must come from the copy. It is emptied
    // again before the hotkey to show that clearing markers copies nothing.
    platform::ui::SetClipboardText(QString());
    const std::pair<QEvent::Type, int> keys[] = {{QEvent::KeyPress, Qt::Key_Control},
                                                 {QEvent::KeyPress, Qt::Key_C},
                                                 {QEvent::KeyRelease, Qt::Key_C},
                                                 {QEvent::KeyRelease, Qt::Key_Control}};
    for (const auto &[type, code] : keys) {
        // The release of Control carries no modifier, as the key is already up by then; the other
        // three events carry it.
        QKeyEvent event(type, code, code == Qt::Key_Control && type == QEvent::KeyRelease ? Qt::NoModifier
                                                                                           : Qt::ControlModifier);
        // Marks the event as coming from the window system. It is then passed to notify()
        // directly, because sendEvent() would reset this mark.
        QSpontaneKeyEvent::setSpontaneous(&event);
        QApplication::instance()->notify(QApplication::focusWidget(), &event);
    }
    QApplication::processEvents();
    EXPECT_EQ(m_view->control.GetMarkerCount(), 5);
    EXPECT_FALSE(platform::ui::GetClipboardText().isEmpty()) << "Ctrl+C copies the field";
    platform::ui::SetClipboardText(QString());
    // The message carries the command and the key. Five markers drop to the two at the ends, which
    // clearing does not remove.
    m_view->SendMessage(prefs::kHotKeyMessage, shell::kCmdClearAllMarkers, 'K');
    EXPECT_EQ(m_view->control.GetMarkerCount(), 2) << "the reassigned hotkey clears";
    EXPECT_TRUE(platform::ui::GetClipboardText().isEmpty());
    EXPECT_TRUE(field->isAncestorOf(QApplication::focusWidget()));
}

TEST_F(ViewTimelineTest, FilesAddedToAnotherTabSwapItsTimelineText)
{
    ViewTimelineDriver::setActiveTab(*m_view, 3);
    auto action = std::make_unique<CURActionAddFileToSlider>(0);
    action->m_textBefore = QStringLiteral("before");
    action->m_textAfter = QStringLiteral("after");
    // PushUndoAction takes ownership and hands back the action to run. Running it puts the whole
    // "after" text into tab 3, and undo puts the whole "before" text back; each of the two asks
    // for tab 3 once.
    m_view->panels().markers.ExecuteAction(m_view->PushUndoAction(std::move(action)));
    EXPECT_EQ(ViewTimelineDriver::tabText(*m_view, 3), QStringLiteral("after"));
    m_view->OnEditUndo();
    EXPECT_EQ(ViewTimelineDriver::tabText(*m_view, 3), QStringLiteral("before"));
    EXPECT_EQ(m_view->activated, (std::vector<int>{3, 3}));
}

// Two 10-second clips, one after the other.
KVN_TimeLines twoClips()
{
    KVN_TimeLines root;
    root.SetCount(1);
    KVN_TimeLine &timeline = root.timelines[0];
    timeline.SetGroupCount(1);
    timeline.groups[0].SetTrackCount(1);
    KVN_TimeLineTrack &track = timeline.groups[0].tracks[0];
    track.SetClipCount(2);
    track.clips[0].src = QStringLiteral("/media/a.mp4");
    track.clips[1].src = QStringLiteral("/media/b.mp4");
    // The stops are times within each source, not on the timeline; laid end to end the clips give
    // the 20 s checked after loading.
    track.clips[0].stop = track.clips[1].stop = 10 * kSecond;
    return root;
}

TEST_F(ViewTimelineTest, ClipsLeaveTheTimelineWithTheirTimeRanges)
{
    KVN_TimeLines document = twoClips();
    CTimelinesXml writer;
    CXmlTextBuffer buffer;
    ASSERT_EQ(writer.Save(QString(), document, &buffer, false), S_OK);
    slider::SliderWidget &c = m_view->control;
    ASSERT_EQ(c.LoadTimelineXml(buffer.GetText(), false), S_OK);
    ASSERT_EQ(c.GetLength(), 20 * kSecond);
    // The marker and the position both lie in the second clip, so removing the first 10 s must
    // bring them to 5 s and 7 s.
    c.AddMarkerAt(15 * kSecond);
    c.SetPosition(17 * kSecond);

    m_view->RemoveClipsFromTimeline({0}, document);
    EXPECT_EQ(c.GetLength(), 10 * kSecond);
    ASSERT_EQ(c.Model().Clips().size(), 1u);
    EXPECT_EQ(c.Model().Clips()[0].src, QStringLiteral("/media/b.mp4"));
    EXPECT_EQ(c.FindMarker(5 * kSecond), 1) << "the later marker moved back by the clip's length";
    EXPECT_EQ(c.GetPosition(), 7 * kSecond);
    EXPECT_TRUE(m_view->HasEditingStreamSelection());

    m_view->RemoveClipsFromTimeline({0, 1}, document);
    EXPECT_FALSE(m_view->HasEditingStreamSelection()) << "no clip left: no source loaded";
}

TEST_F(ViewTimelineTest, SilenceRefusedForAnIncapableStreamWarnsAndChangesNothing)
{
    m_view->control.Model().SelectInterval(1);
    // A copy of all markers, compared after both refused attempts to show that neither changed
    // one.
    const std::vector<SliderMarkerInfo> before = m_view->panels().timeFields.Markers(false);
    m_view->audioStream = {true, false, QStringLiteral("PCM")};
    {
        platform::ui::ModalScript script;
        m_view->OnSetAudioSilence();
        ASSERT_EQ(script.asked().size(), 1u);
        // The exclamation value is made of the bits of the stop and question icons, so the masked
        // style is compared with the whole value; a mere non-zero test would accept those icons
        // too.
        EXPECT_EQ(script.asked()[0].style & MB_ICONEXCLAMATION, static_cast<UINT>(MB_ICONEXCLAMATION));
        EXPECT_TRUE(script.asked()[0].text.endsWith(QStringLiteral("!\nAudio format: PCM")))
            << "the warning names the format: " << script.asked()[0].text.toStdString();
    }
    // Without a current stream the command ends without a message.
    m_view->audioStream = {false, false, QString()};
    {
        platform::ui::ModalScript script;
        m_view->OnSetAudioSilence();
        EXPECT_TRUE(script.asked().empty());
    }
    EXPECT_EQ(m_view->panels().timeFields.Markers(false), before);
    // Neither refusal may leave an undo step; the capable stream below then adds exactly one.
    EXPECT_EQ(history().GetCount(), 0);

    m_view->audioStream = {true, true, QStringLiteral("AAC")};
    m_view->control.Model().SelectInterval(1);
    m_view->OnSetAudioSilence();
    EXPECT_EQ(history().GetCount(), 1);
}

} // namespace
