#include "shell/CSheartailAppView.h"

#include "core/CLogger.h"
#include "core/FileNameUtils.h"
#include "core/Globals.h"
#include "core/InterfaceLanguage.h"
#include "player/CMpegPlayerAdv.h"

#include <QFileInfo>
#include <QVector>

// The information panel's values and the media library's two view buttons.

namespace {

// The label shows the description of the stream at index of the player's list, its tooltip the
// stream's second text; an index outside the list empties both.
void showStreamDescription(controls::CSkinStatic *label, const QVector<tagVIDEOAUDIOINFO> &streams, int index)
{
    if (!label)
        return;
    if (index >= 0 && index < streams.size()) {
        label->SetText(streams[index].codecName);
        label->SetTooltipText(streams[index].description);
    } else {
        label->SetText(QString());
        label->SetTooltipText(QString());
    }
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
    const QString mediaPath = m_source.probe.GetFileType() == 20 && !m_source.probe.GetTimelineSourcePath().isEmpty()
                                  ? m_source.probe.GetTimelineSourcePath()
                                  : m_source.path;
    if (!mediaPath.isEmpty())
        m_source.fileSize = QFileInfo(mediaPath).size();
    if (m_source.fileSize != 0 && m_controls.m_lblMovieInfo3) {
        m_controls.m_lblMovieInfo3->SetText(FormatSize(m_source.fileSize));
        m_controls.m_lblMovieInfo3->SetTooltipText(FormatSizeInUnit(m_source.fileSize, 4));
    }
    // A source without streams of a kind empties that label, so that the previous file's
    // description does not stay.
    const CMpegPlayerAdv *player = GetEditingPlayerAdv();
    const QVector<tagVIDEOAUDIOINFO> none;
    const QVector<tagVIDEOAUDIOINFO> &video = player ? player->GetVideoStreamsInfo() : none;
    const QVector<tagVIDEOAUDIOINFO> &audio = player ? player->GetAudioStreamsInfo() : none;
    showStreamDescription(m_controls.m_lblMovieInfo2.get(), video, video.isEmpty() ? -1 : GetPreviewStreamIndex(0));
    showStreamDescription(m_controls.m_lblMovieInfo1.get(), audio, audio.isEmpty() ? -1 : GetPreviewStreamIndex(1));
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
    if (m_previewPlayer) {
        length = m_previewPlayer->GetVideoLength();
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
    for (const auto &[id, value] : {std::pair<UINT, int>{1361, 1}, std::pair<UINT, int>{1362, 0}}) {
        MapCommand(id, [this, value] {
            m_options.m_DisplayExtendedPlaylist1 = value;
            UpdateMediaLibraryPanel();
        });
    }
}
