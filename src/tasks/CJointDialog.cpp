/*
 * Runs a window that gathers media files in a list, checks whether they fit together, and hands
 * them as a timeline to a JoinRun that joins them into one output file. Menu actions and tool
 * buttons go through RunCommand, while reports from the list arrive in onListReport. Added files
 * are probed and compared, and the result kept in m_compatibility later decides whether a join may
 * start. The controls are made on first need, so code that can run earlier tests m_list or goes
 * through list(). After a change UpdateMenuState brings the actions, the host and the listeners up
 * to date, and edited() marks the list as changed and backs it up. Joins, saved lists and backups
 * are all built by buildTimeline.
 */
#include "tasks/CJointDialog.h"
#include "tasks/JoinJob.h"
#include "tasks/JoinListFile.h"
#include "tasks/TaskListIds.h"

#include "core/FileNameUtils.h"
#include "core/InterfaceLanguage.h"
#include "dialogs/CDialogOpenSourceFile.h"
#include "dialogs/CDialogProgress.h"
#include "dialogs/CDialogSaveFile.h"
#include "dialogs/FileDialogs.h"
#include "media/CMediaTypeChecker.h"

#include "platform/ui/DeferredIcon.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Resources.h"
#include "platform/ui/Shell.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPointer>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <atomic>
#include <deque>
#include <mutex>
#include <thread>

namespace tasks {

namespace {

using platform::ui::OFN_ALLOWMULTISELECT;
using platform::ui::OFN_EXPLORER;
using platform::ui::OFN_HIDEREADONLY;
using platform::ui::OFN_OVERWRITEPROMPT;

constexpr int kJointAddingTemplate = 169;
constexpr std::uint32_t kJointWaitSliceMs = 20;
// The two heights are in pixels; layoutControls takes both off the window's height to get the
// list's height.
constexpr int kJointToolbarHeight = 29;
constexpr int kJointStatusHeight = 19;

QString jointText(const char *key, const char *defaultText)
{
    return GetLocalizedString(key, defaultText);
}

QString jointWarningCaption()
{
    return jointText("spl_wrn_join_managet_warning", "Join manager warning");
}

QString jointCaption()
{
    return jointText("spl_join_manager", "Join Manager");
}

// The filter of the media open dialog.
QString jointMediaFilter()
{
    // Each piece ends in a semicolon, so the pieces can be chained: the video list is "*.avi;",
    // then w, then m, then "*.mkv;*.flv;".
    const QString w = QStringLiteral("*.wma;*.asf;*.wmv;*.wm;");
    const QString m = QStringLiteral("*.mp4;*.mov;*.m4v;*.mp4v;*.3gp;");
    const QString v = QStringLiteral("*.avi;") + w + m + QStringLiteral("*.mkv;*.flv;");
    const QString a = QStringLiteral("*.mp3;*.mpa;*.mp1;*.wma;*.wav;*.wave;");
    // Writes the pattern list twice, once to be read and once to be matched: "AVI Files (" with
    // "*.avi;" gives "AVI Files (*.avi;)|*.avi;". The titles after the first one bring their own
    // leading bar, which parts the entries.
    const auto entry = [](const QString &title, const QString &list) {
        return title + list + QStringLiteral(")|") + list;
    };
    QString filter = entry(QStringLiteral("Media files ("), v + a) + entry(QStringLiteral("|Video Files ("), v) +
                     entry(QStringLiteral("|Audio Files ("), a) + entry(QStringLiteral("|Windows Media Files ("), w) +
                     entry(QStringLiteral("|AVI Files ("), QStringLiteral("*.avi;")) +
                     entry(QStringLiteral("|MP4 Files ("), m) +
                     entry(QStringLiteral("|FLV Files( "), QStringLiteral("*.flv;")) +
                     entry(QStringLiteral("|Matroska files ("), QStringLiteral("*.mkv;")) +
                     entry(QStringLiteral("|Wave Audio Files ("), QStringLiteral("*.wav;*.wave;")) +
                     entry(QStringLiteral("|MPEG Audio Files ("), QStringLiteral("*.mp3;*.mpa;*.mp1;")) +
                     QStringLiteral("|All files (*.*)|*.*||");
    LocalizeFilterString(filter);
    return filter;
}

QString jointListFilter()
{
    return jointText("spl_wr_joining_projects", "Joining Projects") + QStringLiteral(" (*.jxtl)|*.jxtl||");
}

// Makes two spellings of one path comparable by resolving links and relative parts. Qt returns an
// empty canonical path for a file that does not exist, which is normal for an output not yet
// written, so the absolute path stands in.
QString jointCanonical(const QString &path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

// One menu line. An id of 0 stands for a separator and its pointers are null, so loops must test
// the id before they read the texts. Qt shows what follows the tab in the shortcut column; the tab
// text binds no key.
struct JointMenuItem
{
    unsigned id;
    const char *key;
    const char *text;
};

// The order here is the order on screen. A tool button finds its action by id among the actions
// made from these tables, so an id dropped here also loses its button.
constexpr JointMenuItem kJointFileMenu[] = {
    {joint_ids::kCmdAddMediaFiles, "spl_add_media_files", "Add Media File(s)     \tIns"},
    {joint_ids::kCmdSetOutputName, "spl_set_output_file_name", "Set Output File Name"},
    {joint_ids::kCmdSaveList, "spl_save_join_list", "Save Join List"},
    {joint_ids::kCmdSaveListAs, "spl_save_join_list_as", "Save Join List As..."},
    {joint_ids::kCmdLoadList, "spl_load_join_list", "Load Join List"},
    {0, nullptr, nullptr},
    {joint_ids::kCmdStartJoining, "spl_start_joining", "Start Joining"},
};

constexpr JointMenuItem kJointEditMenu[] = {
    {joint_ids::kCmdMoveUp, "spl_move_up", "Move Up\t PgUp"},
    {joint_ids::kCmdMoveDown, "spl_move_down", "Move Down\t PgDown"},
    {0, nullptr, nullptr},
    {joint_ids::kCmdSelectAll, "spl_select_all", "Select All\tCtrl+A"},
    {joint_ids::kCmdDeleteSelected, "spl_delete_selected_items", "Delete Selected Items      \t Del"},
    {joint_ids::kCmdClearList, "spl_clear_list", "Clear List"},
};

// One toolbar button, drawn from cell number image of the icon strip. It has no action of its own
// but borrows the menu's action with the same id.
struct JointToolButton
{
    unsigned id; // 0: separator
    int image;
    const char *key;
    const char *tip;
};

constexpr JointToolButton kJointToolButtons[] = {
    {joint_ids::kCmdSaveListAs, 1, "spl_save_join_list_as", "Save Join List"},
    {joint_ids::kCmdLoadList, 2, "spl_load_join_list", "Load Join List"},
    {0, 0, nullptr, nullptr},
    {joint_ids::kCmdAddMediaFiles, 3, "spl_add_media_files", "Add Media File(s)"},
    {joint_ids::kCmdDeleteSelected, 4, "spl_delete_selected", "Delete Selected"},
    {joint_ids::kCmdMoveUp, 5, "spl_move_selected_up", "Move Selected Up"},
    {joint_ids::kCmdMoveDown, 6, "spl_move_selected_down", "Move Selected Down"},
    {0, 0, nullptr, nullptr},
    {joint_ids::kCmdStartJoining, 0, "spl_start_joining", "Start Joining"},
};

} // namespace

QIcon JoinToolbarIcon(int index)
{
    // Cut when first drawn, from the art of the mode it was made in.
    const platform::ui::SkinMode mode = platform::ui::Resources::Mode();
    return platform::ui::DeferredIcon([index, mode] {
        // The cells lie side by side, each 21 by 20 pixels, so index 3 is cut starting at x = 63.
        const QRect cell(index * 21, 0, 21, 20);
        QIcon icon;
        const QImage normal = platform::ui::Resources::LoadBitmap(308, mode);
        const QImage hot = platform::ui::Resources::LoadBitmap(311, mode);
        if (!normal.isNull())
            icon.addPixmap(QPixmap::fromImage(normal.copy(cell)), QIcon::Normal);
        // Without the hot art the icon keeps only its normal pixmap, which QIcon then also uses
        // for the active state.
        if (!hot.isNull())
            icon.addPixmap(QPixmap::fromImage(hot.copy(cell)), QIcon::Active);
        return icon;
    });
}

// Makes no controls. The UpdateMenuState call at the end finds no list and no actions, yet it
// already calls the host, so the host must be able to take OnJoinerCmd while this constructor
// runs.
CJointDialog::CJointDialog(IJoinManagerHost &host, QWidget *parent, JoinRun::EngineFactory factory)
    : QWidget(parent, Qt::Window), m_host(host)
{
    setAcceptDrops(true);
    resize(908, 308);
    m_run = std::make_unique<JoinRun>(host, this, std::move(factory));
    // The counterpart of blockContent(true) in PrepareJoinJob: a run that ends by itself gives the
    // controls back here.
    connect(m_run.get(), &JoinRun::finished, this, [this] {
        blockContent(false);
        UpdateMenuState();
    });
    setWindowTitle(jointCaption());
    UpdateMenuState();
}

// Builds the list, menus, toolbar and status pane once. m_list doubles as the "already made" mark
// and is set first, so calls to list() or makeControls() from the steps below return at once
// instead of building twice.
void CJointDialog::makeControls()
{
    if (m_list)
        return;
    m_list = new CJoinListCtrl(this);
    m_list->InitList();
    // Queued, so a report is handled from the event loop after the list has left its own handler;
    // the handling may open modal dialogs or change rows. The edited signal is connected directly
    // and takes effect at once.
    connect(m_list, &CJoinListCtrl::report, this, &CJointDialog::onListReport, Qt::QueuedConnection);
    connect(m_list, &CJoinListCtrl::edited, this, &CJointDialog::onListEdited);
    // The menus come first because createToolBar looks up the actions that createMenus registers.
    createMenus();
    createToolBar();
    m_status = new QLabel(QStringLiteral(" "), this);
    m_status->setAutoFillBackground(true);
    m_status->setMinimumWidth(200);
    setWindowIcon(platform::ui::Resources::LoadIcon(317));
    layoutControls();
    // The list is empty until now: the commands take the state the empty list gives.
    enableActions(JoinMenuEnabled(0, {}, !m_outputName.isEmpty(), busy()));
    // Made after the window was shown (never by the manager's own roads): the new children show too.
    if (isVisible()) {
        for (QWidget *child : {static_cast<QWidget *>(m_menuBar), static_cast<QWidget *>(m_toolBar),
                               static_cast<QWidget *>(m_list), static_cast<QWidget *>(m_status)})
            child->show();
    }
}

// Makes the controls if needed, so the result is never null. Const methods cannot use it and test
// m_list instead.
CJoinListCtrl *CJointDialog::list()
{
    makeControls();
    return m_list;
}

// Counts without making the controls, which lets the constructor and the enabling code ask before
// the list exists.
int CJointDialog::RowCount() const
{
    return m_list ? m_list->GetItemCount() : 0;
}

// show() and hide() both end up here, so the controls exist before the window first appears, while
// hiding a window that was never shown builds nothing.
void CJointDialog::setVisible(bool visible)
{
    if (visible)
        makeControls();
    QWidget::setVisible(visible);
}

// The run was given this window and the host, so it is stopped before the members and the child
// widgets go away.
CJointDialog::~CJointDialog()
{
    if (m_run->IsRunning())
        m_run->StopRun();
}

QAction *CJointDialog::Action(unsigned id)
{
    makeControls();
    return findAction(id);
}

// Looks up without building, and gives null for an unknown id or before createMenus has run;
// callers must test for that. Action() is the variant that makes the controls first.
QAction *CJointDialog::findAction(unsigned id) const
{
    const auto it = m_actions.find(id);
    return it == m_actions.end() ? nullptr : it->second;
}

QString CJointDialog::StatusText()
{
    makeControls();
    return m_status->text();
}

void CJointDialog::createMenus()
{
    m_menuBar = new QMenuBar(this);
    // Turns a table into menu lines and registers each action in m_actions under its id, where the
    // toolbar, enableActions and RetranslateTexts find it again.
    const auto fill = [this](QMenu *menu, const auto &items) {
        for (const JointMenuItem &item : items) {
            if (item.id == 0) {
                menu->addSeparator();
                continue;
            }
            QAction *action = menu->addAction(jointText(item.key, item.text));
            action->setData(item.id);
            // Copied for the lambda, which outlives the loop; the Explore Folder table is a local
            // array that is gone when the action fires.
            const unsigned id = item.id;
            connect(action, &QAction::triggered, this, [this, id] { RunCommand(id); });
            m_actions[item.id] = action;
        }
    };
    fill(m_menuBar->addMenu(jointText("spl_file", "File")), kJointFileMenu);
    QMenu *edit = m_menuBar->addMenu(jointText("spl_edit", "Edit"));
    fill(edit, kJointEditMenu);
    QMenu *explore = edit->addMenu(jointText("spl_explore_folder", "Explore Folder"));
    constexpr JointMenuItem kExplore[] = {{joint_ids::kCmdInputFolder, "spl_input_folder", "Input Folder"},
                                          {joint_ids::kCmdOutputFolder, "spl_output_folder", "Output Folder"}};
    fill(explore, kExplore);
    // This command is in no menu table. Its action is made by hand, before the toolbar, because
    // the drop-down of the Add button shows it.
    QAction *addFolder = new QAction(jointText("spl_add_folder", "Add Folder"), this);
    connect(addFolder, &QAction::triggered, this, [this] { RunCommand(joint_ids::kCmdAddFolder); });
    m_actions[joint_ids::kCmdAddFolder] = addFolder;
}

void CJointDialog::createToolBar()
{
    m_toolBar = new QToolBar(this);
    m_toolBar->setIconSize(QSize(21, 20));
    // The art is drawn for the dark body colour.
    QPalette dark = m_toolBar->palette();
    dark.setColor(QPalette::Window, QColor(49, 49, 49));
    dark.setColor(QPalette::Button, QColor(49, 49, 49));
    m_toolBar->setPalette(dark);
    m_toolBar->setAutoFillBackground(true);
    for (const JointToolButton &b : kJointToolButtons) {
        if (b.id == 0) {
            m_toolBar->addSeparator();
            continue;
        }
        // The button shares the menu's action, so enabling or relabelling that action changes both
        // places at once. An id without an action gets no button.
        QAction *action = findAction(b.id);
        if (!action)
            continue;
        auto *button = new QToolButton(m_toolBar);
        action->setIcon(JoinToolbarIcon(b.image));
        // The button takes its tip from the action whenever the action changes.
        action->setToolTip(jointText(b.key, b.tip));
        button->setDefaultAction(action);
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        button->setFixedSize(28, 27);
        button->setProperty("command", b.id);
        // A click on the button itself adds files, and its arrow opens a menu with both ways of
        // adding.
        if (b.id == joint_ids::kCmdAddMediaFiles) {
            auto *drop = new QMenu(button);
            drop->addAction(findAction(joint_ids::kCmdAddMediaFiles));
            drop->addAction(findAction(joint_ids::kCmdAddFolder));
            button->setMenu(drop);
            button->setPopupMode(QToolButton::MenuButtonPopup);
        }
        m_toolBar->addWidget(button);
    }
}

// Stacks menu bar, toolbar, list and status pane, with the list taking what is left. With a menu
// bar 22 high in a window 308 high, the list starts at 51 and is 308 - 51 - 19 = 238 high. All
// four controls must exist.
void CJointDialog::layoutControls()
{
    const int top = m_menuBar->sizeHint().height();
    m_menuBar->setGeometry(0, 0, width(), top);
    m_toolBar->setGeometry(0, top, width(), kJointToolbarHeight);
    const int listTop = top + kJointToolbarHeight;
    // In a very low window the difference turns negative; the list then gets height 0.
    m_list->setGeometry(0, listTop, width(), std::max(0, height() - listTop - kJointStatusHeight));
    m_status->setGeometry(0, height() - kJointStatusHeight, width(), kJointStatusHeight);
}

void CJointDialog::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Resizes can arrive before the controls are made; makeControls lays them out itself later.
    if (m_list)
        layoutControls();
}

// ---- commands ----

void CJointDialog::RunCommand(unsigned id)
{
    // Commands handed to an On... method rely on the busy check inside that method; the other
    // commands that change something check here. Select All and the folder commands change no rows
    // and run even while busy. Unknown ids do nothing.
    switch (id) {
    case joint_ids::kCmdAddMediaFiles:
        OnAddMediaFiles();
        break;
    case joint_ids::kCmdAddFolder:
        OnAddFolder();
        break;
    case joint_ids::kCmdSetOutputName:
        if (!busy())
            (void)SetOutputFileName();
        break;
    case joint_ids::kCmdSaveList:
        OnSaveJoinList();
        break;
    case joint_ids::kCmdSaveListAs:
        OnSaveJoinListAs();
        break;
    case joint_ids::kCmdLoadList:
        OnLoadJoinList();
        break;
    case joint_ids::kCmdStartJoining:
        OnStartJoining();
        break;
    case joint_ids::kCmdMoveUp:
    case joint_ids::kCmdMoveDown:
        if (!busy() && (id == joint_ids::kCmdMoveUp ? list()->MoveSelectedUp() : list()->MoveSelectedDown()))
            UpdateMenuState();
        break;
    case joint_ids::kCmdSelectAll:
        list()->SelectAllRows();
        break;
    case joint_ids::kCmdDeleteSelected:
        if (!busy())
            list()->DeleteSelected();
        break;
    case joint_ids::kCmdClearList:
        if (!busy() && list()->ClearWithConfirmation() == 6)
            SetStatusText(0, QString());
        break;
    case joint_ids::kCmdInputFolder:
        exploreFolder(true);
        break;
    case joint_ids::kCmdOutputFolder:
        exploreFolder(false);
        break;
    default:
        break;
    }
}

// Translates the list's report codes into the same actions the menus use. What wParam means
// depends on the code.
void CJointDialog::onListReport(int code, int wParam)
{
    switch (code) {
    case join_list_codes::kAddFiles:
        OnAddMediaFiles();
        UpdateCompatibilityStatus();
        break;
    case join_list_codes::kRowsDeleted:
        UpdateMenuState();
        UpdateCompatibilityStatus();
        break;
    case join_list_codes::kStartJoining:
        OnStartJoining();
        break;
    case join_list_codes::kSelectionChanged:
        UpdateMenuState();
        break;
    case join_list_codes::kSetOutputName:
        RunCommand(joint_ids::kCmdSetOutputName);
        break;
    // Here 1 means the input folder, and any other value the output folder.
    case join_list_codes::kExploreFolder:
        exploreFolder(wParam == 1);
        break;
    case join_list_codes::kSelectAll:
        list()->SelectAllRows();
        break;
    // Here 1 means the destination file, the reverse of the folder report above, where 1 stands
    // for the input.
    case join_list_codes::kOpenInEditor:
        openInEditor(wParam == 1);
        break;
    default:
        break;
    }
}

void CJointDialog::onListEdited()
{
    // Every change of the rows or their order counts, wherever it was made.
    edited();
    UpdateMenuState();
}

// Call this after the rows or the output name have changed, not before: the backup is built at
// once from the current state.
void CJointDialog::edited()
{
    m_modified = true;
    BackupJoinList();
}

// The input side needs exactly one selected row, whose column 1 holds the source path; with none
// or several nothing opens. The output side uses the chosen output name and ignores the selection.
void CJointDialog::exploreFolder(bool input)
{
    QString path;
    if (input) {
        const std::vector<int> selected = list()->SelectedRows();
        if (selected.size() == 1)
            path = list()->GetItemText(selected.front(), 1);
    } else {
        path = m_outputName;
    }
    if (!path.isEmpty())
        platform::ui::ShowInFileManager({path});
}

void CJointDialog::openInEditor(bool destination)
{
    const std::vector<int> selected = list()->SelectedRows();
    if (selected.size() != 1)
        return;
    // Column 2 holds the destination and column 1 the source. The destination is named before any
    // join has written it, so it must exist as a file to be opened.
    const QString path = list()->GetItemText(selected.front(), destination ? 2 : 1);
    if (path.isEmpty() || (destination && !QFileInfo(path).isFile()))
        return;
    m_host.OpenInEditor(path);
}

// ---- adding ----

bool CJointDialog::addOne(const QString &path, bool select)
{
    // A null probe means the file was refused. Nothing is shown here; AddFiles and LoadJoinList
    // tell the user in their own ways.
    std::unique_ptr<CMediaTypeChecker> probe = ProbeJoinFile(path);
    if (!probe)
        return false;
    // The facts are read before the probe is moved into the row, since the pointer is empty after
    // the move.
    JoinFileFacts facts = ReadJoinFileFacts(*probe);
    list()->AddRow(std::move(facts), std::move(probe), select);
    return true;
}

// Probes many files on a worker thread while this thread shows progress and fills the list. It
// returns only after the worker has ended, because the worker uses this function's locals and
// paths by reference. Rows added before a cancel stay in the list, and the result counts the rows
// added.
int CJointDialog::addSeveral(const QStringList &paths)
{
    const int n = static_cast<int>(paths.size());
    // The progress object is kept between calls, and AddFiles still reads its cancelled state
    // after the window is destroyed.
    if (!m_addProgress)
        m_addProgress = std::make_unique<CDialogProgress>();
    CDialogProgress *progress = m_addProgress.get();
    progress->SetInputCount(n);
    if (!progress->GetWidget())
        progress->Create(kJointAddingTemplate, this);
    progress->SetOperation(ProgressOperation::ReadJoinFiles);
    progress->BeginRun();
    progress->ShowWindow(true);
    progress->SetPercent(0);
    // Set before the menu update and before messages are pumped below; CancelBusy reads it to send
    // a cancel to this progress window.
    m_adding = true;
    UpdateMenuState();

    // The worker probes; the rows reach the list here, on the GUI thread, while it waits.
    std::mutex lock;
    std::deque<std::unique_ptr<CMediaTypeChecker>> ready; // guarded by lock
    std::atomic<bool> workerDone{false};
    std::thread worker([&] {
        // Cancel is looked at between files, so a probe already under way is finished first.
        for (int i = 0; i < n && !progress->IsCancelled(); ++i) {
            // Shows the share done before this file: the third of eight files (i = 2) gives 25.
            // The loop itself never reaches 100; the last of eight gives 87.
            progress->SetPercent(static_cast<int>(static_cast<double>(i) / n * 100.0));
            progress->SetCurrentInput(i);
            progress->SetInputFileName(GetFileNamePart(paths[i], false));
            std::unique_ptr<CMediaTypeChecker> probe = ProbeJoinFile(paths[i]);
            // A refused file leaves no trace here; AddFiles notices it because fewer rows than
            // paths were added.
            if (!probe)
                continue;
            std::lock_guard guard(lock);
            ready.push_back(std::move(probe));
        }
        workerDone = true;
    });
    int added = 0;
    const auto drain = [&] {
        // The waiting probes are swapped out under the lock and turned into rows after it is
        // released, so the worker is not held up while the list is filled.
        std::deque<std::unique_ptr<CMediaTypeChecker>> rows;
        {
            std::lock_guard guard(lock);
            rows.swap(ready);
        }
        for (std::unique_ptr<CMediaTypeChecker> &probe : rows) {
            JoinFileFacts facts = ReadJoinFileFacts(*probe);
            list()->AddRow(std::move(facts), std::move(probe), false);
            ++added;
        }
        // The worker may push its last probe after the swap above and set the flag before this
        // read. The wait then ends with that probe still in the queue.
        return workerDone.load();
    };
    while (!platform::ui::WaitPumping(drain, kJointWaitSliceMs)) {
    }
    // Once the worker has ended nothing more can be pushed, so the drain that follows the join
    // picks up anything left over.
    worker.join();
    (void)drain();
    if (progress->GetWidget()) {
        progress->Finish(0);
        progress->DestroyWindow();
    }
    m_adding = false;
    UpdateMenuState();
    return added;
}

// The common way in for the dialog, the folder and the drop. Returns the number of rows added, and
// 0 when busy or given no paths.
int CJointDialog::AddFiles(QStringList paths)
{
    if (busy() || paths.isEmpty())
        return 0;
    // The order in which the paths were handed over is not kept. LoadJoinList calls addOne
    // directly because there the order matters.
    SortByCodeUnits(paths);
    const int before = list()->GetItemCount();
    bool cancelled = false;
    // A single file is probed right here, without a progress window, and its row is selected.
    // Several files go through the worker and are added unselected.
    if (paths.size() == 1) {
        (void)addOne(paths.front(), true);
    } else {
        (void)addSeveral(paths);
        cancelled = m_addProgress && m_addProgress->IsCancelled();
    }
    const int added = list()->GetItemCount() - before;
    // Five paths and three new rows bring up the warning. After a cancel a shortfall is expected,
    // so nothing is said.
    if (added < paths.size() && !cancelled) {
        platform::ui::MessageBox(this,
                                 jointText("spl_wr_append_files", "Some files couldn't be appended in the list.\r\n\r\n"
                                                                  "They probably have unsupported formats!"),
                                 jointWarningCaption(), MB_OK | MB_ICONEXCLAMATION);
    }
    if (added > 0)
        edited();
    UpdateMenuState();
    UpdateCompatibilityStatus();
    return added;
}

void CJointDialog::OnAddMediaFiles(QWidget *owner)
{
    if (busy())
        return;
    // The dialog opens again after each batch, so files from several folders can be gathered;
    // cancelling it ends the loop.
    for (;;) {
        CDialogOpenSourceFile dialog(true, QString(), QString(), OFN_ALLOWMULTISELECT | OFN_HIDEREADONLY | OFN_EXPLORER,
                                     jointMediaFilter(), owner ? owner : this);
        if (dialog.DoModal() != IDOK)
            break;
        (void)AddFiles(dialog.GetPathNames());
    }
    UpdateMenuState();
    UpdateCompatibilityStatus();
    edited();
}

void CJointDialog::OnAddFolder(QWidget *owner)
{
    if (busy())
        return;
    BrowseFolderParams params;
    params.initialFolder = m_lastFolder;
    params.title = jointText("spl_wr_choose_media_folder", "Choose folder containing media");
    params.invalidFolderMessage = jointText("spl_err_invalid_folder", "Invalid folder specified!");
    params.owner = owner ? owner : this;
    QString folder;
    // Only a result of 1 means a folder was chosen; otherwise the remembered folder stays as it
    // was.
    if (BrowseForFolder(params, folder, true) != 1)
        return;
    m_lastFolder = folder;
    QStringList paths;
    // Takes the files directly in the folder, not those in its subfolders, whereas a dropped
    // folder is searched all the way down. No extension is filtered out, so files that are not
    // media are probed and count as refused.
    const QDir dir(folder);
    for (const QFileInfo &entry : dir.entryInfoList(QDir::Files | QDir::NoDotAndDotDot))
        paths << entry.absoluteFilePath();
    (void)AddFiles(paths);
}

void CJointDialog::AddDroppedPaths(const QStringList &dropped)
{
    // Folders and files may be mixed in one drop. They become one flat list, so AddFiles sorts and
    // reports them as a single batch, and its busy check covers this path too.
    QStringList paths;
    for (const QString &path : dropped) {
        if (QFileInfo(path).isDir()) {
            QDirIterator it(path, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
            while (it.hasNext())
                paths << it.next();
        } else {
            paths << path;
        }
    }
    (void)AddFiles(paths);
}

void CJointDialog::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasUrls() && !busy())
        event->acceptProposedAction();
}

void CJointDialog::dropEvent(QDropEvent *event)
{
    QStringList paths;
    for (const QUrl &url : event->mimeData()->urls()) {
        // Links to remote items are passed over, as only local files can be given as paths.
        if (url.isLocalFile())
            paths << url.toLocalFile();
    }
    event->acceptProposedAction();
    AddDroppedPaths(paths);
}

// ---- status and menus ----

void CJointDialog::UpdateCompatibilityStatus()
{
    // The result stays in m_compatibility, which SetOutputFileName and OnStartJoining read without
    // checking again, so this must run after each change of the rows. Result and status level run
    // opposite ways: 1 means joining is impossible and shows as level 2, while 2 means playback
    // may suffer and shows as level 1.
    m_compatibility = CheckJoinCompatibility(list()->Facts());
    if (m_compatibility == 1)
        SetStatusText(2, jointText("spl_err_incompatible_parameters",
                                   "Different formats or incompatible parameters (See 'Audio','Video'or'Type' "
                                   "columns)! Couldn't be joined!"));
    else if (m_compatibility == 2)
        SetStatusText(1, jointText("spl_err_different_pl_parameters",
                                   "Files have different parameters! Problems are possible while playing the output "
                                   "file."));
    else
        SetStatusText(0, QString());
}

void CJointDialog::SetStatusText(int level, const QString &text)
{
    makeControls();
    // A repeated text changes nothing, so refreshing an unchanged warning does not make the pane
    // flash again.
    if (m_status->text() == text)
        return;
    m_statusLevel = level;
    // A flash still running must not colour the pane of a later status.
    const int generation = ++m_statusGeneration;
    QPalette palette = m_status->palette();
    if (level == 0) {
        m_status->setPalette(QPalette());
        m_status->setText(text);
        return;
    }
    // The pane flashes in the level's colour and keeps it.
    ++m_flashes;
    // Level 1 is yellow and any other level above 0 is red.
    const QColor colour = level == 1 ? QColor(248, 237, 139) : QColor(248, 100, 118);
    palette.setColor(QPalette::Window, colour);
    m_status->setPalette(palette);
    m_status->setText(text);
    QPointer<QLabel> pane = m_status;
    // The colour goes off after 200 ms and returns at 280 ms, a blink of 80 ms. If status 5 is
    // followed by status 6 within that time, the timers of 5 see a different generation and leave
    // the pane alone. The guarded pointer covers a pane that has been destroyed.
    QTimer::singleShot(200, this, [this, pane, generation] {
        if (pane && generation == m_statusGeneration)
            pane->setPalette(QPalette());
    });
    QTimer::singleShot(280, this, [this, pane, palette, generation] {
        if (pane && generation == m_statusGeneration)
            pane->setPalette(palette);
    });
}

// Call this after anything that changes the rows, the selection, the output name or the busy
// state. It also works before the controls exist, treating the list as empty.
void CJointDialog::UpdateMenuState()
{
    const int rows = RowCount();
    // An empty list has no output: the name is dropped here, so code that empties and refills the
    // list must set the name after the rows.
    if (rows == 0)
        m_outputName.clear();
    enableActions(
        JoinMenuEnabled(rows, m_list ? m_list->SelectedRows() : std::vector<int>{}, !m_outputName.isEmpty(), busy()));
    // Loading is always offered to the host, saving only when there are rows.
    m_host.OnJoinerCmd(rows == 0 ? joiner::EnableLoad : joiner::EnableLoad | joiner::EnableSave, joiner::MenuState);
    m_host.OnJoinerCmd(0, joiner::UpdateBar);
    emit stateChanged();
}

void CJointDialog::enableActions(const JoinMenuState &s)
{
    const int rows = RowCount();
    // Ids without an action are skipped, which is the case for all of them until createMenus has
    // run.
    const auto enable = [this](unsigned id, bool on) {
        if (QAction *a = findAction(id))
            a->setEnabled(on);
    };
    enable(joint_ids::kCmdSaveList, s.save);
    enable(joint_ids::kCmdSaveListAs, s.save);
    enable(joint_ids::kCmdStartJoining, s.start);
    enable(joint_ids::kCmdLoadList, s.load);
    enable(joint_ids::kCmdAddMediaFiles, s.add);
    enable(joint_ids::kCmdAddFolder, s.add);
    // The state has no flag of its own for this command; it needs permission to add and at least
    // one row.
    enable(joint_ids::kCmdSetOutputName, s.add && rows > 0);
    enable(joint_ids::kCmdMoveUp, s.moveUp);
    enable(joint_ids::kCmdMoveDown, s.moveDown);
    enable(joint_ids::kCmdDeleteSelected, s.deleteSelected);
    enable(joint_ids::kCmdClearList, s.clear);
    enable(joint_ids::kCmdInputFolder, s.inputFolder);
    enable(joint_ids::kCmdOutputFolder, s.outputFolder);
}

// ---- the run ----

int CJointDialog::SetOutputFileName()
{
    // The result is 1 when a name was chosen and 2 when there are no rows, the user declined, or
    // the files cannot be joined. On 2 the earlier name is unchanged.
    if (RowCount() == 0)
        return 2;
    QString title;
    QString extension;
    // An existing name is offered again without the compatibility questions. Only the first naming
    // asks about differing parameters or refuses incompatible files, and then takes title and
    // extension from the first row.
    if (!m_outputName.isEmpty()) {
        title = GetFileNamePart(m_outputName, true);
        extension = GetFileExtension(m_outputName);
    } else {
        if (m_compatibility == 2) {
            const int answer = platform::ui::MessageBox(
                this,
                jointText("spl_wr_different_parameters",
                          "Some chosen tracks have different parameters!\r\nThere may be some problems during output "
                          "file playback.\r\n\tWould you like to continue? "),
                jointWarningCaption(), MB_YESNO | MB_ICONQUESTION);
            if (answer != IDYES)
                return 2;
        } else if (m_compatibility == 1) {
            platform::ui::MessageBox(this,
                                     jointText("spl_err_different_formats",
                                               "Some audio or video streams have different\r\n formats (See 'Audio' "
                                               "and 'Video' columns), or\r\n incompatible parameters!\r\n\r\nThe "
                                               "joining will be cancelled!"),
                                     jointWarningCaption(), MB_OK | MB_ICONEXCLAMATION);
            return 2;
        }
        const QString first = list()->GetItemText(0, 1);
        title = DefaultJoinTitle(first);
        extension = GetFileExtension(first).toLower();
    }
    // The first row's type in column 3 and the presence of video decide which output formats are
    // offered.
    const QString filter = JoinOutputFilter(JoinTypeIndex(list()->GetItemText(0, 3)), list()->HasVideo(), extension);
    const QString last = list()->GetItemText(list()->GetItemCount() - 1, 1);
    // The folder comes from the host for the last row's source, even when a name was set before.
    // An earlier name gets its extension put back after the title; a first suggestion is the bare
    // title, and the extension reaches the dialog as its own argument.
    const QString initial = m_host.GetOutputFolder(last) + (m_outputName.isEmpty() ? title : title + u'.' + extension);
    CDialogSaveFile dialog(extension, initial, OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_EXPLORER, filter, this);
    SaveDialogParams params;
    params.extendedOptions = 0;
    params.title = jointText("spl_choose_file_name_dlg_title", "Choose joined file name:");
    (void)dialog.SetOptions(params);
    dialog.SetTitle(params.title);
    if (dialog.DoModal() != IDOK)
        return 2;
    m_outputName = dialog.GetPathName();
    // The rows carry the name as their destination, so they are updated before edited() writes the
    // backup.
    list()->SetDestFileName(m_outputName);
    edited();
    UpdateMenuState();
    return 1;
}

// Compares resolved paths, so an output that reaches a source through a link or another spelling
// is found as well. Without a list the row count is 0 and the loop never touches m_list.
bool CJointDialog::outputIsASource() const
{
    const QString output = jointCanonical(m_outputName);
    for (int row = 0; row < RowCount(); ++row) {
        if (jointCanonical(m_list->GetItemText(row, 1)) == output)
            return true;
    }
    return false;
}

// The one place where rows, output name, the three stream choices and the host's options become a
// timeline. What is joined, saved and backed up therefore agrees. Without a list it builds a
// timeline with no sources.
void CJointDialog::buildTimeline(KVN_TimeLine &timeline) const
{
    if (!m_list) {
        BuildJoinTimeline({}, m_outputName, JoinStreamChoices{}, m_host.GetJoinOptions(), timeline);
        return;
    }
    const JoinStreamChoices choices{m_list->GetStreamChoice(0), m_list->GetStreamChoice(1), m_list->GetStreamChoice(2)};
    BuildJoinTimeline(m_list->Facts(), m_outputName, choices, m_host.GetJoinOptions(), timeline);
}

// Asks and checks everything a join needs, then leaves the start to PrepareJoinJob. A refusal or a
// cancelled dialog on the way ends it with the rows untouched.
void CJointDialog::OnStartJoining()
{
    if (busy() || RowCount() == 0)
        return;
    m_host.SaveBackups();
    // Files that cannot be joined are refused at every start, named or not.
    if (m_compatibility == 1) {
        platform::ui::MessageBox(this,
                                 jointText("spl_err_different_formats",
                                           "Some audio or video streams have different\r\n formats (See 'Audio' and "
                                           "'Video' columns), or\r\n incompatible parameters!\r\n\r\nThe joining will "
                                           "be cancelled!"),
                                 jointWarningCaption(), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (!m_outputName.isEmpty()) {
        // Declining the overwrite leads to the save dialog. Cancelling that one stops the start,
        // while a new name lets it go on.
        if (QFileInfo::exists(m_outputName)) {
            const int answer = platform::ui::MessageBox(
                this,
                jointText("spl_wr_file_exists", "The following file already exists:\r\n\"") + m_outputName +
                    jointText("spl_wr_overwrite_question", "\"\r\n\nWould you like to overwrite the file? "),
                jointWarningCaption(), MB_YESNO | MB_ICONQUESTION);
            if (answer != IDYES && SetOutputFileName() == 2)
                return;
        }
    } else {
        (void)SetOutputFileName();
    }
    // After a first naming the dialog's result is not looked at; a name that is still empty shows
    // that it was cancelled or refused.
    if (m_outputName.isEmpty())
        return;
    // Tested after the last chance to change the name, for writing onto a source would destroy it
    // while the join still reads it.
    if (outputIsASource()) {
        platform::ui::MessageBox(
            this,
            jointText("spl_err_output_is_source", "The output file cannot be one of the files to join:") +
                QStringLiteral("\r\n\"") + m_outputName + u'"',
            jointWarningCaption(), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    (void)PrepareJoinJob();
}

// Returns true only when the run has started. In each other case the controls were never blocked,
// so nothing has to be undone.
bool CJointDialog::PrepareJoinJob()
{
    KVN_TimeLine timeline;
    buildTimeline(timeline);
    // Comes before the test for an empty timeline, so that test sees the timeline as this call
    // leaves it.
    if (!m_host.ResolveMissingSources(timeline, this))
        return false;
    if (timeline.groups.empty()) {
        platform::ui::MessageBox(
            this, jointText("spl_wr_no_media_files_found_for_join", "No media files found for join operation!"),
            jointCaption(), MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    if (!m_run->Start(timeline, m_host.GetJoinOptions())) {
        UpdateMenuState();
        return false;
    }
    blockContent(true);
    UpdateMenuState();
    return true;
}

// Gives the controls back itself and does not wait for the finished signal, so it can also be
// called when no run is going.
void CJointDialog::StopRun()
{
    if (m_run->IsRunning())
        (void)m_run->StopRun();
    blockContent(false);
    UpdateMenuState();
}

// The window's own controls take no input during a run; the window itself stays enabled, for a
// disabled window would disable its progress window (a child window) and that window's Cancel.
void CJointDialog::blockContent(bool block)
{
    if (!m_list)
        return;
    for (QWidget *w : {static_cast<QWidget *>(m_menuBar), static_cast<QWidget *>(m_toolBar),
                       static_cast<QWidget *>(m_list)})
        w->setEnabled(!block);
}

// Passes the cancel to the progress window of whatever is going on, adding before joining, and
// does nothing when neither is. It returns without waiting; the worker in addSeveral stops before
// its next file.
void CJointDialog::CancelBusy()
{
    if (m_adding && m_addProgress)
        (void)m_addProgress->OnButtonCancel();
    else if (m_run->IsRunning() && m_run->GetProgress())
        (void)m_run->GetProgress()->OnButtonCancel();
}

// ---- join-list files ----

void CJointDialog::SetJoinListFileName(const QString &name)
{
    m_listPath = name;
}

void CJointDialog::SetModified(bool modified)
{
    m_modified = modified;
}

QString CJointDialog::AskJoinListFileName(QWidget *owner)
{
    CDialogSeparateInitialPath dialog(true, QStringLiteral("jxtl"),
                                      jointText("spl_default_joining_prj_file_name", "List") + QStringLiteral(".jxtl"),
                                      OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, jointListFilter(), owner ? owner : this,
                                      dialogs::kProductSection, dialogs::kOpenSourceKey);
    // An empty string is the sign that the user cancelled; OnLoadJoinList tests for it.
    if (dialog.DoModal() != IDOK)
        return QString();
    return dialog.GetPathName();
}

bool CJointDialog::writeJoinList(const QString &path)
{
    KVN_TimeLine timeline;
    buildTimeline(timeline);
    return WriteJoinListFile(timeline, path);
}

// path goes both ways: it is the suggestion when asking, and afterwards the file that was chosen.
// False means a cancelled dialog or a failed write, and only the failed write shows a message.
// Without ask, path must already be set.
bool CJointDialog::saveJoinListFile(bool ask, QString &path)
{
    if (ask) {
        // An output name is part of the list file, so it is asked for first. Skipping it does not
        // stop the save; the list is then written without one.
        if (m_outputName.isEmpty()) {
            platform::ui::MessageBox(this,
                                     jointText("spl_wr_choose_output_file_name",
                                               "Before you save the joining project, you'll be offered to choose an "
                                               "output file's name.\r\nYou may skip it."),
                                     jointWarningCaption(), MB_OK | MB_ICONEXCLAMATION);
            (void)SetOutputFileName();
        }
        const QString initial = path.isEmpty() ? jointText("spl_default_joining_prj_file_name", "List") : path;
        CDialogSeparateInitialPath dialog(false, QStringLiteral("jxtl"), initial,
                                          OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, jointListFilter(), this,
                                          dialogs::kProductSection, dialogs::kSaveTaskListKey);
        dialog.SetTitle(jointText("spl_save_joining_prj_dlg_title", "Save joining project as ..."));
        if (dialog.DoModal() != IDOK)
            return false;
        path = dialog.GetPathName();
    }
    if (writeJoinList(path))
        return true;
    // Only a written file counts as saved.
    platform::ui::MessageBox(this,
                             jointText("spl_err_unable_to_save", "Unable to save") + QStringLiteral(":\r\n") + path,
                             jointCaption(), MB_OK | MB_ICONEXCLAMATION);
    return false;
}

void CJointDialog::OnSaveJoinList()
{
    if (busy() || RowCount() == 0)
        return;
    // Works on a copy, so a cancelled or failed save leaves the list's file name as it was. Only a
    // list without a file name is asked for one.
    QString path = m_listPath;
    if (!saveJoinListFile(path.isEmpty(), path))
        return;
    m_listPath = path;
    m_host.AddToRecentFileList(path);
    // The backup goes only after the list is on disk; a failed save returns above and keeps it.
    DeleteBackupFile();
    // Cleared last, because naming the output during the save runs edited(), which sets the mark
    // again.
    m_modified = false;
}

void CJointDialog::OnSaveJoinListAs()
{
    if (busy() || RowCount() == 0)
        return;
    QString path = m_listPath;
    // Always asks, with the current file as the suggestion, and from then on the list belongs to
    // the newly chosen file.
    if (!saveJoinListFile(true, path))
        return;
    m_listPath = path;
    m_host.AddToRecentFileList(path);
    DeleteBackupFile();
    m_modified = false;
}

void CJointDialog::OnLoadJoinList(QWidget *owner)
{
    if (busy())
        return;
    const QString path = AskJoinListFileName(owner);
    if (path.isEmpty())
        return;
    // A file that is not a join list is refused before the changed list is asked about.
    JoinListContent content;
    // This reading only tests the file and its content is dropped; LoadJoinList reads it again, as
    // it can also be called on its own.
    if (!ReadJoinListFile(path, content)) {
        showInvalidList(path);
        return;
    }
    // A false answer gives up the load, with the current rows still in place.
    if (!m_host.AskSaveJoinListChanges())
        return;
    m_host.AddToRecentFileList(path);
    LoadJoinList(path);
}

void CJointDialog::showInvalidList(const QString &path)
{
    platform::ui::MessageBox(this,
                             jointText("spl_err_invalid_project_file", "Invalid project file.") +
                                 QStringLiteral("\r\n\r\n") + QDir::toNativeSeparators(path),
                             jointCaption(), MB_OK);
}

void CJointDialog::LoadJoinList(const QString &path)
{
    if (busy())
        return;
    // The file is read and checked before the rows are touched.
    JoinListContent content;
    if (!ReadJoinListFile(path, content)) {
        showInvalidList(path);
        return;
    }
    // Deleting and adding rows can set the mark through onListEdited. The old value is put back at
    // the end, so loading does not count as an edit of its own.
    const bool modified = m_modified;
    list()->DeleteAll();
    m_outputName.clear();
    // The file's order is the join order: the sources are added as they stand; each refused one is
    // named, a missing file as missing.
    QStringList refused;
    bool unsupported = false;
    for (const QString &source : std::as_const(content.sources)) {
        if (addOne(source, false))
            continue;
        const bool exists = QFileInfo::exists(source);
        // One refused file that does exist is enough to put the general "unsupported formats"
        // paragraph above the names. If all refused files are missing, only their lines are shown.
        unsupported = unsupported || exists;
        refused << QDir::toNativeSeparators(source) + u' ' +
                       (exists ? jointText("spl_err_is_not_supported", "is not supported or damaged")
                               : jointText("spl_err_is_not_found", "is not found"));
    }
    if (!refused.isEmpty()) {
        QString text = refused.join(QStringLiteral("\r\n"));
        if (unsupported)
            text = jointText("spl_wr_append_files", "Some files couldn't be appended in the list.\r\n\r\n"
                                                    "They probably have unsupported formats!") +
                   QStringLiteral("\r\n\r\n") + text;
        platform::ui::MessageBox(this, text, jointWarningCaption(), MB_OK | MB_ICONEXCLAMATION);
    }
    // Set after the rows, since an empty list makes UpdateMenuState drop the name. If every source
    // was refused, the UpdateMenuState call below clears it again.
    m_outputName = content.output;
    list()->SetDestFileName(m_outputName);
    show();
    activateWindow();
    UpdateCompatibilityStatus();
    UpdateMenuState();
    m_listPath = path;
    m_modified = modified;
}

void CJointDialog::BackupJoinList()
{
    // An empty list is not backed up, so clearing the rows does not overwrite the last backup with
    // nothing.
    if (!m_host.IsAutoBackupEnabled() || RowCount() == 0)
        return;
    const QString path = QDir(m_host.GetBackupFolder()).filePath(JoinBackupName(m_listPath));
    // The backup's name follows the list's file name. When that changes, the file under the old
    // name is removed and the remembered content forgotten, so the comparison below cannot hold
    // back the first write under the new name.
    if (!m_backupPath.isEmpty() && m_backupPath != path) {
        QFile::remove(m_backupPath);
        m_lastBackup = CXmlTextBuffer();
    }
    m_backupPath = path;
    KVN_TimeLine timeline;
    buildTimeline(timeline);
    CXmlTextBuffer buffer;
    if (!WriteJoinListBuffer(timeline, buffer))
        return;
    // Equal content is not written again, unless the file has disappeared in the meantime.
    if (buffer == m_lastBackup && QFileInfo::exists(path))
        return;
    // Remembered only after a successful write, so a failed one is tried again at the next edit
    // even if nothing differs.
    if (buffer.SaveToFile(path))
        m_lastBackup = buffer;
}

// Removes the current backup and the adopted ones. Forgetting the last content as well makes the
// next edit write a new backup, even one with the same content.
void CJointDialog::DeleteBackupFile()
{
    if (!m_backupPath.isEmpty())
        QFile::remove(m_backupPath);
    m_backupPath.clear();
    m_lastBackup = CXmlTextBuffer();
    for (const QString &path : m_adoptedBackups)
        QFile::remove(path);
    m_adoptedBackups.clear();
}

void CJointDialog::RetranslateTexts()
{
    // Works on the existing actions, so the menus and the buttons that share them change without
    // being rebuilt. Before the controls are made no action is found and only the window title
    // changes.
    const auto relabel = [this](const auto &items) {
        for (const JointMenuItem &item : items) {
            if (item.id != 0)
                if (QAction *a = findAction(item.id))
                    a->setText(jointText(item.key, item.text));
        }
    };
    relabel(kJointFileMenu);
    relabel(kJointEditMenu);
    // These tips were set explicitly, and Qt does not derive such a tip from a new action text, so
    // they are renewed separately.
    for (const JointToolButton &b : kJointToolButtons) {
        if (QAction *a = b.id != 0 ? findAction(b.id) : nullptr)
            a->setToolTip(jointText(b.key, b.tip));
    }
    if (m_list)
        m_list->RetranslateTexts();
    setWindowTitle(jointCaption());
}

// Closing only hides the window. The ignored event keeps the widget alive, so rows, output name
// and a join in progress outlast it, and showing it again brings back the same list.
void CJointDialog::closeEvent(QCloseEvent *event)
{
    m_host.OnJoinerCmd(0, joiner::UpdateBar);
    hide();
    event->ignore();
}

} // namespace tasks
