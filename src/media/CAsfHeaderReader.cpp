/*
 * Reads the top-level header of an ASF file and finds objects inside it by GUID. Both constructors
 * take hold of a device and run check, which reports through hr whether the data starts with the
 * header object and whether its file properties, if listed, can be read in full. Lookups go
 * through walk, which reads the header again and hands readAt to the shared object walker. The
 * reads share the device's position, so each seeks first.
 */
#include "CAsfHeaderReader.h"

#include "components/asf/AsfFormat.h"
#include "platform/base/ByteOrder.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

using asf::kHeaderObjectSize;
// The File Properties Object has 104 bytes in valid files; anything beyond this bound is refused.
constexpr std::uint64_t kMaxFilePropertiesSize = 64 * 1024;

} // namespace

const platform::Guid CAsfHeaderReader::kHeaderObjectId = asf::kHeaderObjectId;
const platform::Guid CAsfHeaderReader::kFilePropertiesObjectId = asf::kFilePropertiesObjectId;

CAsfHeaderReader::CAsfHeaderReader(const QString &path, HRESULT &hr)
{
    hr = S_OK;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        hr = platform::hresultFromErrno(errno);
        return;
    }
    auto file = std::make_unique<QFile>();
    // On success the QFile owns the descriptor and closes it; on failure it has to be closed here.
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        hr = E_FAIL;
        return;
    }
    m_file = std::move(file);
    check(hr);
}

CAsfHeaderReader::CAsfHeaderReader(std::unique_ptr<QIODevice> device, HRESULT &hr) : m_file(std::move(device))
{
    hr = S_OK;
    if (!m_file || !m_file->isReadable()) {
        m_file.reset();
        hr = E_FAIL;
        return;
    }
    check(hr);
}

CAsfHeaderReader::~CAsfHeaderReader() = default;

// Compares size with what is left after offset instead of adding the two, so a huge value cannot
// wrap: with 100 bytes, offset 90 and size 20, 20 exceeds the remaining 10 and the read fails. A
// short read fails too.
bool CAsfHeaderReader::readAt(std::uint64_t offset, void *data, std::size_t size)
{
    // A read past the end fails without asking the device to seek there.
    if (!m_file || offset > static_cast<std::uint64_t>(m_file->size()) ||
        size > static_cast<std::uint64_t>(m_file->size()) - offset || !m_file->seek(static_cast<qint64>(offset)))
        return false;
    return m_file->read(static_cast<char *>(data), static_cast<qint64>(size)) == static_cast<qint64>(size);
}

HRESULT CAsfHeaderReader::ReadHeaderObject(AsfHeaderObject *header)
{
    if (!header)
        return E_POINTER;
    if (!m_file || !m_file->seek(0))
        return E_FAIL;
    std::uint8_t raw[kHeaderObjectSize];
    if (m_file->read(reinterpret_cast<char *>(raw), sizeof raw) != static_cast<qint64>(sizeof raw))
        return E_FAIL;
    header->objectId = platform::Guid::fromBytes(raw);
    header->objectSize = readLe(raw + 16, 8);
    header->headerObjectCount = static_cast<std::uint32_t>(readLe(raw + 24, 4));
    header->reserved1 = raw[28];
    header->reserved2 = raw[29];
    return S_OK;
}

// The first match ends the walk, so a later duplicate is ignored. offset and size are set only by
// a match, and a malformed result outranks one.
CAsfHeaderReader::Walk CAsfHeaderReader::walk(const platform::Guid &objectId, std::uint64_t &offset,
                                              std::uint64_t &size)
{
    AsfHeaderObject header;
    if (FAILED(ReadHeaderObject(&header)))
        return Walk::NotFound;
    bool found = false;
    const auto result = asf::walkHeaderObjects(
        [this](std::uint64_t at, void *data, std::size_t length) { return readAt(at, data, length); },
        header.objectSize, header.headerObjectCount, [&](const asf::ObjectRef &object) {
            if (object.id != objectId)
                return true;
            offset = object.offset;
            size = object.size;
            found = true;
            return false;
        });
    if (result == asf::HeaderWalk::Malformed)
        return Walk::Malformed;
    return found ? Walk::Found : Walk::NotFound;
}

// Zero can mean not found because offset 0 belongs to the header object itself. A malformed header
// also gives zero, and size is then left as it was.
std::int64_t CAsfHeaderReader::FindHeaderObject(const platform::Guid &objectId, std::uint32_t &size)
{
    std::uint64_t offset = 0;
    std::uint64_t objectSize = 0;
    if (walk(objectId, offset, objectSize) != Walk::Found)
        return 0;
    size = static_cast<std::uint32_t>(objectSize);
    return static_cast<std::int64_t>(offset);
}

void CAsfHeaderReader::check(HRESULT &hr)
{
    AsfHeaderObject header;
    if (FAILED(ReadHeaderObject(&header)) || header.objectId != kHeaderObjectId) {
        hr = E_FAIL;
        return;
    }
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    switch (walk(kFilePropertiesObjectId, offset, size)) {
    // A header without the object is accepted, hr staying S_OK.
    case Walk::NotFound:
        return;
    case Walk::Malformed:
        hr = E_FAIL;
        return;
    case Walk::Found:
        break;
    }
    // Bounds the allocation below, since the size comes from the file.
    if (size > kMaxFilePropertiesSize) {
        hr = E_FAIL;
        return;
    }
    // The bytes are read only to prove that they are there, and then dropped.
    std::vector<std::uint8_t> object(static_cast<std::size_t>(size));
    if (!readAt(offset, object.data(), object.size()))
        hr = E_FAIL;
}

// Success with false means readable data of another kind; on failure isAsf is not written.
HRESULT CAsfHeaderReader::IsAsf(bool &isAsf)
{
    AsfHeaderObject header;
    const HRESULT hr = ReadHeaderObject(&header);
    if (FAILED(hr))
        return hr;
    isAsf = header.objectId == kHeaderObjectId;
    return S_OK;
}
