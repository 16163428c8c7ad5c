/*
 * Creates the slider's widget through a class factory and forwards events and menu requests
 * between the control and its owner. The widget pointer clears itself when the window is
 * destroyed, and the raw control pointer is used only while it is set.
 */
#include "CKVNSliderCtrlWrap.h"

#include "SliderComponent.h"

#include "core/ComponentModule.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowHandle.h"

#include <QRect>

namespace {

constexpr std::uint32_t kVisibleStyle = 0x10000000; // WS_VISIBLE

} // namespace

CKVNSliderCtrlWrap::~CKVNSliderCtrlWrap()
{
    // The widget may outlive this wrapper, so the control must let go of the event receiver first.
    if (m_control && m_widget)
        m_control->SetEvents(nullptr);
}

bool CKVNSliderCtrlWrap::CreateControl(const CLSID &classId, IClassFactory *factory, const QString &windowName,
                                       std::uint32_t style, const QRect &rect, QWidget *parent,
                                       std::uint32_t controlId)
{
    // One wrapper makes one control at a time; a second call is refused while the first widget
    // lives.
    if (!factory || classId != CLSID_KVNSlider || m_widget)
        return false;
    platform::ComPtr<slider::ISliderComponent> component;
    if (FAILED(factory->CreateInstance(nullptr, slider::IID_ISliderComponent, component.putVoid())) ||
        !component)
        return false;
    QWidget *widget = nullptr;
    ISliderControl *control = component->CreateControlWidget(parent, this, &widget);
    if (!control || !widget)
        return false;
    m_component = component;
    m_control = control;
    m_widget = widget;
    widget->setGeometry(rect);
    widget->setWindowTitle(windowName);
    platform::ui::Window::SetControlIdOf(widget, static_cast<int>(controlId));
    // Hands over a receiver that was set before the control existed, ahead of showing the widget.
    control->SetEvents(m_events);
    widget->setVisible((style & kVisibleStyle) != 0);
    return true;
}

ISliderControl *CKVNSliderCtrlWrap::operator->() const
{
    return Control();
}

void CKVNSliderCtrlWrap::SetEvents(ISliderEvents *events)
{
    m_events = events;
    if (ISliderControl *control = Control())
        control->SetEvents(events);
}

std::uint32_t CKVNSliderCtrlWrap::TrackMenu(platform::ui::Menu &menu, QPoint screenPoint)
{
    return platform::ui::TrackPopupMenu(menu, screenPoint, platform::ui::WindowHandle::of(m_widget.data()), true);
}
