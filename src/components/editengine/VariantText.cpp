/*
 * Turns a variant's value into a QString, choosing by its stored type and copying raw bytes only
 * as far as their terminator.
 */
#include "components/editengine/VariantText.h"

#include <algorithm>
#include <cstddef>

using platform::ByteRef;
using platform::Variant;

namespace editengine {

bool readVariantText(const Variant &value, QString &text)
{
    switch (value.type()) {
    case Variant::Type::Empty:
        text.clear();
        return true;
    case Variant::Type::Text:
        text = value.toText();
        return true;
    case Variant::Type::Bytes: {
        const ByteRef block = value.toBytes();
        if (!block.data) {
            text.clear();
            return true;
        }
        const auto *units = static_cast<const char16_t *>(block.data);
        // Halving drops an odd trailing byte: 7 bytes give 3 units. The search is bounded by n, so
        // a block without a NUL is taken whole.
        std::size_t n = block.size / sizeof(char16_t);
        const char16_t *end = std::find(units, units + n, u'\0');
        text = QString::fromUtf16(units, end - units);
        return true;
    }
    default:
        // The caller's text keeps its old content here.
        return false;
    }
}

} // namespace editengine
