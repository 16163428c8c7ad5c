#pragma once

#include "controls/CSliderBase.h"

#include <QStringList>

#include <functional>

namespace controls {

// A slider over 0..100 whose tooltip shows the position and a percent sign; posts WM_HSCROLL.
class CSimpleSlider : public CSliderBase
{
public:
    explicit CSimpleSlider(QWidget *parent = nullptr) : CSliderBase(parent) { RefreshTooltip(); }
    void SetPos(int pos);
    int GetPos() const { return static_cast<int>(m_pos); }
    int GetPreviousPos() const { return static_cast<int>(m_previousPos); }

protected:
    void Notify(std::uint16_t code) override;
    void RefreshTooltip() override;
};

// A slider that snaps to its ticks, marks each and shows the current tick's text; sends
// WM_HSCROLL. Leaving it ends a drag.
class CFixedTicksSlider : public CSliderBase
{
public:
    explicit CFixedTicksSlider(QWidget *parent = nullptr) : CSliderBase(parent) {}
    void SetTicks(const QStringList &ticks) { m_ticks = ticks; }
    const QStringList &GetTicks() const { return m_ticks; }
    // The tick count for an index outside the ticks (nothing changes), else 0.
    int SetTickIndex(int index);
    int GetTickIndex() const { return m_tickIndex; }
    void SetPosSnapped(std::int64_t pos);
    int GetPos() const { return static_cast<int>(m_pos); }

protected:
    void MoveTo(std::int64_t pos) override { SetPosSnapped(pos); }
    void Notify(std::uint16_t code) override;
    void OnLeave() override;
    void DrawExtras(QPainter &p) override;
    void RefreshTooltip() override;

private:
    double spacing() const;
    QStringList m_ticks;
    int m_tickIndex = 0;
};

// The media library preview's slider: 64-bit position and range, posted to its owner window, no
// mouse capture; with auto-hide it hides itself when the mouse leaves it, or when timer 0 fires
// while the mouse is over neither it nor the pictures it is shown on.
class CSimpleSliderMediaLibraryPlayer : public CSliderBase
{
public:
    explicit CSimpleSliderMediaLibraryPlayer(QWidget *parent = nullptr) : CSliderBase(parent) {}
    void SetRange(std::int64_t range) { m_range = range; update(); }
    std::int64_t GetRange() const { return m_range; }
    void SetPos(std::int64_t pos);
    std::int64_t GetPos() const { return m_pos; }
    void SetAutoHide(bool autoHide) { m_autoHide = autoHide; }
    void StartHideTimer();
    // The owner reports the mouse over the pictures or gone from them; gone, the slider hides at the
    // timer's tick unless the mouse went onto it.
    void SetMouseOverPictures(bool over);
    void SetOwnerWindow(platform::ui::Window *owner) { m_owner = owner; }
    void SetTooltipCallback(std::function<QString()> callback) { m_tooltip = std::move(callback); }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void Notify(std::uint16_t code) override;
    bool CapturesMouse() const override { return false; }
    void OnLeave() override;
    bool event(QEvent *e) override;

private:
    bool m_autoHide = true;
    // Where the mouse is, as the input events last told: over the slider (entered or moved over it,
    // not left since) and over the pictures (as the owner reports). GUI thread.
    bool m_mouseOver = false;
    bool m_mouseOverPictures = false;
    platform::ui::Window *m_owner = nullptr;
    std::function<QString()> m_tooltip;
};

} // namespace controls
