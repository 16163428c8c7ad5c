#include "shell/CSheartailAppView.h"
#include "shell/CSheartailAppView_MediaLibraryCommandsHost.h"
#include "shell/panels/EditingTabsPanel.h"
#include "shell/panels/MediaLibraryCommandsPanel.h"
#include "shell/panels/SavePanel.h"

#include "platform/ui/Shell.h"

// The view's side of the library item menu's commands, the library control's input and folder
// indexing: the forwarders to the commands panel and what the panel asks the view to do.

void CSheartailAppView::OnRemoveMediaLibraryItems()
{
    m_libraryCommands->removeSelectedItems();
}

void CSheartailAppView::OnSelectAllMediaLibraryItems()
{
    m_libraryCommands->selectAllItems();
}

void CSheartailAppView::OnBrowseMediaLibraryFile()
{
    m_libraryCommands->browseSelectedFiles();
}

void CSheartailAppView::ShowFileInExplorer(const QString &path)
{
    (void)platform::ui::ShowInFileManager({path});
}

void CSheartailAppView::OnIndexSelectedMediaLibraryItems()
{
    m_libraryCommands->indexSelectedItems();
}

void CSheartailAppView::OnCopyMediaLibraryPaths()
{
    m_libraryCommands->copySelectedPaths();
}

void CSheartailAppView::OnIndexMpegFilesInFolder()
{
    m_libraryCommands->indexMpegFilesInFolder();
}

void CSheartailAppView::MediaLibraryCommandsHost::closeEditForEmptyLibrary()
{
    m_view.DestroyPreviewPlayer();
    m_view.CloseCurrentSource();
    m_view.CloseStreamSelection();
    m_view.m_save->ClearSaveModes();
    m_view.m_tabsPanel->clearAllHistories();
    m_view.ResetProjectTabs();
    m_view.ResetTimeline();
    m_view.m_app.UpdateMainWindowTitle(QString());
    m_view.RecalcLayout();
}
