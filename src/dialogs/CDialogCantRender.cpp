/*
 * Shows two lines of text, a help link and an OK button in a fixed-size panel. SetMessage has to
 * come before the dialog is initialized, because OnInitDialog reads the stored strings once to
 * build the labels and the link address. The ways of closing it that are handled here all end with
 * the same result, so a caller cannot tell them apart.
 */
#include "dialogs/CDialogCantRender.h"

#include "controls/CHyperlink.h"
#include "controls/CSkinButton.h"
#include "controls/CSkinStatic.h"
#include "core/FileNameUtils.h"
#include "core/HelpLinks.h"
#include "dialogs/ConfirmationLook.h"
#include "dialogs/DialogIds.h"
#include "dialogs/IMainView.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/Keyboard.h"

#include <QUrl>
#include <QWidget>

using namespace platform::ui;
using namespace dialogs::look;
using namespace dialogs::cantRender;

namespace {

constexpr int kWidth = 480;
constexpr int kHeight = 145;
constexpr COLORREF kLinkHoverColor = RGB(66, 99, 152);

} // namespace

CDialogCantRender::CDialogCantRender(QWidget *parent) : CDialogMovingParent(kTemplate, parent)
{
    DialogTemplates::RegisterPopup(kTemplate, QSize(kWidth, kHeight));
}

void CDialogCantRender::SetMessage(const QString &first, const QString &second, const QString &linkSuffix)
{
    m_strFirst = first;
    m_strSecond = second;
    m_strSuffix = linkSuffix;
}

// Builds the medium from a fixed name and, if there is a suffix, an underscore and its encoded
// form: "H/264" gives "Link_Dialog_CantRenderStream_H%2F264". An empty suffix leaves the fixed
// name alone.
QString CDialogCantRender::LinkAddress(const QString &linkSuffix)
{
    QString medium = QStringLiteral("Link_Dialog_CantRenderStream");
    // The suffix is a codec code read from the file: encoded, it can only ever be a value.
    if (!linkSuffix.isEmpty())
        medium += u'_' + QString::fromLatin1(QUrl::toPercentEncoding(linkSuffix));
    return AddCampaignParametersToUrl(GetPreviewFaqUrl(), medium, QString());
}

bool CDialogCantRender::OnInitDialog()
{
    CDialogMovingParent::OnInitDialog();
    QWidget *w = GetWidget();
    // Resized before the width and height are read, since the labels, the link and the button are
    // placed from them.
    w->resize(kWidth, kHeight);
    const int width = w->width();
    const int height = w->height();
    const COLORREF message = dialogs::ViewTextColor(0);
    const LOGFONTW bold = Font(QStringLiteral("Verdana"), -15, FW_BOLD);
    const LOGFONTW normal = Font(QStringLiteral("Verdana"), -12, FW_NORMAL);

    controls::CSkinButton *ok = MakeButton(w, IDOK, 580, normal, Text("spl_ok", "OK"));
    // The two message lines differ in id, text and top alone; at 20 px high, with tops at 20 and
    // 40, they sit directly under each other, and the link follows at 60.
    for (const auto &[id, text, top] : {std::tuple{kFirstLine, m_strFirst, 20}, std::tuple{kSecondLine, m_strSecond, 40}}) {
        controls::CSkinStatic *label = MakeLabel(w, id, bold, message, QRect(10, top, width - 20, 20), text, true);
        label->SetWrap(true);
    }

    auto *link = new controls::CHyperlink(w);
    link->Create(Text("spl_cant_render_read_howto_link", "Please check how to fix that"),
                 QRect(10, 60, width - 20, 20), kHelpLink);
    link->SetTextPlacement(0, 1);
    link->SetTextColor(kLinkHoverColor);
    link->SetHoverColor(kLinkHoverColor);
    link->SetTextBkColor(kBackgroundColor);
    link->SetBackgroundColor(kBackgroundColor);
    link->SetFont(&normal, false);
    // Drawn in the highlight colour; it turns blue under the mouse.
    link->SetTextColor(dialogs::ViewTextColor(1));
    link->SetWordWrap(false);
    link->SetUrl(LinkAddress(m_strSuffix));

    // Placed from the button's own size, so a different button size still ends up centred, 10 px
    // above the bottom.
    ok->move((width - ok->width()) / 2, height - 10 - ok->height());
    return true;
}

void CDialogCantRender::OnPaint(QPainter &painter)
{
    PaintBorderedPanel(painter, GetClientRect());
}

bool CDialogCantRender::RouteCommand(UINT id, std::uint16_t code)
{
    // Other commands, and other notifications from OK, go on to the base class.
    if (id == IDOK && code == BN_CLICKED) {
        EndDialog(1);
        return true;
    }
    return CDialogMovingParent::RouteCommand(id, code);
}

bool CDialogCantRender::PreTranslateMessage(Msg &msg)
{
    // Caught before the focused control gets the key, so Enter does not activate the link instead.
    if (msg.message == WM_KEYDOWN && msg.wParam == VK_RETURN) {
        EndDialog(1);
        return true;
    }
    return CDialogMovingParent::PreTranslateMessage(msg);
}
