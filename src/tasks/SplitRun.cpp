/*
 * Carries a split job from a list of timelines to the written parts. Start saves the job to a
 * temporary file, hands that file to the engine and starts the timer; OnTimer then polls the
 * engine and calls endRun once m_stopped is set. The engine's callbacks may come on another
 * thread, so they only count stops, pass on an error and store the result paths under
 * m_resultsLock. ReleaseEngine undoes a run that ended, was abandoned or could not write its job,
 * and it also runs before a new engine is made.
 */
#include "tasks/SplitRun.h"

#include "core/CLogger.h"
#include "core/ComponentLogPath.h"
#include "core/FileNameUtils.h"
#include "core/Globals.h"
#include "core/InterfaceLanguage.h"
#include "dialogs/CDialogProgress.h"
#include "timeline/CTimelinesXml.h"
#include "timeline/TimelineCodes.h"

#include "platform/ui/MessageBox.h"
#include "platform/ui/Shell.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdint>

namespace tasks {

namespace {

constexpr int kFinishFlags = 3; // the view keeps the program open after the run

using platform::Variant;

// A part bigger than this share of the asked size is worth a word: a part can only start at a key
// frame, so some excess is normal.
constexpr double kMuchBiggerRatio = 1.5;

QString fileNameOnly(const QString &path)
{
    return GetFileNamePart(path, false);
}

// Binary units with one decimal: 1,572,864 bytes give "1.5 MB", while 1,000 bytes are below the
// 1,048,576 limit and give "1.0 KB".
QString sizeText(std::int64_t bytes)
{
    if (bytes >= (std::int64_t{1} << 20))
        return QStringLiteral("%1 MB").arg(static_cast<double>(bytes) / (1 << 20), 0, 'f', 1);
    return QStringLiteral("%1 KB").arg(static_cast<double>(bytes) / (1 << 10), 0, 'f', 1);
}

} // namespace

SplitRun::SplitRun(ISplitRunHost &host, QWidget *owner, EngineFactory factory)
    : EngineRun(host, owner, std::move(factory)), m_host(host)
{}

SplitRun::~SplitRun()
{
    // The base class cannot reach m_jobFile, so the temporary file has to be deleted here, while
    // this part of the object still exists.
    ReleaseEngine();
}

// Returns a copy made under the lock, because readResults can replace the list from a callback's
// thread.
QStringList SplitRun::GetResults() const
{
    std::lock_guard lock(m_resultsLock);
    return m_results;
}

HRESULT SplitRun::CreateEngine()
{
    ReleaseEngine();
    if (const HRESULT hr = makeEngine(); FAILED(hr))
        return hr;
    attachCallback();
    (void)SetComponentLogPath(m_config.get(), g_Logger.m_logging != 0);
    return S_OK;
}

void SplitRun::ReleaseEngine()
{
    // The engine goes before its job file is deleted, and the flag tells dropEngine whether it was
    // ever started. The stop count is reset only after that, so the next run counts from zero.
    dropEngine(m_engineStarted);
    m_engineStarted = false;
    m_stoppedTasks = 0;
    if (!m_jobFile.isEmpty()) {
        QFile::remove(m_jobFile);
        m_jobFile.clear();
    }
}

// The steps depend on each other: the engine must exist before it can be given the job file, and
// the file must be complete before the parameter is committed. The timer starts last, when the
// engine runs and the progress window is there to be filled.
bool SplitRun::Start(const KVN_TimeLines &job, const QString &outputFolder)
{
    {
        // Cleared before anything can fail, so that a failed start does not leave the parts of the
        // previous run behind. The lock ends with this block and is not held while the engine is
        // made.
        std::lock_guard lock(m_resultsLock);
        m_results.clear();
    }
    const HRESULT created = CreateEngine();
    if (FAILED(created)) {
        showStartFailure(created);
        return false;
    }
    m_outputFolder = outputFolder;
    m_inputCount = static_cast<int>(job.timelines.size());
    m_askedParts = 0;
    m_askedSize = 0;
    // Only the first task of each file's first group counts. Parts add up over the files, so three
    // files cut into 4 parts each ask for 12; a size is the limit of a single part and is not
    // summed. A split by duration leaves both at 0, and resultNote then has nothing to compare.
    for (const KVN_TimeLine &file : job.timelines) {
        if (file.groups.empty() || file.groups[0].tasks.empty())
            continue;
        const KVN_TimeLineTask &task = file.groups[0].tasks[0];
        if (task.timeFormat == timeline::TimeUnit::Parts && task.time > 0)
            m_askedParts += task.time;
        else if (task.timeFormat == timeline::TimeUnit::Bytes && task.time > 0)
            m_askedSize = task.time;
    }
    m_jobFile = m_host.GetTempJobFileName();
    CTimelinesXml writer;
    if (m_jobFile.isEmpty() || FAILED(writer.Save(m_jobFile, job, nullptr, true))) {
        // ReleaseEngine clears m_jobFile, and the message still needs the name.
        const QString failed = m_jobFile;
        ReleaseEngine();
        platform::ui::MessageBox(
            m_owner,
            GetLocalizedString("spl_cantcreatefile", "Korvane Clipwright cannot create file:") + u'\n' + failed +
                u'\n' + GetLocalizedString("spl_diskfull", "May be the disk is full, write-protected, or damaged."),
            QString::fromUtf16(kProductName), MB_ICONINFORMATION);
        return false;
    }
    const Variant jobFile(m_jobFile);
    (void)m_config->SetValue(&editengine::Param::JobFile, &jobFile);
    (void)m_config->CommitChanges(nullptr);
    // The preview is given up only after the job has been written, so the failure branch above has
    // no preview to bring back.
    m_host.TemporaryDestroyGraphs();

    CDialogProgress &progress = openProgress();
    progress.SetInputCount(m_inputCount);
    progress.Create(kProgressTemplate, m_owner);
    progress.SetOperation(ProgressOperation::SplitFiles);
    progress.ShowWindow(true);
    if (!startEngine())
        return false;
    // Set only after a successful start; until then ReleaseEngine passes false to dropEngine.
    m_engineStarted = true;
    Variant outputs;
    // The value -1 stands for an output count the engine did not give; OnTimer uses it the same
    // way.
    m_progress->SetOutputCount(
        SUCCEEDED(m_config->GetValue(&editengine::Param::OutputCount, &outputs)) ? outputs.toInt32() : -1);
    m_timer.start();
    return true;
}

void SplitRun::Abandon()
{
    if (!m_engine)
        return;
    // Must be set before the release: a stop that arrives meanwhile is then taken as a cancel and
    // does not read results. This path shows no finish message and does not emit finished().
    m_cancelled = true;
    ReleaseEngine();
    m_host.RestorePreviewGraphs();
}

void SplitRun::failStart(HRESULT hr)
{
    ReleaseEngine();
    showStartFailure(hr);
}

// The message comes first and the preview is restored after it, also when the engine could not
// even be created.
void SplitRun::showStartFailure(HRESULT hr)
{
    showStartFailureBox(GetLocalizedString("spl_err_unknown_error", "Unknown Error."), hr,
                        GetLocalizedString("spl_split_tsp_title", "Split into fragments"));
    m_host.RestorePreviewGraphs();
}

void SplitRun::onEngineError(std::int32_t code, const QString &text)
{
    g_Logger.Write(u"XCEditEngineControlCallB::OnError - IN\r\n");
    // Only stored here, since this may not be the GUI thread. endRun asks for the stored error
    // later, shows it and leaves out the finish message.
    m_host.StoreEngineError(code, text);
}

void SplitRun::onEngineStopped()
{
    // One stop per listed file, and one more after a Cancel. Until the last, the timer moves the
    // progress window on; the callback itself never touches it.
    const bool cancelled = m_cancelled;
    // With three files the first two stops return here and the third goes on. After a cancel the
    // count no longer matters and the next stop is enough.
    if (!cancelled && ++m_stoppedTasks < m_inputCount)
        return;
    // The results must be stored before m_stopped is set: the timer may see the flag at once, and
    // endRun then drops the engine they are read from.
    if (!cancelled) {
        readResults();
        m_endedOnItsOwn = true;
    }
    m_stopped = true;
}

// Asks for the same parameter twice: first as a number, then with a record that points at that
// many strings for the engine to fill. If either call fails or the count is 0, an empty list is
// stored.
void SplitRun::readResults()
{
    Variant count;
    QStringList results;
    if (SUCCEEDED(m_config->GetValue(&editengine::Param::SplitResults, &count)) && count.toInt32() > 0) {
        std::vector<QString> paths(static_cast<std::size_t>(count.toInt32()));
        EditEngineSplitResults record{count.toInt32(), paths.data()};
        Variant block(platform::ByteRef{sizeof record, &record});
        if (SUCCEEDED(m_config->GetValue(&editengine::Param::SplitResults, &block)))
            results = QStringList(paths.begin(), paths.end());
    }
    // The engine is queried without the lock, which covers just the assignment, so GetResults does
    // not wait for the engine.
    std::lock_guard lock(m_resultsLock);
    m_results = results;
}

void SplitRun::OnTimer()
{
    if (!m_engine || !m_progress)
        return;
    // Success with -1 left in place means that the engine is not running, and the percentage shown
    // stays as it is. E_NOINTERFACE still counts as an answer if a percentage came with it; other
    // failures show 0.
    std::int32_t percent = -1;
    const HRESULT hr = m_engine->GetProgress(&percent);
    if ((SUCCEEDED(hr) || hr == E_NOINTERFACE) && percent != -1)
        m_progress->SetPercent(percent);
    else if (FAILED(hr))
        m_progress->SetPercent(0);
    Variant value;
    if (SUCCEEDED(m_config->GetValue(&editengine::Param::Output, &value)))
        m_progress->SetOutputFileName(fileNameOnly(value.toText()));
    if (SUCCEEDED(m_config->GetValue(&editengine::Param::Source, &value)))
        m_progress->SetInputFileName(fileNameOnly(value.toText()));
    if (SUCCEEDED(m_config->GetValue(&editengine::Param::InputPercent, &value)))
        m_progress->SetInputPercent(value.toInt32());
    if (SUCCEEDED(m_config->GetValue(&editengine::Param::OutputPercent, &value)))
        m_progress->SetOutputPercent(value.toInt32());
    m_progress->SetCurrentOutput(
        SUCCEEDED(m_config->GetValue(&editengine::Param::OutputIndex, &value)) ? value.toInt32() : 0);
    m_progress->SetOutputCount(SUCCEEDED(m_config->GetValue(&editengine::Param::OutputCount, &value)) ? value.toInt32()
                                                                                                      : -1);
    // The zero-based file in work equals the number of stops. With three files, two stops give
    // index 2, and the last stop is held at 2 as well. The comparison below lets the display move
    // only forwards.
    const int input = std::min(m_stoppedTasks.load(), m_inputCount - 1);
    if (input > m_progress->GetCurrentInput())
        m_progress->SetCurrentInput(input);
    // An error or a full disk ends the engine's whole job with one stop: an engine that no longer
    // runs has ended the run, whatever stops have come (its results are set before its last stop).
    if (!m_stopped && SUCCEEDED(hr) && percent == -1) {
        if (!m_cancelled) {
            readResults();
            m_endedOnItsOwn = true;
        }
        m_stopped = true;
    }
    if (m_stopped)
        endRun();
}

// The elapsed time and the error state are read first, because ReleaseEngine drops the progress
// window and the error is reported in between. finished() comes last, when the engine and the job
// file are gone and the preview is back.
void SplitRun::endRun()
{
    m_host.RestoreFromTray();
    m_elapsedMs = m_progress->GetElapsedTime();
    const bool cancelled = wasCancelled();
    const bool wanted = !cancelled && m_host.GetLastEngineError() == 0;
    if (!cancelled) {
        m_progress->Finish(1);
        m_host.ReportEngineError(m_owner);
    }
    ReleaseEngine();
    m_host.RestorePreviewGraphs();
    if (wanted)
        showFinishMessage();
    if (!cancelled)
        m_host.OnFinishOperation(m_owner, kFinishFlags);
    emit finished();
}

void SplitRun::showFinishMessage()
{
    const QStringList results = GetResults();
    // Without a written part there is nothing to browse, so no box appears.
    if (results.isEmpty())
        return;
    QString done = GetLocalizedString("spl_slicing_process_has_been_finished", "Slicing process has been finished.");
    if (const QString note = resultNote(results); !note.isEmpty())
        done += u'\n' + note;
    if (askAfterFinish(
            done, m_elapsedMs,
            GetLocalizedString("spl_split_tsp_browse_output_question", "Would you like to browse the output file(s)?")))
        platform::ui::ShowInFileManager(results);
}

QString SplitRun::resultNote(const QStringList &results) const
{
    // The localised texts take no numbers of their own: the lookup fills its own placeholders.
    const QString keyFrames =
        GetLocalizedString("spl_split_tsp_key_frame_note", "(a part can only start at a key frame).");
    // For 10 asked parts and 8 written ones the line reads "Parts made: 8 / 10", followed by the
    // key frame note.
    if (m_askedParts > 0 && results.size() < m_askedParts)
        return GetLocalizedString("spl_split_tsp_parts_made", "Parts made:") +
               QStringLiteral(" %1 / %2 ").arg(results.size()).arg(m_askedParts) + keyFrames;
    if (m_askedSize > 0) {
        std::int64_t largest = 0;
        for (const QString &part : results)
            largest = std::max<std::int64_t>(largest, QFileInfo(part).size());
        // For an asked size of 700 MB the limit is 1050 MB: a largest part of 1100 MB gives a
        // note, one of exactly 1050 MB does not.
        if (static_cast<double>(largest) > kMuchBiggerRatio * static_cast<double>(m_askedSize))
            return GetLocalizedString("spl_split_tsp_largest_part", "Largest part:") + u' ' + sizeText(largest) +
                   QStringLiteral(" / ") + sizeText(m_askedSize) + u' ' + keyFrames;
    }
    return QString();
}

} // namespace tasks
