/*
 * Decides whether a timeline task can be cut frame-accurately, then cuts it group by group. A task
 * is accepted only if each group with clips in its first track qualifies, which includes opening
 * each of those clips' files and finding a usable video stream. The opened files collect in one
 * list, in clip order across groups, and that list is handed to the SmartGroup run for each group.
 * The check and the cut skip groups without clips by the same test, so both walk the same clips.
 */
#include "components/editengine/SmartCut.h"

#include "components/editengine/SmartComponents.h"
#include "components/editengine/SmartGroup.h"

#include <atomic>
#include <memory>

namespace editengine {

namespace {

std::int32_t effectiveAccuracy(const KVN_TimeLineTrack &track, const KVN_TimeLineClip &clip)
{
    // Only an explicit Gop or Frame on the clip overrides the track; another value inherits the
    // track's setting.
    if (clip.accuracy == timeline::Accuracy::Gop || clip.accuracy == timeline::Accuracy::Frame)
        return clip.accuracy;
    return track.accuracy;
}

bool groupQualifies(const KVN_TimeLineGroup &group, OpenedSources *opened, const FaultPlan *faults)
{
    if (group.tracks.empty() || group.tracks.front().clips.empty())
        return false;
    for (const KVN_TimeLineTask &task : group.tasks)
        if (task.type != timeline::TaskType::Trimming)
            return false;
    const KVN_TimeLineTrack &track = group.tracks.front();
    for (const KVN_TimeLineClip &clip : track.clips) {
        // The silence flag rules the group out whether it is set on the clip or on its track.
        if (effectiveAccuracy(track, clip) != timeline::Accuracy::Frame || clip.src.isEmpty() ||
            clip.timeFormat == timeline::TimeUnit::Position ||
            ((clip.flags | track.flags) & timeline::TrackFlag::AudioSilence))
            return false;
        auto in = std::make_unique<InputFile>(faults);
        QString errorText;
        if (FAILED(in->open(clip.src, errorText)) || smartVideoStream(*in) < 0)
            return false;
        const QByteArray format(in->context()->iformat->name);
        // smartVideoStream has already limited the format to avi or asf, so OutType::None accepts
        // either, while a named type must match the source: an asf clip with OutType::Avi fails
        // here.
        if (!(group.out_type == timeline::OutType::None ||
              (group.out_type == timeline::OutType::Avi && format == "avi") ||
              (group.out_type == timeline::OutType::Asf && format == "asf")))
            return false;
        // Without a list the InputFile is released at the end of this pass. With one, files of
        // earlier clips stay in it even if a later clip fails, and isSmartCutTask clears them.
        if (opened)
            opened->push_back(std::move(in));
    }
    return true;
}

} // namespace


int smartVideoStream(const InputFile &in)
{
    const AVFormatContext *ctx = in.context();
    const QByteArray format(ctx->iformat ? ctx->iformat->name : "");
    if (format != "avi" && format != "asf")
        return -1;
    const std::vector<int> videos = in.streamsOf(Kind::Video);
    if (videos.empty())
        return -1;
    const AVCodecParameters *par = ctx->streams[videos.front()]->codecpar;
    // A zero tag or an unsupported FourCC gives 0, and the codec FFmpeg found is used. A supported
    // FourCC that names another codec than FFmpeg's is refused below.
    const std::int32_t byTag = par->codec_tag ? smartCodecIdForFourCC(par->codec_tag) : 0;
    const std::int32_t codec = byTag ? byTag : par->codec_id;
    if (codec != par->codec_id || (par->video_delay > 0 && codec != AV_CODEC_ID_MPEG4))
        return -1;
    const bool avi = format == "avi";
    const bool fits = avi ? (codec == AV_CODEC_ID_MPEG4 || codec == AV_CODEC_ID_MSMPEG4V2 ||
                             codec == AV_CODEC_ID_MSMPEG4V3 || codec == AV_CODEC_ID_H263)
                          : (codec == AV_CODEC_ID_WMV1 || codec == AV_CODEC_ID_WMV2);
    if (!fits || FAILED(checkSmartCapability(codec, par->width, par->height, {}, {}, nullptr, nullptr)))
        return -1;
    return videos.front();
}

bool isSmartCutTask(const KVN_TimeLine &task, OpenedSources *opened, const FaultPlan *faults)
{
    bool any = false;
    for (const KVN_TimeLineGroup &group : task.groups) {
        if (group.tracks.empty() || group.tracks.front().clips.empty())
            continue;
        if (!groupQualifies(group, opened, faults)) {
            if (opened)
                opened->clear();
            return false;
        }
        any = true;
    }
    // Stays false when no group has clips, so an empty task is not taken for a frame-accurate one.
    return any;
}

HRESULT runSmartCutTask(const KVN_TimeLine &task, int firstInput, int firstOutput, JobState &job, RunContext &context,
                        QString &errorText, OpenedSources *opened)
{
    int input = firstInput;
    for (int g = 0; g < task.groupCount(); ++g) {
        const KVN_TimeLineGroup &group = task.groups[g];
        if (group.tracks.empty() || group.tracks.front().clips.empty())
            continue;
        SmartGroup runner(group, g, task.groupCount(), input, firstOutput + g, job, context, errorText,
                                    opened);
        const HRESULT hr = runner.run();
        // Success codes other than S_OK also end the task here, leaving the later groups unrun.
        if (hr != S_OK)
            return hr;
        // Inputs are numbered by clip, outputs by group. With clip counts 2, 0 and 3, the third
        // group starts at firstInput + 2 but writes firstOutput + 2, as the skipped group still
        // uses up an output number.
        input += group.tracks.front().clipCount();
    }
    return S_OK;
}

} // namespace editengine
