#pragma once

#include <QString>

#include <cstdint>
#include <vector>

namespace asf {

// A key frame as an index entry points at it: its presentation time (ms, preroll included), the packet
// where it starts and how many packets it spans.
struct KeyObject
{
    std::uint32_t timeMs = 0;
    std::uint32_t packet = 0;
    std::uint32_t packets = 1;
};

inline constexpr std::uint32_t kIndexIntervalMs = 1000;

// A simple index object: for every second up to endMs, the last key frame at or before it (the first
// one before it is reached). `keys` are in time order; none gives an empty index.
std::vector<std::uint8_t> buildSimpleIndex(const std::uint8_t *fileId, const std::vector<KeyObject> &keys,
                                           std::uint32_t endMs);

// How far a stream's presentation times lie beyond the file's play (ms): some muxers stamp a stream
// far past the end the header gives, and its first object then plays at the preroll. 0 for a stream
// within the play, or when the header gives no end.
std::uint32_t streamTimeOffset(std::uint32_t firstMs, std::uint64_t headerEndMs, std::uint32_t prerollMs);

// Writes a file through its descriptor; failures become the library's codes (a full disk its own).
// One thread.
class AsfFileWriter
{
public:
    AsfFileWriter() = default;
    ~AsfFileWriter();
    AsfFileWriter(const AsfFileWriter &) = delete;
    AsfFileWriter &operator=(const AsfFileWriter &) = delete;

    // create: a new or emptied file; otherwise an existing one, opened for writing as it is.
    std::uint32_t open(const QString &path, bool create);
    std::uint32_t write(const void *data, std::size_t size);
    std::uint32_t writeAt(std::uint64_t offset, const void *data, std::size_t size);
    std::uint32_t seekTo(std::uint64_t offset);
    std::uint32_t flush();
    std::uint32_t truncate(std::uint64_t size);
    void close();

private:
    int m_fd = -1;
};

// Little-endian stores into a byte buffer.
void storeLe(std::uint8_t *at, std::uint64_t value, int bytes);

} // namespace asf
