#pragma once

#include "platform/base/Guid.h"
#include "platform/base/HResult.h"

// A component module's one entry point, exported under kComponentModuleEntryName and found with
// dlsym: makes a new object of the class and answers the interface asked for with one reference the
// caller owns; CLASS_E_CLASSNOTAVAILABLE for a class the module does not hold, E_NOINTERFACE,
// E_OUTOFMEMORY. Never throws.
extern "C" {
using ComponentModuleEntry = HRESULT (*)(const CLSID *clsid, const IID *iid, void **object);
}
inline constexpr char kComponentModuleEntryName[] = "ClipwrightCreateInstance";
