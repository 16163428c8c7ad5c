#include "ByteCutCheck.h"

#include "components/editengine/CutPoints.h"

#include <QFile>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace enginetest {

QString trimByJob(const QString &source, const QString &output, std::int64_t start, std::int64_t stop, int audio,
                  int text)
{
    QFile::remove(output);
    KVN_TimeLines job;
    job.timelines.push_back(trimTask(source, output, start, stop, 0, -1, audio, text));
    const JobRun run = runJob(job);
    EXPECT_EQ(run.errorText.toStdString(), std::string()) << source.toStdString();
    return run.sequence;
}

QString trimByPackets(void (*setEnabled)(bool), const QString &source, const QString &output, std::int64_t start,
                      std::int64_t stop, int audio, int text)
{
    setEnabled(false);
    const QString sequence = trimByJob(source, output, start, stop, audio, text);
    setEnabled(true);
    return sequence;
}

HRESULT cutByBytes(const ByteCutEntry &cut, const QString &source, const QString &output, std::int64_t start,
                   std::int64_t stop, editengine::InputMode mode)
{
    QFile::remove(output);
    editengine::InputFile in;
    editengine::ByteCutRequest request;
    request.source = source;
    request.start = start;
    request.stop = stop == 0 ? editengine::kEnd : stop;
    request.output = output;
    request.open = [&](editengine::InputFile *&input, int &video) {
        QString ignored;
        if (in.open(source, ignored, mode) != S_OK)
            return E_FAIL;
        const std::vector<int> videos = in.streamsOf(editengine::Kind::Video);
        if (videos.size() != 1)
            return E_FAIL;
        input = &in;
        video = videos.front();
        return S_OK;
    };
    TestContext context;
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
    expectSamePictures(out, reference);
    EXPECT_EQ(out.audioDuration, reference.audioDuration);
    EXPECT_EQ(out.firstAudio, reference.firstAudio);
}

} // namespace enginetest
