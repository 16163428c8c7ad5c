#pragma once

#include <QString>

#include <cstdint>

class IEditingView;

namespace platform::ui {
class Window;
}

// Helpers shared by the undo action classes. GUI thread.
namespace undo {

// The localised name for the key, with the program's string-table entry as the default.
QString nameFromStringTable(const char *key, std::uint32_t stringId);
// The localised name for the key with an English default.
QString nameWithDefault(const char *key, const char *defaultText);
// The editing view behind a window pointer; null for any other window or none.
IEditingView *editingViewOf(platform::ui::Window *window);

} // namespace undo
