#pragma once

#include "tasks/SplitFileItem.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <optional>

class CDialogProgress;

namespace tasks {

// Probes a path for the list: false leaves it out; true fills the item's type and index path.
// Called on a worker thread for several paths.
using ProbeSplitFile = std::function<bool(const QString &path, SplitFileItem &item)>;

// The longest path a list record holds; a longer one is refused, never cut.
inline constexpr int kMaxSplitPathLength = 1024;

// The check every path passes before it is listed: kinds that are never listed and files the
// probe refuses are left out (and logged). Any thread.
std::optional<SplitFileItem> ValidateSplitFile(const QString &path, const ProbeSplitFile &probe);

// The paths that a drop or a chosen folder contributes: a folder with entries gives all its files
// and those of its sub-folders, any other path itself.
QStringList CollectSplitPaths(const QStringList &dropped);

// Adds several paths through a worker that probes them while the GUI thread waits in the progress
// window (operation 16), serving the rows the worker posts and the window's Cancel. GUI thread.
class SplitFileAdder : public QObject
{
    Q_OBJECT

public:
    // `addRow` receives each accepted file on the GUI thread, in path order.
    SplitFileAdder(ProbeSplitFile probe, std::function<void(const SplitFileItem &)> addRow);

    // Runs the adding of `paths` in `progress` (whose window is made with `owner` when it has
    // none) and returns once the worker has ended and every row it posted has been added. A
    // cancelled adding keeps the rows added so far. Returns the number of rows added.
    int Run(const QStringList &paths, CDialogProgress &progress, QWidget *owner);

private:
    ProbeSplitFile m_probe;
    std::function<void(const SplitFileItem &)> m_addRow;
};

} // namespace tasks
