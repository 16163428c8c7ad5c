#pragma once

#include "platform/base/Guid.h"

#include <QString>

namespace platform::graph {
class IFilterGraph;
}

// Where a filter's module lies and which version it carries, and the description of a graph's
// filters for the log: the component loader's paths with the module's version (ModuleFileVersion.h).
// Free functions without state; failure is an empty text. Any thread.

// The module file of a class: the "Path" recorded for it under the components key (a key text as
// GetComponentsKey gives it), else the default value of HKEY_CLASSES_ROOT\CLSID\{class
// id}\InprocServer32; relative paths are taken from the program's folder. Empty when neither exists.
QString GetFilterModulePath(const CLSID &classId, const QString &componentsKey);
QString GetFilterModuleVersion(const CLSID &classId, const QString &componentsKey);
// One line per filter in enumeration order: name, " | ", class id, " | ", module version, " | ",
// module path, CR LF. Empty for a null graph or one whose filters cannot be enumerated.
QString DescribeGraphFilters(platform::graph::IFilterGraph *graph, const QString &componentsKey);
