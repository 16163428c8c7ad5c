#pragma once

#include "platform/base/HResult.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace filters {

// Random-access bytes of one media file: what a file source hands to the demultiplexer behind it.
// read() may be called from any thread; implementations serialise nothing beyond what pread does.
class ByteStream
{
public:
    virtual ~ByteStream() = default;

    // Reads up to `size` bytes at `offset` into `buffer`; `got` receives the count (0 at the end).
    // S_OK when all bytes were read, S_FALSE when the end came first, a failure otherwise.
    [[nodiscard]] virtual HRESULT read(std::int64_t offset, void *buffer, std::size_t size, std::size_t &got) = 0;
    // Total length in bytes; negative when unknown.
    virtual std::int64_t length() const = 0;
};

// A ByteStream over a file opened read-only.
class FileByteStream final : public ByteStream
{
public:
    ~FileByteStream() override;

    // The regular file opened for reading; a failure HRESULT and null when it cannot be opened or is
    // not a regular file (a folder, pipe or device: ERROR_ACCESS_DENIED).
    static std::shared_ptr<FileByteStream> open(const QString &path, HRESULT &result);

    HRESULT read(std::int64_t offset, void *buffer, std::size_t size, std::size_t &got) override;
    std::int64_t length() const override { return m_length; }

private:
    FileByteStream(int fd, std::int64_t length) : m_fd(fd), m_length(length) {}

    int m_fd = -1;
    std::int64_t m_length = 0;
};

} // namespace filters
