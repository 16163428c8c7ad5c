/*
 * Connects the view to the stream selection panel. The view's stream queries and the save dialog's
 * calls go straight to the panel, while the panel's host calls come back as command state changes
 * and media library lookups. RefreshStreamSelection decides from the item with the most streams
 * whether the dialog is kept, closed or built. When a choice changes, OnStreamsChanged carries it
 * on to editing, preview, GPS and layout. The panel pointer is used unchecked, so the panel must
 * exist before these calls.
 */
#include "shell/CSheartailAppView.h"
#include "shell/panels/EditingTabsPanel.h"
#include "shell/CSheartailAppView_StreamSelectionHost.h"

#include "shell/CMainFrame.h"
#include "shell/CommandIds.h"
#include "shell/panels/MediaLibraryCommandsPanel.h"
#include "shell/panels/MediaLibraryPanel.h"
#include "shell/panels/StreamSelectionPanel.h"

#include "core/InterfaceLanguage.h"
#include "editing/StreamEntries.h"
#include "shell/EditingTabs.h"

void CSheartailAppView::StreamSelectionPanelHost::EnableStreamSelectionCommand(bool enabled)
{
    m_view.changeCommandState([enabled](shell::CommandContext &c) { c.streamSelection = enabled; });
}

const MediaLibraryItemInfo *CSheartailAppView::StreamSelectionPanelHost::FindCameraPairItem(
    const MediaLibraryItemInfo &item, int which) const
{
    return m_view.m_mediaLibrary->FindCameraPairItem(item, which);
}

// ---- the choices ----

bool CSheartailAppView::HasEditingStreamSelection() const
{
    return m_streamSelectionPanel->HasEditingStreamSelection();
}

std::vector<std::int32_t> CSheartailAppView::GetEditingStreams(int kind) const
{
    return m_streamSelectionPanel->GetEditingStreams(kind);
}

std::int32_t CSheartailAppView::GetPreviewStreamIndex(int kind) const
{
    return m_streamSelectionPanel->GetPreviewStreamIndex(kind);
}

QString CSheartailAppView::GetStreamFilePath(int kind, int index) const
{
    return m_streamSelectionPanel->GetStreamFilePath(kind, index);
}

bool CSheartailAppView::IsSideFileStream(int kind, int index) const
{
    return m_streamSelectionPanel->IsSideFileStream(kind, index);
}

// ---- the save dialog's calls ----

bool CSheartailAppView::HasStreamSelection() const
{
    return m_streamSelectionPanel->HasData();
}

void CSheartailAppView::SetItemId(int fileTypeIndex)
{
    m_streamSelectionPanel->SetItemId(fileTypeIndex);
}

void CSheartailAppView::ShowStreamsOfItem(const void *streamChoice, int flag)
{
    m_streamSelectionPanel->ShowStreamsOfItem(streamChoice, flag);
}

void CSheartailAppView::SetAllStreamsSelected(bool selected)
{
    m_streamSelectionPanel->SetAllStreamsSelected(selected);
}

bool CSheartailAppView::OnlySideFileSubtitlesEdited() const
{
    return m_streamSelectionPanel->OnlySideFileSubtitlesEdited();
}

void CSheartailAppView::ShowStreamSelectionDialog(QWidget *owner, const QString &caption)
{
    m_streamSelectionPanel->ShowDialog(owner, caption);
}

// ---- the view's side ----

void CSheartailAppView::BuildStreamSelection(const MediaLibraryItemInfo &item, bool show)
{
    // The last argument tells the panel whether an editing tab is active; the id -1 stands for
    // none.
    m_streamSelectionPanel->Build(item, show, m_tabsPanel->tabs().ActiveTabId() != -1);
}

void CSheartailAppView::CloseStreamSelection()
{
    m_streamSelectionPanel->Close();
}

// Compares stream counts, not items: a dialog with 3 entries is closed and rebuilt when the
// richest item has 5 streams, but kept when it has 3. With no such item the dialog is closed and
// none is built.
void CSheartailAppView::RefreshStreamSelection()
{
    const MediaLibraryItemInfo *richest = m_libraryCommands->itemWithMostStreams();
    if (GetStreamSelection() &&
        (!richest || GetStreamSelection()->GetEntryCount() != richest->m_probe.GetTotalStreamCount()))
        CloseStreamSelection();
    // The dialog is asked for again because the step above may have just closed it.
    if (!GetStreamSelection() && richest)
        BuildStreamSelection(*richest, true);
}

void CSheartailAppView::OnStreamSelection()
{
    if (!GetStreamSelection())
        return;
    m_streamSelectionPanel->ShowForCommand(
        GetLocalizedString("spl_stream_selection_please_select", "Please select streams for preview & trimming..."));
}

void CSheartailAppView::OnStreamsChanged(int kind, int oldIndex, int newIndex)
{
    // The guard lives until the method returns and so covers all the steps below. The preview
    // stream cache is refreshed before the streams change, and the layout follows last.
    const shell::StreamSelectionPanel::InUse inUse(*m_streamSelectionPanel);
    m_streamSelectionPanel->RefreshPreviewStreamCache();
    ChangeEditingStream(kind, oldIndex, newIndex);
    ChangePreviewStream(kind, oldIndex, newIndex);
    UpdateGpsForSubtitleStream(kind, oldIndex, newIndex);
    RecalcLayout();
}

CDialogStreamSelection *CSheartailAppView::GetStreamSelection() const
{
    return m_streamSelectionPanel->GetDialog();
}
