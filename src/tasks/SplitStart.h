#pragma once

#include "tasks/SplitJob.h"
#include "tasks/SplitOutputChoice.h"
#include "tasks/SplitRun.h"

#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace tasks {

// What the split dialog keeps between starts: the last output choice and the output path chosen
// for the first listed file. GUI thread.
struct SplitStartMemory
{
    std::optional<SplitOutputParams> lastChoice;
    QString previousOutput;
    QString previousFirstFile;
};

enum class SplitStartResult { NothingListed, Cancelled, AddedToBatch, Started, NotStarted };

// What a start needs besides the list: the output host, the view's backups, the batch manager's
// AddTask and the streams of a track, and the run that follows the engine.
struct SplitStartServices
{
    ISplitOutputHost &output;
    std::function<void()> saveBackups;
    AddBatchTask addTask;
    FillTrackStreams fillStreams;
    SplitRun &run;
    QWidget *parent = nullptr;
};

// Runs the listed files: asks for the output, writes the view's backups, builds one timeline per
// file and hands them to the batch manager or starts them on the engine. GUI thread.
SplitStartResult RunSplitFiles(const std::vector<SplitFileItem> &items, const SplitSettings &settings,
                               SplitStartMemory &memory, SplitStartServices &services);

} // namespace tasks
