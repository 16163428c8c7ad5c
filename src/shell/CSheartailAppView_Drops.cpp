/*
 * Routes drags and drops on the timeline area to the media library commands panel, and holds the
 * view's steps that put dropped material into the editing tab. A drag passes through the drag-over
 * handler, which can show the layout panel's hint, and ends in a drop or a leave, both of which
 * take the hint down. Emptying the active tab and loading a project file are separate steps, and
 * the second also puts markers and position back on the timeline.
 */
#include "shell/CSheartailAppView.h"
#include "shell/panels/EditingTabsPanel.h"

#include "shell/ViewHelpers.h"
#include "shell/panels/LayoutPanel.h"
#include "shell/panels/MediaLibraryCommandsPanel.h"

#include "medialib/TimelineDrop.h"
#include "shell/EditingTabs.h"

#include "platform/ui/DragDrop.h"

#include <QLatin1String>

// The view's side of drops onto the editing tabs' timelines (the media library commands panel
// does them): the forwarders, and the editing road's steps the drops take.

using shell::idsOf;

void CSheartailAppView::DropAllMediaLibraryItemsToTimeline()
{
    m_libraryCommands->dropAllItemsToTimeline();
}

void CSheartailAppView::MatchTimelineFilesWithMediaLibrary(void *data)
{
    if (data)
        MatchTimelineIndexes(*idsOf(data));
}

void CSheartailAppView::DropIndexedItemsToTimeline(void *data)
{
    // The pointer is cast without a type check, so the sender must pass a medialib::DropRecord
    // that lives until this call returns. Null does nothing.
    if (const auto *record = static_cast<const medialib::DropRecord *>(data))
        m_libraryCommands->dropIndexedItems(*record);
}

void CSheartailAppView::MatchTimelineIndexes(const std::vector<std::int32_t> &ids)
{
    m_libraryCommands->matchTimelineIndexes(ids);
}

std::uint32_t CSheartailAppView::OnTimelineDragOver(const QMimeData &data, QPoint point)
{
    // The hint needs both media library data from this program and a point over the timeline. This
    // handler only turns it on; the drop and leave handlers turn it off.
    if (platform::ui::GetInProgramData(data, QLatin1String(medialib::kMediaLibElementFormat), nullptr) &&
        m_layoutPanel->IsOverTimeline(point))
        m_layoutPanel->ShowTimelineDragHint(true);
    return m_libraryCommands->timelineDragOver(data);
}

std::uint32_t CSheartailAppView::OnTimelineDrop(const QMimeData &data, QPoint point)
{
    m_layoutPanel->ShowTimelineDragHint(false);
    return m_libraryCommands->timelineDrop(data, point);
}

void CSheartailAppView::OnTimelineDragLeave()
{
    m_layoutPanel->ShowTimelineDragHint(false);
}

void CSheartailAppView::OnFrameFilesDropped()
{
    OpenDroppedFiles();
}

void CSheartailAppView::OpenDroppedFiles()
{
    m_libraryCommands->openDroppedFiles(GetMainFrame());
}

// ---- the editing road's steps ----

void CSheartailAppView::StartEmptyTimelineForCurrentTab()
{
    // With no active tab (-1) or with the Player tab active there is no editing timeline to empty,
    // so nothing is changed.
    if (m_tabsPanel->tabs().ActiveTabId() == -1 || m_tabsPanel->tabs().IsPlayerTabActive())
        return;
    m_tabsPanel->emptyActiveTab();
    if (source().loaded)
        CloseCurrentSource();
    ResetTimeline();
}

bool CSheartailAppView::LoadDroppedProject(const QString &path, const KVN_TimeLineView &markers, std::int64_t position)
{
    // The one road by which a rewritten timeline becomes the edited source.
    if (!LoadMediaFile(path, QString()))
        return false;
    // The project is loaded by now, so a missing timeline control still counts as success; only
    // markers and position are skipped.
    ISliderControl *slider = TimelineControl();
    if (!slider)
        return true;
    (void)slider->SetMarkerList(markers);
    slider->Refresh();
    slider->SetPosition(position);
    // The slider takes the position as given, while the player's seek gets it converted by
    // ToSourceTime.
    SeekEditingPlayer(slider->ToSourceTime(position));
    return true;
}
