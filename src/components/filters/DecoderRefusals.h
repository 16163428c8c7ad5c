#pragma once

#include <QStringList>

namespace filters {

// Codecs a caller has the timeline's readers take as having no decoder, by the names FFmpeg gives
// them; none in the program.
struct DecoderRefusals
{
    QStringList codecs;
};

} // namespace filters
