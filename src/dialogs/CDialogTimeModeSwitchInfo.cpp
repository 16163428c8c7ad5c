/*
 * Builds a fixed-size notice that names the old and the new time format and, depending on the
 * button set, asks for a decision or only for an acknowledgement. SetTimeFormats has to run before
 * the dialog is initialised, because OnInitDialog reads the two modes and the button set once to
 * build its labels and buttons. After that, RouteCommand turns button clicks into the dialog's
 * result and keeps the check box's choice, which the caller reads through GetDontShowAgain.
 */
#include "dialogs/CDialogTimeModeSwitchInfo.h"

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
using namespace dialogs::timeModeSwitch;

namespace {
constexpr int kWidth = 463;
constexpr int kHeight = 250;
constexpr COLORREF kButtonCaption = RGB(230, 230, 230);

QString quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}
} // namespace

CDialogTimeModeSwitchInfo::CDialogTimeModeSwitchInfo(QWidget *parent) : CDialogMovingParent(kTemplate, parent)
{
    dialogs::RegisterDialogTemplates();
}

void CDialogTimeModeSwitchInfo::SetTimeFormats(int oldMode, int newMode, int buttons)
{
    m_nOldMode = oldMode;
    m_nNewMode = newMode;
    m_nButtons = buttons;
}

bool CDialogTimeModeSwitchInfo::OnInitDialog()
{
    CDialogMovingParent::OnInitDialog();
    QWidget *w = GetWidget();
    const COLORREF message = dialogs::ViewTextColor(0);
    const COLORREF highlight = dialogs::ViewTextColor(1);
    const LOGFONTW a = Font(QStringLiteral("Arial"), -14);
    const LOGFONTW b = Font(QStringLiteral("Arial"), -12);

    controls::CSkinButton *yes = nullptr;
    controls::CSkinButton *no = nullptr;
    controls::CSkinButton *ok = nullptr;
    // A button set other than 4 and 0 leaves all three pointers null, and the placement at the end
    // is then skipped.
    if (m_nButtons == 4) {
        yes = MakeButton(w, IDYES, 392, b, Text("spl_yes", "Yes", true), kButtonCaption, false);
        no = MakeButton(w, IDNO, 392, b, Text("spl_no", "No", true), kButtonCaption, false);
    } else if (m_nButtons == 0) {
        ok = MakeButton(w, IDOK, 392, b, Text("spl_ok", "OK"), kButtonCaption, false);
    }
    w->resize(kWidth, kHeight);

    // Text rows share one left edge and a width of 463 - 20 = 443, so only the top varies.
    const auto row = [](int y) { return QRect(10, y, kWidth - 20, 18); };
    MakeLabel(w, kWarningLabel, a, highlight, row(26), Text("spl_dtm_warning", "Warning!"), true);
    MakeLabel(w, kChangedLabel, b, message, row(63),
              Text("spl_dtm_displayed_format_willbechanged", "The displayed time format will be changed"), true);
    // The line is joined from separately translated words, in the form: from "old" to "new".
    const QString fromTo = Text("spl_dtm_from", "from") + QLatin1Char(' ') + quoted(GetTimeModeCaption(m_nOldMode, false))
                           + QLatin1Char(' ') + Text("spl_dtm_to", "to") + QLatin1Char(' ')
                           + quoted(GetTimeModeCaption(m_nNewMode, false));
    MakeLabel(w, kFromToLabel, b, message, row(81), fromTo, true);
    MakeLabel(w, kFormatsLabel, b, highlight, row(108),
              GetTimeModeCaption(m_nOldMode, true) + QStringLiteral(" > ") + GetTimeModeCaption(m_nNewMode, true),
              true);
    const QString howTo = Text("spl_dtm_to_change_time_format", "To change time format use") + QLatin1Char(' ')
                          + quoted(Text("spl_view", "View")) + QStringLiteral(" > ")
                          + quoted(Text("spl_time_format", "Time format"));
    MakeLabel(w, kHowToLabel, b, message, row(129), howTo, true);
    MakeCheckBox(w, kDontShow, b, message, QRect(25, 164, kWidth - 40, 18), Text("spl_dtm_dontshow", "Don't show anymore"));

    if (yes && no) {
        // The pair is centred as one block with a gap of 5. With buttons 120 wide, x is (463 - 120
        // - 120 - 5) / 2 = 109 and No starts at 234, which leaves 109 on the right as well.
        const int x = (kWidth - yes->width() - no->width() - 5) / 2;
        yes->move(x, kHeight - 10 - yes->height());
        no->move(x + yes->width() + 5, kHeight - 10 - no->height());
        yes->show();
        no->show();
    } else if (ok) {
        ok->move((kWidth - ok->width()) / 2, kHeight - 10 - ok->height());
        ok->show();
    }
    return true;
}

void CDialogTimeModeSwitchInfo::OnPaint(QPainter &painter)
{
    PaintFramedPanel(painter, GetClientRect());
}

void CDialogTimeModeSwitchInfo::OnCancel()
{
    if (m_nButtons != 4 && m_nButtons != 0)
        EndDialog(IDOK);
}

// The id is tested together with the button set, so a Yes or No command cannot end a box that was
// built with OK alone. Commands not handled here go on to the base class.
bool CDialogTimeModeSwitchInfo::RouteCommand(UINT id, std::uint16_t code)
{
    if (code == BN_CLICKED) {
        if ((id == static_cast<UINT>(IDYES) || id == static_cast<UINT>(IDNO)) && m_nButtons == 4) {
            EndDialog(static_cast<int>(id));
            return true;
        }
        if (id == static_cast<UINT>(IDOK) && m_nButtons == 0) {
            EndDialog(IDOK);
            return true;
        }
        if (id == kDontShow) {
            // The flag is flipped on each click and not read from the box, so a second click
            // brings it back to 0. The dialog stays open.
            m_bDontShowAgain = m_bDontShowAgain ? 0 : 1;
            return true;
        }
    }
    return CDialogMovingParent::RouteCommand(id, code);
}
