// Cuts one fragment of a file with the editing engine module, as the program would: loads the
// module by path, sets the job text and waits for the stop. Prints the seconds from Start to the
// stop callback (the program loads the module once, at its start). Used by cut_vs_ffmpeg.sh.
//   engine_cut MODULE SOURCE OUTPUT START_SECONDS STOP_SECONDS [gop|frame]
#include "components/editengine/EditEngineApi.h"

#include <QString>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include <dlfcn.h>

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

QString escaped(QString text)
{
    return text.replace(u'&', QStringLiteral("&amp;"))
        .replace(u'"', QStringLiteral("&quot;"))
        .replace(u'<', QStringLiteral("&lt;"));
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 6 && argc != 7) {
        std::fprintf(stderr, "usage: %s MODULE SOURCE OUTPUT START_SECONDS STOP_SECONDS [gop|frame]\n", argv[0]);
        return 2;
    }
    void *module = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    auto create = module ? reinterpret_cast<ComponentCreateInstanceFn>(dlsym(module, kComponentEntryPoint)) : nullptr;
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
    const QString job = QStringLiteral("<timelines version=\"2\">\n<timeline>\n<group output=\"%1\">\n"
                                       "<track video=\"-1\" audio=\"-1\" text=\"0\" accuracy=\"%5\">\n"
                                       "<clip start=\"%2\" stop=\"%3\" timeFormat=\"100ns_units\" src=\"%4\"/>\n"
                                       "</track>\n</group>\n</timeline>\n</timelines>\n")
                            .arg(escaped(QString::fromLocal8Bit(argv[3])))
                            .arg(units(argv[4]))
                            .arg(units(argv[5]))
                            .arg(escaped(QString::fromLocal8Bit(argv[2])))
                            .arg(argc == 7 ? QString::fromLocal8Bit(argv[6]) : QStringLiteral("gop"));
    const platform::Variant text(job);
    const auto t0 = std::chrono::steady_clock::now();
    if (config->SetValue(&editengine::Param::JobText, &text) != S_OK || engine->Start() != S_OK) {
        std::fprintf(stderr, "the engine refused the job\n");
        return 1;
    }
    waiter->wait();
    std::printf("%.6f\n", std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    engine->SetCallback(nullptr);
    return waiter->failed ? 1 : 0;
}
