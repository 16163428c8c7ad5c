// The MPEG audio frame scan as the probe runs it: frame after frame until none is found.
#include "media/CParseFrame.h"

#include <cstdlib>
#include "QuietQt.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size > (1u << 20))
        return 0;
    const auto length = static_cast<std::int32_t>(size);
    CParseFrame parser;
    MpaFrameInfo reference;
    reference.sampleRate = size > 0 && (data[0] & 1) ? 44100 : 0;
    std::int32_t offset = 0;
    while (offset < length - 1) {
        MpaFrameInfo frame;
        parser.FindFrame(frame, data, length, offset, reference);
        if (frame.offset < 0)
            break;
        if (frame.offset < offset || frame.frameLength <= 0)
            std::abort();
        offset = frame.offset + frame.frameLength;
    }
    return 0;
}
