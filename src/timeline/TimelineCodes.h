#pragma once

#include <QString>

#include <cstdint>

// The code tables of the timeline records. The numbers are stored in the records and handed to the
// editing engine; the names are the words of the timelines document.
namespace timeline {

// Paths and names in the records hold at most this many UTF-16 units; longer ones are refused by
// the document writer and reader rather than cut.
constexpr int kMaxPathLength = 1023;

// Stream numbers of tracks and clips count from 1 within their kind.
constexpr std::int32_t kNoStream = 0;
constexpr std::int32_t kStreamNotSet = -2;
// Preview streams are 0-based indexes within their kind.
constexpr std::int32_t kNoPreviewStream = -1;

// KVN_TimeLineGroup::out_type: the output container.
namespace OutType {
constexpr std::int32_t None = 0;
constexpr std::int32_t Avi = 1;
constexpr std::int32_t Asf = 2;
constexpr std::int32_t Mpa = 3;
constexpr std::int32_t MpgPs = 4;
constexpr std::int32_t MpgTs = 5;
constexpr std::int32_t MpgVes = 6;
constexpr std::int32_t Mpg1Sys = 7;
constexpr std::int32_t Mpg1Ves = 8;
constexpr std::int32_t Wav = 9;
constexpr std::int32_t AvcVes = 10;
constexpr std::int32_t Matroska = 11;
constexpr std::int32_t Mp4 = 12;
constexpr std::int32_t Raw = 13;
constexpr std::int32_t Flv = 14;
constexpr std::int32_t Srt = 15;
constexpr std::int32_t Ass = 16;
constexpr std::int32_t Gps = 17;
constexpr std::int32_t Gif = 18;
constexpr std::int32_t Yuv = 19;
constexpr std::int32_t Last = Yuv;
} // namespace OutType

// `compatibility` of groups, tracks and clips.
namespace Compatibility {
constexpr std::int32_t Original = 0;
constexpr std::int32_t GeoVision = 1;
constexpr std::int32_t BlueSonicF008 = 2;
constexpr std::int32_t Undefined = 3; // a clip's value that takes the track's when read
} // namespace Compatibility

// KVN_TimeLineTask::type.
namespace TaskType {
constexpr std::int32_t Trimming = 0;
constexpr std::int32_t Joining = 1;
constexpr std::int32_t Joining2 = 2; // a second joining code; written with the same name
constexpr std::int32_t Multiplexing = 3;
constexpr std::int32_t Demultiplexing = 4;
constexpr std::int32_t Indexation = 5;
constexpr std::int32_t Autosplit = 6;
} // namespace TaskType

// `timeFormat` of tasks and clips: the unit of their time values.
namespace TimeUnit {
constexpr std::int32_t Units100ns = 0;
constexpr std::int32_t Time10ms = 1; // a time code in documents; 100-ns units in memory
constexpr std::int32_t Position = 2; // the value is a Position code
constexpr std::int32_t Bytes = 3;
constexpr std::int32_t Parts = 4;
} // namespace TimeUnit

// Values of a time held in the Position unit, and of KVN_TimeLineMarker::position.
namespace Position {
constexpr std::int64_t None = 0;
constexpr std::int64_t Begin = 1;
constexpr std::int64_t End = 2;
} // namespace Position

// `accuracy` of tracks and clips; any other value (-2, -1) means not set.
namespace Accuracy {
constexpr std::int32_t NotSet = -2;
constexpr std::int32_t Gop = 0;
constexpr std::int32_t Frame = 1;
} // namespace Accuracy

// KVN_TimeLinePresentation::mode.
namespace PresentationMode {
constexpr std::int32_t None = 0;
constexpr std::int32_t Cut = 1;
constexpr std::int32_t Keep = 2;
} // namespace PresentationMode

// Flag bits of tracks, also used in clip flags. 0x1 and 0x4 carry no name.
namespace TrackFlag {
constexpr std::uint32_t ObeySampleTimes = 0x2;
constexpr std::uint32_t VideoOnly = 0x8;
constexpr std::uint32_t AudioOnly = 0x10;
constexpr std::uint32_t GettingSize = 0x20;
constexpr std::uint32_t InAsf = 0x40;
constexpr std::uint32_t UseSeeking = 0x80;
constexpr std::uint32_t IgnoreTrimmingErrors = 0x100;
constexpr std::uint32_t TrimOverlappedIntervals = 0x200;
constexpr std::uint32_t DisableFrameAlignment = 0x400;
constexpr std::uint32_t InterlacedFieldsAlignment = 0x800;
constexpr std::uint32_t AudioSilence = 0x1000;
constexpr std::uint32_t KeepMpegClosedCaptions = 0x2000;
constexpr std::uint32_t SingleThreadMpeg2Encoder = 0x4000;
constexpr std::uint32_t Mpeg2Padding = 0x8000;
constexpr std::uint32_t Mp4AvcSpsPpsToHeaderOnly = 0x10000;
constexpr std::uint32_t Mp4AvcSpsPpsWithKeyFrame = 0x20000;
constexpr std::uint32_t Mp4AvcSpsPpsBeforeKeyFrame = 0x40000;
constexpr std::uint32_t WriteRtpHintTracks = 0x80000;
constexpr std::uint32_t KeepRtpHintTracks = 0x100000;
constexpr std::uint32_t KeepMpeg2TsPids = 0x200000;
constexpr std::uint32_t Mp4SingleMdatAtom = 0x400000;
} // namespace TrackFlag

// KVN_TimeLineMarker::flags.
namespace MarkerFlag {
constexpr std::uint32_t AudioSilence = 0x1;
constexpr std::uint32_t SelectInterval = 0x2;
constexpr std::uint32_t CollapseInterval = 0x10;
} // namespace MarkerFlag

// A named flag bit.
struct FlagName
{
    std::uint32_t bit;
    const char *name;
};

// Every named track flag, in ascending bit order.
extern const FlagName kTrackFlagNames[21];

// The document word of a code; an empty text for a code without a name.
QString outTypeName(std::int32_t outType);
QString compatibilityName(std::int32_t compatibility);
QString taskTypeName(std::int32_t type);
QString timeUnitName(std::int32_t unit);
QString accuracyName(std::int32_t accuracy);

} // namespace timeline
