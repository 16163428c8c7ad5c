#pragma once

#include <QString>

namespace platform::ui {

// Unicode text on the system clipboard. GUI thread.
bool SetClipboardText(const QString &text);
QString GetClipboardText();
bool IsClipboardTextAvailable();

} // namespace platform::ui
