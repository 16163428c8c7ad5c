// The ASF header check and header-object walk over arbitrary file contents.
#include "media/CAsfHeaderReader.h"

#include "../TestBytes.h"
#include "QuietQt.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    HRESULT hr = S_OK;
    CAsfHeaderReader reader(clipwright::test::bufferDevice(data, size), hr);
    bool isAsf = false;
    (void)reader.IsAsf(isAsf);
    std::uint32_t objectSize = 0;
    (void)reader.FindHeaderObject(CAsfHeaderReader::kFilePropertiesObjectId, objectSize);
    return 0;
}
