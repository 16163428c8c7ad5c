/*
 * Shows batch tasks as rows of text cells and turns clicks, keys and menu picks into
 * WM_TASKLISTCTRL_CMD messages for the parent window. RowTexts renders a task's timeline to
 * strings and SetTaskRow stores them; beside the texts a row keeps just a task type, so changes to
 * a task are requested from the parent, not made here. WindowProc routes input to OnKey,
 * OnLeftClick and OnContextMenu, which share the clicked cell with cell editing and copying. A
 * cell edit runs from BeginCellEdit to EndCellEdit, which posts the chosen entry.
 */
#include "tasks/CTaskListCtrl.h"

#include "tasks/CSkinComboBoxTaskList.h"
#include "tasks/TaskListIds.h"

#include "controls/CommonMenu.h"
#include "controls/MenuIcons.h"
#include "core/FileNameUtils.h"
#include "core/InterfaceLanguage.h"
#include "core/RegisteredMessages.h"
#include "core/TimeCodeText.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Menu.h"
#include "timeline/TimelineCodes.h"

#include <QStringList>

#include <algorithm>
#include <iterator>

namespace tasks {

using platform::ui::Menu;
using platform::ui::MenuResources;
using platform::ui::VK_DELETE;
using platform::ui::VK_DOWN;
using platform::ui::VK_END;
using platform::ui::VK_HOME;
using platform::ui::VK_NEXT;
using platform::ui::VK_PRIOR;
using platform::ui::VK_RETURN;
using platform::ui::VK_UP;

namespace {

struct TaskColumnInfo
{
    const char *key;
    const char *title;
    int width;
};
// Indexed by the column:: values, so the order here must match them, or headings and widths land
// on the wrong cells. An entry left out would still compile and leave a null key at the end.
constexpr TaskColumnInfo kTaskColumns[column::Count] = {
    {"spl_tl_num", "Task #", 50},
    {"spl_tl_task_type", "Type", 50},
    {"spl_tl_source_file", "Source file", 200},
    {"spl_tl_interval", "Interval(s)", 150},
    {"spl_tl_dest_file", "Dest file", 200},
    {"spl_tl_fragments_count", "Fragments count", 90},
    {"spl_tl_full_time", "Full time", 75},
    {"spl_tl_audio_stream", "Audio stream", 75},
    {"spl_tl_video_stream", "Video stream", 75},
    {"spl_tl_obey_sampeles_times", "Obey samples times", 110},
    {"spl_tl_full_parsing", "Full parsing", 70},
    {"spl_tl_accuracy", "Accuracy", 75},
};

struct GridMenuKey
{
    UINT id;
    const char *key;
};
// Entries are found by command id, so their order is free. A command added to FillTaskListMenu
// needs an entry here too, or its label stays as it is when the language changes.
constexpr GridMenuKey kGridMenuKeys[] = {
    {cmd::GridSaveAs, "spl_save_task_list_as"},
    {cmd::GridLoad, "spl_load_task_list"},
    {cmd::GridDelete, "spl_delete_selected_tasks"},
    {cmd::GridChangeFileName, "spl_change_file_name"},
    {cmd::GridStartAll, "spl_start_batch_processing"},
    {cmd::GridCopyFileName, "spl_copy_to_clipboard"},
    {cmd::GridSelectAll, "spl_select_all"},
    {cmd::GridChangeOutFolder, "spl_change_selected_tasks_out_folder"},
    {cmd::GridEditTask, "spl_edit_task_with_clipwright"},
    {cmd::GridStartSelected, "spl_start_batch_processing_for_selected"},
    {cmd::GridDisableAudio, "spl_audio_selected_tasks"},
    {cmd::GridDisableVideo, "spl_video_selected_tasks"},
};

// The position of the grid's menu in the shared menu resource.
constexpr int kTaskListSubMenu = 2;

// Fills the shared resource's placeholder for the grid's menu.
void FillTaskListMenu(Menu &popup)
{
    // The placeholder's own items go first, so the menu holds just what is appended below.
    popup.RemoveAll();
    // The part after the tab is the shortcut hint. RetranslateColumns splits at the tab and
    // translates only what stands before it, so a new item with a shortcut must keep this form.
    popup.AppendMenu(MF_STRING, cmd::GridEditTask, QStringLiteral("Edit Task with Clipwright\tEnter"));
    popup.AppendMenu(MF_SEPARATOR);
    popup.AppendMenu(MF_STRING, cmd::GridLoad, QStringLiteral("Load Task List...\tCtrl + O"));
    popup.AppendMenu(MF_STRING, cmd::GridSaveAs, QStringLiteral("Save Task List As...\tCtrl + S"));
    popup.AppendMenu(MF_SEPARATOR);
    popup.AppendMenu(MF_STRING, cmd::GridSelectAll, QStringLiteral("Select All\tCtrl + A"));
    popup.AppendMenu(MF_STRING, cmd::GridDelete, QStringLiteral("Delete Selected Task(s)\tDel"));
    popup.AppendMenu(MF_STRING, cmd::GridChangeOutFolder, QStringLiteral("Change Selected Task(s) Out Folder"));
    popup.AppendMenu(MF_STRING, cmd::GridDisableAudio, QStringLiteral("Disable Audio on Selected Task(s)"));
    popup.AppendMenu(MF_STRING, cmd::GridDisableVideo, QStringLiteral("Disable Video on Selected Task(s)"));
    popup.AppendMenu(MF_SEPARATOR);
    popup.AppendMenu(MF_STRING, cmd::GridStartAll, QStringLiteral("Start Batch Processing\tCtrl + T"));
    popup.AppendMenu(MF_STRING, cmd::GridStartSelected,
                     QStringLiteral("Start Batch Processing For Selected Task(s)\tShift + T"));
}

QString GridText(const char *key, const char *text)
{
    return GetLocalizedString(key, text);
}

// A clip's start or stop: "begin"/"end" for a position, else a time code.
QString TaskClipTimeText(const KVN_TimeLineClip &clip, std::int64_t value)
{
    // For a position clip the value is a marker, not a time, and must not reach FormatTimeCode. A
    // value that is neither marker gives an empty text.
    if (clip.timeFormat == timeline::TimeUnit::Position) {
        if (value == timeline::Position::Begin)
            return GridText("spl_tl_begin", "begin");
        if (value == timeline::Position::End)
            return GridText("spl_tl_end", "end");
        return QString();
    }
    return FormatTimeCode(value);
}

// A stream column: "NONE" for 0 or the disabling flag, "ALL" for -1, -2 the first clip's choice.
QString TaskStreamText(const KVN_TimeLineTrack &track, std::int32_t stream, std::uint32_t disabledFlag, bool audio)
{
    // The flag is tested before the stream number, so a disabled stream reads NONE even when a
    // number such as 1 is set.
    if (stream == 0 || (track.flags & disabledFlag) != 0)
        return GridText("spl_tl_none", "NONE");
    if (stream == -1)
        return GridText("spl_tl_all", "ALL");
    // With no clips there is no choice to look up, and the raw number is shown by the last line.
    if (stream == timeline::kStreamNotSet && !track.clips.empty())
        return QString::number(audio ? track.clips.front().audio : track.clips.front().video);
    return QString::number(stream);
}

} // namespace

CTaskListCtrl::CTaskListCtrl(QWidget *parent) : controls::CMultilineList(parent)
{
    SetDlgCtrlID(kTaskGridId);
    m_inPlace = new CSkinComboBoxTaskList(this);
    controls::RegisterCommonMenu();
    m_menu = MenuResources::LoadMenu(controls::IDR_COMMON_MENU);
    if (m_menu && m_menu->GetSubMenu(kTaskListSubMenu)) {
        m_menu->SetMenuItemText(kTaskListSubMenu, MF_BYPOSITION, QStringLiteral("Task List Menu"));
        // The items are appended before ApplyMenuIcons runs, so that it works on the filled menu.
        FillTaskListMenu(*m_menu->GetSubMenu(kTaskListSubMenu));
        controls::ApplyMenuIcons(*m_menu);
    } else {
        // Without the expected submenu the whole menu is dropped, and a right click then does
        // nothing.
        m_menu.reset();
    }
}

CTaskListCtrl::~CTaskListCtrl() = default;

// Null when the constructor dropped the menu; OnContextMenu and RetranslateColumns both check for
// that.
Menu *CTaskListCtrl::GetContextMenu() const
{
    return m_menu ? m_menu->GetSubMenu(kTaskListSubMenu) : nullptr;
}

void CTaskListCtrl::InitColumns()
{
    // The columns are created before the loop sets their headings and widths. The row count of 0
    // leaves the grid empty.
    SetSize(column::Count, 0);
    for (int c = 0; c < column::Count; ++c) {
        SetColumnTitle(c, GridText(kTaskColumns[c].key, kTaskColumns[c].title));
        SetColumnWidth(c, kTaskColumns[c].width);
    }
    // The points are opposite corners and both belong to the rectangle, so it is 191 by 91. It is
    // only a start value: BeginCellEdit sets the cell's rectangle each time before showing the
    // list.
    m_inPlace->setGeometry(QRect(QPoint(10, 10), QPoint(200, 100)));
    m_inPlace->hide();
}

// Updates headings and menu labels only. Cell texts such as "Trimming" or "Yes" were translated
// when SetTaskRow wrote them and keep that language until their row is set again.
void CTaskListCtrl::RetranslateColumns()
{
    for (int c = 0; c < column::Count; ++c)
        SetColumnTitle(c, GridText(kTaskColumns[c].key, kTaskColumns[c].title));
    if (Menu *menu = GetContextMenu()) {
        for (const GridMenuKey &entry : kGridMenuKeys) {
            const QString text = menu->GetMenuString(entry.id, MF_BYCOMMAND);
            // An id without text is passed over, as the file name commands may be: OnContextMenu
            // adds them only for some cells.
            if (text.isEmpty())
                continue;
            // "Select All\tCtrl + A" splits into the label "Select All" and the shortcut "\tCtrl +
            // A". The tab stays with the shortcut, so joining the two restores the form of the
            // text.
            const int tab = text.indexOf(u'\t');
            const QString label = tab < 0 ? text : text.left(tab);
            const QString shortcut = tab < 0 ? QString() : text.mid(tab);
            menu->SetMenuItemText(entry.id, MF_BYCOMMAND,
                                  GetLocalizedString(QString::fromLatin1(entry.key), label) + shortcut);
        }
    }
    update();
}

int CTaskListCtrl::GetRowCount() const
{
    int columns = 0;
    int rows = 0;
    GetSize(columns, rows);
    return rows;
}

// The old row count is the new row's index, and the grid grows before SetTaskRow writes into it.
// The parent is told of the row as if it were selected, but the focus is not moved here. Returns
// the index.
int CTaskListCtrl::AppendTaskRow(const KVN_TimeLine &task)
{
    const int row = GetRowCount();
    SetSize(column::Count, row + 1);
    SetTaskRow(row, task);
    NotifyRowSelected(row);
    return row;
}

// Judges by the group's first task. A group without tasks, like one of a type not tested here,
// reads as trimming.
QString CTaskListCtrl::GetTaskTypeText(const KVN_TimeLineGroup &group)
{
    const std::int32_t type = group.tasks.empty() ? timeline::TaskType::Trimming : group.tasks.front().type;
    if (type == timeline::TaskType::Autosplit)
        return GridText("spl_tl_type_autosplit", "Slicing");
    if (type == timeline::TaskType::Indexation)
        return GridText("spl_tl_type_indexation", "Indexation");
    return GridText("spl_tl_type_trimming", "Trimming");
}

// Adds up the clip lengths of all the group's tracks: clips 10 to 30 and 50 to 60 give 30. One
// clip that stops before it starts makes the result an error, while an empty clip adds 0.
QString CTaskListCtrl::GetFullTimeText(const KVN_TimeLineGroup &group)
{
    std::int64_t sum = 0;
    bool unknown = false;
    for (const KVN_TimeLineTrack &track : group.tracks) {
        for (const KVN_TimeLineClip &clip : track.clips) {
            if (clip.timeFormat == timeline::TimeUnit::Position) {
                unknown = true;
                // Leaves this track only. The tracks after it are still checked, so a reversed
                // clip there gives ERROR rather than Unknown.
                break;
            }
            if (clip.stop < clip.start)
                return GridText("spl_tl_error", "ERROR");
            sum += clip.stop - clip.start;
        }
    }
    if (unknown)
        return GridText("spl_tl_unknown", "Unknown");
    return FormatTimeCode(sum);
}

// Builds the texts indexed by column. Just the first group, and of it the first track, is shown,
// except that the full time covers all tracks of that group. A task without groups gets its number
// and empty cells.
std::vector<QString> CTaskListCtrl::RowTexts(int row, const KVN_TimeLine &task)
{
    std::vector<QString> texts(column::Count);
    texts[column::Number] = QString::number(row + 1);
    if (task.groups.empty())
        return texts;
    const KVN_TimeLineGroup &group = task.groups.front();
    texts[column::Type] = GetTaskTypeText(group);
    texts[column::FullTime] = GetFullTimeText(group);
    // Stands in for a group without tracks, so the code below can read the track unchecked. It is
    // static because the reference outlives this statement, and no track is copied.
    static const KVN_TimeLineTrack kNoTrack;
    const KVN_TimeLineTrack &track = group.tracks.empty() ? kNoTrack : group.tracks.front();

    QStringList sources;
    QStringList intervals;
    // Each clip adds one line to both lists, so the nth source stands beside the nth interval in
    // the multi-line cells.
    for (const KVN_TimeLineClip &clip : track.clips) {
        sources << clip.src;
        QString line = TaskClipTimeText(clip, clip.start) + QStringLiteral(" - ") + TaskClipTimeText(clip, clip.stop);
        if (clip.flags & timeline::TrackFlag::AudioSilence)
            line += QStringLiteral(" [m]");
        intervals << line;
    }
    texts[column::Source] = sources.join(u'\n');
    texts[column::Intervals] = intervals.join(u'\n');

    // An explicit output name wins. Otherwise the name is put together: outdir "out/", outmask
    // "part" and extension "mp4" show "out/part.mp4". No separator is added, so outdir has to end
    // with one.
    if (!group.output.isEmpty()) {
        texts[column::Dest] = group.output;
    } else {
        // A set output type decides the extension; without one the first clip's source file does.
        const QString extension = group.out_type != timeline::OutType::None ? GetDefaultExtensionForType(group.out_type)
                                  : track.clips.empty()                     ? QString()
                                                                            : GetFileExtension(track.clips.front().src);
        texts[column::Dest] = group.outdir + group.outmask + u'.' + extension;
    }
    texts[column::Fragments] = QString::number(track.clipCount());
    // Each stream column passes the flag of the other stream, since VideoOnly is what switches
    // audio off and AudioOnly what switches video off.
    texts[column::Audio] = TaskStreamText(track, track.audio, timeline::TrackFlag::VideoOnly, true);
    texts[column::Video] = TaskStreamText(track, track.video, timeline::TrackFlag::AudioOnly, false);
    texts[column::ObeySamples] = (track.flags & timeline::TrackFlag::ObeySampleTimes) ? GridText("spl_tl_yes", "Yes")
                                                                                      : GridText("spl_tl_no", "No");
    // The flag has the opposite sense to the column: seeking in use means no full parsing, hence
    // "No" when it is set.
    texts[column::FullParsing] =
        (track.flags & timeline::TrackFlag::UseSeeking) ? GridText("spl_tl_no", "No") : GridText("spl_tl_yes", "Yes");
    texts[column::Accuracy] =
        track.accuracy == timeline::Accuracy::Frame ? GridText("spl_tl_frame", "Frame") : GridText("spl_tl_gop", "GOP");
    return texts;
}

// The row must exist already; AppendTaskRow grows the grid first. All cells are overwritten, so
// calling this again refreshes the row.
void CTaskListCtrl::SetTaskRow(int row, const KVN_TimeLine &task)
{
    const std::vector<QString> texts = RowTexts(row, task);
    for (int c = 0; c < column::Count; ++c)
        SetItemText(c, row, texts[static_cast<std::size_t>(c)]);
    // The row keeps its task's type for the context menu; the records stay with the batch manager.
    const bool hasType = !task.groups.empty() && !task.groups.front().tasks.empty();
    // Read back by GetCurrentTaskType. A task without a group or without tasks stores 0.
    SetItemData(row, hasType ? static_cast<std::uint32_t>(task.groups.front().tasks.front().type) : 0u);
}

// The numbers are stored as text, so the rows after the deleted one would keep their old ones.
// Deleting the second of four rows leaves 1, 3, 4, which the loop turns into 1, 2, 3.
void CTaskListCtrl::DeleteTaskRow(int row)
{
    DeleteRow(row);
    const int rows = GetRowCount();
    for (int r = 0; r < rows; ++r)
        SetItemText(column::Number, r, QString::number(r + 1));
    update();
}

void CTaskListCtrl::ClearRows()
{
    // Closes an open in-place list before the cell beneath it goes away.
    EndCellEdit();
    SetSize(column::Count, 0);
    SetFocusedRow(-1);
    // Forgetting the clicked cell makes the next click on a new row count as a first click, so it
    // does not open an edit.
    m_clickedRow = -1;
    m_clickedColumn = -1;
}

void CTaskListCtrl::NotifyRowSelected(int row)
{
    if (row >= 0 && row <= GetRowCount())
        PostParent(static_cast<WPARAM>(row), code::RowSelected);
}

// Pass null to get the count alone.
int CTaskListCtrl::GetSelectedRows(std::vector<int> *rows) const
{
    if (rows)
        *rows = GetSelection();
    return GetSelectedCount();
}

// Gives the type SetTaskRow stored, or 0 when no valid row has the focus. As a row may store 0
// too, the result does not tell whether a row is focused; OnContextMenu checks that separately.
int CTaskListCtrl::GetCurrentTaskType() const
{
    const int row = GetFocusedRow();
    if (row < 0 || row >= GetRowCount())
        return 0;
    return static_cast<int>(GetItemData(row));
}

void CTaskListCtrl::SetEditable(bool editable)
{
    // Must change before EndCellEdit runs: that method sees the grid locked and closes the list
    // without posting the pending choice.
    m_editable = editable;
    if (!editable)
        EndCellEdit();
}

// Queues the message and returns at once, so the parent acts on it after the current input has
// been handled. The command code travels in lParam and its argument in wParam.
void CTaskListCtrl::PostParent(WPARAM wParam, LPARAM code)
{
    if (platform::ui::Window *parent = GetParent())
        parent->PostMessage(WM_TASKLISTCTRL_CMD, wParam, code);
}

// Unlike PostParent this returns only after the parent has handled the message. Used where the
// parent must be up to date before the next step.
LRESULT CTaskListCtrl::SendParent(WPARAM wParam, LPARAM code)
{
    if (platform::ui::Window *parent = GetParent())
        return parent->SendMessage(WM_TASKLISTCTRL_CMD, wParam, code);
    return 0;
}

// Opens the in-place list over the clicked cell. Only the audio, video and obey-samples columns
// can be edited; elsewhere, on a locked grid or outside the rows, nothing happens.
void CTaskListCtrl::BeginCellEdit()
{
    if (!m_editable || m_clickedRow < 0 || m_clickedRow >= GetRowCount())
        return;
    QStringList entries;
    // The order is part of the message to the parent, because EndCellEdit posts the entry's index
    // and not its text: 0 is NONE, 1 is stream 1, 2 is ALL. The entries for the samples column are
    // 0 for No and 1 for Yes.
    if (m_clickedColumn == column::Audio || m_clickedColumn == column::Video)
        entries << GridText("spl_tl_none", "NONE") << QStringLiteral("1") << GridText("spl_tl_all", "ALL");
    else if (m_clickedColumn == column::ObeySamples)
        entries << GridText("spl_tl_no", "No") << GridText("spl_tl_yes", "Yes");
    else
        return;
    m_inPlace->clear();
    m_inPlace->addItems(entries);
    const QRect cell = GetCellRect(m_clickedColumn, m_clickedRow);
    // The list starts 3 pixels above the cell and otherwise takes its edges.
    m_inPlace->setGeometry(QRect(QPoint(cell.left(), cell.top() - 3), QPoint(cell.right(), cell.bottom())));
    const QString current = GetItemText(m_clickedColumn, m_clickedRow);
    // Preselects the entry that begins with the cell's text, ignoring case. A cell showing stream
    // "2" matches none and leaves -1, so closing the list without a pick posts nothing.
    int chosen = -1;
    for (int i = 0; i < entries.size(); ++i) {
        if (entries[i].startsWith(current, Qt::CaseInsensitive)) {
            chosen = i;
            break;
        }
    }
    m_inPlace->setCurrentIndex(chosen);
    // The edited cell is kept apart from the clicked one, because a right click can change the
    // clicked cell while the list is still open.
    m_editRow = m_clickedRow;
    m_editColumn = m_clickedColumn;
    m_inPlace->show();
    m_inPlace->raise();
    m_inPlace->showPopup();
}

// Closes the in-place list and posts its current entry, even when that is the one preselected.
// Does nothing if the list is hidden, so callers need not check first. The cell's text is not
// touched here.
void CTaskListCtrl::EndCellEdit()
{
    if (m_inPlace->isHidden())
        return;
    m_inPlace->hidePopup();
    m_inPlace->hide();
    const int index = m_inPlace->currentIndex();
    if (!m_editable || index < 0 || m_editRow < 0)
        return;
    // BeginCellEdit opens three columns only, so what is neither audio nor video is the samples
    // column.
    const LPARAM code = m_editColumn == column::Audio   ? code::AudioStream
                        : m_editColumn == column::Video ? code::VideoStream
                                                        : code::ObeySamples;
    // Packs both numbers into one argument, the index in the low 16 bits and the row above them:
    // index 2 in row 3 gives 2 + 65536 * 3 = 196610.
    PostParent(static_cast<WPARAM>(index) + 65536u * static_cast<WPARAM>(m_editRow), code);
}

void CTaskListCtrl::OnContextMenu(QPoint screenPos)
{
    Menu *menu = GetContextMenu();
    if (!menu)
        return;
    const int focused = GetFocusedRow();
    const int rows = GetRowCount();
    int clickedColumn = -1;
    GetFocusedCell(nullptr, &clickedColumn);
    // The cell comes from the list's focus, not from screenPos, which only places the menu.
    // CopyCellToClipboard reads it later.
    m_clickedRow = focused;
    m_clickedColumn = clickedColumn;
    const int selected = GetSelectedCount();
    const int type = GetCurrentTaskType();

    // The menu object is reused, so the two file name commands of the last call are removed first.
    // Otherwise they would pile up, or keep the wording of the other column.
    menu->DeleteMenu(cmd::GridChangeFileName, MF_BYCOMMAND);
    menu->DeleteMenu(cmd::GridCopyFileName, MF_BYCOMMAND);
    // File names are offered for exactly one selected trimming task, and only on its source or
    // destination cell.
    const bool singleTaskRow = focused >= 0 && focused < rows && selected == 1 && type == timeline::TaskType::Trimming;
    if (singleTaskRow && clickedColumn == column::Source) {
        menu->AppendMenu(MF_STRING, cmd::GridChangeFileName,
                         GridText("spl_change_source_file_name", "Change Source File Name..."));
        menu->AppendMenu(MF_STRING, cmd::GridCopyFileName,
                         GridText("spl_copy_source_file_name", "Copy Source File Name"));
    } else if (singleTaskRow && clickedColumn == column::Dest) {
        menu->AppendMenu(MF_STRING, cmd::GridChangeFileName,
                         GridText("spl_change_dest_file_name", "Change Dest File Name..."));
        menu->AppendMenu(MF_STRING, cmd::GridCopyFileName, GridText("spl_copy_dest_file_name", "Copy Dest File Name"));
    }
    const auto gray = [menu](UINT id, bool grayed) {
        menu->EnableMenuItem(id, MF_BYCOMMAND | (grayed ? MF_GRAYED : MF_ENABLED));
    };
    gray(cmd::GridEditTask, focused == -1 || rows == 0 || !m_editable);
    gray(cmd::GridStartSelected, focused == -1 || rows == 0 || !m_editable);
    gray(cmd::GridLoad, !m_editable);
    gray(cmd::GridDelete, focused == -1 || !m_editable);
    gray(cmd::GridChangeOutFolder, focused == -1 || !m_editable);
    gray(cmd::GridChangeFileName, focused == -1 || !m_editable);
    // Copying depends on the cell alone and stays available while the grid is locked.
    gray(cmd::GridCopyFileName,
         (clickedColumn != column::Source && clickedColumn != column::Dest) || focused < 0 || focused >= rows);

    // Sent rather than posted, so the parent has dealt with this row before the menu opens. With
    // several rows selected it is not told of a single one.
    if (selected <= 1)
        SendParent(static_cast<WPARAM>(focused), code::RowSelected);
    // The pick comes back as the result, with 0 for a menu closed without one. The row and column
    // handed on are those read before it opened.
    const UINT id = platform::ui::TrackPopupMenu(*menu, screenPos, GetSafeHwnd(), true);
    if (id != 0)
        OnMenuCommand(id, focused, clickedColumn);
}

// Selecting all and copying are done here; the other commands are only posted for the parent to
// carry out.
void CTaskListCtrl::OnMenuCommand(UINT id, int focused, int clickedColumn)
{
    switch (id) {
    case cmd::GridSaveAs:
        PostParent(0, code::Save);
        break;
    case cmd::GridLoad:
        PostParent(0, code::Load);
        break;
    case cmd::GridDelete:
        PostParent(0, code::Delete);
        break;
    case cmd::GridChangeFileName:
        // Tells the parent which name to change: 1 for the source file, 0 for the destination.
        PostParent(clickedColumn == column::Source ? 1 : 0, code::ChangeFileName);
        break;
    case cmd::GridStartAll:
        PostParent(0, code::Start);
        break;
    case cmd::GridStartSelected:
        // An argument of 1 limits the run to the selected tasks, where GridStartAll passes 0.
        // Shift + T in WindowProc posts the same.
        PostParent(1, code::Start);
        break;
    case cmd::GridEditTask:
        PostParent(static_cast<WPARAM>(focused), code::EditTask);
        break;
    case cmd::GridChangeOutFolder:
        PostParent(0, code::ChangeOutFolder);
        break;
    case cmd::GridDisableAudio:
        PostParent(0, code::DisableAudio);
        break;
    case cmd::GridDisableVideo:
        PostParent(0, code::DisableVideo);
        break;
    case cmd::GridSelectAll:
        SelectAll();
        break;
    case cmd::GridCopyFileName:
        CopyCellToClipboard();
        break;
    default:
        break;
    }
}

void CTaskListCtrl::CopyCellToClipboard()
{
    if (m_clickedColumn < 0)
        return;
    if (m_clickedRow >= 0 && m_clickedRow < GetRowCount() &&
        (m_clickedColumn == column::Source || m_clickedColumn == column::Dest))
        platform::ui::SetClipboardText(GetItemText(m_clickedColumn, m_clickedRow));
    // The clicked cell is used up even if nothing was copied, so the next left click on it counts
    // as a first one.
    m_clickedRow = -1;
    m_clickedColumn = -1;
}

// Returns true when the key is used up and must not reach the base list. Navigation keys return
// false: the row they lead to is worked out and posted here, and the base class then gets the key.
bool CTaskListCtrl::OnKey(UINT vk)
{
    const int focused = GetFocusedRow();
    const int last = GetRowCount() - 1;
    switch (vk) {
    case VK_RETURN:
        // Enter confirms an open in-place list; only without one does it ask the parent to edit
        // the task.
        if (!m_inPlace->isHidden())
            EndCellEdit();
        else
            PostParent(static_cast<WPARAM>(focused), code::EditTask);
        return true;
    case VK_UP:
        PostParent(static_cast<WPARAM>(std::max(focused - 1, 0)), code::RowSelected);
        return false;
    case VK_DOWN:
        // Kept within the rows: from row 4 of five, Down posts 4 again. In an empty grid last is
        // -1 and 0 is posted, so the parent cannot assume that the row exists.
        PostParent(static_cast<WPARAM>(std::min(focused + 1, std::max(last, 0))), code::RowSelected);
        return false;
    case VK_HOME:
        PostParent(0, code::RowSelected);
        return false;
    case VK_END:
        PostParent(static_cast<WPARAM>(std::max(last, 0)), code::RowSelected);
        return false;
    case VK_PRIOR:
        PostParent(static_cast<WPARAM>(std::max(focused - 1, 0)), code::RowSelected);
        return false;
    default:
        return false;
    }
}

void CTaskListCtrl::OnLeftClick()
{
    PostParent(static_cast<WPARAM>(GetFocusedRow()), code::RowSelected);
    // Finishes an edit in another cell before the clicked cell is replaced below.
    EndCellEdit();
    int row = -1;
    int columnClicked = -1;
    GetFocusedCell(&row, &columnClicked);
    // Editing starts on the second click in the same cell. A first click on the audio cell of row
    // 2 only stores it; the next one finds the same row and column and opens the list.
    const bool again = row >= 0 && columnClicked >= 0 && row == m_clickedRow && columnClicked == m_clickedColumn;
    m_clickedRow = row;
    m_clickedColumn = columnClicked;
    if (again)
        BeginCellEdit();
}

LRESULT CTaskListCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_KEYDOWN: {
        const UINT vk = static_cast<UINT>(wParam);
        if (OnKey(vk))
            return 0;
        // The base class handles the key before the parent hears of Delete or Shift + T.
        const LRESULT result = controls::CMultilineList::WindowProc(message, wParam, lParam);
        if (vk == VK_DELETE)
            SendParent(0, code::Delete);
        else if (vk == 'T' && IsShiftDown() && !IsCtrlDown())
            PostParent(1, code::Start);
        return result;
    }
    case WM_LBUTTONDOWN: {
        // The base class goes first, because OnLeftClick reads the focused cell and needs the one
        // set by this press.
        const LRESULT result = controls::CMultilineList::WindowProc(message, wParam, lParam);
        OnLeftClick();
        return result;
    }
    // The middle button opens the edit at once, without a first click. The cell is found from the
    // pointer, as the base class does not get this message; BeginCellEdit rejects a point outside
    // the rows.
    case WM_MBUTTONDOWN: {
        EndCellEdit();
        const QPoint point(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        m_clickedRow = RowFromPoint(point);
        m_clickedColumn = ColumnFromPoint(point);
        BeginCellEdit();
        return 0;
    }
    case WM_LBUTTONDBLCLK:
        PostParent(static_cast<WPARAM>(GetFocusedRow()), code::DoubleClick);
        return 0;
    case WM_MOUSEWHEEL:
    case WM_VSCROLL:
    case WM_HSCROLL:
        // The in-place list is positioned once, when the edit begins. Scrolling would leave it
        // over a different cell, so the edit is finished first.
        EndCellEdit();
        return controls::CMultilineList::WindowProc(message, wParam, lParam);
    case WM_CONTEXTMENU:
        OnContextMenu(QPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
        return 0;
    default:
        return controls::CMultilineList::WindowProc(message, wParam, lParam);
    }
}

} // namespace tasks
