#pragma once

#include "platform/base/Guid.h"
#include "platform/base/HResult.h"

#include <QString>

#include <cstdint>

class CComponentControlWindow;
class QWidget;

// Creating components by class id from their module files beside the program, without any
// registration: the built-in module table first, then a module path registered for the
// application under HKEY_CLASSES_ROOT\CLSID\{application id}\Components\{class id} ("Path") or
// given by the caller, and only then the program's own in-process factories. Modules are loaded
// by full path only, never through a library search path, and stay loaded for the rest of the
// run. Any thread; no lock is taken and nothing is logged.

// The application's id, owner of the Components key.
extern const GUID g_ApplicationId;

struct ComponentRequest
{
    ComponentRequest(const GUID &applicationId, const CLSID &classId, const IID &interfaceId);
    // A request with a module path carries the all-zero application id.
    static ComponentRequest WithModulePath(const QString &modulePath, const CLSID &classId, const IID &interfaceId);

    QString modulePath;
    GUID applicationId;
    CLSID classId;
    IID interfaceId;
};

struct ComponentLoadResult
{
    explicit ComponentLoadResult(void **slot) : interfaceSlot(slot) {}

    QString version;     // after ordinary creation only
    QString productName; // after ordinary creation only
    QString modulePath;  // the module that served the component (program folder or ordinary creation)
    void **interfaceSlot;
};

// The module file of a class id in the built-in table; empty when the class id is not listed. The
// maker's own modules end in ".so"; other vendors' modules keep their names.
QString FindComponentModuleName(const CLSID &classId);
// The program's folder with a trailing "/"; components beside the program are found there.
QString GetComponentFolder();

[[nodiscard]] HRESULT CreateComponentInstance(const ComponentRequest &request, ComponentLoadResult &result);

// Lets the graph layer create the filters registered with a module path (the machine hive's filter
// rows) through this loader: the module is loaded by its full path, a relative path from the
// program's folder. Idempotent; any thread.
void InstallFilterModuleLoader();

// "CLSID\{application id}\Components" when that key exists under HKEY_CLASSES_ROOT; empty when it
// does not or when skip is true.
QString GetComponentsKey(const GUID &applicationId, bool skip);
// The "Path" value of key\{class id} under HKEY_CLASSES_ROOT; empty unless the key contains
// "Components", or when the value is missing or 260 characters or longer.
QString GetComponentPathFromKey(const QString &key, const CLSID &classId);
[[nodiscard]] HRESULT CreateFromComponentsKey(const GUID &applicationId, const CLSID &classId, const IID &iid,
                                              void **slot);
// A relative module path is taken from the program's folder.
[[nodiscard]] HRESULT CreateFromModulePath(const QString &modulePath, const CLSID &classId, const IID &iid,
                                           void **slot);

// The registered in-process server of a class id (default value of HKEY_CLASSES_ROOT\CLSID\{class
// id}\InprocServer32): ERROR_SUCCESS with the path, else the registry's error code.
std::uint32_t ReadInprocServerPath(const CLSID &classId, QString *path);
QString GetComServerPath(const CLSID &classId);
// Every module of ours is built with the program, so a module file that exists answers the
// program's product name; its version is the one stamped into the file (GetModuleFileVersion).
QString GetModuleProductName(const QString &modulePath);
QString GetComponentFileVersion(const CLSID &classId);

// Creates an ActiveX-style control from the module of its class id as a child of parent; a second
// attempt takes the module path registered under the Components key when the request names the
// application. A control that could not be made is a failure. User-interface thread.
[[nodiscard]] HRESULT CreateComponentControl(const ComponentRequest &request, CComponentControlWindow &controlWindow,
                                             std::uint32_t controlId, QWidget *parent, std::uint32_t style);
[[nodiscard]] HRESULT CreateControlFromModule(const QString &moduleName, const CLSID &classId,
                                              CComponentControlWindow &controlWindow, std::uint32_t controlId,
                                              QWidget *parent, std::uint32_t style);
