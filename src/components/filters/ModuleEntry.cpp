// The entry point of one filter module. The build compiles this file into every module with
// CLIPWRIGHT_MODULE_CLASSES, the braced class ids the module holds separated by ",".
#include "FiltersModule.h"

#include <QString>
#include <QStringList>

#ifndef CLIPWRIGHT_MODULE_CLASSES
#error "CLIPWRIGHT_MODULE_CLASSES names the classes of the module"
#endif

namespace {

bool holds(const CLSID &clsid)
{
    static const QStringList classes =
        QString::fromLatin1(CLIPWRIGHT_MODULE_CLASSES).split(QLatin1Char(','), Qt::SkipEmptyParts);
    return classes.contains(clsid.toString());
}

} // namespace

extern "C" __attribute__((visibility("default"))) HRESULT ClipwrightCreateInstance(const CLSID *clsid, const IID *iid,
                                                                                   void **object)
{
    if (!clsid || !iid || !object)
        return E_POINTER;
    *object = nullptr;
    if (!holds(*clsid))
        return CLASS_E_CLASSNOTAVAILABLE;
    return filters::createFilter(*clsid, *iid, object);
}
