/*
 * Finds the module file behind a filter's class id and builds the text that lists a graph's
 * filters. The path comes from the components key first and the class registration second, and
 * both the version lookup and the graph description rely on it.
 */
#include "core/FilterModuleInfo.h"

#include "core/ComponentLoader.h"
#include "core/FileNameUtils.h"
#include "core/ModuleFileVersion.h"

#include "platform/graph/Interfaces.h"

QString GetFilterModulePath(const CLSID &classId, const QString &componentsKey)
{
    QString path = GetComponentPathFromKey(componentsKey, classId);
    // The registration is read only when the key gave no path; clearing on failure keeps a partly
    // filled text from passing as a path.
    if (path.isEmpty() && ReadInprocServerPath(classId, &path) != ERROR_SUCCESS)
        path.clear();
    if (path.isEmpty() || path.startsWith(u'/'))
        return path;
    return GetComponentFolder() + path;
}

QString GetFilterModuleVersion(const CLSID &classId, const QString &componentsKey)
{
    return GetModuleFileVersion(GetFilterModulePath(classId, componentsKey));
}

QString DescribeGraphFilters(platform::graph::IFilterGraph *graph, const QString &componentsKey)
{
    using namespace platform::graph;
    platform::ComPtr<IEnumFilters> filters;
    if (!graph || FAILED(graph->EnumFilters(filters.put())) || !filters)
        return QString();
    QString text;
    platform::ComPtr<IBaseFilter> filter;
    while (filters->Next(1, filter.put(), nullptr) == S_OK && filter) {
        FILTER_INFO info;
        QString name;
        if (SUCCEEDED(filter->QueryFilterInfo(&info))) {
            name = QString::fromUtf16(info.achName);
            // QueryFilterInfo hands out a counted reference to the graph, which would stay alive
            // without this release.
            if (info.pGraph)
                info.pGraph->Release();
        }
        CLSID classId;
        // A filter that will not give its id is still listed, with the null id.
        if (FAILED(filter->GetClassID(&classId)))
            classId = CLSID();
        const QString path = GetFilterModulePath(classId, componentsKey);
        text += name + QStringLiteral(" | ") + GuidToString(classId) + QStringLiteral(" | ") +
                GetModuleFileVersion(path) + QStringLiteral(" | ") + path + QStringLiteral("\r\n");
    }
    return text;
}
