// A subtitle stream's first sample: the GAB2 chunk and the media type of the file inside.
#include "media/CAviTextSubtitle.h"

#include "platform/graph/MediaType.h"

#include <cstdlib>
#include "QuietQt.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    CAviTextSubtitle subtitle;
    const bool parsed = subtitle.Parse(data, size);
    if (subtitle.file().size() > size)
        std::abort();
    (void)subtitle.GetName();
    if (parsed) {
        platform::graph::MediaType mediaType;
        if (SUCCEEDED(subtitle.GetMediaType(mediaType)) && mediaType.cbFormat > size + 520)
            std::abort();
    }
    return 0;
}
