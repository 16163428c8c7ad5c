// The MPEG-1/MPEG-2 video sequence header parse over arbitrary bytes.
#include "media/CMpegSeqHdr.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    CMpegSeqHdr header;
    if (header.Parse(std::span<const std::uint8_t>(data, size)) && (header.m_nWidth < 0 || header.m_nHeight < 0))
        std::abort();
    return 0;
}
