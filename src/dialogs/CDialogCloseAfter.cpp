/*
 * Announces that the program is about to close and counts down on the Cancel button. OnInitDialog
 * builds the controls and starts a one-second timer; WindowProc takes each tick, lowers
 * m_nSecondsLeft and either refreshes the caption or ends the dialog. The buttons and Enter can
 * end it earlier, and the result tells the caller whether to close. The message has to be set
 * before initialization, when its label is made.
 */
#include "dialogs/CDialogCloseAfter.h"

#include "controls/CSkinButton.h"
#include "controls/CSkinStatic.h"
#include "core/FileNameUtils.h"
#include "dialogs/CDlgSmallWnd.h"
#include "dialogs/ConfirmationLook.h"
#include "dialogs/DialogIds.h"
#include "dialogs/IMainView.h"
#include "platform/ui/Keyboard.h"

#include <QWidget>

using namespace platform::ui;
using namespace dialogs::look;
using namespace dialogs::closeAfter;

CDialogCloseAfter::CDialogCloseAfter(QWidget *parent) : CDialogMovingParent(kTemplate, parent)
{
    dialogs::RegisterDialogTemplates();
}

bool CDialogCloseAfter::OnInitDialog()
{
    CDialogMovingParent::OnInitDialog();
    QWidget *w = GetWidget();
    const COLORREF message = dialogs::ViewTextColor(0);
    const LOGFONTW a = Font(QStringLiteral("Arial"), -14, FW_BOLD);
    const LOGFONTW b = Font(QStringLiteral("Arial"), -12);
    w->resize(463, 183);
    const int width = w->width();
    const int height = w->height();
    MakeLabel(w, kMessageLabel, a, message, QRect(10, 28, width - 20, 18), m_strMessage, true);
    MakeLabel(w, kClosingLabel, a, message, QRect(10, 58, width - 20, 18),
              Text("spl_automatically_closed", "Program will be automatically closed"), true);
    controls::CSkinButton *close = MakeButton(w, kClose, 580, b, Text("spl_close", "Close", true));
    // Made without a caption; UpdateCancelCaption supplies it, so the first text and the later
    // ones are built in one place.
    controls::CSkinButton *cancel = MakeButton(w, kCancel, 392, b, QString());
    UpdateCancelCaption();
    // The buttons stand 5 px either side of the middle: at width 463 the middle is 231, Close ends
    // at 226 and Cancel starts at 236.
    close->move(width / 2 - close->width() - 5, height - close->height() - 10);
    cancel->move(width / 2 + 5, height - cancel->height() - 10);
    SetTimer(kCountDownTimer, 1000);
    return true;
}

void CDialogCloseAfter::UpdateCancelCaption()
{
    // The button is looked up by id, and nothing happens if it does not exist.
    if (QWidget *cancel = GetDlgItem(kCancel)) {
        const QString text = Text("spl_cancel", "Cancel") + QStringLiteral(" (%1)").arg(m_nSecondsLeft);
        Window::SetWidgetText(cancel, ToUpperCase(text));
        cancel->update();
    }
}

void CDialogCloseAfter::OnPaint(QPainter &painter)
{
    PaintFramedPanel(painter, GetClientRect());
}

LRESULT CDialogCloseAfter::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_TIMER && wParam == kCountDownTimer) {
        // Starting from 5, four ticks show 4, 3, 2 and 1; the fifth reaches 0 and closes. The
        // timer is stopped first, so no further tick counts below zero.
        if (--m_nSecondsLeft <= 0) {
            KillTimer(kCountDownTimer);
            EndDialog(1);
        } else {
            UpdateCancelCaption();
        }
        return 0;
    }
    return CDialogMovingParent::WindowProc(message, wParam, lParam);
}

bool CDialogCloseAfter::PreTranslateMessage(Msg &msg)
{
    if (msg.message == WM_KEYDOWN && msg.wParam == VK_RETURN) {
        // IDOK is 1 in Win32, the same result as the Close button.
        EndDialog(IDOK);
        return true;
    }
    return CDialogMovingParent::PreTranslateMessage(msg);
}

bool CDialogCloseAfter::RouteCommand(UINT id, std::uint16_t code)
{
    if (code == BN_CLICKED && id == kClose) {
        EndDialog(1);
        return true;
    }
    if (code == BN_CLICKED && id == kCancel) {
        EndDialog(0);
        return true;
    }
    return CDialogMovingParent::RouteCommand(id, code);
}
