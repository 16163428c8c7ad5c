#include "medialib/CIndexingTask.h"

#include "medialib/MediaLibSupport.h"
#include "medialib/MediaLibraryItemInfo.h"

#include "core/Globals.h"
#include "media/MPEG2Helper.h"

#include "platform/base/Variant.h"

#include <QFile>
#include <QFileInfo>


CIndexingTask::CIndexingTask(int id, std::int64_t fileSize, medialib::IIndexingTaskHost *scheduler,
                             medialib::IIndexingSubject *subject)
    : m_id(id), m_sequence(id - 1), m_fileSize(fileSize), m_scheduler(scheduler), m_subject(subject)
{
}

CIndexingTask::~CIndexingTask() = default;

std::uint32_t CIndexingTask::Release()
{
    const std::uint32_t left = --m_refs;
    if (left == 0)
        delete this;
    return left;
}

HRESULT CIndexingTask::QueryInterface(const IID &iid, void **object)
{
    if (!object)
        return E_POINTER;
    if (iid == IID_IEditEngineControlCB)
        *object = static_cast<IEditEngineControlCB *>(this);
    else if (iid == IID_IMediaLibIndexingTask)
        *object = static_cast<IMediaLibIndexingTask *>(this);
    else
        *object = static_cast<IMediaLibIndexingTask *>(this); // a plain IUnknown
    AddRef();
    return S_OK;
}

HRESULT CIndexingTask::GetState(int *state)
{
    if (!state)
        return E_POINTER;
    *state = m_state.load();
    return S_OK;
}

HRESULT CIndexingTask::GetProgress(int *percent)
{
    if (!percent)
        return E_POINTER;
    platform::ComPtr<IEditEngineControl> engine;
    {
        std::lock_guard lock(m_lock);
        engine = m_engine;
    }
    if (engine) {
        std::int32_t value = 0;
        if (SUCCEEDED(engine->GetProgress(&value)) && value >= 0)
            *percent = value;
    }
    return S_OK;
}

QString CIndexingTask::GetIndexFileName()
{
    std::lock_guard lock(m_lock);
    return m_indexPath;
}

QString CIndexingTask::GetIndexPathForTrace()
{
    return GetIndexFileName();
}

HRESULT CIndexingTask::Start()
{
    m_state = medialib::TaskState::Starting;
    m_running = true;
    MediaLibraryItemInfo *item = m_subject ? m_subject->GetItemInfo() : nullptr;
    medialib::IIndexingTaskHost *scheduler = m_scheduler.load();
    HRESULT hr = E_FAIL;
    QString indexPath;
    platform::ComPtr<IEditEngineControl> engine;
    if (item && scheduler && scheduler->GetStarter()) {
        // Only a name the program makes for this file is wished for; any other stays unwritten.
        const QString itemIndex = item->GetIndexPath();
        indexPath = medialib::IsOwnIndexName(item->m_path, itemIndex) ? itemIndex : QString();
        hr = scheduler->GetStarter()(item->m_path, this, g_ComponentProfile, &indexPath, &engine,
                                     item->m_probe.IsMpegAudio());
    }
    {
        std::lock_guard lock(m_lock);
        m_engine = engine;
        if (hr == S_OK)
            m_indexPath = indexPath;
    }
    // A start that failed, or found no index file it could write, brings no callback: the task
    // ends here so that its slot frees and the indexing can finish.
    if (hr != S_OK) {
        detachCallback();
        finishJob(medialib::TaskState::Failed);
    }
    return hr;
}

HRESULT CIndexingTask::OnStart()
{
    int expected = medialib::TaskState::Starting;
    m_state.compare_exchange_strong(expected, medialib::TaskState::Running);
    return S_OK;
}

HRESULT CIndexingTask::OnStop()
{
    detachCallback();
    // An error reported before the stop stays the outcome.
    finishJob(m_state.load() == medialib::TaskState::Failed ? medialib::TaskState::Failed
                                                            : medialib::TaskState::Done);
    return S_OK;
}

HRESULT CIndexingTask::OnError(std::int32_t, const char16_t *)
{
    detachCallback();
    finishJob(medialib::TaskState::Failed);
    return S_OK;
}

void CIndexingTask::detachCallback()
{
    platform::ComPtr<IEditEngineControl> engine;
    {
        std::lock_guard lock(m_lock);
        engine = m_engine;
    }
    if (engine)
        (void)engine->SetCallback(nullptr);
}

void CIndexingTask::finishJob(int state)
{
    // Keep the object alive across the scheduler's release of its reference.
    platform::ComPtr<CIndexingTask> self(this);
    m_state = state;
    // A task the scheduler dropped or cancelled has no scheduler any more and reports nothing.
    if (medialib::IIndexingTaskHost *scheduler = m_scheduler.load())
        scheduler->OnTaskFinished(m_id);
}

HRESULT CIndexingTask::Cancel()
{
    platform::ComPtr<IEditEngineControl> engine;
    QString indexPath;
    {
        std::lock_guard lock(m_lock);
        engine = m_engine;
        indexPath = m_indexPath;
    }
    if (engine) {
        (void)engine->SetCallback(nullptr);
        if (const auto config = engine.as<IModuleConfig>(IID_IModuleConfig)) {
            const platform::Variant stop(false);
            (void)config->SetValue(&editengine::Param::StartIndexing, &stop);
        }
    }
    // Only the file this task's own job was writing goes: m_indexPath is set only after a start.
    if (!indexPath.isEmpty() && QFileInfo(indexPath).isFile())
        QFile::remove(indexPath);
    return OnError(1, nullptr);
}
