#pragma once

#include "SliderApi.h"
#include "SliderComponent.h"

#include "core/CComponentControlWindow.h"

#include <QPointer>
#include <QWidget>

// The main view's handle on the timeline control: makes the control's window from the module's
// class object and hands the view the control's typed calls (Control() is null before creation and
// once the window is gone). Events reach the view through SetEvents. GUI thread.
class CKVNSliderCtrlWrap : public CComponentControlWindow, public slider::ISliderHost
{
public:
    CKVNSliderCtrlWrap() = default;
    ~CKVNSliderCtrlWrap() override;

    bool CreateControl(const CLSID &classId, IClassFactory *factory, const QString &windowName, std::uint32_t style,
                       const QRect &rect, QWidget *parent, std::uint32_t controlId) override;

    // The control's calls; null before creation or after its window is destroyed.
    ISliderControl *Control() const { return m_widget ? m_control : nullptr; }
    ISliderControl *operator->() const;
    QWidget *GetWidget() const { return m_widget.data(); }
    void SetEvents(ISliderEvents *events);

    // slider::ISliderHost: the program's menu layer.
    std::uint32_t TrackMenu(platform::ui::Menu &menu, QPoint screenPoint) override;

private:
    platform::ComPtr<slider::ISliderComponent> m_component;
    ISliderControl *m_control = nullptr;
    QPointer<QWidget> m_widget;
    ISliderEvents *m_events = nullptr;
};
