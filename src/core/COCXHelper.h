#pragma once

#include "platform/base/Guid.h"

#include <QString>

#include <cstdint>

class CComponentControlWindow;
class QRect;
class QWidget;

// Creates one control from its module file without registration: the control's class object is
// taken from the module named by Init and handed to the control wrapper, which makes the control
// window. Only one control is made this way at a time. User-interface thread.
class COCXHelper
{
public:
    // Stores the module path and class id for the next Create.
    void Init(const QString &modulePath, const CLSID &classId);
    // True when the wrapper made the control.
    bool Create(CComponentControlWindow &controlWindow, const QString &windowName, std::uint32_t style,
                const QRect &rect, QWidget *parent, std::uint32_t controlId);
};
