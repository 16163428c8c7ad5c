/*
 * Looks up the localised names of undo steps, with a fallback for each, and finds the editing
 * interface behind a window.
 */
#include "timeline/UndoActionSupport.h"

#include "timeline/IEditingView.h"

#include "core/InterfaceLanguage.h"
#include "core/ResourceStrings.h"
#include "platform/ui/Window.h"

namespace undo {

QString nameFromStringTable(const char *key, std::uint32_t stringId)
{
    return GetLocalizedString(QLatin1String(key), LoadResourceString(stringId));
}

QString nameWithDefault(const char *key, const char *defaultText)
{
    return GetLocalizedString(QLatin1String(key), QLatin1String(defaultText));
}

IEditingView *editingViewOf(platform::ui::Window *window)
{
    // Null when the window is null or does not implement the interface, so callers must test the
    // result.
    return dynamic_cast<IEditingView *>(window);
}

} // namespace undo
