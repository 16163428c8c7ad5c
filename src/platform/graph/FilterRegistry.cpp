/*
 * Keeps a process-wide table of filter registrations, one per class id, and turns its entries into
 * filter objects or monikers. The first use of the instance fills the table from the Instance
 * subkeys of the categories under HKEY_CLASSES_ROOT\CLSID; code can add, replace or remove entries
 * afterwards. Lookups copy entries out under the mutex, so callers hold no pointers into the
 * table. Creating a filter uses the entry's own create function if it has one, else the module
 * loader, which must have been set by then. Monikers carry their own copy of an entry and come
 * back to the registry only to create the filter.
 */
#include "FilterRegistry.h"


#include "platform/registry/Registry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <set>

namespace platform::graph {

FilterRegistry &FilterRegistry::instance()
{
    // The static's initializer runs once even with concurrent first callers. The object is never
    // deleted, so a ScopedFilterRegistration destroyed during program exit can still reach it.
    // Nothing called from loadRegisteredFilters may call instance(), since the static is still
    // being initialized then.
    static FilterRegistry *registry = [] {
        auto *r = new FilterRegistry;
        r->loadRegisteredFilters();
        return r;
    }();
    return *registry;
}

namespace {

namespace reg = platform::registry;

// Asks for type and size first, then reads into a buffer of that size. A missing value, a type
// other than REG_SZ or more than 65536 bytes gives an empty string, which callers treat like an
// absent value.
QString readText(reg::HKEY key, const QString &name)
{
    std::uint32_t type = 0, size = 0;
    if (reg::queryValue(key, name, &type, nullptr, &size) != ERROR_SUCCESS || type != reg::REG_SZ || size > 65536)
        return {};
    // The size is in bytes; the extra unit leaves room for an odd count: 7 bytes give 7 / 2 + 1 =
    // 4 units, or 8 bytes.
    std::vector<char16_t> buffer(size / 2 + 1);
    if (reg::queryValue(key, name, &type, buffer.data(), &size) != ERROR_SUCCESS)
        return {};
    QString text = QString::fromUtf16(buffer.data(), static_cast<qsizetype>(size / 2));
    // Stored text may include its terminator in the size: "AB" stored as 6 bytes arrives as 3
    // units, and the trailing null would break comparisons and parsing.
    while (text.endsWith(QChar(0)))
        text.chop(1);
    return text;
}

std::uint32_t readDword(reg::HKEY key, const QString &name, std::uint32_t fallback)
{
    std::uint32_t type = 0, value = 0, size = sizeof value;
    if (reg::queryValue(key, name, &type, &value, &size) != ERROR_SUCCESS || type != reg::REG_DWORD)
        return fallback;
    return value;
}

// Reads one Instance row; false when its class id is missing or malformed.
bool readRow(reg::HKEY key, const QString &keyName, FilterRegistration &out)
{
    // The key name stands in only when the CLSID value reads as empty. A CLSID value that is
    // present but malformed rejects the row.
    const auto clsid = Guid::parse(
        readText(key, QStringLiteral("CLSID")).isEmpty() ? keyName : readText(key, QStringLiteral("CLSID")));
    if (!clsid)
        return false;
    out.clsid = *clsid;
    out.name = readText(key, QStringLiteral("FriendlyName"));
    // A row without a merit is left out of candidatesFor, but can still be found by class id, name
    // or category.
    out.merit = readDword(key, QStringLiteral("Merit"), MERIT_DO_NOT_USE);
    // Expects "major/sub" pairs separated by commas. A pair with a half that does not parse is
    // dropped and the rest are kept.
    for (const QString &pair : readText(key, QStringLiteral("InputTypes")).split(u',', Qt::SkipEmptyParts)) {
        const QStringList parts = pair.split(u'/');
        const auto major = Guid::parse(parts.value(0));
        const auto sub = Guid::parse(parts.value(1));
        if (major && sub)
            out.inputTypes.emplace_back(*major, *sub);
    }
    // Lower-cased because sourceFor lower-cases the path's extension and then compares exactly.
    out.sourceExtensions = readText(key, QStringLiteral("SourceExtensions")).toLower().split(u',', Qt::SkipEmptyParts);
    // A relative module path is taken from the application's directory rather than the working
    // directory. This needs a QCoreApplication; if none exists when the row is read, the path
    // stays relative.
    QString module = readText(key, QStringLiteral("Module"));
    if (!module.isEmpty() && QFileInfo(module).isRelative() && QCoreApplication::instance())
        module = QDir(QCoreApplication::applicationDirPath()).filePath(module);
    out.modulePath = module;
    return true;
}

} // namespace

// Returns the number of rows accepted, not of distinct filters: one class listed under two
// categories counts as 2 but yields one entry holding both categories.
int FilterRegistry::loadRegisteredFilters()
{
    reg::HKEY classes = reg::kNullKey;
    if (reg::openKey(reg::HKEY_CLASSES_ROOT, QStringLiteral("CLSID"), &classes) != ERROR_SUCCESS)
        return 0;
    int rows = 0;
    std::set<CLSID> loaded;
    QString categoryName;
    for (std::uint32_t i = 0; reg::enumKey(classes, i, &categoryName) == ERROR_SUCCESS; ++i) {
        const auto category = Guid::parse(categoryName);
        reg::HKEY instances = reg::kNullKey;
        // The Instance key is opened only if the name parsed as a class id, so skipping here
        // leaves no handle to close.
        if (!category ||
            reg::openKey(classes, categoryName + QStringLiteral("\\Instance"), &instances) != ERROR_SUCCESS)
            continue;
        QString instanceName;
        for (std::uint32_t j = 0; reg::enumKey(instances, j, &instanceName) == ERROR_SUCCESS; ++j) {
            reg::HKEY row = reg::kNullKey;
            if (reg::openKey(instances, instanceName, &row) != ERROR_SUCCESS)
                continue;
            FilterRegistration r;
            if (readRow(row, instanceName, r)) {
                ++rows;
                FilterRegistration known;
                // Only classes met during this call are merged. The first row of a class replaces
                // an entry already in the table, so loading again does not pile up duplicate
                // categories; later rows contribute just their category, and their name, merit and
                // types are ignored.
                if (loaded.count(r.clsid) && find(r.clsid, &known)) {
                    known.categories.push_back(*category);
                    add(std::move(known));
                } else {
                    r.categories = {*category};
                    loaded.insert(r.clsid);
                    add(std::move(r));
                }
            }
            reg::closeKey(row);
        }
        reg::closeKey(instances);
    }
    reg::closeKey(classes);
    return rows;
}

void FilterRegistry::setModuleLoader(ModuleLoader loader)
{
    std::lock_guard lock(m_mutex);
    m_loader = std::move(loader);
}

// An entry with the same class id is replaced in place and keeps its position, which matters
// because table order decides ties in candidatesFor, findByName and sourceFor.
void FilterRegistry::add(FilterRegistration registration)
{
    std::lock_guard lock(m_mutex);
    auto it = std::find_if(m_entries.begin(), m_entries.end(),
                           [&](const FilterRegistration &r) { return r.clsid == registration.clsid; });
    if (it != m_entries.end())
        *it = std::move(registration);
    else
        m_entries.push_back(std::move(registration));
}

void FilterRegistry::remove(const CLSID &clsid)
{
    std::lock_guard lock(m_mutex);
    std::erase_if(m_entries, [&](const FilterRegistration &r) { return r.clsid == clsid; });
}

// Pass null for out to test only whether the class is registered.
bool FilterRegistry::find(const CLSID &clsid, FilterRegistration *out) const
{
    std::lock_guard lock(m_mutex);
    for (const FilterRegistration &r : m_entries) {
        if (r.clsid == clsid) {
            if (out)
                *out = r;
            return true;
        }
    }
    return false;
}

bool FilterRegistry::findByName(const QString &friendlyName, FilterRegistration *out) const
{
    std::lock_guard lock(m_mutex);
    for (const FilterRegistration &r : m_entries) {
        if (r.name.compare(friendlyName, Qt::CaseInsensitive) == 0) {
            if (out)
                *out = r;
            return true;
        }
    }
    return false;
}

std::vector<FilterRegistration> FilterRegistry::inCategory(const CLSID &category) const
{
    std::lock_guard lock(m_mutex);
    std::vector<FilterRegistration> out;
    for (const FilterRegistration &r : m_entries) {
        if (std::find(r.categories.begin(), r.categories.end(), category) != r.categories.end())
            out.push_back(r);
    }
    return out;
}

std::vector<FilterRegistration> FilterRegistry::all() const
{
    std::lock_guard lock(m_mutex);
    return m_entries;
}

// A null id in a filter's pattern matches anything, so a pattern with a major type and a null
// subtype takes all subtypes of that major type. A null id in the offered types is no wildcard. No
// offered types means no candidates.
std::vector<FilterRegistration> FilterRegistry::candidatesFor(const std::vector<MediaType> &types) const
{
    std::lock_guard lock(m_mutex);
    std::vector<FilterRegistration> out;
    for (const FilterRegistration &r : m_entries) {
        if (r.merit <= MERIT_DO_NOT_USE)
            continue;
        const bool takes = std::any_of(r.inputTypes.begin(), r.inputTypes.end(), [&](const auto &pattern) {
            return std::any_of(types.begin(), types.end(), [&](const MediaType &t) {
                return (pattern.first.isNull() || pattern.first == t.majortype) &&
                       (pattern.second.isNull() || pattern.second == t.subtype);
            });
        });
        if (takes)
            out.push_back(r);
    }
    // Highest merit first; the stable sort keeps filters of equal merit in table order.
    std::stable_sort(out.begin(), out.end(),
                     [](const FilterRegistration &a, const FilterRegistration &b) { return a.merit > b.merit; });
    return out;
}

// A filter naming the extension wins over one registered for "*", even if the "*" entry comes
// earlier. A path without an extension can match only "*". Unlike in find, out must not be null.
bool FilterRegistry::sourceFor(const QString &path, FilterRegistration *out) const
{
    const QString extension = QFileInfo(path).suffix().toLower();
    std::lock_guard lock(m_mutex);
    const FilterRegistration *fallback = nullptr;
    for (const FilterRegistration &r : m_entries) {
        if (!extension.isEmpty() && r.sourceExtensions.contains(extension)) {
            *out = r;
            return true;
        }
        if (!fallback && r.sourceExtensions.contains(QStringLiteral("*")))
            fallback = &r;
    }
    // The fallback points into the table, so it has to be copied while the lock is still held.
    if (fallback)
        *out = *fallback;
    return fallback != nullptr;
}

HRESULT FilterRegistry::create(const FilterRegistration &registration, IBaseFilter **filter) const
{
    if (!filter)
        return E_POINTER;
    *filter = nullptr;
    if (registration.create)
        return registration.create(filter);
    // The loader is copied and called with the mutex released, so a slow module load does not
    // block lookups and the loader may itself use the registry.
    ModuleLoader loader;
    {
        std::lock_guard lock(m_mutex);
        loader = m_loader;
    }
    if (registration.modulePath.isEmpty() || !loader)
        return REGDB_E_CLASSNOTREG;
    return loader(registration.modulePath, registration.clsid, filter);
}

HRESULT FilterRegistry::create(const CLSID &clsid, IBaseFilter **filter) const
{
    FilterRegistration registration;
    if (!find(clsid, &registration))
        return REGDB_E_CLASSNOTREG;
    return create(registration, filter);
}

// The class id is copied in the initializer list, before the body moves the registration away.
ScopedFilterRegistration::ScopedFilterRegistration(FilterRegistration registration) : m_clsid(registration.clsid)
{
    FilterRegistry::instance().add(std::move(registration));
}

// Removes whatever entry has this class id now; one that the constructor replaced does not come
// back.
ScopedFilterRegistration::~ScopedFilterRegistration()
{
    FilterRegistry::instance().remove(m_clsid);
}

namespace {

class PropertyBag final : public RefCounted<IPropertyBag>
{
public:
    explicit PropertyBag(const FilterRegistration &r) : m_name(r.name), m_clsid(r.clsid.toString()) {}
    HRESULT QueryInterface(const IID &iid, void **object) override
    {
        return queryInterfaceTable(this, iid, object, {{IID_IPropertyBag, static_cast<IPropertyBag *>(this)}});
    }
    HRESULT Read(const char16_t *name, Variant *value) override
    {
        if (!name || !value)
            return E_POINTER;
        // Property names are matched case-sensitively, and names other than these two give
        // E_INVALIDARG.
        const QStringView key(name);
        if (key == u"FriendlyName")
            *value = Variant(m_name);
        else if (key == u"CLSID")
            *value = Variant(m_clsid);
        else
            return E_INVALIDARG;
        return S_OK;
    }

private:
    QString m_name;
    QString m_clsid;
};

// Holds a copy of the registration, so it can still create the filter after the entry has been
// replaced or removed.
class FilterMoniker final : public RefCounted<IMoniker>
{
public:
    FilterMoniker(FilterRegistration r, const CLSID &category) : m_registration(std::move(r)), m_category(category) {}
    HRESULT QueryInterface(const IID &iid, void **object) override
    {
        return queryInterfaceTable(this, iid, object, {{IID_IMoniker, static_cast<IMoniker *>(this)}});
    }
    // The category is part of the name, so one filter listed in two categories has two distinct
    // display names.
    HRESULT GetDisplayName(QString *name) override
    {
        if (!name)
            return E_POINTER;
        *name = QStringLiteral("@device:sw:%1\\%2").arg(m_category.toString(), m_registration.clsid.toString());
        return S_OK;
    }
    HRESULT BindToStorage(const IID &iid, void **object) override
    {
        return ComPtr<IPropertyBag>::attach(new PropertyBag(m_registration))->QueryInterface(iid, object);
    }
    HRESULT BindToObject(const IID &iid, void **object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        IBaseFilter *filter = nullptr;
        const HRESULT hr = FilterRegistry::instance().create(m_registration, &filter);
        if (FAILED(hr))
            return hr;
        // Takes over the reference from create, so that only the one QueryInterface hands out
        // remains; if the interface is not supported, the filter is released here.
        const ComPtr<IBaseFilter> held = ComPtr<IBaseFilter>::attach(filter);
        return held->QueryInterface(iid, object);
    }

private:
    FilterRegistration m_registration;
    CLSID m_category;
};

} // namespace

ComPtr<IMoniker> makeFilterMoniker(const FilterRegistration &registration, const CLSID &category)
{
    return ComPtr<IMoniker>::attach(new FilterMoniker(registration, category));
}

std::vector<ComPtr<IMoniker>> enumerateCategory(const CLSID &category)
{
    std::vector<ComPtr<IMoniker>> out;
    for (const FilterRegistration &r : FilterRegistry::instance().inCategory(category))
        out.push_back(makeFilterMoniker(r, category));
    return out;
}

// Gives one moniker per filter, even for a filter in several categories: its first category is
// used, or the legacy one if it has none.
std::vector<ComPtr<IMoniker>> enumerateAllFilters()
{
    std::vector<ComPtr<IMoniker>> out;
    for (const FilterRegistration &r : FilterRegistry::instance().all())
        out.push_back(makeFilterMoniker(r, r.categories.empty() ? CLSID_LegacyAmFilterCategory : r.categories.front()));
    return out;
}

} // namespace platform::graph
