/*
 * Ties the view to its media library panel. Most methods hand their call straight to
 * m_mediaLibrary and return its answer, so the item list, the adding and the indexing have one
 * owner. Calls also come back the other way: the panel works on the host object made here, and the
 * host calls the view's steps at the end, such as closing the edited file before an add or pausing
 * the preview. The host must exist before the panel is made. Setting up the pane and showing the
 * preview tab are the parts with more logic of their own.
 */
#include "shell/CSheartailAppView.h"
#include "shell/CSheartailAppView_MediaLibraryHost.h"
#include "shell/panels/EditingTabsPanel.h"
#include "shell/panels/PreviewPanel.h"
#include "shell/panels/SavePanel.h"

#include "controls/ControlIds.h"
#include "shell/CommandIds.h"
#include "shell/MediaLibIndexationRecord.h"
#include "shell/panels/MediaLibraryCommandsPanel.h"
#include "shell/panels/MediaLibraryPanel.h"
#include "shell/EditingTabs.h"

#include <QFileInfo>

#include <memory>
#include <vector>

// The view's side of the media library panel: the host it answers the panel through
// (CSheartailAppView_MediaLibraryHost.h), the forwarders of the view's library methods, and the
// editing road's steps the library calls.

// ---- the panel and its host ----

shell::IMediaLibraryPanelHost *CSheartailAppView::makeMediaLibraryPanelHost()
{
    // The caller gets the object from a plain new and takes over its ownership. The host refers
    // back to this view, so it must not outlive it.
    return new MediaLibraryPanelHost(*this);
}

shell::MediaLibraryPanel *CSheartailAppView::makeMediaLibraryPanel()
{
    // Dereferences the host pointer, so m_mediaLibraryPanelHost has to be set before this is
    // called.
    return new shell::MediaLibraryPanel(*m_mediaLibraryPanelHost, m_options, m_options, m_controls, m_controls);
}

const medialib::MediaFileList &CSheartailAppView::mediaLibraryItems() const
{
    // A reference to the panel's own list, not a copy: a caller that keeps it sees later adds,
    // moves and removals.
    return m_mediaLibrary->Items();
}

const shell::OwnedWidget<CMediaLibraryCtrlThumbnails> &CSheartailAppView::mediaLibraryControlWidget() const
{
    return m_mediaLibrary->ControlWidget();
}

void CSheartailAppView::joinIndexationWaiter()
{
    m_mediaLibrary->JoinIndexationWaiter();
}

std::vector<std::shared_ptr<MediaLibIndexationRecord>> CSheartailAppView::takeQueuedIndexationFollowUps()
{
    return m_mediaLibrary->TakeQueuedFollowUps();
}

// ---- the pane ----

CMediaLibraryCtrlThumbnails *CSheartailAppView::GetMediaLibraryControl() const
{
    return m_mediaLibrary->GetControl();
}

void CSheartailAppView::CreateMediaLibraryPane()
{
    // Without a library control or a view window nothing is built and no command is mapped, so the
    // call has to come once both exist.
    if (!m_mediaLibrary->GetControl() || !GetWidget())
        return;
    m_mediaLibrary->CreatePane();
    if (m_controls.m_mediaLibraryMenu)
        LocalizeMediaLibraryMenu(*m_controls.m_mediaLibraryMenu);
    // The library's own commands and Open Media File, which runs the library's adding.
    for (const UINT id : {UINT(shell::kCtlAddMediaFiles), shell::kCmdLibraryOpenMediaFile, shell::kCmdOpenMediaFile,
                          UINT(shell::kCtlInput)})
        MapCommand(id, [this] { OnMediaLibraryAddFiles(); });
    UpdateMediaLibraryPanel();
}

void CSheartailAppView::OnMediaLibraryCtrlMessage(WPARAM wParam, LPARAM)
{
    // Only wParam is passed on, narrowed to int; lParam is not used.
    m_mediaLibrary->OnControlMessage(static_cast<int>(wParam));
}

void CSheartailAppView::PreviewSelectedMediaLibraryItem()
{
    // The Player tab keeps where its preview stands: the same item goes on from there.
    if (m_tabsPanel->tabs().IsPlayerTabActive())
        SaveActiveTabState();
    m_mediaLibrary->PreviewSelected();
}

void CSheartailAppView::ShowPreviewTab(const QString &path)
{
    // Remembered even when there is no tab strip to show it in.
    m_previewPath = path;
    if (!m_controls.m_projectTabs)
        return;
    const QString name = QFileInfo(path).fileName();
    // Both widths are taken before the tab changes, so that the end of the method can tell whether
    // the strip changed size.
    const int widthBefore = m_controls.m_projectTabs->width();
    const int totalBefore = m_controls.m_projectTabs->GetTotalWidth();
    // A stored id is not enough, as the strip may no longer hold that tab. A negative id, or one
    // the strip does not find, adds a tab and stores its id; otherwise the existing player tab
    // only takes the new file name.
    if (m_tabsPanel->tabs().PlayerTabId() < 0 ||
        m_controls.m_projectTabs->FindTabById(m_tabsPanel->tabs().PlayerTabId()) < 0)
        m_tabsPanel->setPlayerTabId(m_controls.m_projectTabs->AddTab(613, 612, name, -1, -1));
    else
        m_controls.m_projectTabs->SetTabText(m_controls.m_projectTabs->FindTabById(m_tabsPanel->tabs().PlayerTabId()),
                                             name);
    m_controls.m_projectTabs->SelectTabById(m_tabsPanel->tabs().PlayerTabId());
    // A longer or shorter name changes the total width. With 300 before and 340 after the layout
    // is computed again; with equal widths that work is saved.
    if (m_controls.m_projectTabs->GetTotalWidth() != totalBefore || m_controls.m_projectTabs->width() != widthBefore)
        RecalcLayout();
}

void CSheartailAppView::UpdateMediaLibraryButtons()
{
    m_mediaLibrary->UpdateButtons();
}

// ---- adding files ----

void CSheartailAppView::OnMediaLibraryAddFiles()
{
    m_mediaLibrary->OnAddFiles();
}

void CSheartailAppView::OpenFilesIntoMediaLibrary()
{
    m_mediaLibrary->OpenFiles();
}

QString CSheartailAppView::GetMediaFilesFilter() const
{
    // A static call, so the filter can be had without a panel object.
    return shell::MediaLibraryPanel::GetMediaFilesFilter();
}

std::vector<std::int32_t> CSheartailAppView::AppendFilesToMediaLibrary(const MediaFileEntries &entries,
                                                                       bool addToRecentFiles)
{
    // Returns the ids of the items that were added. LoadFile reads an empty result together with a
    // lookup by path to tell a refused file.
    return m_mediaLibrary->AppendFiles(entries, addToRecentFiles);
}

// ---- indexing ----

bool CSheartailAppView::IndexMediaLibraryItems(const std::vector<int> &indices, int mode, std::shared_ptr<void> payload)
{
    return m_mediaLibrary->IndexItems(indices, mode, std::move(payload));
}

void CSheartailAppView::startIndexationWaiter(std::unique_ptr<MediaLibIndexationRecord> record)
{
    // Ownership of the record passes to the panel; the caller's pointer is empty afterwards.
    m_mediaLibrary->StartIndexationWaiter(std::move(record));
}

void CSheartailAppView::OnMediaLibraryIndexCommand()
{
    IndexAllMediaLibraryItems();
}

void CSheartailAppView::IndexAllMediaLibraryItems()
{
    m_mediaLibrary->IndexAll();
}

void CSheartailAppView::StopMediaLibraryIndexation()
{
    m_mediaLibrary->StopIndexation();
}

void CSheartailAppView::CloseMediaLibraryIndexing()
{
    m_mediaLibrary->CloseIndexing();
}

void CSheartailAppView::RefreshStreamSelectionAfterIndexing()
{
    RefreshStreamSelection();
}

void CSheartailAppView::AddLibraryFileToRecentFiles(const QString &path)
{
    m_app.AddToRecentFileList(path);
}

// ---- follow-ups of the indexing and drops ----

void CSheartailAppView::CloseFileBeforeAdding()
{
    // The edited tab's timeline is kept as its text (the player tab keeps its place), so the
    // adding loses no edit; the library and the tabs stay, as what is added joins them.
    if (m_tabsPanel->tabs().ActiveTabId() != -1)
        SaveActiveTabState();
    // Comes after the save above, which needs the tab's source still open. Unlike OnFileClose,
    // this neither asks a question nor clears the media files and the project tabs.
    DestroyPreviewPlayer();
    CloseCurrentSource();
    CloseStreamSelection();
    m_save->ClearSaveModes();
    m_app.UpdateMainWindowTitle(QString());
}

bool CSheartailAppView::PrepareAsfForLibrary(QString &path, bool &changed)
{
    // Only a cancel makes the result false; changed goes back to the caller as PreprocessASF set
    // it. This is a single pass, whereas prepareAsfSource repeats the call for as long as that
    // flag comes back set.
    bool cancelled = false;
    changed = false;
    PreprocessASF(path, changed, cancelled);
    return !cancelled;
}

void CSheartailAppView::CreateLibraryPreviewPlayer(MediaLibraryItemInfo &item)
{
    CreatePreviewPlayer({&item});
}

void CSheartailAppView::PausePreviewForSelection()
{
    // No player, or one that is not running, is left alone, so a preview already paused or stopped
    // keeps its state.
    CMpegPlayerAdv *player = GetPreviewMpegPlayer();
    if (!player || player->GetState(0) != DSUtils::CDSPlayer::kStateRunning)
        return;
    PausePreview();
}
