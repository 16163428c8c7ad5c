#pragma once

#include "platform/base/Guid.h"

#include <QString>

#include <cstdint>

class IClassFactory;
class QRect;
class QWidget;

// The role of the class library's control wrapper: makes the control a child window from the
// class object (null: the control's ordinary creation, which has no registration to use here).
// User-interface thread.
class CComponentControlWindow
{
public:
    virtual ~CComponentControlWindow() = default;
    virtual bool CreateControl(const CLSID &classId, IClassFactory *factory, const QString &windowName,
                               std::uint32_t style, const QRect &rect, QWidget *parent, std::uint32_t controlId) = 0;
};
