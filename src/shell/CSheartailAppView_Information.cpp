#include "shell/CSheartailAppView.h"

#include "shell/CommandIds.h"
#include "shell/panels/SourceLoaderPanel.h"

#include "core/CLogger.h"
#include "core/FileNameUtils.h"
#include "core/Globals.h"
#include "core/InterfaceLanguage.h"
#include "media/CMediaTypeChecker.h"
#include "media/ProbeIds.h"
#include "medialib/MediaLibraryItemInfo.h"
#include "player/CMpegPlayerAdv.h"
#include "player/StreamInfo.h"

#include <QFileInfo>
#include <QVector>

#include <vector>

// The information panel's values and the media library's two view buttons.

namespace {

// The label shows the description of the stream at index of the player's list, its tooltip the
// stream's second text; an index outside the list empties both. A timeline's pins carry decoded
// streams, so with the probe of the file behind a project the file's own stream at that index is
// described instead.
void showStreamDescription(controls::CSkinStatic *label, const QVector<tagVIDEOAUDIOINFO> &streams, int index,
                           const CMediaTypeChecker *fileProbe, int kind)
{
    if (!label)
        return;
    if (index < 0 || index >= streams.size()) {
        label->SetText(QString());
        label->SetTooltipText(QString());
        return;
    }
    tagVIDEOAUDIOINFO info = streams[index];
    const std::vector<platform::graph::MediaType> *types = fileProbe ? &fileProbe->GetStreamMediaTypes(kind) : nullptr;
    if (types && static_cast<std::size_t>(index) < types->size()) {
        const platform::graph::MediaType &type = (*types)[static_cast<std::size_t>(index)];
        info = kind == kStreamVideo ? MakeVideoStreamInfo(type) : MakeAudioStreamInfo(type.subtype);
    }
    label->SetText(info.codecName);
    label->SetTooltipText(info.description);
}

} // namespace

void CSheartailAppView::UpdateMovieInformation()
{
    g_Logger << u"\r\nCSheartailAppView::UpdateMovieInformation - IN\r\n{\r\n";
    UpdateCameraFileLabels();
    if (m_controls.m_lblOutputSize) {
        m_controls.m_lblOutputSize->SetText(QStringLiteral("-/-"));
        m_controls.m_lblOutputSize->SetTooltipText(::GetLocalizedString("spl_click_size_button", "Click Size button"));
    }
    UpdateDurationInfo();
    // The size of the media file itself: a project (an editing tab's timeline) stands for its first
    // file. An unknown size (0) leaves the label as it was.
    const QString mediaPath = source().probe.GetFileType() == media::FileType::TimelineProject &&
                                      !source().probe.GetTimelineSourcePath().isEmpty()
                                  ? source().probe.GetTimelineSourcePath()
                                  : source().path;
    if (!mediaPath.isEmpty()) {
        m_sourceLoader->SetFileSize(QFileInfo(mediaPath).size());
        // The name beside the input "File:" caption; the full path, its tooltip, is what a drag
        // out of the label carries.
        if (m_controls.m_lblInputFile) {
            m_controls.m_lblInputFile->SetText(QFileInfo(mediaPath).fileName());
            m_controls.m_lblInputFile->SetTooltipText(mediaPath);
        }
    }
    if (source().fileSize != 0 && m_controls.m_lblMovieInfo3) {
        m_controls.m_lblMovieInfo3->SetText(FormatSize(source().fileSize));
        m_controls.m_lblMovieInfo3->SetTooltipText(FormatSizeInUnit(source().fileSize, 4));
    }
    // A source without streams of a kind empties that label, so that the previous file's
    // description does not stay.
    const CMpegPlayerAdv *player = GetEditingPlayerAdv();
    const MediaLibraryItemInfo *item = source().probe.GetFileType() == media::FileType::TimelineProject
                                           ? FindMediaFileByPath(source().probe.GetTimelineSourcePath())
                                           : nullptr;
    const CMediaTypeChecker *fileProbe = item ? &item->m_probe : nullptr;
    const QVector<tagVIDEOAUDIOINFO> none;
    const QVector<tagVIDEOAUDIOINFO> &video = player ? player->GetVideoStreamsInfo() : none;
    const QVector<tagVIDEOAUDIOINFO> &audio = player ? player->GetAudioStreamsInfo() : none;
    showStreamDescription(m_controls.m_lblMovieInfo2.get(), video, video.isEmpty() ? -1 : GetPreviewStreamIndex(0),
                          fileProbe, kStreamVideo);
    showStreamDescription(m_controls.m_lblMovieInfo1.get(), audio, audio.isEmpty() ? -1 : GetPreviewStreamIndex(1),
                          fileProbe, kStreamAudio);
    g_Logger << u"}\r\nCSheartailAppView::UpdateMovieInformation-OUT \r\n\r\n";
}

void CSheartailAppView::UpdateCameraFileLabels()
{
    if (m_controls.m_lblCamera1File)
        m_controls.m_lblCamera1File->hide();
    if (m_controls.m_lblCamera2File)
        m_controls.m_lblCamera2File->hide();
}

void CSheartailAppView::UpdateDurationInfo()
{
    if (!m_controls.m_editPosition)
        return;
    // The Player tab's preview gives its own length; otherwise the edited timeline's range.
    std::int64_t length = 0;
    if (CMpegPlayerAdv *player = GetPreviewMpegPlayer()) {
        length = player->GetVideoLength();
    } else if (const ISliderControl *control = TimelineControl()) {
        length = control->GetLength();
    }
    const QString text = m_controls.m_editPosition->FormatTime(length, m_controls.m_editPosition->GetTimeMode());
    if (m_controls.m_lblDuration2)
        m_controls.m_lblDuration2->SetText(QStringLiteral("/ ") + text);
    if (m_controls.m_lblDuration) {
        m_controls.m_lblDuration->SetText(text);
        m_controls.m_lblDuration->SetTooltipText(text);
    }
}

void CSheartailAppView::mapInformationCommands()
{
    // Thumbnails (1361) or the plain list (1362); the value is saved with the next settings save.
    for (const auto &[id, value] :
         {std::pair<UINT, int>{shell::kCtlExtendedView, 1}, std::pair<UINT, int>{shell::kCtlSimpleView, 0}}) {
        MapCommand(id, [this, value] {
            m_options.m_DisplayExtendedPlaylist1 = value;
            UpdateMediaLibraryPanel();
        });
    }
}
