// The AVI header parse and the look behind the RIFF chunk, over arbitrary file contents.
#include "media/CMp4BoxReader.h"
#include "media/DSException.h"

#include "../TestBytes.h"
#include "QuietQt.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    HRESULT hr = S_OK;
    CMp4BoxReader parsed(clipwright::test::bufferDevice(data, size), hr);
    AviStreamHeaderChunk record;
    (void)parsed.GetVideoStreamHeader(&record, 0);

    CMp4BoxReader behind(clipwright::test::bufferDevice(data, size));
    try {
        std::uint32_t fourCC = 0, chunkSize = 0, type = 0;
        behind.ReadChunkHeader(fourCC, chunkSize, type);
        behind.SkipChunk(chunkSize);
        behind.ReadChunkHeader(fourCC, chunkSize, type);
    } catch (const DShowUtils::DSException &) {
    }
    return 0;
}
