// The ASF header check and header-object walk over arbitrary file contents.
#include "media/CAsfHeaderReader.h"

#include <QBuffer>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    buffer->open(QIODevice::ReadOnly);
    HRESULT hr = S_OK;
    CAsfHeaderReader reader(std::move(buffer), hr);
    bool isAsf = false;
    (void)reader.IsAsf(isAsf);
    std::uint32_t objectSize = 0;
    (void)reader.FindHeaderObject(CAsfHeaderReader::kFilePropertiesObjectId, objectSize);
    return 0;
}
