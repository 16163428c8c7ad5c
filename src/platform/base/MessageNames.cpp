/*
 * Gives each distinct message name a lasting id; one lock covers both lookup and insertion, so
 * threads asking for the same new name get the same id.
 */
#include "platform/base/MessageNames.h"

#include <QHash>

#include <mutex>

namespace platform {

namespace {

constexpr std::uint32_t kFirstId = 0xC000;
constexpr std::uint32_t kLastId = 0xFFFF;

struct Registered
{
    std::mutex mutex;
    QHash<QString, std::uint32_t> ids; // keyed by the case-folded name; guarded by mutex
    std::uint32_t next = kFirstId;     // guarded by mutex
};

} // namespace

std::uint32_t registerMessageName(const QString &name)
{
    static Registered registered;
    if (name.isEmpty())
        return 0;
    std::lock_guard lock(registered.mutex);
    const QString key = name.toCaseFolded();
    const auto it = registered.ids.constFind(key);
    if (it != registered.ids.constEnd())
        return *it;
    // Once 0xFFFF is handed out, next stays at 0x10000: known names still resolve, new ones get 0.
    if (registered.next > kLastId)
        return 0;
    const std::uint32_t id = registered.next++;
    registered.ids.insert(key, id);
    return id;
}

} // namespace platform
