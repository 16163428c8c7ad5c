/*
 * Runs a tab with an optional close button as its child and keeps the look of the two in step.
 * Create() makes the child if a close bitmap id is already set. Hover changes of both meet in
 * OnHoverChanged(), told apart by their source, and a click on the child arrives in WindowProc()
 * as WM_COMMAND and leaves as WM_TAB_CLOSE.
 */
#include "controls/CSkinClosableTab.h"

#include "controls/ControlIds.h"

namespace controls {

namespace {
constexpr COLORREF kLatched = RGB(0x31, 0x31, 0x31);
constexpr COLORREF kBand = RGB(0x46, 0x46, 0x46);
constexpr COLORREF kFrame = RGB(0x80, 0x80, 0x80);
} // namespace

void CInternalButtonHoverCB::OnHoverChanged(int entered, IHoverCB *)
{
    m_tab->OnHoverChanged(entered, this);
}

CSkinClosableTab::CSkinClosableTab(QWidget *parent) : CSkinPushButton(parent) {}

CSkinClosableTab::~CSkinClosableTab() = default;

bool CSkinClosableTab::Create(const QString &text, const QRect &rect, int id, bool visible)
{
    CSkinPushButton::Create(text, rect, id, visible);
    if (m_closeBitmapId != 0) {
        // The tab is the Qt parent and deletes the child, so the destructor frees nothing.
        m_close = new CSkinButton(this);
        m_close->Create(QString(), QRect(), closableTab::kCloseId, true);
        m_close->SetBitmap(m_closeBitmapId, m_closeAlpha);
        m_close->SetUseBackgroundColor(true);
        SetCloseButtonColor(kLatched);
        m_close->SetTarget(&m_internal);
        // m_frameWidth must be known by now: a tab frame 120 wide and a close frame 16 wide give x
        // = 120 - 16 - 2 = 102.
        m_close->setGeometry(m_frameWidth - m_close->FrameWidth() - 2, 3, m_close->FrameWidth(),
                             m_close->FrameHeight());
    }
    return true;
}

void CSkinClosableTab::SetCloseButtonColor(COLORREF color)
{
    m_closeColor = color;
    if (m_close) {
        m_close->SetBackgroundColor(color);
        m_close->update();
    }
}

QRect CSkinClosableTab::GetCloseButtonRect() const
{
    return m_close ? m_close->geometry() : QRect();
}

void CSkinClosableTab::OnHoverChanged(int entered, IHoverCB *source)
{
    if (source == &m_internal) {
        if (m_close) {
            // The cursor over the child has left the tab itself, so the tab's hover look is kept
            // up by hand.
            if (!IsLatched())
                m_hover = entered != 0;
            if (!entered) {
                SetCloseButtonColor(IsLatched() ? kLatched : kFrame);
                m_closeHovered = false;
            } else {
                m_closeHovered = true;
                SetCloseButtonColor(kBand);
            }
            update();
        }
        return;
    }
    // This leave is swallowed and not passed on. CSkinButton::OnMouseLeave() clears m_hover before
    // calling here, hence setting it again.
    if (m_closeHovered && !entered && !IsLatched()) {
        m_hover = true; // the mouse moved onto the close button
        return;
    }
    if (m_close) {
        if (!IsLatched()) {
            SetCloseButtonColor(entered ? kFrame : kBand);
            // Borrows the child's pushed look for as long as the tab is hovered; no click results.
            m_close->SendMessage(BM_SETSTATE, entered ? 1 : 0);
        } else {
            SetCloseButtonColor(kLatched);
            m_close->SendMessage(BM_SETSTATE, 0);
        }
    }
    IHoverCB::OnHoverChanged(entered, source);
}

void CSkinClosableTab::OnLButtonDown(QPoint point)
{
    CSkinPushButton::OnLButtonDown(point);
    SetCloseButtonColor(kLatched);
    if (m_close)
        m_close->SendMessage(BM_SETSTATE, 0);
}

LRESULT CSkinClosableTab::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND && LOWORD(wParam) == closableTab::kCloseId && HIWORD(wParam) == BN_CLICKED) {
        // Posted so that the child's click handling can return before the parent acts on the tab.
        if (Window *parent = GetParent())
            parent->PostMessage(WM_TAB_CLOSE, static_cast<WPARAM>(GetDlgCtrlID()), 0);
        return 0;
    }
    return CSkinPushButton::WindowProc(message, wParam, lParam);
}

} // namespace controls
