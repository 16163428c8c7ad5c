/*
 * Builds the batch manager's window and turns its menu, hot keys, grid and log messages into calls
 * on the queue or requests to the owner. The window is made on demand, and OnInitDialog creates
 * the controls and copies the queue's tasks into the grid. After that WindowProc is the entry
 * point: it hands each message to a small handler, and the handlers meet in the same request
 * methods. The queue's processing state is shared by nearly all of this: during a run requests are
 * dropped and the menu keeps the state OnProcessingChanged gave it. Closing the window only hides
 * it, so its controls last for the next showing.
 */
#include "tasks/CTaskListDialog.h"

#include "tasks/CTaskListCtrl.h"
#include "tasks/TaskListIds.h"

#include "prefs/CPreferencesBatchManagerDialog.h"

#include "controls/CSkinLogView.h"
#include "controls/MenuIcons.h"
#include "core/Globals.h"
#include "core/InterfaceLanguage.h"
#include "core/RegisteredMessages.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/DragDrop.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Shell.h"

#include <QDialog>
#include <QFileInfo>
#include <QMenuBar>
#include <QStatusBar>

#include <iterator>

namespace tasks {

using platform::ui::Menu;

namespace {

const QString kBatchProduct = QString::fromUtf16(kProductName);
const QString kBatchTitle = QStringLiteral("Batch Manager");
const QString kBatchSettingsFile = QStringLiteral("config_batchManager.xml");

// Ties a menu command to the key of its translated text.
struct BatchMenuKey
{
    UINT id;
    const char *key;
};
// RetranslateMenus finds items by these ids, so a command left out of the table keeps its built-in
// English text in every language.
constexpr BatchMenuKey kBatchMenuKeys[] = {
    {cmd::LoadTaskList, "spl_load_task_list"},
    {cmd::SaveTaskList, "spl_save_task_list"},
    {cmd::SaveTaskListAs, "spl_save_task_list_as"},
    {cmd::OpenInNotepad, "spl_open_task_list_in_notepad"},
    {cmd::Hide, "spl_hide"},
    {cmd::AddTask, "spl_add_task_to_batch_queue"},
    {cmd::UpdateTask, "spl_update_task"},
    {cmd::EditTask, "spl_edit_task_with_clipwright"},
    {cmd::DeleteSelected, "spl_delete_selected_tasks"},
    {cmd::ChangeOutFolder, "spl_change_selected_tasks_out_folder"},
    {cmd::DisableAudio, "spl_audio_selected_tasks"},
    {cmd::DisableVideo, "spl_video_selected_tasks"},
    {cmd::StartAll, "spl_start_batch_processing"},
    {cmd::StartSelected, "spl_start_batch_processing_for_selected"},
    {cmd::Preferences, "spl_batch_preferences"},
    {cmd::ShowLog, "spl_show_log"},
    {cmd::WriteLogFile, "spl_write_log_file"},
    {cmd::SaveLogAs, "spl_save_log_as"},
    {cmd::ClearLog, "spl_clear_log"},
};
// Matched to the menu bar by position, so the order has to be that of the AppendPopup calls below:
// File, Edit, Log.
constexpr const char *kBatchMenuTitleKeys[] = {"spl_file", "spl_edit", "spl_batch_log"};

void RegisterBatchResources()
{
    // The resources are shared by all instances, so only the first constructor registers them.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    platform::ui::DialogTemplates::Register(kTaskListTemplate, [] {
        platform::ui::DialogTemplate t;
        t.size = QSize(640, 320);
        t.caption = kBatchTitle;
        t.popup = false;
        return t;
    });
    // Two other methods depend on this layout. OnProcessingChanged takes File and Edit as popups 0
    // and 1 and leaves File's last item alone, so Hide has to stay last there. RetranslateMenus
    // translates the text before the tab and puts the shortcut after it back unchanged.
    platform::ui::MenuResources::Register(kTaskListMenuBar, [] {
        auto file = std::make_shared<Menu>();
        file->AppendMenu(MF_STRING, cmd::LoadTaskList, QStringLiteral("Load Task List...\tCtrl + O"));
        file->AppendMenu(MF_STRING, cmd::SaveTaskList, QStringLiteral("Save Task List"));
        file->AppendMenu(MF_STRING, cmd::SaveTaskListAs, QStringLiteral("Save Task List As...\tCtrl + S"));
        file->AppendMenu(MF_SEPARATOR);
        file->AppendMenu(MF_STRING, cmd::OpenInNotepad, QStringLiteral("Open Task List in Notepad"));
        file->AppendMenu(MF_SEPARATOR);
        file->AppendMenu(MF_STRING, cmd::Hide, QStringLiteral("Hide"));
        auto edit = std::make_shared<Menu>();
        edit->AppendMenu(MF_STRING, cmd::AddTask, QStringLiteral("Add Task To Batch Queue\tA"));
        edit->AppendMenu(MF_STRING, cmd::UpdateTask, QStringLiteral("Update Task\tU"));
        edit->AppendMenu(MF_STRING, cmd::EditTask, QStringLiteral("Edit Task with Clipwright\tEnter"));
        edit->AppendMenu(MF_SEPARATOR);
        edit->AppendMenu(MF_STRING, cmd::DeleteSelected, QStringLiteral("Delete Selected Task(s)\tDel"));
        edit->AppendMenu(MF_SEPARATOR);
        edit->AppendMenu(MF_STRING, cmd::ChangeOutFolder, QStringLiteral("Change Selected Task(s) Out Folder"));
        edit->AppendMenu(MF_STRING, cmd::DisableAudio, QStringLiteral("Disable Audio on Selected Task(s)"));
        edit->AppendMenu(MF_STRING, cmd::DisableVideo, QStringLiteral("Disable Video on Selected Task(s)"));
        edit->AppendMenu(MF_STRING, cmd::StartAll, QStringLiteral("Start Batch Processing\tCtrl + T"));
        edit->AppendMenu(MF_STRING, cmd::StartSelected,
                         QStringLiteral("Start Batch Processing For Selected Task(s)\tShift + T"));
        edit->AppendMenu(MF_STRING, cmd::Preferences, QStringLiteral("Preferences"));
        auto log = std::make_shared<Menu>();
        log->AppendMenu(MF_STRING, cmd::ShowLog, QStringLiteral("Show Log"));
        log->AppendMenu(MF_STRING, cmd::WriteLogFile, QStringLiteral("Write Log File..."));
        log->AppendMenu(MF_STRING, cmd::SaveLogAs, QStringLiteral("Save Log As..."));
        log->AppendMenu(MF_SEPARATOR);
        log->AppendMenu(MF_STRING, cmd::ClearLog, QStringLiteral("Clear Log"));
        auto bar = std::make_shared<Menu>();
        bar->AppendPopup(QStringLiteral("File"), file);
        bar->AppendPopup(QStringLiteral("Edit"), edit);
        bar->AppendPopup(QStringLiteral("Log"), log);
        return bar;
    });
}

} // namespace

// The template and menu are registered after the base class is constructed but before CreateWindow
// can ask for them. The control pointers stay null until OnInitDialog, which is why most methods
// test them first.
CTaskListDialog::CTaskListDialog(ITaskListHost *host, QWidget *parent)
    : platform::ui::Dialog(kTaskListTemplate, parent), m_queue(host, this)
{
    RegisterBatchResources();
}

// Defined here and not in the header, because destroying the unique_ptr needs the full type of the
// preferences window, which the header only declares.
CTaskListDialog::~CTaskListDialog() = default;

bool CTaskListDialog::CreateWindow()
{
    // No owner: the window has its own taskbar entry and stays below no other window.
    if (!Create(kTaskListTemplate, nullptr))
        return false;
    g_Logger << u"\t\t  Create TLD Succeeded\r\n";
    return true;
}

// Callers may use this as often as they like: an existing window is kept. UpdateMenuState returns
// at once during a run, so a window made in the middle of one gets its greyed items only from the
// OnProcessingChanged call below.
bool CTaskListDialog::EnsureWindow()
{
    if (IsWindow())
        return true;
    if (!CreateWindow())
        return false;
    // A window made during a run shows it as one made before.
    if (m_queue.IsProcessing())
        OnProcessingChanged(true);
    return true;
}

bool CTaskListDialog::OnInitDialog()
{
    g_Logger << u"\t_____________CTL Create_____________\r\n";
    (void)platform::ui::Dialog::OnInitDialog();
    g_Logger << u"\tBaseClass Succeeded\r\n";
    QWidget *w = GetWidget();
    // A window of its own (its own taskbar entry), not a dialog kept above another window.
    w->setWindowFlags(Qt::Window);
    w->setWindowTitle(kBatchTitle);
    // The 8-point dialog font: the grid copies it, and its fixed column widths are made for it.
    w->setFont(platform::ui::FontFromLogFont(platform::ui::MakeLogFont(QStringLiteral("Arial"), -11)));

    // The menu comes first because UpdateMenuState, the log's check mark and the preferences
    // window all work on it later in this method.
    m_menu = platform::ui::MenuResources::LoadMenu(kTaskListMenuBar);
    controls::ApplyMenuIcons(*m_menu);
    m_menuBar = new QMenuBar(w);
    // The bar has to stay inside the window: LayoutControls places it by hand and starts the grid
    // below it.
    m_menuBar->setNativeMenuBar(false);
    m_menu->BindMenuBar(m_menuBar, GetSafeHwnd());
    m_menuBar->show();

    m_log = new controls::CSkinLogView(w);
    platform::ui::Window::SetControlIdOf(m_log, kLogPaneId);
    m_log->hide();
    // The pane's visibility, this flag and the check mark describe one state and must agree;
    // ToggleShowLog flips all three together.
    m_logShown = false;
    m_menu->CheckMenuItem(cmd::ShowLog, MF_BYCOMMAND | MF_UNCHECKED);

    m_grid = new CTaskListCtrl(w);
    m_grid->show();
    g_Logger << u"\tTLControl hwnd=" << static_cast<long long>(m_grid->GetSafeHwnd().value()) << u"\r\n";
    m_grid->InitColumns();
    // Tasks queued before the window existed passed through OnTaskAppended without a grid, so
    // their rows are made here, in queue order.
    for (int row = 0; row < m_queue.GetTaskCount(); ++row)
        m_grid->AppendTaskRow(*m_queue.GetTask(row));
    g_Logger << u"\tTLControl init Succeeded\r\n";
    UpdateMenuState();
    g_Logger << u"\tUpdateMenu Succeeded\r\n";

    m_statusBar = new QStatusBar(w);
    platform::ui::Window::SetControlIdOf(m_statusBar, kStatusBarId);
    m_statusBar->setSizeGripEnabled(false);
    m_statusBar->show();
    g_Logger << u"\tSTBarControl hwnd=" << static_cast<long long>(platform::ui::WindowHandle::of(m_statusBar).value())
             << u"\r\n";
    g_Logger << u"\tSTBarControl Succeeded\r\n";
    g_Logger << u"\tSTBarControl SetInd Succeeded\r\n";
    g_Logger << u"\tSTBar Activated\r\n";
    g_Logger << u"\tLoadToolbar Succeeded\r\n";
    g_Logger << u"\thIcon set\r\n";
    w->setMinimumSize(GetMinimumTrackSize());
    // Called only now because LayoutControls tests just the grid and the log, yet also moves the
    // menu bar and the status bar.
    LayoutControls();
    g_Logger << u"\tResizeWindow Succeeded\r\n";
    // From here on dropped files arrive as WM_DROPFILES in WindowProc.
    platform::ui::DragAcceptFiles(w, true);
    if (!m_preferences) {
        // The batch manager has no settings pages of its own: the window needs no host.
        m_preferences = std::make_unique<CPreferencesBatchManagerDialog>(nullptr, w);
        if (m_preferences->Create(CCommonPreferencesDialog::kTemplateId, w)) {
            g_Logger << u"\tOptionsDialog Created\r\n";
            g_Logger << u"\tODOwner Set\r\n";
            m_preferences->RegisterMenu(m_menu);
            g_Logger << u"\tODMenu Set\r\n";
            m_preferences->ShowWindow(false);
            m_preferences->LoadSettings(kBatchSettingsFile);
            m_preferences->SetSettingsFileName(kBatchSettingsFile);
            g_Logger << u"\tOD Loaded fromXMLF\r\n";
        } else {
            // Without this window the batch manager still works: ShowPreferences then does nothing
            // and PreTranslateMessage skips the hot keys.
            m_preferences.reset();
        }
    }
    // With no language, the name is empty and RetranslateTexts returns at once, which leaves the
    // built-in English texts.
    const InterfaceLanguage *language = GetApplicationLanguage();
    RetranslateTexts(language ? language->GetInterfaceLanguageName() : QString());
    g_Logger << u"\t_____________CTL Create END_________\r\n";
    return true;
}

// The height the menu bar takes from the top of the window, 0 before the bar exists.
int CTaskListDialog::ClientTop() const
{
    return m_menuBar ? m_menuBar->sizeHint().height() : 0;
}

// Stacks the menu bar, the grid, the log when shown and the status bar from top to bottom. cy is
// the height below the menu bar, not the whole window's. A negative cx or cy makes both come from
// the widget: a 640 by 320 window with a menu bar of 20 gives cx 640 and cy 300, and the status
// bar starts at 320 - kStatusBarHeight.
void CTaskListDialog::LayoutControls(int cx, int cy)
{
    if (!m_grid || !m_log)
        return;
    QWidget *w = GetWidget();
    const int top = ClientTop();
    if (cx < 0 || cy < 0) {
        cx = w->width();
        cy = w->height() - top;
    }
    m_menuBar->setGeometry(0, 0, cx, top);
    if (m_logShown) {
        m_log->setGeometry(0, top + cy - kStatusBarHeight - kLogPaneHeight, cx, kLogPaneHeight);
        // The grid ends exactly where the log pane begins, so both lines have to subtract the same
        // two heights.
        m_grid->setGeometry(0, top, cx, cy - kStatusBarHeight - kLogPaneHeight);
    } else {
        m_grid->setGeometry(0, top, cx, cy - kStatusBarHeight);
    }
    m_statusBar->setGeometry(0, top + cy - kStatusBarHeight, cx, kStatusBarHeight);
    m_grid->update();
}

QSize CTaskListDialog::GetMinimumTrackSize() const
{
    return QSize(kMinWidth, m_logShown ? kMinHeightWithLog : kMinHeight);
}

bool CTaskListDialog::IsLogShown() const
{
    return m_logShown;
}

// The window grows or shrinks by the height of the log pane, so the grid keeps its own height. The
// flag is flipped first because GetMinimumTrackSize and LayoutControls read it.
void CTaskListDialog::ToggleShowLog()
{
    if (!m_log)
        return;
    QWidget *w = GetWidget();
    m_logShown = !m_logShown;
    m_log->setVisible(m_logShown);
    // The smaller minimum while resizing, so that Qt does not grow the window on its own first.
    w->setMinimumSize(QSize(kMinWidth, kMinHeight));
    w->resize(w->width(), w->height() + (m_logShown ? kLogPaneHeight : -kLogPaneHeight));
    w->setMinimumSize(GetMinimumTrackSize());
    m_menu->CheckMenuItem(cmd::ShowLog, MF_BYCOMMAND | (m_logShown ? MF_CHECKED : MF_UNCHECKED));
    LayoutControls();
}

void CTaskListDialog::ToggleWriteLogFile()
{
    if (!m_log)
        return;
    // The check mark is the only record here of whether a log file is being written. It is set
    // only after StartLogFile succeeds, so a failed start leaves the item unchecked and the next
    // choice tries again.
    if (m_menu->GetMenuState(cmd::WriteLogFile, MF_BYCOMMAND) & MF_CHECKED) {
        m_menu->CheckMenuItem(cmd::WriteLogFile, MF_BYCOMMAND | MF_UNCHECKED);
        m_log->StopLogFile();
    } else if (SUCCEEDED(m_log->StartLogFile())) {
        m_menu->CheckMenuItem(cmd::WriteLogFile, MF_BYCOMMAND | MF_CHECKED);
    }
}

void CTaskListDialog::AddLogLine(const QString &text, int level)
{
    // A log line can be what first creates the window. If that fails, the line is dropped.
    if (EnsureWindow() && m_log)
        (void)m_log->AddLine(text, level);
}

void CTaskListDialog::OnFileNameChanged(const QString &name)
{
    // A list named jobs.xml gives the title Batch Manager - jobs.xml; an empty name gives the
    // title alone.
    if (IsWindow())
        SetWindowText(name.isEmpty() ? kBatchTitle : kBatchTitle + QStringLiteral(" - ") + name);
}

void CTaskListDialog::EnableItem(UINT id, bool enabled)
{
    if (m_menu)
        m_menu->EnableMenuItem(id, MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
}

bool CTaskListDialog::IsMenuItemEnabled(UINT id) const
{
    if (!m_menu)
        return false;
    // GetMenuState gives 0xFFFFFFFF for an id that no item has, and such a command counts as
    // disabled.
    const UINT state = m_menu->GetMenuState(id, MF_BYCOMMAND);
    return state != 0xFFFFFFFFu && (state & (MF_GRAYED | MF_DISABLED)) == 0;
}

// Works out afresh which commands apply from the task count, the focused row, the number of
// selected rows and whether a source is loaded, then tells the owner the same. It has to be called
// after a change to any of these. During a run it does nothing, so the greying done by
// OnProcessingChanged stays.
void CTaskListDialog::UpdateMenuState()
{
    if (m_queue.IsProcessing())
        return;
    const int n = GetTaskCount();
    const int f = m_grid ? m_grid->GetCurrentRow() : -1;
    const int s = m_grid ? m_grid->GetSelectedCount() : 0;
    const bool loaded = m_queue.IsSourceLoaded();
    // The focused row must also be below the task count, so a row the queue no longer has cannot
    // enable the update.
    const bool updateAllowed = f >= 0 && f < n && loaded;
    EnableItem(cmd::LoadTaskList, true);
    EnableItem(cmd::Hide, true);
    EnableItem(cmd::SaveTaskList, n > 0);
    EnableItem(cmd::SaveTaskListAs, n > 0);
    EnableItem(cmd::StartAll, n > 0);
    EnableItem(cmd::OpenInNotepad, !m_queue.TaskListFileName().isEmpty());
    EnableItem(cmd::AddTask, loaded);
    EnableItem(cmd::UpdateTask, updateAllowed);
    // Editing needs exactly one selected row, while the group of commands below needs only a
    // focused one.
    EnableItem(cmd::EditTask, s == 1 && n > 0);
    for (UINT id :
         {cmd::DeleteSelected, cmd::ChangeOutFolder, cmd::DisableAudio, cmd::DisableVideo, cmd::StartSelected})
        EnableItem(id, n > 0 && f != -1);
    // The owner gets one set of flags. With three tasks, row 1 focused and a source loaded, these
    // are Load, Add, Update, Save and Start; with an empty list and no source, Load alone.
    WPARAM bits = enable::Load;
    if (loaded)
        bits |= enable::Add;
    if (updateAllowed)
        bits |= enable::Update;
    if (n > 0)
        bits |= enable::Save | enable::Start;
    // Sent, not posted, so the owner has handled the new state by the time this returns.
    if (!m_owner.isNull())
        platform::ui::SendMessage(m_owner, WM_TASKLIST_CMD, bits, op::MenuState);
}

// Locks the grid and greys the File and Edit menus for a run, and undoes both after it. When a run
// ends, the queue must already report that it is not processing, or UpdateMenuState would return
// without setting anything. The Log menu is left alone, so the log can be shown or cleared during
// a run.
void CTaskListDialog::OnProcessingChanged(bool processing)
{
    if (m_grid)
        m_grid->SetEditable(!processing);
    if (!m_menu) {
        if (!processing)
            UpdateMenuState();
        return;
    }
    Menu *file = m_menu->GetSubMenu(0);
    Menu *edit = m_menu->GetSubMenu(1);
    // The bound pos + 1 leaves out the last item, Hide, so the window can still be hidden during a
    // run.
    for (int pos = 0; file && pos + 1 < file->GetMenuItemCount(); ++pos) {
        const UINT id = file->GetMenuItemID(pos);
        const bool keep = id == cmd::SaveTaskList || id == cmd::SaveTaskListAs;
        file->EnableMenuItem(static_cast<UINT>(pos), MF_BYPOSITION | (processing && !keep ? MF_GRAYED : MF_ENABLED));
    }
    for (int pos = 0; edit && pos < edit->GetMenuItemCount(); ++pos)
        edit->EnableMenuItem(static_cast<UINT>(pos), MF_BYPOSITION | (processing ? MF_GRAYED : MF_ENABLED));
    // After a run the loops have enabled everything, and this greys again what does not apply. The
    // loops are still needed: Preferences, for one, is not among the items UpdateMenuState sets.
    if (!processing)
        UpdateMenuState();
}

void CTaskListDialog::RetranslateTexts(const QString &language)
{
    // The name serves only as a sign that a language is set; the texts themselves come from
    // GetLocalizedString.
    if (language.isEmpty())
        return;
    if (IsWindow())
        SetWindowText(GetLocalizedString("spl_batch_manager", "Batch Manager"));
    RetranslateMenus();
    if (m_grid)
        m_grid->RetranslateColumns();
    if (m_log)
        m_log->InitMenu();
    if (m_preferences)
        m_preferences->UpdatePageTitles();
}

void CTaskListDialog::ShowPreferences()
{
    if (m_preferences)
        m_preferences->ShowWindow(true);
}

void CTaskListDialog::RetranslateMenus()
{
    if (!m_menu)
        return;
    for (int pos = 0; pos < static_cast<int>(std::size(kBatchMenuTitleKeys)) && pos < m_menu->GetMenuItemCount();
         ++pos) {
        // The text now shown is passed along as the default, as it is for the items below.
        const QString current = m_menu->GetMenuString(static_cast<UINT>(pos), MF_BYPOSITION);
        m_menu->SetMenuItemText(static_cast<UINT>(pos), MF_BYPOSITION,
                                GetLocalizedString(QString::fromLatin1(kBatchMenuTitleKeys[pos]), current));
    }
    for (const BatchMenuKey &entry : kBatchMenuKeys) {
        const QString current = m_menu->GetMenuString(entry.id, MF_BYCOMMAND);
        // An empty text means the menu has nothing to translate under this id.
        if (current.isEmpty())
            continue;
        // The shortcut after the tab is not part of the text the key names.
        const int tab = current.indexOf(u'\t');
        // For Update Task with the shortcut U the tab is at 11: left(11) is the label to translate
        // and mid(11) is the tab with the U, added back after the translation.
        const QString label = tab < 0 ? current : current.left(tab);
        const QString shortcut = tab < 0 ? QString() : current.mid(tab);
        m_menu->SetMenuItemText(entry.id, MF_BYCOMMAND,
                                GetLocalizedString(QString::fromLatin1(entry.key), label) + shortcut);
    }
}

void CTaskListDialog::Hide()
{
    ShowWindow(false);
}

// OK and Cancel both hide the window instead of ending the dialog, so the grid, the log and the
// menu state are still there when it is shown again.
void CTaskListDialog::OnOK()
{
    Hide();
}

void CTaskListDialog::OnCancel()
{
    Hide();
}

void CTaskListDialog::OnDropFiles(const QStringList &paths)
{
    if (m_queue.IsProcessing())
        return;
    // Emptied first, so the paths of an earlier drop are not left in the queue while the error
    // boxes below are open.
    m_queue.SetDroppedFiles({});
    BringWindowToTop();
    QStringList taken;
    for (const QString &path : paths) {
        // A path the task records cannot hold is refused whole rather than cut.
        if (RefusePathTooLong(path))
            continue;
        taken << path;
    }
    // Stored before the message is posted, because the message itself carries no paths.
    m_queue.SetDroppedFiles(taken);
    PostOwner(0, op::DroppedFiles);
}

void CTaskListDialog::OpenTaskListInNotepad()
{
    const QString fileName = m_queue.TaskListFileName();
    if (fileName.isEmpty())
        return;
    // Answering No opens the file as it is on disk; the unsaved changes stay in the queue.
    if (!m_queue.IsSaved()) {
        const QString text = GetLocalizedString("spl_question_save_changes_into", "Do you want to save changes into") +
                             QStringLiteral(" \"") + QFileInfo(fileName).fileName() + QStringLiteral("\" ") +
                             GetLocalizedString("spl_question_before_opening", "before opening?");
        if (platform::ui::MessageBox(GetWidget(), text, kBatchProduct, MB_YESNO | MB_ICONQUESTION) == IDYES)
            SaveTaskList(fileName, false, false, nullptr);
    }
    // The desktop's text editor opens the file itself: no command line is ever built.
    if (!platform::ui::OpenLocalFile(fileName))
        g_Logger << u"\tOpen Task List in text editor failed: " << fileName << u"\r\n";
}

// ---- requests to the view ----

void CTaskListDialog::RequestAddTask()
{
    if (!m_queue.IsProcessing())
        PostOwner(0, op::AddTask);
}

void CTaskListDialog::RequestUpdateTask()
{
    if (!m_queue.IsProcessing())
        PostOwner(0, op::UpdateTask);
}

void CTaskListDialog::RequestLoadTaskList()
{
    if (!m_queue.IsProcessing())
        PostOwner(0, op::LoadList);
}

void CTaskListDialog::RequestSaveTaskList()
{
    if (!m_queue.IsProcessing())
        PostOwner(0, op::SaveList);
}

void CTaskListDialog::RequestSaveTaskListAs()
{
    if (!m_queue.IsProcessing())
        PostOwner(0, op::SaveListAs);
}

void CTaskListDialog::StartAllTasks()
{
    // The first argument tells the owner what to run: 0 for the whole queue, 1 for the selected
    // tasks.
    if (!m_queue.IsProcessing())
        PostOwner(0, op::Start);
}

void CTaskListDialog::StartSelectedTasks()
{
    // The menu item is enabled by a focused row, not by a selection, so the selection is tested
    // here.
    if (!m_queue.IsProcessing() && m_grid && m_grid->GetSelectedCount() > 0)
        PostOwner(1, op::Start);
}

// ---- messages ----

bool CTaskListDialog::OnMenuCommand(UINT id)
{
    // Returns true for each command known here, even when the command itself had nothing to do.
    // False lets WindowProc pass the message to the base class.
    switch (id) {
    case cmd::LoadTaskList:
        RequestLoadTaskList();
        return true;
    case cmd::SaveTaskList:
        RequestSaveTaskList();
        return true;
    case cmd::SaveTaskListAs:
        RequestSaveTaskListAs();
        return true;
    case cmd::OpenInNotepad:
        OpenTaskListInNotepad();
        return true;
    case cmd::Hide:
        Hide();
        return true;
    case cmd::AddTask:
        RequestAddTask();
        return true;
    case cmd::UpdateTask:
        RequestUpdateTask();
        return true;
    case cmd::EditTask:
        EditCurrentTask();
        return true;
    case cmd::DeleteSelected:
        DeleteSelectedTasks();
        return true;
    case cmd::ChangeOutFolder:
        ChangeSelectedTasksOutFolder();
        return true;
    case cmd::DisableAudio:
        DisableAudioOnSelected();
        return true;
    case cmd::DisableVideo:
        DisableVideoOnSelected();
        return true;
    case cmd::StartAll:
        StartAllTasks();
        return true;
    case cmd::StartSelected:
        StartSelectedTasks();
        return true;
    case cmd::Preferences:
        ShowPreferences();
        return true;
    case cmd::ShowLog:
        ToggleShowLog();
        return true;
    case cmd::WriteLogFile:
        ToggleWriteLogFile();
        return true;
    case cmd::SaveLogAs:
        if (m_log)
            (void)m_log->OnSaveLogAs();
        return true;
    case cmd::ClearLog:
        if (m_log)
            m_log->Clear();
        return true;
    default:
        return false;
    }
}

// Handles what the grid reports. The meaning of wParam depends on the code: a choice between two
// actions for ChangeFileName and Start, a row and a value packed together for an edited cell, and
// unused for the others.
LRESULT CTaskListDialog::OnTaskListCtrlCmd(WPARAM wParam, LPARAM code)
{
    // The parameter code does not hide the namespace code, since a name before :: is looked up
    // only among namespaces and types.
    switch (code) {
    case code::DoubleClick:
    case code::EditTask:
        if (!m_queue.IsProcessing())
            EditCurrentTask();
        break;
    case code::RowSelected:
        UpdateMenuState();
        break;
    case code::Save:
        if (!m_queue.IsProcessing())
            PostOwner(0, op::SaveList);
        break;
    case code::Load:
        if (!m_queue.IsProcessing())
            PostOwner(0, op::LoadList);
        break;
    case code::Delete:
        DeleteSelectedTasks();
        break;
    case code::ChangeFileName:
        // 1 asks for a new source file; any other value asks for a new output file.
        if (wParam == 1)
            ChangeSourceFileName();
        else
            ChangeDestFileName();
        break;
    case code::Start:
        if (wParam == 0)
            StartAllTasks();
        else
            StartSelectedTasks();
        break;
    case code::AudioStream:
    case code::VideoStream:
    case code::ObeySamples:
        // The row is in the bits from 16 up and the new value in the low 16: 0x30002 means row 3
        // and value 2. A value above 65535 would run into the row.
        SetTaskField(static_cast<int>(code), static_cast<int>(wParam >> 16), static_cast<int>(wParam & 0xFFFF));
        break;
    case code::ChangeOutFolder:
        ChangeSelectedTasksOutFolder();
        break;
    case code::DisableAudio:
        DisableAudioOnSelected();
        break;
    case code::DisableVideo:
        DisableVideoOnSelected();
        break;
    default:
        break;
    }
    return 0;
}

void CTaskListDialog::OnLogWindowCmd(WPARAM wParam, LPARAM lParam)
{
    // With lParam 0 the log pane reports whether it is writing its file, and only the check mark
    // follows; calling ToggleWriteLogFile here would start or stop the file again. With lParam 1
    // it asks to be shown or hidden.
    if (lParam == 0 && m_menu)
        m_menu->CheckMenuItem(cmd::WriteLogFile, MF_BYCOMMAND | (wParam ? MF_CHECKED : MF_UNCHECKED));
    else if (lParam == 1)
        ToggleShowLog();
}

void CTaskListDialog::OnHotKeyCommand(UINT id)
{
    // A hot key obeys the same rules as the menu: if the item is greyed or absent, the key does
    // nothing.
    if (!IsMenuItemEnabled(id))
        return;
    switch (id) {
    case cmd::LoadTaskList:
        RequestLoadTaskList();
        break;
    case cmd::StartAll:
        StartAllTasks();
        break;
    case cmd::DeleteSelected:
        OnTaskListCtrlCmd(0, code::Delete);
        break;
    case cmd::AddTask:
        RequestAddTask();
        break;
    case cmd::UpdateTask:
        RequestUpdateTask();
        break;
    case cmd::StartSelected:
        StartSelectedTasks();
        break;
    case cmd::SaveTaskList:
        RequestSaveTaskList();
        break;
    case cmd::SaveTaskListAs:
        RequestSaveTaskListAs();
        break;
    default:
        break;
    }
}

bool CTaskListDialog::PreTranslateMessage(platform::ui::Msg &msg)
{
    // A key typed into a field that takes text is the field's, never a one-key command.
    const bool typing = msg.message == WM_KEYDOWN && platform::ui::TakesText(msg.hwnd.widget()) &&
                        platform::ui::IsTypingKey(msg.wParam, msg.lParam);
    // Hot keys come before the base class, and a result of 1 ends the message here. With A as the
    // key for adding a task, an A typed into a text field makes typing true, skips this test and
    // reaches the field as a letter.
    if (!typing && m_preferences && m_preferences->TranslateHotKey(this, msg.message, msg.wParam, msg.lParam) == 1)
        return true;
    const bool handled = platform::ui::Dialog::PreTranslateMessage(msg);
    // Done after the base class and whatever it returned, so a left click refreshes the menu in
    // either case.
    if (msg.message == WM_LBUTTONDOWN)
        UpdateMenuState();
    return handled;
}

LRESULT CTaskListDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_TASKLISTCTRL_CMD)
        return OnTaskListCtrlCmd(wParam, lParam);
    if (message == WM_LOGWINDOW_CMD) {
        OnLogWindowCmd(wParam, lParam);
        return 0;
    }
    switch (message) {
    case kHotKeyCommand:
        OnHotKeyCommand(static_cast<UINT>(wParam));
        return 0;
    case WM_COMMAND:
        // A menu choice has 0 in the high word and the command id in the low word. Ids
        // OnMenuCommand does not know go on to the base class.
        if (HIWORD(wParam) == 0 && OnMenuCommand(LOWORD(wParam)))
            return 0;
        break;
    case WM_SIZE: {
        // The base class goes first; LayoutControls then reads the size from the widget, not from
        // lParam.
        const LRESULT result = platform::ui::Dialog::WindowProc(message, wParam, lParam);
        LayoutControls();
        return result;
    }
    case WM_DROPFILES: {
        const QStringList paths = platform::ui::DragQueryFiles(wParam);
        // The paths are copied out before the drop handle is released, and the handle is released
        // before OnDropFiles, which may wait on message boxes.
        platform::ui::DragFinish(wParam);
        OnDropFiles(paths);
        return 0;
    }
    default:
        break;
    }
    return platform::ui::Dialog::WindowProc(message, wParam, lParam);
}

} // namespace tasks
