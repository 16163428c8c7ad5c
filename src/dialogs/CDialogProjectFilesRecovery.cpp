/*
 * Shows leftover backup files in a modeless skinned window where the user can open, copy or delete
 * them. SetFiles has to come before the window is made, because OnInitDialog turns each path into
 * a row that points at a Record. Clicks and list notices arrive through WindowProc and lead,
 * directly or by way of the pop-up menu, to OpenSelected or SaveSelectedAs, which act on the first
 * selected row. m_files holds the backups still on offer: opening one takes it out, and whatever
 * is left when the user cancels is what the deletion question covers.
 */
#include "dialogs/CDialogProjectFilesRecovery.h"

#include "controls/CMemDC.h"
#include "controls/CSkinButton.h"
#include "controls/CSkinListCtrl.h"
#include "controls/CSkinScrollBar.h"
#include "controls/SkinArt.h"
#include "controls/CSkinStatic.h"
#include "controls/ControlIds.h"
#include "controls/MenuIcons.h"
#include "core/FileNameUtils.h"
#include "core/InterfaceLanguage.h"
#include "core/RegisteredMessages.h"
#include "dialogs/CDialogSaveFile.h"
#include "dialogs/CDlgSmallWnd.h"
#include "dialogs/IMainView.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MessageBox.h"

#include <QCursor>
#include <QIcon>
#include <QPixmap>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QSaveFile>
#include <QScrollBar>

using namespace platform::ui;
using controls::CSkinButton;
using controls::CSkinListCtrlRecoverFiles;
using controls::CSkinStatic;

namespace dialogs {

namespace {

constexpr COLORREF kFrameColor = RGB(128, 128, 128);
// Labels and list use this same colour as background, so they merge with the window body painted
// in OnPaint.
constexpr COLORREF kBodyColor = RGB(49, 49, 49);
constexpr COLORREF kBandColor = RGB(70, 70, 70);
constexpr COLORREF kLineColor = RGB(26, 26, 26);
constexpr COLORREF kCaptionColor = RGB(242, 242, 242);
constexpr COLORREF kDisabledCaptionColor = RGB(128, 128, 128);
// Equals the list's width, which is the window's 465 less 5 on either side; FitColumnWidth takes
// the scroll bar off it.
constexpr int kColumnWidth = 455;
constexpr QSize kWindowSize(465, 408);

// The static flag makes the registration happen once per process, however many dialogs are built.
// It is set without a lock, which fits a dialog that lives on the GUI thread.
void RegisterResources()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    DialogTemplates::Register(kRecoveryTemplate, [] {
        DialogTemplate t;
        t.size = kWindowSize;
        t.caption = QStringLiteral("Projects Files Recovery");
        t.popup = true;
        return t;
    });
    // The outer menu is only a holder: the entries sit in its first sub-menu, the one ContextMenu
    // returns. The English captions given here also serve as fallback texts in LocalizeMenu.
    MenuResources::Register(kRecoveryMenu, [] {
        auto menu = std::make_shared<Menu>();
        auto popup = std::make_shared<Menu>();
        popup->AppendMenu(MF_STRING, CDialogProjectFilesRecovery::kCommandOpen, QStringLiteral("Open"));
        popup->AppendMenu(MF_STRING, CDialogProjectFilesRecovery::kCommandSaveAs, QStringLiteral("Save As..."));
        menu->AppendPopup(QStringLiteral("Recover Projects"), popup);
        return menu;
    });
}

// Both name the same file (also through a link, or when written two ways).
bool sameFile(const QString &a, const QString &b)
{
    // Qt returns an empty canonical path for a file that does not exist. The emptiness test
    // therefore makes a new target count as different, and keeps two missing files from comparing
    // equal.
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

// Copies through a temporary file beside the target, so that a failure leaves the target as it was.
bool copyReplacing(const QString &source, const QString &target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    // A file of 150000 bytes goes through in reads of 65536, 65536 and 18928 bytes, and a fourth
    // read of 0 ends the loop.
    char buffer[64 * 1024];
    for (;;) {
        const qint64 n = in.read(buffer, sizeof buffer);
        // A negative count is a read error, not the end of the file. Returning before commit drops
        // the temporary file, so a half-read backup never replaces the target.
        if (n < 0)
            return false;
        if (n == 0)
            break;
        if (out.write(buffer, n) != n)
            return false;
    }
    // Only here does the target change; commit also reports write errors that appear late, so its
    // result is the result of the whole copy.
    return out.commit();
}

} // namespace

// The view may be null: the methods that use it check first and then do nothing or fall back to a
// default. The resources must be registered before LoadMenu asks for the menu by its id.
CDialogProjectFilesRecovery::CDialogProjectFilesRecovery(IProjectRecoveryView *view, QWidget *parent)
    : CDialogMovingParent(kRecoveryTemplate, parent), m_view(view)
{
    setOwnerFollows(false);
    RegisterResources();
    m_menu = MenuResources::LoadMenu(kRecoveryMenu);
    if (m_menu)
        controls::ApplyMenuIcons(*m_menu);
}

CDialogProjectFilesRecovery::~CDialogProjectFilesRecovery() = default;

Menu *CDialogProjectFilesRecovery::ContextMenu() const
{
    return m_menu ? m_menu->GetSubMenu(0) : nullptr;
}

// The extension comes from the original path, while the rest is judged after the underscore suffix
// is cut. A title such as {ab} becomes the localized default name, so with the extension xtl the
// row reads "Default project.xtl". An empty pair of braces has size 2 and is shown as it stands.
QString CDialogProjectFilesRecovery::DisplayNameOf(const QString &path)
{
    const QString shown = RemoveLastUnderscoreSuffix(path);
    const QString name = GetFileNamePart(shown, false);
    const QString title = GetFileNamePart(shown, true);
    // A backup named by an identifier in braces stands for an unnamed document; it keeps its own
    // extension, so that a task list is not shown as a project.
    if (title.size() > 2 && title.startsWith(u'{') && title.endsWith(u'}'))
        return GetLocalizedString("spl_default_project_name", "Default project") + u'.' + GetFileExtension(path);
    return name;
}

// Builds the controls in dependency order: the buttons come before the list because the list's
// height is worked out from the top of the Open button, and the rows come last because FillList
// needs the finished list.
bool CDialogProjectFilesRecovery::OnInitDialog()
{
    Dialog::OnInitDialog();
    QWidget *w = GetWidget();
    const QString title = GetLocalizedString("spl_pfr_title", "Projects Files Recovery");
    w->setWindowTitle(title);
    const QImage icon = controls::LoadSkinBitmap(270, "CDialogProjectFilesRecovery");
    if (!icon.isNull())
        w->setWindowIcon(QIcon(QPixmap::fromImage(icon)));
    w->resize(kWindowSize);
    const COLORREF text = m_view ? m_view->GetMessageTextColor() : kDefaultMessageColor;
    const LOGFONTW font = MakeLogFont(QStringLiteral("Verdana"), -12);

    // Centred labels may wrap, the others stay on one line. Each label is a child of the dialog's
    // widget, which owns it, so the member pointers are never deleted here.
    const auto label = [&](int id, const QRect &rect, const QString &caption, bool centred) {
        auto *l = new CSkinStatic(w);
        l->Create(caption, rect, id);
        l->SetFont(&font);
        l->SetBkColor(kBodyColor, true);
        l->SetTextColor(text);
        l->SetCenter(centred);
        l->SetSingleLine(!centred);
        return l;
    };
    m_title = label(kTitle, QRect(15, 24, 445, 20), title, true);
    const LOGFONTW titleFont = MakeLogFont(QStringLiteral("Calibri"), -18, FW_BOLD);
    m_title->SetFont(&titleFont);
    m_message1 = label(kMessage1, QRect(15, 52, 445, 17),
                       GetLocalizedString("spl_pfr_has_recovered", "Clipwright has recovered the following files."), true);
    m_message2 = label(kMessage2, QRect(15, 73, 445, 17),
                       GetLocalizedString("spl_pfr_save_to_keep", "Save the ones you wish to keep."), true);
    m_caption = label(kListCaption, QRect(15, 117, 435, 30), GetLocalizedString("spl_pfr_files", "Available files:"), false);

    const auto button = [&](int id, int bitmap, const QString &caption) {
        auto *b = new CSkinButton(w);
        b->Create(ToUpperCase(caption), QRect(0, 0, 120, 34), id);
        // Without the bitmap the button falls back to 120 by 34. The placing below therefore reads
        // the button's real size instead of assuming one.
        if (!b->SetBitmap(bitmap, true))
            b->resize(120, 34);
        b->SetFont(&font);
        b->SetTextColor(kCaptionColor);
        b->SetHoverTextColor(kCaptionColor);
        b->SetPressedTextColor(kCaptionColor);
        b->SetDisabledTextColor(kDisabledCaptionColor);
        return b;
    };
    m_openButton = button(kOpen, 580, GetLocalizedString("spl_pfr_menu_open", "OPEN"));
    m_cancelButton = button(IDCANCEL, 392, GetLocalizedString("spl_cancel", "CANCEL"));
    // The buttons meet at the middle with a one-pixel gap and share the bottom edge 398. At 120 by
    // 34, Open starts at x 112 and both start at y 364, inside the lighter band that OnPaint draws
    // from y 356.
    m_openButton->move(232 - m_openButton->width(), 398 - m_openButton->height());
    m_cancelButton->move(233, 398 - m_cancelButton->height());

    m_list = new CSkinListCtrlRecoverFiles(w);
    // Makes this dialog the receiver of the list's notices, which WindowProc hands to
    // OnListCommand.
    m_list->SetOwner(this);
    m_list->SetDlgCtrlID(kList);
    m_list->SetAlternateRows(false);
    m_list->SetBkColor(kBodyColor);
    m_list->SetGridColor(kBodyColor);
    m_list->SetFont(font);
    (void)m_list->SetEllipsisMode(controls::kEllipsisStart);
    m_list->SetItemHeight(34);
    m_list->SetSelectedBkColor(kBandColor);
    m_list->SetCellMargins(10, 10);
    m_list->SetTextColor(text);
    m_list->setHeaderHidden(true);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_list->InsertColumn(0, QStringLiteral("file name"), kColumnWidth);
    // With a button 34 high the height is 364 - 27 - 148 = 189, so the list ends at y 336, just
    // inside the frame that OnPaint draws around it.
    m_list->setGeometry(5, 148, 455, m_openButton->y() - 27 - 148);
    // The item data is the Record pointer stored by FillList; a row without one yields an empty
    // path.
    m_list->SetDragPathOf([](std::uintptr_t data) {
        const auto *record = reinterpret_cast<const Record *>(data);
        return record ? record->path : QString();
    });
    (void)controls::AttachSkinScrollBars(m_list, controls::LoadSkinBitmap(555, "CDialogProjectFilesRecovery"));
    m_list->show();

    LocalizeMenu();
    FillList();
    m_list->SelectItem(0, 1, true);
    return true;
}

// Passes the current caption as the fallback, so an entry missing from the language keeps its
// text. Entries are found by command id, so their order in the menu may change freely.
void CDialogProjectFilesRecovery::LocalizeMenu()
{
    Menu *popup = ContextMenu();
    if (!popup)
        return;
    popup->SetMenuItemText(kCommandOpen, MF_BYCOMMAND,
                           GetLocalizedString(QStringLiteral("spl_pfr_menu_open"), popup->GetMenuString(kCommandOpen, MF_BYCOMMAND)));
    popup->SetMenuItemText(kCommandSaveAs, MF_BYCOMMAND,
                           GetLocalizedString(QStringLiteral("spl_save_as"), popup->GetMenuString(kCommandSaveAs, MF_BYCOMMAND)));
}

// Expects an empty list: clearing m_records destroys the Records that existing rows would still
// point at.
void CDialogProjectFilesRecovery::FillList()
{
    m_records.clear();
    for (const QString &path : m_files) {
        auto record = std::make_unique<Record>(Record{DisplayNameOf(path), path});
        const int row = m_list->InsertItem(m_list->GetItemCount(), record->displayName);
        // The row keeps a bare pointer while m_records owns the Record. Each Record has its own
        // heap block, so the pointer stays good when the vector grows or the unique_ptr is moved.
        m_list->SetItemData(row, reinterpret_cast<std::uintptr_t>(record.get()));
        m_records.push_back(std::move(record));
    }
    FitColumnWidth();
}

void CDialogProjectFilesRecovery::FitColumnWidth()
{
    if (!m_list)
        return;
    // The column never runs under the vertical bar.
    const QScrollBar *bar = m_list->verticalScrollBar();
    // The policy is tested as well because the bar is not yet visible while the dialog is being
    // built. A bar 17 wide leaves a column of 455 - 17 = 438.
    const bool barShown = bar->isVisible() || m_list->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn;
    const int width = kColumnWidth - (barShown ? bar->sizeHint().width() : 0);
    if (m_list->columnWidth(0) != width)
        m_list->setColumnWidth(0, width);
}

// With several rows selected only the first counts. The result is null when nothing is selected or
// the list does not exist yet; otherwise m_records still owns what it points at.
const CDialogProjectFilesRecovery::Record *CDialogProjectFilesRecovery::SelectedRecord() const
{
    if (!m_list)
        return nullptr;
    std::vector<int> rows;
    std::vector<std::uintptr_t> data;
    m_list->GetSelectedItems(rows, &data);
    return data.empty() ? nullptr : reinterpret_cast<const Record *>(data.front());
}

// Serves the Open button, the menu entry, a double click and OnOK alike.
void CDialogProjectFilesRecovery::OpenSelected()
{
    const Record *record = SelectedRecord();
    if (!record || !m_view)
        return;
    // Opening the file for a moment shows that it is still there and readable. If not, the method
    // ends before the view is touched, and the row stays.
    QFile probe(record->path);
    if (!probe.open(QIODevice::ReadOnly))
        return;
    probe.close();
    const QString path = record->path;
    // The flag has to surround the load and nothing else: left on, it would make the next ordinary
    // file open as a recovered, unnamed one.
    m_view->SetRecoveryFlag(true);
    const bool opened = m_view->LoadFile(path);
    m_view->SetRecoveryFlag(false);
    // A backup the view did not take stays offered.
    if (!opened)
        return;
    // What was opened is the user's work again: the window offers only what is left, and closes
    // when nothing is.
    m_files.removeAll(path);
    // The row goes but its Record stays in m_records, so no pointer dangles. With the path out of
    // m_files, closing the window later will not delete the backup that was just opened.
    for (int row = 0; row < m_list->GetItemCount(); ++row) {
        if (reinterpret_cast<const Record *>(m_list->GetItemData(row))->path == path) {
            m_list->DeleteItem(row);
            break;
        }
    }
    // This way of closing skips the deletion question, since no backup is left to ask about.
    if (m_files.isEmpty()) {
        EndDialog(IDOK);
        DestroyWindow();
    }
}

// Writes a copy and leaves m_files alone, so a saved backup stays in the list and is still covered
// by the deletion question.
void CDialogProjectFilesRecovery::SaveSelectedAs()
{
    const Record *record = SelectedRecord();
    if (!record)
        return;
    const QString extension = GetFileExtension(record->path);
    QString filter;
    if (extension == u"cwp")
        filter = BuildFileFilter(GetLocalizedString("spl_project_files", "Project Files"), extension);
    else if (extension == u"xtl")
        filter = BuildFileFilter(GetLocalizedString("spl_batch_list_files", "Batch List files"), extension);
    else if (extension == u"jxtl")
        filter = BuildFileFilter(GetLocalizedString("spl_join_list_files", "Join List files"), extension);
    // Follows the specific type when there is one; for an extension not known above it is the only
    // type offered.
    filter += BuildFileFilter(GetLocalizedString("spl_all_files", "All Files"), QStringLiteral("*")) + u'|';

    QString folder = m_view ? m_view->GetOutputFolder() : QString();
    // The name is simply appended, so "out" has to become "out/" first. An empty folder stays
    // empty and leaves the bare name, without a leading slash.
    if (!folder.isEmpty() && !folder.endsWith(u'/'))
        folder += u'/';
    const QString caption = GetLocalizedString("spl_save_as", "Save As...");
    CDialogSaveFile dialog(extension, folder + DisplayNameOf(record->path),
                           OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, filter, GetWidget());
    SaveDialogParams params;
    // Zero makes CDialogSaveFile pick its plain template, which shows no mask, fragment or stream
    // controls.
    params.extendedOptions = 0;
    params.title = caption;
    (void)dialog.SetOptions(params);
    dialog.SetTitle(caption);
    if (dialog.DoModal() != IDOK)
        return;
    const QString target = dialog.GetPathName();
    // Choosing the backup itself as target needs no copy, so it ends quietly like an empty name.
    if (target.isEmpty() || sameFile(target, record->path))
        return;
    if (!copyReplacing(record->path, target))
        MessageBox(GetWidget(), GetLocalizedString("spl_err_cant_create_file", "Can't create file"),
                   QString::fromUtf16(kProductName), MB_OK | MB_ICONERROR);
}

// Covers what is still in m_files, that is, the backups not opened in this window. Any answer but
// Yes keeps the files. One path selects the singular text, every other count the plural.
void CDialogProjectFilesRecovery::AskDeleteBackups()
{
    CDlgYesNo question(nullptr);
    question.m_strMessage = u'\n' + (m_files.size() == 1
                                         ? GetLocalizedString("spl_pfr_deletebackupproject", "Would you like to delete backup project?")
                                         : GetLocalizedString("spl_pfr_deletebackupprojects", "Would you like to delete backup projects?"));
    question.m_bCenterText = true;
    if (question.DoModal() != IDYES)
        return;
    for (const QString &path : m_files)
        QFile::remove(path);
}

// The question comes first, while the window is still up; the result is set before the window is
// destroyed.
void CDialogProjectFilesRecovery::OnCancel()
{
    AskDeleteBackups();
    EndDialog(IDCANCEL);
    DestroyWindow();
}

// Takes a point in screen coordinates. Right alignment needs the menu's width beforehand, so a
// throw-away menu is built just to be measured: at x 400 and a width of 120 the real one opens at
// x 280.
void CDialogProjectFilesRecovery::RunMenu(QPoint at, bool rightAligned)
{
    Menu *popup = ContextMenu();
    if (!popup)
        return;
    if (rightAligned) {
        QMenu *measure = popup->CreateQMenu(GetWidget(), GetSafeHwnd());
        at.rx() -= measure->sizeHint().width();
        delete measure;
    }
    // The chosen id comes back as the return value, 0 when the menu was dismissed, and goes
    // straight to OnCommand without a message.
    if (const UINT id = TrackPopupMenu(*popup, at, GetSafeHwnd(), true))
        OnCommand(id);
}

// Returns false for ids it does not know, the Cancel button's among them, so that WindowProc
// passes them on to the base class.
bool CDialogProjectFilesRecovery::OnCommand(UINT id)
{
    switch (id) {
    case kOpen:
    case kCommandOpen:
        OpenSelected();
        return true;
    case kCommandSaveAs:
        SaveSelectedAs();
        return true;
    default:
        return false;
    }
}

// What lParam means depends on the code: a plain number for the open button, a pointer to a change
// record for a selection change.
void CDialogProjectFilesRecovery::OnListCommand(WPARAM code, LPARAM lParam)
{
    switch (code) {
    case controls::recoverList::kOpenClicked: // also the list's right click, with lParam 0
        // The value 1 hangs the menu from the button's lower right corner; otherwise it opens at
        // the mouse pointer.
        if (lParam == 1 && m_list) {
            const CSkinButton &button = m_list->OpenButton();
            RunMenu(button.mapToGlobal(QPoint(button.width(), button.height())), true);
        } else {
            RunMenu(QCursor::pos(), false);
        }
        break;
    case controls::recoverList::kDoubleClick:
        OpenSelected();
        break;
    // The flag goes on at the start of the drag and off at its end, so a drop in between is loaded
    // with it set. A start without a matching end would leave it on.
    case controls::recoverList::kDragStarting:
    case controls::recoverList::kDragDone:
        // A backup dropped onto the main window opens as Open would open it.
        if (m_view)
            m_view->SetRecoveryFlag(code == controls::recoverList::kDragStarting);
        break;
    case controls::listCtrl::kItemsChanged:
        FitColumnWidth();
        break;
    case controls::listCtrl::kItemStateChanged: {
        // Sent once the selection holds the change, so the first selected row is the new one.
        const auto *change = reinterpret_cast<const controls::NMLISTVIEW *>(lParam);
        // Rows that lose the selection are ignored, so moving from one row to another places the
        // button once, on the newly selected row.
        if (change && (change->uNewState & controls::LVIS_SELECTED) && m_list) {
            std::vector<int> rows;
            m_list->GetSelectedItems(rows);
            m_list->ShowOpenButton(rows.empty() ? -1 : rows.front());
        }
        break;
    }
    default:
        break;
    }
}

LRESULT CDialogProjectFilesRecovery::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SKIN_LIST_CTRL_CMD) {
        OnListCommand(wParam, lParam);
        return 0;
    }
    switch (message) {
    // The low word carries the control or menu id; the notification code in the high word is not
    // looked at.
    case WM_COMMAND:
        if (OnCommand(LOWORD(wParam)))
            return 0;
        break;
    default:
        break;
    }
    return CDialogMovingParent::WindowProc(message, wParam, lParam);
}

// The coordinates are fixed to the 465 by 408 window and have to move together with the control
// positions in OnInitDialog.
void CDialogProjectFilesRecovery::OnPaint(QPainter &painter)
{
    const QRect client = GetClientRect();
    controls::CMemDC mem(painter, &client, false);
    QPainter &dc = mem.painter();
    dc.fillRect(client, ColorFromRef(kBodyColor));
    dc.fillRect(QRect(0, 356, client.width(), 408 - 356), ColorFromRef(kBandColor));
    dc.setBrush(Qt::NoBrush);
    QPen frame(ColorFromRef(kFrameColor), 2);
    frame.setJoinStyle(Qt::MiterJoin);
    dc.setPen(frame);
    // A pen 2 wide is centred on its path, so the inset of 1 keeps the whole stroke inside the
    // client area.
    dc.drawRect(QRectF(client).adjusted(1, 1, -1, -1));
    dc.setPen(ColorFromRef(kLineColor));
    dc.drawRect(QRect(QPoint(4, 116), QPoint(459, 336)));
    // Runs in the one-pixel gap between the caption, which ends at y 146, and the list, which
    // starts at y 148.
    dc.drawLine(7, 147, 458, 147);
}

} // namespace dialogs
