/*
 * Cuts the fragments of a group's first track at their exact frames and joins them into one
 * output. run() repeats cutAll() until it succeeds or fails for a reason that a coarser cut can't
 * cure; a fragment whose encoded pictures failed is marked in m_keyFrameOnly before the next pass.
 * cutAll() takes the clips in order, creates the output from the first, and shifts each clip by
 * the lengths before it. Packets reach the output through writeVideo() and writeAudio(), the video
 * ones also passing an open seam check. Heads, rooms and seams are settled last, while the file
 * still has its temporary name.
 */
#include "components/editengine/SmartGroup.h"

#include "components/editengine/CutPoints.h"
#include "components/editengine/SmartCutRooms.h"
#include "components/editengine/StreamCopy.h"

#include "core/FileNameUtils.h"

#include "platform/base/AvTime.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <utility>

extern "C" {
#include <libavutil/rational.h>
}

namespace editengine {

namespace {

// The audio streams chosen by a track or clip: 1-based number, -1 or -2 all, 0 none.
std::vector<int> chosenAudio(const InputFile &in, const KVN_TimeLineTrack &track, const KVN_TimeLineClip &clip)
{
    const std::vector<int> all = in.streamsOf(Kind::Audio);
    // The clip's own choice goes before the track's. A number beyond the streams there are, such
    // as 3 of 2, gives no audio rather than an error.
    const std::int32_t n = clip.audio != timeline::kStreamNotSet ? clip.audio : track.audio;
    if (n == -1 || n == timeline::kStreamNotSet)
        return all;
    if (n > 0 && n <= static_cast<int>(all.size()))
        return {all[n - 1]};
    return {};
}

} // namespace

// Clip times count from the file's beginning, while packets carry the file's own times, so the
// file's start time is added: in a file that starts at 1 s, a clip from 2 s to 5 s becomes 3 s to
// 6 s. Start and stop both zero mean the whole file, and a stop of zero or less with another start
// means up to the end.
FragmentRange fragmentRange(const InputFile &in, const KVN_TimeLineClip &clip)
{
    const AVFormatContext *ctx = in.context();
    FragmentRange range;
    range.fileStart = ctx->start_time != AV_NOPTS_VALUE ? platform::avToUnits(ctx->start_time, AV_TIME_BASE_Q) : 0;
    const bool whole = clip.start == 0 && clip.stop == 0;
    range.start = (whole ? 0 : std::max<std::int64_t>(0, clip.start)) + range.fileStart;
    range.stop = whole || clip.stop <= 0 ? kEnd : clip.stop + range.fileStart;
    return range;
}

// The number of groups is kept at 1 or more because reportProgress() divides by it.
SmartGroup::SmartGroup(const KVN_TimeLineGroup &group, int groupIndex, int groups, int firstInput, int outputIndex,
                       JobState &job, RunContext &context, QString &errorText, OpenedSources *opened)
    : m_group(group), m_groupIndex(groupIndex), m_groups(std::max(1, groups)), m_firstInput(firstInput),
      m_outputIndex(outputIndex), m_job(job), m_context(context), m_errorText(errorText), m_opened(opened),
      m_mux(context.faults())
{}

SmartGroup::FragmentCut::FragmentCut(SmartGroup &group, InputFile &in, const KVN_TimeLineClip &clip, int clipIndex,
                                     std::int64_t offset)
    : m_group(group), m_in(in), m_clip(clip), m_clipIndex(clipIndex), m_offset(offset), m_video(smartVideoStream(in)),
      m_fileStart(fragmentRange(in, clip).fileStart), m_start(fragmentRange(in, clip).start),
      m_stop(fragmentRange(in, clip).stop)
{}

int SmartGroup::FragmentCut::read(AVPacket *p)
{
    return m_in.read(p);
}

// Lets the demuxer drop the packets of streams that have no place in the output. It goes by
// m_audioOutput, so that must be filled for this source first, and the setting belongs to the open
// context, so it has to be made again when the file is reopened.
void SmartGroup::FragmentCut::chooseStreams()
{
    AVFormatContext *ctx = m_in.context();
    for (unsigned i = 0; i < ctx->nb_streams; ++i)
        ctx->streams[i]->discard =
            (static_cast<int>(i) == m_video || m_group.m_audioOutput[i] >= 0) ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
}

HRESULT SmartGroup::FragmentCut::writeAudio(const AVPacket *p)
{
    const AVStream *ps = m_in.context()->streams[p->stream_index];
    const std::int64_t at = packetTime(p, ps->time_base);
    // A packet is kept whole when any part of it lies in the fragment: with a start of 2.00 s, one
    // at 1.98 s lasting 0.04 s is written, while one ending at exactly 2.00 s is not.
    if (at + platform::avToUnits(p->duration, ps->time_base) > m_start && at < m_stop)
        return m_group.m_mux.write(p, m_group.m_audioOutput[p->stream_index], ps->time_base, m_shift);
    return S_OK;
}

// Feeds the fragment's packets to video() and writeAudio(), first those already read into m_early
// and then the rest of the file. The end of the file is a normal end; a stop request returns
// E_ABORT.
HRESULT SmartGroup::FragmentCut::readAll()
{
    std::size_t next = 0;
    for (;;) {
        if (m_group.m_context.stopRequested())
            return E_ABORT;
        const AVPacket *p = nullptr;
        bool handled = false;
        if (next < m_early.size()) {
            p = m_early[next++].get();
            // The flag is cleared only by a video packet, as the exchange is not reached for
            // others. It makes the first early video packet pass without going to video() a second
            // time.
            handled = p->stream_index == m_video && std::exchange(m_firstVideoDone, false);
        } else {
            const int r = read(m_packet.get());
            if (r < 0 && !m_in.atEnd(r)) {
                m_group.m_errorText = QStringLiteral("Can't read \"%1\" (%2)").arg(m_in.path(), avErrorText(r));
                return hresultFromAv(r);
            }
            if (r < 0)
                break;
            p = m_packet.get();
        }
        const std::int64_t t = timeOf(p);
        HRESULT hr = S_OK;
        // Once the video is done its further packets are ignored, but sound is still taken.
        if (p->stream_index == m_video && !videoDone() && !handled)
            hr = video(p, t);
        else if (p->stream_index != m_video && m_group.m_audioOutput[p->stream_index] >= 0)
            hr = writeAudio(p);
        // Early packets belong to m_early and are left alone; only the packet used for reading is
        // emptied for the next read.
        if (p == m_packet.get())
            av_packet_unref(m_packet.get());
        if (FAILED(hr))
            return hr;
        // Sound can be stored later in the file than the pictures it belongs to, so reading goes
        // on until two seconds past the stop. A fragment without a stop is read to the end of the
        // file.
        if (videoDone() && m_stop != kEnd && t > m_stop + 2 * kSecond)
            break;
        m_group.reportProgress(m_clipIndex, t, m_start, m_stop);
    }
    return S_OK;
}

// Writes one video packet to output stream 0, and is where a joined clip's codec header and the
// seam check come in.
HRESULT SmartGroup::writeVideo(const AVPacket *p, AVRational timeBase, std::int64_t shift, bool copied)
{
    PacketPtr withHeader;
    // The container holds the first clip's header, so a later MPEG-4 clip brings its own in front
    // of its first packet, unless that has one. The exchange clears the mark with the first packet
    // of either kind, so a clip that begins with encoded pictures gets no header added here.
    if (std::exchange(m_headerDue, false) && copied && !m_clipHeader.isEmpty() && !hasVolHeader(p)) {
        withHeader.reset(av_packet_alloc());
        const int size = static_cast<int>(m_clipHeader.size());
        // The new packet holds the header followed by the picture: 40 and 1000 bytes make 1040.
        if (!withHeader || av_new_packet(withHeader.get(), size + p->size) < 0 ||
            av_packet_copy_props(withHeader.get(), p) < 0)
            return E_OUTOFMEMORY;
        std::copy(m_clipHeader.begin(), m_clipHeader.end(), withHeader->data);
        std::copy(p->data, p->data + p->size, withHeader->data + size);
        p = withHeader.get();
    }
    // The check gets the packet as the file will hold it, with any header added. After enough
    // copied packets it has what it needs and is started.
    if (m_collecting) {
        m_collecting->add(p, copied);
        if (m_collecting->copied() >= kCopiedChecked)
            closeCheck();
    }
    return m_mux.write(p, 0, timeBase, shift);
}

void SmartGroup::reportProgress(int clipIndex, std::int64_t t, std::int64_t start, std::int64_t stop)
{
    // Without a stop there is no length to measure against, so nothing is reported.
    if (stop == kEnd || t == AV_NOPTS_VALUE || clipIndex < 0)
        return;
    const int percent = percentPassed(t, start, std::max<std::int64_t>(1, stop - start));
    const int clips = std::max(1, m_group.tracks.front().clipCount());
    // The second of four clips, half done, gives (100 + 50) / 4 = 37 percent of the output; as the
    // first of two groups that is 18 percent of the whole.
    const int output = (clipIndex * 100 + percent) / clips;
    m_context.setPercents(percent, output, (m_groupIndex * 100 + output) / m_groups);
}

// Passes a failure of encoding through and charges it to the current clip, which lets run() cut
// that clip again at a key frame. A stop, a lack of memory or a full disk is not charged, since
// another pass would not cure it.
HRESULT SmartGroup::encodingFailed(HRESULT hr)
{
    if (FAILED(hr) && hr != E_ABORT && hr != E_OUTOFMEMORY && hr != E_DISK_FULL)
        m_failedClip = m_clip;
    return hr;
}

// Begins collecting packets for a new seam, starting the check before it if that is still open.
// The output must exist and m_clipParameters be set, as both sides' parameters are handed over.
// m_collecting stays valid while m_checks grows, because the vector holds pointers.
void SmartGroup::openCheck()
{
    closeCheck();
    m_checks.push_back(std::make_unique<SeamCheck>(m_clip, m_mux.streamParameters(0), m_clipParameters, m_pictures));
    m_collecting = m_checks.back().get();
}

// Does nothing when no check is open, and clearing the pointer keeps a check from being started
// twice.
void SmartGroup::closeCheck()
{
    if (m_collecting)
        m_collecting->start();
    m_collecting = nullptr;
}

// Finds where a cut at key-frame accuracy begins. With key frames at 0, 4 and 8 s and a start of 6
// s, `keyTime` becomes 4 s. If the file has none at or before the start, it is the start itself,
// and the call still succeeds.
HRESULT SmartGroup::keyFrameAtOrBefore(InputFile &in, int v, std::int64_t start, std::int64_t &keyTime)
{
    PacketPtr packet(av_packet_alloc());
    if (!packet)
        return E_OUTOFMEMORY;
    std::int64_t found = AV_NOPTS_VALUE;
    // Also returns the stream from the context as it is now, since the file may have been opened
    // again in between.
    const auto videoOnly = [&] {
        AVFormatContext *ctx = in.context();
        for (unsigned i = 0; i < ctx->nb_streams; ++i)
            ctx->streams[i]->discard = static_cast<int>(i) == v ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
        return ctx->streams[v];
    };
    const AVStream *st = videoOnly();
    // Read on from where the container's index leads, the last key frame shown at or before the
    // start is the one; when there is none after the seek, the file is read from its start.
    const bool sought = in.seek(v, platform::unitsToAv(start, st->time_base), AVSEEK_FLAG_BACKWARD) >= 0;
    // A failed seek goes straight to the second pass, which reads from the file's start.
    for (int pass = sought ? 0 : 1; pass < 2 && found == AV_NOPTS_VALUE; ++pass) {
        if (pass == 1) {
            const HRESULT hr = in.rewind(m_errorText);
            if (FAILED(hr))
                return hr;
            st = videoOnly();
        }
        for (bool done = false; !done;) {
            const int r = in.read(packet.get());
            if (r < 0) {
                if (in.atEnd(r))
                    break;
                m_errorText = QStringLiteral("Can't read \"%1\" (%2)").arg(in.path(), avErrorText(r));
                return hresultFromAv(r);
            }
            if (packet->stream_index == v) {
                const std::int64_t t = packetTime(packet.get(), st->time_base);
                // The first video packet shown after the start ends the pass; until then each
                // later key frame replaces the one found before.
                done = t > start;
                if (t <= start && startsDecoding(st->codecpar->codec_id, packet.get()))
                    found = t;
            }
            av_packet_unref(packet.get());
        }
    }
    keyTime = found != AV_NOPTS_VALUE ? found : start;
    return S_OK;
}

// Checks that the source really holds what the fragment asks for, then tells the output how long
// each stream of it should be. Called once the fragment has been cut.
HRESULT SmartGroup::planFragment(const InputFile &in, const KVN_TimeLineClip &clip, int video,
                                 const std::vector<int> &audio)
{
    const AVFormatContext *ctx = in.context();
    const auto [fileStart, start, stop] = fragmentRange(in, clip);
    // By input stream, with -1 for those left out; here only the video counts, so a start past its
    // end is reported even when the sound goes on.
    std::vector<int> copied(ctx->nb_streams, -1);
    copied[video] = 0;
    if (endsBefore(in, copied, start))
        return fragmentPastEnd(in, copied, start, stop, m_errorText);
    {
        std::vector<int> chosen = copied;
        for (int a : audio)
            chosen[a] = 0;
        const bool acceptShort = (m_group.tracks.front().flags & timeline::TrackFlag::IgnoreTrimmingErrors) != 0;
        const HRESULT hr = checkDataReaches(in, chosen, fileStart, start, stop, acceptShort, m_context, m_errorText);
        if (FAILED(hr))
            return hr;
    }
    // The pictures from the start to the stop and the sound beside them, as far as the source's
    // data covers them.
    std::vector<std::int64_t> planned{in.coveredLength(video, start, stop)};
    // When the source ran out, its pictures may end before the stop, and sound is then expected
    // only as far as they go.
    const std::int64_t videoEnd = in.endReached() ? std::min(stop, in.streamEnd(video)) : stop;
    for (int a : audio)
        planned.push_back(in.coveredLength(a, start, videoEnd));
    // The lengths stand in the order of the output's streams: video first, then the sound as
    // chosen.
    m_mux.endFragment(planned);
    return S_OK;
}

// Each failed pass that is repeated marks another clip as cut at key frames only, and a clip
// already marked is not tried again, so the passes can't outnumber the clips by more than one.
HRESULT SmartGroup::run()
{
    m_keyFrameOnly.assign(static_cast<std::size_t>(m_group.tracks.front().clipCount()), false);
    // cutAll() takes the output's number from the job, so each new pass has to begin from the same
    // state.
    const JobState before = m_job;
    for (;;) {
        QString path;
        QString reason;
        m_failedClip = -1;
        HRESULT hr = cutAll(path, reason);
        if (hr == S_OK)
            return S_OK;
        // Only a fragment whose pictures encoded again failed, for the first time, is cut again.
        const int failed = m_failedClip;
        // All that the failed pass left is dropped before the next one. The heads go before the
        // checks, because a head may still point to its seam's check, which has to outlive it.
        m_keptHeads.clear();
        m_mux.discard();
        m_checks.clear();
        m_collecting = nullptr;
        m_rooms.clear();
        // S_FALSE, used for a seam that did not pass, counts as a success code, so it must not
        // reach the caller as it is.
        if (failed < 0 || m_keyFrameOnly[failed])
            return hr == S_FALSE ? E_FAIL : hr;
        if (reason.isEmpty())
            reason = m_errorText.isEmpty() ? platform::hresultText(hr) : m_errorText;
        const QString line = QStringLiteral("Frame-accurate cut fell back to key-frame accuracy for fragment %1 of "
                                            "\"%2\": %3")
                                 .arg(failed + 1)
                                 .arg(path, reason);
        m_context.log(line);
        // The next pass cuts this fragment at a key frame, with the message of the failed pass
        // cleared.
        m_keyFrameOnly[failed] = true;
        m_errorText.clear();
        m_job = before;
    }
}

// One pass over all clips. A clip that can be charged with the failure is left in m_failedClip;
// `path` and `reason` serve the message in run(). S_FALSE means that the file was written but a
// seam did not decode as it should.
HRESULT SmartGroup::cutAll(QString &path, QString &reason)
{
    const KVN_TimeLineTrack &track = m_group.tracks.front();
    std::int64_t offset = 0;
    for (int i = 0; i < track.clipCount(); ++i) {
        const KVN_TimeLineClip &clip = track.clips[i];
        // encodingFailed() and openCheck() charge their work to this clip.
        m_clip = i;
        m_context.setInput(m_firstInput + i, clip.src);
        // The file as the task's check opened it, else opened here.
        std::unique_ptr<InputFile> source;
        HRESULT hr = S_OK;
        // Only the front is compared, so the opened sources have to be in the order of the clips.
        // They are used up by the first pass; a later one opens the files itself.
        if (m_opened && !m_opened->empty() && m_opened->front()->path() == clip.src) {
            source = std::move(m_opened->front());
            m_opened->pop_front();
        } else {
            source = std::make_unique<InputFile>(m_context.faults());
            hr = source->open(clip.src, m_errorText);
        }
        if (FAILED(hr))
            return hr;
        InputFile &in = *source;
        AVFormatContext *ctx = in.context();
        const int v = smartVideoStream(in);
        if (v < 0) {
            m_errorText = QStringLiteral("\"%1\" can no longer be cut at any frame").arg(clip.src);
            return VFW_E_INVALIDMEDIATYPE;
        }
        // A stated rate of more than a picture per 100 ns leaves the pictures' times no room to
        // tell them apart: damage, not a rate the cut can place a frame by.
        const AVRational rate = ctx->streams[v]->avg_frame_rate;
        // A rate of 100,000,000 a second gives a tenth of a unit, which comes out as 0 and is
        // refused. A rate that is not stated passes.
        if (rate.num > 0 && rate.den > 0 && platform::avToUnits(1, av_inv_q(rate)) < 1) {
            m_errorText = QStringLiteral("Can't cut \"%1\" frame-accurately: its video states %2 pictures a second")
                              .arg(clip.src, QString::number(av_q2d(rate), 'g', 12));
            return VFW_E_INVALID_FILE_FORMAT;
        }
        AVCodecParameters *videoPar = ctx->streams[v]->codecpar;
        // A delay means that pictures are stored in another order than they are shown. Such clips
        // go through cutReordered() and have no ClipCut.
        const bool reordered = videoPar->video_delay > 0;
        if (reordered) {
            Unpacker unpacker; // the output's header as unpacked
            if (unpacker.open(ctx->streams[v]))
                avcodec_parameters_copy(videoPar, unpacker.parameters());
        }
        const std::vector<int> audio = chosenAudio(in, track, clip);
        m_audioOutput.assign(ctx->nb_streams, -1);
        // Output stream 0 is the video, so the first sound stream chosen becomes 1.
        for (std::size_t k = 0; k < audio.size(); ++k)
            m_audioOutput[audio[k]] = static_cast<int>(k) + 1;
        const bool creating = !m_mux.created();
        if (creating) {
            const QString extension = QFileInfo(clip.src).suffix();
            path = m_group.output;
            if (path.isEmpty())
                path = defaultOutputName(clip.src, m_group.outdir, m_group.outmask, m_job.nextNumber, extension);
            // Absolute paths are compared, so that a relative spelling of the same path is caught
            // as well.
            if (QFileInfo(path).absoluteFilePath() == QFileInfo(clip.src).absoluteFilePath()) {
                m_errorText = QStringLiteral("The output file \"%1\" is one of the input files").arg(path);
                return E_INVALIDARG;
            }
            m_context.setOutput(m_outputIndex, path);
            QDir().mkpath(QFileInfo(path).absolutePath());
        } else if (m_mux.streamCount() != static_cast<int>(audio.size()) + 1 ||
                   m_mux.streamCodec(0) != videoPar->codec_id ||
                   (m_mux.streamParameters(0)->video_delay > 0) != reordered) {
            m_errorText =
                QStringLiteral("\"%1\" holds streams of another format than the first file and can't be joined to it")
                    .arg(clip.src);
            return VFW_E_INVALIDMEDIATYPE;
        }
        ClipCutPtr cut; // dropped before `source`
        // Done before the output is created and before the stream's parameters are used below, as
        // it may reopen the file and leave the old pointers dangling.
        if (!reordered) {
            hr = startClip(in, clip, i, offset, cut);
            if (FAILED(hr))
                return hr;
            // A seek that fell back to the file's start opened it again.
            ctx = in.context();
            videoPar = ctx->streams[v]->codecpar;
        }
        if (creating) {
            // The same order as in m_audioOutput, on which the stream numbers of later writes
            // rest.
            std::vector<const AVStream *> templates{ctx->streams[v]};
            for (int a : audio)
                templates.push_back(ctx->streams[a]);
            hr = m_mux.create(av_guess_format(ctx->iformat->name, nullptr, nullptr), path, m_context.measureOnly(),
                              templates, true, ctx, m_errorText);
            if (FAILED(hr))
                return hr;
        }
        std::int64_t length = 0;
        // Points into the source's context, so it is set only while the clip is being cut and
        // cleared before the source can go.
        m_clipParameters = videoPar;
        m_headerDue = i > 0 && videoPar->codec_id == AV_CODEC_ID_MPEG4;
        m_clipHeader = QByteArray(reinterpret_cast<const char *>(videoPar->extradata), videoPar->extradata_size);
        hr = reordered ? cutReordered(in, clip, i, offset, length) : cutClip(*cut, length);
        m_clipParameters = nullptr;
        if (FAILED(hr))
            return hr;
        hr = planFragment(in, clip, v, audio);
        if (FAILED(hr))
            return hr;
        // The next clip starts where this one ended: after clips of 5 s and 3 s the third is
        // shifted to 8 s. A negative length must not pull it back over pictures already written.
        offset += std::max<std::int64_t>(0, length);
        m_context.setOutputSize(m_mux.bytes());
        if (cut) {
            // The cut is handed over together with its source, which it reads from and must not
            // outlive.
            hr = keepHead(source, cut, i);
            if (FAILED(hr))
                return hr;
        }
    }

    // The file keeps its temporary name until its rooms are filled and its seams pass, so that a
    // failure leaves nothing under the output's name (nor replaces a file there).
    const HRESULT hr = m_mux.finish(m_errorText, [&](const QString &written) {
        // The order matters: the heads must be complete before their pictures can fill the rooms,
        // and the verdict on the seams comes last.
        const HRESULT kept = finishKeptHeads();
        if (FAILED(kept))
            return kept;
        if (!m_rooms.empty()) {
            const HRESULT filled = fillRooms(written, path, m_rooms, m_roomToken, m_errorText);
            if (FAILED(filled))
                return filled;
        }
        // The first seam that fails decides the pass and names its clip; other bad seams come up
        // in later passes.
        for (std::size_t i = 0; i < m_checks.size(); ++i) {
            QString what;
            if (!m_checks[i]->passed(what)) {
                m_failedClip = m_checks[i]->clip();
                reason = QStringLiteral("its seam %1").arg(what);
                m_errorText =
                    QStringLiteral("\"%1\" does not decode right after a fragment's first pictures").arg(path);
                return S_FALSE;
            }
        }
        return S_OK;
    });
    m_context.setOutputSize(m_mux.bytes()); // with the index written last
    m_keptHeads.clear();
    return hr;
}

} // namespace editengine
