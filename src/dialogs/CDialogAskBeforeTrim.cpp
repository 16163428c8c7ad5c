/*
 * Asks which of two kinds of task to start and leaves the answer in m_nChoice: 1 for trimming, 2
 * for the batch, 0 for cancel. Buttons and keys lead to the same two methods, OnStart and
 * OnCancelButton, which set the choice before they end the dialog. m_nTaskCount is read once, in
 * OnInitDialog, so it must be set before the dialog opens.
 */
#include "dialogs/CDialogAskBeforeTrim.h"

#include "controls/CSkinButton.h"
#include "controls/CSkinCheckButton.h"
#include "controls/CSkinStatic.h"
#include "dialogs/CDlgSmallWnd.h"
#include "dialogs/ConfirmationLook.h"
#include "dialogs/DialogIds.h"
#include "dialogs/IMainView.h"
#include "platform/ui/Keyboard.h"

#include <QWidget>

using namespace platform::ui;
using namespace dialogs::look;
using namespace dialogs::askBeforeTrim;

CDialogAskBeforeTrim::CDialogAskBeforeTrim(QWidget *parent) : Dialog(kTemplate, parent)
{
    dialogs::RegisterDialogTemplates();
}

bool CDialogAskBeforeTrim::OnInitDialog()
{
    Dialog::OnInitDialog();
    QWidget *w = GetWidget();
    w->resize(509, 170);
    CenterWindow();
    // The texts start at 130 and are 509 - 139 = 370 wide, so they end at 500 and leave the same
    // margin of 9 as the Cancel button.
    const int width = w->width() - 139;
    const COLORREF message = dialogs::ViewTextColor(0);
    const LOGFONTW bold = Font(QStringLiteral("Verdana"), -15, FW_BOLD);
    const LOGFONTW normal = Font(QStringLiteral("Verdana"), -12, FW_NORMAL);

    // The number replaces "%d" as plain text, not through a format call, so a translation that
    // lacks the mark is simply shown without the count.
    const QString count = Text("spl_task_count", "Number of tasks in a batch queue: %d.")
                              .replace(QStringLiteral("%d"), QString::number(m_nTaskCount));
    MakeLabel(w, kCount, bold, message, QRect(130, 9, width, 20), count, false);
    MakeLabel(w, kQuestion, bold, message, QRect(130, 29, width, 20),
              Text("spl_question_start", "What would you like to start?"), false);
    m_trimming = MakeRadio(w, kTrimming, normal, QRect(130, 70, width, 20),
              Text("spl_task_clipwright_trimming", "Clipwright trimming task"));
    m_batch = MakeRadio(w, kBatch, normal, QRect(130, 90, width, 20), Text("spl_task_batch_processing", "Batch processing"));
    controls::CSkinButton *start = MakeButton(w, kStart, 580, normal, Text("spl_ok", "OK", true));
    controls::CSkinButton *cancel = MakeButton(w, kCancel, 579, normal, Text("spl_cancel", "Cancel", true));
    // Cancel is placed first because the start button is positioned from its left edge.
    cancel->move(w->width() - 9 - cancel->width(), w->height() - 9 - cancel->height());
    start->move(cancel->x() - 3 - start->width(), cancel->y());
    // Needs both radio buttons to exist. It makes trimming the default, so Enter pressed straight
    // away gives choice 1.
    checkRadio(kTrimming);
    return true;
}

void CDialogAskBeforeTrim::OnPaint(QPainter &painter)
{
    PaintBorderedPanel(painter, GetClientRect());
}

bool CDialogAskBeforeTrim::PreTranslateMessage(Msg &msg)
{
    // Both keys are consumed here, before the focused control can act on them.
    if (msg.message == WM_KEYDOWN && (msg.wParam == VK_RETURN || msg.wParam == VK_ESCAPE)) {
        if (msg.wParam == VK_RETURN)
            OnStart();
        else
            OnCancelButton();
        return true;
    }
    return Dialog::PreTranslateMessage(msg);
}

bool CDialogAskBeforeTrim::RouteCommand(UINT id, std::uint16_t code)
{
    switch (id) {
    case kStart:
        OnStart();
        return true;
    case kCancel:
        OnCancelButton();
        return true;
    case kTrimming:
    case kBatch:
        checkRadio(static_cast<int>(id));
        return true;
    default:
        return Dialog::RouteCommand(id, code);
    }
}

// Sets both buttons on each call, so checking one clears the other.
void CDialogAskBeforeTrim::checkRadio(int id)
{
    if (m_trimming)
        m_trimming->SendMessage(BM_SETCHECK, id == kTrimming ? BST_CHECKED : BST_UNCHECKED);
    if (m_batch)
        m_batch->SendMessage(BM_SETCHECK, id == kBatch ? BST_CHECKED : BST_UNCHECKED);
}

void CDialogAskBeforeTrim::OnStart()
{
    // Anything but a checked trimming button, a missing one included, counts as batch.
    m_nChoice = m_trimming && m_trimming->GetCheck() == BST_CHECKED ? 1 : 2;
    EndDialog(1);
}

void CDialogAskBeforeTrim::OnCancelButton()
{
    m_nChoice = 0;
    EndDialog(0);
}
