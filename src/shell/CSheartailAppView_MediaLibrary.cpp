#include "shell/CSheartailAppView.h"
#include "shell/panels/EditingTabsPanel.h"
#include "shell/panels/PreviewPanel.h"

#include "shell/CommandIds.h"
#include "shell/MediaLibIndexationRecord.h"
#include "shell/panels/MediaLibraryCommandsPanel.h"
#include "shell/panels/MediaLibraryPanel.h"
#include "shell/EditingTabs.h"

#include <QFileInfo>

#include <set>

// The view's side of the media library panel: the host it answers the panel through, the
// forwarders of the view's library methods, and the editing road's steps the library calls.

// ---- the panel and its host ----

class CSheartailAppView::MediaLibraryPanelHost final : public shell::IMediaLibraryPanelHost
{
public:
    explicit MediaLibraryPanelHost(CSheartailAppView &view) : m_view(view) {}
    QWidget *GetWidget() const override { return m_view.GetWidget(); }
    platform::ui::WindowHandle GetWindowHandle() const override { return m_view.GetSafeHwnd(); }
    bool IsTabletMode() const override { return m_view.layoutState()->tablet; }
    int GetPlayingPlayer() const override { return m_view.GetPlayingPlayer(); }
    std::int32_t GetPreviewItemId() const override { return m_view.m_preview->ItemId(); }
    QString GetLocalizedString(const QString &key, const QString &defaultText) override
    {
        return m_view.GetLocalizedString(key, defaultText);
    }
    bool IsIndexMpegOn() const override { return m_view.m_options.m_IndexMPEG != 0; }
    bool IsIndexMpaOn() const override { return m_view.m_options.m_IndexMPA != 0; }
    bool IsSyncWithTimelineOn() const override { return m_view.m_options.m_SyncMedialibraryAndTimeline != 0; }
    bool IsExtendedListOn() const override { return m_view.m_options.m_DisplayExtendedPlaylist1 != 0; }
    platform::ui::Menu *GetLibraryMenu() const override { return m_view.m_controls.m_mediaLibraryMenu.get(); }
    QString GetSourcePath() const override { return m_view.m_source.path; }
    bool IsSourceLoaded() const override { return m_view.m_source.loaded; }
    bool AskSaveBeforeReplacing() override { return m_view.AskSaveBeforeReplacing(); }
    void ForgetReplacingAnswer() override { m_view.ForgetReplacingAnswer(); }
    void DiscardReplacedProject() override { m_view.DiscardReplacedProject(); }
    bool IsHistoryOn() const override
    {
        return (m_view.m_app.GetCommandLineOptions().actionFlags & CommandLineOptions::kNoHistory) == 0;
    }
    // The editing road's steps are the view's virtuals, which test views override.
    void CloseFileBeforeAdding() override { m_view.CloseFileBeforeAdding(); }
    bool PrepareAsfForLibrary(QString &path, bool &changed) override
    {
        return m_view.PrepareAsfForLibrary(path, changed);
    }
    void CreateLibraryPreviewPlayer(MediaLibraryItemInfo &item) override { m_view.CreateLibraryPreviewPlayer(item); }
    void PausePreviewForSelection() override { m_view.PausePreviewForSelection(); }
    void ShowPreviewTab(const QString &path) override { m_view.ShowPreviewTab(path); }
    void AddLibraryFileToRecentFiles(const QString &path) override { m_view.AddLibraryFileToRecentFiles(path); }
    void RefreshStreamSelectionAfterIndexing() override { m_view.RefreshStreamSelectionAfterIndexing(); }
    int GetCameraTabIndex() const override { return m_view.GetCameraTabIndex(); }
    void SelectCameraTab(int index) override
    {
        if (m_view.m_controls.m_cameraSwitch)
            m_view.m_controls.m_cameraSwitch->SetCurSel(index);
    }
    std::set<std::int32_t> GetActiveTabItemIds() const override
    {
        std::set<std::int32_t> ids;
        if (const std::vector<std::int32_t> *tab =
                m_view.m_tabsPanel->tabs().FindItemIds(m_view.m_tabsPanel->tabs().ActiveTabId()))
            ids.insert(tab->begin(), tab->end());
        return ids;
    }
    void EnableIndexMpegItem(bool enable) override { m_view.EnableIndexMPEG2Item(enable); }
    void BlockUiForIndexing() override
    {
        // Once: a second greying would record the already greyed states as the ones to give back.
        if (m_view.m_windowsBlockedByIndexing.empty())
            m_view.DisableChildWindowsForIndexing();
    }
    void UpdateMediaLibraryPanel() override { m_view.UpdateMediaLibraryPanel(); }
    bool IsOnPaneSplitter(QPoint globalPoint) const override
    {
        return m_view.m_libraryCommands->isOnSplitter(globalPoint);
    }
    void ForwardMouseToView(UINT message, WPARAM keys, QPoint globalPoint) override
    {
        m_view.m_libraryCommands->forwardMouse(message, keys, globalPoint);
    }
    void RemoveMediaLibraryItems(const std::vector<int> &) override
    {
        m_view.m_libraryCommands->removeSelectedItemsByKey();
    }
    void MoveMediaLibraryItem(std::int32_t targetId, std::int32_t movedId, bool after) override
    {
        m_view.MoveMediaLibraryItem(targetId, movedId, after);
    }

private:
    CSheartailAppView &m_view;
};

shell::IMediaLibraryPanelHost *CSheartailAppView::makeMediaLibraryPanelHost()
{
    return new MediaLibraryPanelHost(*this);
}

shell::MediaLibraryPanel *CSheartailAppView::makeMediaLibraryPanel()
{
    return new shell::MediaLibraryPanel(*m_mediaLibraryPanelHost);
}

medialib::MediaFileList &CSheartailAppView::mediaLibraryItems() const
{
    return m_mediaLibrary->Items();
}

const shell::OwnedWidget<CMediaLibraryCtrlThumbnails> &CSheartailAppView::mediaLibraryControlWidget() const
{
    return m_mediaLibrary->ControlWidget();
}

MediaLibIndexationWaiter &CSheartailAppView::indexationWaiter() const
{
    return m_mediaLibrary->Waiter();
}

std::vector<std::shared_ptr<MediaLibIndexationRecord>> &CSheartailAppView::queuedIndexationFollowUps() const
{
    return m_mediaLibrary->QueuedFollowUps();
}

// ---- the pane ----

CMediaLibraryCtrlThumbnails *CSheartailAppView::GetMediaLibraryControl() const
{
    return m_mediaLibrary->GetControl();
}

void CSheartailAppView::CreateMediaLibraryPane()
{
    if (!m_mediaLibrary->GetControl() || !GetWidget())
        return;
    m_mediaLibrary->CreatePane();
    if (m_controls.m_mediaLibraryMenu)
        LocalizeMediaLibraryMenu(*m_controls.m_mediaLibraryMenu);
    // The library's own commands and Open Media File, which runs the library's adding.
    for (const UINT id : {1352u, shell::kCmdLibraryOpenMediaFile, shell::kCmdOpenMediaFile, 201u})
        MapCommand(id, [this] { OnMediaLibraryAddFiles(); });
    UpdateMediaLibraryPanel();
}

void CSheartailAppView::OnMediaLibraryCtrlMessage(WPARAM wParam, LPARAM)
{
    m_mediaLibrary->OnControlMessage(static_cast<int>(wParam));
}

void CSheartailAppView::OnMediaLibrarySelChanged()
{
    m_mediaLibrary->OnSelChanged();
}

void CSheartailAppView::PreviewSelectedMediaLibraryItem()
{
    m_mediaLibrary->PreviewSelected();
}

void CSheartailAppView::ShowPreviewTab(const QString &path)
{
    m_previewPath = path;
    if (!m_controls.m_projectTabs)
        return;
    const QString name = QFileInfo(path).fileName();
    const int widthBefore = m_controls.m_projectTabs->width();
    const int totalBefore = m_controls.m_projectTabs->GetTotalWidth();
    if (m_tabsPanel->tabs().PlayerTabId() < 0 ||
        m_controls.m_projectTabs->FindTabById(m_tabsPanel->tabs().PlayerTabId()) < 0)
        m_tabsPanel->tabs().SetPlayerTabId(m_controls.m_projectTabs->AddTab(613, 612, name, -1, -1));
    else
        m_controls.m_projectTabs->SetTabText(m_controls.m_projectTabs->FindTabById(m_tabsPanel->tabs().PlayerTabId()),
                                             name);
    m_controls.m_projectTabs->SelectTabById(m_tabsPanel->tabs().PlayerTabId());
    if (m_controls.m_projectTabs->GetTotalWidth() != totalBefore || m_controls.m_projectTabs->width() != widthBefore)
        RecalcLayout();
}

void CSheartailAppView::UpdateMediaLibraryButtons()
{
    m_mediaLibrary->UpdateButtons();
}

bool CSheartailAppView::IsMediaLibraryActionEnabled() const
{
    return m_mediaLibrary->IsActionEnabled();
}

void CSheartailAppView::RebuildMediaLibraryTiles()
{
    m_mediaLibrary->RebuildTiles();
}

void CSheartailAppView::ApplyCameraFilter()
{
    m_mediaLibrary->ApplyCameraFilter();
}

void CSheartailAppView::highlightActiveTabItems()
{
    m_mediaLibrary->HighlightActiveTabItems();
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
    return shell::MediaLibraryPanel::GetMediaFilesFilter();
}

std::vector<std::int32_t> CSheartailAppView::AppendFilesToMediaLibrary(const MediaFileEntries &entries,
                                                                       bool addToRecentFiles)
{
    return m_mediaLibrary->AppendFiles(entries, addToRecentFiles);
}

bool CSheartailAppView::FileMatchesLibraryContent(const CMediaTypeChecker &probe, const CMediaTypeChecker *libraryFirst)
{
    return shell::MediaLibraryPanel::FileMatchesLibraryContent(probe, libraryFirst);
}

bool CSheartailAppView::CompareStreamLayout(const CMediaTypeChecker &added, const CMediaTypeChecker &library)
{
    return shell::MediaLibraryPanel::CompareStreamLayout(added, library);
}

void CSheartailAppView::ShowIgnoredFilesMessage()
{
    m_mediaLibrary->ShowIgnoredFilesMessage();
}

void CSheartailAppView::ShowUnsupportedFileMessage(const QString &path)
{
    m_mediaLibrary->ShowUnsupportedFileMessage(path);
}

// ---- indexing ----

bool CSheartailAppView::IndexMediaLibraryItems(const std::vector<int> &indices, int mode, std::shared_ptr<void> payload)
{
    return m_mediaLibrary->IndexItems(indices, mode, std::move(payload));
}

void CSheartailAppView::startIndexationWaiter(std::unique_ptr<MediaLibIndexationRecord> record)
{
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

bool CSheartailAppView::IsMediaLibraryIndexing() const
{
    return m_mediaLibrary->IsIndexing();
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
    DestroyPreviewPlayer();
    CloseCurrentSource();
    CloseStreamSelection();
    m_output.toBatch = false;
    m_output.saveAllKeep = m_output.saveAllCut = false;
    m_app.UpdateMainWindowTitle(QString());
}

bool CSheartailAppView::PrepareAsfForLibrary(QString &path, bool &changed)
{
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
    CMpegPlayerAdv *player = m_previewPlayer.get();
    if (!player || player->GetState(0) != DSUtils::CDSPlayer::kStateRunning)
        return;
    PausePreview();
}
