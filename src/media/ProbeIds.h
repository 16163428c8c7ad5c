#pragma once

#include "platform/base/Guid.h"

#include <cstdint>

// Class ids of the filters the media probe builds into its graphs and the parameters it sets on and
// reads from them through their configuration interface. The components define them; the values are fixed.
namespace media {

inline const GUID kTimelineFileTypeParameter = GUID::fromString("{0D54EF73-1316-4A74-96A9-4F439AE25283}");
inline const GUID kMkvFlagParameter = GUID::fromString("{90B2F4C2-0B5F-4834-92A9-8AC9F086E681}");
inline const GUID kMpegStreamTypeParameter = GUID::fromString("{59D26E5F-6C2A-4406-B9B8-19B6A1C87EE1}");
inline const CLSID kKvnAsyncFileSource = GUID::fromString("{7E46F4C0-AA90-4D84-8548-E11BCE264834}");
inline const CLSID kWMAsfReader = GUID::fromString("{187463A0-5BB7-11D3-ACBE-0080C75E246E}");
inline const CLSID kAviSplitter = GUID::fromString("{1B544C20-FD0B-11CE-8C63-00AA0044B51E}");
inline const CLSID kKvnAviSplitter = GUID::fromString("{C589E763-6942-43AA-8C5B-C501492AF638}");
inline const CLSID kDVSplitter = GUID::fromString("{4EB31670-9FC6-11CF-AF6E-00AA00B67A42}");
inline const CLSID kWAVEParser = GUID::fromString("{D51BD5A1-7548-11CF-A520-0080C77EF58A}");
inline const CLSID kKvnMkvSplitter = GUID::fromString("{5B00F980-F0B1-484B-ADE7-69408D9525F7}");
inline const CLSID kKvnMpaDemuxer = GUID::fromString("{D8701C69-1489-4C87-BC13-CC240AB344C0}");
inline const CLSID kTimelinePreviewSource = GUID::fromString("{8E5A8FCC-9662-4B6A-BF09-E901A55ABAA9}");
inline const GUID kMkvProbeSetup = GUID::fromString("{56C387DF-68DE-47F4-8135-C8C4EF852B37}");
inline const GUID kFlvCreationOption = GUID::fromString("{B7A8C7E8-0D0A-4FAC-BEEC-96D904BA93CF}");
inline const GUID kKvnMp4CreationOption = GUID::fromString("{7F085E94-8E32-4B82-AAA4-6B2EBFF34D43}");
inline const GUID kElecardMp4OptionA = GUID::fromString("{6F5E19AE-1FE9-41C7-B6AA-174E53013798}");
inline const GUID kElecardMp4OptionB = GUID::fromString("{69BEDFF2-472D-4D9D-9408-7E21B13C1B3E}");
inline const GUID kMpaIndexPath = GUID::fromString("{0B46233B-52E1-46EC-9E6F-3FFC74F2C6FB}");
inline const GUID kMpeg2IndexPath = GUID::fromString("{B64E15C7-57AB-40D9-BD91-5A7FD029F071}");
inline const GUID kTimelineSourceSetup = GUID::fromString("{89E4AA7A-39AA-42D4-A05D-5063EEE603A5}");
inline const GUID kTimelineMediaPath = GUID::fromString("{D3513BED-DF60-4069-B682-C73EF7329E5F}");
inline const GUID kTimelineInnerDemuxer = GUID::fromString("{048A3534-5E88-4300-916E-A457D54CFB94}");
inline const GUID kMpaStreamRecord = GUID::fromString("{DCBE345D-7AB8-4F87-AF4B-368108EB3C84}");
inline const CLSID kMPEG1Splitter = GUID::fromString("{336475D0-942A-11CE-A870-00AA002FEAB5}");
inline const GUID kMp4DataBlock = GUID::fromString("{213C115D-E22E-4A98-9F96-C9618A08C4B1}");

// Media file type codes: the probe's answer (0 when nothing was detected), kept in records, task
// lists and the filters' parameters, so the values are fixed.
namespace FileType {
constexpr std::int32_t Unknown = 0;          // not detected
constexpr std::int32_t Avi = 1;              // AVI
constexpr std::int32_t Asf = 2;              // ASF (WMV, WMA)
constexpr std::int32_t MpegAudio = 3;        // MPEG audio
constexpr std::int32_t Mpeg2Program = 4;     // MPEG-2 program stream
constexpr std::int32_t Mpeg2Transport = 5;   // MPEG-2 transport stream
constexpr std::int32_t Mpeg2Video = 6;       // MPEG-2 video elementary stream
constexpr std::int32_t Mpeg1System = 7;      // MPEG-1 system stream
constexpr std::int32_t Mpeg1Video = 8;       // MPEG-1 video elementary stream
constexpr std::int32_t Wav = 9;              // WAV
constexpr std::int32_t H264 = 10;            // H.264 elementary stream
constexpr std::int32_t Matroska = 11;        // MKV/WebM
constexpr std::int32_t Mp4 = 12;             // MP4
constexpr std::int32_t Flv = 14;             // FLV
constexpr std::int32_t Srt = 15;             // SRT subtitles
constexpr std::int32_t Ass = 16;             // ASS subtitles
constexpr std::int32_t GpsText = 17;         // GPS text
constexpr std::int32_t TimelineProject = 20; // a timelines project opened as a source

// The MPEG family: program, transport and elementary streams of MPEG-1, MPEG-2 and H.264.
constexpr bool IsMpegFamily(std::int32_t type)
{
    return (type >= Mpeg2Program && type <= Mpeg1Video) || type == H264;
}
} // namespace FileType

// The MPEG-2 demultiplexer's answer to the stream type parameter.
namespace MpegStreamType {
constexpr std::int32_t Mpeg1System = 1; // MPEG-1 system stream
constexpr std::int32_t Program = 2;     // MPEG-2 program stream
constexpr std::int32_t Transport = 3;   // MPEG-2 transport stream
constexpr std::int32_t Mpeg2Video = 4;  // MPEG-2 video elementary stream
constexpr std::int32_t H264 = 8;        // H.264 elementary stream
constexpr std::int32_t Mpeg1Video = 14; // MPEG-1 video elementary stream
} // namespace MpegStreamType

} // namespace media
