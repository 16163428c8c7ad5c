/*
 * Brings an open session in line with changed preferences by closing, reloading or rebuilding what
 * the view holds. Whatever must outlive such a step (paths, markers, slider view, position,
 * running state) is copied into locals first and put back through the source loader and the slider
 * afterwards. A close that OnFileClose refuses or a load that fails ends the method early.
 */
#include "shell/CSheartailAppView.h"

#include "components/slider/SliderApi.h"
#include "media/ProbeIds.h"
#include "medialib/CMediaLibraryCtrlThumbnails.h"
#include "player/CMpegPlayerAdv.h"
#include "shell/panels/SourceLoaderPanel.h"

#include <QStringList>

#include <array>
#include <cstdint>

// Bringing the library and the edited file in line with changed preferences, keeping the
// user's place.

void CSheartailAppView::ApplyCompareFilesMode()
{
    // With the mode on, the first two library files are opened side by side; with five items,
    // items 0 and 1 go to slots 0 and 1. The paths are gathered before OnFileClose, so the list
    // doesn't depend on what closing does to the library.
    if (m_options.m_CompareFilesMode != 0) {
        QStringList paths;
        for (const MediaLibraryItemInfo &item : mediaLibraryItems()) {
            if (paths.size() == 2)
                break;
            paths.append(item.m_path);
        }
        if (!OnFileClose())
            return;
        for (int slot = 0; slot < paths.size(); ++slot)
            OpenSingleMediaFile(paths[slot], slot);
        return;
    }
    // With the mode off, the edited file alone goes back into the library, its name read while the
    // player still has it.
    MediaFileEntries entries;
    if (source().loaded && editingPlayerOwner() && !editingPlayerOwner()->GetSourceFileName().isEmpty())
        entries.push_back({editingPlayerOwner()->GetSourceFileName(), QString(), 2, false});
    if (!OnFileClose())
        return;
    if (!entries.empty())
        (void)AppendFilesToMediaLibrary(entries, false);
    RefreshStreamSelection();
}

bool CSheartailAppView::IsEditedSourceMp4() const
{
    const std::int32_t type = source().probe.GetFileType();
    return type == media::FileType::Mp4 || (type == media::FileType::TimelineProject &&
                                            source().probe.GetTimelineSourceFileType() == media::FileType::Mp4);
}

void CSheartailAppView::ReloadForInterlacedFields()
{
    ISliderControl *slider = TimelineControl();
    if (!source().loaded || !editingPlayerOwner() || !slider || !IsEditedSourceMp4())
        return;
    // Taken before the player is reset and the slider deactivated.
    const std::int64_t position = slider->GetPosition();
    SliderViewState view;
    slider->GetViewState(view);
    KVN_TimeLineView markers;
    const bool haveMarkers = SUCCEEDED(slider->GetMarkerList(markers));
    const bool running = editingPlayerOwner()->GetState(100) == 2;
    const std::array<std::int32_t, 2> markerPair = source().markerPair;
    const QString path = source().path;

    (void)editingPlayerOwner()->Stop();
    editingPlayerOwner()->Reset();
    slider->MakeActive(false);
    slider->MakeActive(true);
    // A failed load leaves nothing loaded and has said why.
    if (!LoadMediaFile(path, QString()) ||
        !editingPlayerOwner())
        return;
    m_sourceLoader->SetMarkerPair(markerPair);
    if (haveMarkers)
        (void)slider->SetMarkerList(markers);
    slider->SetViewState(view);
    slider->SetPosition(position);
    // The position is in slider time, so the slider converts it for the player, after its markers
    // are back.
    SeekEditingPlayer(slider->ToSourceTime(position));
    RecalcLayout();
    slider->Refresh();
    if (running)
        (void)editingPlayerOwner()->Run();
}

void CSheartailAppView::ApplyRendererSettings(int /*flag*/)
{
    rebuildEditingPlayerInPlace(true);
}

void CSheartailAppView::rememberCurrentMarkerPair(const ISliderControl &control)
{
    // Starts from the stored pair, so a value the control leaves untouched keeps its old marker.
    std::array<std::int32_t, 2> markerPair = source().markerPair;
    control.GetCurrentMarkers(markerPair[0], markerPair[1]);
    m_sourceLoader->SetMarkerPair(markerPair);
}

int CSheartailAppView::RestoreSliderState()
{
    // Returns 0 only when nothing is loaded; a missing slider still gives 1.
    if (!source().loaded)
        return 0;
    if (ISliderControl *slider = TimelineControl()) {
        (void)slider->SetMarkerList(m_sourceLoader->GetCapturedSettings().view);
        rememberCurrentMarkerPair(*slider);
        slider->Refresh();
    }
    return 1;
}

void CSheartailAppView::SetLibraryThumbnailStream(int stream)
{
    if (CMediaLibraryCtrlThumbnails *control = GetMediaLibraryControl())
        control->SetThumbnailStream(stream);
}
