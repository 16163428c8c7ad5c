/*
 * Turns mouse and timer messages into repeated calls of the arrow callback. A press fires once and
 * starts the delay timer, which hands over to the repeat timer; release, mouse leave and loss of
 * focus all end in stop().
 */
#include "controls/CButtonScroll.h"

#include "controls/ControlIds.h"
#include "platform/ui/InputTranslator.h"

namespace controls {

CButtonScroll::CButtonScroll(QWidget *parent) : CSkinButton(parent) {}

CButtonScroll::~CButtonScroll() = default;

void CButtonScroll::fire()
{
    if (m_callback)
        m_callback->OnArrowPushed(m_direction);
}

void CButtonScroll::EnableAutoRepeat(bool on)
{
    m_autoRepeat = on;
    if (!on)
        stop();
}

// Both timers are ended because the caller does not know which phase the repeat is in.
void CButtonScroll::stop()
{
    KillTimer(buttonScroll::kRepeatTimer);
    KillTimer(buttonScroll::kDelayTimer);
}

LRESULT CButtonScroll::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // WM_MOUSELEAVE lies outside this range, so leaving still stops a repeat on a disabled button.
    if (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST && !isEnabled())
        return 0;
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        // A double click is passed on as a plain press, so fast clicking fires once for each
        // click.
        CSkinButton::WindowProc(WM_LBUTTONDOWN, wParam, lParam);
        platform::ui::ReleaseCapture();
        SetPushed(true);
        fire();
        if (m_autoRepeat)
            SetTimer(buttonScroll::kDelayTimer, 500);
        return 0;
    case WM_TIMER:
        if (wParam == buttonScroll::kDelayTimer) {
            // The delay timer would keep firing, so it is ended before the repeat timer takes
            // over.
            KillTimer(buttonScroll::kDelayTimer);
            SetTimer(buttonScroll::kRepeatTimer, 50);
            return 0;
        }
        if (wParam == buttonScroll::kRepeatTimer) {
            fire();
            return 0;
        }
        return CSkinButton::WindowProc(message, wParam, lParam);
    case WM_LBUTTONUP: {
        CSkinButton::WindowProc(message, wParam, lParam);
        SetPushed(false);
        stop();
        QWidget *target = m_owner ? m_owner : parentWidget();
        if (target)
            target->setFocus(Qt::OtherFocusReason);
        return 0;
    }
    case WM_MOUSELEAVE:
        SetPushed(false);
        stop();
        return CSkinButton::WindowProc(message, wParam, lParam);
    case WM_KILLFOCUS: {
        const LRESULT result = CSkinButton::WindowProc(message, wParam, lParam);
        stop();
        return result;
    }
    default:
        return CSkinButton::WindowProc(message, wParam, lParam);
    }
}

} // namespace controls
