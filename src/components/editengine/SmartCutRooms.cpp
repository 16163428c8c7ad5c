/*
 * Reserves space for pictures that are encoded late and writes them into the finished AVI in
 * place. A head's packets share one size taken from the container's index, and each placeholder
 * packet starts with a mark. After the file is complete, fillRooms() walks its chunks, recognises
 * the marks by their first twelve bytes and overwrites each chunk with its picture and stuffing,
 * so chunk sizes and offsets stay as they were. The token and the numbering of rooms and pictures
 * must be the same in the marks and in the call that fills them.
 */
#include "components/editengine/SmartCutRooms.h"

#include "platform/base/HResult.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <iterator>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace editengine {

int roomForHead(AVStream *vs, int keySize, std::int64_t from, int next, std::vector<std::int64_t> &places)
{
    places.clear();
    int largest = keySize;
    std::int64_t last = AV_NOPTS_VALUE;
    // Without the backward flag the search gives the first entry at or after `from`, and a
    // negative result leaves `places` empty, which ends in 0 below.
    for (int i = av_index_search_timestamp(vs, from, AVSEEK_FLAG_ANY); i >= 0 && i < next; ++i) {
        // Times must rise strictly and sizes be positive. One entry that breaks this makes the
        // whole list useless, so the places gathered so far are dropped.
        const AVIndexEntry *e = avformat_index_get_entry(vs, i);
        if (!e || e->size <= 0 || (last != AV_NOPTS_VALUE && e->timestamp <= last)) {
            places.clear();
            return 0;
        }
        last = e->timestamp;
        places.push_back(e->timestamp);
        largest = std::max(largest, e->size);
    }
    // The upper limit keeps the doubling well inside an int; the lower one makes sure that the
    // packet can hold its mark.
    if (places.empty() || largest > (1 << 24) || largest * 2 < kRoomMarkSize)
        return 0;
    // An even size needs no padding byte in the AVI: a largest picture of 5001 bytes gives a room
    // of 10002.
    return (largest * 2 + 1) & ~1;
}

void writeRoomMark(std::uint8_t *data, std::uint64_t token, std::uint32_t room, std::uint32_t picture)
{
    std::fill(data, data + 4, std::uint8_t{0});
    // Lowest byte first, as le32 in fillRooms() reads the room and picture back.
    for (int i = 0; i < 8; ++i)
        data[4 + i] = static_cast<std::uint8_t>(token >> (8 * i));
    for (int i = 0; i < 4; ++i) {
        data[12 + i] = static_cast<std::uint8_t>(room >> (8 * i));
        data[16 + i] = static_cast<std::uint8_t>(picture >> (8 * i));
    }
}

namespace {

constexpr std::uint8_t kStuffingCode[] = {0x00, 0x00, 0x01, 0xC3};

// The stuffing after `size` bytes of a room of `room` bytes (none when it is filled exactly) into
// `to`, from `room` on.
void writeStuffing(std::uint8_t *to, int size, int room)
{
    // A picture that passed fitsRoom() and leaves space leaves at least the four bytes of the
    // code: 90 bytes in a room of 100 get the code and six bytes of 0xFF.
    if (size >= room)
        return;
    std::copy(std::begin(kStuffingCode), std::end(kStuffingCode), to);
    std::fill(to + 4, to + (room - size), std::uint8_t{0xFF});
}

} // namespace

// Null means either that the picture does not fit or that memory ran out; the caller can't tell
// which. The packet's times and flags are carried over.
PacketPtr stuffedForRoom(const AVPacket *p, int room)
{
    PacketPtr stuffed(av_packet_alloc());
    if (!stuffed || !fitsRoom(p->size, room) || av_new_packet(stuffed.get(), room) < 0 ||
        av_packet_copy_props(stuffed.get(), p) < 0)
        return nullptr;
    std::copy(p->data, p->data + p->size, stuffed->data);
    writeStuffing(stuffed->data + p->size, p->size, room);
    return stuffed;
}

HRESULT fillRooms(const QString &path, const QString &name, const std::vector<std::vector<PacketPtr>> &rooms,
                  std::uint64_t token, QString &errorText)
{
    std::size_t left = 0;
    std::vector<std::vector<bool>> filled;
    for (const std::vector<PacketPtr> &room : rooms) {
        left += room.size();
        filled.emplace_back(room.size(), false);
    }
    std::uint8_t expected[kRoomMarkSize];
    // Only the twelve bytes up to the end of the token are compared, so room and picture 0 merely
    // fill the rest.
    writeRoomMark(expected, token, 0, 0);
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
    struct stat info
    {};
    if (fd < 0 || ::fstat(fd, &info) != 0) {
        // Kept before close(), which may change errno.
        const int error = errno;
        if (fd >= 0)
            ::close(fd);
        errorText = QStringLiteral("Can't open \"%1\": %2").arg(name, QString::fromLocal8Bit(strerror(error)));
        return platform::hresultFromErrno(error);
    }
    const auto readAt = [&](std::int64_t at, std::uint8_t *data, std::size_t size) {
        return ::pread(fd, data, size, at) == static_cast<ssize_t>(size);
    };
    const auto le32 = [](const std::uint8_t *b) {
        return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
               static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
    };
    // The stuffing of every picture, from one buffer: the most any picture leaves of its room.
    std::vector<std::uint8_t> stuffing;
    HRESULT hr = S_OK;
    std::int64_t at = 12; // after "RIFF", its size and "AVI "
    std::uint8_t header[12];
    while (left > 0 && SUCCEEDED(hr) && at + 8 <= info.st_size && readAt(at, header, 12)) {
        const std::uint32_t size = le32(header + 4);
        // These are entered by stepping over their twelve header bytes, so that the chunks inside
        // are walked too; other lists and chunks are skipped whole.
        if (std::equal(header, header + 4, "RIFF") ||
            (std::equal(header, header + 4, "LIST") &&
             (std::equal(header + 8, header + 12, "movi") || std::equal(header + 8, header + 12, "rec ")))) {
            at += 12; // into the list
            continue;
        }
        std::uint8_t mark[kRoomMarkSize];
        const bool video = std::equal(header, header + 2, "00") &&
                           (std::equal(header + 2, header + 4, "dc") || std::equal(header + 2, header + 4, "db"));
        if (video && size >= kRoomMarkSize && readAt(at + 8, mark, kRoomMarkSize) &&
            std::equal(mark, mark + 12, expected)) {
            const std::uint32_t room = le32(mark + 12);
            const std::uint32_t picture = le32(mark + 16);
            // The numbers come from the file, so they are checked before they index anything. A
            // picture already written is not written twice, and the size must fit the int that
            // fitsRoom() takes.
            if (room < rooms.size() && picture < rooms[room].size() && !filled[room][picture] &&
                size <= static_cast<std::uint32_t>(INT_MAX) &&
                fitsRoom(rooms[room][picture]->size, static_cast<int>(size))) {
                const AVPacket *p = rooms[room][picture].get();
                const std::size_t stuffed = size - static_cast<std::uint32_t>(p->size);
                // The buffer starts with the code and goes on with 0xFF, so its first bytes also
                // serve a smaller gap: once built for 500 bytes, it is used as it is for 300.
                if (stuffing.size() < stuffed) {
                    stuffing.resize(stuffed);
                    writeStuffing(stuffing.data(), 0, static_cast<int>(stuffed));
                }
                iovec parts[2] = {{p->data, static_cast<std::size_t>(p->size)}, {stuffing.data(), stuffed}};
                if (::pwritev(fd, parts, stuffed > 0 ? 2 : 1, at + 8) != static_cast<ssize_t>(size))
                    hr = platform::hresultFromErrno(errno);
                filled[room][picture] = true;
                --left;
            }
        }
        // Chunks are padded to an even length: a size of 7 moves on by 16 bytes.
        at += 8 + size + (size & 1);
    }
    if (::close(fd) != 0 && SUCCEEDED(hr))
        hr = platform::hresultFromErrno(errno);
    // A picture that found no chunk means a placeholder may remain in the video, so the whole call
    // fails.
    if (SUCCEEDED(hr) && left > 0)
        hr = E_FAIL;
    if (FAILED(hr))
        errorText = QStringLiteral("Can't write the pictures encoded again into \"%1\"").arg(name);
    return hr;
}

} // namespace editengine
