/*
 * Drives the edit engine for tests and checks what it leaves behind. One route runs a whole job:
 * the timelines become text, the engine is configured and started, and a recorder collects
 * callbacks on the engine's thread while the test thread waits for the stops. The other route
 * hands a single task straight to the stream copy, with a context that injects faults, stops and
 * measuring. The output checks take that second route and compare each run with one plain cut.
 */
#include "MediaCheck.h"

#include "components/editengine/StreamCopy.h"

#include "common/TestEnv.h"

#include "timeline/CTimelinesXml.h"

#include "platform/base/Text.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <chrono>


namespace enginetest {

HRESULT Recorder::QueryInterface(const IID &iid, void **object)
{
    return platform::queryInterfaceTable(this, iid, object, {{IID_IEditEngineControlCB, this}});
}

HRESULT Recorder::record(Event event)
{
    // Called before the lock is taken, so the handler may itself call events() or sequence()
    // without deadlocking on the non-recursive mutex. The event being handled is not in the list
    // yet at that point.
    if (onEvent)
        onEvent(event);
    {
        std::lock_guard lock(m_lock);
        m_events.push_back(event);
    }
    m_changed.notify_all();
    return S_OK;
}

bool Recorder::waitForStops(int stops)
{
    std::unique_lock lock(m_lock);
    return m_changed.wait_for(lock, std::chrono::seconds(60), [&] {
        // Counts over the whole history, so stops that arrived before the wait began still count,
        // and 0 returns at once.
        return std::count_if(m_events.begin(), m_events.end(), [](const Event &e) { return e.kind == 'T'; }) >= stops;
    });
}

std::vector<Recorder::Event> Recorder::events() const
{
    std::lock_guard lock(m_lock);
    return m_events;
}

QString Recorder::sequence() const
{
    QString s;
    // Walks the copy that events() returns, so the lock is not held while the string is built.
    for (const Event &e : events())
        s += QLatin1Char(e.kind);
    return s;
}

// Failed expectations don't end the run: after a time-out the result still carries whatever was
// recorded until then.
JobRun runJob(const KVN_TimeLines &root, const QString &logFolder, const editengine::FaultPlan *faults,
              const std::function<void(IModuleConfig &)> &configure)
{
    JobRun run;
    run.engine = platform::makeCom<CEditEngineControl>(editengine::TaskRunner(), faults);
    auto config = platform::ComPtr<IEditEngineControl>(run.engine.get()).as<IModuleConfig>(IID_IModuleConfig);
    if (!logFolder.isEmpty()) {
        const platform::Variant folder(logFolder);
        EXPECT_EQ(config->SetValue(&editengine::Param::LogFolder, &folder), S_OK);
    }
    if (configure)
        configure(*config);
    auto recorder = platform::makeCom<Recorder>();
    EXPECT_EQ(run.engine->SetCallback(recorder.get()), S_OK);
    const platform::Variant job(jobText(root));
    EXPECT_EQ(config->SetValue(&editengine::Param::JobText, &job), S_OK);
    EXPECT_EQ(run.engine->Start(), S_OK);
    // One stop is awaited per timeline, so a job of two timelines waits for two 'T' events.
    EXPECT_TRUE(recorder->waitForStops(root.timelineCount()));
    // Detached before the events are read and before the recorder goes out of scope, because the
    // engine lives on in the returned result.
    EXPECT_EQ(run.engine->SetCallback(nullptr), S_OK);
    for (const Recorder::Event &e : recorder->events())
        if (e.kind == 'E') {
            // Overwritten by each error in turn, so the last one remains.
            run.errorText = e.text;
            run.errorCode = e.code;
        }
    run.sequence = recorder->sequence();
    return run;
}

QString jobText(const KVN_TimeLines &root)
{
    CTimelinesXml xml;
    CXmlTextBuffer buffer;
    // A failed save gives an empty text, which runJob would pass on as the job.
    if (xml.Save(QString(), root, &buffer, false) != S_OK)
        return {};
    return platform::fromUtf16Le(QByteArray(buffer.GetData(), static_cast<int>(buffer.GetLength())));
}

KVN_TimeLine trimTask(const QString &source, const QString &output, std::int64_t start, std::int64_t stop, int outType,
                      int video, int audio, int text)
{
    KVN_TimeLine timeline;
    timeline.SetGroupCount(1);
    KVN_TimeLineGroup &group = timeline.groups[0];
    group.output = output;
    group.out_type = outType;
    group.SetTrackCount(1);
    KVN_TimeLineTrack &track = group.tracks[0];
    track.video = video;
    track.audio = audio;
    track.text = text;
    track.accuracy = timeline::Accuracy::Gop;
    track.SetClipCount(1);
    track.clips[0].src = source;
    track.clips[0].start = start;
    track.clips[0].stop = stop;
    return timeline;
}

// No engine object or callbacks take part: the outcome is the return value alone, and the error
// text is dropped.
HRESULT runTrimTask(const QString &source, const QString &output, std::int64_t start, std::int64_t stop,
                    TestContext &context)
{
    editengine::JobState job;
    QString errorText;
    return editengine::runStreamCopyTask(trimTask(source, output, start, stop), 0, 0, job, context, errorText);
}

void expectOutputRules(const QString &source, const QString &extension, std::int64_t start, int *mp4Cuts)
{
    using namespace editengine;
    const QString name = QStringLiteral("/cut.") + extension;
    // Hidden files are listed too, so a leftover temporary file with a leading dot is also found.
    auto filesIn = [](const QString &dir) { return QDir(dir).entryList(QDir::Files | QDir::Hidden); };
    auto count = [mp4Cuts](const TestContext &context) {
        if (mp4Cuts)
            *mp4Cuts += context.plan.mp4Cuts.load();
    };
    TestContext plain;
    const QString whole = clipwright::test::TestEnv::makeTempDir() + name;
    ASSERT_EQ(runTrimTask(source, whole, start, 0, plain), S_OK);
    count(plain);
    QFile wholeFile(whole);
    ASSERT_TRUE(wholeFile.open(QIODevice::ReadOnly));
    const QByteArray expected = wholeFile.readAll();
    // Keeps the later size and byte comparisons from passing on an empty or trivial file.
    ASSERT_GT(expected.size(), 1000);

    struct Case
    {
        const char *name;
        HRESULT result;
        std::function<void(TestContext &)> arrange; // before the run
    };
    // The stop is raised from within the first progress report, so the copy is already under way
    // when it sees the request.
    const Case cases[] = {
        {"stopped while copying", E_ABORT, [](TestContext &c) { c.onPercent = [&c](int) { c.stop = true; }; }},
        {"disk full", E_DISK_FULL, [](TestContext &c) { c.plan.writeError = ENOSPC; }},
        {"the source unreadable", platform::hresultFromErrno(EIO), [](TestContext &c) { c.plan.readError = EIO; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh folder for each case, so anything found in it came from this run.
        const QString caseDir = clipwright::test::TestEnv::makeTempDir();
        TestContext context;
        c.arrange(context);
        const HRESULT hr = runTrimTask(source, caseDir + name, start, 0, context);
        count(context);
        EXPECT_EQ(hr, c.result);
        EXPECT_EQ(filesIn(caseDir), QStringList());
    }
    {
        SCOPED_TRACE("measured");
        const QString caseDir = clipwright::test::TestEnv::makeTempDir();
        TestContext context;
        context.measure = true;
        EXPECT_EQ(runTrimTask(source, caseDir + name, start, 0, context), S_OK);
        count(context);
        EXPECT_EQ(filesIn(caseDir), QStringList());
        EXPECT_EQ(context.size, expected.size());
    }
    {
        SCOPED_TRACE("kernel copy refused");
        const QString output = clipwright::test::TestEnv::makeTempDir() + name;
        TestContext context;
        context.plan.kernelCopyRefusal = EXDEV;
        const HRESULT hr = runTrimTask(source, output, start, 0, context);
        // Counted ahead of the assertion, which would leave the function on failure.
        count(context);
        ASSERT_EQ(hr, S_OK);
        QFile file(output);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // Compared as a plain truth value, so a mismatch doesn't print both files' bytes.
        EXPECT_TRUE(file.readAll() == expected);
    }
}

} // namespace enginetest
