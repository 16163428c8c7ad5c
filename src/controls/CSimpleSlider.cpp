#include "controls/CSimpleSlider.h"

#include "controls/ControlIds.h"
#include "platform/ui/InputTranslator.h"
#include "platform/ui/Painting.h"

#include <QEvent>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

#include <cmath>

namespace controls {

void CSimpleSlider::SetPos(int pos)
{
    m_previousPos = pos;
    setPosition(pos);
}

void CSimpleSlider::Notify(std::uint16_t code)
{
    sendScroll(GetParent(), true, code);
}

void CSimpleSlider::RefreshTooltip()
{
    setToolTip(QStringLiteral("%1%").arg(m_pos));
}

double CFixedTicksSlider::spacing() const
{
    return m_ticks.size() < 2 ? 0.0 : static_cast<double>(GetTrackRect().width()) / (m_ticks.size() - 1);
}

void CFixedTicksSlider::SetPosSnapped(std::int64_t pos)
{
    int index = 0;
    if (m_ticks.size() >= 2 && spacing() > 0) {
        const QRect track = GetTrackRect();
        index = static_cast<int>(std::floor((XFromPos(pos) - track.left()) / spacing() + 0.5));
        pos = PosFromX(track.left() + static_cast<int>(index * spacing()));
    }
    m_previousPos = m_pos;
    m_tickIndex = index;
    m_pos = pos;
    RefreshTooltip();
    repaint();
}

int CFixedTicksSlider::SetTickIndex(int index)
{
    if (index < 0 || index >= m_ticks.size())
        return static_cast<int>(m_ticks.size());
    SetPosSnapped(PosFromX(GetTrackRect().left() + static_cast<int>(index * spacing())));
    m_tickIndex = index;
    RefreshTooltip();
    return 0;
}

void CFixedTicksSlider::Notify(std::uint16_t code)
{
    sendScroll(GetParent(), false, code);
}

void CFixedTicksSlider::OnLeave()
{
    if (m_dragging) {
        m_dragging = false;
        if (platform::ui::GetCapture() == this)
            platform::ui::ReleaseCapture();
    }
    update();
}

void CFixedTicksSlider::RefreshTooltip()
{
    setToolTip(m_tickIndex >= 0 && m_tickIndex < m_ticks.size() ? m_ticks.at(m_tickIndex) : QString());
}

void CFixedTicksSlider::DrawExtras(QPainter &p)
{
    if (m_ticks.isEmpty())
        return;
    const QRect track = GetTrackRect();
    const int stripHeight = m_thumbSet ? platform::ui::LogicalSize(m_thumb).height() : 0;
    const int y = track.top() + track.height() / 2 - stripHeight / 2;
    p.setPen(QColor(33, 33, 33));
    for (int i = 0; i < m_ticks.size(); ++i) {
        const int x = track.left() + static_cast<int>(i * spacing());
        p.drawLine(x, y, x, y - 3);
    }
}

void CSimpleSliderMediaLibraryPlayer::SetPos(std::int64_t pos)
{
    setPosition(pos);
}

void CSimpleSliderMediaLibraryPlayer::StartHideTimer()
{
    if (m_autoHide)
        SetTimer(simpleSlider::kHideTimer, 10);
}

void CSimpleSliderMediaLibraryPlayer::SetMouseOverPictures(bool over)
{
    m_mouseOverPictures = over;
    if (!over && isVisible() && !m_mouseOver)
        StartHideTimer();
}

void CSimpleSliderMediaLibraryPlayer::Notify(std::uint16_t code)
{
    sendScroll(m_owner ? m_owner : GetParent(), true, code);
}

void CSimpleSliderMediaLibraryPlayer::OnLeave()
{
    m_mouseOver = false;
    update();
    if (m_autoHide)
        hide();
}

bool CSimpleSliderMediaLibraryPlayer::event(QEvent *e)
{
    if (e->type() == QEvent::ToolTip && m_tooltip) {
        QToolTip::showText(static_cast<QHelpEvent *>(e)->globalPos(), m_tooltip(), this);
        return true;
    }
    if (e->type() == QEvent::Enter) {
        // Shown under a still mouse, the slider gets an enter but no move: it keeps it shown too.
        m_mouseOver = true;
        KillTimer(simpleSlider::kHideTimer);
    } else if (e->type() == QEvent::Hide) {
        // A hidden slider has no mouse over it, and may get no leave to say so; the pictures it was
        // shown on count again only when the next move over them shows it.
        m_mouseOver = false;
        m_mouseOverPictures = false;
    }
    return CSliderBase::event(e);
}

LRESULT CSimpleSliderMediaLibraryPlayer::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_TIMER && wParam == simpleSlider::kHideTimer) {
        KillTimer(simpleSlider::kHideTimer);
        // Shown by a move over the pictures, it stays while the mouse is there or over the slider;
        // the mouse leaving the pictures starts the timer again, leaving the slider hides it.
        if (!m_mouseOver && !m_mouseOverPictures)
            hide();
        return 0;
    }
    if (message == WM_MOUSEMOVE) {
        m_mouseOver = true;
        KillTimer(simpleSlider::kHideTimer);
    }
    return CSliderBase::WindowProc(message, wParam, lParam);
}

} // namespace controls
