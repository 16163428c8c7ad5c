#pragma once

#include <QString>

namespace filters {

// The container identities our demultiplexers stand for. Each accepts only the containers its
// Windows counterpart reads, so a trial with the wrong demultiplexer is refused.
enum class ContainerKind {
    Avi,         // AVI splitters (the system's and the maker's)
    Wave,        // WAVE parser
    Mpeg1Stream, // MPEG-1 stream splitter: MPEG-1 system streams, MPEG-1 video and MPEG audio
    Mpeg2,       // MPEG-2 demultiplexer: PS, TS, MPEG-1/2 video ES, MPEG-1 system, H.264 ES
    Matroska,    // MKV/WebM splitter
    Mp4,         // MP4 demultiplexers
    Flv,         // FLV demultiplexer
    MpegAudio,   // MPEG audio demultiplexer
    Asf,         // WM ASF reader, which also reads MPEG audio files
};

// Whether a container identity reads what the content probe names (an FFmpeg input format name).
bool containerAccepts(ContainerKind kind, const char *formatName);

// Stream type codes of the MPEG-2 demultiplexer, as it reports them through its configuration.
enum class MpegStreamType {
    None = 0,
    Mpeg1System = 1,
    ProgramStream = 2,
    TransportStream = 3,
    Mpeg2VideoEs = 4,
    H264Es = 8,
    Mpeg1VideoEs = 14,
};

// The media file type code of a container: 1 AVI, 2 ASF, 3 MPEG audio, 4 to 8 and 10 by the
// MPEG-2 demultiplexer's stream type, 9 WAV, 11 Matroska, 12 MP4, 14 FLV; 0 for none.
int mediaFileTypeOf(ContainerKind kind, MpegStreamType mpegType);

} // namespace filters
