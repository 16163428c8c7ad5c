#pragma once

#include "medialib/IMediaLibIndexingTask.h"
#include "medialib/MediaLibraryItemInfo.h"

#include "common/TestEnv.h"
#include "common/Wait.h"

#include "components/filters/FiltersModule.h"
#include "core/Globals.h"
#include "contracts/EditEngineApi.h"
#include "media/CMediaTypeChecker.h"

#include "platform/graph/FilterRegistry.h"
#include "platform/registry/Registry.h"

#include "platform/base/Variant.h"

#include <QCoreApplication>
#include <QFile>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace medialib::test {

using clipwright::test::kWaitBound;
using clipwright::test::waitFor;

// Waits (serving events) until done() holds, for the suites whose conditions are not named yet.
inline ::testing::AssertionResult waitUntil(const std::function<bool()> &done)
{
    return waitFor(done, kWaitBound, "the condition");
}

// The real filters for the media probe: the system's in-process, the others from the modules
// beside the test program as the build registers them. Once per process.
inline void setUpProbing()
{
    static const bool done = [] {
        platform::registry::setHiveFiles(platform::registry::userHiveFile(),
                                         clipwright::test::TestEnv::binDir() + QStringLiteral("/machine.reg"));
        filters::registerSystemFilters();
        platform::graph::FilterRegistry::instance().loadRegisteredFilters();
        return true;
    }();
    (void)done;
}

// An item of a generated fixture, probed for real.
inline std::unique_ptr<MediaLibraryItemInfo> probedItem(const QString &fixture, std::int32_t id = 0)
{
    setUpProbing();
    auto item = std::make_unique<MediaLibraryItemInfo>();
    item->m_path = clipwright::test::TestEnv::fixture(fixture);
    item->SetItemId(id);
    item->m_probe.SetProfile(g_ComponentProfile);
    HRESULT hr = E_FAIL;
    item->m_probe.ProbeFile(item->m_path, nullptr, 0, &hr, kProbeStreams);
    item->m_probe.ReleaseGraph();
    item->m_fileSize = QFile(item->m_path).size();
    return item;
}

// A subject with its own item.
struct FakeSubject : IIndexingSubject
{
    explicit FakeSubject(std::int64_t size, const QString &path = QStringLiteral("/media/a.mp3"))
    {
        item.m_fileSize = size;
        item.m_path = path;
    }
    MediaLibraryItemInfo *GetItemInfo() const override { return const_cast<MediaLibraryItemInfo *>(&item); }
    MediaLibraryItemInfo item;
};

// An engine that does nothing until the test calls back through it; it records the stop.
class FakeIndexEngine final : public platform::RefCounted<IEditEngineControl, platform::graph::IModuleConfig>
{
public:
    HRESULT QueryInterface(const IID &iid, void **object) override
    {
        return platform::queryInterfaceTable(static_cast<IEditEngineControl *>(this), iid, object,
                                             {{IID_IEditEngineControl, static_cast<IEditEngineControl *>(this)},
                                              {platform::graph::IID_IModuleConfig,
                                               static_cast<platform::graph::IModuleConfig *>(this)}});
    }
    HRESULT Start() override { return S_OK; }
    HRESULT Stop() override { return S_OK; }
    HRESULT GetProgress(std::int32_t *percent) override
    {
        *percent = progress;
        return S_OK;
    }
    HRESULT SetCallback(IEditEngineControlCB *cb) override
    {
        std::lock_guard lock(m_lock);
        callback = cb;
        return S_OK;
    }
    HRESULT SetValue(const GUID *id, const platform::Variant *value) override
    {
        if (*id == editengine::Param::StartIndexing && !value->toBool())
            stopped = true;
        return S_OK;
    }
    HRESULT GetValue(const GUID *, platform::Variant *) override { return E_NOTIMPL; }
    HRESULT CommitChanges(platform::Variant *) override { return S_OK; }

    IEditEngineControlCB *currentCallback()
    {
        std::lock_guard lock(m_lock);
        return callback;
    }

    std::atomic<int> progress{-1};
    std::atomic<bool> stopped{false};

private:
    std::mutex m_lock;
    IEditEngineControlCB *callback = nullptr;
};

} // namespace medialib::test
