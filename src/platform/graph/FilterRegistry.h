#pragma once

#include "Interfaces.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace platform::graph {

// One registered filter: what intelligent connect, the name lookups and creation by class id need.
struct FilterRegistration
{
    CLSID clsid;
    QString name; // the "FriendlyName"
    std::uint32_t merit = MERIT_DO_NOT_USE;
    std::vector<CLSID> categories{CLSID_LegacyAmFilterCategory};
    // Input types the filter takes (major, sub; GUID_NULL matches any). Filters without any are
    // never chosen by intelligent connect.
    std::vector<std::pair<GUID, GUID>> inputTypes;
    // File extensions (lower case, without dot) the filter opens as a source through
    // RenderFile/AddSourceFilter; "*" makes it the default file source.
    QStringList sourceExtensions;
    // In-process creation; empty for filters of a component module.
    std::function<HRESULT(IBaseFilter **)> create;
    // The component module that holds the filter, created through the module loader.
    QString modulePath;
};

// The filters the graph can create, keyed by class id and by friendly name. One per process;
// any thread.
class FilterRegistry
{
public:
    // The first use also reads the filters registered in the machine hive (loadRegisteredFilters).
    static FilterRegistry &instance();

    // Adds the filters of component modules that the build registered under
    // HKEY_CLASSES_ROOT\CLSID\{category}\Instance\{clsid}: "FriendlyName", "CLSID", "Merit" (DWORD),
    // "InputTypes" ("{major}/{sub}" pairs separated by ","), "SourceExtensions" ("mkv,webm") and
    // "Module" (a path, relative paths from the program's folder). A filter listed in several
    // categories is one registration. Returns how many rows were read.
    int loadRegisteredFilters();

    // Creates a filter of a component module: (module path, class id, out filter).
    using ModuleLoader = std::function<HRESULT(const QString &, const CLSID &, IBaseFilter **)>;
    void setModuleLoader(ModuleLoader loader);

    // Replaces an earlier registration of the same class id.
    void add(FilterRegistration registration);
    void remove(const CLSID &clsid);

    bool find(const CLSID &clsid, FilterRegistration *out) const;
    // Friendly names compare without regard to case; the first registered match wins.
    bool findByName(const QString &friendlyName, FilterRegistration *out) const;
    // Registration order.
    std::vector<FilterRegistration> inCategory(const CLSID &category) const;
    std::vector<FilterRegistration> all() const;
    // Candidates for an output offering `types`: merit above MERIT_DO_NOT_USE, highest first,
    // registration order among equals.
    std::vector<FilterRegistration> candidatesFor(const std::vector<MediaType> &types) const;
    // The source for a file: the one that claims its extension, else the default file source.
    bool sourceFor(const QString &path, FilterRegistration *out) const;

    HRESULT create(const FilterRegistration &registration, IBaseFilter **filter) const;
    HRESULT create(const CLSID &clsid, IBaseFilter **filter) const;

private:
    mutable std::mutex m_mutex;
    std::vector<FilterRegistration> m_entries;
    ModuleLoader m_loader;
};

// Registers in-process for the life of the object (tests, built-in filters).
class ScopedFilterRegistration
{
public:
    explicit ScopedFilterRegistration(FilterRegistration registration);
    ~ScopedFilterRegistration();
    ScopedFilterRegistration(const ScopedFilterRegistration &) = delete;
    ScopedFilterRegistration &operator=(const ScopedFilterRegistration &) = delete;

private:
    CLSID m_clsid;
};

template <class Filter, class... Args>
std::function<HRESULT(IBaseFilter **)> inProcessFactory(Args... args)
{
    return [=](IBaseFilter **out) {
        *out = new Filter(args...);
        return S_OK;
    };
}

// CoCreateInstance's role for the graph's classes: the filter graph, the system clock and every
// registered filter. REGDB_E_CLASSNOTREG for an unknown class id.
HRESULT createInstance(const CLSID &clsid, const IID &iid, void **object);

// A moniker naming a registration: display name "@device:sw:{category}\{clsid}", property bag
// with "FriendlyName" and "CLSID" (braced text), BindToObject creates the filter.
ComPtr<IMoniker> makeFilterMoniker(const FilterRegistration &registration, const CLSID &category);
// The system device enumerator's role: monikers of a category's filters in registration order.
std::vector<ComPtr<IMoniker>> enumerateCategory(const CLSID &category);
// The filter mapper's role: monikers of every registered filter of any merit.
std::vector<ComPtr<IMoniker>> enumerateAllFilters();

} // namespace platform::graph
