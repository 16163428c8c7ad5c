#pragma once

#include "platform/base/Guid.h"

#include <QString>

class QIODevice;

namespace platform::graph {
class IFilterGraph;
}

// Where a filter's module lies and which version it carries, and the description of a graph's
// filters for the log. A module's version is read from its file without loading it: every module
// the build makes carries one in a section of its own. Free functions without state; failure is an
// empty text. Any thread.

// The module file of a class: the "Path" recorded for it under the components key (a key text as
// GetComponentsKey gives it), else the default value of HKEY_CLASSES_ROOT\CLSID\{class
// id}\InprocServer32; relative paths are taken from the program's folder. Empty when neither exists.
QString GetFilterModulePath(const CLSID &classId, const QString &componentsKey);
// Four decimal numbers joined by "."; empty for an empty path, a file that cannot be read or one
// without a version.
QString GetModuleFileVersion(const QString &modulePath);
// The version an ELF module file open for reading carries (see GetModuleFileVersion); empty when it
// carries none or is not such a file. Reads only the headers and the version section.
QString ReadModuleVersion(QIODevice &file);
QString GetFilterModuleVersion(const CLSID &classId, const QString &componentsKey);
// One line per filter in enumeration order: name, " | ", class id, " | ", module version, " | ",
// module path, CR LF. Empty for a null graph or one whose filters cannot be enumerated.
QString DescribeGraphFilters(platform::graph::IFilterGraph *graph, const QString &componentsKey);
