// Cuts one fragment of a file, splits a file into parts or joins files with the editing engine
// module, as the program would: loads the module by path, sets the job text (written by the
// timelines writer, as the program writes it) and waits for the stop. Prints the seconds from Start
// to the stop callback (the program loads the module once, at its start), the CPU seconds (user and
// system, every thread) and the minor page faults the process took in that time. Used by
// cut_vs_ffmpeg.sh, smart_cut.sh and split_join.sh.
//   engine_cut MODULE SOURCE OUTPUT START_SECONDS STOP_SECONDS [gop|frame]
//   engine_cut MODULE --split PARTS SOURCE OUTPUT_DIR        (parts named part001, part002, ...)
//   engine_cut MODULE --join OUTPUT SOURCE...
// With ENGINE_CUT_FFMPEG_FIRST=1, FFmpeg's libraries are loaded before the module, as the program,
// which links them, has them: the module itself loads them at its first FFmpeg call, which would
// otherwise fall between Start and the stop.
#include "contracts/EditEngineApi.h"
#include "timeline/CTimelinesXml.h"
#include "timeline/TimelineCodes.h"

#include "platform/base/Text.h"

#include <QString>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include <dlfcn.h>
#include <sys/resource.h>

extern "C" {
#include <libavformat/version.h>
#include <libavutil/macros.h>
}

namespace {

class Waiter : public platform::RefCounted<IEditEngineControlCB>
{
public:
    HRESULT QueryInterface(const IID &iid, void **object) override
    {
        return platform::queryInterfaceTable(this, iid, object, {{IID_IEditEngineControlCB, this}});
    }
    HRESULT OnStarted() override { return S_OK; }
    HRESULT OnNotify() override { return S_OK; }
    HRESULT OnError(std::int32_t code, const char16_t *text) override
    {
        std::fprintf(stderr, "engine error 0x%08X: %s\n", static_cast<unsigned>(code),
                     QString::fromUtf16(text).toLocal8Bit().constData());
        failed = true;
        return S_OK;
    }
    HRESULT OnStopped() override
    {
        std::lock_guard lock(m_lock);
        m_stopped = true;
        m_cv.notify_all();
        return S_OK;
    }
    void wait()
    {
        std::unique_lock lock(m_lock);
        m_cv.wait(lock, [this] { return m_stopped; });
    }
    bool failed = false;

private:
    std::mutex m_lock;
    std::condition_variable m_cv;
    bool m_stopped = false;
};

// The job's one task: one group of one track, its clips to fill.
KVN_TimeLineGroup &oneGroup(KVN_TimeLines &root, int accuracy, int clips)
{
    root.timelines.resize(1);
    KVN_TimeLine &task = root.timelines[0];
    task.SetGroupCount(1);
    KVN_TimeLineGroup &group = task.groups[0];
    group.SetTrackCount(1);
    KVN_TimeLineTrack &track = group.tracks[0];
    track.video = -1;
    track.audio = -1;
    track.text = 0;
    track.accuracy = accuracy;
    track.SetClipCount(clips);
    return group;
}

// A clip of the whole of `source`.
void wholeClip(KVN_TimeLineClip &clip, const QString &source)
{
    clip.src = source;
    clip.timeFormat = timeline::TimeUnit::Position;
    clip.start = timeline::Position::Begin;
    clip.stop = timeline::Position::End;
}

bool writeJob(const KVN_TimeLines &root, QString &text)
{
    CTimelinesXml xml;
    CXmlTextBuffer buffer;
    if (xml.Save(QString(), root, &buffer, false) != S_OK) {
        std::fprintf(stderr, "cannot write the job: %s\n", xml.GetErrorText().toLocal8Bit().constData());
        return false;
    }
    text = platform::fromUtf16Le(QByteArray(buffer.GetData(), static_cast<int>(buffer.GetLength())));
    return true;
}

// The job the arguments after the module ask for; false when they ask for none.
bool jobOf(int argc, char **argv, QString &text)
{
    const auto arg = [&](int i) { return QString::fromLocal8Bit(argv[i]); };
    KVN_TimeLines root;
    if (argc == 6 && arg(2) == QStringLiteral("--split")) {
        KVN_TimeLineGroup &group = oneGroup(root, timeline::Accuracy::Gop, 1);
        group.outdir = arg(5);
        group.outmask = QStringLiteral("part[n:3,n_start=1]");
        group.SetTaskCount(1);
        group.tasks[0].type = timeline::TaskType::Autosplit;
        group.tasks[0].time = std::atoll(argv[3]);
        group.tasks[0].timeFormat = timeline::TimeUnit::Parts;
        wholeClip(group.tracks[0].clips[0], arg(4));
        return writeJob(root, text);
    }
    if (argc >= 5 && arg(2) == QStringLiteral("--join")) {
        KVN_TimeLineGroup &group = oneGroup(root, timeline::Accuracy::Gop, argc - 4);
        group.output = arg(3);
        group.SetTaskCount(1);
        group.tasks[0].type = timeline::TaskType::Joining;
        for (int i = 4; i < argc; ++i)
            wholeClip(group.tracks[0].clips[static_cast<std::size_t>(i - 4)], arg(i));
        return writeJob(root, text);
    }
    if (argc != 6 && argc != 7)
        return false;
    // One fragment, its times in 100-ns units.
    const auto units = [](const char *seconds) { return static_cast<long long>(std::atof(seconds) * 1e7); };
    const bool frame = argc == 7 && arg(6) == QStringLiteral("frame");
    KVN_TimeLineGroup &group = oneGroup(root, frame ? timeline::Accuracy::Frame : timeline::Accuracy::Gop, 1);
    group.output = arg(3);
    KVN_TimeLineClip &clip = group.tracks[0].clips[0];
    clip.src = arg(2);
    clip.start = units(argv[4]);
    clip.stop = units(argv[5]);
    return writeJob(root, text);
}

// User and system seconds of every thread of the process so far, and its minor page faults.
double cpuSeconds(long &minorFaults)
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    minorFaults = usage.ru_minflt;
    const auto seconds = [](const timeval &t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

} // namespace

int main(int argc, char **argv)
{
    QString job;
    if (!jobOf(argc, argv, job)) {
        std::fprintf(stderr,
                     "usage: %s MODULE SOURCE OUTPUT START_SECONDS STOP_SECONDS [gop|frame]\n"
                     "       %s MODULE --split PARTS SOURCE OUTPUT_DIR\n"
                     "       %s MODULE --join OUTPUT SOURCE...\n",
                     argv[0], argv[0], argv[0]);
        return 2;
    }
    if (const char *first = std::getenv("ENGINE_CUT_FFMPEG_FIRST"); first && std::atoi(first) != 0 &&
        !dlopen("libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR), RTLD_NOW | RTLD_GLOBAL)) {
        std::fprintf(stderr, "cannot load FFmpeg: %s\n", dlerror());
        return 1;
    }
    void *module = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    auto create = module ? reinterpret_cast<ComponentModuleEntry>(dlsym(module, kComponentModuleEntryName)) : nullptr;
    if (!create) {
        std::fprintf(stderr, "cannot load %s: %s\n", argv[1], dlerror());
        return 1;
    }
    void *object = nullptr;
    if (create(&CLSID_EditEngineControl, &IID_IEditEngineControl, &object) != S_OK)
        return 1;
    auto engine = platform::ComPtr<IEditEngineControl>::attach(static_cast<IEditEngineControl *>(object));
    auto config = engine.as<IModuleConfig>(IID_IModuleConfig);
    auto waiter = platform::makeCom<Waiter>();
    engine->SetCallback(waiter.get());

    const platform::Variant text(job);
    long faults0 = 0, faults1 = 0;
    const double cpu0 = cpuSeconds(faults0);
    const auto t0 = std::chrono::steady_clock::now();
    if (config->SetValue(&editengine::Param::JobText, &text) != S_OK || engine->Start() != S_OK) {
        std::fprintf(stderr, "the engine refused the job\n");
        return 1;
    }
    waiter->wait();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double cpu = cpuSeconds(faults1) - cpu0;
    std::printf("%.6f %.6f %ld\n", wall, cpu, faults1 - faults0);
    engine->SetCallback(nullptr);
    return waiter->failed ? 1 : 0;
}
