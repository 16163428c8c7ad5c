// Cuts one fragment of a file with the editing engine module, as the program would: loads the
// module by path, sets the job text (written by the timelines writer, as the program writes it) and
// waits for the stop. Prints the seconds from Start to the stop callback (the program loads the
// module once, at its start) and the CPU seconds (user and system, every thread) the process spent
// in that time. Used by cut_vs_ffmpeg.sh and smart_cut.sh.
//   engine_cut MODULE SOURCE OUTPUT START_SECONDS STOP_SECONDS [gop|frame]
// With ENGINE_CUT_FFMPEG_FIRST=1, FFmpeg's libraries are loaded before the module, as the program,
// which links them, has them: the module itself loads them at its first FFmpeg call, which would
// otherwise fall between Start and the stop.
#include "contracts/EditEngineApi.h"
#include "timeline/CTimelinesXml.h"

#include "platform/base/Text.h"

#include <QString>

#include <chrono>
#include <condition_variable>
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

// The job: one task of one clip from `source` into `output`, times in 100-ns units.
bool writeJob(const QString &source, const QString &output, long long start, long long stop, const QString &accuracy,
              QString &text)
{
    KVN_TimeLines root;
    root.timelines.resize(1);
    KVN_TimeLine &task = root.timelines[0];
    task.SetGroupCount(1);
    KVN_TimeLineGroup &group = task.groups[0];
    group.output = output;
    group.SetTrackCount(1);
    KVN_TimeLineTrack &track = group.tracks[0];
    track.video = -1;
    track.audio = -1;
    track.text = 0;
    track.accuracy = accuracy == QStringLiteral("frame") ? timeline::Accuracy::Frame : timeline::Accuracy::Gop;
    track.SetClipCount(1);
    track.clips[0].src = source;
    track.clips[0].start = start;
    track.clips[0].stop = stop;
    CTimelinesXml xml;
    CXmlTextBuffer buffer;
    if (xml.Save(QString(), root, &buffer, false) != S_OK) {
        std::fprintf(stderr, "cannot write the job: %s\n", xml.GetErrorText().toLocal8Bit().constData());
        return false;
    }
    text = platform::fromUtf16Le(QByteArray(buffer.GetData(), static_cast<int>(buffer.GetLength())));
    return true;
}

// User and system seconds of every thread of the process so far.
double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval &t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 6 && argc != 7) {
        std::fprintf(stderr, "usage: %s MODULE SOURCE OUTPUT START_SECONDS STOP_SECONDS [gop|frame]\n", argv[0]);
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

    const auto units = [](const char *seconds) { return static_cast<long long>(std::atof(seconds) * 1e7); };
    QString job;
    if (!writeJob(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), units(argv[4]), units(argv[5]),
                  argc == 7 ? QString::fromLocal8Bit(argv[6]) : QStringLiteral("gop"), job))
        return 1;
    const platform::Variant text(job);
    const double cpu0 = cpuSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    if (config->SetValue(&editengine::Param::JobText, &text) != S_OK || engine->Start() != S_OK) {
        std::fprintf(stderr, "the engine refused the job\n");
        return 1;
    }
    waiter->wait();
    std::printf("%.6f %.6f\n", std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(),
                cpuSeconds() - cpu0);
    engine->SetCallback(nullptr);
    return waiter->failed ? 1 : 0;
}
