#include "shell/CSheartailAppView.h"

#include "shell/CSheartailAppView_Callbacks.h"
#include "shell/CSheartailAppView_PreviewHost.h"
#include "shell/panels/PlaybackPanel.h"
#include "shell/panels/PreviewPanel.h"

#include "media/CMediaTypeChecker.h"
#include "media/GpsSideFile.h"
#include "media/MediaSubtypes.h"
#include "platform/graph/MediaType.h"
#include "timeline/CTimelinesXml.h"

// The view's side of the preview: the panel's forwarders and host, the players' callback and the
// GPS panel's subtitle stream.

void CSheartailAppView::CreatePreviewPlayer(const std::vector<const MediaLibraryItemInfo *> &items)
{
    m_preview->create(items);
    if (m_previewPlayer) {
        InitGPSParser(GetPreviewProjectPath());
        InitMap();
    }
}

void CSheartailAppView::DestroyPreviewPlayer()
{
    m_preview->destroy();
    m_gpsTrackStore.Clear();
    InitMap();
}

void CSheartailAppView::UpdateVideoPanelButtons()
{
    m_preview->updateVideoPanelButtons();
}

void CSheartailAppView::SavePreviewTabState()
{
    m_preview->saveTabState();
}

void CSheartailAppView::ChangePreviewStream(int kind, int oldIndex, int newIndex)
{
    m_preview->changeStream(kind, oldIndex, newIndex);
    if (kind == kStreamVideo)
        SetLibraryThumbnailStream(newIndex);
    InitMap();
}

std::int32_t CSheartailAppView::GetPreviewItemId() const
{
    return m_preview->ItemId();
}

const QString &CSheartailAppView::GetPreviewProjectPath() const
{
    return m_preview->ProjectPath();
}

bool CSheartailAppView::IsPreviewPlaybackRunning() const
{
    return m_preview->IsPlaying();
}

// ---- the panel's host ----

CMpegPlayerAdv &CSheartailAppView::PreviewHost::makePreviewPlayer()
{
    m_view.m_previewPlayer.reset();
    m_view.m_previewPlayer = std::make_unique<CMpegPlayerAdv>(&m_view);
    m_view.m_previewPlayerExists = true;
    return *m_view.m_previewPlayer;
}

void CSheartailAppView::PreviewHost::releasePreviewPlayer()
{
    m_view.m_previewPlayerExists = false;
    m_view.m_previewPlayer.reset();
}

int CSheartailAppView::PreviewHost::previewStream(int kind) const
{
    return m_view.m_previewStreamCache[static_cast<std::size_t>(kind)].load();
}

void CSheartailAppView::PreviewHost::attachPlayerCallback(CMpegPlayerAdv &player)
{
    (void)player.SetCallback(m_view.m_playerCallback.get());
}

void CSheartailAppView::PreviewHost::buildStreamSelection(const MediaLibraryItemInfo &item)
{
    m_view.BuildStreamSelection(item, false);
}

void CSheartailAppView::PreviewHost::rememberPreviewSliderPosition(std::int64_t position)
{
    m_view.m_playbackPanel->rememberPreviewSliderPosition(position);
}

controls::CSimpleSliderMediaLibraryPlayer *CSheartailAppView::PreviewHost::previewSlider() const
{
    return m_view.m_controls.m_mediaLibraryPlayerSlider.get();
}

QWidget *CSheartailAppView::PreviewHost::cameraVideoWindow(int camera) const
{
    return m_view.GetCameraVideoWindow(camera);
}

void CSheartailAppView::PreviewHost::enablePreviewTransport()
{
    for (controls::CSkinButton *button : {m_view.m_controls.m_btnPlay.get(), m_view.m_controls.m_btnStop.get()})
        if (button)
            button->EnableWindow(true);
    for (controls::CSkinButton *button :
         {m_view.m_controls.m_btnPrevKeyFrame.get(), m_view.m_controls.m_btnNextKeyFrame.get(),
          m_view.m_controls.m_btnNextFrame.get(), m_view.m_controls.m_btnPrevFrame.get()})
        if (button)
            button->EnableWindow(false);
}

bool CSheartailAppView::PreviewHost::editedSourceHasVideo()
{
    CTimelinesXml reader;
    KVN_TimeLine timeline;
    const bool read = reader.LoadFile(m_view.source().path) == S_OK && SUCCEEDED(reader.ReadTimeline(timeline));
    m_view.GetSourceSwitchState().cameraSwitchVisible = read && timeline.groupCount() > 1 ? 1 : 0;
    if (!read || timeline.groups.empty() || timeline.groups.front().tracks.empty() ||
        timeline.groups.front().tracks.front().clips.empty())
        return false;
    const MediaLibraryItemInfo *file =
        m_view.FindTimelineFileByPath(timeline.groups.front().tracks.front().clips.front().src);
    return file && file->m_probe.GetVideoStreamCount() > 0;
}

QWidget *CSheartailAppView::PreviewHost::fullScreenButton() const
{
    return m_view.m_controls.m_btnFullScreen.get();
}

QWidget *CSheartailAppView::PreviewHost::leaveFullScreenButton() const
{
    return m_view.m_controls.m_btnLeaveFullScreen.get();
}

// ---- the view's own ----

void CSheartailAppView::UpdateGpsForSubtitleStream(int kind, int oldIndex, int newIndex)
{
    if (kind != 2)
        return;
    const bool was = IsGpsDataStream(2, oldIndex);
    const bool is = IsGpsDataStream(2, newIndex);
    if (was)
        source().hasGpsData = false;
    if (is)
        source().hasGpsData = true;
    if (was || is)
        RecalcLayout();
}

bool CSheartailAppView::IsGpsDataStream(int kind, int index)
{
    if (kind != 2 || index == -1)
        return false;
    AM_MEDIA_TYPE type{};
    if (SUCCEEDED(source().probe.GetStreamMediaType(2, index, &type))) {
        const bool gps = IsGpsDataSubtype(type.subtype);
        FreeMediaType(type);
        return gps;
    }
    const QString path = source().probe.GetSideFilePath(index - source().probe.GetSubtitleStreamCount());
    return !path.isEmpty() && IsNmeaGpsTextFile(path);
}

HRESULT CSheartailAppView::OnPlayerEvent(std::int32_t type)
{
    switch (type) {
    case IMpegPlayerAdvCB::kEventTick:
        return S_OK;
    case IMpegPlayerAdvCB::kEventComplete:
        if (m_previewPlayerExists.load())
            m_playbackPanel->requestAutoSwitch();
        else
            m_playbackPanel->requestEditingStop();
        return S_OK;
    default:
        return E_NOTIMPL;
    }
}
