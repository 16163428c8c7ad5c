#pragma once

#include <cstdint>
#include <vector>

class CStreamIndex;
struct AsfHeaderSubObj;

// The check's codes for what it finds in an ASF file (any other non-zero code is the library's).
inline constexpr std::uint32_t kAsfCheckOk = 0;
inline constexpr std::uint32_t kAsfCheckCannotOpen = 0x10000001;
inline constexpr std::uint32_t kAsfCheckCancelled = 0x10000010;
inline constexpr std::uint32_t kAsfCheckVideoNotKeyFirst = 0xE;
inline constexpr std::uint32_t kAsfCheckTimeInBufferWindow = 0x13;
inline constexpr std::uint32_t kAsfCheckLostObjects = 0x21;

// One stream as the walk indexed it.
struct AsfCheckStream
{
    bool video = false;
    const CStreamIndex *index = nullptr;
};

// Applies the check's rules in order, a later finding replacing an earlier one: a video stream that
// does not start with a key frame; marker (12) and script command (11) times inside the buffer window;
// media object numbers that jump by more than two.
std::uint32_t checkAsfStreams(const std::vector<AsfCheckStream> &streams, const AsfHeaderSubObj *markers,
                              const AsfHeaderSubObj *scriptCommands, std::uint32_t bufferWindowMs);

// Every code but 0 and a cancel needs a repair.
inline bool asfCheckNeedsRepair(std::uint32_t code)
{
    return code != kAsfCheckOk && code != kAsfCheckCancelled;
}
