/*
 * Shows the fixed-size message box that confirms a saved screenshot and asks whether to open its
 * folder. OnInitDialog lays out the labels, the tick box and the two buttons once, and OnPaint
 * draws the bordered panel behind them. Button clicks come back through RouteCommand, which ends
 * the dialog with the id of the clicked button or flips the tick state that the caller reads after
 * the dialog closes.
 */
#include "dialogs/CDialogScreenShotComplete.h"

#include "controls/CSkinButton.h"
#include "controls/CSkinCheckButton.h"
#include "controls/CSkinStatic.h"
#include "dialogs/ConfirmationLook.h"
#include "dialogs/DialogIds.h"
#include "dialogs/IMainView.h"
#include "platform/ui/DialogTemplate.h"

#include <QWidget>

using namespace platform::ui;
using namespace dialogs::look;
using namespace dialogs::screenshotComplete;

namespace {

constexpr int kWidth = 509;
constexpr int kHeight = 170;

} // namespace

CDialogScreenShotComplete::CDialogScreenShotComplete(QWidget *parent) : Dialog(kTemplate, parent)
{
    DialogTemplates::RegisterPopup(kTemplate, QSize(kWidth, kHeight));
}

bool CDialogScreenShotComplete::OnInitDialog()
{
    Dialog::OnInitDialog();
    QWidget *w = GetWidget();
    w->resize(kWidth, kHeight);
    const int width = w->width();
    const int height = w->height();
    const COLORREF message = dialogs::ViewTextColor(0);
    const LOGFONTW bold = Font(QStringLiteral("Verdana"), -15, FW_BOLD);
    const LOGFONTW normal = Font(QStringLiteral("Verdana"), -12, FW_NORMAL);

    MakeLabel(w, kSuccessLabel, bold, message, QRect(10, 9, width - 20, 20),
              Text("spl_ssc_success", "Saving screenshot was successfully completed!"), true);
    QString hint = Text("spl_ssc_please_use", "Please use 'Browse Screenshot' button to open screenshot folder");
    // The placeholder matters for translated texts that carry it; the English default has none, so
    // the replacement leaves it unchanged.
    hint.replace(QStringLiteral("%spl_browse_screenshot"), Text("spl_browse_screenshot", "Browse screenshot"));
    MakeLabel(w, kHintLabel, normal, message, QRect(10, 35, width - 20, 40), hint, true)->SetWrap(true);
    MakeLabel(w, kOfferLabel, normal, message, QRect(10, 75, width - 20, 20),
              Text("spl_ssc_open_screenshots_folder_offer", "Would you like to open screenshots folder now?"), true);
    controls::CSkinCheckButton *box = MakeCheckBox(w, kDontShow, normal, message, QRect(30, 98, width - 40, 16),
                                                   Text("spl_dtm_dontshow", "Don't show anymore"));
    // The box takes the height of its skin frame, with 16 pixels as the fallback when the frame
    // reports no height.
    box->resize(width - 40, box->FrameHeight() > 0 ? box->FrameHeight() : 16);

    controls::CSkinButton *yes = MakeButton(w, IDYES, 580, normal, Text("spl_yes", "Yes", true));
    controls::CSkinButton *no = MakeButton(w, IDNO, 579, normal, Text("spl_no", "No", true));
    const int bw = yes->width();
    const int bh = yes->height();
    // The pair is centred with a gap of 3 pixels: at width 509 and buttons 100 wide, Yes starts at
    // 254 - 100 - 1 = 153 and No at 153 + 100 + 3 = 256.
    yes->move(width / 2 - bw - 1, height - bh - 10);
    no->setGeometry(yes->x() + bw + 3, yes->y(), bw, bh);
    return true;
}

void CDialogScreenShotComplete::OnPaint(QPainter &painter)
{
    PaintBorderedPanel(painter, GetClientRect());
}

bool CDialogScreenShotComplete::RouteCommand(UINT id, std::uint16_t code)
{
    if (code == BN_CLICKED && (id == IDYES || id == IDNO)) {
        EndDialog(static_cast<int>(id));
        return true;
    }
    if (id == kDontShow && code == BN_CLICKED) {
        // Flips on each click, so the value stays in step with the box, which starts unticked at
        // 0.
        m_bDontShowAgain = m_bDontShowAgain ? 0 : 1;
        return true;
    }
    return Dialog::RouteCommand(id, code);
}
