#pragma once

#include "platform/base/Variant.h"

#include <QString>

namespace editengine {

// The text of an option's value, as the engine and its companion components read it: Empty as "",
// Text, or a ByteRef of UTF-16 code units up to a NUL; false for any other type. Any thread.
bool readVariantText(const platform::Variant &value, QString &text);

} // namespace editengine
