#include "shell/CSheartailAppView.h"

#include "core/CLogger.h"
#include "core/Globals.h"
#include "core/FileSystemUtils.h"
#include "media/GpsSideFile.h"
#include "media/MediaSubtypes.h"
#include "platform/graph/MediaType.h"
#include "platform/ui/MessageLoop.h"
#include "timeline/CTimelinesXml.h"
#include "timeline/TimelineRecords.h"

#include <QFile>

#include <algorithm>

namespace {

// One volume step of a fade, with the event loop served meanwhile.
void volumeStep()
{
    (void)platform::ui::MessageLoop::WaitPumping([] { return false; }, 1);
}

void logFailure(const char *operation, HRESULT hr)
{
    g_Logger << QStringLiteral("CSheartailAppView::%1 FAILED hr = %2\r\n")
                    .arg(QString::fromLatin1(operation), QString::number(static_cast<std::uint32_t>(hr), 16).toUpper());
}

} // namespace

void CSheartailAppView::CreatePreviewPlayer(const std::vector<const MediaLibraryItemInfo *> &items)
{
    const MediaLibraryItemInfo *first = items.empty() ? nullptr : items.front();
    if (first) {
        BuildStreamSelection(*first, false);
        if (m_streamSelection)
            m_streamSelection->RestorePreviewStreams(m_savedPreviewStreams);
        updatePreviewStreamCache();
    }
    const std::int32_t previous = m_previewItemId;
    if (!first)
        return;

    m_previewPlaying = false;
    UpdatePlayPauseButton();
    // The editing player's graph and source are released while the preview plays.
    TemporaryDestroyGraphs();
    m_previewPlayer.reset();
    ++m_previewPlayerGeneration;
    m_previewPlayer = std::make_unique<CMpegPlayerAdv>(this);
    m_previewPlayerExists = true;
    if (m_previewProjectPath.isEmpty())
        m_previewProjectPath = MakeTempFileName(QStringLiteral(".cwp"));

    std::vector<editing::PreviewClipSource> sources;
    m_playerTabItems.clear();
    for (const MediaLibraryItemInfo *item : items) {
        sources.push_back({item->m_path, item->GetIndexPath(), item->m_probe.GetDuration()});
        m_playerTabItems.push_back(item->GetItemId());
    }
    const PreviewStreamIndexes streams = m_streamSelection && m_streamSelection->HasData()
                                             ? m_streamSelection->GetPreviewStreamIndexes()
                                             : PreviewStreamIndexes{0, 0, -1};
    KVN_TimeLines project;
    editing::BuildPreviewProject(sources, streams, project);
    m_previewItemId = first->GetItemId();
    const std::int64_t total = editing::PreviewProjectLength(sources);
    if (m_mediaLibraryPlayerSlider)
        m_mediaLibraryPlayerSlider->SetRange(total);
    m_previewPlayer->ClampStopPosition(total);

    CTimelinesXml writer;
    HRESULT hr = m_previewProjectPath.isEmpty() ? E_FAIL : writer.Save(m_previewProjectPath, project, nullptr, true);
    if (SUCCEEDED(hr)) {
        m_previewPlayer->SetVideoWindow(GetCameraVideoWindow(0), 0);
        m_previewPlayer->SetPath(m_previewProjectPath, QString(), nullptr);
        hr = m_previewPlayer->Init();
    }
    if (FAILED(hr)) {
        // The player stays, without a graph.
        logFailure("CreatePreviewPlayer", hr);
        return;
    }
    UpdateVideoPanelButtons();
    const MediaLibraryItemInfo *partner = first->m_probe.HasSecondCameraFile() ? first->m_partner : nullptr;
    m_previewTwoCameras = partner && m_previewPlayer->HasVideo();
    if (m_previewPlayer->HasVideo()) {
        if (partner) {
            // Both cameras play: the chosen one in the main window, the other in its own.
            CreateCameraExtraView(m_previewPlayer.get());
            if (m_cameraSwitch) {
                m_cameraSwitch->SetCurSel(editing::PreviewShowsRearCamera(sources) ? 1 : 0);
                m_cameraSwitch->show();
            }
            if (m_cameraTabs)
                m_cameraTabs->hide();
        } else {
            // A camera of a two-camera recording without its partner offers to add the other one.
            const bool lone = first->m_probe.IsTwoCameraFileName();
            if (lone)
                SetCameraAddTabs(first->m_path);
            if (m_cameraTabs)
                m_cameraTabs->setVisible(lone);
            if (m_cameraExtraView) {
                m_cameraExtraView.reset();
                if (m_cameraSwitch)
                    m_cameraSwitch->hide();
            }
        }
    }
    attachPreviewVideo();
    (void)m_previewPlayer->SetCallback(&m_playerCallback);
    (void)m_previewPlayer->Pause();
    std::int64_t start = 0;
    if (previous == m_previewItemId) {
        start = std::max<std::int64_t>(0, m_savedPreviewPosition);
        m_savedPreviewPosition = 0;
    }
    (void)m_previewPlayer->SetPosition(start, 0);
    if (m_mediaLibraryPlayerSlider)
        m_mediaLibraryPlayerSlider->SetPos(start);
    m_playback.lastPreviewSliderPos = start;
    if (ISliderControl *control = TimelineControl())
        m_previewTimelinePosition = control->GetPosition();
    RestoreVolume(false);
    for (controls::CSkinButton *button : {m_btnPlay.get(), m_btnStop.get()})
        if (button)
            button->EnableWindow(true);
    for (controls::CSkinButton *button :
         {m_btnPrevKeyFrame.get(), m_btnNextKeyFrame.get(), m_btnNextFrame.get(), m_btnPrevFrame.get()})
        if (button)
            button->EnableWindow(false);
    RecalcLayout();
}

void CSheartailAppView::attachPreviewVideo()
{
    QWidget *window = GetCameraVideoWindow(0);
    const bool video = m_previewPlayer && m_previewPlayer->HasVideo() != 0 && m_previewStreamCache[0].load() >= 0;
    if (!window)
        return;
    if (!video) {
        window->hide();
        if (m_cameraExtraView)
            m_cameraExtraView.reset();
        return;
    }
    if (m_previewTwoCameras && m_cameraExtraView) {
        m_previewPlayer->SetVideoWindow(window, GetCameraTabIndex());
        m_previewPlayer->SetVideoWindow(m_cameraExtraView->GetVideoArea(), IsFirstCameraSelected() ? 1 : 0);
        m_cameraExtraView->GetWidget()->show();
    } else {
        (void)m_previewPlayer->AttachVideoWindow(0, window);
    }
    window->show();
}

void CSheartailAppView::DestroyPreviewPlayer()
{
    if (m_previewPlayer) {
        (void)m_previewPlayer->Stop();
        m_previewPlayerExists = false;
        m_previewPlayer.reset();
        ++m_previewPlayerGeneration;
    }
    if (!m_previewProjectPath.isEmpty()) {
        QFile::remove(m_previewProjectPath);
        m_previewProjectPath.clear();
    }
    m_playerTabItems.clear();
    m_previewPlaying = false;
    UpdatePlayPauseButton();
    UpdateVideoPanelButtons();
}

void CSheartailAppView::UpdateVideoPanelButtons()
{
    // The preview is the playing player while it has a graph; the editing player's own check
    // comes with the edited source.
    bool video = false;
    if (m_previewPlayer && m_previewPlayer->IsInitialized()) {
        const MediaLibraryItemInfo *item = FindMediaFileById(m_previewItemId);
        video = item ? item->m_probe.GetVideoStreamCount() > 0 : m_previewPlayer->HasVideo() != 0;
    }
    if (!m_btnFullScreen || !m_btnLeaveFullScreen)
        return;
    if (!video) {
        m_btnFullScreen->hide();
        m_btnLeaveFullScreen->hide();
    } else if (m_fullScreen == 0) {
        m_btnLeaveFullScreen->hide();
        m_btnFullScreen->show();
    } else {
        m_btnFullScreen->hide();
        m_btnLeaveFullScreen->setVisible(!m_hiddenCursor);
    }
}

void CSheartailAppView::SavePreviewTabState()
{
    if (m_previewPlayer && m_previewPlayer->IsInitialized())
        m_savedPreviewPosition = m_previewPlayer->GetCurrentPosition();
    if (m_streamSelection)
        m_savedPreviewStreams = m_streamSelection->GetPreviewStreamIndexes();
}

void CSheartailAppView::ChangePreviewStream(int kind, int oldIndex, int newIndex)
{
    m_previewChanges.Submit({kind, oldIndex, newIndex},
                            [this](const editing::PreviewChangeQueue::Change &) { rebuildPreview(); });
}

void CSheartailAppView::rebuildPreview()
{
    // Every wait serves the event loop, which may replace or destroy the player: the rebuild then
    // stops. The generation tells a new player apart from one allocated at the old address.
    CMpegPlayerAdv *const player = m_previewPlayer.get();
    if (!player)
        return;
    const std::uint32_t generation = m_previewPlayerGeneration;
    const auto replaced = [this, generation] { return m_previewPlayerGeneration != generation; };
    const std::int64_t position = player->GetCurrentPosition();
    const bool playing = player->GetState(0) == DSUtils::CDSPlayer::kStateRunning;
    // The sound fades out before the graph goes, and in again once it plays on.
    const bool fade = playing && player->HasAudio() != 0;
    if (fade)
        for (int v = m_volume; v >= 0; --v) {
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
        [&] { return replaced() || player->GetState(0) == DSUtils::CDSPlayer::kStateStopped; }, kPreviewStopWaitMs);
    if (replaced())
        return;
    if (!stopped) {
        logFailure("ChangePreviewStream", E_ABORT);
        return;
    }
    HRESULT hr = editing::RewritePreviewProjectStreams(
        m_previewProjectPath,
        {m_previewStreamCache[0].load(), m_previewStreamCache[1].load(), m_previewStreamCache[2].load()});
    if (SUCCEEDED(hr)) {
        player->SetPath(m_previewProjectPath, QString(), nullptr);
        hr = player->Init();
    }
    if (replaced())
        return;
    if (FAILED(hr)) {
        logFailure("ChangePreviewStream", hr);
        return;
    }
    attachPreviewVideo();
    RecalcLayout();
    (void)player->SetPosition(position, 0);
    if (m_mediaLibraryPlayerSlider)
        m_mediaLibraryPlayerSlider->SetPos(position);
    if (!playing) {
        (void)player->SetVolume(m_volume);
        return;
    }
    (void)player->Run();
    if (!fade) {
        (void)player->SetVolume(m_volume);
        return;
    }
    for (int v = 0; v <= m_volume; ++v) {
        (void)player->SetVolume(v);
        volumeStep();
        if (replaced())
            return;
    }
}

void CSheartailAppView::UpdateGpsForSubtitleStream(int kind, int oldIndex, int newIndex)
{
    if (kind != 2)
        return;
    const bool was = IsGpsDataStream(2, oldIndex);
    const bool is = IsGpsDataStream(2, newIndex);
    if (was)
        m_hasGpsData = false;
    if (is)
        m_hasGpsData = true;
    if (was || is)
        RecalcLayout();
}

bool CSheartailAppView::IsGpsDataStream(int kind, int index)
{
    if (kind != 2 || index == -1)
        return false;
    AM_MEDIA_TYPE type{};
    if (SUCCEEDED(m_sourceProbe.GetStreamMediaType(2, index, &type))) {
        const bool gps = IsGpsDataSubtype(type.subtype);
        FreeMediaType(type);
        return gps;
    }
    const QString path = m_sourceProbe.GetSideFilePath(index - m_sourceProbe.GetSubtitleStreamCount());
    return !path.isEmpty() && IsNmeaGpsTextFile(path);
}

HRESULT CSheartailAppView::OnPlayerEvent(std::int32_t type)
{
    switch (type) {
    case IMpegPlayerAdvCB::kEventTick:
        return S_OK;
    case IMpegPlayerAdvCB::kEventComplete:
        if (m_previewPlayerExists.load())
            m_autoSwitchRequest = true;
        else
            m_editingStopRequest = true;
        return S_OK;
    default:
        return E_NOTIMPL;
    }
}
