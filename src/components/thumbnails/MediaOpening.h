#pragma once

#include "components/filters/MediaDemuxer.h"

#include "platform/base/HResult.h"

#include <QString>

#include <cstdint>

namespace thumbnails {

// Media file type code of a timelines project.
inline constexpr std::int32_t kProjectFileType = 20;

// Opens a media file for reading: with the container identity its media file type code names
// first, then with every other identity (a code of 0 or a wrong code still opens the file). An
// index file, when named and readable, places the seeks; a damaged one is ignored.
// VFW_E_INVALID_FILE_FORMAT when no identity reads the file. Any thread; the demuxer is the caller's.
[[nodiscard]] HRESULT openMedia(const QString &path, std::int32_t fileType, const QString &indexPath,
                                filters::MediaDemuxer &demuxer);

// The offered stream of the `videoNumber`-th video stream (from 0); -1 or too high: the first;
// -1 when the media has no video.
int videoStreamOf(const filters::MediaDemuxer &demuxer, int videoNumber);

} // namespace thumbnails
