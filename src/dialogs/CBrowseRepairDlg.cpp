/*
 * Runs the dialog that picks the output path of a repair. The constructor derives a proposal and
 * the required size, OnInitDialog builds the controls, and from then on the edit box and
 * m_strOutputPath are kept in step: typing arrives through RouteCommand, browsing through
 * OnBrowse. Each change recomputes the free space and the size text. OK reads the edit box once
 * more and closes the dialog only when pathAccepted agrees.
 */
#include "dialogs/CBrowseRepairDlg.h"

#include "controls/CSkinButton.h"
#include "controls/CSkinEditBG.h"
#include "controls/CSkinStatic.h"
#include "core/FileNameUtils.h"
#include "core/FileSystemUtils.h"
#include "dialogs/CDlgSmallWnd.h"
#include "dialogs/ConfirmationLook.h"
#include "dialogs/FileDialogs.h"
#include "dialogs/IMainView.h"
#include "platform/ui/MessageBox.h"

#include <QLineEdit>
#include <QWidget>

using namespace platform::ui;
using namespace dialogs;
using namespace dialogs::look;

namespace {

constexpr int kWidth = 463;
constexpr int kHeight = 183;
constexpr COLORREF kEditBorderColor = RGB(26, 26, 26);

// The deepest folder of the path that exists; empty for a path that is not absolute.
QString nearestExistingFolder(const QString &path)
{
    if (!path.startsWith(u'/'))
        return QString();
    QString folder = GetFolderPart(path);
    while (folder.size() > 1 && !FolderExists(folder)) {
        // The folder part keeps its trailing "/", so it has to be chopped before GetFolderPart can
        // go up a level: "/a/b/" becomes "/a/b" and then "/a/". Without the chop the loop would
        // stay on the same folder. It ends at "/" at the latest, whose size is 1.
        folder.chop(1);
        folder = GetFolderPart(folder);
    }
    return folder.isEmpty() ? QStringLiteral("/") : folder;
}

} // namespace

CBrowseRepairDlg::CBrowseRepairDlg(QWidget *parent, const QString &title, const QString &sourcePath)
    : CDialogMovingParent(kBrowseRepairTemplate, parent), m_strTitle(title), m_strSourcePath(sourcePath),
      m_nRequiredSize(GetFileSize64(sourcePath)), m_freeSpace(&GetFreeDiskSpace)
{
    RegisterDialogTemplates();
    const QString extension = GetFileExtension(sourcePath);
    // The extension comes without its dot, which is put back only when there is one: "/v/clip.mkv"
    // gives "/v/clip_repaired.mkv", "/v/clip" gives "/v/clip_repaired".
    m_strOutputPath = GetFolderPart(sourcePath) + GetFileNamePart(sourcePath, true) + QStringLiteral("_repaired") +
                      (extension.isEmpty() ? QString() : u'.' + extension);
}

std::int64_t CBrowseRepairDlg::GetFreeSpace() const
{
    const QString folder = nearestExistingFolder(m_strOutputPath);
    // An empty std::function would throw when called, so a missing source counts as no free space,
    // like a path that is not absolute.
    return folder.isEmpty() || !m_freeSpace ? 0 : m_freeSpace(folder);
}

bool CBrowseRepairDlg::OnInitDialog()
{
    CDialogMovingParent::OnInitDialog();
    QWidget *w = GetWidget();
    // Resize before taking the client rectangle, because the title and the OK and Cancel buttons
    // are placed from it.
    w->resize(kWidth, kHeight);
    const QRect client = GetClientRect();
    const COLORREF message = ViewTextColor(0);
    const LOGFONTW a = Font(QStringLiteral("Arial"), -14, FW_BOLD);
    const LOGFONTW b = Font(QStringLiteral("Arial"), -12);
    const int f = kFrameWidth;

    m_title = MakeLabel(w, 0, a, message, QRect(QPoint(2, 6), QPoint(client.width() - 2, 26)), m_strTitle, true);
    m_size = MakeLabel(w, kBrowseRepairSizeId, b, message, QRect(), QString(), false);

    m_edit = new controls::CSkinEditGeneral(w);
    Window::SetControlIdOf(m_edit, kBrowseRepairPathId);
    m_edit->SetBkColor(kBackgroundColor);
    m_edit->SetBorderColor(kEditBorderColor);
    m_edit->SetTextColor(message);
    m_edit->SetLogFont(b);
    m_edit->SetText(m_strOutputPath);
    // Connected after the first SetText, so the proposal itself raises no EN_CHANGE; the
    // UpdateSizeText call at the end fills in the first size text instead.
    QObject::connect(m_edit, &QLineEdit::textChanged, m_edit, [this] { Window::NotifyCommand(m_edit, EN_CHANGE); });

    controls::CSkinButton *ok = MakeButton(w, IDOK, 580, b, Text("spl_ok", "OK", true));
    controls::CSkinButton *cancel = MakeButton(w, IDCANCEL, 579, b, Text("spl_cancel", "Cancel", true));
    controls::CSkinButton *browse =
        MakeButton(w, kBrowseRepairBrowseId, 579, b, Text("spl_peaks_file_path_change", "Change", true));

    const int bw = browse->width();
    const int bh = browse->height();
    m_title->setGeometry(6, 15, kWidth - f - 6, 20);
    m_edit->setGeometry(6, 56, kWidth - f - 10, 22);
    browse->move(kWidth - f - bw - 4, 82);
    // The text sits level with the Change button and stops 2 pixels short of it: it ends at kWidth
    // - f - bw - 6, the button starts at kWidth - f - bw - 4. With a button 24 high the text's
    // middle is at 92, the button's at 94.
    m_size->setGeometry(8, bh / 2 + 72, kWidth - f - bw - 14, 16);
    ok->move(client.width() / 2 - ok->width() - 1, client.height() - ok->height() - 10);
    cancel->move(client.width() / 2 + 1, client.height() - cancel->height() - 10);
    UpdateSizeText();
    return true;
}

void CBrowseRepairDlg::UpdateSizeText()
{
    if (!m_size)
        return;
    const std::int64_t free = GetFreeSpace();
    m_size->SetText(Text("spl_required_file_size", "Required Size:") + u' ' + FormatByteSize(m_nRequiredSize) +
                    QStringLiteral(" (") + Text("spl_disk_space", "disk space:") + u' ' + FormatByteSize(free) + u')');
    // Room that is exactly the required size is enough; pathAccepted uses the same comparison, so
    // the warning colour and the refusal agree.
    m_size->SetTextColor(free < m_nRequiredSize ? kNoRoomColor : ViewTextColor(0));
}

void CBrowseRepairDlg::OnPathChanged()
{
    m_strOutputPath = m_edit->text();
    UpdateSizeText();
}

void CBrowseRepairDlg::OnBrowse()
{
    // The typed text becomes the starting point of the file dialog, and it stays the output path
    // when that dialog is cancelled.
    m_strOutputPath = m_edit->text();
    QString chosen;
    if (ShowFileDialogForPath(m_strOutputPath, false, GetWidget(), chosen) != IDOK)
        return;
    m_strOutputPath = chosen;
    m_edit->SetText(chosen);
    // QLineEdit signals textChanged only when the text differs, so choosing the same path again
    // refreshes the free space only through this call.
    UpdateSizeText();
}

// Questions the user can decline come after the path check and before the space check. Answering
// anything but Yes returns false without a further message.
bool CBrowseRepairDlg::pathAccepted()
{
    QWidget *owner = GetWidget();
    const QString path = m_strOutputPath;
    // Writing the repair over the file it reads would destroy both.
    if (!IsFullFilePath(path) || IsSameFile(path, m_strSourcePath)) {
        MessageBox(owner,
                   Text("spl_err_invalid_path_specified", "Invalid Path Specified. Please modify and try again!"),
                   Text("spl_err_warning", "Warning"), MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    if (CanOpenFileForReading(path)) {
        CDlgYesNo replace(owner);
        replace.m_strMessage = u'\n' + GetFileNamePart(path, false) + u' ' +
                               Text("spl_wr_already_exists", "already exists!") + QStringLiteral("\n ") +
                               Text("spl_question_replace", "Do you want to replace it?");
        replace.m_bCenterText = true;
        if (replace.DoModal() != IDYES)
            return false;
    }
    const QString folder = GetFolderPart(path);
    if (!FolderExists(folder)) {
        CDlgYesNo create(owner);
        create.m_strMessage =
            Text("spl_path_doesnt_exist", "Specified path doesn't exist.\n Do you want to create it?");
        if (create.DoModal() != IDYES)
            return false;
        // The folder is created before the space check, so it remains on disk even if that check
        // then refuses the path.
        if (!CreateFolderPath(folder)) {
            MessageBox(owner, Text("spl_err_failed_create_path", "Failed to create path!"),
                       Text("spl_err_error", "Error"), MB_OK | MB_ICONSTOP);
            return false;
        }
    }
    // Queried afresh, since the free space may have changed since the text was drawn. The size of
    // a file about to be replaced is not added to it.
    if (GetFreeSpace() < m_nRequiredSize) {
        MessageBox(owner, Text("spl_err_not_enough_disk_space", "Not enough disk space to save file!"),
                   Text("spl_err_error", "Error"), MB_OK | MB_ICONSTOP);
        return false;
    }
    return true;
}

void CBrowseRepairDlg::OnOkClicked()
{
    // Before OnInitDialog there is no edit box, and the proposed path is used as it stands.
    if (m_edit)
        m_strOutputPath = m_edit->text();
    if (pathAccepted())
        EndDialog(IDOK);
}

void CBrowseRepairDlg::OnOK()
{
    OnOkClicked();
}

void CBrowseRepairDlg::OnPaint(QPainter &painter)
{
    PaintFramedPanel(painter, GetClientRect());
}

bool CBrowseRepairDlg::RouteCommand(UINT id, std::uint16_t code)
{
    // EN_CHANGE is sent by the textChanged connection made in OnInitDialog. Commands not handled
    // here, IDOK and IDCANCEL among them, go on to the base class.
    if (id == kBrowseRepairPathId && code == EN_CHANGE) {
        OnPathChanged();
        return true;
    }
    if (id == kBrowseRepairBrowseId && code == BN_CLICKED) {
        OnBrowse();
        return true;
    }
    return CDialogMovingParent::RouteCommand(id, code);
}
