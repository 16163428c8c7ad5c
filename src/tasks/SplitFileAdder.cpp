/*
 * Filters the files offered to the split list and turns the accepted ones into rows. Dropped paths
 * are first expanded to file paths; a worker thread then checks them one after another and posts
 * accepted items to the GUI thread, where the row callback runs. Run blocks its caller but keeps
 * pumping messages, since the posted rows can only arrive that way. Worker and wait share two
 * counters and a done flag, and the wait ends once the flag is set and the counters agree.
 */
#include "tasks/SplitFileAdder.h"

#include "tasks/SplitListRules.h"

#include "core/FileNameUtils.h"
#include "core/FileSystemUtils.h"
#include "core/Globals.h"
#include "dialogs/CDialogProgress.h"

#include "platform/base/PostCall.h"
#include "platform/ui/MessageLoop.h"

#include <QFileInfo>
#include <QPointer>

#include <atomic>
#include <thread>

namespace tasks {

namespace {

constexpr int kAddingProgressTemplate = 169;
constexpr std::uint32_t kWaitSliceMs = 1000;

} // namespace

std::optional<SplitFileItem> ValidateSplitFile(const QString &path, const ProbeSplitFile &probe)
{
    if (path.size() > kMaxSplitPathLength) {
        g_Logger << u"Split list: path too long, left out: " << path << u"\r\n";
        return std::nullopt;
    }
    if (IsExcludedSplitExtension(path))
        return std::nullopt;
    SplitFileItem item;
    item.path = path;
    if (!probe || !probe(path, item)) {
        g_Logger << u"Split list: not a media file, left out: " << path << u"\r\n";
        return std::nullopt;
    }
    // The probe is handed the whole item to fill, so the path is set again in case it was changed
    // there.
    item.path = path;
    return item;
}

QStringList CollectSplitPaths(const QStringList &dropped)
{
    QStringList paths;
    for (const QString &path : dropped) {
        // A folder without entries is passed on as itself and meets the same check as a file.
        if (QFileInfo(path).isDir() && FolderHasEntries(path))
            FindFilesRecursive(path, QStringLiteral("*.*"), paths, true);
        else
            paths << path;
    }
    return paths;
}

SplitFileAdder::SplitFileAdder(ProbeSplitFile probe, std::function<void(const SplitFileItem &)> addRow)
    : m_probe(std::move(probe)), m_addRow(std::move(addRow))
{}

int SplitFileAdder::Run(const QStringList &paths, CDialogProgress &progress, QWidget *owner)
{
    const int n = static_cast<int>(paths.size());
    progress.SetInputCount(n);
    if (!progress.GetWidget())
        progress.Create(kAddingProgressTemplate, owner);
    progress.SetOperation(ProgressOperation::ReadSplitFiles);
    progress.BeginRun();
    progress.ShowWindow(true);
    progress.SetPercent(0);

    // Rows come to the GUI thread as queued calls on this object; `posted` and `added` tell when
    // the last one is in.
    std::atomic<int> posted{0};
    // Not atomic, because the worker leaves it alone: the posted calls raise it on the GUI thread.
    int added = 0;
    std::atomic<bool> workerDone{false};
    CDialogProgress *window = &progress;
    std::thread worker([&, window] {
        for (int i = 0; i < n && !window->IsCancelled(); ++i) {
            const QString &path = paths[i];
            // Counts the files before this one: the third of 4 shows 50. With no paths the body is
            // not entered, so n is not 0 here.
            window->SetPercent(static_cast<int>(static_cast<double>(i) / n * 100.0));
            window->SetCurrentInput(i);
            window->SetInputFileName(GetFileNamePart(path, false));
            std::optional<SplitFileItem> item = ValidateSplitFile(path, m_probe);
            if (!item)
                continue;
            ++posted;
            platform::PostToGuiThread(this, [this, &added, row = std::move(*item)] {
                m_addRow(row);
                ++added;
            });
        }
        if (!window->IsCancelled())
            window->SetStopped(1);
        // Set after the last post, so a true flag means `posted` is final. The wait tests the flag
        // first for that reason: comparing first could see 0 == 0, then a flag set after three
        // posts, and return while queued rows still refer to the local `added`.
        workerDone = true;
    });
    // Every wait is bounded; the worker ends on its own or at Cancel, so the loop goes on in slices.
    while (!platform::ui::MessageLoop::WaitPumping([&] { return workerDone.load() && added == posted.load(); },
                                                   kWaitSliceMs)) {
    }
    worker.join();
    if (progress.GetWidget()) {
        progress.Finish(0);
        progress.DestroyWindow();
    }
    return added;
}

} // namespace tasks
