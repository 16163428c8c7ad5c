/*
 * Runs cuts two ways and compares what they wrote. A cut goes either through a whole job, where a
 * fault plan can switch one road off, or straight into a single cut function with a request built
 * here. The expectation helpers then take decoded outputs and check pictures first, sound second.
 * Failures are recorded in the running test, so callers that must stop on one have to check for it
 * themselves.
 */
#include "ByteCutCheck.h"

#include "components/editengine/CutPoints.h"

#include "common/TimeUnits.h"

#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

namespace enginetest {

QString trimByJob(const QString &source, const QString &output, std::int64_t start, std::int64_t stop, int audio,
                  int text, const editengine::FaultPlan *faults)
{
    // A file left by an earlier run could otherwise pass for this cut's result.
    QFile::remove(output);
    KVN_TimeLines job;
    job.timelines.push_back(trimTask(source, output, start, stop, 0, -1, audio, text));
    const JobRun run = runJob(job, {}, faults);
    EXPECT_EQ(run.errorText.toStdString(), std::string()) << source.toStdString();
    return run.sequence;
}

QString trimByPackets(bool editengine::FaultPlan::*road, const QString &source, const QString &output,
                      std::int64_t start, std::int64_t stop, int audio, int text)
{
    editengine::FaultPlan faults;
    // Only this one switch changes; the rest of the plan keeps its defaults.
    faults.*road = false;
    return trimByJob(source, output, start, stop, audio, text, &faults);
}

HRESULT cutByBytes(const ByteCutEntry &cut, const QString &source, const QString &output, std::int64_t start,
                   std::int64_t stop, editengine::InputMode mode,
                   const std::function<void(editengine::FaultPlan &)> &arrange)
{
    QFile::remove(output);
    TestContext context;
    // Faults are set before the input is made, since it is given a pointer to this same plan.
    if (arrange)
        arrange(context.plan);
    editengine::InputFile in(&context.plan);
    editengine::ByteCutRequest request;
    request.source = source;
    request.start = start;
    // Callers write 0 for "to the end", while the request wants kEnd.
    request.stop = stop == 0 ? editengine::kEnd : stop;
    request.output = output;
    // The cut opens its source through this callback. The input it receives is a local of this
    // function, so it must not be used after the cut returns.
    request.open = [&](editengine::InputFile *&input, int &video) {
        QString ignored;
        if (in.open(source, ignored, mode) != S_OK)
            return E_FAIL;
        const std::vector<int> videos = in.streamsOf(editengine::Kind::Video);
        // With no video stream or several, there is no single one to hand over.
        if (videos.size() != 1)
            return E_FAIL;
        input = &in;
        video = videos.front();
        return S_OK;
    };
    editengine::ByteCutResult result;
    QString errorText;
    const HRESULT hr = cut(request, context, {}, result, errorText);
    EXPECT_EQ(errorText.toStdString(), std::string()) << source.toStdString();
    return hr;
}

void expectSamePictures(const Decoded &out, const Decoded &reference, bool sameTimes)
{
    ASSERT_TRUE(out.ok);
    ASSERT_FALSE(out.frames.empty());
    ASSERT_EQ(out.frames.size(), reference.frames.size());
    for (std::size_t i = 0; i < out.frames.size(); ++i) {
        ASSERT_EQ(out.frames[i].hash, reference.frames[i].hash) << "at output frame " << i;
        if (sameTimes) {
            ASSERT_EQ(out.frames[i].time, reference.frames[i].time) << "at output frame " << i;
        }
    }
}

void expectSameContent(const Decoded &out, const Decoded &reference)
{
    // A fatal failure in there leaves only that function, so the sound is still compared below.
    expectSamePictures(out, reference);
    EXPECT_EQ(out.audioDuration, reference.audioDuration);
    EXPECT_EQ(out.firstAudio, reference.firstAudio);
}

std::int64_t soundTolerance(const Decoded &out)
{
    // With audio frames of 24 ms this allows 25 ms.
    return out.audioFrame + clipwright::test::kMs;
}

void expectSoundAlongPictures(const Decoded &out, const Decoded &in)
{
    ASSERT_EQ(out.audioStreams, in.audioStreams);
    ASSERT_FALSE(out.frames.empty());
    // Frame times mark starts, so one frame length is added: a last picture at 1.96 s ends at 2.00
    // s.
    const std::int64_t videoEnd = out.frames.back().time + clipwright::test::kFrame;
    EXPECT_LE(std::llabs(out.firstAudio - out.frames.front().time), soundTolerance(out));
    EXPECT_LE(std::llabs(out.firstAudio + out.audioDuration - videoEnd), soundTolerance(out));
}

void expectContentDuration(std::int64_t duration, const Decoded &out)
{
    ASSERT_FALSE(out.frames.empty());
    const std::int64_t videoEnd = out.frames.back().time + clipwright::test::kFrame;
    // The duration is held against the later of the two ends, counted from time zero.
    EXPECT_LE(std::llabs(duration - std::max(videoEnd, out.firstAudio + out.audioDuration)), soundTolerance(out));
}

bool lookIntoContainer(const QString &path,
                       const std::function<void(AVFormatContext *ctx, std::int64_t duration, int video)> &look)
{
    AVFormatContext *ctx = nullptr;
    // FFmpeg frees the context itself when opening fails, so nothing is left to close.
    if (avformat_open_input(&ctx, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
        return false;
    const bool read = avformat_find_stream_info(ctx, nullptr) >= 0;
    // From microseconds to 100-ns units: 2,500,000 becomes 25,000,000. The context is valid only
    // during this call.
    if (read)
        look(ctx, av_rescale_q(ctx->duration, AV_TIME_BASE_Q, {1, 10'000'000}),
             av_find_best_stream(ctx, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0));
    avformat_close_input(&ctx);
    return read;
}

} // namespace enginetest
