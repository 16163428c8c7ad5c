#pragma once

#include <QString>

#include <cstdint>

namespace asf {

// Answers of the reader, the tape and the indexer: 0 or one of these.
inline constexpr std::uint32_t kAsfOk = 0;
// A hooked handler's answer that stops the running operation; the operation then answers it too.
inline constexpr std::uint32_t kAsfCancelled = 0x10000010;
inline constexpr std::uint32_t kAsfNotOpen = 0x20000001;       // no file, or its header could not be read
inline constexpr std::uint32_t kAsfDataCut = 0x20000002;       // the data object is shorter than it declares
inline constexpr std::uint32_t kAsfBadPacket = 0x20000003;     // a data packet that cannot be parsed
inline constexpr std::uint32_t kAsfReadFailed = 0x20000004;
inline constexpr std::uint32_t kAsfWriteFailed = 0x20000005;
inline constexpr std::uint32_t kAsfDiskFull = 0x20000006;
inline constexpr std::uint32_t kAsfBadRange = 0x20000007;      // an empty or inverted time range
inline constexpr std::uint32_t kAsfNothingReadable = 0x20000008; // no complete media object to write
inline constexpr std::uint32_t kAsfTargetIsSource = 0x20000009; // writing would overwrite the file read
inline constexpr std::uint32_t kAsfNotAppendable = 0x2000000A; // bytes after the data that are no objects
inline constexpr std::uint32_t kAsfBadIndex = 0x2000000B;      // an index object the data contradicts

// Events a handler can be hooked to, with the layout of their data.
inline constexpr std::uint32_t kAsfEventIndexProgress = 2;  // 64-bit file position at byte 29
inline constexpr std::uint32_t kAsfEventTapeProgress = 25;  // 32-bit time reached (ms) at byte 17
inline constexpr std::size_t kIndexProgressPositionAt = 29;
inline constexpr std::size_t kTapeProgressTimeAt = 17;
// The tape's event also tells the work done and the whole work (64-bit each, in packets read over
// the tape's passes): the time reached says little of it when the header's duration is wrong.
inline constexpr std::size_t kTapeProgressWorkDoneAt = 21;
inline constexpr std::size_t kTapeProgressWorkTotalAt = 29;

// A handler gets its context and the event's data; an answer other than 0 stops the operation.
using AsfEventHandler = std::uint32_t (*)(void *context, const std::uint8_t *data, std::size_t size);

// The text a user is shown for a code.
QString AsfCodeText(std::uint32_t code);

} // namespace asf
