/*
 * Shows a four-page tutorial in a wizard frame and lets the user change some settings on the way.
 * The dialog builds the pages, hands each the same optional host and adds them to the frame; a
 * page differs from the others just by its Content record of texts, check box, pictures and
 * animation. On activation a page places itself in the rectangle the dialog worked out, resumes
 * its animation and chooses the visible buttons. A click on its check box goes from the page to
 * the dialog, which writes the setting to the host.
 */
#include "about/CTutorialWizardDlg.h"

#include "about/ITutorialHost.h"

#include "controls/CSkinButton.h"
#include "controls/CSkinCheckButton.h"
#include "controls/CSkinStatic.h"
#include "core/CLogger.h"
#include "core/Globals.h"
#include "core/InterfaceLanguage.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Resources.h"

#include <QPainter>
#include <QWidget>

#include <optional>

using namespace platform::ui;

namespace {

constexpr int kWidth = 700;
constexpr int kHeight = 500;
constexpr int kButtonHeight = 34;
constexpr COLORREF kCaption = RGB(242, 242, 242);
constexpr COLORREF kDisabledCaption = RGB(128, 128, 128);

// COLORREF keeps red in the low byte, where QRgb keeps blue, so the value is taken apart instead
// of being passed to QColor as it is.
QColor colorOf(COLORREF c)
{
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

LOGFONTW tahoma(int height, int weight = 400)
{
    return MakeLogFont(QStringLiteral("Tahoma"), height, weight);
}

// Called by the page and the dialog constructors, whichever runs first; the flag turns later calls
// into no-ops. Pages get 700 x 446: 500 less 34 for a button and 20 for the margins, the same area
// OnInitDialog works out for buttons 34 high.
void RegisterTemplates()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    DialogTemplates::RegisterPopup(CTutorialWizardDlg::kTemplateId, QSize(kWidth, kHeight));
    for (const int id : CTutorialWizardDlg::kPageIds)
        DialogTemplates::RegisterPopup(id, QSize(kWidth, kHeight - kButtonHeight - 20));
}

controls::CSkinStatic *MakeText(QWidget *parent, int id, const LOGFONTW &font, COLORREF color)
{
    auto *label = new controls::CSkinStatic(parent);
    // A placeholder rectangle; RecalcLayout gives the label its real place.
    label->Create(QString(), QRect(0, 0, 10, 10), id);
    label->SetFont(&font);
    label->SetTextColor(color);
    label->SetBkColor(CTutorialWizardPage::kPageColor, true);
    label->SetCenter(true);
    return label;
}

controls::CSkinCheckButton *MakeCheck(QWidget *parent, int id, const QRect &rect, const QString &caption)
{
    auto *box = new controls::CSkinCheckButton(parent);
    box->Create(caption, rect, id);
    box->SetBitmap(414, true);
    // Sets the caller's rectangle again, so that it holds whatever size SetBitmap left.
    box->setGeometry(rect);
    const LOGFONTW font = tahoma(14);
    box->SetFont(&font);
    box->SetBkColor(CTutorialWizardDlg::kBackgroundColor);
    box->SetTextColor(kCaption);
    box->SetHoverTextColor(kCaption);
    box->SetPressedTextColor(kCaption);
    box->SetDisabledTextColor(kDisabledCaption);
    return box;
}

controls::CSkinButton *MakeButton(QWidget *parent, int id, int bitmapId)
{
    auto *button = new controls::CSkinButton(parent);
    button->Create(QString(), QRect(0, 0, 120, kButtonHeight), id);
    // Without the bitmap the button keeps the 120 x 34 it was created with, and the dialog's
    // layout still works from its real size.
    if (button->SetBitmap(bitmapId, true))
        button->resize(button->FrameWidth(), button->FrameHeight());
    const LOGFONTW font = tahoma(14);
    button->SetFont(&font);
    button->SetTextColor(kCaption);
    button->SetHoverTextColor(kCaption);
    button->SetPressedTextColor(kCaption);
    button->SetDisabledTextColor(kDisabledCaption);
    return button;
}

} // namespace

CTutorialWizardPage::CTutorialWizardPage(int templateId, Content content)
    : CWizPage(templateId), m_content(std::move(content))
{
    RegisterTemplates();
}

CTutorialWizardPage::~CTutorialWizardPage() = default;

// Null while the page has no wizard or one of another class, so callers test the result.
CTutorialWizardDlg *CTutorialWizardPage::Tutorial() const
{
    return dynamic_cast<CTutorialWizardDlg *>(GetWizard());
}

// The host, when set, looks the text up and gets the default as its fallback; otherwise the
// program's own language lookup is used.
QString CTutorialWizardPage::Text(const char *key, const char *defaultText) const
{
    const QString fallback = QString::fromUtf8(defaultText);
    return m_host ? m_host->GetText(QString::fromUtf8(key), fallback) : GetLocalizedString(key, defaultText);
}

bool CTutorialWizardPage::OnInitDialog()
{
    CWizPage::OnInitDialog();
    QWidget *w = GetWidget();
    const COLORREF color = m_host ? m_host->GetMainTextColor() : RGB(255, 255, 255);
    m_title = MakeText(w, kTitleId, tahoma(20), color);
    m_text = MakeText(w, kTextId, tahoma(14), color);
    m_text->SetWrap(true);
    // A null second key, a false page number flag or a zero check id leaves the matching member
    // null. Later code tests these pointers before using the controls.
    if (m_content.secondTextKey)
        m_secondText = MakeText(w, kSecondTextId, tahoma(14), color);
    if (m_content.pageNumber)
        m_pageNumber = MakeText(w, kPageNumberId, tahoma(14, 700), color);
    if (m_content.checkId != 0)
        m_check = MakeCheck(w, m_content.checkId, QRect(170, 178, 358, 18), QString());
    for (const Picture &picture : m_content.pictures) {
        const QImage image = LoadBitmap(picture.bitmapId);
        // A picture that does not load is dropped here, so OnPaint needs no test for it.
        if (!image.isNull())
            m_images.emplace_back(picture, image);
    }
    // The first frame stands as a still until OnSetActive starts the animation. Without an
    // animation the frame stays null and OnPaint skips it.
    if (m_content.animationId != 0 && m_animation.LoadResource(m_content.animationId))
        m_animationFrame = m_animation.Frame(0);
    // Needed even if a WM_SIZE came earlier, because RecalcLayout does nothing as long as there is
    // no title label.
    RecalcLayout(w->width(), w->height());
    return true;
}

bool CTutorialWizardPage::OnCreatePage()
{
    // The pages share this title key, so a translation gives them one title; the defaults differ.
    m_title->SetText(Text("spl_wizard_new_clipwright", m_content.titleDefault));
    m_text->SetText(Text(m_content.textKey, m_content.textDefault));
    if (m_secondText)
        m_secondText->SetText(Text(m_content.secondTextKey, m_content.secondTextDefault));
    if (m_check)
        m_check->SetWindowText(Text(m_content.checkKey, m_content.checkDefault));
    // GetPageIndex counts from 0, so the second of four pages shows "2 / 4".
    if (m_pageNumber && GetWizard())
        m_pageNumber->SetText(
            QStringLiteral("%1 / %2").arg(GetWizard()->GetPageIndex(this) + 1).arg(GetWizard()->GetPageCount()));
    CTutorialWizardDlg *tutorial = Tutorial();
    ITutorialHost *host = tutorial ? tutorial->GetHost() : nullptr;
    if (m_check && host) {
        // Stays empty when the id has no case or the host has no answer; that is logged and the
        // box is shown unchecked.
        std::optional<bool> state;
        switch (m_content.checkId) {
        case CTutorialWizardDlg::kCutModeCheckId:
            // Kind 0 stands for the checked box, matching OnCutModeCheck, which writes 0 for
            // checked and 1 for unchecked.
            state = host->GetMarkerKind() == 0;
            break;
        case CTutorialWizardDlg::kCollapseCheckId:
            state = host->GetCollapseCutOutIntervals();
            break;
        case CTutorialWizardDlg::kSyncCheckId:
            state = host->GetSyncMedialibraryAndTimeline();
            break;
        default:
            break;
        }
        if (!state)
            g_Logger << u"CTutorialWizardDlg: no preferences page for check box " << m_content.checkId << u"\r\n";
        m_check->SendMessage(BM_SETCHECK, state.value_or(false) ? BST_CHECKED : BST_UNCHECKED);
    }
    return true;
}

// Works from the width alone; tops and heights are fixed. A single text gets a block 40 high,
// while two texts get a line of 17 and a block of 40 below it. The page number is 46 wide and
// starts 23 left of the middle, at 327 on a page 700 wide.
void CTutorialWizardPage::RecalcLayout(int width, int)
{
    if (!m_title)
        return;
    m_title->setGeometry(0, 30, width, 30);
    if (m_secondText) {
        m_text->setGeometry(0, 125, width, 17);
        m_secondText->setGeometry(0, 150, width, 40);
    } else {
        m_text->setGeometry(0, 125, width, 40);
    }
    if (m_check)
        m_check->setGeometry(170, 178, 358, 18);
    if (m_pageNumber)
        m_pageNumber->setGeometry(width / 2 - 23, 71, 46, 19);
}

void CTutorialWizardPage::OnSetActive()
{
    CTutorialWizardDlg *tutorial = Tutorial();
    // Without the tutorial dialog there is no rectangle to take and no buttons to set, so the
    // animation is not started either.
    if (!tutorial)
        return;
    QRect rect;
    tutorial->GetPageRect(rect);
    if (QWidget *w = GetWidget())
        w->setGeometry(rect);
    if (m_animation.IsLoaded()) {
        // Start is called once per page; coming back to the page just lifts the pause that
        // OnKillActive set.
        if (!m_animationStarted) {
            m_animationStarted = true;
            m_animation.Start([this](const QImage &frame, int) {
                m_animationFrame = frame;
                if (QWidget *page = GetWidget())
                    page->update();
            });
        }
        m_animation.SetPaused(false);
    }
    // Next and Finish lie on the same spot, so exactly one of them is shown: Finish on the last
    // page, index 3 of 4, and Next on the others.
    const bool last = tutorial->GetPageIndex(this) == tutorial->GetPageCount() - 1;
    tutorial->ShowBackButton(true);
    tutorial->ShowSkipButton(true);
    tutorial->ShowNextButton(!last);
    tutorial->ShowFinishButton(last);
}

bool CTutorialWizardPage::OnKillActive()
{
    // Keeps a page that is no longer active from asking for repaints with each new frame.
    m_animation.SetPaused(true);
    return true;
}

// Paints from back to front: page colour, pictures in list order, then the current animation
// frame. Where two overlap, the later one covers the earlier.
void CTutorialWizardPage::OnPaint(QPainter &painter)
{
    const QRect client = GetClientRect();
    painter.fillRect(client, colorOf(kPageColor));
    for (const auto &[picture, image] : m_images) {
        const QSize size = image.deviceIndependentSize().toSize();
        // A negative top aligns the picture with the bottom edge: on a page 446 high, a picture
        // 200 high then starts at 246.
        const int top = picture.top >= 0 ? picture.top : client.height() - size.height();
        painter.drawImage(QRect(QPoint((client.width() - size.width()) / 2, top), size), image);
    }
    if (!m_animationFrame.isNull()) {
        const QSize size = m_animationFrame.deviceIndependentSize().toSize();
        painter.drawImage(QRect(QPoint((client.width() - size.width()) / 2, client.height() - size.height()), size),
                          m_animationFrame);
    }
}

bool CTutorialWizardPage::RouteCommand(UINT id, std::uint16_t code)
{
    // The click counts as handled even when there is no tutorial dialog to pass the state to.
    if (code == BN_CLICKED && m_check && static_cast<int>(id) == m_content.checkId) {
        const bool checked = m_check->GetCheck() == BST_CHECKED;
        if (CTutorialWizardDlg *tutorial = Tutorial()) {
            // Sync is the fallback branch, so a new check box needs its own branch here and a case
            // in OnCreatePage.
            if (m_content.checkId == CTutorialWizardDlg::kCutModeCheckId)
                tutorial->OnCutModeCheck(checked);
            else if (m_content.checkId == CTutorialWizardDlg::kCollapseCheckId)
                tutorial->OnCollapseCheck(checked);
            else
                tutorial->OnSyncCheck(checked);
        }
        return true;
    }
    return CWizPage::RouteCommand(id, code);
}

LRESULT CTutorialWizardPage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Lays the controls out before the base class sees the message; lParam carries the width in
    // its low word and the height in its high word.
    if (message == WM_SIZE)
        RecalcLayout(LOWORD(lParam), HIWORD(lParam));
    return CWizPage::WindowProc(message, wParam, lParam);
}

// Two texts, check id 0 for no check box, one picture with its top at 67, and animation 601 at the
// bottom edge. The initialiser is positional, so the values must keep the field order of Content.
CTutorialWizardMedialibPage::CTutorialWizardMedialibPage()
    : CTutorialWizardPage(591, {"Welcome to Korvane Clipwright",
                                "spl_wizard_medialib",
                                "Work with multiple files using the new Media Library",
                                "spl_wizard_medialib_add",
                                "Drag files into the Media Library or click the + button to add files",
                                0,
                                nullptr,
                                nullptr,
                                true,
                                {{595, 67}},
                                601})
{}

// The null pair leaves out the second text. The check box, laid out at 178, starts just below the
// top of picture 598 at 166.
CTutorialWizardModesPage::CTutorialWizardModesPage()
    : CTutorialWizardPage(593, {"Welcome to Korvane Clipwright",
                                "spl_wizard_modes",
                                "There are two operating modes. In \"Cut\" mode, the selected interval is cut from the "
                                "file.\nIn \"Keep\" mode, everything is cut from the file except the selected interval",
                                nullptr,
                                nullptr,
                                CTutorialWizardDlg::kCutModeCheckId,
                                "spl_wizard_cut_check",
                                "Use \"Cut\" mode by default",
                                true,
                                {{595, 67}, {598, 166}},
                                602})
{}

// Has no animation; picture 600 with top -1 stands at the bottom edge instead.
CTutorialWizardCollapsedIntPage::CTutorialWizardCollapsedIntPage()
    : CTutorialWizardPage(594, {"Introducing updated Korvane Clipwright",
                                "spl_wizard_preview_res",
                                "Preview the result before processing by using the \"Collapse Intervals Marked As Cut "
                                "Out\" function.\nIntervals can be expanded by double-clicking a marker",
                                nullptr,
                                nullptr,
                                CTutorialWizardDlg::kCollapseCheckId,
                                "spl_wizard_collapse_check",
                                "Collapse intervals marked as cut out",
                                true,
                                {{595, 67}, {598, 166}, {600, -1}},
                                0})
{}

// The page number flag is false, so this page shows no "4 / 4".
CTutorialWizardSyncPage::CTutorialWizardSyncPage()
    : CTutorialWizardPage(597, {"Introducing updated Korvane Clipwright",
                                "spl_wizard_sync",
                                "To speed up processing multiple files you can automatically add them to a timeline "
                                "while adding to a \"Media\".",
                                nullptr,
                                nullptr,
                                CTutorialWizardDlg::kSyncCheckId,
                                "spl_wizard_sync_check",
                                "Synchronize \"Media\" list with files on timeline",
                                false,
                                {{596, 67}, {598, 166}, {599, -1}},
                                0})
{}

// The order in m_pages decides the page numbers and which page offers Finish. m_pages owns the
// pages and the frame gets plain pointers to them. The host may be null; the code below tests it
// before each use.
CTutorialWizardDlg::CTutorialWizardDlg(ITutorialHost *host, QWidget *parent)
    : CWizDialog(kTemplateId, parent), m_host(host)
{
    RegisterTemplates();
    m_pages[0] = std::make_unique<CTutorialWizardMedialibPage>();
    m_pages[1] = std::make_unique<CTutorialWizardModesPage>();
    m_pages[2] = std::make_unique<CTutorialWizardCollapsedIntPage>();
    m_pages[3] = std::make_unique<CTutorialWizardSyncPage>();
    for (auto &page : m_pages) {
        // Set before the page joins the frame, so that its texts and text colour come from the
        // host from the start.
        page->SetHost(host);
        AddPage(page.get(), page->GetDialogId());
    }
}

CTutorialWizardDlg::~CTutorialWizardDlg() = default;

// The rectangle is meaningful once OnInitDialog has worked it out; the result is true in either
// case.
bool CTutorialWizardDlg::GetPageRect(QRect &rect) const
{
    rect = m_pageRect;
    return true;
}

void CTutorialWizardDlg::ShowButton(int id, bool show)
{
    if (QWidget *button = GetDlgItem(id))
        button->setVisible(show);
}

// Upper-cases after joining arrow and word, so "Back" becomes "< BACK" and "Next" becomes "NEXT
// >"; the check box keeps its case. The four buttons and the check box must exist already.
void CTutorialWizardDlg::RetranslateButtons()
{
    auto text = [this](const char *key, const char *defaultText) {
        const QString fallback = QString::fromUtf8(defaultText);
        return m_host ? m_host->GetText(QString::fromUtf8(key), fallback) : GetLocalizedString(key, defaultText);
    };
    m_back->SetWindowText((QStringLiteral("< ") + text("spl_wiz_back", "Back")).toUpper());
    m_next->SetWindowText((text("spl_wiz_next", "Next") + QStringLiteral(" >")).toUpper());
    m_skip->SetWindowText(text("spl_wiz_cancel", "Skip").toUpper());
    m_finish->SetWindowText(text("spl_wiz_finish", "Finish").toUpper());
    m_showOnStartup->SetWindowText(text("spl_wizard_show_on_start", "Show on startup"));
}

bool CTutorialWizardDlg::OnInitDialog()
{
    QWidget *w = GetWidget();
    // The buttons exist before the frame starts, so that it can set their states.
    m_back = MakeButton(w, kBackId, 579);
    m_skip = MakeButton(w, kSkipId, 579);
    m_next = MakeButton(w, kNextId, 580);
    m_finish = MakeButton(w, kFinishId, 580);
    m_showOnStartup = MakeCheck(w, kShowOnStartupId, QRect(0, 0, 10, 10), QString());
    // Without a host, or without an answer from it, the box starts checked.
    const std::optional<bool> shown = m_host ? m_host->GetShowTutorial() : std::nullopt;
    m_showOnStartup->SendMessage(BM_SETCHECK, shown.value_or(true) ? BST_CHECKED : BST_UNCHECKED);
    CWizDialog::OnInitDialog();

    m_background = LoadBitmap(603);
    w->resize(kWidth, kHeight);
    RetranslateButtons();

    // With fallback buttons of 120 x 34, y is 456, Next and Finish stand at 570, Back at 440 and
    // Skip at 10.
    const int height = m_next->height();
    const int y = kHeight - 10 - height;
    m_next->move(kWidth - 10 - m_next->width(), y);
    m_finish->move(m_next->pos());
    m_back->move(m_next->x() - 10 - m_back->width(), y);
    m_skip->move(10, y);
    // right() is the last column inside the rectangle, hence the + 1 before the gap of 20: 129 + 1
    // + 20 = 150. The box is then 270 wide and ends 20 before Back.
    const int checkLeft = m_skip->geometry().right() + 1 + 20;
    m_showOnStartup->setGeometry(checkLeft, y + 10, m_back->x() - 20 - checkLeft, height - 10);

    // A QRect made from two points includes both, so one is taken off each side: with buttons 34
    // high the page area is 700 x 446 and ends 10 above them. OnSetActive reads it, so it must be
    // set before Start.
    m_pageRect = QRect(QPoint(0, 0), QPoint(kWidth, kHeight - 20 - height)).adjusted(0, 0, -1, -1);
    Start();
    w->update();
    return true;
}

void CTutorialWizardDlg::OnPaint(QPainter &painter)
{
    // The bitmap is drawn at its own size, not stretched; the plain colour stands in when it did
    // not load.
    if (!m_background.isNull())
        painter.drawImage(QRect(QPoint(0, 0), m_background.deviceIndependentSize().toSize()), m_background);
    else
        painter.fillRect(GetClientRect(), colorOf(kBackgroundColor));
}

void CTutorialWizardDlg::OnShowOnStartup()
{
    const bool checked = m_showOnStartup->GetCheck() == BST_CHECKED;
    // A missing host and a host that does not take the value end in the same log line; the box
    // keeps the user's choice.
    if (!m_host || !m_host->SetShowTutorial(checked))
        g_Logger << u"CTutorialWizardDlg::OnShowOnStartup: no View page\r\n";
}

void CTutorialWizardDlg::OnCutModeCheck(bool checked)
{
    if (!m_host)
        return;
    // The kind has to be set before SaveSettings, or the old one would be stored. The other check
    // handlers make no such call and leave saving to the host.
    m_host->SetMarkerKind(checked ? 0 : 1);
    m_host->SaveSettings();
}

void CTutorialWizardDlg::OnCollapseCheck(bool checked)
{
    // A false result means that the host did not take the value; it is logged and the box is not
    // set back.
    if (!m_host || !m_host->SetCollapseCutOutIntervals(checked))
        g_Logger << u"CTutorialWizardDlg::OnCollapseCheck: no View page\r\n";
}

// Reached from the fallback branch of the page's RouteCommand; failure is handled as in
// OnCollapseCheck.
void CTutorialWizardDlg::OnSyncCheck(bool checked)
{
    if (!m_host || !m_host->SetSyncMedialibraryAndTimeline(checked))
        g_Logger << u"CTutorialWizardDlg::OnSyncCheck: no Control page\r\n";
}
