/*
 * Builds a fixed-size question box in code and turns its buttons into a dialog result plus two
 * flags that the caller reads afterwards. Yes and Yes to All end with 1, No and Cancel with 0. The
 * file path has to be set before the window is made, since OnInitDialog reads it once for the
 * label.
 */
#include "dialogs/CDialogMediaLibraryDeleteFiles.h"

#include "controls/CSkinButton.h"
#include "controls/CSkinCheckButton.h"
#include "controls/CSkinStatic.h"
#include "core/FileNameUtils.h"
#include "dialogs/CDlgSmallWnd.h"
#include "dialogs/ConfirmationLook.h"
#include "dialogs/DialogIds.h"
#include "dialogs/IMainView.h"

#include <QWidget>

using namespace platform::ui;
using namespace dialogs::look;
using namespace dialogs::mediaLibraryDelete;

CDialogMediaLibraryDeleteFiles::CDialogMediaLibraryDeleteFiles(QWidget *parent) : CDialogMovingParent(kTemplate, parent)
{
    dialogs::RegisterDialogTemplates();
}

bool CDialogMediaLibraryDeleteFiles::OnInitDialog()
{
    CDialogMovingParent::OnInitDialog();
    QWidget *w = GetWidget();
    w->resize(509, 155);
    const int cw = w->width();
    const COLORREF message = dialogs::ViewTextColor(0);
    const LOGFONTW bold = Font(QStringLiteral("Verdana"), -15, FW_BOLD);
    const LOGFONTW normal = Font(QStringLiteral("Verdana"), -12, FW_NORMAL);

    controls::CSkinStatic *question =
        MakeLabel(w, kQuestionLabel, bold, message, QRect(10, 9, cw - 20, 45),
                  Text("spl_confirm_delete_file_on_timeline_question",
                       "The selected media is in use in the timeline.\nRemove all timeline references?"),
                  true);
    question->SetWrap(true);
    MakeLabel(w, kFileNameLabel, normal, message, QRect(10, 50, cw - 20, 20), GetFileNamePart(m_strFilePath, false),
              true);
    controls::CSkinCheckButton *confirm =
        MakeCheckBox(w, kConfirm, normal, message, QRect(10, 75, cw - 20, 17),
                     Text("spl_confirm_delete_file_on_timeline_check", "Confirm deleting file if it is used on timeline"));
    // The box starts ticked to match m_bConfirm, which starts at 1. RouteCommand flips the flag at
    // each click without asking the box, so the two must begin alike.
    confirm->SendMessage(BM_SETCHECK, BST_CHECKED);

    controls::CSkinButton *yes = MakeButton(w, kYes, 580, normal, Text("spl_yes", "Yes", true));
    controls::CSkinButton *all = MakeButton(w, kYesToAll, 579, normal, Text("spl_yestoall", "Yes to All", true));
    controls::CSkinButton *no = MakeButton(w, kNo, 579, normal, Text("spl_no", "No", true));
    controls::CSkinButton *cancel = MakeButton(w, kCancel, 579, normal, Text("spl_cancel", "Cancel", true));
    const QSize size = yes->size();
    // Four buttons and three gaps of 3 pixels (the 9) are centred as one row. With buttons 100
    // wide in a width of 509, x0 is (509 - 400 - 9) / 2 = 50 and they start at 50, 153, 256 and
    // 359.
    const int x0 = (cw - 4 * size.width() - 9) / 2;
    const int y = w->height() - size.height() - 10;
    int i = 0;
    for (controls::CSkinButton *b : {yes, all, no, cancel}) {
        b->setGeometry(QRect(QPoint(x0 + i * (size.width() + 3), y), size));
        ++i;
    }
    return true;
}

void CDialogMediaLibraryDeleteFiles::OnPaint(QPainter &painter)
{
    PaintBorderedPanel(painter, GetClientRect());
}

bool CDialogMediaLibraryDeleteFiles::RouteCommand(UINT id, std::uint16_t code)
{
    switch (id) {
    case kYes:
        EndDialog(1);
        return true;
    case kYesToAll:
        m_bApplyToAll = 1;
        EndDialog(1);
        return true;
    case kNo:
        EndDialog(0);
        return true;
    case kCancel:
        // Cancel gives the same result as No; the apply-to-all flag is what tells the two apart.
        m_bApplyToAll = 1;
        EndDialog(0);
        return true;
    case kConfirm:
        // A tick or untick leaves the dialog open.
        m_bConfirm = m_bConfirm ? 0 : 1;
        return true;
    default:
        return CDialogMovingParent::RouteCommand(id, code);
    }
}
