/*
 * Moves a wizard frame through an ordered list of child pages, with one active at a time. A button
 * click enters through RouteCommand, asks the active page for a target and ends in ShowPage, which
 * makes the page window on first use, leaves the old page and activates the new one. The frame
 * keeps its state in the pages' m_bCreated and m_bActive flags, and pages can refuse to be left,
 * finished or cancelled. Pages must be added before OnInitDialog, because it starts the wizard.
 */
#include "about/CWizDialog.h"

#include "controls/CSkinButton.h"
#include "platform/ui/Fonts.h"

#include <QPainter>
#include <QWidget>

using namespace platform::ui;

CWizPage::CWizPage(int templateId, QWidget *parent) : CDialogMovingParent(templateId, parent), m_nDialogID(templateId)
{}

CWizPage::~CWizPage() = default;

bool CWizPage::OnInitDialog()
{
    CDialogMovingParent::OnInitDialog();
    m_titleFont = FontFromLogFont(MakeLogFont(QStringLiteral("MS Sans Serif"), 16, 700));
    return true;
}

void CWizPage::OnPaint(QPainter &painter)
{
    painter.fillRect(GetClientRect(), Qt::white);
}

CWizDialog::CWizDialog(int templateId, QWidget *parent) : CDialogMovingParent(templateId, parent) {}

CWizDialog::~CWizDialog() = default;

void CWizDialog::AddPage(CWizPage *page, int templateId)
{
    if (!page)
        return;
    // This id replaces the one given to the page's constructor. It selects the template in
    // ShowPage and is the key for FindPageById, which returns the first match, so ids should be
    // unique.
    page->m_nDialogID = templateId;
    m_pages.append(page);
}

CWizPage *CWizDialog::GetActivePage() const
{
    for (CWizPage *page : m_pages)
        if (page->m_bActive)
            return page;
    return nullptr;
}

CWizPage *CWizDialog::FindPageById(int templateId) const
{
    for (CWizPage *page : m_pages)
        if (page->m_nDialogID == templateId)
            return page;
    return nullptr;
}

int CWizDialog::GetPageIndex(const CWizPage *page) const
{
    for (int i = 0; i < m_pages.size(); ++i)
        if (m_pages[i] == page)
            return i;
    return -1;
}

void CWizDialog::EnableButton(int id, bool enable)
{
    // A template without this button is accepted; the call then does nothing.
    QWidget *button = GetDlgItem(id);
    if (!button)
        return;
    if (auto *skin = dynamic_cast<controls::CSkinButton *>(button))
        skin->Enable(enable);
    else
        button->setEnabled(enable);
}

bool CWizDialog::DeactivatePage()
{
    CWizPage *active = GetActivePage();
    if (!active)
        return true;
    // Asked while the page is still visible and marked active, so a refusal leaves everything as
    // it was.
    if (!active->OnKillActive())
        return false;
    active->ShowWindow(false);
    active->m_bActive = false;
    return true;
}

bool CWizDialog::ShowPage(CWizPage *page)
{
    if (!page || GetPageIndex(page) < 0 || !GetWidget())
        return false;
    // The new page is made before the old one is left, so a failure here keeps the current page on
    // screen.
    if (!page->m_bCreated) {
        if (!page->CreateChild(GetWidget(), page->m_nDialogID))
            return false;
        page->ShowWindow(false);
        page->m_bCreated = true;
        page->m_pWizard = this;
        if (!page->OnCreatePage())
            return false;
    }
    if (page->m_bActive)
        return true;
    if (!DeactivatePage())
        return false;
    QRect rect;
    GetPageRect(rect);
    page->SetWindowPos(rect.topLeft());
    page->EnableWindow(true);
    page->ShowWindow(true);
    // Runs before m_bActive is set, so GetActivePage() called from inside OnSetActive finds no
    // page.
    page->OnSetActive();
    page->m_bActive = true;
    return true;
}

void CWizDialog::DestroyPage(CWizPage *page)
{
    if (!page || !page->m_bCreated)
        return;
    if (page->m_bActive) {
        if (!page->OnKillActive())
            return;
        page->m_bActive = false;
    }
    page->OnDestroyPage();
    page->DestroyWindow();
    // With the flag cleared, a later ShowPage builds the window again and calls OnCreatePage
    // again.
    page->m_bCreated = false;
}

void CWizDialog::Start()
{
    if (!DeactivatePage())
        return;
    EnableBack(false);
    // With one page Finish is enabled and Next disabled; with two or more it is the other way
    // round. An empty list counts as single, and ShowPage then rejects the null page.
    const bool single = m_pages.size() < 2;
    EnableFinish(single);
    EnableNext(!single);
    ShowPage(GetFirstPage());
}

bool CWizDialog::GetPageRect(QRect &rect) const
{
    // Both corners are inclusive in QRect, so this rectangle is 11 pixels wide and high.
    rect = QRect(QPoint(0, 0), QPoint(10, 10));
    return false;
}

bool CWizDialog::OnInitDialog()
{
    CDialogMovingParent::OnInitDialog();
    Start();
    return true;
}

void CWizDialog::OnWizardBack()
{
    CWizPage *active = GetActivePage();
    if (!active)
        return;
    const int target = active->OnWizardBack();
    CWizPage *page = nullptr;
    if (target == -1)
        return;
    // From index 2, target 0 leads to index 1; from index 0 there is no neighbour and the wizard
    // stays.
    if (target == 0) {
        const int index = GetPageIndex(active);
        page = index > 0 ? m_pages[index - 1] : nullptr;
    } else {
        page = FindPageById(target);
    }
    if (!page || !ShowPage(page))
        return;
    // Finish is disabled only on reaching the first page, so once enabled it stays so on the pages
    // between.
    if (page == GetFirstPage()) {
        EnableBack(false);
        EnableFinish(false);
    }
    EnableNext(true);
}

void CWizDialog::OnWizardNext()
{
    CWizPage *active = GetActivePage();
    if (!active)
        return;
    const int target = active->OnWizardNext();
    CWizPage *page = nullptr;
    if (target == -1)
        return;
    if (target == 0) {
        const int index = GetPageIndex(active);
        page = index + 1 < m_pages.size() ? m_pages[index + 1] : nullptr;
    } else {
        page = FindPageById(target);
    }
    if (!page || !ShowPage(page))
        return;
    // Buttons are set after ShowPage, so these calls override what the page's OnSetActive did to
    // the same buttons.
    if (page == GetLastPage()) {
        EnableNext(false);
        EnableFinish(true);
    }
    EnableBack(true);
}

void CWizDialog::OnWizardFinish()
{
    CWizPage *active = GetActivePage();
    // m_bActive stays set here, so a later DestroyPage calls OnKillActive again; overrides must
    // cope with a second call.
    if (active && !active->OnKillActive())
        return;
    // Pages never shown have no window and are not asked. The first refusal keeps the wizard open,
    // though earlier pages have already run their OnWizardFinish.
    for (CWizPage *page : m_pages)
        if (page->m_bCreated && !page->OnWizardFinish())
            return;
    EndDialog(kFinishId);
}

void CWizDialog::OnCancel()
{
    for (CWizPage *page : m_pages)
        if (page->m_bCreated && !page->OnQueryCancel())
            return;
    CDialogMovingParent::OnCancel();
}

bool CWizDialog::RouteCommand(UINT id, std::uint16_t code)
{
    if (code == BN_CLICKED) {
        switch (id) {
        case kBackId:
            OnWizardBack();
            return true;
        case kNextId:
            OnWizardNext();
            return true;
        case kFinishId:
            OnWizardFinish();
            return true;
        case kShowOnStartupId:
            OnShowOnStartup();
            return true;
        // Other ids, kSkipId among them, go on to the base class.
        default:
            break;
        }
    }
    return CDialogMovingParent::RouteCommand(id, code);
}

LRESULT CWizDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The pages go first, so their OnDestroyPage runs before the base class handles the frame's
    // own destruction.
    if (message == WM_DESTROY)
        for (CWizPage *page : m_pages)
            DestroyPage(page);
    return CDialogMovingParent::WindowProc(message, wParam, lParam);
}
