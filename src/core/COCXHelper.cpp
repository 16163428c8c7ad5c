/*
 * Makes a control from a module file: Init leaves the path and class id in file-level variables,
 * and Create loads that module, takes a class factory from it and hands it to the control window.
 */
#include "core/COCXHelper.h"

#include "core/CComponentControlWindow.h"
#include "core/ComponentModule.h"
#include "core/Globals.h"

#include <QRect>

namespace {

// The values the next Create reads; set by Init.
QString g_modulePath;
CLSID g_classId;

} // namespace

void COCXHelper::Init(const QString &modulePath, const CLSID &classId)
{
    g_modulePath = modulePath;
    g_classId = classId;
}

bool COCXHelper::Create(CComponentControlWindow &controlWindow, const QString &windowName, std::uint32_t style,
                        const QRect &rect, QWidget *parent, std::uint32_t controlId)
{
    ComponentModule module;
    platform::ComPtr<IClassFactory> factory;
    // A failed load leaves the factory null, yet CreateControl still runs, and its result alone
    // decides.
    if (SUCCEEDED(module.Load(g_modulePath)))
        (void)module.GetClassFactory(g_classId, factory.put());
    module.FreeUnused();
    const bool created =
        controlWindow.CreateControl(g_classId, factory.get(), windowName, style, rect, parent, controlId);
    if (!created)
        g_Logger << u"COCXHelper::Create pOCXObject->CreateControl FAILED" << u"\r\n";
    return created;
}
