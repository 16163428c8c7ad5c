/*
 * Runs a job of timelines on a worker thread and lets other threads set it up, watch it and stop
 * it. SetValue and CommitChanges fill the job; Start copies it for the run and launches runJob,
 * which hands the tasks to the runner one after another. The runner reports through Context, whose
 * status writes GetValue and GetProgress read back under the same lock. Callbacks go out through
 * deliver without that lock held, so they may call into the engine. m_delivered wakes those who
 * wait for a callback to end, m_idle those who wait for a task to end.
 */
#include "components/editengine/CEditEngineControl.h"

#include "components/editengine/EngineLog.h"
#include "components/editengine/FaultPlan.h"
#include "components/editengine/IndexTask.h"
#include "components/editengine/MediaIo.h"
#include "components/editengine/StreamCopy.h"
#include "components/editengine/VariantText.h"

#include "timeline/CTimelinesXml.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <utility>

using platform::ByteRef;
using platform::ComPtr;
using platform::Variant;
using namespace editengine;

namespace {

const char16_t kEngineName[] = u"Korvane Video Editing Engine";
const char16_t kEngineVersion[] = u"1.0.0.0";

// These parameters are plain texts kept in m_texts under their own id. SetValue and GetValue both
// ask here, so an id added to the list can be both written and read.
bool isSetupText(const GUID &id)
{
    return id == Param::ComponentProfile || id == Param::ComponentsKey || id == Param::LogFolder ||
           id == Param::LanguageFile || id == Param::SmartCodecMode0 || id == Param::SmartCodecMode1 ||
           id == Param::IndexFile || id == Param::IndexOutput;
}

void copyText(char16_t *to, std::size_t capacity, QStringView text)
{
    // One place is kept for the closing zero, so a capacity of 4 takes "Eng" of "Engine". The
    // capacity must be at least 1.
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(text.size()), capacity - 1);
    std::memcpy(to, text.utf16(), n * sizeof(char16_t));
    to[n] = 0;
}

} // namespace

// Counts the clips of each group's first track; further tracks add nothing, so a group with tracks
// of 3 and 1 clips counts 3. Start uses it for the total and runJob for each task's first input
// number, so the two agree.
int editengine::countTaskInputs(const KVN_TimeLine &task)
{
    int n = 0;
    for (const KVN_TimeLineGroup &group : task.groups)
        if (!group.tracks.empty())
            n += group.tracks.front().clipCount();
    return n;
}

int editengine::countTaskOutputs(const KVN_TimeLine &task)
{
    return task.groupCount();
}

// The worker's view of the engine: status writes under the engine's lock.
class CEditEngineControl::Context : public RunContext
{
public:
    explicit Context(CEditEngineControl &engine) : m_engine(engine) {}

    bool stopRequested() const override { return m_engine.m_stop.load(); }
    void setInput(int index, const QString &path) override
    {
        std::lock_guard lock(m_engine.m_lock);
        // setPercents only ever raises a percentage, so a new input has to begin again from 0
        // here. Naming the same input again keeps what it has reached.
        if (index != m_engine.m_inputIndex)
            m_engine.m_inputPercent = 0;
        m_engine.m_inputIndex = index;
        m_engine.m_runSource = path;
    }
    void setOutput(int index, const QString &path) override
    {
        std::lock_guard lock(m_engine.m_lock);
        if (index != m_engine.m_outputIndex)
            m_engine.m_outputPercent = 0;
        m_engine.m_outputIndex = index;
        m_engine.m_runOutput = path;
        // The size starts again with each call, even when the index stays the same, unlike the
        // percentage above.
        m_engine.m_outputSize = 0;
    }
    void setPercents(int inputPercent, int outputPercent, int taskPercent) override
    {
        std::lock_guard lock(m_engine.m_lock);
        CEditEngineControl &e = m_engine;
        // Each value is first brought into 0 to 100 and then may only rise: 40 followed by 35
        // stays 40, and a first -1 reads as 0. A viewer thus sees no progress bar run backwards.
        e.m_inputPercent = std::max(e.m_inputPercent, std::clamp(inputPercent, 0, 100));
        e.m_outputPercent = std::max(e.m_outputPercent, std::clamp(outputPercent, 0, 100));
        e.m_taskPercent = std::max(e.m_taskPercent, std::clamp(taskPercent, 0, 100));
        // Finished tasks count 100 each and the current one its own share: the second of 3 tasks
        // at 50 percent gives (1 * 100 + 50) / 3 = 50. The divisor is at least 1, so a count of 0
        // can't divide by zero.
        const int overall = (e.m_currentTask * 100 + e.m_taskPercent) / std::max(1, e.m_taskCount);
        e.m_overallPercent = std::max(e.m_overallPercent, overall);
    }
    void setOutputSize(std::int64_t bytes) override
    {
        std::lock_guard lock(m_engine.m_lock);
        m_engine.m_outputSize = bytes;
    }
    void addSplitResult(const QString &path) override
    {
        std::lock_guard lock(m_engine.m_lock);
        m_engine.m_runSplitResults.append(path);
    }
    bool measureOnly() const override
    {
        std::lock_guard lock(m_engine.m_lock);
        return m_engine.m_measureOnly;
    }
    EditEngineGifSettings gifSettings() const override
    {
        std::lock_guard lock(m_engine.m_lock);
        return m_engine.m_gif;
    }
    QString smartEncoderPreference() const override
    {
        std::lock_guard lock(m_engine.m_lock);
        const auto it = m_engine.m_texts.find(Param::SmartCodecMode0);
        return it == m_engine.m_texts.end() ? QString() : it->second;
    }
    void log(const QString &line) override
    {
        QString folder;
        {
            // Only the folder is looked up under the lock. The line is written after it is given
            // back, so a slow disk does not hold up callers asking for status.
            std::lock_guard lock(m_engine.m_lock);
            const auto it = m_engine.m_texts.find(Param::LogFolder);
            if (it != m_engine.m_texts.end())
                folder = it->second;
        }
        appendLogLine(folder, line);
    }
    void noteShortOutput(const QString &text) override
    {
        std::lock_guard lock(m_engine.m_lock);
        // The same text is kept once however often it is reported. runJob empties the list before
        // each task, so it speaks of the current or latest task.
        if (!m_engine.m_shortOutputs.contains(text))
            m_engine.m_shortOutputs.append(text);
    }
    const FaultPlan *faults() const override { return m_engine.m_faults; }

private:
    CEditEngineControl &m_engine;
};

// An empty `runner` stands for runEngineTask; a caller passes its own to replace how a task is
// carried out.
CEditEngineControl::CEditEngineControl(TaskRunner runner, const FaultPlan *faults)
    : m_runner(runner ? std::move(runner) : TaskRunner(&editengine::runEngineTask)), m_faults(faults)
{
    installFfmpegLog();
}

CEditEngineControl::~CEditEngineControl()
{
    setFfmpegLogFolder(this, {});
    // The worker holds a reference while it runs, so it has ended (or is leaving) by now.
    if (m_worker.joinable()) {
        // The worker's own Release can be the last one, and then this destructor runs on the
        // worker. A thread can't join itself, and destroying a std::thread that is still joinable
        // ends the program, so it is detached.
        if (m_worker.get_id() == std::this_thread::get_id())
            m_worker.detach();
        else
            m_worker.join();
    }
}

HRESULT CEditEngineControl::QueryInterface(const IID &iid, void **object)
{
    return platform::queryInterfaceTable(static_cast<IEditEngineControl *>(this), iid, object,
                                         {{IID_IEditEngineControl, static_cast<IEditEngineControl *>(this)},
                                          {IID_IModuleConfig, static_cast<IModuleConfig *>(this)}});
}

// Builds the job from the file when a path is given, otherwise from the text. The timelines are
// gathered in a separate list and moved into `job` at the end, so a failure leaves `job` as it
// was.
HRESULT CEditEngineControl::parseJob(const QString &text, const QString &path, KVN_TimeLines &job,
                                     QString &errorText) const
{
    std::vector<KVN_TimeLine> list;
    HRESULT hr = S_OK;
    if (!path.isEmpty()) {
        hr = LoadTimelineList(path, list, &errorText);
    } else {
        CTimelinesXml xml;
        hr = xml.LoadString(text);
        // A success code other than S_OK is no loaded text either; it becomes E_INVALIDARG so that
        // callers testing with FAILED notice it.
        if (hr != S_OK)
            return FAILED(hr) ? hr : E_INVALIDARG;
        // Text without a "timelines" node is refused, whereas one whose node holds no "timeline"
        // passes as an empty job.
        if (xml.CountTimelineNodes(QStringLiteral("timelines")) == 0)
            return E_INVALIDARG;
        QList<platform::xml::Node> nodes;
        xml.CollectTimelineNodes(QStringLiteral("timeline"), nodes);
        for (const platform::xml::Node &node : nodes) {
            KVN_TimeLine timeline;
            hr = xml.ParseTimeline(node, timeline);
            if (FAILED(hr)) {
                errorText = xml.GetErrorText();
                return hr;
            }
            list.push_back(std::move(timeline));
        }
    }
    if (FAILED(hr))
        return hr;
    job.Clear();
    job.timelines = std::move(list);
    return S_OK;
}

HRESULT CEditEngineControl::SetCallback(IEditEngineControlCB *callback)
{
    return setCallbackObject(ComPtr<IEditEngineControlCB>(callback));
}

std::chrono::milliseconds CEditEngineControl::waitBound() const
{
    // A detach waits this long at most for a callback in progress on another thread, and stopping
    // indexing for its task to end; past it they fail with ERROR_TIMEOUT.
    constexpr std::chrono::milliseconds kWaitBound{10'000};
    // A positive bound in the fault plan replaces the ten seconds; without a plan, or with 0, they
    // stay.
    const std::chrono::milliseconds planned = m_faults ? m_faults->waitBound.load() : std::chrono::milliseconds(0);
    return planned > std::chrono::milliseconds(0) ? planned : kWaitBound;
}

// Puts the new callback in place first and then waits for calls of other callbacks to end. The
// change therefore holds even when the result is ERROR_TIMEOUT; that result only says that an old
// callback may still be running.
HRESULT CEditEngineControl::setCallbackObject(ComPtr<IEditEngineControlCB> callback)
{
    ComPtr<IEditEngineControlCB> old;
    bool ended = true;
    {
        std::unique_lock lock(m_lock);
        old = std::exchange(m_callback, std::move(callback));
        // No call of a replaced callback can start from here on; the ones in progress on other
        // threads end before the change counts, whichever callback they call (an earlier detach
        // may have timed out on one still running). One in progress on this thread is the caller.
        const auto calling = [&] {
            const std::thread::id self = std::this_thread::get_id();
            // Setting the callback that is already set does not wait for its own calls. If A is
            // running on the worker and another thread sets null, A's entry differs from null and
            // is waited for; if A does so itself, the thread matches and the call returns at once.
            return std::any_of(m_deliveries.begin(), m_deliveries.end(), [&](const Delivery &d) {
                return d.callback != m_callback.get() && d.thread != self;
            });
        };
        // The wait gives the lock up meanwhile, which deliver needs to take its entry out of
        // m_deliveries.
        ended = m_delivered.wait_for(lock, waitBound(), [&] { return !calling(); });
    }
    // `old` is released here, outside the lock: its owner may call back into the engine.
    return ended ? S_OK : HRESULT_FROM_WIN32(ERROR_TIMEOUT);
}

HRESULT CEditEngineControl::openSource(const QString &path)
{
    double seconds = 0.0;
    // The file is probed before the lock is taken, as opening it may take long. A failed probe
    // leaves the earlier source and its length in place.
    const HRESULT hr = probeSourceLength(path, seconds);
    std::lock_guard lock(m_lock);
    if (FAILED(hr))
        return hr;
    m_source = path;
    m_sourceSeconds = seconds;
    return S_OK;
}

HRESULT CEditEngineControl::SetValue(const GUID *parameter, const Variant *value)
{
    if (!parameter || !value)
        return E_POINTER;
    const GUID &id = *parameter;

    if (id == Param::Callback) {
        // An empty value detaches the callback.
        if (value->isEmpty())
            return setCallbackObject(nullptr);
        ComPtr<platform::IUnknown> object = value->toInterface();
        if (!object)
            return E_INVALIDARG;
        ComPtr<IEditEngineControlCB> callback = object.as<IEditEngineControlCB>(IID_IEditEngineControlCB);
        if (!callback)
            return E_NOINTERFACE;
        return setCallbackObject(std::move(callback));
    }

    QString text;
    if (id == Param::JobText) {
        if (!readVariantText(*value, text))
            return E_INVALIDARG;
        KVN_TimeLines job;
        QString errorText;
        // Blank text is not parsed: it stores an empty job, after which Start refuses to run until
        // another is set.
        if (!text.trimmed().isEmpty()) {
            const HRESULT hr = parseJob(text, {}, job, errorText);
            if (FAILED(hr))
                return hr;
        }
        std::lock_guard lock(m_lock);
        // Checked under the same lock as the store below, so no run can start between the two.
        if (m_running)
            return E_UNEXPECTED;
        m_job = std::move(job);
        m_hasJob = !m_job.timelines.empty();
        m_jobFile.clear();
        return S_OK;
    }
    if (id == Param::JobFile) {
        if (!readVariantText(*value, text))
            return E_INVALIDARG;
        // Only the path is kept here; CommitChanges reads the file. Setting a job text drops a
        // path still waiting.
        std::lock_guard lock(m_lock);
        m_jobFile = text;
        return S_OK;
    }
    if (id == Param::FlagsSet || id == Param::FlagsClear) {
        bool ok = false;
        const std::uint32_t bits = value->toUInt32(&ok);
        if (!ok)
            return E_INVALIDARG;
        std::lock_guard lock(m_lock);
        // The given bits are added to or taken from those already set and the others stay: with 5
        // set, clearing 4 leaves 1.
        if (id == Param::FlagsSet)
            m_flags |= bits;
        else
            m_flags &= ~bits;
        return S_OK;
    }
    if (id == Param::Source) {
        if (!readVariantText(*value, text) || text.isEmpty())
            return E_INVALIDARG;
        return openSource(text);
    }
    if (id == Param::Output) {
        if (!readVariantText(*value, text))
            return E_INVALIDARG;
        std::lock_guard lock(m_lock);
        m_output = text;
        return S_OK;
    }
    if (id == Param::StartIndexing) {
        // The type is checked before toBool, so that a text or a block is refused rather than read
        // as yes or no.
        const Variant::Type type = value->type();
        if (type != Variant::Type::Bool && type != Variant::Type::Int32 && type != Variant::Type::UInt32)
            return E_INVALIDARG;
        return value->toBool() ? startIndexing() : stopIndexing();
    }
    if (id == Param::NoIndex) {
        std::lock_guard lock(m_lock);
        // Erased rather than set to an empty text, so GetValue answers S_FALSE for it, as if it
        // had not been set.
        m_texts.erase(Param::IndexFile);
        return S_OK;
    }
    if (isSetupText(id)) {
        if (!readVariantText(*value, text))
            return E_INVALIDARG;
        std::lock_guard lock(m_lock);
        m_texts[id] = text;
        if (id == Param::LogFolder)
            setFfmpegLogFolder(this, text);
        return S_OK;
    }
    if (id == Param::GifSettings) {
        const ByteRef block = value->toBytes();
        // Blocks of different lengths are accepted from 16 bytes up. A block shorter than the
        // structure leaves the remaining fields at their initial values, and what a longer one has
        // beyond it is ignored.
        if (value->type() != Variant::Type::Bytes || !block.data || block.size < 4 * sizeof(std::int32_t))
            return E_INVALIDARG;
        EditEngineGifSettings gif;
        std::memcpy(&gif, block.data, std::min(block.size, sizeof gif));
        std::lock_guard lock(m_lock);
        m_gif = gif;
        return S_OK;
    }
    if (id == Param::DataStreamType) {
        std::vector<std::uint8_t> bytes;
        // An empty value, or a block without data, clears the stored bytes; a value of another
        // type is refused.
        if (value->type() == Variant::Type::Bytes) {
            const ByteRef block = value->toBytes();
            if (block.data)
                bytes.assign(static_cast<const std::uint8_t *>(block.data),
                             static_cast<const std::uint8_t *>(block.data) + block.size);
        } else if (!value->isEmpty()) {
            return E_INVALIDARG;
        }
        std::lock_guard lock(m_lock);
        m_dataStreamType = std::move(bytes);
        return S_OK;
    }
    return E_INVALIDARG;
}

HRESULT CEditEngineControl::GetValue(const GUID *parameter, Variant *value)
{
    if (!parameter || !value)
        return E_POINTER;
    const GUID &id = *parameter;

    if (id == Param::ComponentList) {
        // Asked in two steps: a value that is not a block receives the number of entries, 1, and a
        // block is taken as the caller's record to fill in. SplitResults below works the same way.
        if (value->type() != Variant::Type::Bytes) {
            *value = Variant(std::int32_t{1});
            return S_OK;
        }
        const ByteRef block = value->toBytes();
        if (!block.data || block.size < sizeof(EditEngineComponentList))
            return E_INVALIDARG;
        // The caller owns the record and its entries; the block is the way to reach them.
        auto *list = static_cast<EditEngineComponentList *>(const_cast<void *>(block.data));
        if (list->count < 1 || !list->entries)
            return E_INVALIDARG;
        EditEngineComponentEntry &entry = list->entries[0];
        // Clears the whole entry first, so nothing the caller had there remains behind the shorter
        // texts.
        std::memset(&entry, 0, sizeof entry);
        copyText(entry.name, std::size(entry.name), kEngineName);
        copyText(entry.version, std::size(entry.version), kEngineVersion);
        copyText(entry.path, std::size(entry.path), componentModulePath());
        return S_OK;
    }

    // Held to the end of the method, so a value that depends on m_running is chosen and read in
    // one state.
    std::lock_guard lock(m_lock);
    if (id == Param::SplitResults) {
        // These are the results of the last run that ended. A run in progress gathers its own in
        // m_runSplitResults, and runJob publishes them when it ends.
        if (value->type() != Variant::Type::Bytes) {
            *value = Variant(static_cast<std::int32_t>(m_splitResults.size()));
            return S_OK;
        }
        const ByteRef block = value->toBytes();
        if (!block.data || block.size < sizeof(EditEngineSplitResults))
            return E_INVALIDARG;
        auto *results = static_cast<EditEngineSplitResults *>(const_cast<void *>(block.data));
        if (results->count < 0 || (results->count > 0 && !results->paths))
            return E_INVALIDARG;
        // No more than the caller has room for is written, and `count` then tells how many: room
        // for 5 with 2 results gives 2, room for 1 gives the first alone.
        const int n = std::min<int>(results->count, static_cast<int>(m_splitResults.size()));
        for (int i = 0; i < n; ++i)
            results->paths[i] = m_splitResults.at(i);
        results->count = n;
        return S_OK;
    }
    // Reads back all flags, while FlagsClear can only be set. Below, Source and Output name the
    // files being worked on during a run and the ones set otherwise; the percentages are -1
    // outside a run.
    if (id == Param::FlagsSet) {
        *value = Variant(m_flags);
    } else if (id == Param::Source) {
        *value = Variant(m_running ? m_runSource : m_source);
    } else if (id == Param::Output) {
        *value = Variant(m_running ? m_runOutput : m_output);
    } else if (id == Param::SourceLength) {
        // The length is known only once openSource has probed a source.
        if (m_source.isEmpty())
            return E_UNEXPECTED;
        *value = Variant(m_sourceSeconds);
    } else if (id == Param::InputCount) {
        *value = Variant(static_cast<std::int32_t>(m_inputCount));
    } else if (id == Param::OutputCount) {
        *value = Variant(static_cast<std::int32_t>(m_outputCount));
    } else if (id == Param::InputIndex) {
        *value = Variant(static_cast<std::int32_t>(m_inputIndex));
    } else if (id == Param::OutputIndex) {
        *value = Variant(static_cast<std::int32_t>(m_outputIndex));
    } else if (id == Param::InputPercent) {
        *value = Variant(static_cast<std::int32_t>(m_running ? m_inputPercent : -1));
    } else if (id == Param::OutputPercent) {
        *value = Variant(static_cast<std::int32_t>(m_running ? m_outputPercent : -1));
    } else if (id == Param::OverallPercent) {
        *value = Variant(static_cast<std::int32_t>(m_running ? m_overallPercent : -1));
    } else if (id == Param::IndexProgress) {
        // runJob sets m_currentTask to the number of tasks gone through. After a run, 2 of 2
        // therefore reads 100, while a run that ended after task 1 of 3 reads 0.
        const bool finished = m_taskCount > 0 && m_currentTask >= m_taskCount;
        *value = Variant(static_cast<double>(m_running ? std::max(0, m_overallPercent) : (finished ? 100 : 0)));
    } else if (id == Param::CurrentTask) {
        *value = Variant(static_cast<std::int32_t>(m_currentTask));
    } else if (id == Param::OutputState) {
        *value = Variant(static_cast<std::int32_t>(m_outputState));
    } else if (id == Param::OutputSize) {
        *value = Variant(static_cast<std::int64_t>(m_outputSize));
    } else if (id == Param::JobFile) {
        *value = Variant(m_jobFile);
    } else if (id == Param::ShortOutputs) {
        *value = Variant(m_shortOutputs.join(u'\n'));
    } else if (isSetupText(id)) {
        const auto it = m_texts.find(id);
        // S_FALSE leaves the caller's value untouched and tells a text that was not set from an
        // empty one.
        if (it == m_texts.end())
            return S_FALSE;
        *value = Variant(it->second);
    } else {
        return E_INVALIDARG;
    }
    return S_OK;
}

// Loads the job file named through SetValue; with none waiting there is nothing to do and the
// result is S_OK. The file is read without the lock, and if that fails the path stays, so the
// commit can be tried again.
HRESULT CEditEngineControl::CommitChanges(Variant *)
{
    QString path;
    {
        std::lock_guard lock(m_lock);
        if (m_running)
            return E_UNEXPECTED;
        path = m_jobFile;
    }
    if (path.isEmpty())
        return S_OK;
    KVN_TimeLines job;
    QString errorText;
    const HRESULT hr = parseJob({}, path, job, errorText);
    if (FAILED(hr))
        return hr;
    std::lock_guard lock(m_lock);
    m_job = std::move(job);
    m_hasJob = !m_job.timelines.empty();
    m_jobFile.clear();
    // A file without timelines still replaces the earlier job, so Start refuses afterwards as
    // well.
    return m_hasJob ? S_OK : E_INVALIDARG;
}

// Works on a copy of the job: the worker reads m_runJob without the lock, while SetValue may go on
// changing m_job. Everything a viewer can read about progress is set back before the thread
// exists.
HRESULT CEditEngineControl::Start()
{
    std::lock_guard lock(m_lock);
    if (m_running || !m_hasJob)
        return E_UNEXPECTED;

    m_runJob.Clear();
    m_runJob.version = m_job.version;
    m_runJob.SetCount(m_job.timelineCount());
    bool measure = false;
    m_inputCount = 0;
    m_outputCount = 0;
    for (int i = 0; i < m_job.timelineCount(); ++i) {
        m_runJob.timelines[i].Assign(m_job.timelines[i]);
        m_inputCount += countTaskInputs(m_job.timelines[i]);
        m_outputCount += countTaskOutputs(m_job.timelines[i]);
        // One track with the GettingSize flag, in whichever task, makes the whole run a measuring
        // one.
        for (const KVN_TimeLineGroup &group : m_job.timelines[i].groups)
            for (const KVN_TimeLineTrack &track : group.tracks)
                measure = measure || (track.flags & timeline::TrackFlag::GettingSize) != 0;
    }
    m_measureOnly = measure;
    if (measure)
        m_flags |= OptionFlag::TrackOutputSize;
    m_taskCount = m_job.timelineCount();
    m_currentTask = 0;
    m_inputIndex = 0;
    m_outputIndex = 0;
    m_inputPercent = 0;
    m_outputPercent = 0;
    m_taskPercent = 0;
    m_overallPercent = 0;
    m_outputSize = 0;
    m_outputState = OutputState::Pending;
    m_runSource.clear();
    m_runOutput.clear();
    m_runSplitResults.clear();
    // A stop meant for an earlier run must not end this one.
    m_stop = false;

    // An earlier worker may still be leaving its last callback; it owns a reference of its own,
    // so it is let go rather than waited for (the caller may be the thread that callback waits on).
    if (m_worker.joinable())
        m_worker.detach();
    // Taken before the thread starts, so the object outlives a caller that lets go of it right
    // after Start. If the thread can't be created, the handler below gives the reference back, as
    // no worker will.
    AddRef(); // owned by the worker
    try {
        m_worker = std::thread([this] { runJob(); });
    } catch (...) {
        Release();
        return E_OUTOFMEMORY;
    }
    // The lock is still held, and the worker takes it before its first callback, so it can't end
    // the run before this is set.
    m_running = true;
    return S_OK;
}

HRESULT CEditEngineControl::startIndexing()
{
    {
        std::lock_guard lock(m_lock);
        if (m_running)
            return E_UNEXPECTED;
        if (m_source.isEmpty())
            return E_INVALIDARG;
        const auto out = m_texts.find(Param::IndexOutput);
        // Without an IndexOutput the index goes beside the source: "film.mp4" gives
        // "film.mp4.mlmix".
        const QString index =
            out != m_texts.end() && !out->second.isEmpty() ? out->second : m_source + QStringLiteral(".mlmix");
        m_job.Clear();
        m_job.timelines.push_back(MakeIndexationTask(m_source, index));
        m_hasJob = true;
        // Drops a job file still waiting, so a later CommitChanges does not replace the indexing
        // job.
        m_jobFile.clear();
    }
    // Start takes the lock itself, so it is called after the block above has given it back.
    return Start();
}

HRESULT CEditEngineControl::stopIndexing()
{
    std::unique_lock lock(m_lock);
    if (!m_running)
        return S_OK;
    m_stop = true;
    // The caller moves or deletes the index file next, so the task must have closed it: no task
    // starts once the stop is set, and the one running ends. Callbacks come between tasks, so one
    // asking for the stop finds none running and does not wait for its own run.
    if (m_worker.get_id() == std::this_thread::get_id())
        return S_OK;
    // Waits for the running task, not for the whole run: m_running may still be true on return,
    // with the last callback to come. The wait releases the lock, which the worker needs to clear
    // m_taskRunning.
    return m_idle.wait_for(lock, waitBound(), [this] { return !m_taskRunning; }) ? S_OK
                                                                                 : HRESULT_FROM_WIN32(ERROR_TIMEOUT);
}

// Only asks for the stop and returns at once; OnStopped tells when the run has ended.
HRESULT CEditEngineControl::Stop()
{
    std::lock_guard lock(m_lock);
    if (m_running)
        m_stop = true;
    return S_OK;
}

// Gives -1 when nothing runs, which a caller can tell from the 0 of a run that has just begun.
HRESULT CEditEngineControl::GetProgress(std::int32_t *percent)
{
    if (!percent)
        return E_POINTER;
    std::lock_guard lock(m_lock);
    *percent = m_running ? m_overallPercent : -1;
    return S_OK;
}

// Makes one call to the callback, if there is one, and keeps an entry in m_deliveries while it
// lasts; setCallbackObject and a new run wait on these entries. The local reference keeps the
// object alive even if it is replaced during the call.
template <class Call>
void CEditEngineControl::deliver(Call call)
{
    ComPtr<IEditEngineControlCB> callback;
    const std::thread::id self = std::this_thread::get_id();
    {
        std::lock_guard lock(m_lock);
        if (!m_callback)
            return;
        callback = m_callback;
        m_deliveries.push_back({self, callback.get()});
    }
    // Called without the lock, since the callback may use the engine's methods, which take it.
    call(callback.get());
    {
        std::lock_guard lock(m_lock);
        // Looked up by the local pointer, because m_callback may have been replaced during the
        // call.
        const auto it = std::find_if(m_deliveries.begin(), m_deliveries.end(),
                                     [&](const Delivery &d) { return d.thread == self && d.callback == callback.get(); });
        if (it != m_deliveries.end())
            m_deliveries.erase(it);
    }
    m_delivered.notify_all();
}

void CEditEngineControl::runJob()
{
    const FfmpegLogScope logScope(this);
    // Outputs that would keep this thread waiting for their writers give up once Stop is asked.
    const editengine::TaskStopScope stopScope(m_stop);
    try {
        Context context(*this);
        JobState job;
        {
            // The previous run's last callback may still be in progress (it may be the one that
            // started this run): callbacks never overlap, so this run's first one waits for it.
            std::unique_lock lock(m_lock);
            m_delivered.wait_for(lock, waitBound(), [this] { return m_deliveries.empty(); });
        }
        deliver([](IEditEngineControlCB *cb) { (void)cb->OnStarted(); });
        // Inputs and outputs are numbered through the whole job: after a first task with 3 inputs,
        // the second begins at input 3.
        int firstInput = 0;
        int firstOutput = 0;
        const int count = m_runJob.timelineCount();
        for (int k = 0; k < count; ++k) {
            const KVN_TimeLine &task = m_runJob.timelines[k];
            {
                std::lock_guard lock(m_lock);
                m_currentTask = k;
                m_taskPercent = 0;
                m_outputState = OutputState::Pending;
                m_outputSize = 0;
                m_shortOutputs.clear();
            }
            // The result of a task that a stop keeps from starting.
            HRESULT hr = E_ABORT;
            QString errorText;
            bool run = false;
            {
                // Decided under the lock, so that a stop asked now either keeps the task from
                // starting or waits for it to end.
                std::lock_guard lock(m_lock);
                run = !m_stop;
                m_taskRunning = run;
            }
            if (run) {
                try {
                    hr = m_runner(task, firstInput, firstOutput, job, context, errorText);
                } catch (...) {
                    // An exception becomes this task's error. The loop goes on, and m_taskRunning
                    // is still cleared below, so stopIndexing does not wait in vain.
                    hr = E_UNEXPECTED;
                }
                {
                    std::lock_guard lock(m_lock);
                    m_taskRunning = false;
                }
                m_idle.notify_all();
            }
            // Once a stop is asked, a failure counts as its consequence and is not reported
            // through OnError. A full disk is still reported, and a task that succeeded all the
            // same keeps its result.
            if (m_stop && SUCCEEDED(hr) == false && hr != E_DISK_FULL)
                hr = E_ABORT;
            if (FAILED(hr) && hr != E_ABORT) {
                if (errorText.isEmpty())
                    errorText = platform::hresultText(hr);
                // The text belongs to this pass of the loop, so a callback that needs it later has
                // to copy it.
                deliver([&](IEditEngineControlCB *cb) {
                    (void)cb->OnError(hr, reinterpret_cast<const char16_t *>(errorText.utf16()));
                });
            }
            firstInput += countTaskInputs(task);
            firstOutput += countTaskOutputs(task);
            // An ordinary failure does not end the run: if task 1 of 3 fails, task 2 still starts.
            // A stop or a full disk ends it. The value is kept in a local because m_stop may
            // change before it is used again.
            const bool last = k + 1 == count || m_stop || hr == E_ABORT || hr == E_DISK_FULL;
            {
                std::lock_guard lock(m_lock);
                m_currentTask = k + 1;
                m_outputState = OutputState::Final;
                if (SUCCEEDED(hr)) {
                    m_taskPercent = 100;
                    // Only a task that succeeded raises the total: the second of 3 gives 2 * 100 /
                    // 3 = 66.
                    m_overallPercent = std::max(m_overallPercent, (k + 1) * 100 / std::max(1, m_taskCount));
                }
                if (last) {
                    // Results are published and the run is marked as ended before the last
                    // OnStopped, so that callback can read them or start the next run. From here
                    // on Start may refill m_runJob, so this thread must not read it again; the
                    // input and output counts above are taken before.
                    m_splitResults = m_runSplitResults;
                    m_running = false;
                }
            }
            if (last)
                m_idle.notify_all();
            deliver([](IEditEngineControlCB *cb) { (void)cb->OnStopped(); });
            if (last)
                break;
        }
        // With no timelines the loop above does not run, so the run is ended here, without
        // OnStopped.
        if (count == 0) {
            std::lock_guard lock(m_lock);
            m_running = false;
        }
    } catch (...) {
        // Reached by exceptions from outside the runner. Clearing m_running lets a new run be
        // started.
        std::lock_guard lock(m_lock);
        m_running = false;
    }
    m_idle.notify_all();
    Release(); // the worker's reference; the object may be gone after this
}
