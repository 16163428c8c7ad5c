/*
 * Lets the user choose which video, audio and subtitle streams (kinds 0, 1 and 2) are previewed
 * and which are edited. All checks live in m_item, the dialog's copy of the source's entries; the
 * Tracks and Programs lists draw from it, so each rule changes the entries and then calls
 * RefreshRows. Edit choices are also kept per output item key, and ShowStreamsOfItem swaps them
 * when another item becomes current. Preview changes made by the user are reported to the host. A
 * worker thread supplies pictures for the video entries and hands them over on the GUI thread.
 */
#include "dialogs/CDialogStreamSelection.h"

#include "dialogs/CStreamElement.h"
#include "dialogs/CStreamSelectionContentsWnd.h"
#include "dialogs/ConfirmationLook.h"
#include "dialogs/IMainView.h"

#include "components/thumbnails/ThumbNailModule.h"
#include "controls/CSkinButton.h"
#include "controls/CSkinMapTab.h"
#include "controls/CSkinPushButton.h"
#include "controls/CSkinStatic.h"
#include "media/ProbeIds.h"
#include "platform/base/PostCall.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/Menu.h"

#include <QMetaObject>
#include <QPainter>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <mutex>
#include <set>
#include <thread>

using namespace platform::ui;
namespace look = dialogs::look;

namespace {

constexpr QSize kDialogSize(463, 383);
constexpr COLORREF kBackground = RGB(49, 49, 49);
constexpr COLORREF kListFrame = RGB(26, 26, 26);

// Source types whose every audio and subtitle stream may be kept together.
bool keepsSeveralStreams(std::int32_t fileType)
{
    return fileType == media::FileType::Avi || fileType == media::FileType::Matroska ||
           fileType == media::FileType::Mp4;
}

} // namespace

// Makes the video entries' pictures on a thread of its own. The thread owns everything it reads
// (a copy of the job) and reaches the dialog only by posting to the dialog's context object under
// a lock that the dialog takes to forget the context: after Stop returns no call can be queued,
// and calls queued before are dropped with the context.
class CDialogStreamSelection::ThumbnailWorker
{
public:
    struct Job
    {
        QString moduleFolder, profile, path, indexPath;
        std::int32_t fileType = media::FileType::Unknown;
        std::int64_t position = 0;
        int videoCount = 0;
    };
    using Deliver = std::function<void(int videoOrdinal, const QImage &picture)>;

    ThumbnailWorker(const Job &job, Deliver deliver) : m_link(std::make_shared<Link>())
    {
        // The context is created here, before the thread starts, so it belongs to the thread that
        // builds the worker; calls posted to it run there.
        m_link->context = std::make_unique<QObject>();
        m_link->contextPtr = m_link->context.get();
        m_link->deliver = std::move(deliver);
        // A thread can't be joined with a time limit, so a promise signals the end of the work and
        // Stop waits on its future instead.
        std::promise<void> finished;
        m_finished = finished.get_future();
        // The lambda holds its own share of the link and its own job, which keeps both alive for a
        // thread that Stop had to detach. It is mutable because set_value changes the captured
        // promise.
        m_thread = std::thread([link = m_link, job, done = std::move(finished)]() mutable {
            run(*link, job);
            done.set_value();
        });
    }

    ~ThumbnailWorker() { Stop(kThumbnailStopWaitMs); }

    // Asks the thread to stop and waits for it up to waitMs; a thread still inside the library
    // then is left to finish alone: it holds its own state and can no longer post.
    void Stop(int waitMs)
    {
        // A second call finds the thread joined or detached and returns, so the destructor may
        // follow an explicit Stop.
        if (!m_thread.joinable())
            return;
        // Set before the waiting starts, so that the thread leaves its loop at the next check
        // instead of making the remaining pictures.
        m_link->stop = true;
        {
            // Waits for a post in progress to finish queueing. Any later post sees the null
            // pointer and gives up, which makes the deletion below possible while the thread still
            // runs.
            std::lock_guard lock(m_link->postLock);
            m_link->contextPtr = nullptr;
        }
        // Deleting the context removes the calls already queued for it. This must happen on the
        // thread the context lives on.
        m_link->context.reset();
        // Once the future is ready the thread has nothing left to do but return, so join takes no
        // noticeable time.
        if (m_finished.wait_for(std::chrono::milliseconds(waitMs)) == std::future_status::ready)
            m_thread.join();
        else
            m_thread.detach();
    }

    bool IsRunning() const
    {
        // A zero wait just asks for the state. The thread stays joinable after its work is done,
        // so joinable alone would report a finished worker as running.
        return m_thread.joinable() && m_finished.wait_for(std::chrono::seconds(0)) != std::future_status::ready;
    }

private:
    struct Link
    {
        std::atomic<bool> stop{false};
        std::mutex postLock;           // guards contextPtr against its deletion
        QObject *contextPtr = nullptr; // lives on the GUI thread
        std::unique_ptr<QObject> context;
        Deliver deliver; // called on the GUI thread only
    };

    static void post(Link &link, int ordinal, QImage picture)
    {
        // The lock is held until the call is queued; releasing it after the null test would let
        // Stop delete the context in between.
        std::lock_guard lock(link.postLock);
        if (!link.contextPtr)
            return;
        // Tied to the context: dropped when the dialog deletes it before the call runs.
        Link *raw = &link;
        // The raw pointer stays valid for the call because the link owns the context: if the
        // context is still there to run it, so is the link.
        platform::PostToGuiThread(link.contextPtr, [raw, ordinal, picture] { raw->deliver(ordinal, picture); });
    }

    static void run(Link &link, const Job &job)
    {
        const ThumbNailModule module(job.moduleFolder);
        const TNHandle h = module.TNCreateNewInstance();
        if (!h)
            return;
        // The encoded strings are kept in locals because the library gets pointers into them.
        const QByteArray path = job.path.toUtf8();
        const QByteArray index = job.indexPath.toUtf8();
        // The steps run in order and the first failure skips the rest. The handle is still
        // released at the end of the function, whichever step failed.
        const bool ready =
            SUCCEEDED(module.TNSetSilentPathVars(h, reinterpret_cast<const char16_t *>(job.profile.utf16()), 0, 0, 0, 0,
                                                 1)) &&
            SUCCEEDED(module.TNSetFileName(h, path.constData(), job.fileType)) &&
            SUCCEEDED(module.TNSetActiveVStream(h, 0)) && SUCCEEDED(module.TNSetIndexFileName(h, index.constData())) &&
            SUCCEEDED(module.TNUseInternalResize(h, 1, kThumbnailWidth, kThumbnailHeight, 1)) &&
            SUCCEEDED(module.TNRestoreScreenShootGraph(h));
        // The stop flag is read between pictures, since a call inside the library can't be
        // interrupted from here.
        for (int i = 0; ready && i < job.videoCount && !link.stop; ++i) {
            // Each entry shows its own video stream (the library answers the first one for an
            // index it does not have).
            if (i > 0 && FAILED(module.TNSetActiveVStream(h, i)))
                break;
            // A fresh header for each picture keeps the size of an earlier stream from being taken
            // for this one.
            BITMAPINFOHEADER header{};
            std::uint8_t *bits = module.TNScreenShot(h, job.position, &header, nullptr);
            if (!bits)
                continue;
            const int width = header.biWidth;
            // A bitmap header may give a negative height to state the row order; just the size is
            // needed here.
            const int height = std::abs(header.biHeight);
            QImage picture;
            // A picture in another pixel format stays null and isn't posted, but its buffer is
            // still freed below.
            if (width > 0 && height > 0 && header.biBitCount == 32) {
                picture = QImage(width, height, QImage::Format_RGB32);
                // The pixels are copied out, so the image no longer depends on the library's
                // buffer when it is freed. A 32-bit row needs no padding: 100 pixels are exactly
                // 400 bytes.
                for (int y = 0; y < height; ++y)
                    std::memcpy(picture.scanLine(y), bits + static_cast<std::size_t>(y) * width * 4,
                                static_cast<std::size_t>(width) * 4);
            }
            (void)module.TNFreeImageBuffer(h, bits);
            if (!picture.isNull() && !link.stop)
                post(link, i, picture);
        }
        (void)module.TNDestroyScreenShootGraph(h);
        (void)module.TNReleaseInstance(h);
    }

    std::shared_ptr<Link> m_link;
    std::thread m_thread;
    std::future<void> m_finished;
};

CDialogStreamSelection::CDialogStreamSelection(IStreamSelectionHost *host, QWidget *parent)
    : CDialogMovingParent(kTemplate, parent), m_pHost(host)
{
    setOwnerFollows(false);
    DialogTemplates::RegisterPopup(kTemplate, kDialogSize);
}

CDialogStreamSelection::~CDialogStreamSelection()
{
    // Goes first because the worker's callback holds a pointer to this dialog.
    StopThumbnails();
    // The rows read this object's entries: they go now, not with the window's deferred deletion.
    delete m_tracks;
    // Both pointers are null when the window was destroyed earlier, and deleting null does
    // nothing.
    delete m_programs;
}

// Replaces the entries alone: edit choices saved by key and the record of which kinds the user has
// touched stay as they are.
void CDialogStreamSelection::SetData(const StreamSelectionItem &item)
{
    m_item = item;
    m_hasData = true;
}

void CDialogStreamSelection::SetThumbnailSource(bool enabled, const QString &moduleFolder, const QString &profile)
{
    m_thumbnailsEnabled = enabled;
    m_thumbnailModuleFolder = moduleFolder;
    m_profile = profile;
}

void CDialogStreamSelection::EnableEditChecks(bool enable)
{
    // Changes whether the edit boxes can be used, not whether they are checked.
    for (StreamMenuItem &e : m_item.entries)
        e.editEnabled = enable ? 1 : 0;
    RefreshRows();
}

// ---- queries ----

int CDialogStreamSelection::indexInKind(int entry) const
{
    if (!validEntry(entry))
        return -1;
    const int kind = m_item.entries[static_cast<std::size_t>(entry)].kind;
    int n = 0;
    for (int i = 0; i < entry; ++i)
        n += m_item.entries[static_cast<std::size_t>(i)].kind == kind ? 1 : 0;
    return n;
}

int CDialogStreamSelection::entryOf(int kind, int index) const
{
    if (index < 0)
        return -1;
    int n = 0;
    for (int i = 0; i < GetEntryCount(); ++i) {
        if (m_item.entries[static_cast<std::size_t>(i)].kind != kind)
            continue;
        // Counts matching entries up to the wanted one. With the kinds 0, 1, 1, 2, index 1 of kind
        // 1 is entry 2.
        if (n++ == index)
            return i;
    }
    return -1;
}

// Gives the position within the kind, or -1 when nothing of that kind is previewed. For two
// cameras, where both are previewed, the first one found is 0.
int CDialogStreamSelection::GetPreviewStreamIndex(int kind) const
{
    int n = 0;
    for (const StreamMenuItem &e : m_item.entries) {
        if (e.kind != kind)
            continue;
        if (e.preview)
            return n;
        ++n;
    }
    return -1;
}

PreviewStreamIndexes CDialogStreamSelection::GetPreviewStreamIndexes() const
{
    return {GetPreviewStreamIndex(0), GetPreviewStreamIndex(1), GetPreviewStreamIndex(2)};
}

void CDialogStreamSelection::RestorePreviewStreams(const PreviewStreamIndexes &indexes)
{
    // Indexes that are all negative carry no choice, so the present checks stay. As soon as one is
    // set, a negative index for another kind means that nothing of that kind is previewed.
    if (std::all_of(indexes.begin(), indexes.end(), [](int v) { return v < 0; }))
        return;
    for (int kind = 0; kind < 3; ++kind) {
        for (StreamMenuItem &e : m_item.entries)
            if (e.kind == kind)
                e.preview = 0;
        const int entry = entryOf(kind, indexes[static_cast<std::size_t>(kind)]);
        if (entry >= 0)
            m_item.entries[static_cast<std::size_t>(entry)].preview = 1;
    }
    RefreshRows();
}

int CDialogStreamSelection::GetEditingStreams(int kind, std::vector<int> &list, bool sideFiles) const
{
    list.clear();
    int n = 0;
    for (const StreamMenuItem &e : m_item.entries) {
        // Streams from the source and streams from side files are counted apart. For three audio
        // streams where the second comes from a side file, the third has index 1 here with
        // sideFiles false, although indexInKind gives 2.
        if (e.kind != kind || e.sideFilePath.isEmpty() == sideFiles)
            continue;
        if (e.edit)
            list.push_back(n);
        ++n;
    }
    return static_cast<int>(list.size());
}

// True with an empty path means a stream of the source itself; false means that there is no such
// stream.
bool CDialogStreamSelection::GetStreamFilePath(int kind, int index, QString &path) const
{
    const int entry = entryOf(kind, index);
    if (entry < 0) {
        path.clear();
        return false;
    }
    path = m_item.entries[static_cast<std::size_t>(entry)].sideFilePath;
    return true;
}

bool CDialogStreamSelection::IsSideFileStream(int kind, int index) const
{
    QString path;
    return GetStreamFilePath(kind, index, path) && !path.isEmpty();
}

int CDialogStreamSelection::GetStreamCount(int kind) const
{
    return static_cast<int>(std::count_if(m_item.entries.begin(), m_item.entries.end(),
                                          [kind](const StreamMenuItem &e) { return e.kind == kind; }));
}

bool CDialogStreamSelection::HasSeveralStreamsOfAKind() const
{
    return GetStreamCount(0) > 1 || GetStreamCount(1) > 1 || GetStreamCount(2) > 1;
}

bool CDialogStreamSelection::HasSeveralPrograms() const
{
    std::set<int> programs;
    // Entries with program -1 belong to no program and don't count, so a source needs two
    // different numbers for the Programs tab.
    for (const StreamMenuItem &e : m_item.entries)
        if (e.program != -1)
            programs.insert(e.program);
    return programs.size() >= 2;
}

bool CDialogStreamSelection::OnlySideFileSubtitlesEdited() const
{
    bool sideSubtitles = false;
    for (const StreamMenuItem &e : m_item.entries) {
        if (!e.edit)
            continue;
        if (e.kind == 2 && !e.sideFilePath.isEmpty())
            sideSubtitles = true;
        else
            return false;
    }
    return sideSubtitles;
}

// ---- the rules ----

bool CDialogStreamSelection::anyEdited(int except) const
{
    // Looks at all kinds, leaving out the entry that is about to change, so a caller can ask
    // whether it may be switched off.
    for (int i = 0; i < GetEntryCount(); ++i)
        if (i != except && m_item.entries[static_cast<std::size_t>(i)].edit)
            return true;
    return false;
}

bool CDialogStreamSelection::anyPreviewed(int except) const
{
    for (int i = 0; i < GetEntryCount(); ++i)
        if (i != except && m_item.entries[static_cast<std::size_t>(i)].preview)
            return true;
    return false;
}

bool CDialogStreamSelection::severalEditable(int kind) const
{
    switch (kind) {
    case 0:
        return m_item.severalVideosEditable;
    case 1:
        return m_item.severalAudiosEditable;
    // Kinds other than 0 and 1 share the subtitle setting.
    default:
        return m_item.severalSubtitlesEditable;
    }
}

void CDialogStreamSelection::notify(int kind, int oldIndex, int newIndex)
{
    if (m_pHost)
        m_pHost->OnStreamsChanged(kind, oldIndex, newIndex);
}

// Sets one edit check. Calls by the user respect locked entries and clear the streams that can't
// be kept beside this one; calls by the program skip both, which lets RestoreSaved check several
// streams in turn.
void CDialogStreamSelection::SetEditCheck(int entry, int value, bool byUser)
{
    if (!validEntry(entry))
        return;
    StreamMenuItem &target = m_item.entries[static_cast<std::size_t>(entry)];
    if (byUser) {
        if (target.locked) {
            // Redraws so that the clicked box shows the stored state again.
            RefreshRows();
            return;
        }
        // In modes 1 to 3 one click leaves a single edited stream across all kinds. Otherwise the
        // clearing stays within the clicked kind, and is skipped if that kind may keep several.
        const bool singleChoice = m_outputStreamMode >= 1 && m_outputStreamMode <= 3;
        for (StreamMenuItem &e : m_item.entries)
            if (singleChoice || (e.kind == target.kind && !severalEditable(target.kind)))
                e.edit = 0;
    }
    // At least one stream always stays checked for editing.
    if (value == 0 && !anyEdited(entry)) {
        // The clearing above has already run, so in a single-choice mode unchecking the box ends
        // here with the same stream checked. This return also leaves the kind unmarked as changed
        // by the user.
        target.edit = 1;
        RefreshRows();
        return;
    }
    target.edit = value != 0 ? 1 : 0;
    // From now on TogglePreviewCheck leaves this kind's edit checks alone. The kind is used as an
    // array index and has to be 0, 1 or 2.
    if (byUser)
        m_userChangedEdits[static_cast<std::size_t>(target.kind)] = true;
    RefreshRows();
}

void CDialogStreamSelection::TogglePreviewCheck(int entry, bool byUser)
{
    if (!validEntry(entry))
        return;
    StreamMenuItem &target = m_item.entries[static_cast<std::size_t>(entry)];
    if (byUser && target.locked) {
        RefreshRows();
        return;
    }
    const int kind = target.kind;
    // Taken before any check changes, since the host is told the old index together with the new
    // one.
    const int oldIndex = GetPreviewStreamIndex(kind);

    if (m_item.twoCameraVideo && byUser && kind == 0) {
        // Both cameras play together: either box switches both.
        if (!m_item.previewPreset) {
            // The clicked box decides for both cameras, so the two can't drift apart. A preset
            // preview stays fixed, and the redraw below restores the clicked box.
            const int state = target.preview ? 0 : 1;
            for (StreamMenuItem &e : m_item.entries)
                if (e.kind == 0)
                    e.preview = state;
        }
        RefreshRows();
        // The pair is reported as one stream: index 0 while it plays, -1 while it is off.
        const int newIndex = GetPreviewStreamIndex(0) >= 0 ? 0 : -1;
        if (newIndex != oldIndex)
            notify(0, oldIndex, newIndex);
        return;
    }

    int state = target.preview ? 0 : 1;
    // The test covers all kinds: video can be switched off while an audio stream is still
    // previewed, but the very last preview can't.
    if (state == 0 && !anyPreviewed(entry))
        state = 1; // the last previewed stream stays
    // A kind with all its streams edited is left out of the following. With two audio streams both
    // kept, previewing the second would otherwise drop the first from the output.
    bool allEdited = true;
    for (const StreamMenuItem &e : m_item.entries)
        if (e.kind == kind && !e.edit)
            allEdited = false;
    // Until the user touches a kind's edit boxes, its edit choice follows the preview.
    const bool editFollows = byUser && !m_userChangedEdits[static_cast<std::size_t>(kind)] && !allEdited;
    // The preview is stored first, and the edit check copies it if it follows.
    target.preview = state;
    if (editFollows)
        target.edit = state;
    // A kind has at most one previewed stream, so its others are cleared. With streams A and B and
    // the edit choice following, switching from A to B moves both checks to B.
    for (int i = 0; i < GetEntryCount(); ++i) {
        StreamMenuItem &e = m_item.entries[static_cast<std::size_t>(i)];
        if (i == entry || e.kind != kind)
            continue;
        e.preview = 0;
        if (editFollows)
            e.edit = 0;
    }
    if (byUser) {
        const int newIndex = GetPreviewStreamIndex(kind);
        // A click that changed nothing, such as one on the last previewed stream, isn't reported.
        if (newIndex != oldIndex)
            notify(kind, oldIndex, newIndex);
    }
    RefreshRows();
}

// Checks the first stream of each kind in the program and clears the rest, including all streams
// of other programs. A program with one video and two audio streams ends up with 1, 1, 0.
void CDialogStreamSelection::SetProgramEdit(int program, int value, bool byUser)
{
    std::array<bool, 3> seen{};
    for (StreamMenuItem &e : m_item.entries) {
        if (e.program != program) {
            e.edit = 0;
            continue;
        }
        // The clamp keeps an unexpected kind from indexing outside the array.
        bool &first = seen[static_cast<std::size_t>(std::clamp(e.kind, 0, 2))];
        e.edit = first ? 0 : (value != 0 ? 1 : 0);
        first = true;
    }
    if (byUser) {
        // The mode numbers don't follow the kinds: mode 2 keeps video, 1 audio and 3 subtitles.
        // Any other mode keeps all three.
        const int keptKind = m_outputStreamMode == 2   ? 0
                             : m_outputStreamMode == 1 ? 1
                             : m_outputStreamMode == 3 ? 2
                                                       : -1;
        if (keptKind >= 0)
            for (StreamMenuItem &e : m_item.entries)
                if (e.program == program && e.kind != keptKind)
                    e.edit = 0;
    }
    RefreshRows();
}

void CDialogStreamSelection::SetProgramPreview(int program, int value, bool byUser)
{
    // Remembers the state before the change, so that the end of the method can tell which kinds
    // moved.
    const PreviewStreamIndexes before = GetPreviewStreamIndexes();
    std::array<bool, 3> seen{};
    for (StreamMenuItem &e : m_item.entries) {
        if (e.program != program) {
            e.preview = 0;
            continue;
        }
        bool &first = seen[static_cast<std::size_t>(std::clamp(e.kind, 0, 2))];
        e.preview = first ? 0 : (value != 0 ? 1 : 0);
        first = true;
    }
    // One touched kind is enough to stop the edit choice from following here, whereas
    // TogglePreviewCheck looks at its own kind alone.
    const bool userTouchedEdits =
        std::any_of(m_userChangedEdits.begin(), m_userChangedEdits.end(), [](bool b) { return b; });
    // Passed as a change by the program, so the output mode doesn't narrow the edit choice to one
    // kind.
    if (byUser && !userTouchedEdits)
        SetProgramEdit(program, value, false);
    RefreshRows();
    if (byUser) {
        // The host is called after all checks are final, once for each kind that changed, and so
        // can't see a half-switched program.
        const PreviewStreamIndexes after = GetPreviewStreamIndexes();
        for (int kind = 0; kind < 3; ++kind)
            if (after[static_cast<std::size_t>(kind)] != before[static_cast<std::size_t>(kind)])
                notify(kind, before[static_cast<std::size_t>(kind)], after[static_cast<std::size_t>(kind)]);
    }
}

// Streams of the kind that are already edited stay as they are; the first one is checked just when
// none is. With audio streams 2 and 3 edited, choosing audio keeps both and clears the other
// kinds.
void CDialogStreamSelection::EditOnlyKind(int kind)
{
    bool any = false;
    for (StreamMenuItem &e : m_item.entries) {
        if (e.kind != kind)
            e.edit = 0;
        else if (e.edit)
            any = true;
    }
    const int first = entryOf(kind, 0);
    if (!any && first >= 0)
        m_item.entries[static_cast<std::size_t>(first)].edit = 1;
    RefreshRows();
}

std::vector<int> CDialogStreamSelection::EditOnlyMenuCommands() const
{
    const std::array<int, 3> commands{kCmdEditVideoOnly, kCmdEditAudioOnly, kCmdEditSubtitlesOnly};
    std::vector<int> items;
    for (int kind = 0; kind < 3; ++kind)
        if (GetStreamCount(kind) > 0)
            items.push_back(commands[static_cast<std::size_t>(kind)]);
    // With one kind present there is nothing to choose between, and the empty list keeps
    // ShowEditOnlyMenu from opening a menu.
    if (items.size() < 2)
        items.clear();
    return items;
}

void CDialogStreamSelection::ShowEditOnlyMenu(QPoint screenPos)
{
    const std::vector<int> commands = EditOnlyMenuCommands();
    if (commands.empty())
        return;
    Menu menu;
    for (int id : commands) {
        const QString text =
            id == kCmdEditVideoOnly   ? look::Text("spl_stream_selection_edit_onlyvideo", "Edit video only")
            : id == kCmdEditAudioOnly ? look::Text("spl_stream_selection_edit_onlyaudio", "Edit audio only")
                                      : look::Text("spl_stream_selection_edit_onlytext", "Edit subtitles only");
        menu.AppendMenu(MF_STRING, static_cast<UINT>(id), text);
    }
    const UINT chosen = TrackPopupMenu(menu, screenPos, GetSafeHwnd(), true);
    // The choice is sent as a command, so WindowProc handles it the same way as one from any other
    // sender. Zero means that the menu was dismissed.
    if (chosen != 0)
        SendMessage(WM_COMMAND, chosen, 0);
}

// Adds the saved checks to those already set, so a caller that wants exactly the saved choice
// clears the edit checks first. Indexes without a matching entry are passed over.
void CDialogStreamSelection::RestoreSaved(int key)
{
    const auto it = m_savedEdits.find(key);
    if (it == m_savedEdits.end())
        return;
    for (int kind = 0; kind < 3; ++kind)
        for (int index : it->second[static_cast<std::size_t>(kind)]) {
            const int entry = entryOf(kind, index);
            if (entry >= 0)
                SetEditCheck(entry, 1, false);
        }
}

std::array<std::vector<int>, 3> CDialogStreamSelection::presentEdits() const
{
    std::array<std::vector<int>, 3> present;
    for (int i = 0; i < GetEntryCount(); ++i) {
        const StreamMenuItem &e = m_item.entries[static_cast<std::size_t>(i)];
        // Stores positions within the kind, the form that RestoreSaved looks up again through
        // entryOf.
        if (e.edit && e.kind >= 0 && e.kind < 3)
            present[static_cast<std::size_t>(e.kind)].push_back(indexInKind(i));
    }
    return present;
}

void CDialogStreamSelection::SetItemId(int key)
{
    // Files the present choice under the key that is being left, unless that key already has one.
    // The checks themselves don't change.
    if (key != m_currentKey && m_hasData && m_savedEdits.find(m_currentKey) == m_savedEdits.end())
        m_savedEdits[m_currentKey] = presentEdits();
    m_currentKey = key;
}

// Saves the edit choice of the current item and brings up that of another, limited to what its
// output format can hold. The order matters: save, switch key, clear the checks, then restore or
// choose defaults.
void CDialogStreamSelection::ShowStreamsOfItem(int key, const StreamOutputFormat &format, bool force)
{
    const std::array<std::vector<int>, 3> present = presentEdits();
    // Done before the early return, so calling with the current key still records the latest
    // choice. A forced call with that key then restores exactly what was saved here.
    m_savedEdits[m_currentKey] = present;
    if (key == m_currentKey && !force)
        return;
    m_currentKey = key;
    m_outputStreamMode = format.mode;
    // A kind that the format doesn't mention counts as having no usable stream.
    const auto usable = [&format](int kind) {
        const auto it = format.usable.find(kind);
        return it == format.usable.end() ? std::vector<std::int32_t>() : it->second;
    };
    const auto saved = m_savedEdits.find(key);
    if (format.mode >= 1 && format.mode <= 3) {
        // The same numbering as in SetProgramEdit: 2 for video, 1 for audio, 3 for subtitles.
        const int kind = format.mode == 2 ? 0 : format.mode == 1 ? 1 : 2;
        const std::vector<std::int32_t> allowed = usable(kind);
        for (int i = 0; i < GetEntryCount(); ++i) {
            StreamMenuItem &e = m_item.entries[static_cast<std::size_t>(i)];
            // Boxes of other kinds and of streams not in the list are disabled. If the list holds
            // just index 1, the second stream of the kind is the one that can be checked.
            e.editEnabled =
                e.kind == kind && std::find(allowed.begin(), allowed.end(), indexInKind(i)) != allowed.end();
            e.edit = 0;
        }
        if (saved != m_savedEdits.end() && !saved->second[static_cast<std::size_t>(kind)].empty()) {
            RestoreSaved(key);
        } else if (!allowed.empty()) {
            // Without a saved choice for this kind the first usable stream is taken.
            const int entry = entryOf(kind, allowed.front());
            if (entry >= 0)
                SetEditCheck(entry, 1, false);
        }
    } else {
        // Cleared first, because both ways below only add checks and would leave those of the
        // previous item standing.
        for (StreamMenuItem &e : m_item.entries)
            e.edit = 0;
        if (saved == m_savedEdits.end()) {
            bool any = false;
            for (int kind = 0; kind < 3; ++kind) {
                const std::vector<std::int32_t> allowed = usable(kind);
                // Takes one stream for each kind, the first the format lists. A list of 2, 3 for
                // audio checks the third audio stream.
                const int entry = allowed.empty() ? -1 : entryOf(kind, allowed.front());
                if (entry >= 0) {
                    SetEditCheck(entry, 1, false);
                    any = true;
                }
            }
            // A format that names no stream keeps the choices as they were: a cut always keeps one.
            if (!any) {
                // The choice made for the previous item is stored under the new key so that
                // RestoreSaved can bring back the checks just cleared.
                m_savedEdits[key] = present;
                RestoreSaved(key);
            }
        } else {
            RestoreSaved(key);
        }
        // These formats don't limit the choice, so boxes disabled by an earlier single-kind format
        // are opened again.
        for (StreamMenuItem &e : m_item.entries)
            e.editEnabled = 1;
    }
    RefreshRows();
}

// Switches whether the preview boxes can be used; no check changes.
void CDialogStreamSelection::SetAllStreamsSelected(bool enable)
{
    for (StreamMenuItem &e : m_item.entries)
        e.previewEnabled = enable ? 1 : 0;
    // Remembered as well as applied, since the Programs list may be built later and takes the
    // setting from here in OnInitDialog.
    m_programPreviewEnabled = enable;
    if (m_programs)
        m_programs->EnableProgramPreviewChecks(enable);
    RefreshRows();
}

// Sets the checks for the first showing. Checks preset by the caller are respected for preview and
// editing separately.
void CDialogStreamSelection::ApplyDefaultChecks()
{
    if (HasSeveralPrograms()) {
        m_selectedTab = 1;
        // The program of the first entry is the default, and one whole program is chosen instead
        // of streams from several.
        const int program = m_item.entries.empty() ? -1 : m_item.entries.front().program;
        const PreviewStreamIndexes previews = GetPreviewStreamIndexes();
        const bool nonePreviewed = std::all_of(previews.begin(), previews.end(), [](int v) { return v < 0; });
        if (nonePreviewed && !m_item.previewPreset)
            SetProgramPreview(program, 1, false);
        if (!m_item.editPreset)
            SetProgramEdit(program, 1, false);
        return;
    }
    m_selectedTab = 0;
    for (int kind = 0; kind < 3; ++kind) {
        if (kind == 0 && m_item.twoCameraVideo) {
            // Two cameras are treated as a pair, so both get the checks, not just the first video.
            for (StreamMenuItem &e : m_item.entries) {
                if (e.kind != 0)
                    continue;
                if (!m_item.previewPreset)
                    e.preview = 1;
                if (!m_item.editPreset)
                    e.edit = 1;
            }
            continue;
        }
        int first = -1;
        // Finds the first stream that isn't locked; a kind with nothing but locked streams gets no
        // default.
        for (int i = 0; i < GetEntryCount() && first < 0; ++i) {
            const StreamMenuItem &e = m_item.entries[static_cast<std::size_t>(i)];
            if (e.kind == kind && !e.locked)
                first = i;
        }
        if (first < 0)
            continue;
        // A preview that came with the item is kept even when it isn't the first stream.
        if (GetPreviewStreamIndex(kind) < 0 && !m_item.previewPreset)
            m_item.entries[static_cast<std::size_t>(first)].preview = 1;
        if (m_item.editPreset)
            continue;
        // Such a source starts with all its unlocked audio and subtitle streams edited; other
        // sources, and video in general, start with the first one.
        if (kind != 0 && keepsSeveralStreams(m_item.fileType)) {
            for (StreamMenuItem &e : m_item.entries)
                if (e.kind == kind && !e.locked)
                    e.edit = 1;
        } else {
            m_item.entries[static_cast<std::size_t>(first)].edit = 1;
        }
    }
}

// ---- the window ----

bool CDialogStreamSelection::OnInitDialog()
{
    Dialog::OnInitDialog();
    // A dialog built once and shown modally again keeps its controls and its checks.
    if (m_built)
        return true;
    m_built = true;
    // m_defaultsApplied outlives the window while m_built is reset with it. A rebuilt window
    // therefore shows the user's checks and not the defaults again.
    const bool firstBuild = !m_defaultsApplied;
    m_defaultsApplied = true;
    QWidget *w = GetWidget();
    w->resize(kDialogSize);
    w->setMinimumSize(220, 150);

    const LOGFONTW dialogFont = look::Font(QStringLiteral("Verdana"), -11);
    m_title = look::MakeLabel(
        w, 0, look::Font(QStringLiteral("Arial"), -13, FW_BOLD), dialogs::ViewTextColor(0),
        QRect(2, 26, w->width() - 4, 20),
        look::Text("spl_stream_selection_please_select", "Please select streams for preview & trimming..."), true);
    m_title->SetBkColor(kBackground, true);

    m_ok = look::MakeButton(w, IDOK, 579, dialogFont, look::Text("spl_ok", "OK"));

    m_tabs = new controls::CSkinMapTab(w);
    LOGFONTW tabFont = look::Font(QStringLiteral("Tahoma"), -12);
    m_tabs->SetTabFont(tabFont);
    m_tabs->SetTextMargin(12);
    m_tabs->SetBkColor(kBackground);
    m_tabs->SetFrameColor(kListFrame);
    m_tabs->SetTabTextColors(look::kCaptionColor, look::kCaptionColor, look::kCaptionColor,
                             look::kDisabledCaptionColor);
    m_tabs->SetCommandId(kTabStrip);
    m_tabs->Create(QRect(4, 71, 160, 30), kTabStrip);
    m_tabs->AddTab(522, look::Text("spl_stream_selection_tracks", "Tracks"), 0, 0);
    const int tabHeight = m_tabs->GetTabHeight();
    if (HasSeveralPrograms())
        m_tabs->AddTab(522, look::Text("spl_stream_selection_programs", "Programs"), 0, tabHeight);

    m_tracks = new CStreamSelectionContentsWnd(*this, w, kTracksList);
    m_tracks->SetLook(1, kListFrame, kBackground);
    m_tracks->Fill(CStreamSelectionContentsWnd::kTracks);
    // The Programs list exists for sources with at least two programs, so m_programs has to be
    // tested for null elsewhere.
    if (HasSeveralPrograms()) {
        m_programs = new CStreamSelectionContentsWnd(*this, w, kProgramsList);
        m_programs->SetLook(1, kListFrame, kBackground);
        m_programs->Fill(CStreamSelectionContentsWnd::kPrograms);
        m_programs->EnableProgramPreviewChecks(m_programPreviewEnabled);
    }

    if (firstBuild)
        ApplyDefaultChecks();
    else
        m_selectedTab = std::min(m_selectedTab, m_programs ? 1 : 0);
    // Widens what the user may check later through severalEditable. The defaults above ask for the
    // file type themselves and don't depend on it.
    m_item.severalAudiosEditable = keepsSeveralStreams(m_item.fileType);
    m_item.severalSubtitlesEditable = m_item.severalAudiosEditable;
    // Comes after both lists exist, since it decides which one is visible and falls back to Tracks
    // without a Programs list.
    SelectTab(m_selectedTab);
    if (GetStreamCount(0) > 0)
        StartThumbnails();
    RecalcLayout();
    return true;
}

void CDialogStreamSelection::SetOwnerWindow(QWidget *owner)
{
    QWidget *w = GetWidget();
    // The flags are passed on because setParent without them would turn the dialog into a plain
    // child widget.
    if (w && owner && w->parentWidget() != owner)
        w->setParent(owner, w->windowFlags());
}

void CDialogStreamSelection::SetTitle(const QString &title)
{
    SetWindowText(title);
    if (m_title)
        m_title->SetText(title);
}

int CDialogStreamSelection::GetCurrentTab() const
{
    return m_selectedTab;
}

void CDialogStreamSelection::SelectTab(int tab)
{
    m_selectedTab = (tab == 1 && m_programs) ? 1 : 0;
    if (m_tabs)
        m_tabs->SetCurSel(m_selectedTab);
    OnTabChanged();
}

void CDialogStreamSelection::OnTabChanged()
{
    // The tab strip has the last word, unless it doesn't exist or has no selection; then the
    // stored tab stays.
    if (m_tabs && m_tabs->GetCurSel() >= 0)
        m_selectedTab = m_tabs->GetCurSel();
    RefreshRows();
    const bool programs = m_selectedTab == 1 && m_programs;
    if (m_tracks)
        m_tracks->setVisible(!programs);
    if (m_programs)
        m_programs->setVisible(programs);
}

void CDialogStreamSelection::RefreshRows()
{
    if (m_tracks)
        m_tracks->RefreshRows();
    if (m_programs)
        m_programs->RefreshRows();
}

void CDialogStreamSelection::RecalcLayout()
{
    QWidget *w = GetWidget();
    // Size messages may come before the controls are built, which is also why each control is
    // tested below.
    if (!w || !m_built)
        return;
    const int width = w->width();
    const int height = w->height();
    if (m_title)
        m_title->setGeometry(2, 26, width - 4, 20);
    if (m_tabs)
        m_tabs->setGeometry(4, 71, 160, std::max(0, height - 125));
    // In a window of 463 by 383 the list is 293 by 258 and ends at 329, just above the button band
    // that starts at 331. The lower bound of zero keeps a small window from giving a negative
    // size.
    const QRect list(166, 71, std::max(0, width - 170), std::max(0, height - 125));
    if (m_tracks)
        m_tracks->setGeometry(list);
    if (m_programs)
        m_programs->setGeometry(list);
    if (m_ok)
        m_ok->move(width / 2 - m_ok->width() / 2, height - 10 - m_ok->height());
    w->update();
}

void CDialogStreamSelection::OnPaint(QPainter &painter)
{
    const QRect client = GetClientRect();
    const int width = client.width();
    const int height = client.height();
    painter.save();
    painter.fillRect(client, ColorFromRef(kBackground));
    QPen pen(ColorFromRef(look::kFrameColor), 2);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // A pen 2 wide is centred on its path, so starting at 1 makes it fill exactly the outermost
    // two pixels. The mitred join keeps the corners square.
    painter.drawRect(QRectF(1, 1, width - 2, height - 2));
    // Inset by the width of the frame, so that the band doesn't paint over it.
    painter.fillRect(QRect(2, height - 52, width - 4, 50), ColorFromRef(look::kBandColor));
    painter.restore();
}

void CDialogStreamSelection::OnOK()
{
    // The checks were written to m_item as they were made, so there is nothing to collect on
    // closing.
    EndDialog(IDOK);
}

LRESULT CDialogStreamSelection::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case kTabStrip:
            OnTabChanged();
            return 0;
        case kCmdEditVideoOnly:
            EditOnlyKind(0);
            return 0;
        case kCmdEditAudioOnly:
            EditOnlyKind(1);
            return 0;
        case kCmdEditSubtitlesOnly:
            EditOnlyKind(2);
            return 0;
        default:
            break;
        }
        break;
    case WM_SIZE:
        RecalcLayout();
        break;
    case WM_DESTROY:
        // The children went with the window; a later showing builds them again over the same checks.
        m_built = false;
        // Cleared so that RefreshRows, OnThumbnail and the destructor don't touch deleted
        // controls. The worker goes on, and its pictures are kept in the entries.
        m_title = nullptr;
        m_ok = nullptr;
        m_tabs = nullptr;
        m_tracks = nullptr;
        m_programs = nullptr;
        break;
    default:
        break;
    }
    return CDialogMovingParent::WindowProc(message, wParam, lParam);
}

// ---- thumbnails ----

void CDialogStreamSelection::StartThumbnails()
{
    // The worker object stays after its thread has finished, so a rebuilt window doesn't make the
    // pictures again.
    if (!m_thumbnailsEnabled || m_worker)
        return;
    ThumbnailWorker::Job job;
    job.moduleFolder = m_thumbnailModuleFolder;
    job.profile = m_profile;
    job.path = m_item.path;
    job.indexPath = m_item.indexPath;
    job.fileType = m_item.fileType;
    // The picture is taken a tenth of the way in: a duration of 600 gives position 60.
    job.position = static_cast<std::int64_t>(static_cast<double>(m_item.duration) * 0.1);
    job.videoCount = GetStreamCount(0);
    // The callback may hold this dialog's pointer because StopThumbnails cuts it off before the
    // dialog goes.
    m_worker = std::make_unique<ThumbnailWorker>(
        job, [this](int ordinal, const QImage &picture) { OnThumbnail(ordinal, picture); });
}

void CDialogStreamSelection::StopThumbnails()
{
    if (m_worker)
        m_worker->Stop(kThumbnailStopWaitMs);
    // The worker's destructor calls Stop again, which returns at once.
    m_worker.reset();
}

bool CDialogStreamSelection::IsThumbnailWorkerRunning() const
{
    return m_worker && m_worker->IsRunning();
}

void CDialogStreamSelection::OnThumbnail(int videoOrdinal, const QImage &picture)
{
    const int entry = entryOf(0, videoOrdinal);
    if (entry < 0)
        return;
    // Stored in the entry and not in a list, so a picture that arrives while no window exists can
    // still be shown later.
    m_item.entries[static_cast<std::size_t>(entry)].thumbnail = picture;
    if (m_tracks)
        m_tracks->RefreshThumbnails();
    if (m_programs)
        m_programs->RefreshThumbnails();
}
