/*
 * Lays out and paints the shared message box, and adds the OK, Yes/No and Yes/No/Cancel variants
 * on top of it. The texts and the wanted size have to be set before initialisation, since the base
 * OnInitDialog sizes the box to its message and then creates the label. Each variant calls that
 * base step first and places its buttons from the resulting m_nWidth and m_nHeight. Enter and
 * Escape are turned into the command a button click sends, so keys and mouse share one path to
 * EndDialog.
 */
#include "dialogs/CDlgSmallWnd.h"

#include "controls/CMemDC.h"
#include "controls/CSkinButton.h"
#include "controls/CSkinStatic.h"
#include "core/FileNameUtils.h"
#include "core/InterfaceLanguage.h"
#include "dialogs/IMainView.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextDraw.h"

#include <QPainter>
#include <QPoint>
#include <QRect>
#include <QWidget>

#include <algorithm>

using namespace platform::ui;
using controls::CMemDC;
using controls::CSkinButton;
using controls::CSkinStatic;

namespace {

constexpr COLORREF kCaptionColor = RGB(242, 242, 242);
constexpr COLORREF kDisabledCaptionColor = RGB(128, 128, 128);
// The frame of the 579/580 strips, the size a button keeps when its art is missing.
constexpr QSize kButtonSize(120, 34);
constexpr int kBandHeight = 50;
// The message label's place: its left and top, and what the box keeps beside and below it. The
// label keeps a margin inside the frame on both sides, so that a text that is not centred does not
// touch the frame.
constexpr int kTextMargin = 10;
constexpr QPoint kLabelOrigin(2 + kTextMargin, 22);
// At the default width of 463 the label is 437 wide and ends at x = 449, 14 pixels short of the
// right edge.
constexpr int kLabelWidthLess = 6 + 2 * kTextMargin;
// At the default height of 183 the label runs from y = 22 to 109, clear of the button band, which
// starts at 183 - 2 - 50 = 131.
constexpr int kLabelHeightLess = 96;

// FitToMessage measures with this font and the label draws with it. If the two differed, the box
// could come out too small for its text.
LOGFONTW messageFont()
{
    return MakeLogFont(QStringLiteral("Arial"), -15, FW_BOLD);
}

QString upper(const char *key, const char *text)
{
    return ToUpperCase(GetLocalizedString(QString::fromLatin1(key), QString::fromLatin1(text)));
}

} // namespace

CDlgSmallWnd::CDlgSmallWnd(int templateId, QWidget *parent)
    : CDialogMovingParent(templateId, parent), m_buttonFont(MakeLogFont(QStringLiteral("Verdana"), -12))
{
    dialogs::RegisterDialogTemplates();
}

bool CDlgSmallWnd::OnInitDialog()
{
    CDialogMovingParent::OnInitDialog();
    QWidget *w = GetWidget();
    const COLORREF textColor = dialogs::ViewTextColor(0);
    // Every box holds its whole message, within the screen, centred on its owner.
    FitToMessage();
    w->resize(m_nWidth, m_nHeight);
    // Centring needs the final size, so it follows the resize. Only a top-level window is moved.
    // The shift is worked out on the frame rectangle, borders included: a frame at x = -20 whose
    // allowed place is x = 0 moves right by 20.
    if (w->isWindow()) {
        CenterWindow(w->parentWidget());
        const QRect frame = w->frameGeometry();
        w->move(w->pos() + (OnWorkArea(frame) - frame.topLeft()));
    }

    m_label = new CSkinStatic(w);
    m_label->Create(QString(), QRect(kLabelOrigin, QSize(m_nWidth - kLabelWidthLess, m_nHeight - kLabelHeightLess)),
                    dialogs::kMessageLabelId);
    const LOGFONTW font = messageFont();
    m_label->SetFont(&font);
    m_label->SetBkColor(m_bodyColor, true);
    m_label->SetTextColor(textColor);
    m_label->SetCenter(m_bCenterText);
    m_label->SetWrap(true);
    m_label->SetText(m_strMessage);
    return true;
}

void CDlgSmallWnd::FitToMessage()
{
    // Measured as the label lays it out: a text of several lines line by line, none of them
    // wrapped; a text of one line wrapped at the label's width.
    const FontMeasurer measurer(FontFromLogFont(messageFont()));
    QString text = m_strMessage;
    // Without this step each line of a CRLF text would keep a stray carriage return after the
    // split and be measured with it.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    int width = 0;
    int height = 0;
    if (text.contains(QLatin1Char('\n'))) {
        // The huge rectangle sets no practical limit, so each line reports its natural size. The
        // widest line gives the width and the heights add up.
        for (const QString &line : text.split(QLatin1Char('\n'))) {
            const QRect bounds =
                LayoutText(line, QRect(0, 0, 1 << 20, 1 << 20), DT_CALCRECT | DT_EXPANDTABS | DT_NOPREFIX, measurer)
                    .bounds;
            width = std::max(width, bounds.width());
            height += bounds.height();
        }
    } else {
        const QRect bounds = LayoutText(text, QRect(0, 0, m_nWidth - kLabelWidthLess, 1 << 20),
                                        DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX, measurer)
                                 .bounds;
        width = bounds.width();
        height = bounds.height();
    }
    const QRect area = WorkArea();
    m_nWidth = std::clamp(width + kLabelWidthLess, m_nWidth, std::max(m_nWidth, area.width()));
    m_nHeight = std::clamp(height + kLabelHeightLess, m_nHeight, std::max(m_nHeight, area.height()));
}

// The button is a child of the dialog's widget and is left at the top left corner for the caller
// to move. Callers should place it by its actual width and height, because kButtonSize is certain
// only when the bitmap could not be set.
CSkinButton *CDlgSmallWnd::AddButton(int id, int bitmapId, const QString &caption)
{
    auto *button = new CSkinButton(GetWidget());
    button->Create(caption, QRect(QPoint(0, 0), kButtonSize), id);
    if (!button->SetBitmap(bitmapId, true))
        button->resize(kButtonSize);
    button->SetFont(&m_buttonFont);
    button->SetTextColor(kCaptionColor);
    button->SetHoverTextColor(kCaptionColor);
    button->SetPressedTextColor(kCaptionColor);
    button->SetDisabledTextColor(kDisabledCaptionColor);
    return button;
}

void CDlgSmallWnd::OnPaint(QPainter &painter)
{
    const QRect client = GetClientRect();
    CMemDC mem(painter, &client, false);
    QPainter &dc = mem.painter();
    dc.fillRect(client, ColorFromRef(m_bodyColor));
    QPen pen(ColorFromRef(m_frameColor), 3);
    // Qt's default join would bevel the corners; the miter join keeps them square.
    pen.setJoinStyle(Qt::MiterJoin);
    dc.setPen(pen);
    dc.setBrush(Qt::NoBrush);
    // A 3-pixel line centred on the outermost pixel row, as a 3-pixel pen draws the outline.
    dc.drawRect(QRectF(client).adjusted(0.5, 0.5, -0.5, -0.5));
    // Of the 3-pixel frame line one pixel falls outside the window and two stay visible, so the
    // band is inset by 2 at the sides and the bottom. It is painted last, over the body colour.
    dc.fillRect(QRect(2, client.height() - 2 - kBandHeight, client.width() - 4, kBandHeight),
                ColorFromRef(m_bandColor));
}

// Enter goes to DefaultButtonId and Escape to IDCANCEL, whichever control the key was meant for.
// Returning true marks the key as handled; other messages follow the base class.
bool CDlgSmallWnd::PreTranslateMessage(Msg &msg)
{
    if (msg.message == WM_KEYDOWN && (msg.wParam == VK_RETURN || msg.wParam == VK_ESCAPE)) {
        const int id = msg.wParam == VK_RETURN ? DefaultButtonId() : IDCANCEL;
        SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<std::uint16_t>(id), BN_CLICKED), 0);
        return true;
    }
    return CDialogMovingParent::PreTranslateMessage(msg);
}

// ---- CDlgOK ----

CDlgOK::CDlgOK(QWidget *parent) : CDlgSmallWnd(dialogs::kOkBoxTemplate, parent) {}

bool CDlgOK::OnInitDialog()
{
    CDlgSmallWnd::OnInitDialog();
    SetWindowText(m_strTitle);
    CSkinButton *ok = AddButton(IDOK, 580, upper("spl_ok", "OK"));
    // With a button of 120 by 34 in a box of 463 by 183 this gives x = 171 and y = 139, inside the
    // band.
    ok->move((m_nWidth - ok->width()) / 2, m_nHeight - ok->height() - 10);
    return true;
}

void CDlgOK::OnCancel()
{
    EndDialog(IDOK);
}

// ---- CDlgYesNo ----

CDlgYesNo::CDlgYesNo(QWidget *parent) : CDlgSmallWnd(dialogs::kYesNoTemplate, parent)
{
    // Replaces the font set by the base constructor before OnInitDialog creates the buttons that
    // use it.
    m_buttonFont = MakeLogFont(QStringLiteral("Arial"), -12);
}

bool CDlgYesNo::OnInitDialog()
{
    CDlgSmallWnd::OnInitDialog();
    CSkinButton *yes = AddButton(dialogs::kYesButtonId, 580, upper("spl_yes", "Yes"));
    CSkinButton *no = AddButton(dialogs::kNoButtonId, 579, upper("spl_no", "No"));
    // The buttons stand on either side of the middle with 2 pixels between them. For a width of
    // 463 the middle is 231, so Yes ends at 230 and No starts at 232. Both take their top from the
    // height of Yes.
    const int middle = m_nWidth / 2;
    const int y = m_nHeight - yes->height() - 10;
    yes->move(middle - 1 - yes->width(), y);
    no->move(middle + 1, y);
    return true;
}

void CDlgYesNo::OnCancel()
{
    EndDialog(IDNO);
}

int CDlgYesNo::DefaultButtonId() const
{
    return m_nDefaultAnswer == IDYES ? dialogs::kYesButtonId : dialogs::kNoButtonId;
}

// The buttons' control ids are translated into the standard answers, so the dialog's result is
// IDYES or IDNO and not a control id.
bool CDlgYesNo::RouteCommand(UINT id, std::uint16_t code)
{
    if (code == BN_CLICKED && (id == dialogs::kYesButtonId || id == dialogs::kNoButtonId)) {
        EndDialog(id == dialogs::kYesButtonId ? IDYES : IDNO);
        return true;
    }
    return CDlgSmallWnd::RouteCommand(id, code);
}

// ---- CDlgYesNoCancel ----

CDlgYesNoCancel::CDlgYesNoCancel(QWidget *parent) : CDlgSmallWnd(dialogs::kYesNoCancelTemplate, parent) {}

bool CDlgYesNoCancel::OnInitDialog()
{
    CDlgSmallWnd::OnInitDialog();
    // An empty caption means the translated default. Whichever is used is put in upper case below,
    // so callers need not do it.
    const QString yesText = m_strYesCaption.isEmpty() ? GetLocalizedString(QStringLiteral("spl_yes"), QStringLiteral("Yes"))
                                                      : m_strYesCaption;
    const QString noText = m_strNoCaption.isEmpty() ? GetLocalizedString(QStringLiteral("spl_no"), QStringLiteral("No"))
                                                    : m_strNoCaption;
    CSkinButton *yes = AddButton(dialogs::kYesButtonId, 580, ToUpperCase(yesText));
    CSkinButton *no = AddButton(dialogs::kNoButtonId, 579, ToUpperCase(noText));
    CSkinButton *cancel = AddButton(dialogs::kCancelButtonId, 579, upper("spl_cancel", "Cancel"));
    const int y = m_nHeight - yes->height() - 10;
    // No is centred first and the others are placed from it with gaps of 2. With buttons 120 wide
    // in a box of 463, No is at 171, Yes at 49 and Cancel at 293.
    no->move((m_nWidth - no->width()) / 2, y);
    yes->move(no->x() - 2 - yes->width(), y);
    cancel->move(no->x() + no->width() + 2, y);
    return true;
}

int CDlgYesNoCancel::DefaultButtonId() const
{
    return m_nDefaultAnswer == IDYES ? dialogs::kYesButtonId : dialogs::kNoButtonId;
}

bool CDlgYesNoCancel::RouteCommand(UINT id, std::uint16_t code)
{
    if (code == BN_CLICKED) {
        if (id == dialogs::kYesButtonId || id == dialogs::kNoButtonId) {
            EndDialog(id == dialogs::kYesButtonId ? IDYES : IDNO);
            return true;
        }
        if (id == dialogs::kCancelButtonId) {
            EndDialog(IDCANCEL);
            return true;
        }
    }
    return CDlgSmallWnd::RouteCommand(id, code);
}
