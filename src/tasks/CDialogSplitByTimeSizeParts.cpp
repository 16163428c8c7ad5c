/*
 * Runs the window that collects media files and a rule for cutting them, by duration, by size or
 * into equal parts. It then starts a split run on them or, once given a project task, closes with
 * OK so that the caller can take the settings. List rows hold addresses of records owned by the
 * dialog, so rows and records are added and removed together in a fixed order. Buttons and menus
 * reach the actions through one command switch, and changes to the list refresh the buttons and
 * the file details. The object can outlive its window: destroying the window clears the control
 * pointers, which is why so many methods test them for null.
 */
#include "tasks/CDialogSplitByTimeSizeParts.h"

#include "tasks/SplitFileProbe.h"
#include "tasks/SplitListRules.h"
#include "tasks/SplitTask.h"

#include "controls/CMemDC.h"
#include "controls/CSkinASButton.h"
#include "controls/CSkinButton.h"
#include "controls/CSkinEditBaseDuration.h"
#include "controls/CSkinListCtrl.h"
#include "controls/CSkinScrollBar.h"
#include "controls/CSkinStatic.h"
#include "controls/ControlIds.h"
#include "controls/MenuIcons.h"
#include "controls/SkinArt.h"
#include "core/FileNameUtils.h"
#include "core/FileSystemUtils.h"
#include "core/InterfaceLanguage.h"
#include "core/RegisteredMessages.h"
#include "core/SettingsFilePath.h"
#include "core/VersionTexts.h"
#include "dialogs/CDialogOpenSourceFile.h"
#include "dialogs/CDialogProgress.h"
#include "dialogs/CDlgSmallWnd.h"
#include "dialogs/FileDialogs.h"
#include "dialogs/IMainView.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/DragDrop.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/InputTranslator.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Shell.h"
#include "platform/ui/WindowServices.h"

#include <QCoreApplication>
#include <QCursor>
#include <QFileInfo>
#include <QIcon>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>

#include <algorithm>

using namespace platform::ui;
using controls::CSkinASButtonBase;
using controls::CSkinButton;
using controls::CSkinStatic;

namespace tasks {

using namespace split_ids;

namespace {

constexpr COLORREF kBodyColor = RGB(49, 49, 49);
constexpr COLORREF kBandColor = RGB(70, 70, 70);
constexpr COLORREF kFrameColor = RGB(128, 128, 128);
constexpr COLORREF kLineColor = RGB(26, 26, 26);
constexpr COLORREF kCaptionColor = RGB(242, 242, 242);
constexpr COLORREF kDisabledCaptionColor = RGB(128, 128, 128);
constexpr QSize kWindowSize(643, 404);
// This is the widest the list's single column gets; fitColumn() narrows it to the viewport when
// that is smaller.
constexpr int kColumnWidth = 295;
constexpr int kIconId = 270;
// The art of the split-type options: one four-frame strip each.
constexpr int kOptionArt = 495;
// A label's menu command reaching the dialog, and a query it answers with 1.
constexpr UINT kLabelCommand = controls::WM_SKINSTATIC_COMMAND;
constexpr UINT kLabelQuery = 0x469;

// The static flag makes every call after the first one do nothing. It has no lock, so dialogs are
// to be constructed on one thread.
void RegisterResources()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    DialogTemplates::Register(kTemplate, [] {
        DialogTemplate t;
        t.size = kWindowSize;
        t.caption = QStringLiteral("Split into fragments");
        t.popup = true;
        DialogControl whole{kSplitWholeFile, ControlKind::RadioButton, QStringLiteral("Split whole file"),
                            QRect(14, 240, 330, 20)};
        whole.groupStart = true;
        t.controls.push_back(whole);
        t.controls.push_back(DialogControl{kSplitProject, ControlKind::RadioButton,
                                           QStringLiteral("Split current project"), QRect(14, 264, 330, 20)});
        return t;
    });
    MenuResources::Register(kMenu, [] {
        auto popup = std::make_shared<Menu>();
        popup->AppendMenu(MF_STRING, kCmdAddFile, QStringLiteral("Add File"));
        popup->AppendMenu(MF_SEPARATOR);
        popup->AppendMenu(MF_STRING, kCmdDeleteSelected, QStringLiteral("Delete Selected Items"));
        popup->AppendMenu(MF_STRING, kCmdClearList, QStringLiteral("Clear List"));
        popup->AppendMenu(MF_STRING, kCmdSelectAll, QStringLiteral("Select All"));
        popup->AppendMenu(MF_SEPARATOR);
        popup->AppendMenu(MF_STRING, kCmdMoveUp, QStringLiteral("Move Up"));
        popup->AppendMenu(MF_STRING, kCmdMoveDown, QStringLiteral("Move Down"));
        popup->AppendMenu(MF_SEPARATOR);
        popup->AppendMenu(MF_STRING, kCmdOpenSource, QStringLiteral("Open Source File in Clipwright"));
        popup->AppendMenu(MF_STRING, kCmdExploreFolder, QStringLiteral("Explore Source File Folder"));
        popup->AppendMenu(MF_SEPARATOR);
        popup->AppendMenu(MF_STRING, kCmdStartProcessing, QStringLiteral("Start Processing"));
        auto menu = std::make_shared<Menu>();
        // The commands sit in a popup inside an outer menu, which is why ListMenu() takes submenu
        // 0.
        menu->AppendPopup(QStringLiteral("Split List"), popup);
        return menu;
    });
}

// Pairs a menu command with the key of its translated text. No default text is stored, because
// LocalizeItems() takes the item's present text for that.
struct MenuKey
{
    UINT command;
    const char *key;
};
constexpr MenuKey kListMenuKeys[] = {
    {kCmdAddFile, "spl_add_file"},
    {kCmdDeleteSelected, "spl_delete_selected_items"},
    {kCmdClearList, "spl_clear_list"},
    {kCmdSelectAll, "spl_select_all"},
    {kCmdMoveUp, "spl_move_up"},
    {kCmdMoveDown, "spl_move_down"},
    {kCmdOpenSource, "spl_open_in_clipwright"},
    {kCmdExploreFolder, "spl_explore_file_folder"},
    {kCmdStartProcessing, "spl_start_processing"},
};
constexpr MenuKey kLabelMenuKeys[] = {
    {controls::ID_COPY_TO_CLIPBOARD, "spl_copy_to_clipboard"},
    {controls::ID_BROWSE_FILE, "spl_browse_file"},
    {controls::ID_OPEN_IN_PROGRAM, "spl_open_in_clipwright"},
};

// The text an item has now serves as the default for its translation. A command whose text comes
// back empty is passed over, so one table can be applied to popups that hold only some of its
// commands.
void LocalizeItems(Menu &menu, const MenuKey *keys, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        const QString current = menu.GetMenuString(keys[i].command, MF_BYCOMMAND);
        if (!current.isEmpty())
            menu.SetMenuItemText(keys[i].command, MF_BYCOMMAND,
                                 GetLocalizedString(QString::fromLatin1(keys[i].key), current));
    }
}

// The open dialog's filter, before its texts are localised.
QString AddFilesFilter()
{
    const QString wm = QStringLiteral("*.asf;*.wmv;*.wm;") + QStringLiteral("*.wma;");
    const QString mp4 = QStringLiteral("*.mp4;*.mov;*.m4v;*.mp4v;*.3gp;");
    const QString video = QStringLiteral("*.avi;") + wm + mp4 + QStringLiteral("*.mkv;") + QStringLiteral("*.flv;");
    const QString mpa = QStringLiteral("*.mp3;*.mpa;*.mp1;");
    const QString wave = QStringLiteral("*.wav;*.wave;");
    const QString audio = mpa + QStringLiteral("*.wma;") + wave;
    // Writes the pattern list twice, once for the reader and once as the pattern itself: "AVI
    // Files (" with "*.avi;" gives "|AVI Files (*.avi;)|*.avi;". The first entry of the filter
    // must not start with a bar, so it is put together without this helper.
    const auto entry = [](const QString &description, const QString &list) {
        return u'|' + description + list + QStringLiteral(")|") + list;
    };
    QString filter = QStringLiteral("Media files (") + video + audio + QStringLiteral(")|") + video + audio;
    filter += entry(QStringLiteral("Video Files ("), video);
    filter += entry(QStringLiteral("Audio Files ("), audio);
    filter += entry(QStringLiteral("Windows Media Files ("), wm);
    filter += entry(QStringLiteral("AVI Files ("), QStringLiteral("*.avi;"));
    filter += entry(QStringLiteral("MP4 Files ("), mp4);
    filter += entry(QStringLiteral("Matroska files ("), QStringLiteral("*.mkv;"));
    filter += entry(QStringLiteral("FLV Files( "), QStringLiteral("*.flv;"));
    filter += entry(QStringLiteral("Wave Audio Files ("), wave);
    filter += entry(QStringLiteral("MPEG Audio Files ("), mpa);
    filter += QStringLiteral("|All files (*.*)|*.*||");
    return filter;
}

COLORREF ViewTextColor()
{
    // While there is no main view the dialogs' default colour is used.
    return g_pMainView ? g_pMainView->GetTextColor(0) : dialogs::kDefaultMessageColor;
}

} // namespace

// The list's keys: a Ctrl key-down is remembered (its release comes back as the list's key
// report), Ctrl+A selects all only after it, Delete removes the selection.
class CDialogSplitByTimeSizeParts::KeyWatch : public QObject
{
public:
    explicit KeyWatch(CDialogSplitByTimeSizeParts &dialog) : m_dialog(dialog) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Control) {
            m_dialog.m_ctrlDown = true;
            // False lets the list see the Ctrl press as well, while the keys handled below return
            // true so that the list does not act on them a second time.
            return false;
        }
        if (key->key() == Qt::Key_A && (key->modifiers() & Qt::ControlModifier)) {
            // The list's own select-all never runs: only a remembered Ctrl key-down selects.
            if (m_dialog.m_ctrlDown)
                m_dialog.SelectAll();
            return true;
        }
        if (key->key() == Qt::Key_Delete) {
            m_dialog.RemoveSelected();
            return true;
        }
        return false;
    }

private:
    CDialogSplitByTimeSizeParts &m_dialog;
};

CDialogSplitByTimeSizeParts::CDialogSplitByTimeSizeParts(SplitDialogServices services, QWidget *parent)
    : CDialogMovingParent(kTemplate, parent), m_services(std::move(services))
{
    // The menu must be registered before LoadMenu() asks for it by id. It is loaded once and
    // belongs to the dialog object, not to its window, so it stays when the window is closed and
    // made again.
    RegisterResources();
    controls::RegisterControlMenus();
    m_menu = MenuResources::LoadMenu(kMenu);
    if (m_menu)
        controls::ApplyMenuIcons(*m_menu);
}

CDialogSplitByTimeSizeParts::~CDialogSplitByTimeSizeParts()
{
    // The view may be going too: the run is only stopped, the view is not called.
    if (m_run)
        m_run->ReleaseEngine();
}

void CDialogSplitByTimeSizeParts::SetSourceInfo(const QString &path, std::int64_t projectDuration,
                                                std::int64_t projectSize, std::int64_t fileDuration,
                                                std::int64_t fileSize)
{
    m_sourcePath = path;
    m_projectDuration = projectDuration;
    m_projectSize = projectSize;
    m_fileDuration = fileDuration;
    m_fileSize = fileSize;
}

void CDialogSplitByTimeSizeParts::ClearSourceInfo()
{
    SetSourceInfo(QString(), 0, 0, 0, 0);
}

// Puts the dialog in task mode. This has to happen before the window is made, because
// OnInitDialog() uses the mode to choose the start button's caption, to decide whether the main
// window is disabled and to load the task's values.
void CDialogSplitByTimeSizeParts::SetProjectTask(const KVN_TimeLine &task)
{
    m_taskMode = true;
    m_task.Assign(task);
}

// Outside task mode the output is left untouched. The settings used are those stored by the last
// ReadControls(), so the user's field values are in them only after OnStart() has closed the
// dialog with OK.
void CDialogSplitByTimeSizeParts::FillProjectTask(KVN_TimeLine &out) const
{
    if (m_taskMode)
        FillSplitTask(m_task, m_settings, out);
}

Menu *CDialogSplitByTimeSizeParts::ListMenu() const
{
    return m_menu ? m_menu->GetSubMenu(0) : nullptr;
}

ProbeSplitFile CDialogSplitByTimeSizeParts::probe() const
{
    // A probe supplied with the services wins; otherwise a default one is made anew on each call.
    return m_services.probe ? m_services.probe : MakeSplitFileProbe(m_services.indexMpegAudio);
}

// ---- window ----

bool CDialogSplitByTimeSizeParts::OnInitDialog()
{
    CDialogMovingParent::OnInitDialog();
    QWidget *w = GetWidget();
    // The controls come first, because the menus, the settings and both layout methods below reach
    // into them.
    createControls();
    DragAcceptFiles(w, true);
    // No other file is loaded and nothing else is started while the files are chosen.
    if (QWidget *parent = w->parentWidget(); parent && !m_taskMode) {
        Window *main = Window::FromWidget(parent->window());
        if (main && main->IsWindowEnabled()) {
            main->EnableWindow(false);
            // The window is remembered only when this dialog did the disabling, so WM_DESTROY does
            // not enable one that was already disabled for another reason.
            m_disabledMain = parent->window();
        }
    }

    w->setWindowTitle(GetLocalizedString("spl_split_tsp_title", "Split into fragments"));
    const QImage icon = controls::LoadSkinBitmap(kIconId, "CDialogSplitByTimeSizeParts");
    if (!icon.isNull())
        w->setWindowIcon(QIcon(QPixmap::fromImage(icon)));
    localizeMenus();

    CheckRadioButton(kSplitWholeFile, kSplitProject, kSplitProject);
    m_byDuration->SetDuration(m_settings.duration);
    m_bySize->SetUnit(m_settings.sizeUnit);
    m_bySize->SetSize(m_settings.size);
    m_intoParts->SetParts(m_settings.parts);

    w->resize(kWindowSize);
    layoutFixed();

    // The order decides which values win: first those already in the members, then the settings
    // file, then in task mode the task's own. SelectType() follows all three, so that it marks the
    // final type.
    LoadSettings(QStringLiteral("config.xml"));
    if (m_taskMode)
        loadTask();

    SelectType(m_settings.type);
    // This waits until the settings are loaded, because the visibility of the whole panel depends
    // on one of their fields.
    layoutFileListPanel();
    if (!m_taskMode) {
        for (const int id : {kSplitWholeFile, kSplitProject})
            if (QWidget *option = GetDlgItem(id))
                option->hide();
        m_fileName->hide();
        m_duration->hide();
        m_size->hide();
        showDropHint(true);
    }
    refreshButtons();
    refreshFileInfo();
    return true;
}

// Makes the child controls; apart from the three option buttons they get their positions later, in
// the two layout methods. The window is their parent and deletes them, so the members are plain
// pointers that forgetControls() must clear.
void CDialogSplitByTimeSizeParts::createControls()
{
    QWidget *w = GetWidget();
    const COLORREF text = ViewTextColor();
    const LOGFONTW labelFont = MakeLogFont(QStringLiteral("Arial"), -14);
    const LOGFONTW headingFont = MakeLogFont(QStringLiteral("Arial"), -14, FW_BOLD);
    const LOGFONTW buttonFont = MakeLogFont(QStringLiteral("Arial"), -12, FW_BOLD);

    m_list = new controls::CSkinListCtrlRecoverFiles(w);
    m_list->SetOwner(this);
    m_list->SetDlgCtrlID(kList);
    m_list->SetBkColor(kBodyColor);
    m_list->SetGridColor(kBodyColor);
    m_list->SetSelectedBkColor(kBandColor);
    m_list->SetAlternateRows(false);
    m_list->SetFont(MakeLogFont(QStringLiteral("Arial"), -14));
    m_list->SetTextColor(text);
    (void)m_list->SetEllipsisMode(controls::kEllipsisStart);
    m_list->setHeaderHidden(true);
    m_list->InsertColumn(0, QStringLiteral("file name"), kColumnWidth);
    // The bar stays on even when the rows fit, so the viewport width, and with it the column, does
    // not jump when the list grows past its height.
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    (void)controls::AttachSkinScrollBars(m_list, controls::LoadSkinBitmap(555, "CDialogSplitByTimeSizeParts"));
    m_keyWatch = std::make_unique<KeyWatch>(*this);
    m_list->installEventFilter(m_keyWatch.get());
    m_list->hide();

    const auto label = [&](int id, const QString &caption, const LOGFONTW &font) {
        auto *l = new CSkinStatic(w);
        l->Create(caption, QRect(0, 0, 10, 10), id);
        l->SetFont(&font);
        l->SetBkColor(kBodyColor, true);
        l->SetTextColor(text);
        l->SetSingleLine(true);
        return l;
    };
    m_filesLabel = label(kFilesLabel, GetLocalizedString("spl_split_tsp_files", "Files:"), headingFont);
    m_filesLabel->hide();
    m_dropHint = label(kDropHint, GetLocalizedString("spl_split_tsp_drop_files", "[ Drop files here ]"), labelFont);
    m_dropHint->SetCenter(true);
    m_fileName = label(kFileName, QString(), labelFont);
    m_fileName->SetContextMenu(controls::IDR_LABEL_MENU);
    m_fileName->SetContextSubmenu(1);
    m_duration = label(kDuration, QString(), labelFont);
    m_size = label(kSize, QString(), labelFont);
    m_slicing = label(kSlicingOptions, GetLocalizedString("spl_split_tsp_slicingopts", "Slicing options"), headingFont);

    const auto button = [&](int id, int bitmap, const QString &caption, QSize fallback) {
        auto *b = new CSkinButton(w);
        b->Create(caption, QRect(QPoint(0, 0), fallback), id);
        // When the art cannot be loaded the button takes the given size, so the layout methods
        // that read width() still get a usable value.
        if (!b->SetBitmap(bitmap, true))
            b->resize(fallback);
        b->SetFont(&buttonFont);
        b->SetTextColor(kCaptionColor);
        b->SetHoverTextColor(kCaptionColor);
        b->SetPressedTextColor(kCaptionColor);
        b->SetDisabledTextColor(kDisabledCaptionColor);
        return b;
    };
    const QString add = GetLocalizedString("spl_split_tsp_add", "Add");
    m_start =
        button(kStart, 580, m_taskMode ? GetLocalizedString("spl_ok", "OK") : GetLocalizedString("spl_start", "Start"),
               QSize(120, 34));
    m_cancel = button(IDCANCEL, 579, GetLocalizedString("spl_cancel", "Cancel"), QSize(120, 34));
    // The add buttons exist twice. The large pair stands beside the drop hint and shows only with
    // it, while the small pair belongs to the panel below the list. Both pairs lead to the same
    // actions in onCommand().
    m_addFileLarge = button(kAddFileLarge, 490, add, QSize(72, 26));
    m_addFolderLarge = button(kAddFolderLarge, 494, QString(), QSize(34, 26));
    m_addFile = button(kAddFile, 490, add, QSize(72, 26));
    m_addFolder = button(kAddFolder, 494, QString(), QSize(34, 26));
    m_remove = button(kRemove, 491, QString(), QSize(34, 26));
    m_moveUp = button(kMoveUp, 492, QString(), QSize(34, 26));
    m_moveDown = button(kMoveDown, 493, QString(), QSize(34, 26));
    m_remove->SetTooltipText(GetLocalizedString("spl_split_tsp_remove", "Remove"));
    m_moveUp->SetTooltipText(GetLocalizedString("spl_split_tsp_move_up", "Move Up"));
    m_moveDown->SetTooltipText(GetLocalizedString("spl_split_tsp_move_down", "Move Down"));
    for (CSkinButton *small : {m_addFile, m_addFolder, m_remove, m_moveUp, m_moveDown})
        small->hide();

    const LOGFONTW optionFont = MakeLogFont(QStringLiteral("Arial"), -13, FW_BOLD);
    const auto option = [&](CSkinASButtonBase *o, const QString &caption, int id, int top) {
        (void)o->SetBitmap(kOptionArt);
        o->SetFont(&optionFont);
        o->SetTextAlign(0); // TA_LEFT
        o->SetTextColor(kCaptionColor);
        o->SetHoverTextColor(kCaptionColor);
        o->SetPressedTextColor(kCaptionColor);
        o->SetDisabledTextColor(kDisabledCaptionColor);
        o->SetTextMargins(12, 12);
        o->Create(caption, QRect(5, top, 352, 34), id);
    };
    m_byDuration = new controls::CSkinASButtonDuration(w);
    option(m_byDuration, GetLocalizedString("spl_split_tsp_by_duration", "By duration"), kByDuration, 127);
    m_bySize = new controls::CSkinASButtonSize(w);
    // Each option is placed by the real height of the one above, since its art may change the 34
    // pixels asked for. With 34 each, the tops are 127, 161 and 195, and the last one ends at 229,
    // where OnPaint() draws the closing line.
    option(m_bySize, GetLocalizedString("spl_split_tsp_by_size", "By size"), kBySize, 127 + m_byDuration->height());
    m_intoParts = new controls::CSkinASButtonParts(w);
    option(m_intoParts, GetLocalizedString("spl_split_tsp_into_equal_parts", "Into equal parts"), kIntoParts,
           m_bySize->y() + m_bySize->height());

    // These two radio buttons come from the dialog template, so they are looked up by id and
    // styled separately from the skinned controls made above.
    for (const int id : {kSplitWholeFile, kSplitProject}) {
        if (QWidget *o = GetDlgItem(id)) {
            o->setStyleSheet(
                QStringLiteral("color: %1; background: transparent;").arg(ColorFromRef(kCaptionColor).name()));
            o->setFont(QFont(QStringLiteral("Arial"), 9));
        }
    }
    SetDlgItemText(kSplitWholeFile, GetLocalizedString("spl_split_tsp_split_file", "Split whole file"));
    SetDlgItemText(kSplitProject, GetLocalizedString("spl_split_tsp_split_project", "Split current project"));
}

void CDialogSplitByTimeSizeParts::layoutFixed()
{
    const int width = GetWidget()->width();
    const int height = GetWidget()->height();
    const int hintWidth = 180;
    // The hint and the two large buttons are centred as one group. With buttons 72 and 34 wide the
    // group is 180 + 5 + 72 + 2 + 34 = 293 pixels, which in a window of 643 puts its left edge at
    // 175.
    const int group = hintWidth + 5 + m_addFileLarge->width() + 2 + m_addFolderLarge->width();
    const int left = (width - group) / 2;
    m_dropHint->setGeometry(left, 30, hintWidth, 20);
    m_addFileLarge->move(left + hintWidth + 5, 23);
    m_addFolderLarge->move(m_addFileLarge->x() + m_addFileLarge->width() + 2, 23);
    // The three detail lines take the place of the drop hint, so only one of the two may show at a
    // time. Their width of 623 leaves a margin of 10 on each side of a 643-wide window.
    m_fileName->setGeometry(10, 30, 623, 20);
    m_duration->setGeometry(10, 53, 623, 20);
    m_size->setGeometry(10, 71, 623, 20);
    m_slicing->setGeometry(14, 95, 336, 31);
    // With buttons 120 wide in a window of 643, Start lies at 200 and Cancel at 322, which leaves
    // a gap of two pixels around the middle.
    m_start->move(width / 2 - 1 - m_start->width(), height - 44);
    m_cancel->move(width / 2 + 1, height - 44);
}

// Places the file panel from the window's right and bottom edges, then shows or hides all of it by
// one setting. At 643 by 404 the list starts at x 360 and y 127, is 184 high and ends at 311; the
// small buttons follow at 313, inside the band that OnPaint() fills.
void CDialogSplitByTimeSizeParts::layoutFileListPanel()
{
    const int width = GetWidget()->width();
    const int height = GetWidget()->height();
    const bool visible = m_settings.fileListVisible != 0;
    m_filesLabel->setGeometry(width - 274, 95, 269, 31);
    m_list->setGeometry(width - 283, 127, 278, height - 220);
    const int y = height - 91;
    m_addFile->move(width - 283, y);
    m_addFolder->move(m_addFile->x() + m_addFile->width() + 2, y);
    m_remove->move(m_addFolder->x() + m_addFolder->width() + 2, y);
    // The move buttons are set out from the right edge, so Move Down is placed first and Move Up
    // is measured from it.
    m_moveDown->move(width - 41, y);
    m_moveUp->move(m_moveDown->x() - 2 - m_moveUp->width(), y);
    for (QWidget *control :
         std::initializer_list<QWidget *>{m_filesLabel, m_list, m_addFile, m_addFolder, m_remove, m_moveUp, m_moveDown})
        control->setVisible(visible);
    fitColumn();
}

void CDialogSplitByTimeSizeParts::localizeMenus()
{
    if (Menu *popup = ListMenu())
        LocalizeItems(*popup, kListMenuKeys, std::size(kListMenuKeys));
    if (Menu *labelMenu = m_fileName ? m_fileName->GetContextMenu() : nullptr) {
        // The label's menu can hold several popups, and the whole key table is tried on each one.
        for (int i = 0; i < labelMenu->GetMenuItemCount(); ++i)
            if (Menu *popup = labelMenu->GetSubMenu(i))
                LocalizeItems(*popup, kLabelMenuKeys, std::size(kLabelMenuKeys));
    }
}

void CDialogSplitByTimeSizeParts::fitColumn()
{
    if (!m_list)
        return;
    // The column fills the rows' width, so that no horizontal bar shows.
    const int width = std::min(kColumnWidth, m_list->viewport()->width());
    // A viewport without a width yet leaves the column alone, and an unchanged width is not set
    // again. A viewport of 260 gives a column of 260, and one of 400 gives 295.
    if (width > 0 && m_list->columnWidth(0) != width)
        m_list->setColumnWidth(0, width);
}

void CDialogSplitByTimeSizeParts::loadTask()
{
    QStringList sources;
    // A task that cannot be read leaves the controls as they are and adds no files.
    if (!LoadSplitTask(m_task, m_settings, sources))
        return;
    m_byDuration->SetDuration(m_settings.duration);
    m_bySize->SetSize(m_settings.size);
    m_intoParts->SetParts(m_settings.parts);
    // The task's sources are probed like other added files instead of being put into the list
    // directly.
    if (!sources.isEmpty())
        AddFilesThreaded(sources);
    refreshFileInfo();
}

// ---- settings ----

void CDialogSplitByTimeSizeParts::LoadSettings(const QString &fileName)
{
    (void)LoadSplitSettings(GetSettingsFilePath(fileName), m_settings);
    // The result of the load is ignored and Normalize() runs in either case, so the controls are
    // given only normalised values.
    m_settings.Normalize();
    // This one pointer stands for the whole set of value controls. When it is null there is no
    // window, and only the settings are loaded.
    if (m_byDuration) {
        m_byDuration->SetDuration(m_settings.duration);
        m_bySize->SetUnit(m_settings.sizeUnit);
        m_bySize->SetSize(m_settings.size);
        m_intoParts->SetParts(m_settings.parts);
        CheckRadioButton(kSplitWholeFile, kSplitProject, m_settings.splitWholeFile ? kSplitWholeFile : kSplitProject);
    }
}

void CDialogSplitByTimeSizeParts::SaveSettings(const QString &fileName)
{
    (void)SaveSplitSettings(GetSettingsFilePath(fileName), m_settings, GetFileVersionString());
}

// Copies the field values into the settings. The split type is not read here, because SelectType()
// stores it at the moment it is chosen. Without a window the settings keep their last values.
void CDialogSplitByTimeSizeParts::ReadControls()
{
    if (!m_byDuration)
        return;
    // A split needs at least two parts, so a field holding 0 or 1 is stored as 2.
    m_settings.parts = std::max(m_intoParts->GetParts(), 2);
    m_settings.size = m_bySize->GetSizeBytes();
    m_settings.sizeUnit = m_bySize->GetUnit();
    m_settings.duration = m_byDuration->GetDuration();
    m_settings.splitWholeFile = GetCheckedRadioButton(kSplitWholeFile, kSplitProject) == kSplitWholeFile ? 1 : 0;
}

// Judges m_settings rather than the controls, so ReadControls() has to run first. A null key means
// that no problem was found; otherwise its message is shown and the caller must not go on.
bool CDialogSplitByTimeSizeParts::ValidateValues()
{
    const ValueProblem problem = ValidateSplitValues(m_settings);
    if (!problem.key)
        return true;
    CDlgOK box(GetWidget());
    box.m_strMessage = GetLocalizedString(problem.key, problem.text);
    box.m_bCenterText = true;
    (void)box.DoModal();
    return false;
}

void CDialogSplitByTimeSizeParts::SelectType(int type)
{
    // A type outside 0 to 2, say 7 from an edited settings file, falls back to splitting by
    // duration, so one of the options is always marked.
    m_settings.type = (type >= 0 && type <= 2) ? type : SplitSettings::ByDuration;
    const std::pair<CSkinASButtonBase *, int> options[] = {{m_byDuration, SplitSettings::ByDuration},
                                                           {m_bySize, SplitSettings::BySize},
                                                           {m_intoParts, SplitSettings::IntoParts}};
    for (const auto &[option, value] : options) {
        // The options are null while there is no window; the type is stored all the same.
        if (!option)
            continue;
        option->SetSelected(value == m_settings.type ? CSkinASButtonBase::kSelected : CSkinASButtonBase::kNormal);
        option->update();
    }
}

// ---- the list ----

SplitFileItem *CDialogSplitByTimeSizeParts::itemOfRow(int row) const
{
    // The row's data is the address of a record in m_records. A missing list, or a row whose data
    // is still 0, gives null, so callers test the result.
    return m_list ? reinterpret_cast<SplitFileItem *>(m_list->GetItemData(row)) : nullptr;
}

// Finds the record by comparing addresses and never follows the given value. It must run after the
// row is deleted: the other way round, a report sent by the list during the deletion could reach a
// freed record.
void CDialogSplitByTimeSizeParts::dropRecord(std::uintptr_t data)
{
    std::erase_if(m_records, [data](const std::unique_ptr<SplitFileItem> &record) {
        return reinterpret_cast<std::uintptr_t>(record.get()) == data;
    });
}

// Returns copies in row order, so the caller keeps its items even if rows are removed while it
// works on them.
std::vector<SplitFileItem> CDialogSplitByTimeSizeParts::ListedItems() const
{
    std::vector<SplitFileItem> items;
    for (int row = 0; m_list && row < m_list->GetItemCount(); ++row)
        if (const SplitFileItem *item = itemOfRow(row))
            items.push_back(*item);
    return items;
}

std::vector<int> CDialogSplitByTimeSizeParts::SelectedRows() const
{
    std::vector<int> rows;
    if (m_list)
        m_list->GetSelectedItems(rows);
    // The order matters to the callers: front() is taken as the topmost selected row, and
    // RemoveSelected() walks the rows backwards.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void CDialogSplitByTimeSizeParts::appendRow(const SplitFileItem &item, bool select)
{
    // The window can go while files are still being read, and items that arrive after that are
    // dropped here.
    if (!m_list)
        return;
    auto record = std::make_unique<SplitFileItem>(item);
    const int row = m_list->InsertItem(m_list->GetItemCount(), record->path);
    // When no row was made the record is freed by its pointer on return, so no record is left
    // without a row.
    if (row < 0)
        return;
    m_list->SetItemData(row, reinterpret_cast<std::uintptr_t>(record.get()));
    // Moving the pointer into the vector does not move the record itself, so the address just
    // stored in the row stays valid, even when the vector grows later.
    m_records.push_back(std::move(record));
    if (select) {
        m_list->SelectItem(row, 1, true);
        refreshButtons();
    }
}

// Adds one file if it passes the checks. A path that is too long is refused with a message, while
// a file that the validation rejects is refused without one here.
bool CDialogSplitByTimeSizeParts::ValidateFile(const QString &path, bool select)
{
    if (path.size() > kMaxSplitPathLength) {
        MessageBox(GetWidget(),
                   GetLocalizedString("spl_err_path_too_long", "The file path is too long to be listed:") + u'\n' +
                       path,
                   GetLocalizedString("spl_split_tsp_title", "Split into fragments"), MB_OK | MB_ICONINFORMATION);
        return false;
    }
    const std::optional<SplitFileItem> item = ValidateSplitFile(path, probe());
    if (!item)
        return false;
    appendRow(*item, select);
    return true;
}

void CDialogSplitByTimeSizeParts::AddFiles()
{
    QString filter = AddFilesFilter();
    LocalizeFilterString(filter);
    CDialogOpenSourceFile dialog(true, QString(), QString(), 0x206, filter, GetWidget());
    if (dialog.DoModal() == IDOK) {
        // Paths are taken whole: a colon is an ordinary character here.
        for (const QString &path : dialog.GetPathNames())
            (void)ValidateFile(path, true);
    }
    refreshFileInfo();
    refreshButtons();
}

void CDialogSplitByTimeSizeParts::AddFolder()
{
    BrowseFolderParams params;
    params.initialFolder = m_settings.lastFolder;
    params.title = GetLocalizedString("spl_wr_choose_media_folder", "Choose folder containing media");
    params.invalidFolderMessage = GetLocalizedString("spl_err_invalid_folder", "Invalid folder specified!");
    params.owner = GetWidget();
    QString folder;
    if (BrowseForFolder(params, folder, true) == IDOK && !folder.isEmpty()) {
        // The folder is kept in the settings, so the next browse starts there, and it goes into
        // the settings file with the other values.
        m_settings.lastFolder = folder;
        QStringList files;
        {
            // The inner block ends the wait cursor before AddFilesThreaded() brings up its
            // progress window.
            WaitCursor wait;
            FindFilesRecursive(folder, QStringLiteral("*.*"), files, true);
        }
        AddFilesThreaded(files);
    }
    refreshFileInfo();
    refreshButtons();
}

void CDialogSplitByTimeSizeParts::AddDroppedFiles(const QStringList &dropped)
{
    QStringList paths;
    {
        WaitCursor wait;
        paths = CollectSplitPaths(dropped);
    }
    if (!paths.isEmpty()) {
        // The hint is hidden early and comes back through refreshFileInfo() if none of the files
        // was listed.
        showDropHint(false);
        // A single file is checked directly and then selected, and the user is told if its path is
        // too long. Several files go through the progress window instead.
        if (paths.size() == 1)
            (void)ValidateFile(paths.front(), true);
        else
            AddFilesThreaded(paths);
    }
    refreshFileInfo();
    refreshButtons();
}

void CDialogSplitByTimeSizeParts::AddFilesThreaded(const QStringList &paths)
{
    if (paths.isEmpty())
        return;
    if (!m_addProgress)
        m_addProgress = std::make_unique<CDialogProgress>(GetWidget());
    // Rows are appended unselected and only the last row is selected at the end, so a long batch
    // does not refresh the buttons and details for each file.
    SplitFileAdder adder(probe(), [this](const SplitFileItem &item) { appendRow(item, false); });
    // The adder works with a reference to the progress window. While this flag is set,
    // forgetControls() only cancels that window instead of deleting it, which would leave Run()
    // with a destroyed object.
    m_adding = true;
    (void)adder.Run(paths, *m_addProgress, GetWidget());
    m_adding = false;
    if (!m_list) {
        // The window went while the files were read: its progress window goes now.
        m_addProgress.reset();
        return;
    }
    if (m_list->GetItemCount() > 0)
        m_list->SelectItem(m_list->GetItemCount() - 1, 1, true);
    refreshButtons();
    refreshFileInfo();
}

void CDialogSplitByTimeSizeParts::RemoveSelected()
{
    const std::vector<int> rows = SelectedRows();
    if (rows.empty())
        return;
    // Rows go from the bottom up, so that the indexes still to come stay right: with rows 1 and 3
    // selected, 3 goes first and 1 is still row 1 afterwards.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        // The address is read before the row is deleted, because afterwards the row can no longer
        // tell which record was its own.
        const std::uintptr_t data = m_list->GetItemData(*it);
        m_list->DeleteItem(*it);
        dropRecord(data);
    }
    // A row near the removed ones is selected next, capped at the last row left, so repeated use
    // of Delete works through the list. An emptied list gets no selection.
    if (m_list->GetItemCount() > 0)
        m_list->SelectItem(std::min(RowAfterRemove(rows.front()), m_list->GetItemCount() - 1), 1, true);
    refreshButtons();
    refreshFileInfo();
}

// The rows go before the records they point to, so a report sent while the list is being emptied
// cannot lead to a freed record.
void CDialogSplitByTimeSizeParts::ClearList()
{
    if (m_list)
        m_list->RemoveAllItems();
    m_records.clear();
    refreshButtons();
    refreshFileInfo();
}

void CDialogSplitByTimeSizeParts::SelectAll()
{
    for (int row = 0; m_list && row < m_list->GetItemCount(); ++row)
        m_list->SelectItem(row, 1, false);
    refreshButtons();
    refreshFileInfo();
}

void CDialogSplitByTimeSizeParts::MoveSelection(bool up)
{
    if (!m_list)
        return;
    // A row is moved as its text together with its record's address. The records stay where they
    // are in memory, and only the rows that point to them change.
    struct Row
    {
        QString text;
        std::uintptr_t data;
    };
    std::vector<Row> rows;
    for (int row = 0; row < m_list->GetItemCount(); ++row)
        rows.push_back({m_list->GetItemText(row, 0), m_list->GetItemData(row)});
    std::vector<int> selected = SelectedRows();
    // The helper works on the copied rows and on the selected indexes, which are used below to
    // select the rows again at their new places. When it reports no move, the list is left
    // untouched.
    if (!MoveSelectedRows(rows, selected, up))
        return;
    for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
        m_list->SetItemText(row, 0, rows[static_cast<std::size_t>(row)].text);
        m_list->SetItemData(row, rows[static_cast<std::size_t>(row)].data);
    }
    for (std::size_t i = 0; i < selected.size(); ++i)
        m_list->SelectItem(selected[i], 1, i == 0);
    refreshButtons();
    refreshFileInfo();
}

void CDialogSplitByTimeSizeParts::ExploreSourceFolder()
{
    // Only the topmost selected row counts, even when several are selected; with no selection
    // nothing happens.
    const std::vector<int> rows = SelectedRows();
    if (const SplitFileItem *item = rows.empty() ? nullptr : itemOfRow(rows.front()))
        (void)ShowInFileManager({item->path});
}

void CDialogSplitByTimeSizeParts::OpenSourceFile()
{
    const std::vector<int> rows = SelectedRows();
    const SplitFileItem *item = rows.empty() ? nullptr : itemOfRow(rows.front());
    if (!item)
        return;
    // A second instance of the program with the file as its one argument; no shell reads it.
    // Absolute, so that no name starting with "-" reads as an option.
    (void)StartProgram(QCoreApplication::applicationFilePath(), {QFileInfo(item->path).absoluteFilePath()},
                       QCoreApplication::applicationDirPath());
}

void CDialogSplitByTimeSizeParts::showDropHint(bool show)
{
    if (!m_dropHint)
        return;
    m_dropHint->setVisible(show);
    m_addFileLarge->setVisible(show);
    m_addFolderLarge->setVisible(show);
}

void CDialogSplitByTimeSizeParts::refreshButtons()
{
    if (!m_list)
        return;
    const std::vector<int> rows = SelectedRows();
    m_remove->Enable(!rows.empty());
    // Only the topmost selected row is passed on, with -1 standing for no selection.
    const MoveButtons move = MoveButtonsEnabled(rows.empty() ? -1 : rows.front(), m_list->GetItemCount());
    m_moveUp->Enable(move.up);
    m_moveDown->Enable(move.down);
    fitColumn();
}

void CDialogSplitByTimeSizeParts::refreshFileInfo()
{
    if (!m_list)
        return;
    // The two options are hidden on each refresh, in task mode too. Their checked state still
    // counts, because ReadControls() reads it.
    for (const int id : {kSplitWholeFile, kSplitProject})
        if (QWidget *option = GetDlgItem(id))
            option->hide();
    if (m_list->GetItemCount() == 0) {
        m_fileName->hide();
        m_duration->hide();
        m_size->hide();
        showDropHint(true);
        return;
    }
    const std::vector<int> rows = SelectedRows();
    SplitFileItem *item = rows.empty() ? nullptr : itemOfRow(rows.front());
    // With files listed but none selected, the details of the last file shown stay in place.
    if (!item)
        return;
    showDropHint(false);
    // Duration and size are measured when a file is first shown and then kept in its record, so
    // selecting it again costs nothing. Zero means not known: such a value is measured again at
    // the next refresh, and its line stays hidden as long as it is 0.
    if (item->duration == 0)
        item->duration = MeasureSplitFileDuration(*item);
    if (item->fileSize == 0)
        item->fileSize = GetFileSize64(item->path);
    m_fileName->SetText(GetFileNamePart(item->path, false));
    m_fileName->SetTooltipText(item->path);
    m_fileName->show();
    m_duration->SetText(GetLocalizedString("spl_split_tsp_duration", "Duration") + QStringLiteral(" - ") +
                        controls::FormatDuration(item->duration));
    m_duration->setVisible(item->duration != 0);
    m_size->SetText(GetLocalizedString("spl_split_tsp_size", "Size") + QStringLiteral(" - ") +
                    FormatSize(item->fileSize));
    m_size->setVisible(item->fileSize != 0);
}

void CDialogSplitByTimeSizeParts::runContextMenu()
{
    Menu *popup = ListMenu();
    if (!popup || !m_list)
        return;
    const std::vector<int> rows = SelectedRows();
    // The states are worked out anew each time the menu opens, because the menu object is kept
    // between uses and still has the states of the last time.
    const ListMenuState state = ListMenuEnabled(rows, m_list->GetItemCount());
    const auto enable = [&](UINT id, bool on) {
        popup->EnableMenuItem(id, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED));
    };
    enable(kCmdAddFile, true);
    enable(kCmdDeleteSelected, state.deleteSelected);
    enable(kCmdClearList, state.clearSelectAllStart);
    enable(kCmdSelectAll, state.clearSelectAllStart);
    enable(kCmdStartProcessing, state.clearSelectAllStart);
    enable(kCmdMoveUp, state.moveUp);
    enable(kCmdMoveDown, state.moveDown);
    enable(kCmdOpenSource, state.openAndExplore);
    enable(kCmdExploreFolder, state.openAndExplore);
    // The chosen command comes back as the result, with 0 for a dismissed menu, and takes the same
    // path as a button press.
    if (const UINT id = TrackPopupMenu(*popup, QCursor::pos(), GetSafeHwnd(), true))
        (void)onCommand(id);
}

void CDialogSplitByTimeSizeParts::onListReport(WPARAM code, LPARAM lParam)
{
    switch (code) {
    case controls::listCtrl::kRightClick:
        runContextMenu();
        break;
    case controls::listCtrl::kKeyUp:
        // After this release KeyWatch needs a new Ctrl press before Ctrl+A selects the rows again.
        if (lParam == VK_CONTROL)
            m_ctrlDown = false;
        break;
    case controls::listCtrl::kReordered:
    case controls::listCtrl::kItemStateChanged:
        refreshButtons();
        refreshFileInfo();
        break;
    case controls::listCtrl::kItemsChanged:
        fitColumn();
        break;
    default:
        break;
    }
}

// ---- start and close ----

void CDialogSplitByTimeSizeParts::OnStart()
{
    // The message is only for a list the user can see. With the panel hidden an empty list passes
    // this test, and outside task mode the start then ends silently at the check for items below.
    if (m_settings.fileListVisible && m_list && m_list->GetItemCount() == 0) {
        MessageBox(GetWidget(),
                   GetLocalizedString("spl_split_tsp_select_file", "Please set at least one file for operation"),
                   QString::fromUtf16(kProductName), MB_OK | MB_ICONINFORMATION);
        return;
    }
    ReadControls();
    if (!ValidateValues())
        return;
    if (m_taskMode) {
        // Task mode only closes the dialog and leaves the values in m_settings for
        // FillProjectTask(). Nothing is written to the settings file and no run is started.
        EndDialog(IDOK);
        return;
    }
    SaveSettings(QStringLiteral("config.xml"));
    const std::vector<SplitFileItem> items = ListedItems();
    // A run also needs both hosts from the services. Without them the start ends here, after the
    // settings have been saved.
    if (items.empty() || !m_services.runHost || !m_services.outputHost)
        return;
    // A run follows the window it starts from: an idle one may belong to a window closed since.
    if (!m_run || !m_run->IsRunning())
        m_run = std::make_unique<SplitRun>(*m_services.runHost, GetWidget(), m_services.engineFactory);
    SplitStartServices services{*m_services.outputHost,
                                m_services.saveBackups,
                                m_services.addTask,
                                m_services.fillStreams,
                                *m_run,
                                GetWidget()};
    (void)RunSplitFiles(items, m_settings, m_memory, services);
}

void CDialogSplitByTimeSizeParts::OnCancel()
{
    if (m_taskMode) {
        // The fields are not read on this way out, so durations, sizes and part counts typed since
        // the last ReadControls() are dropped.
        EndDialog(IDCANCEL);
        return;
    }
    closeWindow();
}

void CDialogSplitByTimeSizeParts::closeWindow()
{
    // The fields must be read before DestroyWindow(), which clears the control pointers. The
    // values are not validated, so closing also saves ones that Start would refuse.
    ReadControls();
    SaveSettings(QStringLiteral("config.xml"));
    DestroyWindow();
}

void CDialogSplitByTimeSizeParts::forgetControls()
{
    // The window's children go with it; the next window makes its own.
    m_list = nullptr;
    m_filesLabel = m_dropHint = m_fileName = m_duration = m_size = m_slicing = nullptr;
    m_start = m_cancel = m_addFileLarge = m_addFolderLarge = m_addFile = m_addFolder = nullptr;
    m_remove = m_moveUp = m_moveDown = nullptr;
    m_byDuration = nullptr;
    m_bySize = nullptr;
    m_intoParts = nullptr;
    // The list pointer is already null here, so a late report from the list finds no list and
    // looks up none of the freed records.
    m_records.clear();
    if (!m_adding)
        m_addProgress.reset();
    else
        (void)m_addProgress->OnButtonCancel(); // the adding ends, then lets go of it
}

void CDialogSplitByTimeSizeParts::releaseRunState()
{
    if (m_run)
        m_run->Abandon();
    // The remembered choice lasts only as long as the window; starts from the next window begin
    // without it.
    m_memory.lastChoice.reset();
}

// The meeting point for buttons, the list's menu and the label's menu. One action can have several
// ids, because the large button, the small one and the menu item each have their own. False passes
// the command on to the base class, as happens with IDCANCEL.
bool CDialogSplitByTimeSizeParts::onCommand(unsigned id)
{
    switch (id) {
    case kStart:
    case kCmdStartProcessing:
        OnStart();
        return true;
    case kAddFile:
    case kAddFileLarge:
    case kCmdAddFile:
    case kCmdAddFiles:
        AddFiles();
        return true;
    case kAddFolder:
    case kAddFolderLarge:
    case kCmdAddFolder:
        AddFolder();
        return true;
    case kRemove:
    case kCmdDeleteSelected:
        RemoveSelected();
        return true;
    case kCmdClearList:
        ClearList();
        return true;
    case kCmdSelectAll:
        SelectAll();
        return true;
    case kMoveUp:
    case kCmdMoveUp:
        MoveSelection(true);
        return true;
    case kMoveDown:
    case kCmdMoveDown:
        MoveSelection(false);
        return true;
    case kCmdExploreFolder:
    case controls::ID_BROWSE_FILE:
        ExploreSourceFolder();
        return true;
    case kCmdOpenSource:
    case controls::ID_OPEN_IN_PROGRAM:
        OpenSourceFile();
        return true;
    case kByDuration:
        SelectType(SplitSettings::ByDuration);
        return true;
    case kBySize:
        SelectType(SplitSettings::BySize);
        return true;
    case kIntoParts:
        SelectType(SplitSettings::IntoParts);
        return true;
    case 8: // the close command
        if (m_taskMode)
            EndDialog(IDCANCEL);
        else
            closeWindow();
        return true;
    default:
        return false;
    }
}

LRESULT CDialogSplitByTimeSizeParts::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SKIN_LIST_CTRL_CMD) {
        onListReport(wParam, lParam);
        return 0;
    }
    switch (message) {
    case WM_COMMAND:
        if (onCommand(LOWORD(wParam)))
            return 0;
        break;
    // A label puts its command number in lParam, whereas WM_COMMAND has it in the low word of
    // wParam.
    case kLabelCommand:
        (void)onCommand(static_cast<unsigned>(lParam));
        return 0;
    case kLabelQuery:
        return 1;
    case WM_DROPFILES: {
        const QStringList paths = DragQueryFiles(wParam);
        // The drop handle is released as soon as the paths are copied out, before the adding,
        // which can take long and keep its own progress window open.
        DragFinish(wParam);
        AddDroppedFiles(paths);
        return 0;
    }
    // With the flag off the call goes straight to Dialog and so passes by the handling in
    // CDialogMovingParent.
    case WM_MOVE:
        // The main window follows only while the flag is on.
        if (!m_moveParent)
            return Dialog::WindowProc(message, wParam, lParam);
        break;
    case WM_DESTROY:
        // The run and the control pointers are let go before the base class handles the message.
        // The main window is enabled at this point too, while this window still exists, so that it
        // can take the activation back.
        releaseRunState();
        forgetControls();
        if (Window *main = m_disabledMain ? Window::FromWidget(m_disabledMain) : nullptr)
            main->EnableWindow(true);
        m_disabledMain.clear();
        break;
    default:
        break;
    }
    return CDialogMovingParent::WindowProc(message, wParam, lParam);
}

void CDialogSplitByTimeSizeParts::OnPaint(QPainter &painter)
{
    const QRect client = GetClientRect();
    controls::CMemDC mem(painter, &client, false);
    QPainter &dc = mem.painter();
    const int w = client.width();
    const int h = client.height();
    dc.fillRect(client, ColorFromRef(kBodyColor));
    dc.fillRect(QRect(0, h - 52, w, 52), ColorFromRef(kBandColor));
    // A QRect made from two points includes both corners. At 643 by 404 this covers x 360 to 638
    // and y 311 to 349, the strip behind the small buttons.
    dc.fillRect(QRect(QPoint(w - 283, h - 93), QPoint(w - 5, h - 55)), ColorFromRef(kBandColor));
    dc.setBrush(Qt::NoBrush);
    QPen frame(ColorFromRef(kFrameColor), 2);
    frame.setJoinStyle(Qt::MiterJoin);
    dc.setPen(frame);
    // A pen two pixels wide is centred on its line, so the rectangle is drawn one pixel in from
    // each edge; otherwise the outer half of the frame would be cut off.
    dc.drawRect(QRectF(client).adjusted(1, 1, -1, -1));
    dc.setPen(ColorFromRef(kLineColor));
    const int bottom = h - 54;
    // The box runs from x 4 to 357 and so encloses the option buttons, which are 352 wide and fill
    // x 5 to 356.
    dc.drawRect(QRect(QPoint(4, 94), QPoint(357, bottom)));
    dc.drawLine(5, 126, 356, 126);
    dc.drawLine(5, 229, 356, 229);
    if (m_settings.fileListVisible) {
        // The frame lies just outside the list: in a window of 643 it runs from x 359 to 639,
        // while the list fills 360 to 637.
        dc.drawRect(QRect(QPoint(w - 284, 94), QPoint(w - 4, bottom)));
        dc.drawLine(w - 283, 126, w - 5, 126);
    }
}

} // namespace tasks
