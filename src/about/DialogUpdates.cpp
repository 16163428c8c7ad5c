/*
 * Shows the outcome of the last update check as a dark page with links and a reminder choice, and
 * controls the way to the download. It starts no check itself, so one must have finished before
 * the window opens. Opening copies the answer out of the shared checker, under its lock, into an
 * HTML page and a download address that stay fixed for that window. A click on the download link
 * asks for acknowledgement first when the major version rises, then puts the address through the
 * https test before the desktop gets it.
 */
#include "about/DialogUpdates.h"

#include "about/CheckUpdate.h"

#include "controls/CSkinButton.h"
#include "controls/CSkinComboButton.h"
#include "controls/CSkinStatic.h"
#include "core/CLogger.h"
#include "core/Globals.h"
#include "core/HelpLinks.h"
#include "core/InterfaceLanguage.h"
#include "core/VersionTexts.h"
#include "dialogs/ConfirmationLook.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/Shell.h"

#include <QPainter>
#include <QUrl>
#include <QWidget>

#include <initializer_list>

using namespace platform::ui;
using dialogs::look::Font;
using dialogs::look::Text;

namespace {

// OnInitDialog sizes the window from these two values and OnPaint derives the frame and the lower
// band from them, while the positions of the controls are plain numbers that have to be moved by
// hand.
constexpr int kWidth = 463;
constexpr int kHeight = 327;
constexpr COLORREF kBackground = RGB(49, 49, 49);
constexpr COLORREF kOuterFrame = RGB(128, 128, 128);
constexpr COLORREF kBrowserFrame = RGB(26, 26, 26);
constexpr COLORREF kBand = RGB(70, 70, 70);
constexpr COLORREF kLabelText = RGB(255, 255, 255);
constexpr COLORREF kCaption = RGB(242, 242, 242);
constexpr COLORREF kDisabledCaption = RGB(128, 128, 128);
constexpr COLORREF kLinkColor = RGB(251, 164, 50);

// Goes in front of either body below, which closes the tags opened here. The page colour #313131
// is 49, 49, 49, the same as kBackground, so the page blends into the window.
const char kPageHead[] =
    "<html><head><STYLE type=\"text/css\">BODY { scrollbar-base-color: #636363; scrollbar-face-color: #636363; "
    "scrollbar-3dlight-color: #636363; scrollbar-highlight-color: #636363; scrollbar-shadow-color: #636363; "
    "scrollbar-track-color: #252525; scrollbar-darkshadow-color: #252525; scrollbar-arrow-color: #edeff2; "
    "border: none; }</STYLE></head><body bgcolor=\"#313131\" text=\"#edeff2\">";
// In both bodies the last mark takes the description as ready HTML; what goes into the other marks
// has to be escaped beforehand.
const char kNewVersionBody[] = "<h3>%s</h3><p>%s</p><p>\r\n%s</p></body></html>";
const char kLatestVersionBody[] = "<h3>%s</h3><p>%s %s.</p><p>\r\n%s</p></body></html>";

// Puts the arguments in place of the template's "%s" marks from the left, in one pass: an inserted
// text is never searched for marks.
QString fillOnce(const QString &pattern, std::initializer_list<QString> arguments)
{
    QString out;
    auto next = arguments.begin();
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        // With no argument left, a mark is copied as it stands, and surplus arguments are dropped.
        // "Version %s" with "2.1" gives "Version 2.1"; were the argument itself "100%s", its mark
        // would stay in the text.
        if (pattern[i] == u'%' && i + 1 < pattern.size() && pattern[i + 1] == u's' && next != arguments.end()) {
            out += *next++;
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

// COLORREF keeps red in its lowest byte while Qt's packed colour keeps blue there, so the channels
// are taken out one by one; passing the number straight on would swap red and blue.
QColor colorOf(COLORREF c)
{
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

// Both constructors call this, so the first dialog made registers both templates and later calls
// return at once. The flag has no lock and relies on the dialogs being made on the GUI thread.
void RegisterTemplates()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    DialogTemplates::Register(DialogUpdates::kTemplateId, [] {
        DialogTemplate t;
        t.size = QSize(kWidth, kHeight);
        t.popup = true;
        // The browser is the one control that takes its place through the template; OnInitDialog
        // makes the others directly and swaps the browser in by this id.
        t.controls = {
            {DialogUpdates::kBrowserId, ControlKind::Placeholder, QString(), QRect(5, 5, 453, 196)},
        };
        return t;
    });
    DialogTemplates::Register(CDialogUpgradeNotification::kTemplateId, [] {
        DialogTemplate t;
        t.size = QSize(414, 112);
        t.popup = false;
        t.controls = {
            {CDialogUpgradeNotification::kTextId, ControlKind::Static, QString(), QRect(10, 10, 394, 18)},
            {CDialogUpgradeNotification::kPolicyLinkId, ControlKind::Placeholder, QString(), QRect(10, 32, 394, 18)},
            {CDialogUpgradeNotification::kAcknowledgedId, ControlKind::CheckBox, QString(), QRect(10, 56, 394, 20)},
            {IDOK, ControlKind::DefPushButton, QString(), QRect(222, 80, 88, 26), true, false},
            {IDCANCEL, ControlKind::PushButton, QString(), QRect(316, 80, 88, 26)},
        };
        return t;
    });
}

// Gives both links of the updates window the same look. The link has no target yet: the caller
// sets either a URL or a callback afterwards.
controls::CHyperlink *MakeLink(QWidget *parent, int id, const QRect &rect, const QString &text, int alignment)
{
    auto *link = new controls::CHyperlink(parent);
    link->Create(text, rect, id, false);
    link->SetTextPlacement(0, alignment);
    link->SetTextColor(kLinkColor);
    link->SetHoverColor(kLinkColor);
    link->SetBackgroundColor(kBackground);
    link->SetFontName(QStringLiteral("Arial"));
    link->SetFontSize(-12, 0);
    link->SetFontStyle(false, false);
    link->SetWordWrap(false);
    link->EnableFontOverride(true);
    link->ShowWindow(true);
    return link;
}

} // namespace

// With both switches off, a click on an anchor in the page neither replaces the page nor starts an
// outside program.
MySimpleBrowser::MySimpleBrowser(QWidget *parent) : QTextBrowser(parent)
{
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setFrameShape(QFrame::NoFrame);
}

MySimpleBrowser::~MySimpleBrowser() = default;

// QTextBrowser asks here for images and style sheets, and the empty answer leaves them out. A page
// fetched through setSource would come out empty for the same reason, so the content has to be
// given with setHtml.
QVariant MySimpleBrowser::loadResource(int, const QUrl &)
{
    return QVariant();
}

// The base class gets just the template's id; the template itself is registered in the body,
// before the dialog can be shown.
DialogUpdates::DialogUpdates(QWidget *parent) : CDialogMovingParent(kTemplateId, parent)
{
    setOwnerFollows(false);
    RegisterTemplates();
}

DialogUpdates::~DialogUpdates() = default;

// Escapes each text itself except the description, which goes in as HTML. The caller must
// therefore pass only a fragment whose texts are escaped already, as the checker's is.
QString DialogUpdates::BuildPage(bool newVersion, const QString &version, const QString &installedVersion,
                                 const QString &description)
{
    QString body;
    if (newVersion) {
        // The localised pattern is escaped before filling and the product name separately, so
        // neither can bring markup into the heading. Escaping leaves the "%s" mark intact.
        const QString heading = fillOnce(Text("spl_h1_new_release", "New version of %s").toHtmlEscaped(),
                                         {QString::fromUtf16(kProductName).toHtmlEscaped()});
        const QString sentence = fillOnce(Text("spl_h2_new_release", "Version %s has been released.").toHtmlEscaped(),
                                          {version.toHtmlEscaped()});
        body = fillOnce(QString::fromLatin1(kNewVersionBody), {heading, sentence, description});
    } else {
        body = fillOnce(QString::fromLatin1(kLatestVersionBody),
                        {Text("spl_h1_latest_version", "You have the latest available version").toHtmlEscaped(),
                         Text("spl_h2_latest_version", "Current Version").toHtmlEscaped(),
                         installedVersion.toHtmlEscaped(), description});
    }
    return QString::fromLatin1(kPageHead) + body;
}

// The address comes from the downloaded answer, so it is tested before the desktop acts on it: a
// file or http address, or https without a host, is refused. StrictMode makes a malformed address
// invalid where the default mode would try to repair it.
bool DialogUpdates::OpenDownloadUrl(const QString &url)
{
    const QUrl address(url, QUrl::StrictMode);
    if (!address.isValid() || address.scheme().compare(u"https", Qt::CaseInsensitive) != 0 ||
        address.host().isEmpty()) {
        g_Logger << u"DialogUpdates::OnDownloadLink refused to open \"" << url << u"\"\r\n";
        return false;
    }
    return OpenUrl(address.toString(QUrl::FullyEncoded));
}

// Builds the controls, selects the stored reminder and then takes the checker's result over into
// the page. The child controls exist only from here on, so their getters return null before the
// dialog is initialised.
bool DialogUpdates::OnInitDialog()
{
    g_Logger << u"DialogUpdates::OnInitDialog \r\n";
    Dialog::OnInitDialog();
    g_Logger << u"CDialog::OnInitDialog \r\n";
    QWidget *w = GetWidget();
    w->resize(kWidth, kHeight);
    w->setWindowTitle(Text("spl_upd_dlg_caption", "Information"));
    const LOGFONTW font = Font(QStringLiteral("Arial"), -12);

    m_reminder = new controls::CSkinComboButton(w);
    m_reminder->Create(QString(), QRect(143, 283, 150, 30), kReminderComboId);
    // When the bitmap loads, its frame size replaces the 150 by 30 given to Create; otherwise that
    // size stays.
    if (m_reminder->SetBitmap(588))
        m_reminder->resize(m_reminder->FrameWidth(), m_reminder->FrameHeight());
    m_reminder->SetListColors(kLabelText, kLabelText, RGB(51, 93, 189), RGB(25, 25, 25), RGB(25, 25, 25));
    m_reminder->SetListFont(font);
    m_reminder->SetFont(&font);
    m_reminder->SetTextColor(kCaption);
    m_reminder->SetHoverTextColor(kCaption);
    m_reminder->SetPressedTextColor(kCaption);
    m_reminder->SetDisabledTextColor(kDisabledCaption);
    m_reminder->SetListItemHeight(30);
    m_reminder->SetTextAlign(0);
    m_reminder->SetTextMargins(11, 11, -1, -1);

    // The two links and the bullet share one row without gaps: 4 + 215 = 219 starts the bullet,
    // 219 + 24 = 243 starts the download link.
    m_releaseNotesLink =
        MakeLink(w, kReleaseNotesLinkId, QRect(4, 229, 215, 18), QStringLiteral("Product Release Notes"), 2);
    m_releaseNotesLink->SetUrl(GetProductUrl());

    m_separator = new controls::CSkinStatic(w);
    m_separator->Create(QString(QChar(0x2022)), QRect(219, 229, 24, 18), kSeparatorId);
    m_separator->SetFontHeight(-12);
    m_separator->SetTextColor(kLabelText);
    m_separator->SetCenter(true);
    m_separator->SetSingleLine(true);

    m_downloadLink = MakeLink(w, kDownloadLinkId, QRect(243, 229, 216, 18),
                              Text("spl_product_download_link", "Product download link"), 0);
    // This link gets a callback instead of a URL, so that a click passes through OnDownloadLink
    // and its checks rather than opening an address directly.
    m_downloadLink->SetLinkCallback(this);

    // Keys, texts and kReminderIntervals run in parallel: an entry's position in the list is the
    // index of its interval, here and in RouteCommand. A new choice has to go into all three at
    // the same place.
    const char *const keys[] = {"spl_1_day", "spl_3_days", "spl_7_days", "spl_15_days", "spl_never"};
    const char *const texts[] = {"1 Day", "3 Days", "7 Days", "15 Days", "Never"};
    for (std::size_t i = 0; i < std::size(keys); ++i)
        m_reminder->AddString(Text(keys[i], texts[i]));
    const std::int32_t interval = GetReminderInterval();
    // A stored 7 selects entry 2, and a missing value reads as -1 and selects "Never". A number
    // outside the list, such as 5, leaves the first entry selected; the stored value is not
    // changed by that.
    int selected = 0;
    for (int i = 0; i < static_cast<int>(std::size(kReminderIntervals)); ++i)
        if (kReminderIntervals[i] == interval)
            selected = i;
    m_reminder->SetCurSel(selected);

    m_browser = new MySimpleBrowser(w);
    ReplaceDlgItem(kBrowserId, m_browser);
    m_browser->setGeometry(5, 5, 453, 196);
    QPalette palette = m_browser->palette();
    palette.setColor(QPalette::Base, colorOf(kBackground));
    palette.setColor(QPalette::Text, QColor(0xed, 0xef, 0xf2));
    m_browser->setPalette(palette);
    g_Logger << u"mybrowser.CreateFromControl \r\n";

    CheckUpdate &checker = CheckUpdate::GetInstance(GetUpdateUrl());
    const QString installed = GetInstalledVersion();
    {
        // The address, the verdict and the page texts are read under one lock, so a check ending
        // on another thread cannot mix two answers in one window.
        auto lock = checker.Lock();
        m_downloadUrl = checker.GetUrl();
        const bool newer = checker.IsNewVersionAvail(installed);
        g_Logger << (newer ? u"cu.IsNewVersionAvail TRUE \r\n" : u"cu.IsNewVersionAvail FALSE \r\n");
        m_pageHtml = BuildPage(newer, checker.GetVersion(), installed, checker.GetDescription());
    }
    g_Logger << u"DialogUpdates::OnInitDialog \r\n";
    m_browser->setHtml(m_pageHtml);

    m_remindLabel = new controls::CSkinStatic(w);
    m_remindLabel->Create(Text("spl_product_remind_me", "Remind me again"), QRect(4, 291, 135, 18), kRemindLabelId);
    m_remindLabel->SetFontHeight(-12);
    m_remindLabel->SetTextColor(kLabelText);
    m_remindLabel->SetRightAlign(true);

    // The button carries IDCANCEL, so its click reaches the IDCANCEL branch of RouteCommand and
    // ends the dialog.
    m_close = dialogs::look::MakeButton(w, IDCANCEL, 579, font, Text("spl_close", "CLOSE", true), kCaption);
    m_close->move(303, 283);
    return true;
}

// Handles the reminder list and the close button, and leaves other commands to the base class.
bool DialogUpdates::RouteCommand(UINT id, std::uint16_t code)
{
    if (id == static_cast<UINT>(kReminderComboId) && code == controls::CSkinComboButton::kEntryChosen) {
        const int index = m_reminder ? m_reminder->GetCurSel() : -1;
        // The choice is stored as soon as an entry is picked, so closing the window has nothing to
        // save. Entry 2 stores 7; an index of -1, from no selection, stores nothing.
        if (index >= 0 && index < static_cast<int>(std::size(kReminderIntervals)))
            SetReminderInterval(kReminderIntervals[index]);
        return true;
    }
    if (id == static_cast<UINT>(IDCANCEL) && code == BN_CLICKED) {
        EndDialog(IDCANCEL);
        return true;
    }
    return Dialog::RouteCommand(id, code);
}

void DialogUpdates::OnHyperlinkClicked(controls::CHyperlink *link)
{
    // Compared by pointer, so a call from another link, or with null, does nothing.
    if (link && link == m_downloadLink)
        OnDownloadLink();
}

// Opens the address copied when the window was initialised, even if a later check has changed the
// checker's. The major version test, in contrast, asks the checker at the time of the click.
void DialogUpdates::OnDownloadLink()
{
    const QString installed = GetInstalledVersion();
    CheckUpdate &checker = CheckUpdate::GetInstance(GetUpdateUrl());
    if (checker.IsMajorUpgrade(installed)) {
        CDialogUpgradeNotification notice(GetWidget());
        // Going from 5.9 to 6.0 brings up the notice, from 5.8 to 5.9 does not. Anything but
        // Continue leaves without opening the address.
        if (notice.DoModal() != IDOK)
            return;
    }
    OpenDownloadUrl(m_downloadUrl);
}

// The order matters: the background covers the whole window, then the band and the frames go on
// top of it.
void DialogUpdates::OnPaint(QPainter &painter)
{
    painter.fillRect(QRect(0, 0, kWidth, kHeight), colorOf(kBackground));
    painter.fillRect(QRect(0, 275, kWidth, kHeight - 275), colorOf(kBand));
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(colorOf(kOuterFrame), 2));
    // A pen 2 wide is centred on its line, so the rectangle is inset by 1 to keep the whole stroke
    // inside the window.
    painter.drawRect(QRectF(1, 1, kWidth - 2, kHeight - 2));
    painter.setPen(QPen(colorOf(kBrowserFrame), 1));
    // Lies one pixel outside the browser, which starts at 5, 5; drawn any further in, it would be
    // hidden behind the browser.
    painter.drawRect(QRect(4, 4, 454, 197));
}

CDialogUpgradeNotification::CDialogUpgradeNotification(QWidget *parent) : Dialog(kTemplateId, parent)
{
    RegisterTemplates();
}

CDialogUpgradeNotification::~CDialogUpgradeNotification() = default;

bool CDialogUpgradeNotification::OnInitDialog()
{
    Dialog::OnInitDialog();
    GetWidget()->setWindowTitle(Text("spl_upd_dlg_upgrade_info_caption", "Upgrade information"));
    SetDlgItemText(kTextId,
                   Text("spl_upd_dlg_upgrade_info", "You are going to download upgrade to the next major version."));
    SetDlgItemText(kAcknowledgedId, Text("spl_upd_dlg_upgrade_acknowledged", "Acknowledged"));
    SetDlgItemText(IDOK, Text("spl_upd_dlg_continue", "Continue"));
    SetDlgItemText(IDCANCEL, Text("spl_upd_dlg_cancel", "Cancel"));
    // Continue starts disabled to match the unchecked box; RouteCommand enables it.
    if (QWidget *ok = GetDlgItem(IDOK))
        ok->setEnabled(false);

    m_link = new controls::CHyperlink(GetWidget());
    m_link->Create(Text("spl_upd_dlg_upgrade_policy", "Product's upgrade policy to the next major version"),
                   QRect(10, 32, 394, 18), kPolicyLinkId, false);
    // The link takes over the placeholder's id and uses the same rectangle as the template, so a
    // change of position has to be made in both.
    ReplaceDlgItem(kPolicyLinkId, m_link);
    m_link->SetUrl(GetUpgradePolicyUrl(QStringLiteral("Link_UpgradePolicy")));
    // The program's link colour: plain blue does not read on the program's dark dialogs.
    m_link->SetTextColor(kLinkColor);
    m_link->SetHoverColor(RGB(255, 0, 0));
    m_link->EnableFontOverride(true);
    m_link->SetTextPlacement(0, 1);
    m_link->SetFontName(QStringLiteral("Arial"));
    m_link->SetFontSize(14, 0);
    m_link->SetFontStyle(false, false);
    m_link->SetWordWrap(false);
    m_link->ShowWindow(true);
    return true;
}

bool CDialogUpgradeNotification::RouteCommand(UINT id, std::uint16_t code)
{
    if (id == static_cast<UINT>(kAcknowledgedId) && code == BN_CLICKED) {
        // The state is read anew at each click, so removing the check mark disables Continue
        // again.
        if (QWidget *ok = GetDlgItem(IDOK))
            ok->setEnabled(IsDlgButtonChecked(kAcknowledgedId) == BST_CHECKED);
        return true;
    }
    return Dialog::RouteCommand(id, code);
}
