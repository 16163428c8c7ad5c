#pragma once

#include "platform/ui/Messages.h"

#include <QImage>

#include <cstdint>

// Owner-draw item states and text alignment flags with their Windows values.
constexpr UINT ODS_SELECTED = 0x0001;
constexpr UINT ODS_DISABLED = 0x0004;
constexpr UINT ODS_FOCUS = 0x0010;
constexpr UINT TA_LEFT = 0;
constexpr UINT TA_TOP = 0;
constexpr UINT TA_RIGHT = 2;
constexpr UINT TA_CENTER = 6;
constexpr UINT TA_BOTTOM = 8;

namespace controls {

// The art of an id for the current skin set, or a null image after writing a log line that names
// the id (a missing id, or art that does not render). GUI thread.
QImage LoadSkinBitmap(int id, const char *who);
// The line LoadSkinBitmap writes for an id without art.
void LogMissingSkinBitmap(int id, const char *who);

} // namespace controls
