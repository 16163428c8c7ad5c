/*
 * Looks up document words for numeric codes: each function hands its own table to one helper,
 * which uses the code as the index. A word's place in its table is therefore its code, and
 * inserting or reordering words changes which one a stored number gets. Track flags are bits, not
 * indexes, so their table pairs each bit with its name.
 */
#include "timeline/TimelineCodes.h"

#include <iterator>

namespace timeline {

// The header repeats the size 21, so both must change when a flag is added. With fewer entries
// than the size, the rest would be zero-filled and carry a null name.
const FlagName kTrackFlagNames[21] = {
    {TrackFlag::ObeySampleTimes, "obey_sample_times"},
    {TrackFlag::VideoOnly, "video_only"},
    {TrackFlag::AudioOnly, "audio_only"},
    {TrackFlag::GettingSize, "getting_size"},
    {TrackFlag::InAsf, "inasf"},
    {TrackFlag::UseSeeking, "use_seeking"},
    {TrackFlag::IgnoreTrimmingErrors, "ignore_trimming_errors"},
    {TrackFlag::TrimOverlappedIntervals, "trim_overlapped_intervals"},
    {TrackFlag::DisableFrameAlignment, "disable_frame_alignment"},
    {TrackFlag::InterlacedFieldsAlignment, "interlaced_fields_alignment"},
    {TrackFlag::AudioSilence, "audio_silence"},
    {TrackFlag::KeepMpegClosedCaptions, "keep_mpeg_closedcaptions"},
    {TrackFlag::SingleThreadMpeg2Encoder, "singlethread_mpeg2encoder"},
    {TrackFlag::Mpeg2Padding, "mpeg2_padding"},
    {TrackFlag::Mp4AvcSpsPpsToHeaderOnly, "mp4_avc_spspps_toheaderonly"},
    {TrackFlag::Mp4AvcSpsPpsWithKeyFrame, "mp4_avc_spspps_withkeyframe"},
    {TrackFlag::Mp4AvcSpsPpsBeforeKeyFrame, "mp4_avc_spspps_beforekeyframe"},
    {TrackFlag::WriteRtpHintTracks, "write_rtp_hint_tracks"},
    {TrackFlag::KeepRtpHintTracks, "keep_rtp_hint_tracks"},
    {TrackFlag::KeepMpeg2TsPids, "keep_mpeg2ts_pids"},
    {TrackFlag::Mp4SingleMdatAtom, "mp4_single_mdat_atom"},
};

namespace {

// N is deduced from the table, so the bound follows its length. With the two accuracy words, code
// 1 gives "frame", while -1 and 2 give an empty text.
template <std::size_t N>
QString nameOf(const char *const (&names)[N], std::int32_t code)
{
    if (code < 0 || static_cast<std::size_t>(code) >= N)
        return QString();
    return QString::fromLatin1(names[code]);
}

} // namespace

QString outTypeName(std::int32_t outType)
{
    static const char *const names[] = {"no type",  "avi",      "asf", "mpa",     "mpg_ps",   "mpg_ts", "mpg_ves",
                                        "mpg1_sys", "mpg1_ves", "wav", "avc_ves", "matroska", "mp4",    "raw",
                                        "flv",      "srt",      "ass", "gps",     "gif",      "yuv"};
    // The last code is 19, so 20 words are needed; raising OutType::Last without adding a word
    // stops the build here.
    static_assert(std::size(names) == OutType::Last + 1);
    return nameOf(names, outType);
}

QString compatibilityName(std::int32_t compatibility)
{
    // Code 3 has a word too, so an Undefined value gives a text that is not empty.
    static const char *const names[] = {"original", "GeoVision", "BlueSonicF008", "Undefined"};
    return nameOf(names, compatibility);
}

QString taskTypeName(std::int32_t type)
{
    // Codes 1 and 2 share a word, so the text alone cannot tell which of them was stored.
    static const char *const names[] = {"trimming",       "joining",    "joining",  "multiplexing",
                                        "demultiplexing", "indexation", "autosplit"};
    return nameOf(names, type);
}

QString timeUnitName(std::int32_t unit)
{
    static const char *const names[] = {"100ns_units", "time10ms", "position", "bytes", "parts"};
    return nameOf(names, unit);
}

QString accuracyName(std::int32_t accuracy)
{
    static const char *const names[] = {"gop", "frame"};
    return nameOf(names, accuracy);
}

} // namespace timeline
