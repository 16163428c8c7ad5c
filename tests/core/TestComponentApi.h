#pragma once

#include "platform/base/Unknown.h"

// The interface of the test component module: which build of the module served the object.
inline const IID IID_ITestComponent = platform::Guid::fromString("{6C1D0E22-5B7A-4F55-9E3B-2D3C4B5A6F70}");
// A class id outside the built-in module table, served only from a registered or given path.
inline const CLSID CLSID_TestComponent = platform::Guid::fromString("{5E0C2F3A-1B2C-4D5E-8F90-A1B2C3D4E5F6}");

class ITestComponent : public platform::IUnknown
{
public:
    virtual int ModuleTag() = 0;
};
