/*
 * Plays library items back to back from one temporary project file, which the preview player opens
 * by its path. create() writes the file and leaves a new player paused on it, changeStream() has
 * rebuild() rewrite the file and open it again in the same player, and destroy() removes both.
 * Waits in rebuild() run the event loop, so create() and destroy() may run inside it; they raise
 * m_generation, and rebuild() gives up once the number has moved. The item id, saved position and
 * saved streams outlive the player, so the same item can resume.
 */
#include "shell/panels/PreviewPanel.h"

#include "shell/panels/IPreviewPanelHost.h"
#include "shell/panels/MediaLibraryPanel.h"
#include "shell/panels/IPreviewStreams.h"
#include "shell/ViewControls.h"
#include "shell/ViewOptions.h"

#include "components/slider/SliderApi.h"
#include "controls/CSimpleSlider.h"
#include "controls/CSkinButton.h"
#include "controls/CSkinEditFramesEx.h"
#include "controls/CSkinMapTab.h"
#include "controls/CSkinStatic.h"
#include "core/CLogger.h"
#include "core/FileSystemUtils.h"
#include "core/Globals.h"
#include "dialogs/CDialogCameraExtraView.h"
#include "medialib/MediaLibraryItemInfo.h"
#include "player/CMpegPlayerAdv.h"
#include "timeline/CTimelinesXml.h"
#include "timeline/TimelineRecords.h"

#include "platform/ui/MessageLoop.h"

#include <QFile>
#include <QWidget>

#include <algorithm>
#include <optional>

namespace shell {

namespace {

// One volume step of a fade, with the event loop served meanwhile.
void volumeStep()
{
    (void)platform::ui::MessageLoop::WaitPumping([] { return false; }, 1);
}

void logFailure(const char *operation, HRESULT hr)
{
    // A failed HRESULT is a negative number; the unsigned cast makes it print as the usual hex
    // code, E_FAIL as 80004005.
    g_Logger << QStringLiteral("CSheartailAppView::%1 FAILED hr = %2\r\n")
                    .arg(QString::fromLatin1(operation), QString::number(static_cast<std::uint32_t>(hr), 16).toUpper());
}

} // namespace

PreviewPanel::PreviewPanel(IPreviewPanelHost &host, const ControlOptions &controls, const VideoAreaControls &video,
                           const TransportControls &transport, IPreviewStreams &streams,
                           const MediaLibraryPanel &library, IPlayerView *playerView, IMpegPlayerAdvCB *playerCallback)
    : m_host(host), m_controls(controls), m_video(video), m_transport(transport), m_streams(streams),
      m_library(library), m_playerView(playerView), m_playerCallback(playerCallback)
{}

PreviewPanel::~PreviewPanel()
{
    ReleasePlayer();
}

CMpegPlayerAdv &PreviewPanel::makePlayer()
{
    // The old player is destroyed first: make_unique alone would build the new one while the old
    // one still held the same view.
    m_player.reset();
    m_player = std::make_unique<CMpegPlayerAdv>(m_playerView);
    m_playerExists = true;
    return *m_player;
}

void PreviewPanel::ReleasePlayer()
{
    if (!m_player)
        return;
    // Lowered before the destructor runs, so a player thread that asks from here on is told there
    // is no player.
    m_playerExists = false;
    m_player.reset();
}

void PreviewPanel::enableTransport()
{
    for (controls::CSkinButton *button : {m_transport.m_btnPlay.get(), m_transport.m_btnStop.get()})
        if (button)
            button->EnableWindow(true);
    for (controls::CSkinButton *button : {m_transport.m_btnPrevKeyFrame.get(), m_transport.m_btnNextKeyFrame.get(),
                                          m_transport.m_btnNextFrame.get(), m_transport.m_btnPrevFrame.get()})
        if (button)
            button->EnableWindow(false);
}

void PreviewPanel::create(const std::vector<const MediaLibraryItemInfo *> &items)
{
    // The first item speaks for the list: the stream selection, the item id and the partner file
    // come from it. With an empty list or a null first entry the method returns before the running
    // preview is touched.
    const MediaLibraryItemInfo *first = items.empty() ? nullptr : items.front();
    if (first) {
        m_host.buildStreamSelection(*first);
        (void)m_streams.RestorePreviewStreams(m_savedStreams);
        m_streams.RefreshPreviewStreamCache();
    }
    // Kept because m_itemId is overwritten below, and the start position depends on whether the
    // same item is shown again.
    const std::int32_t previous = m_itemId;
    if (!first)
        return;

    m_playing = false;
    m_host.updatePlayPauseButton();
    // The editing player's graph and source are released while the preview plays.
    m_host.temporaryDestroyGraphs();
    // Raised before makePlayer() deletes the old player, so a rebuild() waiting further up the
    // call stack stops instead of using its stale pointer.
    ++m_generation;
    CMpegPlayerAdv &player = makePlayer();
    // The name is made once and reused by later calls until destroy() clears it, so a new list
    // overwrites the same file.
    if (m_projectPath.isEmpty())
        m_projectPath = MakeTempFileName(QStringLiteral(".cwp"));
    const QString projectPath = m_projectPath;

    std::vector<editing::PreviewClipSource> sources;
    m_tabItems.clear();
    for (const MediaLibraryItemInfo *item : items) {
        sources.push_back({item->m_path, item->GetIndexPath(), item->m_probe.GetDuration()});
        m_tabItems.push_back(item->GetItemId());
    }
    // value() throws on an empty optional, so HasData() has to imply that the dialog holds a
    // choice. Without data the indexes 0, 0 and -1 are used.
    const PreviewStreamIndexes streams =
        m_streams.HasData() ? m_streams.GetDialogPreviewStreams().value() : PreviewStreamIndexes{0, 0, -1};
    KVN_TimeLines project;
    editing::BuildPreviewProject(sources, streams, project);
    m_itemId = first->GetItemId();
    // One length serves both the slider's range and the player's stop position, so the slider
    // cannot point past the end of the joined clips.
    const std::int64_t total = editing::PreviewProjectLength(sources);
    controls::CSimpleSliderMediaLibraryPlayer *slider = m_video.m_mediaLibraryPlayerSlider.get();
    if (slider)
        slider->SetRange(total);
    player.ClampStopPosition(total);

    CTimelinesXml writer;
    // An empty path means no temporary name could be had; it takes the same failure branch as a
    // failed write or Init().
    HRESULT hr = projectPath.isEmpty() ? E_FAIL : writer.Save(projectPath, project, nullptr, true);
    if (SUCCEEDED(hr)) {
        player.SetPath(projectPath, QString(), nullptr);
        hr = player.Init();
    }
    if (FAILED(hr)) {
        // The player stays, without a graph.
        logFailure("CreatePreviewPlayer", hr);
        // The saved position has not been used up here, so a later create() of the same item can
        // still resume from it.
        return;
    }
    updateVideoPanelButtons();
    const MediaLibraryItemInfo *partner = first->m_probe.HasSecondCameraFile() ? first->m_partner : nullptr;
    // Set before attachVideo() runs, which reads it to choose between two windows and one.
    m_twoCameras = partner && player.HasVideo();
    if (player.HasVideo()) {
        controls::CSkinMapTab *cameraSwitch = m_video.m_cameraSwitch.get();
        QWidget *cameraTabs = m_video.m_cameraTabs.get();
        if (partner) {
            // Both cameras play: the chosen one in the main window, the other in its own.
            m_host.createCameraExtraView(player);
            if (cameraSwitch) {
                cameraSwitch->SetCurSel(editing::PreviewShowsRearCamera(sources) ? 1 : 0);
                cameraSwitch->show();
            }
            if (cameraTabs)
                cameraTabs->hide();
        } else {
            // A camera of a two-camera recording without its partner offers to add the other one.
            const bool lone = first->m_probe.IsTwoCameraFileName();
            if (lone)
                m_host.setCameraAddTabs(first->m_path);
            if (cameraTabs)
                cameraTabs->setVisible(lone);
            // An extra window left from an earlier two-camera preview is closed, as this item has
            // nothing to show in it.
            if (m_host.cameraExtraView()) {
                m_host.closeCameraExtraView();
                if (cameraSwitch)
                    cameraSwitch->hide();
            }
        }
    }
    attachVideo();
    (void)player.SetCallback(m_playerCallback);
    (void)player.Pause();
    std::int64_t start = 0;
    // The position is used once. If item 7 was saved at 50,000,000 (5 s) and is created again, it
    // starts there and the saved value drops to 0; another item starts at 0 and leaves the saved
    // value alone.
    if (previous == m_itemId) {
        start = std::max<std::int64_t>(0, m_savedPosition);
        m_savedPosition = 0;
    }
    (void)player.SetPosition(start, 0);
    if (slider)
        slider->SetPos(start);
    // Marks the position as set by the program; later slider moves are measured against it.
    m_host.rememberPreviewSliderPosition(start);
    if (controls::CSkinEditFramesEx *position = m_transport.m_editPosition.get())
        position->SetTime(start);
    if (ISliderControl *control = m_host.timelineControl())
        m_timelinePosition = control->GetPosition();
    m_host.restoreVolume();
    m_host.updateDurationInfo();
    enableTransport();
    m_host.recalcLayout();
}

void PreviewPanel::attachVideo()
{
    QWidget *window = m_host.cameraVideoWindow(0);
    CMpegPlayerAdv *player = m_player.get();
    // A player with video is not enough: a cached index of -1 means no video stream is chosen, and
    // the window is hidden as for a sound-only item.
    const bool video = player && player->HasVideo() != 0 && m_streams.CachedPreviewStream(0) >= 0;
    if (!window)
        return;
    if (!video) {
        window->hide();
        if (m_host.cameraExtraView())
            m_host.closeCameraExtraView();
        return;
    }
    CDialogCameraExtraView *extra = m_host.cameraExtraView();
    if (m_twoCameras && extra) {
        // The main window takes the camera of the selected tab and the extra window the other one:
        // with the first camera selected they get 0 and 1.
        player->SetVideoWindow(window, m_host.cameraTabIndex());
        player->SetVideoWindow(extra->GetVideoArea(), m_host.isFirstCameraSelected() ? 1 : 0);
        extra->GetWidget()->show();
    } else {
        // The renderer's own window is set up and placed in the main video window.
        m_host.attachVideoWindow(*player);
    }
    window->show();
}

void PreviewPanel::destroy()
{
    // The player is stopped and released before its project file is removed, since it may still
    // hold the file open.
    if (CMpegPlayerAdv *player = m_player.get()) {
        (void)player->Stop();
        ReleasePlayer();
        ++m_generation;
    }
    if (const QString path = m_projectPath; !path.isEmpty()) {
        QFile::remove(path);
        m_projectPath.clear();
    }
    // The item id and the saved position are not cleared, so a create() of the same item can go on
    // from where saveTabState() left it.
    m_tabItems.clear();
    m_playing = false;
    m_host.updatePlayPauseButton();
    updateVideoPanelButtons();
}

void PreviewPanel::updateVideoPanelButtons()
{
    bool video = false;
    // 0 stands for the preview and 1 for the editing player; with any other value there is no
    // video and both buttons are hidden.
    switch (m_host.playingPlayer()) {
    case 0: {
        const MediaLibraryItemInfo *item = m_library.FindById(m_itemId);
        CMpegPlayerAdv *player = m_player.get();
        // The library's record decides while the item is still listed; once it is gone, the player
        // itself is asked.
        video = item ? item->m_probe.GetVideoStreamCount() > 0 : player && player->HasVideo() != 0;
        break;
    }
    case 1:
        video = m_host.editedSourceHasVideo();
        break;
    default:
        break;
    }
    QWidget *enter = m_video.m_btnFullScreen.get();
    QWidget *leave = m_video.m_btnLeaveFullScreen.get();
    if (!enter || !leave)
        return;
    if (!video) {
        enter->hide();
        leave->hide();
    } else if (!m_host.isFullScreen()) {
        leave->hide();
        enter->show();
    } else {
        enter->hide();
        // In full screen the leave button comes and goes with the mouse cursor.
        leave->setVisible(!m_host.isCursorHidden());
    }
}

void PreviewPanel::saveTabState()
{
    CMpegPlayerAdv *player = m_player.get();
    // A player without a graph has no position to report, so the one saved earlier stays.
    if (player && player->IsInitialized())
        m_savedPosition = player->GetCurrentPosition();
    if (const std::optional<PreviewStreamIndexes> streams = m_streams.GetDialogPreviewStreams())
        m_savedStreams = *streams;
}

void PreviewPanel::changeStream(int kind, int oldIndex, int newIndex)
{
    // The change itself is not used: rebuild() reads all three stream indexes from the stream
    // cache, which must hold the new choice by then.
    m_changes.Submit({kind, oldIndex, newIndex}, [this](const editing::PreviewChangeQueue::Change &) { rebuild(); });
}

void PreviewPanel::rebuild()
{
    // Every wait serves the event loop, which may replace or destroy the player: the rebuild then
    // stops. The generation tells a new player apart from one allocated at the old address.
    CMpegPlayerAdv *const player = m_player.get();
    if (!player)
        return;
    const std::uint32_t generation = m_generation;
    const auto replaced = [this, generation] { return m_generation != generation; };
    // Position and running state are read now because the fade and the stop below would change
    // them.
    const std::int64_t position = player->GetCurrentPosition();
    const bool playing = player->GetState(0) == DSUtils::CDSPlayer::kStateRunning;
    // The sound fades out before the graph goes, and in again once it plays on.
    const bool fade = playing && player->HasAudio() != 0;
    // At volume 80 this makes 81 steps, 80 down to 0. The check after each step comes before the
    // next use of the player, which may have been deleted during the wait.
    if (fade)
        for (int v = m_controls.m_volume; v >= 0; --v) {
            (void)player->SetVolume(v);
            volumeStep();
            if (replaced())
                return;
        }
    if (!player->IsInitialized())
        return;
    (void)player->Stop();
    // Bounded: a player that does not stop is left as it is, as after a failed rebuild.
    const bool stopped = platform::ui::MessageLoop::WaitPumping(
        [&] { return replaced() || player->GetState(0) == DSUtils::CDSPlayer::kStateStopped; }, kStopWaitMs);
    if (replaced())
        return;
    if (!stopped) {
        logFailure("ChangePreviewStream", E_ABORT);
        return;
    }
    const QString projectPath = m_projectPath;
    HRESULT hr = editing::RewritePreviewProjectStreams(
        projectPath,
        {m_streams.CachedPreviewStream(0), m_streams.CachedPreviewStream(1), m_streams.CachedPreviewStream(2)});
    if (SUCCEEDED(hr)) {
        player->SetPath(projectPath, QString(), nullptr);
        hr = player->Init();
    }
    // Tested before the result is looked at, so nothing below touches a player that was replaced
    // while it was being opened.
    if (replaced())
        return;
    if (FAILED(hr)) {
        logFailure("ChangePreviewStream", hr);
        return;
    }
    // The reopened graph needs its window again, and the new choice may have no video, in which
    // case the window is hidden.
    attachVideo();
    m_host.recalcLayout();
    (void)player->SetPosition(position, 0);
    if (controls::CSimpleSliderMediaLibraryPlayer *slider = m_video.m_mediaLibraryPlayerSlider.get())
        slider->SetPos(position);
    // A preview that was not running is not started; it only gets its place and its volume back.
    if (!playing) {
        (void)player->SetVolume(m_controls.m_volume);
        return;
    }
    (void)player->Run();
    if (!fade) {
        (void)player->SetVolume(m_controls.m_volume);
        return;
    }
    // The upper end is read at each step, so a volume changed during the fade moves the point
    // where it ends.
    for (int v = 0; v <= m_controls.m_volume; ++v) {
        (void)player->SetVolume(v);
        volumeStep();
        if (replaced())
            return;
    }
}

} // namespace shell
