/*
 * Builds the About box at a fixed 399 x 431 with absolute positions. The constructor registers an
 * empty popup template, and OnInitDialog fills the window from code: logo, button row, labels and
 * link. The labels then act as the store of the shown texts, because OnCopyVersionInfo reads them
 * back instead of asking for product and version again. RouteCommand sends the clicks of the two
 * action buttons to their handlers and leaves the rest to the base class.
 */
#include "about/CAboutDlg.h"

#include "about/UpdateCheckRun.h"

#include "controls/CHyperlink.h"
#include "controls/CSkinButton.h"
#include "controls/CSkinStatic.h"
#include "controls/CSkinStaticBitmap.h"
#include "core/CLogger.h"
#include "core/Globals.h"
#include "core/InterfaceLanguage.h"
#include "core/VersionTexts.h"
#include "dialogs/ConfirmationLook.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/Resources.h"

#include <QPainter>
#include <QWidget>

using namespace platform::ui;
using dialogs::look::Font;
using dialogs::look::Text;

namespace {

constexpr int kWidth = 399;
constexpr int kHeight = 431;
// COLORREF holds red in the lowest byte, so the hex digits read blue, green, red: 0xBE5E34 is red
// 52, green 94, blue 190.
constexpr COLORREF kBackground = 0xBE5E34;
constexpr COLORREF kTextColor = 0xFFFFFF;
constexpr COLORREF kCaption = 0xF2F2F2;
constexpr COLORREF kDisabledCaption = 0x808080;
constexpr COLORREF kLinkColor = 0x32A4FB;
constexpr int kLegalTop = 320;

// Fixed by the build; the program has no web address of its own, so the link opens nothing.
constexpr char kProductWebAddress[] = CLIPWRIGHT_PRODUCT_WEB_ADDRESS;
constexpr char kLegalNotice[] = "Copyright (C) the Clipwright authors";

void RegisterTemplate()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    DialogTemplates::Register(CAboutDlg::kTemplateId, [] {
        DialogTemplate t;
        t.size = QSize(kWidth, kHeight);
        t.popup = true;
        return t;
    });
}

controls::CSkinButton *MakeButton(QWidget *parent, int id, int bitmapId, const QString &caption)
{
    const LOGFONTW font = Font(QStringLiteral("Arial"), -12);
    auto *button = new controls::CSkinButton(parent);
    // The 120 x 34 rectangle is a fallback: when the bitmap loads, the button takes its frame size
    // instead. Callers must read the width back, not assume it.
    button->Create(caption, QRect(0, 0, 120, 34), id);
    if (button->SetBitmap(bitmapId, true))
        button->resize(button->FrameWidth(), button->FrameHeight());
    button->SetFont(&font);
    button->SetTextColor(kCaption);
    button->SetHoverTextColor(kCaption);
    button->SetPressedTextColor(kCaption);
    button->SetDisabledTextColor(kDisabledCaption);
    return button;
}

controls::CSkinStatic *MakeLabel(QWidget *parent, int id, const QRect &rect, const QString &text)
{
    auto *label = new controls::CSkinStatic(parent);
    label->Create(text, rect, id);
    label->SetBkColor(kBackground, true);
    label->SetTextColor(kTextColor);
    label->SetCenter(true);
    label->SetSingleLine(true);
    return label;
}

} // namespace

CAboutDlg::CAboutDlg(QWidget *parent) : CDialogMovingParent(kTemplateId, parent)
{
    setOwnerFollows(false);
    // The base constructor is handed just the id; the template has to be registered by the time
    // the window is created.
    RegisterTemplate();
}

CAboutDlg::~CAboutDlg() = default;

bool CAboutDlg::OnInitDialog()
{
    Dialog::OnInitDialog();
    QWidget *w = GetWidget();
    w->resize(kWidth, kHeight);

    const QImage logo = LoadBitmap(374);
    // Without the bitmap m_logo stays null; the other controls have fixed places and do not move
    // up.
    if (!logo.isNull()) {
        m_logo = new controls::CSkinStaticBitmap(w);
        m_logo->SetBitmap(&logo);
        m_logo->setGeometry(QRect(QPoint(136, 37), logo.deviceIndependentSize().toSize()));
        Window::SetControlIdOf(m_logo, kLogoId);
        m_logo->show();
    }

    const QString product = QString::fromUtf16(kProductName);
    w->setWindowTitle(GetLocalizedString(QStringLiteral("spl_about"), QStringLiteral("About ")) + u' ' + product);

    m_close = MakeButton(w, IDOK, 585, Text("spl_close", "CLOSE", true));
    m_checkUpdate = MakeButton(w, kCheckUpdateId, 585, Text("spl_check_update", "CHECK UPDATE", true));
    m_copyVersion = MakeButton(w, kCopyVersionId, 586, Text("spl_copy_version_info", "COPY VERSION INFO", true));
    // Centres the row on x = 199, half the width; the 4 is the two gaps of 2. Three fallback
    // buttons of 120 make a row of 364, so x starts at 17 and the buttons stand at 17, 139 and
    // 261.
    int x = 199 - (m_checkUpdate->width() + m_copyVersion->width() + m_close->width() + 4) / 2;
    for (controls::CSkinButton *button : {m_checkUpdate, m_copyVersion, m_close}) {
        button->move(x, 390);
        x += button->width() + 2;
    }

    m_version = MakeLabel(w, kVersionLabelId, QRect(0, 290, kWidth, 20),
                          Text("spl_installation_version", "Installed version:") + u' ' + GetInstalledVersion());
    m_version->SetFontHeight(-14);

    m_product = MakeLabel(w, kProductLabelId, QRect(0, 207, kWidth, 20), product);
    LOGFONTW bold = Font(QStringLiteral("Arial"), -14, 700);
    m_product->SetFont(&bold);
    // Stays empty and hidden, but has to exist because OnCopyVersionInfo reads its text.
    m_secondProduct = MakeLabel(w, kSecondProductLabelId, QRect(0, 227, kWidth, 20), QString());
    m_secondProduct->ShowWindow(false);

    m_legal = MakeLabel(w, kLegalNoticeId, QRect(0, kLegalTop, kWidth, 20), QString::fromUtf8(kLegalNotice));

    // The link takes its place from the legal notice: left is 0, so it spans the full width, and
    // its top is 320 + 35 = 355.
    const int left = m_legal->geometry().left();
    m_link = new controls::CHyperlink(w);
    m_link->Create(Text("spl_web_site_title", "Web site"),
                   QRect(left, m_legal->geometry().top() + 35, kWidth - 2 * left, 20), kWebLinkId, false);
    m_link->SetUrl(QString::fromUtf8(kProductWebAddress));
    m_link->SetTextColor(kLinkColor);
    m_link->SetHoverColor(kLinkColor);
    m_link->SetBackgroundColor(kBackground);
    m_link->SetFontName(QStringLiteral("Arial"));
    m_link->SetFontSize(-14, 0);
    m_link->SetFontStyle(false, false);
    m_link->EnableFontOverride(true);
    m_link->SetWordWrap(false);
    m_link->ShowWindow(true);
    return true;
}

void CAboutDlg::OnCheckUpdate()
{
    g_Logger << u"OnBnClickedCheckUpdate Begin\r\n";
    // Disabled until CheckForUpdatesAndShow returns, so that a second click cannot start another
    // check meanwhile.
    m_checkUpdate->Enable(false);
    const QString installed = GetInstalledVersion();
    g_Logger << u"OnBnClickedCheckUpdate GetInstallationVersionString " << installed << u" \r\n";
    CheckForUpdatesAndShow(installed, GetWidget());
    if (m_checkUpdate)
        m_checkUpdate->Enable(true);
    g_Logger << u"OnBnClickedCheckUpdate End\r\n";
}

void CAboutDlg::OnCopyVersionInfo()
{
    // Needs the labels, so OnInitDialog must have run. The version label is copied whole, with its
    // caption, on a second line after CR LF.
    const QString text =
        m_product->GetText() + u' ' + m_secondProduct->GetText() + QStringLiteral("\r\n") + m_version->GetText();
    (void)SetClipboardText(text);
}

bool CAboutDlg::RouteCommand(UINT id, std::uint16_t code)
{
    if (code == BN_CLICKED && id == static_cast<UINT>(kCheckUpdateId)) {
        OnCheckUpdate();
        return true;
    }
    if (code == BN_CLICKED && id == static_cast<UINT>(kCopyVersionId)) {
        OnCopyVersionInfo();
        return true;
    }
    // CLOSE carries IDOK and has no branch above, so its click is left to the base class.
    return Dialog::RouteCommand(id, code);
}

void CAboutDlg::OnPaint(QPainter &painter)
{
    // Same colour as the background of the labels and the link, so that their rectangles do not
    // stand out.
    painter.fillRect(GetClientRect(), QColor(GetRValue(kBackground), GetGValue(kBackground), GetBValue(kBackground)));
}
