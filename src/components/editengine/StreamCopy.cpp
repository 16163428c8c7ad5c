/*
 * Writes the groups of a timeline task to output files by copying streams from the source clips.
 * The task loop takes the groups in order and gives each a runner, which splits one source into
 * parts or trims and joins the clips. A trim offers a single clip to the byte copies first, where
 * S_FALSE passes it on and another result ends the group; the rest goes packet by packet along a
 * route from input to output streams. The first group's segments set the windows of later text
 * outputs, so the order of the groups matters.
 */
#include "components/editengine/StreamCopy.h"

#include "components/editengine/ByteCut.h"
#include "components/editengine/CutPoints.h"
#include "components/editengine/JoinedStream.h"
#include "components/editengine/MediaIo.h"
#include "components/editengine/MatroskaCut.h"
#include "components/editengine/Mp4Cut.h"
#include "components/editengine/PartSplitter.h"
#include "components/editengine/SegmentCopier.h"
#include "components/editengine/StreamCopyInternal.h"
#include "components/editengine/TransportStreamCut.h"
#include "platform/av/AvPointers.h"

#include "core/FileNameUtils.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <memory>

#include <dlfcn.h>

extern "C" {
#include <libavutil/mathematics.h>
}

namespace editengine {


using timeline::TimeUnit::Position;

// Turns a clip's times into the window to copy. In the Position format the start is not looked at:
// the clip is the whole source, or an empty window when its stop is Begin.
Range clipRange(const KVN_TimeLineClip &clip)
{
    Range r;
    if (clip.timeFormat == Position) {
        r.start = 0;
        r.stop = clip.stop == timeline::Position::Begin ? 0 : kEnd;
        return r;
    }
    // Both ends at 0 leave the Range with its defaults. This has to come before the lines below,
    // which would read the stop of 0 as the end of the source.
    if (clip.start == 0 && clip.stop == 0)
        return r;
    r.start = std::max<std::int64_t>(0, clip.start);
    // A stop of 0 or less means the end of the source, and a negative start is raised to 0: start
    // 50 with stop 0 gives 50 to kEnd, start -20 with stop 100 gives 0 to 100.
    r.stop = clip.stop <= 0 ? kEnd : clip.stop;
    return r;
}

// Merges the track's stream choice with the clip's own numbers, which win where they are set; a
// null clip gives the track's choice alone. The extra lists come from the track in either case and
// are held by pointer, so the track must outlive the Selection. The indexes 0, 1 and 2 have to
// agree with the values of Kind, because pickStreams casts a Kind to reach them.
Selection selectionOf(const KVN_TimeLineTrack &track, const KVN_TimeLineClip *clip)
{
    Selection s;
    s.number[0] = track.video;
    s.number[1] = track.audio;
    s.number[2] = track.text;
    s.extra[0] = &track.extraVideo;
    s.extra[1] = &track.extraAudio;
    s.extra[2] = &track.extraText;
    if (clip) {
        const std::int32_t own[3] = {clip->video, clip->audio, clip->text};
        for (int k = 0; k < 3; ++k)
            if (own[k] != timeline::kStreamNotSet)
                s.number[k] = own[k];
    }
    return s;
}

// A kind counts as unselected when its number is 0 and its extra list is empty. The task loop uses
// this to pass over a group before any of its sources is opened.
bool selectsNothing(const Selection &s)
{
    for (int k = 0; k < 3; ++k)
        if (s.number[k] != 0 || (s.extra[k] && !s.extra[k]->empty()))
            return false;
    return true;
}

// Input streams chosen of one kind, in the order their output streams take.
std::vector<int> pickStreams(const InputFile &in, Kind kind, const Selection &s)
{
    const int k = static_cast<int>(kind);
    const std::vector<int> all = in.streamsOf(kind);
    std::vector<int> out;
    const std::int32_t n = s.number[k];
    // The value -1 and an unset number both take every stream of the kind. The extra list is then
    // left aside below, as it could only repeat streams already taken.
    if (n == -1 || n == timeline::kStreamNotSet) {
        out = all;
    } else if (n > 0 && n <= static_cast<int>(all.size())) {
        // Stream numbers count from 1 within their kind, so 2 takes all[1]. A number past the last
        // stream takes nothing and is not an error here; callers notice when no stream at all is
        // left.
        out.push_back(all[n - 1]);
    }
    // Extras are added behind the main choice, even when that is 0, without repeats or numbers out
    // of range. With three streams, number 1 and extras 3, 1, 9 the result is all[0], all[2]: 1 is
    // already there and 9 doesn't exist.
    if (s.extra[k] && n != -1 && n != timeline::kStreamNotSet)
        for (std::int32_t e : *s.extra[k])
            if (e > 0 && e <= static_cast<int>(all.size()) &&
                std::find(out.begin(), out.end(), all[e - 1]) == out.end())
                out.push_back(all[e - 1]);
    return out;
}



namespace {

// --- Groups ---

struct StreamCopyTaskRun
{
    // The references are borrowed from the caller of runStreamCopyTask, so this state lives no
    // longer than that call.
    const KVN_TimeLine &task;
    // Input number of the current group's first clip. The task loop sets it before each group;
    // clip i of the group is reported as firstInput + i.
    int firstInput = 0;
    int firstOutput = 0;
    JobState &job;
    RunContext &context;
    QString &errorText;
    // Groups finished or passed over, the base of the overall progress: (outputsDone * 100 +
    // percent) / groups.
    int outputsDone = 0;
};

// Elementary stream and single-track files.
bool singleStream(const AVOutputFormat *format)
{
    // Muxer names, compared whole. For these, buildRoute stops after the first stream the format
    // takes, and containerTakes falls back on the muxer's own default codecs.
    static const char *const names[] = {"h264", "hevc", "mpeg1video", "mpeg2video", "m4v", "mp3", "mp2",
                                        "adts", "ac3",  "dts",        "wav",        "srt", "ass", "webvtt"};
    return std::any_of(std::begin(names), std::end(names),
                       [&](const char *n) { return QByteArray(format->name) == n; });
}

// Whether the container can hold the codec. The MPEG program stream muxers know no codec table,
// so their audio list is spelled out here.
bool containerTakes(const AVOutputFormat *format, AVCodecID codec, Kind kind)
{
    const QByteArray name(format->name);
    if (kind == Kind::Audio && (name == "mpeg" || name == "vob" || name == "svcd" || name == "dvd")) {
        static const AVCodecID programStreamAudio[] = {AV_CODEC_ID_MP1,     AV_CODEC_ID_MP2,       AV_CODEC_ID_MP3,
                                                       AV_CODEC_ID_PCM_DVD, AV_CODEC_ID_PCM_S16BE, AV_CODEC_ID_AC3,
                                                       AV_CODEC_ID_DTS};
        return std::find(std::begin(programStreamAudio), std::end(programStreamAudio), codec) !=
               std::end(programStreamAudio);
    }
    // The answer is 1 or 0 where the muxer can tell, and negative where it has no information. A
    // negative value must not be read as a refusal, so it goes on to the rules below.
    const int answer = avformat_query_codec(format, codec, FF_COMPLIANCE_NORMAL);
    if (answer >= 0)
        return answer != 0;
    // No table: a raw stream muxer takes its own codec only.
    if (singleStream(format))
        return codec == format->video_codec || codec == format->audio_codec || codec == format->subtitle_codec;
    // Lack of information is no ground to drop a stream here, so a container that is not in the
    // single-stream list gets it.
    return true;
}

// True for a group that writes neither video nor sound: a subtitle or GPS text output.
bool writesTextOnly(const KVN_TimeLineGroup &group)
{
    // Tested first because a GPS text group counts as text whatever its stream numbers say.
    if (isGpsTextGroup(group))
        return true;
    // The track's choice alone is judged here; numbers set on single clips don't change the
    // answer. The group must have a track, which the task loop has made sure of before it asks.
    const Selection s = selectionOf(group.tracks.front(), nullptr);
    for (Kind kind : {Kind::Video, Kind::Audio}) {
        const int k = static_cast<int>(kind);
        if (s.number[k] != 0 || (s.extra[k] && !s.extra[k]->empty()))
            return false;
    }
    return true;
}

// Builds the output streams from the first source and the route of each input. A later source
// whose streams don't fit the output's is refused, with the reason in `why` when given.
HRESULT buildRoute(const InputFile &in, const Selection &sel, const AVOutputFormat *format, bool keepTags,
                   std::vector<const AVStream *> *templates, const JoinTarget *existing, Route &route,
                   QString *why = nullptr)
{
    // Works in two modes. With `templates` it handles the first source: accepted streams are
    // appended there and numbered in that order. With null `templates` it handles a later source,
    // and `existing` must be given, since the streams are matched against it.
    AVFormatContext *ctx = in.context();
    // An entry of -1 means the input stream is not copied. The entries for converters are made for
    // later sources only, as the first one defines the format the others have to meet.
    route.output.assign(ctx->nb_streams, -1);
    route.repack.assign(templates ? 0 : ctx->nb_streams, nullptr);
    route.reference = -1;
    int next = 0;
    // This order of kinds is also the order of the output streams: video first, then audio, then
    // text, whatever their order in the source.
    for (Kind kind : {Kind::Video, Kind::Audio, Kind::Text}) {
        int ordinal = 0;
        for (int si : pickStreams(in, kind, sel)) {
            const AVStream *st = ctx->streams[si];
            const AVCodecID codec = st->codecpar->codec_id;
            if (templates) {
                if (codec == AV_CODEC_ID_NONE && !keepTags)
                    continue;
                // Unsuitable streams of the first source are dropped without an error, so S_OK can
                // come with no templates at all; trim and split test for that themselves.
                if (codec != AV_CODEC_ID_NONE && !containerTakes(format, codec, kind))
                    continue;
                if (singleStream(format) && !templates->empty())
                    continue;
                // For a video and two AAC streams into adts, the video is refused, the first AAC
                // stream becomes output 0 and the second is skipped as the format holds one
                // stream. The route reads -1, 0, -1.
                templates->push_back(st);
                route.output[si] = next++;
            } else {
                // A later source: its k-th stream of a kind goes to the output's k-th of that kind.
                int seen = 0;
                // `seen` counts the output streams of this kind alone, because the test of the
                // kind comes first and cuts the increment off. With outputs video, audio, audio, a
                // source's second audio stream has ordinal 1: output 1 is seen as 0, output 2 as
                // 1, so it goes to output 2. A source stream without a counterpart keeps -1 and is
                // left out.
                for (int o = 0; o < static_cast<int>(existing->streams.size()); ++o) {
                    const JoinTarget::Stream &target = existing->streams[o];
                    if (target.kind != kind || seen++ != ordinal)
                        continue;
                    QString reason;
                    // A target without parameters can't be compared, and is reported as a lack of
                    // memory rather than as a mismatch.
                    HRESULT hr = target.parameters
                                     ? JoinedStream::check(st->codecpar, target.parameters.get(), reason)
                                     : E_OUTOFMEMORY;
                    // The output stream has a single display matrix for its whole length, so a
                    // source turned another way would be shown wrongly after the join even though
                    // its codec parameters fit.
                    if (SUCCEEDED(hr) && displayMatrixOf(st) != target.displayMatrix) {
                        reason = QStringLiteral("its pictures are shown turned otherwise than the output's");
                        hr = VFW_E_INVALIDMEDIATYPE;
                    }
                    if (FAILED(hr)) {
                        if (why)
                            *why = reason;
                        return hr;
                    }
                    route.output[si] = o;
                    route.repack[si] = JoinedStream::make(st->codecpar, target.parameters.get());
                }
            }
            ++ordinal;
            // The first video stream that really goes to the output decides where cuts fall.
            // Without one the reference stays -1, which copiesEveryStream refuses and split
            // replaces with a sound or text stream.
            if (kind == Kind::Video && route.reference < 0 && route.output[si] >= 0)
                route.reference = si;
        }
    }
    return S_OK;
}

// The refusal of a source none of whose chosen streams the output takes: a damaged header leaves no
// stream that can be read at all, which is the file's fault, not the output's.
HRESULT noStreamsToWrite(const InputFile &in, const QString &cannot, QString &errorText)
{
    const AVFormatContext *ctx = in.context();
    // One readable stream is enough, whether it was chosen or not: the refusal is then about the
    // choice or the output, and the caller's text is used.
    const bool readable = std::any_of(ctx->streams, ctx->streams + ctx->nb_streams, [](const AVStream *st) {
        return kindOf(st) != Kind::Other && st->codecpar->codec_id != AV_CODEC_ID_NONE;
    });
    if (!readable) {
        errorText = QStringLiteral("\"%1\" is damaged or unreadable: none of its streams can be read").arg(in.path());
        return VFW_E_INVALID_FILE_FORMAT;
    }
    errorText = cannot;
    return VFW_E_NO_ACCEPTABLE_TYPES;
}

// True when every stream of the input is copied into `format` and one video stream decides where
// the cut falls, as the byte copies need.
bool copiesEveryStream(const InputFile &in, const KVN_TimeLineTrack &track, const KVN_TimeLineClip &clip,
                       const AVOutputFormat *format, Route &route)
{
    // The templates serve only to put buildRoute into its first-source mode. A stream of a kind it
    // doesn't go through keeps -1, so a single one is enough to send the file to the packet copy,
    // and so is a second video stream, which would leave open whose key frames count.
    std::vector<const AVStream *> templates;
    return buildRoute(in, selectionOf(track, &clip), format, true, &templates, nullptr, route) == S_OK &&
           route.reference >= 0 && in.streamsOf(Kind::Video).size() == 1 &&
           std::none_of(route.output.begin(), route.output.end(), [](int output) { return output < 0; });
}

// Does the work for one group and is made anew for the next. It keeps references to the run and
// the group, which must outlive it. Methods that reach for the first track's front clip rely on
// the task loop having passed over groups without tracks or clips.
class StreamCopyGroupRunner
{
public:
    StreamCopyGroupRunner(StreamCopyTaskRun &run, const KVN_TimeLineGroup &group, int outputIndex)
        : m_run(run), m_group(group), m_outputIndex(outputIndex)
    {}

    // `reference` holds the main output's segments by clip index, or is null when the group keeps
    // its own times. When media is written with success, `results` has one entry per clip, with
    // empty ones for clips left out, so that a companion group can be matched by index.
    HRESULT trim(const std::vector<SegmentResult> *reference, std::vector<SegmentResult> &results);
    HRESULT trimGpsText(const std::vector<SegmentResult> *reference);
    HRESULT split(const KVN_TimeLineTask &splitTask);

private:
    HRESULT openSource(const QString &path);
    HRESULT outputPath(const AVOutputFormat *format, const QString &source, QString &path);
    HRESULT trimTransportStream(std::vector<SegmentResult> &results);
    HRESULT trimMatroska(std::vector<SegmentResult> &results);
    // The MP4 byte copy begun before the roads are chosen, with what needs no FFmpeg (whose
    // libraries may still be loading): for a group of one clip whose source and output, named by
    // the group, have the same MP4 or MOV extension. trimMp4 goes on with it if the cut is its.
    BegunMp4Cut beginMp4();
    HRESULT trimMp4(std::vector<SegmentResult> &results, BegunMp4Cut begun);
    // A byte copy's entry, as cutMp4 and cutMatroska.
    using ByteCut = std::function<HRESULT(const ByteCutRequest &, RunContext &, const std::function<void(int)> &,
                                          ByteCutResult &, QString &)>;
    // The byte copies' common steps around `cut`: the group is one clip with its sound, into the
    // container its source's name tells (one of `containers`), which the output's name tells too;
    // the source, opened by `openInput`, is read by a reader whose name holds `demuxer`. S_FALSE
    // when the group needs the packet copy.
    HRESULT trimByBytes(std::initializer_list<const char *> containers, const char *demuxer,
                        const std::function<HRESULT(InputFile *&)> &openInput, const ByteCut &cut,
                        std::vector<SegmentResult> &results);
    // Refuses a join before anything is written when a source after clip `first` holds streams
    // that don't fit the output's.
    HRESULT checkJoin(int first, const JoinTarget &target, const AVOutputFormat *format, bool keepTags);
    // The byte copies take a group of one clip that keeps its sound.
    bool isOneClipWithSound() const;
    // A byte copy's request for the group's one clip into `path` (its `open` left to the caller).
    ByteCutRequest byteCutRequest(const QString &path) const;
    // The progress of the group's one output as a byte copy reports it.
    std::function<void(int)> outputProgress();

    StreamCopyTaskRun &m_run;
    const KVN_TimeLineGroup &m_group;
    int m_outputIndex;
    // The source of the packet copy or the split, kept from clip to clip. The byte copies open
    // inputs of their own and leave this one alone.
    std::unique_ptr<InputFile> m_in;
};

HRESULT StreamCopyGroupRunner::openSource(const QString &path)
{
    // Neighbouring clips of one source share the open file, which spares probing it again. The
    // reading position is wherever the last use left it, so split rewinds after this call.
    if (m_in && m_in->path() == path)
        return S_OK;
    m_in = std::make_unique<InputFile>(m_run.context.faults());
    return m_in->open(path, m_run.errorText);
}

HRESULT StreamCopyGroupRunner::outputPath(const AVOutputFormat *format, const QString &source, QString &path)
{
    QString extension = firstExtension(format);
    // Without an output type the result keeps the source's extension, even where the muxer would
    // suggest another.
    if (m_group.out_type == timeline::OutType::None || extension.isEmpty())
        extension = GetFileExtension(source);
    path = m_group.output;
    if (path.isEmpty())
        path = defaultOutputName(source, m_group.outdir, m_group.outmask, m_run.job.nextNumber, extension);
    if (path.isEmpty()) {
        m_run.errorText = QStringLiteral("The output name mask \"%1\" gives no file name").arg(m_group.outmask);
        return HRESULT_FROM_WIN32(ERROR_INVALID_NAME);
    }
    // The clips of the whole group are compared, not just the current one: creating the output
    // over a source that is read later would destroy it before its turn.
    for (const KVN_TimeLineTrack &track : m_group.tracks)
        for (const KVN_TimeLineClip &clip : track.clips)
            if (!clip.src.isEmpty() && samePath(clip.src, path)) {
                m_run.errorText = QStringLiteral("The output file \"%1\" is one of the input files").arg(path);
                return E_INVALIDARG;
            }
    return S_OK;
}

// GPS text side files are cut by their records' times: the same windows as the main output.
HRESULT StreamCopyGroupRunner::trimGpsText(const std::vector<SegmentResult> *reference)
{
    const std::vector<KVN_TimeLineClip> &clips = m_group.tracks.front().clips;
    QString source;
    // The first clip that has a side file names the output, as leading rows may have none.
    for (const KVN_TimeLineClip &clip : clips)
        if (source.isEmpty())
            source = clip.src;
    QString path = m_group.output;
    if (path.isEmpty())
        path =
            defaultOutputName(source, m_group.outdir, m_group.outmask, m_run.job.nextNumber, GetFileExtension(source));
    for (const KVN_TimeLineClip &clip : clips)
        if (!clip.src.isEmpty() && samePath(clip.src, path)) {
            m_run.errorText = QStringLiteral("The output file \"%1\" is one of the input files").arg(path);
            return E_INVALIDARG;
        }
    m_run.context.setOutput(m_outputIndex, path);
    QByteArray text;
    for (std::size_t i = 0; i < clips.size(); ++i) {
        const KVN_TimeLineClip &clip = clips[i];
        // Reported for rows without a file too, so the input numbers stay in step with the clip
        // indexes.
        m_run.context.setInput(m_run.firstInput + static_cast<int>(i), clip.src);
        if (clip.src.isEmpty())
            continue;
        QFile file(clip.src);
        if (!file.open(QIODevice::ReadOnly)) {
            m_run.errorText = QStringLiteral("Can't open \"%1\"").arg(clip.src);
            return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
        }
        Range range = clipRange(clip);
        // The main output may have begun elsewhere than asked. If the clip wants 10 to 20 s and
        // the main segment has origin 8 s and duration 12 s, the lines of 8 to 20 s are taken,
        // which keeps the text in step with the pictures.
        if (reference && i < reference->size())
            range = {(*reference)[i].origin, (*reference)[i].origin + (*reference)[i].duration};
        text += cutGpsLines(file.readAll(), range.start, range.stop);
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    OutputFile out(m_run.context.faults());
    // Opened only after every side file has been read, so one that can't be opened ends the group
    // before the output is touched.
    HRESULT hr = out.open(path, m_run.context.measureOnly(), m_run.errorText);
    if (FAILED(hr))
        return hr;
    avio_write(out.io(), reinterpret_cast<const unsigned char *>(text.constData()), static_cast<int>(text.size()));
    m_run.context.setOutputSize(text.size());
    return out.commit(m_run.errorText);
}

bool StreamCopyGroupRunner::isOneClipWithSound() const
{
    if (m_group.tracks.size() != 1 || m_group.tracks.front().clips.size() != 1)
        return false;
    const KVN_TimeLineClip &clip = m_group.tracks.front().clips.front();
    // A clip that is to be silenced has to go through the packet copy, because the byte copies
    // take all streams of the source as they are.
    return !clip.src.isEmpty() && !(clip.flags & timeline::TrackFlag::AudioSilence);
}

// Expects a group that isOneClipWithSound has accepted, as it looks at the first clip of the first
// track only.
ByteCutRequest StreamCopyGroupRunner::byteCutRequest(const QString &path) const
{
    const KVN_TimeLineTrack &track = m_group.tracks.front();
    const KVN_TimeLineClip &clip = track.clips.front();
    ByteCutRequest request;
    request.source = clip.src;
    const Range range = clipRange(clip);
    request.start = range.start;
    request.stop = range.stop;
    request.output = path;
    request.measureOnly = m_run.context.measureOnly();
    request.acceptShort = (track.flags & timeline::TrackFlag::IgnoreTrimmingErrors) != 0;
    return request;
}

// The group has a single clip here, so input and output share one percentage. With 4 groups, 1 of
// them done and 50 percent of this one, the total is (100 + 50) / 4 = 37. The function returned
// holds `this` and must not outlive the runner.
std::function<void(int)> StreamCopyGroupRunner::outputProgress()
{
    const int groups = std::max(1, m_run.task.groupCount());
    return [this, groups](int percent) {
        m_run.context.setPercents(percent, percent, (m_run.outputsDone * 100 + percent) / groups);
    };
}

// One clip of a transport stream into a transport stream with all its streams: the source's own
// packets are copied. S_FALSE when the group needs the packet copy.
HRESULT StreamCopyGroupRunner::trimTransportStream(std::vector<SegmentResult> &results)
{
    const KVN_TimeLineTrack &track = m_group.tracks.front();
    const KVN_TimeLineClip &clip = track.clips.front();
    const AVOutputFormat *byName = guessByName(clip.src);
    // Judged from the output type or the source's name, before anything is opened: a group of
    // another container costs no file access here.
    const bool transportStream =
        m_group.out_type == timeline::OutType::MpgTs ||
        (m_group.out_type == timeline::OutType::None && byName && QByteArray(byName->name) == "mpegts");
    if (!isOneClipWithSound() || !transportStream)
        return S_FALSE;
    m_run.context.setInput(m_run.firstInput, clip.src);
    // Only the container's header: the stream parameters found by decoding are not needed.
    InputFile in(m_run.context.faults());
    // Error texts of the trial opening are dropped. The packet copy opens the file again and
    // reports the failure itself.
    QString ignored;
    if (in.open(clip.src, ignored, InputMode::Header) != S_OK || !in.context()->iformat ||
        QByteArray(in.context()->iformat->name) != "mpegts")
        return S_FALSE;
    const AVOutputFormat *format = nullptr;
    if (chooseMuxer(m_group.out_type, m_group.output, in, format, ignored) != S_OK ||
        QByteArray(format->name) != "mpegts")
        return S_FALSE;
    Route route;
    if (!copiesEveryStream(in, track, clip, format, route))
        return S_FALSE;
    QString path;
    HRESULT hr = outputPath(format, clip.src, path);
    if (FAILED(hr))
        return hr;
    m_run.context.setOutput(m_outputIndex, path);
    QDir().mkpath(QFileInfo(path).absolutePath());

    const TransportStreamCutRequest request{byteCutRequest(path), &in, route.output, route.reference};
    TransportStreamCutResult cut;
    hr = cutTransportStream(request, m_run.context, outputProgress(), cut, m_run.errorText);
    // S_FALSE from the cut leaves here as well, with no result added, so trim can still offer the
    // clip to the packet copy.
    if (hr != S_OK)
        return hr;
    results.push_back({cut.origin, 0, cut.duration});
    return S_OK;
}

// One clip of a Matroska or WebM file into the same container with all its streams: the source's
// clusters are copied. S_FALSE when the group needs the packet copy.
HRESULT StreamCopyGroupRunner::trimMatroska(std::vector<SegmentResult> &results)
{
    const QString &source = m_group.tracks.front().clips.front().src;
    // The output keeps the source's EBML header. The cut copies the video unchanged: its stream
    // parameters come from its sequence where it can, not from decoding. The packet copy, if it
    // takes the cut, opens the file afresh.
    InputFile in(m_run.context.faults());
    return trimByBytes(
        {"matroska", "webm"}, "matroska",
        [&](InputFile *&input) {
            // Called from inside the cut by way of the request's `open`. The pointer handed out is
            // to the local input above, which lives until trimByBytes has returned.
            if (in.open(source, m_run.errorText, InputMode::StreamsFromSequence) != S_OK)
                return S_FALSE;
            input = &in;
            return S_OK;
        },
        [](const ByteCutRequest &request, RunContext &context, const std::function<void(int)> &progress,
           ByteCutResult &cut, QString &errorText) { return cutMatroska(request, context, progress, cut, errorText); },
        results);
}

// An empty return is not a refusal: trimMp4 runs all the same and is handed the empty start.
BegunMp4Cut StreamCopyGroupRunner::beginMp4()
{
    if (!isOneClipWithSound() || m_group.output.isEmpty())
        return {};
    const QString &source = m_group.tracks.front().clips.front().src;
    const QString extension = GetFileExtension(source).toLower();
    // These tests stand in for steps that come later. The extensions are compared instead of
    // muxers, an output equal to the source is ruled out before outputPath does so, and the folder
    // must exist already, since it isn't created until the cut has been found to fit.
    if ((extension != QStringLiteral("mp4") && extension != QStringLiteral("mov")) ||
        GetFileExtension(m_group.output).toLower() != extension || samePath(source, m_group.output) ||
        !QFileInfo(QFileInfo(m_group.output).absolutePath()).isDir())
        return {};
    return beginMp4Cut(byteCutRequest(m_group.output), m_run.context);
}

// One clip of an MP4 or MOV file into the same container with all its streams: the source's
// media data is copied. S_FALSE when the group needs the packet copy.
HRESULT StreamCopyGroupRunner::trimMp4(std::vector<SegmentResult> &results, BegunMp4Cut begun)
{
    const QString &source = m_group.tracks.front().clips.front().src;
    // The output keeps the source's file type. Only the container's header is read: the movie
    // header tells every stream's parameters the cut needs, and the packet copy opens the file
    // afresh when it takes the cut.
    InputFile in(m_run.context.faults());
    return trimByBytes(
        {"mp4", "mov"}, "mp4",
        [&](InputFile *&input) {
            QString ignored;
            if (in.open(source, ignored, InputMode::Header) != S_OK)
                return S_FALSE;
            input = &in;
            return S_OK;
        },
        [&](const ByteCutRequest &request, RunContext &context, const std::function<void(int)> &progress,
            ByteCutResult &cut, QString &errorText) {
            // The begun cut is moved out here, so this function can be called once only;
            // trimByBytes does just that.
            return cutMp4(request, context, progress, cut, errorText, std::move(begun));
        },
        results);
}

// The tests go from cheap to costly: first the shape of the group, then the names, and the
// source's header only when the cut calls `open`. S_FALSE from any of them, or from the cut
// itself, leaves the clip to the packet copy.
HRESULT StreamCopyGroupRunner::trimByBytes(std::initializer_list<const char *> containers, const char *demuxer,
                                           const std::function<HRESULT(InputFile *&)> &openInput,
                                           const ByteCut &cut, std::vector<SegmentResult> &results)
{
    const KVN_TimeLineTrack &track = m_group.tracks.front();
    const KVN_TimeLineClip &clip = track.clips.front();
    if (!isOneClipWithSound())
        return S_FALSE;
    // The same container as the source's, which the output's name must tell too.
    const AVOutputFormat *byName = guessByName(clip.src);
    if (!byName || std::none_of(containers.begin(), containers.end(),
                                [&](const char *name) { return QByteArray(byName->name) == name; }))
        return S_FALSE;
    QString path;
    if (outputPath(byName, clip.src, path) != S_OK || !guessByName(path) ||
        QByteArray(guessByName(path)->name) != QByteArray(byName->name)) {
        // A name that can't be used is not reported from here. The packet copy builds the name
        // again and gives the error; a text left behind could end up beside a successful result.
        m_run.errorText.clear();
        return S_FALSE;
    }
    m_run.context.setInput(m_run.firstInput, clip.src);

    ByteCutRequest request = byteCutRequest(path);
    request.open = [&](InputFile *&input, int &video) {
        QString ignored;
        InputFile *in = nullptr;
        if (openInput(in) != S_OK)
            return S_FALSE;
        const AVOutputFormat *format = nullptr;
        Route route;
        // FFmpeg names a demuxer by the list of formats it reads, such as "matroska,webm", hence
        // the search within the name. Muxer names are single words and are compared whole.
        if (!in->context()->iformat || !QByteArray(in->context()->iformat->name).contains(demuxer) ||
            chooseMuxer(m_group.out_type, m_group.output, *in, format, ignored) != S_OK ||
            QByteArray(format->name) != QByteArray(byName->name) || !copiesEveryStream(*in, track, clip, format, route))
            return S_FALSE;
        // Reported only now that the source has passed, so a group refused by this road doesn't
        // announce an output.
        m_run.context.setOutput(m_outputIndex, path);
        input = in;
        video = route.reference;
        return S_OK;
    };
    QDir().mkpath(QFileInfo(path).absolutePath());
    ByteCutResult result;
    const HRESULT hr = cut(request, m_run.context, outputProgress(), result, m_run.errorText);
    if (hr != S_OK)
        return hr;
    results.push_back({result.origin, 0, result.duration});
    return S_OK;
}

QString joinRefusal(const QString &source, const QString &why)
{
    return QStringLiteral("\"%1\" holds streams of another format than the first file and can't be joined to it: %2")
        .arg(source, why);
}

// Opens each distinct later source once, whatever the number of its clips, and skips those with
// the first clip's source, which gave the target its format. Costs an extra opening per source,
// but a mismatch in the last clip shows before the first is copied.
HRESULT StreamCopyGroupRunner::checkJoin(int first, const JoinTarget &target, const AVOutputFormat *format, bool keepTags)
{
    const KVN_TimeLineTrack &track = m_group.tracks.front();
    const QString &firstSource = track.clips[first].src;
    QStringList checked;
    for (std::size_t j = static_cast<std::size_t>(first) + 1; j < track.clips.size(); ++j) {
        const KVN_TimeLineClip &clip = track.clips[j];
        if (clip.src.isEmpty() || clip.src == firstSource || checked.contains(clip.src))
            continue;
        checked.append(clip.src);
        InputFile in(m_run.context.faults());
        HRESULT hr = in.open(clip.src, m_run.errorText);
        if (FAILED(hr) && (track.flags & timeline::TrackFlag::IgnoreTrimmingErrors)) {
            m_run.errorText.clear(); // left out when its turn comes
            continue;
        }
        if (FAILED(hr))
            return hr;
        // Built for the test alone and thrown away; trim builds the route again when the clip's
        // turn comes.
        Route route;
        QString why;
        hr = buildRoute(in, selectionOf(track, &clip), format, keepTags, nullptr, &target, route, &why);
        if (FAILED(hr)) {
            m_run.errorText = joinRefusal(clip.src, why);
            return hr;
        }
    }
    return S_OK;
}

HRESULT StreamCopyGroupRunner::trim(const std::vector<SegmentResult> *reference, std::vector<SegmentResult> &results)
{
    if (isGpsTextGroup(m_group))
        return trimGpsText(reference);
    // With a reference the window is already fixed by the main output, which the byte copies'
    // request has no means to say, so they are tried only without one.
    if (!reference) {
        // Started before the other roads are asked, so its preparation can go on while they look
        // at the clip. If one of them takes the group, the begun cut is dropped on return.
        BegunMp4Cut begun = beginMp4();
        HRESULT hr = trimTransportStream(results);
        if (hr == S_FALSE)
            hr = trimMatroska(results);
        if (hr == S_FALSE)
            hr = trimMp4(results, std::move(begun));
        // Success and failure both end the group here. Only S_FALSE, the answer that none of the
        // byte copies fits, goes on to the packet copy.
        if (hr != S_FALSE)
            return hr;
    }
    const KVN_TimeLineTrack &track = m_group.tracks.front();
    const std::vector<KVN_TimeLineClip> &clips = track.clips;
    const bool keepTags = m_group.compatibility != timeline::Compatibility::Original ||
                          track.compatibility != timeline::Compatibility::Original;
    Muxer mux(m_run.context.faults());
    JoinTarget joinTarget;
    const AVOutputFormat *format = nullptr;
    QString path;
    std::int64_t offset = 0;
    const int count = static_cast<int>(clips.size());
    for (int i = 0; i < count; ++i) {
        const KVN_TimeLineClip &clip = clips[i];
        const int input = m_run.firstInput + i;
        m_run.context.setInput(input, clip.src);
        const SegmentResult *main = reference && i < static_cast<int>(reference->size()) ? &(*reference)[i] : nullptr;
        if (clip.src.isEmpty()) {
            // A row without a side file: its place in the output stays empty.
            offset = main ? main->offset + main->duration : offset;
            results.push_back({0, offset, 0});
            continue;
        }
        HRESULT hr = openSource(clip.src);
        if (FAILED(hr) && (track.flags & timeline::TrackFlag::IgnoreTrimmingErrors)) {
            // A fragment that cannot be read is left out; the rest is written.
            m_in.reset();
            m_run.errorText.clear();
            results.push_back({0, offset, 0});
            continue;
        }
        if (FAILED(hr))
            return hr;
        const Selection sel = selectionOf(track, &clip);
        Route route;
        // The output is made from the first clip that can be opened, not necessarily clip 0, as
        // earlier rows may be empty or left out. Its streams then bind all later clips.
        if (!mux.created()) {
            hr = chooseMuxer(m_group.out_type, m_group.output, *m_in, format, m_run.errorText);
            if (FAILED(hr))
                return hr;
            // With tags kept and no output type given, the muxer told by the source's name
            // replaces the one chosen above, if the name tells one.
            if (keepTags && m_group.out_type == timeline::OutType::None)
                format = guessByName(m_in->path()) ? guessByName(m_in->path()) : format;
            hr = outputPath(format, m_in->path(), path);
            if (FAILED(hr))
                return hr;
            std::vector<const AVStream *> templates;
            hr = buildRoute(*m_in, sel, format, keepTags, &templates, nullptr, route);
            if (FAILED(hr))
                return hr;
            if (templates.empty())
                return noStreamsToWrite(
                    *m_in,
                    QStringLiteral("None of the chosen streams of \"%1\" can be written into \"%2\"")
                        .arg(clip.src, path),
                    m_run.errorText);
            // `templates` points into the input that is open now, which openSource replaces at the
            // next source. Later clips are therefore matched against this target instead.
            joinTarget = joinTargetOf(templates);
            // Must come before the muxer is created, so a join that is refused leaves no
            // half-written output behind.
            hr = checkJoin(i, joinTarget, format, keepTags);
            if (FAILED(hr))
                return hr;
            m_run.context.setOutput(m_outputIndex, path);
            QDir().mkpath(QFileInfo(path).absolutePath());
            // Keeping the stream identifiers makes sense only from one transport stream to
            // another, so both the chosen muxer and the demuxer of this first source are tested.
            const bool keepPids = (track.flags & timeline::TrackFlag::KeepMpeg2TsPids) &&
                                  QByteArray(format->name) == "mpegts" && m_in->context()->iformat &&
                                  QByteArray(m_in->context()->iformat->name) == "mpegts";
            hr = mux.create(format, path, m_run.context.measureOnly(), templates, keepTags, m_in->context(),
                            m_run.errorText, keepPids);
            if (FAILED(hr))
                return hr;
        } else {
            QString why;
            hr = buildRoute(*m_in, sel, format, keepTags, nullptr, &joinTarget, route, &why);
            if (FAILED(hr)) {
                m_run.errorText = joinRefusal(clip.src, why);
                return hr;
            }
        }
        SegmentRequest request;
        request.range = clipRange(clip);
        request.silent = (clip.flags & timeline::TrackFlag::AudioSilence) != 0;
        request.acceptShort = (track.flags & timeline::TrackFlag::IgnoreTrimmingErrors) != 0;
        request.offset = main ? main->offset : offset;
        // A companion takes the main segment's origin and end instead of finding its own, and its
        // offset as well, so the two outputs stay aligned from clip to clip.
        if (main) {
            request.forced = true;
            request.forcedOrigin = main->origin;
            request.forcedEnd = main->origin + main->duration;
        }
        SegmentCopier copier(*m_in, route, mux, m_run.context);
        copier.onProgress = [&, i](int percent) {
            // Clip i counts as i finished clips plus its own share. For the second of 4 clips at
            // 50 percent the output is at (100 + 50) / 4 = 37; with one of 2 groups done the total
            // is (100 + 37) / 2 = 68.
            const int output = (i * 100 + percent) / std::max(1, count);
            const int groups = std::max(1, m_run.task.groupCount());
            m_run.context.setPercents(percent, output, (m_run.outputsDone * 100 + output) / groups);
            m_run.context.setOutputSize(mux.bytes());
        };
        SegmentResult result;
        hr = copier.run(request, result, m_run.errorText);
        if (FAILED(hr))
            return hr;
        results.push_back(result);
        // The next clip starts at the length really written, which may differ from the one asked
        // for, so no gap or overlap arises at the join.
        offset = result.offset + result.duration;
    }
    // All rows were empty or left out: no output was created, and that counts as success.
    if (!mux.created())
        return S_OK;
    const HRESULT hr = mux.finish(m_run.errorText);
    m_run.context.setOutputSize(mux.bytes());
    return hr;
}

// Splits the whole source into parts of a duration, a size or a number (see PartSplitter).
HRESULT StreamCopyGroupRunner::split(const KVN_TimeLineTask &splitTask)
{
    // Takes the first clip's source only and splits it as a whole; the clip's start and stop are
    // not looked at.
    const KVN_TimeLineTrack &track = m_group.tracks.front();
    if (track.clips.empty())
        return S_OK;
    const KVN_TimeLineClip &clip = track.clips.front();
    m_run.context.setInput(m_run.firstInput, clip.src);
    HRESULT hr = openSource(clip.src);
    if (FAILED(hr))
        return hr;
    hr = m_in->rewind(m_run.errorText);
    if (FAILED(hr))
        return hr;
    const AVOutputFormat *format = nullptr;
    hr = chooseMuxer(m_group.out_type, m_group.output, *m_in, format, m_run.errorText);
    if (FAILED(hr))
        return hr;
    const bool keepTags = m_group.compatibility != timeline::Compatibility::Original;
    Route route;
    std::vector<const AVStream *> templates;
    hr = buildRoute(*m_in, selectionOf(track, &clip), format, keepTags, &templates, nullptr, route);
    if (FAILED(hr))
        return hr;
    if (templates.empty())
        return noStreamsToWrite(
            *m_in, QStringLiteral("None of the chosen streams of \"%1\" can be split").arg(clip.src), m_run.errorText);
    if (splitTask.time <= 0) {
        m_run.errorText = QStringLiteral("The split value must be greater than 0");
        return E_INVALIDARG;
    }
    AVFormatContext *ctx = m_in->context();
    // Tells the demuxer to drop the streams that aren't copied. The read loop still tests the
    // route, so a packet that comes through all the same is not passed to the splitter.
    for (unsigned i = 0; i < ctx->nb_streams; ++i)
        ctx->streams[i]->discard = route.outputOf(static_cast<int>(i)) >= 0 ? AVDISCARD_DEFAULT : AVDISCARD_ALL;

    QString extension = firstExtension(format);
    if (m_group.out_type == timeline::OutType::None || extension.isEmpty())
        extension = GetFileExtension(clip.src);
    QString folder = m_group.outdir;
    if (folder.isEmpty())
        folder = GetFolderPart(m_group.output.isEmpty() ? clip.src : m_group.output);
    QString mask = m_group.outmask;
    // Parts need names that differ. The default mask therefore adds a numbered ending to the name
    // of the output or, failing that, of the source.
    if (mask.isEmpty())
        mask = GetFileNamePart(m_group.output.isEmpty() ? clip.src : m_group.output, true) + QStringLiteral("_[n:4]");
    std::int32_t number = maskFirstNumber(mask, m_run.job);
    if (!QDir().mkpath(folder)) {
        m_run.errorText = QStringLiteral("Can't create the folder \"%1\"").arg(folder);
        return HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
    }

    // 0 stands for an unknown length. A split into a number of parts can't do without it and is
    // refused below; a split by size or duration goes on, but without progress.
    const std::int64_t total = ctx->duration > 0 ? platform::avToUnits(ctx->duration, AV_TIME_BASE_Q) : 0;
    const int unit = splitTask.timeFormat;
    if (unit == timeline::TimeUnit::Parts && total <= 0) {
        m_run.errorText = QStringLiteral("The length of \"%1\" is unknown").arg(clip.src);
        return E_FAIL;
    }

    auto openPart = [&](std::int64_t, std::unique_ptr<Muxer> &mux) -> HRESULT {
        const QString path = maskedName(folder, mask, clip.src, number, extension);
        if (path.isEmpty()) {
            m_run.errorText = QStringLiteral("The output name mask \"%1\" gives no file name").arg(mask);
            return HRESULT_FROM_WIN32(ERROR_INVALID_NAME);
        }
        // Tested for each part, because the number gives each a new name and any of them could hit
        // the source.
        if (samePath(path, clip.src)) {
            m_run.errorText = QStringLiteral("The output file \"%1\" is the input file").arg(path);
            return E_INVALIDARG;
        }
        // Raised only once the name has been accepted. The muxer is handed to the splitter, which
        // gives it back through closePart.
        ++number;
        mux = std::make_unique<Muxer>(m_run.context.faults());
        m_run.context.setOutput(m_outputIndex, path);
        return mux->create(format, path, m_run.context.measureOnly(), templates, keepTags, ctx, m_run.errorText);
    };
    // Takes the muxer over and destroys it on return. A part is listed among the job's results
    // only after it has been finished with success.
    auto closePart = [&](std::unique_ptr<Muxer> mux) -> HRESULT {
        const QString path = mux->path();
        const HRESULT result = mux->finish(m_run.errorText);
        if (SUCCEEDED(result))
            m_run.context.addSplitResult(QFileInfo(path).absoluteFilePath());
        return result;
    };
    SplitRule rule;
    // Any unit other than bytes and parts is taken as a duration.
    rule.by = unit == timeline::TimeUnit::Bytes   ? SplitBy::Size
              : unit == timeline::TimeUnit::Parts ? SplitBy::Parts
                                                  : SplitBy::Duration;
    rule.value = splitTask.time;
    rule.total = total;
    // Without video, the sound decides where parts start.
    int reference = route.reference;
    // Looks at sound first and then at text, and only while no reference is set, so video keeps
    // its precedence and the first routed stream wins.
    for (Kind kind : {Kind::Audio, Kind::Text})
        for (int si : m_in->streamsOf(kind))
            if (reference < 0 && route.outputOf(si) >= 0)
                reference = si;
    PartSplitter splitter(ctx, route.output, reference, rule, openPart, closePart);

    PacketPtr packet(av_packet_alloc());
    if (!packet)
        return E_OUTOFMEMORY;
    std::int64_t firstTime = AV_NOPTS_VALUE;
    for (;;) {
        if (m_run.context.stopRequested())
            return E_ABORT;
        const int r = m_in->read(packet.get());
        if (r < 0) {
            if (m_in->atEnd(r))
                break;
            m_run.errorText = QStringLiteral("Can't read \"%1\" (%2)").arg(clip.src, avErrorText(r));
            return hresultFromAv(r);
        }
        m_in->markRead();
        const int si = packet->stream_index;
        if (route.outputOf(si) < 0) {
            av_packet_unref(packet.get());
            continue;
        }
        // Taken now because the packet is released below, before the progress needs its time.
        const std::int64_t d = decodeTime(packet.get(), ctx->streams[si]->time_base);
        hr = splitter.take(packet.get());
        av_packet_unref(packet.get());
        if (FAILED(hr))
            return hr;
        // Progress is measured from the first time read, since a source's clock need not start at
        // 0. A packet without a time leaves this unset for the next one.
        if (firstTime == AV_NOPTS_VALUE)
            firstTime = d;
        if (total > 0 && d != AV_NOPTS_VALUE && splitter.current()) {
            const int percent = percentPassed(d, firstTime, total);
            const int groups = std::max(1, m_run.task.groupCount());
            m_run.context.setPercents(percent, percent, (m_run.outputsDone * 100 + percent) / groups);
            m_run.context.setOutputSize(splitter.current()->bytes());
        }
    }
    hr = splitter.finish();
    // Later names in the job go on after the last part's number. This is stored even when the last
    // part couldn't be finished, but not when the loop was left early.
    m_run.job.nextNumber = number;
    return hr;
}

} // namespace

// With a mask the name is built from it and `number`, in `outdir` or else the source's folder, and
// may be that of an existing file. Without one, `outdir` and `number` play no part and a free name
// beside the source is sought.
QString defaultOutputName(const QString &source, const QString &outdir, const QString &outmask, std::int32_t number,
                          const QString &extension)
{
    const QString ext = extension.isEmpty() ? GetFileExtension(source) : extension;
    if (!outmask.isEmpty()) {
        const QString folder = outdir.isEmpty() ? GetFolderPart(source) : outdir;
        return maskedName(folder, outmask, source, number, ext);
    }
    const QString base = GetFolderPart(source) + GetFileNamePart(source, true) + u'_';
    // Counts up to the first name not in use: for clip.ts with clip_1.ts present the result is
    // clip_2.ts.
    for (int n = 1;; ++n) {
        const QString candidate = base + QString::number(n) + (ext.isEmpty() ? QString() : u'.' + ext);
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}

// Stops at the first group that fails and returns its result; outputs finished before it stay in
// place.
HRESULT runStreamCopyTask(const KVN_TimeLine &task, int firstInput, int firstOutput, JobState &job, RunContext &context,
                          QString &errorText)
{
    StreamCopyTaskRun run{task, firstInput, firstOutput, job, context, errorText};
    std::vector<SegmentResult> mainSegments;
    int input = firstInput;
    for (int g = 0; g < task.groupCount(); ++g) {
        const KVN_TimeLineGroup &group = task.groups[g];
        run.firstInput = input;
        // Advanced before the group can be passed over, so later clips keep their numbers. With
        // firstInput 0 and groups of 2, 3 and 1 clips, the groups start at inputs 0, 2 and 5.
        if (!group.tracks.empty())
            input += group.tracks.front().clipCount();
        if (group.tracks.empty() || group.tracks.front().clips.empty() ||
            selectsNothing(selectionOf(group.tracks.front(), nullptr))) {
            // A group that writes nothing still counts as done, because the progress divides by
            // the number of all groups.
            ++run.outputsDone;
            continue;
        }
        StreamCopyGroupRunner runner(run, group, firstOutput + g);
        HRESULT hr = S_OK;
        // The first autosplit task decides; further ones in the same group are not run, and the
        // group isn't trimmed.
        const auto splitTask = std::find_if(group.tasks.begin(), group.tasks.end(), [](const KVN_TimeLineTask &t) {
            return t.type == timeline::TaskType::Autosplit;
        });
        if (splitTask != group.tasks.end()) {
            hr = runner.split(*splitTask);
        } else {
            // Companion groups (subtitle and GPS text outputs) take the main output's windows when
            // they have as many clips; a group that writes video or sound keeps its own clip times.
            const bool follow = g > 0 && !mainSegments.empty() && writesTextOnly(group) &&
                                group.tracks.front().clipCount() == static_cast<int>(mainSegments.size());
            std::vector<SegmentResult> results;
            hr = runner.trim(follow ? &mainSegments : nullptr, results);
            // Only the first group can be the main output. If it was passed over, split or a GPS
            // text, no segments are kept and later text groups use their own clip times.
            if (g == 0)
                mainSegments = std::move(results);
        }
        if (FAILED(hr))
            return hr;
        ++run.outputsDone;
    }
    return S_OK;
}

// A source that opens but doesn't tell its duration gives 0.0 with S_OK, so callers have to take 0
// as unknown. FFmpeg counts the duration in AV_TIME_BASE units, microseconds: 2500000 becomes 2.5.
// On failure `seconds` is left as it was.
HRESULT probeSourceLength(const QString &path, double &seconds)
{
    InputFile in;
    QString errorText;
    const HRESULT hr = in.open(path, errorText);
    if (FAILED(hr))
        return hr;
    const std::int64_t duration = in.context()->duration;
    seconds = duration > 0 ? static_cast<double>(duration) / AV_TIME_BASE : 0.0;
    return S_OK;
}

// Asks the dynamic loader which file holds this very function, so the answer is the shared library
// when the code is built into one, and otherwise the program. It is empty when the loader can't
// tell.
QString componentModulePath()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void *>(&componentModulePath), &info) == 0 || !info.dli_fname)
        return {};
    return QFileInfo(QFile::decodeName(info.dli_fname)).absoluteFilePath();
}

} // namespace editengine
