#pragma once

#include "components/editengine/SmartCutInternal.h"

#include "platform/base/HResult.h"

#include <QString>

#include <cstdint>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

// MPEG-4 Part 2 in AVI: the head's pictures take the places of packets of a size fixed before they
// are encoded ("room"), so the copy need not wait for them. Each picture is intra coded to fit and
// stuffed to the size; once the file is complete the room is found by its marks and overwritten.
namespace editengine {

inline constexpr int kRoomMarkSize = 20;

// The size of each packet kept for a head's pictures: twice the largest of the key frame before the start and the
// pictures replaced, by the container's index. 0 (no room) when the index does not list the pictures from `from`
// (stream time base) to the key frame at index entry `next`; else `places` holds their times.
int roomForHead(AVStream *vs, int keySize, std::int64_t from, int next, std::vector<std::int64_t> &places);

// The mark at the start of a room's packet: four zero bytes, which no encoded picture starts with,
// a token drawn for each output, so that no copied chunk can carry the same, the room and the
// picture.
void writeRoomMark(std::uint8_t *data, std::uint64_t token, std::uint32_t room, std::uint32_t picture);

// True when a picture of `size` bytes fills a room of `room` bytes: exactly, or with space left for
// a stuffing start code and stuffing bytes after it, which decoders skip.
inline bool fitsRoom(int size, int room)
{
    return size == room || (size > 0 && size + 4 <= room);
}

// The picture as its room holds it: stuffed to the room's size.
PacketPtr stuffedForRoom(const AVPacket *p, int room);

// Writes each room's packets over the packets that kept it, found by walking the file's chunks:
// the video stream's chunks that start with the output's mark, each picture once, stuffed to the
// chunk's size. `path` is where the file is now, `name` the output's name for messages.
HRESULT fillRooms(const QString &path, const QString &name, const std::vector<std::vector<PacketPtr>> &rooms,
                  std::uint64_t token, QString &errorText);

} // namespace editengine
