#pragma once

#include "platform/base/Guid.h"
#include "platform/base/HResult.h"

#include <QString>

#include <cstdint>
#include <memory>

class QIODevice;

// The ASF Header Object as it starts the file (30 bytes, little-endian).
struct AsfHeaderObject
{
    platform::Guid objectId;
    std::uint64_t objectSize = 0;
    std::uint32_t headerObjectCount = 0;
    std::uint8_t reserved1 = 0;
    std::uint8_t reserved2 = 0;
};

// Tells whether a file starts with the ASF Header Object and checks the header objects it lists.
// Every size and count comes from the file and is bounded by the header object. One thread at a time.
class CAsfHeaderReader
{
public:
    // hr: S_OK; the open's error; E_FAIL for a file that is not ASF or whose header is malformed.
    CAsfHeaderReader(const QString &path, HRESULT &hr);
    // The same over a device that is already open for reading (the reader takes it).
    CAsfHeaderReader(std::unique_ptr<QIODevice> device, HRESULT &hr);
    ~CAsfHeaderReader();

    [[nodiscard]] HRESULT IsAsf(bool &isAsf);
    // E_POINTER for a null record, E_FAIL for a short read.
    [[nodiscard]] HRESULT ReadHeaderObject(AsfHeaderObject *header);
    // The file offset of the listed header object with that id and its size (low 32 bits); 0 when it is
    // not listed or the list cannot be walked.
    std::int64_t FindHeaderObject(const platform::Guid &objectId, std::uint32_t &size);

    static const platform::Guid kHeaderObjectId;
    static const platform::Guid kFilePropertiesObjectId;

private:
    enum class Walk { Found, NotFound, Malformed };
    Walk walk(const platform::Guid &objectId, std::uint64_t &offset, std::uint64_t &size);
    void check(HRESULT &hr);
    bool readAt(std::uint64_t offset, void *data, std::size_t size);

    std::unique_ptr<QIODevice> m_file;
};
