/*
 * Shows a notice with one option's name, a check box and an OK button. OnInitDialog places
 * everything in fixed coordinates, and RouteCommand tracks the check box in a flag that the caller
 * can read afterwards; nothing is stored here.
 */
#include "dialogs/CDialogApplyProjSettingsWarn.h"

#include "controls/CSkinButton.h"
#include "controls/CSkinCheckButton.h"
#include "controls/CSkinStatic.h"
#include "dialogs/CDlgSmallWnd.h"
#include "dialogs/ConfirmationLook.h"
#include "dialogs/DialogIds.h"
#include "dialogs/IMainView.h"

#include <QWidget>

using namespace platform::ui;
using namespace dialogs::look;
using namespace dialogs::applyProjSettings;

namespace {
constexpr int kWidth = 463;
constexpr int kHeight = 183;
} // namespace

CDialogApplyProjSettingsWarn::CDialogApplyProjSettingsWarn(QWidget *parent) : Dialog(kTemplate, parent)
{
    dialogs::RegisterDialogTemplates();
}

bool CDialogApplyProjSettingsWarn::OnInitDialog()
{
    Dialog::OnInitDialog();
    QWidget *w = GetWidget();
    w->resize(kWidth, kHeight);
    const COLORREF message = dialogs::ViewTextColor(0);
    const LOGFONTW a = Font(QStringLiteral("Arial"), -14, FW_BOLD);
    const LOGFONTW b = Font(QStringLiteral("Arial"), -12);
    const LOGFONTW c = Font(QStringLiteral("Arial"), -12, FW_BOLD);

    // The check box first: the texts above it line up with its caption.
    controls::CSkinCheckButton *box = MakeCheckBox(w, kDontShow, b, message, QRect(30, 101, kWidth - 40, 16),
                                                   Text("spl_dtm_dontshow", "Don't show anymore"));
    // The height follows the check box's frame, with 16 as the fallback when it reports none.
    box->resize(kWidth - 40, box->FrameHeight() > 0 ? box->FrameHeight() : 16);
    // Taken from the placed box, so the two texts move with it. At a box position of 30, x is 31
    // and the texts are 430 wide, ending at 461, 2 pixels inside the right edge.
    const int x = box->x() + 1;
    MakeLabel(w, kWarningLabel, a, message, QRect(10, 16, kWidth - 20, 20), Text("spl_dtm_warning", "Warning!"), true);
    MakeLabel(w, kEnabledLabel, b, message, QRect(x, 47, kWidth - 2 - x, 20),
              Text("spl_apsw_option_is_enabled", "This option is enabled:"), false);
    MakeLabel(w, kOptionLabel, c, message, QRect(x, 67, kWidth - 2 - x, 20),
              Text("spl_apply_proj_settings", "Apply project settings (intervals, selected streams) on opened files"),
              false);
    controls::CSkinButton *ok = MakeButton(w, IDOK, 392, b, Text("spl_ok", "OK"));
    ok->move((kWidth - ok->width()) / 2, kHeight - 10 - ok->height());
    return true;
}

void CDialogApplyProjSettingsWarn::OnPaint(QPainter &painter)
{
    PaintFramedPanel(painter, GetClientRect());
}

bool CDialogApplyProjSettingsWarn::RouteCommand(UINT id, std::uint16_t code)
{
    if (id == kDontShow) {
        // The flag flips on every command of the box, whatever its code, and is not read back from
        // the control. It matches the box only while both start unchecked and each click sends one
        // command.
        m_bDontShowAgain = m_bDontShowAgain ? 0 : 1;
        return true;
    }
    return Dialog::RouteCommand(id, code);
}
