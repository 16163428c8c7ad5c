/*
 * Keeps one process-wide map from template id to builder function; the builder runs anew on each
 * Find, so every caller gets a fresh template of its own.
 */
#include "platform/ui/DialogTemplate.h"

#include <map>
#include <utility>

namespace platform::ui {

namespace {
std::map<int, DialogTemplates::Builder> &builders()
{
    // Built on first use, so a registration made during static initialisation works in whatever
    // order the files start.
    static std::map<int, DialogTemplates::Builder> b;
    return b;
}
} // namespace

void DialogTemplates::Register(int templateId, Builder builder)
{
    builders()[templateId] = std::move(builder);
}

void DialogTemplates::RegisterPopup(int templateId, QSize size)
{
    Register(templateId, [size] {
        DialogTemplate t;
        t.size = size;
        t.popup = true;
        return t;
    });
}

std::optional<DialogTemplate> DialogTemplates::Find(int templateId)
{
    const auto it = builders().find(templateId);
    // A registered but empty std::function counts as missing, here and in Has.
    if (it == builders().end() || !it->second)
        return std::nullopt;
    return it->second();
}

bool DialogTemplates::Has(int templateId)
{
    const auto it = builders().find(templateId);
    return it != builders().end() && it->second;
}

} // namespace platform::ui
