/*
 * Drives the view's media preview over recordings from the test fixtures, from building the player
 * to rebuilding, replacing and removing it. The fixture points the registry at its own hive files,
 * creates the view in a frame and probes files into items that it owns. A test hands those items
 * to CreatePreviewPlayer() and reads the outcome from the player, the stream selection and the
 * project file on disk. Two tests queue a zero timer so that a second action arrives while a
 * stream change is serving the event loop. The others cover source helpers that need no view, and
 * the view's markers, time display, window blocking and stream selection.
 */
#include "shell/CSheartailAppView.h"

#include "shell/CSheartailAppApp.h"
#include "shell/panels/PlaybackPanel.h"
#include "shell/panels/PreviewPanel.h"

#include "SavedOptions.h"
#include "SliderViewSupport.h"
#include "common/TestEnv.h"
#include "common/Wait.h"
#include "common/WindowLookup.h"
#include "components/filters/AudioRenderer.h"
#include "components/filters/FiltersModule.h"
#include "components/filters/SubtitleOverlay.h"
#include "components/slider/SliderWidget.h"
#include "controls/CSimpleSlider.h"
#include "editing/OutputFormats.h"
#include "editing/SourceHelpers.h"
#include "platform/ui/ModalHook.h"
#include "platform/base/Variant.h"
#include "platform/graph/FilterGraph.h"
#include "core/CSettingsStore.h"
#include "core/Globals.h"
#include "platform/graph/FilterRegistry.h"
#include "platform/registry/Registry.h"
#include "platform/ui/FrameWindow.h"
#include "platform/ui/MessageLoop.h"
#include "timeline/CTimelinesXml.h"
#include "timeline/TimelineRecords.h"

#include <QCoreApplication>
#include <QFile>
#include <QTimer>

#include <gtest/gtest.h>

using clipwright::test::kWaitBound;
using clipwright::test::TestEnv;
using clipwright::test::waitFor;

namespace {

const QString kProfile = QStringLiteral(
    "dmx<type:MPEG2>_EL__mux<type:MPEG2>_EL__enc<type:AVC>_EL__enc<type:MPEG2>_EL__dec<type:AVC>_EL__"
    "dec<type:MPEG2>_EL__ixr<type:MPEG2>_EL__dmx<type:MP4>_KV__mux<type:MP4>_KV__dmx<type:FLV>_KV__mux<type:FLV>_KV");
// Times count in units of 100 nanoseconds, so a second is ten million of them and a tenth of a
// second is one million.
constexpr std::int64_t kSecond = 10'000'000;

// A view on a real timeline control.
using PreviewView = SliderView;

// The preview over the real player, filters and null audio sink, with items probed directly.
class ViewPreviewTest : public ::testing::Test
{
protected:
    // Done once for all tests of the fixture, before a graph is built. The null sink lets playback
    // run without a sound device.
    static void SetUpTestSuite()
    {
        filters::registerFilters();
        filters::AudioRenderer::useNullSinkAlways(true);
    }

    void SetUp() override
    {
        const QString dir = TestEnv::makeTempDir(QStringLiteral("preview"));
        // The hive files are set before the filters and the settings are loaded, so that both work
        // on the test's files. The user hive lies in the temporary folder, while the machine hive
        // comes from the binary folder.
        platform::registry::setHiveFiles(dir + QStringLiteral("/user.reg"),
                                         TestEnv::binDir() + QStringLiteral("/machine.reg"));
        platform::graph::FilterRegistry::instance().loadRegisteredFilters();
        ASSERT_TRUE(globalSettingsStore().Open());
        m_view = std::make_unique<PreviewView>(m_app);
        ASSERT_TRUE(m_view->CreateView(&m_frame));
        m_frame.setCentralWidget(m_view->GetWidget());
        m_frame.setGeometry(50, 50, 1200, 800);
        m_frame.show();
        // Lets the frame's show and resize take effect before a test looks at windows.
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        // The player and the stream selection are closed here, ahead of the members' destruction:
        // m_items is declared last and therefore goes first, before the view that was given
        // pointers to the items.
        m_view->DestroyPreviewPlayer();
        m_view->CloseStreamSelection();
    }

    // Probes a fixture file into a new item and keeps it until the end of the test. The items are
    // held by pointer, so a reference returned earlier stays valid when a later call makes the
    // vector grow.
    MediaLibraryItemInfo &item(const char *name, std::int32_t id)
    {
        auto info = std::make_unique<MediaLibraryItemInfo>();
        info->m_path = TestEnv::fixture(QString::fromLatin1(name));
        // Starts as a failure, so a probe that does not report a result is not mistaken for a
        // successful one.
        HRESULT hr = E_FAIL;
        info->m_probe.SetProfile(kProfile);
        info->m_probe.ProbeFile(info->m_path, nullptr, 0, &hr, kProbeStreams);
        EXPECT_EQ(hr, S_OK) << name;
        info->SetItemId(id);
        m_items.push_back(std::move(info));
        return *m_items.back();
    }

    // The preview's track as written in its project.
    KVN_TimeLine readProject() const
    {
        // Reads the project back from disk, so the tests check what the preview wrote and not what
        // the view holds in memory.
        CTimelinesXml xml;
        KVN_TimeLine timeline;
        EXPECT_EQ(xml.LoadFile(m_view->GetPreviewProjectPath()), S_OK);
        EXPECT_EQ(xml.ReadTimeline(timeline), S_OK);
        return timeline;
    }

    CSheartailAppApp m_app;
    platform::ui::FrameWindow m_frame;
    std::unique_ptr<PreviewView> m_view;
    std::vector<std::unique_ptr<MediaLibraryItemInfo>> m_items;
};

} // namespace

TEST_F(ViewPreviewTest, TwoItemsPlayBackToBackAndTheSameItemResumes)
{
    const MediaLibraryItemInfo &a = item("mp4_h264_aac.mp4", 1);
    const MediaLibraryItemInfo &b = item("mpeg2_ps.vob", 2);
    m_view->CreatePreviewPlayer({&a, &b});
    CMpegPlayerAdv *player = m_view->GetPreviewMpegPlayer();
    ASSERT_NE(player, nullptr);
    ASSERT_TRUE(player->IsInitialized());
    // The slider has to span the sum of both durations, because the second item starts where the
    // first one ends.
    const std::int64_t total = a.m_probe.GetDuration() + b.m_probe.GetDuration();
    auto *slider = clipwright::test::topWindow<controls::CSimpleSliderMediaLibraryPlayer>();
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->GetRange(), total);
    const KVN_TimeLine project = readProject();
    ASSERT_EQ(project.groups.at(0).tracks.at(0).clipCount(), 2);
    EXPECT_EQ(project.groups[0].tracks[0].clips[1].src, b.m_path);
    // A clip's stop is counted in its own file: the second clip ends at its own duration, without
    // the first one's length added.
    EXPECT_EQ(project.groups[0].tracks[0].clips[1].stop, b.m_probe.GetDuration());
    ASSERT_NE(m_view->GetStreamSelection(), nullptr);
    // With several items, the stream selection shows the first one.
    EXPECT_EQ(m_view->GetStreamSelection()->GetItem().path, a.m_path);

    // Leaving the Player tab keeps the position; the same item comes back there, another at 0.
    (void)player->SetPosition(a.m_probe.GetDuration() + kSecond / 2, 0);
    // The seek lands while the graph cues: the position is read once the graph is paused on it.
    ASSERT_TRUE(waitFor(
        [player] {
            return player->GetState(0) == DSUtils::CDSPlayer::kStatePaused && player->GetCurrentPosition() > kSecond;
        },
        kWaitBound, "the preview paused past one second"));
    const std::int64_t left = player->GetCurrentPosition();
    // Notes the position for the item shown. The next CreatePreviewPlayer() uses it when it gets
    // the same item again.
    m_view->panels().preview.saveTabState();
    m_view->CreatePreviewPlayer({&a, &b});
    // The player is fetched from the view again, because the call may have made another one. Its
    // position may differ by a tenth of a second, whereas the slider checked below must stand
    // exactly on the position saved.
    EXPECT_NEAR(static_cast<double>(m_view->GetPreviewMpegPlayer()->GetCurrentPosition()), static_cast<double>(left),
                0.1 * kSecond);
    slider = clipwright::test::topWindow<controls::CSimpleSliderMediaLibraryPlayer>();
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->GetPos(), left);
    m_view->panels().preview.saveTabState();
    // The tab state has just been saved, but for a preview that starts with another item, so this
    // one begins at 0.
    m_view->CreatePreviewPlayer({&b});
    EXPECT_EQ(m_view->GetPreviewMpegPlayer()->GetCurrentPosition(), 0);

    // The path is taken while the preview exists, so that the file's removal can be checked
    // afterwards.
    const QString project2 = m_view->GetPreviewProjectPath();
    m_view->DestroyPreviewPlayer();
    EXPECT_EQ(m_view->GetPreviewMpegPlayer(), nullptr);
    EXPECT_FALSE(QFile::exists(project2));
}

// An audio change while playing rebuilds the preview at the same position; a second change that
// arrives while the first one waits is applied after it, not inside it.
TEST_F(ViewPreviewTest, AudioChangeWhilePlayingRebuildsInPlace)
{
    const MediaLibraryItemInfo &ts = item("mpeg2_ts_2audio.ts", 4);
    m_view->CreatePreviewPlayer({&ts});
    CDialogStreamSelection *streams = m_view->GetStreamSelection();
    ASSERT_NE(streams, nullptr);
    // One video entry and two sound entries, in that order; the checks below rely on it.
    ASSERT_EQ(streams->GetEntryCount(), 3);
    CMpegPlayerAdv *player = m_view->GetPreviewMpegPlayer();
    ASSERT_TRUE(player && player->IsInitialized());
    ASSERT_EQ(player->Run(), S_OK);
    ASSERT_TRUE(waitFor([player] { return player->GetCurrentPosition() > kSecond / 2; }, kWaitBound,
                        "the preview past half a second"));

    const std::int64_t before = player->GetCurrentPosition();
    // The position and the generation are noted before the change. An unchanged generation shows
    // that the player object survived, so the pointer held here may go on being used.
    const std::uint32_t generation = m_view->panels().preview.playerGeneration();
    streams->TogglePreviewCheck(2, true); // the second sound stream
    EXPECT_EQ(m_view->panels().preview.playerGeneration(), generation) << "the same player object is rebuilt";
    EXPECT_TRUE(player->IsInitialized());
    // The same stream has two numbers: the project holds 2, its place among all streams of the
    // file, while the view answers 1, its place among the sound streams, counted from 0.
    EXPECT_EQ(readProject().groups.at(0).tracks.at(0).audio, 2);
    EXPECT_EQ(m_view->GetPreviewAudioStreamIndex(), 1);
    // The rebuild may lose up to a tenth of a second. There is no upper limit, since playback goes
    // on after it.
    EXPECT_GE(player->GetCurrentPosition(), before - kSecond / 10);
    EXPECT_TRUE(waitFor([player] { return player->GetState(0) == DSUtils::CDSPlayer::kStateRunning; }, kWaitBound,
                        "the preview running"));

    // The first rebuild's waits serve the event loop, where the click back arrives: it is applied
    // once the first rebuild is done, so the preview ends on the stream chosen last.
    bool clickedBack = false;
    // A zero timer fires as soon as the event loop runs. Nothing runs the loop before the next
    // toggle, so the click lands inside that call.
    QTimer::singleShot(0, m_view->GetWidget(), [streams, &clickedBack] {
        streams->TogglePreviewCheck(2, true);
        clickedBack = true;
    });
    streams->TogglePreviewCheck(1, true);
    // Checked before the test itself serves any events: the click can have arrived only during the
    // toggle above.
    EXPECT_TRUE(clickedBack);
    EXPECT_TRUE(player->IsInitialized());
    // The outer toggle asked for the first sound stream and the inner one for the second. Ending
    // on the second shows that the inner change was neither lost nor overwritten by the outer one.
    EXPECT_EQ(streams->GetPreviewStreamIndex(1), 1);
    EXPECT_EQ(readProject().groups.at(0).tracks.at(0).audio, 2);
    EXPECT_TRUE(waitFor([player] { return player->GetState(0) == DSUtils::CDSPlayer::kStateRunning; }, kWaitBound,
                        "the preview running"));
}

// Another item chosen while a stream change waits replaces the player and the dialog whose click
// is still being handled: the rebuild stops and the old dialog lives until its handler returns.
TEST_F(ViewPreviewTest, ItemChosenDuringAStreamChangeReplacesThePreview)
{
    const MediaLibraryItemInfo &ts = item("mpeg2_ts_2audio.ts", 4);
    const MediaLibraryItemInfo &mp4 = item("mp4_h264_aac.mp4", 5);
    m_view->CreatePreviewPlayer({&ts});
    CDialogStreamSelection *streams = m_view->GetStreamSelection();
    ASSERT_NE(streams, nullptr);
    CMpegPlayerAdv *player = m_view->GetPreviewMpegPlayer();
    ASSERT_TRUE(player && player->IsInitialized());
    ASSERT_EQ(player->Run(), S_OK);
    // The player must be moving before the change, so that the change has playback to fade out and
    // serves the event loop meanwhile.
    ASSERT_TRUE(waitFor([player] { return player->GetCurrentPosition() > 0; }, kWaitBound, "the preview moving"));

    bool replaced = false;
    QTimer::singleShot(0, m_view->GetWidget(), [this, &mp4, &replaced] {
        m_view->CreatePreviewPlayer({&mp4});
        replaced = true;
    });
    streams->TogglePreviewCheck(2, true); // fades out, serving the event loop
    // Proves that the other item was chosen inside the toggle. From here on the player and the
    // dialog are fetched from the view again, because the pointers taken earlier belong to the
    // replaced preview.
    ASSERT_TRUE(replaced);
    ASSERT_NE(m_view->GetStreamSelection(), nullptr);
    // Two entries belong to the MP4 item; the recording shown before had three.
    EXPECT_EQ(m_view->GetStreamSelection()->GetEntryCount(), 2);
    EXPECT_EQ(m_view->panels().preview.ItemId(), 5);
    ASSERT_NE(m_view->GetPreviewMpegPlayer(), nullptr);
    EXPECT_TRUE(m_view->GetPreviewMpegPlayer()->IsInitialized());
    // The project names the MP4's own sound stream. A 2 here would mean that the interrupted
    // change had still been written over the new preview.
    EXPECT_EQ(readProject().groups.at(0).tracks.at(0).audio, 1);
    QCoreApplication::processEvents(); // the replaced dialog goes
}

// Event 2 marks the end of playback's work differently by situation: without a preview it asks for
// the editing playback to stop, with one it asks for the automatic switch. Event 1 is accepted
// without a request, and event 7 is answered with E_NOTIMPL.
TEST_F(ViewPreviewTest, PlayerEventsSetTheTimersRequests)
{
    EXPECT_EQ(m_view->OnPlayerEvent(1), S_OK);
    EXPECT_FALSE(m_view->panels().playback.isAutoSwitchRequested() ||
                 m_view->panels().playback.isEditingStopRequested());
    EXPECT_EQ(m_view->OnPlayerEvent(2), S_OK);
    EXPECT_TRUE(m_view->panels().playback.isEditingStopRequested()) << "without a preview the editing playback stops";
    EXPECT_FALSE(m_view->panels().playback.isAutoSwitchRequested());
    m_view->CreatePreviewPlayer({&item("mp4_h264_aac.mp4", 1)});
    // The same event as before; what has changed is that a preview now exists.
    EXPECT_EQ(m_view->OnPlayerEvent(2), S_OK);
    EXPECT_TRUE(m_view->panels().playback.isAutoSwitchRequested());
    EXPECT_EQ(m_view->OnPlayerEvent(7), E_NOTIMPL);
}

TEST(SourceHelpers, AddCameraTabsFollowTheRecordingsName)
{
    struct Row
    {
        const char *path;
        std::array<int, 2> bitmaps;
        int selected;
    };
    // The last two rows are the edge cases. A path with CAM1 in its folder gets the first camera's
    // answer although the file name says CAM2, and a lower-case cam2 is not recognised, so it gets
    // that answer too.
    const Row rows[] = {
        {"/r/rec_CAM2_0001.mp4", {621, 458}, 458},
        {"/r/rec_CAM1_0001.mp4", {457, 621}, 457},
        {"/r/CAM1/rec_CAM2_0001.mp4", {457, 621}, 457},
        {"/r/rec_cam2_0001.mp4", {457, 621}, 457},
    };
    for (const Row &row : rows) {
        const editing::CameraAddTabs tabs = editing::CameraAddTabsFor(QString::fromLatin1(row.path));
        EXPECT_EQ(tabs.bitmaps, row.bitmaps) << row.path;
        EXPECT_EQ(tabs.selected, row.selected) << row.path;
    }
}

// The silence component of the program answers per audio stream; without the component no
// stream can be silenced.
TEST(SourceHelpers, SilenceCapableStreamsAskTheComponentPerStream)
{
    editing::SilenceQuery query;
    query.sourcePath = TestEnv::fixture(QStringLiteral("mpeg2_ts_2audio.ts"));
    query.fileType = 5;
    query.audioStreams = 3; // one more than the file holds
    // Stream indexes start at 0. The third stream asked for does not exist in the file, so index 2
    // is missing from the answer.
    EXPECT_EQ(editing::QuerySilenceCapableStreams(query), (std::vector<int>{0, 1}));
    // The second argument supplies the component. Here it returns a null pointer, which must give
    // an empty list and not a failure.
    EXPECT_TRUE(editing::QuerySilenceCapableStreams(query, [](const CLSID &) {
                    return platform::ComPtr<platform::graph::IModuleConfig>();
                }).empty());
}

// Override off: the overlay gets no placement and the colour that keeps the stream's own.
TEST(SourceHelpers, SubtitleLookReachesTheOverlay)
{
    // This test does not use the preview fixture, so it registers the filters itself and also
    // works when it is run alone.
    filters::registerFilters();
    platform::ComPtr<platform::graph::IGraphBuilder> graph;
    ASSERT_EQ(platform::graph::createInstance(platform::graph::CLSID_FilterGraph, platform::graph::IID_IGraphBuilder,
                                              graph.putVoid()),
              S_OK);
    editing::SubtitleLook look;
    look.color = 0x00123456;
    // S_FALSE is still a success code: a graph without the overlay is an ordinary case, and a
    // caller that tests with SUCCEEDED() goes on.
    EXPECT_EQ(editing::ApplySubtitleLook(graph.get(), look), S_FALSE) << "no overlay";
    platform::ComPtr<platform::graph::IBaseFilter> overlay;
    ASSERT_EQ(platform::graph::FilterRegistry::instance().create(filters::CLSID_KvnSubtitleOverlay, overlay.put()),
              S_OK);
    ASSERT_EQ(graph->AddFilter(overlay.get(), u"Overlay"), S_OK);
    platform::ComPtr<platform::graph::IModuleConfig> config;
    ASSERT_EQ(overlay->QueryInterface(platform::graph::IID_IModuleConfig, config.putVoid()), S_OK);
    platform::Variant color;
    EXPECT_EQ(editing::ApplySubtitleLook(graph.get(), look), S_OK);
    ASSERT_EQ(config->GetValue(&filters::kSubtitleColor, &color), S_OK);
    // The look already holds 0x00123456, but overrideFont is off, so the overlay gets 0xFFFFFFFF
    // in its place.
    EXPECT_EQ(color.toUInt32(), 0xFFFFFFFFu);
    look.overrideFont = true;
    look.overridePlacement = true;
    look.placement = QPoint(50, 90);
    EXPECT_EQ(editing::ApplySubtitleLook(graph.get(), look), S_OK);
    ASSERT_EQ(config->GetValue(&filters::kSubtitleColor, &color), S_OK);
    // With overrideFont on, the colour of the look passes through unchanged.
    EXPECT_EQ(color.toUInt32(), 0x00123456u);
}

// Saved markers come back with their times and flags; one at the control's length does not.
TEST_F(ViewPreviewTest, ProjectMarkersAreRestoredWithinTheLength)
{
    slider::SliderWidget &control = m_view->control;
    // The length is set first, because restoring compares each marker's time with it.
    control.SetLength(10 * kSecond);
    // The control may have markers of its own, so the test counts what is added and does not
    // expect a fixed total.
    const int before = control.GetMarkerCount();
    // Counts the markers at one time; a marker that cannot be read counts as none.
    const auto markersAt = [&control](std::int64_t time) {
        int n = 0;
        for (int i = 0; i < control.GetMarkerCount(); ++i) {
            SliderMarkerInfo info;
            n += SUCCEEDED(control.GetMarker(i, info)) && info.sourceTime == time ? 1 : 0;
        }
        return n;
    };
    // Taken before the restore, since a marker may already stand at the end. The count there must
    // not grow.
    const int atLength = markersAt(10 * kSecond);
    // With a length of 100,000,000 units, the markers at 20,000,000 and 50,000,000 are added and
    // the one at exactly 100,000,000 is dropped, which makes two more than before.
    m_view->RestoreProjectMarkers({{2 * kSecond, 0x2, 0}, {5 * kSecond, 0, 0}, {10 * kSecond, 0, 0}});
    ASSERT_EQ(control.GetMarkerCount(), before + 2);
    std::vector<std::int64_t> times;
    for (int i = 0; i < control.GetMarkerCount(); ++i) {
        SliderMarkerInfo info;
        ASSERT_EQ(control.GetMarker(i, info), S_OK);
        times.push_back(info.sourceTime);
        if (info.sourceTime == 2 * kSecond) {
            EXPECT_EQ(info.flags, 0x2u);
        }
    }
    EXPECT_NE(std::find(times.begin(), times.end(), 5 * kSecond), times.end());
    EXPECT_EQ(markersAt(10 * kSecond), atLength);
}

// Turning frame alignment off shows plain time; turning it on again brings back the mode shown.
TEST_F(ViewPreviewTest, FrameAlignmentSwitchesTheTimeDisplay)
{
    const QString timeMode = QStringLiteral("SavedTimeMode");
    ASSERT_EQ(realview::savedOption(*m_view, timeMode), 1);
    // A copy of the current options, so that handing it back changes the one field and keeps the
    // rest.
    prefs::ControlPreferences page = m_view->options();
    page.m_DisableVideoFrameAlignment = 1;
    m_view->SetControlPreferences(page);
    // 0 is plain time. The mode in use before, 1, has to be remembered by the view, because the
    // page handed back below does not set it.
    EXPECT_EQ(realview::savedOption(*m_view, timeMode), 0);
    page.m_DisableVideoFrameAlignment = 0;
    m_view->SetControlPreferences(page);
    EXPECT_EQ(realview::savedOption(*m_view, timeMode), 1);
}

TEST_F(ViewPreviewTest, IndexingBlocksTheChildWindowsAndGivesThemBack)
{
    QWidget *view = m_view->GetWidget();
    // Direct children are enough: in Qt, disabling a widget disables what lies inside it too.
    const QList<QWidget *> children = view->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    ASSERT_GE(children.size(), 2);
    // One window is disabled in advance. Enabling all of them afterwards would be wrong, and the
    // first check after the restore would show it.
    children[0]->setEnabled(false);
    m_view->DisableChildWindowsForIndexing();
    for (QWidget *child : children)
        EXPECT_FALSE(child->isEnabled());
    m_view->RestoreUiAfterIndexing();
    EXPECT_FALSE(children[0]->isEnabled()) << "a window disabled before stays so";
    EXPECT_TRUE(children[1]->isEnabled());
}

// The save dialog's calls reach the stream selection through the view, and the Stream Selection
// command brings back the choices made before an output format was applied.
TEST_F(ViewPreviewTest, StreamSelectionServesTheSaveDialogAndItsCommand)
{
    const MediaLibraryItemInfo &ts = item("mpeg2_ts_2audio.ts", 3);
    EXPECT_FALSE(m_view->HasStreamSelection());
    m_view->SetSourcePath(ts.m_path);
    m_view->BuildStreamSelection(ts, false);
    ASSERT_TRUE(m_view->HasStreamSelection());
    // The argument 1 asks for sound streams. A new selection edits the first of them, index 0.
    EXPECT_EQ(m_view->GetEditingStreams(1), std::vector<std::int32_t>{0});
    EXPECT_EQ(m_view->GetPreviewAudioStreamIndex(), 0);

    editing::OutputFormatEntry audioOnly;
    audioOnly.streamMode = 1;
    // An output format that takes sound streams 0 and 1 and no video.
    audioOnly.streams = {{1, {0, 1}}};
    m_view->SetItemId(4);
    m_view->ShowStreamsOfItem(&audioOnly, 1);
    CDialogStreamSelection *dialog = m_view->GetStreamSelection();
    EXPECT_FALSE(dialog->GetEntries()[0].editEnabled) << "no video in an audio-only output";
    dialog->SetEditCheck(2, 1, true);
    // Entry 2 is the second sound stream. It takes the place of the first and does not join it, so
    // the list holds index 1 alone.
    EXPECT_EQ(m_view->GetEditingStreams(1), std::vector<std::int32_t>{1});
    m_view->SetAllStreamsSelected(false);
    EXPECT_FALSE(dialog->GetEntries()[1].previewEnabled);
    // Selected again, so that the command below starts from enabled entries.
    m_view->SetAllStreamsSelected(true);

    platform::ui::ModalScript script;
    QString title;
    // The title is read while the dialog is up, inside the answer; OnStreamSelection() returns
    // after it has been closed.
    script.answerDialog(CDialogStreamSelection::kTemplate, [&title](platform::ui::Dialog &d) {
        title = d.GetWindowText();
        return IDOK;
    });
    m_view->OnStreamSelection();
    ASSERT_EQ(script.asked().size(), 1u);
    EXPECT_EQ(title, QStringLiteral("Please select streams for preview & trimming..."));
    // The second stream was chosen under the audio-only format. The command goes back to the
    // choice made before that format, so index 0 returns and the video entry can be edited again.
    EXPECT_EQ(m_view->GetEditingStreams(1), std::vector<std::int32_t>{0});
    EXPECT_TRUE(dialog->GetEntries()[0].editEnabled);
    EXPECT_FALSE(m_view->OnlySideFileSubtitlesEdited());

    // An empty library closes the selection on a refresh, the preview's stream choice with it.
    dialog->TogglePreviewCheck(2, true);
    ASSERT_EQ(m_view->GetPreviewAudioStreamIndex(), 1);
    // The item belongs to the test and was not put into the view's library, so the refresh finds
    // the library empty.
    m_view->RefreshStreamSelection();
    EXPECT_FALSE(m_view->HasStreamSelection());
    EXPECT_EQ(m_view->GetPreviewAudioStreamIndex(), 0);

    // Closing when there is no selection is allowed and changes nothing.
    m_view->CloseStreamSelection();
    EXPECT_FALSE(m_view->HasStreamSelection());
}

// A two-camera recording with its partner linked previews both cameras: the chosen one in the
// main video window, the other in the second camera's window.
TEST_F(ViewPreviewTest, LinkedCamerasPlayInBothWindows)
{
    MediaLibraryItemInfo &front = item("rec_CAM1_0001.mp4", 1);
    MediaLibraryItemInfo &rear = item("rec_CAM2_0001.mp4", 2);
    // The link goes one way. The front camera knows the rear one, but the rear item has no
    // partner, which is why it counts as a lone camera later on.
    front.m_partner = &rear;
    m_view->CreatePreviewPlayer({&front});
    CMpegPlayerAdv *player = m_view->GetPreviewMpegPlayer();
    ASSERT_TRUE(player && player->IsInitialized());
    // One player carries both recordings although one item was handed in; the second came through
    // the partner link.
    ASSERT_EQ(player->GetVideoStreamsInfo().size(), 2);
    ASSERT_NE(m_view->GetCameraExtraView(), nullptr);
    const CPlayerAdvBase::VideoWindowMap &windows = player->GetVideoWindowMap();
    // The map goes by video stream number: 0 is the chosen camera and 1 its partner.
    EXPECT_EQ(windows.at(0).data(), m_view->GetCameraVideoWindow(0));
    EXPECT_EQ(windows.at(1).data(), m_view->GetCameraExtraView()->GetVideoArea());
    const CDialogStreamSelection *streams = m_view->GetStreamSelection();
    ASSERT_NE(streams, nullptr);
    EXPECT_EQ(streams->GetStreamCount(0), 2) << "one video entry per camera";
    EXPECT_TRUE(streams->GetItem().twoCameraVideo);

    // A lone camera offers the other instead, and the second window goes.
    m_view->CreatePreviewPlayer({&rear});
    EXPECT_EQ(m_view->GetCameraExtraView(), nullptr);
}
