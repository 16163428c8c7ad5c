#pragma once

#include "SliderApi.h"
#include "SliderHost.h"

#include "platform/base/Unknown.h"

class QWidget;

namespace slider {

inline const IID IID_ISliderComponent = platform::Guid::fromString("{5C2E8F61-3B0A-4D5E-9A7C-1F4B6D8E2A90}");

// The object the control's module makes: it creates the control's window. GUI thread.
class ISliderComponent : public platform::IUnknown
{
public:
    // Makes the control's widget as a child of parent (which owns it) and answers its calls, or
    // null when it cannot. host shows the control's menus and must outlive the widget.
    virtual ISliderControl *CreateControlWidget(QWidget *parent, ISliderHost *host, QWidget **widget) = 0;
};

// The module's entry point, also called directly where the module's code is linked in.
HRESULT CreateSliderComponent(const CLSID *clsid, const IID *iid, void **object);

} // namespace slider
