#pragma once

#include "platform/base/HResult.h"

#include <QString>
#include <QStringView>

#include <cstdint>

// Lines of the player in the diagnostic log. Any thread.
namespace player {

void logLine(QStringView text);
// The text as it stands, line breaks included.
void logText(QStringView text);
// A result as the log writes it: lower-case hexadecimal without prefix.
QString hexResult(HRESULT hr);
// The text followed by the position as a signed decimal.
void logLine(QStringView text, std::int64_t position);
// The text followed by the result in hexadecimal.
void logResult(QStringView text, HRESULT hr);

} // namespace player
