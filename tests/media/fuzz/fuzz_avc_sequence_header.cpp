// Sequence header parse, frame duration, NAL unit walk and bit reader over arbitrary bytes.
#include "media/AvcSequenceHeader.h"
#include "platform/base/BitstreamReader.h"
#include "media/NALUnit.h"

#include <cstdlib>
#include "QuietQt.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks the length-prefix size (0 to 5, where 5 is not a valid size).
    const int prefix = data[0] % 6;
    ++data;
    --size;

    AvcSequenceParameterSet sps;
    (void)ParseAvcSequenceHeader(data, size, &sps, prefix);
    std::int64_t duration = 0;
    if (SUCCEEDED(GetAvcFrameDuration(data, size, &duration)) && duration < 0)
        std::abort();

    AvcNalScanState state;
    state.buffer = data;
    state.size = size;
    std::size_t last = 0;
    bool first = true;
    while (FindAvcNalUnit(state, prefix, true)) {
        if ((!first && state.position <= last) || state.payloadOffset + state.payloadSize > size)
            std::abort();
        first = false;
        last = state.position;
    }

    SPL::BitstreamReader reader;
    reader.Init(data, size);
    for (int i = 0; reader.HasMoreData() && i < 256; ++i) {
        (void)reader.ReadUE();
        (void)reader.ReadSE();
        (void)reader.ReadBits(i % 34);
    }
    return 0;
}
