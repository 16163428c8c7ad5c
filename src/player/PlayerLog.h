#pragma once

#include "platform/base/HResult.h"

#include <QStringView>

#include <cstdint>

// Lines of the player in the diagnostic log. Any thread.
namespace player {

void logLine(QStringView text);
// The text followed by the position as a signed decimal.
void logLine(QStringView text, std::int64_t position);
// The text followed by the result in hexadecimal.
void logResult(QStringView text, HRESULT hr);

} // namespace player
