#include "shell/CSheartailAppView.h"

#include "shell/CMainFrame.h"
#include "shell/MediaLibIndexationRecord.h"

#include "medialib/CMediaLibraryCtrlThumbnails.h"
#include "medialib/MLCThumbnailsItem.h"
#include "medialib/MediaLibSupport.h"
#include "medialib/TimelineDrop.h"

#include "core/CLogger.h"
#include "core/ComponentLoader.h"
#include "core/FileNameUtils.h"
#include "core/FileSystemUtils.h"
#include "core/Globals.h"
#include "core/InterfaceLanguage.h"
#include "core/RegisteredMessages.h"
#include "dialogs/CDialogOpenSourceFile.h"
#include "dialogs/CDlgSmallWnd.h"
#include "timeline/CXmlTextBuffer.h"
#include "media/MPEG2Helper.h"
#include "media/MediaSubtypes.h"
#include "timeline/CTimelinesXml.h"
#include "timeline/CURActionAddFileToSlider.h"
#include "timeline/CUndoRedoManager.h"
#include "timeline/TimelineState.h"

#include "platform/graph/MediaGuids.h"
#include "platform/ui/DragDrop.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/MessageLoop.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMimeData>
#include <QScopeGuard>

#include <algorithm>
#include <chrono>
#include <limits>
#include <optional>
#include <set>
#include <thread>

// The media library as the view drives it: adding files on a worker, background indexing with its
// follow-ups and the pane's notifications (drops onto the timelines: CSheartailAppView_Drops.cpp).

namespace {

constexpr UINT kFilesDropped = 0xA040;

// Media file types the library admits: AVI, ASF, MPEG audio, WAV, MKV/WebM, MP4, FLV.
bool isAdmittedType(int type)
{
    switch (type) {
    case 1:
    case 2:
    case 3:
    case 9:
    case 11:
    case 12:
    case 14:
        return true;
    default:
        return false;
    }
}

using medialib::ProfiledStep;

std::vector<std::int32_t> *idsOf(void *data)
{
    return static_cast<std::vector<std::int32_t> *>(data);
}

// Whether the projects and lists can hold the entry's paths, which every file on the timeline
// passes through; when not, the user is told which file and why (only logged for a silent entry).
bool documentsCanHold(const MediaFileEntry &entry, QWidget *owner)
{
    CTimelinesXml document;
    HRESULT hr = document.CheckValue(entry.path);
    if (SUCCEEDED(hr))
        hr = document.CheckValue(entry.indexPath);
    if (SUCCEEDED(hr))
        return true;
    g_Logger << u"AppendFilesToMediaLibrary: " << entry.path << u" refused: " << document.GetErrorText() << u"\r\n";
    if (entry.silent)
        return false;
    const QString reason = hr == E_INVALIDARG
                               ? QStringLiteral("Its name holds a double quote, which a project cannot store.")
                               : QStringLiteral("Its path is longer than %1 characters, which a project cannot store.")
                                     .arg(timeline::kMaxPathLength);
    platform::ui::MessageBox(owner,
                             QStringLiteral("The file cannot be opened for editing:\n\n") +
                                 QDir::toNativeSeparators(entry.path) + QStringLiteral("\n\n") + reason +
                                 QStringLiteral(" Rename it and open it again."),
                             QStringLiteral("Clipwright"), MB_OK | MB_ICONERROR);
    return false;
}

} // namespace

// ---- the control and its host side ----

bool CSheartailAppView::MediaLibraryHost::IsTabletMode() const
{
    return m_view.m_tablet;
}

int CSheartailAppView::MediaLibraryHost::GetPlayingPlayer()
{
    return m_view.GetPlayingPlayer();
}

std::int32_t CSheartailAppView::MediaLibraryHost::GetPreviewItemId() const
{
    return m_view.m_previewItemId;
}

void CSheartailAppView::MediaLibraryHost::OnMediaLibraryAddFiles()
{
    m_view.OnMediaLibraryAddFiles();
}

CMediaLibraryCtrlThumbnails *CSheartailAppView::GetMediaLibraryControl() const
{
    return m_mediaLibraryCtrl.get();
}

void CSheartailAppView::CreateMediaLibraryPane()
{
    CMediaLibraryCtrlThumbnails *control = m_mediaLibraryCtrl.get();
    QWidget *view = GetWidget();
    if (!control || !view)
        return;
    control->setParent(view);
    control->SetOwnerWindow(GetSafeHwnd());
    control->SetHostView(&m_mediaLibraryHost);
    control->SetListMode(m_DisplayExtendedPlaylist1 == 0);
    control->show();
    // The control's end waits for the indexing waiter, which asks it whether indexing is done.
    control->SetDestroyHook([this] { CloseMediaLibraryIndexing(); });
    m_indexationWaiter.control = control;
    // The library's own commands and Open Media File, which runs the library's adding.
    for (const UINT id : {1352u, 33251u, 33122u, 201u})
        MapCommand(id, [this] { OnMediaLibraryAddFiles(); });
    UpdateMediaLibraryPanel();
}

void CSheartailAppView::OnMediaLibraryCtrlMessage(WPARAM wParam, LPARAM)
{
    switch (wParam) {
    case 0:
        ShowMediaLibraryMenu();
        break;
    case 1:
        OnMediaLibrarySelChanged();
        break;
    case 3:
        UpdateMediaLibraryPanel();
        OnMediaLibrarySelChanged();
        break;
    default:
        break;
    }
}

void CSheartailAppView::ShowMediaLibraryMenu()
{
    CMediaLibraryCtrlThumbnails *control = m_mediaLibraryCtrl.get();
    platform::ui::Menu *popup = m_mediaLibraryMenu ? m_mediaLibraryMenu->GetSubMenu(0) : nullptr;
    if (!control || !popup)
        return;
    const bool selected = control->GetFirstSelectedIndex() >= 0;
    const bool any = control->GetItemCount() > 0;
    const auto enable = [popup](UINT id, bool on) { popup->EnableMenuItem(id, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED)); };
    enable(33251, true);
    enable(33252, selected);
    enable(33253, any);
    enable(33254, any);
    enable(33257, selected);
    const MediaLibraryItemInfo *first = control->GetItemInfo(control->GetFirstSelectedIndex());
    enable(33258, first && ((first->m_probe.IsMpegWithVideo() && m_IndexMPEG) || (first->m_probe.IsMpegAudio() && m_IndexMPA)));
    platform::ui::TrackPopupMenu(*popup, QCursor::pos(), GetSafeHwnd(), false);
}

// ---- selection and preview ----

void CSheartailAppView::OnMediaLibrarySelChanged()
{
    QWidget *focused = QApplication::focusWidget();
    CMediaLibraryCtrlThumbnails *control = m_mediaLibraryCtrl.get();
    if (control && GetPlayingPlayer() == 0) {
        const MediaLibraryItemInfo *first = control->GetItemInfo(control->GetFirstSelectedIndex());
        if (first && first->GetItemId() != m_previewItemId)
            PausePreviewForSelection();
    }
    UpdateMediaLibraryButtons();
    if (focused)
        focused->setFocus();
}

void CSheartailAppView::PreviewSelectedMediaLibraryItem()
{
    CMediaLibraryCtrlThumbnails *control = m_mediaLibraryCtrl.get();
    if (!control)
        return;
    const int first = control->GetFirstSelectedIndex();
    MediaLibraryItemInfo *item = control->GetItemInfo(first);
    if (!item)
        return;
    {
        ProfiledStep step("OnMediaLibrarySelChanged_CreatePreviewPlayer");
        CreateLibraryPreviewPlayer(*item);
    }
    ShowPreviewTab(item->m_path);
}

void CSheartailAppView::ShowPreviewTab(const QString &path)
{
    m_previewPath = path;
    if (!m_projectTabs)
        return;
    const QString name = QFileInfo(path).fileName();
    const int widthBefore = m_projectTabs->width();
    const int totalBefore = m_projectTabs->GetTotalWidth();
    if (m_playerTabId < 0 || m_projectTabs->FindTabById(m_playerTabId) < 0)
        m_playerTabId = m_projectTabs->AddTab(613, 612, name, -1, -1);
    else
        m_projectTabs->SetTabText(m_projectTabs->FindTabById(m_playerTabId), name);
    m_projectTabs->SelectTabById(m_playerTabId);
    if (m_projectTabs->GetTotalWidth() != totalBefore || m_projectTabs->width() != widthBefore)
        RecalcLayout();
}

void CSheartailAppView::UpdateMediaLibraryButtons()
{
    CMediaLibraryCtrlThumbnails *control = m_mediaLibraryCtrl.get();
    if (!control)
        return;
    std::vector<int> selected;
    control->GetSelectedIndices(selected);
    m_mediaLibraryActionEnabled = GetPlayingPlayer() != 2 && selected.size() == 1;
}

void CSheartailAppView::RebuildMediaLibraryTiles()
{
    CMediaLibraryCtrlThumbnails *control = m_mediaLibraryCtrl.get();
    if (!control)
        return;
    control->RemoveAllItems(true);
    for (MediaLibraryItemInfo &item : m_mediaLibraryItems) {
        if (!item.m_flag)
            continue;
        MLCThumbnailsItem *tile = control->AddItem(item.m_path, false);
        control->AttachItemInfo(tile, &item);
        control->RequestThumbnails(tile);
    }
    control->update();
}

void CSheartailAppView::ApplyCameraFilter()
{
    const int camera = GetCameraTabIndex() + 1;
    for (MediaLibraryItemInfo &item : m_mediaLibraryItems)
        item.m_flag = (item.m_path.contains(QStringLiteral("CAM%1").arg(camera)) || !item.m_partner) ? 1 : 0;
}

void CSheartailAppView::highlightActiveTabItems()
{
    CMediaLibraryCtrlThumbnails *control = m_mediaLibraryCtrl.get();
    if (!control)
        return;
    std::set<std::int32_t> ids;
    if (const auto tab = m_tabItemIds.find(m_activeEditingTabId); tab != m_tabItemIds.end())
        ids.insert(tab->second.begin(), tab->second.end());
    control->SetHighlightedItems(ids);
}

// ---- adding files ----

void CSheartailAppView::OnMediaLibraryAddFiles()
{
    if (m_addingFiles)
        return;
    g_Logger << u"CSheartailAppView::OnMediaLibraryAddFiles - IN\r\n{\r\n";
    QString start = m_mediaLibraryItems.empty() ? m_sourcePath : m_mediaLibraryItems.back().m_path;
    if (!start.isEmpty() && !start.contains(QLatin1Char('/')) && !m_sourcePath.isEmpty())
        start = QFileInfo(m_sourcePath).absolutePath() + QLatin1Char('/') + start;
    CDialogOpenSourceFile dialog(true, QString(), start, 0x801204, GetMediaFilesFilter(), GetWidget());
    if (dialog.DoModal() != IDOK) {
        g_Logger << u"CSheartailAppView::OnFileInput - OUT#1\r\n";
        return;
    }
    // The edited file gives way to the chosen one: its unsaved changes are asked about first.
    if (m_sourceLoaded && !AskSaveBeforeReplacing()) {
        g_Logger << u"CSheartailAppView::OnFileInput - OUT#2\r\n";
        return;
    }
    const auto forgetAnswer = qScopeGuard([this] { ForgetReplacingAnswer(); });
    MediaFileEntries entries;
    for (const QString &path : dialog.GetPathNames())
        entries.push_back({path, QString(), 2, false});
    const std::vector<std::int32_t> added = AppendFilesToMediaLibrary(entries, true);
    if (!added.empty()) {
        std::vector<int> required;
        {
            ProfiledStep step("OnMediaLibraryAddFiles_GetRequiredIndexationItems");
            m_mediaLibraryCtrl->GetRequiredIndexationItems(required);
        }
        ProfiledStep step("OnMediaLibraryAddFiles_IndexMediaLibraryItems");
        IndexMediaLibraryItems(required, m_SyncMedialibraryAndTimeline ? 1 : 0, nullptr);
    }
    {
        ProfiledStep step("OnMediaLibraryAddFiles_OnMediaLibrarySelChanged");
        OnMediaLibrarySelChanged();
    }
    g_Logger << u"Profiler:\r\n" << QString::fromStdString(g_TimingProfiler.Report()) << u"\r\n";
    if (QWidget *top = GetWidget() ? GetWidget()->window() : nullptr)
        top->activateWindow();
}

void CSheartailAppView::OpenFilesIntoMediaLibrary()
{
    if (m_addingFiles)
        return;
    CDialogOpenSourceFile dialog(true, QString(), m_sourcePath, 0x801204, GetMediaFilesFilter(), GetWidget());
    if (dialog.DoModal() != IDOK)
        return;
    if (m_sourceLoaded && !AskSaveBeforeReplacing())
        return;
    const auto forgetAnswer = qScopeGuard([this] { ForgetReplacingAnswer(); });
    MediaFileEntries entries;
    for (const QString &path : dialog.GetPathNames())
        entries.push_back({path, QString(), 2, false});
    if (!AppendFilesToMediaLibrary(entries, true).empty()) {
        std::vector<int> required;
        m_mediaLibraryCtrl->GetRequiredIndexationItems(required);
        IndexMediaLibraryItems(required, m_SyncMedialibraryAndTimeline ? 1 : 0, nullptr);
    }
    OnMediaLibrarySelChanged();
}

QString CSheartailAppView::GetMediaFilesFilter() const
{
    // The blank before "*.wm" belongs to the text the language files translate.
    QString filter = QStringLiteral(
        "Media files (*.avi;*.asf;*.wmv; *.wm;*.mp4;*.mov;*.m4v;*.mp4v;*.3gp;*.mkv;*.flv;*.mp3;*.mpa;*.mp1;*.wma;*.wav)|"
        "*.avi;*.asf;*.wmv; *.wm;*.mp4;*.mov;*.m4v;*.mp4v;*.3gp;*.mkv;*.flv;*.mp3;*.mpa;*.mp1;*.wma;*.wav|"
        "Video files (*.avi;*.asf;*.wmv; *.wm;*.mp4;*.mov;*.m4v;*.mp4v;*.3gp;*.mkv;*.flv)|"
        "*.avi;*.asf;*.wmv; *.wm;*.mp4;*.mov;*.m4v;*.mp4v;*.3gp;*.mkv;*.flv|"
        "Audio files (*.mp3;*.mpa;*.mp1;*.wma;*.wav)|*.mp3;*.mpa;*.mp1;*.wma;*.wav|"
        "Windows Media files (*.asf;*.wmv;*.wma;*.wm)|*.asf;*.wmv;*.wma;*.wm|"
        "AVI files (*.avi)|*.avi|"
        "MP4 files (*.mp4;*.mov;*.m4v;*.mp4v;*.3gp)|*.mp4;*.mov;*.m4v;*.mp4v;*.3gp|"
        "Matroska files (*.mkv)|*.mkv|"
        "FLV files (*.flv)|*.flv|"
        "Waveform Audio (*.wav)|*.wav|"
        "All files (*.*)|*.*||");
    LocalizeFilterString(filter);
    return filter;
}

std::vector<std::int32_t> CSheartailAppView::AppendFilesToMediaLibrary(const MediaFileEntries &given,
                                                                        bool addToRecentFiles)
{
    std::vector<std::int32_t> result;
    CMediaLibraryCtrlThumbnails *control = m_mediaLibraryCtrl.get();
    // One adding at a time: the pump below keeps commands flowing, and none may start another.
    if (given.empty() || m_addingFiles || !control)
        return result;
    if (!documentsCanHold(given.front(), GetWidget()))
        return result;
    ProfiledStep timed("AppendFilesToMediaLibrary");
    // Of several files only the first is added.
    const MediaFileEntries entries(given.begin(), given.begin() + 1);
    const std::size_t countBefore = m_mediaLibraryItems.size();
    const bool libraryWasEmpty = control->GetItemCount() == 0;

    m_addingFiles = true;
    std::atomic<bool> done{false};
    // Files dropped or passed meanwhile (0xA040) are dropped, so no second adding starts.
    const int dropper = platform::ui::MessageLoop::AddPreTranslator([](platform::ui::Msg &msg) {
        return msg.message == kFilesDropped;
    });
    // The worker reads nothing the pumped commands may change: the library's first file and the
    // index option are copied for it, and what it prepares is taken into the lists after it ends.
    const std::optional<CMediaTypeChecker> libraryFirst =
        m_mediaLibraryItems.empty() ? std::nullopt : std::optional<CMediaTypeChecker>(m_mediaLibraryItems[0].m_probe);
    const int indexMpa = m_IndexMPA;
    std::vector<std::pair<MediaFileEntry, PreparedLibraryFile>> prepared;
    std::thread worker([this, &entries, &done, &libraryFirst, indexMpa, &prepared] {
        // CAM1 files first; a file whose other camera's file is already listed is left to it.
        MediaFileEntries ordered;
        for (const MediaFileEntry &entry : entries)
            if (entry.path.contains(QLatin1String("CAM1")))
                ordered.push_back(entry);
        for (const MediaFileEntry &entry : entries) {
            if (entry.path.contains(QLatin1String("CAM1")))
                continue;
            QString other;
            GetOtherCameraFileName(entry.path, other);
            const bool paired = !other.isEmpty() && std::any_of(ordered.begin(), ordered.end(), [&](const MediaFileEntry &e) {
                return e.path.compare(other, Qt::CaseInsensitive) == 0;
            });
            if (!paired)
                ordered.push_back(entry);
        }
        for (const MediaFileEntry &entry : ordered)
            prepared.emplace_back(entry, PrepareLibraryFile(entry, libraryFirst ? &*libraryFirst : nullptr, indexMpa));
        done = true;
    });
    while (!done)
        (void)platform::ui::WaitPumping([&done] { return done.load(); }, 1);
    worker.join();
    // The edited file closes only for a file the library takes: a refused one leaves the edit,
    // its tab and the player as they were.
    const bool accepted = std::any_of(prepared.begin(), prepared.end(), [](const auto &file) {
        return file.second.outcome == PreparedLibraryFile::kAdded;
    });
    if (accepted && m_sourceLoaded) {
        DiscardReplacedProject();
        CloseFileBeforeAdding();
    }
    for (auto &[entry, file] : prepared) {
        switch (file.outcome) {
        case PreparedLibraryFile::kAdded: {
            file.item.SetItemId(GetFreeMediaFileId());
            m_idsToSelect.insert(file.item.GetItemId());
            m_mediaLibraryItems.push_back(std::move(file.item));
            break;
        }
        case PreparedLibraryFile::kUnmatched:
            m_ignoredPaths.append(file.item.m_path);
            break;
        case PreparedLibraryFile::kLeftOut:
            if (!entry.silent && m_unsupportedFile.isEmpty())
                m_unsupportedFile = entry.path;
            break;
        case PreparedLibraryFile::kCancelled:
            break;
        }
    }
    platform::ui::MessageLoop::RemovePreTranslator(dropper);
    m_addingFiles = false;

    if (libraryWasEmpty && !entries.empty()) {
        if (m_cameraSwitch)
            m_cameraSwitch->SetCurSel(QFileInfo(entries.front().path).fileName().contains(QLatin1String("CAM2")) ? 1 : 0);
        ApplyCameraFilter();
    }
    if (!m_ignoredPaths.isEmpty()) {
        ShowIgnoredFilesMessage();
        m_ignoredPaths.clear();
    }
    // A file the user named that the library left out is said once, with its path, so the open is not
    // a dead command.
    if (!m_unsupportedFile.isEmpty()) {
        ShowUnsupportedFileMessage(m_unsupportedFile);
        m_unsupportedFile.clear();
    }
    const bool history = (m_app.GetCommandLineOptions().actionFlags & CommandLineOptions::kNoHistory) == 0;
    for (std::size_t i = countBefore; i < m_mediaLibraryItems.size(); ++i) {
        MediaLibraryItemInfo &item = m_mediaLibraryItems[i];
        if (!item.m_flag)
            continue;
        result.push_back(item.GetItemId());
        MLCThumbnailsItem *tile = control->AddItem(item.m_path, true);
        control->AttachItemInfo(tile, &item);
        {
            ProfiledStep step("AppendToMediaLibrary_TN_PushThumbTaskForItem");
            control->RequestThumbnails(tile);
        }
        if (addToRecentFiles && history)
            AddLibraryFileToRecentFiles(item.m_path);
    }
    {
        ProfiledStep step("SelectItem");
        if (control->GetItemCount() > 0 && !m_idsToSelect.empty())
            control->SelectItemsById({*m_idsToSelect.begin()});
        m_idsToSelect.clear();
    }
    const bool mpeg = !m_mediaLibraryItems.empty() &&
                      (m_mediaLibraryItems[0].m_probe.IsMpegWithVideo() || m_mediaLibraryItems[0].m_probe.IsMpegAudio());
    EnableIndexMPEG2Item(mpeg);
    highlightActiveTabItems();
    return result;
}

CSheartailAppView::PreparedLibraryFile CSheartailAppView::PrepareLibraryFile(const MediaFileEntry &entry,
                                                                            const CMediaTypeChecker *libraryFirst,
                                                                            int indexMpa)
{
    PreparedLibraryFile result;
    QString path = entry.path;
    CMediaTypeChecker probe;
    probe.SetProfile(g_ComponentProfile);
    probe.SetComponentsLocation(GetComponentsKey(g_ApplicationId, false));
    HRESULT hr = E_FAIL;
    {
        ProfiledStep step("AppendToMediaLibrary_mtc_Process");
        probe.ProbeFile(path, nullptr, 0, &hr, kProbeStreams | kProbeMp4DataBlock);
    }
    const auto leaveOut = [&entry, &result](const char *why) {
        g_Logger << u"AppendToMediaLibrary: " << entry.path << u" left out (" << QString::fromLatin1(why) << u")\r\n";
        result.outcome = PreparedLibraryFile::kLeftOut;
        return result;
    };
    if (FAILED(hr))
        return leaveOut("cannot be probed");
    {
        ProfiledStep step("AppendToMediaLibrary_fileMatchToContentOfAlreadyAdded");
        if (!FileMatchesLibraryContent(probe, libraryFirst)) {
            result.outcome = PreparedLibraryFile::kUnmatched;
            result.item.m_path = path;
            return result;
        }
    }
    if (!isAdmittedType(probe.GetFileType()) || probe.IsMkvFlagSet())
        return leaveOut("type");
    int type = 0;
    {
        ProfiledStep step("AppendToMediaLibrary_mt_GetFileType");
        type = probe.GetFileType();
    }
    QString indexPath;
    bool indexWanted = false;
    if (type == 2) {
        for (;;) {
            bool changed = false;
            // Its questions are the GUI thread's: served from the adding's wait.
            LRESULT prepared = 0;
            if (!platform::ui::MessageLoop::CallOnGuiThread(
                    [this, &path, &changed] { return static_cast<LRESULT>(PrepareAsfForLibrary(path, changed)); },
                    platform::ui::MessageLoop::kSendTimeoutMs, &prepared) ||
                !prepared)
                return result; // cancelled
            if (!changed)
                break;
            probe.ProbeFile(path, nullptr, 0, &hr, kProbeStreams | kProbeMp4DataBlock);
            if (FAILED(hr))
                return leaveOut("cannot be probed");
        }
    } else if (type == 3) {
        HRESULT made = S_OK;
        MPEG2Helper helper(GetComponentsKey(g_ApplicationId, false), g_ComponentProfile, &made);
        // An index named from outside (a project) is read only when it is one of this file's own
        // index names or an index made for this very file; otherwise the usual places are searched.
        if (!entry.indexPath.isEmpty() &&
            (medialib::IsOwnIndexName(path, entry.indexPath) ||
             (SUCCEEDED(made) && helper.IsIndexCurrent(path, entry.indexPath, 0)))) {
            indexPath = entry.indexPath;
        } else {
            if (!entry.indexPath.isEmpty())
                g_Logger << u"AppendToMediaLibrary: index " << entry.indexPath << u" does not belong to " << path
                         << u"\r\n";
            QString found;
            if (SUCCEEDED(made) && SUCCEEDED(helper.FindIndexFile(path, &found, 1)) && !found.isEmpty() &&
                helper.IsIndexCurrent(path, found, 1))
                indexPath = found;
        }
        indexWanted = entry.indexPolicy == 0 || (entry.indexPolicy == 2 && indexMpa != 0);
        if (indexWanted && !indexPath.isEmpty())
            probe.ProbeFile(path, &indexPath, type, &hr, kProbeStreams | kProbeMp4DataBlock);
    }
    {
        ProfiledStep step("AppendToMediaLibrary_mtc_DestroyGraph");
        probe.ReleaseGraph();
    }
    ProfiledStep step("AppendToMediaLibrary_insert_Input_Files");
    result.outcome = PreparedLibraryFile::kAdded;
    MediaLibraryItemInfo &item = result.item;
    item.m_path = path;
    item.SetIndexPath(indexPath);
    item.m_probe = probe;
    item.m_fileSize = QFileInfo(path).size();
    item.m_indexWanted = indexWanted ? 1 : 0;
    item.m_flag = 1;
    return result;
}

bool CSheartailAppView::FileMatchesLibraryContent(const CMediaTypeChecker &probe, const CMediaTypeChecker *libraryFirst)
{
    if (!libraryFirst)
        return true;
    const CMediaTypeChecker &first = *libraryFirst;
    if (first.IsTwoCameraFileName() && probe.IsTwoCameraFileName())
        return true;
    return CompareStreamLayout(probe, first);
}

bool CSheartailAppView::CompareStreamLayout(const CMediaTypeChecker &a, const CMediaTypeChecker &b)
{
    if (a.GetFileType() != b.GetFileType() || a.GetVideoStreamCount() != b.GetVideoStreamCount() ||
        a.GetAudioStreamCount() != b.GetAudioStreamCount())
        return false;
    if (!a.IsMpegType4or5()) {
        const std::vector<platform::graph::MediaType> &da = a.GetStreamMediaTypes(kStreamData);
        const std::vector<platform::graph::MediaType> &db = b.GetStreamMediaTypes(kStreamData);
        if (da.size() == db.size()) {
            for (std::size_t i = 0; i < da.size(); ++i)
                if (da[i].subtype != db[i].subtype)
                    return false;
        } else {
            const platform::graph::MediaType &firstData = !da.empty() ? da.front() : db.front();
            if (!IsGpsDataSubtype(firstData.subtype))
                return false;
        }
    }
    if (a.GetVideoWidth() != b.GetVideoWidth() || a.GetVideoHeight() != b.GetVideoHeight() ||
        a.GetVideoFourCC() != b.GetVideoFourCC() || a.GetVideoFrameTime() != b.GetVideoFrameTime())
        return false;
    const std::vector<platform::graph::MediaType> &aa = a.GetStreamMediaTypes(kStreamAudio);
    const std::vector<platform::graph::MediaType> &ab = b.GetStreamMediaTypes(kStreamAudio);
    for (std::size_t i = 0; i < aa.size() && i < ab.size(); ++i) {
        if (aa[i].formattype != FORMAT_WaveFormatEx || aa[i].formattype != ab[i].formattype)
            continue;
        WAVEFORMATEX wa{}, wb{};
        if (!platform::graph::readFormat(aa[i], wa) || !platform::graph::readFormat(ab[i], wb))
            return false;
        if (wa.wFormatTag != wb.wFormatTag || wa.nChannels != wb.nChannels || wa.nSamplesPerSec != wb.nSamplesPerSec ||
            wa.nAvgBytesPerSec != wb.nAvgBytesPerSec || wa.wBitsPerSample != wb.wBitsPerSample)
            return false;
    }
    const std::uint32_t fourCC = a.GetVideoFourCC();
    const auto is = [fourCC](const char *text) {
        return fourCC == (static_cast<std::uint32_t>(text[0]) | static_cast<std::uint32_t>(text[1]) << 8 |
                          static_cast<std::uint32_t>(text[2]) << 16 | static_cast<std::uint32_t>(text[3]) << 24);
    };
    if (is("MPG2"))
        return static_cast<int>(a.GetFrameRate()) == static_cast<int>(b.GetFrameRate());
    if (is("WMV1") || is("WMV2") || is("WMV3")) {
        std::int32_t lengthA = 0, lengthB = 0;
        (void)a.GetCodecPrivateData(nullptr, &lengthA);
        (void)b.GetCodecPrivateData(nullptr, &lengthB);
        std::vector<std::uint8_t> pa(static_cast<std::size_t>(lengthA)), pb(static_cast<std::size_t>(lengthB));
        (void)a.GetCodecPrivateData(pa.data(), &lengthA);
        (void)b.GetCodecPrivateData(pb.data(), &lengthB);
        if (!pa.empty()) {
            if (pb.empty())
                return false;
            const std::size_t n = std::min(pa.size(), pb.size());
            return std::equal(pa.begin(), pa.begin() + static_cast<std::ptrdiff_t>(n), pb.begin());
        }
    }
    return true;
}

void CSheartailAppView::ShowIgnoredFilesMessage()
{
    CDlgOK box(GetWidget());
    box.m_bCenterText = true;
    box.m_strMessage = GetLocalizedString(QStringLiteral("spl_unmatch_list_content_information"),
                                          QStringLiteral("Some files were ignored\nbecause of unmatched content with existing in the list"));
    // The files named, so that the user knows which one the library's first file turned away.
    QStringList names;
    for (const QString &path : m_ignoredPaths)
        names.append(QDir::toNativeSeparators(path));
    if (!names.isEmpty())
        box.m_strMessage += QStringLiteral("\n\n") + names.join(u'\n');
    box.DoModal();
}

// ---- indexing ----

bool CSheartailAppView::IndexMediaLibraryItems(const std::vector<int> &indices, int mode, std::shared_ptr<void> payload)
{
    CMediaLibraryCtrlThumbnails *control = m_mediaLibraryCtrl.get();
    if (!control)
        return false;
    if (m_indexationWaiter.thread.joinable()) {
        std::vector<int> kept;
        control->GetItemsWithoutIndexingTask(indices, kept);
        const bool matched = m_pendingIndexation && m_pendingIndexation->kind == 3 && m_pendingIndexation->data;
        if (!kept.empty()) {
            if (matched)
                for (const int index : kept)
                    if (const MediaLibraryItemInfo *item = control->GetLibraryItemInfo(index))
                        idsOf(m_pendingIndexation->data.get())->push_back(item->GetItemId());
            control->IndexItems(kept);
        }
        // The follow-up runs once the indexing under way, this one's included, has ended.
        if (mode == 0 || (mode == 3 && matched))
            return !kept.empty();
        m_queuedIndexationFollowUps.push_back(makeIndexationRecord(indices, mode, std::move(payload)));
        return true;
    }
    const bool queued = control->IndexItems(indices);
    if (!queued && mode == 0)
        return false;
    startIndexationWaiter(makeIndexationRecord(indices, mode, std::move(payload)));
    // Mode 0 has no follow-up: nothing waits for this indexing, and nothing would give the greyed
    // interface back.
    if (m_SyncMedialibraryAndTimeline && mode != 0)
        blockUiForIndexing();
    return true;
}

std::unique_ptr<MediaLibIndexationRecord> CSheartailAppView::makeIndexationRecord(const std::vector<int> &indices, int mode,
                                                                                 std::shared_ptr<void> payload)
{
    CMediaLibraryCtrlThumbnails *control = m_mediaLibraryCtrl.get();
    auto record = std::make_unique<MediaLibIndexationRecord>();
    record->view = this;
    record->mediaLibraryControl = control;
    record->kind = mode;
    if (mode == 2) {
        record->data = std::move(payload);
    } else if (mode == 3) {
        auto ids = std::make_shared<std::vector<std::int32_t>>();
        for (const int index : indices)
            if (const MediaLibraryItemInfo *item = control->GetLibraryItemInfo(index))
                ids->push_back(item->GetItemId());
        record->data = ids;
    } else if (mode == 4) {
        blockUiForIndexing();
        record->data = std::move(payload);
    }
    return record;
}

void CSheartailAppView::startIndexationWaiter(std::unique_ptr<MediaLibIndexationRecord> record)
{
    CMediaLibraryCtrlThumbnails *control = m_mediaLibraryCtrl.get();
    m_pendingIndexation = record.get();
    m_indexationWaiter.closing = false;
    const platform::ui::WindowHandle view = GetSafeHwnd();
    m_indexationWaiter.thread = std::thread([this, control, view, owned = record.release()] {
        std::unique_ptr<MediaLibIndexationRecord> rec(owned);
        while (!control->IsIndexationDone()) {
            if (m_indexationWaiter.closing) {
                // Closing: only cancel and end; the GUI thread does the rest after the join.
                control->CancelIndexing();
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (!platform::ui::PostMessage(view, WM_MEDIALIB_INDEXATION_FINISHED, reinterpret_cast<WPARAM>(rec.get()), 1))
            return;
        (void)rec.release(); // the view's handler owns it now
    });
}

void CSheartailAppView::OnMediaLibraryIndexCommand()
{
    IndexAllMediaLibraryItems();
}

void CSheartailAppView::IndexAllMediaLibraryItems()
{
    if (m_mediaLibraryItems.empty())
        return;
    const CMediaTypeChecker &first = m_mediaLibraryItems[0].m_probe;
    if (!first.IsMpegWithVideo() && !first.IsMpegAudio())
        return;
    std::vector<int> all;
    for (int i = 0; i < static_cast<int>(m_mediaLibraryItems.size()); ++i)
        all.push_back(i);
    IndexMediaLibraryItems(all, 3, nullptr);
}

void CSheartailAppView::blockUiForIndexing()
{
    // Once: a second greying would record the already greyed states as the ones to give back.
    if (m_windowsBlockedByIndexing.empty())
        DisableChildWindowsForIndexing();
}

void CSheartailAppView::StopMediaLibraryIndexation()
{
    if (m_indexationWaiter.thread.joinable())
        m_indexationWaiter.thread.join();
    m_pendingIndexation = nullptr;
    if (CMediaLibraryCtrlThumbnails *control = m_mediaLibraryCtrl.get())
        control->StopIndexation();
}

void CSheartailAppView::CloseMediaLibraryIndexing()
{
    if (m_indexationWaiter.thread.joinable()) {
        m_indexationWaiter.closing = true;
        m_indexationWaiter.thread.join();
        // The waiter ended without posting: its record went with it, and the follow-ups wait no more.
        m_pendingIndexation = nullptr;
        m_queuedIndexationFollowUps.clear();
        RefreshStreamSelectionAfterIndexing();
    }
    if (CMediaLibraryCtrlThumbnails *control = m_mediaLibraryCtrl.get())
        control->StopIndexation();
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
    if (m_activeEditingTabId != -1)
        SaveActiveTabState();
    DestroyPreviewPlayer();
    CloseCurrentSource();
    CloseStreamSelection();
    m_saveToBatch = false;
    m_saveAllKeep = m_saveAllCut = false;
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
