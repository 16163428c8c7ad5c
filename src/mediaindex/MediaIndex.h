#pragma once

#include "platform/base/HResult.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

// The index files of the MPEG family (".mlmix") and of MPEG audio (".mpaidx"): which media file
// they describe (path, size, last-write time and a hash of its first and last megabyte) and, per
// stream, the points a demultiplexer can seek to exactly. Plain data and file I/O; any thread.
namespace mediaindex {

// Stream index type texts. Video is the type the program looks for; audio is ours.
inline constexpr char16_t kVideoIndexType[] = u"{E6EC4B79-3952-4bb5-8BE9-826D48A025C8}";
inline constexpr char16_t kAudioIndexType[] = u"{0B09090F-A53B-440F-9917-33ACBB2FD4C2}";

enum class IndexKind : std::uint32_t { Mpeg = 0, MpegAudio = 1 };

// Picture coding types as the MPEG headers number them; 0 when unknown (audio, or unparsed).
namespace PictureType {
constexpr std::uint8_t Unknown = 0;
constexpr std::uint8_t I = 1;
constexpr std::uint8_t P = 2;
constexpr std::uint8_t B = 3;
} // namespace PictureType

// One access unit a demultiplexer can be sent to.
struct SeekEntry
{
    std::int64_t time = 0;       // presentation time, 100-ns units from the start of the file
    std::int64_t decodeTime = 0; // decode time, same units
    std::int64_t offset = 0;     // byte offset of the container packet where the unit begins
    bool key = false;            // a unit decoding can start at
    std::uint8_t pictureType = PictureType::Unknown;
};

struct StreamIndex
{
    QString type;                   // kVideoIndexType or kAudioIndexType
    std::int32_t id = 0;            // the container's stream number
    std::int32_t codec = 0;         // FFmpeg codec id, for the reader's information
    std::vector<SeekEntry> entries; // in decode order
};

// What identifies the media file an index was made from.
struct MediaIdentity
{
    QString path; // absolute
    std::int64_t size = 0;
    std::int64_t modifiedNs = 0; // last-write time, nanoseconds since the epoch
    QByteArray hash;             // SHA-256 of the first and the last megabyte
};

struct MediaIndexFile
{
    IndexKind kind = IndexKind::Mpeg;
    MediaIdentity media;
    std::int64_t startTime = 0; // the container's first time, 100-ns units (entries count from it)
    std::int64_t duration = 0;  // 100-ns units
    std::vector<StreamIndex> streams;

    // The key entry at or before `time` of a stream (the first entry when none is), null when the
    // stream has no entry.
    const SeekEntry *keyAtOrBefore(int stream, std::int64_t time) const;
    // The first video stream, else the first stream; -1 when there is none.
    int seekStream() const;
};

// Reads path, size, last-write time and the hash of a media file.
[[nodiscard]] HRESULT identify(const QString &mediaPath, MediaIdentity &identity);

// Writes the index to `path` under a hidden temporary name, renames it when complete and then
// gives the file the media's last-write time to the nanosecond. Nothing is left under `path` on
// failure.
[[nodiscard]] HRESULT write(const QString &path, const MediaIndexFile &index, QString &errorText);

// Reads an index file; VFW_E_INVALID_FILE_FORMAT for a file that is not one (or is damaged).
[[nodiscard]] HRESULT read(const QString &path, MediaIndexFile &index);

// True when the index still describes the media file: the same size, last-write time and hash.
bool matches(const MediaIndexFile &index, const QString &mediaPath);

} // namespace mediaindex
