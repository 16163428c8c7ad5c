/*
 * Carries the preview calls on the view over to the preview panel and adds what the panel leaves
 * to the view: the GPS parser, the map and the library's thumbnail stream. In the other direction
 * PreviewHost lets the panel reach the stream selection, the playback panel, the camera windows
 * and the project being edited. A subtitle stream is judged here to be GPS data or not by its
 * media type or its side file, and the layout follows that verdict. Player events also arrive here
 * and become requests to the playback panel.
 */
#include "shell/CSheartailAppView.h"

#include "shell/CSheartailAppView_Callbacks.h"
#include "shell/CSheartailAppView_PreviewHost.h"
#include "shell/panels/PlaybackPanel.h"
#include "shell/panels/PreviewPanel.h"
#include "shell/panels/SourceLoaderPanel.h"
#include "shell/panels/StreamSelectionPanel.h"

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
    // Creation can end without a player, and then neither the GPS parser nor the map is touched.
    // The project path is asked of the panel only after create() has run.
    if (m_preview->Player()) {
        InitGPSParser(GetPreviewProjectPath());
        InitMap();
    }
}

void CSheartailAppView::DestroyPreviewPlayer()
{
    m_preview->destroy();
    // Its slider, which stays while the mouse is over the pictures, goes with them.
    if (controls::CSimpleSliderMediaLibraryPlayer *slider = m_controls.m_mediaLibraryPlayerSlider.get())
        slider->hide();
    // The track store is emptied first, so that InitMap() sets the map up without the points of
    // the closed preview.
    m_gpsTrackStore.Clear();
    InitMap();
}

void CSheartailAppView::UpdateVideoPanelButtons()
{
    m_preview->updateVideoPanelButtons();
}

void CSheartailAppView::ChangePreviewStream(int kind, int oldIndex, int newIndex)
{
    m_preview->changeStream(kind, oldIndex, newIndex);
    // Only a video switch moves the library's thumbnails to the new stream, while the map is set
    // up again for every kind.
    if (kind == kStreamVideo)
        SetLibraryThumbnailStream(newIndex);
    InitMap();
}

const QString &CSheartailAppView::GetPreviewProjectPath() const
{
    return m_preview->ProjectPath();
}

CMpegPlayerAdv *CSheartailAppView::GetPreviewMpegPlayer() const
{
    return m_preview->Player();
}

CPlayerAdvBase *CSheartailAppView::GetPreviewPlayer() const
{
    return m_preview->Player();
}

int CSheartailAppView::GetPreviewStreamIndex()
{
    return m_streamSelectionPanel->CachedPreviewStream(0);
}

int CSheartailAppView::GetPreviewAudioStreamIndex()
{
    return m_streamSelectionPanel->CachedPreviewStream(1);
}

int CSheartailAppView::GetPreviewSubtitleStreamIndex()
{
    return m_streamSelectionPanel->CachedPreviewStream(2);
}

// ---- the panel's host ----

void CSheartailAppView::PreviewHost::buildStreamSelection(const MediaLibraryItemInfo &item)
{
    m_view.BuildStreamSelection(item, false);
}

void CSheartailAppView::PreviewHost::rememberPreviewSliderPosition(std::int64_t position)
{
    m_view.m_playbackPanel->rememberPreviewSliderPosition(position);
}

QWidget *CSheartailAppView::PreviewHost::cameraVideoWindow(int camera) const
{
    return m_view.GetCameraVideoWindow(camera);
}

// Reads the edited source as a timeline project on each call and judges it by the first clip of
// the first track of the first group. It also sets the camera switch on the way: two groups with
// an empty first track show the switch and still answer false, and a failed read hides it.
bool CSheartailAppView::PreviewHost::editedSourceHasVideo()
{
    CTimelinesXml reader;
    KVN_TimeLine timeline;
    const bool read = reader.LoadFile(m_view.source().path) == S_OK && SUCCEEDED(reader.ReadTimeline(timeline));
    m_view.m_sourceLoader->SetCameraSwitchVisible(read && timeline.groupCount() > 1);
    if (!read || timeline.groups.empty() || timeline.groups.front().tracks.empty() ||
        timeline.groups.front().tracks.front().clips.empty())
        return false;
    const MediaLibraryItemInfo *file =
        m_view.FindTimelineFileByPath(timeline.groups.front().tracks.front().clips.front().src);
    // A clip whose path is not found among the timeline files counts as having no video.
    return file && file->m_probe.GetVideoStreamCount() > 0;
}

// ---- the view's own ----

void CSheartailAppView::UpdateGpsForSubtitleStream(int kind, int oldIndex, int newIndex)
{
    if (kind != 2)
        return;
    // Both streams are judged before anything changes. Going from one GPS stream to another turns
    // the flag off and on again, so it ends as true with a single layout pass; between two
    // ordinary streams nothing happens.
    const bool was = IsGpsDataStream(2, oldIndex);
    const bool is = IsGpsDataStream(2, newIndex);
    if (was)
        m_sourceLoader->SetHasGpsData(false);
    if (is)
        m_sourceLoader->SetHasGpsData(true);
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
        // The subtype is read first, because this releases what the media type holds.
        FreeMediaType(type);
        return gps;
    }
    // Indexes beyond the source's own subtitle streams count its side files: with 3 streams, index
    // 4 asks for side file 1.
    const QString path = source().probe.GetSideFilePath(index - source().probe.GetSubtitleStreamCount());
    return !path.isEmpty() && IsNmeaGpsTextFile(path);
}

// The end of playback means an auto switch while a preview player exists, and a stop of the
// editing playback otherwise. Ticks are accepted without work, and other events answer E_NOTIMPL.
HRESULT CSheartailAppView::OnPlayerEvent(std::int32_t type)
{
    switch (type) {
    case IMpegPlayerAdvCB::kEventTick:
        return S_OK;
    case IMpegPlayerAdvCB::kEventComplete:
        if (m_preview->PlayerExists())
            m_playbackPanel->requestAutoSwitch();
        else
            m_playbackPanel->requestEditingStop();
        return S_OK;
    default:
        return E_NOTIMPL;
    }
}
