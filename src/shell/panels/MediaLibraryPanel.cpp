/*
 * Keeps the media library: a list of probed files, and tiles in a thumbnail control that point
 * into that list. New files are probed on a worker thread while the GUI thread pumps messages, and
 * only after the worker has ended do they enter the list and get tiles. The two files of a camera
 * pair point at each other through m_partner, so adding, removing and restoring have to mind both
 * ends. Indexing runs in the control, while a waiter thread polls for its end and posts a record
 * naming the follow-up to the view. Because tiles, partners and threads hold plain pointers,
 * teardown ends indexing first, then drops tiles, links and items.
 */
#include "shell/panels/MediaLibraryPanel.h"

#include "shell/CommandIds.h"
#include "shell/IMainFrameView.h"
#include "shell/ViewControls.h"
#include "shell/ViewHelpers.h"
#include "shell/ViewOptions.h"
#include "shell/panels/ILibraryControlInput.h"
#include "shell/panels/IMediaLibraryPanelHost.h"

#include "media/ProbeIds.h"
#include "medialib/CMediaLibraryCtrlThumbnails.h"
#include "medialib/MLCThumbnailsItem.h"
#include "medialib/MediaLibSupport.h"

#include "core/CLogger.h"
#include "core/ComponentLoader.h"
#include "core/FileNameUtils.h"
#include "core/Globals.h"
#include "core/InterfaceLanguage.h"
#include "core/RegisteredMessages.h"
#include "controls/CSkinButton.h"
#include "dialogs/CDialogOpenSourceFile.h"
#include "dialogs/CDialogProgress.h"
#include "dialogs/DialogIds.h"
#include "dialogs/CDlgSmallWnd.h"
#include "media/CMediaTypeChecker.h"
#include "media/MPEG2Helper.h"
#include "media/MediaSubtypes.h"
#include "timeline/CTimelinesXml.h"
#include "timeline/TimelineRecords.h"

#include "platform/graph/MediaGuids.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/WindowHandle.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <set>
#include <thread>
#include <utility>
#include <vector>

// The hook goes first, so that the control's own end no longer calls back. The closing flag must
// be set before the join, or the thread would go on polling until indexing finished. The join
// itself is needed because destroying a joinable std::thread ends the program.
MediaLibIndexationWaiter::~MediaLibIndexationWaiter()
{
    if (control)
        control->SetDestroyHook({});
    closing = true;
    if (thread.joinable())
        thread.join();
}

namespace shell {

namespace {

// Media file types the library admits.
bool isAdmittedType(int type)
{
    switch (type) {
    case media::FileType::Avi:
    case media::FileType::Asf:
    case media::FileType::MpegAudio:
    case media::FileType::Wav:
    case media::FileType::Matroska:
    case media::FileType::Mp4:
    case media::FileType::Flv:
        return true;
    default:
        return false;
    }
}

using medialib::ProfiledStep;

// Whether the projects and lists can hold the entry's paths, which every file on the timeline
// passes through; when not, the user is told which file and why (only logged for a silent entry).
bool documentsCanHold(const MediaFileEntry &entry, QWidget *owner)
{
    // A scratch document, used only for its check of values. The index path is tested only after
    // the file path has passed, so hr and the error text belong to the first value that failed.
    CTimelinesXml document;
    HRESULT hr = document.CheckValue(entry.path);
    if (SUCCEEDED(hr))
        hr = document.CheckValue(entry.indexPath);
    if (SUCCEEDED(hr))
        return true;
    g_Logger << u"AppendFilesToMediaLibrary: " << entry.path << u" refused: " << document.GetErrorText() << u"\r\n";
    if (entry.silent)
        return false;
    // E_INVALIDARG is taken as the double quote, and the other failures are reported as a path
    // that is too long.
    const QString reason = hr == E_INVALIDARG
                               ? QStringLiteral("Its name holds a double quote, which a project cannot store.")
                               : QStringLiteral("Its path is longer than %1 characters, which a project cannot store.")
                                     .arg(timeline::kMaxPathLength);
    platform::ui::MessageBox(owner,
                             QStringLiteral("The file cannot be opened for editing:\n\n") +
                                 QDir::toNativeSeparators(entry.path) + QStringLiteral("\n\n") + reason +
                                 QStringLiteral(" Rename it and open it again."),
                             ProductCaption(), MB_OK | MB_ICONERROR);
    return false;
}

} // namespace

MediaLibraryPanel::MediaLibraryPanel(IMediaLibraryPanelHost &host, const ControlOptions &controls,
                                     const WindowOptions &window, VideoAreaControls &videoArea, const ViewMenus &menus)
    : m_host(host), m_controls(controls), m_window(window), m_videoArea(videoArea), m_menus(menus)
{}

MediaLibraryPanel::~MediaLibraryPanel() = default;

const MediaLibraryItemInfo *MediaLibraryPanel::FindByPath(const QString &path) const
{
    return m_items.findByPath(path);
}

// The cast only takes back the const that as_const added for the lookup: the panel is not const
// here, and neither are its items.
MediaLibraryItemInfo *MediaLibraryPanel::itemById(std::int32_t id)
{
    return const_cast<MediaLibraryItemInfo *>(std::as_const(*this).FindById(id));
}

const MediaLibraryItemInfo *MediaLibraryPanel::FindById(std::int32_t id) const
{
    for (const MediaLibraryItemInfo &item : m_items)
        if (item.GetItemId() == id)
            return &item;
    return nullptr;
}

// Returns the lowest number from 0 up that no item uses: with 0, 1 and 3 taken it is 2. Ids of
// removed items are therefore given out again, which is why RestoreItem has to check for a clash.
std::int32_t MediaLibraryPanel::GetFreeId() const
{
    std::set<std::int32_t> used;
    for (const MediaLibraryItemInfo &item : m_items)
        used.insert(item.GetItemId());
    std::int32_t id = 0;
    while (used.count(id))
        ++id;
    return id;
}
// The item is looked at before its partner, and the first name with a camera mark settles both, so
// one marked name is enough. If the item is marked CAM1 and its partner has no mark, asking for 1
// gives the item and asking for 2 the partner. Null comes back when neither name is marked, or
// when the other camera is wanted and there is no partner.
const MediaLibraryItemInfo *MediaLibraryPanel::PickCameraItem(const MediaLibraryItemInfo &item, int which)
{
    // Only the file name counts: a folder named CAM1 says nothing about the camera.
    const auto cameraOf = [](const MediaLibraryItemInfo &candidate) {
        const QString name = QFileInfo(candidate.m_path).fileName();
        // The mark is case-sensitive, and CAM1 is tested first, so a name that holds both counts
        // as camera 1.
        return name.contains(QLatin1String("CAM1")) ? 1 : name.contains(QLatin1String("CAM2")) ? 2 : 0;
    };
    const MediaLibraryItemInfo *found = nullptr;
    for (const MediaLibraryItemInfo *candidate : {&item, static_cast<const MediaLibraryItemInfo *>(item.m_partner)}) {
        if (candidate && cameraOf(*candidate) != 0) {
            found = candidate;
            break;
        }
    }
    if (!found)
        return nullptr;
    if (cameraOf(*found) == which)
        return found;
    // The other camera is the found item's partner (the first item's when the partner was found).
    return found == &item ? item.m_partner : &item;
}

// The probe has to report a two-camera name or a second camera's file before the names are
// examined. Other items give null even if they have a partner.
const MediaLibraryItemInfo *MediaLibraryPanel::FindCameraPairItem(const MediaLibraryItemInfo &item, int which) const
{
    if (!item.m_probe.IsTwoCameraFileName() && !item.m_probe.HasSecondCameraFile())
        return nullptr;
    return PickCameraItem(item, which);
}

void MediaLibraryPanel::Clear()
{
    // The library's tiles, their watchers, the thumbnail worker and the index jobs point into the
    // list: they end first.
    CloseIndexing();
    if (CMediaLibraryCtrlThumbnails *control = m_control.get()) {
        control->CancelIndexing();
        control->RemoveAllItems(false);
    }
    // Partners point into the list: unlink before the items go.
    for (MediaLibraryItemInfo &item : m_items)
        item.m_partner = nullptr;
    m_items.clear();
}

// Stops at the first clip whose library item carries a GPS data stream. The output is written only
// then, so on false the caller's value is unchanged. Clips whose file is not in the library are
// passed over.
bool MediaLibraryPanel::GetTimelineGpsMediaType(const KVN_TimeLine &timeline, platform::graph::MediaType &type) const
{
    for (const KVN_TimeLineGroup &group : timeline.groups)
        for (const KVN_TimeLineTrack &track : group.tracks)
            for (const KVN_TimeLineClip &clip : track.clips) {
                const MediaLibraryItemInfo *item = FindByPath(clip.src);
                if (!item)
                    continue;
                for (const platform::graph::MediaType &data : item->m_probe.GetStreamMediaTypes(kStreamData))
                    if (IsGpsDataSubtype(data.subtype)) {
                        type = data;
                        return true;
                    }
            }
    return false;
}

// Only the list grows. The id and the flag are taken as the caller set them, and a flagged item
// gets its tile when RebuildTiles runs.
const MediaLibraryItemInfo &MediaLibraryPanel::AddUntiledItem(const MediaLibraryItemInfo &item)
{
    return m_items.push_back(item);
}

// Links both ways or not at all: an unknown id, or the same item given twice, changes nothing.
void MediaLibraryPanel::PairCameras(std::int32_t first, std::int32_t second)
{
    MediaLibraryItemInfo *a = itemById(first);
    MediaLibraryItemInfo *b = itemById(second);
    if (!a || !b || a == b)
        return;
    a->m_partner = b;
    b->m_partner = a;
}

// The partner gets a free id and flag 0, so it sits in the list directly before its item but has
// no tile. The item reference is used across the insertion, and tiles and partners keep pointers
// too, so the list must not move its elements when it grows.
void MediaLibraryPanel::insertPartnerBefore(MediaLibraryItemInfo &item, MediaLibraryItemInfo partner)
{
    partner.SetItemId(GetFreeId());
    partner.m_flag = 0;
    // Compares addresses, because the caller passes the list's own element and not a copy.
    const auto at = std::find_if(m_items.begin(), m_items.end(),
                                 [&item](const MediaLibraryItemInfo &other) { return &other == &item; });
    PairCameras(item.GetItemId(), m_items.insert(at, partner)->GetItemId());
}

// Sets or changes the second camera's file of an item. The partner element is made on first use
// and overwritten in place afterwards, so its id and the pairing survive a change of file.
void MediaLibraryPanel::LinkCameraPartner(std::int32_t id, const QString &path, const CMediaTypeChecker &probe)
{
    MediaLibraryItemInfo *item = itemById(id);
    if (!item)
        return;
    if (!item->m_partner) {
        // A file the user names is not indexed; an imported partner keeps what its import decided.
        MediaLibraryItemInfo partner;
        partner.m_indexWanted = 0;
        insertPartnerBefore(*item, partner);
    }
    MediaLibraryItemInfo *partner = item->m_partner;
    partner->m_flag = 0;
    partner->m_path = path;
    partner->m_probe = probe;
    partner->m_fileSize = QFileInfo(path).size();
}

// The order matters: the tile goes first, then the partner's link, and the item last, since the
// first two point at it. An unknown id gives false and changes nothing.
bool MediaLibraryPanel::RemoveItem(std::int32_t id, bool redraw)
{
    CMediaLibraryCtrlThumbnails *control = m_control.get();
    const auto it = std::find_if(m_items.begin(), m_items.end(),
                                 [id](const MediaLibraryItemInfo &item) { return item.GetItemId() == id; });
    if (it == m_items.end())
        return false;
    // The tile is found by the address of its item, because tile numbers and list positions differ
    // as soon as an item has no tile. For such an item the loop simply runs out.
    if (control)
        for (int i = 0; control->GetItem(i) != nullptr; ++i)
            if (control->GetItemInfo(i) == &*it) {
                (void)control->DeleteItem(i, redraw);
                break;
            }
    // The other camera of a pair forgets its partner.
    for (MediaLibraryItemInfo &other : m_items)
        if (other.m_partner == &*it)
            other.m_partner = nullptr;
    m_items.erase(it);
    return true;
}

// Puts a removed item back with its old place, partner and id, as far as these are still free. The
// partner is looked up by path, because the pointer in the stored copy may refer to an item that
// is gone. If the path is in the library already, nothing happens.
void MediaLibraryPanel::RestoreItem(const MediaLibraryItemInfo &restored, std::size_t position,
                                    const QString &partnerPath)
{
    if (m_items.findByPath(restored.m_path))
        return;
    // The list may have become shorter meanwhile: position 7 in a list of four items becomes 4,
    // the end.
    const std::size_t at = std::min(position, m_items.size());
    MediaLibraryItemInfo &item = *m_items.insert(m_items.begin() + static_cast<std::ptrdiff_t>(at), restored);
    // Paired again with the other camera of its pair when that one is still here, unpaired.
    item.m_partner = nullptr;
    if (MediaLibraryItemInfo *partner = partnerPath.isEmpty() ? nullptr : m_items.findByPath(partnerPath);
        partner && !partner->m_partner) {
        item.m_partner = partner;
        partner->m_partner = &item;
    }
    // An id taken meanwhile by another item gives way to a free one.
    const std::int32_t id = item.GetItemId();
    // The restored item is already in the list and counts itself, so 1 is the normal result and 2
    // means its id was given away.
    if (std::count_if(m_items.begin(), m_items.end(),
                      [id](const MediaLibraryItemInfo &other) { return other.GetItemId() == id; }) > 1)
        item.SetItemId(GetFreeId());
    CMediaLibraryCtrlThumbnails *control = m_control.get();
    if (item.m_flag && control) {
        MLCThumbnailsItem *tile = control->AddItem(item.m_path, false);
        control->AttachItemInfo(tile, &item);
        control->RequestThumbnails(tile);
    }
}

// Moves the item directly before or after the target. In A B C D, moving A after C has moved 0 and
// target 2. Without A, C stands at 1, so the place is 2 and the result is B C A D. Moving D before
// B needs no such shift: the place is 1, giving A D B C.
bool MediaLibraryPanel::MoveItem(std::int32_t targetId, std::int32_t movedId, bool after)
{
    int moved = -1, target = -1;
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i].GetItemId() == movedId && moved < 0)
            moved = static_cast<int>(i);
        if (m_items[i].GetItemId() == targetId && target < 0)
            target = static_cast<int>(i);
    }
    if (moved < 0 || target < 0 || moved == target)
        return false;
    // The target's place once the moved item is out of the list.
    const int place = (moved < target ? target - 1 : target) + (after ? 1 : 0);
    // The list is the source of the order, so it changes first and the tiles are then arranged
    // after it.
    m_items.move(static_cast<std::size_t>(moved), static_cast<std::size_t>(place));
    SyncTileOrder();
    return true;
}

// Goes by the last extension in any case, without opening the file: clip.mp4.TXT is skipped and
// clip.txt.mp4 is not. A folder is skipped whatever its name.
bool MediaLibraryPanel::IsSkippedDroppedFile(const QString &path)
{
    const QFileInfo info(path);
    if (info.isDir())
        return true;
    static const QStringList skipped = {QStringLiteral("ifo"),   QStringLiteral("bup"), QStringLiteral("mlmix"),
                                        QStringLiteral("txt"),   QStringLiteral("pdf"), QStringLiteral("cwp"),
                                        QStringLiteral("inx"),   QStringLiteral("xtl"), QStringLiteral("jxtl"),
                                        QStringLiteral("grf"),   QStringLiteral("jpg"), QStringLiteral("zip"),
                                        QStringLiteral("mpaidx")};
    return skipped.contains(info.suffix().toLower());
}

// ---- the control ----

bool MediaLibraryPanel::IsTabletMode() const
{
    return m_host.IsTabletMode();
}

int MediaLibraryPanel::GetPlayingPlayer()
{
    return m_host.GetPlayingPlayer();
}

std::int32_t MediaLibraryPanel::GetPreviewItemId() const
{
    return m_host.GetPreviewItemId();
}

// The input interface may be unset. The cursor then counts as off the splitter, and the forwarding
// methods that follow do nothing.
bool MediaLibraryPanel::IsOnPaneSplitter(QPoint globalPoint)
{
    return m_input && m_input->isOnSplitter(globalPoint);
}

void MediaLibraryPanel::ForwardMouseToView(UINT message, WPARAM keys, QPoint globalPoint)
{
    if (m_input)
        m_input->forwardMouse(message, keys, globalPoint);
}

void MediaLibraryPanel::RemoveMediaLibraryItems(const std::vector<int> &)
{
    // The Delete key removes what the item menu's Remove does: the control's selected items.
    if (m_input)
        m_input->removeSelectedItemsByKey();
}

void MediaLibraryPanel::MoveMediaLibraryItem(std::int32_t targetId, std::int32_t movedId, bool after)
{
    if (m_input)
        m_input->moveItem(targetId, movedId, after);
}

// Ties a control that already exists to the view. Without the control or the view it returns
// early, and then the destroy hook is not set either.
void MediaLibraryPanel::CreatePane()
{
    CMediaLibraryCtrlThumbnails *control = m_control.get();
    QWidget *view = m_host.GetWidget();
    if (!control || !view)
        return;
    control->setParent(view);
    control->SetOwnerWindow(platform::ui::WindowHandle::of(m_host.GetWidget()));
    control->SetHostView(this);
    control->SetListMode(m_window.m_DisplayExtendedPlaylist1 == 0);
    control->show();
    // The control's end waits for the indexing waiter, which asks it whether indexing is done.
    control->SetDestroyHook([this] { CloseIndexing(); });
    // The waiter keeps the pointer so that its destructor can take the hook back.
    m_waiter.control = control;
}

// Changed items count as a changed selection too, since the first selected tile may now stand for
// another file.
void MediaLibraryPanel::OnControlMessage(int notification)
{
    switch (notification) {
    case CMediaLibraryCtrlThumbnails::kNotifyItemMenu:
        showMenu();
        break;
    case CMediaLibraryCtrlThumbnails::kNotifySelChanged:
        OnSelChanged();
        break;
    case CMediaLibraryCtrlThumbnails::kNotifyItemsChanged:
        m_host.UpdateMediaLibraryPanel();
        OnSelChanged();
        break;
    default:
        break;
    }
}

void MediaLibraryPanel::showMenu()
{
    CMediaLibraryCtrlThumbnails *control = m_control.get();
    platform::ui::Menu *menu = m_menus.m_mediaLibraryMenu.get();
    platform::ui::Menu *popup = menu ? menu->GetSubMenu(0) : nullptr;
    if (!control || !popup)
        return;
    const MediaLibraryItemInfo *first = control->GetItemInfo(control->GetFirstSelectedIndex());
    // Indexing is offered by the first selected item only, and each kind has its own switch:
    // m_IndexMPEG for MPEG with video, m_IndexMPA for MPEG audio. With nothing to look at, first
    // is null and the command stays off.
    const bool indexable = first && ((first->m_probe.IsMpegWithVideo() && m_controls.m_IndexMPEG != 0) ||
                                     (first->m_probe.IsMpegAudio() && m_controls.m_IndexMPA != 0));
    m_host.ShowCommandStates(*popup, [&](CommandContext &c) {
        c.librarySelected = control->GetFirstSelectedIndex() >= 0;
        c.libraryHasItems = control->GetItemCount() > 0;
        c.libraryIndexable = indexable;
    });
    platform::ui::TrackPopupMenu(*popup, QCursor::pos(), platform::ui::WindowHandle::of(m_host.GetWidget()), false);
}

// ---- selection and preview ----

void MediaLibraryPanel::OnSelChanged()
{
    // Remembered before anything else and given back last, so that whatever the calls in between
    // do to the keyboard focus does not stay.
    QWidget *focused = QApplication::focusWidget();
    CMediaLibraryCtrlThumbnails *control = m_control.get();
    if (control && m_host.GetPlayingPlayer() == 0) {
        const MediaLibraryItemInfo *first = control->GetItemInfo(control->GetFirstSelectedIndex());
        // Selecting the item that is already in the preview must not pause it, hence the
        // comparison of ids.
        if (first && first->GetItemId() != m_host.GetPreviewItemId())
            m_host.PausePreviewForSelection();
    }
    UpdateButtons();
    if (focused)
        focused->setFocus();
}

void MediaLibraryPanel::PreviewSelected()
{
    CMediaLibraryCtrlThumbnails *control = m_control.get();
    if (!control)
        return;
    const int first = control->GetFirstSelectedIndex();
    MediaLibraryItemInfo *item = control->GetItemInfo(first);
    if (!item)
        return;
    {
        // The inner block ends the measured step before the tab is shown, so the time of the tab
        // switch is not counted.
        ProfiledStep step("OnMediaLibrarySelChanged_CreatePreviewPlayer");
        m_host.CreateLibraryPreviewPlayer(*item);
    }
    m_host.ShowPreviewTab(item->m_path);
}

void MediaLibraryPanel::UpdateButtons()
{
    CMediaLibraryCtrlThumbnails *control = m_control.get();
    if (!control)
        return;
    std::vector<int> selected;
    control->GetSelectedIndices(selected);
    // The link-camera button stays hidden: only its enabled state follows the selection.
    if (controls::CSkinButton *link = m_videoArea.m_btnLinkCamera.get())
        link->setEnabled(m_host.GetPlayingPlayer() != 2 && selected.size() == 1);
}

// Throws the tiles away and makes them anew in list order. An item with flag 0 stays in the
// library without a tile, which is how the hidden camera of a pair is kept.
void MediaLibraryPanel::RebuildTiles()
{
    CMediaLibraryCtrlThumbnails *control = m_control.get();
    if (!control)
        return;
    control->RemoveAllItems(true);
    for (MediaLibraryItemInfo &item : m_items) {
        if (!item.m_flag)
            continue;
        MLCThumbnailsItem *tile = control->AddItem(item.m_path, false);
        control->AttachItemInfo(tile, &item);
        control->RequestThumbnails(tile);
    }
    control->update();
}

// Hands over the order of the whole list, items without a tile included. Unlike RebuildTiles it
// neither removes tiles nor asks for thumbnails again.
void MediaLibraryPanel::SyncTileOrder()
{
    CMediaLibraryCtrlThumbnails *control = m_control.get();
    if (!control)
        return;
    std::vector<const MediaLibraryItemInfo *> order;
    for (const MediaLibraryItemInfo &item : m_items)
        order.push_back(&item);
    control->SyncItemOrder(order);
}

// An item is hidden only if it has a partner and its path lacks the mark of the chosen camera.
// Items without a partner stay visible whichever camera is chosen. Only the flags change here, and
// the tiles follow when they are next built.
void MediaLibraryPanel::ApplyCameraFilter()
{
    // The switch counts from 0 and the file names from 1, so selection 0 looks for CAM1.
    const int camera = m_videoArea.selectedCamera() + 1;
    for (MediaLibraryItemInfo &item : m_items)
        item.m_flag = (item.m_path.contains(QStringLiteral("CAM%1").arg(camera)) || !item.m_partner) ? 1 : 0;
}

void MediaLibraryPanel::HighlightActiveTabItems()
{
    CMediaLibraryCtrlThumbnails *control = m_control.get();
    if (!control)
        return;
    control->SetHighlightedItems(m_host.GetActiveTabItemIds());
}

// ---- adding files ----

void MediaLibraryPanel::OnAddFiles()
{
    // AppendFiles pumps messages while its worker runs, so this command can arrive in the middle
    // of an adding.
    if (m_addingFiles)
        return;
    g_Logger << u"CSheartailAppView::OnMediaLibraryAddFiles - IN\r\n{\r\n";
    const QString sourcePath = m_host.GetSourcePath();
    // The dialog starts at the library's last file, or at the source if the library is empty. A
    // last path without a slash is a bare name and is placed in the source's folder: b.mp4 beside
    // the source D:/x/a.mp4 gives D:/x/b.mp4.
    QString start = m_items.empty() ? sourcePath : m_items.back().m_path;
    if (!start.isEmpty() && !start.contains(QLatin1Char('/')) && !sourcePath.isEmpty())
        start = QFileInfo(sourcePath).absolutePath() + QLatin1Char('/') + start;
    if (!AddChosenFiles(start)) {
        g_Logger << u"CSheartailAppView::OnFileInput - OUT#1\r\n";
        return;
    }
    g_Logger << u"Profiler:\r\n" << QString::fromStdString(g_TimingProfiler.Report()) << u"\r\n";
    if (QWidget *top = m_host.GetWidget() ? m_host.GetWidget()->window() : nullptr)
        top->activateWindow();
}

// Differs from OnAddFiles in starting the dialog at the source instead of the library's last file.
void MediaLibraryPanel::OpenFiles()
{
    if (!m_addingFiles)
        (void)AddChosenFiles(m_host.GetSourcePath());
}

// False means that the user cancelled the dialog or declined to give up the edited file. Once past
// those two questions the result is true, even if no file was taken.
bool MediaLibraryPanel::AddChosenFiles(const QString &start)
{
    CDialogOpenSourceFile dialog(true, QString(), start, CDialogOpenSourceFile::kSeveralFilesFlags,
                                 GetMediaFilesFilter(), m_host.GetWidget());
    if (dialog.DoModal() != IDOK)
        return false;
    // The edited file gives way to the chosen ones: its unsaved changes are asked about first.
    if (m_host.IsSourceLoaded() && !m_host.AskSaveBeforeReplacing())
        return false;
    // Made only after the question, and it has to outlive AppendFiles, which may close the edited
    // source on the strength of that answer.
    const auto forgetAnswer = qScopeGuard([this] { m_host.ForgetReplacingAnswer(); });
    // A file the library holds is not taken a second time. Chosen alone, such files open again as
    // first opened: in step with the timeline, the library's files laid out afresh.
    MediaFileEntries entries;
    std::vector<std::int32_t> held;
    for (const QString &path : dialog.GetPathNames()) {
        if (const MediaLibraryItemInfo *item = m_items.findByPath(path))
            held.push_back(item->GetItemId());
        else
            entries.push_back({path, QString(), 2, false});
    }
    // Stays false when nothing new got a tile, so a choice that was refused entirely starts no
    // indexing. When new and held files are chosen together, only the new ones count.
    bool layOut = !entries.empty() && !AppendFiles(entries, true).empty();
    if (entries.empty() && !held.empty()) {
        // In step with the timeline, the open project and source are given up so that the whole
        // library can be laid out again below. Otherwise the first of the held files is reopened
        // and no indexing is started.
        if (m_controls.m_SyncMedialibraryAndTimeline != 0) {
            m_host.DiscardReplacedProject();
            if (m_host.IsSourceLoaded())
                m_host.CloseFileBeforeAdding();
            layOut = true;
        } else {
            m_host.ReopenLibraryItem(held.front());
        }
    }
    if (layOut) {
        std::vector<int> required;
        {
            ProfiledStep step("OnMediaLibraryAddFiles_GetRequiredIndexationItems");
            m_control->GetRequiredIndexationItems(required);
        }
        ProfiledStep step("OnMediaLibraryAddFiles_IndexMediaLibraryItems");
        // The request is made even with an empty list, since DropAll brings the layout of the
        // timeline as its follow-up. With None and nothing to index, IndexItems returns without
        // starting a waiter.
        IndexItems(required, m_controls.m_SyncMedialibraryAndTimeline != 0 ? IndexingMode::DropAll : IndexingMode::None,
                   nullptr);
    }
    {
        ProfiledStep step("OnMediaLibraryAddFiles_OnMediaLibrarySelChanged");
        OnSelChanged();
    }
    return true;
}

// Captions and patterns alternate, separated by bars, and a double bar closes the list. A new
// extension has to go into both the caption and the pattern of each group that should offer it.
QString MediaLibraryPanel::GetMediaFilesFilter()
{
    // The blank before "*.wm" belongs to the text the language files translate.
    QString filter = QStringLiteral(
        "Media files (*.avi;*.asf;*.wmv; "
        "*.wm;*.mp4;*.mov;*.m4v;*.mp4v;*.3gp;*.mkv;*.flv;*.mp3;*.mpa;*.mp1;*.wma;*.wav)|"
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

// Works in three stages: the paths are checked on the GUI thread, the files are probed on a
// worker, and the results are taken into the list and given tiles. Returns the ids of the new
// items that have a tile, so a hidden partner is not among them. The result is empty if another
// adding is under way or there is no control.
std::vector<std::int32_t> MediaLibraryPanel::AppendFiles(const MediaFileEntries &given, bool addToRecentFiles)
{
    std::vector<std::int32_t> result;
    CMediaLibraryCtrlThumbnails *control = m_control.get();
    // One adding at a time: the pump below keeps commands flowing, and none may start another.
    if (given.empty() || m_addingFiles || !control)
        return result;
    MediaFileEntries entries;
    // A path that no project could hold drops out here, and the remaining files go on without it.
    for (const MediaFileEntry &entry : given)
        if (documentsCanHold(entry, m_host.GetWidget()))
            entries.push_back(entry);
    if (entries.empty())
        return result;
    ProfiledStep timed("AppendFilesToMediaLibrary");
    // New items, partners included, land at or behind this index, and the tile loop near the end
    // starts from it. With four items before and three added, it visits 4 to 6.
    const std::size_t countBefore = m_items.size();
    const bool libraryWasEmpty = control->GetItemCount() == 0;

    m_addingFiles = true;
    // The only signal from the worker to the waiting GUI thread, hence atomic.
    std::atomic<bool> done{false};
    // Files dropped or passed meanwhile (0xA040) are dropped, so no second adding starts.
    const int dropper = platform::ui::MessageLoop::AddPreTranslator(
        [](platform::ui::Msg &msg) { return msg.message == WM_APPVIEW_FILES_DROPPED; });
    // The worker reads nothing the pumped commands may change: the library's first file and the
    // index option are copied for it, and what it prepares is taken into the lists after it ends.
    // Into an empty library, the first file taken is the one the others must match.
    std::optional<CMediaTypeChecker> libraryFirst =
        m_items.empty() ? std::nullopt : std::optional<CMediaTypeChecker>(m_items[0].m_probe);
    const int indexMpa = m_controls.m_IndexMPA != 0 ? 1 : 0;
    // Two or more files get a progress window of their own; its Cancel stops before the next file.
    std::unique_ptr<CDialogProgress> progress;
    if (entries.size() >= 2) {
        progress = std::make_unique<CDialogProgress>();
        progress->SetInputCount(static_cast<int>(entries.size()));
        progress->Create(dialogs::progress::kTemplate, m_host.GetWidget());
        progress->SetOperation(ProgressOperation::AddToMediaLibrary);
        progress->BeginRun();
        progress->ShowWindow(true);
        progress->SetPercent(0);
    }
    // Filled by the worker alone and read here only after the join, which is why it needs no lock.
    std::vector<std::pair<MediaFileEntry, PreparedFile>> prepared;
    // The second camera's files of pairs whose first camera's file is listed, by that file's path.
    std::vector<std::pair<QString, PreparedFile>> twins;
    std::thread worker([this, &entries, &done, &libraryFirst, indexMpa, &prepared, &twins, window = progress.get()] {
        // CAM1 files first; a file whose other camera's file is already listed is left to it, and
        // becomes its partner.
        MediaFileEntries ordered;
        std::vector<std::pair<QString, MediaFileEntry>> skipped;
        for (const MediaFileEntry &entry : entries)
            if (entry.path.contains(QLatin1String("CAM1")))
                ordered.push_back(entry);
        // Given a_CAM2 and a_CAM1, the first loop lists a_CAM1. Here a_CAM2 is then set aside if
        // its other camera's name is that path. Files without a counterpart keep their given order
        // behind the CAM1 files.
        for (const MediaFileEntry &entry : entries) {
            if (entry.path.contains(QLatin1String("CAM1")))
                continue;
            QString other;
            GetOtherCameraFileName(entry.path, other);
            const auto first = std::find_if(ordered.begin(), ordered.end(), [&](const MediaFileEntry &e) {
                return !other.isEmpty() && e.path.compare(other, Qt::CaseInsensitive) == 0;
            });
            if (first == ordered.end())
                ordered.push_back(entry);
            else
                skipped.emplace_back(first->path, entry);
        }
        const int count = static_cast<int>(ordered.size());
        for (int i = 0; i < count && !(window && window->IsCancelled()); ++i) {
            const MediaFileEntry &entry = ordered[static_cast<std::size_t>(i)];
            if (window) {
                window->SetCurrentInput(i);
                // Shows the share finished before this file: the third of four, with i = 2, starts
                // at 50 percent.
                window->SetPercent(i * 100 / count);
                window->SetInputFileName(GetFileNamePart(entry.path, false));
            }
            prepared.emplace_back(entry, prepareFile(entry, libraryFirst ? &*libraryFirst : nullptr, indexMpa));
            // Only an accepted file becomes the measure. If the first one cannot be probed, the
            // next accepted one takes that role and the files after it are compared with it.
            if (!libraryFirst && prepared.back().second.outcome == PreparedFile::kAdded)
                libraryFirst = prepared.back().second.item.m_probe;
        }
        // Has to wait until the listed files are done, since a second camera's file is probed only
        // if its first camera's file was accepted.
        for (const auto &[firstPath, entry] : skipped) {
            if (window && window->IsCancelled())
                break;
            const bool firstAdded = std::any_of(prepared.begin(), prepared.end(), [&](const auto &file) {
                return file.first.path == firstPath && file.second.outcome == PreparedFile::kAdded;
            });
            if (firstAdded)
                twins.emplace_back(firstPath, prepareFile(entry, libraryFirst ? &*libraryFirst : nullptr, indexMpa));
        }
        if (window)
            window->SetStopped(1);
        // The worker's last act: the GUI thread stops pumping when it sees this, and joins.
        done = true;
    });
    // A plain join would not do here: prepareFile calls into the GUI thread for ASF files, and
    // that call is answered only while messages are pumped.
    while (!done)
        (void)platform::ui::WaitPumping([&done] { return done.load(); }, 1);
    worker.join();
    if (progress && progress->GetWidget()) {
        progress->Finish(0);
        progress->DestroyWindow();
    }
    // The edited file closes only for a file the library takes: a refused one leaves the edit,
    // its tab and the player as they were.
    const bool accepted = std::any_of(prepared.begin(), prepared.end(),
                                      [](const auto &file) { return file.second.outcome == PreparedFile::kAdded; });
    if (accepted && m_host.IsSourceLoaded()) {
        m_host.DiscardReplacedProject();
        m_host.CloseFileBeforeAdding();
    }
    for (auto &[entry, file] : prepared) {
        switch (file.outcome) {
        case PreparedFile::kAdded: {
            // The id is assigned right before the item enters the list, so that GetFreeId already
            // sees the items added by earlier rounds of this loop.
            file.item.SetItemId(GetFreeId());
            m_idsToSelect.insert(file.item.GetItemId());
            MediaLibraryItemInfo &first = m_items.push_back(std::move(file.item));
            // The other camera's file joins as a linked second camera file does.
            const auto twin = std::find_if(twins.begin(), twins.end(), [&](const auto &other) {
                return other.first == entry.path && other.second.outcome == PreparedFile::kAdded;
            });
            if (twin != twins.end()) {
                insertPartnerBefore(first, twin->second.item);
                // Taken out of the list, so that a second entry with the same path cannot be
                // paired with the same prepared file again.
                twins.erase(twin);
            }
            break;
        }
        // Collected instead of reported one by one, so that a single message can name all the
        // unmatched files after the loop.
        case PreparedFile::kUnmatched:
            m_ignoredPaths.append(file.item.m_path);
            break;
        case PreparedFile::kLeftOut:
            // Only the first file left out is remembered, and silent entries are never mentioned
            // to the user.
            if (!entry.silent && m_unsupportedFile.isEmpty())
                m_unsupportedFile = entry.path;
            break;
        case PreparedFile::kCancelled:
            break;
        }
    }
    platform::ui::MessageLoop::RemovePreTranslator(dropper);
    m_addingFiles = false;

    // The first file given, not the first one in the worker's order, sets the camera switch. The
    // flags must be settled before the tile loop below, which skips items with flag 0.
    if (libraryWasEmpty && !entries.empty()) {
        if (m_videoArea.m_cameraSwitch)
            m_videoArea.m_cameraSwitch->SetCurSel(
                QFileInfo(entries.front().path).fileName().contains(QLatin1String("CAM2")) ? 1 : 0);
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
    const bool history = m_host.IsHistoryOn();
    // An item without the flag gets no tile, no thumbnail, no recent-files entry and no place in
    // the result.
    for (std::size_t i = countBefore; i < m_items.size(); ++i) {
        MediaLibraryItemInfo &item = m_items[i];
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
            m_host.AddLibraryFileToRecentFiles(item.m_path);
    }
    {
        ProfiledStep step("SelectItem");
        // Only one of the new items ends up selected, however many were added.
        if (control->GetItemCount() > 0 && !m_idsToSelect.empty())
            control->SelectItemsById({*m_idsToSelect.begin()});
        m_idsToSelect.clear();
    }
    // Judged by the library's first item, the one that newcomers are compared with.
    const bool mpeg = !m_items.empty() && (m_items[0].m_probe.IsMpegWithVideo() || m_items[0].m_probe.IsMpegAudio());
    m_host.EnableIndexMpegItem(mpeg);
    HighlightActiveTabItems();
    return result;
}

// Runs on the worker thread, so it leaves the library's lists alone and hands its findings back in
// the result. The comparison with the library comes before the check of the type. A file that
// fails both is therefore reported as unmatched, not as unsupported.
MediaLibraryPanel::PreparedFile MediaLibraryPanel::prepareFile(const MediaFileEntry &entry,
                                                               const CMediaTypeChecker *libraryFirst, int indexMpa)
{
    PreparedFile result;
    QString path = entry.path;
    CMediaTypeChecker probe;
    probe.SetProfile(g_ComponentProfile);
    probe.SetComponentsLocation(GetComponentsKey(g_ApplicationId, false));
    HRESULT hr = E_FAIL;
    {
        ProfiledStep step("AppendToMediaLibrary_mtc_Process");
        probe.ProbeFile(path, nullptr, media::FileType::Unknown, &hr, kProbeStreams | kProbeMp4DataBlock);
    }
    // Logs the reason, marks the result as left out and returns a copy of it, so that a failing
    // step can leave the method in one statement.
    const auto leaveOut = [&entry, &result](const char *why) {
        g_Logger << u"AppendToMediaLibrary: " << entry.path << u" left out (" << QString::fromLatin1(why) << u")\r\n";
        result.outcome = PreparedFile::kLeftOut;
        return result;
    };
    if (FAILED(hr))
        return leaveOut("cannot be probed");
    {
        ProfiledStep step("AppendToMediaLibrary_fileMatchToContentOfAlreadyAdded");
        if (!FileMatchesLibraryContent(probe, libraryFirst)) {
            result.outcome = PreparedFile::kUnmatched;
            result.item.m_path = path;
            return result;
        }
    }
    if (!isAdmittedType(probe.GetFileType()) || probe.IsMkvFlagSet())
        return leaveOut("type");
    int type = media::FileType::Unknown;
    {
        ProfiledStep step("AppendToMediaLibrary_mt_GetFileType");
        type = probe.GetFileType();
    }
    QString indexPath;
    bool indexWanted = false;
    if (type == media::FileType::Asf) {
        // Preparing an ASF file can change the path or the file. Each time it reports a change,
        // the file is probed again and the preparation is asked again, until a round changes
        // nothing. The flag starts as false in each round, so an old answer cannot keep the loop
        // going.
        for (;;) {
            bool changed = false;
            // Its questions are the GUI thread's: served from the adding's wait.
            LRESULT prepared = 0;
            if (!platform::ui::MessageLoop::CallOnGuiThread(
                    [this, &path, &changed] {
                        return static_cast<LRESULT>(m_host.PrepareAsfForLibrary(path, changed));
                    },
                    platform::ui::MessageLoop::kSendTimeoutMs, &prepared) ||
                !prepared)
                return result; // cancelled
            if (!changed)
                break;
            probe.ProbeFile(path, nullptr, media::FileType::Unknown, &hr, kProbeStreams | kProbeMp4DataBlock);
            if (FAILED(hr))
                return leaveOut("cannot be probed");
        }
    } else if (type == media::FileType::MpegAudio) {
        // Receives the outcome of setting up the helper. If that failed, no index can be checked
        // for being current, and only an index with one of the file's own names is still taken.
        HRESULT made = S_OK;
        MPEG2Helper helper(GetComponentsKey(g_ApplicationId, false), g_ComponentProfile, &made);
        // An index named from outside (a project) is read only when it is one of this file's own
        // index names or an index made for this very file; otherwise the usual places are searched.
        if (!entry.indexPath.isEmpty() && (medialib::IsOwnIndexName(path, entry.indexPath) ||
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
        // Policy 0 wants an index in any case, policy 2 only with the option on, and other values
        // do not want one. With policy 2 and the option off, an index found above is still stored
        // with the item.
        indexWanted = entry.indexPolicy == 0 || (entry.indexPolicy == 2 && indexMpa != 0);
        // Probed a second time with the index at hand, so that the probe stored with the item
        // takes it into account.
        if (indexWanted && !indexPath.isEmpty())
            probe.ProbeFile(path, &indexPath, type, &hr, kProbeStreams | kProbeMp4DataBlock);
    }
    {
        ProfiledStep step("AppendToMediaLibrary_mtc_DestroyGraph");
        // The graph is released before the probe is copied into the item below.
        probe.ReleaseGraph();
    }
    ProfiledStep step("AppendToMediaLibrary_insert_Input_Files");
    result.outcome = PreparedFile::kAdded;
    MediaLibraryItemInfo &item = result.item;
    item.m_path = path;
    item.SetIndexPath(indexPath);
    item.m_probe = probe;
    item.m_fileSize = QFileInfo(path).size();
    item.m_indexWanted = indexWanted ? 1 : 0;
    item.m_flag = 1;
    return result;
}

// A null first file means an empty library, which takes anything. Two files that both have
// two-camera names match without a look at their streams.
bool MediaLibraryPanel::FileMatchesLibraryContent(const CMediaTypeChecker &probe, const CMediaTypeChecker *libraryFirst)
{
    if (!libraryFirst)
        return true;
    const CMediaTypeChecker &first = *libraryFirst;
    if (first.IsTwoCameraFileName() && probe.IsTwoCameraFileName())
        return true;
    return CompareStreamLayout(probe, first);
}

// Returns false at the first difference it finds, so whatever passes the checks, or cannot be
// compared by them, counts as the same layout. The codec tests at the end go by the code of a,
// which equals that of b by then.
bool MediaLibraryPanel::CompareStreamLayout(const CMediaTypeChecker &a, const CMediaTypeChecker &b)
{
    if (a.GetFileType() != b.GetFileType() || a.GetVideoStreamCount() != b.GetVideoStreamCount() ||
        a.GetAudioStreamCount() != b.GetAudioStreamCount())
        return false;
    if (!a.IsMpegType4or5()) {
        const std::vector<platform::graph::MediaType> &da = a.GetStreamMediaTypes(kStreamData);
        const std::vector<platform::graph::MediaType> &db = b.GetStreamMediaTypes(kStreamData);
        // With equal counts the subtypes are compared pair by pair. Unequal counts mean that at
        // least one list is not empty, so one of the front calls has an element. The difference is
        // accepted only if that first stream is GPS data: one GPS stream against none still
        // matches.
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
    // Goes only as far as both lists reach. Pairs that are not both described by a WAVEFORMATEX
    // are passed over, while a format block that cannot be read counts as a mismatch.
    for (std::size_t i = 0; i < aa.size() && i < ab.size(); ++i) {
        if (aa[i].formattype != FORMAT_WaveFormatEx || aa[i].formattype != ab[i].formattype)
            continue;
        WAVEFORMATEX wa{}, wb{};
        if (!platform::graph::readFormat(aa[i], wa) || !platform::graph::readFormat(ab[i], wb))
            return false;
        // What a copy without re-encoding must keep: the codec, the rate, the channels and the sample
        // size. The average byte rate is measured per file for variable-rate sound (AAC among them),
        // so files of one recorder differ in it by their length alone.
        if (wa.wFormatTag != wb.wFormatTag || wa.nChannels != wb.nChannels || wa.nSamplesPerSec != wb.nSamplesPerSec ||
            wa.wBitsPerSample != wb.wBitsPerSample)
            return false;
    }
    const std::uint32_t fourCC = a.GetVideoFourCC();
    // Builds the code with the first letter in the lowest byte, so WMV3 becomes 0x33564D57.
    const auto is = [fourCC](const char *text) {
        return fourCC == (static_cast<std::uint32_t>(text[0]) | static_cast<std::uint32_t>(text[1]) << 8 |
                          static_cast<std::uint32_t>(text[2]) << 16 | static_cast<std::uint32_t>(text[3]) << 24);
    };
    // Only the whole part of the rates is compared here, so a rate of 29.97 counts as 29.
    if (is("MPG2"))
        return static_cast<int>(a.GetFrameRate()) == static_cast<int>(b.GetFrameRate());
    if (is("WMV1") || is("WMV2") || is("WMV3")) {
        // The private data is fetched in two calls per file: the first, without a buffer, gives
        // the length, and the second fills a buffer of that size.
        std::int32_t lengthA = 0, lengthB = 0;
        (void)a.GetCodecPrivateData(nullptr, &lengthA);
        (void)b.GetCodecPrivateData(nullptr, &lengthB);
        std::vector<std::uint8_t> pa(static_cast<std::size_t>(lengthA)), pb(static_cast<std::size_t>(lengthB));
        (void)a.GetCodecPrivateData(pa.data(), &lengthA);
        (void)b.GetCodecPrivateData(pb.data(), &lengthB);
        if (!pa.empty()) {
            if (pb.empty())
                return false;
            // Only the length both blocks share is compared: with 4 and 6 bytes, the first 4
            // decide.
            const std::size_t n = std::min(pa.size(), pb.size());
            return std::equal(pa.begin(), pa.begin() + static_cast<std::ptrdiff_t>(n), pb.begin());
        }
    }
    return true;
}

// Reads the collected paths but does not clear them. The caller does that, so that the next adding
// starts with an empty list.
void MediaLibraryPanel::ShowIgnoredFilesMessage()
{
    CDlgOK box(m_host.GetWidget());
    box.m_bCenterText = true;
    box.m_strMessage = ::GetLocalizedString(
        QStringLiteral("spl_unmatch_list_content_information"),
        QStringLiteral("Some files were ignored\nbecause of unmatched content with existing in the list"));
    // The files named, so that the user knows which one the library's first file turned away.
    QStringList names;
    for (const QString &path : m_ignoredPaths)
        names.append(QDir::toNativeSeparators(path));
    if (!names.isEmpty())
        box.m_strMessage += QStringLiteral("\n\n") + names.join(u'\n');
    box.DoModal();
}

void MediaLibraryPanel::ShowUnsupportedFileMessage(const QString &path)
{
    // A file that is not there is said so, rather than called damaged.
    const QString reason = QFileInfo::exists(path) ? ::GetLocalizedString(QStringLiteral("spl_err_is_not_supported"),
                                                                          QStringLiteral("is not supported or damaged"))
                                                   : ::GetLocalizedString(QStringLiteral("spl_err_is_not_found"),
                                                                          QStringLiteral("is not found"));
    platform::ui::MessageBox(m_host.GetWidget(),
                             ::GetLocalizedString(QStringLiteral("spl_source_file"), QStringLiteral("Source File")) +
                                 QStringLiteral(" ") + reason + QStringLiteral("\n\n") + QDir::toNativeSeparators(path),
                             ProductCaption(), MB_OK | MB_ICONINFORMATION);
}

// ---- indexing ----

void MediaLibraryPanel::SelectItem(std::int32_t id)
{
    if (CMediaLibraryCtrlThumbnails *library = GetControl()) {
        library->SelectItemsById({id});
        library->update();
    }
}

// Steps on only from a single selected tile that is not the last. With five tiles, index 3 moves
// to 4, while at 4 the result is false and the selection stays.
bool MediaLibraryPanel::SelectNextItem()
{
    CMediaLibraryCtrlThumbnails *library = GetControl();
    if (!library)
        return false;
    std::vector<int> selected;
    library->GetSelectedIndices(selected);
    if (selected.size() != 1 || selected.front() + 1 >= library->GetItemCount())
        return false;
    const MediaLibraryItemInfo *next = library->GetItemInfo(selected.front() + 1);
    if (!next)
        return false;
    library->SelectItemsById({next->GetItemId()});
    library->update();
    return true;
}

bool MediaLibraryPanel::HandleTileKey(const platform::ui::Msg &msg)
{
    CMediaLibraryCtrlThumbnails *library = GetControl();
    return library && library->HandleKeyDown(msg) != 0;
}

void MediaLibraryPanel::ClearTileSelection()
{
    if (CMediaLibraryCtrlThumbnails *library = GetControl())
        library->ClearSelection(true);
}

std::vector<int> MediaLibraryPanel::RequiredIndexationItems() const
{
    std::vector<int> required;
    if (CMediaLibraryCtrlThumbnails *control = m_control.get())
        control->GetRequiredIndexationItems(required);
    return required;
}

// Starts the indexing of the given items and arranges what happens after it, named by mode. There
// is one waiter thread at a time: while it exists, new items join the running indexing, and a new
// follow-up is merged or queued. True means that something was started or queued.
bool MediaLibraryPanel::IndexItems(const std::vector<int> &indices, int mode, std::shared_ptr<void> payload)
{
    CMediaLibraryCtrlThumbnails *control = m_control.get();
    if (!control)
        return false;
    // A thread stays joinable after its function has returned, until it is joined. Indexing that
    // has ended but is not yet joined is therefore treated as still under way.
    if (m_waiter.thread.joinable()) {
        std::vector<int> kept;
        // Items that already have a task are filtered out, so that none is indexed twice.
        control->GetItemsWithoutIndexingTask(indices, kept);
        // If the pending follow-up already matches timelines, the new ids are simply added to its
        // list and a second follow-up of that kind is not needed.
        const bool matched = m_pendingIndexation && m_pendingIndexation->kind == IndexingMode::MatchTimelines &&
                             m_pendingIndexation->data;
        if (!kept.empty()) {
            if (matched)
                for (const int index : kept)
                    if (const MediaLibraryItemInfo *item = control->GetLibraryItemInfo(index))
                        idsOf(m_pendingIndexation->data.get())->push_back(item->GetItemId());
            control->IndexItems(kept);
        }
        // The follow-up runs once the indexing under way, this one's included, has ended.
        if (mode == IndexingMode::None || (mode == IndexingMode::MatchTimelines && matched))
            return !kept.empty();
        m_queuedFollowUps.push_back(makeIndexationRecord(indices, mode, std::move(payload)));
        return true;
    }
    const bool queued = control->IndexItems(indices);
    // With nothing to index and nothing to do afterwards, no thread is needed. With a follow-up
    // the waiter starts even so and posts as soon as it finds the indexing done.
    if (!queued && mode == IndexingMode::None)
        return false;
    StartIndexationWaiter(makeIndexationRecord(indices, mode, std::move(payload)));
    // Without a follow-up: nothing waits for this indexing, and nothing would give the greyed
    // interface back.
    if (m_controls.m_SyncMedialibraryAndTimeline != 0 && mode != IndexingMode::None)
        m_host.BlockUiForIndexing();
    return true;
}

// The payload is used only for ApplyProject and DropAtPoint. MatchTimelines makes its own list
// from the indices, and the remaining modes carry no data.
std::unique_ptr<MediaLibIndexationRecord>
MediaLibraryPanel::makeIndexationRecord(const std::vector<int> &indices, int mode, std::shared_ptr<void> payload)
{
    CMediaLibraryCtrlThumbnails *control = m_control.get();
    auto record = std::make_unique<MediaLibIndexationRecord>();
    record->mediaLibraryControl = control;
    record->kind = mode;
    if (mode == IndexingMode::ApplyProject) {
        record->data = std::move(payload);
    } else if (mode == IndexingMode::MatchTimelines) {
        // Ids are stored instead of indices, because they still name the same items if the order
        // changes during indexing. The record holds the list behind a void pointer, so idsOf
        // relies on its being exactly this vector type.
        auto ids = std::make_shared<std::vector<std::int32_t>>();
        for (const int index : indices)
            if (const MediaLibraryItemInfo *item = control->GetLibraryItemInfo(index))
                ids->push_back(item->GetItemId());
        record->data = ids;
    } else if (mode == IndexingMode::DropAtPoint) {
        // A drop at a point blocks the interface whether or not library and timeline are kept in
        // step. IndexItems does so for follow-ups only when they are.
        m_host.BlockUiForIndexing();
        record->data = std::move(payload);
    }
    return record;
}

// The earlier waiter must have been joined, since assigning to a joinable std::thread ends the
// program. The record belongs to the thread first and then, through the posted message, to the
// view's handler. The window handle is taken here, on the calling thread, and not inside the
// waiter.
void MediaLibraryPanel::StartIndexationWaiter(std::unique_ptr<MediaLibIndexationRecord> record)
{
    CMediaLibraryCtrlThumbnails *control = m_control.get();
    // Only observes the record, which the thread owns. The pointer has to be cleared once the
    // record is gone, as CloseIndexing does.
    m_pendingIndexation = record.get();
    // An earlier CloseIndexing leaves the flag set, and the new waiter would cancel its indexing
    // at once.
    m_waiter.closing = false;
    const platform::ui::WindowHandle view = platform::ui::WindowHandle::of(m_host.GetWidget());
    m_waiter.thread = std::thread([this, control, view, owned = record.release()] {
        std::unique_ptr<MediaLibIndexationRecord> rec(owned);
        while (!control->IsIndexationDone()) {
            if (m_waiter.closing) {
                // Closing: only cancel and end; the GUI thread does the rest after the join.
                control->CancelIndexing();
                return;
            }
            // Polling every 50 milliseconds also limits how long a request to close goes
            // unnoticed.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        // If the message cannot be posted, the unique_ptr still owns the record and frees it on
        // return. Ownership is given up only after a successful post.
        if (!platform::ui::PostMessage(view, WM_MEDIALIB_INDEXATION_FINISHED, reinterpret_cast<WPARAM>(rec.get()), 1))
            return;
        (void)rec.release(); // the view's handler owns it now
    });
}

// Does something only if the library's first item is MPEG, with video or audio alone. It passes
// the index of each item in the list, those without a tile included, and asks for the timelines to
// be matched afterwards.
void MediaLibraryPanel::IndexAll()
{
    if (m_items.empty())
        return;
    const CMediaTypeChecker &first = m_items[0].m_probe;
    if (!first.IsMpegWithVideo() && !first.IsMpegAudio())
        return;
    std::vector<int> all;
    for (int i = 0; i < static_cast<int>(m_items.size()); ++i)
        all.push_back(i);
    IndexItems(all, IndexingMode::MatchTimelines, nullptr);
}

// Does not set the closing flag, so a call made while indexing still runs blocks until it has
// ended.
void MediaLibraryPanel::JoinIndexationWaiter()
{
    if (m_waiter.thread.joinable())
        m_waiter.thread.join();
}

std::vector<std::shared_ptr<MediaLibIndexationRecord>> MediaLibraryPanel::TakeQueuedFollowUps()
{
    std::vector<std::shared_ptr<MediaLibIndexationRecord>> followUps = std::move(m_queuedFollowUps);
    // A moved-from vector is valid but its content is unspecified, so it is cleared to make sure
    // that the same follow-ups are not handed out twice.
    m_queuedFollowUps.clear();
    return followUps;
}

// Lets the waiter run to its natural end instead of cancelling it, then forgets the pending record
// and stops the control's indexing. Queued follow-ups are kept, unlike in CloseIndexing.
void MediaLibraryPanel::StopIndexation()
{
    if (m_waiter.thread.joinable())
        m_waiter.thread.join();
    m_pendingIndexation = nullptr;
    if (CMediaLibraryCtrlThumbnails *control = m_control.get())
        control->StopIndexation();
}

// The quick way out, used by Clear and by the control's destroy hook: indexing is cancelled
// instead of waited for. A second call finds no joinable waiter and only stops the control's
// indexing again.
void MediaLibraryPanel::CloseIndexing()
{
    if (m_waiter.thread.joinable()) {
        // Must be set before the join. The waiter looks at it in each round, cancels the indexing
        // and returns, whereas without it the join would last until the indexing was done.
        m_waiter.closing = true;
        m_waiter.thread.join();
        // The waiter ended without posting: its record went with it, and the follow-ups wait no more.
        m_pendingIndexation = nullptr;
        m_queuedFollowUps.clear();
        m_host.RefreshStreamSelectionAfterIndexing();
    }
    if (CMediaLibraryCtrlThumbnails *control = m_control.get())
        control->StopIndexation();
}

} // namespace shell
