#pragma once

#include "components/asf/AsfFormat.h"
#include "media/TestBytes.h"

#include <cstdint>
#include <string>
#include <vector>

// Small ASF files written byte by byte: one video stream (number 1) of fixed-size single-payload
// packets, with script commands and markers when asked.
namespace asfsynth {

using clipwright::test::le;

inline std::string guid(const platform::Guid &g)
{
    const auto b = g.toBytes();
    return std::string(reinterpret_cast<const char *>(b.data()), b.size());
}

inline std::string object(const platform::Guid &id, const std::string &body)
{
    return guid(id) + le(asf::kObjectHeaderSize + body.size(), 8) + body;
}

struct Frame
{
    std::uint32_t number = 0; // media object number
    bool key = false;
    std::uint32_t timeMs = 0; // presentation time, preroll included
    std::uint32_t size = 8;   // bytes of the object, all in this packet
};

struct Recipe
{
    std::uint32_t packetSize = 64;
    std::uint32_t prerollMs = 1000;
    std::uint32_t playMs = 0; // 40 ms a frame when 0
    std::vector<Frame> frames;
    std::vector<std::uint32_t> scriptTimesMs;
    std::vector<std::uint64_t> markerTimes; // 100-ns units
    bool audio = false; // the stream is audio instead of video
};

inline std::string packet(const Recipe &recipe, const Frame &f)
{
    // Error correction, length types (a byte of padding), property flags, padding, send time, duration.
    const std::size_t head = 3 + 2 + 1 + 4 + 2;
    const std::size_t payloadHead = 1 + 1 + 4 + 1 + 8;
    const std::size_t padding = recipe.packetSize - head - payloadHead - f.size;
    std::string p = std::string("\x82\x00\x00", 3) + "\x08\x5D" + le(padding, 1) + le(f.timeMs, 4) + le(40, 2);
    p += le(1 | (f.key ? 0x80 : 0), 1) + le(f.number, 1) + le(0, 4) + le(8, 1) + le(f.size, 4) + le(f.timeMs, 4);
    p += std::string(f.size, '\x33') + std::string(padding, '\0');
    return p;
}

inline std::string file(const Recipe &recipe)
{
    const std::string fileId(16, '\x11');
    std::string props = fileId + le(0, 8) + le(0, 8) + le(recipe.frames.size(), 8) +
                        le((std::uint64_t{recipe.prerollMs} + (recipe.playMs ? recipe.playMs : 40 * recipe.frames.size())) * 10'000, 8) + le(0, 8) +
                        le(recipe.prerollMs, 8) + le(2, 4) + le(recipe.packetSize, 4) + le(recipe.packetSize, 4) + le(0, 4);
    std::string objects = object(asf::kFilePropertiesObjectId, props);
    std::string stream = guid(recipe.audio ? asf::kAudioMediaId : asf::kVideoMediaId) + std::string(16, '\0') + le(0, 8) +
                         le(0, 4) + le(0, 4) + le(1, 2) + le(0, 4);
    objects += object(asf::kStreamPropertiesObjectId, stream);
    int count = 2;
    if (!recipe.scriptTimesMs.empty()) {
        std::string body = std::string(16, '\0') + le(recipe.scriptTimesMs.size(), 2) + le(1, 2) + le(1, 2) + le('U', 2);
        for (const auto t : recipe.scriptTimesMs)
            body += le(t, 4) + le(0, 2) + le(0, 2);
        objects += object(asf::kScriptCommandObjectId, body);
        ++count;
    }
    if (!recipe.markerTimes.empty()) {
        std::string body = std::string(16, '\0') + le(recipe.markerTimes.size(), 4) + le(0, 2) + le(0, 2);
        for (const auto t : recipe.markerTimes)
            body += le(0, 8) + le(t, 8) + le(12, 2) + le(0, 4) + le(0, 4) + le(0, 4);
        objects += object(asf::kMarkerObjectId, body);
        ++count;
    }
    std::string out = guid(asf::kHeaderObjectId) + le(asf::kHeaderObjectSize + objects.size(), 8) + le(count, 4) +
                      "\x01\x02" + objects;
    std::string data;
    for (const auto &f : recipe.frames)
        data += packet(recipe, f);
    out += guid(asf::kDataObjectId) + le(asf::kDataObjectHeaderSize + data.size(), 8) + fileId +
           le(recipe.frames.size(), 8) + "\x01\x01" + data;
    return out;
}

// Frames 0.. of 40 ms from the preroll on, numbered from `first`, key every `keyEvery` from `firstKey`.
inline std::vector<Frame> frames(int count, std::uint32_t first = 0, int firstKey = 0, int keyEvery = 10,
                                 std::uint32_t prerollMs = 1000)
{
    std::vector<Frame> out;
    for (int i = 0; i < count; ++i)
        out.push_back({(first + static_cast<std::uint32_t>(i)) & 0xFF, i >= firstKey && (i - firstKey) % keyEvery == 0,
                       prerollMs + 40 * static_cast<std::uint32_t>(i), 8});
    return out;
}

} // namespace asfsynth
