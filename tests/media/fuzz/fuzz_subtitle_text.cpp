// The subtitle text recognition on its own, over arbitrary file contents.
#include "media/CRenderedTextSubtitle.h"
#include "QuietQt.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    CRenderedTextSubtitle kit;
    (void)kit.Open(data, size);
    return 0;
}
